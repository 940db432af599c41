#!/usr/bin/python3
"""Seeded programs of collects: the same bytes and status with plans off, on
and verified, and on the general path, where collect and keep run their
library bodies (elsewhere collect's entry gives each keep an entry that
appends to a plain block itself).

Each program keeps values of many kinds (integers, blocks spliced or kept
whole, text, none, words, a function's result) with keep and keep/only, at
the top level and from functions called several times, in nested collects,
into buffers of every kind (a block in its middle, text, hash!, a block an
object owns, whose handler prints or refuses), with a keep taken out of its
collect and called later, break, return and throw out of a body, an error
inside one and one just after, a traced collect, and `append` or `either`
the user's own for a while (keep's body then calls them). A route check
counts the values the entry kept.

Usage: collect_keeps.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
b: [1 2 3 4]
kept: none
owner: make object! [
    s: copy [0]
    on-deep-change*: func [o w t a n i p] [print ["deep" w a mold/flat :n i]]
]
refusing: make object! [
    s: copy [0]
    on-deep-change*: func [o w t a n i p] [if all [a = 'append n = 3] [1 / 0]]
]
twice: func [v] [reduce [v v]]
append*: :append either*: :either
"""

VALUES = ["v", "v * 10", "[x y]", "reduce [v 'w]", "\"t\"", "none", "'w",
          "twice v", "length? b", "to block! v", "copy/part b v"]

BUFFERS = ["", "/into copy [a b]", "/into next copy [a b]", "/into copy \"s\"",
           "/into make hash! [h]", "/into owner/s", "/into refusing/s"]


def keeps(rng, depth):
    """A body of keeps over v (bound by an enclosing loop)."""
    parts = []
    for _ in range(rng.randrange(1, 4)):
        value = rng.choice(VALUES)
        roll = rng.random()
        if roll < 0.35:
            parts.append("keep %s" % value)
        elif roll < 0.55:
            parts.append("keep/only %s" % value)
        elif roll < 0.65:
            parts.append("x: keep %s keep x" % value)
        elif roll < 0.72:
            parts.append("if v = 3 [break]")
        elif roll < 0.77:
            parts.append("if v = 4 [throw v]")
        elif roll < 0.81:
            parts.append("if v = 2 [x: v / 0]")
        elif roll < 0.86:
            parts.append("kept: :keep")
        elif depth < 2:
            parts.append("keep/only %s" % collect(rng, depth + 1))
        else:
            parts.append("keep v")
    return " ".join(parts)


def collect(rng, depth=0):
    loop = rng.choice(["foreach v b", "repeat v 4", "foreach v next b"])
    buffer = rng.choice(BUFFERS) if depth == 0 else rng.choice(BUFFERS[:3])
    if buffer:
        return "collect%s [%s [%s]] %s" % (buffer[:5], loop, keeps(rng, depth), buffer[6:])
    return "collect [%s [%s]]" % (loop, keeps(rng, depth))


def program(rng):
    lines = [PRELUDE]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        lines.append("%s: func [/local x] [catch [%s]]" % (name, collect(rng)))
    for name in plans_run.call_order(rng, names):
        lines.append("show [%s]" % name)
        roll = rng.random()
        if roll < 0.25:
            lines.append("if :kept [show [kept 5 kept/only [6] kept 'z]]")
        elif roll < 0.35:
            # keep's body calls the user's functions while they stand.
            lines.append("append: func [s v /only] [print ['user-append mold/flat :v] "
                         "either* only [append*/only s :v] [append* s :v]]")
        elif roll < 0.45:
            lines.append("either: func [c a b] [print 'user-either either* c a b]")
        elif roll < 0.6:
            lines.append("append: :append* either: :either*")
    lines.append("append: :append* either: :either*")
    lines.append("r: func [n] [collect [foreach v b [keep v if v = n [return v * 10]]]]")
    lines.append("show [reduce [r 2 r 9]]")
    lines.append("show [owner/s] show [refusing/s]")
    # An error just after a collect is near the code that called it.
    lines.append("show [add f0 none] show [add collect [keep 1] none]")
    # A trace shows the positions of a collect's run.
    lines.append("trace [show [collect/into [foreach v b [keep v]] copy [t]]]")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("collect_keeps_%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# A function keeping 40 values, called five times: every value is kept by
# the entry.
ROUTE = ("f: func [] [collect [repeat k 20 [keep k keep/only [k]]]]\n"
         "loop 5 [f]\n")


def route(zuv):
    status, count = plans_run.counted(zuv, ROUTE, "collect keeps")
    if status != 0 or count < 200:
        print("ROUTE LEFT: status %d, %d values kept by the entry, not 200\n%s"
              % (status, count, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route)
