# Spanning forests: weighted edges sorted by weight, sets joined by
# union-find with path halving and ranks.

seed = 4242


def rand(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


def make_edges(nodes, count, max_weight):
    edges = []
    for _ in range(count):
        a = rand(nodes)
        b = rand(nodes)
        if a != b:
            edges.append((rand(max_weight), a, b))
    return edges


def find_root(parent, x):
    while x != parent[x]:
        parent[x] = parent[parent[x]]
        x = parent[x]
    return x


def join(parent, rank, a, b):
    ra = find_root(parent, a)
    rb = find_root(parent, b)
    if ra == rb:
        return False
    if rank[ra] < rank[rb]:
        parent[ra] = rb
    elif rank[ra] > rank[rb]:
        parent[rb] = ra
    else:
        parent[rb] = ra
        rank[ra] += 1
    return True


def new_sets(n):
    # index 0 unused: nodes are numbered from 1
    return list(range(n + 1)), [0] * (n + 1)


def spanning(nodes, edges):
    parent, rank = new_sets(nodes)
    total = used = heaviest = 0
    for w, a, b in sorted(edges, key=lambda e: e[0]):
        if join(parent, rank, a, b):
            total += w
            used += 1
            heaviest = max(heaviest, w)
    return total, used, nodes - used, heaviest


def set_sizes(parent):
    counts = {}
    for x in range(1, len(parent)):
        root = find_root(parent, x)
        counts[root] = counts.get(root, 0) + 1
    return sorted(counts.values(), reverse=True)


for nodes, count, max_weight in [(2000, 2400, 50), (12000, 30000, 1000),
                                 (20000, 90000, 100000), (30000, 30000, 400)]:
    edges = make_edges(nodes, count, max_weight)
    result = spanning(nodes, edges)
    print("nodes %d edges %d: weight %d joined %d trees %d heaviest %d" % (
        nodes, len(edges), result[0], result[1], result[2], result[3]))

parent, rank = new_sets(40000)
yes = joined = 0
for step in range(1, 120001):
    a = rand(40000)
    b = rand(40000)
    if step % 3 == 0:
        if find_root(parent, a) == find_root(parent, b):
            yes += 1
    else:
        if join(parent, rank, a, b):
            joined += 1
sizes = set_sizes(parent)
print("joined %d connected answers %d sets %d" % (joined, yes, len(sizes)))
print("largest [%s] singletons %d" % (" ".join(str(s) for s in sizes[:5]),
                                       len(sizes) - sizes.index(1)))
