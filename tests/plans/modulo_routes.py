#!/usr/bin/python3
"""`//` (an op! of the library's modulo, a function) taken as an operator
step of a plan, computed with no call where both operands are small
integers, gives the same bytes whichever way it runs: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS).

The table runs `//` on awkward pairs (signs, a zero divisor, the edges of
the range the short way takes and past them, floats, money, chars, times,
none) in each place a plan computes an operator chain: a function's result,
a set-word's value, inside a loop, a pick's index, a chain going on after
it, a condition of if, either and all, with global, literal and local
operands. Each line prints the result (or its error) beside the remainder
the body's rule gives, made with % alone. Then the words modulo's and mod's
bodies call, and `//` itself, rebound between calls of planned functions:
the body (and the user's function in it) must answer then.

The route check: a planned loop of `//` on small integers takes the quiet
step for every one.

Usage: modulo_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PAIRS = [
    ("17", "5"), ("-17", "5"), ("17", "-5"), ("-17", "-5"), ("0", "3"), ("0", "-3"),
    ("15", "5"), ("-15", "5"), ("7", "0"), ("0", "0"), ("1", "1"), ("-1", "1"),
    ("536870911", "7"), ("-536870911", "7"), ("536870912", "7"), ("-536870912", "7"),
    ("7", "536870911"), ("-7", "536870911"), ("7", "536870912"), ("-7", "-536870912"),
    ("2147483647", "10"), ("-2147483648", "10"), ("-2147483648", "-1"), ("100", "2147483647"),
    ("7.5", "2"), ("-7.5", "2"), ("7", "2.5"), ("1e10", "3"), ("$7.50", "2"), ("#\"a\"", "7"),
    ("1:30", "0:07"), ("none", "3"), ("3", "none"),
]

PRELUDE = plans_run.SHOW + """
; The body's rule with % alone, for integers: the remainder by the divisor's
; magnitude, made nonnegative.
rule: func [a b /local r] [
    if any [not integer? a not integer? b zero? b] [return "-"]
    b: absolute b
    r: a % b
    if r < 0 [r: r + b]
    r
]
digits: "0123456789"
ga: gb: none
result: func [a b] [a // b]
set-to: func [a b /local x] [x: a // b x]
looped: func [a b /local x] [loop 3 [x: a // b] x]
chained: func [a b] [a // b + 1 * 2]
left-paren: func [a b] [(a + 0) // b]
index: func [a b] [pick digits a // b + 1]
cond: func [a b] [either a // b = 0 ["zero"] ["not zero"]]
if-cond: func [a b /local n] [n: 0 if a // b > 1 [n: 1] n]
all-cond: func [a b] [all [a // b >= 0 a // b < 3]]
globals: func [] [ga // gb]
literal: func [a] [a // 3]
negative-literal: func [a] [a // -3]
; A first call of each, so the calls of the table run their plans.
foreach f [result set-to looped chained left-paren index cond if-cond all-cond] [
    try [do reduce [get f 1 1]]
]
try [globals] try [literal 1] try [negative-literal 1]
"""


def table():
    lines = [PRELUDE]
    for a, b in PAIRS:
        lines.append("ga: %s gb: %s print [\"pair\" mold ga mold gb \"rule\" rule ga gb]" % (a, b))
        for f in ["result", "set-to", "looped", "chained", "left-paren", "index", "cond",
                  "if-cond", "all-cond"]:
            lines.append("show [%s %s %s]" % (f, a, b))
        lines.append("show [globals] show [literal %s] show [negative-literal %s]" % (a, a))
    return "\n".join(lines) + "\n"


# The words the bodies call and `//` rebound between calls.
REBOUND = PRELUDE + """
loop 3 [show [result -17 5] show [looped -17 5] show [index 23 10]]
saved: :absolute
absolute: func [v] [print "mine" either v < 0 [0 - v] [v]]
show [result -17 5] show [looped 17 -5] show [index 23 10]
absolute: :saved
show [result -17 5] show [looped 17 -5]
saved: :mod
mod: func [a b] [print ["my mod" a b] 1]
show [result -17 5] show [set-to 9 4] show [cond 10 5]
mod: :saved
show [result -17 5] show [set-to 9 4] show [cond 10 5]
saved: :modulo
modulo: func [a b] [print "my modulo" 0]
show [result -17 5] show [chained 9 4]
modulo: :saved
saved: :%
%: make op! func [a b] [print "my remainder" 2]
show [result -17 5]
%: :saved
saved: ://
//: make op! func [a b] [a * 100 + b]
show [result -17 5] show [looped 3 4] show [index 0 0] show [all-cond 0 0]
//: :saved
show [result -17 5] show [looped 3 4] show [index 23 10] show [all-cond 7 5]
"""

CASES = [("table", table()), ("rebound", REBOUND)]

ROUTE = """digits: "0123456789"
f: func [n /local x y] [repeat k n [x: k // 7 y: pick digits k // 10 + 1 if k // 3 = 0 [x: 0]] x]
print f 30
print f 30
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "quiet modulos", 3 * 30)


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
