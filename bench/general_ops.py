#!/usr/bin/env python3
"""Ordinary operations outside the planned shapes, one loop body each, beside
its CPython twin: callgrind instructions per iteration, Zuv and Debian's
/usr/bin/python3, and their ratio.

Each row is a loop in a function (Zuv `function [n f]`, Python `def run(n,
f)`, f a one-argument function that adds one) called twice: a first call of
three iterations, then the measured call. The figure is the difference of
two programs whose measured calls run N1 and N2 iterations, divided by the
iterations between them, so start-up, the first call and the plan's build
drop out. "net" takes off the reference row of the same loop form (`loop n
[x: 1]` or `repeat k n [x: k]`, and their Python twins), leaving the body
alone. Rows marked "per element" run a block of ten elements per iteration
and divide by ten; the sort row divides by the comparisons the sort made
(counted in a third run with a counting comparator). Peak RSS is that of the
N2 program (zuv_measure, or /usr/bin/time), in MiB.

Usage: bench/general_ops.py [--zuv PATH] [--python PATH] [--jobs N] [--only TEXT]

Figures (main at 355169f, the round that opened the general path's work;
CPython 3.11.2; instructions per iteration; run to run the Python column
moves by a few instructions):

  loop body (in a function, its second call)      zuv     py zuv/py zuv net py net zuv MiB py MiB
  ref: loop n [x: 1]                              191    224   0.85                   10.7   10.8
  ref: repeat k n [x: k]                          238    203   1.17                   10.6   10.8
  x: i < j (integers)                             245    331   0.74      54    107    10.4   10.9
  x: s < t (strings)                             1273    392   3.25    1082    168    10.7   10.9
  x: s = t (strings)                             1289    383   3.36    1098    159    10.5   10.9
  x: s <> t (strings)                            1275    392   3.25    1084    169    10.6   10.9
  x: s >= t (strings)                            1274    401   3.18    1083    177    10.7   10.9
  x: s < t (chars)                                988    390   2.53     797    166    10.7   10.8
  x: s = t (chars)                                990    371   2.67     799    147    10.7   10.8
  x: s < t (floats)                              1091    340   3.21     900    116    10.6   10.9
  x: s = t (floats)                              1116    332   3.36     925    108    10.6   10.8
  x: s < t (words)                               1310    401   3.26    1119    177    10.6   10.9
  x: s = t (words)                               1015    332   3.06     824    108    10.4   10.9
  x: s < t (pairs)                                977    495   1.97     786    272    10.4   10.8
  x: s = t (pairs)                                979    417   2.35     788    193    10.5   11.0
  x: s < t (tuples)                               997    509   1.96     806    286    10.5   10.9
  x: s = t (tuples)                               999    430   2.33     808    206    10.6   11.0
  x: s < t (dates)                               1176    358   3.28     985    134    10.6   11.1
  x: s = t (dates)                               1210    353   3.42    1019    130    10.6   11.0
  x: s < t (money)                               1166    449   2.60     975    225    10.6   10.9
  x: s = t (money)                               1168    472   2.47     977    249    10.6   10.9
  x: m/date (map, 5 word keys)                   1229    332   3.70    1038    108    10.6   10.8
  x: select m 'date                              1082    436   2.48     891    212    10.5   10.9
  m/tx: 6                                         973    371   2.62     782    147    10.6   10.8
  put m 'tx 6                                    1060    384   2.76     869    160    10.5   10.9
  x: find m 'date                                1097    373   2.94     906    150    10.6   10.9
  x: o/date (object)                              392    230   1.70     201      7    10.4   10.8
  o/tx: 6 (object)                                389    237   1.64     198     13    10.5   10.9
  s/kind, 3 shapes in turn, per element          1666    429   3.89    1603    354    10.7   10.9
  s/area method, 3 shapes, per element           2264    965   2.35    2200    890    10.7   11.0
  switch, w the first of 13                       898    296   3.03     707     73    10.5   10.9
  switch, w the 13th of 13                       2194   1615   1.36    2003   1391    10.7   10.9
  x: first ins                                    922    259   3.57     731     35    10.6   10.9
  x: ins/1                                        396    256   1.55     205     32    10.6   10.8
  x: second ins                                   922    270   3.41     731     46    10.6   10.8
  x: last ins                                    1161    358   3.24     970    134    10.7   10.9
  x: pick h k                                     628    263   2.39     390     60    10.6   10.8
  poke h k k                                      686    259   2.64     448     57    10.5   11.2
  x: h/:k                                        1019    253   4.03     781     50    10.6   10.8
  s: s + ((pick a k) * (pick b k))               1710    475   3.60    1472    272    10.6   10.9
  x: g 1 (plain call)                             550    612   0.90     359    389    10.7   10.9
  x: f 1 (f an argument)                          703    602   1.17     512    378    10.7   10.8
  f: :g  x: f 1                                   703    610   1.15     512    386    10.6   10.9
  x: apply :g [1]                                1854   1158   1.60    1663    934    10.7   10.9
  foreach v b [x: f v], per element               991    559   1.77     972    537    10.5   11.0
  collect [.. keep f v], per element             6083    763   7.97    6064    740    13.3   11.0
  remove-each v copy b [odd? f v], per element   1388    953   1.46    1369    931    10.9   11.0
  forall b [b/1: f b/1], per element             1690    841   2.01    1671    818    10.6   10.9
  R/a: k (a reaction sets R/b)                  42715   1080  39.56   42477    877    11.8   10.7
  sort/compare 50,000 maps, per comparison       5561   1427   3.90                   32.1   30.2
    (comparisons: zuv 760457, py 714583)
"""

import argparse
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile
import textwrap

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import general_path  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

N1, N2 = 2000, 12000
HEAD = "%-44s %6s %6s %6s %7s %6s %7s %6s"

ZUV_SETUP = """
g: func [v] [v + 1]
the-map: #[date: 1-Jan-2024 tx: 5 amount: $10.00 who: "ann" memo: "rent"]
the-obj: make object! [date: 1-Jan-2024 tx: 5 amount: $10.00 who: "ann" memo: "rent"]
circle: make object! [kind: 'circle r: 2 area: func [] [r * r * 3]]
rect: make object! [w: 3 h: 4 kind: 'rect area: func [] [w * h]]
tri: make object! [base: 3 height: 5 note: "" kind: 'tri area: func [] [base * height]]
SHAPES: reduce [circle rect tri]
the-ins: [10 20 30 40 50 60 70 80 90 100]
TEN: [1 2 3 4 5 6 7 8 9 10]
BIG: append/dup make block! 20000 7 20000
FA: make block! 20000
FB: make block! 20000
repeat k 20000 [append FA k * 0.5 append FB 1.0 / k]
R: reactor [a: 0 b: 0 c: 0]
SET-A: make block! 100
SET-B: make block! 100
repeat k 100 [append SET-A k * 3 % 101 append SET-B k * 2]
TEXT-MAP: make map! []
foreach w ["the" "quick" "brown" "fox" "jumps" "over" "lazy" "dog" "straße"
           "a-key-of-forty-characters-for-the-bench!"] [put TEXT-MAP w length? w]
react [R/b: R/a * 2]
"""

PY_SETUP = """
import datetime
import decimal
import functools


def g(v):
    return v + 1


TEXT_MAP = {w: len(w) for w in ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog",
                                 "straße", "a-key-of-forty-characters-for-the-bench!"]}
THE_MAP = {"date": datetime.date(2024, 1, 1), "tx": 5, "amount": decimal.Decimal("10.00"),
     "who": "ann", "memo": "rent"}


class Rec:
    def __init__(self):
        self.date = datetime.date(2024, 1, 1)
        self.tx = 5
        self.amount = decimal.Decimal("10.00")
        self.who = "ann"
        self.memo = "rent"


THE_OBJ = Rec()


class Circle:
    def __init__(self):
        self.kind = "circle"
        self.r = 2

    def area(self):
        return self.r * self.r * 3


class Rect:
    def __init__(self):
        self.w = 3
        self.h = 4
        self.kind = "rect"

    def area(self):
        return self.w * self.h


class Tri:
    def __init__(self):
        self.base = 3
        self.height = 5
        self.note = ""
        self.kind = "tri"

    def area(self):
        return self.base * self.height


SHAPES = [Circle(), Rect(), Tri()]
THE_INS = [10, 20, 30, 40, 50, 60, 70, 80, 90, 100]
TEN = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]
BIG = [7] * 20000
FA = [k * 0.5 for k in range(1, 20001)]
FB = [1.0 / k for k in range(1, 20001)]
SET_A = [k * 3 % 101 for k in range(1, 101)]
SET_B = [k * 2 for k in range(1, 101)]


class Reactor:
    def __init__(self):
        self._a = 0
        self.b = 0
        self.c = 0

    @property
    def a(self):
        return self._a

    @a.setter
    def a(self, v):
        self._a = v
        self.b = self._a * 2


R = Reactor()
"""

SWITCH_ZUV = ("x: switch w [push [1] pop [2] add [3] sub [4] mul [5] div [6] mod [7] neg [8]"
              " dup [9] swap [10] jmp [11] jz [12] halt [13]]")
