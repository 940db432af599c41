#!/usr/bin/env python3
"""Everyday library calls, one loop body each, beside its CPython twin:
callgrind instructions per iteration, Zuv and /usr/bin/python3.

Measured as bench/general_ops.py measures (a loop in a function on its
second call, the difference of two programs of N1 and N2 iterations), with
the loop's own step taken off in the "net" columns. Each row says how Zuv
reaches the work: `native` (a native or action called by a word), `refined`
(a path naming refinements), `library` (a function of the library written in
Zuv), `compiled` (a library function with a compiled body), `path` (a path
read or written). The "class" summary after the table adds the net cost of
the rows of each kind.

Usage: bench/library_ops.py [--zuv PATH] [--python PATH] [--jobs N] [--only TEXT]
"""

import argparse
import concurrent.futures
import os
import sys
import tempfile
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import general_ops  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
N1, N2 = 2000, 12000
HEAD = "%-34s %-9s %6s %6s %6s %7s %6s"

ZUV_SETUP = """
the-line: "the quick brown fox jumps over the lazy dog"
the-ins: [10 20 30 40 50 60 70 80 90 100]
the-word: "Brown,"
words-map: #[date: 1 tx: 5 amount: 3 who: "ann" memo: "rent"]
text-map: make map! ["the" 1 "quick" 2 "brown" 3 "fox" 4 "lazy" 5]
int-map: make map! [1 10 2 20 3 30 4 40 5 50]
"""

PY_SETUP = """
THE_LINE = "the quick brown fox jumps over the lazy dog"
THE_INS = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100]
THE_WORD = "Brown,"
WORDS_MAP = {"date": 1, "tx": 5, "amount": 3, "who": "ann", "memo": "rent"}
TEXT_MAP = {"the": 1, "quick": 2, "brown": 3, "fox": 4, "lazy": 5}
INT_MAP = {1: 10, 2: 20, 3: 30, 4: 40, 5: 50}
"""

ZLOCALS = "line: the-line ins: the-ins w: the-word m: words-map ms: text-map mi: int-map "
PLOCALS = ("line = THE_LINE\nins = THE_INS\nw = THE_WORD\nm = WORDS_MAP\nms = TEXT_MAP\n"
           "mi = INT_MAP\n")


