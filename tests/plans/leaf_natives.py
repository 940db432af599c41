#!/usr/bin/python3
"""Natives and actions called from planned code with leaf arguments (a
function's own words, other words, literals) give the same bytes whichever
way they run: plans off, on and verified, and on the general path
(ZUV_NO_FAST_PATHS), where each call is the interpreter's.

The table calls each native on every value of a set (blocks, strings, a
map, numbers, none, a word, a char, a function held by a word), so that
arguments of the types each refuses meet the call; each call stands as a
statement, as a set-word's value and in a loop's body, its arguments read
from the frame, from global words and as literals. Around them: errors
raised inside the native (a conversion that fails, a block run that
raises), refinements, the call's word rebound between calls (to another
native of the same arguments, to a function, to a plain value), an
argument word that comes to hold a function or nothing, an operator
appearing after a leaf argument, a native that turns tracing on, and
traced runs of planned calls. Each result prints molded, or its error
with its id, where and near.

The route check: a planned loop of such calls makes them by their short
way (the plans' count of leaf native calls), and a call whose word was
rebound, or whose argument is refused, does not.

Usage: leaf_natives.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Values the arguments take, each as a global's definition.
VALUES = [
    "[1 2 3]", "\"abc\"", "#[a: 1 b: 2]", "5", "none", "'w", "2.5", "#\"c\"", ":print",
    "next [x y z]", "[]",
]
# Those a call may change: each call takes a copy.
CHANGED = {0, 1, 2, 9, 10}

# (native, arguments, the literal given as the last argument where one is)
NATIVES = [
    ("length?", 1, None), ("copy", 1, None), ("head?", 1, None), ("tail?", 1, None),
    ("index?", 1, None), ("type?", 1, None), ("not", 1, None), ("reverse", 1, None),
    ("even?", 1, None), ("odd?", 1, None), ("back", 1, None), ("next", 1, None),
    ("negate", 1, None), ("zero?", 1, None), ("form", 1, None), ("mold", 1, None),
    ("unique", 1, None), ("complement", 1, None), ("reduce", 1, None), ("do", 1, None),
    ("find", 2, "2"), ("select", 2, "'a"), ("append", 2, "9"), ("insert", 2, "\"q\""),
    ("skip", 2, "1"), ("at", 2, "2"), ("to", 2, "\"7\""), ("same?", 2, "5"),
    ("max", 2, "4"), ("union", 2, "[3 4]"), ("change", 2, "#\"z\""), ("put", 3, "0"),
]


def native_table():
    lines = [plans_run.SHOW]
    for i, v in enumerate(VALUES):
        lines.append("v%d: %s" % (i, v))
    for k, (name, count, lit) in enumerate(NATIVES):
        params = " ".join("a%d" % j for j in range(count))
        globals_ = " ".join("g%d" % j for j in range(count))
        # Arguments from the frame, from globals, the last one a literal,
        # and the call as a set-word's value inside a loop.
        lines.append("f%d: func [%s] [%s %s]" % (k, params, name, params))
        lines.append("h%d: func [] [%s %s]" % (k, name, globals_))
        if lit is not None:
            first = " ".join("a%d" % j for j in range(count - 1))
            lines.append("l%d: func [%s] [%s %s %s]" % (k, first, name, first, lit))
        lines.append("s%d: func [%s /local x] [loop 2 [x: %s %s] x]" % (k, params, name, params))
    # Each planned before the table runs: every call below runs its plan.
    for k, (name, count, lit) in enumerate(NATIVES):
        args = " ".join(["copy [1 2]"] * count)
        lines.append("loop 2 [try [f%d %s] try [s%d %s]]" % (k, args, k, args))
        lines.append("g0: g1: g2: copy [1 2] loop 2 [try [h%d]]" % k)
        if lit is not None:
            lines.append("loop 2 [try [l%d %s]]" % (k, " ".join(["copy [1 2]"] * (count - 1))))
    for k, (name, count, lit) in enumerate(NATIVES):
        for i in range(len(VALUES)):
            # Copies, so that one call's change does not reach the next.
            # Get-words: a word holding print passes it as it stands.
            arg = "copy/deep v%d" % i if i in CHANGED else ":v%d" % i
            args = " ".join([arg] + [":v%d" % ((i + j) % len(VALUES)) for j in range(1, count)])
            lines.append("show [f%d %s]" % (k, args))
            lines.append("show [s%d %s]" % (k, args))
            lines.append("g0: %s g1: :v%d g2: :v%d show [h%d]"
                         % (arg, (i + 1) % len(VALUES), (i + 2) % len(VALUES), k))
            if lit is not None:
                lines.append("show [l%d %s]" % (k, " ".join([arg] * (count - 1))))
    return "\n".join(lines) + "\n"


# Errors inside natives, refinements, words rebound and arguments changed
# between planned calls, an operator after a leaf argument, tracing.
AROUND = plans_run.SHOW + r"""
len: :length?
m: func [a] [len a]
n: func [a /local x] [x: len a x]
loop 2 [m [1] n [1]]
show [m [1 2]] show [n "abc"]
len: :index?
show [m next [1 2]] show [n next "abc"]
len: func [x] [99]
show [m [1 2]] show [n "abc"]
len: 5
show [m [1 2]] show [n "abc"]
len: :length?
show [m [1 2 3]] show [m 5] show [n none]
b: [1 2]
k: func [] [length? b]
loop 2 [k]
b: :print show [k]
unset 'b show [k]
b: "xy" show [k]

