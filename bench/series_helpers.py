#!/usr/bin/env python3
"""The small series helpers and actions, one loop body each, beside their
CPython twins: callgrind instructions per turn.

Each row is a loop in a function (Zuv `function [n]`, Python `def run(n)`)
called twice: a first call of three turns, then the measured call. The figure
is the difference of two programs whose measured calls run N and 3N turns,
divided by 2N, so start-up, the first call and the plans' builds drop out.
"net" takes off the reference row (`loop n [x: 1]`, `for _ in range(n): x =
1`), leaving the body alone. The bar column is the row the helper is held to
(`x: b/1` for the helpers that give a cell of a block).

Usage: bench/series_helpers.py [--zuv PATH] [--python PATH] [--jobs N] [--only TEXT]
"""

import argparse
import concurrent.futures
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import general_ops  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N = 2000

ZUV_LOCALS = ('b: [10 20 30 40 50 60 70 80 90 100] t: "hello world" e: [] '
              'nb: next b u: copy [] x: none bn: #{0102030405} m: make map! [a 1 b 2] '
              'p: 3x4 tu: 1.2.3 i: 7 g: [5 6 7] q: [1 2 3] ')
PY_LOCALS = ('b = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100]; t = "hello world"; e = []; '
             'nb = b[1:]; u = []; x = None; bn = bytearray(b"\\x01\\x02\\x03\\x04\\x05"); '
             'm = {"a": 1, "b": 2}; p = (3, 4); tu = (1, 2, 3); i = 7; g = [5, 6, 7]; '
             'q = [1, 2, 3]')

# name, Zuv loop body, Python loop body
ROWS = [
    ("ref: x: 1", "x: 1", "x = 1"),
    ("x: b/1", "x: b/1", "x = b[0]"),
    ("x: first b", "x: first b", "x = b[0]"),
    ("x: second b", "x: second b", "x = b[1]"),
    ("x: third b", "x: third b", "x = b[2]"),
    ("x: fourth b", "x: fourth b", "x = b[3]"),
    ("x: fifth b", "x: fifth b", "x = b[4]"),
    ("x: last b", "x: last b", "x = b[-1]"),
    ("x: 1 + first b", "x: 1 + first b", "x = 1 + b[0]"),
    ("x: first bn", "x: first bn", "x = bn[0]"),
    ("x: last bn", "x: last bn", "x = bn[-1]"),
    ("x: first p", "x: first p", "x = p[0]"),
    ("x: first tu", "x: first tu", "x = tu[0]"),
    ("x: first t", "x: first t", "x = t[0]"),
    ("x: last t", "x: last t", "x = t[-1]"),
    ("x: empty? b", "x: empty? b", "x = not b"),
    ("x: empty? t", "x: empty? t", "x = not t"),
    ("x: empty? e", "x: empty? e", "x = not e"),
    ("x: empty? m", "x: empty? m", "x = not m"),
    ("if empty? e [x: 2]", "if empty? e [x: 2]", "if not e: x = 2"),
    ("x: not empty? b", "x: not empty? b", "x = not not b"),
    ("x: tail? b", "x: tail? b", "x = not b"),
    ("if tail? e [x: 2]", "if tail? e [x: 2]", "if not e: x = 2"),
    ("x: not tail? b", "x: not tail? b", "x = not not b"),
    ("x: head? nb", "x: head? nb", "x = len(nb) == 10"),
    ("x: index? nb", "x: index? nb", "x = 10 - len(nb)"),
    ("x: length? b", "x: length? b", "x = len(b)"),
    ("x: length? t", "x: length? t", "x = len(t)"),
    ("x: next b", "x: next b", "x = b[1:]"),
    ("x: back nb", "x: back nb", "x = b[0:]"),
    ("x: skip b 2", "x: skip b 2", "x = b[2:]"),
    ("x: at b 2", "x: at b 2", "x = b[1:]"),
    ("x: pick b 3", "x: pick b 3", "x = b[2]"),
    ("poke b 3 30", "poke b 3 30", "b[2] = 30"),
    ("x: pick t 3", "x: pick t 3", "x = t[2]"),
    ("x: pick bn 3", "x: pick bn 3", "x = bn[2]"),
    ("poke bn 3 7", "poke bn 3 7", "bn[2] = 7"),
    ("x: select m 'b", "x: select m 'b", "x = m['b']"),
    ("x: m/b", "x: m/b", "x = m['b']"),
    ("x: pick p 2", "x: pick p 2", "x = p[1]"),
    ("x: pick tu 2", "x: pick tu 2", "x = tu[1]"),
    ("x: 1 + pick g pick q 2", "x: 1 + pick g pick q 2", "x = 1 + g[q[1]]"),
    ("x: head b", "x: head nb", "x = b"),
    ("x: tail b", "x: tail b", "x = b[10:]"),
    ("x: min i 3", "x: min i 3", "x = min(i, 3)"),
    ("x: max i 3", "x: max i 3", "x = max(i, 3)"),
    ("x: absolute i", "x: absolute i", "x = abs(i)"),
    ("x: odd? i", "x: odd? i", "x = i % 2 == 1"),
    ("x: even? i", "x: even? i", "x = i % 2 == 0"),
    ("x: zero? i", "x: zero? i", "x = i == 0"),
    ("x: select t #\"w\"", 'x: select t #"w"', 'x = t[t.find("w") + 1]'),
    ("insert u 1 (cleared each 1000)",
     "insert u 1 if 1000 < length? u [clear u]",
     "u.insert(0, 1)\n        if 1000 < len(u): u.clear()"),
    ("x: take u (u refilled)", "append u 1 x: take u", "u.append(1); x = u.pop(0)"),
    ("x: select b 30", "x: select b 30", "x = b[b.index(30) + 1]"),
    ("x: find b 30", "x: find b 30", "x = b.index(30)"),
    ("x: find t #\"w\"", 'x: find t #"w"', 'x = t.find("w")'),
    ("append u 1 (cleared each 1000)",
     "append u 1 if 1000 < length? u [clear u]",
     "u.append(1)\n        if 1000 < len(u): u.clear()"),
]