SWITCH_PY = "\n".join(
    ("if" if i == 0 else "elif") + " w == %r:\n    x = %d" % (name, i + 1)
    for i, name in enumerate("push pop add sub mul div mod neg dup swap jmp jz halt".split()))


def py_loop(body, head="for _ in range(n):"):
    return head + "\n" + textwrap.indent(body, "    ")


def py_rep(body):
    return py_loop(body, "for k in range(n):")


# Two values of a kind compared, Zuv's and Python's: (kind, Zuv left, Zuv
# right, Python left, Python right).
COMPARED = [
    ("strings", '"alpha"', '"alpin"', '"alpha"', '"alpin"'),
    ("chars", '#"a"', '#"b"', '"a"', '"b"'),
    ("floats", "1.5", "2.5", "1.5", "2.5"),
    ("words", "'alpha", "'beta", '"alpha"', '"beta"'),
    ("pairs", "1x2", "3x4", "(1, 2)", "(3, 4)"),
    ("tuples", "1.2.3", "1.2.4", "(1, 2, 3)", "(1, 2, 4)"),
    ("dates", "1-Jan-2024", "2-Jan-2024", "datetime.date(2024, 1, 1)",
     "datetime.date(2024, 1, 2)"),
    ("money", "$1.50", "$2.25", 'decimal.Decimal("1.50")', 'decimal.Decimal("2.25")'),
]


