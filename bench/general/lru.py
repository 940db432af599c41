# A cache of the most recently used results, and memoised recursion over
# dicts of integer keys.
seed = 777


def rand(n):
    global seed
    seed = (seed * 3877 + 29573) % 139968
    return seed % n + 1


class Cache:
    def __init__(self, capacity):
        self.limit = capacity
        self.store = {}
        self.order = []
        self.hits = 0
        self.misses = 0
        self.evicted = 0

    def fetch(self, key, compute):
        value = self.store.get(key)
        if value is not None:
            self.hits += 1
            self.order.remove(key)
            self.order.append(key)
            return value
        self.misses += 1
        value = compute(key)
        if len(self.order) >= self.limit:
            del self.store[self.order[0]]
            del self.order[0]
            self.evicted += 1
        self.store[key] = value
        self.order.append(key)
        return value


def digit_work(k):
    n = k * k
    s = 0
    while n > 0:
        s += n % 10
        n = int(n / 10)
    return s


caches = [Cache(16), Cache(64), Cache(256)]
for cache in caches:
    total = 0
    seed = 777
    for i in range(110000):
        key = rand(2000) if 4 > rand(10) else rand(40)
        total += cache.fetch(key, digit_work)
    print("capacity", cache.limit, "hits", cache.hits, "misses", cache.misses,
          "evicted", cache.evicted, "kept", len(cache.store), "total", total)

coins = [1, 2, 5, 10, 20, 50, 100, 200]
memo = {}


def ways(amount, k):
    if amount == 0:
        return 1
    if amount < 0 or k == 0:
        return 0
    key = amount * 100 + k
    found = memo.get(key)
    if found is not None:
        return found
    n = ways(amount - coins[k - 1], k) + ways(amount, k - 1)
    memo[key] = n
    return n


for amount in [10, 50, 100, 200, 500, 1000, 700]:
    print("ways to make", amount, ":", ways(amount, len(coins)), "memo size", len(memo))

fib_memo = {}


def fib(n):
    if n < 3:
        return 1
    r = fib_memo.get(n)
    if r is not None:
        return r
    r = (fib(n - 1) + fib(n - 2)) % 1000003
    fib_memo[n] = r
    return r


check = 0
for rnd in range(1, 31):
    check = (check + fib(400 + rnd)) % 1000003
    for k in list(fib_memo.keys()):
        if k % 2 == 0:
            del fib_memo[k]
print("fib check:", check, "left in memo:", len(fib_memo))
