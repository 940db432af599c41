# Function factories: counters, adders, memoized functions kept in dicts.


def trem(a, b):
    r = abs(a) % abs(b)
    return -r if a < 0 else r


class Counter:
    def __init__(self, start, step):
        self.origin = start
        self.by = step
        self.count = start

    def bump(self):
        self.count += self.by

    def reset(self):
        self.count = self.origin


def make_counter(start, step):
    return Counter(start, step)


def make_adder(n):
    return lambda x: x + n


def make_scaler(k):
    return lambda x: x * k % 9973


def compose_fns(f, g):
    return lambda x: f(g(x))


memo_hits = 0


def memoize(f):
    cache = {}

    def memoized(n):
        global memo_hits
        r = cache.get(n)
        if r:
            memo_hits += 1
            return r
        r = cache[n] = f(n)
        return r
    return memoized


def collatz_length(n):
    steps = 1
    while n != 1:
        n = n // 2 if n % 2 == 0 else 3 * n + 1
        steps += 1
    return steps


fast_collatz = memoize(collatz_length)

counters, adders, scalers, pipelines = [], [], [], []
for i in range(1, 13):
    counters.append(make_counter(i * 10, i))
    adders.append(make_adder(i))
    scalers.append(make_scaler(i + 1))
for i in range(1, 13):
    pipelines.append(compose_fns(adders[i - 1], scalers[13 - i - 1]))

ROUNDS = 150000
APPLIED = 250000
total = 0
longest = 0
for rnd in range(1, ROUNDS + 1):
    c = counters[rnd % 12]
    c.bump()
    if c.count > 5000:
        c.reset()
    f = pipelines[rnd % 12]
    total = total + f(c.count % 9973)
    n = rnd % 3000 + 1
    length = fast_collatz(n)
    if length > longest:
        longest = length
sums = 0
for c in counters:
    sums += c.count
print("total:", total)
print("counts:", sums)
print("longest chain:", longest, "memo hits:", memo_hits)

table = {}
table["double"] = lambda x: x * 2
table["square"] = lambda x: trem(x * x, 10007)
table["negate"] = lambda x: 0 - x
table["halve"] = lambda x: int(x / 2)
order = ["double", "square", "negate", "halve", "square", "double"]
acc = 1
for i in range(1, APPLIED + 1):
    op = table[order[i % 6]]
    acc = trem(op(acc) + i, 10007)
print("applied:", acc)
