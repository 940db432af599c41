#!/usr/bin/python3
"""find of a char in a charset, which planned code answers with no frame by
reading one bit, gives the same bytes whichever way it runs: plans off, on
and verified, and on the general path (ZUV_NO_FAST_PATHS=1), where each
call has its frame and goes through the bitset's dialect.

Seeded random programs call find on charsets at their edges (plain ones,
one made empty, a complemented one, whose bits past its bytes are members,
one made from an integer, one holding a wide char) with chars below,
inside and past their bytes (NUL, case pairs, Latin-1, wide ones), and
with arguments the short way must leave to the call (an integer, a
string, a block of chars, none, a char in a string, a block and a map in
the charset's place). The calls stand as statements, set-words' values
into locals, globals and an object's field, in all and any, in either's
and while's conditions, in a scanner's loop over a string's chars, with
the char read in place by pick, first or last, with an operator after
them, and with find rebound between calls. Each program prints, beside
each answer for a char, the answer pick gives (MISSED where they differ,
a fault every way would share), and ends on find raising in a planned
function, uncaught, its stack listed in full.

The route check: a planned scanner's finds take the short way, and finds
of other values or on other series do not.

Usage: charset_finds.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETS = [
    'charset "aeiou"', 'charset [#"a" - #"z" #"0" - #"9"]', 'make bitset! 0',
    'complement charset "abc"', 'make bitset! 64', 'charset "^(3000)x"',
    'charset [#"^@" #"^(FF)"]',
]
CHARS = ['#"a"', '#"A"', '#"e"', '#"z"', '#"0"', '#"^@"', '#"^(FF)"', '#"é"', '#"^(3000)"',
         '#"^(2FFF)"', '#"x"', '#" "', '#"b"']
OTHERS = ["97", '"ae"', '[#"a"]', "none", '"a"']
HOLDERS = ['"aeiou"', '[#"a" #"e"]', 'make map! [#"a" 1]']

PRELUDE = plans_run.SHOW + """
system/state/stack-trace: 2
SETS: reduce [%s]
poke SETS 3 clear make bitset! 8
TEXT: "Hello, World 09 zé^(3000)x^@"
O: make object! [f: none]
G: none
; Beside each answer for a char, pick's answer for the same bit.
check: func [r cs c] [
    if all [bitset? cs char? c (to logic! r) <> pick cs c] [print ["MISSED" mold cs mold c mold r]]
    r
]
""" % " ".join(SETS)


def value(rng):
    return rng.choice(CHARS) if rng.random() < 0.8 else rng.choice(OTHERS)


def statement(rng):
    i = rng.randrange(1, len(SETS) + 1)
    c = value(rng)
    d = rng.choice(CHARS)
    holder = rng.choice(HOLDERS)
    return rng.choice([
        "cs: pick SETS %d c: %s show [check find cs c cs c]" % (i, c),
        "cs: pick SETS %d c: %s show [x: find cs c check x cs c]" % (i, c),
        "cs: pick SETS %d c: %s show [G: find cs c] show [G]" % (i, c),
        "cs: pick SETS %d c: %s show [O/f: find cs c] show [O/f]" % (i, c),
        "cs: pick SETS %d c: %s show [loop 3 [x: find cs c]] show [x]" % (i, c),
        "cs: pick SETS %d c: %s show [either find cs c [\"in\"] [\"out\"]]" % (i, c),
        "cs: pick SETS %d c: %s d: %s show [all [find cs c find cs d]]" % (i, c, d),
        "cs: pick SETS %d c: %s d: %s show [any [find cs c find cs d 0]]" % (i, c, d),
        "cs: pick SETS %d c: %s show [x: find cs c = true]" % (i, c),
        "cs: pick SETS %d show [n: 0 foreach ch TEXT [if find cs ch [n: n + 1]] n]" % i,
        "cs: pick SETS %d show [s: TEXT n: 0 while [all [not tail? s find cs first s]] "
        "[s: next s n: n + 1] n]" % i,
        "cs: pick SETS %d show [collect [foreach ch TEXT [keep to logic! find cs ch]]]" % i,
        "cs: pick SETS %d show [collect [repeat k 30 [keep find cs pick TEXT k]]]" % i,
        "cs: pick SETS %d show [x: find cs first TEXT y: find cs last TEXT] show [reduce [x y]]"
        % i,
        "cs: %s c: %s show [x: find cs c] show [x]" % (holder, c),
        # find rebound between planned calls: to a function, to a plain
        # value, to another action, then back.
        "cs: pick SETS %d c: %s show [loop 2 [x: find cs c]] find: func [a b] [\"mine\"] "
        "show [x: find cs c] find: 5 show [x: find cs c] find: :pick show [x: find cs c] "
        "find: :FIND show [x: find cs c]" % (i, c),
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), "FIND: :find\n" + PRELUDE, statement, "",
                                   "print \"done\"\n"
                                   "fin: function [cs c] [x: find cs c x]\n"
                                   "fin charset \"a\" #\"a\" fin charset \"a\" #\"a\" "
                                   "fin charset \"a\" 1.5x2")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTES = """cs: charset [#"a" - #"z"] s: "the quick brown fox"
f: function [cs s] [n: 0 loop 5 [foreach c s [if find cs c [n: n + 1]]]
    repeat k 95 [if find cs pick s k % 19 + 1 [n: n + 1]] n]
print f cs s print f cs s print f cs s
"""

# Finds another entry answers: an integer or a string in a charset, a char
# in a string or a block.
LEFT = """cs: charset "abc" s: "abc" b: [#"a"]
f: function [cs s b] [repeat n 50 [x: find cs 97 y: find cs "ab" z: find s #"a" w: find b #"a"]]
f cs s b f cs s b f cs s b
"""


def route_check(zuv):
    # The second and third calls are planned: five turns over 19 chars and
    # 95 picks each.
    failed = plans_run.counted_at_least(zuv, ROUTES, "quiet native calls", 2 * (5 * 19 + 95))
    # Library code the runs call may make a few; any of the loop's finds
    # taken would make one a planned turn, a hundred.
    failed += plans_run.counted_under(zuv, LEFT, "quiet native calls", 2 * 50)
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=20, check=route_check)