# name, Zuv function body, Python function body, elements per iteration.
# Each body sets up its locals, then loops n times (`loop n` or `repeat k n`).
# A row of ten elements per iteration runs a tenth of the iterations.
def rows():
    r = [
        ("ref: loop n [x: 1]", "loop n [x: 1]", py_loop("x = 1"), 1),
        ("ref: repeat k n [x: k]", "repeat k n [x: k]", py_rep("x = k"), 1),
        ("x: i < j (integers)", "i: 3 j: 4 loop n [x: i < j]", "i = 3\nj = 4\n"
         + py_loop("x = i < j"), 1),
    ]
    for kind, za, zb, pa, pb in COMPARED:
        ops = ["<", "="] + (["<>", ">="] if kind == "strings" else [])
        for op in ops:
            pop = {"=": "==", "<>": "!="}.get(op, op)
            zt, pt = zb, pb
            if op == "=" and kind == "strings":
                # two strings of the same text, so that the whole text is compared
                zt, pt = "copy " + za, pa + "[:-1] + " + pa + "[-1]"
            r.append(("x: s %s t (%s)" % (op, kind),
                      "s: %s t: %s loop n [x: s %s t]" % (za, zt, op),
                      "s = %s\nt = %s\n" % (pa, pt) + py_loop("x = s %s t" % pop), 1))
    r += [
        ('x: m/date (map, 5 word keys)', "m: the-map loop n [x: m/date]",
         "m = THE_MAP\n" + py_loop('x = m["date"]'), 1),
        ("x: select m 'date", "m: the-map loop n [x: select m 'date]",
         "m = THE_MAP\n" + py_loop('x = m.get("date")'), 1),
        ("m/tx: 6", "m: the-map loop n [m/tx: 6]",
         "m = THE_MAP\n" + py_loop('m["tx"] = 6'), 1),
        ("put m 'tx 6", "m: the-map loop n [put m 'tx 6]",
         "m = THE_MAP\n" + py_loop('m["tx"] = 6'), 1),
        ("x: find m 'date", "m: the-map loop n [x: find m 'date]",
         "m = THE_MAP\n" + py_loop('x = "date" in m'), 1),
        ("x: make map! of 6 word keys", "loop n [x: make map! [a 1 b 2 c 3 d 4 e 5 f 6]]",
         py_loop('x = {"a": 1, "b": 2, "c": 3, "d": 4, "e": 5, "f": 6}'), 1),
        ("x: make map! of 6 integer keys", "loop n [x: make map! [1 1 2 2 3 3 4 4 5 5 6 6]]",
         py_loop("x = {1: 1, 2: 2, 3: 3, 4: 4, 5: 5, 6: 6}"), 1),
        ("x: make map! of 4 text keys", 'loop n [x: make map! ["ab" 1 "cd" 2 "ef" 3 "gh" 4]]',
         py_loop('x = {"ab": 1, "cd": 2, "ef": 3, "gh": 4}'), 1),
        ('x: select m k (map, 10 text keys)', 'm: TEXT-MAP k: "brown" loop n [x: select m k]',
         'm = TEXT_MAP\nk = "brown"\n' + py_loop("x = m.get(k)"), 1),
        ('x: select m k, k "BROWN"', 'm: TEXT-MAP k: "BROWN" loop n [x: select m k]',
         'm = TEXT_MAP\nk = "brown"\n' + py_loop("x = m.get(k)"), 1),
        ('x: select m k, k "straße"', 'm: TEXT-MAP k: "straße" loop n [x: select m k]',
         'm = TEXT_MAP\nk = "straße"\n' + py_loop("x = m.get(k)"), 1),
        ('x: select m k, k of 40 characters',
         'm: TEXT-MAP k: "a-key-of-forty-characters-for-the-bench!" loop n [x: select m k]',
         'm = TEXT_MAP\nk = "a-key-of-forty-characters-for-the-bench!"\n'
         + py_loop("x = m.get(k)"), 1),
        ('x: select m k, k absent', 'm: TEXT-MAP k: "absent" loop n [x: select m k]',
         'm = TEXT_MAP\nk = "absent"\n' + py_loop("x = m.get(k)"), 1),
        ('x: m/:k (text key)', 'm: TEXT-MAP k: "brown" loop n [x: m/:k]',
         'm = TEXT_MAP\nk = "brown"\n' + py_loop("x = m[k]"), 1),
        ('put m k 5 (text key)', 'm: TEXT-MAP k: "brown" loop n [put m k 5]',
         'm = TEXT_MAP\nk = "brown"\n' + py_loop("m[k] = 5"), 1),
        ('x: find m k (text key)', 'm: TEXT-MAP k: "brown" loop n [x: find m k]',
         'm = TEXT_MAP\nk = "brown"\n' + py_loop("x = k in m"), 1),
        ("x: o/date (object)", "o: the-obj loop n [x: o/date]",
         "o = THE_OBJ\n" + py_loop("x = o.date"), 1),
        ("o/tx: 6 (object)", "o: the-obj loop n [o/tx: 6]",
         "o = THE_OBJ\n" + py_loop("o.tx = 6"), 1),
        ("s/kind, 3 shapes in turn, per element",
         "loop n [foreach s SHAPES [x: s/kind]]",
         py_loop("for s in SHAPES:\n    x = s.kind"), 3),
        ("s/area method, 3 shapes, per element",
         "loop n [foreach s SHAPES [x: s/area]]",
         py_loop("for s in SHAPES:\n    x = s.area()"), 3),
        ("switch, w the first of 13", "w: 'push loop n [%s]" % SWITCH_ZUV,
         'w = "push"\n' + py_loop(SWITCH_PY), 1),
        ("switch, w the 13th of 13", "w: 'halt loop n [%s]" % SWITCH_ZUV,
         'w = "halt"\n' + py_loop(SWITCH_PY), 1),
        ("x: first ins", "ins: the-ins loop n [x: first ins]",
         "ins = THE_INS\n" + py_loop("x = ins[0]"), 1),
        ("x: ins/1", "ins: the-ins loop n [x: ins/1]",
         "ins = THE_INS\n" + py_loop("x = ins[0]"), 1),
        ("x: second ins", "ins: the-ins loop n [x: second ins]",
         "ins = THE_INS\n" + py_loop("x = ins[1]"), 1),
        ("x: last ins", "ins: the-ins loop n [x: last ins]",
         "ins = THE_INS\n" + py_loop("x = ins[-1]"), 1),
        ("x: pick h k", "h: BIG repeat k n [x: pick h k]", "h = BIG\n" + py_rep("x = h[k]"), 1),
        ("poke h k k", "h: BIG repeat k n [poke h k k]", "h = BIG\n" + py_rep("h[k] = k"), 1),
        ("x: h/:k", "h: BIG repeat k n [x: h/:k]", "h = BIG\n" + py_rep("x = h[k]"), 1),
        ("h/:k: k", "h: BIG repeat k n [h/:k: k]", "h = BIG\n" + py_rep("h[k] = k"), 1),
        ("x: m/:w (map, word held)", "m: the-map w: 'tx loop n [x: m/:w]",
         'm = THE_MAP\nw = "tx"\n' + py_loop("x = m[w]"), 1),
        ("x: o/:w (object, word held)", "o: the-obj w: 'tx loop n [x: o/:w]",
         'o = THE_OBJ\nw = "tx"\n' + py_loop("x = getattr(o, w)"), 1),
        ("foreach v b [], then y: 1, per call", "b: TEN loop n [foreach v b [] y: 1]",
         "b = TEN\n" + py_loop("for v in b:\n    pass\ny = 1"), 1),
        ("s: s + ((pick a k) * (pick b k))",
         "a: FA b: FB s: 0.0 repeat k n [s: s + ((pick a k) * (pick b k))]",
         "a = FA\nb = FB\ns = 0.0\n" + py_rep("s = s + a[k] * b[k]"), 1),
        ("x: g 1 (plain call)", "loop n [x: g 1]", py_loop("x = g(1)"), 1),
        ("x: f 1 (f an argument)", "loop n [x: f 1]", py_loop("x = f(1)"), 1),
        ("f: :g  x: f 1", "h: :g loop n [x: h 1]", "h = g\n" + py_loop("x = h(1)"), 1),
        ("x: apply :g [1]", "loop n [x: apply :g [1]]", py_loop("x = g(*[1])"), 1),
        ("f: func [x] [x + 1]  x: f 1 (made each turn)", "loop n [f: func [x] [x + 1] x: f 1]",
         py_loop("def f(x):\n    return x + 1\nx = f(1)"), 1),
        ("f: func [x] [x + 1], called 3 times a turn",
         "loop n [f: func [x] [x + 1] x: f 1 x: f 2 x: f 3]",
         py_loop("def f(x):\n    return x + 1\nx = f(1)\nx = f(2)\nx = f(3)"), 1),
        ("sort/compare 5 pairs, comparator made each turn",
         "b: [[2 1] [1 3] [2 3] [1 2] [0 9]] loop n [x: sort/compare copy b"
         " func [p q] [either p/1 = q/1 [p/2 > q/2] [p/1 < q/1]]]",
         "b = [[2, 1], [1, 3], [2, 3], [1, 2], [0, 9]]\n"
         + py_loop("x = sorted(b, key=functools.cmp_to_key("
                   "lambda p, q: (q[1] - p[1]) if p[0] == q[0] else (p[0] - q[0])))"), 1),
        ("foreach v b [x: f v], per element", "b: TEN loop n [foreach v b [x: f v]]",
         "b = TEN\n" + py_loop("for v in b:\n    x = f(v)"), 10),
        ("collect [.. keep f v], per element",
         "b: TEN loop n [x: collect [foreach v b [keep f v]]]",
         "b = TEN\n" + py_loop("x = [f(v) for v in b]"), 10),
        ("collect [repeat k 100 [if k > 90 [keep k]]], per turn",
         "loop n [x: collect [repeat k 100 [if k > 90 [keep k]]]]",
         py_loop("x = [k for k in range(1, 101) if k > 90]"), 100),
        ("x: unique a (100 integers)", "a: SET-A loop n [x: unique a]",
         "a = SET_A\n" + py_loop("x = list(dict.fromkeys(a))"), 1),
        ("x: union a b (100 and 100 integers)", "a: SET-A b: SET-B loop n [x: union a b]",
         "a = SET_A\nb = SET_B\n" + py_loop("x = list(dict.fromkeys(a + b))"), 1),
        ("x: intersect a b (100 and 100 integers)", "a: SET-A b: SET-B loop n [x: intersect a b]",
         "a = SET_A\nb = SET_B\n"
         + py_loop("s = set(b)\nx = list(dict.fromkeys(v for v in a if v in s))"), 1),
        ("x: difference a b (100 and 100 integers)",
         "a: SET-A b: SET-B loop n [x: difference a b]",
         "a = SET_A\nb = SET_B\n"
         + py_loop("sa = set(a)\nsb = set(b)\nx = list(dict.fromkeys([v for v in a if v not in sb]"
                   " + [v for v in b if v not in sa]))"), 1),
        ("append q 1 x: take q (a queue of 100)", "q: copy SET-B loop n [append q 1 x: take q]",
         "q = SET_B[:]\n" + py_loop("q.append(1)\nx = q.pop(0)"), 1),
        ("append q 1 x: take q (a queue of 10,000)",
         "q: append/dup copy [] 7 10000 loop n [append q 1 x: take q]",
         "q = [7] * 10000\n" + py_loop("q.append(1)\nx = q.pop(0)"), 1),
        ("x: union [1 2 3] [3 4]", "loop n [x: union [1 2 3] [3 4]]",
         py_loop("x = list(dict.fromkeys([1, 2, 3] + [3, 4]))"), 1),
        ("remove-each v copy b [odd? f v], per element",
         "b: TEN loop n [c: copy b remove-each v c [odd? f v]]",
         "b = TEN\n" + py_loop("c = [v for v in b if f(v) % 2 == 0]"), 10),
        ("forall b [b/1: f b/1], per element",
         "b: copy TEN loop n [forall b [b/1: f b/1]]",
         "b = TEN[:]\n" + py_loop("for i in range(len(b)):\n    b[i] = f(b[i])"), 10),
        ("x: not tail? t (two native calls)", "t: TEN loop n [x: not tail? t]",
         "t = TEN\n" + py_loop("x = not (len(t) == 0)"), 1),
        ("x: not f a (native of a call)", "a: 1 loop n [x: not f a]",
         "a = 1\n" + py_loop("x = not f(a)"), 1),
        ("x: not any [a b] (native of a call)", "a: false b: none loop n [x: not any [a b]]",
         "a = False\nb = None\n" + py_loop("x = not (a or b)"), 1),
        ("swap at b i at b j (native of a call)",
         "b: copy TEN i: 2 j: 5 loop n [swap at b i at b j]",
         "b = TEN[:]\ni = 2\nj = 5\n" + py_loop("b[i - 1], b[j - 1] = b[j - 1], b[i - 1]"), 1),
        ("append r either c [1] [2] (native of a call)",
         "r: make block! 0 c: true loop n [append r either c [1] [2]]",
         "r = []\nc = True\n" + py_loop("r.append(1 if c else 2)"), 1),
        ("x: pick h k + 1 (an op as argument)", "h: BIG repeat k n [x: pick h k + 1]",
         "h = BIG\n" + py_rep("x = h[k + 1]"), 1),
        ("poke h k + 1 k", "h: BIG repeat k n [poke h k + 1 k]",
         "h = BIG\n" + py_rep("h[k + 1] = k"), 1),
        ("while [x < 0] [x: 1], per start", "x: 1 loop n [while [x < 0] [x: 1]]",
         "x = 1\n" + py_loop("while x < 0:\n    x = 1"), 1),
        ("loop 1 [x: 1], per start", "loop n [loop 1 [x: 1]]",
         py_loop("for _ in range(1):\n    x = 1"), 1),
        ("b/3: b/3 - 1", "b: copy TEN loop n [b/3: b/3 - 1]",
         "b = TEN[:]\n" + py_loop("b[2] = b[2] - 1"), 1),
        ("x: g/(r - 1)/:c (paren element)",
         "g: [[1 2 3] [4 5 6] [7 8 9]] r: 3 c: 2 loop n [x: g/(r - 1)/:c]",
         "g = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]\nr = 3\nc = 2\n" + py_loop("x = g[r - 2][c - 1]"),
         1),
        # Calls as another call's argument or an operator's operand (issue 78).
        ("x: pick g pick q 2 (a pick by a pick)",
         "g: the-ins q: TEN loop n [x: pick g pick q 2]",
         "g = THE_INS\nq = TEN\n" + py_loop("x = g[q[1]]"), 1),
        ("x: 1 + first b (a helper as operand)", "b: the-ins loop n [x: 1 + first b]",
         "b = THE_INS\n" + py_loop("x = 1 + b[0]"), 1),
        ("x: 1 + pick g pick q 2", "g: the-ins q: TEN loop n [x: 1 + pick g pick q 2]",
         "g = THE_INS\nq = TEN\n" + py_loop("x = 1 + g[q[1]]"), 1),
        ("x: pick pick grid r c (a pick of a pick)",
         "grid: [[1 2 3] [4 5 6] [7 8 9]] r: 2 c: 3 loop n [x: pick pick grid r c]",
         "grid = [[1, 2, 3], [4, 5, 6], [7, 8, 9]]\nr = 2\nc = 3\n"
         + py_loop("x = grid[r - 1][c - 1]"), 1),
        ("x: min pick row c - 1 pick pick cost r - 1 c",
         "row: [1 2 3] cost: [[4 5 6] [7 8 9]] r: 2 c: 3"
         " loop n [x: min pick row c - 1 pick pick cost r - 1 c]",
         "row = [1, 2, 3]\ncost = [[4, 5, 6], [7, 8, 9]]\nr = 2\nc = 3\n"
         + py_loop("x = min(row[c - 2], cost[r - 2][c - 1])"), 1),
        ("x: first first b (a helper of a helper)",
         "b: [[1 2] [3 4]] loop n [x: first first b]",
         "b = [[1, 2], [3, 4]]\n" + py_loop("x = b[0][0]"), 1),
        ("append r first b (a native of a helper)",
         "r: make block! 0 b: the-ins loop n [append r first b]",
         "r = []\nb = THE_INS\n" + py_loop("r.append(b[0])"), 1),
        ("x: (first b) = (second b) (helpers in parens)",
         "b: the-ins loop n [x: (first b) = (second b)]",
         "b = THE_INS\n" + py_loop("x = b[0] == b[1]"), 1),
    ]
    r += scalar_rows()
    r += text_position_rows()
    r += operator_rows()
    r += wide_rows()
    r += lib_rows()
    r += fresh_rows()
    r += loop_rows()
    r += cond_rows()
    r += [
        ("R/a: k (a reaction sets R/b)", "repeat k n [R/a: k]", py_rep("R.a = k"), 1),
        ("R/c: k (no reaction reads R/c)", "repeat k n [R/c: k]", py_rep("R.c = k"), 1),
    ]
    # Text: s is "  Hello, World  ", w is "listen", d is "12345".
    texts = [
        ("x: trim copy s", "x = s.strip()"),
        ("x: uppercase copy s", "x = s.upper()"),
        ("x: lowercase copy s", "x = s.lower()"),
        ("x: uppercase/part copy w 1", "x = w[:1].upper() + w[1:]"),
        ("x: split s \" \"", "x = s.split(\" \")"),
        ("x: replace/all copy s \"l\" \"L\"", "x = s.replace(\"l\", \"L\")"),
        ("x: find s \"World\"", "x = s.find(\"World\")"),
        ("x: copy/part s 5", "x = s[:5]"),
        ("x: pick w 3", "x = w[2]"),
        ("x: (pick w 3) == #\"s\"", "x = w[2] == \"s\""),
        ("x: length? s", "x = len(s)"),
        ("x: sort copy w", "x = \"\".join(sorted(w))"),
        ("x: reverse copy w", "x = w[::-1]"),
        ("x: rejoin [w \"-\" 7]", "x = w + \"-\" + str(7)"),
        ("x: pad copy w 10", "x = w.ljust(10)"),
        ("x: pad/left 42 6", "x = str(42).rjust(6)"),
        ("x: to integer! d", "x = int(d)"),
        ("x: form 12345", "x = str(12345)"),
        ("append b w", "b += w"),
        ("x: parse s [any \" \" copy a to \",\" to end]",
         "x = s.lstrip(\" \").split(\",\")[0]"),
        ("x: w/:i", "x = w[i - 1]"),
        ("x: split d \"3\"", "x = d.split(\"3\")"),
        ("x: find/case s \"World\"", "x = s.find(\"World\")"),
        ("x: find/match s \"  He\"", "x = s.startswith(\"  He\")"),
        ("x: insert copy w \"ab\"", "x = \"ab\" + w"),
        ("append b #\"x\"", "b += \"x\""),
        ("x: to string! 12345", "x = str(12345)"),
        ("x: to string! 1.5", "x = str(1.5)"),
        ("x: rejoin [w 1.5 #\"c\"]", "x = w + str(1.5) + \"c\""),
        ("x: parse w [some alpha]", "x = w.isalpha()"),
        ("x: parse s [thru \",\" to end]", "x = \",\" in s"),
    ]
    setup_z = 's: "  Hello, World  " w: "listen" d: "12345" b: copy "" i: 3 ' \
        'alpha: charset [#"a" - #"z" #"A" - #"Z"] '
    setup_p = 's = "  Hello, World  "\nw = "listen"\nd = "12345"\nb = ""\ni = 3\n'
    r += [("text: " + z, setup_z + "loop n [%s]" % z, setup_p + py_loop(py), 1)
          for z, py in texts]
    r += [
        ("text: foreach c w [x: c], per char", 'w: "abcdefghij" loop n [foreach c w [x: c]]',
         'w = "abcdefghij"\n' + py_loop("for c in w:\n    x = c"), 10),
    ]
    # Maps keyed by integers and chars (counts by rank, tallies by letter).
    int_map_z = "m: make map! [] repeat k 20 [m/:k: k] k: 7 "
    int_map_p = "m = {}\nfor k in range(1, 21):\n    m[k] = k\nk = 7\n"
    char_map_z = 'm: make map! [] foreach c "abcdefghij" [m/:c: 1] c: #"e" '
    char_map_p = 'm = {}\nfor c in "abcdefghij":\n    m[c] = 1\nc = "e"\n'
    r += [
        ("x: m/:k (map, 20 integer keys)", int_map_z + "loop n [x: m/:k]",
         int_map_p + py_loop("x = m[k]"), 1),
        ("m/:k: m/:k + 1 (integer key)", int_map_z + "loop n [m/:k: m/:k + 1]",
         int_map_p + py_loop("m[k] = m[k] + 1"), 1),
        ("x: m/:c (map, 10 char keys)", char_map_z + "loop n [x: m/:c]",
         char_map_p + py_loop("x = m[c]"), 1),
        ("x: m/:k absent (integer key)", int_map_z + "k: 99 loop n [x: m/:k]",
         int_map_p + "k = 99\n" + py_loop("x = m.get(k)"), 1),
        ("x: collect [foreach v TEN [keep v]]", "loop n [x: collect [foreach v TEN [keep v]]]",
         py_loop("x = [v for v in TEN]"), 1),
        ("x: collect [keep 1 keep 2]", "loop n [x: collect [keep 1 keep 2]]",
         py_loop("x = [1, 2]"), 1),
    ]
    # Values made per turn: small objects and functions.
    make_proto_z = "proto: make object! [a: 0 b: 0] "
    make_proto_p = "class Proto:\n    def __init__(self, b):\n        self.a = 0\n" \
        "        self.b = b\n"
    make_ctx_p = "class Ctx:\n    def __init__(self, a):\n        self.a = a\n"
    r += [
        ("make: x: context [a: i]", "repeat i n [x: context [a: i]]",
         make_ctx_p + "for i in range(1, n + 1):\n    x = Ctx(i)\n", 1),
        ("make: x: func [y] [y + i]", "repeat i n [x: func [y] [y + i]]",
         "for i in range(1, n + 1):\n    x = lambda y: y + i\n", 1),
        ("make: x: make proto [b: i]", make_proto_z + "repeat i n [x: make proto [b: i]]",
         make_proto_p + "for i in range(1, n + 1):\n    x = Proto(i)\n", 1),
        ("make: x: collect [keep i]", "repeat i n [x: collect [keep i]]",
         "for i in range(1, n + 1):\n    x = [i]\n", 1),
    ]
    return r


