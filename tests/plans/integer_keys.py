#!/usr/bin/python3
"""Paths into maps by integer! and char! keys (m/:k, m/3, m/(k + 1), m/:k/1,
b/:i/:k, o/m/:k, and their sets) give the same output and status with plans
off, on, verified, and on the general path (ZUV_NO_FAST_PATHS=1, where such
a key goes through the map's path action and its general lookup).

Keys are integers (zero, negatives, the 32-bit ends), chars in case pairs,
beside keys of other types that share their values (1.0, $1, "1", 'a,
#"^A", 1x1), and elements no map key reads in place (none, a block, a
decimal). Entries are put, set through paths (new and held keys), removed,
read back through paths, selected, and counted in a loop (a tally by rank).
Each read is also checked against a scan of the map's pairs with `==`: a
path's read of an integer or a char finds exactly the live equal key.

Seeded random programs, then a route check that these reads take the
table's probes in place and no path falls to the interpreter.

Usage: integer_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KEYS = ["0", "1", "2", "3", "7", "-1", "-7", "2147483647", "-2147483648", "99",
        '#"a"', '#"A"', '#"b"', '#"^A"', '#"é"']
# Keys of other types that share a key's value or text, and elements that no
# read in place takes.
OTHERS = ["1.0", "$1", '"1"', "'a", "1x1", "none", "[1]", "2.5"]

PRELUDE = plans_run.SHOW + """
M: make map! []
B: reduce [make map! [] make map! [1 "one"]]
O: make object! [m: make map! [2 "two" #"a" "a"]]
; Whether the path's read of k finds a live key exactly when a scan of the
; pairs with == finds one, and the same value.
check: func [m k /local want got] [
    if any [integer? :k char? :k] [
        want: none
        foreach [key val] body-of m [if all [key == k] [want: val]]
        got: m/:k
        if :want <> :got [print ["MISSED" mold k mold :want mold :got]]
    ]
]
; Counts by rank, as a hand of cards keeps them.
tally: func [m ranks /local n] [
    foreach r ranks [either m/:r [m/:r: m/:r + 1] [m/:r: 1]]
    m
]
"""


def key(rng):
    return rng.choice(KEYS) if rng.random() < 0.8 else rng.choice(OTHERS)


def statement(rng):
    k = key(rng)
    v = rng.randrange(100)
    small = rng.randrange(-1, 5)
    return rng.choice([
        "show [put m %s %d]" % (k, v),
        "kk: %s show [m/:kk: %d] check m kk" % (k, v),
        "kk: %s show [m/:kk] check m kk" % k,
        "kk: %s show [m/:kk] check m kk" % k,
        "kk: %s show [either m/:kk [m/:kk: m/:kk + 1] [m/:kk: 1]] check m kk" % k,
        "show [m/%d]" % small,
        "show [m/%d: %d] check m %d" % (small, v, small),
        "kk: %d show [m/(kk + 1)] show [m/(kk + 1): %d] check m kk + 1" % (small, v),
        "show [remove/key m %s]" % k,
        "show [select m %s]" % k,
        "check m %s" % k,
        "kk: %s show [m/:kk: reduce [%d %d]] show [m/:kk/1] show [m/:kk/2: 5]"
        " show [m/:kk]" % (k, v, v + 1),
        "i: %d kk: %s show [B/:i/:kk] show [B/:i/:kk: %d] check B/:i kk"
        % (rng.randrange(0, 4), k, v),
        "kk: %s show [O/m/:kk] show [O/m/:kk: %d] check O/m kk" % (k, v),
        "show [mold/flat tally m [2 3 2 14 3 2 -1 0]]",
        "show [length? m]",
        "show [mold/flat m]",
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "",
                                   "print mold M\nforeach [k v] body-of M [check M k]\n"
                                   "print mold B print mold O")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTE = """m: make map! []
f: func [m ranks] [foreach r ranks [either m/:r [m/:r: m/:r + 1] [m/:r: 1]] m]
f m [2 3 2 14 3 2 5 5 5 5]
f m [2 3 2 14 3 2 5 5 5 5]
"""


def route(zuv):
    # Ten ranks a call, each read twice and set once but for the first of
    # each, two calls; no path of f's left to the interpreter.
    failed = plans_run.counted_at_least(zuv, ROUTE, "map integer keys", 40)
    status, left = plans_run.fallbacks(zuv, ROUTE, "path")
    if status != 0 or left != 0:
        print("ROUTE LEFT: status %d, %d paths left to the interpreter\n%s"
              % (status, left, ROUTE))
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main_scanned(programs, route)
