#!/usr/bin/python3
"""Seeded random nests of calls, picks and pick helpers in each other's
arguments (`pick pick g r c`, `min pick row c - 1 pick pick cost r - 1 c`,
`1 + first b`, `first first b`) among operators, leaves and calls that run
code, give the same output and status with plans off, on, verified, and on
the general path (ZUV_NO_FAST_PATHS=1).

A nest of picks and pick helpers' calls whose leaves are plain values is
read with no frame at all where it stands as a set-word's value, another
call's argument or an operator's operand; anything that would have to run
or raise (a pick past the tail giving none to the next pick, an index of
another type, zero, a word rebound to a function of the user's, a trace
asking for the frames) leaves the whole nest to the framed calls, whose
errors name the frames they raise in. Each program defines functions of
such nests, calls them three times (the plan is built at the second), once
more under do/trace (every event printed), and between calls rebinds pick
or first, or changes what the leaves hold. Errors are printed with their
id, where and near, and one a program uncaught, with its stack.

A route check counts the nests read with no frame ("quiet set picks",
"read native calls", "helper picks").

Usage: nested_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Leaves, by what they hold (set in each function from its arguments or
# read as globals): blocks of blocks, blocks of integers, integers.
GRIDS = ["g", "gg", "[[1 2] [3 4]]", "[\"ab\" \"cd\"]"]  # text too: a helper of it picks a character
ROWS = ["row", "q", "[3 1 2]", "t", "p"]  # t text, p a pair: picks of their own
INDEXES = ["i", "j", "1", "2", "3", "0", "9", "-1", "k", "n", "'w", '"s"', "1.5"]
HELPERS = ["first", "second", "last"]

SETUP = plans_run.SHOW + """
ev: func [e d f c] [print ["ev" e mold/flat :d]]
id: func [v] [:v]
old-pick: :pick old-first: :first picked: 0
G: [[1 2 3] [4 5 6] [7 8 9]] GG: [[[1 2] [3 4]] [[5 6] [7 8]]] ROW: [3 1 2 9] Q: [2 3 1]
"""

# Statements run between calls: changes of what the leaves hold or of what
# the calls' words hold, and their undoing.
CHANGES = [
    "pick: func [s i] [picked: picked + 1 old-pick s :i]", "pick: :old-pick",
    "first: func [s] ['mine]", "first: :old-first",
    "poke G 2 none", "poke G 2 [4 5 6]",
    "append ROW 1", "clear skip ROW 4",
    "poke Q 1 7", "poke Q 1 2",
    "poke GG 1 'w", "poke GG 1 [[1 2] [3 4]]",
]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def index(self, depth):
        r = self.rng
        c = r.random()
        if depth <= 0 or c < 0.45:
            return r.choice(INDEXES)
        if c < 0.6:
            return "%s + 1" % r.choice(["i", "j", "1"])
        if c < 0.8:
            return "pick %s %s" % (self.row(depth - 1), self.index(depth - 1))
        if c < 0.9:
            return "%s %s" % (r.choice(HELPERS), self.row(depth - 1))
        return r.choice(["(id %s)" % self.index(depth - 1), "id 2"])

    def row(self, depth):
        r = self.rng
        c = r.random()
        if depth <= 0 or c < 0.4:
            return r.choice(ROWS)
        if c < 0.75:
            return "pick %s %s" % (self.grid(depth - 1), self.index(depth - 1))
        if c < 0.9:
            return "%s %s" % (r.choice(HELPERS), self.grid(depth - 1))
        return "id %s" % self.row(depth - 1)

    def grid(self, depth):
        r = self.rng
        if depth <= 0 or r.random() < 0.6:
            return r.choice(GRIDS)
        return "%s %s" % (r.choice(["first", "last"]), "gg" if r.random() < 0.5 else "GG")

    def value(self):
        """A nest giving a plain value (most often a number)."""
        r = self.rng
        d = r.randrange(1, 6)
        c = r.random()
        if c < 0.5:
            return "pick %s %s" % (self.row(d), self.index(d))
        if c < 0.8:
            return "%s %s" % (r.choice(HELPERS), self.row(d))
        return "pick %s %s" % (self.grid(d), self.index(d))

    def statement(self):
        r = self.rng
        v = self.value()
        w = self.value()
        forms = [
            "x: %s print mold/flat :x" % v,
            "print mold/flat %s" % v,
            "x: 1 + %s print mold/flat :x" % v,
            "x: (%s) = (%s) print mold/flat :x" % (v, w),
            "x: %s * 2 print mold/flat :x" % v,
            "print mold/flat min %s %s" % (v, w),
            "append/only out %s print mold/flat out" % v,
            "x: not none? %s print mold/flat :x" % v,
            "print mold/flat reduce [%s %s]" % (v, w),
            "if %s [print 'yes]" % v,
            "x: either true [%s] [0] print mold/flat :x" % v,
            "loop 2 [x: %s] print mold/flat :x" % v,
        ]
        return r.choice(forms)

    def function(self, name):
        # Straight in the body, where the plan runs them: an error ends the
        # call, so each function holds one or two.
        body = "\n    ".join(self.statement() for _ in range(self.rng.randrange(1, 3)))
        return ("%s: function [g row i j] [\n    gg: GG q: Q t: \"text\" p: 3x4 k: 2 n: none"
                " out: copy []\n    %s\n]" % (name, body))


def program(seed):
    rng = random.Random(seed)
    p = Program(rng)
    names = ["f%d" % i for i in range(rng.randrange(4, 8))]
    parts = [SETUP] + [p.function(n) for n in names]
    args = ["G ROW 1 2", "G ROW 2 3", "G ROW 3 1", "G [] 1 1", "[[1]] ROW 1 2",
            "G ROW 4 1", "reduce [none none] ROW 1 1", "G ROW 0 2"]
    turns = rng.randrange(8, 14)
    # A word the nests call rebound for some calls in the middle, at least.
    rebound = rng.randrange(0, 2) * 2
    rebind_at = rng.randrange(1, turns - 1)
    for turn in range(turns):
        if turn == rebind_at:
            parts.append(CHANGES[rebound])
        if turn == rebind_at + 2:
            parts.append(CHANGES[rebound + 1])
        call = "%s %s" % (rng.choice(names), rng.choice(args))
        parts.append("show [%s] show [%s] show [%s]" % (call, call, call))
        if rng.random() < 0.3:
            parts.append("show [do/trace [%s] :ev]" % call)
        if rng.random() < 0.4:
            parts.append(rng.choice(CHANGES))
    parts.append("pick: :old-pick first: :old-first print ['picked picked]")
    # One error left uncaught: its report names the frames.
    parts.append("%s G ROW 1 2 pick pick G 9 1" % names[0])
    return ("seed%d" % seed, "\n".join(parts) + "\n")


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """f: function [g row c r] [
    a: pick pick g r c b: first first g s: 0 d: 1 + first row e: 1 + pick row pick row 1
    loop 4 [s: s + min pick row c - 1 pick pick g r - 1 c]
    reduce [a b d e s]
]
loop 6 [f [[1 2 3] [4 5 6]] [1 2 3] 3 2]
"""


def check_route(zuv):
    """The nests of f, in the four runs after the plan is built: the pick of
    a pick as a set-word's value, the min of picks by reading, the helpers
    of helpers and the operands of operators."""
    return (plans_run.counted_at_least(zuv, ROUTE, "quiet set picks", 4) +
            plans_run.counted_at_least(zuv, ROUTE, "read native calls", 16) +
            plans_run.counted_at_least(zuv, ROUTE, "helper picks", 4 * 4))


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=check_route)
