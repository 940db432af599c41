#!/usr/bin/python3
"""Maps with char! keys give the same output and status with plans off, on,
verified, and on the general path (ZUV_NO_FAST_PATHS=1, where a char key goes
through the table's general lookup and its compare action).

Keys are chars in case pairs, digits, a NUL, a tab, Latin-1 and wider
characters, beside the integers, strings and words that share their code
points or texts. They are put, put with case, extended, set and read
through paths, selected, found and removed with and without case, the map
copied and molded, and counted in a loop over a string (a letter count).
Each lookup is also checked against a scan of the map's pairs with `==`:
whatever the hash, a char key is found exactly when an equal char is live.

Seeded random programs, then a route check that the char probe is the way
lookups take.

Usage: char_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

CHARS = ['#"a"', '#"A"', '#"b"', '#"B"', '#"z"', '#"0"', '#"9"', '#" "', '#"^(0)"',
         '#"^(tab)"', '#"é"', '#"É"', '#"ÿ"', '#"^(100)"', '#"日"', '#"~"']
# Keys of other types that share a char's code point or text.
OTHERS = ["97", "65", "0", '"a"', '"A"', "'a", "233"]

PRELUDE = plans_run.SHOW + """
M: make map! []
; Whether select finds a live char key exactly when a scan of the pairs
; with == finds one.
check: func [m k /local want] [
    if char? :k [
        want: false
        foreach [key val] body-of m [if all [char? key key == k] [want: true]]
        if want <> not none? select m k [print ["MISSED" mold k want]]
        if want <> not none? select/case m k [print ["MISSED/case" mold k want]]
    ]
]
; A letter count, as a text scan keeps one.
tally: func [m s /local n] [
    foreach c s [either n: select m c [put m c n + 1] [put m c 1]]
    m
]
"""


def key(rng):
    return rng.choice(CHARS) if rng.random() < 0.8 else rng.choice(OTHERS)


def statement(rng):
    k = key(rng)
    v = rng.randrange(100)
    return rng.choice([
        "show [put m %s %d]" % (k, v),
        "show [put m %s %d]" % (k, v),
        "show [put/case m %s %d]" % (k, v),
        "show [extend m reduce [%s %d]]" % (k, v),
        "show [select m %s]" % k,
        "show [select/case m %s]" % k,
        "show [find m %s]" % k,
        "show [find/case m %s]" % k,
        "kk: %s show [m/:kk]" % k,
        "kk: %s show [m/:kk: %d] check m kk" % (k, v),
        "show [remove/key m %s]" % k,
        "check m %s" % k,
        "check m %s" % k,
        "show [mold/flat tally m \"aAbB a^(0)é\"]",
        "kk: %s either n: select m kk [put m kk n + 1] [put m kk 1] check m kk" % k,
        "m2: copy m show [select m2 %s] show [put m2 %s %d] show [length? m2]" % (k, k, v),
        "show [length? m]",
        "show [mold/flat m]",
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "",
                                   "print mold M\nforeach [k v] body-of M [check M k]")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTE = """m: make map! []
f: func [m s /local n] [foreach c s [either n: select m c [put m c n + 1] [put m c 1]] m]
f m "abcabcabca"
f m "abcabcabca"
"""


def route(zuv):
    # Ten characters a call, a select and a put each, two calls.
    return plans_run.counted_at_least(zuv, ROUTE, "map char keys", 40)


if __name__ == "__main__":
    plans_run.main_scanned(programs, route)
