#!/usr/bin/python3
"""`apply` of a function whose arguments are all normal fills the frame from
the function's call summary, not by walking its arguments cache; it gives
the same bytes with plans off, on, verified and on the general path
(ZUV_NO_FAST_PATHS=1, where every apply walks the cache).

The table applies functions of one to three arguments, with locals, typed
arguments, a return spec, refinements and none of those, to blocks shorter
and longer than the spec (a missing argument is none, an extra value is
never evaluated), blocks at an offset, arguments that are expressions,
words, calls, parens, operators after a literal, errors, throws and breaks
raised while the arguments are taken, a block the arguments change as they
are taken, a function that exits or returns, applies nested inside the
arguments and recursion through apply. The word and path forms, /all and
/safer, which keep the general walk, stand beside them.

The route check: a loop of applies of a plain function takes the summary's
way for each.

Usage: apply_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
one: func [x] [x]
two: func [a b] [reduce [a b]]
three: func [a b c] [reduce [a b c]]
typed: func [x [integer!] y [string! none!]] [reduce [x y]]
anything: func [x [any-type!]] [either value? 'x [x] ['no-value]]
stale: func [a /local t u] [if any [t u] [print "stale"] t: a u: t reduce [t u]]
counted: function [a b] [n: 0 foreach v reduce [a b] [if v [n: n + 1]] n]
returned: func ["Sums." a [integer!] "one" b "the other"] [a + b]
refined: func [a /r x] [reduce [a r x]]
leave: func [a] [if a = 1 [return 'early] if a = 2 [exit] a * 10]
fact: func [n] [either n < 2 [1] [n * apply :fact [n - 1]]]
w: 5
blk: copy [1 2 3]
; A block its own argument shortens as it is taken.
shrink: copy [(clear next shrink 7) 8 9]
maker: func [] [func [a b] [a - b]]
"""

CASES = [
    ("one argument", "", "apply :one [1]"),
    ("fewer values than arguments", "", "apply :three [1]"),
    ("no values", "", "apply :two []"),
    ("more values than arguments", "", "apply :one [1 print 'never]"),
    ("expressions", "", "apply :two [1 + 2 * 3 w - 1]"),
    ("words and calls", "", "apply :three [w length? blk first blk]"),
    ("a literal with a word after it", "", "apply :two [1 w]"),
    ("a paren and a block", "", "apply :two [(w * 2) [a b]]"),
    ("a get-word argument", "", "apply :one [:one]"),
    ("at an offset", "", "apply :two next [1 2 3]"),
    ("at the tail", "", "apply :two tail [1 2]"),
    ("typed, accepted", "", "apply :typed [1 \"s\"]"),
    ("typed, the missing one none", "", "apply :typed [1]"),
    ("typed, refused", "", "apply :typed [\"a\" \"s\"]"),
    ("typed, refused second", "", "apply :typed [1 2]"),
    ("any-type of an unset", "", "apply :anything [()]"),
    ("any-type of none", "", "apply :anything [none]"),
    ("locals none each call", "", "apply :stale [3]"),
    ("function's own locals", "", "apply :counted [1 none]"),
    ("a spec with texts", "", "apply :returned [2 3]"),
    ("refinements, the general walk", "", "apply :refined [1 true 2]"),
    ("apply/all", "", "apply/all :refined [1 true 2]"),
    ("apply/safer", "", "apply/safer :two [1 + 2 3]"),
    ("by word", "", "apply 'two [1 2]"),
    ("by path", "", "apply 'refined/r [1 2]"),
    ("an error in an argument", "", "apply :two [1 1 / 0]"),
    ("a throw in an argument", "", "catch [apply :two [throw 'out 2]]"),
    ("a break in an argument", "", "loop 2 [apply :two [1 break]]"),
    ("a return from the callee", "", "apply :leave [1]"),
    ("an exit from the callee", "", "apply :leave [2]"),
    ("the callee's own value", "", "apply :leave [3]"),
    ("apply inside an argument", "", "apply :two [apply :one [4] apply :three [5]]"),
    ("recursion through apply", "", "apply :fact [6]"),
    ("a block changed while taken", "", "apply :three shrink"),
    ("a function made on the spot", "", "apply maker [10 3]"),
    ("an error value as argument", "", "apply :one [make error! \"e\"]"),
]

ROUTE = """g: func [x] [x + 1]
f: func [n /local x] [loop n [x: apply :g [1]] x]
print f 40
print f 40
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "applied frames", 80)


if __name__ == "__main__":
    plans_run.main([("apply", plans_run.shown_cases(SETUP, CASES))], check=route,
                   modes=plans_run.WITH_GENERAL)
