#!/usr/bin/python3
"""Every operator on operands of every type, of one type and mixed, gives
the same bytes whichever way it runs: plans off, on and verified, and on
the general path (ZUV_NO_FAST_PATHS), where each is its native's or
action's call.

Operands are drawn at random, seeded, from values of each kind: texts
whose cases differ, chars, integers, floats (NaN, and more places than an
amount keeps, among them), words of every kind, pairs, tuples, dates with
and without zones, times, money, issues, tags, files, urls, emails, binaries,
blocks (of numbers that mix, of texts whose cases differ, nested, holding
themselves, at their tail), logic and none. Each pair meets every
comparison, =? (same?), the arithmetic operators, and~, or~, xor~, //, min
and max, in planned
functions: as a step, a loop's set-word, a condition, read through a path,
and with a literal right operand. Each result prints molded, or its error
with its id, where and near.

The route check: a planned loop of comparisons of binaries and blocks and
of the arithmetic of chars, logic and tuples, =? of every kind, money
met by floats and issues compared (one before a block among them) leaves
its plan for no operator step.

Usage: operator_types.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KINDS = {
    "string": ['"alpha"', '"Alpha"', '"alpin"', '""', '"straße"', '"STRASSE"', '"é"', '"É"',
               '"a^(0)b"'],
    "char": ['#"a"', '#"A"', '#"b"', '#"^(0)"', '#"é"', '#"^(10FFFF)"', '#"日"'],
    "integer": ["0", "1", "-1", "97", "65", "2147483647", "-2147483648", "1114111"],
    "float": ["0.0", "-0.0", "1.5", "97.0", "0.1", "1e300", "(0.1 + 0.2)", "(1.0 / 3)",
              "1.123456", "-2.5", "123456789.12345", "99999999.99999", "1e-5", "1e16",
              "1.#NaN", "0.00001"],
    "word": ["'alpha", "'Alpha", "'beta", "(to set-word! 'alpha)", "(to refinement! 'beta)"],
    "pair": ["1x2", "3x4", "-1x0", "2147483647x1"],
    "tuple": ["1.2.3", "1.2.3.0", "255.255.255", "0.15.240", "1.2"],
    "date": ["1-Jan-2024", "2-Jan-2024", "1-Jan-2024/10:00", "1-Jan-2024/10:00+2:00",
             "1-Jan-2024/8:00", "31-Dec-2023/23:00-1:00"],
    "time": ["1:30", "0:00", "-1:00", "26:15:30", "0:00:01.5"],
    "money": ["$1.50", "$1.5", "-$1", "$0", "USD$1.50", "EUR$1.50", "$99999999999999999",
              "-$2.5", "$0.00001", "$123456789.12345", "$97"],
    "issue": ["#abc", "#ABC", "#abd", "#a"],
    "tag": ["<a>", "<A>", "<b x>"],
    "file": ["%a.txt", "%A.txt", "%b"],
    "url": ["http://a.com", "http://A.com", "ftp://b"],
    "email": ["a@b.com", "A@B.com", "c@d"],
    "binary": ["#{0102}", "#{0103}", "#{01}", "#{}", "#{0F0F}", "#{3030}", "(next #{0102})"],
    "block": ["[1 2]", "[1 2.0]", "[1 3]", "[]", '["a" b]', '["A" B]', "[#\"a\" 1.5]",
              "[[1] 2]", "[1x2 $1]", "(next [0 1 2])", "SELF", "[none true]", "[#{01}]"],
    "logic": ["true", "false"],
    "none": ["none"],
}
OPS = ["<", "<=", ">", ">=", "=", "<>", "==", "=?", "+", "-", "*", "/", "and", "or", "xor", "//",
       "min", "max"]
# Called before their operands rather than between them.
PREFIX = {"min", "max"}




def expr(op, left, right):
    return "%s %s %s" % ((op, left, right) if op in PREFIX else (left, op, right))


SAMPLES = 2
PRELUDE = plans_run.SHOW + """
SELF: copy [1] append/only SELF SELF
"""


def draws(rng):
    """The operand pairs: SAMPLES for each ordered pair of kinds, and more of
    one kind, which compare equal more often."""
    pairs = []
    for a in KINDS:
        for b in KINDS:
            for _ in range(SAMPLES):
                pairs.append((rng.choice(KINDS[a]), rng.choice(KINDS[b])))
    for kind in KINDS:
        pairs += [(rng.choice(KINDS[kind]), rng.choice(KINDS[kind])) for _ in range(4)]
    return pairs


def table(rng):
    lines = [PRELUDE]
    for k, op in enumerate(OPS):
        lines.append("o%d: func [a b] [%s]" % (k, expr(op, "a", "b")))
        lines.append("l%d: func [a b /local x] [loop 2 [x: %s] x]" % (k, expr(op, "a", "b")))
        lines.append("i%d: func [a b] [either %s ['yes] ['no]]" % (k, expr(op, "a", "b")))
        lines.append("p%d: func [v] [%s]" % (k, expr(op, "v/1", "v/2")))
    for k in range(len(OPS)):
        for f in "olip":
            arg = "[1 2]" if f == "p" else "1 2"
            lines.append("loop 2 [%s%d %s]" % (f, k, arg))
    for a, b in draws(rng):
        lines.append("a: %s b: %s v: reduce [a b]" % (a, b))
        for k in range(len(OPS)):
            f = rng.choice("oli")
            lines.append("show [%s%d a b] show [p%d v]" % (f, k, k))
    # A literal on the right, planned as a leaf.
    for n in range(40):
        kind = rng.choice(list(KINDS))
        lit = rng.choice([v for v in KINDS[kind] if not v.startswith("(") and v != "SELF"])
        op = rng.choice(OPS)
        lines.append("t%d: func [a] [%s]" % (n, expr(op, "a", lit)))
        lines.append("loop 2 [try [t%d 1]]" % n)
        for _ in range(4):
            other = rng.choice(KINDS[rng.choice([kind, rng.choice(list(KINDS))])])
            lines.append("show [t%d %s]" % (n, other))
    # =? of a word that holds a function is of the function's result, as
    # any operator's right operand is; a get-word's is of the function.
    lines.append("g5: func [] [5] s1: func [a] [a =? g5] s2: func [a] [:a =? :g5]")
    lines.append("s3: func [a /local x] [loop 2 [x: a =? g5] x] s4: func [a] [same? a g5]")
    lines.append("loop 2 [s1 5 s2 5 s3 5 s4 5]")
    lines.append("show [s1 5] show [s1 6] show [s2 :g5] show [s2 5] show [s3 5] show [s4 5.0]")
    # An issue before a block is a value but for the system's name, which
    # raises as it runs.
    lines.append("q1: func [a] [either a < #abd [1] [2]] q2: func [a] [a < #system [1]]")
    lines.append("q3: func [a /local x] [loop 2 [x: #abd [3]] x] q4: func [a] [#system [4]]")
    lines.append("loop 2 [try [q1 #a] try [q2 #a] try [q3 #a] try [q4 #a]]")
    lines.append("show [q1 #abc] show [q1 #abe] show [q1 1] show [q2 #a] show [q3 #a] show [q4 #a]")
    lines.append('print "done"')
    return "\n".join(lines) + "\n"


ROUTE = """f: func [/local x] [
    b: #{0102} c: #{0103} u: [1 "a" #"b" 2.5] w: [1 "A" #"b" 2.5] t: 1.2.3 h: #"a"
    m: $2.25 i: #abc
    repeat k 10 [
        x: b < c x: b = c x: b == c x: u = w x: u == w x: u < w
        x: h + 1 x: h - k x: h and 95 x: h xor #" "
        x: true and false x: k > 5 xor true x: false or true
        x: t and 15.15.15 x: t or k x: t xor t
        x: b =? c x: h =? h x: u =? w x: t =? t x: k =? 5
        x: m < 1.5 x: 1.5 >= m x: m = 2.25 x: 0.1 <> m x: m + 0.5 x: 1.5 * m
        if i < #abd [x: 1] x: i = #ABC x: #abd > i
    ]
    x
]
loop 5 [print f]
"""


def route(zuv):
    failed = 0
    # An operator step left to its call counts as "op"; an expression the
    # builder could not plan (an issue it took for a word) as "generic".
    for kind in ("op", "generic"):
        status, count = plans_run.fallbacks(zuv, ROUTE, kind)
        if status != 0 or count != 0:
            failed += 1
            print("ROUTE LEFT: status %d, %d %s fallbacks, not 0\n%s"
                  % (status, count, kind, ROUTE))
    return failed


def programs(count, first):
    return [("operator-types-%d" % seed, table(random.Random(seed)))
            for seed in range(first, first + count)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=2, check=route)
