# Page ranks over a web of named pages: links in a dict of lists of names,
# ranks as floats in dicts, rounds until they settle.
import functools
import math

seed = 2024


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


def zround(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def per_million(x):
    return int(zround(x * 1000000))


page_count = 4000
pages = ["page-%d" % i for i in range(1, page_count + 1)]
links = {}
for name in pages:
    targets = []
    for _ in range(rand(9)):
        target = pages[rand(40) if 3 > rand(10) else rand(page_count)]
        if target != name and target not in targets:
            targets.append(target)
    links[name] = targets
no_links = sum(1 for name in pages if not links[name])
print("pages", len(pages), "without links", no_links)

linked_from = {name: 0 for name in pages}
for name in pages:
    for target in links[name]:
        linked_from[target] += 1

damping = 0.85
ranks = {name: 1.0 / page_count for name in pages}


def spread_round():
    global ranks
    next_ranks = {name: 0.0 for name in pages}
    dangling = 0.0
    for name in pages:
        targets = links[name]
        if not targets:
            dangling = dangling + ranks[name]
        else:
            share = ranks[name] / len(targets)
            for target in targets:
                next_ranks[target] = next_ranks[target] + share
    base = (1.0 - damping + damping * dangling) / page_count
    change = 0.0
    for name in pages:
        share = damping * next_ranks[name] + base
        change = change + abs(share - ranks[name])
        next_ranks[name] = share
    ranks = next_ranks
    return change


rounds = 0
while True:
    rounds += 1
    change = spread_round()
    if rounds % 5 == 0:
        print("round", rounds, "change x1e6", per_million(change))
    if change < 1.0e-9 or rounds >= 60:
        break
print("settled after", rounds, "rounds")
total = 0.0
for name in pages:
    total = total + ranks[name]
print("total rank x1e6", per_million(total))


def by_rank(a, b):
    ra, rb = ranks[a], ranks[b]
    if ra == rb:
        return -1 if a < b else (1 if a > b else 0)
    return -1 if ra > rb else 1


ranked = sorted(pages, key=functools.cmp_to_key(by_rank))
for name in ranked[:12]:
    print(name.ljust(10), "rank x1e6", str(per_million(ranks[name])).rjust(6), "linked from",
          linked_from[name])
print("last:", ranked[-1], per_million(ranks[ranked[-1]]))

bands = {}
for name in pages:
    band = int(ranks[name] * page_count * 4)
    if band < 4:
        key = "low"
    elif band < 8:
        key = "usual"
    elif band < 32:
        key = "high"
    else:
        key = "top"
    bands[key] = 1 + bands.get(key, 0)
for key in ["low", "usual", "high", "top"]:
    print(key, bands.get(key, 0))