# Scalars: money, dates, times, pairs and tuples, and paths with paren
# elements. Their names end in "(scalar)", for --only. Each sets its values
# up, then loops; the Python twins use Decimal, datetime and tuples.
SCALAR_SETUP_ZUV = "m1: $12.34 m2: $5.67 d1: 29-Feb-2024/10:30:15+2:00 d2: 1-Jan-2024 " \
    "t1: 26:15:30 t2: 0:45:10 p1: 3x4 p2: 10x20 u1: 1.2.3 u2: 4.5.6 f1: 2.5 "
SCALAR_SETUP_PY = (
    "m1 = decimal.Decimal('12.34')\nm2 = decimal.Decimal('5.67')\n"
    "d1 = datetime.datetime(2024, 2, 29, 10, 30, 15, "
    "tzinfo=datetime.timezone(datetime.timedelta(hours=2)))\n"
    "d2 = datetime.date(2024, 1, 1)\n"
    "t1 = datetime.timedelta(hours=26, minutes=15, seconds=30)\n"
    "t2 = datetime.timedelta(minutes=45, seconds=10)\n"
    "p1 = (3, 4)\np2 = (10, 20)\nu1 = (1, 2, 3)\nu2 = (4, 5, 6)\nf1 = 2.5\n"
    "cents = decimal.Decimal('0.01')\n")


