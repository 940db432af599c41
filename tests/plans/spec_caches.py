#!/usr/bin/python3
"""Seeded random programs that make functions again and again from the same
spec blocks give the same output and status with plans off, on, verified,
and on the general path (ZUV_NO_FAST_PATHS=1, where every function builds
its own arguments cache).

A function made from a spec of a few words, refinements and texts takes
the arguments cache a function of the same spec block built, while that
block holds the same cells; a spec changed in place (a word, a refinement,
/local or a type block added, a word removed or replaced, a set-word put
in), or changed between a function's making and its first call (its frame
then no longer fills its context), builds a cache of its own. Each program
keeps a few spec blocks in words, makes functions of them in a loop and in
called makers (func, function, has, does), calls each with every count of
arguments and refinements, changes the specs between rounds, and runs
collect, whose keep is such a function made on each call. Errors are
printed with their id, where and near.

A route check counts the caches taken from another function's
("spec caches reused").

Usage: spec_caches.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
s1: [a b] s2: [a /r c] s3: ["doc" a /local l] s4: [] s5: [a [integer!] b]
made: copy []
"""

SPECS = ["s1", "s2", "s3", "s4", "s5"]

# The bodies read every word the specs may hold (an unset local is an error
# shown by show).
BODIES = ["[reduce [a]]", "[reduce [a b]]", "[reduce [a r c]]", "[l: 1 reduce [a l]]", "[[]]",
          "[either value? 'b [b] [a]]"]

# Calls of a made function f: every count of arguments and refinements.
CALLS = ["f", "f 1", "f 1 2", "f 1 2 3", "f/r 1 2", "f/r 1 2 3", "f/q 1", "f/r/q 1 2 3",
         "apply :f [1 2]", "apply :f [1 true 3]"]

# Changes of a spec in place, each with its undoing where it has one.
CHANGES = [
    "append %s 'b", "append %s [/r c]", "append %s [/local l]", "insert %s 'z",
    "remove back tail %s", "clear %s", "append %s [a b]", "change %s 'q",
    'insert %s "doc"', "append %s [x [integer!]]", "insert %s [x:]", "append %s [/q]",
    "insert %s [/local l]", "reverse %s",
]

KEEPS = [
    "collect [keep 1]",
    "collect [keep [1 2] keep/only [3]]",
    "collect [repeat k 3 [if odd? k [keep k]]]",
    "collect/into [keep 'x] copy [start]",
    "collect [keep collect [keep 1 keep 2]]",
    "collect [foreach v [1 2 3] [keep v * 10]]",
    "collect [keep none keep/only none]",
    "collect [k: :keep k 5 keep :k]",
    "collect [keep 1 break]",
    "collect [keep]",
]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def make(self):
        r = self.rng
        spec = r.choice(SPECS)
        body = r.choice(BODIES)
        return r.choice([
            "func %s %s" % (spec, body),
            "function %s %s" % (spec, body),
            "has [l] %s" % body,
            "does %s" % body,
            "make function! reduce [%s %s]" % (spec, body),
        ])

    def statement(self):
        r = self.rng
        forms = [
            lambda: "f: %s show [%s]" % (self.make(), r.choice(CALLS)),
            lambda: "f: %s %s show [%s]" % (self.make(), r.choice(CHANGES) % r.choice(SPECS),
                                            r.choice(CALLS)),
            lambda: "repeat k 3 [f: %s show [%s] append/only made :f]" % (
                self.make(), r.choice(CALLS)),
            lambda: "show [%s]" % r.choice(KEEPS),
            lambda: "loop 2 [show [%s]]" % r.choice(KEEPS),
            lambda: "foreach f made [show [%s]] clear made" % r.choice(CALLS),
        ]
        return r.choice(forms)()

    def function(self, name):
        body = "\n    ".join(self.statement() for _ in range(self.rng.randrange(3, 8)))
        return "%s: func [/local f k] [\n    %s\n]" % (name, body)


def program(seed):
    rng = random.Random(seed)
    p = Program(rng)
    names = ["m%d" % i for i in range(rng.randrange(2, 4))]
    parts = [SETUP] + [p.function(n) for n in names]
    for name in plans_run.call_order(rng, names):
        parts.append("%s" % name)
        if rng.random() < 0.5:
            parts.append(rng.choice(CHANGES) % rng.choice(SPECS))
    parts.append("print mold/flat reduce [s1 s2 s3 s4 s5]")
    return ("seed%d" % seed, "\n".join(parts) + "\n")


def programs(count, first):
    return [program(s) for s in range(first, first + count)]


ROUTE = """spec: [a /r b] g: func [] [repeat k 20 [f: func spec [a] f 1] repeat k 20 [collect [keep k]]]
g g
"""


def check_route(zuv):
    """Each run of g makes twenty functions of one spec and calls each
    (nineteen take the first one's cache, all twenty on the second run), and
    twenty collects, each of a keep made anew from one spec."""
    return plans_run.counted_at_least(zuv, ROUTE, "spec caches reused", 2 * (19 + 19))


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=40, check=check_route)
