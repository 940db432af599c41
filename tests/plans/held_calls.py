#!/usr/bin/python3
"""Calls of functions held by arguments and locals, refined calls of natives
and actions, and lit-words give the same output and status with plans off,
on, verified, and on the general path (ZUV_NO_FAST_PATHS=1).

A plan counts on the arity a held callee had when it was built; these
programs change it under the plan: the callee is rebound between calls and
inside a loop to functions of other arities, with refinements, to natives,
actions, routines, `if` and `either`, to values that are no function, and to
functions made afresh on each turn. Refined calls (take/last, copy/part,
append/only, find/skip, sort/compare, a held function's refinement) run in
loops whose series change, and some of them fail. Every error prints its id,
where and near.

The table of fixed cases comes first; then seeded random programs.

Usage: held_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# The callees a held word is given: (source, what it is), of every arity.
CALLEES = [
    "func [] [7]",
    "func [x] [x + 1]",
    "func [a b] [a * b]",
    "func [a b c] [rejoin [a b c]]",
    "func [x /twice] [either twice [x * 2] [x]]",
    "func [x] [if x = 2 [return 'two] x]",
    "func [x] [x + \"s\"]",
    "function [x] [y: x * 10 y]",
    ":negate",
    ":add",
    ":length?",
    ":none?",
    ":to-integer",
    ":if",
    ":either",
    ":first",
    "5",
    "\"str\"",
    "'w",
    "none",
    "[1 2]",
]

# Statements of a loop body that calls the held f, or runs refined calls.
BODIES = [
    "x: f 1 append out :x",
    "x: f 1 2 append out :x",
    "append out f 2 3 4",
    "x: (f 1) append out :x",
    "if f 1 [append out 'yes]",
    "append/only out reduce [f 1]",
    "x: f f 1 append out :x",
    "x: f/twice 3 append out :x",
    "append out take/last b",
    "append out take b",
    "append/only out copy/part b 2",
    "append/only b [z] append out length? b",
    "x: find/skip b 'q 2 append/only out x",
    "append/only out sort/compare copy [3 1 2] func [a b] [a > b]",
    "append/only out sort/compare copy [3 1 2] :lt",
    "x: 'date append out x",
    "append out select m 'date",
    "append out 'a = x",
    "append out get 'v",
    "either 'k = first [k] [append out 1] [append out 2]",
    "x: copy/part b -1 append/only out x",
    "append out take/part b 2",
    "f: pick fns 1 + (k // length? fns) k: k + 1",
    "f: func [y] [y - 1]",
    "b: copy [1 q 2 q 3]",
]


class HeldProgram:
    def __init__(self, rng):
        self.rng = rng

    def body(self):
        r = self.rng
        return " ".join(r.choice(BODIES) for _ in range(r.randint(1, 4)))

    def source(self):
        r = self.rng
        fns = r.sample(CALLEES, r.randint(2, 5))
        lines = [SHOW, "lt: func [a b] [a < b]", "m: make map! [date: 1 tx: 2]",
                 "fns: reduce [%s]" % " ".join("(%s)" % f if f.startswith(":") else f
                                               for f in fns)]
        # A function passed as an argument, one kept in a local, and one
        # held by a loop's block inside a function.
        lines.append("by-arg: func [f n /local x out b k v] [out: copy [] b: copy [1 q 2 q 3] "
                     "k: 0 v: 'v loop n [%s] out]" % self.body())
        lines.append("by-local: function [i n] [out: copy [] b: copy [a 1 q 2] k: i v: 'v "
                     "f: pick fns i loop n [%s] out]" % self.body())
        lines.append("whole: func [f /local x out b k v] [out: copy [] b: copy [q 1 q 2] "
                     "k: 0 v: 'v %s out]" % self.body())
        for _ in range(r.randint(6, 14)):
            what = r.randint(0, 4)
            i = r.randint(1, len(fns))
            if what == 0:
                lines.append("loop 3 [show [by-arg pick fns %d %d]]" % (i, r.randint(1, 3)))
            elif what == 1:
                lines.append("loop 3 [show [by-local %d %d]]" % (i, r.randint(1, 3)))
            elif what == 2:
                lines.append("loop 3 [show [whole pick fns %d]]" % i)
            elif what == 3:
                lines.append("change at fns %d %s" % (i, r.choice(CALLEES)))
            else:
                lines.append("show [by-arg %s 2]" % r.choice(CALLEES))
        return "\n".join(lines) + "\n"


# Fixed cases, each run a few times so that plans are built: (name, source).
TABLE = [
    ("arity across calls",
     "t: func [f] [x: f 1 2 x]\n"
     "foreach g reduce [func [a] [a] func [a b] [a + b] func [] [0] :add :negate 5 'w] "
     "[loop 3 [show [t :g]]]"),
    ("arity inside a loop",
     "t: func [n /local f x out] [out: copy [] f: func [a] [a] "
     "loop n [x: f 1 2 append out x f: func [a b] [a * b + 10]] out]\n"
     "loop 3 [show [t 3]]"),
    ("fresh functions",
     "t: func [/local f out] [out: copy [] repeat i 3 [f: func [a] compose [a + (i)] "
     "append out f 1] out]\n"
     "loop 3 [show [t]]"),
    ("held refinement, then none",
     "t: func [f] [f/twice 3]\n"
     "foreach g reduce [func [x /twice] [either twice [x * 2] [x]] func [x] [x] :add] "
     "[loop 3 [show [t :g]]]"),
    ("held conditionals",
     "t: func [c] [c 1 = 1 [10] [20]]\n"
     "foreach g reduce [:either :if :add] [loop 3 [show [t :g]]]"),
    ("error near a held call",
     "t: func [f] [y: 1 x: f 1 y: x + 1 y]\n"
     "foreach g reduce [func [a] [a + \"x\"] func [a] [a] func [] [none]] "
     "[loop 3 [show [t :g]]]"),
    ("refined natives in a loop",
     "t: func [/local b out] [out: copy [] b: copy [1 2 3 4 5 6] loop 4 "
     "[append out take/last b append/only b [z] append/only out copy/part b 2 "
     "append/only out find/skip b 3 2] out]\n"
     "loop 3 [show [t]]"),
    ("refined native errors",
     "t: func [b] [loop 2 [x: take/part b 2 y: copy/part b x] y]\n"
     "foreach b [[1 2 3] [a b c] []] [loop 3 [show [t copy b]]]"),
    ("sort/compare in a body",
     "t: func [c] [s: copy [3 1 2 5 4] sort/compare s :c s]\n"
     "foreach c reduce [func [a b] [a < b] func [a b] [a > b] func [a] [true] :lesser?] "
     "[loop 3 [show [t :c]]]"),
    ("lit-words",
     "t: func [/local x v] [v: 'lv x: 'v reduce [x get x 'a = 'a 'a = x select [a 1 v 2] 'v]]\n"
     "loop 3 [show [t]]"),
]


def programs(count, first):
    return [(name.replace(" ", "_").replace(",", "").replace("/", "_"),
             SHOW + "\n" + source + "\n") for name, source in TABLE] + \
        [("held%d" % s, HeldProgram(random.Random(s)).source())
         for s in range(first, first + count)]


if __name__ == "__main__":
    # Each program runs its calls a few times in four modes: 20 keep the
    # test inside its time on a loaded machine.
    plans_run.main_seeded(programs, count=20)
