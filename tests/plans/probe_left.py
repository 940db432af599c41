#!/usr/bin/python3
"""any, all and case take a block an expression at a time and may stop
after any of them. A plan built while a word after an expression held no
operator leaves the check for one there to the next statement's read; a
walk that stops before that statement must make the check itself: once the
word holds an operator again, the expression goes on through it, as the
interpreter's path reads it. Each case below is planned (three calls) while
`+` or `=` holds an integer, then run with the operator put back; every mode
(plans off, on and verified, every fast path off) must give the same bytes.

Usage: probe_left.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# (name, the function's spec and body): a and b are 5 and 3, n none.
CASES = [
    ("any literal", "[a b] [any [a + b]]"),
    ("any second", "[a b] [any [none a + b]]"),
    ("any framed", "[a b] [any [print 'x a + b]]"),
    ("any variable block", "[a b] [blk: [a + b] bind blk 'a any blk]"),
    ("all stops", "[a b /local n] [all [n + b]]"),
    ("all last", "[a b] [all [a b + a]]"),
    ("case condition", "[a b] [case [a + b [1] true [2]]]"),
    ("case branch", "[a b] [case [true [a] + b]]"),
    ("any call", "[a b] [any [absolute a + b]]"),
    ("any in a loop", "[a b] [loop 2 [x: any [a + b]] x]"),
    ("any comparison", "[a b] [any [a = 5]]"),
]

SETUP = plans_run.SHOW + """
plus: get '+ equal: get '=
"""


def program():
    lines = [SETUP]
    for i, (name, fn) in enumerate(CASES):
        op = "=" if "=" in fn.split("] [", 1)[1] else "+"
        saved = "equal" if op == "=" else "plus"
        lines.append("; %s" % name)
        lines.append("f%d: func %s" % (i, fn))
        lines.append("show [f%d 5 3]" % i)
        lines.append("set '%s 7" % op)
        lines.append("loop 3 [show [f%d 5 3]]" % i)
        lines.append("set '%s :%s" % (op, saved))
        lines.append("loop 2 [show [f%d 5 3]]" % i)
    return "\n".join(lines) + "\n"


plans_run.main([("probe_left", program())], modes=plans_run.WITH_GENERAL)
