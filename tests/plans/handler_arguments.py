#!/usr/bin/python3
"""Every route that stores into an object with handlers gives them a word!
of the object and the same arguments, and the system's own handlers keep
the state they guard in step, with plans off, on, verified and built at the
first call, and on the general path.

Seeded random programs store, by every route a program has (set-paths,
set on a word or a path, set-words of a block bound to the object, set with
a block of set-words or get-words, a method's set-words, loops given the
object's words, extend), into a user's object whose handlers print the
type of every argument, and into the system's guarded objects: the float
settings (the runtime keeps a flag of its own), the callback switches (a
mask of the six), the currency list (only one new code at a time) and the
options' path (a file only). Each run of steps is the body of a function
and of a holder object's method, each called three times (the plan is
built on the second call). After each step the program checks what the
handlers keep and prints OUT OF STEP, and a handler given anything but a
word! prints NOT A WORD: no run may print either, and every mode must print
the same bytes.

Usage: handler_arguments.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + r"""
kinds: func [args] [collect [foreach a args [keep type? :a]]]
proto: make object! [
    a: 1 s: copy [1 2]
    bump: func [v] [a: v s: copy [9]]
    on-change*: func [w old new] [
        unless word? :w [print ["  NOT A WORD" mold :w]]
        if :new = 99 [cause-error 'user 'message ["refused"]]
        print ["  change" mold :w mold/flat/part :old 20 mold/flat/part :new 20 mold kinds reduce [:w :old :new]]
    ]
    on-deep-change*: func [owner w target action new index part] [
        unless word? :w [print ["  NOT A WORD" mold :w]]
        print ["  deep" mold :w action mold/flat/part :new 20 index part]
    ]
]
here: what-dir
codes: copy system/locale/currencies/list
kept: func [/local cb bits list] [
    if (not not system/options/float/pretty?) <> ("0.0" = form 1e-17) [print "  OUT OF STEP: pretty?"]
    cb: system/state/callbacks
    bits: 0
    repeat i 6 [if pick values-of cb i [bits: bits or shift-left 1 i - 1]]
    if bits <> (cb/bits and 63) [print ["  OUT OF STEP: callbacks" cb/bits bits]]
    list: system/locale/currencies/list
    if any [
        (length? list) <> length? unique list
        not equal? codes copy/part list length? codes
        (length? list) > (1 + length? codes)
    ] [print ["  OUT OF STEP: currencies" mold/flat skip list 168]]
    codes: copy list
    if here <> what-dir [print ["  OUT OF STEP: folder" what-dir] change-dir here]
]
"""

MAKERS = ["make proto []", "make proto [a: 2]", "copy proto", "copy/deep proto",
          "construct/with [a: 3] proto", "make make proto [] []"]

# V is a value; W one the user's handler may refuse (99).
STEPS = [
    "o/a: W", "set in o 'a W", "set 'o/a W", "do bind [a: W] o", "do bind [set 'a W] o",
    "set bind [a] o [W]", "set bind [a:] o [W]", "set bind [:a] o [W]", "set bind [a s] o [W [1]]",
    "o/bump W", "foreach (bind [a] o) [1 W] []", "repeat (bind 'a o) 2 []", "do bind [a: a + V] o",
    "do bind [s: copy [V]] o append o/s V", "do bind [append s V] o", "extend o [a: W]",
"do bind [set [a] [W]] o",
    "system/options/float/pretty?: L", "do bind [pretty?: L] system/options/float",
    "set in system/options/float 'pretty? L", "set bind [pretty?:] system/options/float [L]",
    "set 'system/options/float/pretty? L", "fl: system/options/float fl/pretty?: L",
    "foreach (bind [pretty?] system/options/float) [L] []",
    "system/state/callbacks/C: L", "do bind [C: L] system/state/callbacks",
    "set bind [C:] system/state/callbacks [L]", "set in system/state/callbacks 'C L",
    "foreach (bind [C] system/state/callbacks) [true L] []",
    "append/dup system/locale/currencies/list 'Q 2", "append system/locale/currencies/list 'Q",
    "insert/dup tail system/locale/currencies/list 'Q 2", "do bind [append/dup list 'Q 2] system/locale/currencies",
    "system/locale/currencies/list/1: 'Q", "do bind [list: []] system/locale/currencies",
    "system/options/path: 5", "do bind [path: 5] system/options", "set in system/options 'path 'x",
    "set bind [path:] system/options [5]",
]

VALUES = ["1", "2", "7", "-1", "0"]
CALLBACKS = ["lexer?", "parse?", "sort?", "change?", "deep?", "port?"]


def step(rng, codes):
    s = rng.choice(STEPS)
    s = s.replace("W", rng.choice(["99", "5", "6"])).replace("V", rng.choice(VALUES))
    s = s.replace("L", rng.choice(["true", "false"])).replace("C", rng.choice(CALLBACKS))
    return s.replace("'Q", "'Q%s" % next(codes))


def program(rng):
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    codes = iter(a + b for a in letters for b in letters)
    lines = [SETUP]
    for part in range(rng.randrange(2, 4)):
        maker = rng.choice(MAKERS)
        steps = [step(rng, codes) for _ in range(rng.randrange(3, 8))]
        body = " ".join("show [%s] kept" % s for s in steps)
        locals_ = "/local fl"
        lines.append("print {part %d: %s}" % (part, maker))
        lines.append("f%d: func [%s] [%s]" % (part, locals_, body))
        lines.append("loop 3 [o: %s f%d print mold/flat o]" % (maker, part))
        lines.append("h%d: make object! [run: func [o %s] [%s]]" % (part, locals_, body))
        lines.append("loop 3 [o: %s h%d/run o print mold/flat o]" % (maker, part))
    lines.append("print {done}")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("handler_arguments_%d" % seed, program(random.Random(seed)))
            for seed in range(first, first + count)]


def kept(count, first):
    """The check every mode shares: each program runs to its end, and no
    handler was given a set-word nor left its state out of step."""
    def check(zuv):
        failed = 0
        for name, source in programs(count, first):
            out = plans_run.run_source(zuv, name, source, "plans on")[1].decode("utf-8", "replace")
            if not out.endswith("done\n") or "NOT A WORD" in out or "OUT OF STEP" in out:
                failed += 1
                print("FAILED: %s\n--- output\n%s\n--- source\n%s" % (name, out[-3000:], source))
        return failed
    return check


if __name__ == "__main__":
    COUNT = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    FIRST = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    plans_run.main_seeded(programs, modes=plans_run.WITH_GENERAL + ("plans eager",), count=30,
                          check=kept(COUNT, FIRST))
