#!/usr/bin/python3
"""Comparisons of two dates, answered inline by their fields where both are
days with no time, give the same bytes whichever way they run: plans off,
on and verified, and on the general path (ZUV_NO_FAST_PATHS), where each is
the comparison native's call.

Each seeded program compares dates drawn from a pool of plain days (month
ends, 29-Feb of a leap year, year 0 and far years), days with a time of
midnight or later, with zones either way, and values made by a set of a
date's part (a day past its month's end, a zone), with every operator, in
each place the plans compute a comparison: a set-word's value, a literal
right operand, a condition of either and if, the steps of all, any and
case, a map's path on either side, a sort's comparator and the prefix
natives. Some operands are no dates (a time, an integer, a text, none),
which the inline way must leave to the call. Each program also prints,
beside each comparison of two days with no time, the answer their
difference in days gives, and a line starting MISSED where they differ (a
fault every way shared would show only there).

The route check: a planned sort of records by date takes the inline way.

Usage: date_compares.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

DATES = ["1-Jan-2024", "2-Jan-2024", "31-Dec-2023", "28-Feb-2024", "29-Feb-2024",
         "1-Mar-2024", "31-Jan-2024", "30-Apr-2024", "1-May-2024", "31-Dec-2024",
         "1-Jan-0", "15-Jun-9999", "28-Feb-2023", "1-Mar-2023", "1-Jan-2024/0:00",
         "1-Jan-2024/10:00", "1-Jan-2024/10:00+2:00", "1-Jan-2024/0:00-5:00",
         "31-Dec-2023/23:59:59", "1-Jan-2024/0:00:00.5", "(past-end 2024 2)",
         "(past-end 2023 4)", "(zoned 1-Jan-2024)"]
OTHERS = ["10:00", "5", '"1-Jan-2024"', "none", "1.5"]
OPS = ["<", "<=", ">", ">=", "=", "<>", "==", "=?"]
ORDERS = ["<", "<=", ">", ">="]

PRELUDE = plans_run.SHOW + """
; A day set past its month's end (the date moves on), and a zone set on a
; day (which gives it a time).
past-end: func [y m /local d] [d: 1-Jan-2000 d/year: y d/month: m d/day: 31 d]
zoned: func [d] [d/zone: 2:00 d]
; The answer of op on two days by their difference.
by-days: func [op a b] [do reduce [a - b to word! op 0]]
check: func [r op a b] [
    if all [date? a date? b none? a/time none? b/time op <> "==" op <> "=?"
            r <> by-days op a b] [
        print ["MISSED" mold a op mold b mold r]
    ]
    r
]
"""


def operand(rng):
    return rng.choice(DATES) if rng.random() < 0.85 else rng.choice(OTHERS)


def statement(rng, k):
    """A function of two arguments a and b that makes one comparison of a
    kind chosen by k."""
    op = rng.choice(OPS)
    order = rng.choice(ORDERS)
    lit = rng.choice(DATES[:14])
    forms = [
        "func [a b /local x] [x: a %s b check x \"%s\" a b]" % (op, op),
        "func [a b] [check a %s %s \"%s\" a %s]" % (op, lit, op, lit),
        "func [a b] [either a %s b [\"yes\"] [\"no\"]]" % op,
        "func [a b /local n] [n: 0 if a %s b [n: 1] n]" % op,
        "func [a b] [all [a %s b b %s %s]]" % (op, order, lit),
        "func [a b] [any [a %s b %s %s a]]" % (op, lit, order),
        "func [a b] [case [a %s b [\"first\"] b %s a [\"second\"] true [\"none\"]]]" % (op, order),
        "func [a b /local m n] [m: make map! reduce ['d a] n: make map! reduce ['d b] "
        "check m/d %s n/d \"%s\" a b]" % (op, op),
        "func [a b] [sort/compare reduce [a b %s a] func [x y] [x %s y]]"
        % (lit, rng.choice(["<", ">", "<=", ">="])),
        "func [a b /local rs] [rs: reduce [make map! reduce ['d a 'n 1] make map! reduce "
        "['d b 'n 2] make map! reduce ['d %s 'n 3]] sort/compare rs func [x y] "
        "[case [x/d <> y/d [x/d < y/d] true [x/n < y/n]]] collect [foreach r rs [keep r/n]]]"
        % lit,
        "func [a b] [reduce [lesser? a b equal? a b strict-equal? a b greater-or-equal? a b]]",
        "func [a b /local x] [x: a %s b x: x and (b %s a)]" % (order, order),
    ]
    return forms[k % len(forms)]


def programs(count, first):
    return [("dates%d" % seed,
             plans_run.pair_program(random.Random(seed), PRELUDE, statement, 12, operand))
            for seed in range(first, first + count)]


ROUTE = """recs: collect [repeat k 40 [keep make map! reduce ['d 1-Jan-2024 + (k * 7 % 40)]]]
by-date: func [a b] [a/d < b/d]
loop 2 [sort/compare copy recs :by-date]
print mold/flat (first sort/compare copy recs :by-date)/d
"""


def route(zuv):
    # Forty records sorted three times: far more than a hundred comparisons.
    return plans_run.counted_at_least(zuv, ROUTE, "quiet date compares", 100)


if __name__ == "__main__":
    plans_run.main_scanned(programs, route)
