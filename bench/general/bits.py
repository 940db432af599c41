# Bit tricks: a sieve over a list of flags, counts of set bits, Gray codes,
# a shift-register random source.
limit = 300000
flags = bytearray(limit + 1)
n = 2
while n * n <= limit:
    if flags[n] == 0:
        m = n * n
        while m <= limit:
            flags[m] = 1
            m += n
    n += 1
primes = 0
last_prime = 0
twins = 0
for i in range(1, limit - 1):
    if i > 1 and flags[i] == 0:
        primes += 1
        last_prime = i
        if flags[i + 2] == 0:
            twins += 1
print("primes to", limit, ":", primes, "last:", last_prime, "twin pairs:", twins)

word_bits = 31
odd_limit = limit // 2
words = [0] * int(odd_limit / word_bits + 1)


def bit_of(k):
    return 1 << (k % word_bits)


def set_bit(k):
    w = int(k / word_bits + 1) - 1
    words[w] = words[w] | bit_of(k)


def bit_is_set(k):
    w = int(k / word_bits + 1) - 1
    return 0 != (words[w] & bit_of(k))


k = 1
while (2 * k + 1) * (2 * k + 1) <= limit:
    if not bit_is_set(k):
        p = 2 * k + 1
        j = (p * p - 1) // 2
        while j < odd_limit:
            set_bit(j)
            j += p
    k += 1
odd_primes = 0
for k in range(1, odd_limit):
    if not bit_is_set(k):
        odd_primes += 1
print("odd primes by words:", odd_primes, "plus two:", odd_primes + 1)


def count_slow(n):
    c = 0
    while n > 0:
        c += n & 1
        n >>= 1
    return c


def count_fast(n):
    c = 0
    while n != 0:
        n &= n - 1
        c += 1
    return c


total_slow = 0
total_fast = 0
for i in range(1, 60001):
    total_slow += count_slow(i * 7919)
    total_fast += count_fast(i * 7919)
print("set bits:", total_slow, total_fast)


def to_gray(n):
    return n ^ (n >> 1)


def from_gray(g):
    n = g
    while True:
        g >>= 1
        if not g > 0:
            break
        n ^= g
    return n


bad = 0
one_bit = 0
for i in range(1, 60001):
    g = to_gray(i)
    if i != from_gray(g):
        bad += 1
    if 1 == count_fast(g ^ to_gray(i - 1)):
        one_bit += 1
print("gray codes: wrong", bad, "one bit apart", one_bit)


def reverse_16(n):
    r = 0
    for _ in range(16):
        r = (r << 1) | (n & 1)
        n >>= 1
    return r


palindromes = 0
check = 0
for i in range(1, 65536):
    r = reverse_16(i)
    if r == i:
        palindromes += 1
    check = (check + r) % 1000003
print("bit palindromes:", palindromes, "check:", check)

state = 2463534


def next_random():
    global state
    state ^= (state & 262143) << 13
    state ^= state >> 17
    state ^= (state & 65535) << 5
    state &= 2147483647
    return state


buckets = [0] * 8
for i in range(120000):
    b = next_random() >> 28
    buckets[b] += 1
print("top bits:", "[" + " ".join(str(x) for x in buckets) + "]", "last:", state)
