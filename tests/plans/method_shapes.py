#!/usr/bin/python3
"""Seeded random programs calling methods and reading fields of objects of
several shapes in one loop give the same output and status with plans off,
on and verified, and with every fast path off.

The short ways these programs meet: a path element bound in turn to the
fields of objects of other shapes (found by name through the cache of
fields by shape), and a planned call through a field (`s/area 3`) meeting
another function than the one its plan was built on: taken as a planned call
when that function's call summary is the one the plan expects, else by the
interpreter. Each program makes objects of three to five shapes whose fields
come in different orders, some missing, some spelled in another case, whose
methods of one name differ in arity, in argument types, in locals, in
refinements, or are natives or no functions at all; functions then loop
over them with methods called with no, one or two arguments, in the middle
of expressions and as arguments. Between calls a method is replaced (by one
of another arity too), a shape gets a field, objects of new shapes join the
block, and the collector runs (a table's node may then name another
table). Errors are caught and printed with their id, where and near. A
fixed case follows: objects of tables of their own, read through one path
cell, collected and replaced by others in turn.

Usage: method_shapes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# The methods a shape's `area` (or `scale`) may be, by arity; ODD are
# seldom met: a typed argument, or no function at all.
BY_ARITY = [
    ["func [] [%(n)d]", "func [] [w * 2]", "func [/big] [either big [100] [%(n)d]]",
     "func [] [self/kind]", "function [] [t: w t + %(n)d]"],
    ["func [x] [x + %(n)d]", "func [x] [x * w]", "function [x] [t: x * 3 t + %(n)d]",
     "func [x [integer!]] [x - %(n)d]", "func [x] [if x > 2 [return 'big] x]",
     "func [x] [kind]", ":negate"],
    ["func [x y] [x * y + %(n)d]", ":add", "function [x y] [t: x t + y]",
     "func [x y] [reduce [x y w]]"],
]
ODD = ["func [x [integer! string!]] [x]", "%(n)d", "none"]
ARGS = ["", "3", "2 4"]
ODD_ARGS = ['"a"', "s/w", "-1"]
FIELDS = ["kind", "w", "note", "kind", "w", "note", "Kind", "extra"]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def method(self, name="area"):
        # Mostly the arity the program gives the name, now and then another.
        r = self.rng
        k = r.randrange(20)
        if k == 0:
            pool = ODD
        elif k < 3:
            pool = r.choice(BY_ARITY)
        else:
            pool = BY_ARITY[self.arity[name]]
        return r.choice(pool) % {"n": r.randrange(1, 9)}

    def args(self, name):
        r = self.rng
        k = r.randrange(12)
        if k == 0:
            return r.choice(ODD_ARGS)
        if k == 1:
            return r.choice(ARGS)
        return ARGS[self.arity[name]]

    def shape(self, name):
        r = self.rng
        fields = ["kind: '%s" % name, "w: %d" % r.randrange(1, 6), 'note: "%s"' % name,
                  "area: %s" % self.method("area"), "scale: %s" % self.method("scale")]
        if r.randrange(3) == 0:
            fields.append("extra: %d" % r.randrange(9))
        # Fields in another order, now and then one left out or spelled in
        # another case.
        r.shuffle(fields)
        if r.randrange(4) == 0:
            fields.pop(r.randrange(len(fields)))
        if r.randrange(5) == 0:
            fields = [f.replace("kind:", "Kind:") for f in fields]
        return "%s: make object! [%s]" % (name, " ".join(fields))

    def call(self):
        r = self.rng
        m = r.choice(["area", "scale", "area"])
        forms = [
            "x: s/%s %s" % (m, self.args(m)),
            "x: (s/%s %s) " % (m, self.args(m)),
            "append out s/%s %s" % (m, self.args(m)),
            "x: s/%s" % r.choice(FIELDS),
            "x: s/kind",
            "if s/w > 2 [x: s/%s %s]" % (m, self.args(m)),
            "x: either s/w = 1 [s/%s %s] [s/%s %s]" % (m, self.args(m), m, self.args(m)),
        ]
        return r.choice(forms) + " append out :x"

    def body(self):
        r = self.rng
        calls = " ".join(self.call() for _ in range(r.randrange(1, 3)))
        form = r.choice([
            "foreach s shapes [%s]",
            "foreach s reverse copy shapes [%s]",
            "repeat k length? shapes [s: pick shapes k %s]",
            "loop 2 [foreach s shapes [%s]]",
        ])
        return "out: copy [] " + (form % calls) + " out"

    def between(self):
        r = self.rng
        name = r.choice(self.names)
        return r.choice([
            "%s/area: %s" % (name, self.method("area")),
            "%s/scale: %s" % (name, self.method("scale")),
            "append shapes make %s [extra: %d]" % (name, r.randrange(9)),
            "append shapes make object! [kind: 'new w: 2 area: %s scale: %s]" % (
                self.method("area"), self.method("scale")),
            "shapes: reverse copy shapes",
            "remove shapes",
            "extend %s 'fresh 1" % name,
            "recycle",
            "loop 20 [make object! [a: 1 b: 2 kind: 1 area: 3]] recycle",
        ])

    def source(self):
        r = self.rng
        self.arity = {"area": r.randrange(3), "scale": r.randrange(3)}
        self.names = ["sh%d" % i for i in range(r.randrange(3, 6))]
        lines = [plans_run.SHOW]
        lines += [self.shape(name) for name in self.names]
        lines.append("shapes: reduce [%s]" % " ".join(
            r.choice(self.names) for _ in range(r.randrange(3, 7))))
        names = ["f%d" % i for i in range(r.randrange(3, 6))]
        lines += ["%s: func [shapes /local out x s] [%s]" % (name, self.body()) for name in names]
        for name in plans_run.call_order(r, names):
            lines.append("show [%s shapes]" % name)
            if r.randrange(3) == 0:
                lines.append(self.between())
        return "\n".join(lines) + "\n"


# The cache of fields by shape across collections: each turn, an object of a
# table of its own is read through the path cell (its field cached by that
# table), dropped and collected, then an object of another table, likely at
# the freed table's node, is read through the same cell with `kind` at
# another index.
REUSE = """rd: func [o] [o/kind]
other: make object! [zz: 0 kind: 'other]
loop 3 [print rd other]
repeat k 200 [
    a: make object! reduce [to-set-word 'p 1 to-set-word 'q 2 to-set-word 'kind "a"]
    prin rd a  prin rd other
    a: none recycle
    b: make object! reduce [to-set-word 'kind "b" to-set-word 'p k to-set-word 'q 2]
    prin rd b prin rd other
]
print ""
"""


def programs(count, first):
    return [("shapes%d" % s, Program(random.Random(s)).source())
            for s in range(first, first + count)] + [("reuse", REUSE)]


if __name__ == "__main__":
    plans_run.main_seeded(programs)
