#!/usr/bin/python3
"""Paths with paren elements (b/(i + 1), m/(k), o/(w): 5, g/(r - 1)/:c) give
the same bytes whichever way they run: plans off, on and verified, and on
the general path (ZUV_NO_FAST_PATHS).

A planned function reads and sets such a path in place while each paren
gives its value with nothing run (a leaf, a chain of numbers, a pick of two
leaves, a path read in place: sums/(o/region)); anything else is the walk's, which runs the parens itself. The
table runs each form over every kind of container and index, so each error
a short way could answer differently is met (an index outside, a field
missing, a word on a block, a get-word, a paren or a function given by the
paren, a division by zero and an overflow inside it, a container of another
type). The orders table has parens that print or set what the path reads,
so a paren run twice, or before the head or the set-path's value, shows; the
rewritten table changes a path's paren cell, its paren's contents and the
path's length between turns of a planned loop, and a paren's contents from
the set-path's own value.

The route check: a planned loop of reads and sets through quiet parens
takes them in place (the plans' "paren paths" count) and leaves its plan
for none of them.

Usage: paren_paths.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# a holds a word: a get-word :a given by a paren is no key b (the walk takes
# the get-word as it stands), nor a word on a block.
SETUP = plans_run.SHOW + """
a: 'b
the-o: make object! [a: 10 b: 20]
watched: make object! [a: 1 b: 2 on-change*: func [w o n] [print ["changed" w n]]]
f1: func [v] [v + 1]
"""

# Forms over c, a container, and i, an index, both the function's own.
FORMS = [
    "x: c/(i)",
    "x: c/(i + 0)",
    "x: c/(i - 1 + 1)",
    "x: c/(2 * i - i)",
    "c/(i): 0 x: c",
    "c/(i + 0): [7] x: c",
    "w/c/(i): 'v x: w/c/(i)",
    "x: w/c/(i)",
    "x: c/(i)/1",
    "x: c/1/(i)",
    "x: c/(i)/(i)",
    "x: c/:i/(i)",
    "x: c/(i) + 1",
    "x: 1 + c/(i)",
    "x: c/(i) = c/(i)",
    "x: reduce [c/(i) c/(i + 0)]",
    "x: c/(pick q 1)",
    "x: c/(i / 0)",
    "x: c/(i + 2147483647)",
    "x: c/(i * 1.5)",
    "x: 0 repeat k 3 [x: c/(k)]",
    "x: copy [] foreach k [1 a 2] [append/only x c/(k)]",
    # a paren of a path: its read in place gives the element
    "x: c/(h/k)",
    "c/(h/k): 0 x: c",
    "x: c/(h/k)/1",
    "x: c/(q/1) + c/(h/k)",
    "x: c/(w/c)",
    "x: c/(c/1)",
]
CONTAINERS = [
    "[1 2.5 [3 4] #[a: 5] none]", "next [1 2 3]", "tail [1 2]", '"abc"', "#{0102}",
    "make vector! [1 2 3]", "make map! [a: 1 b: [2] A: 3]", "the-o", "watched",
    "make object! [a: func [] [7] b: 2]", "none", "3x4", "1.2.3", "29-Feb-2024",
]
INDICES = ["0", "1", "2", "3", "-1", "99", "1.5", "none", "'a", "'b", "'A", "'self", "'z",
           '"a"', "to-get-word 'a", "to-paren [1]", "true", ":f1", "to-lit-word 'a"]


def table():
    lines = [SETUP]
    for f, form in enumerate(FORMS):
        lines.append("t%d: func [c i /local w x q h] [w: make object! [c: none] w/c: c "
                     "q: [1 2] h: make object! [k: none] h/k: :i %s mold/flat :x]" % (f, form))
    for c in CONTAINERS:
        for i in INDICES:
            for f in range(len(FORMS)):
                # Three calls: the plan is built on the second.
                lines.append("loop 3 [show [t%d %s %s]]" % (f, c, i))
    lines.append("print mold/flat the-o print mold/flat watched")
    return "\n".join(lines) + "\n"


# Parens that run something a program sees, in the order the walk runs
# them: after the head word and the elements before them, after a
# set-path's value; each once. Last, a word after a quiet path that holds
# an operator by the time the plan runs.
ORDERS = SETUP + """
n: 0
b: [1 2 3 4]
g: [[1 2] [3 4]]
o1: func [/local x] [x: b/(n: n + 1) reduce [x n]]
o2: func [/local x] [x: b/(print "p" 2) x]
o3: func [/local x] [x: g/(print "r" 1)/(print "c" 2) x]
o4: func [] [b/(print "at" 1): (print "value" 9) b]
o5: func [/local x] [x: g/1/(g: [[5 6] [7 8]] 2) reduce [x g]]
o6: func [/local x] [x: b/(b: [9 8 7] 1) reduce [x b]]
o7: func [/local x] [x: nothing/(print "never" 1) x]
o8: func [/local x] [x: b/(f1 1) x]
o9: func [/local x] [x: b/(1 / 0) x]
o10: func [/local x] [x: b/(append b 5 length? b) x]
o11: func [/local j] [j: 1 b/(j: j + 1): j b]
o12: func [/local x] [x: the-o/(print "field" 'a) x]
o13: func [] [watched/(print "handler" 'a): 5 watched/a]
o14: func [/local y] [y: b/(1) zz 5 y]
zz: :+
; the field the paren's path reads holds a function by its third round
hold: make object! [a: 2]
o15: func [/local x] [x: b/(hold/a) x]
foreach f [o1 o2 o3 o4 o5 o6 o7 o8 o9 o10 o11 o12 o13 o14 o14 o14 o15 o15 o15] [
    ; o14's plan is built with zz no operator: its second round finds one.
    if f = 'o14 [zz: either :zz [none] [:+]]
    if f = 'o15 [hold/a: either 2 = :hold/a [3] [func [] [print "called" 4]]]
    loop 3 [show reduce [f]]
    g: [[1 2] [3 4]]
    b: [1 2 3 4]
]
print n
"""

# A path whose paren cell, whose paren's contents or whose length change
# between turns of a planned loop (the path's cells change without the
# plan's stamp; a paren's contents do not).
REWRITTEN = SETUP + """
r1: func [c /local x out body p] [
    out: copy []
    body: copy/deep [x: c/(i) append out x poke p 2 either odd? k [to paren! [j]] [to paren! [i]]]
    p: second body
    i: 1 j: 2
    repeat k 4 body
    out
]
r2: func [c /local x out body p] [
    out: copy []
    body: copy/deep [x: c/(1) append out x poke pick p 2 1 k + 1]
    p: second body
    repeat k 3 body
    out
]
r3: func [c /local x out body p] [
    out: copy []
    body: copy/deep [x: c/(1) append/only out x append p 1]
    p: second body
    repeat k 2 body
    out
]
r4: func [c /local out body p] [
    out: copy []
    body: copy/deep [c/(1): k append/only out copy c poke p 2 to paren! reduce [k]]
    p: first body
    repeat k 3 body
    out
]
r5: func [c /local out body q j] [
    out: copy []
    j: 3
    body: copy/deep [c/(k): (poke q 1 'j k) append/only out copy c poke q 1 'k]
    q: pick first body 2
    repeat k 3 body
    out
]
loop 3 [show [r1 [10 20 30]]]
loop 3 [show [r2 [10 20 30 40]]]
loop 3 [show [r3 [[1 2] [3 4]]]]
loop 3 [show [r3 [1 2]]]
loop 3 [show [r4 [0 0 0 0]]]
loop 3 [show [r5 [0 0 0 0]]]
"""

# Reads and sets through quiet parens in a planned loop: each in place.
ROUTE = """b: [1 2 3 4 5 6 7 8 9 10]
m: make map! [tx: 5 date: 1]
o: make object! [tx: 5 date: 2]
p: make object! [key: 'tx]
g: [[1 2 3] [4 5 6] [7 8 9]]
f: func [i k w r c /local x] [
    loop 10 [
        x: b/(i + 1)
        x: m/(k)
        x: o/(w)
        x: g/(r - 1)/:c
        b/(i + 1): 50
        o/(w): 7
        m/(k): 9
        x: m/(p/key)
        m/(p/key): x + 1
        x: b/(o/date)
    ]
    x
]
loop 5 [f 3 'tx 'tx 3 2]
"""


def routes(zuv):
    # Four calls planned, ten turns each, ten paths a turn.
    failed = plans_run.counted_at_least(zuv, ROUTE, "paren paths", 4 * 10 * 10)
    status, count = plans_run.fallbacks(zuv, ROUTE, "paren path")
    if status != 0 or count != 0:
        failed += 1
        print("ROUTE LEFT: status %d, %d paren path fallbacks\n%s" % (status, count, ROUTE))
    return failed


if __name__ == "__main__":
    plans_run.main([("table", table()), ("orders", ORDERS), ("rewritten", REWRITTEN)],
                   check=routes, modes=plans_run.WITH_GENERAL)
