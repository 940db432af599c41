#!/usr/bin/python3
"""Seeded random programs write, in runs of several steps, to objects that
hear their changes (change handlers, reactors and deep reactors with
reactions, a port whose actor prints what it is sent), made every way
(from a prototype with an empty spec, with new fields, after its methods
ran or not, copy, copy/deep, construct/with, inside another object's
method), through every mutating route: set-words of a method, set-paths
through maps, blocks and objects, set, poke, the series actions, put,
extend, parse's change, insert and remove. Each run of steps is the body of
a function and of a holder object's method, each called three times (the
plan is built on the second call), and some steps leave half way (the
handler raises, breaks or throws at a value, a write is out of range; loops
over the object's own fields among them): the events, results and objects
printed must be the same bytes with plans off, on, verified and built at
the first call, and on the general path, and every program must run to
its end.

handler_routes.py and held_handlers.py write one form at a time; here the
forms follow each other in one body, so a route's short way meets the
state the one before left (a field changed, a series moved, a handler that
raised).

Usage: heard_changes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + r"""
fields: [x: 1 s: copy [1 2 3] t: copy "abc" m: make map! [k 1] p: 1x2 n: copy/deep [[1 2]] b: copy #{0102}]
hand: [
    on-change*: func [w o n] [
        if :n = 99 [cause-error 'user 'message ["refused"]]
        if :n = 98 [break/return 'broke]
        if :n = 97 [throw 'thrown]
        print ["  change" w mold/flat/part :o 30 mold/flat/part :n 30]
    ]
    on-deep-change*: func [o w t a n i p] [print ["  deep" w a mold/flat/part :n 30 i p]]
]
methods: [bump: func [v] [x: v append s v] grow: func [] [n/1/1: x + 1 p/x: x]]
proto: make object! append append copy fields hand methods
ran: make proto [] ran/bump 5 ran/grow
outer: make object! [inner: none mk: func [] [inner: make proto [] inner]]
calls: copy []
append*: :append
spec: copy []
foreach a [append insert clear remove take poke change pick length? put copy] [
    append spec compose/deep [(to set-word! a) func [port a b c d e f] [
        append* calls (to lit-word! a) print ["  actor" (to lit-word! a) mold/flat/part :a 20] port
    ]]
]
register-scheme make system/standard/scheme [name: 'heard actor: object spec]
"""

# Each maker answers a fresh object.
MAKERS = [
    "make proto []", "make proto [y: 2]", "make proto [x: 3 s: copy [7]]", "copy proto",
    "copy/deep proto", "construct/with [x: 4] proto", "make ran []", "copy/deep ran",
    "outer/mk", "make make object! [x: 0] proto",
    "o: reactor fields react [print [\"  reacted\" mold/flat o/x]] o",
    "o: deep-reactor fields react [print [\"  reacted\" mold/flat o/s mold/flat o/t]] o",
]

# V is a value; W a value the handler may refuse (99) or break at (98); at 97
# it throws (a throw no catch takes ends the program).
STEPS = [
    "o/x: V", "o/x: W", "o/x: o/x + 1", "set in o 'x V", "set 'o/x V", "o/bump V", "o/grow",
    "o/s/1: V", "o/s/2: W", "poke o/s 1 V", "change o/s V", "append o/s V", "insert o/s V",
    "remove o/s", "take o/s", "take/last o/s", "clear o/s", "sort o/s", "reverse o/s",
    "replace o/s 1 V", "o/t/1: #\"z\"", "append o/t \"x\"", "trim o/t", "uppercase o/t",
    "o/m/k: V", "put o/m 'k V", "o/m/new: V", "o/p/x: V", "o/p/y: W", "o/n/1/2: V",
    "append o/n/1 V", "o/b/1: 9", "append o/b #{03}",
    "parse o/s [change skip (V) to end]", "parse o/s [insert (V) to end]",
    "parse o/s [remove skip to end]", "parse o/t [change skip \"Q\" to end]",
    "extend o [x: V]", "w: o/s w/1: V", "w: o w/x: V", "b: reduce [o] b/1/x: V",
    "b: reduce ['k o] b/k/s/1: V", "m2: make map! reduce ['k o] m2/k/x: V",
    "m2: make map! reduce ['k o] append m2/k/s V", "o/s/9: V", "poke o/s 0 V",
    "foreach v [1 2] [o/x: v]", "repeat i 2 [o/s/:i: i * V]", "while [o/x < 3] [o/x: o/x + 1]",
    "foreach (bind [x] o) [1 W 3] [o/x]", "foreach (bind [x y] o) [1 2 W 4] [o/x]",
    "repeat (bind 'x o) 2 [o/x]", "remove-each (bind [x] o) [1 W] [false]",
    "loop 2 [foreach (bind [x] o) [1 W] [o/x]]", "catch [o/x: 97]", "loop 2 [o/x: W]",
    "catch [foreach (bind [x] o) [1 97] [o/x]]", "catch [repeat (bind 'x o) 3 [o/x: o/x + 95]]",
    "pt: open heard://h append pt V poke pt 1 V put pt 'k V length? pt",
    "pt: open heard://h insert pt V take pt clear pt remove pt change pt V",
]

VALUES = ["1", "2", "7", "-1", "99", "0", "'a"]


def step(rng):
    s = rng.choice(STEPS)
    s = s.replace("W", rng.choice(["99", "98", "5"]))
    return s.replace("V", rng.choice(VALUES))


def program(rng):
    lines = [SETUP]
    for part in range(rng.randrange(2, 4)):
        maker = rng.choice(MAKERS)
        steps = [step(rng) for _ in range(rng.randrange(3, 9))]
        body = " ".join("show [%s]" % s for s in steps)
        locals_ = "/local w b m2 v i pt"
        lines.append("print {part %d: %s}" % (part, maker))
        lines.append("f%d: func [%s] [%s]" % (part, locals_, body))
        lines.append("loop 3 [o: %s f%d print mold/flat o]" % (maker, part))
        lines.append("h%d: make object! [run: func [o %s] [%s]]" % (part, locals_, body))
        lines.append("loop 3 [o: %s h%d/run o print mold/flat o]" % (maker, part))
    lines.append("print mold/flat calls")
    lines.append("print {done}")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("heard_%d" % seed, program(random.Random(seed))) for seed in range(first, first + count)]


def ended(count, first):
    """The check every mode shares: each program runs to its end."""
    def check(zuv):
        failed = 0
        for name, source in programs(count, first):
            out = plans_run.run_source(zuv, name, source, "plans on")[1].decode("utf-8", "replace")
            if not out.endswith("done\n"):
                failed += 1
                print("ENDED EARLY: %s\n--- last lines\n%s\n--- source\n%s" % (name, out[-1500:], source))
        return failed
    return check


if __name__ == "__main__":
    COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    FIRST = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    plans_run.main_seeded(programs, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=ended(COUNT, FIRST))
