"""A grid of readings: rows copied cell by cell, neighbours summed, a column sorted by hand and codes spelled in base 16."""

seed = 991


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


size = 70


def make_grid():
    g = []
    for _ in range(size):
        row = []
        for _ in range(size):
            row.append(rand(100))
        g.append(row)
    return g


def copy_row(g, r):
    out = []
    for c in range(size):
        out.append(g[r][c])
    return out


def neighbour_sums(g):
    out = []
    for r in range(size):
        row = []
        up = size - 1 if r == 0 else r - 1
        down = 0 if r == size - 1 else r + 1
        for c in range(size):
            left = size - 1 if c == 0 else c - 1
            right = 0 if c == size - 1 else c + 1
            row.append(g[up][c] + g[down][c] + g[r][left] + g[r][right])
        out.append(row)
    return out


def column(g, c):
    out = []
    for r in range(size):
        out.append(g[r][c])
    return out


def sort_column(a):
    i = 1
    while i < len(a):
        v = a[i]
        j = i - 1
        while j >= 0 and a[j] > v:
            a[j + 1] = a[j]
            j -= 1
        a[j + 1] = v
        i += 1
    return a


hexdigits = "0123456789abcdef"


def to_hex(n):
    if n == 0:
        return "0"
    out = ""
    while n > 0:
        out = hexdigits[n % 16] + out
        n = n // 16
    return out


def flips(row, limit):
    marks = []
    for c in range(size):
        marks.append(row[c] > limit)
    count = 0
    for c in range(size - 1):
        if marks[c] != marks[c + 1]:
            count += 1
    return count


def main():
    grid = make_grid()
    total = 0
    for _ in range(3):
        grid = neighbour_sums(grid)
        for r in range(size):
            grid[r] = copy_row(grid, r)
        for r in range(size):
            row = grid[r]
            for c in range(size):
                row[c] = row[c] % 1000
    s = sort_column(column(grid, 6))
    print("first sorted:", s[0], s[1], s[2], "last:", s[-1])
    codes = []
    for r in range(1, size + 1):
        codes.append(to_hex(grid[r - 1][0] + r * 4099))
    print("codes:", len(codes), codes[0], codes[34], codes[-1])
    count = 0
    for _ in range(4):
        for r in range(size):
            count += flips(grid[r], 500)
    print("flips:", count)
    for k in range(1, 31):
        s = sort_column(column(grid, k % size))
        total += s[0]
    print("total:", total)


main()
