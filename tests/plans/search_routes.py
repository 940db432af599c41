#!/usr/bin/python3
"""find and select over blocks give the same bytes whichever way they run:
plans off, on and verified, and on the general path (ZUV_NO_FAST_PATHS),
where every cell a search meets takes its type's compare action.

Each seeded program fills blocks with values drawn from the comparison
tests' table (strings of every kind and case, chars, integers, floats,
the word kinds and issues, money, dates, blocks, objects...), with many
repeats and near misses of one type (integers and words of every kind
beside each other, strings that differ in case or length only), and
searches them for values of the same table: plain, /case, /same, /last,
/reverse from the middle, /skip, /part, /tail, /match and /any off, and
select and select/case, from the head and from a later position, at top
level and in a planned function. Each result prints as its index or its
value; an error prints its id.

Usage: search_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import compare_ops  # noqa: E402
import plans_run  # noqa: E402

# Keys of one type beside near misses: find's plain comparisons meet these.
KEYS = [
    "1", "2", "-1", "2147483647", "-2147483648", "0", "1.0", "2.0", "#\"a\"", "97",
    "'a", "'A", "'b", "to set-word! 'a", "to get-word! 'a", "to lit-word! 'a",
    "to refinement! 'a", "#a", "#A", "'alpha", "to word! \"ALPHA\"", "'alphabet",
    "\"key\"", "\"KEY\"", "\"Key\"", "\"ke\"", "\"keys\"", "\"\"", "%key", "<key>",
    "\"été\"", "\"ÉTÉ\"", "\"日本\"", "next \"xkey\"", "$1", "1-Jan-2024", "none", "true",
]

FINDS = [
    "find b v", "find/case b v", "find/same b v", "find/last b v", "find/tail b v",
    "find/match b v", "find/skip b v 2", "find/part b v 4", "find/reverse tail b v",
    "find/reverse at b 4 v", "find/last/case b v", "find at b 3 v", "find/only b v",
    "select b v", "select/case b v", "select/skip b v 2", "select/last b v",
]


def program(rng):
    table = KEYS + compare_ops.INERT + ["(%s)" % m for m in compare_ops.MADE]
    lines = [compare_ops.zuv_helpers().replace("vals: reduce", "table: reduce")]
    lines[0] = lines[0].replace(
        "    %s" % compare_ops.INERT[0], "    " + "\n    ".join(KEYS) + "\n    " +
        compare_ops.INERT[0], 1)
    lines.append("at-index: func [r] [either series? :r [index? r] [r]]")
    for n, f in enumerate(FINDS):
        lines.append("s%d: func [b v] [%s]" % (n, f))
    for _ in range(12):
        # A block of keys of a few kinds, with repeats.
        picks = [rng.randrange(len(KEYS)) + 1 for _ in range(rng.randrange(3, 9))]
        picks += [rng.randrange(len(table)) + 1 for _ in range(rng.randrange(0, 4))]
        picks = [rng.choice(picks) for _ in range(rng.randrange(4, 14))]
        lines.append("b: reduce [%s]" % " ".join("pick table %d" % i for i in picks))
        for _ in range(8):
            v = rng.choice(picks) if rng.random() < 0.7 else rng.randrange(len(table)) + 1
            lines.append("v: pick table %d" % v)
            for n in rng.sample(range(len(FINDS)), 6):
                lines.append("show try [at-index s%d b :v]" % n)
                lines.append("show try [at-index %s]" % FINDS[n].replace(" v", " :v"))
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("search%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=20)
