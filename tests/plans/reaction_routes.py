#!/usr/bin/python3
"""Reactive programs print the same with the library's reaction engine in
every mode (plans off, on and verified, every fast path off) as with the
engine it replaced (reactions_before.zuv, loaded over the library's).

Seeded random programs make reactors (made from and copied from each other
too, and a deep reactor), relate fields with reactions of every kind
(`react`, `react/later`, `react/link`, `relate`; chains, cycles, reactions
that set their own source, that fail, that clear or unlink relations or
change fields under `no-react` while they run) and then change fields in
every way a program does: set-paths at the top and in a function, `set`,
`no-react`, the deep reactor's series, `check` called directly, unlinking,
`stop-reactor`, `clear-reactions`, and `relations` put back by hand. After
each step they print the fields and the log the reactions keep. Some
programs first define global functions named as the engine's own helpers:
an error's stack line must name the same frames either way.

Usage: reaction_routes.py ZUV
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

BEFORE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "reactions_before.zuv")

SETUP = """log: copy []
note: func [x] [append log x]
r1: reactor [a: 0 b: 0 c: 0]
r2: reactor [a: 1 b: 0 c: 0]
r3: make r1 [d: 0]
r4: copy r2
d1: deep-reactor [items: copy [1 2] n: 0]
setter: func [o v] [o/a: v]
step: func [code] [either error? set/any 'e try code [print ["error" e/id mold e/where]] [
    print ["=" either any [block? :e object? :e function? :e] [type? :e] [mold/flat :e]]
]]
show: does [print mold/flat reduce [r1/a r1/b r1/c r2/a r2/b r2/c r3/a r3/b r3/c r3/d r4/a r4/b r4/c d1/n log]]
"""

# Global functions named as the engine's words, helpers and frames.
NAMESAKES = """check: func [x] [x]
eval: func [x] [x]
changed: func [x] [x]
outcome: func [x] [x]
eval-reaction: func [x] [x]
engine: func [x] [x]
watched: func [x] [x]
hooks: func [x] [x]
"""

REACTORS = ["r1", "r2", "r3", "r4"]
FIELDS = ["a", "b", "c"]


def reaction(rng, i):
    x, y = rng.choice(REACTORS), rng.choice(REACTORS)
    f, g = rng.choice(FIELDS), rng.choice(FIELDS)
    later = rng.choice(["react", "react/later"])
    kinds = [
        "%s [%s/%s: %s/%s + 1]" % (later, y, f, x, g),
        "%s [note '%s%d %s/%s]" % (later, x, i, x, g),
        "react/later [note 10 / %s/%s]" % (x, g),
        "relate w%d: [%s/%s * 3 + %s/%s]" % (i, x, f, y, g),
        "react/link func [p q] [q/%s: p/%s + 2] [%s %s]" % (f, g, x, y),
        "react/later [%s/%s: %s/%s + 1]" % (x, f, x, f),
        "%s [note reduce ['deep length? d1/items] d1/n: length? d1/items]" % later,
        "react/later [note 'clearing %s/%s clear-reactions]" % (x, g),
        "react/later [note 'quiet %s/%s no-react [%s/%s: 5]]" % (x, g, y, f),
        "react/later [note 'unlink %s/%s react/unlink rx0 'all]" % (x, g),
        "react/later [setter %s %s/%s + 1]" % (y, x, g),
    ]
    return "rx%d: [%s]\nstep [do rx%d]" % (i, rng.choice(kinds), i)


def operation(rng, n):
    x = rng.choice(REACTORS)
    f = rng.choice(FIELDS)
    v = rng.choice([0, 1, 2, 7])
    ops = [
        "%s/%s: %d" % (x, f, v),
        "%s/%s: %d" % (x, f, v),
        "setter %s %d" % (x, v),
        "set in %s '%s %d" % (x, f, v),
        "no-react [%s/%s: %d]" % (x, f, v),
        "append d1/items %d" % v,
        "d1/items: copy [%d]" % v,
        "system/reactivity/check/only %s '%s" % (x, f),
        "system/reactivity/check %s" % x,
        "react/unlink rx%d %s" % (rng.randrange(n), x),
        "react/unlink rx%d 'all" % rng.randrange(n),
        "stop-reactor %s" % x,
        "saved: copy system/reactivity/relations clear-reactions %s/%s: %d "
        "append system/reactivity/relations saved" % (x, f, v),
        "print mold/flat react? %s '%s" % (x, f),
        "print (length? system/reactivity/relations) / 4",
        "dump-reactions",
        "loop 2 [%s/%s: %s/%s + 1]" % (x, f, x, f),
    ]
    return "step [%s]\nshow" % rng.choice(ops)


def program(seed):
    rng = random.Random(seed)
    text = NAMESAKES if seed % 4 == 0 else ""
    text += SETUP
    n = rng.randint(2, 6)
    text += "\n".join(reaction(rng, i) for i in range(n)) + "\nshow\n"
    text += "\n".join(operation(rng, n) for _ in range(rng.randint(8, 16))) + "\n"
    return text


# Changes made while a reaction runs wait in the queue behind it: one
# reaction that changes one other reactor (a single entry waits), and one
# that changes two reactors, each with reactions of its own, one of which
# changes the first again.
CHAINS = SETUP + """w: reactor [v: 0]
u: reactor [v: 0]
react/later [note 'w u/v: w/v + 1]
react/later [note reduce ['u u/v]]
step [w/v: 3] print mold/flat log clear log
x: reactor [v: 0]
y: reactor [v: 0]
z: reactor [v: 0]
react/later [note 'x y/v: x/v z/v: x/v + 1]
react/later [note reduce ['y y/v] z/v: y/v * 10]
react/later [note reduce ['z z/v]]
react/later [note 'back x/v: z/v]
foreach v [1 2 0] [step [x/v: v] print mold/flat log clear log]
step [y/v: 5] print mold/flat log
"""


def main():
    zuv = sys.argv[1]
    failed = 0
    cases = [("reactions_%d" % seed, program(seed)) for seed in range(48)] + [("chains", CHAINS)]
    for name, source in cases:
        runs = [(mode, plans_run.run_source(zuv, name, source, mode)) for mode in plans_run.WITH_GENERAL]
        before = "do %" + BEFORE + "\n" + source
        runs.append(("engine before, plans on", plans_run.run_source(zuv, name, before, "plans on")))
        if any(r != runs[0][1] for _, r in runs):
            failed += 1
            plans_run.report(name, runs, source)
    print("%d programs differ" % failed)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
