#!/usr/bin/python3
"""Objects made from prototypes with methods, and the small maps programs
keep by the thousand, give the same output and status with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

Each object's methods are its own copies: they are planned one by one as
each reaches its 32nd call (a function of its own is planned at its
second), so many plans live at once and the collector runs between their
builds and their runs. One object's method is then changed (its body
appended to, a word of its body replaced, the method rebound) and every
other object must go on as before, and the changed one as changed. The
table that follows makes objects every way a program makes them from a
prototype (two and three levels, methods overridden, a field added by the
copy's spec, self, nested objects, methods kept as function values) and
changes them the same ways after their plans were built. Small maps are
grown past three keys, emptied key by key and filled again, so the
smallest tables meet every kind of key.

A route check counts the plans built: a copy gets none before its 32nd
call and one at it, a function of its own one at its second.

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
loop 34 [print run-all recycle]
s: 0 foreach t tasks [s: s + t/result] print s
"""),
    ("body_appended", PROTOTYPES + """
loop 33 [run-all]
one: tasks/1
append body-of :one/step bind [n: n + 100 false] one
loop 3 [print run-all]
print [one/result tasks/3/result tasks/5/result]
print mold body-of :one/step
print mold body-of :tasks/3/step
"""),
    ("word_replaced", PROTOTYPES + """
loop 33 [run-all]
b: body-of :tasks/2/step
change find b '+ '*
loop 3 [print run-all]
print [tasks/2/result tasks/4/result]
print mold body-of :tasks/2/step
print mold body-of :tasks/4/step
"""),
    ("method_rebound", PROTOTYPES + """
loop 33 [run-all]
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

# Prototypes two and three levels deep, methods overridden and calling one
# another, and a walk that calls one method name on objects of every shape:
# 35 walks build every copy's plans before a case changes anything.
SHAPES = plans_run.SHOW + """
base: make object! [
    name: "base" x: 0 y: 0
    area: func [] [0]
    move: func [dx dy] [x: x + dx y: y + dy]
    describe: func [] [rejoin [name " " x "," y " " area]]
    me: func [] [self/name]
    bump: func [] [self/x: self/x + 1 self]
]
rect: make base [name: "rect" w: 2 h: 3 area: func [] [w * h]]
square: make rect [name: "square" grow: func [by] [w: w + by h: h + by]]
circle: make base [name: "circle" r: 2 area: func [] [3 * r * r]]
shapes: copy []
repeat i 90 [
    append shapes switch i % 3 [
        0 [make rect [w: i % 7 + 1]]
        1 [make square [w: i % 5 + 1 h: w]]
        2 [make circle [r: i % 4 + 1]]
    ]
]
walk: func [/local t] [
    t: 0
    foreach s shapes [s/move 1 2 t: t + s/area + length? s/describe]
    t
]
loop 35 [walk]
"""

# What a case does once the copies' plans are built, then what it prints.
SHAPE_CASES = [
    ("levels", """
loop 3 [print walk]
foreach i [1 2 3 4 89 90] [print shapes/:i/describe]
"""),
    ("field_added_by_copy", """
deep: make shapes/1 [depth: 3 area: func [] [w * h * depth]]
wide: make shapes/3 [w: 50]
append shapes deep append shapes wide
loop 35 [walk]
print [deep/describe wide/describe shapes/1/describe shapes/3/describe]
deep/depth: 10
print [deep/area walk]
"""),
    ("methods_replaced", """
shapes/2/area: func [] [1000]
shapes/5/area: :shapes/8/area
rect/area: func [] [-1]
loop 3 [print walk]
print [shapes/2/area shapes/5/area shapes/8/area shapes/11/area]
append shapes make rect [w: 4]
loop 35 [walk]
l: last shapes
print [l/describe shapes/3/describe]
"""),
    ("body_of_one_changed", """
b: body-of :shapes/6/area
change find b '* '+
append body-of :shapes/7/area [+ 1]
loop 3 [print walk]
print [shapes/6/area shapes/9/area shapes/7/area shapes/10/area]
print mold body-of :shapes/6/area
print mold body-of :shapes/9/area
print mold body-of :circle/area
"""),
    ("prototype_changed_after", """
change find body-of :circle/area '* '-
c: make circle [r: 5]
loop 35 [c/area]
print [c/area shapes/3/area]
loop 3 [print walk]
"""),
    ("self_words", """
loop 40 [foreach s shapes [s/bump]]
print [shapes/1/x shapes/2/me same? shapes/2 shapes/2/bump]
t: shapes/4
loop 35 [t: t/bump]
print [t/x same? t shapes/4 t/describe]
"""),
    ("nested_objects", """
mover: make object! [
    at: make object! [x: 0 y: 0]
    part: make rect [w: 3]
    step: func [] [at/x: at/x + 1 part/w: part/w + 1 at/x * part/area]
]
ms: copy [] repeat i 20 [append ms make mover [at: make at [y: i]]]
loop 40 [foreach m ms [m/step]]
print [ms/1/step ms/20/at/y ms/20/part/w same? ms/1/part ms/2/part]
"""),
    ("function_values", """
fns: copy [] foreach s shapes [append fns :s/area]
reports: make map! []
reports/area: func [s] [s/area]
reports/twice: func [s] [2 * s/area]
loop 35 [foreach f fns [f]]
t: 0 foreach f fns [t: t + f] print t
shapes/1/w: 100 shapes/2/r: 10
t: 0 foreach f fns [t: t + f] print t
foreach [k r] reports [t: 0 foreach s shapes [t: t + r s] print [k t]]
"""),
    ("errors_in_planned_copies", """
shapes/2/r: "wide"
show [walk]
shapes/2/r: 2
shapes/4/w: none
show [walk]
show [shapes/4/area]
"""),
    ("collected_between", """
loop 3 [recycle print walk]
shapes: copy/part shapes 10
recycle
loop 35 [walk]
print walk
"""),
]

# The plans built by a program whose copies are called `copies` times each
# and its own function `own` times.
ROUTE = """
p: make object! [n: 0 step: func [] [n: n + 1]]
objs: copy [] loop 40 [append objs make p []]
f: func [x] [x + 1]
run: func [k] [loop k [foreach o objs [o/step]]]
run %d
%s
"""


def built(zuv, copies, own):
    """Plans built or taken: a copy that shares another's plan is planned
    at the same call as one that builds its own."""
    status, errors = plans_run.run_counted(zuv, ROUTE % (copies, "f 1\n" * own))
    line = [t for t in errors if t.startswith("plans: built")]
    shared = [t for t in errors if t.startswith("plans: shared plans")]
    if status != 0 or not line:
        return None
    return int(line[0].split()[2].rstrip(",")) + (int(shared[0].split()[-1]) if shared else 0)


def routes(zuv):
    """The route checks that fail: copies planned at their 32nd call, not
    before, and a function of its own at its second."""
    base = built(zuv, 31, 1)
    checks = [("40 copies at their 32nd call", built(zuv, 32, 1), 40),
              ("a function of its own at its second call", built(zuv, 31, 2), 1)]
    failed = 0
    for name, count, more in checks:
        if base is None or count is None or count - base != more:
            failed += 1
            print("ROUTE: %s: %s plans built against %s, %d more expected" %
                  (name, count, base, more))
    return failed


if __name__ == "__main__":
    plans_run.main(CASES + [("shapes_" + name, SHAPES + body) for name, body in SHAPE_CASES],
                   routes, modes=plans_run.WITH_GENERAL)
