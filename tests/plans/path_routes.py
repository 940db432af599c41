#!/usr/bin/python3
"""Seeded random programs over maps, objects and blocks give the same output
and status with plans off, on and verified, and with every fast path off.

The short ways these programs meet: a map read or written by a word key
(`m/key`, `m/key: v`, and the one hash of `select`, `put`, `find` and
`remove/key`), a path cell meeting objects of several shapes in turn, and
the library's `first` to `fifth` and `last` on a block taken with no call,
and paths of any length read and set in place (a block by an integer or a
get-word, an object by a field, a map by a word key, in any nesting).
Each program makes maps whose keys differ in case, objects of three shapes
(a field missing from one, a change handler on another), and blocks of a
few sizes, then defines functions whose bodies read and write them in
those forms, in loops and straight, with wrong types and missing keys
among them. The functions are called several times (their plans are built
on the second call) and, between calls, a key is removed or put back in
another case, a library word is rebound, or an object's field is changed.
Errors are caught and printed with their id, Where and Near.

A table follows the random programs: each form of reading or setting by an
index (pick, poke, paths by an integer or a get-word, long paths, a pick in
a paren of a sum) in a function of its own, over every kind of container
and index, so each error a short way could answer differently is met.

Usage: path_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

KEYS = ["date", "Date", "DATE", "tx", "name", "gone", "f"]
MAPS = ["m", "n", "arg"]
VALUES = ["1", "7", '"txt"', "'w", "[1 2]", "none", "2.5", "func [x] [x]", "#[a: 1]"]
SHAPES = ["circle", "rect", "tri", "h", "s"]
FIELDS = ["kind", "kind", "r", "w", "area", "note", "self"]
BLOCKS = ["b", "next b", "tail b", "e", "[x y z]", '"str"', "5", "arg"]
HELPERS = ["first", "second", "third", "fifth", "last"]

SETUP = """show: func [code] [either error? set/any 'err try code [print ["error" err/id mold err/where mold/flat err/near]] [print mold/flat :err]]
m: make map! [date: 1 tx: 2 name: "abc" f: 3]
n: make map! [Date: 10 date: 11]
put/case n 'DATE 12
circle: make object! [kind: 'circle r: 2 area: func [] [r * r * 3]]
rect: make object! [w: 3 h: 4 kind: 'rect area: func [] [w * h]]
tri: make object! [note: "" kind: 'tri area: func [] [7] on-change*: func [w o n] [print ["changed" w]]]
shapes: reduce [circle rect tri circle]
b: [1 [2] "three" 4.0 #"5" six]
e: []
first*: :first
s: circle
deep: make object! [grid: [[1 2 3] [4 5 6]] mm: make map! [date: [7 8] sub: #[x: 1] f: 3] o: make object! [v: [9 [10]] w: 2] bk: b]
grid: deep/grid
i: 2
j: 1
"""


class Program:
    def __init__(self, rng):
        self.rng = rng

    def key(self):
        return self.rng.choice(KEYS)

    def map_statement(self):
        r = self.rng
        mp, k, v = r.choice(MAPS), self.key(), r.choice(VALUES)
        forms = [
            "print mold/flat %s/%s" % (mp, k),
            "x: %s/%s print mold/flat :x" % (mp, k),
            "%s/%s: %s" % (mp, k, v),
            "print mold/flat select %s '%s" % (mp, k),
            "print mold/flat select/case %s '%s" % (mp, k),
            "put %s '%s %s" % (mp, k, v),
            "put/case %s '%s %s" % (mp, k, v),
            "print mold/flat find %s '%s" % (mp, k),
            "print mold/flat find/case %s '%s" % (mp, k),
            "remove/key %s '%s" % (mp, k),
            "s: %s/name if string? s [append s \"+\"] print mold/flat %s" % (mp, mp),
            "print mold/flat %s/%s + 1" % (mp, k),
            "print mold/flat get/case to path! [%s %s]" % (mp, k),
        ]
        return r.choice(forms)

    def shape_statement(self):
        r = self.rng
        f, v = r.choice(FIELDS), r.choice(VALUES[:4])
        forms = [
            "foreach s shapes [print mold/flat s/%s]" % f,
            "foreach s shapes [s/%s: %s]" % (f, v),
            "foreach s shapes [x: s/area print x]",
            "foreach s reverse copy shapes [print mold/flat s/%s]" % f,
            "print mold/flat %s/%s" % (r.choice(SHAPES), f),
            "%s/%s: %s" % (r.choice(SHAPES[:3]), f, v),
        ]
        return r.choice(forms)

    def helper_statement(self):
        r = self.rng
        h, blk = r.choice(HELPERS), r.choice(BLOCKS)
        forms = [
            "print mold/flat %s %s" % (h, blk),
            "x: %s %s print mold/flat :x" % (h, blk),
            "loop 3 [x: %s %s] print mold/flat :x" % (h, blk),
            "print mold/flat %s %s = 1" % (h, blk),
            "print mold/flat (%s %s)" % (h, blk),
        ]
        return r.choice(forms)

    def long_statement(self):
        r = self.rng
        ix = r.choice(["1", "2", "3", "-1", "0", ":i", ":j", ":arg", "date", "x"])
        v = r.choice(VALUES[:6])
        forms = [
            "print mold/flat deep/grid/%s/%s" % (ix, r.choice(["1", "2", ":j", ":i", "x"])),
            "print mold/flat grid/%s/%s" % (ix, ix),
            "x: deep/mm/date/%s print mold/flat :x" % ix,
            "print mold/flat deep/mm/sub/x",
            "print mold/flat deep/mm/%s" % r.choice(["f", "date", "sub", "gone", "Date"]),
            "print mold/flat deep/o/v/%s" % ix,
            "print mold/flat deep/o/v/2/%s" % ix,
            "print mold/flat deep/bk/%s" % ix,
            "deep/mm/sub/x: %s" % v,
            "deep/mm/%s: %s" % (r.choice(["f", "gone", "sub"]), v),
            "deep/o/w: %s" % v,
            "deep/o/v/%s: %s" % (ix, v),
            "deep/grid/%s/%s: %s" % (ix, ix, v),
            "print mold/flat deep/grid/:i/:j + deep/o/w",
            "x: 0 repeat k 3 [x: x + grid/2/:k] print x",
            "repeat k 2 [repeat n 3 [print mold/flat grid/:k/:n]]",
            "print mold/flat arg/%s/%s" % (ix, ix),
            "print mold/flat shapes/%s/kind" % ix,
            "shapes/1/kind: %s" % v,
            "print mold/flat shapes/3/note",
            "x: pick grid %s print mold/flat :x" % ix,
            "poke grid/1 %s %s" % (r.choice(["1", "2", "-1", "9"]), v),
        ]
        return r.choice(forms)

    def body(self):
        r = self.rng
        kinds = [self.map_statement, self.shape_statement, self.helper_statement,
                 self.long_statement]
        return " ".join(r.choice(kinds)() for _ in range(r.randrange(1, 4)))

    def between(self):
        r = self.rng
        forms = [
            "remove/key m '%s" % self.key(),
            "put/case m '%s %s" % (self.key(), r.choice(VALUES[:4])),
            "first: func [s] [99]",
            "first: :first*",
            "append b 'more",
            "clear next e",
            "circle/kind: 'round",
            "shapes: reduce [tri circle rect]",
            "b: next b",
            "deep/grid: reduce [[1 2 3] 'w (make map! [x: 5])]",
            "i: 'date",
            "i: 2",
            "j: 2.5",
            "deep/mm: make object! [date: [1] sub: none f: func [] [9]]",
            "grid: deep/grid",
            "deep/o/v: [[1 2] 5]",
            "unset 'j",
        ]
        return r.choice(forms)

    def source(self):
        r = self.rng
        lines = [SETUP]
        names = []
        for i in range(r.randrange(4, 8)):
            name = "f%d" % i
            lines.append("%s: func [arg] [%s]" % (name, self.body()))
            names.append(name)
        # Each function three times at least: its plan is built on the second call.
        calls = names * 3 + [r.choice(names) for _ in range(r.randrange(0, 6))]
        r.shuffle(calls)
        for name in calls:
            lines.append("show [%s %s]" % (name, r.choice(["m", "n", "b", "e", "5"])))
            if r.randrange(4) == 0:
                lines.append(self.between())
        lines.append("print mold/flat m print mold/flat n print mold/flat b")
        lines.append("print mold/flat deep print mold/flat grid")
        return "\n".join(lines) + "\n"


# The table: forms (c the container, i the index, in a function's locals),
# containers, indices.
TABLE_FORMS = [
    "x: pick c i",
    "pick c i",
    "poke c i 0",
    "x: c/:i",
    "c/:i: 0",
    "x: w/c/:i",
    "w/c/:i: 0",
    "x: w/c/:i/1",
    "s: 0 s: s + ((pick c i) * 2)",
    "s: 1.5 s: s + ((pick c i) * (pick c i))",
    "x: c/:i + 1",
    "x: (pick c i)",
    "x: 1 + pick c i",
    "x: (pick c i) - (pick c 1) * 2",
    "x: 2 ** (pick c i) + 1",
]
TABLE_CONTAINERS = [
    "[1 2.5 [3 4] #[k: 5] none]", "next [1 2 3]", "tail [1 2]", '"abc"', "#{0102}",
    "make vector! [1 2 3]", "make map! [a: 1 b: [2]]", "make object! [a: 1 b: 2]", "none",
    "[]",
]
TABLE_INDICES = ["0", "1", "2", "3", "-1", "-3", "99", "1.5", "none", "'a", "'b", '"a"',
                 "true", "#\"a\""]


def table():
    lines = [SETUP]
    for f, form in enumerate(TABLE_FORMS):
        lines.append("t%d: func [c i /local w x s] [w: make object! [c: none] w/c: c %s]"
                     % (f, form))
    for c in TABLE_CONTAINERS:
        for i in TABLE_INDICES:
            for f in range(len(TABLE_FORMS)):
                # Three calls: the plan is built on the second.
                lines.append("loop 3 [show [t%d %s %s]]" % (f, c, i))
    return "\n".join(lines) + "\n"


# Pokes of leaves: a loop body that pokes its own cells (its plan must see
# the change), and pokes into a block given as an argument, in range and out.
POKES = SETUP + """f: func [/local out code] [out: copy [] code: [x: 0 append out x poke code 2 k] repeat k 5 code out]
loop 3 [show [f]]
g: func [b /local out v] [out: copy [] repeat k 4 [v: k * 2 poke b k v append out b/:k poke b 1 'w append out b/1 poke b -1 k append out b] out]
loop 3 [show [g [1 2 3 4]]]
loop 3 [show [g next [0 1 2 3 4]]]
loop 3 [show [g [1 2]]]
"""


# Get-word elements over every kind of container: a key or field named by
# the word the get-word holds (read in place, as a word element is), a set
# through them, and the same after a read in a loop whose segment word
# changes on every turn. The containers add an object with a change
# handler, one holding a function and one of another shape bound to the
# same words, to the table's; the indices add words in another case, self,
# a word bound to the object itself and one bound elsewhere.
GET_WORD_FORMS = [
    "x: c/:i",
    "c/:i: 7 x: c/:i",
    "x: c/:i c/:i: [8] x: c/:i",
    "w/c/:i: 'v x: w/c/:i",
    "x: copy [] foreach k reduce [i 'b i] [i: k append/only x c/:i]",
    "x: 0 repeat k 3 [i: pick [a b 2] k c/:i: k x: c/:i]",
]
GET_WORD_CONTAINERS = TABLE_CONTAINERS[:4] + TABLE_CONTAINERS[6:9] + [
    "make object! [a: 1 b: 2 on-change*: func [w o n] [print ['changed w n]]]",
    "make object! [a: func [] [7] b: 2]",
    "make object! [b: 0 a: 3]",
    "make map! [A: 1 2 two]",
]
GET_WORD_INDICES = ["1", "-1", "9", "'a", "'A", "'b", "'z", "'self", '"a"', "none",
                    "in the-o 'a", "in bound 'a", "to-set-word 'a"]


def get_word_table():
    lines = [SETUP, "the-o: make object! [a: 10 b: 20]", "bound: context [a: 0]"]
    for f, form in enumerate(GET_WORD_FORMS):
        lines.append("t%d: func [c i /local w x] [w: make object! [c: none] w/c: c %s "
                     "reduce [mold/flat :x mold/flat c]]" % (f, form))
    for c in GET_WORD_CONTAINERS:
        for i in GET_WORD_INDICES:
            for f in range(len(GET_WORD_FORMS)):
                lines.append("loop 3 [show [t%d %s %s]]" % (f, c, i))
    lines.append("print mold/flat the-o")
    return "\n".join(lines) + "\n"


# Get-word elements in nested paths, and a statement after a loop of the
# forms foreach and repeat (their word taken as it stands): reads and sets,
# errors with their where and near.
GET_WORDS = SETUP + """the-o: make object! [a: 10 b: [1 2 3] m: make map! [k: 1]]
rows: [[1 2 3] [4 5 6] [7 8 9]]
f: func [r c k /local n x] [
    n: 0
    foreach i reduce [r - 1 r r + 1] [n: n + rows/:i/:c]
    x: rows/:r/:c
    rows/:r/:c: n
    the-o/m/:k: the-o/:k
    the-o/b/:r: rows/:r/:c
    repeat j 2 [the-o/b/:j: j]
    x: the-o/m/:k
    reduce [n x rows/:r/:c the-o/b]
]
loop 3 [show [f 2 2 'b]]
loop 3 [show [f 2 3 'a]]
loop 3 [show [f 3 2 'b]]
loop 3 [show [f 2 0 'a]]
loop 3 [show [f 2 2 'self]]
loop 3 [show [f 2 2 'nothing]]
print mold/flat rows print mold/flat the-o
g: func [/local out code i] [out: copy [] i: 2 code: [x: 0 append out x code/2: k code/:i: k + 1] repeat k 4 code out]
loop 3 [show [g]]
"""


# Programs whose get-word elements and statements after a loop must stay in
# the plan (ZUV_PLAN_COUNTS=1): the number of path fallbacks each makes,
# and the function called five times, planned on its last four calls. A
# map's key held as a binary! is the walk's, so each program counts one
# fallback a planned call for the read after the loop.
ROUTES = [
    ("get-words on maps, objects and blocks",
     "m: make map! [a: 1 b: 2] o: make object! [a: 1 b: 2] s: make map! [#{6B} 5]\n"
     "f: func [k i j /local x b] [b: copy [1 2 3] repeat n 20 [x: m/:k x: o/:k m/:k: n "
     "o/:k: n b/:i: n x: b/:i] foreach v [1 2] [x: v] x: s/:j reduce [x m o b]]\n"
     "loop 5 [print mold/flat f 'b 2 #{6B}]\n", 4),
    ("a statement after repeat and foreach",
     "s: make map! [#{6B} 5]\n"
     "f: func [k /local x] [repeat n 2 [x: n] x: s/:k foreach v [1] [x: v] x: s/:k]\n"
     "loop 5 [print f #{6B}]\n", 8),
]


def routes(zuv):
    """The number of ROUTES programs that did not make exactly their path
    fallbacks."""
    failed = 0
    for name, source, expected in ROUTES:
        status, count = plans_run.fallbacks(zuv, source, "path")
        if status != 0 or count != expected:
            failed += 1
            print("ROUTE LEFT: %s: status %d, %d path fallbacks, not %d\n%s"
                  % (name, status, count, expected, source))
    return failed


def programs(count, first):
    return [("routes%d" % s, Program(random.Random(s)).source())
            for s in range(first, first + count)] + [
        ("table", table()), ("pokes", POKES), ("get_word_table", get_word_table()),
        ("get_words", GET_WORDS)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, check=routes)
