#!/usr/bin/python3
"""Loops whose body, or while's condition, changes while the loop runs give
the same output and status with plans off, on, verified, built at the first
call, and with every fast path off.

A loop finds its body's plan once and runs each later turn from it, so each
case changes that body between two turns in a way the held plan must notice:
the body grown, poked, cut or cleared by its own turn, bound to another
object on each turn (a stale plan would read the other's words), its plan's
entry taken through collections, tracing switched on and off between turns,
and the loop run again by a recursive call while a turn of it is in
progress (each call reads its own frame). Every loop native runs each case,
in a function (words read in its frame, the body a fresh copy each call) and
at top level.

Usage: loop_turns.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# (name, the loop run over body b, what the body ends with). t counts the
# turns, s is what the changes show in; each loop runs sixty turns or so.
LOOPS = [
    ("loop", "loop 60 b", ""),
    ("repeat", "repeat k 60 b", ""),
    ("foreach", "foreach v big b", ""),
    ("forall", "forall sr b", ""),
    ("while", "while [t < 60] b", ""),
    ("until", "until b", " t >= 60"),
    ("forever", "forever b", " if t >= 60 [break]"),
    ("remove-each", "r: length? remove-each v copy big b", " odd? t"),
]

# (name, what turn 20 or later does to the body). The body is
# "t: t + 1 s: s + 1 if ... [change]" and its ending.
CHANGES = [
    ("grown", "if t = 20 [insert skip b 8 [s: s + 100]]"),
    ("grown each turn", "if t > 20 [insert skip b 8 [s: s + 1]]"),
    ("poked", "if t = 20 [poke b 8 10]"),
    ("poked back and forth", "if t >= 20 [poke b 8 either odd? t [3] [5]]"),
    ("cut", "if t = 20 [remove/part skip b 4 4]"),
    ("changed", "if t = 20 [change skip b 4 [s: s * 2]]"),
    ("rebound", "if t >= 20 [bind b either odd? t [one] [two]]"),
    ("collected", "if t % 10 = 0 [loop 50 [make object! [q: 1]] recycle]"),
    ("traced", "if t = 20 [trace true] if t = 40 [trace false]"),
]

# The loops whose turns do not depend on the body to end: they run a body
# that clears itself.
COUNTED = ("loop", "repeat", "foreach", "forall", "remove-each")

SETUP = """
big: make block! 60
repeat i 60 [append big i]
one: context [s: 0]
two: context [s: 1000]
r: none
seen: 0
tracer: func [event code offset value ref frame] [[call] seen: seen + 1]
"""


def body(change, ending):
    return "[t: t + 1 s: s + 1 %s%s]" % (change, ending)


def case(native, loop, ending, change, fresh):
    """A program running the loop with the change, three times in a function
    (whose loop plans build on the first calls) and three times at top level,
    and once more of each under a tracer."""
    copy = "copy/deep " if fresh else ""
    return SETUP + """
f: func [/local t s b sr] [
    t: 0 s: 0 one/s: 0 two/s: 1000 sr: copy big
    b: %(copy)s%(body)s
    %(loop)s
    reduce [t s one/s two/s length? b]
]
loop 3 [print mold f]
seen: 0
print mold do/trace [trace false f] :tracer
print seen
loop 3 [
    t: 0 s: 0 one/s: 0 two/s: 1000 sr: copy big
    b: copy/deep %(body)s
    %(loop)s
    print mold reduce [t s one/s two/s length? b]
]
""" % {"copy": copy, "body": body(change, ending), "loop": loop}


def cases():
    out = []
    for native, loop, ending in LOOPS:
        for name, change in CHANGES:
            out.append(("%s %s" % (native, name), case(native, loop, ending, change, True)))
        # The function's own body block, changed on its calls.
        out.append(("%s own body poked" % native,
                    case(native, loop, ending, "if t >= 20 [poke b 8 either odd? t [3] [5]]",
                         False)))
        if native in COUNTED:
            out.append(("%s cleared" % native,
                        case(native, loop, ending, "if t = 20 [clear b]", True)))
    return out


# The plans' frame: a recursive call runs the same loop body while a turn of
# it is in progress, and the body changed in the inner call.
RECURSION = """
deep: func [n /local acc] [
    acc: 0
    repeat k 3 [acc: acc + k if n > 0 [acc: acc + deep n - 1]]
    acc
]
code: [acc: acc + k if n > 0 [acc: acc + deep2 n - 1] if n = 2 [poke code 4 k * 2]]
deep2: func [n /local acc] [acc: 0 repeat k 3 bind code 'acc acc]
loop 4 [print [deep 4 deep2 4]]
"""

# while's condition changed by its body, and bodies left by every exit.
EXITS = SETUP + """
w: func [/local t c] [
    t: 0 c: copy [t < 60]
    while c [t: t + 1 if t = 20 [poke c 3 40]]
    t
]
loop 3 [print w]
g: func [n /local t] [
    t: 0
    repeat k 60 [t: t + k if k = n [return t]]
    t
]
h: func [n /local t] [
    t: 0
    foreach v big [if v = n [break] if odd? v [continue] t: t + v]
    t
]
e: func [n /local t] [t: 0 loop 60 [t: t + 1 if t = n [t: t / 0]] t]
loop 3 [
    print [g 30 g 90 h 40 catch [forever [if 1 = 1 [throw 7]]]]
    print [error? try [e 30] e 90]
]
"""


def route(zuv):
    """Each loop's turns after its plan is found run from the plan it holds:
    per call of a function looping sixty turns, about sixty such turns (while
    twice that: its condition and body)."""
    failed = 0
    for native, loop, ending in LOOPS:
        text = ("big: make block! 60 repeat i 60 [append big i] r: none\n"
                "f: func [/local t s b sr] [t: 0 s: 0 sr: copy big b: [t: t + 1 s: s + 1%s] %s]\n"
                % (ending, loop))
        counts = []
        for calls in (4, 8):
            status, found = plans_run.counted(zuv, text + "loop %d [f]\n" % calls, "loop turns")
            counts.append((status, found))
        per_call = (counts[1][1] - counts[0][1]) / 4
        least = 115 if native == "while" else 55
        if counts[0][0] != 0 or counts[1][0] != 0 or per_call < least:
            print("ROUTE LEFT: %s: %.1f held turns a call, not %d or more\n%s" % (
                native, per_call, least, text))
            failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(cases() + [("recursion", SETUP + RECURSION), ("exits", EXITS)], check=route,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
