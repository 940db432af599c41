"""Order batches: lists gathered by collect, queues drained by while, first and empty? of blocks."""

seed = 11


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


# An order: id, quantity, unit price in cents.
orders = []
for i in range(1, 4001):
    orders.append([i, 1 + random_below(9), 50 + random_below(950)])


def large(batch, least):
    """The orders of at least `least` items, as a new list."""
    return [o for o in batch if o[1] >= least]


def value_of(o, discount=False):
    """The value of an order in cents; discount takes a tenth off."""
    if discount:
        return o[1] * o[2] * 9 // 10
    return o[1] * o[2]


def drain(queue):
    """Drains a queue of orders: big ones take the discount."""
    total = 0
    i = 0
    while i < len(queue):
        o = queue[i]
        total += value_of(o, True) if o[1] > 6 else value_of(o)
        i += 1
    return total


def ids_ending(batch, digit):
    """The ids of a batch whose price ends in a given digit."""
    return [o[0] for o in batch if digit == o[2] % 10]


total = 0
counted = 0
picked = 0
for rnd in range(1, 201):
    start = (rnd - 1) * 100 % 3900
    batch = orders[start:start + 100]
    big = large(batch, 1 + rnd % 9)
    counted += len(big)
    total += drain(big)
    picked += len(ids_ending(batch, rnd % 10))
    for o in batch:
        if ids_ending([o], 3):
            picked += 1
print("orders counted:", counted)
print("total cents:", total)
print("picked:", picked)
