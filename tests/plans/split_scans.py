#!/usr/bin/python3
"""split's own scan of one-byte text gives the same output and status with
plans off, on, verified and on the general path (where every match is found
by find and each piece made by copy/part and append): ASCII delimiters as
chars and strings, letters in either case, several characters, at the ends
and twice in a row, texts past their head and of every text type, texts and
delimiters beyond one byte and bitsets (find's own way), and the words the
body calls rebound between calls, which leave split as it was.

The route check: a planned loop of splits finds each match by the scan.

Usage: split_scans.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

TEXTS = [
    '"  Hello, World  "', '"a,b,,c,"', '""', '",,,"', '"aLbLlc"', '"xAbyaBzAB"',
    'next "a,b,c"', 'skip "ab" 5', 'tail "a,b"', '"a^@b^@"', '%dir/file/x', 'http://h/a/b',
    '<a b c>', 'me@host.org', '"日,本"', 'append/dup copy "" "ab, " 50',
]
DELIMITERS = ['","', '#","', '" "', '"l"', '#"L"', '"ab"', '", "', '#"^@"', '"/"',
              'next "日,"', '#"本"', 'charset ", "', '"abcd"']
REBIND = """saved: :find find: func [s v] [none]
show [split "a,b" ","] find: :saved
saved: :copy copy: func [s /part p] ["x"]
show [split "a,b" ","] copy: :saved
saved: :append append: func [s v] [s]
show [split "a,b" ","] append: :saved
show [split "a,b" ","]
"""


def table():
    cases = []
    for t in TEXTS:
        for d in DELIMITERS:
            c = "split %s %s" % (t, d)
            cases.append((c, "", c))
    return plans_run.shown_cases(plans_run.SHOW, cases) + REBIND


CASES = [("table", table())]

ROUTE = """s: "a,b,c"
f: func [n /local x] [repeat k n [x: split s ","] x]
print mold f 20
"""


def route(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "split scans", 40)


if __name__ == "__main__":
    plans_run.main(CASES, check=route, modes=plans_run.WITH_GENERAL)
