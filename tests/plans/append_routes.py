#!/usr/bin/python3
"""Appending one value to a block (append with no /part or /dup, of a value
that is one cell: anything but the block kinds, or any value with /only)
gives the same output and status with plans off, on, verified, and on the
general path (ZUV_NO_FAST_PATHS=1, where every append takes the general
insert).

Each program appends to one target through every body: the values of many
types, the block kinds spliced without /only and kept whole with it, the
string appended shared and not copied, the result's position and sameness,
references at the tail and past it, long runs that grow the buffer, a block
appended to itself, a block a loop runs while its body appends to it, a
series owned by an object with change handlers, and a seeded run of
appends, takes and reads. The targets: empty, short, read past its head, a
head beyond the tail, a block with room at its head after takes, a paren!,
a path! and a hash! (which keep the general way), and a value that is no
series (an error). Route check last: the plain appends must be counted as
served.

Usage: append_routes.py ZUV
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions of a fresh target each.
TARGETS = [
    "copy []",
    "copy [1 2 3]",
    "next copy [a b c]",  # read past its head
    "(b: copy [1 2 3 4] c: skip b 3 clear b c)",  # head beyond the tail
    "(b: append/dup copy [] 0 6 take b take b b)",  # room at the buffer's head
    "make block! 1",
    "to paren! [1 2]",
    "to path! [a b]",
    "make hash! [1 2 3]",
    "5",
]

BODIES = [
    "foreach v reduce [1 'w #\"c\" 2.5 none true 1x2 1.2.3 $3 10% 1-Jan-2000 #i "
    "<t> %f.txt] [append q :v] show [q] show [head q] show [length? q]",
    "show [append q [x y]] show [append/only q [x y]] show [append q quote (p)] "
    "show [append/only q quote (p)] show [append q 'a/b] show [append/only q 'a/b] "
    "show [append q make hash! [1]] show [mold/all head q]",
    "s: copy \"ab\" append q s append s \"c\" show [last q] show [same? s last q] "
    "o: make object! [k: 1] append q o o/k: 2 show [q/(length? head q)/k]",
    "r: append q 9 show [same? r head q] show [index? r] show [index? q] show [r] "
    "show [same? head r head q]",
    "t: tail q p: skip q 10 append q 'z show [t] show [index? t] show [tail? t] show [p] "
    "show [index? p] show [tail? p]",
    "n: 0 loop 300 [append q n: n + 1] show [length? head q] show [last q] "
    "show [copy/part skip head q 150 3] show [copy/part head q 2]",
    "append/only q q show [length? head q] show [mold q] append q 1 show [mold/all q]",
    "code: copy [n: n + 1] n: 0 loop 4 [do code append code 7] show [code] show [n] "
    "body: copy [n: n + 1] loop 3 body append body 'n show [loop 2 body]",
    "w: make object! [s: q on-deep-change*: func [o w t a n i p] [print [\"deep\" w a "
    "mold/flat :n i p]]] append w/s 4 append/only w/s [5] append q 6 show [w/s]",
    "show [append q ()] show [append/part q [1 2 3] 2] show [append/dup q 'd 3] "
    "show [append/part q 5 1] show [head q]",
]


def seeded(seed):
    """A body of random appends, /only appends, takes and reads on q."""
    rng = random.Random(seed)
    values = ["1", "'w", "none", "\"s\"", "[1 2]", "quote (p)", "#\"x\"", "2.5", "q/1", "length? q"]
    steps = []
    for _ in range(40):
        k = rng.randrange(6)
        v = rng.choice(values)
        if k < 3:
            steps.append("append q %s" % v)
        elif k == 3:
            steps.append("append/only q %s" % v)
        elif k == 4:
            steps.append("take q")
        else:
            steps.append("show [q]")
    return " ".join(steps) + " show [head q]"


BODIES += [seeded(s) for s in range(3)]


def case(i, target):
    """One program a target, every body in a function of its own called
    three times (the plan is built at the second call)."""
    functions = "".join("t%d: function [] [\n    q: %s\n    show [%s]\n]\nt%d t%d t%d\n"
                        % (j, target, body, j, j, j) for j, body in enumerate(BODIES))
    return ("q%02d" % i, SHOW + "\n" + functions)


CASES = [case(i, t) for i, t in enumerate(TARGETS)]


def check_route(zuv):
    """Four plain appends a call, three calls: twelve. A spliced block, a
    /part, a paren! and a block with handlers are none."""
    status, found = plans_run.counted(
        zuv, "t: function [] [b: copy [] append b 1 append b 'w append/only b [x] "
        "append b [y z] append next b 2 append/part b [1 2] 1 append to paren! [] 1 "
        "o: make object! [s: copy [] on-deep-change*: func [o w t a n i p] []] "
        "append o/s 1]\nt t t\n", "plain block appends")
    if status != 0 or found != 12:
        print("ROUTE: %d appends took the plain way, not 12 (status %d)" % (found, status))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
