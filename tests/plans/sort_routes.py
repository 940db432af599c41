#!/usr/bin/python3
"""Sorts ordered by a function give the same bytes with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

The comparator is user code called from the sort: its body is planned and
its comparisons of paths (`a/date = b/date`) are taken with nothing run
when the operands allow. Each seeded program makes records (maps, objects
or blocks read by index) with few distinct keys, so that most comparisons
meet equal keys, and sorts them with a table of comparators: truth values,
integers, floats, none, other values, comparators that raise, throw, break
or return, and one that counts its calls (the count is the sort's own
sequence of comparisons). Every sort runs plain, /stable, /reverse and
both; a stable sort by key is checked in the program itself (equal keys
keep their first order). Plain values of several types are sorted the same
ways, and records of two cells with /skip, with and without /all. A sort
that fails prints its error and then the block, which must be as it was.

The sort calls its comparator by the plain call's way with no general
call's checks once its first call has shown the frame (two arguments and
locals): the general path makes every call the general way. So comparators
of other frames are in the table too (locals a stale frame would show set,
more or fewer arguments, a refinement), comparators that exit, rebind the
function they call or sort again inside (by this very function: its frame
inside its own), and strings, binaries and vectors sorted by a function.
The route check fails when a sort's comparisons stop taking that way.

Each call after the plain way's first is made in the frame the call before
left marked, its arguments and locals stored anew: the comparators with
locals, exits, errors and sorts by the same function within show a kept
frame that was not put back as a fresh one would be, and the route check
fails when a sort of the plain way marks its frame more than once.

Usage: sort_routes.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Comparator bodies over two records A and B; {k} {s} {d} {id} stand for a
# field read (a path).
BODIES = [
    "{A.k} < {B.k}",
    "{A.s} <= {B.s}",
    "{A.k} > {B.k}",
    "{A.k} = {B.k}",
    "either {A.d} = {B.d} [{A.k} < {B.k}] [{A.d} < {B.d}]",
    "{A.k} - {B.k}",
    "({A.k} - {B.k}) * 0.5",
    "if {A.k} < {B.k} [true]",
    "{A.s}",
    "case [{A.s} <> {B.s} [{A.s} < {B.s}] {A.k} <> {B.k} [{A.k} > {B.k}] true [{A.id} < {B.id}]]",
    "if {A.k} = 2 [return {B.k} - {A.k}] {A.d} < {B.d}",
    "calls: calls + 1 {A.s} < {B.s}",
    "{A.k} < {B.s}",
    "if {A.k} = 3 [throw 'out] {A.k} < {B.k}",
    "if {A.k} = 3 [break] {A.k} < {B.k}",
    "cmp-of {A.d} {B.d}",
    # Comparators that are a case: no match (none), integers and other values
    # from the branches, case/all, a nested case, a branch that raises, exits
    # out of a branch, and a branch that changes the block being sorted.
    "case [{A.k} < {B.k} [true] {A.k} > {B.k} [false]]",
    "case [{A.k} <> {B.k} [{A.k} - {B.k}] true [case [{A.s} < {B.s} [-1] {A.s} > {B.s} [1] "
    "true [0]]]]",
    "case/all [true [{A.s} < {B.s}] {A.k} <> {B.k} [{A.k} < {B.k}]]",
    "case [{A.s} <> {B.s} [{A.s}] {A.k} = 1 [none] true [{A.d}]]",
    "case [{A.k} = 3 [{A.k} + \"s\"] true [{A.k} < {B.k}]]",
    "case [{A.k} = 3 [throw 'out] true [{A.k} < {B.k}]]",
    "case [{A.k} = 3 [break] true [{A.k} < {B.k}]]",
    "case [{A.k} = 2 [return {B.k} - {A.k}] true [{A.d} < {B.d}]]",
    "case [{A.k} = 1 [remove sorting {A.k} < {B.k}] true [{A.id} < {B.id}]]",
    "any [{A.k} < {B.k} all [{A.k} = {B.k} {A.id} < {B.id}]]",
    "if {A.k} = 1 [exit] {A.k} < {B.k}",
    # The called function rebound by the comparator itself, mid-sort.
    "if {A.k} = 2 [cmp-of: func [x y] [either x = y [0] [either x > y [-1] [1]]]] "
    "cmp-of {A.d} {B.d}",
    # Another sort inside the comparator, by another function and by this
    # very one (its frame within its own frame).
    "either {A.k} = {B.k} [sort/compare copy [3 1 2] :cmp-lt {A.id} < {B.id}] [{A.k} < {B.k}]",
    "if depth < 2 [depth: depth + 1 inner: sort/compare copy/part sorting 4 :this-cmp depth: depth - 1] "
    "{A.k} < {B.k}",
]
# Comparators whose frame is not two arguments: a local a comparison that
# saw a stale frame would find set, arguments past the two values (none),
# one argument only, and a refinement (the frame of a general call).
SPECS = [
    ("[a b /local t]", "if t [print 'stale] t: {A.k} t < {B.k}"),
    ("[a b /local t u]", "if any [t u] [print 'stale] t: {A.s} u: {B.s} t < u"),
    ("[a b c]", "if c [print 'third] {A.k} < {B.k}"),
    ("[a]", "calls: calls + 1 {A.k} = 2"),
    ("[a b /r]", "if r [print 'refined] {A.k} > {B.k}"),
    ("[a b /r x /local t]", "if any [r x t] [print 'stale] t: 1 {A.s} < {B.s}"),
]
FORMS = ["sort/compare", "sort/stable/compare", "sort/reverse/compare",
         "sort/stable/reverse/compare"]
KINDS = ["map", "object", "block"]
FIELDS = ["k", "s", "d", "id"]
STRINGS = ['"ann"', '"Ann"', '"bob"', '"BOB"', '"cleo"', '"é"', '"É"', '""']
DATES = ["1-Jan-2024", "2-Jan-2024", "1-Feb-2024", "31-Dec-2023", "1-Jan-2024/10:00",
         "1-Jan-2024/10:00+2:00"]
# Plain values of one kind each, and one mix that cannot be ordered.
VALUES = [
    ["3", "1", "2", "1.5", "-1", "0", "2.0", "1"],
    STRINGS,
    ['#"a"', '#"B"', '#"b"', '#"A"', '#"é"'],
    DATES,
    ["$1", "$0.5", "-$2", "$1.00"],
    ["1x2", "2x1", "1x1", "0x5"],
    ["'beta", "'Alpha", "'alpha", "'gamma"],
    ["1", '"a"', "2", '"b"'],
]


def field(kind, rec, name):
    if kind == "block":
        return "%s/%d" % (rec, FIELDS.index(name) + 1)
    return "%s/%s" % (rec, name)


def body(kind, text):
    for rec in ("A", "B"):
        for name in FIELDS:
            text = text.replace("{%s.%s}" % (rec, name), field(kind, rec.lower(), name))
    return text


def record(rng, kind, i):
    k = str(rng.randrange(4))
    s = rng.choice(STRINGS)
    d = rng.choice(DATES)
    if kind == "map":
        # Maps of several layouts: the fields in another order, a case
        # variant stored before the field a path names (the path finds the
        # variant), a removed entry, more entries than a small map is
        # scanned for.
        fields = "'k %s 's %s 'd %s 'id %d" % (k, s, d, i)
        return rng.choice([
            "make map! reduce [%s]" % fields,
            "make map! reduce ['id %d 'd %s 's %s 'k %s]" % (i, d, s, k),
            "make map! reduce ['K 9 %s]" % fields,
            "make map! reduce ['S \"Z\" 'D 1-Jan-2000 %s]" % fields,
            "remove/key make map! reduce ['x 0 %s] 'x" % fields,
            "make map! reduce ['a 1 'b 2 'c 3 'e 4 'f 5 'g 6 'h 7 %s]" % fields,
        ])
    if kind == "object":
        return "make object! [k: %s s: %s d: %s id: %d]" % (k, s, d, i)
    return "reduce [%s %s %s %d]" % (k, s, d, i)


def program(rng):
    kind = rng.choice(KINDS)
    lines = [plans_run.SHOW, "calls: 0",
             # The kind of a sort's result, or its error.
             "kind: func [b] [either error? set/any 'e try b "
             "[print [\"error\" e/id mold e/where mold/flat e/near]] [print mold type? :e]]",
             "cmp-of: func [x y] [either x = y [0] [either x < y [-1] [1]]]",
             "cmp-lt: func [x y] [x < y]",
             "ids: func [b] [r: copy [] foreach x b [append r %s] r]" % field(kind, "x", "id"),
             # A stable sort by key: equal keys keep their ids' order.
             "stable?: func [b up] [\n"
             "    forall b [if not tail? next b [\n"
             "        p: %s q: %s\n"
             "        if any [p <> q and (up <> (p < q)) all [p = q %s > %s]] [return false]\n"
             "    ]]\n"
             "    true\n"
             "]" % (field(kind, "b/1", "k"), field(kind, "b/2", "k"),
                    field(kind, "b/1", "id"), field(kind, "b/2", "id"))]
    for n in (0, 1, 2, rng.randrange(3, 30), rng.randrange(30, 200), rng.randrange(200, 500)):
        lines.append("recs: reduce [%s]" % " ".join(
            "(%s)" % record(rng, kind, i + 1) for i in range(n)))
        # Random comparators and forms, then three stable sorts checked: by a
        # truth value, and by an integer (equal keys answer 0) both ways.
        checked = [(BODIES[0], "sort/stable/compare", "true"),
                   ("{A.k} - {B.k}", "sort/stable/compare", "true"),
                   ("{A.k} - {B.k}", "sort/stable/reverse/compare", "false")]
        shapes = [("[a b]", t) for t in BODIES] + SPECS
        for (spec, text), form, up in [(t, rng.choice(FORMS), None)
                                       for t in rng.sample(shapes, 14)] + \
                [(("[a b]", t), f, up) for t, f, up in checked]:
            fn = "func %s [%s]" % (spec, body(kind, text))
            lines.append("calls: 0 depth: 0 b: copy recs sorting: b")
            call = "%s b this-cmp: %s" % (form, fn)
            if "throw" in text:
                call = "catch [%s]" % call
            elif "break" in text:
                call = "loop 1 [%s]" % call
            lines.append("kind [%s]" % call)
            lines.append("print [calls mold ids b]")
            if up:
                lines.append("print either stable? b %s ['stable] ['unstable]" % up)
    for vals in VALUES:
        vals = [rng.choice(vals) for _ in range(rng.randrange(2, 40))]
        lines.append("vals: reduce [%s]" % " ".join(vals))
        for form in FORMS:
            op = rng.choice(["<", "<=", ">", ">=", "=", "<>"])
            lines.append("show [%s copy vals func [a b] [a %s b]]" % (form, op))
        # Records of two cells: by the first cell, and whole with /all.
        lines.append("show [sort/skip/compare copy vals 2 func [a b] [a < b]]"
                     if len(vals) % 2 == 0 else "show [sort/compare copy vals :cmp-lt]")
        if len(vals) % 2 == 0:
            lines.append("show [sort/skip/all/compare copy vals 2 func [a b] [a/2 < b/2]]")
    # A native as the comparator, which sort refuses.
    lines.append("show [sort/compare copy vals :lesser?]")
    # Strings, binaries and vectors by a function: units one at a time,
    # records of two with /skip, and whole records with /all.
    text = "".join(rng.choice("abcAB12 é") for _ in range(rng.randrange(2, 40)))
    if len(text) % 2:
        text += "z"
    lines.append('text: "%s"' % text)
    lines.append('bin: to binary! "%s"' % text)
    lines.append("vec: make vector! [integer! 16 [%s]]" % " ".join(
        str(rng.randrange(-50, 50)) for _ in range(len(text))))
    for series in ("text", "bin", "vec"):
        for fn in ("func [a b] [a < b]", "func [a b /local t] [if t [print 'stale] t: a t > b]",
                   "func [a b] [if a = b [return 0] either a < b [-1] [1]]",
                   "func [a] [calls: calls + 1 true]"):
            form = rng.choice(FORMS)
            lines.append("show [%s copy %s %s]" % (form, series, fn))
        lines.append("show [sort/skip/compare copy %s 2 func [a b] [a > b]]" % series)
        lines.append("show [sort/skip/all/compare copy %s 2 func [a b] [a/2 < b/2]]" % series)
        lines.append("show [catch [sort/compare copy %s func [a b] [if a = b [throw 'same] "
                     "a < b]]]" % series)
    return "\n".join(lines) + "\n"


# Sorts whose comparator calls must all but the first take the repeated
# call's way (the plans' count "repeated calls"): (comparator, how many
# calls at least of the sort of 64 records, or of the string, at most as
# many as the sort's comparisons). 0: a comparator that only reads and
# compares its arguments' values, which the sort answers from the values
# with no call (the count "comparator key sorts"); the same bodies with a
# word set before them are called.
ROUTE_SHAPES = [
    ("func [a b] [a/k < b/k]", 0),
    ("func [a b] [either a/d = b/d [a/k < b/k] [a/d < b/d]]", 0),
    ("func [a b] [case [a/k <> b/k [a/k < b/k] true [a/id < b/id]]]", 0),
    ("func [a b] [any [a/k < b/k all [a/k = b/k a/id < b/id]]]", 0),
    ("func [a b] [n: 0 a/k < b/k]", 64),
    ("func [a b] [n: 0 either a/d = b/d [a/k < b/k] [a/d < b/d]]", 64),
    ("func [a b] [n: 0 case [a/k <> b/k [a/k < b/k] true [a/id < b/id]]]", 64),
    ("func [a b] [n: 0 any [a/k < b/k all [a/k = b/k a/id < b/id]]]", 64),
    ("func [a b /local t] [t: a/k t < b/k]", 64),
    ("func [a b c] [a/k < b/k]", 64),
    ("func [a b] [if a/k <> b/k [return a/k < b/k] a/id < b/id]", 64),
    ("func [a b] [cmp-lt a/k b/k]", 64),
]
ROUTE = """cmp-lt: func [x y] [x < y]
recs: copy []
repeat i 64 [append recs make map! reduce ['k i * 7 %% 5 'd 1-Jan-2024 + (i %% 3) 'id i]]
sort/compare recs %s
print length? recs
"""


def counted(errors, name):
    line = [t for t in errors if t.startswith("plans: %s " % name)]
    return int(line[0].split()[-1]) if line else 0


def routes(zuv):
    """1 for each sort whose comparisons did not take the repeated call, or
    whose repeated calls after the first did not keep the frame the one
    before left marked; or that made calls where its comparator is read
    as keys."""
    failed = 0
    for fn, least in ROUTE_SHAPES:
        source = ROUTE % fn
        status, errors = plans_run.run_counted(zuv, source)
        calls = counted(errors, "repeated calls")
        kept = counted(errors, "kept comparator frames")
        if least == 0:
            keyed = counted(errors, "comparator key sorts")
            if status != 0 or calls != 0 or keyed != 1:
                print("ROUTE LEFT: %d repeated calls, %d comparator key sorts, status %d\n%s"
                      % (calls, keyed, status, source))
                failed += 1
            continue
        if status != 0 or calls < least or kept != calls - 1:
            print("ROUTE LEFT: %d repeated calls (%d at least), %d of them in a kept frame, "
                  "status %d\n%s" % (calls, least, kept, status, source))
            failed += 1
    return failed


def programs(count, first):
    return [("sort%d" % s, program(random.Random(s))) for s in range(first, first + count)]


def stable_check(cases):
    """The modes agreeing is not enough for the stable sorts: each must have
    kept equal keys in their order."""
    def check(zuv):
        failed = 0
        for name, source in cases:
            status, out, err = plans_run.run_source(zuv, name, source, "plans on")
            text = out.decode("utf-8", "replace")
            if status != 0 or "unstable" in text or text.count("\nstable") != 18:
                failed += 1
                print("UNSTABLE: %s: status %d\n%s%s" % (name, status, text[-2000:],
                                                         err.decode("utf-8", "replace")))
        return failed
    return check


if __name__ == "__main__":
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    cases = programs(count, first)
    stable = stable_check(cases)
    plans_run.main(cases, check=lambda zuv: stable(zuv) + routes(zuv),
                   modes=plans_run.WITH_GENERAL)
