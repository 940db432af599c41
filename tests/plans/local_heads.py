#!/usr/bin/python3
"""Paths headed by a function's own word (`a/date` with `a` an argument or a
local) and calls of functions an argument holds give the same output and
status with plans off, on and verified, and with every fast path off.

A function's plan is built on its second call, before the call's run points
the function's words at its frame: the builder reads them in that frame, so
it can plan `a/date` as a path read (not as a call of unknown extent) and a
held function's call by the arity it has then. What the builder saw is only
a guess: each function below is called first with one kind of value, so
that its plan is built on it, then with every other kind (maps, objects,
blocks, functions with and without refinements, none, strings), in several
orders. The builds also happen where the frame's values matter afterwards:
inside a recursion (the outer call reads its own arguments after the inner
call built the plan) and in a block that outlives its call (its words must
have no value once the call is over), and in a sort's comparator.

Usage: local_heads.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
m: make map! [date: 1 tx: 2 f: 3]
o: make object! [date: 3 tx: 4 f: func [x] [x * 10]]
p: make object! [tx: 5 date: 6 f: 7]
fo: func [/only x] [either only [x] ['plain]]
one: func [x] [x + 1]
two: func [x y] [x * y]
"""

# The functions: each reads through its first argument (or a local holding
# it) in one of the path forms, or calls what the argument holds.
FUNCTIONS = {
    "read": "func [a] [a/date]",
    "deep": "func [a] [a/date/1]",
    "index": "func [a i] [a/:i]",
    "calls": "func [a] [a/f 5]",
    "refined": "func [a] [a/only 7]",
    "local": "func [a /local k] [k: a k/tx]",
    "sum": "func [a] [a/date + a/tx]",
    "set": "func [a] [a/tx: 9 a/tx]",
    "held": "func [a] [a 4]",
    "held2": "func [a] [x: a 4 5 reduce [x]]",
    "then": "func [a] [y: a/f 6 7 reduce [y 8]]",
}
VALUES = ["m", "o", "p", "[[1] 2 3]", "#[date: [4]]", ":fo", ":one", ":two", "none", '"str"',
          "'w", "1"]


def calls():
    lines = [SETUP]
    for name, body in FUNCTIONS.items():
        for first in VALUES:
            # A fresh function per first value: its plan is built on that
            # value's second call, then meets every other value.
            lines.append("t-%s: %s" % (name, body))
            args = " 2" if name == "index" else ""
            for v in [first, first, first] + VALUES:
                lines.append("show [t-%s %s%s]" % (name, v, args))
    return "\n".join(lines) + "\n"


FRAMES = SETUP + """
; The plan is built in the inner call of a recursion: the outer calls read
; their own arguments after it.
rec: func [a n /local x] [either n > 0 [x: rec either odd? n [m] [o] n - 1 reduce [x a/date n]] [a/date]]
loop 3 [show [rec p 4]]
; A block bound to a function's words outlives the call that built the plan.
esc: func [a] [[a/date a]]
loop 3 [show [do esc m]]
show [b: esc o  reduce [b/2]]
esc2: func [a /local k] [k: a [k/tx]]
loop 3 [show [do esc2 p]]
; A function held in an argument of another, built while the outer runs.
outer: func [g v] [reduce [g :v g :v]]
date-of: func [a] [a/date]
apply-to-4: func [a] [a 4]
loop 3 [show [outer :date-of m]]
loop 3 [show [outer :apply-to-4 :one]]
show [outer :date-of o]
show [outer :apply-to-4 :two]
"""

SORTS = SETUP + """
recs: reduce [
    make map! [date: 2 tx: 1] make map! [date: 1 tx: 5] make map! [date: 2 tx: 0]
    make map! [date: 1 tx: 3]
]
objs: reduce [
    make object! [date: 2 tx: 1] make object! [date: 1 tx: 5] make object! [date: 2 tx: 0]
]
by: func [a b] [either a/date = b/date [a/tx < b/tx] [a/date < b/date]]
loop 3 [show [sort/compare copy recs :by]]
loop 2 [show [sort/compare copy objs :by]]
show [sort/compare reduce [m o p] :by]
show [sort/compare [1 2 3] :by]
show [sort/compare reduce [m 1] :by]
loop 2 [show [sort/compare copy recs func [a b] [a/tx > b/tx]]]
"""


if __name__ == "__main__":
    plans_run.main([("calls", calls()), ("frames", FRAMES), ("sorts", SORTS)],
                   modes=plans_run.WITH_GENERAL)
