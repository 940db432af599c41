#!/usr/bin/python3
"""repend's compiled entry (the block reduced into the series' tail, or
reduced and inserted whole, without the body around it) gives the same
output and status with plans off, on, verified and on the general path,
where the body runs: seeded random calls over a table of series (blocks,
parens and paths; texts of one-, two- and four-byte units; files, tags,
binary; past their head, at their tail, empty), values (blocks whose
expressions change the series being added to, return or raise, a word, a
string, a paren) and `/only` given plainly, as a word's value through
apply and as a refinement by a get-word; each call shows its result, the
series changed in place and whether the result is that series' head.
Errors raised in the reduction and by the insert, a return out of the
block, and the user's own function under each word the body reaches
checked against a twin made from repend's spec and body.

The route check: a planned loop of repends into a block and into a string
ends each in the entry; with `reduce` or `insert` changed none does.

Usage: repend_entries.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions each giving a fresh series.
SERIES = [
    "copy []",
    "copy [a b]",
    "next copy [a b c]",
    "tail copy [x]",
    "to paren! [p q]",
    "copy 'a/b",
    'copy "ab"',
    'copy ""',
    'next copy "Häl"',
    'copy "l😀l"',
    "copy %dir/f",
    "copy <t>",
    "copy #{0102}",
    '(t: copy "hello" u: skip t 4 clear t u)',
]

# u is the series the value is added to: a value may read or change it.
VALUES = [
    "[1 2]",
    "[]",
    "[1 + 2 'w]",
    '["x" #"€" 2.5]',
    "[[n] (3)]",
    "[length? u]",
    "[append u 9 7]",
    "[clear u 1]",
    '[form 1 "😀"]',
    "[u]",
    "['a/b none]",
    "(reduce [1 2])",
    "'word",
    '"text"',
    "(quote (1 + 1))",
    "#{FF}",
    "[1 / 0]",
    "[300]",
]

REFINEMENTS = ["", "/only"]

# The result, the series afterwards, whether the result is its head.
CALL = "show [u: %s r: repend%s u %s reduce [r u same? r head u]]"
APPLIED = "show [u: %s o: %s r: apply :repend [u %s o] reduce [r u same? r head u]]"
BY_WORD = "show [u: %s r: ro u %s %s reduce [r u same? r head u]]"

DEFS = """ro: func [s v o /local only] [only: o repend/:only s v]
"""


def program(rng):
    lines = [SHOW, DEFS, "t: function [] ["]
    for _ in range(60):
        series, value = rng.choice(SERIES), rng.choice(VALUES)
        kind = rng.randrange(4)
        if kind < 2:
            lines.append("    " + CALL % (series, rng.choice(REFINEMENTS), value))
        elif kind == 2:
            lines.append("    " + APPLIED % (series, rng.choice(["true", "false", "none"]),
                                             value))
        else:
            lines.append("    " + BY_WORD % (series, value, rng.choice(["true", "false"])))
    lines.append("]\nt t t")
    return "\n".join(lines) + "\n"


# The user's words under the body, each wrapped in turn by a function that
# notes it ran: every call runs compiled and as a twin (a function made from
# repend's own spec and body), and both must give the same result and the
# same notes.
REBOUND = plans_run.twin_harness("repend", """\
    [repend copy [a] [1 + 1 "b"]] [repend/only copy [a] [1 2]]
    [repend copy "ab" [1 + 1 #"c"]] [repend/only next copy "xy" [1 2]]""") + """\
f: func [what] [check what]
f "plain" f "plain"
wrappers: [
    head [func [s] [append ran 'head saved s]]
    either [func [c a b] [append ran 'either saved :c a b]]
    any [func [b] [append ran 'any saved b]]
    not [func [v] [append ran 'not saved :v]]
    any-block? [func [v] [append ran 'any-block? saved :v]]
    insert [func [s v /only] [append ran 'insert either only [saved/only s :v] [saved s :v]]]
    tail [func [s] [append ran 'tail saved s]]
    reduce [func [v /into o] [append ran 'reduce either into [saved/into :v o] [saved :v]]]
]
foreach [name wrapper] wrappers [
    set 'saved get name
    set name do wrapper
    f form name f form name
    set name :saved
]
saved: :repend
repend: func [s v /only] [append ran 'mine rejoin ["mine " mold s]]
f "mine" f "mine"
repend: :saved
f "back"
"""

# Errors raised by the call itself, and arguments it returns.
ERRORS = SHOW + """
t: function [] [
    show [repend copy [] [1 / 0]]
    show [repend copy "ab" [1 / 0]]
    show [repend/only copy [] [no-such-word]]
    show [repend #{00} [1000]]
    show [repend 1 [2]]
    show [repend copy []]
    show [do has [] [repend copy [] [return 5] 6]]
    show [catch [repend copy "" [throw 7]]]
    b: copy [a]
    show [reduce [same? b repend b [1] b]]
    b: next copy [a b]
    show [reduce [same? b repend b [1] index? b head b]]
    s: next copy "ab"
    show [reduce [same? s repend/only s [1 2] index? s head s]]
    o: make reactor! [s: copy [1] n: 0]
    react [o/n: length? o/s]
    show [reduce [repend o/s [2 3] o/n repend/only o/s [4] o/n]]
]
t t t
"""


def cases(count, first):
    out = [("errors", ERRORS)]
    for seed in range(first, first + count):
        out.append(("seed%d" % seed, program(random.Random(seed))))
    return out


ROUTE = """f: function [n /local x] [repeat k n [x: repend copy [a] [k k + 1] x: repend copy "s" [k]] x]
print f 10
"""


CHANGES = ("saved: :reduce reduce: func [v /into o] [either into [saved/into :v o] [saved :v]]",
           "saved: :insert insert: func [s v /only] [either only [saved/only s :v] [saved s :v]]")


def check(zuv):
    """The rebound case in the plans' modes, and the route."""
    return (plans_run.twins_agree(zuv, REBOUND, 84)
            + plans_run.route_left(zuv, ROUTE, "repend entries", 20, CHANGES, "print f 10\n"))


if __name__ == "__main__":
    plans_run.main_seeded(cases, count=8, check=check)