def scalar_rows():
    table = [
        ("x: m1 + m2", "x = m1 + m2"),
        ("x: m1 - m2", "x = m1 - m2"),
        ("x: m1 * 3", "x = m1 * 3"),
        ("x: m1 * 1.5", "x = m1 * decimal.Decimal(1.5)"),
        ("x: m1 / 4", "x = m1 / 4"),
        ("x: m1 / m2", "x = m1 / m2"),
        ("x: m1 + 2", "x = m1 + 2"),
        ("x: m1 < m2", "x = m1 < m2"),
        ("x: m1 = m2", "x = m1 == m2"),
        ("x: round/to m1 $0.05", "x = (m1 / decimal.Decimal('0.05')).quantize(1) * "
         "decimal.Decimal('0.05')"),
        ("x: to money! 7", "x = decimal.Decimal(7)"),
        ("x: form m1", "x = '$' + str(m1)"),
        ("x: d2 + 30", "x = d2 + datetime.timedelta(days=30)"),
        ("x: d2 - 1-Mar-2023", "x = (d2 - datetime.date(2023, 3, 1)).days"),
        ("x: d2 < d1", "x = d2 < d1.date()"),
        ("x: d1/year", "x = d1.year"),
        ("x: d1/month", "x = d1.month"),
        ("x: d1/day", "x = d1.day"),
        ("x: d1/weekday", "x = d1.isoweekday()"),
        ("x: d1/time", "x = d1.time()"),
        ("x: d1/zone", "x = d1.utcoffset()"),
        ("x: make date! [2024 2 29]", "x = datetime.date(2024, 2, 29)"),
        ("x: to date! [2024 2 29]", "x = datetime.date(2024, 2, 29)"),
        ("x: t1 + t2", "x = t1 + t2"),
        ("x: t1/hour", "x = t1.seconds // 3600 + t1.days * 24"),
        ("x: t1/minute", "x = t1.seconds // 60 % 60"),
        ("x: t1/second", "x = t1.seconds % 60"),
        ("x: p1 + p2", "x = (p1[0] + p2[0], p1[1] + p2[1])"),
        ("x: p1/x", "x = p1[0]"),
        ("x: p1/y", "x = p1[1]"),
        ("x: p1 * 3", "x = (p1[0] * 3, p1[1] * 3)"),
        ("x: u1/2", "x = u1[1]"),
        ("x: u1 + u2", "x = tuple(min(a + b, 255) for a, b in zip(u1, u2))"),
        # Operators on pairs, tuples, times and dates beyond the sums, and
        # floats meeting integers.
        ("x: p1 - p2", "x = (p1[0] - p2[0], p1[1] - p2[1])"),
        ("x: p2 / 2", "x = (p2[0] // 2, p2[1] // 2)"),
        ("x: p1 * p2", "x = (p1[0] * p2[0], p1[1] * p2[1])"),
        ("x: 3 * p1", "x = (3 * p1[0], 3 * p1[1])"),
        ("x: u2 - u1", "x = tuple(max(a - b, 0) for a, b in zip(u2, u1))"),
        ("x: u1 * 2", "x = tuple(min(a * 2, 255) for a in u1)"),
        ("x: u2 / 2", "x = tuple(a // 2 for a in u2)"),
        ("x: t1 - t2", "x = t1 - t2"),
        ("x: t1 * 2", "x = t1 * 2"),
        ("x: t1 / 2", "x = t1 / 2"),
        ("x: t1 < t2", "x = t1 < t2"),
        ("x: d2 - 5", "x = d2 - datetime.timedelta(days=5)"),
        ("x: d1 + 2:00", "x = d1 + datetime.timedelta(hours=2)"),
        ("x: f1 + 2", "x = f1 + 2"),
        ("x: 2 * f1", "x = 2 * f1"),
        ("x: 7 - f1", "x = 7 - f1"),
        ("x: f1 / 3", "x = f1 / 3"),
        ("x: negate p1", "x = (-p1[0], -p1[1])"),
        ("x: negate t1", "x = -t1"),
        ("x: absolute m1", "x = abs(m1)"),
        ("x: min p1 p2", "x = (min(p1[0], p2[0]), min(p1[1], p2[1]))"),
        ("x: max t1 t2", "x = max(t1, t2)"),
        ("x: even? 6", "x = 6 % 2 == 0"),
        ("x: odd? t1", "x = t1.seconds % 2 == 1"),
        ("x: to integer! f1", "x = int(f1)"),
        ("x: to float! 7", "x = float(7)"),
        ("x: to integer! t1", "x = int(t1.total_seconds())"),
        ("x: to float! m1", "x = float(m1)"),
        ("p1/x: 5", "p1 = (5, p1[1])"),
        ("b/2/x: 5", "b[1] = (5, b[1][1])", "b: reduce [0 p1] "),
        ("d1/year: 2025", "d1 = d1.replace(year=2025)"),
    ]
    r = []
    for body, pbody, *more in table:
        zuv_setup = SCALAR_SETUP_ZUV + "".join(more)
        py_setup = SCALAR_SETUP_PY + ("b = [0, p1]\n" if more else "")
        r.append((body + " (scalar)", zuv_setup + "loop n [" + body + "]",
                  py_setup + py_loop(pbody), 1))
    r += [
        ("x: b/(i + 1) (scalar)", "b: TEN i: 3 loop n [x: b/(i + 1)]",
         "b = TEN\ni = 3\n" + py_loop("x = b[i]"), 1),
        ("x: m/(k) (scalar)", "m: the-map k: 'tx loop n [x: m/(k)]",
         "m = THE_MAP\nk = 'tx'\n" + py_loop("x = m[k]"), 1),
        ("x: o/(w) (scalar)", "o: the-obj w: 'tx loop n [x: o/(w)]",
         "o = THE_OBJ\nw = 'tx'\n" + py_loop("x = getattr(o, w)"), 1),
        ("b/(i + 1): 5 (scalar)", "b: copy TEN i: 3 loop n [b/(i + 1): 5]",
         "b = TEN[:]\ni = 3\n" + py_loop("b[i] = 5"), 1),
        ("o/(w): 5 (scalar)", "o: the-obj w: 'tx loop n [o/(w): 5]",
         "o = THE_OBJ\nw = 'tx'\n" + py_loop("setattr(o, w, 5)"), 1),
    ]
    return r


# Walks over text by its positions, as a matcher or scanner writes them
# (Zuv `s: next s`, `first s`, `tail? s`, switch on a char; Python an index
# into the string). Their names end in "(text position)", for --only.
def text_position_rows():
    setup_z = 's: "abc" t: "abd" c: #"a" '
    setup_p = 's = "abc"\nt = "abd"\ni = 0\nc = "a"\n'
    cases = ' [#"*" [x: 1] #"?" [x: 2] #"[" [x: 3]]'
    chain = ('if c == "*":\n    x = 1\nelif c == "?":\n    x = 2\nelif c == "[":\n    x = 3\n')
    table = [  # (name, Zuv body, Python body[, (Zuv setup, Python setup)])
        ("x: first s", "x: first s", "x = s[i]"),
        ("x: next s", "x: next s", "x = i + 1"),
        ("x: tail? s", "x: tail? s", "x = i >= len(s)"),
        ("x: c = first s", "x: c = first s", "x = c == s[i]"),
        ("if c = first s [x: 1]", "if c = first s [x: 1]", "if c == s[i]:\n    x = 1"),
        ("x: (first s) <> first t", "x: (first s) <> first t", "x = s[i] != t[i]"),
        ("x: any [tail? s (first s) <> c]", "x: any [tail? s (first s) <> c]",
         "x = i >= len(s) or s[i] != c"),
        ("switch c, the third of 3 chars", "switch c" + cases, chain, ('c: #"[" ', 'c = "["\n')),
        ("switch/default c, no case of 3 chars", "switch/default c" + cases + " [x: 4]",
         chain + "else:\n    x = 4"),
        ("switch/default c, default [y: 1 if any [..] [x: 4]]",
         "switch/default c" + cases + " [y: 1 if any [tail? s (first s) <> c] [x: 4]]",
         chain + "else:\n    y = 1\n    if i >= len(s) or s[i] != c:\n        x = 4"),
    ]
    rows = []
    for name, body, pbody, *more in table:
        zs, ps = more[0] if more else ("", "")
        rows.append((name + " (text position)", setup_z + zs + "loop n [" + body + "]",
                     setup_p + ps + py_loop(pbody), 1))
    return rows


