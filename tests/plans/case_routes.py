#!/usr/bin/python3
"""case of a literal block in a planned function (a K_CASE node, its
conditions and branch blocks taken from the caller's plan) gives the same
output and status with plans off, on, verified, built at the first call
(eager), and on the general path (ZUV_NO_FAST_PATHS=1).

The seeded programs put blocks of conditions and branches in loops'
bodies, as set-words' values, operands, if's conditions and functions' last
expressions: conditions of every truth (integers, text, none, false, unset)
and of every kind (leaves, lanes, picks, paths, calls, parens, set-words),
branches of one value, of statements, empty, not blocks at all, missing
after the last condition, errors and break, continue, return and throw
from conditions and branches, case nested in a branch, and case/all.
Between calls they redefine case and put it back, and some blocks poke
themselves (through body-of) while the loop runs them. A route check counts
the nodes taken (`case nodes`, and `case quiet nodes` for those that
marked no frame).

Usage: case_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)

PRELUDE = """fn: func [y] [either integer? y [y + 1] [y]]
un: 0 unset 'un
b: [3 1 4 1 5]
m: make map! [k 2 t "x"]
"""

# Conditions of every truth: the locals a (an integer), s (text) and n
# (none), the global un (unset), literals; comparisons; expressions that
# run something; expressions that raise or leave.
LEAVES = ["a", "s", "n", "v", "0", "\"\"", "none", "false", "true", "un", "'w"]
COMPARISONS = ["a < 3", "a = v", "v > 1", "v = 2", "s = \"t\"", "s < \"m\"", "a * 2 > v",
               "n = none", "v <> 3"]
RUNS = ["pick b v", "b/:v > 2", "m/k", "m/nope", "fn a", "fn n", "not n", "odd? v", "(a + v)",
        "(n)", "x: v > 1", "(x: x + 1 x > 2)"]
ODD = ["a / 0", "no-such", "a + \"s\"", "(break)", "(continue)", "(return 'ret)",
       "(throw 'thr)", "fn"]
# Branches: blocks of one value, of statements, empty; cells that are not
# blocks (the native evaluates the expression there); branches that leave.
BRANCHES = ["[1]", "['one]", "[a]", "[v]", "[s]", "[n]", "[un]", "[]", "[x: x + 1 x]",
            "[fn v]", "[a + v]", "[b/:v]", "[append out 'in v]", "[\"t\"]", "['w v * 2]",
            "[(v)]", "5", "'lit", "fn v", "[a / 0]", "[break]", "[continue]", "[return 'rb]",
            "[throw 'tb]"]


def condition(r):
    k = r.random()
    if k < 0.35:
        return r.choice(COMPARISONS)
    if k < 0.6:
        return r.choice(LEAVES)
    if k < 0.92:
        return r.choice(RUNS)
    return r.choice(ODD)


def chooser(r, depth=0):
    pairs = []
    for _ in range(r.choice([0, 1, 2, 2, 3, 3, 4])):
        if depth < 2 and r.random() < 0.1:
            branch = "[%s]" % chooser(r, depth + 1)
        else:
            branch = r.choice(BRANCHES)
        pairs.append("%s %s" % (condition(r), branch))
    if r.random() < 0.08:
        pairs.append(condition(r))  # a condition with no branch after it
    if r.random() < 0.6:
        pairs.append("true ['last]")
    word = "case/all" if r.random() < 0.15 else "case"
    return "%s [%s]" % (word, " ".join(pairs))


# The places a case stands, by weight: an argument, if's condition, a
# set-word's value, an operator's left operand (after the block: the
# interpreter's call), a loop's last expression.
PLACES = [(8, "append/only out %s"), (2, "if %s [append out 'yes]"), (4, "x: %s"),
          (2, "append out %s = 1"), (2, "append out any [%s]"), (3, "%s")]


def statement(r):
    place = r.choices([p for _, p in PLACES], weights=[w for w, _ in PLACES])[0]
    return place % chooser(r)


# The first case's block in a function's loop poked by a statement of the
# loop (body-of gives the live body), a cell of it set to one of these.
POKES = ["5", "'n", "[7]", "[]", "none", "false"]


def source(r):
    lines = [SHOW, PRELUDE]
    names = []
    for i in range(r.randint(2, 4)):
        name = "f%d" % i
        names.append(name)
        body = " ".join(statement(r) for _ in range(r.randint(1, 4)))
        poke = ""
        if r.random() < 0.3:
            # The body's loop block is its 9th cell (below): the first block
            # in it, a case's, gets a cell poked.
            poke = ("if v = 2 [foreach q pick body-of :%s 9 [if block? q [if %d <= length? q "
                    "[poke q %d %s] break]]] " % (name, 2, r.choice([1, 2]), r.choice(POKES)))
        last = "" if r.random() < 0.5 else " " + chooser(r)
        lines.append("%s: func [a s /local n x out w k] [out: copy [] x: 0 "
                     "foreach v [1 2 3] [%s%s] append out x reduce [out%s]]"
                     % (name, body, poke, last))
    args = ["1 \"t\"", "3 \"a\"", "0 \"\"", "2 \"z\""]
    calls = plans_run.call_order(r, names)
    for i, name in enumerate(calls):
        call = "%s %s" % (name, r.choice(args))
        lines.append("show [catch [%s]]" % call)
        if i == len(calls) // 2 and r.random() < 0.5:
            # Redefined after the plans were built, called, put back.
            lines.append("saved: :case")
            lines.append("case: func [b] [length? b]")
            lines.append("show [catch [%s]]" % call)
            lines.append("case: :saved")
    return "\n".join(lines) + "\n"


# case whose word is not the native's at the site (a local of that name, a
# word rebound in the middle of a loop), empty blocks, unset conditions, an
# operator after the block, a condition missing its branch, blocks that
# poke their own later cells while they run, and a condition's operator
# word set to another operator by the statement before (all's too).
FIXED = [SHOW, PRELUDE, """g: func [a /local case] [case: func [b] ['local] case [a > 1 [2]]]
loop 3 [show [g 2]]
h: func [v /local out] [out: copy [] foreach a [1 2 3] [
    if a = 2 [set 'case func [b] ['mid]] append out case [a > 5 [1] a [a]]] out]
saved: :case
loop 2 [show [h 1] case: :saved]
e: func [a] [reduce [case [] case [false [1]] case [a [2]] case [un [3]] case [a > 0 [un]]]]
loop 3 [show [e 1]]
m1: func [a] [case [a > 0 [1] a]]
loop 3 [show [m1 1] show [m1 0] show [m1 none]]
t: func [a] [case [a > 5 [1] (a: a + 1 a > 1) [a] true [0]]]
loop 3 [show [t 1]]
q: func [a] [case [a > 0 [a / 0]] = true]
loop 3 [show [q 1] show [q 0]]
p: func [a] [case [(poke second body-of :p 4 either odd? a [[0]] [[5]] true) [a] a > 5 [a]]]
r: func [a /local out] [out: copy [] foreach v [1 2 3 4] [
    append out case [v > 2 [poke pick pick body-of :r 7 4 2 reduce [v * 2] 'poked] true [v]]] out]
loop 3 [show [p 3] show [p 4] show [p 7] show [r 5]]
p2: func [a] [case [(poke second body-of :p2 2 either odd? a [[0]] [[5]] true) [a] true [1]]]
r2: func [a /local out] [out: copy [] foreach v [1 2 3 4] [
    append out case [v = 2 [poke pick pick body-of :r2 7 4 6 reduce [v * 2] 'poked] true [v]]] out]
loop 3 [show [p2 3] show [p2 4] show [r2 5]]
w: func [a /local out] [out: copy [] foreach v [1 2 3] [
    append out case/all [v > 1 [v] a [a] v = 3 [case [a [v * 10]]]]] out]
loop 3 [show [w 1] show [w none]]
z: func [a] [case [a = 1 [1] a = 2 [2]]]
loop 3 [show [z 1] show [z 2] show [z 3]]
saved-gt: :>
o: func [a /local r] [r: copy [] append r case [a > 1 [1] true [2]] set '> :<
    append r case [a > 1 [1] true [2]] append r all [a > 1 a < 9] set '> :saved-gt r]
loop 3 [show [o 2]]
"""]

# The counted routes: 3 calls of f from its plan (a loop of three turns,
# two cases a turn) take the node 18 times; the first case's conditions
# and branch run nothing: 9 quiet.
ROUTE = ("f: func [n /local out] [out: copy [] foreach v [1 2 3] [append out case [v > 2 [1] "
         "n < 9 [2]] append out case [v = 9 [0] true [fn v]]] out]\nfn: func [y] [y]\n"
         "loop 4 [f 2]\n")
# As a set-word's value and a function's last expression.
LAST_ROUTE = ("f: func [n /local x] [x: case [n > 2 [1] true [0]] case [x = 1 ['big] "
              "true ['small]]]\nloop 4 [f 5]\n")
# case/all, all its branches one value: 3 calls, each quiet.
ALL_ROUTE = "f: func [n] [case/all [n > 2 [1] n > 3 [2] n < 0 [3]]]\nloop 4 [f 5]\n"
COUNTED = [(ROUTE, "case nodes", 18), (ROUTE, "case quiet nodes", 9),
           (LAST_ROUTE, "case quiet nodes", 6), (ALL_ROUTE, "case quiet nodes", 3)]


def routes(zuv):
    return sum(plans_run.counted_at_least(zuv, program, label, least)
               for program, label, least in COUNTED)


def programs(count, first):
    return [("case%d" % s, source(random.Random(s))) for s in range(first, first + count)] + [
        ("case_fixed", "\n".join(FIXED))]


if __name__ == "__main__":
    plans_run.main_seeded(programs, modes=MODES, count=40, check=routes)
