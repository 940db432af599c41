#!/usr/bin/python3
"""while, until and loop whose blocks are written in the call run as the
plan's loop node, which runs their turns from the blocks' nested plans: the
same output and status with plans off, on, verified, built at the first
call, and with every fast path off.

Seeded random functions nest while, until and loop (and repeat and foreach
around or inside them) two or three deep. Their conditions and bodies hold
statements of every kind a plan has (set-words of literals and of lanes,
conditionals, calls of functions and natives, paths, parens, all and any,
several statements or none), and leave by break, continue, return, throw and
errors at turns picked at random; each function is shown (value, or the
error's id, where and near) on several calls so that its plan is built and
then taken. Fixed cases add what a random body does not reach: a body that
pokes its own block or its condition's mid-loop, a body that redefines while
or a word its blocks use and puts it back, the loop words holding another
native or a function between calls, an operator after the last block, a
count of another type, break in a condition, loops whose count or blocks
come from words.

Usage: loop_nodes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402


def condition(rng, c, n):
    """A while condition on counter c of n turns, of some statement kind."""
    return rng.choice([
        "%s < %d" % (c, n),
        "t: t + 0 %s < %d" % (c, n),
        "all [%s < %d t > -1000]" % (c, n),
        "any [%s < %d false]" % (c, n),
        "(%s + 1) <= %d" % (c, n),
        "lt %s %d" % (c, n),
        "either %s < %d [true] [false]" % (c, n),
        "b/1 + %s < (%d + 1)" % (c, n),
    ])


def loop_form(rng, depth, body):
    """One loop around body; depth names its counter."""
    n = rng.randrange(0, 7)
    c = "c%d" % depth
    forms = [
        "loop %d [%s]" % (n, body),
        "loop %s [%s]" % (rng.choice(["n", "n + 1", "b/2", "(n)"]), body),
        "%s: 0 while [%s] [%s: %s + 1 %s]" % (c, condition(rng, c, n), c, c, body),
        # Counted first: continue skips until's test, break ends both.
        "%s: 0 until [%s: %s + 1 if %s > %d [break] %s %s >= %d]" % (c, c, c, c, n, body, c, n),
        "%s: 0 while [%s] []  %s: %s" % (c, "%s: %s + 1 %s < %d" % (c, c, c, n), c, c),
        "repeat %s %d [%s]" % (c, n, body),
        "foreach %s [1 2] [%s]" % (c, body),
    ]
    return rng.choice(forms)


def leaf(rng):
    v = rng.randrange(1, 40)
    return rng.choice([
        "t: t + 1",
        "t: t + %d" % rng.randrange(1, 4),
        "t: add t 1",
        "t: t + twice 1",
        "b/1: b/1 + 1",
        "(t: t + 1)",
        "if t %% %d = 0 [break]" % rng.randrange(2, 7),
        "if odd? t [continue]",
        "either even? t [t: t + 1] [t: t + 2]",
        "if t > %d [return t * 10]" % v,
        "if t = %d [t: t / 0]" % v,
        "if t = %d [throw t + 1000]" % v,
        "if t = %d [t: 'word + 1]" % v,
        "if t = %d [break/return t + 500]" % v,
    ])


def body(rng, depth):
    parts = []
    for _ in range(rng.randrange(1, 4)):
        if depth < 3 and rng.random() < 0.45:
            parts.append(loop_form(rng, depth + 1, body(rng, depth + 1)))
        else:
            parts.append(leaf(rng))
    return " ".join(parts)


HEAD = plans_run.SHOW + """twice: func [x] [x * 2]
lt: func [a b] [a < b]
"""


def program(seed):
    rng = random.Random(seed)
    lines = [HEAD]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        loops = " ".join(loop_form(rng, 1, body(rng, 1)) for _ in range(rng.randrange(1, 3)))
        lines.append("%s: function [n] [t: n b: copy [1 2] %s reduce [t b]]" % (name, loops))
    for name in plans_run.call_order(rng, names):
        lines.append("show [catch [%s %d]]" % (name, rng.randrange(0, 4)))
    return "\n".join(lines) + "\n"


FIXED = HEAD + """
; The values of each loop: while's, until's and loop's of a body that ran,
; of one that did not, of break, of break/return.
v: function [n] [
    t: 0
    reduce [
        type? while [t < n] [t: t + 1]
        until [t: t + 1 t > (n * 2)]
        loop n [t: t + 1]
        loop 0 [t]
        loop -1 [t]
        loop n * 1.5 [t: t + 1]
        loop n [if t > 0 [break] t]
        type? while [t < 100] [t: t + 1 if t = 90 [break]]
        while [t < 200] [t: t + 1 if t = 150 [break/return t]]
        until [break/return 'out]
        loop 3 [continue]
        type? while [false] [1]
        until [true]
    ]
]
loop 3 [show [v 2]]
loop 3 [show [v 0]]
; A count of the wrong type, and an error in the count.
w: function [n] [loop n [1]]
loop 3 [show [w 2]]
show [w "x"]
show [w none]
wc: function [n] [loop n / 0 [1]]
loop 3 [show [wc 2]]
; break and continue in a condition are while's own error.
bc: function [n] [t: 0 while [t: t + 1 if t = n [break] t < 5] [t: t + 1] t]
loop 3 [show [bc 1]]
cc: function [n] [t: 0 while [t: t + 1 if t = n [continue] t < 5] [t: t + 1] t]
loop 3 [show [cc 1]]
; A condition of no value, of none, of an error.
un: function [n] [t: 0 while [if t > n [t: t + 1]] [t: t + 1] t]
loop 3 [show [un 2]]
ue: function [n] [t: 0 while [t < 3 / n] [t: t + 1] t]
loop 3 [show [ue 1]]
show [ue 0]
; A body that pokes its own block, and the condition's, mid-loop.
p: function [] [t: 0 while [t < 5] [t: t + 1 if t = 2 [poke pick body-of :p 4 3 9]] t]
loop 3 [show [p]]
poke pick body-of :p 4 3 5
loop 3 [show [p]]
g: function [] [
    t: 0
    loop 6 [t: t + 1 if t = 3 [append pick body-of :g 5 [t: t + 100]]]
    t
]
loop 3 [show [g]]
u: function [] [
    t: 0 k: 0
    until [t: t + 1 k: k + 1 if k = 2 [poke pick body-of :u 6 4 50] t > 200]
    t
]
loop 3 [show [u]]
; The loop words redefined by a turn, then given back; the running loop goes
; on as the native's.
keep-while: :while keep-until: :until keep-loop: :loop
r: function [] [
    t: 0
    while [t < 4] [
        t: t + 1
        if t = 2 [set 'while func [c b] [print ["my while" mold c] 'mine]]
        if t = 3 [set 'while :keep-while]
    ]
    t
]
loop 3 [show [r]]
s: function [] [
    t: 0
    loop 3 [t: t + 1 if t = 2 [set 'twice func [x] [x * 3]]]
    t: t + twice 1
    set 'twice func [x] [x * 2]
    t
]
loop 3 [show [s]]
; Between calls: the words holding the user's functions, another native, a
; value that is no function; then the natives back.
h: function [n] [t: 0 loop n [while [t < 9] [t: t + 2]] until [t: t + 1 t > 12] t]
loop 3 [show [h 2]]
while: func [c b] [print ["my while" mold c] none]
until: func [b] [print ["my until" mold b] none]
loop: func [n b] [print ["my loop" n] none]
show [h 2]
show [h 2]
while: :keep-while until: :keep-until loop: :keep-loop
show [h 2]
loop: :either
show [h 1]
loop: :keep-loop
while: 5
show [h 1]
while: :keep-while
loop 2 [show [h 2]]
; An operator after the last block, and a word that turns into one.
after: 1
o: function [] [t: 0 loop 2 [t: t + 1] after]
loop 3 [show [o]]
after: :+
loop 2 [show [o]]
after: 1
; Blocks and counts from words (the native's call), and a block written
; with a word after it.
x: function [n] [t: 0 c: [t < n] d: [t: t + 1] while c d k: 2 loop k d t]
loop 3 [show [x 3]]
; Recursion through a loop node.
d: function [n] [t: 0 i: 0 while [i < n] [i: i + 1 loop 2 [t: t + d n - 1]] t + 1]
loop 3 [show [d 4]]
; Traced: the native's path, the tracer hearing its turns.
seen: 0
tracer: func [event code offset value ref frame] [[call] seen: seen + 1]
show [do/trace [h 2] :tracer]
print seen > 0
"""


def cases(count, first):
    out = [("fixed", FIXED)]
    for seed in range(first, first + count):
        out.append(("seed %d" % seed, program(seed)))
    return out


def route(zuv):
    """A while, an until and a loop written in a function's body, started
    100 times a call, are run by the loop node, their turns from its nested
    plans: every start from the second call on, and each turn of them."""
    text = ("f: func [/local t i] [t: 0 repeat j 100 [i: 0 while [i < 3] [i: i + 1 t: t + i]"
            " until [t: t + 1 true] loop 2 [t: t + 1]] t]\nloop 3 [f]\n")
    failed = plans_run.counted_at_least(zuv, text, "loop nodes", 2 * 100 * 3)
    return failed + plans_run.counted_at_least(zuv, text, "loop node turns",
                                               2 * 100 * (4 + 3 + 1 + 2))


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route)
