#!/usr/bin/python3
"""The branch switch picks gives the same bytes however it runs: plans off,
on and verified, and on the general path (ZUV_NO_FAST_PATHS), where every
branch is run. Elsewhere a branch of one literal that stands for itself
gives that literal with nothing run.

The table switches to branches of one literal of every kind (numbers,
text, a block, a char, money, a date), to branches that only look like
one (a word, a paren, a path, a get-word, two values, an empty block, a
block whose head was moved on, or past its end) and to branches that
break, continue, return, throw or raise, each shown from the top level and
from a planned function, and the same branches as the default, which runs as
a case's block does. Then the text a branch gives is changed in place
(the branch's own text, as its run would give), a branch is poked between
calls from a literal to a word and back, a switch's value is used by the
expression around it and that expression raises (near and where), switch
runs traced, and switch is the user's own for a while.

The route check: a planned loop switching to literal branches gives each
with nothing run.

Usage: switch_branches.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
w: 'add t: "text" k: 7 obj: context [v: 5]
moved: next [9 8]
empty-moved: next [9]
last-cell: skip [1 2 3] 2
past: skip copy [1 2 3] 2
remove/part head past 3
"""

# (name, what switch is given). Each runs as `switch <value> <cases>`.
BRANCHES = [
    ("integer", "w [add [1] sub [2]]"),
    ("float", "w [add [1.5]]"),
    ("text", "w [add [\"sum\"]]"),
    ("block", "w [add [[a b]]]"),
    ("char", "w [add [#\"x\"]]"),
    ("money", "w [add [$2.50]]"),
    ("date", "w [add [1-Jan-2024]]"),
    ("integer key", "2 [1 [\"one\"] 2 [\"two\"]]"),
    ("text key (scanned)", "t [\"text\" [10]]"),
    ("a later case", "'halt [push [1] pop [2] halt [13]]"),
    ("no case", "'none-of-these [add [1]]"),
    ("a word", "w [add [k]]"),
    ("a word of an object", "w [add [obj/v]]"),
    ("a get-word", "w [add [:k]]"),
    ("a paren", "w [add [(k + 1)]]"),
    ("an operation", "w [add [k * 2]]"),
    ("two values", "w [add [1 2]]"),
    ("empty", "w [add []]"),
    ("head moved on", "w reduce ['add moved]"),
    ("head moved to the end", "w reduce ['add empty-moved]"),
    ("head at the last cell", "w reduce ['add last-cell]"),
    ("head past the end", "w reduce ['add past]"),
    ("raises", "w [add [1 / 0]]"),
]


def default_of(given):
    """The branch a BRANCHES row's `add` selects, as a default's text: the
    first block after `add`, or the word reduce puts there ("" for rows with
    another value or word)."""
    if given.startswith("w reduce ['add "):
        return given[len("w reduce ['add "):-1]
    if not given.startswith("w [add ["):
        return ""
    depth = 0
    for i, c in enumerate(given[len("w [add "):]):
        depth += {"[": 1, "]": -1}.get(c, 0)
        if depth == 0:
            return given[len("w [add "):len("w [add ") + i + 1]
    return ""


