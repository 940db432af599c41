"""Polynomials over integers modulo a prime as lists of coefficients: sums, products, derivatives, powers, composition, written out."""
prime = 10007


def trim_poly(p):
    while p and p[-1] == 0:
        p.pop()
    return p


def poly_add(a, b):
    n = max(len(a), len(b))
    out = []
    for i in range(n):
        out.append(((a[i] if i < len(a) else 0) + (b[i] if i < len(b) else 0)) % prime)
    return trim_poly(out)


def poly_mul(a, b):
    if not a or not b:
        return []
    out = [0] * (len(a) + len(b) - 1)
    for i, x in enumerate(a):
        if x != 0:
            for j, y in enumerate(b):
                out[i + j] = (out[i + j] + x * y) % prime
    return trim_poly(out)


def derive(p):
    out = []
    for i in range(1, len(p)):
        out.append(p[i] * i % prime)
    return trim_poly(out)


def evaluate(p, x):
    acc = 0
    for c in reversed(p):
        acc = (acc * x + c) % prime
    return acc


def poly_power(p, n):
    result = [1]
    while n > 0:
        if n % 2 == 1:
            result = poly_mul(result, p)
        p = poly_mul(p, p)
        n //= 2
    return result


def compose_poly(p, q):
    result = []
    for c in reversed(p):
        result = poly_add(poly_mul(result, q), [c])
    return result


def write_poly(p):
    if not p:
        return "0"
    parts = []
    for i in range(len(p) - 1, -1, -1):
        c = p[i]
        if c != 0:
            if i == 0:
                parts.append(str(c))
            elif i == 1:
                parts.append("%dx" % c)
            else:
                parts.append("%dx^%d" % (c, i))
    return " + ".join(parts)


def power_mod(v, n):
    r = 1
    for i in range(n):
        r = r * v % prime
    return r


seed = 99


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


def random_poly(degree):
    return trim_poly([random_below(20) for i in range(degree + 1)])


checks = 0
roots = 0
for rnd in range(1, 401):
    a = random_poly(3 + random_below(6))
    b = random_poly(2 + random_below(5))
    s = poly_add(a, b)
    m = poly_mul(a, b)
    d = derive(m)
    c = compose_poly(a, b)
    w = poly_power(b, 3)
    for x in range(1, 61):
        if evaluate(m, x) != evaluate(a, x) * evaluate(b, x) % prime:
            print("product wrong at", x)
        if evaluate(c, x) != evaluate(a, evaluate(b, x)):
            print("composition wrong at", x)
        if evaluate(w, x) != power_mod(evaluate(b, x), 3):
            print("power wrong at", x)
        if evaluate(d, x) == 0:
            roots += 1
        checks += 4
    if rnd % 80 == 0:
        print("a =", write_poly(a))
        print("b =", write_poly(b))
        print("a + b =", write_poly(s))
        print("a * b =", write_poly(m))
        print("(a * b)' =", write_poly(d))
        print("a(b) has degree", len(c) - 1, "and value", evaluate(c, 2), "at 2")
print("checks", checks, "roots of derivatives", roots)
