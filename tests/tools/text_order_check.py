#!/usr/bin/env python3
"""tools/text_order.py on small profiles, and (given a zuv linked by the order)
that the functions it names are there and laid out together.

Usage: text_order_check.py [ZUV]

Callgrind writes each object and function name once and then only its number,
and the first mention may come in a call line (cob=, cfn=) rather than in the
object's or function's own line: a reader that learns names from one kind of
line only counts another program's functions as zuv's, or none at all."""

import os
import subprocess
import sys
import tempfile

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import text_order  # noqa: E402

# Two runs of zuv beside libc. Names are compressed as callgrind writes them.
FIRST = """\
events: Ir
ob=(1) /usr/lib/libc.so.6
fl=(1) ???
fn=(1) memcpy
0 5
cob=(2) /work/build/zuv
cfn=(2) _ZN3zuv5alloc4initEv
calls=1 0
0 9
ob=(2)
fn=(2)
0 9
fn=(3) _ZN3zuv12_GLOBAL__N_14stepEv
0 3
fn=(4) 0x00000000000abcde
0 1
fn=(5) (below main)
0 1
"""
SECOND = """\
events: Ir
ob=(1) /work/build/zuv
fl=(1) ???
fn=(1) _ZN3zuv5alloc4initEv
0 4
fn=(2) _ZN3zuv4mainEv
+3 2
ob=(2) /usr/lib/libc.so.6
fn=(3) strlen
0 1
"""

# (what, profiles (the first the start-up's), the names written in order)
CASES = [
    ("one run: zuv's functions by name, another object's left out",
     [FIRST], ["_ZN3zuv12_GLOBAL__N_14stepEv", "_ZN3zuv5alloc4initEv"]),
    ("two runs: the function both ran first",
     [FIRST, SECOND],
     ["_ZN3zuv5alloc4initEv", "_ZN3zuv12_GLOBAL__N_14stepEv", "_ZN3zuv4mainEv"]),
    ("the start-up's functions ahead of another run's, whatever their names",
     [SECOND, FIRST],
     ["_ZN3zuv5alloc4initEv", "_ZN3zuv4mainEv", "_ZN3zuv12_GLOBAL__N_14stepEv"]),
]


def written(profiles):
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for i, text in enumerate(profiles):
            paths.append(os.path.join(d, "cg.%d" % i))
            with open(paths[-1], "w") as f:
                f.write(text)
        out = os.path.join(d, "order.txt")
        subprocess.run([sys.executable, os.path.join(ROOT, "tools", "text_order.py"), out] + paths,
                       check=True)
        with open(out) as f:
            return [line.strip() for line in f if line.strip() and not line.startswith("#")]


def laid_out(zuv):
    """Failures of the binary against cmake/text-order.txt: names it lacks, and
    the ordered functions spread beyond their own size."""
    with open(os.path.join(ROOT, "cmake", "text-order.txt")) as f:
        names = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    symbols = {}
    nm = subprocess.run(["nm", "-S", zuv], capture_output=True, text=True, check=True).stdout
    for line in nm.splitlines():
        parts = line.split()
        if len(parts) == 4 and parts[2] in "tTwW":
            symbols.setdefault(parts[3], (int(parts[0], 16), int(parts[1], 16)))
    found = [symbols[n] for n in names if n in symbols]
    failures = []
    # Renamed and removed functions fall out of the order one by one: past a
    # fifth, the profiles are due to be made again.
    if len(found) < 0.8 * len(names):
        failures.append("%d of the %d ordered functions are in %s: make the profiles again"
                        % (len(found), len(names), zuv))
    if found:
        span = max(a + s for a, s in found) - min(a for a, _ in found)
        size = sum(s for _, s in found)
        # Alignment pads each function a little; a layout in source order
        # spreads them over the whole text, several times their size.
        if span > 1.25 * size + 65536:
            failures.append("the ordered functions (%d bytes) spread over %d bytes: the linker "
                            "did not lay them out by the order" % (size, span))
    return failures


def main():
    failed = 0
    for what, profiles, want in CASES:
        got = written(profiles)
        if got != want:
            print("FAIL %s: %s, want %s" % (what, got, want))
            failed += 1
    if len(sys.argv) > 1:
        for failure in laid_out(sys.argv[1]):
            print("FAIL " + failure)
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
