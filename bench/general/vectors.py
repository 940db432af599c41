# A small library of vectors and matrices over integers modulo a prime, each
# function returning new lists.

p = 10007


def vec_add(a, b):
    out = []
    for i in range(len(a)):
        out.append((a[i] + b[i]) % p)
    return out


def vec_scale(a, k):
    return [x * k % p for x in a]


def dot(a, b):
    s = 0
    for i in range(len(a)):
        s = (a[i] * b[i] + s) % p
    return s


def column(m, j):
    return [row[j] for row in m]


def transpose(m):
    return [column(m, j) for j in range(len(m[0]))]


def mat_mul(a, b):
    cols = transpose(b)
    return [[dot(row, c) for c in cols] for row in a]


def mat_vec(m, v):
    return [dot(row, v) for row in m]


def identity(n):
    return [[1 if i == j else 0 for j in range(n)] for i in range(n)]


def mat_pow(m, e):
    result = identity(len(m))
    while e > 0:
        if e % 2 == 1:
            result = mat_mul(result, m)
        m = mat_mul(m, m)
        e = e // 2
    return result


def inverse_of(x):
    r, b, e = 1, x % p, p - 2
    while e > 0:
        if e % 2 == 1:
            r = r * b % p
        b = b * b % p
        e = e // 2
    return r


def determinant(m):
    a = [list(row) for row in m]
    n = len(a)
    det = 1
    for col in range(n):
        pivot = col
        while pivot < n and a[pivot][col] == 0:
            pivot += 1
        if pivot == n:
            return 0
        if pivot != col:
            a[pivot], a[col] = a[col], a[pivot]
            det = (p - det) % p
        det = det * a[col][col] % p
        inv = inverse_of(a[col][col])
        for r in range(col + 1, n):
            f = a[r][col] * inv % p
            if f != 0:
                a[r] = vec_add(a[r], vec_scale(a[col], p - f))
    return det


seed = 2024


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


def random_matrix(n):
    return [[random_below(p) for _ in range(n)] for _ in range(n)]


def mold(b):
    return "[" + " ".join(mold(x) if isinstance(x, list) else str(x) for x in b) + "]"


step = [[1, 1], [1, 0]]
for e in [10, 100, 1000, 100000]:
    print("step ^", e, "->", mold(mat_pow(step, e)))

checks = 0
for n in [4, 8, 16, 24, 32, 48, 64, 80]:
    a = random_matrix(n)
    b = random_matrix(n)
    ab = mat_mul(a, b)
    da = determinant(a)
    db = determinant(b)
    dab = determinant(ab)
    if dab == da * db % p:
        checks += 1
    v = [i + 1 for i in range(n)]
    w = mat_vec(ab, v)
    u = mat_vec(a, mat_vec(b, v))
    if w == u:
        checks += 1
    print("n", n, "det a", da, "det b", db, "det ab", dab, "trace", dot([ab[i][i] for i in range(n)], v))
big = random_matrix(50)
print("det of 50x50:", determinant(big), "of its square:", determinant(mat_mul(big, big)))
print("fifth power corner:", mat_pow(big, 5)[0][0])
print("checks passed:", checks)
