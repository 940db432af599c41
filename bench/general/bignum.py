"""Numbers of any size as lists of base-10000 limbs: factorials, Fibonacci, powers, binomials."""
BASE = 10000


# A number is a list of limbs, the least significant first, none of them past
# the last nonzero one (zero is [0]).
def from_int(n):
    out = []
    while True:
        out.append(n % BASE)
        n //= BASE
        if n == 0:
            return out


def trim_limbs(a):
    while len(a) > 1 and a[-1] == 0:
        a.pop()
    return a


def add_big(a, b):
    out = []
    carry = 0
    for i in range(max(len(a), len(b))):
        s = carry + (a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0)
        out.append(s % BASE)
        carry = s // BASE
    if carry > 0:
        out.append(carry)
    return out


def mul_small(a, k):
    out = []
    carry = 0
    for limb in a:
        p = limb * k + carry
        out.append(p % BASE)
        carry = p // BASE
    while carry > 0:
        out.append(carry % BASE)
        carry //= BASE
    return trim_limbs(out)


def mul_big(a, b):
    out = [0] * (len(a) + len(b))
    for i, ai in enumerate(a):
        carry = 0
        for j, bj in enumerate(b):
            cell = out[i + j] + ai * bj + carry
            out[i + j] = cell % BASE
            carry = cell // BASE
        j = i + len(b)
        while carry > 0:
            cell = out[j] + carry
            out[j] = cell % BASE
            carry = cell // BASE
            j += 1
    return trim_limbs(out)


def div_small(a, k):
    out = [0] * len(a)
    rest = 0
    for i in range(len(a) - 1, -1, -1):
        cur = rest * BASE + a[i]
        out[i] = cur // k
        rest = cur % k
    return trim_limbs(out)


def power_big(x, n):
    result = from_int(1)
    while n > 0:
        if n % 2 == 1:
            result = mul_big(result, x)
        n //= 2
        if n > 0:
            x = mul_big(x, x)
    return result


def to_text(a):
    out = [str(a[-1])]
    for limb in reversed(a[:-1]):
        out.append("%04d" % limb)
    return "".join(out)


def digit_sum(text):
    s = 0
    for c in text:
        s += ord(c) - 48
    return s


def describe(label, a):
    text = to_text(a)
    print(label, "digits", len(text), "sum", digit_sum(text), "head", text[:12], "tail", text[-8:])


f = from_int(1)
for k in range(1, 1001):
    f = mul_small(f, k)
describe("1000!", f)

a, b = from_int(0), from_int(1)
for _ in range(5000):
    a, b = b, add_big(a, b)
describe("fib 5000", a)

describe("3^4000", power_big(from_int(3), 4000))
describe("7^777", power_big(from_int(7), 777))

# C(n, n/2) built up as C(n, k+1) = C(n, k) * (n - k) / (k + 1), exact at every step.
c = from_int(1)
n = 800
for k in range(1, 401):
    c = div_small(mul_small(c, n - k + 1), k)
describe("C(800,400)", c)

ok = 0
for k in range(1, 61):
    p = power_big(from_int(2), k * 7)
    q = add_big(p, from_int(1))
    if to_text(div_small(mul_small(q, 6), 6)) == to_text(q):
        ok += 1
print("round trips", ok)
