#!/usr/bin/python3
"""Sorts by a comparator function read as keys give the same bytes with
plans off, on, verified and on the general path (ZUV_NO_FAST_PATHS=1).

A comparator whose body only reads values from its two arguments and
compares them is not called: each record's values are read once and the
sort makes the comparator's comparisons on them, in the sequence its calls
would make them. Each seeded program makes records (maps, objects, blocks
read by index) whose fields take few values, so that ties are common and
an unstable sort shows any change in the sequence of comparisons, and
sorts them by comparators drawn from a grammar: comparisons of fields
(either argument on either side, in parens or not), either, case, any,
all, not, and, or, differences, length? of texts (and of integers, which
it refuses), literals and words of plain values. Some
records lack a field, hold none or a value of another type (the
comparisons then raise or cannot be made inline, and the sort calls the
function from the start); some comparators are impure (they count, print,
rebind a word they read, or change the block), call a function, or have
locals or another frame: those are always called. Plain, /stable,
/reverse, /part, /skip with and without /all; each sort prints the
records' ids in order, or its error.

The route check fails when the sorts that should take the key way stop
taking it.

Usage: comparator_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

FIELDS = ["k", "s", "d", "f", "id"]
STRINGS = ['"ann"', '"Ann"', '"bob"', '"BOB"', '"é"', '"É"', '""']
DATES = ["1-Jan-2024", "2-Jan-2024", "1-Jan-2024/10:00", "1-Jan-2024/10:00+2:00"]
FLOATS = ["1.5", "-0.0", "0.0", "2.0", "1.5"]
OPS = ["<", ">", "<=", ">=", "=", "<>", "==", "=?"]
# Values that make a field's comparisons fail or need the call now and
# then: none, another type, a block.
ODD = ["none", '"x"', "1", "[1]", "1-Jan-2024", "#\"a\""]


def value(rng, name, i, odd):
    if odd and rng.random() < 0.02:
        return rng.choice(ODD)
    if name == "k":
        return str(rng.randrange(4))
    if name == "s":
        return rng.choice(STRINGS)
    if name == "d":
        return rng.choice(DATES)
    if name == "f":
        return rng.choice(FLOATS)
    return str(i)


def record(rng, kind, i, odd):
    vals = [value(rng, name, i, odd) for name in FIELDS]
    if kind == "block":
        return "reduce [%s]" % " ".join(vals)
    if kind == "object":
        return "make object! [%s]" % " ".join(
            "%s: %s" % (n, v) for n, v in zip(FIELDS, vals))
    pairs = ["'%s %s" % (n, v) for n, v in zip(FIELDS, vals)]
    if odd and rng.random() < 0.02:
        pairs.pop(rng.randrange(len(pairs) - 1))  # a field missing: none
    return "make map! reduce [%s]" % " ".join(pairs)


def read(kind, rec, name):
    if kind == "block":
        return "%s/%d" % (rec, FIELDS.index(name) + 1)
    return "%s/%s" % (rec, name)


def compare(rng, kind, names):
    """A comparison of one field of both records, either way round."""
    name = rng.choice(names)
    x, y = ("a", "b") if rng.random() < 0.7 else ("b", "a")
    left, right = read(kind, x, name), read(kind, y, name)
    if rng.random() < 0.2:
        left, right = "(%s)" % left, "(%s)" % right
    if rng.random() < 0.1:
        return "%s %s %s" % (left, rng.choice(OPS), rng.choice(["2", "1.5", "limit", "true"]))
    return "%s %s %s" % (left, rng.choice(OPS), right)


def expression(rng, kind, names, depth):
    if depth <= 0:
        return compare(rng, kind, names)
    c = lambda: compare(rng, kind, names)  # noqa: E731
    e = lambda: expression(rng, kind, names, depth - 1)  # noqa: E731
    form = rng.randrange(11)
    if form == 0:
        return "either %s [%s] [%s]" % (c(), e(), e())
    if form == 1:
        name = rng.choice(names)
        return "either %s = %s [%s] [%s]" % (read(kind, "a", name), read(kind, "b", name), e(),
                                             c())
    if form == 2:
        return "case [%s [%s] %s [%s] true [%s]]" % (c(), e(), c(), e(), e())
    if form == 3:
        return "case [%s [%s]]" % (c(), e())
    if form == 4:
        return "any [%s all [%s %s]]" % (c(), c(), e())
    if form == 5:
        return "(%s) %s (%s)" % (c(), rng.choice(["and", "or", "xor"]), e())
    if form == 6:
        return "not %s" % c()
    if form == 8:
        name = rng.choice(["s", "k"])
        x, y = ("a", "b") if rng.random() < 0.7 else ("b", "a")
        return "(length? %s) %s (length? %s)" % (read(kind, x, name), rng.choice(OPS),
                                                read(kind, y, name))
    if form == 7:
        name = rng.choice(["k", "id", "f"])
        return "%s - %s" % (read(kind, "b", name), read(kind, "a", name))
    return c()


# Comparators that must be called (impure, a call, another frame) or whose
# arguments' types refuse some records (the first call's error).
CALLED = [
    ("[a b]", "calls: calls + 1 {E}"),
    ("[a b]", "limit: limit + 1 {E}"),
    ("[a b]", "if calls > 40 [clear sorting] calls: calls + 1 {E}"),
    ("[a b]", "lt {K} {L}"),
    ("[a b /local t]", "t: {K} t < {L}"),
    ("[a b c]", "{E}"),
    ("[a [object! map! block!] b]", "{E}"),
    ("[a [object! map! block!] b [object! map! block! none!]]", "{E}"),
    ("[a [map!] b [block! map!]]", "{E}"),
    ("[a b]", "return {E}"),
]
FORMS = ["sort/compare", "sort/stable/compare", "sort/reverse/compare",
         "sort/stable/reverse/compare"]


def program(rng):
    kind = rng.choice(["map", "object", "block"])
    lines = [plans_run.SHOW, "calls: 0 limit: 1",
             "lt: func [x y] [x < y]",
             "ids: func [b] [collect [foreach r b [keep either any [map? r object? r block? r] "
             "[%s] [r]]]]" % read(kind, "r", "id")]
    for n in (2, rng.randrange(3, 12), rng.randrange(12, 60), rng.randrange(60, 160)):
        odd = rng.random() < 0.4
        lines.append("recs: reduce [%s]" % " ".join(
            "(%s)" % record(rng, kind, i + 1, odd) for i in range(n)))
        for _ in range(8):
            names = rng.sample(FIELDS, rng.randrange(1, 4))
            body = expression(rng, kind, names, rng.randrange(0, 3))
            spec = "[a b]"
            if rng.random() < 0.2:
                spec, text = rng.choice(CALLED)
                name = rng.choice(names)
                body = text.replace("{E}", body).replace(
                    "{K}", read(kind, "a", name)).replace("{L}", read(kind, "b", name))
            form = rng.choice(FORMS)
            target = "b"
            if rng.random() < 0.2:
                form = form.replace("sort/", "sort/part/")
                target = "b %d" % rng.randrange(0, n + 1)
            lines.append("calls: 0 limit: 1 b: copy recs sorting: b")
            lines.append("show [%s %s func %s [%s] ids b]" % (form, target, spec, body))
        # Records of two cells, by the first one or whole.
        lines.append("pairs: collect [foreach r recs [keep %s keep r]]" % read(kind, "r", "k"))
        lines.append("show [ids extract next sort/skip/compare copy pairs 2 "
                     "func [a b] [a > b] 2]")
        lines.append("show [ids extract next sort/skip/all/compare copy pairs 2 "
                     "func [a b] [a/1 > b/1] 2]")
    # Plain values, the argument words themselves compared.
    vals = [rng.choice(["3", "1", "2", "1.5", "-1", "0", "2.0"]) for _ in range(30)]
    lines.append("vals: [%s]" % " ".join(vals))
    for op in OPS:
        lines.append("show [sort/compare copy vals func [a b] [a %s b]]" % op)
    lines.append("show [sort/compare copy vals func [x y] [y - x]]")
    lines.append("show [sort/compare copy [\"b\" \"A\" \"a\" \"B\"] func [a b] [a < b]]")
    lines.append("show [sort/compare copy [[2 \"b\"] [1 \"a\"] [2 \"A\"]] func [a b] "
                 "[a/2 < b/2]]")
    return "\n".join(lines) + "\n"


def programs(count, first):
    return [("keys%d" % s, program(random.Random(s))) for s in range(first, first + count)]


# Each takes the key way once; the last two are called.
ROUTE = """recs: collect [repeat i 40 [keep make map! reduce ['k i // 3 's pick ["b" "a"] i // 2 + 1 'id i]]]
sort/compare recs func [a b] [either a/k = b/k [a/s < b/s] [a/k > b/k]]
sort/compare/stable recs func [p q] [case [p/s <> q/s [p/s < q/s] true [q/id < p/id]]]
sort/compare/reverse recs func [a b] [any [a/k < b/k all [a/k = b/k not a/id > b/id]]]
sort/compare [3 1 2] func [a b] [a > b]
sort/compare [[1 2] [0 3]] func [a b] [(a/2) < (b/2)]
n: 0 sort/compare recs func [a b] [n: n + 1 a/k < b/k]
print error? try [sort/compare recs func [a b] [a/k < b/zz]]
"""


def route(zuv):
    status, errors = plans_run.run_counted(zuv, ROUTE)
    line = [t for t in errors if t.startswith("plans: comparator key sorts ")]
    found = int(line[0].split()[-1]) if line else 0
    if status != 0 or found != 5:
        print("ROUTE LEFT: %d comparator key sorts, not 5; status %d\n%s"
              % (found, status, ROUTE))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=16, check=route)
