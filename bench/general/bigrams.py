# Letter pairs: counts by char and by pair, a heap of the most frequent, a code table.

seed = 99


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


syllables = ["ka", "lo", "mi", "ne", "ru", "sa", "to", "vi", "que", "str", "ph", "ea", "io", "x"]


def make_text(n):
    out = []
    for _ in range(n):
        for _ in range(1 + random_below(3)):
            out.append(syllables[random_below(len(syllables))])
        out.append(", " if random_below(7) == 0 else " ")
    return "".join(out)


def count_letters(text):
    singles = {}
    pairs = {}
    prev = None
    for c in text:
        n = singles.get(c)
        singles[c] = n + 1 if n else 1
        if prev and c != " " and prev != " ":
            pair = prev + c
            n = pairs.get(pair)
            pairs[pair] = n + 1 if n else 1
        prev = c
    return singles, pairs


def before(a, b):
    return a[1] < b[1] if a[0] == b[0] else a[0] > b[0]


def push(heap, item):
    heap.append(item)
    i = len(heap)
    while i > 1:
        up = i // 2
        if not before(heap[i - 1], heap[up - 1]):
            break
        heap[i - 1], heap[up - 1] = heap[up - 1], heap[i - 1]
        i = up


def pop(heap):
    top = heap[0]
    heap[0] = heap[-1]
    heap.pop()
    n = len(heap)
    i = 1
    while i * 2 <= n:
        kid = i * 2
        if kid < n and before(heap[kid], heap[kid - 1]):
            kid += 1
        if not before(heap[kid - 1], heap[i - 1]):
            break
        heap[i - 1], heap[kid - 1] = heap[kid - 1], heap[i - 1]
        i = kid
    return top


def top_of(counts, k):
    heap = []
    for key, n in counts.items():
        push(heap, [n, key])
    out = []
    for _ in range(k):
        if heap:
            out.append(pop(heap))
    return out


def code_table(singles):
    ranked = top_of(singles, len(singles))
    codes = {}
    for rank, item in enumerate(ranked):
        codes[item[1]] = str(rank) if rank < 8 else "9" + str(rank - 8) + ";"
    return codes


def encode(text, codes):
    out = ""
    for c in text:
        out += codes[c]
    return out


grand = 0
for size in [4000, 8000, 12000]:
    text = make_text(size)
    singles, pairs = count_letters(text)
    codes = code_table(singles)
    coded = encode(text, codes)
    grand += len(coded)
    best = top_of(pairs, 5)
    print("text", len(text), "letters", len(singles), "pairs", len(pairs), "coded", len(coded))
    print("  top pairs", "[" + " ".join('[%d "%s"]' % (n, k) for n, k in best) + "]")
    print("  code of e", codes["e"], "of x", codes["x"])
print("coded in all", grand)
