"""Integer math: a sieve, gcds, Collatz chains and digit sums."""

limit = 300000
sieve = [True] * limit
sieve[0] = False
n = 2
while n * n <= limit:
    if sieve[n - 1]:
        k = n * n
        while k <= limit:
            sieve[k - 1] = False
            k += n
    n += 1
primes = []
for i in range(1, limit + 1):
    if sieve[i - 1]:
        primes.append(i)
print("primes below", limit, ":", len(primes), "last:", primes[-1])

twins = 0
gap = 0
p = 0
while True:
    if primes[p + 1] - primes[p] == 2:
        twins += 1
    gap = max(gap, primes[p + 1] - primes[p])
    p += 1
    if p + 1 >= len(primes):
        break
print("twins:", twins, "largest gap:", gap)


def gcd(a, b):
    while b != 0:
        t = a % b
        a = b
        b = t
    return a


coprime = 0
for i in range(1, 401):
    for j in range(1, 401):
        if gcd(i * 7 + 3, j * 5 + 1) == 1:
            coprime += 1
print("coprime pairs:", coprime)


def collatz_length(n):
    steps = 1
    while True:
        n = n // 2 if n % 2 == 0 else 3 * n + 1
        steps += 1
        if n == 1:
            break
    return steps


best = 0
best_start = 0
i = 2
for _ in range(60000):
    length = collatz_length(i)
    if length > best:
        best = length
        best_start = i
    i += 1
print("longest chain below", i, ":", best_start, "with", best, "steps")


def digit_sum(n):
    s = 0
    while n > 0:
        s += n % 10
        n = n // 10
    return s


total = 0
for p in primes[:20000]:
    total += digit_sum(p)
print("digit sums:", total)
