#!/usr/bin/python3
"""The blocks of any, all and case in planned functions give the same output
and status with plans off, on, verified, built at the first call (eager), and
on the general path (ZUV_NO_FAST_PATHS=1).

Their expressions run from the block's plan one at a time, the native testing
each value between them. The seeded programs nest them in loops' bodies and
in each other, over locals holding numbers, strings, none, false and logic
values, with calls, set-words, parens, expressions that raise (their id, near
and where printed), and break, continue and return through them.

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


def leaf(r):
    return r.choice(LEAVES)


def operand(r):
    return r.choice(NUMBERS) if r.random() < 0.93 else leaf(r)


def expression(r, depth):
    k = r.random()
    if depth < 2 and k < 0.15:
        return chooser(r, depth + 1)
    if k < 0.5:
        return "%s %s %s" % (operand(r), r.choice(OPS), operand(r))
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
        return "%s %s %s %s 1" % (operand(r), r.choice(["+", "*"]), operand(r), r.choice(OPS))
    return r.choice(ODD) if r.random() < 0.6 else leaf(r)


def chooser(r, depth):
    n = r.randint(0, 4)
    kind = r.choice(["any", "all", "any", "all", "case", "case/all"])
    if kind.startswith("case"):
        parts = []
        for _ in range(max(n, 1)):
            parts.append(expression(r, depth))
            branch = expression(r, depth)
            parts.append("[%s]" % branch if r.random() < 0.7 else branch)
        return "%s [%s]" % (kind, " ".join(parts))
    return "%s [%s]" % (kind, " ".join(expression(r, depth) for _ in range(n)))


def statement(r):
    k = r.random()
    if k < 0.5:
        return "append/only out %s" % chooser(r, 0)
    if k < 0.7:
        return "if %s [append out 'yes]" % chooser(r, 0)
    if k < 0.85:
        return "x: %s" % chooser(r, 0)
    return "a: either %s [a + 1] [a]" % chooser(r, 0)


def source(r):
    lines = [SHOW, "g: 2", "un: 0 unset 'un", "fn: func [y] [either integer? y [y + 1] [y]]"]
    names = []
    for i in range(r.randint(2, 4)):
        name = "f%d" % i
        names.append(name)
        body = " ".join(statement(r) for _ in range(r.randint(1, 4)))
        lines.append("%s: func [a b c /local x out] [out: copy [] x: 0 "
                     "foreach v [1 2 3] [%s] append out x out]" % (name, body))
    args = ["1 \"s\" none", "3 false true", "0 2 \"t\"", "2 none 3"]
    for name in plans_run.call_order(r, names):
        lines.append("show [%s %s]" % (name, r.choice(args)))
    return "\n".join(lines) + "\n"


# A program whose any, all and case blocks must run from their plans:
# ZUV_PLAN_COUNTS=1 shows the expressions taken that way.
ROUTE = ("f: func [n /local out] [out: copy [] foreach v [1 2 3] [append out any [v = n "
         "all [v > 1 n < 3]] append out case [v = 1 ['one] n = 2 [v]]] out]\n"
         "loop 3 [print mold f 2]\n")


def routes(zuv):
    """1 when the ROUTE program's blocks took no planned step."""
    status, errors = plans_run.run_counted(zuv, ROUTE)
    line = [t for t in errors if t.startswith("plans: native steps")]
    steps = int(line[0].split()[-1]) if line else 0
    if status != 0 or steps == 0:
        print("ROUTE LEFT: status %d, %s\n%s" % (status, line, ROUTE))
        return 1
    return 0


def programs(count, first):
    return [("natblocks%d" % s, source(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    plans_run.main(programs(count, first), check=routes, modes=MODES)
