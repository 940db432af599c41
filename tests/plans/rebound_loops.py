#!/usr/bin/python3
"""Loop blocks whose words are bound again between runs give the same output
and status with plans off, on, verified, built at the first call, and with
every fast path off.

A loop's block whose plan was dropped because the block changed is planned
again once that plan had paid for itself, when no run walks it. The cases
change a loop's block between calls in every way a program can: collect's
body (bound to a new keep on each call) with loops of either side of the
count that earns a rebuild, nested collects, keep kept after its collect,
break, return and throw out of a collect's loop, an error raised in a
rebuilt body, a body bound to two objects in turn (a stale plan would read
the other's values), a body rebound while a run of it is in progress (a
recursion through collect), a body that appends to itself as it runs, and
loops over empty series, none values and records of several sizes.

Usage: rebound_loops.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
b: [1 2 3]
big: make block! 100
repeat i 100 [append big i]
holes: make block! 40
repeat i 40 [append holes either i % 3 = 0 [none] [i]]
"""

# (name, definitions, expression), shown as plans_run.shown_cases shows them.
CASES = [
    ("few runs", "", "collect [repeat k 5 [if k > 2 [keep k]]]"),
    ("one short of a rebuild", "", "collect [repeat k 31 [if k > 29 [keep k * 2]]]"),
    ("at a rebuild", "", "collect [repeat k 33 [if k > 31 [keep k * 2]]]"),
    ("many runs", "", "collect [repeat k 100 [if k % 20 = 0 [keep k]]]"),
    ("foreach with two words", "",
     "collect [foreach [a c] big [if a % 25 = 1 [keep/only reduce [a c]]]]"),
    ("records of three", "",
     "collect [foreach [a c d] big [if all [d d % 30 = 0] [keep a + c + d]]]"),
    ("none values", "",
     "collect [foreach v holes [either v [if v > 35 [keep v]] [keep 0]]]"),
    ("empty series", "e: copy []",
     "reduce [collect [foreach v e [keep v]] collect [repeat k 0 [keep k]]]"),
    ("series past their head", "p: skip copy big 98",
     "collect [foreach v p [keep v] repeat k 40 [if k > 39 [keep k]]]"),
    ("nested collects", "",
     "collect [repeat k 40 [if k % 10 = 0 [keep/only collect [repeat j 40 [if j > k [keep j]]]]]]"),
    ("keep kept after its collect", "kk: none",
     "x: collect [repeat k 40 [if k = 40 [kk: :keep] keep k]] kk 99 length? x"),
    ("break out of the loop", "",
     "collect [repeat k 100 [if k > 50 [break] if k > 45 [keep k]]]"),
    ("return from inside", "r: func [n] [collect [repeat k 100 [if k = n [return k * 10]]]]",
     "reduce [r 40 r 90 r 200]"),
    ("throw from inside", "",
     "catch [collect [repeat k 100 [if k = 60 [throw k] if k > 57 [keep k]]]]"),
    ("an error in a rebuilt body", "",
     "collect [repeat k 60 [if k = 50 [keep 1 / (k - 50)] keep k]]"),
    ("remove-each in collect", "",
     "collect [foreach v big [if v > 97 [keep v]] keep remove-each v copy big [v < 99]]"),
    # The loop word in an object with an owner, in a frame gone with its
    # call, and set by the body each turn.
    ("loop word of an owned object",
     "heard: copy [] w: make object! [v: 0 on-change*: func [k o n] [append heard n]]",
     "collect [foreach (in w 'v) big [if w/v > 97 [keep w/v]] keep length? heard]"),
    ("loop word of a returned frame", "gone: func [/local v] [[v]]",
     "collect [repeat (first gone) 40 [keep 1]]"),
    ("loop word set by the body", "",
     "collect [repeat k 40 [if k > 38 [keep k] k: 0] foreach k big [k: k * 2 if k > 196 [keep k]]]"),
]

# A body bound to two objects in turn: each run must read its own.
TWO_OBJECTS = """
body: [repeat k 40 [if k = 40 [append out rejoin [name k]]]]
one: context [name: "one"]
two: context [name: "two"]
out: copy []
loop 6 [do bind body one do bind body two]
print mold out
"""

# collect's body rebound while a run of it is in progress: the inner call
# binds the body to its own keep while the outer loop still walks it.
RECURSION = """
walk: func [n /local r] [
    collect [
        repeat k 40 [
            if all [k = 40 n > 0] [keep/only walk n - 1]
            if k > 38 [keep n * 100 + k]
        ]
    ]
]
loop 3 [print mold walk 4]
"""

# A body that changes itself as it runs: written on every run, then at rest.
SELF_WRITING = """
grow: func [/local body total] [
    body: copy [total: total + 1]
    total: 0
    repeat k 80 [do body if k < 40 [append body [total: total + 1]]]
    total
]
loop 3 [print grow]
"""


def program():
    return plans_run.shown_cases(SETUP, CASES)


# A collect whose loop runs a hundred times a call: every call after the
# first builds the loop's plan again and runs it for the rest of its turns,
# so each call more adds about a hundred planned runs (the plans' count);
# on the interpreter's path a call adds a few (keep's).
ROUTE = ("f: func [] [collect [repeat k 100 [if k > 95 [keep k]]]]\n"
         "loop %d [print mold f]\n")


def planned_runs(zuv, calls):
    status, errors = plans_run.run_counted(zuv, ROUTE % calls)
    line = [t for t in errors if t.startswith("plans: built")]
    return status, int(line[0].rsplit(" ", 1)[1]) if line else 0


def route(zuv):
    status6, runs6 = planned_runs(zuv, 6)
    status12, runs12 = planned_runs(zuv, 12)
    per_call = (runs12 - runs6) / 6
    if status6 != 0 or status12 != 0 or per_call < 90:
        print("ROUTE LEFT: status %d %d, %.1f planned runs a call, not 90 or more\n%s" % (
            status6, status12, per_call, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main([("rebound", program()), ("two objects", TWO_OBJECTS),
                    ("recursion", RECURSION), ("self writing", SELF_WRITING)], check=route,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
