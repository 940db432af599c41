"""A spreadsheet: cells in a map, formulas as blocks evaluated recursively."""

seed = 11


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


cols = "ABCDEFGHIJ"
rows = 60


def cell_name(c, r):
    return cols[c - 1] + str(r)


# A formula is a list: ["sum", "A1", "A9"], ["add", "B3", 7], ... or a number.
def make_formula(c, r):
    if r == 1:
        return 1 + random_below(50)
    kind = random_below(5)
    a = cell_name(1 + random_below(c), 1 + random_below(r - 1))
    b = cell_name(1 + random_below(c), 1 + random_below(r - 1))
    if kind == 0:
        return ["add", a, 1 + random_below(9)]
    if kind == 1:
        return ["sum", a, b]
    if kind == 2:
        return ["mul", a, b]
    if kind == 3:
        return ["max", a, b]
    return random_below(100)


sheet = {}
for c in range(1, len(cols) + 1):
    for r in range(1, rows + 1):
        sheet[cell_name(c, r)] = make_formula(c, r)

cache = {}


def value_of(name):
    v = cache.get(name)
    if v is not None:
        return v
    f = sheet[name]
    if isinstance(f, int):
        v = f
    else:
        op = f[0]
        if op == "add":
            v = (value_of(f[1]) + f[2]) % 10007
        elif op == "sum":
            v = (value_of(f[1]) + value_of(f[2])) % 10007
        elif op == "mul":
            v = (value_of(f[1]) * value_of(f[2])) % 10007
        else:
            v = max(value_of(f[1]), value_of(f[2]))
    cache[name] = v
    return v


def show_formula(f):
    if isinstance(f, int):
        return str(f)
    return "=" + f[0].upper() + "(" + " ".join(str(x) for x in f[1:]) + ")"


total = 0
rounds = 0
for _ in range(500):
    # change a few inputs in row one, then recompute everything
    for _ in range(3):
        name = cell_name(1 + random_below(len(cols)), 1)
        sheet[name] = 1 + random_below(50)
    cache = {}
    sum_row = 0
    for c in range(1, len(cols) + 1):
        for r in range(1, rows + 1):
            sum_row += value_of(cell_name(c, r))
    total = (total + sum_row) % 1000003
    rounds += 1
print("rounds", rounds, "total", total)

# the last column's formulas and values
for r in range(1, 9):
    n = cell_name(len(cols), r)
    print(n, show_formula(sheet[n]), value_of(n))

# the largest values
vals = [[v, k] for k, v in cache.items()]
vals.sort(key=lambda p: (-p[0], p[1]))
for p in vals[:5]:
    print(p[1], p[0])
