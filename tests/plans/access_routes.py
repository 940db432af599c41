#!/usr/bin/python3
"""Calls of pick and poke whose index or value is an operator chain of
numbers (`pick b i + 1`, `poke b i - 1 v * 2`), and loops left at their first
and last turn, give the same output and status with plans off, on, verified,
built at the first call, and on the general path.

A planned pick or poke on a block leaf takes its cell with no frame when its
other arguments are leaves or chains computed with nothing run; anything else
(an index outside the block, of another type, a chain that overflows or reads
none, a block that tells of its changes, the action's word rebound) is the
call's own run. The table's programs meet each of those, at the first call
and in the plans of later calls.

A route check counts the frameless calls (the plans' runs) of a loop of
picks and pokes whose arguments are chains against its twin whose arguments
are leaves holding the same numbers: they must grow alike with the calls.

Usage: access_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)


def called(body, args="[10 20 30]", times=3):
    """A function f of one argument b whose body is body, shown `times` times
    (its plan is built at the second call)."""
    return "\n".join(
        [SHOW, "f: func [b /local out i k v s x] [%s]" % body]
        + ["show [f %s]" % args] * times) + "\n"


CASES = [
    # The index a chain: in range, at the edges, outside, zero, negative.
    ("pick_sum", called("out: copy [] repeat i 2 [append out pick b i + 1] out")),
    ("pick_difference", called("out: copy [] repeat i 3 [append out pick b 4 - i] out")),
    ("pick_past_end", called("out: copy [] repeat i 3 [append out pick b i + 1] out")),
    ("pick_zero", called("out: copy [] repeat i 2 [append out pick b i - 1] out")),
    ("pick_negative", called("pick next next b 0 - 2")),
    ("pick_negative_outside", called("pick b 1 - 3")),
    ("pick_product_chain", called("i: 1 pick b i * 2 + 1 - 1")),
    ("pick_paren_chain", called("i: 1 pick b (i + 1) * 1")),
    ("pick_path_operand", called("s: [1 2] pick b s/2 + 1")),
    ("pick_at_position", called("s: next b pick s 1 + 1")),
    # The index a chain giving no integer, or raising.
    ("pick_float_index", called("pick b 1.5 + 0.5")),
    # A float whose low word reads as 2 were it taken for an integer.
    ("pick_float_bits", called("pick b 1.0000000000000004 + 0.0")),
    ("poke_float_bits", called("s: copy b poke s 2.0000000000000009 * 1.0 9 s")),
    ("pick_none_operand", called("x: none pick b x + 1")),
    ("pick_overflow", called("pick b 2147483647 + 1")),
    ("pick_chain_divides", called("i: 4 pick b i / 2")),
    # Not a block: the action's run.
    ("pick_string", called("pick b 1 + 1", '"abc"')),
    ("pick_map", called("pick b 1 + 1", "make map! [a 1]")),
    ("pick_none_series", called("pick b 1 + 1", "none")),
    # What is picked: a function, none, unset stays a value.
    ("pick_function", called("x: pick b 0 + 1 :x", "reduce [:add 2]")),
    ("pick_none_cell", called("pick b 1 + 1", "[1 #[none] 3]")),
    # An operator after the pick, the pick in a paren, in an operand.
    ("pick_in_sum", called("s: 0 repeat i 2 [s: s + (pick b i + 1) * 2] s")),
    ("pick_operand", called("x: 1 + pick b 1 + 1 x")),
    # Poke: the index, the value, both chains; outside; the value raising.
    ("poke_index", called("s: copy b repeat i 2 [poke s i + 1 i] s")),
    ("poke_value", called("s: copy b repeat i 3 [poke s i i * 7] s")),
    ("poke_both", called("s: copy b repeat i 2 [poke s 3 - i i * 7 + 1] s")),
    ("poke_result", called("s: copy b x: poke s 1 + 1 2 * 3 reduce [x s]")),
    ("poke_past_end", called("s: copy b poke s 3 + 1 0")),
    ("poke_zero", called("s: copy b poke s 1 - 1 0")),
    ("poke_negative", called("s: next next copy b poke s 0 - 1 5 head s")),
    ("poke_value_overflow", called("s: copy b poke s 1 + 1 2147483647 + 1")),
    ("poke_value_none", called("s: copy b x: none poke s 1 + 1 x + 1")),
    ("poke_float_index", called("s: copy b poke s 0.5 + 1 9 s")),
    ("poke_string", called("s: copy b poke s 1 + 1 #\"z\" s", '"abc"')),
    # The block poked is the code of the loop that runs: its plan sees it.
    ("poke_own_code", called(
        "out: copy [] s: [x: 0 append out x poke s 2 k + 1] repeat k 4 s out", "[]")),
    # The action rebound between calls, and within a loop's turns.
    ("pick_rebound", "\n".join([
        SHOW,
        "f: func [b /local out] [out: copy [] repeat i 2 [append out pick b i + 1] out]",
        "show [f [1 2 3]]",
        "show [f [1 2 3]]",
        "saved: :pick",
        "pick: func [s i] [reduce ['mine i]]",
        "show [f [1 2 3]]",
        "pick: :saved",
        "show [f [4 5 6]]",
    ]) + "\n"),
    ("poke_rebound_in_loop", "\n".join([
        SHOW,
        "saved: :poke",
        "f: func [b /local out] [out: copy [] repeat i 3 [append out poke b i + 0 i * 2 "
        "if i = 2 [poke: func [s i v] ['mine]]] poke: :saved reduce [out b]]",
        "show [f [1 2 3]]",
        "show [f [1 2 3]]",
        "show [f [1 2 3]]",
    ]) + "\n"),
    # Loops left at their first and their last turn, by break, return, throw
    # and an error, then an error later in the same expression.
]

LOOPS = [
    ("repeat", "repeat i 3 [%s]", "i"),
    ("foreach", "foreach i [1 2 3] [%s]", "i"),
    ("forall", "s: [1 2 3] forall s [i: index? s %s]", "i"),
    ("remove_each", "remove-each i [1 2 3] [%s false]", "i"),
    ("loop", "i: 0 loop 3 [i: i + 1 %s]", "i"),
    ("while", "i: 0 while [i < 3] [i: i + 1 %s]", "i"),
    ("until", "i: 0 until [i: i + 1 %s i = 3]", "i"),
    ("forever", "i: 0 forever [i: i + 1 %s if i = 3 [break]]", "i"),
]
EXITS = [
    ("break", "if i = %d [break]"),
    ("return", "if i = %d [return i * 10]"),
    ("throw", "if i = %d [throw i]"),
    ("error", "if i = %d [i / 0]"),
]
# One program a loop: a function for each exit at each turn.
for loop_name, loop, _ in LOOPS:
    lines = [SHOW]
    for exit_name, exit_ in EXITS:
        for turn in (1, 3):
            body = loop % (exit_ % turn)
            name = "%s-%d" % (exit_name, turn)
            lines += [
                "f-%s: func [/local i s] [add catch [%s] none]" % (name, body),
                "g-%s: func [/local i s] [x: catch [%s] x]" % (name, body),
                "show [f-%s]" % name, "show [f-%s]" % name, "show [f-%s]" % name,
                "show [g-%s]" % name, "show [g-%s]" % name,
                "show [add catch [%s] none]" % body,
            ]
    CASES.append((loop_name + "_exits", "\n".join(lines) + "\n"))

# The frameless route: a loop of picks and pokes whose arguments are chains,
# against its twin whose arguments are leaves holding the same numbers.
ROUTE = """
f: func [b /local s j w x] [
    s: 0
    repeat i 3 [
        %s
    ]
    s
]
loop %%d [print f [1 2 3 4 5]]
"""
CHAINS = ROUTE % "x: pick b i + 1 s: s + x poke b i + 1 i * 2 poke b i - 0 7"
LEAVES = ROUTE % "j: i + 1 w: i * 2 x: pick b j s: s + x poke b j w j: i poke b j 7"


def runs(zuv, source):
    """The plans' runs a program counts, and its status."""
    status, errors = plans_run.run_counted(zuv, source)
    line = [t for t in errors if t.startswith("plans: built")]
    return status, int(line[0].rsplit(" ", 1)[1]) if line else -1


def routes(zuv):
    """1 when a call of CHAINS took a frame where its twin LEAVES took none."""
    grown = []
    for source in (CHAINS, LEAVES):
        (s1, r1), (s2, r2) = runs(zuv, source % 4), runs(zuv, source % 9)
        grown.append((s1, s2, r2 - r1))
    if grown[0] != grown[1] or grown[0][0] != 0 or grown[0][2] <= 0:
        print("ROUTE LEFT: (status, status, runs grown) chains %s, leaves %s\n%s"
              % (grown[0], grown[1], CHAINS))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=routes, modes=MODES)
