"""An anagram finder and word index: letters sorted as keys, blocks of words in a map."""

seed = 3


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


syllables = ["ta", "er", "on", "re", "st", "an", "le", "in", "ea", "ro", "te", "ne", "at", "es", "li", "ar"]


def make_word():
    w = ""
    for _ in range(2 + random_below(3)):
        w += syllables[random_below(len(syllables))]
    if random_below(4) == 0:
        w = w[:1].upper() + w[1:]
    return w


words = [make_word() for _ in range(80000)]


def key_of(w):
    return "".join(sorted(w.lower()))


groups = {}
for w in words:
    k = key_of(w)
    group = groups.get(k)
    if group is not None:
        lw = w.lower()
        if not any(g.lower() == lw for g in group):
            group.append(w)
    else:
        groups[k] = [w]

sets = []
for k, group in groups.items():
    if len(group) >= 6:
        sets.append(sorted(group, key=str.lower))
sets.sort(key=lambda s: (-len(s), s[0].lower()))
print("words: %d  keys: %d  sets of six or more: %d" % (len(words), len(groups), len(sets)))
for s in sets[:8]:
    print(str(len(s)).rjust(3) + ": " + " ".join(s[:6]))


def unique(ws):
    seen = set()
    out = []
    for w in ws:
        lw = w.lower()
        if lw not in seen:
            seen.add(lw)
            out.append(w)
    return out


index = {}
for w in unique(words):
    prefix = w[:2].lower()
    index.setdefault(prefix, []).append(w)
prefixes = sorted(index)
print("prefixes: %d" % len(prefixes))
for p in prefixes[:5]:
    lst = sorted(index[p], key=str.lower)
    print("%s: %d first %s last %s" % (p, len(lst), lst[0], lst[-1]))

pal = 0
rev_found = 0
seen = set()
for w in words:
    seen.add(w.lower())
for w in unique(words):
    lw = w.lower()
    r = lw[::-1]
    if r == lw:
        pal += 1
    if r != lw and r in seen:
        rev_found += 1
print("palindromes: %d  reversed pairs: %d" % (pal, rev_found))

freq = {}
for w in words:
    for ch in w:
        c = ch.lower()
        freq[c] = 1 + freq.get(c, 0)
print(" ".join("%s=%d" % (c, freq[c]) for c in sorted(freq)))
