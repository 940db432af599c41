"""Huffman codes: letter counts, a priority queue of tree nodes, encode and decode."""
seed = 2024


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


words = ["alpha", "beta", "gamma", "delta", "river", "stone", "quiet", "zebra", "jolly",
         "mixed", "vivid", "oxygen", "kettle", "wombat", "yonder", "fuzzy", "the", "a", "of", "and"]


def make_text(n):
    out = []
    for _ in range(n):
        out.append(words[random_below(len(words))])
        out.append(". " if random_below(9) == 0 else " ")
    return "".join(out)


# A node is a list: [weight, order, char, left, right]; leaves have no children.
def lighter(a, b):
    if a[0] == b[0]:
        return a[1] < b[1]
    return a[0] < b[0]


def heap_push(heap, node):
    heap.append(node)
    i = len(heap) - 1
    while i > 0:
        parent = (i + 1) // 2 - 1
        if lighter(heap[i], heap[parent]):
            heap[i], heap[parent] = heap[parent], heap[i]
            i = parent
        else:
            break


def heap_pop(heap):
    top = heap[0]
    last = heap.pop()
    n = len(heap)
    if n > 0:
        heap[0] = last
        i = 0
        while True:
            child = 2 * i + 1
            if child >= n:
                break
            if child + 1 < n and lighter(heap[child + 1], heap[child]):
                child += 1
            if lighter(heap[child], heap[i]):
                heap[i], heap[child] = heap[child], heap[i]
                i = child
            else:
                break
    return top


def count_chars(text):
    counts = {}
    for c in text:
        if c in counts:
            counts[c] += 1
        else:
            counts[c] = 1
    return counts


def build_tree(counts):
    heap = []
    order = 0
    for c in sorted(counts):
        order += 1
        heap_push(heap, [counts[c], order, c, None, None])
    while len(heap) > 1:
        a = heap_pop(heap)
        b = heap_pop(heap)
        order += 1
        heap_push(heap, [a[0] + b[0], order, None, a, b])
    return heap_pop(heap)


def assign_codes(node, prefix, codes):
    if node[3] is None:
        codes[node[2]] = prefix or "0"
    else:
        assign_codes(node[3], prefix + "0", codes)
        assign_codes(node[4], prefix + "1", codes)
    return codes


def encode(text, codes):
    return "".join(codes[c] for c in text)


def decode(bits, tree):
    out = []
    node = tree
    for b in bits:
        node = node[3] if b == "0" else node[4]
        if node[3] is None:
            out.append(node[2])
            node = tree
    return "".join(out)


total_bits = 0
for size in [6000, 12000, 18000, 24000]:
    text = make_text(size)
    counts = count_chars(text)
    tree = build_tree(counts)
    codes = assign_codes(tree, "", {})
    bits = encode(text, codes)
    back = decode(bits, tree)
    total_bits += len(bits)
    print("text", len(text), "chars", len(counts), "bits", len(bits),
          "ratio", int(1000 * len(bits) / (8 * len(text))), "ok" if back == text else "wrong")
    shortest = None
    for c in sorted(codes):
        code = codes[c]
        if shortest is None or len(code) < len(codes[shortest]):
            shortest = c
    print("  shortest", '"' + shortest + '"', codes[shortest], "e", codes["e"], "z", codes["z"])
print("total bits", total_bits)
