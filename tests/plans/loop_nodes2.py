#!/usr/bin/python3
"""repeat, foreach and forall whose body is written in the call run as the
plan's loop node, which takes the word and the count or series as a quoted
native's call takes them and runs the native's turns over the body's nested
plan: the same output and status with plans off, on, verified, built at the
first call, and with every fast path off.

Seeded random functions nest repeat, foreach (one word or a block of words,
over blocks, strings and maps) and forall two or three deep, with while and
loop among them; their bodies hold statements of every kind a plan has and
leave by break, continue, return, throw, break/return and errors at turns
picked at random, some changing the series they step over. Each function is
shown (its value and its loop words after the loops, or the error's id,
where and near) on several calls so that its plan is built and then taken.
Fixed cases add what a random body does not reach: the loops' values, counts
and series of other types, a word that is no word, a body that pokes its own
block mid-loop, the loop words and a word the body calls redefined mid-loop
and between calls, an operator after the body, a body from a word,
recursion, tracing.

Usage: loop_nodes2.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import loop_nodes  # noqa: E402
import plans_run  # noqa: E402


def loop_form(rng, depth, body):
    """One loop around body; depth names its word."""
    n = rng.randrange(0, 6)
    c = "c%d" % depth
    forms = [
        "repeat %s %d [%s]" % (c, n, body),
        "repeat %s %s [%s]" % (c, rng.choice(["n", "n + 1", "b/2", "(n)", "2.5"]), body),
        "foreach %s b [%s]" % (c, body),
        "foreach %s [1 2 3] [%s]" % (c, body),
        "foreach [%s d%d] [1 2 3] [t: t + any [d%d 0] %s]" % (c, depth, depth, body),
        "foreach %s \"ab\" [t: t + 1 %s]" % (c, body),
        "foreach [%s d%d] m [t: t + d%d %s]" % (c, depth, depth, body),
        "%s: copy [1 2 3] forall %s [t: t + %s/1 %s]" % (c, c, c, body),
        "forall b [%s]" % body,
        "loop %d [%s]" % (n, body),
    ]
    return rng.choice(forms)


def leaf(rng):
    return rng.choice([
        loop_nodes.leaf(rng),
        loop_nodes.leaf(rng),
        "if 6 > length? head b [append b 1]",
        "if t > 9 [clear b]",
        "b: next b",
        "if t = %d [c1: 'x]" % rng.randrange(1, 20),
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
    lines = [loop_nodes.HEAD]
    names = []
    for f in range(rng.randrange(2, 4)):
        name = "f%d" % f
        names.append(name)
        loops = " ".join(loop_form(rng, 1, body(rng, 1)) for _ in range(rng.randrange(1, 3)))
        lines.append("%s: function [n] [t: n b: copy [1 2] m: make map! [a 1 b 2] c1: 0 %s"
                     " reduce [t head b c1]]" % (name, loops))
    for name in plans_run.call_order(rng, names):
        lines.append("show [catch [%s %d]]" % (name, rng.randrange(0, 4)))
    return "\n".join(lines) + "\n"


FIXED = loop_nodes.HEAD + """
; The values of each loop and its word afterwards: a body that ran, one that
; did not, break, break/return, continue.
v: function [n] [
    t: 0 s: copy [1 2 3] k: 'before
    reduce [
        repeat k n [t: t + k] k
        repeat k 0 [t] k
        repeat k -2 [t]
        repeat k n * 1.5 [t: t + 1] k
        repeat k 3 [if k = 2 [break] k] k
        repeat k 3 [if k = 2 [break/return 'out] k]
        repeat k 3 [continue]
        foreach e s [t: t + e] e
        foreach e [] [t]
        foreach [e f] [1 2 3] [reduce [e f]] f
        foreach e s [if e = 2 [break/return e * 10]]
        foreach c "xyz" [c]
        foreach [w x] make map! [a 1 b 2] [reduce [w x]]
        forall s [t: t + s/1] s
        forall s [if s/1 = 2 [break]] s
        forall s [if s/1 = 3 [break/return index? s]]
        forall s [continue]
        t
    ]
]
loop 3 [show [v 2]]
loop 2 [show [v 0]]
; Counts and series of other types, words that are no words.
w: function [n] [repeat k n [k]]
loop 3 [show [w 2]]
show [w "x"]
show [w none]
show [w 2.9]
x: function [s] [t: 0 foreach e s [t: t + 1] t]
loop 3 [show [x [1 2]]]
show [x 5]
show [x none]
show [x #{0102}]
show [x 'a/b/c]
y: function [s] [forall s [s/1] s]
loop 3 [show [y [1 2]]]
show [y 5]
show [y "ab"]
z: function [] [t: 0 foreach [a 5] [1 2] [t: t + 1] t]
loop 3 [show [z]]
zm: function [] [foreach k make map! [a 1] [k]]
loop 3 [show [zm]]
zs: function [] [s: [1 2 3] forall s [s: 5] s]
loop 2 [show [zs]]
zn: function [] [s: [1 2 3] forall s [s: [4 5 6]] s]
loop 2 [show [zn]]
; Series changed under the loop: grown, cleared, the word set elsewhere.
g: function [] [s: copy [1 2 3] t: 0 foreach e s [t: t + e if t < 10 [append s 1]] reduce [t s]]
loop 3 [show [g]]
h: function [] [s: copy [1 2 3 4] t: 0 forall s [t: t + 1 if t = 2 [clear s]] reduce [t s]]
loop 3 [show [h]]
r: function [] [t: 0 repeat k 3 [t: t + k k: 10] reduce [t k]]
loop 3 [show [r]]
; A body that pokes its own block mid-loop.
p: function [] [t: 0 repeat k 5 [t: t + 1 if k = 2 [poke pick body-of :p 6 4 9]] t]
loop 3 [show [p]]
poke pick body-of :p 6 4 1
loop 3 [show [p]]
; The loop words redefined by a turn, then given back; the running loop goes
; on as the native's.
keep-repeat: :repeat keep-foreach: :foreach keep-forall: :forall
q: function [] [
    t: 0
    foreach e [1 2 3 4] [
        t: t + e
        if e = 2 [set 'foreach func ['w s b] [print ["my foreach" mold s] 'mine]]
        if e = 3 [set 'foreach :keep-foreach]
        if e = 3 [set 'twice func [x] [x * 3]]
    ]
    t: t + twice 1
    set 'twice func [x] [x * 2]
    t
]
loop 3 [show [q]]
; Between calls: the words holding the user's functions, another native, a
; value that is no function; then the natives back.
u: function [n] [t: 0 s: copy [1 2] repeat k n [foreach e s [t: t + e]] forall s [t: t + 1] t]
loop 3 [show [u 2]]
repeat: func ['w n b] [print ["my repeat" n] none]
foreach: func ['w s b] [print ["my foreach" mold s] none]
forall: func ['w b] [print ["my forall" w] none]
show [u 2]
show [u 2]
repeat: :keep-repeat foreach: :keep-foreach forall: :keep-forall
show [u 2]
repeat: :either
show [u 1]
repeat: :keep-repeat
foreach: 5
show [u 1]
foreach: :keep-foreach
loop 2 [show [u 2]]
; An operator after the body, and a word that turns into one.
after: 1
o: function [] [t: 0 repeat k 2 [t: t + k] after]
loop 3 [show [o]]
after: :+
loop 2 [show [o]]
after: 1
; A body and words from words (the native's call).
bw: function [n] [t: 0 d: [t: t + k] repeat k n d ws: [a b] foreach :ws [1 2 3 4] [t: t + a] t]
loop 3 [show [bw 3]]
; Recursion through a loop node.
d: function [n] [t: 0 repeat k n [foreach e [1 2] [t: t + d n - 1]] t + 1]
loop 3 [show [d 3]]
; Errors inside: where and near are the native's.
e: function [s] [foreach x s [x + 'a]]
loop 3 [show [e [1 2]]]
; Traced: the native's path, the tracer hearing its turns.
seen: 0
tracer: func [event code offset value ref frame] [[call] seen: seen + 1]
show [do/trace [u 2] :tracer]
print seen > 0
"""


def cases(count, first):
    out = [("fixed", FIXED)]
    for seed in range(first, first + count):
        out.append(("seed %d" % seed, program(seed)))
    return out


def route(zuv):
    """A repeat, a foreach and a forall written in a function's body,
    started 100 times a call, are run by the loop node, their turns from its
    nested plans: every start from the second call on, and each turn."""
    text = ("f: func [/local t s] [t: 0 loop 100 [repeat k 3 [t: t + k] foreach e [1 2] [t: t + e]"
            " s: [1 2 3 4] forall s [t: t + 1]] t]\nloop 3 [f]\n")
    failed = plans_run.counted_at_least(zuv, text, "loop nodes", 2 * 100 * 3)
    return failed + plans_run.counted_at_least(zuv, text, "loop node turns",
                                               2 * 100 * (3 + 2 + 4))


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=route)
