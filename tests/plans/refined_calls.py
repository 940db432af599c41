#!/usr/bin/python3
"""Calls of user and library functions that have refinements, named in a
path (pad/left/with, replace/all, repend/only, g/x/y) or called by their word
alone (pad s 10), give the same output and status with plans off, on,
verified, built at the first call, and on the general path
(ZUV_NO_FAST_PATHS=1).

A plan makes such a call itself while the path's cells and the function its
head word holds are the ones it was built with: the frame filled slot by
slot (each argument run from its node and checked against its own entry,
none for an argument of a refinement left off, each refinement's logic!,
the locals), then the function run as its word's call runs it (a compiled
library entry, a library body, a user body). The cases are seeded calls of
every refinement combination over a table of inputs (wrong types, none,
unset, text of several-byte characters), refinements out of order, repeated
or unknown, given by a get-word or a paren, functions redefined between and
during the calls (to another function, a native, a non-function), a
refinement word shadowed by a local, apply, arguments that return, break or
throw, errors raised in the callee, and a trace. Every error prints its id,
where, near and arguments.

A route check runs a loop of such calls 3 and 203 times: the plan must make
every one of them (the count of calls of library functions made so,
"refined library calls", grows with the loop; its fallbacks do not).

Usage: refined_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import itertools
import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = ("show: func [b] [either error? set/any 'e try b [print [\"error\" e/id mold e/where "
        "mold/flat e/near mold/flat e/arg1 mold/flat e/arg2 mold/flat e/arg3]] "
        "[print mold/all/flat :e]]")
MODES = plans_run.WITH_GENERAL + ("plans eager",)

# User functions of several shapes: refinements of no, one and two
# arguments, typed arguments, /local, return: after the refinements, a
# function's own locals, an argument changed in place.
USER = """u1: func [a /x /y b /z c d] [reduce [a x y :b z :c :d]]
u2: func [a [integer! string!] b /opt c [block! none!] /local t] [t: length? form :b reduce [a t opt :c]]
u3: func [s [string!] /rev /at n [integer!] return: [block!]] [s: either at [skip s n] [s] reduce [either rev [reverse copy s] [s] at]]
u4: func [x /twice return: [integer! string!]] [either twice [x + x] [x]]
u5: function [s [string! block!] /up /tail] [t: copy s if up [t: uppercase t] if tail [append t "!"] t]
u6: func [s /mod v] [if mod [append s v] s]
"""

# (function, the kinds of its normal arguments, its refinements each with
# the kinds of the arguments it takes): s text, n a number, b a block, c a
# char, v any value; t text or a char, never another value (replace's
# pattern: a block there is a parse rule, whose errors are another matter).
FUNCTIONS = [
    ("u1", "v", [("x", ""), ("y", "v"), ("z", "vv")]),
    ("u2", "nv", [("opt", "b")]),
    ("u3", "s", [("rev", ""), ("at", "n")]),
    ("u4", "n", [("twice", "")]),
    ("u5", "s", [("up", ""), ("tail", "")]),
    ("u6", "s", [("mod", "v")]),
    ("pad", "sn", [("left", ""), ("with", "c")]),
    ("replace", "stv", [("all", ""), ("deep", ""), ("case", "")]),
    ("repend", "bv", [("only", "")]),
]

# Values an argument is given, by kind: each a Zuv expression, copied where
# a call may change it in place.
POOLS = {
    "s": ['copy "abc"', 'copy "héllo wörld"', 'copy "a€b😀c"', 'copy ""', 'copy "B"',
          'tail copy "ab"'],
    "n": ["3", "0", "-2", "7", "1"],
    "b": ["copy [1 2 3]", "copy [[a] b]", "copy []", "[x]"],
    "c": ["#\"*\"", "#\"é\"", "#\"😀\""],
}
INPUTS = [v for pool in POOLS.values() for v in pool] + [
    "none", "'w", "2.5", "#\"o\"", "\"b\"", "()", "[1 + 1]"]
POOLS["t"] = ['"a"', '"é"', '""', "#\"b\"", "#\"😀\""]


def combinations(refinements):
    """Every subset of the refinements, in the spec's order."""
    for k in range(len(refinements) + 1):
        yield from itertools.combinations(refinements, k)


