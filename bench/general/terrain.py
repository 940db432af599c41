seed = 17


def roll(n):
    global seed
    seed = seed * 1153 % 999983
    return seed % n


def make_grid(rows, cols):
    grid = []
    for _ in range(rows):
        row = []
        for _ in range(cols):
            row.append(1 + roll(9))
        grid.append(row)
    return grid


def cheapest(grid):
    rows = len(grid)
    cols = len(grid[0])
    cost = []
    for r in range(rows):
        row = []
        for c in range(cols):
            if r == 0 and c == 0:
                best = 0
            elif r == 0:
                best = row[c - 1]
            elif c == 0:
                best = cost[r - 1][c]
            else:
                best = min(row[c - 1], cost[r - 1][c])
            row.append(best + grid[r][c])
        cost.append(row)
    return cost[-1][cols - 1]


def all_pairs(n):
    dist = []
    for i in range(n):
        row = []
        for j in range(n):
            if i == j:
                row.append(0)
            else:
                row.append(1 + roll(20) if roll(4) == 0 else 100000)
        dist.append(row)
    for k in range(n):
        for i in range(n):
            row = dist[i]
            via = row[k]
            if via < 100000:
                for j in range(n):
                    if via + dist[k][j] < row[j]:
                        row[j] = via + dist[k][j]
    total = 0
    for row in dist:
        for d in row:
            if d < 100000:
                total += d
    return total


def islands(grid, level):
    rows = len(grid)
    cols = len(grid[0])
    seen = [[False] * cols for _ in range(rows)]
    count = 0
    biggest = 0
    for r0 in range(rows):
        for c0 in range(cols):
            if grid[r0][c0] > level and not seen[r0][c0]:
                count += 1
                size = 0
                stack = [r0, c0]
                seen[r0][c0] = True
                while stack:
                    c = stack.pop()
                    r = stack.pop()
                    size += 1
                    for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                        nr = r + dr
                        nc = c + dc
                        if 0 <= nr < rows and 0 <= nc < cols:
                            if grid[nr][nc] > level and not seen[nr][nc]:
                                seen[nr][nc] = True
                                stack.append(nr)
                                stack.append(nc)
                if size > biggest:
                    biggest = size
    return [count, biggest]


def turn(grid):
    rows = len(grid)
    cols = len(grid[0])
    out = []
    for c in range(cols):
        row = []
        for i in range(rows):
            row.append(grid[rows - i - 1][c])
        out.append(row)
    return out


grid = make_grid(220, 180)
print("cheapest", cheapest(grid))
print("cheapest turned", cheapest(turn(grid)))
print("all pairs", all_pairs(90))
for level in [3, 5, 7]:
    print("islands above", level, *islands(grid, level))
