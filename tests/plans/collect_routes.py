#!/usr/bin/python3
"""collect and keep give the same output and status with plans off, on and
verified, and with every fast path off.

collect binds its body to an object of its own on each call (its keep and
collected), and the caller's plan goes on after the call: a call of a
function with refinements, or of a loop taking its word as it stands, is
one node of known extent. Each case runs in functions called several times
(their plans are built on the second call) and at the top level: keep and
keep/only, keep's value, nested collects, the body a word's block
collected again, keep called after its collect returned, collected read
and written in the body, break, return and throw out of a collect, errors
inside one (their where and near), collect/into a buffer and inside it.

Usage: collect_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
s: make map! ["k" 5]
b: [1 2 3]
"""

# (name, definitions, expression): the expression is shown three times in a
# loop and three times from a function, then once more.
CASES = [
    ("keep and only", "",
     "collect [foreach v b [keep v keep/only reduce [v v] keep [a b]]]"),
    ("keep's value", "", "collect [x: keep 5 keep x + 1 keep keep 2]"),
    ("nested", "",
     "collect [keep 1 keep/only collect [keep 2 keep collect [keep 3]] keep 4]"),
    ("nested in loops", "",
     "collect [foreach v b [keep/only collect [repeat k v [keep k * v]]]]"),
    ("body a word", "body: [keep 1 keep length? collected]",
     "reduce [collect body collect body]"),
    ("keep after its collect", "k: none",
     "x: collect [k: :keep keep 1] k 2 k/only [3] x"),
    ("collected in the body", "",
     "collect [keep 1 append collected 2 collected: tail collected keep 3]"),
    ("keep outside", "", "keep 1"),
    ("break", "",
     "x: none foreach v b [x: collect [keep v if v = 2 [break]]] x"),
    ("break in a loop in the body", "",
     "collect [foreach v b [if v = 2 [break] keep v] keep 9]"),
    ("return", "r: func [n] [collect [keep n if n > 1 [return n * 10] keep n]]",
     "reduce [r 1 r 2]"),
    ("throw", "", "reduce [catch [collect [keep 1 throw 7 keep 2]] catch [collect [keep 3]]]"),
    ("error inside", "", "collect [keep 1 x: 1 / 0 keep 2]"),
    ("bad into", "", "collect/into [keep 1] 5"),
    ("into", "out: copy [0]",
     "reduce [collect/into [keep 1 keep/only [2]] out out]"),
    ("into the middle", "mid: [a z]",
     "x: collect/into [keep 'b keep 'c] next mid reduce [x head x]"),
    ("into a string", "t: copy \"ab\"", "reduce [collect/into [keep \"c\" keep 1] t t]"),
    ("statements after", "",
     "x: collect [keep 1] y: s/\"k\" z: collect/into [keep 2] copy [] reduce [x y z]"),
]


def program():
    return plans_run.shown_cases(SETUP, CASES)


# The caller's plan goes on after a collect: the read after it, a map's key
# held as a binary! (the walk's), is a path fallback on each planned call
# (the function is called five times, planned on its last four).
ROUTE = ("k: #{6B} s: make map! [#{6B} 5]\n"
         "f: func [/local x] [x: collect [keep 1] x: s/:k "
         "x: collect/into [keep 2] copy [] x: s/:k]\n"
         "loop 5 [print f]\n")


def route(zuv):
    status, count = plans_run.fallbacks(zuv, ROUTE, "path")
    if status != 0 or count != 8:
        print("ROUTE LEFT: status %d, %d path fallbacks, not 8\n%s" % (status, count, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main([("collect", program())], check=route, modes=plans_run.WITH_GENERAL)
