#!/usr/bin/python3
"""reduce of a block takes its leaves as they stand and runs the rest of its
expressions through the block's plan (an expression walk, as all and any
take theirs): the same output and status with plans off, on, verified,
built at the first call (eager), and on the general path
(ZUV_NO_FAST_PATHS=1).

The seeded programs reduce literal blocks in loops' bodies: leaves (locals
holding integers, text, none, unset; literals, lit-words, a word holding a
function given as a get-word), leaves an operator follows, calls of
functions and natives, picks, paths, parens, set-words, nested reduces,
errors mid-block (their id, where and near printed), break, continue,
return and throw from inside, reduce/into. Between calls they redefine a
function the blocks call, and some blocks poke their own later cells
(through body-of) while they are reduced. A route check counts the
expressions the walk takes from the plan (`native steps`).

Usage: reduce_walks.py ZUV [COUNT [FIRST_SEED]]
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
g: 7
"""

LEAVES = ["a", "s", "n", "v", "g", "0", "\"t\"", "none", "'w", "#\"q\"", "0.5", ":fn", "un",
          "[1 2]", "2-Mar-2024"]
OPERATED = ["a + 1", "v * 2 - a", "s = \"t\"", "g > v", "a < \"s\"", "n = none", "v // 2"]
RUNS = ["pick b v", "b/:v", "b/2", "m/k", "m/nope", "fn a", "fn s", "length? b", "not n",
        "odd? v", "(a + 1)", "(n)", "x: v", "(x: x + 1 x)", "1 + fn v", "pick b v + 1",
        "fn fn v", "copy s"]
ODD = ["a / 0", "no-such", "a + \"s\"", "(break)", "(continue)", "(return 'ret)",
       "(throw 'thr)", "fn"]


def expression(r, depth):
    k = r.random()
    if depth < 2 and k < 0.1:
        return "reduce [%s]" % block(r, depth + 1)
    if k < 0.35:
        return r.choice(LEAVES)
    if k < 0.5:
        return r.choice(OPERATED)
    if k < 0.93:
        return r.choice(RUNS)
    return r.choice(ODD)


def block(r, depth=0):
    return " ".join(expression(r, depth) for _ in range(r.choice([0, 1, 2, 3, 4, 5, 6])))


PLACES = [(6, "append/only out reduce [%s]"), (2, "reduce/into [%s] out"),
          (2, "x: reduce [%s]"), (1, "append out length? reduce [%s]")]


def statement(r):
    place = r.choices([p for _, p in PLACES], weights=[w for w, _ in PLACES])[0]
    return place % block(r)


# The first reduce block in a function's loop gets its last cell poked by
# the loop's own statement (body-of gives the live body).
POKES = ["5", "'n", "\"t\"", "(v + 1)", "fn a"]


def source(r):
    lines = [SHOW, PRELUDE]
    names = []
    for i in range(r.randint(2, 4)):
        name = "f%d" % i
        names.append(name)
        body = " ".join(statement(r) for _ in range(r.randint(1, 4)))
        poke = ""
        if r.random() < 0.3:
            poke = ("if v = 2 [foreach q pick body-of :%s 9 [if block? q [if not empty? q "
                    "[poke q length? q first [%s]] break]]] " % (name, r.choice(POKES)))
        lines.append("%s: func [a s /local n x out w] [out: copy [] x: 0 "
                     "foreach v [1 2 3] [%s %s] append out x out]" % (name, body, poke))
    args = ["1 \"t\"", "3 \"a\"", "0 \"\"", "2 \"z\""]
    calls = plans_run.call_order(r, names)
    for i, name in enumerate(calls):
        call = "%s %s" % (name, r.choice(args))
        lines.append("show [catch [%s]]" % call)
        if i == len(calls) // 2 and r.random() < 0.5:
            # Redefined after the plans were built, called, put back.
            lines.append("saved: :fn")
            lines.append("fn: func [y] [reduce ['rebound y]]")
            lines.append("show [catch [%s]]" % call)
            lines.append("fn: :saved")
    return "\n".join(lines) + "\n"


# A block that pokes its own later cells while it is reduced, one that
# appends to itself, reduce/into the block being reduced, a word that holds
# an op or a function at one call and a plain value at the next, a local
# named as a native, and the block's head moved past its first cells.
FIXED = [SHOW, PRELUDE, """p: func [a /local blk] [blk: [(poke blk 3 first ['later] a) 1 0 fn a]
    reduce blk]
loop 3 [show [p 1] show [p 2]]
q: func [a /local blk] [blk: copy [a (append blk [a + 1] a) fn a] reduce blk]
loop 3 [show [q 4]]
r: func [a /local blk] [blk: copy [fn a a 'w] reduce/into blk tail blk blk]
loop 3 [show [r 2]]
h: func [a /local w] [w: either a > 1 [:fn] [a] reduce [w a w]]
loop 2 [show [h 1] show [h 2]]
k: func [a /local pick] [pick: func [x y] ['local] reduce [pick b a pick b 1]]
loop 3 [show [k 2]]
t: func [a /local blk] [blk: [fn a a + 1 'w] reduce next next blk]
loop 3 [show [t 5]]
ee: func [a] [reduce [a reduce [] reduce [fn a] 'un]]
u: func [a] [reduce [a fn a un]]
loop 3 [show [ee 1] show [u 1]]
"""]

# The counted route: four calls of f reduce a block of two calls and two
# leaves three times each; from the second call on, the calls are steps of
# the plan: 18 at least.
ROUTE = ("f: func [n /local out] [out: copy [] foreach v [1 2 3] [append/only out reduce "
         "['n n fn v pick [4 5 6] v]] out]\nfn: func [y] [y]\nloop 4 [f 2]\n")
COUNTED = [(ROUTE, "native steps", 18)]


def routes(zuv):
    return sum(plans_run.counted_at_least(zuv, program, label, least)
               for program, label, least in COUNTED)


def programs(count, first):
    return [("reduce%d" % s, source(random.Random(s))) for s in range(first, first + count)] + [
        ("reduce_fixed", "\n".join(FIXED))]


if __name__ == "__main__":
    plans_run.main_seeded(programs, modes=MODES, count=40, check=routes)
