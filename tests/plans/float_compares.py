#!/usr/bin/python3
"""Comparisons of two floats, answered inline where neither is NaN, give
the same bytes whichever way they run: plans off, on and verified, and on
the general path (ZUV_NO_FAST_PATHS), where each is the comparison native's
call.

Each seeded program compares floats drawn from a pool at the edges of the
float's compare (values within its tolerance of each other, both zeros,
NaN, the infinities, the largest and smallest magnitudes, neighbours of an
integer) with every operator, in each place a comparison is computed: a
set-word's value, a literal right operand, a condition of if, either and
unless, the steps of all, any and case, while's condition, a map's path on
either side, a sort's comparator and the prefix natives. Some operands are
no floats (an integer, a percent, money, a time, text, none), which the
inline way must leave to the call. Each program also prints, beside each
comparison, the answer of the float's own natives (lesser?, equal?, ...)
called through apply, and a line starting MISSED where they differ.

The route check: a planned sort of floats takes the inline way.

Usage: float_compares.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

FLOATS = ["0.0", "-0.0", "1.5", "2.5", "0.3", "(0.1 + 0.2)", "(0.3 + 1e-17)", "1e308",
          "-1e308", "5e-324", "(1.0 * 3)", "3.0000000000000004", "1.#INF", "-1.#INF",
          "1.#NaN", "(square-root -1.0)", "2147483647.0", "-7.25", "(1e16 + 2.0)", "1e16"]
OTHERS = ["3", "50%", "$1.50", "1:30", '"1.5"', "none"]
OPS = ["<", "<=", ">", ">=", "=", "<>", "==", "=?"]
ORDERS = ["<", "<=", ">", ">="]
NATIVES = {"<": "lesser?", "<=": "lesser-or-equal?", ">": "greater?",
           ">=": "greater-or-equal?", "=": "equal?", "<>": "not-equal?", "==": "strict-equal?",
           "=?": "same?"}

PRELUDE = plans_run.SHOW + """
; The answer of the comparison's native, called through apply (a call of the
; native's own, which no operator's short way reads).
check: func [r op a b /local n] [
    n: apply get to word! select NATIVES op reduce [a b]
    if all [float? a float? b r <> n] [print ["MISSED" mold a op mold b mold r]]
    r
]
NATIVES: [%s]
""" % " ".join('"%s" "%s"' % kv for kv in NATIVES.items())


def operand(rng):
    return rng.choice(FLOATS) if rng.random() < 0.85 else rng.choice(OTHERS)


def statement(rng, k):
    """A function of two arguments a and b that makes one comparison of a
    kind chosen by k."""
    op = rng.choice(OPS)
    order = rng.choice(ORDERS)
    lit = rng.choice(FLOATS[:12])
    forms = [
        "func [a b /local x] [x: a %s b check x \"%s\" a b]" % (op, op),
        "func [a b] [check a %s %s \"%s\" a %s]" % (op, lit, op, lit),
        "func [a b] [either a %s b [\"yes\"] [\"no\"]]" % op,
        "func [a b /local n] [n: 0 if a %s b [n: 1] n]" % op,
        "func [a b /local n] [n: 0 unless a %s b [n: 1] n]" % op,
        "func [a b /local n] [n: 0 while [all [n < 3 a %s b]] [n: n + 1] n]" % op,
        "func [a b] [all [a %s b b %s %s]]" % (op, order, lit),
        "func [a b] [any [a %s b %s %s a]]" % (op, lit, order),
        "func [a b] [case [a %s b [\"first\"] b %s a [\"second\"] true [\"none\"]]]" % (op, order),
        "func [a b /local m n] [m: make map! reduce ['d a] n: make map! reduce ['d b] "
        "check m/d %s n/d \"%s\" a b]" % (op, op),
        "func [a b] [sort/compare reduce [a b %s a] func [x y] [x %s y]]"
        % (lit, rng.choice(["<", ">", "<=", ">="])),
        "func [a b] [reduce [lesser? a b equal? a b strict-equal? a b greater-or-equal? a b]]",
        "func [a b /local x] [x: a %s b x: x and (b %s a)]" % (order, order),
    ]
    return forms[k % len(forms)]


def programs(count, first):
    return [("floats%d" % seed,
             plans_run.pair_program(random.Random(seed), PRELUDE, statement, 13, operand))
            for seed in range(first, first + count)]


ROUTE = """fs: collect [repeat k 40 [keep k * 7 % 40 * 0.5]]
by-value: func [a b] [a < b]
loop 2 [sort/compare copy fs :by-value]
print mold/flat first sort/compare copy fs :by-value
"""


def route(zuv):
    # Forty floats sorted three times: far more than a hundred comparisons.
    return plans_run.counted_at_least(zuv, ROUTE, "quiet float compares", 100)


if __name__ == "__main__":
    plans_run.main_scanned(programs, route)
