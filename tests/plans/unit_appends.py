#!/usr/bin/python3
"""Appending one character to text or one byte to binary (append with no
refinements) gives the same output and status with plans off, on, verified,
and on the general path (ZUV_NO_FAST_PATHS=1, where every such append goes
through the type's own append).

Each program appends to one target through every body: characters of one,
two and four bytes (the text widening as it goes), integers at the edges
of a byte and past them (-129, -128, -1, 0, 255, 256, errors and low
bytes), characters onto binary, the result's position and sameness,
references at the tail and past it, long runs that grow the buffer, a
target owned by an object with change handlers and a target a reaction
reads, refinements (which keep the general way), and a seeded run of
appends, takes and reads. The targets: empty, short, read past its head, a
head beyond the tail, text of two bytes a character, a file! and a tag!
(which keep the general way), and a value that is no series (an error).
Route check last: the plain unit appends must be counted as served, and
none where the target or the value is of another kind.

Usage: unit_appends.py ZUV
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Zuv expressions of a fresh target each: text, then binary.
TEXTS = [
    "copy \"\"",
    "copy \"abc\"",
    "next copy \"abc\"",  # read past its head
    "(s: copy \"abcd\" c: skip s 3 clear s c)",  # head beyond the tail
    "copy \"é€\"",  # two bytes a character
    "make string! 1",
    "copy %f.txt",
    "copy <t>",
    "5",
]
BINARIES = [
    "copy #{}",
    "copy #{0102}",
    "next copy #{010203}",
    "(s: copy #{01020304} c: skip s 3 clear s c)",
    "make binary! 1",
    "5",
]

TEXT_BODIES = [
    "foreach v reduce [#\"a\" #\"^(00)\" #\"é\" #\"€\" #\"😀\" #\"z\"] [append q v] "
    "show [q] show [head q] show [length? head q] show [mold head q]",
    "r: append q #\"x\" show [same? r head q] show [index? r] show [index? q] show [r]",
    "t: tail q p: skip q 10 append q #\"z\" show [t] show [index? t] show [tail? t] show [p] "
    "show [index? p]",
    "n: 0 loop 300 [append q to-char 97 + (n: n + 1 % 26)] show [length? head q] show [last q] "
    "show [copy/part skip head q 150 5]",
    "loop 40 [append q #\"ü\"] append q #\"😀\" loop 3 [append q #\"a\"] show [head q] "
    "show [length? head q]",
    "w: make object! [s: q on-deep-change*: func [o w t a n i p] [print [\"deep\" w a "
    "mold/flat :n i p]]] append w/s #\"h\" append q #\"i\" show [w/s]",
    "show [append/part q #\"a\" 1] show [append/dup q #\"b\" 3] show [append/only q #\"c\"] "
    "show [append q 5] show [append q \"de\"] show [append q [#\"f\" #\"g\"]] show [head q]",
]

BINARY_BODIES = [
    "foreach v [0 1 127 128 255] [append q v] show [q] show [head q] show [length? head q]",
    "foreach v [256 -129 1000 -1 -128] [show [append q v]] show [head q]",
    "foreach v reduce [#\"a\" #\"é\" #\"😀\"] [append q v] show [head q]",
    "r: append q 7 show [same? r head q] show [index? r] show [index? q] show [r]",
    "t: tail q p: skip q 10 append q 9 show [t] show [index? t] show [tail? t] show [p]",
    "n: 0 loop 300 [append q (n: n + 1) % 256] show [length? head q] show [last q] "
    "show [copy/part skip head q 250 8]",
    "w: make object! [s: q on-deep-change*: func [o w t a n i p] [print [\"deep\" w a "
    "mold/flat :n i p]]] append w/s 4 append q 6 show [w/s]",
    "show [append/part q 5 1] show [append/dup q 6 3] show [append/only q 8] "
    "show [append q 2.5] show [append q \"ab\"] show [head q]",
]


def seeded(seed, values):
    """A body of random appends, takes and reads on q."""
    rng = random.Random(seed)
    steps = []
    for _ in range(40):
        k = rng.randrange(5)
        if k < 3:
            steps.append("append q %s" % rng.choice(values))
        elif k == 3:
            steps.append("take q")
        else:
            steps.append("show [q]")
    return " ".join(steps) + " show [head q]"


TEXT_BODIES += [seeded(s, ["#\"a\"", "#\"é\"", "#\"€\"", "#\"😀\"", "#\"^/\"", "q/1", "last q"])
                for s in range(3)]
BINARY_BODIES += [seeded(s, ["0", "255", "17", "q/1", "(length? q) % 256", "-3", "#\"a\""])
                  for s in range(3)]


def case(name, target, bodies):
    """One program a target, every body in a function of its own called
    three times (the plan is built at the second call)."""
    functions = "".join("t%d: function [] [\n    q: %s\n    show [%s]\n]\nt%d t%d t%d\n"
                        % (j, target, body, j, j, j) for j, body in enumerate(bodies))
    return (name, SHOW + "\n" + functions)


CASES = ([case("text%02d" % i, t, TEXT_BODIES) for i, t in enumerate(TEXTS)] +
         [case("binary%02d" % i, t, BINARY_BODIES) for i, t in enumerate(BINARIES)])


def check_route(zuv):
    """Three plain unit appends a call, three calls: nine. A string, a
    char onto binary, an integer past a byte, a refinement, a file!, a
    block and text with handlers are none."""
    status, found = plans_run.counted(
        zuv, "t: function [] [s: copy \"\" b: copy #{} append s #\"a\" append s #\"€\" "
        "append b 200 append s \"x\" append b #\"a\" append b -1 append/dup s #\"a\" 2 "
        "append copy %f #\"a\" append copy [] #\"a\" "
        "o: make object! [s: copy \"\" on-deep-change*: func [o w t a n i p] []] "
        "append o/s #\"a\"]\nt t t\n", "plain unit appends")
    if status != 0 or found != 9:
        print("ROUTE: %d appends took the plain unit way, not 9 (status %d)" % (found, status))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=check_route, modes=plans_run.WITH_GENERAL)
