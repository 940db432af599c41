#!/usr/bin/python3
"""Methods that pass their object on (`op/run self`) and calls whose callee
changes between runs to a function of other locals give the same output and
status with plans off, on, verified, built at the first call, and on the
general path (ZUV_NO_FAST_PATHS=1).

A plan reads a method's `self` (a word with no slot of its own, which reads
its object) in place, and leaves it to the interpreter when that value is
one a word would call or fail on. A call through a field, an argument, a
local or a rebound global word meeting another function than the one its
plan was built on is taken as a planned call when that function takes the
same arguments, whatever its locals: each call must then start with its own
locals, none of them left from the last callee. The table below mixes
callees of fewer, more and no locals with callees of other arities, typed
arguments and refinements (the interpreter's), locals read before they are
set, errors, exits and recursion through self. Two route checks fail if
either short way is silently not taken.

Usage: method_selves.py ZUV
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

# Instruction-like objects of one prototype, whose `run` methods differ in
# their locals (none, one, three) and read a local before setting it.
KINDS = """
base: make object! [name: "base" n: 0 run: func [m] [m/count: m/count + 1]]
k0: make base [name: "k0" run: func [m] [append m/log name m/count: m/count + 1]]
k1: make base [name: "k1" run: func [m /local t] [append m/log type? t t: 5 m/count: m/count + t]]
k3: make base [name: "k3" run: func [m /local a b c] [
    append m/log reduce [type? a type? c] a: 1 b: 2 c: 3 m/count: m/count + a + b + c]]
kw: make base [name: "kw" run: func [m] [append m/log same? m self m/count: m/count * 2]]
ke: make base [name: "ke" run: func [m /local t] [t: 1 t: t + "x" m/count: 0]]
kx: make base [name: "kx" run: func [m /local t] [if m/count > 40 [exit] m/count: m/count + 1]]
kr: make base [name: "kr" run: func [m /local t] [t: m/count return t * 10]]
kt: make base [name: "kt" run: func [m [object!] /local t] [m/count: m/count - 1]]
ka: make base [name: "ka" run: func [m extra] [m/count: extra]]
kf: make base [name: "kf" run: func [m /twice /local t] [m/count: m/count + 100]]
kn: make base [name: "kn" run: 7]
mach: make object! [
    count: 0 log: none
    go: func [code /local op out] [
        log: copy [] out: copy []
        foreach op code [append/only out op/run self]
        reduce [count log out]
    ]
    each: func [code /local f out] [
        log: copy [] out: copy []
        foreach op code [f: get in op 'run append/only out f self]
        reduce [count log out]
    ]
]
"""

# Blocks of instructions the loops run: kinds mixed in different orders so
# that the plan is built on one callee and meets the others.
CODES = [
    ("fewer and more locals", "[k1 k0 k3 k1 k3 k0 k0 k1]"),
    ("none first", "[k0 k3 k1 k0 kw k3]"),
    ("self compared", "[kw k1 kw k3 kw]"),
    ("locals then an error", "[k1 k3 ke k0]"),
    ("exit and return", "[kx kr k0 kr k1 kx]"),
    ("typed argument", "[k1 kt k0 kt k3]"),
    ("another arity", "[k1 ka k0]"),
    ("refinements", "[k3 kf k1]"),
    ("no function", "[k0 kn k1]"),
]


def table():
    cases = []
    for name, code in CODES:
        body = ("code: reduce %s\n"
                "loop 4 [show [mach/count: 0 mach/go code]]\n"
                "loop 4 [show [mach/count: 0 mach/each code]]\n" % code)
        cases.append((name, SHOW + "\n" + KINDS + body))
    cases += [
        ("self as a value in every place",
         SHOW + "\n"
         "o: make object! [v: 1 other: none\n"
         "    f: func [/local x] [x: self reduce [same? x self self = other (self) "
         "type? self v + 1]]\n"
         "    g: func [n] [either n = 0 [self/v] [g n - 1]]\n"
         "    h: func [] [do [self]]\n"
         "    k: func [b] [do bind b self]\n"
         "]\n"
         "o/other: make o []\n"
         "loop 4 [show [o/f] show [o/g 3] show [type? o/h] show [o/k [v: v + 1 self/v]]]\n"
         "p: make o [v: 10] loop 4 [show [p/f] show [p/other/f]]"),
        ("self in nested objects and in a function outside them",
         SHOW + "\n"
         "outer: make object! [n: 'outer inner: make object! [n: 'inner "
         "who: func [] [reduce [self/n n]]] who: func [] [reduce [self/n inner/who]]]\n"
         "f: func [] [self]\n"
         "loop 4 [show [outer/who] show [outer/inner/who] show [type? f]]"),
        ("held and rebound callees of other locals",
         SHOW + "\n"
         "a: func [x] [x + 1]\n"
         "b: func [x /local t u] [reduce [type? t type? u x]]\n"
         "c: function [x] [t: x * 2 t]\n"
         "d: func [x /local t] [t: x - 1 t]\n"
         "by-arg: func [f v] [f v]\n"
         "by-local: func [v /local f out] [out: copy [] "
         "foreach g reduce [:a :b :c :d :a] [f: :g append/only out f v] out]\n"
         "by-global: func [v /local out] [out: copy [] "
         "foreach g reduce [:b :a :d :c] [gf: :g append/only out gf v] out]\n"
         "gf: :a\n"
         "loop 4 [foreach g reduce [:a :b :c :d] [show [by-arg :g 5]] "
         "show [by-local 3] show [by-global 2]]"),
        ("recursion through methods of other locals",
         SHOW + "\n"
         "node: make object! [v: 0 next-one: none\n"
         "    sum: func [] [v + either next-one [next-one/sum] [0]]]\n"
         "deep: make node [sum: func [/local t u] [t: v u: either next-one [next-one/sum] [0] "
         "t + u]]\n"
         "chain: none\n"
         "repeat i 12 [chain: make either odd? i [node] [deep] [v: i next-one: chain]]\n"
         "loop 4 [show [chain/sum]]"),
    ]
    return cases


def count_of(errors, kind):
    """The fallbacks of the kind named on a plans' report's lines."""
    line = [t for t in errors if t.startswith("plans: fallbacks")]
    found = re.search(r"\b%s (\d+)" % re.escape(kind), line[0]) if line else None
    return int(found.group(1)) if found else 0


def route_check(zuv):
    """The two short ways, each counted against the start-up alone: a loop of
    300 runs of `op/run self` over callees of 0, 1 and 3 locals leaves no
    generic node (self) and no field call (other locals) to the interpreter
    but for the runs before the plan is built."""
    failed = 0
    _, start = plans_run.run_counted(zuv, "")
    loop = (KINDS + "code: reduce [k1 k0 k3 k1 k0 k3]\n"
            "loop 50 [mach/go code]\n")
    status, errors = plans_run.run_counted(zuv, loop)
    for kind in ("generic", "field call", "block"):
        extra = count_of(errors, kind) - count_of(start, kind)
        # The first two calls of go run unplanned: twelve field calls.
        if status != 0 or extra > 12:
            print("ROUTE: %d %s fallbacks over the start-up's (status %d)" % (extra, kind, status))
            failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(table(), check=route_check, modes=plans_run.WITH_GENERAL + ("plans eager",))
