#!/usr/bin/python3
"""Sorts by float keys give the same bytes with plans off, on, verified and
on the general path (ZUV_NO_FAST_PATHS=1).

A sort by the default compare whose key cells are all floats orders them
by the floats' own total order, with no compare dispatch: NaN after every
number and equal to NaN, 0.0 equal to -0.0, exact otherwise. The general
path dispatches every comparison. Each seeded program sorts blocks of
floats with few distinct values (so that most comparisons meet equal
keys, where an unstable sort shows any difference in the comparator's
answers), NaN, both zeros, the largest and smallest magnitudes, and
records of two or three cells by a key cell (/skip with /compare) whose
other cells tell equal keys apart; plain, /stable, /reverse, /all, /part,
and blocks where one key is an integer, a percent or a time among the
floats (which the general compare takes). The ids print in their sorted
order.

The route check fails when a sort by float keys stops taking its short
way.

Usage: float_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

FLOATS = ["0.0", "-0.0", "1.5", "-1.5", "2.0", "1e300", "-1e300", "5e-324", "-5e-324",
          "nan", "0.1", "0.30000000000000004", "0.3"]

STRANGERS = ["1", "0", "50%", "0:00:01", "none", '"a"']


def key(rng):
    k = rng.choice(FLOATS)
    return "square-root -1.0" if k == "nan" else k


def program(rng):
    lines = [plans_run.SHOW]
    n = rng.randrange(2, 30)
    keys = [key(rng) for _ in range(n)]
    if rng.randrange(4) == 0:
        keys[rng.randrange(n)] = rng.choice(STRANGERS)
    records, skip, at = plans_run.keyed_records(rng, keys)
    lines += records
    if skip == 1:
        ways = ["sort copy b", "sort/stable copy b", "sort/reverse copy b",
                "sort/stable/reverse copy b", "sort/part copy b %d" % rng.randrange(n + 1),
                "sort/case copy b", "sort/skip/all copy b 1"]
    else:
        ways = ["sort/skip/compare copy b %d %d" % (skip, at),
                "sort/skip/compare/stable copy b %d %d" % (skip, at),
                "sort/skip/compare/reverse copy b %d %d" % (skip, at),
                "sort/skip/compare/stable/reverse copy b %d %d" % (skip, at),
                "sort/skip copy b %d" % skip,
                "sort/skip/all copy b %d" % skip]
    for way in ways:
        lines.append("show [ids %s]" % way)
    return "\n".join(lines) + "\n"


ROUTE = """b: collect [repeat i 40 [keep reduce [i * 7 % 5 / 4.0 i]]]
sort/skip/compare b 2 1 sort/skip/compare/reverse b 2 1 sort extract b 2
"""


def routes(zuv):
    """1 when a sort by float keys took the compare dispatch."""
    return plans_run.counted_at_least(zuv, ROUTE, "float key sorts", 3)


def programs(count, first):
    return [("floats%d" % s, program(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 60
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first), check=routes, modes=plans_run.WITH_GENERAL)
