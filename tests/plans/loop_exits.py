#!/usr/bin/python3
"""Exits out of loops nested in conditionals, catches, tries, do blocks and
calls give the same output and status with plans off, on, verified, built
at the first call, and with every fast path off.

A return whose function's frame lies past only loops' and natives' frames
(loops, conditionals, a loop in a conditional) lands there with no walk of
the frames, a conditional's branch of `return leaf` so with no frame of
its own either, a branch of `break` or `continue` alone lands on its loop's frame past
conditionals' frames with no frame of its own or the conditional's, and
forever written in the call is a loop node of its caller's
plan. Seeded random functions nest while, until, forever, loop, repeat,
foreach and forall one to three deep, each inside a random wrapper (if, either,
unless, case, switch, catch, attempt, do, all, a paren, a function that
does its block), and leave by return, exit, break, break/return, continue,
throw and errors at turns picked at random; some call themselves from a
turn, so that a return crosses a function's frame whose words must come
back. Each function is shown on several calls, its plan built and then
taken, and once under do/trace. Fixed cases add the rest: a return with no
function around it, from a handler's loop, through catch and try, through
more frames than the short way looks at, and forever redefined by the user
between calls of a function whose plan saw the native.

Usage: loop_exits.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loop_starts  # noqa: E402
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
run-in: func [b] [do b]
seen: 0
tracer: func [event code offset value ref frame] [[call return] seen: seen + 1]
"""

WRAPPERS = [
    "%s",
    "if t >= 0 [%s]",
    "either t < 0 [t: 0] [%s]",
    "unless t < 0 [%s]",
    "case [t < 0 [t: 0] true [%s]]",
    "switch/default t // 2 [0 [%s]] [%s]",
    "catch [%s]",
    "attempt [%s]",
    "do [%s]",
    "all [true (%s) true]",
    "run-in [%s]",
    "(%s)",
]


def wrap(rng, inner):
    return rng.choice(WRAPPERS).replace("%s", inner)


def loop_form(rng, depth, body):
    """One loop of loop_starts' random natives around body, in a wrapper."""
    return wrap(rng, loop_starts.loop_form(rng, depth, body))


def leaf(rng, name):
    v = rng.randrange(1, 30)
    return rng.choice([
        "t: t + 1",
        "t: t + %d" % rng.randrange(1, 4),
        "if t > %d [return t * 10]" % v,
        "either t > %d [return t] [t: t + 1]" % v,
        "if t = %d [exit]" % v,
        "if t %% %d = 0 [break]" % rng.randrange(2, 7),
        "if t > %d [break/return t]" % v,
        "if odd? t [continue]",
        "if t = %d [throw t + 1000]" % v,
        "if t = %d [t: t / 0]" % v,
        "if all [t = %d n > 0] [t: t + %s n - 1]" % (v, name),
    ])


def body(rng, depth, name):
    parts = []
    for _ in range(rng.randrange(1, 4)):
        if depth < 3 and rng.random() < 0.45:
            parts.append(loop_form(rng, depth + 1, body(rng, depth + 1, name)))
        else:
            parts.append(leaf(rng, name))
    return " ".join(parts)


def program(seed):
    rng = random.Random(seed)
    lines = [PRELUDE]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        loops = " ".join(loop_form(rng, 1, body(rng, 1, name)) for _ in range(rng.randrange(1, 3)))
        lines.append("%s: function [n] [t: n %s t]" % (name, loops))
    for name in plans_run.call_order(rng, names):
        lines.append("show [catch [%s %d]]" % (name, rng.randrange(0, 4)))
    name = rng.choice(names)
    lines.append("show [catch [do/trace [%s 2] :tracer]] print seen > 0" % name)
    lines.append("show [catch [%s 2]]" % name)
    # The same loops at top level, their exits landing on their frames there.
    lines.append("n: 2 t: 0 show [catch [%s t]]" % loop_form(rng, 1, body(rng, 1, name)))
    return "\n".join(lines) + "\n"


