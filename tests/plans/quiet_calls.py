#!/usr/bin/python3
"""The natives and actions planned code calls with no frame (length?,
tail?, head?, index?, next, back, head, tail, skip, at, odd?, even?, zero?,
min, max on leaves) give the same bytes whichever way they run: plans off,
on and verified, and on the general path (ZUV_NO_FAST_PATHS=1), where each
call has its frame.

Seeded random programs call them on values at their edges (series at the
head, inside, at the tail and past it once the series was cleared, empty
ones, text, binary, an image, a map, none, a word, the smallest and
largest integers, floats, chars, percents, pairs, times) as statements, as
set-words' values into locals, globals and an object's field, in while
conditions, with offsets of every kind, an operator after the last
argument, and the callee's word rebound between calls. Errors print with
their id, where and near; each program ends on an error raised by such a
call as a set-word's value in a planned function, uncaught, whose stack is
listed in full (stack-trace 2), set-words' frames included, so that a
frame the failing call would have had and did not shows.

The route check: a planned loop of such calls makes them with no frame (the
plans' count of quiet native calls), and calls whose arguments another
entry answers (none, an image, an integer beside a float) or whose word
was rebound
do not.

Usage: quiet_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

VALUES = [
    "[10 20 30 40]", "next [1 2 3]", "tail [1 2]", "[]", "\"hello\"", "next next \"ab\"",
    "#{0102}", "make image! 2x2", "make map! [a 1]", "none", "'w", "0", "7", "-3",
    "-2147483648", "2147483647", "0.0", "2.5", "#\"a\"", "#\"^@\"", "0%", "5%", "1x2", "0:00",
    "to paren! [1 2]", "%file", "past",
]
OFFSETS = ["0", "1", "-1", "2", "100", "-100", "2147483647", "-2147483648", "1.5", "none",
           "true", "1x1"]
ONE = ["length?", "tail?", "head?", "index?", "next", "back", "head", "tail", "odd?", "even?",
       "zero?"]
TWO = ["skip", "at", "min", "max"]

PRELUDE = (plans_run.SHOW + """
system/state/stack-trace: 2
VS: reduce [%s]
past: at copy [1 2 3] 3 clear head past
VS/(length? VS): past
OS: reduce [%s]
O: make object! [f: none]
G: none
M: none
""" % (" ".join(VALUES[:-1]) + " none", " ".join(OFFSETS)))


def statement(rng):
    i = rng.randrange(1, len(VALUES) + 1)
    j = rng.randrange(1, len(VALUES) + 1)
    o = rng.randrange(1, len(OFFSETS) + 1)
    one = rng.choice(ONE)
    two = rng.choice(TWO)
    lit = rng.choice(["3", "-1", "0", "2.5", "#\"b\""])
    return rng.choice([
        "v: pick VS %d show [%s v]" % (i, one),
        "v: pick VS %d show [x: %s v] show [x]" % (i, one),
        "v: pick VS %d show [G: %s v] show [G]" % (i, one),
        "v: pick VS %d show [O/f: %s v] show [O/f]" % (i, one),
        "v: pick VS %d show [loop 3 [x: %s v]] show [x]" % (i, one),
        "v: pick VS %d k: pick OS %d show [x: %s v k] show [x]" % (i, o, two),
        "v: pick VS %d w: pick VS %d show [x: %s v w]" % (i, j, two),
        "v: pick VS %d show [x: %s v %s]" % (i, two, lit),
        "v: pick VS %d show [loop 2 [x: %s v %s]] show [x]" % (i, two, lit),
        "v: pick VS %d show [x: %s v + 1]" % (i, one),
        "v: pick VS %d n: 0 show [while [all [series? v not tail? v n < 9]] [v: next v n: n + 1]]"
        " show [n]" % i,
        "v: pick VS %d show [x: index? v y: length? v z: head? v] show [reduce [x y z]]" % i,
        "v: pick VS %d show [loop 2 [x: next v y: back x]] show [index? y]" % i,
        # The word rebound between planned calls: to another action, to a
        # function, to a plain value, then back.
        "v: pick VS %d show [loop 2 [x: length? v]] length?: :tail? show [x: length? v] "
        "length?: func [s] [99] show [x: length? v] length?: 5 show [x: length? v] "
        "length?: :index? show [x: length? v] length?: :LEN" % i,
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), "LEN: :length?\n" + PRELUDE, statement,
                                   "", "print \"done\"\n"
                                   "fin: function [v] [x: length? v x]\nfin [1] fin [1] fin 5")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTES = """b: [1 2 3] s: "abc" i: 7
f: function [b s i] [repeat n 50 [x: length? b y: tail? s z: next b w: skip s 2 q: odd? i r: min i n length? b]]
f b s i f b s i f b s i
"""

# Calls another entry answers, or whose word was rebound to a function (the
# definitions on the first line, which counted leaves out).
LEFT = """img: make image! 2x2 LEN: func [s] [1] f: function [img] [repeat n 50 [x: length? none y: length? img z: skip img 1 w: min 1 2.0 q: LEN [1]]]
f img f img f img
"""


def route_check(zuv):
    # The second and third runs are planned: seven calls, 50 turns.
    failed = plans_run.counted_at_least(zuv, ROUTES, "quiet native calls", 2 * 50 * 7)
    # Library code the runs call may make a few; any of the loop's calls
    # taken would make one a planned turn, a hundred.
    failed += plans_run.counted_under(zuv, LEFT, "quiet native calls", 2 * 50)
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=route_check)
