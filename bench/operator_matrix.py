#!/usr/bin/env python3
"""Operators on every type and on mixed operands, the type x operator
matrix: callgrind instructions per iteration of `loop n [x: a OP b]` in a
function on its second call (bench/general_ops.py's programs and its way:
the difference of N and 3N turns over 2N, the loop's own step included),
beside the CPython twin of each (`x = a OP b`) and their ratio.

Usage: bench/operator_matrix.py [--zuv PATH] [--python PATH] [--jobs N]
                                [--only TEXT] [--no-python]
--only keeps the rows whose name holds TEXT; --no-python leaves the CPython
column out (its figures move little between trees).
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import general_ops  # noqa: E402

N1, N2 = 2000, 6000

D = "datetime.date(2024, 1, %d)"
# name, Zuv a, Zuv b, Python a, Python b, numeric (+ - * measured; "sum":
# + and - only; "parts": the Python twin works part by part)
TYPES = [
    ("integer", "3", "4", "3", "4", True),
    ("string", '"alpha"', '"alpin"', '"alpha"', '"alpin"', False),
    ("char", '#"a"', '#"b"', '"a"', '"b"', False),
    ("float", "1.5", "2.5", "1.5", "2.5", True),
    ("word", "'alpha", "'beta", '"alpha"', '"beta"', False),
    ("pair", "1x2", "3x4", "(1, 2)", "(3, 4)", "parts"),
    ("tuple", "1.2.3", "1.2.4", "(1, 2, 3)", "(1, 2, 4)", "parts"),
    ("date", "1-Jan-2024", "2-Jan-2024", D % 1, D % 2, False),
    ("time", "1:30", "2:00", "datetime.timedelta(minutes=90)", "datetime.timedelta(hours=2)",
     "sum"),
    ("money", "$1.50", "$2.25", 'decimal.Decimal("1.50")', 'decimal.Decimal("2.25")', True),
    ("issue", "#abc", "#abd", '"abc"', '"abd"', False),
    ("tag", "<a>", "<b>", '"a"', '"b"', False),
    ("file", "%a.txt", "%b.txt", '"a.txt"', '"b.txt"', False),
    ("url", "http://a.com", "http://b.com", '"http://a.com"', '"http://b.com"', False),
    ("email", "a@b.com", "c@d.com", '"a@b.com"', '"c@d.com"', False),
    ("binary", "#{0102}", "#{0103}", 'b"\\x01\\x02"', 'b"\\x01\\x03"', False),
    ("block", "[1 2 3]", "[1 2 4]", "[1, 2, 3]", "[1, 2, 4]", False),
    ("logic", "true", "false", "True", "False", False),
    ("none", "none", "none", "None", "None", False),
]
# Mixed operands, measured both ways round.
MIXES = [
    ("integer", "float", "2", "2.5", "2", "2.5", True),
    ("integer", "money", "2", "$2.25", "2", 'decimal.Decimal("2.25")', True),
    ("float", "money", "1.5", "$2.25", 'decimal.Decimal("1.5")', 'decimal.Decimal("2.25")',
     True),
    ("char", "integer", '#"a"', "98", "97", "98", False),
    ("string", "file", '"a.txt"', "%b.txt", '"a.txt"', '"b.txt"', False),
    ("string", "issue", '"abc"', "#abd", '"abc"', '"abd"', False),
    ("integer", "none", "1", "none", "1", "None", False),
    ("string", "integer", '"a"', "1", '"a"', "1", False),
]
COMPARES = [("<", "<"), ("=", "=="), ("<>", "!="), (">=", ">="), ("<=", "<="), (">", ">"),
            ("==", "=="), ("=?", "is")]
CALLS = [("min", "min"), ("max", "max")]
MATH = [("+", "+"), ("-", "-"), ("*", "*")]


# What Zuv refuses: min and max take no word or issue, money multiplies by
# numbers only.
REFUSED = {("word", "min"), ("word", "max"), ("issue", "min"), ("issue", "max"),
           ("money", "*")}


def rows():
    r = []

    def add(name, za, zb, pa, pb, numeric, ordered=True):
        ops = COMPARES if ordered else [c for c in COMPARES if c[0] in ("=", "<>", "==", "=?")]
        for zo, po in ops:
            r.append((name + " " + zo, za, zb, "a %s b" % zo, pa, pb, "a %s b" % po))
        if ordered and name not in ("word", "issue"):
            for zo, po in CALLS:
                r.append((name + " " + zo, za, zb, "%s a b" % zo, pa, pb, "%s(a, b)" % po))
        if numeric:
            for zo, po in MATH:
                if numeric == "sum" and zo == "*" or (name, zo) in REFUSED:
                    continue
                pe = "a %s b" % po
                if numeric == "parts":
                    pe = "tuple(p %s q for p, q in zip(a, b))" % po
                r.append((name + " " + zo, za, zb, "a %s b" % zo, pa, pb, pe))

    for name, za, zb, pa, pb, numeric in TYPES:
        add(name, za, zb, pa, pb, numeric, name not in ("none", "logic"))
    for n1, n2, za, zb, pa, pb, numeric in MIXES:
        # Text of two types, or none, orders with nothing: equality only.
        ordered = n1 not in ("string", "integer") or n2 not in ("file", "issue", "none", "integer")
        add(n1 + "," + n2, za, zb, pa, pb, numeric, ordered)
        add(n2 + "," + n1, zb, za, pb, pa, numeric, ordered)
    return r


# One program per language holds every row: a function per row, called
# three times (a first call, then N and 3N turns), with a marker call
# before and after the measured ones. callgrind dumps its counts as each
# marker starts (--dump-before), so each dump holds one call's
# instructions, and one run measures a whole part of the table in place of
# two processes a row.
ZUV_MARK, PY_MARK = "zuv::natives::stats*", "getppid"


def zuv_program(rows):
    out = ["Zuv []"]
    for i, (_, za, zb, ze, _, _, _) in enumerate(rows):
        out.append("r%d: function [n] [a: %s b: %s loop n [x: %s]]" % (i, za, zb, ze))
        out.append("r%d 3 stats r%d %d stats r%d %d stats" % (i, i, N1, i, N2))
    return "\n".join(out) + "\n"


def py_program(rows):
    out = ["import datetime", "import decimal", "import os", ""]
    for i, (_, _, _, _, pa, pb, pe) in enumerate(rows):
        out += ["def r%d(n):" % i, "    a = %s" % pa, "    b = %s" % pb,
                "    for _ in range(n):", "        x = %s" % pe, "",
                "r%d(3); os.getppid(); r%d(%d); os.getppid(); r%d(%d); os.getppid()"
                % (i, i, N1, i, N2), ""]
    return "\n".join(out) + "\n"


def measured(argv, mark, count, env):
    """Per row, the instructions of one turn: callgrind's dumps at each
    marker, the last 3 * count of them, taken three by three."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "cg.out")
        p = subprocess.run(["valgrind", "--tool=callgrind", "--dump-before=" + mark,
                            "--callgrind-out-file=" + out] + argv,
                           env=env, capture_output=True, text=True)
        if p.returncode != 0:
            sys.exit("callgrind failed on %s:\n%s" % (argv, (p.stdout + p.stderr)[-3000:]))
        dumps = sorted((f for f in os.listdir(tmp) if re.fullmatch(r"cg\.out\.\d+", f)),
                       key=lambda f: int(f.rsplit(".", 1)[1]))
        totals = []
        for f in dumps[-3 * count:]:
            with open(os.path.join(tmp, f)) as h:
                totals.append(int(re.search(r"^totals: (\d+)", h.read(), re.M).group(1)))
    # Dump 3k + 1 holds the N-turn call (and a marker), 3k + 2 the 3N one.
    return [(totals[3 * k + 2] - totals[3 * k + 1]) / (N2 - N1) for k in range(count)]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(general_ops.ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--jobs", type=int, default=3)
    ap.add_argument("--only")
    ap.add_argument("--no-python", action="store_true")
    args = ap.parse_args()
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_")}
    table = [row for row in rows() if not args.only or args.only in row[0]]
    pool = concurrent.futures.ThreadPoolExecutor(args.jobs)
    tmp = tempfile.mkdtemp(prefix="operator_matrix")
    # Parts of the table, run side by side.
    size = max(1, -(-len(table) // args.jobs))
    parts = [table[k:k + size] for k in range(0, len(table), size)]
    futs = []
    for k, part in enumerate(parts):
        zpath = os.path.join(tmp, "part%d.zuv" % k)
        with open(zpath, "w") as f:
            f.write(zuv_program(part))
        z = pool.submit(measured, [args.zuv, zpath], ZUV_MARK, len(part), env)
        p = None
        if not args.no_python:
            ppath = os.path.join(tmp, "part%d.py" % k)
            with open(ppath, "w") as f:
                f.write(py_program(part))
            p = pool.submit(measured, [args.python, ppath], PY_MARK, len(part), env)
        futs.append((part, z, p))
    print("%-22s %-12s %7s %7s %6s" % ("row", "expression", "zuv", "py", "ratio"))
    for part, zf, pf in futs:
        zs = zf.result()
        ps = pf.result() if pf else [None] * len(part)
        for (name, _, _, ze, _, _, _), z, p in zip(part, zs, ps):
            if p is None:
                print("%-22s %-12s %7.0f" % (name, ze, z), flush=True)
            else:
                print("%-22s %-12s %7.0f %7.0f %6.2f%s" % (name, ze, z, p, z / p,
                                                          "  OVER" if z > 1.3 * p else ""),
                      flush=True)
    shutil.rmtree(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