def argument(rng, kind):
    """A value of the kind, or now and then any value (a wrong type)."""
    if kind == "t" or (kind in POOLS and rng.random() < 0.8):
        return rng.choice(POOLS[kind])
    return rng.choice(INPUTS)


def call_text(rng, name, normal, chosen):
    """A call of name with the refinements chosen, its arguments drawn by
    their kinds: a word's call when none is chosen, else a path."""
    head = "/".join([name] + [r for r, _ in chosen])
    kinds = normal + "".join(k for _, k in chosen)
    return "%s %s" % (head, " ".join(argument(rng, k) for k in kinds))


def seeded_cases(count, first):
    """Seeded programs: each calls every refinement combination of every
    function, each call the body of a function of its own (whose plan is
    built on its second call), over arguments drawn at random."""
    cases = []
    for seed in range(first, first + count):
        rng = random.Random(seed)
        lines = [SHOW, USER]
        calls = []
        for name, normal, refinements in FUNCTIONS:
            for chosen in combinations(refinements):
                calls.append(call_text(rng, name, normal, chosen))
        rng.shuffle(calls)
        for k, call in enumerate(calls):
            lines.append("c%d: func [] [%s]" % (k, call))
        lines.append("loop 4 [%s]" % " ".join("show [c%d]" % k for k in range(len(calls))))
        cases.append(("seed%d" % seed, "\n".join(lines) + "\n"))
    return cases


