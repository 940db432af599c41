#!/usr/bin/python3
"""Conditionals whose condition is a call (`if empty? s [..]`, `either odd? i
[..] [..]`, `unless not tail? b [..]`, `if first b [..]`) give the same
bytes whichever way they run: plans off, on and verified, and the general
path (ZUV_NO_FAST_PATHS=1), where the condition's call and the conditional
each have their frame.

Plans built at the first call (eager) are compared too.

Seeded programs of functions of two arguments a and b, taking values at
the edges of what the calls accept (empty, tail and cleared series, text,
a map, an image, none, words, the integer extremes, floats, chars), run
if, either and unless, and all, any and case, on conditions that are
quiet natives and actions (tail?, odd?, zero?, min, skip ...), empty?,
the pick helpers and picks, `not` of those, of leaves and of comparisons,
calls with an operator after them, user functions' calls and calls that
raise, with branches that give a value, compute one in the operators'
lane (overflowing, dividing by zero), set one word (the conditional's and
case's quiet set-word branch), run statements, return, break,
continue, throw or raise, in every place a value goes; the calls' words
(empty?, tail?, odd?, first, not, if) rebound to functions of the user's
or to other natives between calls and put back; calls under do/trace.
Each program ends on an uncaught error raised by a condition's call
inside a planned function, its stack listed in full (stack-trace 2), so
that a frame left out shows.

The route check: a planned loop of such conditionals, alls and cases takes
them with no frame (the plans' count of quiet call conditions) and their
set-word branches too (native quiet branches), and conditions whose call
must run (a user function, an image's length, a rebound word) do not.

Usage: call_conditions.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

OPERANDS = [
    "[1 2 3] 2", "[] 1", "(tail [1 2]) 0", "(next [7 8]) -1", "\"abc\" 3", "\"\" 2",
    "(make map! [k 1]) 1", "(make map! []) 0", "(make image! 1x1) 1", "none 1", "'w 2",
    "0 1", "7 -3", "-2147483648 2147483647", "2.5 1.5", "#\"a\" 2", "[[1 2] [3]] 1",
    "PAST 1", "#{0102} 2", "5% 0", "1x2 3",
]
CONDITIONS = [
    "empty? a", "tail? a", "head? a", "odd? a", "even? b", "zero? a", "zero? b", "length? a",
    "index? a", "min a b", "max b 3", "skip a 1", "at a b", "first a", "last a", "second a",
    "pick a 2", "pick a b", "first first a", "next a", "not empty? a", "not a", "not b",
    "not a < b", "not tail? a", "not not odd? b", "not first a", "not zero? b",
    "not 1 + b > 2", "find a 2", "p a", "empty? a and true", "tail? a = false",
    "odd? b + 1", "empty? s", "first s", "not empty? s", "odd? i", "length? a < 2",
    "not any [b a]", "not all [tail? a b]", "not (b)", "not either b [a] [none]",
    "not case [b [a]]", "not :b", "not 'w", "not a/1",
]
BRANCHES = [
    "[1]", "[a]", "['w]", "[b + 1]", "[x: b x]", "[]", "[return b]", "[i: i + 1 i]",
    "[1 / 0]", "[throw 7]", "[print \"side\" 2]", "[G: G + 1]", "[either odd? b [4] [5]]",
    "[break]", "[continue]", "[b * 2]", "[b + 2147483647]", "[a < b]", "[b // 0]",
    "[b - 1.5]", "[x: b]", "[x: b + 1]", "[G: first s]", "[x: b * 2147483647]",
]
KINDS = ["if", "unless", "either"]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def conditional(self):
        r = self.rng
        kind = r.choice(KINDS)
        branches = r.choice(BRANCHES)
        if kind == "either":
            branches += " " + r.choice(BRANCHES)
        return "%s %s %s" % (kind, r.choice(CONDITIONS), branches)

    def statement(self):
        r = self.rng
        c = self.conditional()
        forms = plans_run.value_places(c) + [
            "foreach v [1 2] [x: %s] print mold/flat :x" % c,
            "x: all [%s %s] print mold/flat :x" % (r.choice(CONDITIONS), r.choice(CONDITIONS)),
            "x: any [%s %s] print mold/flat :x" % (r.choice(CONDITIONS), r.choice(CONDITIONS)),
            "if all [%s %s] %s" % (r.choice(CONDITIONS), r.choice(CONDITIONS),
                                   r.choice(BRANCHES)),
            "x: case [%s %s %s %s] print mold/flat :x" % (
                r.choice(CONDITIONS), r.choice(BRANCHES), r.choice(CONDITIONS),
                r.choice(BRANCHES)),
        ]
        return r.choice(forms)

    def function(self, name):
        body = "\n    ".join(self.statement() for _ in range(self.rng.randrange(1, 4)))
        last = self.conditional() if self.rng.random() < 0.5 else "out"
        return ("%s: function [a b] [\n    s: [1 2] i: 1 out: copy []\n    %s\n    %s\n]"
                % (name, body, last))


SETUP = plans_run.SHOW + """
system/state/stack-trace: 2
ev: func [e d f c] [print ["ev" e mold/flat :d]]
p: func [v] [print "p" not none? :v]
PAST: at copy [1 2 3] 3 clear head PAST
saved: reduce [:empty? :tail? :odd? :first :not :if]
G: 1
"""
RESTORE = "set [empty? tail? odd? first not if] saved"

# Statements run between calls: the conditions' words rebound, and back.
CHANGES = [
    "empty?: func [s] [print \"mine\" true]",
    "tail?: :head?",
    "odd?: func [v] [print \"odd\" false]",
    "first: :last",
    "not: func [v] [print \"not\" :v]",
    "if: func [c b] [print \"if\" either :c b [none]]",
    "empty?: 5",
    "G: \"text\"",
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
            parts.append(change)
        if turn == at + 2:
            parts.append(RESTORE + " G: 1")
        call = "%s %s" % (rng.choice(names), rng.choice(OPERANDS))
        parts.append("show [%s] show [%s] show [%s]" % (call, call, call))
        if rng.random() < 0.3:
            parts.append("show [do/trace [%s] :ev]" % call)
    parts.append(RESTORE)
    # One error left uncaught, raised by the condition's call: its report
    # names the frames.
    parts.append("g: function [a] [either empty? a [1] [2]]\ng [] g [1] g 5")
    return ("seed%d" % seed, "\n".join(parts) + "\n")


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """f: function [b s i] [x: 0 repeat k 50 [
    if empty? s [x: x + 1] either tail? b [x: 0] [x: x + 2] unless odd? i [x: x - 1]
    if not empty? b [x: x + 1] y: either first b [1] [2] if not i > 3 [x: x + 1]
    y: all [not tail? b odd? i] case [empty? b [x: 0] first b [x: 1]]]
x]
f [1 2] [] 3 f [1 2] [] 3 f [1 2] [] 3
"""

# Conditions whose call must run: a user function's, an image's length, a
# word rebound to a function of the user's.
LEFT = """p: func [v] [true] LEN: func [s] [1] img: make image! 1x1
f: function [img] [x: 0 repeat k 50 [if p x [x: x + 1] if empty? img [x: 0] if LEN img [x: 1] if not p x [x: 2]] x]
f img f img f img
"""


def route_check(zuv):
    # The second and third runs are planned: six conditionals and four
    # conditions of all and case, 50 turns.
    failed = plans_run.counted_at_least(zuv, ROUTE, "quiet call conditions", 2 * 50 * 10)
    # Their set-word branches store with no frame: `if empty? s [x: x + 1]`
    # is taken every turn.
    failed += plans_run.counted_at_least(zuv, ROUTE, "native quiet branches", 2 * 50)
    failed += plans_run.counted_under(zuv, LEFT, "quiet call conditions", 50)
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route_check)
