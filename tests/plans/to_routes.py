#!/usr/bin/python3
"""Planned calls of `to` on two leaves, the commonest conversions between
numbers and characters among them (made with no frame), give the same bytes
whichever way they run: plans off, on and verified, and on the general path
(ZUV_NO_FAST_PATHS), where every call is the action's.

The table converts awkward values (integers and floats at the 32-bit limits
and past them, truncation toward zero, signed zeros, percents, characters
at the code point limits, and kinds these conversions leave to the action)
to each target, the datatype a word, the value a function's argument, a
global word or a literal, as a step, inside a loop and on an operator's
left; then with `to`, a datatype's word and the value's word rebound
between calls. Each result prints molded, or its error with its id, where
and near.

A table of chains of numbers as the value (`to integer! n / base`), awkward
values and divisors among them, each in a function, a loop and on an
operator's left.

The route checks: a planned loop of conversions takes the quiet way for every
call it makes, of leaves and of chains alike.

Usage: to_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

TARGETS = ["integer!", "float!", "char!", "percent!", "string!", "logic!", "time!"]
VALUES = [
    "0", "-1", "65", "2147483647", "-2147483648", "1114111", "1114112", "55296",
    "0.0", "-0.0", "2.9", "-2.9", "2147483647.0", "2147483647.9", "2147483648.0",
    "-2147483648.0", "-2147483648.9", "-2147483649.0", "1e300", "-1e300", "1e-300",
    "50%", "-0.5%", "#\"A\"", "#\"^@\"", "#\"\U0010FFFF\"", "#\"\u65e5\"",
    "\"12\"", "none", "1:30", "$2", "[1 2]", "true",
]


def table():
    lines = [plans_run.SHOW, "g: none"]
    for k, target in enumerate(TARGETS):
        lines.append("a%d: func [v] [to %s v]" % (k, target))
        lines.append("w%d: func [] [to %s g]" % (k, target))
        lines.append("l%d: func [v /local x] [loop 2 [x: to %s v] x]" % (k, target))
        # On an operator's left: the call's position after it is the operator's.
        lines.append("o%d: func [v] [(to %s v) = to %s v]" % (k, target, target))
        lines.append("p%d: func [v] [to %s v = v]" % (k, target))
    for k in range(len(TARGETS)):
        for f in "awlop":
            lines.append("loop 2 [try [%s%d 1]]" % (f, k))
    for v in VALUES:
        lines.append("g: %s" % v)
        for k, target in enumerate(TARGETS):
            lines.append("show [a%d %s] show [w%d] show [l%d %s]" % (k, v, k, k, v))
            lines.append("show [o%d %s] show [p%d %s]" % (k, v, k, v))
            lines.append("show [to %s %s]" % (target, v))
    return "\n".join(lines) + "\n"


# Each word the quiet way reads, rebound between calls of planned functions.
REBOUND = plans_run.SHOW + """
g: 7.5
f: func [v] [to integer! v]
h: func [] [to char! g]
loop 3 [show [f 2.5] show [h]]
saved: :to
to: func [t v] [rejoin ["mine " mold t " " mold v]]
show [f 2.5] show [h]
to: :saved
show [f 2.5] show [h]
integer!: string!
show [f 2.5]
integer!: type? 1
show [f 2.5]
g: 66
show [h]
g: "x"
show [h]
g: -1
show [h]
g: 67
show [h]
"""

# The value a chain of numbers (`to integer! n / base`), computed with
# nothing run before the conversion: chains that divide by zero, overflow,
# give floats past the 32-bit limits or call an operator are the action's,
# as are chains of values no chain computes quietly.
CHAIN_FORMS = [
    "to %s v / d", "to %s v + d", "to %s v * d", "to %s v - d // 2",
    "to %s (v - 1) / d", "to %s v / (d + 1)", "to %s v // d + 1", "to %s v ** d",
]
CHAIN_VALUES = [
    ("7", "2"), ("-7", "2"), ("7", "0"), ("0", "0"), ("2147483647", "1"),
    ("-2147483648", "-1"), ("1e300", "10"), ("2.5", "0.5"), ("-0.0", "3"),
    ("65", "1"), ("1114111", "1"), ("#\"A\"", "1"), ("50%", "2"), ("\"12\"", "2"),
    ("none", "1"), ("1:30", "2"),
]


def chains():
    lines = [plans_run.SHOW]
    for t, target in enumerate(["integer!", "float!", "char!", "string!"]):
        for k, form in enumerate(CHAIN_FORMS):
            body = form % target
            lines.append("c%d_%d: func [v d] [%s]" % (t, k, body))
            lines.append("r%d_%d: func [v d /local x] [loop 2 [x: %s] x]" % (t, k, body))
            lines.append("e%d_%d: func [v d] [(%s) = %s]" % (t, k, body, body))
            for v, d in CHAIN_VALUES:
                lines.append("show [c%d_%d %s %s] show [r%d_%d %s %s] show [e%d_%d %s %s]"
                             % (t, k, v, d, t, k, v, d, t, k, v, d))
    return "\n".join(lines) + "\n"


CASES = [("table", table()), ("rebound", REBOUND), ("chains", chains())]

ROUTE = """v: 2.5 c: 66
f: func [n /local x] [repeat k n [x: to integer! v x: to float! k x: to char! c x: to integer! #"a"] x]
print f 25
"""


# A chain of numbers as the value converted takes the quiet way too.
CHAIN_ROUTE = """b: 3
f: func [n /local x] [repeat k n [x: to integer! k / b x: to float! k + 1 x: to char! k * 2 + 64] x]
print f 25
"""


def route(zuv):
    return plans_run.counted_at_least(
        zuv, ROUTE, "quiet conversions", 90
    ) or plans_run.counted_at_least(zuv, CHAIN_ROUTE, "quiet conversions", 70)


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