# Operators on every type and on mixed operands: the comparisons and the
# arithmetic beyond the rows above. Their names end in "(ops)", for --only.
# Each row is (name, Zuv setup, Zuv expression, Python setup, Python expression).
def operator_rows():
    dz = "1-Jan-2024/10:00+2:00"
    dp = ("datetime.datetime(2024, 1, 1, 10, "
          "tzinfo=datetime.timezone(datetime.timedelta(hours=%d)))")
    table = [
        ("s == t (strings)", 's: "alpha" t: copy s', "s == t",
         's = "alpha"\nt = s[:-1] + s[-1]', "s == t"),
        ("s > t (strings)", 's: "alpha" t: "alpin"', "s > t", 's = "alpha"\nt = "alpin"', "s > t"),
        ("s <= t (strings)", 's: "alpha" t: "alpin"', "s <= t", 's = "alpha"\nt = "alpin"',
         "s <= t"),
        ("s = t (strings, case apart)", 's: "Alpha" t: "alpHA"', "s = t",
         's = "Alpha"\nt = "alpHA"', "s.lower() == t.lower()"),
        ("s == t (chars)", 's: #"a" t: #"a"', "s == t", 's = "a"\nt = "a"', "s == t"),
        ("c < 98 (char, integer)", 'c: #"a"', "c < 98", 'c = "a"', "ord(c) < 98"),
        ("s <> t (floats)", "s: 1.5 t: 2.5", "s <> t", "s = 1.5\nt = 2.5", "s != t"),
        ("s >= t (floats)", "s: 1.5 t: 2.5", "s >= t", "s = 1.5\nt = 2.5", "s >= t"),
        ("f < i (float, integer)", "f: 1.5 i: 2", "f < i", "f = 1.5\ni = 2", "f < i"),
        ("i = f (integer, float)", "f: 2.0 i: 2", "i = f", "f = 2.0\ni = 2", "i == f"),
        ("s == t (words)", "s: 'alpha t: 'alpha", "s == t", 's = "alpha"\nt = "alpha"', "s == t"),
        ("s <> t (pairs)", "s: 1x2 t: 3x4", "s <> t", "s = (1, 2)\nt = (3, 4)", "s != t"),
        ("s >= t (tuples)", "s: 1.2.3 t: 1.2.4", "s >= t", "s = (1, 2, 3)\nt = (1, 2, 4)",
         "s >= t"),
        ("s < t (dates with zones)", "s: " + dz + " t: 1-Jan-2024/9:00+0:00", "s < t",
         "s = " + dp % 2 + "\nt = " + dp.replace("10,", "9,") % 0, "s < t"),
        ("s = t (dates with zones)", "s: " + dz + " t: 1-Jan-2024/8:00+0:00", "s = t",
         "s = " + dp % 2 + "\nt = " + dp.replace("10,", "8,") % 0, "s == t"),
        ("s < t (times)", "s: 1:30 t: 2:00", "s < t",
         "s = datetime.timedelta(minutes=90)\nt = datetime.timedelta(hours=2)", "s < t"),
        ("s = t (times)", "s: 1:30 t: 2:00", "s = t",
         "s = datetime.timedelta(minutes=90)\nt = datetime.timedelta(hours=2)", "s == t"),
        ("m < i (money, integer)", "m: $1.50 i: 2", "m < i", 'm = decimal.Decimal("1.50")\ni = 2',
         "m < i"),
        ("i = m (integer, money)", "m: $2.00 i: 2", "i = m", 'm = decimal.Decimal("2.00")\ni = 2',
         "i == m"),
        ("s < t (issues)", "s: #abc t: #abd", "s < t", 's = "abc"\nt = "abd"', "s < t"),
        ("s = t (issues)", "s: #abc t: #abd", "s = t", 's = "abc"\nt = "abd"', "s == t"),
        ("s < t (binaries)", "s: #{0102} t: #{0103}", "s < t",
         's = b"\\x01\\x02"\nt = b"\\x01\\x03"', "s < t"),
        ("s = t (binaries)", "s: #{0102} t: #{0103}", "s = t",
         's = b"\\x01\\x02"\nt = b"\\x01\\x03"', "s == t"),
        ("s = t (blocks)", "s: [1 2 3] t: [1 2 3]", "s = t", "s = [1, 2, 3]\nt = [1, 2, 3]",
         "s == t"),
        ("s < t (blocks)", "s: [1 2 3] t: [1 2 4]", "s < t", "s = [1, 2, 3]\nt = [1, 2, 4]",
         "s < t"),
        ("s = t (logic)", "s: true t: false", "s = t", "s = True\nt = False", "s == t"),
        ("s = t (none)", "s: none t: none", "s = t", "s = None\nt = None", "s == t"),
        ("i = s (integer, none)", "i: 1 s: none", "i = s", "i = 1\ns = None", "i == s"),
        ("s and t (logic)", "s: true t: false", "s and t", "s = True\nt = False", "s & t"),
        ("s xor t (logic)", "s: true t: false", "s xor t", "s = True\nt = False", "s ^ t"),
        ("s or t (binaries)", "s: #{0F0F} t: #{3030}", "s or t",
         's = b"\\x0f\\x0f"\nt = b"\\x30\\x30"', "bytes(a | b for a, b in zip(s, t))"),
        ("s and t (tuples)", "s: 1.2.3 t: 3.3.3", "s and t", "s = (1, 2, 3)\nt = (3, 3, 3)",
         "tuple(a & b for a, b in zip(s, t))"),
        ("c + 1 (char, integer)", 'c: #"a"', "c + 1", 'c = "a"', "chr(ord(c) + 1)"),
        ("p + 1 (pair, integer)", "p: 1x2", "p + 1", "p = (1, 2)", "(p[0] + 1, p[1] + 1)"),
        ("i + f (integer, float)", "i: 2 f: 1.5", "i + f", "i = 2\nf = 1.5", "i + f"),
        ("m * f (money, float)", "m: $1.50 f: 1.5", "m * f",
         'm = decimal.Decimal("1.50")\nf = 1.5', "m * decimal.Decimal(f)"),
        ("m - i (money, integer)", "m: $1.50 i: 2", "m - i", 'm = decimal.Decimal("1.50")\ni = 2',
         "m - i"),
        ("s / t (floats)", "s: 1.5 t: 2.5", "s / t", "s = 1.5\nt = 2.5", "s / t"),
        ("i // j (integers)", "i: 17 j: 5", "i // j", "i = 17\nj = 5", "i % j"),
        ("f // j (float, integer)", "f: 7.5 j: 2", "f // j", "f = 7.5\nj = 2", "f % j"),
        ("m // n (money)", "m: $7.50 n: $2.00", "m // n",
         'm = decimal.Decimal("7.50")\nn = decimal.Decimal("2.00")', "m % n"),
    ]
    return [("x: " + name + " (ops)", zs + " loop n [x: " + ze + "]",
             ps + "\n" + py_loop("x = " + pe), 1) for name, zs, ze, ps, pe in table]



# The inner loops' operations of the programs written afresh last
# (bench/general: regex, pagerank, lisp, orbits, mandel, checksums), each
# beside its CPython twin. Their names end in "(fresh)", for --only. t is
# a line of text, cs a charset, st a step block [charset 'many], pg a map
# of 4,000 text keys, k one of them, o a body with float fields.
def fresh_rows():
    setup_z = ('t: "2017-2-9 flo sent 66480 to ada@zuv.org" cs: charset "0123456789" '
               'c: #"7" w: cs st: reduce [cs \'many] i: 5 '
               'pg: make map! [] repeat j 4000 [put pg rejoin ["page-" j] 0.5] '
               'k: "page-1234" o: make object! [x: 1.5 y: 2.5 mass: 2.0] '
               'f4: func [a b c d] [d] ')
    setup_p = ('t = "2017-2-9 flo sent 66480 to ada@zuv.org"\ncs = frozenset("0123456789")\n'
               'c = "7"\nw = cs\nANY = object()\nst = (cs, "many")\ni = 5\n'
               'pg = {"page-%d" % j: 0.5 for j in range(1, 4001)}\nk = "page-1234"\n'
               'class O:\n    pass\no = O()\no.x, o.y, o.mass = 1.5, 2.5, 2.0\n'
               'def f4(a, b, c, d):\n    return d\n')
    table = [
        ("x: w = 'any (charset, word)", "x: w = 'any", "x = w is ANY"),
        ("x: c = 'any (char, word)", "x: c = 'any", "x = c is ANY"),
        ("x: (second st) = 'many", "x: (second st) = 'many", 'x = st[1] == "many"'),
        ("x: find cs c", "x: find cs c", "x = c in cs"),
        ("x: pick t i (text)", "x: pick t i", "x = t[i - 1]"),
        ("x: all [i <= length? t find cs pick t i]", "x: all [i <= length? t find cs pick t i]",
         "x = i <= len(t) and t[i - 1] in cs"),
        ("x: f4 st 1 t i (four arguments)", "x: f4 st 1 t i", "x = f4(st, 1, t, i)"),
        ("x: select pg k (4,000 text keys)", "x: select pg k", "x = pg.get(k)"),
        ("put pg k (select pg k) + 0.5", "put pg k (select pg k) + 0.5", "pg[k] = pg[k] + 0.5"),
        ("x: o/x * o/mass + o/y (object of floats)", "x: o/x * o/mass + o/y",
         "x = o.x * o.mass + o.y"),
    ]
    return [(name + " (fresh)", setup_z + "loop n [" + ze + "]", setup_p + py_loop(pe), 1)
            for name, ze, pe in table]


# The wide table: ordinary one-line operations a user writes, each beside its
# CPython twin, so that the worst ratios can be ranked. Their names end in
# "(wide)", for --only. b is a block of ten integers, w "listen", s and t two
# values compared, o an object, m a map of word keys.
def wide_rows():
    setup_z = ('b: copy TEN w: copy "listen" i: 3 j: 4 o: the-obj m: the-map '
               'h: func [v /twice] [either twice [v * 2] [v + 1]] ')
    setup_p = ("b = TEN[:]\nw = \"listen\"\ni = 3\nj = 4\no = THE_OBJ\nm = THE_MAP\n"
               "def h(v, twice=False):\n    return v * 2 if twice else v + 1\n")
    compared = [("integers", "3", "4", "3", "4")] + [
        c for c in COMPARED if c[0] in ("strings", "floats", "dates", "chars", "money")]
    table = [
        ("x: last b", "x = b[-1]"),
        ("x: first b", "x = b[0]"),
        ("x: at b 3", "x = b[2:]"),
        ("x: skip b 2", "x = b[2:]"),
        ("x: find b 7", "x = b.index(7)"),
        ("x: select b 7", "x = b[b.index(7) + 1]"),
        ("x: length? b", "x = len(b)"),
        ("x: empty? b", "x = not b"),
        ("x: tail? b", "x = not b"),
        ("x: copy b", "x = b[:]"),
        ("x: copy/part b 3", "x = b[:3]"),
        ("x: reverse copy b", "x = b[::-1]"),
        ("x: sort copy b", "x = sorted(b)"),
        ("insert b 1 remove b", "b.insert(0, 1)\ndel b[0]"),
        ("append b 1 take/last b", "b.append(1)\nb.pop()"),
        ("poke b 2 i", "b[1] = i"),
        ("x: b/2", "x = b[1]"),
        ("b/2: i", "b[1] = i"),
        ("x: i + j * 2", "x = (i + j) * 2"),
        ("x: i // j", "x = i % j"),
        ("x: i / j", "x = i / j"),
        ("x: h 1", "x = h(1)"),
        ("x: h/twice 1", "x = h(1, True)"),
        ("if i < j [x: 1]", "if i < j:\n    x = 1"),
        ("if empty? b [x: 1]", "if not b:\n    x = 1"),
        ("either i < j [x: 1] [x: 2]", "x = 1 if i < j else 2"),
        ("unless i > j [x: 1]", "if not i > j:\n    x = 1"),
        ("case [i > j [x: 1] i < j [x: 2]]", "if i > j:\n    x = 1\nelif i < j:\n    x = 2"),
        ("while [i > j] [x: 1]", "while i > j:\n    x = 1"),
        ("until [x: 1 true]", "while True:\n    x = 1\n    break"),
        ("repeat k 1 [x: k]", "for k in range(1):\n    x = k"),
        ("foreach v [1] [x: v]", "for v in [1]:\n    x = v"),
        ("forall b []", "for _ in range(len(b)):\n    pass"),
        ("x: o/tx + 1", "x = o.tx + 1"),
        ("x: m/tx + 1", "x = m[\"tx\"] + 1"),
        ("x: rejoin [w \"-\"]", "x = w + \"-\""),
        ("x: form i", "x = str(i)"),
        ("x: mold b", "x = repr(b)"),
        ("x: form b", "x = \" \".join(map(str, b))"),
        ("x: uppercase w", "w = w.upper()"),
        ("x: find w \"st\"", "x = w.find(\"st\")"),
        ("x: pick w 2", "x = w[1]"),
    ]
    r = []
    for body, pbody in table:
        r.append((body + " (wide)", setup_z + "loop n [" + body + "]",
                  setup_p + py_loop(pbody), 1))
    for kind, za, zb, pa, pb in compared:
        r.append(("if s < t [x: 1] (%s) (wide)" % kind,
                  "s: %s t: %s loop n [if s < t [x: 1]]" % (za, zb),
                  "s = %s\nt = %s\n" % (pa, pb) + py_loop("if s < t:\n    x = 1"), 1))
        r.append(("either s = t [x: 1] [x: 2] (%s) (wide)" % kind,
                  "s: %s t: %s loop n [either s = t [x: 1] [x: 2]]" % (za, zb),
                  "s = %s\nt = %s\n" % (pa, pb) + py_loop("x = 1 if s == t else 2"), 1))
    return r


