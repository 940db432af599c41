# Permutations, combinations and partitions built by recursion over lists.


def permutations(items):
    if not items:
        return [[]]
    out = []
    for i in range(len(items)):
        rest = list(items)
        del rest[i]
        for p in permutations(rest):
            p.insert(0, items[i])
            out.append(p)
    return out


def combinations(items, k):
    if k == 0:
        return [[]]
    if k > len(items):
        return []
    out = []
    for c in combinations(items[1:], k - 1):
        c.insert(0, items[0])
        out.append(c)
    out.extend(combinations(items[1:], k))
    return out


def partitions(n, top):
    if n == 0:
        return [[]]
    out = []
    for part in range(1, min(n, top) + 1):
        for rest in partitions(n - part, part):
            out.append([part] + rest)
    return out


def inversions(p):
    count = 0
    for i in range(len(p) - 1):
        for j in range(i + 1, len(p)):
            if p[i] > p[j]:
                count += 1
    return count


def fixed_points(p):
    count = 0
    for i in range(len(p)):
        if i + 1 == p[i]:
            count += 1
    return count


def mold(b):
    return "[" + " ".join(mold(x) if isinstance(x, list) else str(x) for x in b) + "]"


perms = permutations([1, 2, 3, 4, 5, 6, 7, 8])
by_inversions = [0] * 29
derangements = 0
for p in perms:
    by_inversions[inversions(p)] += 1
    if fixed_points(p) == 0:
        derangements += 1
print("permutations:", len(perms), "derangements:", derangements)
print("by inversions:", " ".join(str(x) for x in by_inversions))
print("first:", mold(perms[0]), "last:", mold(perms[-1]))

total = 0
sums = 0
for k in range(1, 10):
    combos = combinations([3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597], k + 2)
    hits = 0
    for c in combos:
        s = 0
        for x in c:
            s += x
        if s % 7 == 0:
            hits += 1
        sums += s
    total += len(combos)
    print("choose", k + 2, "of 14:", len(combos), "sums divisible by 7:", hits)
print("combinations:", total, "sum of sums:", sums)

for n in range(1, 9):
    ps = partitions(n * 3, n * 3)
    longest = 0
    for p in ps:
        longest = max(longest, len(p))
    print("partitions of", n * 3, ":", len(ps), "longest", longest, "middle", mold(ps[len(ps) // 2]))
