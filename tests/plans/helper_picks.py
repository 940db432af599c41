#!/usr/bin/python3
"""Seeded random programs calling the library's first to fifth and last give
the same output and status with plans off, on, verified, and on the general
path (ZUV_NO_FAST_PATHS=1, where every call runs the helper's body).

A planned call of one of them on a block, text or binary leaf takes the
cell, character or byte its body's pick reaches with no frame, and so does
one of a constant index on a date, time, pair or tuple (the field or byte); anything
else (a position outside, a head past the tail, a type of another pick or
length, a scalar, a refused argument, the helper, pick or length? rebound
by the user, the helper's body changed) is the call's own run. Each
program defines functions whose bodies call the helpers on locals,
arguments, globals and literals of text in one-, two- and four-byte units,
binary and blocks, straight, in loops, as operands and as the values of
set-words of locals and globals (taken with no frame), with the series
changed between calls; between calls it also rebinds a word the helpers
run on, or changes a helper's body, and puts it back. Errors are printed
with their id, where and near.

A route check counts the calls answered with no frame ("helper picks").

Usage: helper_picks.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

HELPERS = ["first", "second", "third", "fourth", "fifth", "last"]
# Expressions of the series the helpers are given.
SERIES = [
    "t", "u", "w", "bn", "b", "e", "g",  # globals, set in SETUP
    "s",  # the function's argument
    "loc",  # a local set from the argument
    '"listen"', '""', '"añ€b"', '"a😀b😀c"', "#{00FF7F}", "#{}", "[1 [2] x]",
    "%dir/f.txt", "<tag a>", "me@example.com", "http://a.b/c",
    'skip "abcdef" 4', "tail t", "next bn",
    "1.2.3", "3x4", "29-Feb-2024", "1:02:03", "none", "7",
    # a pick of a constant index of these reads the field or byte as the
    # path of that index would, with no frame; one outside is the call's
    "1.2.3.4.5.6", "-3x-4", "2147483647x0", "1-Feb-2020/10:20:30+5:00", "1-Feb-2020/10:20",
    "-0:00:01.5", "1000000:59:59", "1.2.3.4.5.6.7.8.9.10.11.12",
    "z",  # a block of an unset cell: a set-word's error

    "make vector! [integer! 8 [1 2 255]]",
]
# Statements run between calls: a change of what the helpers are given, or
# of what they run on, and its undoing. The wrappers call the natives kept
# in SETUP, so a wrapper set twice wraps no wrapper (a recursion whose
# overflow comes at a depth of its own in each mode).
CHANGES = [
    "clear t", 'append t "xyz"', 'insert w "😀"', "clear bn", "append bn #{FE}",
    'tx: skip copy "abcd" 3 clear head tx t: tx', 't: copy "hello"',
    "poke b 1 'changed", "clear b", "append b [9 8 7 6 5 4]",
    "pick: func [s i] [picked: picked + 1 old-pick s :i]",
    "pick: :old-pick",
    "length?: func [s] [picked: picked + 1 old-len s]",
    "length?: :old-len",
    "first: func [s] [picked: picked + 1 'mine]", "first: :first*",
    "last: func [s] ['own-last]", "last: :last*",
    "poke body-of :second 3 1", "poke body-of :second 3 2",
    "poke body-of :second 3 0", "poke body-of :second 3 -1", "poke body-of :second 3 2",
    "poke body-of :fourth 3 14", "poke body-of :fourth 3 4",
    "append body-of :third 0", "remove back tail body-of :third",
    "change body-of :last 'first", "change body-of :last 'pick",
]

SETUP = plans_run.SHOW + """
t: copy "hello" u: copy "añ€bü" w: copy "😀x😀yz" bn: copy #{0102FF}
b: copy [10 [20] "30" 4.0 #"5" six] e: copy [] g: copy "ab" z: reduce [() ()]
first*: :first last*: :last old-pick: :pick old-len: :length? picked: 0
"""


class Program:
    def __init__(self, rng):
        self.rng = rng

    def call(self):
        r = self.rng
        return "%s %s" % (r.choice(HELPERS), r.choice(SERIES))

    def statement(self):
        r = self.rng
        c = self.call()
        forms = [
            "print mold/flat %s" % c,
            "x: %s print mold/flat :x" % c,
            "x: %s y: %s print mold/flat reduce [:x :y]" % (c, self.call()),
            "loop 3 [x: %s] print mold/flat :x" % c,
            "out: copy [] repeat k 3 [append/only out %s] print mold/flat out" % c,
            "print mold/flat (%s) = #\"l\"" % c,
            "print mold/flat %s = 1" % c,
            "if %s [print 'yes]" % c,
            "print mold/flat reduce [%s %s]" % (c, self.call()),
        ]
        return r.choice(forms)

    def function(self, name):
        body = "\n    ".join("show [%s]" % self.statement()
                             for _ in range(self.rng.randrange(3, 8)))
        # func's set-words are global words, function's its locals
        kind = self.rng.choice(["function", "func"])
        return "%s: %s [s] [\n    loc: s\n    %s\n]" % (name, kind, body)


ARGS = ['"abc"', "[1 2 3 4 5 6]", "#{0A0B}", '""', "[]", '"ñ€😀x"', "3x4", "none",
        "1.2.3.4", "3-Mar-2021/4:05:06-7:00", "4:05:06.25"]


def program(seed, kind=Program, setup=SETUP, args=ARGS, changes=CHANGES):
    """The program of seed: kind's functions of the helpers' calls, each
    called three times on each of several of args, changes between."""
    rng = random.Random(seed)
    p = kind(rng)
    names = ["f%d" % i for i in range(rng.randrange(2, 5))]
    parts = [setup] + [p.function(n) for n in names]
    for _ in range(rng.randrange(6, 12)):
        name = rng.choice(names)
        arg = rng.choice(args)
        # three calls: the plan is built at the second
        parts.append("show [%s %s] show [%s %s] show [%s %s]" % ((name, arg) * 3))
        if rng.random() < 0.5:
            parts.append(rng.choice(changes))
    parts.append("print ['picked picked]")
    return ("seed%d" % seed, "\n".join(parts) + "\n")


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """f: function [s] [a: first s b: last s c: second s x: 0 loop 4 [x: third s] reduce [a b c x]]
foreach s ["abcd" "ä€cd" "😀bcd" #{01020304} %abcd [1 2 3 4] <abcd>] [f s f s f s]
"""
ROUTE_PARTS = """g: function [s] [a: first s b: second s reduce [a b]]
foreach s [3x4 1.2.3 10:20:30 1-Feb-2020/10:20+2:00] [g s g s g s]
"""


def check_route(zuv):
    """Seven calls a run of f, three runs each of seven series (text of each
    unit, binary, a file, a block, a tag), and two a run of g, three runs
    each of a pair, a tuple, a time and a date: each but the first run's
    (before the plan is built) answered with no frame."""
    return (plans_run.counted_at_least(zuv, ROUTE, "helper picks", 7 * 2 * 7) +
            plans_run.counted_at_least(zuv, ROUTE_PARTS, "helper picks", 2 * 2 * 4))


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=40, check=check_route)
