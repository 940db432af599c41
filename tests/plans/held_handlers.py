#!/usr/bin/python3
"""An object with change handlers, reached through a map, a block, a hash,
a nested block or an object's field, or made from a prototype (with an empty
spec, new fields, copy, copy/deep, construct/with), hears the same writes in
every mode: plans off, on and verified, and every fast path off.
handler_routes.py writes through a holder object; here the path's head is a
container of another kind, or a key, an index or a get-word picks the
object. Each write is the body of a function called three times (its plan
is built on the second call) and of a loop.

Usage: held_handlers.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = """show: func [code] [either error? set/any 'err try code [print ["error" err/id mold/flat err/near]] [print ["=" mold/flat :err]]]
proto: make object! [
    x: 1 s: copy [1 2 3] t: copy "abc" p: 1x2
    on-change*: func [w o n] [print ["change" w mold/flat :o mold/flat :n]]
    on-deep-change*: func [o w t a n i p] [print ["deep" w a mold/flat :n i p]]
]
"""

# Each form starts from a fresh o, made from proto with an empty spec.
FORMS = [
    "m: make map! reduce ['k o] m/k/x: 9",
    "m: make map! reduce ['k o] m/k/s/1: 9",
    "m: make map! reduce ['k o] append m/k/s 9",
    "m: make map! reduce ['k o] m/k/p/x: 9",
    'm: make map! reduce ["k" o] m/("k")/x: 9',
    "m: make map! reduce ['k o] m/k/x: m/k/x + 1",
    "m: make map! [k: 1] m/k: o m/k/x: 9",
    "m: make map! reduce ['k make o []] m/k/x: 9",
    "b: reduce [o] b/1/x: 9",
    "b: reduce [o] b/1/s/2: 9",
    "b: reduce [o] b/1/p/y: 9",
    "b: reduce ['k o] b/k/x: 9",
    'b: reduce [\'k o] b/k/t/1: #"z"',
    "b: reduce [o] i: 1 b/:i/x: 9",
    "b: reduce [reduce [o]] b/1/1/x: 9",
    "b: reduce [o] set in b/1 'x 9",
    "b: reduce [o] b/1/x: 'a b/1/x: 'a",
    "h: make hash! reduce ['k o] h/k/x: 9",
    "n: make object! [in: none] n/in: o n/in/x: 9",
    "o2: make o [] o2/x: 9",
    "o2: make o [y: 2] o2/x: 9 o2/y: 3",
    "o2: copy o o2/x: 9 append o2/s 4",
    "o2: copy/deep o o2/x: 9 append o2/s 4",
    "o2: construct/with [x: 5] o o2/x: 9",
    "o2: make o [] b: reduce [o2] b/1/x: 9",
]


def source(i, form):
    name = "f%d" % i
    return "\n".join([
        "print [%s]" % ("{" + form.replace("{", "^{").replace("}", "^}") + "}"),
        "%s: func [/local m b i h n o2] [%s]" % (name, form),
        "loop 3 [o: make proto [] show [%s] print mold/flat o]" % name,
        "g%s: func [/local m b i h n o2] [loop 3 [%s]]" % (name, form),
        "o: make proto [] show [g%s] print mold/flat o" % name,
    ])


CASES = [("held_%d" % i, SETUP + source(i, form) + "\n") for i, form in enumerate(FORMS)]

if __name__ == "__main__":
    plans_run.main(CASES, modes=plans_run.WITH_GENERAL)
