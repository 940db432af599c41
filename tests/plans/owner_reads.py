#!/usr/bin/python3
"""Methods copied into objects read their object's fields in the plan of
each copy through the object the running copy belongs to, not through the
binding the builder found: the same output and status with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

Each table row is a method body reaching its object's fields one way the
runner reads a word (a leaf, a call's argument, either operand of an
operator lane, a chain computed with nothing run, the word probed after a
leaf, a get-word, a body of one leaf called from another method, pick and
to of leaves, a condition, a method calling itself). Objects of two
prototypes are interleaved, so a run of one copy's plan comes right after
another object's, and the fields change between rounds: a read through any
object but the running copy's gives another object's numbers. Verify mode
checks, at each run of a copy's plan, that every word marked as its
object's is bound to that object.

A route check counts the plans built with such words (`owner-read plans`)
and those the other copies of the method took (`shared plans`): one per copy
of each method that reads a field.

Usage: owner_reads.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# (name, the prototype's extra fields, the method's spec and body)
METHODS = [
    ("leaf", "", "[] [a]"),
    ("argument", "", "[] [add a 1]"),
    ("lane_left", "", "[] [a + 3]"),
    ("lane_right", "", "[] [3 - a]"),
    ("lane_both", "", "[] [a * b]"),
    ("chain", "", "[] [a * b + a - 1]"),
    ("compare", "", "[] [a > b]"),
    ("local_mix", "", "[/local k] [k: 5 k * a + b]"),
    ("probe_after", "plus: :+", "[] [a plus b]"),
    ("get_word", "", "[] [:a]"),
    ("leaf_body_call", "one: func [] [b]", "[] [one]"),
    ("leaf_body_argument", "twice: func [x] [x * 2]", "[] [twice a]"),
    ("pick_leaves", "list: [10 20 30 40 50 60 70 80 90 100 110]", "[] [pick list b]"),
    ("to_leaves", "kind: integer!", "[] [to kind a / 2]"),
    ("condition", "", "[] [either a > b [a] [b]]"),
    ("set_then_read", "", "[] [a: a + 1 a]"),
    ("any_fields", "", "[] [any [all [a > 50 a] b]]"),
    ("looped", "", "[/local s] [s: 0 repeat i 3 [s: s + a] s]"),
    ("self_call", "down: func [n] [either n > 0 [down n - 1] [a + b]]", "[] [down 3]"),
]

PROGRAM = """
p: make object! [a: 1 b: 2 %(extra)s m: func %(method)s]
q: make p [a: 100 b: 7 c: 0 m: func %(method)s]
objs: copy []
repeat i 60 [append objs make either odd? i [p] [q] compose [a: (i) b: (i * 3 %% 11)]]
round: func [/local out] [
    out: copy []
    foreach o objs [append out o/m]
    out
]
loop 33 [round]
print mold round
foreach o objs [o/a: o/a * 2 + 1 o/b: o/b + 5]
print mold round
recycle
objs/3/a: 1000 objs/4/b: -1
print mold round
print mold collect [foreach o objs [keep o/a keep o/b]]
"""


def program(extra, method):
    return PROGRAM % {"extra": extra, "method": method}


CASES = [(name, program(extra, method)) for name, extra, method in METHODS]

ROUTE = """
p: make object! [a: 1 m: func [] [a + 1]]
objs: copy [] loop 40 [append objs make p []]
loop %d [foreach o objs [o/m]]
"""


def routes(zuv):
    """The route check that fails: each of 40 copies reading a field runs a
    plan of owner reads from its 32nd call, the first one's built then and
    taken by the 39 others (`shared plans`)."""
    before = plans_run.counted(zuv, ROUTE % 31, "owner-read plans")
    after = plans_run.counted(zuv, ROUTE % 32, "owner-read plans")
    shared = plans_run.counted(zuv, ROUTE % 32, "shared plans")
    if before[0] != 0 or after[0] != 0 or after[1] - before[1] + shared[1] != 40:
        print("ROUTE: owner-read plans %s at 31 calls, %s at 32 and %s shared, 40 more expected" %
              (before, after, shared))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, routes, modes=plans_run.WITH_GENERAL)
