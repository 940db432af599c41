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

Then the set-paths of each part of pairs, tuples, times and dates, taken
and refused, to values of each kind, through a local, a global, a block's
cell, an object's field and a block an object
holds, each printing the value it leaves.

The route checks: a planned loop of these operators leaves its plan for no
operator step, and a loop of set-paths sets each part in the cell that
holds it.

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


# The parts a set-path sets, taken and refused, and the values it sets them
# to.
SET_PARTS = {
    "pair": ["x", "y", "X", "1", "2", "0", "3", "z"],
    "tuple": ["1", "2", "3", "4", "10", "11", "0", "-1", "x"],
    "time": ["hour", "minute", "second", "Minute", "1", "2", "3", "0", "4", "foo"],
    "date": ["year", "month", "day", "Month", "2", "3", "4", "1", "5", "hour", "weekday",
             "yearday", "julian", "foo", "15"],
}
SET_VALUES = ["5", "-1", "0", "255", "256", "2147483647", "-2147483648", "14", "-14", "31",
              "32", "-400", "16383", "16384", "-16384", "200000", "1.5", "none", '"s"',
              "12:30", "1-Jan-2000"]


def parts_table(rng):
    lines = [plans_run.SHOW]
    for kind, parts in SET_PARTS.items():
        for k, part in enumerate(parts):
            name = "%s%d" % (kind, k)
            # A local, a global, a block's cell, an object's field and a
            # block of an object (whose change the object hears), each
            # giving the value it leaves.
            lines.append("%sl: func [v d] [v/%s: d v]" % (name, part))
            lines.append("%sg: func [d] [G/%s: d G]" % (name, part))
            lines.append("%sb: func [b d] [b/2/%s: d b/2]" % (name, part))
            lines.append("%so: func [o d] [o/v/%s: d o/v]" % (name, part))
            lines.append("%sp: func [d /local x] [loop 2 [x: P/%s: d] reduce [x P]]"
                         % (name, part))
            for f in "lgbop":
                lines.append("loop 2 [try [%s%s 1 2]]" % (name, f))
    lines.append("w: func [v k d] [v/:k: d v]")
    lines.append("loop 2 [try [w 1 2 3]]")
    for kind, parts in SET_PARTS.items():
        for v in KINDS[kind]:
            for k, part in enumerate(parts):
                name = "%s%d" % (kind, k)
                for d in rng.sample(SET_VALUES, 5):
                    lines.append("G: %s P: %s b: reduce [0 %s] o: make object! [v: %s]"
                                 % (v, v, v, v))
                    lines.append("show [%sl %s %s] show [%sg %s] show [%sb b %s]"
                                 % (name, v, d, name, d, name, d))
                    lines.append("show [%so o %s] show [%sp %s]" % (name, d, name, d))
                held = part if part.lstrip("-").isdigit() else "'" + part
                lines.append("show [w %s %s 7]" % (v, held))
    # A block held by an object, which hears its changes.
    lines.append("R: make object! [b: reduce [0 3x4 1.2.3 1:00]] "
                 "ro: func [d] [R/b/2/x: d R/b/3/1: d R/b/4/hour: d R/b] show [ro 5] show [ro 6]")
    lines.append('print "done"')
    return "\n".join(lines) + "\n"


CASES = [("scalar-math-%d" % seed, table(random.Random(seed))) for seed in (1, 2)]
CASES.append(("scalar-parts", parts_table(random.Random(3))))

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
    # Each set of a part made in the cell that holds it: 5 calls of 10 turns
    # of 8 sets.
    return failed + plans_run.counted_at_least(zuv, PART_ROUTE, "scalar part sets", 400)


PART_ROUTE = """f: func [/local p u t d b] [
    p: 3x4 u: 1.2.3 t: 26:15:30 d: 29-Feb-2024 b: reduce [0 5x6]
    repeat k 10 [p/x: k p/2: k u/3: k t/minute: k t/second: 1.5 d/month: k d/day: k b/2/y: k]
    reduce [p u t d b]
]
loop 5 [print mold f]
"""


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