def zuv_program(body, n):
    return ("Zuv []\nrun: function [n] [\n    " + ZUV_LOCALS + "\n    loop n [" + body
            + "]\n]\nrun 3\nrun %d\n" % n)


def py_program(body, n):
    return ("def run(n):\n    " + PY_LOCALS + "\n    for _ in range(n):\n        " + body
            + "\n\n\nrun(3)\nrun(%d)\n" % n)


def callgrind(argv, env):
    return general_ops.callgrind(argv, env)[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--only", help="the rows whose name holds this text")
    args = ap.parse_args()
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_")}
    rows = [r for r in ROWS if not args.only or args.only in r[0] or r[0].startswith("ref:")]
    tmp = tempfile.mkdtemp(prefix="series_helpers")
    pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))
    jobs = {}
    for i, (name, zb, pb) in enumerate(rows):
        for n in (N, 3 * N):
            for lang, exe, text, ext in (("zuv", args.zuv, zuv_program(zb, n), ".zuv"),
                                         ("py", args.python, py_program(pb, n), ".py")):
                path = os.path.join(tmp, "r%02d_%s_%d%s" % (i, lang, n, ext))
                with open(path, "w") as f:
                    f.write(text)
                jobs[i, lang, n] = pool.submit(callgrind, [exe, path], env)
    print("%-34s %7s %7s %7s %7s" % ("loop body", "zuv", "net", "py", "py net"))
    ref = None
    for i, (name, zb, pb) in enumerate(rows):
        z = (jobs[i, "zuv", 3 * N].result() - jobs[i, "zuv", N].result()) / (2 * N)
        p = (jobs[i, "py", 3 * N].result() - jobs[i, "py", N].result()) / (2 * N)
        if ref is None:
            ref = (z, p)
        print("%-34s %7.0f %7.0f %7.0f %7.0f" % (name, z, z - ref[0], p, p - ref[1]),
              flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
