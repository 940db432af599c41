#!/usr/bin/env python3
"""Write the order in which the linker lays out zuv's functions.

Usage: text_order.py OUTPUT.txt START PROFILE [PROFILE ...]

Each profile is a callgrind output file of one run of build/zuv, written with
--demangle=no (the linker matches mangled names); START is the run of a
one-line program (`print 1`). The functions that ran go first: those START ran
(every process runs them) ahead of the rest, and within each part those that
ran in the most runs first; within one count, by name, so that the file
changes only when the profiles do.

Why: the system maps a program's code in windows of 64 KiB around each page it
runs, and start-up alone runs code in nearly every window of a text segment
laid out in source order, so every process kept most of the 2.7 MB of code
resident. Packed together, the code that runs fills a few windows. (Where the
page cache holds the file in larger folios, a fault maps the whole folio: the
same packing keeps them few.)

To make the profiles (the test scripts are the training runs; the programs of
bench/general stay out of them, to measure by):

  valgrind --tool=callgrind --demangle=no --dump-instr=no --dump-line=no \\
      --callgrind-out-file=PROFILE build/zuv SCRIPT
"""

import collections
import os
import re
import sys

HEADER = """\
# The functions that ran in the training runs, start-up's first, then those
# that most runs ran: the linker lays them out in this order
# (--symbol-ordering-file), the rest after them.
# Written by tools/text_order.py; a name no longer in the program is skipped.
"""


def functions_run(path):
    """Mangled names of the functions of zuv that ran in one profile."""
    objects, names = {}, {}
    in_zuv = False
    ran = set()
    current = None
    for line in open(path, errors="replace"):
        if line.startswith(("ob=", "cob=")):
            m = re.match(r"c?ob=\((\d+)\)(?: (.*))?", line.strip())
            if m and m.group(2):
                objects[m.group(1)] = m.group(2)
            if line.startswith("ob=") and m:
                in_zuv = os.path.basename(objects.get(m.group(1), "")).startswith("zuv")
            continue
        if line.startswith(("fn=", "cfn=")):
            m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line.strip())
            if m and m.group(2):
                names[m.group(1)] = m.group(2)
            if line.startswith("fn=") and m:
                current = names.get(m.group(1))
            continue
        if line[:1].isdigit() or line[:1] in "+-*":
            if in_zuv and current is not None:
                ran.add(current)
    return ran


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    start = functions_run(sys.argv[2])
    counts = collections.Counter(start)
    for path in sys.argv[3:]:
        counts.update(functions_run(path))
    # Names callgrind gives where the symbol table has none are not symbols.
    names = [n for n in counts if re.fullmatch(r"[A-Za-z_.$][\w.$]*", n) and not n.startswith("0x")]
    names.sort(key=lambda n: (n not in start, -counts[n], n))
    with open(sys.argv[1], "w") as out:
        out.write(HEADER)
        for n in names:
            out.write(n + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
