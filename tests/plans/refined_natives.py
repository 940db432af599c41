#!/usr/bin/python3
"""Calls of natives and actions with refinements named in a path
(append/only, copy/part, find/tail/last...) give the same output and status
with plans off, on, verified, built at the first call, and on the general
path (ZUV_NO_FAST_PATHS=1).

A plan runs such a call itself while the path's cells and the native its
head word holds are the ones it was built with: the normal arguments, then
each refinement's, each checked against its own entry, and the entry's
table of refinements filled as they land. The cases give them awkward
arguments (empty series, positions at the tail, /part lengths negative, zero
and past the end, text of one- to four-byte characters, none and unset,
wrong types), natives whose spec has a return: entry or locals among its
entries, refinements of no argument between ones of several, arguments that
return, break or raise, and head words or paths changed between and during
the runs. Every error prints its id, where and near.

A route check runs a loop of such calls 3 and 203 times: the plan must take
every one of them (no more fallbacks in the longer run); another, that the
compiled empty? and mod run no plan of their bodies.

Usage: refined_natives.py ZUV
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)

# Values each call of a row is made with: t (text), b (block), n (a number).
TEXTS = ['""', '"abc"', '"héllo wörld"', '"a€b€c"', '"x😀y😀z"', 'tail "abc"', 'next "añb"']
BLOCKS = ["[]", "[1 2 3 4]", "tail [1 2]", "[[a] b [c d]]", "next [x y z]"]
NUMBERS = ["0", "1", "2", "-1", "-5", "99", "none", "\"2\"", "1.5"]

# Bodies of one refined call each, over t, b and n.
CALLS = [
    "copy/part t n",
    "copy/part b n",
    "copy/part tail t n",
    "copy/deep b",
    "copy/part/deep b n",
    "append/only copy b t",
    "append/only copy b b",
    "append/part copy t \"wxyz\" n",
    "append/dup copy b 7 n",
    "append/part/dup copy b [p q r] n 2",
    "insert/dup copy t #\"é\" n",
    "insert/part copy t \"😀ab\" n",
    "head insert/only copy b b",
    "change/part copy t \"Z\" n",
    "remove/part copy t n",
    "remove/part copy b n",
    "take/part copy t n",
    "take/last copy b",
    "take/part/last copy b n",
    "find/tail t \"b\"",
    "find/last t \"€\"",
    "find/last/tail t #\"o\"",
    "find/part t \"l\" n",
    "find/case t \"A\"",
    "find/match t \"a\"",
    "find/only b [a]",
    "find/skip b 3 n",
    "select/case t #\"b\"",
    "select/last b 2",
    "trim/with copy t \"aeé\"",
    "trim/head copy \"  a b  \"",
    "trim/all copy t",
    "sort/reverse copy b",
    "sort/skip copy [3 a 1 b 2 c] n",
    "reverse/part copy t n",
    "mold/only b",
    "mold/flat/only b",
    "mold/part t n",
    "form/part b n",
    "round/to n 0.5",
    "round/down n",
    "get/any 'n",
    "set/any 'n t",
    "reduce/into b copy []",
    "compose/deep [a (n) [b (t)]]",
    "at/last b 2",
    "skip/last b n",
    "uppercase/part copy t n",
]

ARGS = [(t, b, n) for t in TEXTS for b in BLOCKS[:2] for n in NUMBERS[:6]] + \
    [(t, b, n) for t in TEXTS[:3] for b in BLOCKS for n in NUMBERS[6:]]


def call_cases(per=8):
    """Each call in a function of t, b and n, run over every argument set
    twice (its plan is built on the second call of the function); per
    functions a program."""
    args = " ".join("reduce [%s %s %s]" % a for a in ARGS)
    cases = []
    for first in range(0, len(CALLS), per):
        calls = CALLS[first:first + per]
        src = "".join("f%d: func [t b n] [%s]\n" % (k, call) for k, call in enumerate(calls))
        src += "foreach a reduce [%s] [set/any [t b n] a loop 2 [%s]]\n" % (
            args, " ".join("show [f%d t b n]" % k for k in range(len(calls))))
        cases.append(("calls%02d" % first, SHOW + "\n" + src))
    return cases


# Fixed cases: head words and paths changed, arguments that leave, errors.
TABLE = [
    ("head word rebound between calls",
     "o: context [cp: :copy f: func [s n] [cp/part s n]]\n"
     "loop 3 [show [o/f \"abcdef\" 3]]\n"
     "o/cp: :find loop 2 [show [o/f \"abcdef\" 3]]\n"
     "o/cp: func [s /part n] [reduce ['mine s n]] loop 2 [show [o/f \"abcdef\" 3]]\n"
     "o/cp: func [s] [s] loop 2 [show [o/f \"abcdef\" 3]]\n"
     "o/cp: :append loop 2 [show [o/f \"abc\" 2]]\n"
     "o/cp: 5 loop 2 [show [o/f \"abc\" 2]]\n"
     "o/cp: :copy loop 3 [show [o/f \"abcdef\" 3]]"),
    ("head word rebound by an argument of the call",
     "o: context [ap: :append f: func [b] [ap/only b (ap: :insert 1)]]\n"
     "loop 4 [show [o/f copy [x]]]"),
    ("path changed between calls",
     "g: func [s /get /local code] [code: [copy/part s 2] either get [code] [loop 1 code]]\n"
     "loop 3 [show [g \"abcdef\"]]\n"
     "p: first g/get none\n"
     "change next p 'deep loop 2 [show [g \"xyz\"]]\n"
     "change next p 'part append p 'deep loop 2 [show [g \"xyz\"]]\n"
     "remove back tail p loop 2 [show [g \"abc\"]]\n"
     "change p 'find loop 2 [show [g \"abc\"]]\n"
     "change next p 'skip loop 2 [show [g \"abc\"]]"),
    ("arguments that return, break, throw or raise",
     "f: func [b x] [append/only b (if x = 1 [return 'early] x) append/dup b x (if x = 2 [exit] 2)]\n"
     "g: func [x] [loop 3 [append/only [] (if x [break] 1)] 'done]\n"
     "h: func [x] [catch [append/part copy [] (throw x) 1]]\n"
     "k: func [x] [copy/part \"abc\" x + 1]\n"
     "loop 3 [foreach x [0 1 2 3] [show [f copy [] x]]]\n"
     "loop 3 [show [g true] show [g false] show [h 4] show [k 1] show [k \"z\"]]"),
    ("wrong types and missing arguments",
     "f: func [x y] [copy/part x y]\n"
     "g: func [x] [append/dup [] 1 x]\n"
     "h: func [x] [find/skip [1 2 3] 2 x]\n"
     "m: func [] [copy/part \"abc\"]\n"
     "loop 3 [show [f 5 2] show [f \"ab\" [1]] show [f none 1] show [g \"x\"] show [g 2] "
     "show [h 0] show [h \"x\"] show [m]]"),
    ("unset and none arguments",
     "f: func [x] [append/only copy [] :x]\n"
     "g: func [x] [find/part \"abc\" \"c\" :x]\n"
     "loop 3 [show [f ()] show [f none] show [g none] show [g ()] show [f :print]]"),
    ("refined calls as operands and in parens",
     "f: func [s] [(length? copy/part s 2) + (index? find/tail s \"b\") * 10]\n"
     "g: func [s] [reduce [copy/part s 1 + 1 1 + length? copy/part s 2]]\n"
     "loop 3 [show [f \"abc\"] show [g \"xyz\"] show [f \"ab\"]]"),
    ("refined calls in library code and in loops",
     "f: func [line] [reduce [split line \" \" pad copy/part line 3 6 replace/all copy line \"o\" \"0\"]]\n"
     "g: func [b /local out] [out: copy [] foreach v b [append/only out copy/part v 2] out]\n"
     "loop 3 [show [f \"the quick brown fox\"] show [f \"\"] show [g [\"abc\" [1 2 3] \"é\"]]]"),
    ("an error inside a refined call's native, left uncaught",
     "f: func [b] [sort/compare copy b func [a c] [either a = 3 [a/x] [a < c]]]\n"
     "loop 3 [show [f [1 2 3]] show [f [2 1]]]\n"
     "f [3 1 2]"),
    ("compiled library helpers in planned code (their bodies on the general path)",
     "f: func [x a b] [reduce [empty? :x mod a b]]\n"
     "foreach x reduce [\"\" \"é\" tail \"ab\" [] [1] none #[] #[k: 1] 5] [\n"
     "    foreach [a b] [7 3 -7 3 7 -3 -7 -3 0 5 7 0 536870912 7 -2147483648 3 5.5 2 $7 $3 \"a\" 1] [\n"
     "        show [f :x a b]]]"),
    ("a trace of a refined call once planned",
     "f: func [s] [copy/part s 2]\n"
     "loop 3 [f \"abc\"]\n"
     "do/trace [f \"abc\"] func [event code offset value ref frame] "
     "[if find [call return] event [print [event mold :value]] [inspect]]"),
]


ROUTE = ("f: func [t b /local r] [r: copy/part t 2 r: append/only copy [] b r: find/tail t \"b\" "
         "r: trim/with copy t \"a\" r: select/case b 'y r: round/to 2.5 1 r]\n"
         "loop %d [f \"abc\" [x y z]]\n")


def fallbacks(zuv, count):
    status, errors = plans_run.run_counted(zuv, ROUTE % count)
    line = [t for t in errors if t.startswith("plans: fallbacks")]
    if status != 0 or not line:
        return None
    return sum(int(n) for n in re.findall(r"\d+", line[0]))


# The compiled entries of empty? and mod run no plan of their bodies: a loop
# calling them runs as many plans as one calling nothing.
HELPERS = "f: func [] [%s]\nloop %%d [f]\n"


def plan_runs(zuv, source):
    status, errors = plans_run.run_counted(zuv, source)
    line = [t for t in errors if t.startswith("plans: built")]
    if status != 0 or not line:
        return None
    return int(re.search(r"runs (\d+)", line[0]).group(1))


def routes(zuv):
    """The number of checks that found a short way not taken: a longer run of
    the ROUTE program falling back more often, or the helpers' bodies run."""
    failed = 0
    short, long_ = fallbacks(zuv, 3), fallbacks(zuv, 203)
    if short is None or long_ is None or long_ != short:
        print("ROUTE LEFT: fallbacks %s in 3 runs, %s in 203\n%s" % (short, long_, ROUTE))
        failed += 1
    runs = {}
    for body in ("mod 7 3 empty? \"a\" empty? none mod -7 3", "7 \"a\" none -7"):
        src = HELPERS % body
        runs[body] = (plan_runs(zuv, src % 3), plan_runs(zuv, src % 203))
    (h3, h203), (p3, p203) = runs.values()
    if None in (h3, h203, p3, p203) or h203 - h3 != p203 - p3:
        print("ROUTE LEFT: helpers' bodies run: %s" % runs)
        failed += 1
    # The entries that check the words their bodies reach take their calls
    # while those words hold the library's values.
    reached = {}
    for body in ('rejoin ["a" 1] pad "ab" 4 split "a,b" "," cos 1.0 sqrt 4 to-integer "3" '
                 'to-string 4 to-json [1 "a"] load-json "[1]" to-csv [[1 2]] load-csv "a,b"',
                 '["a" 1] "ab" "a,b" 1.0 4 "3" 4 [1 "a"] "[1]" [[1 2]] "a,b"'):
        src = HELPERS % body
        reached[body] = (plan_runs(zuv, src % 3), plan_runs(zuv, src % 203))
    (h3, h203), (p3, p203) = reached.values()
    if None in (h3, h203, p3, p203) or h203 - h3 != p203 - p3:
        print("ROUTE LEFT: helpers' bodies run: %s" % reached)
        failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(call_cases() + [(re.sub(r"\W+", "_", name), SHOW + "\n" + src + "\n")
                                   for name, src in TABLE], check=routes, modes=MODES)