# name, kind, Zuv loop body, Python loop body
def rows():
    return [
        ("r: 1", "ref", "r: 1", "r = 1"),
        # series
        ("r: first ins", "library", "r: first ins", "r = ins[0]"),
        ("r: ins/1", "path", "r: ins/1", "r = ins[0]"),
        ("r: last ins", "library", "r: last ins", "r = ins[-1]"),
        ("r: pick ins 3", "native", "r: pick ins 3", "r = ins[2]"),
        ("r: next ins", "native", "r: next ins", "r = ins[1:]"),
        ("r: skip ins 3", "native", "r: skip ins 3", "r = ins[3:]"),
        ("r: at ins 3", "native", "r: at ins 3", "r = ins[2:]"),
        ("r: index? ins", "native", "r: index? ins", "r = 1"),
        ("r: length? ins", "native", "r: length? ins", "r = len(ins)"),
        ("r: empty? line", "library", "r: empty? line", "r = not line"),
        ("r: tail? ins", "native", "r: tail? ins", "r = len(ins) == 0"),
        ("r: copy ins", "native", "r: copy ins", "r = ins[:]"),
        ("r: copy/part line 5", "refined", "r: copy/part line 5", "r = line[:5]"),
        ("r: append copy [] 1", "native", "r: append copy [] 1", "r = []\nr.append(1)"),
        ("r: append/only copy [] ins", "refined", "r: append/only copy [] ins",
         "r = []\nr.append(ins)"),
        ("r: insert copy [] 1", "native", "r: insert copy [] 1", "r = []\nr.insert(0, 1)"),
        ("r: remove copy ins", "native", "r: remove copy ins", "r = ins[:]\ndel r[0]"),
        ("r: take copy ins", "native", "r: take copy ins", "r = ins[:]\nr.pop(0)"),
        ("r: clear copy ins", "native", "r: clear copy ins", "r = ins[:]\nr.clear()"),
        ("r: change copy ins 5", "native", "r: change copy ins 5", "r = ins[:]\nr[0] = 5"),
        ("r: find ins 50", "native", "r: find ins 50", "r = ins.index(50)"),
        ("r: find/tail line \"fox\"", "refined", "r: find/tail line \"fox\"",
         "r = line.find(\"fox\") + 3"),
        ("r: select ins 50", "native", "r: select ins 50", "r = ins[ins.index(50) + 1]"),
        ("r: reverse copy ins", "native", "r: reverse copy ins", "r = ins[::-1]"),
        ("r: sort copy ins", "native", "r: sort copy ins", "r = sorted(ins)"),
        ("r: unique ins", "native", "r: unique ins", "r = list(dict.fromkeys(ins))"),
        # text
        ("r: split line \" \"", "compiled", "r: split line \" \"", "r = line.split(\" \")"),
        ("r: trim copy w", "native", "r: trim copy \"  ab  \"", "r = \"  ab  \".strip()"),
        ("r: trim/with copy w \",.\"", "refined", "r: trim/with copy w \",.\"",
         "r = w.strip(\",.\")"),
        ("r: uppercase copy w", "native", "r: uppercase copy w", "r = w.upper()"),
        ("r: lowercase copy w", "native", "r: lowercase copy w", "r = w.lower()"),
        ("r: pad copy \"ab\" 10", "compiled", "r: pad copy \"ab\" 10", "r = \"ab\".ljust(10)"),
        ("r: rejoin [\"<\" w \">\"]", "compiled", "r: rejoin [\"<\" w \">\"]",
         "r = \"<\" + w + \">\""),
        ("r: replace/all copy w \"o\" \"O\"", "library", "r: replace/all copy w \"o\" \"O\"",
         "r = w.replace(\"o\", \"O\")"),
        ("r: replace copy w #\"o\" #\"0\"", "library", "r: replace copy w #\"o\" #\"0\"",
         "r = w.replace(\"o\", \"0\", 1)"),
        ("r: replace/case copy w \"B\" \"b\"", "library",
         "r: replace/case copy w \"B\" \"b\"", "r = w.replace(\"B\", \"b\", 1)"),
        ("r: replace copy ins 30 0", "library", "r: replace copy ins 30 0",
         "r = ins[:]\nr[r.index(30)] = 0"),
        ("r: pad/left form 7 3", "compiled", "r: pad/left form 7 3", "r = str(7).rjust(3)"),
        ("r: insert copy w \"ab\"", "native", "r: insert copy w \"ab\"", "r = \"ab\" + w"),
        ("r: reverse copy w", "native", "r: reverse copy w", "r = w[::-1]"),
        ("foreach c w [r: c]", "native", "foreach c w [r: c]", "for c in w:\n    r = c"),
        ("r: append copy \"\" form 7", "native", "r: append copy \"\" form 7",
         "r = \"\" + str(7)"),
        ("r: form 7", "native", "r: form 7", "r = str(7)"),
        ("r: form 'abc", "native", "r: form 'abc", "r = str(\"abc\")"),
        ("r: rejoin [w 1]", "compiled", "r: rejoin [w 1]", "r = w + str(1)"),
        ("r: repend copy [] [1 2]", "library", "r: repend copy [] [1 2]",
         "r = []\nr.extend([1, 2])"),
        ("r: split w \",\"", "compiled", "r: split w \",\"", "r = w.split(\",\")"),
        ("r: to-string 5", "compiled", "r: to-string 5", "r = str(5)"),
        ("r: suffix? %a.txt", "library", "r: suffix? %a.txt",
         "r = os.path.splitext(\"a.txt\")[1]"),
        ("r: form 12345", "native", "r: form 12345", "r = str(12345)"),
        ("r: mold ins", "native", "r: mold ins", "r = repr(ins)"),
        ("r: to-integer \"19\"", "compiled", "r: to-integer \"19\"", "r = int(\"19\")"),
        ("r: replace copy line \"fox\" \"cat\"", "library", "r: replace copy line \"fox\" \"cat\"",
         "r = line.replace(\"fox\", \"cat\", 1)"),
        ("r: replace/all copy line \"o\" \"0\"", "library",
         "r: replace/all copy line \"o\" \"0\"", "r = line.replace(\"o\", \"0\")"),
        # maps
        ("r: m/who (word keys)", "path", "r: m/who", "r = m[\"who\"]"),
        ("r: select m 'who", "native", "r: select m 'who", "r = m.get(\"who\")"),
        ("put m 'tx 6", "native", "put m 'tx 6", "m[\"tx\"] = 6"),
        ("r: find m 'who", "native", "r: find m 'who", "r = \"who\" in m"),
        ("r: select ms \"brown\" (text keys)", "native", "r: select ms \"brown\"",
         "r = ms.get(\"brown\")"),
        ("put ms \"brown\" 4", "native", "put ms \"brown\" 4", "ms[\"brown\"] = 4"),
        ("r: select mi 3 (integer keys)", "native", "r: select mi 3", "r = mi.get(3)"),
        ("put mi 3 4", "native", "put mi 3 4", "mi[3] = 4"),
        ("r: select/case ms \"brown\"", "refined", "r: select/case ms \"brown\"",
         "r = ms.get(\"brown\")"),
        # math and types
        ("r: max 3 4", "native", "r: max 3 4", "r = max(3, 4)"),
        ("r: min 3 4", "native", "r: min 3 4", "r = min(3, 4)"),
        ("r: absolute -3", "native", "r: absolute -3", "r = abs(-3)"),
        ("r: mod 7 3", "library", "r: mod 7 3", "r = 7 % 3"),
        ("r: random 10", "native", "r: random 10", "r = random.randint(1, 10)"),
        ("r: round/to 3.14159 0.01", "refined", "r: round/to 3.14159 0.01",
         "r = round(3.14159, 2)"),
        ("r: block? ins", "native", "r: block? ins", "r = isinstance(ins, list)"),
        ("r: sum ins", "compiled", "r: sum ins", "r = sum(ins)"),
        ("r: average ins", "compiled", "r: average ins", "r = sum(ins) / len(ins)"),
        ("r: extract ins 2", "library", "r: extract ins 2", "r = ins[::2]"),
        ("r: attempt [1]", "compiled", "r: attempt [1]",
         "try:\n    r = 1\nexcept Exception:\n    r = None"),
        ("r: form 12.5", "native", "r: form 12.5", "r = str(12.5)"),
        ("r: mold 12.5", "native", "r: mold 12.5", "r = repr(12.5)"),
        ("r: string? w", "native", "r: string? w", "r = isinstance(w, str)"),
    ]


