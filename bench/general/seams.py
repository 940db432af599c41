seed = 29


def roll(n):
    global seed
    seed = seed * 1153 % 999983
    return seed % n


def make_map(rows, cols):
    m = []
    for _ in range(rows):
        row = []
        for _ in range(cols):
            row.append(roll(100))
        m.append(row)
    return m


def energy(m):
    rows = len(m)
    cols = len(m[0])
    out = []
    for r in range(rows):
        row = []
        for c in range(cols):
            left = m[r][c] if c == 0 else m[r][c - 1]
            right = m[r][c] if c == cols - 1 else m[r][c + 1]
            row.append(abs(left - right) + abs(m[r][c] - m[r][0]))
        out.append(row)
    return out


def seam_costs(e):
    rows = len(e)
    cols = len(e[0])
    cost = [list(e[0])]
    for r in range(rows - 1):
        row = []
        for c in range(cols):
            best = cost[r][c]
            if c > 0:
                best = min(best, cost[r][c - 1])
            if c < cols - 1:
                best = min(best, cost[r][c + 1])
            row.append(best + e[r + 1][c])
        cost.append(row)
    return cost


def trace_seam(cost):
    rows = len(cost)
    cols = len(cost[0])
    best = cost[-1][0]
    at = 0
    for c in range(cols):
        if cost[-1][c] < best:
            best = cost[-1][c]
            at = c
    seam = [at + 1]
    r = rows - 2
    while r >= 0:
        c = at
        best = cost[r][c]
        if c > 0:
            v = cost[r][c - 1]
            if v < best:
                best = v
                at = c - 1
        if c < cols - 1:
            v = cost[r][c + 1]
            if v < best:
                best = v
                at = c + 1
        seam.append(at + 1)
        r -= 1
    return seam


def tiles(m, order, kinds):
    total = 0
    n = len(order)
    for i in range(n):
        row = m[order[i] - 1]
        k = row[0] % len(kinds)
        total = total + kinds[k] + m[order[n - 1 - i] - 1][0]
        total = total + m[order[i] - 1][-1]
    return total


def shuffled(n):
    b = list(range(1, n + 1))
    i = n
    while i > 1:
        j = 1 + roll(i)
        b[i - 1], b[j - 1] = b[j - 1], b[i - 1]
        i -= 1
    return b


kinds = [3, 1, 4, 1, 5, 9, 2, 6]
checks = 0
for _ in range(6):
    m = make_map(60, 60)
    e = energy(m)
    cost = seam_costs(e)
    seam = trace_seam(cost)
    checks = checks + seam[0] + seam[-1] + cost[-1][0]
    order = shuffled(60)
    for _ in range(20):
        checks = checks + tiles(m, order, kinds)
print("seams", checks)
