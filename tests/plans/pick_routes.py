#!/usr/bin/python3
"""A pick of a block by an integer taken with no frame where it is a
set-word's value (`x: pick b i`) or an expression of any, all or case
(`any [pick cols c ...]`) gives the same bytes whichever way it runs: plans
off, on and verified, and on the general path (ZUV_NO_FAST_PATHS).

The table picks from blocks at their head and past it (a series moved on by
next), by indexes inside, at the edges and outside (zero, negative, past
the tail), by chains of numbers (`i + 1`, `i - 1`), by values of other
kinds (a float, none, a word), of cells of every kind (a function, which a
pick reads and does not call, a block, none, false, a word), from texts and
none in place of the block, with an operator after the call, into locals,
globals and an object's field, and inside any, all and case; and by the
value of another pick (`pick b pick perm i`, the index table's cell of any
kind, none past its tail), as a set-word's value, an argument, poke's
index and value, and with an operator after both. Then pick
itself, and the block's word, rebound between calls of planned functions:
the call must answer then.

The route check: planned loops reading picks both ways take the short way
for every one.

Usage: pick_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

BLOCKS = ["[10 20 30]", "next [10 20 30]", "[]", "reduce [:append [1 2] none false 'w 2.5]",
          "\"abc\"", "none", "[#\"a\" $1.50 1:30]"]
INDEXES = ["1", "2", "3", "4", "0", "-1", "-3", "2.0", "none", "'w", "2147483647", "-2147483648"]

PRELUDE = plans_run.SHOW + """
gb: none gx: none
set-local: func [b i /local x] [x: pick b i mold/all :x]
set-global: func [b i] [gx: pick b i mold/all :gx]
set-chain: func [b i /local x y] [x: pick b i + 1 y: pick b i - 1 mold/all reduce [:x :y]]
; An index by a path: a shape the quiet way refuses before reading anything.
set-by-path: func [b i /local x o] [o: reduce [i] x: pick b o/1 mold/all :x]
op-after: func [b i /local x] [x: pick b i = 2 mold/all :x]
perm: [3 1 none 2.0 'w 0 -1 2147483647 2]
set-nested: func [b i /local x] [x: pick b pick perm i mold/all :x]
set-nested-chain: func [b i /local x] [x: pick b pick perm i + 1 mold/all :x]
nested-op-after: func [b i /local x] [x: pick b pick perm i = 2 mold/all :x]
nested-argument: func [b i] [mold/all pick b pick perm i]
nested-poke: func [b i /local c] [c: copy b poke c pick perm i 9 poke c 1 pick perm i mold/all c]
nested-any: func [b i] [mold/all any [pick b pick perm i "neither"]]
in-any: func [b i] [mold/all any [pick b i pick b i + 1 "neither"]]
in-all: func [b i] [mold/all all [pick b i pick b i - 1]]
in-case: func [b i] [case [pick b i ["first"] pick b i + 1 ["second"] true ["none"]]]
looped: func [b i /local x] [loop 3 [x: pick b i] mold/all :x]
walked: func [b /local n] [n: 0 repeat i 4 [if not any [pick b i] [n: n + 1]] n]
obj: make object! [v: none set-field: func [b i] [v: pick b i mold/all :v]]
globals: func [] [gx: pick gb 2 mold/all :gx]
; A first call of each, so the calls of the table run their plans.
foreach f [set-local set-global set-chain set-by-path op-after in-any in-all in-case looped
           set-nested set-nested-chain nested-op-after nested-argument nested-poke nested-any] [
    try [do reduce [get f [1 2] 1]]
]
try [walked [1 2]] try [obj/set-field [1 2] 1] try [globals]
"""


def table():
    lines = [PRELUDE]
    for b in BLOCKS:
        lines.append("gb: %s" % b)
        for i in INDEXES:
            for f in ["set-local", "set-global", "set-chain", "set-by-path", "op-after", "in-any",
                      "in-all", "in-case", "looped", "set-nested", "set-nested-chain",
                      "nested-op-after", "nested-argument", "nested-poke", "nested-any"]:
                lines.append("show [%s gb %s]" % (f, i))
            lines.append("show [obj/set-field gb %s]" % i)
        lines.append("show [walked gb] show [globals]")
    return "\n".join(lines) + "\n"


# pick and the block's word rebound between calls.
REBOUND = PRELUDE + """
gb: [1 2 3]
loop 3 [show [set-local gb 2] show [in-any gb 1] show [globals] show [walked [none 1 none 2]]]
saved: :pick
pick: func [b i] [print ["my pick" i] i * 100]
show [set-local gb 2] show [set-chain gb 2] show [in-any gb 1] show [in-all gb 2]
show [globals] show [walked gb] show [looped gb 3]
show [set-nested gb 2] show [nested-argument gb 2] show [nested-poke gb 1]
pick: :saved
loop 3 [show [set-nested gb 2]]
perm: [1 2 3 1]
show [set-nested gb 2] show [nested-argument gb 4]
perm: reduce [1 :append]
show [set-nested gb 2] show [nested-argument gb 2] show [nested-poke gb 2]
show [set-local gb 2] show [in-any gb 1] show [globals] show [walked gb]
gb: "xyz"
show [globals] show [set-local gb 2]
gb: [#[none] 5]
show [globals] show [walked gb]
"""

CASES = [("table", table()), ("rebound", REBOUND)]

ROUTE = """b: [1 none 3 4 5]
f: func [n /local x s] [s: 0 repeat k n [x: pick b k % 5 + 1 if any [pick b k % 5 + 1] [s: s + 1]] s]
print f 30
print f 30
"""


# A pick by another pick's value, as a set-word's value.
NESTED_ROUTE = """b: [1 none 3 4 5]
p: [2 3 4 5 1]
f: func [n /local x] [repeat k n [x: pick b pick p k % 5 + 1] x]
print f 30
print f 30
"""


def route(zuv):
    return (plans_run.counted_at_least(zuv, ROUTE, "quiet set picks", 30) or
            plans_run.counted_at_least(zuv, ROUTE, "quiet step picks", 30) or
            plans_run.counted_at_least(zuv, NESTED_ROUTE, "quiet set picks", 30))


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
