#!/usr/bin/python3
"""Loops whose block is one operator chain (while's `[i < n]`, `loop 3
[i < 2]`, `remove-each v b [v > 3]`) give the same output and status with
plans off, on, verified, built at the first call, and with every fast path
off.

A loop holds such a block's plan from its first turn and runs each later
turn from it, its value the loop's own result, so every case makes a turn
where the held plan must not be taken or must be seen:
operands turning into other kinds (text, float, none, a value the compare
refuses), an operator rebound by the user or the condition poked between
turns, integers that overflow, a traced turn, the value the loop gives back
(the block's last value), the position an error after the loop or inside
its body reports, and break, continue, return and throw from the body. Each
case runs in a function (its words read in the function's frame) and at
top level, several times.

Usage: chain_conditions.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
o: make object! [a: 3 b: 2.5]
m: make map! [k 4]
seen: 0
tracer: func [event code offset value ref frame] [[call] seen: seen + 1]
"""

# (name, definitions, expression shown): the expression runs three times in
# a loop and four times from a function of its own (plans_run.shown_cases).
CASES = [
    ("integers", "", "i: 0 while [i < 50] [i: i + 1] i"),
    ("equal, locals", "", "i: 0 n: 7 while [i <> n] [i: i + 1] reduce [i n]"),
    ("chain", "", "i: 0 while [i * 2 + 1 < 41] [i: i + 1] i"),
    ("parens", "", "i: 0 while [(i + 1) * 3 < 40] [i: i + 1] i"),
    ("floats", "", "f: 0.0 while [f < 2.75] [f: f + 0.25] f"),
    ("mixed numbers", "", "f: 0 while [f < 2.5] [f: f + 0.5] f"),
    ("text", "", "s: \"a\" while [s < \"aaaa\"] [append s \"a\"] s"),
    ("object path", "", "i: 0 while [i < o/a] [i: i + 1] i"),
    ("map path", "", "i: 0 while [i < m/k] [i: i + 1] i"),
    ("operand turns text", "",
     "i: 0 while [i < 5] [i: i + 1 if i = 3 [i: \"x\"]] i"),
    ("operand turns none", "",
     "i: 0 while [i < 5] [i: i + 1 if i = 3 [i: none]] i"),
    ("operand turns float", "",
     "i: 0 while [i < 5] [i: i + 1 if i = 2 [i: 2.5]] i"),
    ("overflow", "",
     "i: 2147483600 c: 0 while [i + 40 > 0] [c: c + 1 i: i + 10 if c = 20 [break]] reduce [c i]"),
    ("operator rebound", "lt: :<",
     "i: 0 while [i < 5] [i: i + 1 if i = 2 [set '< :>]] set '< :lt i"),
    ("condition poked", "",
     "i: 0 c: copy [i < 30] while c [i: i + 1 if i = 10 [poke c 3 20]] i"),
    ("condition operator poked", "",
     "i: 0 c: copy [i < 30] while c [i: i + 1 if i = 10 [poke c 2 '<=]] i"),
    ("refused compare", "", "i: 0 while [i < 3] [i: i + 1 if i = 2 [i: [1]]] i"),
    ("traced turns", "",
     "seen: 0 i: 0 do/trace [while [i < 6] [i: i + 1]] :tracer reduce [i seen]"),
    ("traced from a turn on", "",
     "seen: 0 i: 0 do/trace [trace false while [i < 9] [i: i + 1 if i = 4 [trace true]]"
     " trace false] :tracer reduce [i seen]"),
    ("loop's value", "", "i: 0 loop 3 [i < 2]"),
    ("loop's value, false", "", "i: 5 loop 4 [i < 2]"),
    ("repeat's value", "", "repeat k 4 [k > 2]"),
    ("remove-each", "", "remove-each v copy [1 5 2 6 3 7] [v > 3]"),
    ("foreach's value", "", "foreach v [1 5 2] [v < 3]"),
    ("until", "", "i: 0 until [i: i + 1 i >= 9] i"),
    ("break", "", "i: 0 while [i < 50] [i: i + 1 if i = 7 [break]] i"),
    ("continue", "", "i: 0 t: 0 while [i < 9] [i: i + 1 if odd? i [continue] t: t + i] t"),
    ("throw", "", "i: 0 catch [while [i < 50] [i: i + 1 if i = 5 [throw i * 2]]]"),
    ("error in body", "", "i: 0 while [i < 50] [i: i + 1 if i = 4 [i: i / 0]] i"),
    ("error after loop", "", "i: 0 while [i < 3] [i: i + 1] i / 0"),
    ("error after empty body", "", "i: 0 while [i < 0] [] 1 / 0"),
    ("error in condition", "", "i: 0 while [i < 5] [i: i + 1 if i = 2 [i: 'w]] i"),
    ("nested", "",
     "t: 0 i: 0 while [i < 5] [i: i + 1 j: 0 while [j < i] [j: j + 1 t: t + j]] t"),
    ("return", "r: func [n /local i] [i: 0 while [i < 50] [i: i + 1 if i = n [return i * 3]] 0]",
     "reduce [r 4 r 60]"),
    ("recursion",
     "d: func [n /local i t] [i: 0 t: 0 while [i < n] [i: i + 1 t: t + d n - 1] t + 1]", "d 4"),
]


def route(zuv):
    """A while of forty turns in a function runs its condition and its body
    from the plans it holds after their first turns: some eighty held turns a
    call. Its blocks written in the call, the while is the plan's loop node,
    which runs every turn from its nested plans; given in words, the native
    holds the blocks' plans."""
    text = ("f: func [/local i c b] [i: 0 c: [i < 40] b: [i: i + 1] while c b i]\n"
            "loop 8 [f]\n")
    failed = plans_run.counted_at_least(zuv, text, "loop turns", 8 * 76)
    text = ("f: func [/local i] [i: 0 while [i < 40] [i: i + 1] i]\n"
            "loop 8 [f]\n")
    return failed + plans_run.counted_at_least(zuv, text, "loop node turns", 7 * 80)


if __name__ == "__main__":
    plans_run.main([("conditions", plans_run.shown_cases(SETUP, CASES))], check=route,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
