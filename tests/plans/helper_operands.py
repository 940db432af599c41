#!/usr/bin/python3
"""Seeded random programs whose operators take a call of the library's
first to fifth or last as their right operand (`c = first s`, `n + last
b`, `(first s) <> first t`) give the same output and status with plans
off, on, verified, and on the general path (ZUV_NO_FAST_PATHS=1).

A planned step of such an operator reads the helper's value with no frame
and computes the operator's fast operation on it with no frame of its own;
where the operation declines the two values (a comparison of values that
cannot be ordered, arithmetic the operator raises on, a value an operator
calls or refuses), the step runs framed. Each program's functions take
the operators of every fast operation, `//` and the user's own operator,
with left operands of many types, over the helpers' series (helper_picks'
text of every unit, binary, blocks, scalars and values out of reach), in
chains, conditions and loops; between calls the series change, and the
helpers, pick or the operators are rebound and put back. Errors are
printed with their id, where and near.

A route check counts the steps computed with no frame ("helper operands").

Usage: helper_operands.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import helper_picks  # noqa: E402
import plans_run  # noqa: E402

OPERATORS = ["=", "<>", "<", ">", "<=", ">=", "==", "=?", "+", "-", "*", "/", "//", "%",
             "and", "or", "xor", "mine"]
LEFTS = ["#\"l\"", "#\"a\"", "c", "1", "0", "i", "-2147483648", "2147483647", "1.5", "$2",
         '"h"', "'x", "none", "true", "10:00", "1x2", "1.2.3", "[1]", "29-Feb-2024"]
CHANGES = helper_picks.CHANGES + [
    "mine: make op! func [a b] [picked: picked + 1 reduce [:a :b]]", "mine: make op! :lesser?",
]
SETUP = helper_picks.SETUP + """c: #"b" i: 7
mine: make op! :lesser?
"""


class Program(helper_picks.Program):
    def helper(self):
        r = self.rng
        return "%s %s" % (r.choice(helper_picks.HELPERS), r.choice(helper_picks.SERIES))

    def operand(self):
        r = self.rng
        # Mostly chars and integers compared, the common case; the rest
        # reach the framed way's errors and the other types' operations.
        left = r.choice(LEFTS[:7] if r.random() < 0.6 else LEFTS)
        op = r.choice(OPERATORS[:7] if r.random() < 0.6 else OPERATORS)
        return "%s %s %s" % (left, op, self.helper())

    def statement(self):
        r = self.rng
        e = self.operand()
        forms = [
            "print mold/flat %s" % e,
            "x: %s print mold/flat :x" % e,
            "print mold/flat %s %s %s" % (e, r.choice(OPERATORS), self.helper()),
            "print mold/flat (%s) %s %s" % (self.helper(), r.choice(OPERATORS), self.helper()),
            "loop 3 [x: %s] print mold/flat :x" % e,
            "if %s [print 'yes]" % e,
            "print mold/flat any [%s %s]" % (e, self.operand()),
            "n: 0 repeat k 3 [if %s [n: n + k]] print n" % e,
        ]
        return r.choice(forms)


ARGS = helper_picks.ARGS[:-2] + ["[#\"l\" 2.5 $1 x]"]


def program(seed):
    return helper_picks.program(seed, Program, SETUP, ARGS, CHANGES)


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """f: function [s] [x: #"a" = first s y: 1 + last s z: (first s) <> second s reduce [x y z]]
foreach s ["abc" [1 2 3] #{010203}] [f s f s f s]
"""


def check_route(zuv):
    """Three steps a call of f, the last two calls of each of three series
    (the first call's is before the plan is built) with no frame; the text's
    `1 + last s` is a char's sum, which the chars' math gives too."""
    return plans_run.counted_at_least(zuv, ROUTE, "helper operands", 3 * 2 * 3 - 2)


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=check_route)
