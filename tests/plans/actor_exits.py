#!/usr/bin/python3
"""An exit a port actor's function leaves by (an error caught by try, a
throw, a break) reaches its target with its own value through every action
a port forwards, in every mode: plans off, on, verified and built at the
first call, and every fast path off.

The actor's function for each action runs `how`, the exit's code; each form
is a function's body, called twice inside try, catch and a one-turn loop
(its plan is built on the second call). An action that wrote its own result
after the actor left (length? its none, poke the value poked) sent try,
catch or the loop that value instead of the error, the thrown value or the
break's.

Usage: actor_exits.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

ACTIONS = ("append insert clear remove take poke change pick length? sort reverse find select "
           "skip at head tail next back put copy trim index? tail? head? swap move open close "
           "read write modify")

FORMS = [
    "append p 1", "insert p 1", "clear p", "remove p", "take p", "poke p 1 2", "change p 2",
    "pick p 1", "length? p", "sort p", "reverse p", "find p 1", "select p 1", "put p 'k 1",
    "copy p", "trim p", "tail? p", "take/last p", "skip p 1", "next p", "swap p p", "move p p",
    "index? p", "head? p", "at p 2", "back p", "head p", "tail p", "append/only p [1]",
    "insert/dup p 1 2", "remove/part p 2", "q: p length? q", "length? p length? p",
    "either 0 < length? p [1] [2]", "close p", "read p", "write p 1",
]

# Each exit's code and the value its target must see.
EXITS = [("error", "1 / 0", "zero-divide"), ("throw", "throw 'thrown", "thrown"),
         ("break", "break/return 'broke", "broke")]

SETUP = """how: none
spec: copy []
foreach a [%s] [
    append spec compose/deep [(to set-word! a) func [port a b c d e f g h] [do how]]
]
register-scheme make system/standard/scheme [name: 'act actor: object spec]
p: make port! act://h
seen: func [r] [either error? :r [r/id] [mold/flat/part :r 40]]
""" % ACTIONS


def source():
    lines = [SETUP]
    for label, code, _ in EXITS:
        lines.append("how: [%s]" % code)
        for i, form in enumerate(FORMS):
            name = "%s%d" % (label, i)
            lines.append("%s: func [/local q] [%s]" % (name, form))
            lines.append("loop 2 [print [{%s} %s seen try [catch [loop 1 [%s]]]]]"
                         % (label, "{" + form + "}", name))
    return "\n".join(lines) + "\n"


def check(zuv):
    """Every line ends with the value its exit carries."""
    out = plans_run.run_source(zuv, "actor_exits", source(), "plans on")[1].decode()
    want = {label: value for label, _, value in EXITS}
    lines = out.splitlines()
    bad = [t for t in lines if t.split(" ", 1)[0] not in want
           or not t.endswith(" " + want[t.split(" ", 1)[0]])]
    if bad or len(lines) != 2 * len(FORMS) * len(EXITS):
        print("LOST: an exit's value did not reach its target:\n" + "\n".join(bad[:20]))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main([("actor_exits", source())], check=check,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
