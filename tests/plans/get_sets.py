#!/usr/bin/python3
"""Set-words whose value is a get-word (`f: :g`, a function value handed to
a local before it is called), stored with no frame, give the same bytes
whichever way they run: plans off, on and verified, and on the general
path (ZUV_NO_FAST_PATHS).

Each seeded program's functions set a local, a global or an object's field
(from a method) to the value of a get-word of every kind of word: a local,
an argument, a global, a method's field, a word of another object, and
what they hold, a function, a native, an op, a block, none, unset (the
set's error) and an error value, then call or read what was set; some get-
words have an operator after them, some sets are the last expression of a
block or a branch, some are chained (`a: b: :g`). Words are rebound and
unset between calls, so that a plan built while a word held one kind of
value meets another.

The route check: a planned loop of `h: :g x: h k` stores every get-word
with no frame.

Usage: get_sets.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
g: func [v] [v + 1]
twice: func [v] [v * 2]
blk: [1 2 3]
nothing: none
num: 7
obj: make object! [f: :twice n: 3 run: func [v] [h: :f h v]]
holder: make object! [w: none set-from: func [v] [w: :v w]]
pick-fn: func [k] [either odd? k [:g] [:twice]]
"""

# Right-hand get-words: (text, whether it names a local of the function).
SOURCES = [":g", ":twice", ":append", ":+", ":blk", ":nothing", ":num", ":undefined-word",
           ":obj", ":a", ":b", ":f", ":k"]
BODIES = [
    "h: {s} mold/flat type? :h",
    "h: {s} either any-function? :h [h 4] [mold/flat :h]",
    "h: f: {s} reduce [mold/flat type? :h same? :h :f]",
    "if true [h: {s}] mold/flat type? :h",
    "h: {s} h: :h mold/flat type? :h",
    "gl: {s} mold/flat type? :gl",
    "h: :num + 1 h",
    "h: :a h: :b reduce [mold/flat :h]",
    "repeat k 3 [h: pick-fn k x: h k] x",
    "h: :f h 5",
    "holder/set-from {s}",
    "obj/run 6",
    "h: {s} either word? :h [mold h] [mold/flat type? :h]",
    "loop 2 [h: {s}] mold/flat type? :h",
]


def statement(rng, k):
    body = BODIES[k % len(BODIES)].replace("{s}", rng.choice(SOURCES))
    return "func [a b /local h f x k] [f: :g k: 2 %s]" % body


def operand(rng):
    return rng.choice(["1", ":g", "none", "[1 2]", '"t"', ":append", "3.5"])


def programs(count, first):
    cases = []
    for seed in range(first, first + count):
        rng = random.Random(seed)
        source = plans_run.pair_program(rng, PRELUDE, statement, len(BODIES), operand)
        # The words redefined and unset between rounds, then every call again.
        calls = [t for t in source.splitlines() if t.startswith("show [f")]
        source += "g: :append num: \"seven\" unset 'nothing blk: :twice\n" + "\n".join(calls) + "\n"
        cases.append(("gets%d" % seed, source))
    return cases


ROUTE = """g: func [v] [v + 1]
run: func [n /local h x] [repeat k n [h: :g x: h k] x]
print run 10 print run 10 print run 10
"""


def route(zuv):
    # The second and third calls planned: twenty stores at least.
    return plans_run.counted_at_least(zuv, ROUTE, "quiet get-word sets", 20)


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route)
