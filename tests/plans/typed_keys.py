#!/usr/bin/python3
"""Sorts by keys of one type give the same bytes with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

A sort by the default compare whose key cells are all of one type (not
integers, floats or texts of narrow characters, which have short ways of
their own) calls that type's compare entry directly, with no dispatch per
comparison; the general path dispatches every one. Each seeded program
sorts blocks of keys of one type drawn from few values, so that ties are
common and an unstable sort shows any difference in the answers: dates
with and without times and zones, words of every kind with case variants,
chars, pairs, tuples, money, times, percents, issues, files, binaries,
blocks, objects of one shape and of several, texts with wide characters,
none, and now and then a key of another type among them (the general
compare takes it). Plain, /case, /stable, /reverse, /all and records of
two or three cells by a key cell (/skip with /compare), whose other cells
tell equal keys apart. The records print in their sorted order.

The route check fails when a sort by such keys stops taking its short way.

Usage: typed_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KINDS = [
    ["1-Jan-2000", "2-Jan-2000", "1-Jan-2000/10:00", "1-Jan-2000/10:00+2:00",
     "1-Jan-2000/8:00", "31-Dec-1999/23:59:59.5", "1-Feb-2000"],
    ["'a", "'A", "'b", "quote a:", "quote :b", "'B", "'ab"],
    ['#"a"', '#"A"', '#"b"', '#"^(e9)"', '#"^(c9)"', '#"^(2603)"'],
    ["1x2", "2x1", "1x1", "-1x2", "1x2"],
    ["1.2.3", "1.2", "1.2.3.4", "0.0.1", "1.2.3"],
    ["$1.50", "$1.5", "$0.01", "-$2", "$100"],
    ["0:00:01", "0:00:01.5", "-1:00", "10:00", "0:00"],
    ["50%", "5%", "-1%", "100%", "50%"],
    ["#a", "#A", "#b", "#ab"],
    ["%a", "%A", "%b", "%a/b"],
    ["#{01}", "#{0102}", "#{}", "#{FF}"],
    ["[1 2]", "[1]", '["a"]', '["A"]', "[1 2 3]", "[]"],
    ["make proto [v: 1]", "make proto [v: 2]", "make proto [v: 1.0]", "make proto [v: \"a\"]",
     "make object! [v: 1]"],
    ['"\u00e9t\u00e9"', '"\u00c9T\u00c9"', '"\u2603a"', '"\u2603"', '"ab\u2603"', '"a"'],
    ["none"],
]

STRANGERS = ["1", "1.5", '"a"', "none", "'w"]


def program(rng):
    lines = [plans_run.SHOW, "proto: make object! [v: 0]"]
    kind = rng.choice(KINDS)
    n = rng.randrange(2, 30)
    keys = [rng.choice(kind) for _ in range(n)]
    if rng.randrange(5) == 0:
        keys[rng.randrange(n)] = rng.choice(STRANGERS)
    records, skip, at = plans_run.keyed_records(rng, keys)
    lines += records
    if skip == 1:
        ways = ["sort copy b", "sort/case copy b", "sort/stable copy b", "sort/reverse copy b",
                "sort/stable/reverse/case copy b", "sort/skip/all copy b 1"]
    else:
        ways = ["sort/skip/compare copy b %d %d" % (skip, at),
                "sort/skip/compare/case copy b %d %d" % (skip, at),
                "sort/skip/compare/stable copy b %d %d" % (skip, at),
                "sort/skip/compare/stable/reverse copy b %d %d" % (skip, at),
                "sort/skip/all copy b %d" % skip]
    for way in ways:
        lines.append("show [ids %s]" % way)
    return "\n".join(lines) + "\n"


ROUTE = """b: collect [repeat i 40 [keep reduce [1-Jan-2000 + (i * 7 % 5) i]]]
sort/skip/compare b 2 1 sort/skip/compare/reverse b 2 1 sort extract b 2
"""


def routes(zuv):
    """1 when a sort by date keys took the compare dispatch."""
    return plans_run.counted_at_least(zuv, ROUTE, "typed key sorts", 3)


def programs(count, first):
    return [("typed%d" % s, program(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 80
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first), check=routes, modes=plans_run.WITH_GENERAL)