def cases():
    shown = [(name, "", "switch %s" % given) for name, given in BRANCHES]
    shown += [
        ("caught throw", "", "catch [switch w [add [throw 7]] 8]"),
        ("break from a loop", "", "loop 3 [switch w [add [break]]]"),
        ("continue in a loop", "", "n: 0 loop 3 [n: n + 1 switch w [add [continue]]] n"),
        ("return from a function", "ret: func [] [switch w [add [return 5]] 6]", "ret"),
        ("value used after", "", "1 + switch w [add [2]]"),
        ("value refused after", "", "1 + switch w [add [\"two\"]]"),
        ("raise after the branch", "", "add switch w [add [\"a\"]] 1"),
        ("default kept", "", "switch/default 'x [add [1]] [2]"),
        # The default runs as a found branch does, in the switch's frame.
        ("default of a literal", "", "switch/default 'x [add [1]] [\"two\"]"),
        ("default of a word", "", "switch/default 'x [add [1]] [w]"),
        ("default of steps", "", "switch/default 'x [add [1]] [k: 2 k + any [none k]]"),
        ("default empty", "", "switch/default 'x [add [1]] []"),
        ("default throws", "", "catch [switch/default 'x [add [1]] [throw 7] 8]"),
        ("default breaks", "", "loop 3 [switch/default 'x [add [1]] [break]]"),
        ("default continues", "",
         "n: 0 loop 3 [n: n + 1 switch/default 'x [add [1]] [continue] n: 0] n"),
        ("default returns", "retd: func [] [switch/default 'x [add [1]] [return 5] 6]", "retd"),
        ("default raises", "", "switch/default 'x [add [1]] [1 / 0]"),
        ("default raises in a function", "rd: func [v] [switch/default v [a [1]] [v + 1]]",
         "rd 'b"),
        ("default's value used after", "", "1 + switch/default 'x [add [1]] [2]"),
        ("default's value refused after", "", "1 + switch/default 'x [add [1]] [\"2\"]"),
        ("default changes the cases", "dc: copy [add [1]]",
         "switch/default 'x dc [append dc [x [9]] 3]"),
        ("default of a char", "", "switch/default #\"q\" [#\"*\" [1] #\"?\" [2]] [#\"q\"]"),
    ]
    # The default is run as a taken case's block: every kind of branch again,
    # and every way out of it.
    shown += [("default: " + name, "", "switch/default 'none-of-these [add [0]] "
               + default_of(given)) for name, given in BRANCHES if default_of(given)]
    shown += [
        ("default: caught throw", "", "catch [switch/default w [sub [1]] [throw 7] 8]"),
        ("default: break", "", "loop 3 [switch/default w [sub [1]] [break]]"),
        ("default: continue", "",
         "n: 0 loop 3 [n: n + 1 switch/default w [sub [1]] [continue] n: n + 10] n"),
        ("default: return", "ret: func [] [switch/default w [sub [1]] [return 5] 6]", "ret"),
        ("default: raises", "", "switch/default w [sub [1]] [k / 0]"),
        ("default: value refused after", "", "1 + switch/default w [sub [1]] [\"two\"]"),
        ("default: none, as no case", "", "switch/default w [sub [1]] [none]"),
        ("default: sets a word", "", "switch/default w [sub [1]] [k: k + 1] k"),
    ]
    return plans_run.shown_cases(SETUP, shown)


# Changes around the branch between runs, from a planned function and the
# top level.
CHANGED = plans_run.SHOW + """
w: 'add k: 7
cases: [add [1] sub ["s"]]
pick-it: func [v] [switch v cases]
loop 3 [show [pick-it 'add]]
poke cases/2 1 'k
loop 3 [show [pick-it 'add]]
poke cases/2 1 to paren! [k + 1]
loop 3 [show [pick-it 'add]]
poke cases/2 1 3
loop 3 [show [pick-it 'add]]
append cases/2 4
loop 3 [show [pick-it 'add]]
remove cases/2
loop 3 [show [pick-it 'add]]
; The text a branch gives is the branch's own: changed through it, the
; branch shows the change.
s: pick-it 'sub
append s "!"
print mold cases
s: switch 'sub cases
append s "?"
print mold cases
loop 3 [append pick-it 'sub "."]
print mold cases
; A branch poked by the loop that runs it.
r: copy []
repeat i 6 [append r pick-it 'add if i = 3 [poke cases/2 1 'i]]
print mold r
; Traced, the branch's run shows.
tracer: func [event code offset value ref frame] [[enter exit] print [event mold/flat :value]]
print mold do/trace [switch 'add [add [1]]] :tracer
print mold do/trace [pick-it 'sub] :tracer
print mold do/trace [switch/default 'none [add [1]] [k: 2 k]] :tracer
print mold do/trace [switch/default 'x [add [1]] [2]] :tracer
print mold do/trace [switch/default 'x [add [1]] [k + 1]] :tracer
; The user's own switch for a while.
saved: :switch
switch: func [v c] ["mine"]
loop 3 [show [pick-it 'add]]
switch: :saved
loop 3 [show [pick-it 'add]]
"""

ROUTE = """f: func [n /local x] [repeat k n [x: switch k // 3 [0 [10] 1 [11] 2 ["twelve"]]] x]
print f 30
print f 30
g: func [n /local x] [repeat k n [x: switch/default k // 3 [0 [10] 1 [11]] ["twelve"]] x]
print g 30
print g 30
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "literal branches", 4 * 30)


if __name__ == "__main__":
    plans_run.main([("table", cases()), ("changed", CHANGED)], check=route,
                   modes=plans_run.WITH_GENERAL)