# Library and series calls that ordinary programs make in loops: queues and
# stacks on small blocks, text built and taken apart, and the helpers written
# in Zuv (collect, reduce, compose). Their names end in "(lib)", for --only.
# q is a block of three integers, w "listen", t "  a b  ", c "a,b,c".
def lib_rows():
    setup_z = ('q: copy [1 2 3] w: copy "listen" t: "  a b  " c: "a,b,c" i: 3 j: 4 ')
    setup_p = ('q = [1, 2, 3]\nw = "listen"\nt = "  a b  "\nc = "a,b,c"\ni = 3\nj = 4\n')
    table = [
        ("x: rejoin [w \"-\" i]", "x = f\"{w}-{i}\""),
        ("x: rejoin [\"<\" w \">\"]", "x = \"<\" + w + \">\""),
        ("x: append copy w i", "x = w + str(i)"),
        ("x: form i", "x = str(i)"),
        ("append q 1 x: take q", "q.append(1)\nx = q.pop(0)"),
        ("append q 1 x: take/last q", "q.append(1)\nx = q.pop()"),
        ("append q 1 x: last q remove back tail q", "q.append(1)\nx = q[-1]\ndel q[-1]"),
        ("insert q 1 remove q", "q.insert(0, 1)\ndel q[0]"),
        ("x: copy/part q 2", "x = q[:2]"),
        ("x: copy/part w 3", "x = w[:3]"),
        ("x: pad copy w 8", "x = w.ljust(8)"),
        ("x: split c #\",\"", "x = c.split(\",\")"),
        ("x: trim copy t", "x = t.strip()"),
        ("x: uppercase copy w", "x = w.upper()"),
        ("x: replace copy w \"st\" \"ST\"", "x = w.replace(\"st\", \"ST\", 1)"),
        ("x: replace/all copy c \",\" \";\"", "x = c.replace(\",\", \";\")"),
        ("x: find/tail w \"st\"", "x = w[w.find(\"st\") + 2:]"),
        ("x: find/last w #\"e\"", "x = w.rfind(\"e\")"),
        ("x: find w #\"t\"", "x = w.find(\"t\")"),
        ("x: collect [keep i]", "x = [v for v in (i,)]"),
        ("x: collect [foreach v q [keep v]]", "x = [v for v in q]"),
        ("x: reduce [i j]", "x = [i, j]"),
        ("x: compose [a (i) b]", "x = [\"a\", i, \"b\"]"),
    ]
    return [(body + " (lib)", setup_z + "loop n [" + body + "]", setup_p + py_loop(pbody), 1)
            for body, pbody in table]

# The fixed cost of entering a loop: every loop native with 0, 1 and 3 turns,
# loops nested with an inner loop of few turns, and switch's default. Names
# end in "(loops)", for --only. e0, e1 and e3 are blocks of 0, 1 and 3
# values; w a word no case of the switch names.
def loop_rows():
    setup_z = "e0: [] e1: [1] e3: [1 2 3] w: 'z i: 3 j: 4 "
    setup_p = "e0 = []\ne1 = [1]\ne3 = [1, 2, 3]\nw = \"z\"\ni = 3\nj = 4\n"
    table = []
    for t in (0, 1, 3):
        table += [
            ("t: 0 while [t < %d] [t: t + 1]" % t,
             "t = 0\nwhile t < %d:\n    t = t + 1" % t),
            ("loop %d [x: 1]" % t, "for _ in range(%d):\n    x = 1" % t),
            ("repeat k %d [x: k]" % t, "for k in range(1, %d):\n    x = k" % (t + 1)),
            ("foreach v e%d [x: v]" % t, "for v in e%d:\n    x = v" % t),
            ("s: e%d forall s [x: 1]" % t, "for s in range(len(e%d)):\n    x = 1" % t),
            ("remove-each v e%d [v > 5]" % t, "e%d[:] = [v for v in e%d if not v > 5]" % (t, t)),
        ]
        if t:
            table += [
                ("t: 0 until [t: t + 1 t >= %d]" % t,
                 "t = 0\nwhile True:\n    t = t + 1\n    if t >= %d:\n        break" % t),
                ("t: 0 forever [t: t + 1 if t >= %d [break]]" % t,
                 "t = 0\nwhile True:\n    t = t + 1\n    if t >= %d:\n        break" % t),
            ]
    table += [
        ("while [i > j] [x: 1]", "while i > j:\n    x = 1"),
        ("repeat a 3 [repeat k 2 [x: k]] (nested)",
         "for a in range(1, 4):\n    for k in range(1, 3):\n        x = k"),
        ("foreach a e3 [foreach v e1 [x: v]] (nested)",
         "for a in e3:\n    for v in e1:\n        x = v"),
        ("loop 3 [t: 0 while [t < 2] [t: t + 1]] (nested)",
         "for _ in range(3):\n    t = 0\n    while t < 2:\n        t = t + 1"),
        ("switch/default w [a [x: 1] b [x: 2] c [x: 3]] [x: 4]",
         "if w == \"a\":\n    x = 1\nelif w == \"b\":\n    x = 2\nelif w == \"c\":\n"
         "    x = 3\nelse:\n    x = 4"),
        ("switch w [a [x: 1] b [x: 2] c [x: 3]] (none taken)",
         "if w == \"a\":\n    x = 1\nelif w == \"b\":\n    x = 2\nelif w == \"c\":\n"
         "    x = 3"),
    ]
    # A note after the body, in parentheses, names the row only.
    return [(body + " (loops)", setup_z + "loop n [" + body.split(" (")[0] + "]",
             setup_p + py_loop(pbody), 1) for body, pbody in table]

