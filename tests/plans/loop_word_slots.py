#!/usr/bin/python3
"""foreach of one word over a block and repeat, the word a local of a running
function, store each element or count in the word's frame slot found once
for the loop: the same output and status with plans off, on, verified, built
at the first call, and with every fast path off (where each step sets the
word through its context).

Seeded random functions loop (foreach over blocks, parens and paths, whole
or from a later head, and repeat) with bodies that change the series under the loop (append,
remove, clear, insert), set the loop word or the series word, call the same
function again (its frame moves to a new place and back), call another
function whose foreach has a word of the same name, catch an error raised
inside such a call, and leave by break, continue, return, throw and errors.
Each function is shown (value, or the error's id, where and near) on several
calls. Fixed cases hold what a random body does not reach: words of an
object, of the global context and of a function no longer running, blocks of
words, strings and maps (the general way), a block holding unset, a frame
grown by a nested call.

Usage: foreach_slots.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402


def series(rng):
    """A series expression for the loop to walk."""
    return rng.choice([
        "b",
        "next b",
        "skip b 3",
        "tail b",
        "[]",
        "[1 2 3]",
        "quote (4 5 6)",
        "to path! [7 8]",
        "reduce [1 'w \"s\" [9] none 2.5]",
        "at b -2",
    ])


def statement(rng, depth):
    k = rng.randrange(1, 6)
    stmts = [
        "t: t + either integer? v [v] [1]",
        "t: t + 1",
        "v: %d" % k,
        "if t > %d [break]" % (k * 4),
        "if odd? t [continue]",
        "if t > %d [return t * 10]" % (k * 6),
        "if t = %d [throw t + 1000]" % k,
        "if t = %d [t: t / 0]" % (k + 1),
        "if t = %d [break/return t + 500]" % (k + 2),
        "if (length? b) < 12 [append b t]",
        "if t = %d [remove b]" % k,
        "if t = %d [clear skip b 2]" % (k + 3),
        "if all [t = %d (length? b) < 12] [insert b 0]" % k,
        "if t = %d [b: [100 200]]" % k,
        "t: t + other 2",
        "t: t + caught",
        "if n > 0 [t: t + SELF n - 1]",
        "t: t + length? mold v",
    ]
    if depth < 2 and rng.random() < 0.3:
        stmts.append(loop(rng, depth + 1))
    return rng.choice(stmts)


def loop(rng, depth):
    if rng.random() < 0.3:
        return "repeat v %d [%s]" % (rng.randrange(0, 5), body(rng, depth))
    return "foreach v %s [%s]" % (series(rng), body(rng, depth))


def body(rng, depth):
    return " ".join(statement(rng, depth) for _ in range(rng.randrange(1, 4)))


HEAD = plans_run.SHOW + """
other: function [n] [t: 0 foreach v [1 2 3] [t: t + v * n] repeat v 2 [t: t + v] t]
caught: function [] [either error? try [foreach v [1 0] [10 / v]] [1] [0]]
"""


def program(seed):
    rng = random.Random(seed)
    lines = [HEAD]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        loops = " ".join(loop(rng, 1).replace("SELF", name) for _ in range(rng.randrange(1, 3)))
        lines.append("%s: function [n] [t: 0 v: 'none b: copy [1 2 3 4 5] %s reduce [t v b]]"
                     % (name, loops))
    for name in plans_run.call_order(rng, names):
        lines.append("show [catch [%s %d]]" % (name, rng.randrange(0, 3)))
    return "\n".join(lines) + "\n"


FIXED = HEAD + """
; The word after the loop holds the last element; a loop that ran no turn
; leaves it alone.
w: function [b] [v: 'before foreach v b [] v]
loop 3 [show [w [1 2 3]] show [w []] show [w tail [1 2]]]
rw: function [n] [v: 'before repeat v n [] v]
loop 3 [show [rw 3] show [rw 0] show [rw -1]]
; A word of an object, of the global context, of a function no longer running.
o: make object! [v: 0 m: func [b] [foreach v b [] v] r: func [] [repeat v 2 [] v]]
loop 3 [show [o/m [4 5]] show [o/r]]
gv: 0
g: func [b] [foreach gv b [] repeat gv 3 [] gv]
loop 3 [show [g [6 7]] show [gv]]
kept: none
k: function [] [kept: [foreach v [1 2] [v] repeat v 2 [v]] 1]
k
loop 2 [show [do kept]]
; repeat's word set by the body: the count goes on from its own cell.
rs: function [] [r: copy [] repeat v 4 [append r v v: 10] reduce [r v]]
loop 3 [show [rs]]
rr: function [n] [t: 0 repeat v 3 [if n > 0 [try [rr n - 1 1 / 0] t: t + rr n - 1] t: t + v] t]
loop 3 [show [rr 3]]
; Words in a block, strings and maps: each step through the word's context.
m: function [] [t: copy [] foreach [a c] [1 2 3 4] [append t c] foreach v "ab" [append t v]
    foreach [x y] #[p: 1 q: 2] [append t y] t]
loop 3 [show [m]]
; An unset element, a block of one word.
u: function [] [r: copy [] foreach v reduce [1 ()] [append r type? get/any 'v] r]
loop 3 [show [u]]
u1: function [] [t: 0 foreach [v] [1 2 3] [t: t + v] t]
loop 3 [show [u1]]
; A recursive call inside the body with an error caught past it: the frame
; goes back before the next element is stored.
deep: function [n] [
    t: 0
    foreach v [1 2 3] [
        if n > 0 [try [deep n - 1 1 / 0] t: t + deep n - 1]
        t: t + v
    ]
    t
]
loop 3 [show [deep 3]]
; The word set by the body and read after it.
s: function [] [r: copy [] foreach v [1 2 3] [v: v * 10 append r v] reduce [r v]]
loop 3 [show [s]]
; The body's block from a word, and an operator after the loop.
bw: function [] [t: 0 d: [t: t + v] foreach v [1 2 3] d t]
loop 3 [show [bw]]
op: function [] [t: 0 (foreach v [1 2] [t: t + v]) + 1]
loop 3 [show [op]]
"""


def cases(count, first):
    out = [("fixed", FIXED)]
    for seed in range(first, first + count):
        out.append(("seed %d" % seed, program(seed)))
    return out


def route(zuv):
    """foreach over a block and repeat with a local word, started 100 times a
    call: every loop takes the slot's way, planned or not (the outer
    repeat's word is global: it is set through its context)."""
    text = ("f: func [/local t v k] [t: 0 repeat j 100 [foreach v [1 2 3] [t: t + v]"
            " repeat k 2 [t: t + k]] t]\nloop 3 [f]\n")
    return plans_run.counted_at_least(zuv, text, "loop word slots", 3 * 2 * 100)


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route)
