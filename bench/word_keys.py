#!/usr/bin/env python3
"""Word-key lookups of maps, and whether their cost moves with the numbers
the symbols happen to get.

Two measures, each run twice: as the program stands, and with a block of
fifty new words read before it (every later word's symbol number shifts by
fifty, as when the library gains fifty words).

- Synthetic: a map of 5, 12 and 40 word keys, every key read by a path in a
  function's loop. Instructions per lookup (callgrind, whole process) are
  the difference of two runs of different loop counts over the lookups
  between them.
- Programs of bench/general: the instructions of the word-key lookup
  (inclusive, per call) and the calls, read from callgrind's output for the
  functions named by --functions.

Usage: bench/word_keys.py [--zuv PATH] [--programs records,dijkstra,...]
                          [--functions find_map_word,word_entry]
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
EXTRA = "[" + " ".join("extra-word-%d" % i for i in range(50)) + "]\n"


def synthetic(keys, loops, extra):
    pairs = " ".join("key-%d %d" % (k, k) for k in range(keys))
    reads = " ".join("x: m/key-%d" % k for k in range(keys))
    return ("Zuv []\n" + (EXTRA if extra else "") + "m: make map! [%s]\n" % pairs +
            "f: func [m /local x] [loop %d [%s]]\nf m f m\n" % (loops, reads))


def callgrind(zuv, script, tmp):
    out = os.path.join(tmp, "callgrind.out")
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out,
                    os.path.abspath(zuv), script], cwd=tmp, stdin=subprocess.DEVNULL,
                   capture_output=True, check=True)
    return out


def total(out):
    with open(out) as f:
        for line in f:
            if line.startswith("summary:") or line.startswith("totals:"):
                return int(line.split()[1])
    raise SystemExit("no total in " + out)


def calls_of(out, wanted):
    """Calls and inclusive instructions of the functions whose names start
    with one of wanted, summed over their callers (recursion aside)."""
    names = {}
    found = {w: [0, 0] for w in wanted}
    target = None
    expect_cost = False
    with open(out) as f:
        for line in f:
            m = re.match(r"cfn=\((\d+)\)(?: (.*))?", line)
            if m:
                if m.group(2):
                    names[m.group(1)] = m.group(2)
                name = names.get(m.group(1), "")
                target = next((w for w in wanted if re.search(r"\b%s\(" % w, name)), None)
                continue
            if line.startswith("fn="):
                m = re.match(r"fn=\((\d+)\)(?: (.*))?", line)
                if m and m.group(2):
                    names[m.group(1)] = m.group(2)
                target = None
                continue
            if line.startswith("calls=") and target:
                found[target][0] += int(line.split("=")[1].split()[0])
                expect_cost = True
                continue
            if expect_cost:
                found[target][1] += int(line.split()[1])
                expect_cost = False
                target = None
    return found


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--programs", default="records,dijkstra,scheduler,graph")
    ap.add_argument("--functions", default="find_map_word,word_entry")
    args = ap.parse_args()
    functions = args.functions.split(",")
    with tempfile.TemporaryDirectory(prefix="zuv-bench-") as tmp:
        print("| map | library | instructions per lookup |")
        print("|---|---|---:|")
        for keys in (5, 12, 40):
            for extra in (False, True):
                figures = []
                for loops in (1000, 2000):
                    script = os.path.join(tmp, "keys.zuv")
                    with open(script, "w") as f:
                        f.write(synthetic(keys, loops, extra))
                    figures.append(total(callgrind(args.zuv, script, tmp)))
                per = (figures[1] - figures[0]) / (2 * 1000 * keys)
                print("| %d word keys | %s | %.1f |" % (keys, "+50 words" if extra else "as is",
                                                        per))
        print()
        print("| program | library | function | calls | instructions per call |")
        print("|---|---|---|---:|---:|")
        for name in args.programs.split(","):
            source = open(os.path.join(ROOT, "bench", "general", name + ".zuv")).read()
            for extra in (False, True):
                script = os.path.join(tmp, name + ".zuv")
                with open(script, "w") as f:
                    if extra:
                        # The header stays first; the words follow it.
                        head, _, rest = source.partition("\n")
                        f.write(head + "\n" + EXTRA + rest)
                    else:
                        f.write(source)
                found = calls_of(callgrind(args.zuv, script, tmp), functions)
                for fn in functions:
                    calls, cost = found[fn]
                    if calls:
                        print("| %s | %s | %s | %d | %.1f |" % (
                            name, "+50 words" if extra else "as is", fn, calls, cost / calls))
    return 0


if __name__ == "__main__":
    sys.exit(main())
