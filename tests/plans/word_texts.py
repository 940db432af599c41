#!/usr/bin/python3
"""Words made from text give the same bytes with plans off, on, verified,
and on the general path (ZUV_NO_FAST_PATHS=1, where every text is scanned
as the lexer reads it before it becomes a word).

The texts are plain names (a letter, then letters, digits and -_?!*), in
either case and of one character, beside texts one character away from
that shape: a digit or sign first, a colon, quote, slash or hash at either
end, a dot, a blank, a bracket, non-ASCII letters, a lone sign, the empty
text. Each becomes every word kind it can; the result shows its kind, its
mold, whether it is the word an equal spelling gives and whether it is
bound where a set before it left a value. A char becomes a word too.
The route check last: plain text must become a word without the scan.

Usage: word_texts.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

TEXTS = [
    # plain: the short way takes these
    "a", "Z", "abc", "Alpha", "x1y", "e1", "go-north", "snake_case", "done?", "stop!",
    "star*", "a-1", "none", "true", "self", "foreach", "ABC-def?!*_9",
    # one step away: the lexer decides
    "", "1", "1a", "-", "+", "-1", "+a", "-a", ".5", ".a", "a.b", "?", "!", "*", "_a",
    "a:", ":a", "'a", "/a", "#a", "a/b", "a:b", "a'b", "a b", " a", "a ", "a<b", "<a",
    "a>", "a@b", "a$", "a%b", "a^^b", "a,b", "a[b", "a(b", "été", "über", "a€", "日本",
    "a^/", "==", "=", "<", "<>", "a=b", "a~b", "a&b", "a|b", "a\\\\b",
]

KINDS = ["word!", "set-word!", "lit-word!", "get-word!", "refinement!", "issue!"]

BODY = """
    w: try [to %(kind)s t]
    either error? w [print ["error" w/id]] [
        print [type? w mold w mold to string! w (to word! w) = to word! copy t]
    ]
"""


def text_case(i, text):
    lines = [plans_run.SHOW, 'alpha: 1 Alpha2: 2', 't: "%s"' % text]
    for j, kind in enumerate(KINDS):
        lines.append("k%d: func [t /local w] [%s]" % (j, BODY % {"kind": kind}))
        lines.append("k%d t k%d t k%d t k%d copy t" % (j, j, j, j))
    lines.append("show [value? to word! t]")
    lines.append("show [same? to word! t to word! uppercase copy t]")
    return ("t%02d" % i, "\n".join(lines) + "\n")


CASES = [text_case(i, t) for i, t in enumerate(TEXTS)]
CASES.append(("chars", plans_run.SHOW + "\nc: func [x] [show [to word! x] show [to set-word! x]]\n"
              "foreach x [#\"a\" #\"Z\" #\"1\" #\"-\" #\"é\" #\" \" #\":\" #\"*\"] [c x c x c x]\n"))
CASES.append(("set-then-get", plans_run.SHOW + "\nf: func [t v] [set to word! t v get to word! t]\n"
              "show [f \"brand-new\" 5] show [f \"Brand-New\" 6] show [brand-new] show [f \"x!\" 7]\n"
              "show [f \"x!\" 8]\n"))


def check_route(zuv):
    """Plain text becomes a word without the scan: 3,000 conversions of
    plain names in a function must count 3,000, and none of text the
    lexer must read."""
    failed = 0
    source = ("f: func [t] [loop 1000 [to word! t]]\n"
              'f "alpha" f "Go-North?" f "x"\n')
    status, found = plans_run.counted(zuv, source, "words from plain text")
    if status != 0 or found != 3000:
        print("ROUTE: %d words from plain text, not 3000 (status %d)" % (found, status))
        failed += 1
    source = ("f: func [t] [loop 100 [try [to word! t]]]\n"
              'f "a:" f "1a" f "été" f ":a" f "" print "done"\n')
    status, found = plans_run.counted(zuv, source, "words from plain text")
    if status != 0 or found != 0:
        print("ROUTE: %d words from text the lexer must read took the short way (status %d)"
              % (found, status))
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
