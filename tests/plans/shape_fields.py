#!/usr/bin/python3
"""Paths read and set through one path cell on objects of several shapes in
turn (`s/kind` over circles, rects and triangles) give the same output and
status with plans off, on and verified, and with every fast path off.

A path element met with an object of another shape than the one it was
bound to last is bound again to that object's field, its index found by the
cache of fields by shape (keyed by the object's table, kept across nothing
but a collection); with every fast path off the object's own path action
finds it by name, so a wrong index or a stale entry shows as a difference.

Seeded programs make objects of four to six shapes: fields in other orders,
some missing or spelled in another case, objects made from a prototype and
from those copies, objects whose change handler logs each set or refuses
one value (a protected field), fields holding functions (one with a
refinement). Functions loop over a block mixing them, reading and setting
fields by word and by get-word, through functions in fields and their
refinements, through an object held in a field; while a loop runs an object
of the block is extended, joined by new shapes, replaced, has a field
change kind, and the collector runs. Errors are caught and printed.

The route check: a planned loop reading `s/kind` and setting `s/w` over
three shapes in turn binds the path cells through the cache for all but the
first meeting of each shape (the plans' report counts "shape fields").

Usage: shape_fields.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
log: copy []
logged: func [w o n] [append log w]
guarded: func [w o n] [if n = 99 [set-quiet w :o cause-error 'script 'protected []]]
"""

# Fields a shape may have besides kind; w and tag are read and set, get is
# a method, inner an object held in a field.
EXTRAS = ["note: \"%(name)s\"", "extra: %(n)d", "a: 1", "b: 2 c: 3", "Tag: %(n)d"]
METHODS = ["get: func [/twice] [either twice [w * 2] [w]]",
           "get: func [/twice] [either twice [reduce [kind kind]] [kind]]",
           "get: does [tag]",
           "get: %(n)d"]


