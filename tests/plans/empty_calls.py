#!/usr/bin/python3
"""Calls of the library's empty? give the same bytes whichever way they run:
plans off, on and verified, and on the general path (ZUV_NO_FAST_PATHS=1),
where each call has its frame and its entry.

A planned call of empty? on a leaf or a quiet nest answers none, a series
whose length the series entry reads and a map with no frame; anything else
(an image, whose length is its own, a value the spec refuses, empty? or a
word its body reads rebound by the user) is the call's own run. Seeded
random programs call it on values at their edges (series at the head,
inside, at the tail and with a head past the tail once the series was
cleared, empty ones, text of wide units, binary, maps full and empty, none,
an image, refused scalars and words) as statements, as set-words' values
into locals, globals and an object's field, as conditions of if, either,
while and all, under not and inside first, in loops, with the series
changed between calls, inside handlers (try and attempt), and with empty?,
length?, zero? or either rebound between calls and put back. Errors print
with their id, where and near; each program ends on an error raised by
such a call in a planned function, uncaught, whose stack is listed in full
(stack-trace 2), so that a frame the failing call would have had and did
not shows.

The route check: a planned loop of such calls makes them with no frame (the
plans' count of helper picks), and calls on an image, on a refused value
or with empty? rebound do not.

Usage: empty_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

VALUES = [
    "[10 20 30 40]", "next [1 2 3]", "tail [1 2]", "[]", "\"hello\"", "next next \"ab\"",
    "\"a€😀\"", "tail \"a€\"", "#{0102}", "#{}", "make image! 2x2", "make image! 0x0",
    "make map! [a 1]", "make map! []", "none", "'w", "0", "7", "2.5", "1x2", "%file", "<t>",
    "to paren! [1 2]", "quote (a)", "'a/b", "past",
]

PRELUDE = (plans_run.SHOW + """
system/state/stack-trace: 2
VS: reduce [%s]
past: at copy [1 2 3] 3 clear head past
VS/(length? VS): past
O: make object! [f: none]
G: none
M: none
EMPTY: :empty?
LEN: :length?
ZERO: :zero?
EITHER: :either
""" % (" ".join(VALUES[:-1]) + " none"))


def statement(rng):
    i = rng.randrange(1, len(VALUES) + 1)
    pick = "v: pick VS %d " % i
    return pick + rng.choice([
        "show [empty? v]",
        "show [x: empty? v] show [x]",
        "show [G: empty? v] show [G]",
        "show [O/f: empty? v] show [O/f]",
        "show [loop 3 [x: empty? v]] show [x]",
        "show [x: not empty? v] show [x]",
        "show [either empty? v ['yes] ['no]]",
        "show [if empty? v [1]]",
        "show [all [series? v not empty? v]]",
        "show [x: first reduce [empty? v]] show [x]",
        "show [empty? first reduce [v]]",
        "n: 0 show [while [all [series? v not empty? v n < 9]] [v: next v n: n + 1]] show [n]",
        "show [loop 2 [x: empty? v if block? v [append v 1]]] show [x]",
        "show [loop 2 [x: empty? v if series? v [clear v]]] show [x]",
        "show [try [x: empty? v]] show [x]",
        "show [attempt [empty? v]]",
        "show [x: empty? v = none]",
        "show [x: 1 + empty? v]",
        "show [x: empty? 'v]",
        # A word empty?'s entry reads rebound between planned calls, then
        # empty? itself, then each put back.
        "show [loop 2 [x: empty? v]] length?: func [s] [0] show [x: empty? v] "
        "length?: :LEN show [x: empty? v]",
        "show [loop 2 [x: empty? v]] zero?: func [n] ['z] show [x: empty? v] "
        "zero?: :ZERO show [x: empty? v]",
        "show [loop 2 [x: empty? v]] either: func [c a b] ['e] show [x: empty? v] "
        "either: :EITHER show [x: empty? v]",
        "show [loop 2 [x: empty? v]] empty?: func [s] [99] show [x: empty? v] "
        "empty?: 5 show [x: empty? v] empty?: :EMPTY show [x: empty? v]",
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "",
                                   "print \"done\"\n"
                                   "fin: function [v] [x: empty? v x]\nfin [1] fin [] fin 5")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTES = """b: [1 2 3] s: "abc" m: make map! [] e: tail b
f: function [b s m e] [repeat n 50 [x: empty? b y: empty? s z: empty? m w: empty? e q: empty? none if empty? e [r: not empty? b]]]
f b s m e f b s m e f b s m e
"""

# Calls the entry's way answers: an image, a refused value, empty? rebound
# (the definitions on the first line, which counted leaves out).
LEFT = """img: make image! 2x2 EMPTY: func [s] [1] f: function [img] [repeat n 50 [x: empty? img y: try [empty? 5] z: EMPTY [1]]]
f img f img f img
"""


def route_check(zuv):
    # The second and third runs are planned: seven calls, 50 turns.
    failed = plans_run.counted_at_least(zuv, ROUTES, "helper picks", 2 * 50 * 7)
    # Library code the runs call may make a few; any of the loop's calls
    # taken would make one a planned turn, a hundred.
    failed += plans_run.counted_under(zuv, LEFT, "helper picks", 2 * 50)
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route_check)
