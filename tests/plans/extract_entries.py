#!/usr/bin/python3
"""extract's compiled entry, called from planned functions and from the
interpreter, gives the same output and status with plans off, on, verified
and on the general path (where the body runs): blocks at their head, past
it and at or past the tail, every width, cells with line breaks and nested
blocks, the refinements and series the entry leaves to the body, and the
words the body calls rebound between calls.

The route check: a planned loop of extracts makes each without the body.

Usage: extract_entries.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

BLOCKS = [
    "[]", "[1 2 3 4 5 6 7]", "next [1 2 3 4 5]", "tail [1 2]", "[[a b] (c) d/e 'f :g h: #\"i\"]",
    "[\n    a 1\n    b 2\n]", "(b: [1 2 3 4] c: at b 3 clear b c)", "\"abcdef\"",
    "to paren! [1 2 3]", "make hash! [a 1 b 2]", "none",
]
CALLS = ["extract %s 2", "extract %s 1", "extract %s 0", "extract %s -3", "extract %s 100",
         "extract/index %s 2 2", "extract/into %s 2 copy [x]", "reduce [extract %s 3]"]
REBIND = """saved: :first first: func [s] [pick s 1]
show [f] first: :saved
saved: :skip skip: func [s n] [at s n + 1]
show [f] skip: :saved
show [f]
"""


def table():
    cases = []
    for b in BLOCKS:
        for c in CALLS:
            # The name is a comment line: the block's line breaks kept out of it.
            cases.append(((c % b).replace("\n", " "), "", c % b))
    source = plans_run.shown_cases(plans_run.SHOW, cases)
    return source + "f: func [] [extract [1 2 3 4 5] 2]\nloop 3 [show [f]]\n" + REBIND


CASES = [("table", table())]

ROUTE = """b: [1 2 3 4 5 6]
f: func [n /local x] [repeat k n [x: extract b 2] x]
print mold f 20
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "extract entries", 20)


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
