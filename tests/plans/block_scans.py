#!/usr/bin/python3
"""find and select of an integer or a word over a block read the cells in
place (`plain block scans`); every other cell they meet takes its type's
compare. The seeded programs give the same bytes with plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS=1), where every cell
is compared.

Each program fills blocks mostly with integers or mostly with words of
every kind and case, strewn with cells of other types that an integer or a
word may equal or not (floats of the same number, chars, texts, issues,
none, nested blocks, a series that grows while it is searched), and looks
for integers and words in them: from the head, from a later position and
past the tail, with /part, /case and /skip, find/tail and select, in a
loop inside a function (its plan) and at top level. A route check counts
the scans.

Usage: block_scans.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

INTEGERS = ["0", "1", "2", "3", "7", "-1", "2147483647", "-2147483648", "97"]
WORDS = ["a", "A", "b", "alpha", "ALPHA", "'a", "'b", "a:", ":a", "/a", "'alpha"]
# Cells of other types: some equal to a searched value under find's
# comparison (1.0 and 1, #"a" and 97 or not), some never.
OTHERS = ["1.0", "2.0", "-1.0", "#\"a\"", "\"a\"", "\"1\"", "#a", "none", "[1]", "[a]",
          "1x1", "$1", "%a", "true", "(to lit-word! 'a)", "(to word! \"Alpha\")"]
WAYS = ["find b v", "find next b v", "find at b 4 v", "find tail b v", "find/part b v 3",
        "find/case b v", "find/tail b v", "find/skip b v 2", "find/part next b v 1",
        "select b v", "select/case b v", "find/last b v", "find/reverse tail b v"]


def block(rng, kind):
    cells = []
    for _ in range(rng.randrange(0, 14)):
        r = rng.random()
        if r < 0.72:
            cells.append(rng.choice(kind))
        elif r < 0.85:
            cells.append(rng.choice(INTEGERS + WORDS))
        else:
            cells.append(rng.choice(OTHERS))
    return "compose [%s]" % " ".join(cells)


def value(rng, kind):
    if rng.random() < 0.85:
        return rng.choice(kind)
    return rng.choice(OTHERS)


def program(rng):
    lines = [plans_run.SHOW,
             "at-index: func [r] [either series? :r [index? r] [mold/flat :r]]"]
    for n, way in enumerate(WAYS):
        lines.append("s%d: func [b v /local out] [out: copy [] loop 3 [append out at-index %s] "
                     "out]" % (n, way.replace(" v", " :v")))
    for _ in range(10):
        kind = INTEGERS if rng.random() < 0.5 else WORDS
        lines.append("b: %s" % block(rng, kind))
        for _ in range(6):
            v = value(rng, kind)
            quoted = v[1:] if v.startswith("'") else v
            # A lit-word is searched as the word it stands for, a word
            # literal as itself.
            lines.append("v: first [%s]" % quoted)
            for n in rng.sample(range(len(WAYS)), 5):
                lines.append("show [s%d b :v]" % n)
                lines.append("show [at-index %s]" % WAYS[n].replace(" v", " :v"))
    # A block growing while a loop searches it: the cells move.
    lines.append("g: func [n /local b out] [b: copy [1 2.0 3] out: copy [] "
                 "repeat i n [append b i * 2 append b 1.0 * i append out index? find b i] out]")
    lines.append("show [g 40]")
    return "\n".join(lines) + "\n"


# 3 calls of a function whose loop finds and selects integers and words:
# 6 scans a turn, 4 turns a call.
ROUTE = ("f: func [b /local out] [out: 0 foreach v [1 2 3 4] [if find b v [out: out + 1] "
         "select b v find at b 2 v if find [x y z] 'y [out: out + 1] select [a 1 b 2] 'b "
         "find/part b v 2] out]\nloop 3 [f [4 3 2.0 1]]\n")


def routes(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "plain block scans", 72)


def programs(count, first):
    return [("scan%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=routes)
