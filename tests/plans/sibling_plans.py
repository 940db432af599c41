#!/usr/bin/python3
"""Functions made afresh from one body (func, function, does and has in a
loop, closures returned by a function, comparators made for each sort)
give the same bytes and status with plans off, on, verified and on the
general path (ZUV_NO_FAST_PATHS=1).

Such a function takes, at its build, the plan a sibling made from the same
body built, copied onto its own blocks and frame (interpreter/plans/
siblings.cpp). A copy made where the bodies differ, or kept where they
came to differ, runs the wrong code: reads the sibling's frame, its blocks
or its literal series, or misses an edit.

Each seeded program makes functions of two to four bodies drawn from
BODIES, some with several makers (func, function, has, does over globals),
a spec with the arguments swapped, the same body composed with another
constant, a recursive one, one reading a field of an object it was made
in, one reading its maker's argument; calls each several times (the
second builds or copies), and between rounds edits a body (of the first
function, of the last made, of the literal all are made from), rebinds the
globals the bodies call, binds a body's words to an object, and makes
functions again.

The route check: comparators made for each sort, and closures made in a
loop, copy their plans from the first sibling that built one.

Usage: sibling_plans.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = """twice: func [v] [v * 2]
step: :add
obj-a: make object! [k: 10 m: func [x y] [x + y + k]]
obj-b: make object! [k: 20 m: func [x y] [x + y + k]]
made: copy []
hold: func [f] [append made :f :f]
calls: func [f a b] [reduce [f a b f b a f a a f b b]]"""

# Bodies of two arguments x and y: what each reads and calls.
BODIES = [
    "[x + y]",
    "[either x > y [x - y] [y - x]]",
    "[twice x + y]",
    "[step x y]",
    "[b: [] append b x length? b]",
    "[s: \"ab\" reduce [x y length? s]]",
    "[p: reduce [x y] p/1 * 10 + p/2]",
    "[r: 0 foreach v reduce [x y 3] [r: r + v] r]",
    "[if x = y [return 0] (x * 3) + y]",
    "[all [x > 0 y > 0 x + y]]",
    "[v: x while [v < 20] [v: v + y + 1] v]",
    "[c: [1 2 3] c/2: x c/1 + c/2 + y]",
    "[set 'x x + y reduce [get 'x :y]]",
    "[repeat v y [x: x + v] x]",
]

# What edits a body or the words it calls between rounds.
EDITS = [
    "append body-of :first-made [+ 1]",
    "if block? second body-of :last-made [append second body-of :last-made [+ 7]]",
    "step: :subtract",
    "step: :add",
    "twice: func [v] [v * 3]",
    "poke body-of :last-made 1 'y",
    "append src [+ 2]",
    "bind body-of :last-made context [x: 100 v: 5]",
    "bind body-of :first-made obj-a",
    "clear made",
]


def maker(rng, src):
    """An expression making a function of x and y from the block src."""
    form = rng.randrange(0, 6)
    if form == 0:
        return "func [x y] %s" % src
    if form == 1:
        return "function [x y] %s" % src
    if form == 2:
        return "func [y x] %s" % src
    if form == 3:
        return "func [x y /local b s p r v c] %s" % src
    if form == 4:
        return "func [x y] compose [(k) * 0 + (to paren! %s)]" % src
    return "func [x y] append copy [k * 0 +] to paren! %s" % src


def round_lines(rng, i):
    lines = []
    src = "src%d" % rng.randrange(0, 3)
    count = rng.randrange(2, 6)
    lines.append("k: %d" % rng.randrange(0, 3))
    lines.append("repeat n %d [f: %s hold :f first-made: first made last-made: :f"
                 " show [calls :f n 2] show [f 1 n]]" % (count, maker(rng, src)))
    form = rng.randrange(0, 6)
    if form == 0:
        lines.append("mk: func [j] [func [x y] [x * j + y]] repeat n 3 [g: mk n"
                     " show [g 2 3] show [g 4 5] show [g n n]]")
    elif form == 1:
        lines.append("repeat n 3 [g: func [x y] [either x < 1 [y] [g x - 1 y + 1]]"
                     " show [g n 2] show [g 2 n] show [g 3 3]]")
    elif form == 2:
        lines.append("foreach o reduce [obj-a obj-b obj-a] [g: o/m"
                     " show [g 1 2] show [g 3 4] show [o/m 5 6]]")
    elif form == 3:
        lines.append("repeat n 3 [h: has [t] [t: n * 2 t + 1] show [h] show [h] show [h]]")
    elif form == 4:
        lines.append("repeat n 3 [d: does [k + 1] show [d] show [d] k: k + 1]")
    else:
        # One literal body bound to a new object each time.
        lines.append("mko: func [kk] [make object! [k: kk m: func [x y] [x + y + k]]]"
                     " repeat n 3 [o: mko n show [o/m 1 2] show [o/m 3 4] show [o/m n n]]")
    return lines


def program(rng):
    lines = [plans_run.SHOW, PRELUDE]
    for i in range(3):
        lines.append("src%d: %s" % (i, rng.choice(BODIES)))
    lines.append("first-made: last-made: none")
    for i in range(rng.randrange(3, 6)):
        lines += round_lines(rng, i)
        for _ in range(rng.randrange(0, 3)):
            lines.append("show [%s]" % rng.choice(EDITS))
            lines.append("show [calls :first-made 1 2] show [calls :last-made 3 1]")
        lines.append("show [calls :last-made 2 2] show [length? made]")
    # Comparators made for each sort of a function called again and again.
    lines.append("srt: func [b] [sort/compare copy b func [p q] [either p/1 = q/1"
                 " [p/2 > q/2] [p/1 < q/1]]]")
    lines.append("repeat n 4 [show [srt reduce [[2 1] reduce [1 n] [2 3] [1 2] [0 9]]]]")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("siblings%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# Comparators made for each of 30 sorts, and closures made in a loop: every
# one but the first copies the first's plan. The comparator sets a word, so
# that sort calls it rather than reading its records' keys once.
ROUTE = """srt: func [b] [sort/compare copy b func [p q] [k: p/1 either k = q/1 [p/2 > q/2] [k < q/1]]]
repeat n 30 [srt reduce [[2 1] reduce [1 n] [2 3] [1 2] [0 9] [4 4]]]
repeat n 30 [f: func [x] [x + 1] f n f n]
"""


def route(zuv):
    status, copied = plans_run.counted(zuv, ROUTE, "sibling plans")
    if status != 0 or copied < 58:
        print("ROUTE: status %d, %d sibling plans, 58 expected\n%s" % (status, copied, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=24, check=route)
