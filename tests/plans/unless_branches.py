#!/usr/bin/python3
"""Seeded random `unless` calls give the same output and status with plans
off, on, verified, and on the general path (ZUV_NO_FAST_PATHS=1).

A planned `unless` runs as a planned `if` of the condition's opposite: a
leaf, an operators' lane (integers, and text, floats, dates, chars, money,
pairs and blocks compared by their type) or a chain taken with no frame,
a branch of one value or one chain read in place, any other branch run
in the native's frame. Each program defines functions of `unless` in every
place a value goes (statement, set-word, argument, operand, a body's last
value, a loop's body) on conditions that are true, false, none, unset,
refused by the compare or raising, with branches that return, break,
throw, raise or are empty; calls each several times (its plan is built at
the second), once more under do/trace (every event printed), and between
calls rebinds `unless` to a function of the user's or to `if`, and back.
Errors are printed with their id, where and near, and one a program
uncaught, with its whole stack.

The route check: a planned loop of `unless` makes no framed call of it
(the plans' count of read native calls, each `unless` one before).

Usage: unless_branches.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Values the arguments a and b take: pairs of one type, some of two.
OPERANDS = [
    "1 2", "2 1", "3 3", "-2147483648 2147483647", '"alpha" "alpin"', '"B" "a"', '"x" "x"',
    "1.5 2.5", "2.5 2.5", "1-Jan-2024 2-Jan-2024", "3-Mar-2024/10:00+2:00 3-Mar-2024/8:00",
    '#"a" #"b"', "$1.50 $2.25", "$2.00 2", "1x2 3x4", "[1 2] [1 3]", "none 1", "1 none",
    "true false", "'w 'v", "2 2.0", '#"a" 97',
]
CONDITIONS = [
    "a < b", "a > b", "a = b", "a <> b", "a <= b", "a >= b", "a == b", "a", "b", "true",
    "false", "none", "0", "c", "a + 1 > b", "a * 2 = b", "(a) < b", "empty? s", "odd? i",
    "1 / i > 0", "G < 2", "find s 3", "a < b and true",
]
BRANCHES = [
    "[1]", "[a]", "['w]", "[a + 1]", "[x: a x]", "[]", "[return a]", "[i: i + 1 i]",
    "[1 / 0]", "[throw 7]", "[print \"side\" 2]", "[G: G + 1]", "[unless a = b [3]]",
    "[either c [4] [5]]",
]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def unless(self):
        r = self.rng
        return "unless %s %s" % (r.choice(CONDITIONS), r.choice(BRANCHES))

    def statement(self):
        r = self.rng
        return r.choice(plans_run.value_places(self.unless()))

    def function(self, name):
        body = "\n    ".join(self.statement() for _ in range(self.rng.randrange(1, 4)))
        # The last value of the body is an unless of its own, half the time.
        last = self.unless() if self.rng.random() < 0.5 else "out"
        return ("%s: function [a b] [\n    c: a s: [1 2] i: 1 out: copy []\n    %s\n    %s\n]"
                % (name, body, last))


SETUP = plans_run.SHOW + """
system/state/stack-trace: 2
ev: func [e d f c] [print ["ev" e mold/flat :d]]
old-unless: :unless
G: 1
"""

# Statements run between calls: unless rebound, and back.
CHANGES = [
    ("unless: func [c b] [print \"mine\" if not :c b]", "unless: :old-unless"),
    ("unless: :if", "unless: :old-unless"),
    ("G: \"text\"", "G: 1"),
]


def program(seed):
    rng = random.Random(seed)
    p = Program(rng)
    names = ["f%d" % i for i in range(rng.randrange(3, 7))]
    parts = [SETUP] + [p.function(n) for n in names]
    turns = rng.randrange(8, 14)
    change = rng.choice(CHANGES)
    at = rng.randrange(1, turns - 1)
    for turn in range(turns):
        if turn == at:
            parts.append(change[0])
        if turn == at + 2:
            parts.append(change[1])
        call = "%s %s" % (rng.choice(names), rng.choice(OPERANDS))
        parts.append("show [%s] show [%s] show [%s]" % (call, call, call))
        if rng.random() < 0.3:
            parts.append("show [do/trace [%s] :ev]" % call)
    parts.append("unless: :old-unless")
    # One error left uncaught: its report names the frames.
    parts.append("g: function [a] [unless a < 1 [a / 0]]\ng 1 g 1 g 2")
    return ("seed%d" % seed, "\n".join(parts) + "\n")


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """f: function [i j] [x: 0 repeat k 50 [unless i > j [x: x + 1] y: unless i < j [2] unless "a" < "b" [y: 3] unless none [x: x + 1]] x]
f 1 2 f 1 2 f 1 2
"""


def route_check(zuv):
    # Four unless a turn, 50 turns, in the two planned calls: each a read
    # native call if it took the framed way.
    return plans_run.counted_under(zuv, ROUTE, "read native calls", 50)


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route_check)
