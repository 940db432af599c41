#!/usr/bin/python3
"""Planned calls of functions read at run time give the same output and
status with plans off, on, verified, built at the first call (eager), and on
the general path (ZUV_NO_FAST_PATHS=1).

A plan calls a function an argument or a local holds, or a global word
holds, while the word holds one of the call summary it was built with, any
such function, and leaves any other value to the interpreter; get-words are
read in the plan whatever they hold. These programs rebind the held words
between calls and inside the loops that call them: to functions of the same
summary (other bodies, bodies of one leaf, bodies that return, exit or
raise, library functions, the caller itself), of the same arity with typed
arguments, locals or refinements, of other arities, to natives, operators
and values that are no function. Every error prints its id, where and near.

The table of fixed cases comes first; then seeded random programs.

Usage: held_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import re
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)

# Functions of one argument of any type and no locals: the summary most held
# calls are built with, so that a rebinding to any of them keeps the plan.
SAME = [
    "func [x] [x + 1]",
    "func [x] [x * 3]",
    "func [x] [x]",
    "func [x] [reduce [x x]]",
    "func [x] [if x = 2 [return 'two] x]",
    "func [x] [either x > 3 [exit] [x - 1]]",
    "func [x] [x + \"s\"]",
    "func [x] [first x]",
    "func [x] [gf x]",
    ":second",
]

# The same arity with another summary, other arities, and no functions.
OTHER = [
    "func [x [integer!]] [x - 1]",
    "function [x] [y: x * 10 y]",
    "func [x /twice] [either twice [x * 2] [x]]",
    "func [] [7]",
    "func [a b] [a * b]",
    ":negate",
    ":to-integer",
    ":none?",
    ":+",
    "5",
    "none",
    "'w",
    "\"str\"",
]

CALLEES = SAME + OTHER

# Statements of a loop body calling the held f, or reading get-words.
BODIES = [
    "x: f 1 append/only out :x",
    "append/only out f 2",
    "append/only out (f 3)",
    "x: f f 1 append/only out :x",
    "append/only out f 1 + 1",
    "x: f 1 + 10 append/only out :x",
    "if f 1 [append out 'yes]",
    "append/only out reduce [f 4]",
    "append/only out apply :f [6]",
    "append out type? :f",
    "x: :k + 1 append out x",
    "x: :f append/only out x 5",
    "append out type? :u",
    "f: pick fns 1 + (k // length? fns) k: k + 1",
    "f: :gf",
    "gf: pick fns 1 + (k // length? fns) k: k + 2",
    "append/only out gf 3",
    "x: gf 2 append/only out :x",
]


# The top level's statements: calls of the functions above, each a few
# times so that their plans are built, and rebindings of what they call.
CALLS = [
    "loop 3 [show [by-arg pick fns {i} {n}]]",
    "loop 3 [show [by-local {i} {n}]]",
    "loop 3 [show [whole pick fns {i}]]",
    "loop 2 [show [each pick fns {i} [1 2 3 4]]]",
    "change at fns {i} {callee}",
    "gf: {callee}",
    "show [by-arg {callee} 2]",
    # Every callee in turn, once the plans are built.
    "loop 2 [foreach g fns [show [by-arg :g 2] show [whole :g] show [each :g [1 5]]]]",
    "loop 2 [repeat i length? fns [show [by-local i 2]]]",
]


def literal(f):
    return "(%s)" % f if f.startswith(":") else f


def body(r):
    return " ".join(r.choice(BODIES) for _ in range(r.randint(1, 4)))


def callee(r):
    # Mostly functions of the summary the plans are built with.
    return r.choice(SAME if r.random() < 0.7 else CALLEES)


def source(r):
    """A seeded program: callers of held functions, then calls of them as the
    functions they hold are rebound."""
    fns = [callee(r) for _ in range(r.randint(2, 5))]
    lines = [SHOW, "gf: %s" % r.choice(SAME),
             "fns: reduce [%s]" % " ".join(literal(f) for f in fns),
             "by-arg: func [f n /local x out k u] [out: copy [] k: 0 "
             "loop n [%s] out]" % body(r),
             "by-local: function [i n] [out: copy [] k: i u: none "
             "f: pick fns i loop n [%s] out]" % body(r),
             "whole: func [f /local x out k u] [out: copy [] k: 0 %s out]" % body(r),
             "each: func [f b /local out] [out: copy [] foreach v b [append/only out f v] out]"]
    for _ in range(r.randint(6, 14)):
        lines.append(r.choice(CALLS).format(i=r.randint(1, len(fns)), n=r.randint(1, 3),
                                            callee=literal(callee(r))))
    return "\n".join(lines) + "\n"


# Fixed cases, each run a few times so that plans are built: (name, source).
TABLE = [
    ("same summary across calls",
     "gf: func [x] [x * 7]\n"
     "t: func [f /local x] [x: f 1 x: f x + 1 reduce [x f 10]]\n"
     "foreach g reduce [%s] [loop 3 [show [t :g]]]" % " ".join(literal(f) for f in SAME)),
    ("other summaries across calls",
     "t: func [f /local x] [x: f 1 reduce [x f 10]]\n"
     "foreach g reduce [func [x] [x] %s func [x] [x * 2]] [loop 3 [show [t :g]]]"
     % " ".join(literal(f) for f in OTHER)),
    ("rebound inside the loop",
     "t: func [n /local f x out] [out: copy [] f: func [a] [a] loop n [x: f 1 append out x "
     "f: either odd? length? out [func [a] [a + 10]] [func [a] [a * 100]]] out]\n"
     "loop 3 [show [t 5]]"),
    ("rebound to another arity and back inside the loop",
     "t: func [/local f x out] [out: copy [] f: func [a] [a] repeat i 6 [x: f 1 2 "
     "append/only out x f: either odd? i [func [a b] [a - b]] [func [a] [a + 1]]] out]\n"
     "loop 3 [show [t]]"),
    ("held caller of itself",
     "rec: func [f n] [either n = 0 [0] [1 + f :f n - 1]]\n"
     "other: func [f n] [n * 100]\n"
     "loop 3 [show [rec :rec 5] show [rec :other 5] show [rec :rec 0]]"),
    ("global word rebound",
     "g: func [x] [x + 1]\n"
     "t: func [n /local out] [out: copy [] loop n [append out g 1 "
     "g: either 2 = g 1 [func [x] [x * 5]] [func [x] [x + 1]]] out]\n"
     "loop 3 [show [t 4]]\n"
     "g: func [x [integer!]] [x] show [t 2] g: :negate show [t 2] g: 'w show [t 2]\n"
     "g: func [a b] [a] show [t 2] g: func [x] [x + 1] loop 3 [show [t 2]]"),
    ("errors raised by the held function, near shown",
     "t: func [f /local y x] [y: 1 x: f y y: x + 1 y]\n"
     "foreach g reduce [func [a] [a] func [a] [a + \"x\"] func [a] [first a] func [a] [exit] "
     "func [a] [a]] [loop 3 [show [t :g]]]"),
    ("argument checks of a function of another typeset",
     "t: func [f] [f \"s\"]\n"
     "foreach g reduce [func [a] [a] func [a [string!]] [a] func [a [integer!]] [a] "
     "func [a] [a]] [loop 3 [show [t :g]]]"),
    ("get-words of every kind of value",
     "gw: 5\n"
     "t: func [a /local x u] [unset 'u reduce [type? :a type? :u :gw :gw + 1 type? :t "
     "type? :append type? :+ x: :a type? :x]]\n"
     "foreach v reduce [1 \"s\" :negate func [] [1] :+ none [b] 'w] [loop 3 [show [t :v]]]"),
    ("get-word of a word with no value",
     "t: func [/local x] [x: :no-value-anywhere x]\n"
     "loop 3 [show [t]]\n"
     "k: func [a] [[:a]] blk: k 1\n"
     "loop 3 [show [do blk]]"),
    ("get-words as operands and arguments",
     "t: func [a b] [reduce [:a + :b :a * 2 apply :add [:a :b] max :a :b (:a)]]\n"
     "loop 3 [show [t 3 4]] show [t \"s\" 4] loop 2 [show [t 1.5 2]]"),
    ("held calls in a foreach and in parens",
     "t: func [f b /local out] [out: copy [] foreach v b [append out (f v) + (f v)] out]\n"
     "foreach g reduce [func [x] [x] func [x] [x * x] :negate func [x] [x] 3] "
     "[loop 3 [show [t :g [1 2 3]]]]"),
    ("get-word before a word rebound to an operator",
     "plus: func [a] [a * 100]\n"
     "t: func [a /local x] [x: :a plus 1 x]\n"
     "loop 3 [show [t 5]] plus: :+ loop 2 [show [t 5]] plus: func [a] [a] show [t 5]"),
    ("library functions in place of a user function",
     "u: func [f v /local x] [x: f v x]\n"
     "foreach g reduce [func [v] [v] :to-integer :to-word :to-integer] "
     "[foreach v [\"12\" \"abc\" \"a b\" 1.5] [show [u :g v]]]"),
    ("held library function",
     "t: func [f b] [reduce [f b f next b]]\n"
     "foreach g reduce [:first :second :last func [x] [x] :length?] "
     "[loop 3 [show [t :g [1 2 3]]]]"),
]


# Programs whose held and rebound calls and get-words must all stay in the
# plan: every callee called once first (a function's first call makes its
# arguments cache, which the plan's guard reads), then each given to the
# planned calls in turn. ZUV_PLAN_COUNTS=1 then shows no call or get-word
# fallback.
ROUTES = [
    ("held and rebound calls",
     "g: func [x] [x + 1] g2: func [x] [x * 2] g3: func [x] [reduce [x]]\n"
     "g 1 g2 1 g3 1\n"
     "r: func [f n /local out] [out: copy [] loop n [append out f 1 append out g 1 "
     "append out :f = :g append/only out (f 2)] out]\n"
     "e: func [f b /local out] [out: copy [] foreach v b [append/only out f v] out]\n"
     "loop 2 [foreach h reduce [:g :g2 :g3] [print mold r :h 2 print mold e :h [1 2]]]\n"
     "g: :g2 print mold r :g3 2 g: :g3 print mold r :g 2\n"),
    ("get-words",
     "a: 1 t: func [x /local y] [y: :x reduce [:y :a :x + :a apply :add [:x :a]]]\n"
     "loop 4 [print mold t 5]\n"),
]


def routes(zuv):
    """The number of ROUTES programs whose held calls or get-words left the
    plan."""
    failed = 0
    for name, source in ROUTES:
        status, errors = plans_run.run_counted(zuv, source)
        line = [t for t in errors if t.startswith("plans: fallbacks")]
        # Kind names hold blanks ("field call", "refined call"): each is
        # the text before its count.
        kinds = re.findall(r"\s*(\D+?) \d+", line[0][len("plans: fallbacks"):]) if line else []
        left = [k for k in kinds if k in ("call", "get-word")]
        if status != 0 or not line or left:
            failed += 1
            print("ROUTE LEFT: %s: status %d, %s\n%s" % (name, status, line, source))
    return failed


def programs(count, first):
    return [(name.replace(" ", "_").replace(",", "").replace("/", "_"),
             SHOW + "\n" + source + "\n") for name, source in TABLE] + \
        [("held%d" % s, source(random.Random(s)))
         for s in range(first, first + count)]


if __name__ == "__main__":
    # Five modes a program: 20 keep the test inside its time on a loaded
    # machine.
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 20
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first), check=routes, modes=MODES)
