#!/usr/bin/python3
"""Money's arithmetic, the parts of dates, times, pairs and tuples and the
characters of strings read by a path give the same bytes whichever way they run: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS), where each takes its
type's action.

The table runs each operator (+ - * / %) on pairs of awkward operands
(amounts at the limit of their digits, with five places, negative, signed
zeros, currencies alike and unlike, integers and floats at their limits,
floats money cannot hold, types the operators refuse) in planned
functions, as a step and inside a loop, then each part of dates at month
ends, leap days and in zones, of times over a day and negative, of pairs
and tuples at their limits, by a word, an integer, a get-word and through
an object and a block, with the words and indexes each type refuses. Each
result prints molded, or its error with its id, where and near.

The route check: a planned loop of money sums and scalar parts leaves its
plan for no operator step and no path.

Usage: scalar_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

MONEY = [
    "$0", "-$0", "$1.25", "-$1.25", "$0.00001", "-$0.00001", "$99999999999999999.99999",
    "-$99999999999999999.99999", "$12345678901.12345", "$50000000000000000", "USD$1.50",
    "EUR$2", "-EUR$0.5", "$3",
]
# The other operands money's arithmetic meets, taken or refused.
OTHERS = [
    "0", "1", "-1", "3", "2147483647", "-2147483648", "1.5", "-0.5", "0.0", "1e16", "1e17",
    "-1e17", "1e-6", "1.000001", "0.1", "10%", "none", '"s"', "1:00", "1x2",
]
OPS = ["+", "-", "*", "/", "%"]

DATES = [
    "29-Feb-2024", "28-Feb-2023", "31-Dec-1999/23:59:59", "1-Jan-2000/0:00-5:00",
    "31-Jan-2024/12:00+13:45", "29-Feb-2024/10:30:15.5+2:00", "1-Mar-2024/0:15-3:30",
    "31-Dec-9999", "1-Jan-0001/0:00:01",
]
DATE_PARTS = [
    "year", "month", "day", "zone", "time", "hour", "minute", "second", "weekday", "yearday",
    "timezone", "week", "isoweek", "julian", "date", "Year", "1", "2", "6", "14", "0", "15",
    "-1", "foo", "x",
]
TIMES = [
    "26:15:30", "-1:30:00", "0:00:00.5", "-0:00:01", "0:00", "100000000:00", "-596523:14:07",
    "(to time! 1e16)", "(to time! -1e16)",
]
TIME_PARTS = ["hour", "minute", "second", "Minute", "1", "2", "3", "0", "4", "foo", "x"]
PAIRS = ["3x4", "-3x-4", "2147483647x-2147483648", "0x0"]
PAIR_PARTS = ["x", "y", "X", "1", "2", "0", "3", "-1", "z", "hour"]
TUPLES = ["1.2.3", "255.0.255", "1.2.3.4.5.6.7.8.9.10", "0.0.0"]
TUPLE_PARTS = ["1", "2", "3", "4", "10", "11", "0", "-1", "x"]
# Texts of every width, away from their head, at and past their tail.
STRINGS = [
    '"abc"', '""', '"a\u00f1\u65e5\U0001F600"', '(next "abcd")', '(tail "abc")',
    '(at "abcdef" 4)', '(x: copy "abcd" y: at x 3 clear x y)', '(at "\u65e5\u672c\u8a9e" 2)',
]
STRING_PARTS = ["1", "2", "3", "4", "0", "-1", "-2", "-4", "100", "2147483647", "-2147483648",
                "x"]

# Every place an amount holds, so that a digit off anywhere shows.
SETUP = plans_run.SHOW + "\nsystem/options/money-digits: 5\n"


def money_table():
    lines = [SETUP]
    for k, op in enumerate(OPS):
        lines.append("o%d: func [a b] [a %s b]" % (k, op))
        lines.append("l%d: func [a b /local x] [loop 2 [x: a %s b] x]" % (k, op))
        # A chain: the step's result is the next step's left operand.
        lines.append("c%d: func [a b] [a %s b %s a]" % (k, op, op))
    # Each planned at its second call.
    for k in range(len(OPS)):
        for f in "olc":
            lines.append("loop 2 [%s%d 1 2]" % (f, k))
    pairs = [(a, b) for a in MONEY for b in MONEY]
    pairs += [(a, b) for a in MONEY for b in OTHERS] + [(b, a) for a in MONEY for b in OTHERS]
    for a, b in pairs:
        for k in range(len(OPS)):
            lines.append("show [o%d %s %s]" % (k, a, b))
            lines.append("show [l%d %s %s]" % (k, a, b))
        lines.append("show [c0 %s %s] show [c2 %s %s]" % (a, b, a, b))
    return "\n".join(lines) + "\n"


def parts_table():
    lines = [SETUP]
    groups = [("d", DATES, DATE_PARTS), ("t", TIMES, TIME_PARTS), ("p", PAIRS, PAIR_PARTS),
              ("u", TUPLES, TUPLE_PARTS), ("s", STRINGS, STRING_PARTS)]
    for g, values, parts in groups:
        for k, part in enumerate(parts):
            lines.append("%s%d: func [v] [v/%s]" % (g, k, part))
            # Through a field and a block's cell, and on an operator's right.
            lines.append("%so%d: func [o] [o/v/%s]" % (g, k, part))
            lines.append("%sb%d: func [b] [b/2/%s]" % (g, k, part))
            lines.append("%sr%d: func [v /local x] [loop 2 [x: 0 + v/%s] x]" % (g, k, part))
            # A chain of numbers and a comparison, which read their paths
            # with nothing run.
            lines.append("%sq%d: func [v /local x] [x: v/%s * 2 + v/%s]" % (g, k, part, part))
            lines.append("%sc%d: func [v] [v/%s < v/%s]" % (g, k, part, parts[0]))
        lines.append("%sw: func [v w] [v/:w]" % g)
        for k in range(len(parts)):
            for f in ("%s%d", "%so%d", "%sb%d", "%sr%d", "%sq%d", "%sc%d"):
                name = f % (g, k)
                arg = {"o": "make object! [v: 1x1]", "b": "[0 1x1]"}.get(f[-3], "1x1")
                lines.append("loop 2 [try [%s %s]]" % (name, arg))
        lines.append("loop 2 [try [%sw 1x1 'x]]" % g)
        for v in values:
            lines.append("v: %s o: make object! [v: none] o/v: v b: reduce [0 v]" % v)
            for k, part in enumerate(parts):
                lines.append("show [%s%d v] show [%so%d o] show [%sb%d b] show [%sr%d v]"
                             % (g, k, g, k, g, k, g, k))
                lines.append("show [%sq%d v] show [%sc%d v]" % (g, k, g, k))
                held = part if part.lstrip("-").isdigit() else "'" + part
                lines.append("show [%sw v %s]" % (g, held))
    return "\n".join(lines) + "\n"


CASES = [("money", money_table()), ("parts", parts_table())]

# Statements that must stay in the plan: money's arithmetic by integers,
# floats and amounts, and the parts of each type by a word, an integer and a
# get-word.
ROUTE = """d: 29-Feb-2024/10:30:15+2:00 t: 26:15:30 p: 3x4 u: 1.2.3 m: $12.34 s: "h\u00e9llo"
f: func [w /local x] [repeat k 10 [
    x: s/2 x: s/:k x: s/-1 x: s/5
    x: m + $5.67 x: m - 2 x: m * 3 x: m * 1.5 x: m / 4 x: 2 + m x: m % $5 x: m / $2.5
    x: d/year x: d/month x: d/day x: d/weekday x: d/time x: d/zone x: d/:w
    x: t/hour x: t/minute x: t/second x: p/x x: p/2 x: u/3 x: 1 + p/y
] x]
loop 5 [print f 'yearday]
"""


def route(zuv):
    failed = 0
    for kind in ("op", "path", "infix"):
        status, count = plans_run.fallbacks(zuv, ROUTE, kind)
        if status != 0 or count != 0:
            failed += 1
            print("ROUTE LEFT: status %d, %d %s fallbacks, not 0\n%s" % (status, count, kind,
                                                                          ROUTE))
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
