#!/usr/bin/python3
"""Calls of method copies that were never called before, through a path or a
word holding one, give the same bytes and status with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

A planned call through o/f meets another object's copy of f at each turn of
a loop over objects made from one prototype, and most copies have never
been called: their description of their arguments is made there, as their
first call makes it, so that the call takes the planned way. Each seeded
program draws methods of no, one and two arguments, with typed arguments,
locals, refinements and a return: in their specs, objects of one shape and
of two (a method of each shape), calls inside conditions, operator chains,
all, either and set-words, and a local holding one copy after another.
Specs are changed between calls of the copies (an argument's type, a
set-word that is no return:, a type block holding a word of no type),
whose first call raises then, as it does with no plan.

The route check: a planned loop over objects whose methods were never
called takes the planned call for every object but the first.

Usage: copy_summaries.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

METHODS = [
    ("get", "func [] [n]", "o/get"),
    ("twice", "func [] [n * 2]", "o/twice"),
    ("add", "func [k] [n + k]", "o/add 3"),
    ("typed", "func [k [integer!]] [n - k]", "o/typed 2"),
    ("local", "func [k /local t] [t: k * n t + 1]", "o/local 4"),
    ("both", "func [a b] [a * n + b]", "o/both 2 5"),
    ("refined", "func [k /half] [either half [n / 2] [n + k]]", "o/refined 1"),
    ("returned", "func [k return: [integer!]] [k + n]", "o/returned 7"),
    ("big?", "func [] [n > 5]", "o/big?"),
]

# Changes made to a prototype's method spec (which its copies share)
# between calls: some make a copy's first call raise.
CHANGES = [
    "poke spec-of :p/typed 2 [string!]",
    "append spec-of :p/add [x:]",
    "poke spec-of :p/typed 2 [no-such-type]",
    "append spec-of :p/get [extra]",
    "insert spec-of :p/both [/local z]",
]


def prototype(rng):
    lines = ["p: make object! [n: 0"]
    for name, spec, _ in METHODS:
        lines.append("    %s: %s" % (name, spec))
    lines.append("]")
    # A second shape: its own methods of the same arguments.
    lines.append("q: make object! [n: 0 extra: 1")
    for name, spec, _ in METHODS:
        lines.append("    %s: %s" % (name, re.sub(r"\bn\b", "(n + extra)", spec)))
    lines.append("]")
    count = rng.randrange(20, 60)
    lines.append("objs: make block! %d" % count)
    mixed = rng.random() < 0.4
    lines.append("repeat i %d [append objs make %s [n: i %% 9]]"
                 % (count, "either odd? i [p] [q]" if mixed else "p"))
    return "\n".join(lines)


def use(rng):
    """A loop body's expression of the method calls through o."""
    calls = [c for _, _, c in METHODS]
    a, b = rng.choice(calls), rng.choice(calls)
    forms = [
        "x: %s" % a,
        "if %s [x: x + 1]" % ("o/big?" if rng.random() < 0.5 else "%s > 4" % a),
        "x: x + %s" % a,
        "x: either all [o/big? (%s) > 3] [%s] [0]" % (a, b),
        "append seen %s" % a,
        "x: (%s) * (%s)" % (a, b),
    ]
    return rng.choice(forms)


def function(rng, k):
    body = use(rng)
    held = rng.choice(["get", "twice", "big?"])
    forms = [
        "func [os /local x seen] [x: 0 seen: copy [] foreach o os [%s] reduce [x seen]]" % body,
        "func [os /local x seen] [x: 0 seen: copy [] repeat i length? os [o: os/:i %s] "
        "reduce [x seen]]" % body,
        "func [os /local x m] [x: 0 foreach o os [m: :o/%s x: x + either logic? m [1] [m]] x]"
        % held,
        "func [os /local x m] [x: 0 foreach o os [m: get in o '%s x: x + either logic? m [1] [m]]"
        " x]" % held,
    ]
    return forms[k % len(forms)]


def program(rng):
    lines = [plans_run.SHOW, "o: none", prototype(rng)]
    names = []
    for i in range(rng.randrange(2, 5)):
        name = "f%d" % i
        names.append(name)
        lines.append("%s: %s" % (name, function(rng, rng.randrange(0, 4))))
    for name in plans_run.call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            if rng.random() < 0.5:
                lines.append(rng.choice(CHANGES))
                lines.append("append objs make p [n: 3]")
            start = rng.randrange(0, 10)
            lines.append("show [%s skip objs %d]" % (name, start))
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("copies%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# Objects whose methods were never called, run through by a planned loop
# (its function's plan is built at the second call): every call but the
# first object's of each run takes the planned call.
ROUTE = """p: make object! [n: 0 big?: func [] [n > 2] add: func [k] [n + k]]
os: make block! 50
repeat i 50 [append os make p [n: i]]
f: func [os /local x] [x: 0 foreach o os [if o/big? [x: x + o/add 1]] x]
f next os f os
"""


def route(zuv):
    failed = plans_run.counted_at_least(zuv, ROUTE, "callee caches made", 60)
    status, left = plans_run.fallbacks(zuv, ROUTE, "field call")
    if status != 0 or left > 10:
        print("ROUTE LEFT: status %d, %d field calls left to the interpreter\n%s"
              % (status, left, ROUTE))
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, check=route)
