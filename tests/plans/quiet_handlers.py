#!/usr/bin/python3
"""A reactor's field set whose change handler would do nothing skips the
handler's call: every set that must reach the handler still does, in every
mode (plans off, on and verified, every fast path off), byte for byte.

Seeded programs run a loop of sets of reactors' fields, in a function
called several times (its plan is built on the second call) and at the top
level, while other statements of the loop change what the handler would
see: reactions made on the field being set and removed again, the engine's
debug switch turned on and off, a global `select` or `if` of the user's for
a while, a reactor's own `on-change*` replaced, a handler's body grown and
cut back in place, reactions cleared or hidden by `no-react`. Some reactors
hold fields named as the handler's words (`system`, `watched`). Sets come
by set-path, `set in`, a method's set-word, and a path with a paren. A set
that should have run a reaction, printed a debug line, or called the
user's function, and did not, shows as a difference.

The route check: sets of a field no reaction reads, in a function's loop,
call no handler (the plans' report counts "quiet change handlers").

Usage: quiet_handlers.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = """log: copy []
note: func [x] [append log x]
R: reactor [a: 0 b: 0 c: 0]
Q: make R [d: 0]
P: copy R
S: reactor [system: make object! [reactivity: make object! [debug?: false]] c: 0]
W: reactor [watched: make map! [c: true] c: 0 a: 0]
M: reactor [c: 0 a: 0 bump: func [k] [c: k]]
react [R/b: R/a * 2]
react [note reduce ['q Q/a]]
saved-select: :select
saved-if: :if
saved-handler: :P/on-change*
grown: body-of :Q/on-change*
rx: none
field: 'c
step: func [code] [either error? set/any 'e try code [note reduce ['error e/id]] [:e]]
show: does [
    print mold/flat reduce [R/a R/b R/c Q/a Q/c P/c S/c W/c M/c log]
    clear log
]
"""

# What a turn of the loop does, k its counter; the sets first, then the
# statements that change what the handler would see.
SETS = [
    "R/c: k",
    "R/a: k",
    "Q/c: k",
    "Q/d: k",
    "P/c: k",
    "S/c: k",
    "W/c: k",
    "W/a: k",
    "M/c: k",
    "M/bump k",
    "set in R 'c k",
    "R/(field): k",
    "R/c: R/c + 1",
]
CHANGES = [
    ("set 'rx react/later [note reduce ['c R/c]]", "react/unlink rx 'all"),
    ("react/later [note reduce ['m M/c]]", "clear-reactions"),
    ("system/reactivity/debug?: true", "system/reactivity/debug?: false"),
    ("S/system/reactivity/debug?: true", "S/system/reactivity/debug?: false"),
    ("set 'select func [s v] [note 'select saved-select s v]", "set 'select :saved-select"),
    ("set 'if func [c b] [note 'if saved-if :c b]", "set 'if :saved-if"),
    ("P/on-change*: func [w o n] [note reduce ['own w]]", "P/on-change*: :saved-handler"),
    ("append grown [note 'grown]", "clear at grown 9"),
    ("put W/watched 'a true", "W/watched: make map! []"),
    ("no-react [R/c: k R/a: k]", "no-react [Q/c: k]"),
    ("set 'field 'a", "set 'field 'c"),
]


def program(seed):
    rng = random.Random(seed)
    body = [rng.choice(SETS) for _ in range(rng.randint(2, 4))]
    for on, off in rng.sample(CHANGES, rng.randint(1, 3)):
        body += ["if k = 2 [%s]" % on, "if k = 3 [%s]" % off]
    rng.shuffle(body)
    loop = "repeat k 4 [step [%s]]" % " ".join(body)
    text = SETUP
    # set, not set-words, in the changes: the function's set-words are its own.
    text += "run: function [] [%s show]\n" % loop
    calls = ["run"] * rng.randint(3, 5)
    calls.insert(rng.randrange(len(calls)), "%s show" % loop)
    return text + "\n".join(calls) + "\n"


def programs(count, first):
    return [("quiet_%d" % seed, program(seed)) for seed in range(first, first + count)]


ROUTE = SETUP + """react [note R/a]
f: function [n] [repeat k n [R/c: k]]
f 50 f 50
"""


def route_check(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "quiet change handlers", 100)


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=40, check=route_check)
