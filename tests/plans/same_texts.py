#!/usr/bin/python3
"""Comparisons of two texts that are one series at one index (two records
that took their field from one shared list of names), answered equal with
no read of their characters, give the same bytes whichever way they run:
plans off, on and verified, and on the general path (ZUV_NO_FAST_PATHS),
where the characters are compared.

Each seeded program draws its operands from texts that share series in
every way a program makes them: one text under two words, the same text
picked from a block into objects' fields and maps' values, a text moved on
(next, skip, tail), one cleared under a position past its end, one changed
between comparisons, copies, texts differing in case only, and texts of
other types (file!, tag!). Functions compare them with every operator and
comparison native, in a set-word's value, conditions of either and case,
through paths of objects of one shape and of maps in a sort's comparator,
by sort, find, unique, max and min. Beside each comparison a program
prints a line starting MISSED where the answer differs from the one the
copies of both operands give (a fault every way shared would show only
there); same? is left out of that check, since copies are never the same.

The route check: a planned sort of records whose fields share texts
answers their compares of one series with no read of their characters.

Usage: same_texts.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

OPS = ["=", "<>", "<", "<=", ">", ">=", "==", "=?"]
ORDERS = ["<", "<=", ">", ">="]

PRELUDE = plans_run.SHOW + """
names: ["Ada" "ben" "Cara" "ada" "BEN" ""]
t: "Moss" u: t
long: "Quinn, Eve" w: skip long 3
gone: "abcdef" past: skip gone 4 clear gone
file1: %dir/file.txt file2: file1
tag1: <tag a> tag2: tag1
up: "MOSS"
by-copies: func [op a b] [do reduce [copy a to word! op copy b]]
check: func [r op a b] [
    if all [op <> "=?" any-string? a any-string? b r <> by-copies op a b] [
        print ["MISSED" mold a op mold b mold r]
    ]
    r
]
proto: make object! [name: "" team: "" id: 0]
people: make block! 12
maps: make block! 12
repeat i 12 [
    append people make proto [
        name: pick names 1 + (i * 7 % 6) team: pick names 1 + (i % 3) id: i
    ]
    append maps make map! reduce ['name pick names 1 + (i * 5 % 6) 'id i]
]
"""

OPERANDS = ["t", "u", "next t", "next u", "tail t", "skip t 4", "w", "skip long 3", "past",
            "past", "file1", "file2", "tag1", "tag2", "up", "copy t", "pick names 2", "pick names 2",
            "names/4", "first names", '"Moss"', '""', "long"]


def operand(rng):
    return rng.choice(OPERANDS)


def statement(rng, k):
    """A function of two texts a and b that makes comparisons of a kind
    chosen by k."""
    op = rng.choice(OPS)
    order = rng.choice(ORDERS)
    forms = [
        "func [a b /local x] [x: a %s b check x \"%s\" a b]" % (op, op),
        "func [a b] [either a %s b [\"yes\"] [\"no\"]]" % op,
        "func [a b] [case [a %s b [\"first\"] b %s a [\"second\"] true [\"neither\"]]]"
        % (op, order),
        "func [a b] [reduce [equal? a b not-equal? a b strict-equal? a b lesser? a b "
        "greater-or-equal? a b same? a b]]",
        "func [a b /local s] [s: sort/compare copy people func [x y] [case ["
        "x/name <> y/name [x/name %s y/name] x/team <> y/team [x/team < y/team] "
        "true [x/id < y/id]]] collect [foreach p s [keep p/id]]]" % order,
        "func [a b /local s] [s: sort/compare copy maps func [x y] [either x/name = y/name "
        "[x/id < y/id] [x/name %s y/name]] collect [foreach m s [keep m/id]]]" % order,
        "func [a b] [reduce [sort reduce [a b a b] find reduce [b a] a unique reduce [a b a]]]",
        "func [a b] [reduce [max a b min b a max a a]]",
        "func [a b /local n] [n: 0 foreach p people [if p/name %s a [n: n + 1]] n]" % op,
        "func [a b /local x] [x: a = b append u \"!\" x: reduce [x a = b t = u] "
        "remove back tail u x]",
    ]
    return forms[k % len(forms)]


def program(rng):
    lines = [PRELUDE]
    names = []
    for i in range(rng.randrange(4, 9)):
        name = "f%d" % i
        names.append(name)
        lines.append("%s: %s" % (name, statement(rng, rng.randrange(0, 10))))
    for name in plans_run.call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            lines.append("show [%s %s %s]" % (name, operand(rng), operand(rng)))
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("texts%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


# Records whose team is picked from one block: a planned comparator's
# a/team <> b/team meets one series at one index in most compares.
ROUTE = """teams: ["north" "south"]
rs: collect [repeat i 40 [keep make object! [team: pick teams 1 + (i % 2) id: i]]]
f: func [] [sort/compare copy rs func [a b] [
    either a/team <> b/team [a/team < b/team] [a/id < b/id]]]
f f
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "same text compares", 40)


if __name__ == "__main__":
    plans_run.main_scanned(programs, route)
