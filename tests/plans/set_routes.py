#!/usr/bin/python3
"""The set operations (unique, union, intersect, exclude, difference) give the
same output and status with plans off, on, verified, and on the general path
(ZUV_NO_FAST_PATHS=1, where every call indexes its sets in hashtables of the
hash! kind; elsewhere blocks of plain values are indexed in a table of the
call's own).

Each program takes one set against every set of the table, with and without
/case: duplicates, empty, case variants of text, words of every kind, chars,
none and logic, file!, url!, tag! and email! beside strings, a block read
past its head and one whose head lies beyond its tail, long ones; and sets
that keep the general way (floats beside integers, nested blocks, a hash!,
/skip). Route check last: the plain calls must be counted as served by the
call's own table, the others not.

Usage: set_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions of the sets.
SETS = [
    "[1 2 2 3 1]",
    "[]",
    '["a" "A" "b" "a" "É" "é" "straße"]',
    "[a A b 'a a: :a /a #a #A]",
    '[#"a" #"A" #"b" #"^(3000)"]',
    "reduce [none none true false true]",
    '[1 "1" #"1" a 1.0 $1.00 100%]',  # numbers of several kinds: the general way
    "skip [1 2 3 4 5] 2",
    '(b: copy [1 2 3 4] c: skip b 3 clear b c)',  # head beyond the tail
    '[[1 2] [1 2] "a" 3]',  # nested blocks: the general way
    '[%a.txt %A.TXT http://x.com/a <t> me@x.com "me@x.com" "a.txt"]',
    "collect [repeat i 300 [keep i % 97]]",
    "collect [repeat i 200 [keep form i % 50 keep i]]",
    "make hash! [1 2 2 3 a A]",
]

BODY = """foreach b sets [
        show [unique a] show [unique/case a]
        show [union a b] show [union/case a b]
        show [intersect a b] show [intersect/case a b]
        show [exclude a b] show [exclude/case a b]
        show [difference a b] show [difference/case a b]
        show [union/skip a b 2] show [unique/skip a 2]
        show [index? union a b] show [type? intersect a b]
    ]"""


def case(i, expr):
    """One program a first set, its calls in a function run three times."""
    source = "%s\nsets: reduce [%s]\nt: function [a] [\n    %s\n]\nt %s t %s t %s\n" % (
        SHOW, " ".join("(%s)" % s for s in SETS), BODY, expr, expr, expr)
    return ("s%02d" % i, source)


CASES = [case(i, s) for i, s in enumerate(SETS)]

# Unique many times over in a loop: it has no second set to read.
CASES += [
    ("unique-loop", SHOW + "\nbig: make block! 100 repeat k 100 [append big k * 3 % 101]\n"
     "t: function [n] [a: big loop n [x: unique a] show [x] "
     "loop n [x: unique/case [\"a\" \"A\"]] show [x]]\nt 3 t 2000\n"),
    ("unique-loop-bare", "big: make block! 100 repeat k 100 [append big k * 3 % 101]\n"
     "t: function [n] [a: big loop n [x: unique a]]\nt 3 t 2000 print mold x\n"),
]

# Argument errors: the checks come before either way.
CASES += [
    ("errors", SHOW + "\nt: function [] [show [union [1] \"a\"] show [intersect \"a\" [1]] "
     "show [union/skip [1 2] [3 4] 0] show [exclude [1] make hash! [1]] "
     "show [unique/skip [1 2 3] -1]]\nt t t\n"),
]


def check_route(zuv):
    """Five plain calls three times must count fifteen; floats, nested blocks,
    a hash! and /skip none."""
    status, errors = plans_run.run_counted(
        zuv, "t: function [] [unique [1 1] union [a] [b] intersect [\"a\"] [\"A\"] "
        "exclude [#\"a\"] [] difference [none] [1] union [1.0] [1] unique [[1]] "
        "union make hash! [1] [1] union/skip [1 2] [3 4] 2]\nt t t\n")
    line = [t for t in errors if t.startswith("plans: plain set operations")]
    found = int(line[0].split()[-1]) if line else 0
    if status != 0 or found != 15:
        print("ROUTE: %d set operations served by the call's own table, not 15 (status %d)"
              % (found, status))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
