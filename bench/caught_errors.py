#!/usr/bin/env python3
"""Caught errors of every common kind: callgrind instructions per iteration
of a loop in a function whose body catches one failing operation, by try
and by attempt, raised in the loop's own body (depth 0) and inside a
function the catcher calls (depth 1), beside CPython's try/except of the
nearest failing operation.

Each figure is the difference of two programs whose measured calls run N1
and N2 iterations (after a first call of three, which builds the plans),
divided by the iterations between them.

Usage: bench/caught_errors.py [--zuv PATH] [--python PATH] [--jobs N] [--only TEXT]
"""

import argparse
import concurrent.futures
import os
import shutil
import sys
import tempfile

import general_ops

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N1, N2 = 1000, 2000

# name, Zuv expression, Python expression (evaluated inside try/except).
ROWS = [
    ("1 / 0 (integers)", "1 / 0", "1 // z"),
    ("add 1 \"a\"", "add 1 \"a\"", "1 + s"),
    ("length? 5", "length? 5", "len(5)"),
    ("undefined-word", "undefined-word", "undefined_word"),
    ("o/nofield", "o/nofield", "o.nofield"),
    ("o/nofield: 1", "o/nofield: 1", "setattr(o, 'nofield', 1)"),
    ("m/nokey (map)", "m/nokey/x", "m['nokey']"),
    ("b/9/x (block)", "b/9/x", "b[9]"),
    ("b/9: 1 (block)", "b/9: 1", "b.__setitem__(9, 1)"),
    ("poke b 9 1", "poke b 9 1", "b.__setitem__(9, 1)"),
    ("to integer! \"x\"", "to integer! \"x\"", "int(s)"),
    ("to float! \"x\"", "to float! \"x\"", "float(s)"),
    ("to percent! \"x\"", "to percent! \"x\"", "float(s)"),
    ("to date! \"x\"", "to date! \"x\"", "dt(s)"),
    ("to word! \"1 2\"", "to word! \"1 2\"", "wd('1 2')"),
    ("make object! 5", "make object! 5", "ob(5)"),
    ("load \"[1\"", "load \"[1\"", "js('[1')"),
    ("cause-error", "cause-error 'user 'message [\"x\"]", "rs()"),
    ("do make error! \"x\"", "do make error! \"x\"", "rs()"),
    ("missing argument", "g1", "g1()"),
    ("1 + \"a\" (infix)", "1 + \"a\"", "1 + s"),
    ("apply :add [1 \"a\"]", "apply :add [1 \"a\"]", "(lambda a, b: a + b)(*[1, s])"),
    ("refinement not accepted", "append/nosuch b 1", "b.append(1, 2)"),
]

ZUV = """Zuv []
o: object [a: 1]
m: make map! [a 1]
b: [1 2 3]
g1: func [x] [x]
inner: func [] [%(expr)s]
run: func [n /local r] [loop n [r: %(catch)s [%(body)s]]]
run 3
run %(n)d
none
"""

PY = """import datetime, json
class O:
    __slots__ = ('a',)
    def __init__(self): self.a = 1
o = O()
m = {'a': 1}
b = [1, 2, 3]
z = 0
s = 'x'
def g1(x): return x
def dt(t): return datetime.date.fromisoformat(t)
def wd(t):
    if not t.isidentifier(): raise ValueError(t)
    return t
def ob(v): return dict(v)
def js(t): return json.loads(t)
def rs(): raise ValueError('x')
def inner(): return %(expr)s
def run(n):
    for _ in range(n):
        try:
            r = %(body)s
        except Exception as e:
            r = %(failed)s
run(3)
run(%(n)d)
"""


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", help="the rows whose name holds this text")
    args = ap.parse_args()
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_")}

    def callgrind(argv):
        return general_ops.callgrind(argv, env)[0]

    tmp = tempfile.mkdtemp(prefix="caught_errors")
    pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))
    jobs = {}
    rows = [r for r in ROWS if not args.only or args.only in r[0]]
    for i, (name, zexpr, pexpr) in enumerate(rows):
        for n in (N1, N2):
            for col, catch, body in (("try 0", "try", zexpr), ("try 1", "try", "inner"),
                                     ("attempt 0", "attempt", zexpr),
                                     ("attempt 1", "attempt", "inner")):
                path = os.path.join(tmp, "r%02d_%s_%d.zuv" % (i, col.replace(" ", ""), n))
                with open(path, "w") as f:
                    f.write(ZUV % {"expr": zexpr, "catch": catch, "body": body, "n": n})
                jobs[i, col, n] = pool.submit(callgrind, [os.path.abspath(args.zuv), path])
            for col, body, failed in (("py 0", pexpr, "e"), ("py 1", "inner()", "e")):
                path = os.path.join(tmp, "r%02d_%s_%d.py" % (i, col.replace(" ", ""), n))
                with open(path, "w") as f:
                    f.write(PY % {"expr": pexpr, "body": body, "failed": failed, "n": n})
                jobs[i, col, n] = pool.submit(callgrind, [args.python, path])
    cols = ["try 0", "try 1", "attempt 0", "attempt 1", "py 0", "py 1"]
    print("| error | " + " | ".join(cols) + " |")
    print("|---|" + "---:|" * len(cols))
    for i, (name, zexpr, pexpr) in enumerate(rows):
        figs = []
        for col in cols:
            figs.append((jobs[i, col, N2].result() - jobs[i, col, N1].result()) / (N2 - N1))
        print("| `%s` | " % name + " | ".join("{:,.0f}".format(f) for f in figs) + " |",
              flush=True)
    shutil.rmtree(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
