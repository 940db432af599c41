"""Matrices of integers as lists of rows: transposed, rotated, flipped and walked in spirals."""

seed = 17


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


def make_matrix(rows, cols):
    m = []
    for _ in range(rows):
        row = []
        for _ in range(cols):
            row.append(random_below(100))
        m.append(row)
    return m


def transpose(m):
    out = []
    for c in range(len(m[0])):
        row = []
        for r in m:
            row.append(r[c])
        out.append(row)
    return out


# A quarter turn clockwise: the transpose with each row reversed.
def rotate(m):
    out = transpose(m)
    for row in out:
        row.reverse()
    return out


def flip(m):
    out = []
    for row in m:
        out.append(row[::-1])
    return out


def spiral(m):
    out = []
    top, bottom = 0, len(m) - 1
    left, right = 0, len(m[0]) - 1
    while top <= bottom and left <= right:
        i = left
        while i <= right:
            out.append(m[top][i])
            i += 1
        top += 1
        i = top
        while i <= bottom:
            out.append(m[i][right])
            i += 1
        right -= 1
        if top <= bottom:
            i = right
            while i >= left:
                out.append(m[bottom][i])
                i -= 1
            bottom -= 1
        if left <= right:
            i = bottom
            while i >= top:
                out.append(m[i][left])
                i -= 1
            left += 1
    return out


# The sum of each k by k window, with a running sum along the rows.
def window_max(m, k):
    best = 0
    sums = []
    for row in m:
        s = []
        total = 0
        for i in range(len(row)):
            total += row[i]
            if i >= k:
                total -= row[i - k]
            if i >= k - 1:
                s.append(total)
        sums.append(s)
    for c in range(len(sums[0])):
        total = 0
        for r in range(len(sums)):
            total += sums[r][c]
            if r >= k:
                total -= sums[r - k][c]
            if r >= k - 1 and total > best:
                best = total
    return best


def show(m):
    for row in m:
        print(" ".join(str(x) for x in row))


def mold(b):
    return "[" + " ".join(str(x) for x in b) + "]"


small = make_matrix(3, 4)
show(small)
print("--")
show(rotate(small))
print("--")
show(transpose(small))
print(mold(spiral(small)))

checks = 0
corner = 0
total = 0
for n in range(1, 1501):
    m = make_matrix(10 + n % 7, 8 + n % 5)
    r = m
    for _ in range(4):
        r = rotate(r)
    if r == m:
        checks += 1
    if transpose(transpose(m)) == m:
        checks += 1
    if flip(flip(m)) == m:
        checks += 1
    s = spiral(m)
    corner += s[0] + s[-1]
    total += window_max(m, 3)
    for x in spiral(rotate(flip(m))):
        total = (total + x) % 1000003
print("checks", checks, "corners", corner, "total", total)

big = make_matrix(120, 90)
t = big
for _ in range(60):
    t = rotate(t)
print("big", len(t), len(t[0]), "true" if t == big else "false", window_max(big, 5))
