#!/usr/bin/python3
"""The compiled entries of attempt, sum and average, called from planned
functions (the plans' own way to a compiled callee) and from the
interpreter, give the same output and status with plans off, on, verified
and on the general path: values, errors caught, error values kept, and the
exits attempt ends (return, exit) or passes on (break, continue, throw),
in seeded random programs.

Usage: library_entries.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

VALUES = ["0", "1", "-1", "7", "2147483647", "-2147483648", "0.5", "-2.25", "1e300", "3.0",
          "\"a\"", "none", "10%", "$1"]
BLOCKS = ["[]", "b", "next b", "tail b", "to paren! b", "make hash! b"]
CODES = [
    "m / k", "m + k", "k // m", "to integer! m / k", "pick [1 2 3] k", "m * 2147483647",
    "make error! \"e\"", "try [m / 0]", "cause-error 'user 'message [m]",
    "if m = k [return m]", "if m > k [exit]", "if k = 0 [break/return m]",
    "if k = 1 [continue]", "if k = 2 [throw m]", "attempt [m / k]", "()",
]


def statement(rng):
    kind = rng.randrange(3)
    setting = "k: %d b: reduce [%s] " % (
        rng.randrange(-3, 4), " ".join(rng.choice(VALUES) for _ in range(rng.randrange(6))))
    if kind == 0:
        return setting + "show [%s %s]" % (rng.choice(["sum", "average"]), rng.choice(BLOCKS))
    code = rng.choice(CODES)
    if kind == 1:
        return setting + "show [catch [loop 2 [r: attempt [%s] k: k + 1 r]]]" % code
    return setting + "show [catch [f: func [] [attempt [%s] 'past] f]]" % code


def programs(count, first):
    cases = []
    for seed in range(first, first + count):
        rng = random.Random(seed)
        prelude = plans_run.SHOW + "\nk: 1 b: [1 2 3]"
        cases.append(("entries%d" % seed, plans_run.steps_program(
            rng, prelude, statement, "M: 3", "show [k]")))
    return cases


if __name__ == "__main__":
    plans_run.main_seeded(programs)
