#!/usr/bin/python3
"""all and any of a literal block in a planned function (a K_ALLANY node,
its block's expressions taken from the caller's plan) give the same output
and status with plans off, on, verified, built at the first call (eager),
and on the general path (ZUV_NO_FAST_PATHS=1).

The seeded programs put blocks of conditions in loops' bodies, in if's and
either's conditions and in while's: leaves holding integers, text, dates,
chars, none, false, 0, "" and unset; comparisons of those types, picks,
paths, calls, parens, set-words, errors mid-block (their id, where and near
printed), break, continue, return and throw from inside, and all and any
nested. Between calls they redefine all and any and put them back, and
some blocks poke themselves (through body-of) while the loop runs them.
A route check counts the nodes taken (`all-any nodes`, and `all-any quiet
nodes` for those whose expressions all ran nothing).

Usage: allany_routes.py ZUV [COUNT [FIRST_SEED]]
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
d: 2-Mar-2024
"""

# Leaves of every truth: the locals a (an integer), s (text), c (a char)
# and n (none), the globals un (unset) and d (a date), and literals.
LEAVES = ["a", "s", "c", "n", "v", "0", "1", "\"\"", "\"t\"", "none", "false", "true", "un",
          "d", "'w", "#\"q\"", "0.5"]
COMPARISONS = ["a < 3", "a = v", "v > 1", "a >= 0", "s = \"t\"", "s < \"m\"", "c = #\"q\"",
               "d > 1-Jan-2000", "d = 2-Mar-2024", "a * 2 > v", "a + v <> 4", "0.5 < a",
               "a < \"s\"", "n = none"]
# Expressions that run something: picks, paths, calls, parens, set-words.
RUNS = ["pick b v", "b/:v", "b/2", "m/k", "m/t = s", "m/nope", "fn a", "fn n", "length? b",
        "not n", "odd? v", "(a + 1)", "(n)", "x: v > 1", "x: a", "(x: x + 1 x > 2)",
        "b/:v > a", "pick b v + 1"]
# Expressions that raise or leave the block.
ODD = ["a / 0", "no-such", "a + \"s\"", "(break)", "(continue)", "(return 'ret)",
       "(throw 'thr)", "fn"]


def expression(r, depth):
    k = r.random()
    if depth < 2 and k < 0.12:
        return chooser(r, depth + 1)
    if k < 0.4:
        return r.choice(COMPARISONS)
    if k < 0.6:
        return r.choice(LEAVES)
    if k < 0.92:
        return r.choice(RUNS)
    return r.choice(ODD)


def chooser(r, depth=0):
    n = r.choice([0, 1, 2, 2, 3, 3, 4])
    kind = r.choice(["all", "any"])
    return "%s [%s]" % (kind, " ".join(expression(r, depth) for _ in range(n)))


# The places a block of conditions stands, by weight: an argument, if's and
# either's condition, while's (continue there would start it again for
# ever; its count is a word no expression sets), an operator's left
# operand (after the block: the interpreter's call), a set-word's value.
PLACES = [(8, "append/only out %s"), (3, "if %s [append out 'yes]"),
          (2, "append out either %s ['e1] ['e2]"),
          (2, "k: 0 while [%s] [k: k + 1 if k > 2 [break]] append out k"),
          (2, "append out %s = true"), (3, "x: %s")]


def statement(r):
    place = r.choices([p for _, p in PLACES], weights=[w for w, _ in PLACES])[0]
    block = chooser(r)
    if place.startswith("k: 0 while"):
        block = block.replace("(continue)", "(break)")
    return place % block


# The first all's or any's block in a function's loop poked by a statement
# of the loop, its first cell set to one of these (body-of gives the live
# body).
POKES = ["5", "'n", "\"t\"", "[]", "none"]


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
            # in it, an all's or any's, gets its first cell poked.
            poke = ("if v = 2 [foreach q pick body-of :%s 9 [if block? q [if not empty? q "
                    "[poke q 1 %s] break]]] " % (name, r.choice(POKES)))
        lines.append("%s: func [a s c /local n x out w k] [out: copy [] x: 0 "
                     "foreach v [1 2 3] [%s%s] append out x out]" % (name, body, poke))
    args = ["1 \"t\" #\"q\"", "3 \"a\" #\"r\"", "0 \"\" #\"q\"", "2 \"z\" #\"a\""]
    calls = plans_run.call_order(r, names)
    for i, name in enumerate(calls):
        call = "%s %s" % (name, r.choice(args))
        lines.append("show [catch [%s]]" % call)
        if i == len(calls) // 2 and r.random() < 0.5:
            # Redefined after the plans were built, called, put back.
            lines.append("saved: reduce [:all :any]")
            lines.append("all: func [b] ['all-rebound] any: func [b] [length? b]")
            lines.append("show [catch [%s]]" % call)
            lines.append("set [all any] saved")
    return "\n".join(lines) + "\n"


# all and any whose word is not the native's at the site (a local of that
# name, a word rebound in the middle of a loop), empty blocks and unset
# values, an operator after the call, and blocks that poke their own later
# cells while they run (body-of gives the live body).
FIXED = [SHOW, PRELUDE, """g: func [a /local all] [all: func [b] ['local] reduce [all [a > 1] any [a]]]
loop 3 [show [g 2]]
h: func [v /local out] [out: copy [] foreach a [1 2 3] [
    if a = 2 [set 'any func [b] ['mid]] append out any [a > 5 a]] out]
saved: :any
loop 2 [show [h 1] any: :saved]
k: func [a] [all [a > 0 a < 9 trace-off-marker: a]]
loop 3 [show [k 4]]
e: func [a] [reduce [all [] any [] all [a] any [none false] all [1 un] any [un 1]]]
loop 3 [show [e 1]]
t: func [a] [all [a > 0 (a: a + 1 a > 0) a]]
loop 3 [show [t 1]]
q: func [a] [any [a > 0 a / 0] = true]
loop 3 [show [q 1] show [q 0]]
p: func [a] [all [(poke second body-of :p 4 either odd? a [0] [5] true) a > 5 a]]
r: func [a /local out] [out: copy [] foreach v [1 2 3 4] [
    append out any [(poke pick pick body-of :r 7 4 4 v * 2 false) a > 9 a]] out]
loop 3 [show [p 3] show [p 4] show [p 7] show [r 5]]
"""]

# The counted routes: 3 calls of f from its plan (two loops of three turns)
# take the node 18 times, the quiet ones 9 times.
ROUTE = ("f: func [n /local out] [out: copy [] foreach v [1 2 3] [append out all [v > 0 n < 9] "
         "append out any [v = 9 fn v]] out]\nfn: func [y] [y]\nloop 4 [f 2]\n")
# As while's condition (six turns a call) and if's, from the calls that
# run planned: 21 at least.
CONDITION_ROUTE = ("f: func [n /local k] [k: 0 while [all [k < n k >= 0]] [k: k + 1] "
                   "if any [k > 100 k = n] [k]]\nloop 4 [f 5]\n")
COUNTED = [(ROUTE, "all-any nodes", 18), (ROUTE, "all-any quiet nodes", 9),
           (CONDITION_ROUTE, "all-any quiet nodes", 21)]


def routes(zuv):
    return sum(plans_run.counted_at_least(zuv, program, label, least)
               for program, label, least in COUNTED)


def programs(count, first):
    return [("allany%d" % s, source(random.Random(s))) for s in range(first, first + count)] + [
        ("allany_fixed", "\n".join(FIXED))]


if __name__ == "__main__":
    plans_run.main_seeded(programs, modes=MODES, count=40, check=routes)
