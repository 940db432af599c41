#!/usr/bin/python3
"""The blocks of any, all and case in planned functions give the same output
and status with plans off, on, verified, built at the first call (eager), and
on the general path (ZUV_NO_FAST_PATHS=1).

Their expressions run from the block's plan one at a time, the native testing
each value between them. The seeded programs nest them in loops' bodies and
in each other, over locals holding numbers, strings, none, false and logic
values, with calls, set-words, parens, expressions that raise (their id, near
and where printed), and break, continue and return through them. A second
series reads their operands through paths into maps of word keys (0, 1, 8,
9 and 40 keys, a key in two spellings, missing keys, none values) that the
programs change between reads: an operator chain that runs nothing is
pushed with no frame, and must give what its run in a frame gives. A fixed
program walks blocks held in words again after each change made between
walks, so that a walk never takes a plan its block no longer matches.

Usage: native_block_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)

LEAVES = ["a", "b", "c", "v", "x", "g", "0", "1", "3", "\"s\"", "none", "false", "true", "'w"]
# The operands of operators: mostly numbers, so that most runs get past them.
NUMBERS = ["a", "v", "g", "0", "1", "3"]
OPS = ["=", "<>", "<", ">", ">=", "+", "*"]
# Expressions that leave the block early or raise.
ODD = ["a + \"s\"", "no-such", "(break)", "(continue)", "(return v * 10)", "(exit)",
       "fn", "un"]


# The operands of the path series: paths into the maps MAPS makes (m0 has
# no key, m1 one, m8 eight, m9 nine, m40 forty; mm is the function's local,
# one of them), by a key each holds, by another spelling of it, by a missing
# key, and by a key holding none; and the locals, to mix the two.
PATHS = ["m1/k", "m8/k", "m8/K", "m9/k", "m40/k", "m40/g33", "m8/nope", "m9/n", "m0/k",
         "mm/k", "mm/Z", "a", "v", "1", "m8/k", "m9/k", "mm/k", "m40/k", "v"]
MAPS = ("m0: make map! []\nm1: make map! [k 1]\n"
        "m8: make map! [a 1 b 2 c 3 d 4 e 5 f 6 g 7 k 2]\n"
        "m9: make map! [a 1 b 2 c 3 d 4 e 5 f 6 g 7 k 3 z 0]\nput m9 'n none\n"
        "m40: make map! []\nrepeat i 39 [put m40 to word! rejoin [\"g\" i] i]\nput m40 'k 2")
# Statements that change the maps between the reads: a value of another type,
# a key removed and put back, a key put in another spelling, a map swapped.
MAP_CHANGES = ["m8/k: %s", "put m9 'K %s", "remove/key m1 'k", "put m1 'k %s", "m1/k: %s",
               "mm: m40", "mm: copy m9", "put m40 'g33 %s", "remove/key m8 'k",
               "m8/k: 2"]


def leaf(r):
    return r.choice(LEAVES)


def operand(r, numbers):
    return r.choice(numbers) if r.random() < 0.93 else leaf(r)


def expression(r, depth, numbers):
    k = r.random()
    if depth < 2 and k < 0.15:
        return chooser(r, depth + 1, numbers)
    if k < 0.5:
        return "%s %s %s" % (operand(r, numbers), r.choice(OPS), operand(r, numbers))
    if k < 0.6:
        return leaf(r)
    if k < 0.68:
        return "fn %s" % leaf(r)
    if k < 0.74:
        return "x: %s" % leaf(r)
    if k < 0.8:
        return "(%s)" % leaf(r)
    if k < 0.85:
        return "not %s" % leaf(r)
    if k < 0.9:
        return "%s %s %s %s 1" % (operand(r, numbers), r.choice(["+", "*"]),
                                  operand(r, numbers), r.choice(OPS))
    return r.choice(ODD) if r.random() < 0.6 else leaf(r)


def chooser(r, depth, numbers=NUMBERS):
    n = r.randint(0, 4)
    kind = r.choice(["any", "all", "any", "all", "case", "case/all"])
    if kind.startswith("case"):
        parts = []
        for _ in range(max(n, 1)):
            parts.append(expression(r, depth, numbers))
            branch = expression(r, depth, numbers)
            parts.append("[%s]" % branch if r.random() < 0.7 else branch)
        return "%s [%s]" % (kind, " ".join(parts))
    return "%s [%s]" % (kind, " ".join(expression(r, depth, numbers) for _ in range(n)))


def statement(r, numbers=NUMBERS):
    k = r.random()
    if k < 0.5:
        return "append/only out %s" % chooser(r, 0, numbers)
    if k < 0.7:
        return "if %s [append out 'yes]" % chooser(r, 0, numbers)
    if k < 0.85:
        return "x: %s" % chooser(r, 0, numbers)
    return "a: either %s [a + 1] [a]" % chooser(r, 0, numbers)


def path_statement(r):
    if r.random() < 0.25:
        change = r.choice(MAP_CHANGES)
        return change % operand(r, PATHS) if "%s" in change else change
    return statement(r, PATHS)


def source(r, paths=False):
    lines = [SHOW, "g: 2", "un: 0 unset 'un", "fn: func [y] [either integer? y [y + 1] [y]]"]
    if paths:
        lines.append(MAPS)
    names = []
    for i in range(r.randint(2, 4)):
        name = "f%d" % i
        names.append(name)
        if paths:
            body = " ".join(path_statement(r) for _ in range(r.randint(1, 5)))
            lines.append("%s: func [a b c /local x out mm] [out: copy [] x: 0 mm: m8 "
                         "foreach v [1 2 3] [%s] append out x out]" % (name, body))
            continue
        body = " ".join(statement(r) for _ in range(r.randint(1, 4)))
        lines.append("%s: func [a b c /local x out] [out: copy [] x: 0 "
                     "foreach v [1 2 3] [%s] append out x out]" % (name, body))
    args = ["1 \"s\" none", "3 false true", "0 2 \"t\"", "2 none 3"]
    for name in plans_run.call_order(r, names):
        lines.append("show [%s %s]" % (name, r.choice(args)))
    return "\n".join(lines) + "\n"


# The branches case takes, each expression run through show inside a
# function (plain, then planned) and at the top level: a branch's value of
# each kind, an empty branch, none, false and unset left by it, errors in a
# branch and in the condition after one (their near and where), exits out
# of a branch, case/all going on after a branch, nested cases, no match, a
# branch that changes the block of cases, and branches that read and set
# the function's words; blocks changed while they run, past the expression
# that changes them.
BRANCHES = [
    "case [v = 1 ['one] v = 2 [v * 10] true [\"other\"]]",
    "case [v = 1 [] v = 2 [none] true [false]]",
    "case [v = 1 [unset 'q get/any 'q] true [1 2 3]]",
    "case [v = 1 [v + \"s\"] v = 2 [no-such] true [1 / 0]]",
    "case/all [true [x: x + 1] v = 2 [v + \"s\"] true [x]]",
    "case/all [v > 0 [x: v] v > 1 [x: x * 2] true [x]]",
    "case/all [v = 1 ['a] v = 9 ['b]]",
    "case [v = 9 ['nine]]",
    "case []",
    "case [v = 1 [case [x = 0 ['inner] true [case/all [true [v] true [x]]]]] true [all [v x]]]",
    "case [true [any [v = 1 x = 0]] true ['never]]",
    "case [v = 1 [break] v = 2 [continue] true ['after]]",
    "case [v = 2 [continue] (x: x + 1 false) ['never] true [x]]",
    "case/all [v = 2 [break] (x: x + 1 false) ['never] true [x]]",
    "case [v = 1 [return v * 100] true ['kept]]",
    "case [v = 2 [throw 'thrown] true [v]]",
    "case [v = 3 [exit] true [v]]",
    "case [v > 0 [append cases 'x length? cases] true ['z]]",
    "case [v > 0 [clear cases 'cleared] true ['z]]",
    "case/all [v > 0 [clear cases 'first] true ['second]]",
    "case [v = 1 [x: 'set x] v = 2 (x)]",
    "case [v = 1 [(v + 1) * 2] v = 2 [a/1] true [a/9]]",
    "case [v = 1 [fn v] v = 2 [fn 'w] true [:fn]]",
    "case [v = 1 ['x] v = 2]",
    "case [v = 1 [e: try [v / 0] e/id] true [attempt [v / 0]]]",
    "all [mk/k = v mk/k + v < 5 mk/n]",
    "any [mk/k > v mk/missing = none mk/K * 2 < v]",
    "case [mk/k < v [mk/k: mk/k + 1] mk/k = v [mk/k * 10] true [mk/n: none]]",
    "case [a/1 < a/2 a/1 + v * 2 true ['never]]",
    "any [v * 2 < 3 = true v + 1 <> 2]",
    "case [mk/n < v ['n-less] mk/k = \"1\" ['text] true [mk/n]]",
    "case/all [v > 0 [change at cases 5 [false] 'first] true ['second]]",
    "any [(change at cases 3 [9] false) 1 + 1]",
    "all [(change at cases 2 [none] true) 'kept]",
]


def branch_cases():
    """Each BRANCHES expression in a function over v and x (both shown at
    its end), called plain and then planned, and at the top level; then with case, any and all rebound
    to other functions between calls, and put back."""
    lines = [SHOW, "fn: func [y] [either integer? y [y + 1] [y]]", "a: [10 20]",
             "mk: make map! [k 1 n 2]"]
    for i, text in enumerate(BRANCHES):
        # A branch that changes the block of cases gets a copy of its own.
        lead, run = "", text
        if "cases" in text:
            head, cases = text.split(" ", 1)
            lead, run = "cases: copy/deep %s " % cases, head + " cases"
        lines.append("b%d: func [/local x out cases] [out: copy [] x: 0 foreach v [1 2 3] "
                     "[%sappend/only out %s] reduce [out x]]" % (i, lead, run))
        call = "b%d" % i
        if "throw" in text:
            call = "catch [b%d]" % i
        lines.append("loop 3 [show [%s]]" % call)
        lines.append("x: 0 v: 1 %sshow [%s]" % (lead, run))
    lines.append("r: func [v] [reduce [case [v = 1 ['a] true ['b]] any [v = 9 v] "
                 "all [v v + 1]]]")
    lines.append("loop 3 [show [r 1]]")
    lines.append("saved: reduce [:case :any :all]")
    lines.append("case: func [b] ['case-rebound] any: func [b] ['any-rebound] "
                 "all: func [b] ['all-rebound]")
    lines.append("loop 2 [show [r 1]]")
    lines.append("set [case any all] saved")
    lines.append("loop 2 [show [r 2]]")
    return [("branches", "\n".join(lines) + "\n")]


# A program whose any, all and case blocks must run from their plans:
# ZUV_PLAN_COUNTS=1 shows the expressions taken that way.
ROUTE = ("f: func [n /local out] [out: copy [] foreach v [1 2 3] [append out any [v = n "
         "all [v > 1 n < 3]] append out case [v = 1 ['one] n = 2 [v]]] out]\n"
         "loop 3 [print mold f 2]\n")

# Operator chains in those blocks that run nothing (comparisons of map paths,
# sums compared) must be pushed with no frame: ZUV_PLAN_COUNTS=1 shows them.
QUIET_ROUTE = ("f: func [m /local out] [out: copy [] foreach v [1 2 3] [append out any "
               "[m/k < v m/k + v > 4] append out case [m/k = v ['one] m/k + 1 = v [v]]] out]\n"
               "m: make map! [j 0 k 2]\nloop 3 [print mold f m]\n")


# case's branches of one operator chain that runs nothing, computed from
# their blocks' plans with no frame: the same branch blocks called on while
# the values they read change type (a map's value, a word that becomes a
# function or an operator), and while the blocks themselves change (a value
# poked, an expression added, an operator changed, the block cleared).
QUIET_BRANCHES = [SHOW, """m: make map! [k 2 j 1.5]
w: 1 v: 0
qb: [v = 0 ['zero] v < 3 [v * 2 - w > m/k] true [m/j * v <= m/k]]
f: func [] [case qb]
g: func [n /local out] [out: copy [] foreach u [0 1 2 3] [v: u + n append out f] out]
loop 3 [show [g 0] show [g 2]]
m/k: "text" loop 2 [show [g 0]]
m/k: none loop 2 [show [g 0]]
m/k: 1.5 m/j: 2 loop 2 [show [g 1]]
w: func [x] [x] loop 2 [show [g 0]]
w: :+ loop 2 [show [g 0]]
w: 3 loop 2 [show [g 0]]
poke qb/8 3 5 loop 2 [show [g 0]]
poke qb/8 6 '< loop 2 [show [g 0]]
append qb/8 [v] loop 2 [show [g 0]]
remove back tail qb/8 loop 2 [show [g 0]]
change/only at qb 8 [v * 2] loop 2 [show [g 0]]
clear qb/8 loop 2 [show [g 0]]
remove/key m 'k loop 2 [show [g 0]]
"""]
# Blocks of any, all and case held in words and walked again between
# changes (not while a walk is on them): each walk must see the block as it
# stands then, whether its plan still holds (another planned block changed),
# must be built again (a value poked, an operator swapped, an expression
# added or removed, the block cleared), or the word names another block.
BETWEEN_WALKS = [SHOW, """ab: [v > 1 v < 5]
cb: [v > 4 ['big] v > 1 ['mid] true ['small]]
other: [v + 1]
f: func [v] [reduce [all ab any ab case cb do other]]
g: func [/local out] [out: copy [] foreach v [0 3 6] [append/only out f v] out]
loop 3 [show [g]]
poke other 2 '- loop 2 [show [g]]
poke ab 2 '< loop 2 [show [g]]
poke ab 3 4 loop 2 [show [g]]
poke cb 7 5 loop 2 [show [g]]
append ab [v = 3] loop 2 [show [g]]
remove/part ab 3 loop 2 [show [g]]
insert cb [v = 3 ['three]] loop 2 [show [g]]
clear ab loop 2 [show [g]]
ab: [v <> 3] loop 2 [show [g]]
cb: copy/deep cb poke cb/4 1 "changed" loop 2 [show [g]]
"""]
QUIET_BRANCH_ROUTE = ("m: make map! [k 2]\nf: func [v] [case [v < 2 [v * 2 > m/k] "
                      "true [m/k + v < 5]]]\nloop 5 [f 1 f 3]\n")


# The route programs, the count each must raise and the least it must reach:
# ROUTE's expressions any step; QUIET_ROUTE's three calls from their plans,
# three turns each, two chains a turn at least; QUIET_BRANCH_ROUTE's ten
# branches, the first two or three run while their plans are built.
COUNTED_ROUTES = [(ROUTE, "native steps", 1), (QUIET_ROUTE, "native quiet steps", 18),
                  (QUIET_BRANCH_ROUTE, "native quiet branches", 6)]


# The native case's branches run from the plans of their blocks: the same
# function with its branches in blocks and in parens (taken as the cases'
# expressions), 100 calls more of each, must differ by the 300 branches
# taken in the plans' runs, less a few: a collection in a run may leave a
# plan unbuilt, at a point that moves with the heap's layout (a sort's
# comparator made 100 times lost one run of 1,200 once the library grew),
# while branches left off the plans lose all 300. In a function, and in a sort's
# comparator. The cases block is held in a word: a literal one at the call
# is case's plan node, whose branches run in the caller's run
# (case_routes.py).
BRANCH_ROUTES = [
    ("f: func [n /local out c] [out: copy [] foreach v [1 2 3] "
     "[c: [v = 1 [v * 2] n = 2 [v + n]] append out case c] out]\nloop %d [f 2]\n",
     "f: func [n /local out c] [out: copy [] foreach v [1 2 3] "
     "[c: [v = 1 (v * 2) n = 2 (v + n)] append out case c] out]\nloop %d [f 2]\n"),
    ("b: [3 1 2]\nloop %d [sort/compare copy b func [p q /local c] [c: [p < q [true] "
     "p > q [false] true [p = q]] case c]]\n",
     "b: [3 1 2]\nloop %d [sort/compare copy b func [p q /local c] [c: [p < q true "
     "p > q false true (p = q)] case c]]\n"),
]


def plan_runs(zuv, source):
    status, errors = plans_run.run_counted(zuv, source)
    line = [t for t in errors if t.startswith("plans: built")]
    return status, int(line[0].split()[-1]) if line else 0


def routes(zuv):
    """1 when a COUNTED_ROUTES program did not take its route, or case's
    branches did not run from their plans."""
    failed = 0
    for program, count, least in COUNTED_ROUTES:
        status, errors = plans_run.run_counted(zuv, program)
        line = [t for t in errors if t.startswith("plans: %s " % count)]
        taken = int(line[0].split()[-1]) if line else 0
        if status != 0 or taken < least:
            print("ROUTE LEFT: status %d, %s (%d at least)\n%s" % (status, line, least, program))
            failed += 1
    for blocks, inline in BRANCH_ROUTES:
        runs = [plan_runs(zuv, text % n) for text in (blocks, inline) for n in (10, 110)]
        extra = (runs[1][1] - runs[0][1]) - (runs[3][1] - runs[2][1])
        if any(status != 0 for status, _ in runs) or extra < 290:
            print("BRANCHES LEFT: %d plan runs for 300 branches, %s\n%s" % (
                extra, runs, blocks % 10))
            failed += 1
    return failed


def programs(count, first):
    return [("natblocks%d" % s, source(random.Random(s))) for s in range(first, first + count)] + [
        ("natpaths%d" % s, source(random.Random(s), True)) for s in range(first, first + count)]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first) + branch_cases() +
                   [("quiet_branches", "\n".join(QUIET_BRANCHES)),
                    ("between_walks", "\n".join(BETWEEN_WALKS))], check=routes, modes=MODES)