FIXED = PRELUDE + """
; A return with no function around it, from loops at the top level.
show [forever [return 1]]
show [loop 2 [if true [while [true] [return 2]]]]
; Through catch, try and do, whose frames the short way leaves to the walk.
g: func [n] [forever [catch [loop 3 [if n > 0 [return n]]]] 0]
loop 3 [show [g 2]]
h: func [n] [forever [attempt [loop 3 [either n > 0 [return n] [1 / 0]]] return -1]]
loop 3 [show [h 2] show [h 0]]
k: func [n] [forever [do [repeat i 3 [if i = n [return i]]]] 0]
loop 3 [show [k 2]]
; More frames between than the short way looks at.
deep: func [n] [
    loop 2 [if true [loop 2 [either true [loop 2 [unless false [loop 2 [
        if true [loop 2 [if n > 0 [return n * 100]]]]]]] []]]]
    0
]
loop 3 [show [deep 3]]
; A recursive function returning from loops under its own calls: its
; words must come back for the caller's turn.
r: function [n] [t: 0 loop 3 [if n > 0 [t: t + r n - 1] foreach v [1 2] [if v + n = 3 [return t + 100]]] t]
loop 3 [show [r 3]]
; A handler's loop returning from the handler.
o: make object! [x: 0 on-change*: func [w old new] [forever [if new > 1 [return none] break]]]
hf: func [] [repeat i 3 [o/x: i] o/x]
loop 3 [show [hf]]
; Returns of a leaf from conditionals that are no statement of the body: in
; parens, as operands, in a branch, in loops; each ends the function.
p1: func [] [x: (if true [return 1]) 2]
p2: func [a] [x: 1 + either a > 0 [return a] [0] x]
p3: func [a] [(loop 2 [if a > 0 [(either a > 1 [return 'big] [return 'small])]]) 'after]
p4: func [a] [t: 0 while [t < 5] [t: t + 1 unless t < a [return t]] t: t * 100]
p5: func [a] [foreach v [1 2 3] [either v = a [return reduce [v]] [if v > a [return [1 2]]]] 0]
p6: func [a] [repeat i 3 [all [i = a (if true [return i])]] 'none]
loop 3 [show [p1]]
foreach a [0 1 2] [loop 3 [show [p2 a] show [p3 a] show [p4 a] show [p5 a] show [p6 a]]]
; Breaks alone in branches: nested conditionals, parens, a function's body
; called from a loop (the break leaves through the function), no loop at
; all, and break redefined after the plan saw the native.
b1: func [a] [t: 0 loop 5 [t: t + 1 if t > 1 [either a > 0 [break] [if t > 3 [break]]]] t]
b2: func [a] [t: 0 while [t < 9] [t: t + 1 (unless t < a [break])] t]
b3: func [] [if true [break] 'after]
b4: func [a] [t: 0 loop 5 [t: t + 1 if t = a [b3]] t]
b5: func [a] [t: 0 repeat i 4 [t: t + i case [i = a [break] i > a [t: t * 2]]] t]
b6: func [a] [if a > 0 [break] a]
c1: func [a] [t: 0 u: 0 until [t: t + 1 either t < a [continue] [u: u + t] t > 4] u]
c2: func [a] [t: 0 u: 0 foreach v [1 2 3 4] [if v = a [(if true [continue])] u: u + v] u]
c3: func [] [if true [continue] 'after]
c4: func [a] [t: 0 loop 4 [t: t + 1 if t = a [c3] t: t + 10] t]
foreach a [0 1 2 4] [loop 3 [show [b1 a] show [b2 a] show [b4 a] show [b5 a] show [c1 a]
    show [c2 a] show [c4 a] show [b6 a]]]
keep-break: :break
break: func [] [print "my break" 'mine]
loop 2 [show [b1 1] show [b2 2]]
break: :keep-break
loop 2 [show [b1 1] show [b2 2]]
; Exits landing on the innermost frame: a loop's at the top level, whose
; held plans read the arguments' base, and a function's with nothing marked
; above it.
loop 2 [print mold do [x: 0 until [x: x - 1 if x < -3 [break] if x > -9 [continue] false] x]]
t: 0 loop 3 [loop 5 [t: t + 1 either t > 2 [break] [t: t + 1]] t: t + 10] print t
i1: func [a] [x: (either a > 0 [return a] [0]) 'after]
loop 3 [show [i1 1] show [i1 0]]
; forever redefined after the plan saw the native, then given back.
fv: function [n] [t: 0 forever [t: t + 1 if t > n [return t]]]
loop 3 [show [fv 3]]
keep-forever: :forever
forever: func [b] [print "my forever" 7]
show [fv 3]
show [fv 3]
forever: :loop
show [fv 3]
forever: :keep-forever
show [fv 3]
; Traced: the short ways are off, the values the same.
show [do/trace [g 2 deep 1 r 2] :tracer]
print seen > 0
"""


def cases(count, first):
    out = [("fixed", FIXED)]
    for seed in range(first, first + count):
        out.append(("seed %d" % seed, program(seed)))
    return out


def route(zuv):
    """A return from a forever in a conditional lands with no walk, the
    forever written in the call runs as its plan's loop node, and a branch
    of break or continue alone lands on the loop's frame with no frame
    marked."""
    text = ("f: func [n] [forever [if n > 0 [loop 2 [either n > 1 [return n] [return 0]]]]]\n"
            "loop 100 [f 1 f 2]\n")
    failed = plans_run.counted_at_least(zuv, text, "returns landed near", 200)
    text = "g: func [n /local t] [t: 0 forever [t: t + 1 if t > n [break]] t]\nloop 100 [g 2]\n"
    failed += plans_run.counted_at_least(zuv, text, "loop nodes", 95)
    failed += plans_run.counted_at_least(zuv, text, "breaks and continues landed near", 95)
    text = ("g: func [n /local t u] [t: 0 u: 0"
            " while [t < n] [t: t + 1 if t < 3 [continue] u: u + t] u]\nloop 100 [g 4]\n")
    return failed + plans_run.counted_at_least(zuv, text, "breaks and continues landed near", 195)


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route)
