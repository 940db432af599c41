# Disjoint sets as objects: Kruskal's spanning tree over random edges, and a
# grid filled until it joins top to bottom.
seed = 2024


def rnd(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


class Sets:
    def __init__(self, n):
        self.parents = list(range(1, n + 1))
        self.sizes = [1] * n
        self.groups = n

    def root(self, x):
        parents = self.parents
        while True:
            up = parents[x - 1]
            if x == up:
                return x
            parents[x - 1] = parents[up - 1]
            x = up

    def join(self, a, b):
        ra = self.root(a)
        rb = self.root(b)
        if ra == rb:
            return False
        if self.sizes[ra - 1] < self.sizes[rb - 1]:
            ra, rb = rb, ra
        self.parents[rb - 1] = ra
        self.sizes[ra - 1] += self.sizes[rb - 1]
        self.groups -= 1
        return True

    def same_set(self, a, b):
        return self.root(a) == self.root(b)


def spanning_tree(nodes, edge_count):
    edges = []
    for _ in range(edge_count):
        w = rnd(1000)
        a = rnd(nodes)
        b = rnd(nodes)
        edges.append((w, a, b))
    edges.sort(key=lambda e: e[0])
    sets = Sets(nodes)
    weight = 0
    kept = 0
    for w, a, b in edges:
        if sets.join(a, b):
            weight += w
            kept += 1
    return weight, kept, sets.groups


for rnd_no in range(1, 6):
    weight, kept, groups = spanning_tree(400 * rnd_no, 2000 * rnd_no)
    print("nodes", 400 * rnd_no, "tree weight", weight, "edges kept", kept, "groups left", groups)


def percolate(side):
    cells = side * side
    sets = Sets(cells + 2)
    top = cells + 1
    bottom = cells + 2
    is_open = [False] * cells
    opened = 0
    while not sets.same_set(top, bottom):
        cell = rnd(cells)
        if not is_open[cell - 1]:
            is_open[cell - 1] = True
            opened += 1
            row = int((cell - 1) / side)
            col = (cell - 1) % side
            if row == 0:
                sets.join(cell, top)
            if row == side - 1:
                sets.join(cell, bottom)
            for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
                if 0 <= row + dr < side and 0 <= col + dc < side:
                    neighbour = (row + dr) * side + col + dc + 1
                    if is_open[neighbour - 1]:
                        sets.join(cell, neighbour)
    return opened


fractions = []
for trial in range(1, 13):
    side = 20 + trial * 4
    opened = percolate(side)
    fractions.append(int(opened * 1000 / (side * side)))
print("per mille open at percolation", "[" + " ".join(str(f) for f in fractions) + "]")
