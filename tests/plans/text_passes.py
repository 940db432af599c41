#!/usr/bin/python3
"""replace in a string, done in one pass, and split of one give the same
output and status with plans off, on, verified, and on the general path
(ZUV_NO_FAST_PATHS=1, where the library's body of replace runs, find then
change at each match, and every search for a text of one character compares
position by position).

The strings are in one-, two- and four-byte units, empty, long, read from
past their head and from a head left beyond their tail; the patterns and
delimiters are strings and chars of every width, with case variants (Latin-1
letters whose upper case lies beyond 255), empty, longer than the string,
past their own head or at their tail, overlapping their own matches, and of
kinds the one pass leaves to the library (an integer, a tag, a parse rule, a
bitset); the values are strings and chars of every width, empty, the string
being changed itself, and kinds left to the library (an integer, a block, a
function called at each match). Each is replaced plain, with /all, /case and
both, and split on. Series of other kinds (file!, tag!, binary!) show that
those keep the library's way. Route checks last: the one pass must be taken
for strings, not for others, its matches in one-byte text of an ASCII
pattern found by its own scan, and a text of one character searched for as a
character.

Usage: text_passes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions each giving a fresh series.
SERIES = [
    'copy "hello, world"',
    'copy ""',
    'copy "Hällo, wörld € l"',  # two-byte units
    'copy "l😀lo😀L"',  # four-byte units
    'skip copy "hello llama" 3',  # past its head
    '(t: copy "hello" u: skip t 4 clear t u)',  # a head beyond the tail
    'append/dup copy "" "aLl€" 300',  # long
    'append/dup copy "" "aLl," 40',  # long, one-byte
    'copy "aaaaa"',  # overlapping matches of "aa"
    'copy "ÿŸ µΜ straße LoL"',  # Latin-1 letters whose upper case lies beyond 255
    'copy "a`b@c{d[efLl]l]"',  # ASCII signs a case bit apart
    "copy %dir/file.l",
    "copy <tag l>",
    "copy #{6C6C6F}",
]

PATTERNS = ('"l" "L" #"l" #"L" "" "ll" "aa" "lo, world and more" #"€" "€" "😀" #"😀" '
            '"ÿ" #"Ÿ" "µ" "μ" (next "xl") (tail "l") 1 <l> [some "l"] (charset "lo") '
            '"@" #"[" "l]" "B@C" "A@" "d{" "ß"')

VALUES = '"L" "" "<longer>" #"€" "😀" #"x" 7 [a b] (func [] ["F"]) \'self'

REPLACES = ["replace", "replace/all", "replace/case", "replace/all/case"]

BODY = """t: function [] [
    foreach p reduce [%s] [
        foreach v reduce [%s] [
%s        ]
    ]
]
t t t
"""

# A fresh series for each replace; the word self stands for that series.
EACH = """            u: %s
            w: either word? :v [u] [:v]
            show [reduce [%s u :p :w index? u head u]]
"""


# Split on each delimiter (in binary, split refuses the series).
SPLIT = """            u: %s
            show [reduce [split u :p index? u head u]]
"""


def case(i, series):
    lines = "".join(EACH % (series, r) for r in REPLACES)
    body = BODY % (PATTERNS, VALUES, lines) + BODY % (PATTERNS, '"-"', SPLIT % series)
    return ("s%02d" % i, SHOW + "\n" + body)


CASES = [case(i, s) for i, s in enumerate(SERIES)]


def check_route(zuv):
    """Each replace in a string of each unit by a string or a char takes the
    one pass (nine); in a file!, in binary, and by an integer it does not.
    Each split of a string on a text of one character searches for it as a
    character (nine searches; none past the tail)."""
    failed = 0
    # One-byte text and an ASCII pattern: each match scanned for by the one
    # pass itself (six), none in two-byte text.
    status, found = plans_run.counted(
        zuv, "t: function [s p] [replace/all copy s p \"-\"]\n"
        "foreach p [\",\" #\",\" \"B,\" \"b,\"] [t \"a,b,c\" p t \"ä,b\" p]\n",
        "text replace scans")
    if status != 0 or found != 6:
        print("ROUTE: %d matches scanned for by replace's one pass, not 6 (status %d)"
              % (found, status))
        failed += 1
    status, found = plans_run.counted(
        zuv, "t: function [s p v] [replace/all copy s p v]\n"
        "foreach s [\"a,b\" \"ä,€\" \"😀,b\"] [t s \",\" \"-\" t s #\",\" \"-\" t s \",\" #\"-\"]"
        " t %a,b \",\" \"-\" t #{612C} #{2C} #{2D} t \"a,b\" \",\" 7\n",
        "text replaces")
    if status != 0 or found != 9:
        print("ROUTE: %d replaces took the one pass, not 9 (status %d)" % (found, status))
        failed += 1
    # One-byte text split on an ASCII text is scanned by split itself (one
    # match in "a,b", counted apart): seven searches are find's.
    source = ("t: function [s p] [split s p]\n"
              "foreach s [\"a,b\" \"ä,€\" \"😀,b\"] [t s \",\" t s \"€\"]\n")
    status, found = plans_run.counted(zuv, source, "text char scans")
    if status != 0 or found != 7:
        print("ROUTE: %d searches for a text of one character took the unit's loop, not 7"
              " (status %d)" % (found, status))
        failed += 1
    status, found = plans_run.counted(zuv, source, "split scans")
    if status != 0 or found != 1:
        print("ROUTE: %d matches found by split's own scan, not 1 (status %d)" % (found, status))
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
