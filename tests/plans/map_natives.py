#!/usr/bin/python3
"""select, find and put on maps, called from planned code with leaf
arguments, give the same bytes whichever way they run: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS=1), where each call is
the action's own.

Seeded random programs build maps of keys of every kind (words, set-words,
lit-words and get-words spelled alike and in other cases, text in several
cases and kinds, chars, integers beside floats of the same value, blocks
and none that no map takes, none as a value) and run functions whose
statements select, find and put keys held by the function's own words, by
globals and as literals, with and without /case and /same, remove keys
(leaving removed entries for case variants to follow), read and set keys
through paths, change the map in foreach over it, copy it, and reach a map
held by an object with a change handler. Each result prints molded, an
error with its id, where and near.

The route check: a planned loop of such calls on word, text and integer
keys makes them with no frame (the plans' count of quiet map calls), a
text key's find among them (its key handed out as a fresh copy), and a new
key's put and a refined call do not.

Usage: map_natives.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Keys a map takes, as Zuv expressions (each one value).
KEYS = [
    "'alpha", "'Alpha", "'ALPHA", "first [alpha:]", "first ['alpha]", "first [:alpha]",
    "'beta", "first [Beta:]", "'gamma", "'none", "'true",
    "\"alpha\"", "\"Alpha\"", "\"ALPHA\"", "\"beta\"", "\"straße\"", "\"STRASSE\"",
    "\"Straße\"", "\"\"", "next \"xalpha\"", "%alpha", "<alpha>", "to email! \"a@b\"",
    "#\"a\"", "#\"A\"", "1", "1.0", "2", "-1", "0", "100000", "2.5", "1x2", "#alpha",
    "$1.00", "10%",
]
# Values that no map takes as a key.
BAD_KEYS = ["[a b]", "none", "make object! [a: 1]", "func [] [1]"]
VALUES = ["1", "none", "'w", "\"text\"", "[1 2]", "2.5", "#[q: 1]", "'alpha", "true"]

PRELUDE = plans_run.SHOW + """
KS: reduce [%s]
BS: reduce [%s]
VS: reduce [%s]
M: make map! []
repeat i 12 [put M pick KS random/only [1 7 11 12 14 23 25 26 27] i]
MI: make map! []
repeat i 30 [put MI i * 3 i]
put MI 1.0 'float-one
O: make object! [
    mp: make map! [a: 1 "b" 2 3 three]
    on-change*: func [w old new] [print ["changed" mold w]]
]
""" % (" ".join(KEYS), " ".join(BAD_KEYS), " ".join(VALUES))


def statement(rng):
    i = rng.randrange(1, len(KEYS) + 1)
    j = rng.randrange(1, len(VALUES) + 1)
    lit = rng.choice(KEYS)
    n = rng.randrange(1, 100)
    # A literal key read as it stands is a leaf only where it is one value.
    simple = lit if " " not in lit and not lit.startswith("first") else "'alpha"
    return rng.choice([
        # Keys held by the function's own words.
        "k: pick KS %d r: select m k print [\"select\" mold :r]" % i,
        "k: pick KS %d r: find m k print [\"find\" mold :r]" % i,
        # A found text key goes out as a copy: changing it leaves the map's key.
        "k: pick KS %d r: find m k if any-string? :r [append r \"!\" insert r \"<\"] "
        "print [\"find-copy\" mold :r mold/flat m]" % i,
        "k: pick KS %d loop 3 [r: find m k] q: find m k print [\"find-same\" same? :r :q "
        "equal? :r :q]" % i,
        "k: pick KS %d v: pick VS %d r: put m k :v print [\"put\" mold :r]" % (i, j),
        "k: pick KS %d v: %d loop 3 [r: put m k v r: select m k] print [\"loop\" mold :r]"
        % (i, n),
        # Keys held by globals and given as literals.
        "GK: pick KS %d r: select m GK print [\"global\" mold :r]" % i,
        "r: select m %s print [\"lit\" mold :r]" % simple,
        "r: find m %s print [\"lit-find\" mold :r]" % simple,
        "r: put m %s %d print [\"lit-put\" mold :r]" % (simple, n),
        # Integers beside floats of the same value.
        "r: select MI %d print [\"int\" mold :r] put MI %d %d" % (n, n, n + 1),
        "r: select MI 1 q: find MI 1.0 print [\"one\" mold :r mold :q]",
        # Refinements, removed entries, paths, bad keys.
        "k: pick KS %d show [select/case m k] show [find/case m k] show [put/case m k %d]"
        % (i, n),
        "k: pick KS %d show [select/same m k] show [find/same m k]" % i,
        "k: pick KS %d show [remove/key m k] r: select m k print [\"removed\" mold :r]" % i,
        "k: pick KS %d show [remove/key m k] show [put m k %d] r: find m k print [\"back\" mold :r]"
        % (i, n),
        "k: pick KS %d show [m/:k] show [m/:k: %d]" % (i, n),
        "b: pick BS %d show [select m b] show [find m b] show [put m b 1]"
        % rng.randrange(1, len(BAD_KEYS) + 1),
        # Changes while a loop walks the map.
        "foreach [kk vv] m [if integer? :vv [put m kk vv + 1]] show [length? m]",
        "foreach [kk vv] m [if word? :kk [remove/key m kk]] show [length? m]",
        "n: 0 foreach [kk vv] copy m [n: n + 1 put m n n] show [keys-of m]",
        "show [values-of m] show [length? m] show [mold/flat copy m]",
        # A map held by an object with a change handler.
        "mm: O/mp k: pick KS %d r: put mm k %d r: select mm k print [\"held\" mold :r mold/flat mm]"
        % (i, n),
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "",
                                   "print mold/flat M\nprint mold/flat MI\nprint mold/flat O/mp")


def programs(count, first):
    return [("seed%d" % s, program(s)) for s in range(first, first + count)]


ROUTES = """m: make map! [a: 1 b: 2] t: make map! [] put t "k1" 1 mi: make map! [] put mi 5 6
f: function [m t mi] [k: "K1" w: 'B i: 5 repeat n 50 [x: select m 'a y: find m w put m w n z: select t k put t k n q: select mi i put mi i n r: find t k]]
f m t mi f m t mi f m t mi
"""

# A text key's find alone, so that its count shows apart from the others'.
TEXT_FIND = """t: make map! [] put t "k1" 1 put t %k2 2
f: function [t] [k: "K1" j: %K2 repeat n 50 [r: find t k s: find t j]]
f t f t f t
"""

# Calls the quiet way leaves to the action: a new key, a refined call, a
# text key whose entry was removed (a live case variant may follow it).
LEFT = """t: make map! [] put t "k1" 1 put/case t "K1" 2 remove/key t "k1"
f: function [t] [m: make map! [a: 1] k: "K1" repeat n 50 [x: find t k put m n n x: select/case m 'a]]
f t f t f t
"""


def route_check(zuv):
    # The calls of the second and third runs are planned: eight of them, 50 turns.
    failed = plans_run.counted_at_least(zuv, ROUTES, "quiet map calls", 2 * 50 * 8)
    failed += plans_run.counted_at_least(zuv, TEXT_FIND, "quiet map calls", 2 * 50 * 2)
    failed += plans_run.counted_under(zuv, LEFT, "quiet map calls", 1)
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=40, check=route_check)
