#!/usr/bin/python3
"""Seeded programs of functions a helper makes per call from a body it binds
to a new object (collect's keep, made from one literal bound to each call's
buffer object): the same bytes and status with plans off, on and verified,
and on the general path, where each keep copies its body when it is made.
Elsewhere a keep shares one template of its body until something reads it.

Each program takes keeps out of their collects at different calls and, after
later collects have bound the literal to their own objects, reads them in
every way that shows a body: body-of, mold, probes of the words its body
binds (whose buffer, which context), a call of each (so each lands in its
own call's block or text; a keep into text runs its body), a keep called
before and after another is made, nested collects, and an edit of a body
read out. A small program then runs
under collector stress (a collection at every allocation) against its own
unstressed bytes.

Usage: made_bodies.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
ks: copy []
rs: copy []
b: [1 2 3]
"""

# What a program does with the keeps it took out, read after later calls.
READS = [
    "foreach k ks [show [mold body-of :k]]",
    "foreach k ks [show [mold :k]]",
    "foreach k ks [show [k 7]] foreach r rs [show [r]]",
    "foreach k ks [w: second third body-of :k show [get w]]",
    "foreach k ks [w: second third body-of :k show [same? context? w context? second third body-of first ks]]",
    "foreach k ks [show [k/only [8]]] foreach r rs [show [r]]",
    "foreach k ks [c: body-of :k append c [9] show [mold body-of :k]]",
    "foreach k ks [show [words-of context? first find body-of :k 'value]]",
]


def take(rng, depth):
    """A collect whose keep is taken out, its result kept in rs."""
    inner = ""
    if depth < 1 and rng.random() < 0.4:
        inner = " keep/only %s" % take(rng, depth + 1)
    body = rng.choice(["keep 1", "foreach v b [keep v]", "keep/only [a b]", "keep 'w"])
    if depth == 0 and rng.random() < 0.3:
        # Text: keep runs its body, made at its first call.
        return "collect/into [append ks :keep %s%s] copy \"s\"" % (body, inner)
    return "collect [append ks :keep %s%s]" % (body, inner)


def program(rng):
    lines = [PRELUDE]
    for _ in range(rng.randrange(2, 5)):
        lines.append("append/only rs %s" % take(rng, 0))
        roll = rng.random()
        if roll < 0.3:
            lines.append(rng.choice(READS))
        elif roll < 0.5:
            lines.append("loop 3 [collect [keep 0]]")
        elif roll < 0.6:
            lines.append("f: func [n] [collect [keep n if n > 0 [keep/only f n - 1]]] show [f 3]")
    lines.append(rng.choice(READS))
    lines.append(rng.choice(READS))
    lines.append("foreach r rs [show [r]]")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("made_bodies_%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


STRESSED = PRELUDE + """
loop 3 [append/only rs collect [append ks :keep keep 1]]
foreach k ks [k 2 show [mold body-of :k]]
foreach r rs [show [r]]
"""


def stressed(zuv):
    return plans_run.stress_differs(zuv, STRESSED, "1")


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=20, check=stressed)
