# Dynamic programming over lists: 0/1 knapsack with the chosen items traced
# back, longest increasing run, edit distance.
seed = 99


def rnd(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


def knapsack(weights, values, capacity):
    best = [0] * (capacity + 1)
    took = []
    for i in range(len(weights)):
        w = weights[i]
        v = values[i]
        row = [False] * (capacity + 1)
        c = capacity
        while c >= w:
            if best[c - w] + v > best[c]:
                best[c] = best[c - w] + v
                row[c] = True
            c -= 1
        took.append(row)
    chosen = []
    c = capacity
    i = len(weights)
    while i > 0:
        if took[i - 1][c]:
            chosen.insert(0, i)
            c -= weights[i - 1]
        i -= 1
    return best[-1], chosen


def longest_rise(numbers):
    ends = []
    for x in numbers:
        lo = 1
        hi = 1 + len(ends)
        while lo < hi:
            mid = int((lo + hi) / 2)
            if ends[mid - 1] < x:
                lo = mid + 1
            else:
                hi = mid
        if lo > len(ends):
            ends.append(x)
        else:
            ends[lo - 1] = x
    return len(ends)


def edit_distance(a, b):
    previous = list(range(len(b) + 1))
    for i in range(1, len(a) + 1):
        current = [i]
        for j in range(1, len(b) + 1):
            cost = 0 if a[i - 1] == b[j - 1] else 1
            current.append(min(previous[j] + 1, current[-1] + 1, previous[j - 1] + cost))
        previous = current
    return previous[-1]


letters = "acgt"


def random_text(n):
    return "".join(letters[rnd(4) - 1] for _ in range(n))


for rnd_no in range(1, 7):
    count = 30 + rnd_no * 5
    weights = []
    values = []
    for _ in range(count):
        weights.append(rnd(40))
        values.append(rnd(100))
    best, chosen = knapsack(weights, values, 1500 + rnd_no * 100)
    load_weight = sum(weights[i - 1] for i in chosen)
    print("round", rnd_no, "items", count, "best", best, "weight", load_weight,
          "chosen", len(chosen), "first few", "[" + " ".join(str(i) for i in chosen[:5]) + "]")

total = 0
for _ in range(100):
    numbers = [rnd(10000) for _ in range(600)]
    total += longest_rise(numbers)
print("longest rises total", total)

distances = []
for _ in range(70):
    a = random_text(60 + rnd(40))
    b = list(a)
    for _ in range(rnd(20)):
        kind = rnd(3)
        if kind == 1:
            at = rnd(len(b))
            b[at - 1] = letters[rnd(4) - 1]
        elif kind == 2:
            del b[rnd(len(b)) - 1]
        else:
            at = rnd(len(b))
            b.insert(at - 1, letters[rnd(4) - 1])
    distances.append(edit_distance(a, "".join(b)))
print("distances", "[" + " ".join(str(d) for d in distances) + "]")
