#!/usr/bin/python3
"""Natives and actions whose arguments are leaves and, among them, paths,
two integers' lanes or picks of leaves (READ_ARGUMENTS: read with nothing
run, no frame per argument), and pick and poke whose index or value is a
path (the frameless pick and poke), give the same bytes and status with
plans off, on, verified, built at the first call, and on the general path
(ZUV_NO_FAST_PATHS=1).

The seeded programs call natives of one to three arguments on such
arguments in loops of planned functions, as statements, set-words' values
and operands: paths to block cells, into nested blocks, to object fields,
to map keys, to text (a character), outside the block (none), to a
function a field holds (a call), through an unset or none head; lanes that
overflow, meet a float or text, or divide by zero; picks of blocks, text,
binary, none and a map, at 0 and outside. Between calls the programs clear
or replace the blocks, rebind pick and the natives to functions and back,
and set the word after an argument to an operator (which makes the last
argument an operator's left operand). Each result prints molded, or its
error with its id, where and near.

The route check: a planned loop of such calls makes them by the reading
way (the plans' count of read native calls), and a frameless poke whose
value is a path counts its run as one whose value is a leaf does.

Usage: read_natives.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = """b: [3 6 9 12 15]
g: reduce [copy b [1 [2 3] 4] copy b]
t: reduce [1 none 3 none 5]
s: "hello"
bin: #{0A0B0C}
o: make object! [f: 7 h: "xy" fn: func [] ['called] n: none]
m: make map! [k 2 t "x"]
nb: none
w: 5
big: 2147483647
saved-pick: :pick
saved-append: :append
saved-insert: :insert
"""

# Arguments that read: paths, lanes and picks; leaves besides them. Those
# of ODD raise, call or reach nothing, now and then.
PATHS = ["b/:k", "b/2", "b/:j", "g/:k/:j", "g/2/2", "g/2/:j", "o/f", "o/h", "o/n", "m/k", "m/t",
         "s/:k", "t/:k", "g/1/:k"]
LANES = ["k + 1", "k - 9", "k * 2", "k + j", "k - j", "j * 3"]
PICKS = ["pick b k", "pick b j", "pick t k", "pick s k", "pick bin k", "pick g k",
         "pick s k // 2 + 1", "pick b k * 2 - 1", "pick t j + k"]
LEAVES = ["k", "j", "1", "'q", "\"z\"", "none", "b", "s", "out", "x"]
ODD = ["o/fn", "m/zz", "nb/1", "b/99", "b/:x", "j * big", "k + 1.5", "big + k", "k / 0",
       "k + s", "pick b 0", "pick b 99", "pick nb k", "pick m k", "pick o k", "pick s x",
       "pick b k * big", "pick b k / 0", "pick b (k)", "pick b k + 1.5"]


def argument(r):
    k = r.random()
    if k < 0.06:
        return r.choice(ODD)
    if k < 0.35:
        return r.choice(PATHS)
    if k < 0.55:
        return r.choice(LANES)
    if k < 0.8:
        return r.choice(PICKS)
    return r.choice(LEAVES)


# (native, arguments): first arguments are often the output block.
CALLS = [
    ("append out %s", 1), ("insert out %s", 1), ("append/only out %s", 1), ("not %s", 1),
    ("none? %s", 1), ("length? %s", 1), ("type? %s", 1), ("form %s", 1), ("odd? %s", 1),
    ("max %s %s", 2), ("find b %s", 1), ("select m %s", 1), ("put m 'k %s", 1),
    ("append %s %s", 2), ("index? %s", 1), ("mold %s", 1), ("reduce %s", 1),
    ("poke a %s %s", 2), ("poke a k %s", 1), ("poke a %s 1", 1), ("pick b %s", 1),
    ("pick s %s", 1), ("copy/part s %s", 1), ("at b %s", 1), ("skip b %s", 1),
]

# Places a call stands.
PLACES = ["%s", "x: %s", "append out %s", "if %s [append out 'yes]", "x: (%s)",
          "%s w 1", "append out %s = 3"]

# Changes made between calls (or inside a loop at one turn).
CHANGES = ["clear b", "b: [3 6 9 12 15]", "b: copy [a b]", "append b 18", "t: reduce [none none]",
           "s: \"ab\"", "s: copy \"hello\"", "o/f: 'changed", "nb: [0]", "nb: none",
           "pick: func [a i] ['mine]", "pick: :saved-pick", "w: :+", "w: 5",
           "append: func [a v] ['own]", "append: :saved-append", "insert: :insert",
           "a: copy b", "m: make map! [k 2 t \"x\"]", "g/2: [9]", "o/fn: 4"]


def statement(r):
    name, count = r.choice(CALLS)
    call = name % tuple(argument(r) for _ in range(count))
    return r.choice(PLACES) % call


def source(r):
    lines = [plans_run.SHOW, PRELUDE]
    names = []
    for f in range(r.randint(3, 6)):
        name = "f%d" % f
        names.append(name)
        body = " ".join(statement(r) for _ in range(r.randint(1, 4)))
        change = ""
        if r.random() < 0.3:
            change = "if k = 2 [%s] " % r.choice(CHANGES)
        lines.append("%s: func [j /local k x out a] [out: copy [] x: 0 a: copy b "
                     "repeat k 3 [%s%s] reduce [out x a]]" % (name, change, body))
    for i, name in enumerate(plans_run.call_order(r, names)):
        lines.append("show [%s %d]" % (name, r.choice([1, 2, 3, 0, -1, 5])))
        if r.random() < 0.25:
            lines.append(r.choice(CHANGES))
    lines.append("pick: :saved-pick append: :saved-append w: 5")
    for name in names:
        lines.append("show [%s 2]" % name)
    return "\n".join(lines) + "\n"


# Fixed cases: a stack short of room for the call, a word after an argument
# set to an operator between calls, tracing, pick rebound after the plan.
FIXED = [plans_run.SHOW, PRELUDE, """
f: func [j /local out] [out: copy [] repeat k 3 [append out b/:k w 1 append out pick b k w 2
    append out k + 1 w 3] out]
loop 3 [show [f 1]]
w: :+
loop 2 [show [f 1]]
w: 5
show [f 1]
deep: func [n] [either n = 0 [append copy [] b/1] [deep n - 1]]
show [deep 5000]
r: func [j /local a] [a: copy b repeat k 4 [poke a k b/:k poke a k + 1 g/2/2 poke a j s/:k] a]
loop 3 [show [r 2]]
show [r 9]
events: func [event code offset value ref frame] [
    [call return error]
    print [event either any-function? :value [mold type? :value] [mold/flat :value] mold ref]
]
tr: func [/local out] [out: copy [] repeat k 2 [append out b/:k insert out pick s k] out]
loop 2 [tr]
show [do/trace [tr] :events]
pick: func [a i] ['mine]
show [tr]
pick: :saved-pick
show [tr]
"""]

# Counted routes: f planned by its first calls, each of the two calls more
# makes 5 * 50 calls of read arguments.
ROUTE = """b: [1 2 3 4] s: "abcd" out: copy []
f: func [/local x] [repeat k 50 [k: k % 4 + 1 append out b/:k append out pick b k
    append out k + 1 insert out pick s k insert out pick s k // 3 + 1 clear out]]
loop 3 [f]
"""
ROUTE_MORE = "f\nf\n"
# A poke whose value is a path takes the frameless poke: as many runs
# counted as with a leaf value.
POKE = """b: [1 2 3 4] a: copy b
f: func [] [repeat k 40 [k: k % 4 + 1 poke a k VALUE]]
loop 4 [f]
"""


def runs(zuv, source):
    """The status of source and the plans' count of runs (the frameless pick
    and poke count theirs there)."""
    status, errors = plans_run.run_counted(zuv, source)
    found = [re.search(r"\bruns (\d+)", t) for t in errors if t.startswith("plans: built")]
    return status, int(found[0].group(1)) if found and found[0] else 0


def route(zuv):
    failed = 0
    status, before = plans_run.counted(zuv, ROUTE, "read native calls")
    status_more, after = plans_run.counted(zuv, ROUTE + ROUTE_MORE, "read native calls")
    if status != 0 or status_more != 0 or after - before != 2 * 5 * 50:
        failed += 1
        print("ROUTE: status %d/%d, %d read native calls, not %d\n%s%s"
              % (status, status_more, after - before, 2 * 5 * 50, ROUTE, ROUTE_MORE))
    status, leaf = runs(zuv, POKE.replace("VALUE", "k"))
    status_path, path = runs(zuv, POKE.replace("VALUE", "b/:k"))
    if status != 0 or status_path != 0 or leaf != path or leaf < 160:
        failed += 1
        print("ROUTE: status %d/%d, poke runs %d with a path value, %d with a leaf\n%s"
              % (status, status_path, path, leaf, POKE.replace("VALUE", "b/:k")))
    return failed


def programs(count, first):
    return [("read%d" % s, source(random.Random(s))) for s in range(first, first + count)] + [
        ("read_fixed", "\n".join(FIXED))]


if __name__ == "__main__":
    plans_run.main_seeded(programs, modes=plans_run.WITH_GENERAL + ("plans eager",), count=40,
                          check=route)
