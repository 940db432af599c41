#!/usr/bin/python3
"""The operators on pairs, tuples, times and dates (and money, and numbers
meeting them) give the same bytes whichever way they run: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS), where each takes its
type's action.

Each ordered pair of operand kinds meets under every operator (+ - * / %)
with operands drawn at random, seeded, from awkward values: coordinates and
bytes at their limits, zero divisors, inexact quotients, negative and huge
times, dates at the ends of the calendar and in zones, amounts, integers
and floats at their limits, and values the operators refuse. Each pair runs
in planned functions: as a step, in a loop, in a chain (the result the next
step's left operand), with a literal on the right, as a condition, and read
through a path. Each result prints molded, or its error with its id, where
and near.

The route check: a planned loop of these operators leaves its plan for no
operator step.

Usage: scalar_math.py ZUV
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KINDS = {
    "pair": ["3x4", "-3x-4", "2147483647x-2147483648", "0x0", "7x0", "-2147483648x5", "10x20",
             "1x-1"],
    "tuple": ["1.2.3", "255.0.255", "1.2.3.4.5.6.7.8.9.10", "0.0.0", "10.20.30", "4.5",
              "200.100.50.25"],
    "time": ["26:15:30", "-1:30:00", "0:00:00.5", "0:00", "(to time! 1e16)", "0:45:10",
             "-0:00:01"],
    "date": ["29-Feb-2024", "31-Dec-9999", "1-Jan-0001/0:00:01", "31-Jan-2024/12:00+13:45",
             "1-Jan-2000/0:00-5:00", "29-Feb-2024/10:30:15.5+2:00", "1-Mar-2024/0:15-3:30"],
    "integer": ["0", "1", "-1", "3", "2147483647", "-2147483648", "-7", "86400", "255"],
    "float": ["1.5", "-0.5", "0.0", "1e300", "2.5", "-3.0", "1e-300"],
    "money": ["$1.25", "-$0.5", "$0", "$99999999999999999"],
    "other": ["none", '"s"', "10%", "#\"a\"", "[1]"],
}
OPS = ["+", "-", "*", "/", "%"]
SAMPLES = 6


def draws(rng):
    """The operand pairs: SAMPLES drawn for each ordered pair of kinds, and
    every pair of the same kind among the scalars."""
    pairs = []
    for a in KINDS:
        for b in KINDS:
            for _ in range(SAMPLES):
                pairs.append((rng.choice(KINDS[a]), rng.choice(KINDS[b])))
    for kind in ("pair", "tuple", "time", "date"):
        pairs += [(a, b) for a in KINDS[kind] for b in KINDS[kind]]
    return pairs


def table(rng):
    lines = [plans_run.SHOW]
    for k, op in enumerate(OPS):
        lines.append("o%d: func [a b] [a %s b]" % (k, op))
        lines.append("l%d: func [a b /local x] [loop 2 [x: a %s b] x]" % (k, op))
        lines.append("c%d: func [a b] [a %s b %s b]" % (k, op, op))
        # A condition: the chain's value tested where it stands.
        lines.append("i%d: func [a b] [either a %s b [a %s b] ['no]]" % (k, op, op))
        # Through a block's cell and a field.
        lines.append("p%d: func [v] [v/1 %s v/2]" % (k, op))
    for k in range(len(OPS)):
        for f in "olcip":
            arg = "[1 2]" if f == "p" else "1 2"
            lines.append("loop 2 [%s%d %s]" % (f, k, arg))
    for a, b in draws(rng):
        lines.append("a: %s b: %s v: reduce [a b]" % (a, b))
        for k in range(len(OPS)):
            lines.append("show [o%d a b] show [l%d a b] show [p%d v]" % (k, k, k))
        k = rng.randrange(len(OPS))
        lines.append("show [c%d a b] show [i%d a b]" % (k, k))
    # A literal on the right of each kind's step, planned as a leaf.
    lits = 0
    for kind in ("pair", "tuple", "time", "date"):
        for lit in KINDS[kind] + ["3", "2.5", "0"]:
            if lit.startswith("("):
                continue
            for k, op in enumerate(OPS):
                name = "t%d" % lits
                lits += 1
                lines.append("%s: func [a] [a %s %s]" % (name, op, lit))
                lines.append("loop 2 [try [%s 1]]" % name)
                for a in rng.sample(KINDS[kind], 3) + [rng.choice(KINDS["integer"])]:
                    lines.append("show [%s %s]" % (name, a))
    lines.append('print "done"')
    return "\n".join(lines) + "\n"


CASES = [("scalar-math-%d" % seed, table(random.Random(seed))) for seed in (1, 2)]

# Statements that must stay in the plan: each operator on pairs, tuples,
# times and dates, with numbers either side.
ROUTE = """p: 3x4 q: 10x20 u: 1.2.3 w: 4.5.6 t: 26:15:30 s: 0:45:10 d: 29-Feb-2024/10:30:15+2:00
e: 1-Jan-2024 m: $12.34
f: func [/local x] [repeat k 10 [
    x: p + q x: p - q x: p * 3 x: q / 2 x: q % 3 x: 2 * p x: k + p
    x: u + w x: w - u x: u * 2 x: w / 2 x: 3 + u
    x: t + s x: t - s x: t * 2 x: t / 2 x: t / s x: 2 * t x: t + 1.5
    x: d + 2 x: d - 2 x: d + s x: e - d x: 1 + e x: s + e
    x: m + m x: p + q - p * 2
] x]
loop 5 [print f]
"""


def route(zuv):
    failed = 0
    # The tables run to their end: a table that stops early gives the same
    # bytes in every run.
    for name, source in CASES:
        status, out, _ = plans_run.run_source(zuv, name, source, "plans on")
        if status != 0 or not out.endswith(b"done\n"):
            failed += 1
            print("STOPPED: %s, status %d\n%s" % (name, status, out[-500:].decode()))
    status, count = plans_run.fallbacks(zuv, ROUTE, "op")
    if status != 0 or count != 0:
        failed += 1
        print("ROUTE LEFT: status %d, %d op fallbacks, not 0\n%s" % (status, count, ROUTE))
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
