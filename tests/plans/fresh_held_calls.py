#!/usr/bin/python3
"""Calls of functions handed to a function and never called before, as the
arguments of natives and in every other place an expression stands, give
the same bytes and status with plans off, on, verified and on the general
path (ZUV_NO_FAST_PATHS=1).

A function made for the call (a closure such as `adder k`) has no
description of its arguments until its first call. The plan of a body
built while its argument held one such function read the word as a value,
a leaf: every later call found a function there and left the whole native
call (`append out f v`) to the interpreter. The build now makes the
description first, where it can be made with no error, and plans the word
as a held call.

Each seeded program draws functions of one argument f (and a second, g)
whose bodies use f in natives' arguments (`append out f v`, `not f v`,
`pick b f v`, `either f v [..] [..]`, all, a set-word, an operator chain)
inside foreach, repeat and while, and calls them with fresh closures of
one and two arguments, with typed arguments, with a refinement, with a
spec changed after it was made so that its first call raises (a type that
names nothing), with natives and with plain values in f.

The route check: a body built while f held a fresh closure leaves no word
of its own to the interpreter.

Usage: fresh_held_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = """adder: func [n] [func [x] compose [x + (n)]]
typed: func [n] [func [x [integer!]] compose [x * (n)]]
pair: func [n] [func [x y] compose [x + y + (n)]]
refined: func [n] [func [x /twice] compose/deep [either twice [x * 2] [x - (n)]]]
odd-test: func [n] [func [x] compose [odd? x + (n)]]
bad-spec: func [n /local f] [
    f: func copy/deep [x [integer!]] [x]
    poke spec-of :f 2 [no-such-type]
    :f
]
b: [10 20 30 40 50 60 70 80 90 100]"""

# What f is handed: name, the expression that makes it.
HANDED = [
    ("adder", "adder %d"),
    ("typed", "typed %d"),
    ("pair", "pair %d"),
    ("refined", "refined %d"),
    ("odd-test", "odd-test %d"),
    ("bad-spec", "bad-spec %d"),
    ("native", ":negate"),
    ("action", ":even?"),
    ("integer", "%d"),
    ("kept", ":kept"),
]

# The uses of f inside a loop over v (an integer from 1 to 9).
USES = [
    "append out f v",
    "append out not f v",
    "x: not f v",
    "append out pick b f v",
    "append out either f v [1] [2]",
    "x: f v",
    "if f v [append out v]",
    "append out all [f v v]",
    "append out (f v) + 1",
    "append out reduce [f v]",
    "x: f f v",
    "append out g f v",
    "insert out any [f v]",
]


def body(rng):
    loop = rng.choice([
        "foreach v [1 2 3 4 5] [%s]",
        "repeat v 4 [%s]",
        "v: 0 while [v < 3] [v: v + 1 %s]",
    ])
    uses = " ".join(rng.choice(USES) for _ in range(rng.randrange(1, 3)))
    return "func [f g /local out x v] [out: copy [] x: 0 %s reduce [out x]]" % (loop % uses)


def handed(rng):
    name, make = rng.choice(HANDED)
    return make % rng.randrange(0, 7) if "%d" in make else make


def program(rng):
    lines = [plans_run.SHOW, PRELUDE, "kept: adder 100"]
    names = []
    for i in range(rng.randrange(2, 4)):
        name = "h%d" % i
        names.append(name)
        lines.append("%s: %s" % (name, body(rng)))
    for name in plans_run.call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            lines.append("show [%s %s %s]" % (name, handed(rng), handed(rng)))
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("fresh%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# A body whose plan is built while f holds a closure never called: the
# appends of its loop take the planned call of f at every turn.
ROUTE = PRELUDE + """
map-fn: func [f series /local out] [out: make block! 8 foreach v series [append out f v] out]
repeat k 30 [map-fn adder k [1 2 3 4 5 6]]
"""


def route(zuv):
    status, left = plans_run.fallbacks(zuv, ROUTE, "local")
    if status != 0 or left != 0:
        print("ROUTE LEFT: status %d, %d words of the function's own left to the"
              " interpreter\n%s" % (status, left, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route)
