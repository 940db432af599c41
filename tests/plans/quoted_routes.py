#!/usr/bin/python3
"""Calls of the natives that take their first argument quoted (foreach,
forall, repeat, remove-each) give the same output and status with plans off,
on, verified, built at the first call, and on the general path.

A planned function runs such a call from its nodes: the quoted cell pushed as
it stands, the other arguments run from theirs, each checked as the
interpreter checks it. The table's programs cover the quoted cell in its
forms (a word, a block of words, a paren, a get-word, another type), the
arguments checked (a series of a type the native refuses, a missing one),
loops that break, continue, return and raise, statements after the loop in
the same block, and a loop whose own block is written while its arguments
run (the rest taken from the cells as they are then).

A route check runs such calls in planned functions with the plans' counters
and dump on: each call must carry QUOTED_ARGS and none may fall back.

Usage: quoted_routes.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW
MODES = plans_run.WITH_GENERAL + ("plans eager",)


def called(body, args="[1 2 3]", locals_="/local out v w k i s n"):
    """A function f of one argument b whose body is body, shown three times (its plan
    is built at the second call)."""
    return "\n".join([
        SHOW,
        "f: func [b %s] [%s]" % (locals_, body),
        "show [f %s]" % args,
        "show [f %s]" % args,
        "show [f %s]" % args,
    ]) + "\n"


CASES = [
    # The quoted word, then statements after the loop in the same block.
    ("foreach_word", called("out: copy [] foreach v b [append out v * 2] append out 'end out")),
    ("foreach_words", called("out: copy [] foreach [k v] b [append out k + v] out",
                             "[1 2 3 4 5 6]")),
    ("foreach_map", called("out: copy [] foreach [k v] b [append out k append out v] out",
                           "make map! [a 1 b 2]")),
    ("repeat_word", called("n: 0 repeat i length? b [n: n + (i * pick b i)] n + 1")),
    ("repeat_float", called("n: 0 repeat i 2.5 [n: n + i] n")),
    ("forall_word", called("s: copy b forall s [s/1: s/1 * 10] s")),
    ("remove_each", called("s: copy b remove-each v s [odd? v] s")),
    # The quoted cell in the forms the call evaluates, or refuses.
    ("quoted_paren", called("out: copy [] foreach (to word! \"v\") b [append out 1] out")),
    ("quoted_get_word", called("w: 'v out: copy [] foreach :w b [append out 1] out")),
    ("quoted_integer", called("foreach 5 b [1]")),
    ("quoted_string", called("repeat \"i\" 3 [1]")),
    ("quoted_lit_word", called("repeat 'i 2 [1]")),
    ("quoted_set_word", called("n: 0 repeat i: 2 [n: n + 1] n")),
    # The other arguments checked, or missing.
    ("series_refused", called("foreach v 12 [v]")),
    ("count_refused", called("repeat i \"x\" [i]")),
    ("body_refused", called("foreach v b 7")),
    ("body_missing", called("n: 0 foreach v b")),
    ("series_none", called("foreach v b [v]", "none")),
    # Exits and errors from the body and the arguments.
    ("body_breaks", called("n: 0 foreach v b [if v = 2 [break] n: n + v] n")),
    ("body_continues", called("n: 0 repeat i 4 [if odd? i [continue] n: n + i] n")),
    ("body_returns", called("foreach v b [if v = 2 [return v * 100]] 'none-found")),
    ("body_raises", called("foreach v b [v / 0]")),
    ("argument_raises", called("foreach v (1 / 0) [v]")),
    ("argument_breaks", called("n: 0 loop 2 [n: n + 1 foreach v (break) [v]] n")),
    ("argument_returns", called("foreach v (return 'early) [v] 'late")),
    # An operator after the call.
    ("operator_after", called("(foreach v b [v]) + 1")),
    ("operator_after_bare", called("n: foreach v b [v] + 1 n")),
    # Nested loops, the inner one's word the outer one's.
    ("nested", called("n: 0 foreach v b [repeat i v [foreach k b [n: n + (k * i)]]] n")),
    # A block whose call's last argument is written while the argument
    # before it runs: the rest is taken from the cells as they stand then.
    ("written_while_running", "\n".join([
        SHOW,
        "blk: [foreach v (poke blk 4 [prin [v '+]] [1 2]) [prin [v '-]]]",
        "show [loop 3 blk print \"\"]",
        "show [loop 3 blk print \"\"]",
        "show [mold blk]",
    ]) + "\n"),
    # The native rebound between calls: the word's new value is called.
    ("rebound", "\n".join([
        SHOW,
        "f: func [b /local out v] [out: copy [] foreach v b [append out v] out]",
        "show [f [1 2]]",
        "show [f [1 2]]",
        "saved: :foreach",
        "foreach: func ['w s b] [reduce ['mine w s]]",
        "show [f [1 2]]",
        "foreach: :saved",
        "show [f [3 4]]",
    ]) + "\n"),
    # In loops' blocks at top level and in library-like helpers.
    ("top_level_loop", "\n".join([
        SHOW,
        "out: copy []",
        "loop 3 [foreach v [1 2] [append out v] repeat i 2 [append out i * 10]]",
        "show [out]",
    ]) + "\n"),
]

# Planned functions whose quoted calls must all run from their nodes. The
# bodies of foreach, repeat and forall are given in words: written in the
# call, the plan's loop node runs those loops.
ROUTE = """
f: func [b /local out v i s e r a] [
    out: copy []
    e: [append out v] r: [append out i] a: [append out first s]
    foreach v b e
    repeat i 2 r
    s: copy b
    forall s a
    remove-each v s [odd? v]
    append out s
    out
]
loop %d [print mold f [1 2 3]]
"""


def dumped(zuv, source):
    """The lines of ZUV_PLAN_DUMP for a program's plans."""
    return plans_run.run_reporting(zuv, source, "ZUV_PLAN_DUMP")[1]


def routes(zuv):
    """1 when a quoted call of ROUTE was not planned, or fell back: the
    fallbacks (start-up has its own) must not grow with the calls."""
    lines = []
    for calls in (4, 9):
        status, errors = plans_run.run_counted(zuv, ROUTE % calls)
        lines.append((status, [t for t in errors if t.startswith("plans: fallbacks")]))
    quoted = [t for t in dumped(zuv, ROUTE % 2) if "QUOTED_ARGS" in t]
    if lines[0] != lines[1] or lines[0][0] != 0 or len(quoted) < 4:
        print("ROUTE LEFT: %s, %d calls with QUOTED_ARGS\n%s" % (lines, len(quoted), ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, check=routes, modes=MODES)
