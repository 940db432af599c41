#!/usr/bin/python3
"""Picks of one character from text, or one byte from binary, give the same
output and status with plans off, on, verified, built at the first call,
and on the general path (ZUV_NO_FAST_PATHS=1, where every pick is the series
action's call).

A planned pick of a text or binary leaf by an integer leaf, or by a chain of
numbers computed with nothing run (`pick s i + 1`), takes its unit with no
frame; anything else (an index outside, zero or of another type, a series
whose pick is not the series action's, pick rebound by the user) is the
call's own run. The texts are in one-, two- and four-byte units, of every
text type, read from past their head and from a head left beyond their
tail, empty, and changed between calls.

A date, time, pair or tuple picked by an integer takes its field or byte
with no frame as well, read as the path of that integer reads it.

A route check counts the frameless picks of each unit and of binary, and
of each of those.

Usage: text_picks.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)

# Zuv expressions of the picked series.
SERIES = [
    '"listen"',
    '""',
    '"añ€b"',  # two-byte units
    '"a😀b😀c"',  # four-byte units
    '"^(3000)x^(3000)"',
    'skip "abcdef" 2',  # past its head
    'head clear skip t: "abcdef" 3',  # cleared from its middle
    'skip "ab" 5',  # a head asked past the tail stops at it
    "%dir/file.txt",
    "http://example.com/a?b=c",
    "<tag attr>",
    "me@example.com",
    "@ref",
    "#{00FF7F80}",
    "skip #{01020304} 1",
    "#{}",
    'make vector! [integer! 8 [1 2 255]]',  # not text: the action's own
    "[1 #\"b\" \"c\"]",  # a block beside them
    # a field or byte of these by an integer is read as the path of that
    # integer reads it, with no frame; one outside is the action's error
    "3x4", "-7x2147483647", "1.2.3.4", "0.0.255", "1-Feb-2020/10:20:30+5:00", "29-Feb-2024",
    "10:20:30.5", "-0:00:01", "1000000:00:00",
]

# Bodies of a function of the series s; i holds 2.
BODIES = [
    # integer leaves, in range, at the edges, outside, zero and negative
    "out: copy [] foreach k [1 2 3 4 5 6 7 100 0 -1 -2 -100] [append/only out pick s k] out",
    "a: pick s 1 b: pick s 3 c: pick s 0 d: pick s -1 e: pick s 9 reduce [a b c d e]",
    "a: pick s i b: pick next s i c: pick back tail s 1 reduce [a b c]",
    # chains of numbers as the index
    "a: pick s i + 1 b: pick s i - 1 c: pick s i * 2 d: pick s -1 + 3 reduce [a b c d]",
    "pick s 2147483647 + 1",
    "out: copy [] repeat k 8 [append/only out pick s k - 2] out",
    # an index of another type: the action's answer or error
    "a: pick s 1.5 + 0.5 b: pick s true c: pick s false d: pick s #\"^B\" reduce [a b c d]",
    "pick s none",
    "x: 1.5 pick s x + 1",
    # the picked value used where a compare reads it
    "n: 0 repeat k 10 [if (pick s k) == #\"e\" [n: n + 1]] n",
    # the series changed between picks
    "u: copy s reduce [pick u 2 (clear u) pick u 1 (append u \"z\") pick u 1]",
    "u: copy s reduce [pick u 1 (poke u 1 pick u 2) pick u 1]",
    # each index alone, so that one outside ends no other's pick
    "out: copy [] foreach k [1 2 3 4 5 6 14 15 0 -1] [append/only out attempt [pick s k]] out",
    "a: pick s 1 b: pick s i c: pick s i - 1 d: 1 + pick s i reduce [a b c d]",
]


def case(i, series):
    """One program a series, every body in a function of its own called
    three times (its plan built at the second call), then once more after
    pick is rebound to a function of the user's that counts its calls (the
    count the same in every mode only if every pick calls it)."""
    functions = "".join("t%d: function [s] [i: 2 %s]\nloop 3 [show [t%d %s]]\n"
                        % (j, body, j, series) for j, body in enumerate(BODIES))
    rebound = ("picks: 0 old-pick: :pick\n"
               "pick: func [s i] [picks: picks + 1 old-pick s :i]\n"
               "show [t1 %s] show [t3 %s] old-pick: pick: :old-pick show [picks]\n"
               % (series, series))
    return ("s%02d" % i, SHOW + "\n" + functions + rebound)


CASES = [case(i, s) for i, s in enumerate(SERIES)]

# Pick rebound in a function's own context after its plan was built.
CASES += [
    ("local_pick", SHOW + "\nf: function [s /local pick] [pick: :first x: pick s x]\n"
     "g: function [s] [x: pick s 2 x]\nloop 3 [show [f \"abc\"] show [g \"abc\"]]\n"
     "old: :pick set 'pick func [a b] [\"mine\"]\nshow [g \"abc\"] set 'pick :old\n"
     "show [g \"abc\"]\n"),
]


def check_route(zuv):
    """Four picks a call, three calls each of text of each unit, a file and
    binary: each but the first call's (run before the plan is built) must be
    made with no frame."""
    status, found = plans_run.counted(
        zuv, "t: function [s] [i: 1 a: pick s 1 b: pick s i c: pick s i + 1 d: pick s -1 + 3]\n"
        "foreach s [\"abc\" \"ä€c\" \"😀bc\" #{010203} %abc] [t s t s t s]\n",
        "text picks")
    if status != 0 or found != (5 * 3 - 1) * 4:
        print("ROUTE: %d picks of text taken with no frame, not 56 (status %d)"
              % (found, status))
        return 1
    status, found = plans_run.counted(
        zuv, "t: function [s] [i: 1 a: pick s 1 b: pick s i c: pick s i + 1 d: first s]\n"
        "foreach s [3x4 1.2.3 10:20:30 1-Feb-2020] [t s t s t s]\n",
        "part picks")
    if status != 0 or found < (4 * 3 - 1) * 4:
        print("ROUTE: %d picks of a part taken with no frame, not 44 (status %d)"
              % (found, status))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=MODES)