# Fixed cases: the rules a plan must keep where a call is not what it was
# built for. Each call is a statement of a function's body (a block given
# to reduce or try runs on the interpreter's path).
TABLE = [
    ("refinements out of order, repeated and unknown",
     "f: func [s] [pad/with/left copy s 5 #\"-\"]\n"
     "g: func [s] [pad/left/left copy s 5]\n"
     "h: func [s] [replace/nope copy s \"a\" \"b\"]\n"
     "k: func [] [u1/z/x 1 2 3]\n"
     "m: func [] [u1/y/y 1 2 3]\n"
     "n: func [] [u1/local 1 2]\n"
     "loop 3 [show [f \"ab\"] show [g \"ab\"] show [h \"abc\"] show [k] show [m] show [n]]"),
    ("refinements given by a get-word or a paren",
     "f: func [s flag /local left] [left: flag pad/:left copy s 5]\n"
     "g: func [s w] [pad/(w) copy s 5]\n"
     "h: func [s r] [replace/:r copy s \"a\" \"-\"]\n"
     "loop 3 [show [f \"ab\" true] show [f \"ab\" false] show [g \"ab\" 'left] show [g \"ab\" 'with]"
     " show [h \"aXa\" 'all] show [h \"aXa\" 'case] show [h \"aXa\" 'none]]"),
    ("a refinement word shadowed by a local and a global",
     "only: func [x] [x] case: 'global\n"
     "f: func [s /local all case] [all: false case: 1 replace/all/case copy s \"a\" \"x\"]\n"
     "g: func [b /local only] [only: none repend/only copy b [1 2]]\n"
     "h: func [x /local twice] [twice: 'no x: u4/twice x reduce [x twice]]\n"
     "loop 3 [show [f \"aAa\"] show [g [0]] show [h 4]]"),
    ("the function redefined between calls",
     "f: func [s /local a b] [a: u6/mod copy s \"!\" b: u6 copy s reduce [a b]]\n"
     "loop 3 [show [f \"ab\"]]\n"
     "u6: func [s /mod v /more] [reduce ['new s :v more]] loop 3 [show [f \"ab\"]]\n"
     "u6: func [s /mod] [reduce ['short s mod]] loop 3 [show [f \"ab\"]]\n"
     "u6: func [/mod v s] [reduce ['swapped :v s]] loop 3 [show [f \"ab\"]]\n"
     "u6: func [s t /mod v] [reduce ['two s t]] loop 3 [show [f \"ab\"]]\n"
     "u6: :append loop 3 [show [f \"ab\"]]\n"
     "u6: :length? loop 3 [show [f \"ab\"]]\n"
     "u6: 5 loop 3 [show [f \"ab\"]]\n"
     "unset 'u6 loop 3 [show [f \"ab\"]]\n"
     "u6: func [s /mod v] [if mod [append s v] s] loop 3 [show [f \"ab\"]]"),
    ("a library function redefined by the user, and put back",
     "keep: :pad\n"
     "f: func [s /local a b] [a: pad copy s 4 b: pad/left copy s 4 reduce [a b]]\n"
     "loop 3 [show [f \"ab\"]]\n"
     "pad: func [s n /left] [reduce ['mine s n left]] loop 3 [show [f \"ab\"]]\n"
     "pad: func [s] [s] loop 3 [show [f \"ab\"]]\n"
     "pad: :keep loop 3 [show [f \"ab\"]]"),
    ("the function redefined during the call, by its own argument",
     "g: func [s /x v] [reduce ['first s :v]]\n"
     "f: func [/local a] [a: g/x 1 (g: func [s /x v] [reduce ['second s :v]] 2) reduce [a g/x 3 4]]\n"
     "k: func [] [g 1 (g: 'gone 2)]\n"
     "loop 3 [show [f]]\n"
     "loop 2 [show [k] g: func [s /x v] [s]]"),
    ("the path and the word changed in the block between calls",
     "g: func [s /get /local code] [code: [pad/left s 4] either get [code] [do code]]\n"
     "h: func [s] [pad/left s 4]\n"
     "k: func [s] [pad s 4]\n"
     "loop 3 [show [g \"ab\"] show [h \"ab\"] show [k \"ab\"]]\n"
     "p: first g/get none q: first body-of :h\n"
     "append p 'with append q 'with loop 2 [show [g \"ab\"] show [h \"ab\"]]\n"
     "remove back tail p remove back tail q loop 2 [show [g \"ab\"] show [h \"ab\"]]\n"
     "change p 'u5 change next p 'up change q 'u5 change next q 'up change body-of :k 'u6 "
     "loop 2 [show [g \"ab\"] show [h \"ab\"] show [k \"ab\"]]\n"
     "change body-of :k 'u4 loop 2 [show [k 3]]"),
    ("wrong types, none, unset and missing arguments",
     "f: func [x] [pad/with copy \"ab\" 4 x]\n"
     "g: func [x] [u2/opt 1 2 x]\n"
     "h: func [] [pad/left \"ab\"]\n"
     "k: func [x] [u3/at \"abc\" x]\n"
     "m: func [x] [replace/all x 1 2]\n"
     "n: func [x] [pad :x 3]\n"
     "loop 3 [show [f 5] show [f none] show [f ()] show [g \"x\"] show [g none] show [h] "
     "show [k \"1\"] show [k 1] show [m 5] show [m ()] show [n ()] show [n 5]]"),
    ("arguments that return, break, throw or raise",
     "f: func [x] [pad/left (if x = 1 [return 'early] copy \"ab\") (if x = 2 [exit] 4)]\n"
     "g: func [x] [loop 3 [u1/y 1 (if x [break] 2)] 'done]\n"
     "h: func [x] [catch [u6/mod copy \"a\" (throw x)]]\n"
     "k: func [x] [replace/all copy \"abc\" \"b\" 1 / x]\n"
     "loop 3 [foreach x [0 1 2] [show [f x]] show [g true] show [g false] show [h 4] show [k 0]]"),
    ("errors raised inside the callee",
     "ef: func [s /hard] [either hard [1 / 0] [s/nope]]\n"
     "f: func [] [ef/hard 1]\n"
     "g: func [] [ef \"x\"]\n"
     "loop 3 [show [f] show [g]]"),
    ("arguments changed in place and returned",
     "f: func [s b /local x y z] [x: pad/left s 6 y: u6/mod b 9 z: repend/only b [1 + 1] "
     "reduce [x s y z b same? s pad s 2]]\n"
     "loop 3 [show [f copy \"ab\" copy [0]]]"),
    ("calls as operands, in parens, in conditions and in loops",
     "f: func [s] [(length? pad copy s 5) + (length? pad/left copy s 3) * 10]\n"
     "g: func [b /local out] [out: copy [] foreach v b [append/only out pad/with form v 3 #\".\"] out]\n"
     "h: func [s] [either empty? replace/all copy s \"a\" \"\" ['none-left] [u5/up/tail s]]\n"
     "k: func [s] [u4 3 + u4/twice 2 * 10]\n"
     "loop 3 [show [f \"ab\"] show [g [1 \"é\" [x]]] show [h \"aa\"] show [h \"abc\"] show [k 1]]"),
    ("apply with refinements",
     "f: func [s l] [apply :pad [copy s 5 l false none]]\n"
     "g: func [] [apply :u1 [1 true false none true 3 4]]\n"
     "loop 3 [show [f \"ab\" true] show [f \"ab\" false] show [g]]"),
    ("a recursive refined call",
     "r: func [n /acc a] [either n = 0 [any [a 0]] [r/acc n - 1 (any [a 0]) + n]]\n"
     "loop 3 [show [r 5] show [r/acc 3 100]]"),
    ("a trace of refined calls once planned",
     "f: func [s /local a] [a: pad/left copy s 4 u4/twice 3]\n"
     "loop 3 [f \"ab\"]\n"
     "do/trace [f \"ab\"] func [event code offset value ref frame] "
     "[if find [call return] event [print [event mold/flat :value]] [inspect]]"),
]


