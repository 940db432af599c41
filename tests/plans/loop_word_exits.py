#!/usr/bin/python3
"""A loop whose words are an object's fields calls the object's change
handler as it sets them; an exit the handler leaves by (an error caught by
try, a throw, a break, a continue) reaches its target with its own value,
in every mode: plans off, on, verified and built at the first call, and
every fast path off.

The handler raises at the loop's second value. A break or continue from
it ends the loop that set the word, as a break from the body does. When
foreach, repeat and remove-each set their words outside that check, the
break passed the loop by, to a loop further out whose frame the break had
already unwound: that loop read a cell that was gone (a native's spec where
its value should be), and at the top level the script ended there with
nothing printed and a status of 0.

Usage: loop_word_exits.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = """how: none
seen: func [r [any-type!]] [either error? :r [r/id] [mold/flat/part :r 40]]
o: make object! [x: 0 y: 0 on-change*: func [w old new] [if new = 2 [do how]]]
ws: bind [x] o
w2: bind [x y] o
wx: bind 'x o
"""

# Loops over the object's x (and y), each setting x to 2 at its second turn.
FORMS = [
    "foreach (ws) [1 2 3] [o/x]",
    "foreach (w2) [1 0 2 0] [o/y]",
    "foreach (w2) [0 1 0 2] [o/x]",
    "foreach (w2) make map! [1 1 2 2] [o/x]",
    "foreach (ws) #{010203} [o/x]",
    "foreach (ws) make vector! [1 2 3] [o/x]",
    "repeat (wx) 3 [o/x]",
    "remove-each (ws) [1 2 3] [false]",
    "remove-each (w2) [1 0 2 0] [false]",
    "o/x: [1 2] forall (wx) [o/x: 2]",
    "foreach (ws) [1 2 3] [foreach v [7 8] [v]]",
    "while [o/x < 3] [o/x: o/x + 1]",
]

EXITS = [("error", "1 / 0"), ("throw", "throw 'thrown"), ("break", "break/return 'broke"),
         ("continue", "continue")]
WANT = {"error": "zero-divide", "throw": "thrown"}


def source():
    lines = [SETUP]
    for label, code in EXITS:
        lines.append("how: [%s]" % code)
        for i, form in enumerate(FORMS):
            name = "%s%d" % (label, i)
            lines.append("%s: func [/local v] [o/x: 0 %s]" % (name, form))
            lines.append("loop 2 [print [{%s} {%s} seen try [catch [loop 1 [%s]]]]]"
                         % (label, form, name))
            # The loop at the top level, with nothing around it to take a stray exit.
            lines.append("print [{%s top} seen try [catch [o/x: 0 %s]]]" % (label, form))
    lines.append("print {done}")
    return "\n".join(lines) + "\n"


def check(zuv):
    """Every line of an error or a throw ends with its value, and the
    program ends."""
    out = plans_run.run_source(zuv, "loop_word_exits", source(), "plans on")[1].decode()
    lines = out.splitlines()
    bad = [t for t in lines if t.split(" ", 1)[0] in WANT
           and not t.endswith(" " + WANT[t.split(" ", 1)[0]])]
    if bad or lines[-1:] != ["done"] or len(lines) != 3 * len(FORMS) * len(EXITS) + 1:
        print("LOST: an exit went astray, or the program ended early:\n" + "\n".join(bad[:20])
              + "\n--- last lines\n" + "\n".join(lines[-5:]))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main([("loop_word_exits", source())], check=check,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
