#!/usr/bin/python3
"""Loops over the characters of text and the bytes of binary give the same
output and status with plans off, on, verified, and on the general path
(ZUV_NO_FAST_PATHS=1, where each element is taken through the series' pick
action, as any other series' is, and a search for one character compares
position by position).

The texts are in one-, two- and four-byte units, empty, long, read from past
their head and from a head left beyond their tail, of every text type, and
binary with bytes past 127; the loops take one word or several (the last
step finding none past the tail), break and continue, change the series
they walk, and remove-each takes elements out of text and binary. One
character or byte is searched for in each (find with its refinements,
select, split), with case variants whose folding leaves one-byte text.
Route checks last: the elements must be stepped to without the pick action,
and the searches taken by the loop made for the unit.

Usage: text_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions of the walked series.
SERIES = [
    '"hello, world"',
    '""',
    '"añ€b"',  # two-byte units
    '"a😀b😀c"',  # four-byte units
    '"^(3000)x^(3000)"',
    'skip "abcdef" 2',  # past its head
    'head clear skip t: "abcdef" 3',  # cleared from its middle
    'skip "ab" 5',  # a head asked past the tail stops at it
    'append/dup copy "" "xy€" 4000',  # long
    "%dir/file.txt",
    "http://example.com/a?b=c",
    "<tag attr>",
    "me@example.com",
    "@ref",
    "#{00FF7F80}",
    "skip #{01020304} 1",
    "#{}",
    '"ÿaŸ µΜ straße LoL"',  # Latin-1 letters whose upper case lies beyond 255
    "#{61FF41FF00}",
]

BODIES = [
    # one word, every element kept in order
    "out: copy [] foreach c s [append out c] show [out]",
    # two words: the last step finds none past an odd tail
    "out: copy [] foreach [a b] s [append/only out reduce [a b]] show [out]",
    "out: copy [] foreach [a b c] s [append/only out reduce [a b c]] show [out]",
    # break, continue, and the loop's value
    "n: 0 show [foreach c s [n: n + 1 if n = 3 [break/return c]]]",
    "n: 0 foreach c s [if n > 5 [continue] n: n + 1] show [n]",
    "show [foreach c s [c]]",
    # a char or byte compared and counted (the body the programs use)
    "n: 0 foreach c s [if any [c = #\"a\" c = 97 c = #\"€\"] [n: n + 1]] show [n]",
    # the walked series changed by its own loop
    "u: copy s foreach c u [if (length? u) < 30 [append u c]] show [u]",
    "u: copy s foreach c u [unless tail? u [remove u]] show [u]",
    "u: copy s foreach c u [clear u] show [u]",
    # remove-each over text and binary
    "u: copy s show [remove-each c u [find [#\"l\" #\"€\" #\"😀\" 128 0] c]] show [u]",
    "u: copy s show [remove-each [a b] u [a = b]] show [u]",
    # the word set before each step, read after the loop
    "c: none foreach c s [] show [c]",
    # one character or byte, or a text of one character, searched for, with
    # and without case, bounded, past the match, from a later start, and
    # split on
    "foreach v [#\"l\" #\"L\" #\"o\" #\"€\" #\"😀\" #\"^(3000)\" #\"ÿ\" #\"Ÿ\" #\"μ\" "
    "#\"/\" #\"@\" #\"^@\" 255 97 65 0 300 \"l\" \"L\" \"€\" \"😀\" \"Ÿ\" \"μ\" \"^@\"] [show [find s v] show [find/case s v] "
    "show [find/tail s v] show [find/part s v 3] show [find next s v] show [select s v] "
    "show [find/skip s v 2] show [find/last s v] show [find/match s v] show [index? find tail s v]]",
    "foreach v [#\"l\" #\"o\" #\"€\" #\"😀\" #\"a\"] [show [split s v]]",
]


def case(i, series):
    """One program a series, every body in a function of its own, so that a
    process's start-up is paid once a series, not once a body."""
    functions = "".join("t%d: function [] [\n    s: %s\n    %s\n]\nt%d t%d t%d\n"
                        % (j, series, body, j, j, j) for j, body in enumerate(BODIES))
    return ("s%02d" % i, SHOW + "\n" + functions)


CASES = [case(i, s) for i, s in enumerate(SERIES)]

# A vector and a block walk on as before: they take no text route.
CASES += [
    ("vector", SHOW + "\nt: function [] [out: copy [] foreach v make vector! [integer! 8 [1 2 255]]"
     " [append out v] show [out]]\nt t t\n"),
    ("block", SHOW + "\nt: function [] [out: copy [] foreach v [1 \"a\" #\"b\"] [append out v]"
     " show [out]]\nt t t\n"),
]


def check_route(zuv):
    """The text routes count their steps and scans: a walk of 1,000
    characters three times and of 1,000 bytes must count each, and each
    search for a char in text of each unit and in binary one scan."""
    failed = 0
    status, found = plans_run.counted(
        zuv, "t: function [s] [n: 0 foreach c s [n: n + 1] n]\n"
        "t append/dup copy \"\" \"a€\" 500 t append/dup copy \"\" \"a\" 1000 "
        "t append/dup copy \"\" \"😀\" 1000 t append/dup copy #{} #{01} 1000\n",
        "text elements stepped")
    if status != 0 or found != 4000:
        print("ROUTE: %d text elements stepped without the pick action, not 4000 (status %d)"
              % (found, status))
        failed += 1
    status, found = plans_run.counted(
        zuv, "t: function [s] [n: 0 while [s: find s #\",\"] [n: n + 1 s: next s] n]\n"
        "foreach s [\"a,b,c\" \"ä,€,c\" \"😀,b,c\" #{612C622C63}] [t s t s t s]\n",
        "text char scans")
    if status != 0 or found != 4 * 3 * 3:
        print("ROUTE: %d searches for a char took the unit's loop, not 36 (status %d)"
              % (found, status))
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