ROUTE = ("f: func [s /local r] [r: pad copy s 6 r: pad/left/with copy s 6 #\".\" "
         "r: replace/all copy s \"b\" \"x\" r: repend/only copy [] [1] r: u1/y/z 1 2 3 4 "
         "r: u5/up s r: u5 s r]\n"
         "loop %d [f \"abc\"]\n")
# The calls of ROUTE's turn run by the library's way (pad, replace: their
# compiled entries; repend: its body); the user's are plain calls, whose
# leaving the plan its fallbacks show.
PER_TURN = 4


def counts(zuv, turns):
    status, errors = plans_run.run_counted(zuv, USER + ROUTE % turns)
    calls = [t for t in errors if t.startswith("plans: refined library calls")]
    back = [t for t in errors if t.startswith("plans: fallbacks")]
    if status != 0 or not calls or not back:
        return None
    return int(calls[0].split()[-1]), sum(int(n) for n in re.findall(r"\d+", back[0]))


def routes(zuv):
    """1 when a longer run of ROUTE falls back more often, or its plan does
    not make each of its calls; 0 otherwise."""
    short, long_ = counts(zuv, 3), counts(zuv, 203)
    if short is None or long_ is None or long_[1] != short[1] or \
            long_[0] - short[0] < 200 * PER_TURN:
        print("ROUTE LEFT: (refined library calls, fallbacks) %s in 3 runs, %s in 203\n%s"
              % (short, long_, ROUTE))
        return 1
    return 0


def cases(count, first):
    return seeded_cases(count, first) + [
        (re.sub(r"\W+", "_", name), SHOW + "\n" + USER + src + "\n") for name, src in TABLE]


if __name__ == "__main__":
    plans_run.main_seeded(cases, modes=MODES, count=6, check=routes)
