#!/usr/bin/python3
"""Sorts and comparisons of objects give the same bytes with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

Two objects of one shape (copies of one prototype, or of each other) share
their word table, and their comparison skips reading the field names: only
the values are compared. The general path reads every name. Each seeded
program makes objects of one shape and of others (the same fields made
afresh, in another order, one more or one fewer), with values of several
types whose comparison is close (integers beside floats, texts differing
in case, words of several kinds, none, blocks, nested objects, an object
holding itself or another record), and sorts them plain, /reverse,
/stable, by a key cell with /skip, inside blocks of records, and compares
pairs with the equality operators and find. The order and answers print
as the records' ids.

The route check fails when a sort of objects of one shape stops skipping
their names.

Usage: object_sorts.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

FIELDS = ["k", "s", "d", "n"]

VALUES = [
    lambda r: str(r.randrange(-3, 4)),
    lambda r: "%d.0" % r.randrange(-3, 4),
    lambda r: "%d.5" % r.randrange(-2, 2),
    lambda r: '"%s"' % r.choice(["a", "A", "b", "B", "ab", "aB", ""]),
    lambda r: "'%s" % r.choice(["x", "X", "y"]),
    lambda r: r.choice(["quote x:", "quote :y", "quote x"]),
    lambda r: "none",
    lambda r: "[%d %s]" % (r.randrange(3), r.choice(['"a"', "'b", "none"])),
    lambda r: "make inner [v: %d]" % r.randrange(3),
    lambda r: "make object! [v: %d]" % r.randrange(3),
]


def spec(rng, fields):
    return " ".join("%s: %s" % (f, rng.choice(VALUES)(rng)) for f in fields)


def program(rng):
    fields = rng.sample(FIELDS, rng.randrange(2, 5))
    lines = [
        plans_run.SHOW,
        "inner: make object! [v: 0]",
        "proto: make object! [%s id: 0]" % " ".join("%s: none" % f for f in fields),
        "objs: copy []",
    ]
    for i in range(1, rng.randrange(8, 20)):
        kind = rng.randrange(10)
        if kind < 6:
            made = "make proto [%s id: %d]" % (spec(rng, fields), i)
        elif kind == 6:
            made = "make object! [%s id: %d]" % (spec(rng, fields), i)
        elif kind == 7:
            shuffled = fields[:]
            rng.shuffle(shuffled)
            made = "make object! [%s id: %d]" % (spec(rng, shuffled), i)
        elif kind == 8:
            made = "make proto [%s id: %d extra: %d]" % (spec(rng, fields), i, rng.randrange(2))
        else:
            made = "make last objs [%s id: %d]" % (spec(rng, fields[:1]), i)
        if kind == 9 and i == 1:
            made = "make proto [id: %d]" % i
        lines.append("append objs %s" % made)
        if rng.randrange(8) == 0:
            lines.append("o: last objs o/%s: %s" % (
                fields[0], rng.choice(["o", "first objs", "objs"])))
    ids = "func [b] [collect [foreach o b [keep either object? o [o/id] [mold o]]]]"
    lines.append("ids: " + ids)
    lines += [
        "show [ids sort copy objs]",
        "show [ids sort/reverse copy objs]",
        "show [ids sort/stable copy objs]",
        "show [ids sort/stable/reverse copy objs]",
        "pairs: copy [] foreach o objs [repend pairs [o/id o]]",
        "show [ids extract/index sort/skip/compare copy pairs 2 2 2 2]",
        "show [ids extract/index sort/skip/compare/reverse copy pairs 2 2 2 2]",
        "recs: collect [foreach o objs [keep/only reduce [o o/id]]]",
        "show [collect [foreach r sort copy recs [keep r/2]]]",
        "show [collect [foreach a objs [foreach b objs [if a = b [keep b/id]]]]]",
        "show [collect [foreach a objs [foreach b objs [if a == b [keep b/id]]]]]",
        "show [collect [foreach a objs [foreach b objs [if a <> b [keep b/id]]]]]",
        "show [collect [foreach a objs [keep index? find objs make a []]]]",
    ]
    return "\n".join(lines) + "\n"


ROUTE = """proto: make object! [k: 0 s: "" id: 0]
objs: collect [repeat i 40 [keep make proto [k: i * 7 % 5 s: pick ["a" "B" "c"] i % 3 + 1 id: i]]]
sort objs
"""


def routes(zuv):
    """1 when a sort of objects of one shape read their names."""
    return plans_run.counted_at_least(zuv, ROUTE, "shaped object compares", 100)


def programs(count, first):
    return [("objects%d" % s, program(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first), check=routes, modes=plans_run.WITH_GENERAL)