# Conditions that are calls or reads, functions whose body is one
# conditional, and refined natives (issue 78): "(cond)" rows, for --only.
# p and q are user functions of one and two arguments, fe, fi, fc and fs
# functions whose body is one either, if, case or switch.
def cond_rows():
    setup_z = ('b: copy TEN w: copy "listen" i: 3 j: 4 o: the-obj c: make block! 4 '
               'p: func [v] [v > 2] q: func [a b] [a < b] '
               'fe: func [v] [either v > 2 [v + 1] [v - 1]] '
               'fi: func [v] [if v > 2 [v + 1]] '
               'fc: func [v] [case [v > 5 [1] v > 2 [2] true [3]]] '
               'fs: func [v] [switch v [1 [10] 2 [20] 3 [30]]] '
               'fm: func [a b] [either a < b [a] [b]] ')
    setup_p = ("b = TEN[:]\nw = \"listen\"\ni = 3\nj = 4\no = THE_OBJ\nc = []\n"
               "def p(v):\n    return v > 2\n"
               "def q(a, b):\n    return a < b\n"
               "def fe(v):\n    return v + 1 if v > 2 else v - 1\n"
               "def fi(v):\n    if v > 2:\n        return v + 1\n"
               "def fc(v):\n    if v > 5:\n        return 1\n    elif v > 2:\n        return 2\n"
               "    return 3\n"
               "def fs(v):\n    if v == 1:\n        return 10\n    elif v == 2:\n        return 20\n"
               "    elif v == 3:\n        return 30\n"
               "def fm(a, b):\n    return a if a < b else b\n")
    table = [
        ("if tail? b [x: 1]", "if not b:\n    x = 1"),
        ("if odd? i [x: 1]", "if i % 2:\n    x = 1"),
        ("if positive? i [x: 1]", "if i > 0:\n    x = 1"),
        ("if find b 7 [x: 1]", "if 7 in b:\n    x = 1"),
        ("either empty? b [x: 1] [x: 2]", "x = 1 if not b else 2"),
        ("if last? b [x: 1]", "if len(b) == 1:\n    x = 1"),
        ("if p i [x: 1]", "if p(i):\n    x = 1"),
        ("either q i j [x: 1] [x: 2]", "x = 1 if q(i, j) else 2"),
        ("if o/tx [x: 1]", "if o.tx:\n    x = 1"),
        ("if o/tx > 4 [x: 1]", "if o.tx > 4:\n    x = 1"),
        ("if b/2 > 1 [x: 1]", "if b[1] > 1:\n    x = 1"),
        ("if not empty? b [x: 1]", "if b:\n    x = 1"),
        ("if not i > j [x: 1]", "if not i > j:\n    x = 1"),
        ("if all [i < j not tail? b] [x: 1]", "if i < j and b:\n    x = 1"),
        ("if any [tail? b odd? i] [x: 1]", "if not b or i % 2:\n    x = 1"),
        ("if all [p i q i j] [x: 1]", "if p(i) and q(i, j):\n    x = 1"),
        ("x: fe i", "x = fe(i)", "body one either"),
        ("x: fi i", "x = fi(i)", "body one if"),
        ("x: fc i", "x = fc(i)", "body one case"),
        ("x: fs i", "x = fs(i)", "body one switch"),
        ("x: fm i j", "x = fm(i, j)", "body one either"),
        ("switch i [3 [x: 1] 4 [x: 2]]", "if i == 3:\n    x = 1\nelif i == 4:\n    x = 2"),
        ("x: find/case w \"st\"", "x = w.find(\"st\")"),
        ("x: find/last b 7", "x = b.index(7)"),
        ("x: copy/part w 3", "x = w[:3]"),
        ("append/only c b take/last c", "c.append(b)\nc.pop()"),
    ]
    r = []
    for body, pbody, *note in table:
        name = body + "".join(" (%s)" % t for t in note) + " (cond)"
        r.append((name, setup_z + "loop n [" + body + "]", setup_p + py_loop(pbody), 1))
    return r


SORT_N = 50000
SORT_ZUV = """
recs: make block! %(n)d
x: 12345
loop %(n)d [
    x: x * 1002 %% 1000003
    d: 1-Jan-2024 + (x %% 366)
    x: x * 1002 %% 1000003
    append recs make map! reduce ['date d 'tx x %% 1000 'amount $1.00 'who "ann" 'memo "x"]
]
count: 0
%(sort)s
print count
"""
SORT_ZUV_CMP = {
    "none": "",
    "sort": "sort/compare recs func [a b] [either a/date = b/date [a/tx < b/tx] [a/date < b/date]]",
    "count": ("sort/compare recs func [a b] [count: count + 1 "
              "either a/date = b/date [a/tx < b/tx] [a/date < b/date]]"),
}
SORT_PY = """
import datetime
import decimal
import functools
recs = []
x = 12345
for _ in range(%(n)d):
    x = x * 1002 %% 1000003
    d = datetime.date(2024, 1, 1) + datetime.timedelta(days=x %% 366)
    x = x * 1002 %% 1000003
    recs.append({"date": d, "tx": x %% 1000, "amount": decimal.Decimal("1.00"), "who": "ann",
                 "memo": "x"})
count = 0


def cmp(a, b):
    if a["date"] == b["date"]:
        return -1 if a["tx"] < b["tx"] else 1
    return -1 if a["date"] < b["date"] else 1


def counting(a, b):
    global count
    count += 1
    return cmp(a, b)


%(sort)s
print(count)
"""
SORT_PY_CMP = {
    "none": "",
    "sort": "recs.sort(key=functools.cmp_to_key(cmp))",
    "count": "recs.sort(key=functools.cmp_to_key(counting))",
}


def zuv_program(body, n):
    return ("Zuv []\n" + ZUV_SETUP + "run: function [n f] [\n    " + body + "\n]\n"
            "run 3 :g\nrun %d :g\n" % n)


def py_program(body, n):
    return (PY_SETUP + "\n\ndef run(n, f):\n" + textwrap.indent(body, "    ") + "\n\n\n"
            "run(3, g)\nrun(%d, g)\n" % n)


def callgrind(argv, env):
    with tempfile.TemporaryDirectory() as tmp:
        p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file="
                            + os.path.join(tmp, "cg.out")] + argv,
                           env=env, capture_output=True, text=True)
    m = re.search(r"refs:\s+([\d,]+)", p.stderr)
    if m is None or p.returncode != 0:
        sys.exit("callgrind failed on %s:\n%s" % (argv, p.stderr[-3000:]))
    return int(m.group(1).replace(",", "")), p.stdout


def peak_rss(measure, argv, cwd, env):
    return general_path.cpu_run(measure, argv, cwd, env)[1]


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--only", help="the rows whose name holds this text")
    ap.add_argument("--keep", help="write the programs of each row to this folder")
    args = ap.parse_args()
    zuv = os.path.abspath(args.zuv)
    measure = general_path.measure_beside(zuv)
    env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_")}
    tmp = args.keep or tempfile.mkdtemp(prefix="general_ops")
    os.makedirs(tmp, exist_ok=True)
    pool = concurrent.futures.ThreadPoolExecutor(max(1, args.jobs))

    def write(name, text):
        path = os.path.join(tmp, name)
        with open(path, "w") as f:
            f.write(text)
        return path

    jobs = []  # (row, lang, n, future)
    table = [row for row in rows() if not args.only or args.only in row[0]
             or row[0].startswith("ref:")]
    for i, (name, zbody, pbody, per) in enumerate(table):
        div = per if per >= 10 else 1
        for n in (N1 // div, N2 // div):
            for lang, exe, text, ext in (("zuv", zuv, zuv_program(zbody, n), ".zuv"),
                                         ("py", args.python, py_program(pbody, n), ".py")):
                path = write("r%02d_%s_%d%s" % (i, lang, n, ext), text)
                jobs.append((i, lang, n, pool.submit(callgrind, [exe, path], env)))
                if n == N2 // div:
                    jobs.append((i, lang + "_rss", n,
                                 pool.submit(peak_rss, measure, [exe, path], tmp, env)))
    do_sort = not args.only or args.only in "sort/compare"
    sort_jobs = {}
    if do_sort:
        for lang, exe, text, cmps, ext in (("zuv", zuv, SORT_ZUV, SORT_ZUV_CMP, ".zuv"),
                                           ("py", args.python, SORT_PY, SORT_PY_CMP, ".py")):
            for kind, cmp in cmps.items():
                src = ("Zuv []\n" if ext == ".zuv" else "") + text % {"n": SORT_N, "sort": cmp}
                path = write("sort_%s_%s%s" % (lang, kind, ext), src)
                sort_jobs[lang, kind] = pool.submit(callgrind, [exe, path], env)
            sort_jobs[lang, "rss"] = pool.submit(peak_rss, measure, [exe, path], tmp, env)

    got = {}
    for i, lang, n, fut in jobs:
        got[i, lang, n] = fut.result()
    print(HEAD % ("loop body (in a function, its second call)", "zuv", "py", "zuv/py",
                  "zuv net", "py net", "zuv MiB", "py MiB"))
    ref = {}
    for i, (name, zbody, pbody, per) in enumerate(table):
        div = per if per >= 10 else 1
        lo, hi = N1 // div, N2 // div
        units = (hi - lo) * per
        z = (got[i, "zuv", hi][0] - got[i, "zuv", lo][0]) / units
        p = (got[i, "py", hi][0] - got[i, "py", lo][0]) / units
        if name.startswith("ref:"):
            ref["repeat" if "repeat" in name else "loop"] = (z, p)
        kind = "repeat" if "repeat k n" in zbody else "loop"
        rz, rp = ref.get(kind, (0, 0))
        if per > 1:
            # the outer loop's step is shared by the elements of one iteration
            rz, rp = rz / per, rp / per
        nz, np_ = ("%.0f" % (z - rz), "%.0f" % (p - rp)) if not name.startswith("ref:") \
            else ("", "")
        print(HEAD % (name, "%.0f" % z, "%.0f" % p, "%.2f" % (z / p), nz, np_,
                      "%.1f" % (got[i, "zuv_rss", hi] / 1024),
                      "%.1f" % (got[i, "py_rss", hi] / 1024)), flush=True)
    if do_sort:
        res = {k: f.result() for k, f in sort_jobs.items()}
        line = []
        for lang in ("zuv", "py"):
            count = int(res[lang, "count"][1].split()[-1])
            per = (res[lang, "sort"][0] - res[lang, "none"][0]) / count
            line.append((per, count, res[lang, "rss"] / 1024))
        print(HEAD % ("sort/compare 50,000 maps, per comparison", "%.0f" % line[0][0],
                      "%.0f" % line[1][0], "%.2f" % (line[0][0] / line[1][0]), "", "",
                      "%.1f" % line[0][2], "%.1f" % line[1][2]))
        print("  (comparisons: zuv %d, py %d)" % (line[0][1], line[1][1]))
    if not args.keep:
        shutil.rmtree(tmp)
    return 0


if __name__ == "__main__":
    sys.exit(main())
