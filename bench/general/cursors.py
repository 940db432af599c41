"""Cursors over lists and text: run lengths, windows, a merge of sorted lists, a word scanner."""

seed = 29


def roll(n):
    global seed
    seed = seed * 1153 % 999983
    return seed % n


def make_data(n):
    return [roll(6) for _ in range(n)]


# Run lengths by walking an index to the end.
def runs(data):
    i = 0
    count = 0
    longest = 0
    while i < len(data):
        value = data[i]
        run = 0
        while i < len(data) and value == data[i]:
            run += 1
            i += 1
        count += 1
        longest = max(longest, run)
    return [count, longest]


# The largest sum of a window of w cells, the window moved one at a time.
def windows(data, w):
    best = 0
    s = 0
    while w <= len(data) - s:
        total = 0
        k = s
        for _ in range(w):
            total += data[k]
            k += 1
        best = max(best, total)
        s += 1
    return best


# Merge of two sorted lists by two indexes.
def merge(a, b):
    out = []
    i = j = 0
    while i < len(a) and j < len(b):
        if a[i] <= b[j]:
            out.append(a[i])
            i += 1
        else:
            out.append(b[j])
            j += 1
    out.extend(a[i:])
    out.extend(b[j:])
    return out


# Words of a text: where each starts and its length.
def scan(text):
    words = 0
    odd = 0
    i = 0
    while i < len(text):
        if text[i] == " ":
            i += 1
        else:
            start = i
            while i < len(text) and text[i] != " ":
                i += 1
            n = i - start
            words += 1
            if n % 2 == 1:
                odd += 1
    return [words, odd]


data = make_data(20000)
print("[%d %d]" % tuple(runs(data)))
print(windows(data, 7))
a = sorted(make_data(5000))
b = sorted(make_data(5000))
m = merge(a, b)
print(len(m), m[0], m[-1])
parts = ["ab ", "cde ", "f ", "ghij "]
text = "".join(parts[roll(4)] for _ in range(6000))
for _ in range(3):
    print("[%d %d]" % tuple(scan(text)))