def zuv_program(body, n):
    return ("Zuv []\n" + ZUV_SETUP + "run: function [n] [\n    " + ZLOCALS
            + "loop n [" + body + "]\n]\nrun 3\nrun %d\n" % n)


def py_program(body, n):
    return ("import os\nimport random\n" + PY_SETUP + "\n\ndef run(n):\n"
            + textwrap.indent(PLOCALS + general_ops.py_loop(body), "    ")
            + "\n\n\nrun(3)\nrun(%d)\n" % n)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--jobs", type=int, default=2)
    ap.add_argument("--only", help="the rows whose name holds this text")
    args = ap.parse_args()
    zuv = os.path.abspath(args.zuv)
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_")}
    table = [r for r in rows() if not args.only or args.only in r[0] or r[1] == "ref"]
    pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))
    with tempfile.TemporaryDirectory(prefix="library_ops") as tmp:
        jobs = {}
        for i, (name, kind, zbody, pbody) in enumerate(table):
            for n in (N1, N2):
                for lang, exe, text, ext in (("zuv", zuv, zuv_program(zbody, n), ".zuv"),
                                             ("py", args.python, py_program(pbody, n), ".py")):
                    path = os.path.join(tmp, "r%02d_%s_%d%s" % (i, lang, n, ext))
                    with open(path, "w") as f:
                        f.write(text)
                    jobs[i, lang, n] = pool.submit(general_ops.callgrind, [exe, path], env)
        print(HEAD % ("loop body (in a function)", "kind", "zuv", "py", "zuv/py", "zuv net",
                      "py net"))
        ref = (0.0, 0.0)
        by_kind = {}
        for i, (name, kind, _, _) in enumerate(table):
            z = (jobs[i, "zuv", N2].result()[0] - jobs[i, "zuv", N1].result()[0]) / (N2 - N1)
            p = (jobs[i, "py", N2].result()[0] - jobs[i, "py", N1].result()[0]) / (N2 - N1)
            if kind == "ref":
                ref = (z, p)
            nz, np_ = z - ref[0], p - ref[1]
            if kind != "ref":
                k = by_kind.setdefault(kind, [0, 0.0, 0.0])
                k[0] += 1
                k[1] += nz
                k[2] += np_
            print(HEAD % (name, kind, "%.0f" % z, "%.0f" % p, "%.2f" % (z / p), "%.0f" % nz,
                          "%.0f" % np_), flush=True)
        print()
        print("%-10s %5s %10s %10s %7s" % ("class", "rows", "zuv net", "py net", "zuv/py"))
        for kind, (count, nz, np_) in sorted(by_kind.items(), key=lambda kv: -kv[1][1]):
            print("%-10s %5d %10.0f %10.0f %7.2f" % (kind, count, nz, np_, nz / max(np_, 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
