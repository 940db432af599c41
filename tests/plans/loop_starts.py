#!/usr/bin/python3
"""Loops started many times, one inside another, give the same output and
status with plans off, on, verified, built at the first call, and with every
fast path off.

An inner loop starts once per turn of the loop around it, so each start's
work (the call of the loop native with its literal blocks, the first turn
that finds each block's plan, the loop frame break and continue land on)
runs thousands of times in these programs. Seeded random functions nest
while, loop, repeat, foreach, until, forever and forall two or three deep,
their bodies leaving by break, continue, return, throw and errors at turns
picked at random; each function is shown (value, or the error's id, where
and near) on several calls so its plan is built and then taken. Fixed cases
add what a random body does not reach: the loop natives redefined by the
user between calls of a function whose plan saw the originals, a literal
block argument poked between starts, loops that start themselves again
through recursion, and the leaf arguments of foreach, repeat and forall
(called by the leaf natives' way) holding what that way must leave to the
general one.

Usage: loop_starts.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402


def loop_form(rng, depth, body):
    """One loop of a random native around body; depth names its counter."""
    n = rng.randrange(0, 5)
    c = "c%d" % depth
    forms = [
        "loop %d [%s]" % (n, body),
        "repeat %s %d [%s]" % (c, n, body),
        "foreach %s [%s] [%s]" % (c, " ".join(str(rng.randrange(9)) for _ in range(n)), body),
        "%s: 0 while [%s < %d] [%s: %s + 1 %s]" % (c, c, n, c, c, body),
        # Counted first: continue skips until's test, break ends both.
        "%s: 0 until [%s: %s + 1 if %s > %d [break] %s %s >= %d]" % (c, c, c, c, n, body, c, n),
        "%s: 0 forever [%s: %s + 1 if %s > %d [break] %s]" % (c, c, c, c, n, body),
        "s%d: copy [1 2 3] forall s%d [%s]" % (depth, depth, body),
    ]
    return rng.choice(forms)


def leaf(rng):
    v = rng.randrange(1, 40)
    return rng.choice([
        "t: t + 1",
        "t: t + %d" % rng.randrange(1, 4),
        "if t %% %d = 0 [break]" % rng.randrange(2, 7),
        "if odd? t [continue]",
        "if t > %d [return t * 10]" % v,
        "if t = %d [t: t / 0]" % v,
        "if t = %d [throw t + 1000]" % v,
        "if t = %d [t: 'word + 1]" % v,
    ])


def body(rng, depth):
    parts = []
    for _ in range(rng.randrange(1, 4)):
        if depth < 3 and rng.random() < 0.45:
            parts.append(loop_form(rng, depth + 1, body(rng, depth + 1)))
        else:
            parts.append(leaf(rng))
    return " ".join(parts)


def program(seed):
    rng = random.Random(seed)
    lines = [plans_run.SHOW]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        loops = " ".join(loop_form(rng, 1, body(rng, 1)) for _ in range(rng.randrange(1, 3)))
        lines.append("%s: function [n] [t: n %s t]" % (name, loops))
    for name in plans_run.call_order(rng, names):
        lines.append("show [catch [%s %d]]" % (name, rng.randrange(0, 4)))
    # The same loops at top level, their starts from the top block's plan.
    lines.append("t: 0 show [catch [%s t]]" % loop_form(rng, 1, body(rng, 1)))
    return "\n".join(lines) + "\n"


FIXED = plans_run.SHOW + """
g: function [n] [
    t: 0
    loop n [while [t < 50] [t: t + 1 if odd? t [continue] repeat k 2 [t: t + k]] t: t + 1]
    foreach v [1 2 3] [loop v [t: t + v]]
    t
]
loop 3 [show [g 3]]
; The natives redefined after g's plan saw them, then given back.
keep-while: :while keep-loop: :loop keep-foreach: :foreach keep-repeat: :repeat
while: func [c b] [print ["my while" mold c] none]
loop: func [n b] [print ["my loop" n] none]
foreach: func ['w s b] [print ["my foreach" w mold s] none]
repeat: func ['w n b] [print ["my repeat" w n] none]
show [g 2]
show [g 2]
while: :keep-while loop: :keep-loop foreach: :keep-foreach repeat: :keep-repeat
show [g 3]
; A native of another kind in the word.
loop: :either
show [g 1]
loop: :keep-loop
show [g 2]
; A literal block argument poked between starts.
h: function [] [t: 0 loop 3 [while [t < 4] [t: t + 1]] t]
loop 3 [show [h]]
poke body-of :h 5 [while [t < 9] [t: t + 2]]
loop 3 [show [h]]
poke body-of :h 5 bind [while [t < 9] [t: t + 2]] first body-of :h
loop 3 [show [h]]
code: pick body-of :h 5
poke code 2 bind [t < 7] first pick code 3
loop 3 [show [h]]
; Loops that start themselves again from a turn.
d: function [n] [t: 0 i: 0 while [i < n] [i: i + 1 loop 2 [t: t + d n - 1]] t + 1]
loop 3 [show [d 4]]
e: function [n] [t: 0 repeat k n [foreach v [1 2] [if v = n [return k + 100] t: t + e n - 1]] t]
loop 3 [show [e 3]]
; Errors near the loops' starts and from their blocks.
p: function [n] [t: 0 loop n [while [t < 3] [t: t + 1] t: t + 'w] t]
loop 3 [show [p 2]]
q: function [n] [t: 0 loop n [while [t: t + 1 t < 5 / (3 - t)] [t: t + 1]] t]
loop 3 [show [q 2]]
r: function [n] [t: 0 loop n [while [t < 3] [t: t + 1 break] continue] t]
loop 3 [show [r 2]]
; Quoted natives of leaf arguments (foreach, repeat, forall) whose words come
; to hold what the call must not take as it stands: a function (called), no
; value, a value of a type refused, words given as a block.
ser: [1 2 3] cnt: 2
qf: function [] [t: 0 foreach v ser [t: t + v] repeat k cnt [t: t + k] t]
loop 3 [show [qf]]
ser: "abc" loop 2 [show [qf]]
ser: #[a: 1 b: 2] loop 2 [show [qf]]
ser: func [] [[10 20]] loop 2 [show [qf]]
ser: 5 loop 2 [show [qf]]
unset 'ser loop 2 [show [qf]]
ser: [4 5] cnt: 2.5 loop 2 [show [qf]]
cnt: func [] [3] loop 2 [show [qf]]
cnt: "x" loop 2 [show [qf]]
cnt: 1 ser: [1 2 3 4]
qb: function [] [t: [] foreach [a b] ser [append t b * 10 + a] t]
loop 3 [show [qb]]
ser: [1 2 3] loop 2 [show [qb]]
seen: 0
tracer: func [event code offset value ref frame] [[call] seen: seen + 1]
show [do/trace [qf] :tracer]
print seen
; The word after the call turns into an operator.
after: 1
qa: function [] [t: 0 repeat k cnt [t: t + k] after]
loop 3 [show [qa]]
after: :+ loop 2 [show [qa]]
after: 1
"""


def cases(count, first):
    out = [("fixed", FIXED)]
    for seed in range(first, first + count):
        out.append(("seed %d" % seed, program(seed)))
    return out


def route(zuv):
    """An inner while started 300 times from a function runs its condition
    and body from their held plans after each start's first turn: at least
    the inner loops' turns past their first (its blocks given in words, so
    that the native runs it; written in the call, the plan's loop node runs
    the loops, every turn from its nested plans). Loops of quoted words and
    leaf arguments are called by their leaf way."""
    text = ("f: func [/local t i c b] [t: 0 c: [i < 3] b: [i: i + 1 t: t + i]"
            " loop 100 [i: 0 while c b] t]\nloop 3 [f]\n")
    failed = plans_run.counted_at_least(zuv, text, "loop turns", 3 * 100 * 4)
    text = ("f: func [/local t i] [t: 0 loop 100 [i: 0 while [i < 3] [i: i + 1 t: t + i]] t]\n"
            "loop 3 [f]\n")
    failed += plans_run.counted_at_least(zuv, text, "loop node turns", 2 * 100 * 8)
    # foreach, repeat and forall of leaf arguments are called by the leaf
    # natives' way: three calls a turn (their bodies given in words; written
    # in the call, the plan's loop node runs them).
    text = ("b: [1 2] f: func [/local t e r a] [e: [t: t + v] r: [t: t + k] a: [t: t + 1]"
            " t: 0 loop 100 [foreach v b e repeat k 2 r forall b a] t]\nloop 3 [f]\n")
    return failed + plans_run.counted_at_least(zuv, text, "quoted leaf calls", 2 * 100 * 3)


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route)
