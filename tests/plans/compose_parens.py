#!/usr/bin/python3
"""compose gives the same bytes whichever way its parens run: plans off, on
and verified, and on the general path (ZUV_NO_FAST_PATHS=1), where every
paren is evaluated in a frame of its own.

A paren holding one leaf (a value standing for itself, a word holding a
plain value, a lit-word) is taken as its value with no frame; any other
paren (a word holding a function, a get-word, an operator, two values, an
empty one, a word with no value) runs through its own plan, as parse's
actions do, where the code running owns it (user code's paren from user
code, the library's from the library), and is evaluated as before
elsewhere. Seeded random
programs compose templates mixing both kinds, with /deep, /only and /into
(into a block elsewhere and into the template itself), parens on lines of
their own, parens whose value is a block (spliced, or kept whole with
/only), a series the result then shares and changes, the words' values
changed and rebound to functions between calls, exits out of a paren
(break, throw, return), and errors (their id, where and near). Each program ends on an uncaught error raised inside a
composed paren of a planned function, its stack listed in full, so that a
frame the failing paren would have had and did not shows. A small program
runs under collector stress (a collection every seventh allocation) against
its unstressed bytes.

The route check: a planned loop of composes takes its leaf parens with no
frame (the plans' count of compose leaf parens), and parens that run do
not.

Usage: compose_parens.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = (plans_run.SHOW + """
system/state/stack-trace: 2
I: 3 S: "text" B: [x y] N: none C: #"c" F: func [] [7] W: 'w T: 1-Jan-2024 P: 1x2
G: none
NO-VALUE: none unset 'NO-VALUE
O: make object! [f: none]
""")

# Parens of one leaf: a value shown both as the route takes it and, beside
# it, through a paren that must run.
LEAVES = ["(I)", "(S)", "(B)", "(N)", "(C)", "(W)", "(T)", "(P)", "(1)", "(\"lit\")",
          "('w)", "([a b])", "(#{01})", "(2.5)", "(O)"]
RUNS = ["(F)", "(:F)", "(I + 1)", "(I S)", "()", "(copy S)", "(reduce [I])",
        "(NO-VALUE)", "(first B)", "(either I > 2 ['big] ['small])"]


def template(rng):
    cells = []
    for _ in range(rng.randrange(1, 6)):
        kind = rng.random()
        if kind < 0.45:
            cells.append(rng.choice(LEAVES))
        elif kind < 0.65:
            cells.append(rng.choice(RUNS))
        elif kind < 0.8:
            cells.append(rng.choice(["a", "'b", "1", "[c]", "\"d\""]))
        elif kind < 0.9:
            cells.append("\n        " + rng.choice(LEAVES))
        else:
            cells.append("[" + " ".join(rng.choice(LEAVES + ["e"]) for _ in range(2)) + "]")
    return "[" + " ".join(cells) + "]"


def statement(rng):
    t = template(rng)
    return rng.choice([
        "show [compose %s]" % t,
        "show [x: compose %s] show [new-line? x]" % t,
        "show [compose/deep %s]" % t,
        "show [compose/only %s]" % t,
        "show [compose/deep/only %s]" % t,
        "out: copy [z] show [compose/into %s out] show [out]" % t,
        "out: copy [z] show [compose/into %s tail out] show [out]" % t,
        "tp: copy %s show [compose/into tp tp] show [tp]" % t,
        "show [loop 3 [x: compose %s]] show [x]" % t,
        "show [G: compose %s] show [G]" % t,
        "show [O/f: compose %s] show [O/f]" % t,
        "show [length? compose %s]" % t,
        "show [add length? compose %s \"a\"]" % t,
        # The result shares the series a word holds: a change shows in both.
        "x: compose [(S) (B)] append first x \"!\" append second x 'z show [S] show [B] "
        "S: copy \"text\" B: copy [x y]",
        # The words change between calls, and one turns into a function.
        "show [loop 2 [x: compose [(I) (S)] I: I + 1]] show [x] I: 3",
        "show [loop 2 [x: compose [(I)] I: :F]] show [x] I: 3",
        "show [loop 2 [x: compose [(N)] N: func [] ['ran]]] show [x] N: none",
        "show [loop 2 [x: compose [(W)] unset 'W]] show [x] W: 'w",
        # Exits out of a paren: a loop's break, a throw, a function's return.
        "show [loop 2 [x: compose [(if I > 2 [break/return 'out]) b]]]",
        "show [catch [compose [a (I) (throw 'thrown)]]]",
        "show [do func [] [compose [(S) (return 'ret) b] 'not]]",
        "show [try [compose [(NO-VALUE)]]]",
        "show [attempt [compose [a (I) (NO-VALUE)]]]",
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "M: 0",
                                   "print \"done\"\n"
                                   "fin: function [v] [x: compose [(I) (v) (NO-VALUE)] x]\n"
                                   "fin 1 fin 2 fin 3")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTES = """I: 3 S: "t" B: [x y] f: function [] [repeat n 50 [x: compose [a (I) (S) b (B) ('w) (1)]]]
f f f
"""

# Parens that run: a function's word, an operator, two values, a get-word.
LEFT = """I: 3 K: func [] [1] f: function [] [repeat n 50 [x: compose [(K) (I + 1) (I I) (:I)]]]
f f f
"""

STRESSED = PRELUDE + """
f: function [] [x: none loop 3 [x: compose/deep [(S) [(B) (I)] (copy S) (P)]] x]
loop 3 [show [f]]
show [compose/into [(S) (B)] tail copy [z]]
"""


def route_check(zuv):
    failed = plans_run.counted_at_least(zuv, ROUTES, "compose leaf parens", 2 * 50 * 5)
    failed += plans_run.counted_under(zuv, LEFT, "compose leaf parens", 50)
    # A collection every seventh allocation: a shorter period makes the
    # library's start-up alone take seconds a mode.
    failed += plans_run.stress_differs(zuv, STRESSED, "7")
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=12, check=route_check)
