#!/usr/bin/python3
"""Comparisons of two maps' keys (`a/k < b/k`) give the same bytes with plans
off, on, verified and on the general path (ZUV_NO_FAST_PATHS=1).

A small map's word key is read first at the place that key was last
found in any map, and scanned for only where it is not there. Each seeded
program makes maps whose keys stand in orders that agree, differ or
partly agree, some with a key removed and put back, some with a key
missing, an extra key, a key spelt in another case beside its usual
spelling, or values of other types; and functions comparing two maps by
one key (or by two different keys, where the place read first belongs to
another key), alone or in `case` and `either` chains as sort comparators
write them. Each function is called on pairs of the maps, and the maps
are sorted by some of them; every answer and error is shown.

Usage: key_places.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KEYS = ["k", "j", "id", "w"]
OPS = ["<", ">", "=", "<>", "<=", ">=", "==", "!=="]
VALUES = ["1", "2", "3", "-4", '"a"', '"B"', '"b"', "1-Jan-2020", "2.5", "none"]


def value(rng):
    if rng.randrange(6) == 0:
        return rng.choice(VALUES)
    return str(rng.randrange(0, 4))


def record(rng, n):
    keys = KEYS[:]
    if rng.randrange(3) == 0:
        rng.shuffle(keys)
    if rng.randrange(8) == 0:
        keys.remove(rng.choice(keys[:-1]))
    if rng.randrange(8) == 0:
        keys.insert(rng.randrange(len(keys) + 1), "extra")
    cells = []
    for k in keys:
        v = "%d" % n if k == "id" else value(rng)
        cells.append("%s %s" % (k, v))
    if rng.randrange(10) == 0:
        cells.insert(rng.randrange(len(cells) + 1), "K 9")
    made = "make map! [%s]" % " ".join(cells)
    if rng.randrange(10) == 0:
        k = rng.choice(keys)
        made = "also m: %s (remove/key m '%s put m '%s %s)" % (made, k, k, value(rng))
    if rng.randrange(25) == 0:
        made = "make object! [k: 1 j: 2 id: %d w: 3]" % n
    return made


def comparison(rng):
    k = rng.choice(KEYS[:-1])
    right = k if rng.randrange(5) else rng.choice(KEYS)
    return "a/%s %s b/%s" % (k, rng.choice(OPS), right)


def body(rng):
    form = rng.randrange(4)
    if form == 0:
        return comparison(rng)
    k1, k2 = rng.sample(KEYS, 2)
    if form == 1:
        return "case [a/%s <> b/%s [a/%s < b/%s] a/%s <> b/%s [a/%s > b/%s] true [a/id < b/id]]" % (
            k1, k1, k1, k1, k2, k2, k2, k2)
    if form == 2:
        return "either a/%s = b/%s [a/%s < b/%s] [a/%s > b/%s]" % (k1, k1, k2, k2, k1, k1)
    return "all [%s %s]" % (comparison(rng), comparison(rng))


def program(rng):
    lines = [plans_run.SHOW]
    n = rng.randrange(3, 14)
    lines.append("M: reduce [%s]" % " ".join("(%s)" % record(rng, i + 1) for i in range(n)))
    lines.append("ids: func [b] [collect [foreach r b [keep r/id]]]")
    names = []
    for f in range(rng.randrange(3, 7)):
        name = "c%d" % f
        names.append(name)
        lines.append("%s: func [a b] [%s]" % (name, body(rng)))
    for name in plans_run.call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            lines.append("show [%s pick M %d pick M %d]" % (name, rng.randrange(1, n + 1),
                                                           rng.randrange(1, n + 1)))
        if rng.randrange(3) == 0:
            lines.append("show [ids sort/compare copy M :%s]" % name)
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("places%d" % s, program(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30)