conv: func [t v] [to t v]
loop 2 [conv integer! "1"]
show [conv integer! "12"] show [conv integer! "x"] show [conv integer! none]
show [conv block! "a b"] show [conv none "1"]
ap: func [s v] [append s v]
loop 2 [ap copy [] 1]
show [ap 5 4] show [ap copy "ab" #"c"] show [ap none 1]
rf: func [s v] [find/last s v]
rp: func [s] [copy/part s 2]
loop 2 [rf [1 2 1] 1 rp [1 2 3]]
show [rf [1 2 1 2] 2] show [rf 5 1] show [rp "abcd"] show [rp 5]

q: none
w: func [a b] [append a b q 1]
loop 2 [w copy [] 1]
show [w copy [] 1]
q: :+
show [w copy [] 1]
q: none
show [w copy [] 1]

ran: copy []
dx: func [b] [do b]
loop 2 [dx [1]]
show [dx [append ran 1 length? ran]] show [dx [1 + none]] show [dx [return 3]]

events: func [event code offset value ref frame] [
    [call return error]
    print [event either any-function? :value [mold type? :value] [mold/flat :value] mold ref]
]
tr: func [s v] [x: length? s y: find s v z: append s v index? y]
loop 2 [tr copy [1 2] 2]
show [do/trace [tr copy [1 2 3] 2] :events]
show [do/trace [tr 5 2] :events]
show [do/trace [ap none 1] :events]
on: func [s] [trace true x: length? s trace false x]
loop 2 [try [do/trace [on [1]] :events]]
show [do/trace [on [1 2]] :events]
"""

CASES = [("natives", native_table()), ("around", AROUND)]

# A planned loop of leaf calls, f planned by the calls before: each of the
# two calls more makes every call (7, 50 times) by the short way.
ROUTE = """b: [1 2 3] s: "abc" m: #[a: 1]
f: func [x /local y] [repeat k 50 [y: length? b y: find b 2 y: select m 'a y: index? s
    y: type? x y: skip b 1 y: copy s]]
loop 3 [f 1]
"""
ROUTE_MORE = "f 1\nf 2\n"
# Planned calls that must not take it: an argument refused, a word rebound
# since the plan was built. The calls more are run from the top level,
# whose statements no plan runs, beside the same error raised there (the
# error's making runs library code, which takes the short way).
ROUTE_NOT = """b: [1 2 3] len: :length?
f: func [x] [repeat k 50 [length? x]]
g: func [] [repeat k 50 [len b]]
f b f b g g
len: :index?
"""
ROUTE_NOT_MORE = "error? try [f 5]\nerror? try [f 5]\ng\ng\n"
ROUTE_NOT_ALONE = "error? try [length? 5]\nerror? try [length? 5]\n"


def route(zuv):
    failed = 0
    for source, more, alone, wanted in ((ROUTE, ROUTE_MORE, "", 7 * 50 * 2),
                                        (ROUTE_NOT, ROUTE_NOT_MORE, ROUTE_NOT_ALONE, 0)):
        status, before = plans_run.counted(zuv, source + alone, "leaf native calls")
        status_more, after = plans_run.counted(zuv, source + more, "leaf native calls")
        if status != 0 or status_more != 0 or after - before != wanted:
            failed += 1
            print("ROUTE: status %d/%d, %d leaf native calls, not %d\n%s%s"
                  % (status, status_more, after - before, wanted, source, more))
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