class Program:
    def __init__(self, rng):
        self.rng = rng

    def shape(self, name, kind):
        r = self.rng
        n = r.randrange(1, 9)
        fields = ["kind: '%s" % kind, "w: %d" % n, "tag: %d" % (n * 10),
                  r.choice(METHODS) % {"n": n}]
        fields += [e % {"name": name, "n": n} for e in r.sample(EXTRAS, r.randrange(0, 3))]
        if r.randrange(3) == 0:
            fields.append("inner: make object! [kind: 'in%s w: %d]" % (name, n))
        handler = r.randrange(6)
        if handler == 0:
            fields.append("on-change*: :logged")
        elif handler == 1:
            fields.append("on-change*: :guarded")
        r.shuffle(fields)
        if r.randrange(5) == 0:
            fields.pop(r.randrange(len(fields)))
        if r.randrange(6) == 0:
            fields = [f.replace("kind:", "Kind:") for f in fields]
        return "%s: make object! [%s]" % (name, " ".join(fields))

    def read(self):
        r = self.rng
        return r.choice([
            "x: s/kind", "x: s/w", "x: s/tag", "x: s/:f", "x: s/get", "x: s/get/twice",
            "x: s/inner/kind", "x: s/w + s/tag", "x: either s/w > 3 [s/kind] [s/tag]",
            "x: s/Kind", "x: s/note",
        ]) + " append/only out :x"

    def change(self):
        r = self.rng
        return r.choice([
            "s/w: k", "s/tag: s/w + k", "s/:f: k", "s/w: 99", "s/tag: 99",
            "s/inner/w: k", "s/kind: 'changed", "s/w: \"text\"", "s/w: s/w",
        ])

    def during(self):
        # What changes the block or a shape while the loop runs.
        r = self.rng
        name = r.choice(self.names)
        return r.choice([
            "if k = 2 [extend first objs 'fresh k]",
            "if k = 2 [append objs make %s [w: 7 more: 1]]" % name,
            "if k = 3 [append objs make object! [kind: 'late w: k tag: 0 get: 5]]",
            "if k = 2 [change objs copy %s]" % name,
            "if k = 3 [%s/w: 'word]" % name,
            "if k = 2 [recycle]",
            "if k = 2 [loop 10 [make object! [p: 1 kind: 2 w: 3]] recycle]",
            "if k = 3 [f: either f = 'w ['tag] ['w]]",
        ])

    def body(self):
        r = self.rng
        steps = [self.read() for _ in range(r.randrange(1, 3))]
        if r.randrange(2):
            steps.append(self.change())
        if r.randrange(2):
            steps.append(self.during())
        r.shuffle(steps)
        inner = " ".join("attempt-step [%s]" % s for s in steps)
        form = r.choice([
            "k: 0 foreach s objs [k: k + 1 %s]",
            "repeat k length? objs [s: pick objs k %s]",
            "k: 0 loop 2 [foreach s objs [k: k + 1 %s]]",
            "k: 0 foreach s reverse copy objs [k: k + 1 %s]",
        ])
        return "out: copy [] f: 'w " + (form % inner) + " append/only out copy log clear log out"

    def between(self):
        r = self.rng
        name = r.choice(self.names)
        return r.choice([
            "extend %s 'added 1" % name,
            "append objs make %s [kind: 'copied]" % name,
            "objs: reverse copy objs",
            "remove objs",
            "recycle",
            "%s/kind: 'renamed" % name,
        ])

    def source(self):
        r = self.rng
        count = r.randrange(4, 7)
        self.names = ["sh%d" % i for i in range(count)]
        lines = [PRELUDE]
        for i, name in enumerate(self.names):
            if i >= 2 and r.randrange(3) == 0:
                # A copy of an earlier shape, made from it as a prototype,
                # sometimes with fields of its own.
                proto = self.names[r.randrange(i)]
                own = r.choice(["", "w: %d" % i, "added: %d kind: 'sub%d" % (i, i)])
                lines.append("%s: make %s [%s]" % (name, proto, own))
            else:
                lines.append(self.shape(name, "k%d" % i))
        lines.append("objs: reduce [%s]" % " ".join(
            r.choice(self.names) for _ in range(r.randrange(3, 8))))
        # Each step's error is caught where it happens, so the rest of the
        # turn still runs and reads whatever the error left.
        lines.append("attempt-step: func [b] [if error? set/any 'e try b "
                     "[append out reduce ['error e/id]]]")
        funcs = ["g%d" % i for i in range(r.randrange(2, 5))]
        lines += ["%s: func [/local out x s k f] [%s]" % (g, self.body()) for g in funcs]
        for g in plans_run.call_order(r, funcs):
            lines.append("show [%s]" % g)
            if r.randrange(4) == 0:
                lines.append(self.between())
        # The same loop at the top level, run by the interpreter's own walk.
        lines.append("out: copy [] f: 'w foreach s objs [append/only out attempt [s/kind]]"
                     " print mold/flat out")
        return "\n".join(lines) + "\n"


def programs(count, first):
    return [("fields%d" % s, Program(random.Random(s)).source())
            for s in range(first, first + count)]


# Three shapes, fields at other indexes, met in turn by one read and one set
# path cell in a planned loop: every meeting but the first of each shape in
# each call finds its field in the cache.
ROUTE = """c: make object! [kind: 'circle w: 1]
r: make object! [h: 0 w: 2 kind: 'rect]
t: make object! [a: 0 b: 0 kind: 'tri w: 3]
shapes: reduce [c r t]
go: func [/local x] [loop 100 [foreach s shapes [x: s/kind s/w: 1]] x]
go go go
"""


def route(zuv):
    # Two path cells, three calls of 300 meetings each; at most the first
    # meeting of each shape in a call is left to the look-up by name.
    return plans_run.counted_at_least(zuv, ROUTE, "shape fields", 2 * 3 * 290)


if __name__ == "__main__":
    plans_run.main_seeded(programs, check=route)
