"""A spelling suggester: edit distances over strings, the closest words ranked."""

seed = 13


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


letters = "abcdefghijklmnopqrstuvwxyz"
onsets = ["b", "c", "d", "f", "g", "l", "m", "p", "r", "s", "t", "br", "cl", "st", "tr", "sh"]
vowels = ["a", "e", "i", "o", "u", "ea", "ou"]
codas = ["", "n", "r", "s", "t", "ck", "ll", "nd"]


def make_word():
    w = ""
    for _ in range(1 + random_below(3)):
        w += onsets[random_below(len(onsets))]
        w += vowels[random_below(len(vowels))]
        w += codas[random_below(len(codas))]
    return w


dictionary = []
seen = set()
while len(dictionary) < 1500:
    w = make_word()
    if w not in seen:
        seen.add(w)
        dictionary.append(w)


def misspell(w):
    out = list(w)
    i = 1 + random_below(len(out))
    kind = random_below(4)
    if kind == 0:
        if len(out) > 1:
            del out[i - 1]
    elif kind == 1:
        out.insert(i - 1, out[i - 1])
    elif kind == 2:
        if i < len(out):
            out[i - 1], out[i] = out[i], out[i - 1]
    else:
        out[i - 1] = letters[random_below(26)]
    return "".join(out)


def distance(a, b):
    lb = len(b)
    prev = list(range(lb + 1))
    cur = []
    for i in range(1, len(a) + 1):
        cur.clear()
        cur.append(i)
        ca = a[i - 1]
        for j in range(1, lb + 1):
            cost = 0 if ca == b[j - 1] else 1
            cur.append(min(min(prev[j] + 1, cur[j - 1] + 1), prev[j - 1] + cost))
        prev, cur = cur, prev
    return prev[-1]


queries = [misspell(dictionary[random_below(len(dictionary))]) for _ in range(45)]

exact = 0
total = 0
for q in queries:
    best = []
    for w in dictionary:
        if abs(len(w) - len(q)) <= 2:
            d = distance(q, w)
            if d <= 2:
                best.append([d, w])
    best.sort()
    if best and best[0][0] == 0:
        exact += 1
    total += len(best)
    out = "".join(" %s(%d)" % (w, d) for d, w in best[:4])
    print(q.ljust(14) + "->" + (out if out else " (none)"))
print("queries: %d  still words: %d  suggestions: %d" % (len(queries), exact, total))
