#!/usr/bin/python3
"""Taking from a block's head (take, remove, their /part, and the moves that
remove from the source) gives the same output and status with plans off,
on, verified, and on the general path (ZUV_NO_FAST_PATHS=1, where the values
after the taken ones move down; elsewhere the buffer's head moves on past
them and the values move only when the space before it outgrows them).

Each program takes one queue through every body: taken to empty, other
references into the block past the head and at its tail (their positions,
index?, same?, mold), insert at the head after a take, long runs of append
and take (the space given back), foreach and remove-each over a block
their body takes from, change, poke, sort and reverse after a take, a block
that holds itself, and a block evaluated after its head was taken. The
queues: short, empty, mixed values, long, read past their head, a head
beyond the tail, a paren! and a hash! (which keep the general way). Route
check last: the takes from a block's head must be counted as served.

Usage: queue_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions of a fresh queue each.
QUEUES = [
    "copy [1 2 3 4 5]",
    "copy []",
    'copy/deep [a "b" [c d] #e 5.0 none]',
    "append/dup copy [] 7 300",
    "skip copy [1 2 3 4 5 6] 2",  # read past its head
    "(b: copy [1 2 3 4] c: skip b 3 clear b c)",  # head beyond the tail
    "to paren! [1 2 3]",
    "make hash! [1 2 3 2 1]",
]

BODIES = [
    "out: copy [] while [not empty? q] [append/only out take q] show [out] show [q] "
    "show [head q] show [take q] show [remove q]",
    "r: skip q 2 h: head q t: tail q show [take q] show [r] show [index? r] show [h] "
    "show [same? h head q] show [t] show [tail? t] show [index? t] show [mold q]",
    "show [take q] show [insert q 'z] show [head q] show [take q] show [insert/dup q 0 3] "
    "show [q]",
    "out: copy [] n: 0 loop 200 [append q n: n + 1 append/only out take q] "
    "loop 150 [append/only out take q] show [out] show [q] show [length? q]",
    "show [remove q] show [remove/part q 2] show [take/part q 2] show [take/last q] show [q] "
    "show [take/part q -1] show [take/part tail q -2] show [q]",
    "out: copy [] foreach v q [append/only out v take q] show [out] show [q]",
    "out: copy [] show [remove-each v q [append/only out take q none? v]] show [out] show [q]",
    "r: q show [take/part q 100] show [r] show [take q] show [remove q] show [q]",
    "a: copy [] append/only a q show [take q] show [a] show [take q] show [mold/all a]",
    "show [take q] append/only q q show [length? q] show [take q] show [mold q] "
    "show [take head q]",
    "show [take q] show [q/1] show [poke q 1 'p] show [change q 'c] show [q] "
    "show [sort/reverse copy q] show [reverse q] show [q]",
    "p: tail q loop 3 [take q] show [p] show [index? p] show [tail? p] show [head? q] "
    "show [at q 2] show [find q 5] show [index? find q 5]",
    "code: copy [q2: [] append q2 first q take q] show [take code take code] show [do code] "
    "show [code]",
    "b: copy [] loop 40 [append b 1 take b] append b 9 show [b] show [copy b] "
    "show [move q b] show [b] show [q]",
    "n: 0 forall q [n: n + 1 if n < 3 [take head q]] show [n] show [head q]",
]


def case(i, queue):
    """One program a queue, every body in a function of its own called three
    times (the plan is built at the second call)."""
    functions = "".join("t%d: function [] [\n    q: %s\n    %s\n]\nt%d t%d t%d\n"
                        % (j, queue, body, j, j, j) for j, body in enumerate(BODIES))
    return ("q%02d" % i, SHOW + "\n" + functions)


CASES = [case(i, q) for i, q in enumerate(QUEUES)]


def check_route(zuv):
    """Three takes from a block's head three times count nine; a take past
    the head, from the tail, and from a paren! none."""
    status, found = plans_run.counted(
        zuv, "t: function [] [q: copy [1 2 3 4 5 6] take q remove q take/part q 2 "
        "take/last q take next q take to paren! [1 2]]\nt t t\n", "block heads taken")
    if status != 0 or found != 9:
        print("ROUTE: %d takes from a block's head moved its buffer's head, not 9 (status %d)"
              % (found, status))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
