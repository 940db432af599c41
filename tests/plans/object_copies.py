#!/usr/bin/python3
"""Objects made from prototypes with methods, and the small maps programs
keep by the thousand, give the same output and status with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

Each object's methods are its own copies: they are planned one by one as
each is called twice, so many plans live at once and the collector runs
between their builds and their runs. One object's method is then changed
(its body appended to, a word of its body replaced, the method rebound) and
every other object must go on as before, and the changed one as changed.
Small maps are grown past three keys, emptied key by key and filled again,
so the smallest tables meet every kind of key.

Usage: object_copies.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PROTOTYPES = """
counter: make object! [
    n: 0 limit: 10
    step: func [now] [n: n + 1 n >= limit]
    result: func [] [n]
]
fibber: make object! [
    a: 0 b: 1 left: 10
    step: func [now /local t] [t: a + b % 10007 a: b b: t left: left - 1 left = 0]
    result: func [] [a]
]
tasks: copy []
repeat i 600 [
    append tasks make either odd? i [counter] [fibber] either odd? i [[limit: i % 7 + 2]] [[left: i % 5 + 2]]
]
run-all: func [/local done] [
    done: 0
    foreach t tasks [if t/step 1 [done: done + 1]]
    done
]
"""

CASES = [
    ("many_plans", PROTOTYPES + """
loop 4 [print run-all recycle]
s: 0 foreach t tasks [s: s + t/result] print s
"""),
    ("body_appended", PROTOTYPES + """
loop 2 [run-all]
one: tasks/1
append body-of :one/step bind [n: n + 100 false] one
loop 3 [print run-all]
print [one/result tasks/3/result tasks/5/result]
print mold body-of :one/step
print mold body-of :tasks/3/step
"""),
    ("word_replaced", PROTOTYPES + """
loop 2 [run-all]
b: body-of :tasks/2/step
change find b '+ '*
loop 3 [print run-all]
print [tasks/2/result tasks/4/result]
print mold body-of :tasks/2/step
print mold body-of :tasks/4/step
"""),
    ("method_rebound", PROTOTYPES + """
loop 2 [run-all]
tasks/1/step: func [now] bind [n: n - 1 false] tasks/1
tasks/2/step: :tasks/1/step
loop 3 [print run-all]
print [tasks/1/result tasks/2/result tasks/3/result tasks/4/result]
"""),
    ("small_maps", """
keys: [alpha 2 "c" #"d" 5.5 beta]
maps: copy []
repeat i 300 [append maps make map! reduce [keys/1 i keys/2 i * 2]]
foreach m maps [
    foreach k keys [put m k length? m]
    foreach k keys [remove/key m k]
    foreach k reverse copy keys [m/(k): 1]
]
recycle
s: 0 foreach m maps [foreach k keys [s: s + select m k] s: s + length? m]
print s
print mold maps/7
"""),
]

if __name__ == "__main__":
    plans_run.main(CASES, modes=plans_run.WITH_GENERAL)
