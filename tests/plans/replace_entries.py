#!/usr/bin/python3
"""replace's compiled entry (the one-pass routine without the body around
it) gives the same output and status with plans off, on, verified and on the
general path, where the body runs: seeded random calls over a table of
series (texts of one-, two- and four-byte units, past their head, empty,
long, of the kinds the entry leaves to the body), patterns and
values (strings and chars of every width, kinds the routine refuses, a
function called at each match), with every set of refinements; each call
shows its result, the series changed in place, whether the result is the
series given and any error's id, where and near; errors raised by the
value called at a match, a string a reaction reads, and calls made while
the global `form` and `all` hold the user's data. Then the words the
body reaches changed by the user: the global `either`, the routine's word in
the library's context around replace (reached by binding a word to it), and
replace itself, each call checked against a twin made from replace's own
spec and body (in the plans' modes only: see REBOUND).

The route check: a planned loop of replaces in a string ends each in the
entry; with `either` or the routine's word changed none does.

Usage: replace_entries.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Parse rules as patterns are left out: the body's parse answers them, and
# the near of an error raised inside that parse already differs between
# plans off and on.

# Zuv expressions each giving a fresh series.
SERIES = [
    'copy "hello, world"',
    'copy ""',
    'copy "Hällo, wörld € l"',
    'copy "l😀lo😀L"',
    'skip copy "hello llama" 3',
    '(t: copy "hello" u: skip t 4 clear t u)',
    'append/dup copy "" "aLl," 40',
    'append/dup copy "" "aLl€" 30',
    'copy "aaaaa"',
    "copy %dir/file.l",
    "copy <tag l>",
    "copy #{6C6C6F}",
    "copy [l [l] \"l\" l]",
]

PATTERNS = ['"l"', '"L"', '#"l"', '#"L"', '""', '"ll"', '"aa"', '#"€"', '"😀"', '"ö"',
            '(next "xl")', "1", "<l>", "'l",
            '(next "+l+")']

VALUES = ['"L"', '""', '"<longer>"', '#"€"', '"😀"', '#"x"', "7", "[a b]",
          '(func [] ["F"])', "none"]

REFINEMENTS = ["", "/all", "/case", "/deep", "/all/case", "/all/deep/case"]

# u: the fresh series; the result, the series afterwards, whether the result
# is that series at the same position.
CALL = "show [u: %s r: replace%s u %s %s reduce [r u same? r u]]"


def program(rng):
    lines = [SHOW, "t: function [] ["]
    for _ in range(60):
        lines.append("    " + CALL % (rng.choice(SERIES), rng.choice(REFINEMENTS),
                                      rng.choice(PATTERNS), rng.choice(VALUES)))
    lines.append("]\nt t t")
    return "\n".join(lines) + "\n"


# The user's words under the body, each wrapped in turn by a function that
# notes it ran: every call runs compiled and as a twin (a function made from
# replace's own spec and body), and both must give the same result and the
# same notes. The general path is not among this case's modes: there the
# routine refuses every call and the body takes its long way, with more
# calls of either.
REBOUND = plans_run.twin_harness("replace", """\
    [replace copy "a-b-c" "-" "+"] [replace/all copy "a-b-c" #"-" "+"]
    [replace/all/case copy "aAa" "a" "x"] [replace/deep copy "ä-😀" "-" #"+"]
    [replace copy [1 2] 2 3] [replace/all copy "a-b" "-" 7]""") + """\
f: func [what] [check what]
f "plain" f "plain"
saved: :either
either: func [c a b] [append ran 'either saved :c a b]
f "either" f "either"
either: :saved
rt: bind 'replace-text second body-of :replace
held: get rt
set rt func [s p v a c] [append ran 'routine false]
f "routine" f "routine"
set rt :held
saved: :replace
replace: func [s p v /all /deep /case] [append ran 'mine rejoin ["mine " s]]
f "mine" f "mine"
replace: :saved
f "back"
"""

# Errors raised by the call itself, and arguments it returns.
ERRORS = SHOW + """
t: function [] [
    show [replace copy "abc" "b" func [] [1 / 0]]
    show [replace/all copy "abc" #"b" does [make error! "boom"]]
    o: make reactor! [s: copy "abcb" n: 0]
    react [o/n: length? o/s]
    show [reduce [replace o/s "b" "xy" o/n replace/all o/s #"b" "x" o/n]]
    show [replace 1 "b" "x"]
    show [replace copy "abc" "b"]
    s: copy "abcb"
    show [reduce [same? s replace/all s "b" "X" s]]
    s: next copy "abcb"
    show [reduce [same? s replace s #"b" #"X" index? s head s]]
]
t t t
"""


# Global words users take for their data (`foreach form forms`), set to
# plain values: the one-pass routine never reads them, so the body's long
# way (every call on the general path) must not either.
USER_WORDS = SHOW + """
t: function [] [
    show [replace/all copy "a-b-c" #"-" "+"]
    show [replace copy "a-b-c" #"-" #"+"]
    show [replace/all copy "line^/two^/" newline " "]
    show [replace/all/case copy "aAa" #"a" "x"]
]
t
form: [1 2]
all: 5
t t t
"""


def cases(count, first):
    out = [("errors", ERRORS), ("user words", USER_WORDS)]
    for seed in range(first, first + count):
        out.append(("seed%d" % seed, program(random.Random(seed))))
    return out


ROUTE = """f: function [n /local x] [repeat k n [x: replace/all copy "hello" "l" "L"] x]
print f 20
"""


CHANGES = ("saved: :either either: func [c a b] [saved :c a b]",
           "set bind 'replace-text second body-of :replace func [s p v a c] [false]")


def check(zuv):
    """The rebound case in the plans' modes, and the route."""
    return (plans_run.twins_agree(zuv, REBOUND, 54)
            + plans_run.route_left(zuv, ROUTE, "replace entries", 20, CHANGES, "print f 20\n"))


if __name__ == "__main__":
    plans_run.main_seeded(cases, count=8, check=check)
