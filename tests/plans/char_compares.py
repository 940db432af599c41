#!/usr/bin/python3
"""Comparisons of two chars, answered inline by code point (case counting)
wherever an operator's fast path meets them, give the same bytes whichever
way they run: plans off, on and verified, and on the general path
(ZUV_NO_FAST_PATHS), where each is the comparison native's call.

Each seeded program compares chars drawn from a pool of case pairs, digits,
spaces, a NUL, Latin-1 and wider characters, with every operator, in each
place the plans and the interpreter compute a comparison: a set-word's
value, a literal right operand, a condition of either, if and while, the
steps of all, any and case, a path's character, a foreach over a string, a
sort's comparator and the prefix natives. Some operands are no chars (an
integer, a string, none), which the inline way must leave to the call. Each
program also prints, beside each comparison of two chars, the answer the
code points give as integers, and a line starting MISSED where they differ
(a fault every way shared would show only there). A fixed case rebinds the
operators between calls of planned functions.

The route check: a planned loop over a string's characters takes the
inline way for every comparison.

Usage: char_compares.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

CHARS = ['#"a"', '#"A"', '#"b"', '#"B"', '#"z"', '#"0"', '#"9"', '#" "', '#"^(0)"',
         '#"^(tab)"', '#"é"', '#"É"', '#"ÿ"', '#"^(100)"', '#"日"', '#"~"', '#"_"']
OTHERS = ["97", "65", '"a"', "none", "0.5"]
OPS = ["<", "<=", ">", ">=", "=", "<>", "==", "=?"]
ORDERS = ["<", "<=", ">", ">="]

PRELUDE = plans_run.SHOW + """
; The answer of op on two chars by their code points, as integers.
by-codes: func [op a b] [do reduce [to integer! a to word! op to integer! b]]
check: func [r op a b] [
    if all [char? a char? b r <> by-codes op a b] [print ["MISSED" mold a op mold b mold r]]
    r
]
text: "aAbB0 9zé~_^(100)日"
"""


def operand(rng):
    return rng.choice(CHARS) if rng.random() < 0.85 else rng.choice(OTHERS)


def statement(rng, k):
    """A function of two arguments a and b (and a third, s, a string) that
    makes one comparison of a kind chosen by k, and the line that shows it."""
    op = rng.choice(OPS)
    order = rng.choice(ORDERS)
    lit = rng.choice(CHARS)
    forms = [
        "func [a b s /local x] [x: a %s b check x \"%s\" a b]" % (op, op),
        "func [a b s] [check a %s %s \"%s\" a %s]" % (op, lit, op, lit),
        "func [a b s] [either a %s b [\"yes\"] [\"no\"]]" % op,
        "func [a b s /local n] [n: 0 if a %s b [n: 1] n]" % op,
        "func [a b s] [all [a %s b b %s %s]]" % (op, order, lit),
        "func [a b s] [any [a %s b %s %s a]]" % (op, lit, order),
        "func [a b s] [case [a %s b [\"first\"] b %s a [\"second\"] true [\"none\"]]]" % (op, order),
        "func [a b s] [s/2 %s b]" % op,
        "func [a b s /local n] [n: 0 foreach c s [if c %s b [n: n + 1]] n]" % op,
        "func [a b s /local n] [n: 0 while [all [not tail? s s/1 %s b]] [s: next s n: n + 1] n]"
        % order,
        "func [a b s] [sort/compare copy s func [x y] [x %s y]]" % rng.choice(["<", ">"]),
        "func [a b s] [reduce [lesser? a b equal? a b strict-equal? a b]]",
        "func [a b s /local x] [x: a %s b x: x and (b %s a)]" % (order, order),
    ]
    return forms[k % len(forms)]


def program(rng):
    lines = [PRELUDE]
    names = []
    for i in range(rng.randrange(4, 9)):
        name = "f%d" % i
        names.append(name)
        lines.append("%s: %s" % (name, statement(rng, rng.randrange(0, 13))))
    for name in plans_run.call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            a, b = operand(rng), operand(rng)
            s = rng.choice(['text', '"bAa"', '"^(0)z"', 'next text', '"éÉe"'])
            lines.append("show [%s %s %s %s]" % (name, a, b, s))
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("chars%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# The operators rebound between calls of planned functions: the new ones
# must answer, and the natives again once they are put back.
REBOUND = PRELUDE + """
lt: func [a b] [a < b]
eq: func [a b /local x] [x: a = b x]
cond: func [a b] [either a < b ["less"] ["not less"]]
loop 3 [show [lt #"a" #"b"] show [eq #"a" #"A"] show [cond #"b" #"a"]]
saved: :<
<: make op! func [a b] [print ["my lesser" mold a mold b] false]
show [lt #"a" #"b"] show [cond #"a" #"b"]
<: :saved
show [lt #"a" #"b"] show [cond #"a" #"b"]
saved: :=
=: make op! func [a b] [print ["my equal" mold a mold b] true]
show [eq #"a" #"z"]
=: :saved
show [eq #"a" #"z"] show [eq #"a" #"a"]
"""

ROUTE = """f: func [s /local n] [n: 0 foreach c s [if c = #"a" [n: n + 1]] n]
print f "abcabcabca"
print f "abcabcabca"
"""


def cases(count, first):
    return programs(count, first) + [("rebound", REBOUND)]


def route(zuv):
    # Ten characters a call, the second call planned: twenty at least.
    return plans_run.counted_at_least(zuv, ROUTE, "quiet char compares", 20)


if __name__ == "__main__":
    plans_run.main_scanned(cases, route)
