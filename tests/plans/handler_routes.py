#!/usr/bin/python3
"""Every way a program writes a field or a series an object owns gives the
same handlers' events, reactions, errors and results in every mode: plans
off, on and verified, every fast path off, and each of those traced.

A table of write forms (set-paths, the series actions on a field's series,
`set`, `put`, `extend`, a method's set-word, writes in loops and nested
blocks) is run over objects of every kind that hears its writes: a plain
object, one with `on-change*` and `on-deep-change*`, objects made from it
by each way of making (an empty spec among them; the object as the spec
of another make, onto a plain object or over the handlers' own; its
molded form made again, and its Zuvbin form loaded), a reactor and a deep
reactor with a reaction on them, and the protected currencies list. Each
form is the body of a function called three times (its plan is built on
the second call) and the body of a loop, so the plans, the fast paths and
the interpreter's own path each meet it. The traced runs run the same
program under `do/trace` with a tracer that only counts: tracing changes
which short ways run, never what a program sees.

A short way that stores a field or changes a series with no event, or
with another owner, or with another error position, shows as a difference.

Usage: handler_routes.py ZUV
"""

import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = """show: func [code] [either error? set/any 'err try code [print ["error" err/id mold err/where mold/flat err/near]] [print ["=" mold/flat :err]]]
fields: [name: 'plain x: 1 p: 1x2 s: copy [1 2 3] t: copy "abc" n: copy/deep [[1 2]] m: func [v] [x: v]
    d: 1-Jan-2000/10:00 tu: 1.2.3 tm: 1:02:03 ps: copy [1x2 3x4] kb: copy ["k" 1x2 k2 3x4 3 5x6]
    mp: func [v] [p/x: v] mw: func [v /local w] [w: p w/x: v p: w v]]
handlers: [
    on-change*: func [w o n] [print ["change" name w mold/flat :o mold/flat :n]]
    on-deep-change*: func [o w t a n i p] [print ["deep" name w a mold/flat :n i p]]
]
proto: does [make object! append copy fields handlers]
named: func [obj name] [set-quiet in obj 'name name obj]
makers: [
    plain [make object! fields]
    watched [named proto 'watched]
    made-empty [named make proto [] 'made-empty]
    made-one [named make proto [1] 'made-one]
    made-field [named make proto [x: 1] 'made-field]
    made-series [named make proto [s: copy [1 2 3] n: copy/deep [[1 2]] t: copy "abc"] 'made-series]
    copied [named copy proto 'copied]
    copied-deep [named copy/deep proto 'copied-deep]
    constructed [named construct/with [] proto 'constructed]
    object-spec [named make object! proto 'object-spec]
    onto-plain [named make make object! [x: 0] proto 'onto-plain]
    proto-object [named make proto make object! [x: 1] 'proto-object]
    molded [named do mold/all proto 'molded]
    zuvbin [named load/as save/as #{} proto 'zuvbin 'zuvbin 'zuvbin]
    self-before [make object! compose [set 'captured self (fields) (handlers)] named captured 'self-before]
    self-after [make object! compose [(fields) (handlers) set 'captured self] named captured 'self-after]
    self-made [make proto [set 'captured self] named captured 'self-made]
    refusing [make object! append copy fields [
        on-change*: func [w o n] [if n = 9 [set-quiet w :o cause-error 'script 'protected []]]
        on-deep-change*: func [o w t a n i p] [if find [append insert poke change] a [1 / 0]]
    ]]
    reactor [
        o: reactor fields
        react [print ["reacted" mold/flat o/x]]
        o
    ]
    deep-reactor [
        o: deep-reactor fields
        react [print ["reacted" mold/flat o/x mold/flat o/s mold/flat o/t mold/flat o/n]]
        o
    ]
    deep-reactor-made [
        o: make deep-reactor fields []
        react [print ["reacted" mold/flat o/x mold/flat o/s mold/flat o/t mold/flat o/n]]
        o
    ]
]
holder: make object! [o: none]
tally: 0
quiet: func [event code offset value ref frame] [tally: tally + 1 true]
"""

KINDS = ["plain", "watched", "made-empty", "made-one", "made-field", "made-series", "copied", "copied-deep",
         "constructed", "object-spec", "onto-plain", "proto-object", "molded", "zuvbin", "self-before",
         "self-after", "self-made", "refusing", "reactor", "deep-reactor", "deep-reactor-made"]

# Kinds that must hear exactly what the first of their group hears (the
# name each prints aside, and what a make heard of its own spec's fields
# before the object was named): the full steps of making, and every short
# way of making the same object, or a cell of it taken while it was being
# made.
SAME = [
    ["watched", "made-empty", "made-one", "made-field", "made-series", "constructed", "object-spec",
     "proto-object", "molded", "zuvbin", "copied-deep", "self-before", "self-after", "self-made"],
    ["deep-reactor", "deep-reactor-made"],
]

# V is a value. Each form is one function body and one loop body, on a
# fresh object o of the program's kind.
FORMS = [
    "o/x: V",
    "o/x: o/x",
    "o/p/x: 5",
    "o/p/y: V",
    "o/p/2: V",
    "o/d/year: 2001",
    "o/d/time/hour: 3",
    "o/d/zone: 5:00",
    "o/tu/2: V",
    "o/tm/second: V",
    "o/ps/1/x: V",
    "o/n/1/2: V",
    "o/mp V",
    "repeat i 2 [o/p/x: i]",
    "holder/o: o holder/o/p/y: 6",
    "o/s/1: V",
    "o/s/2: V",
    "o/t/2: #\"z\"",
    "o/n/1/1: V",
    "append o/s V",
    "append/only o/s [V]",
    "append o/t \"q\"",
    "append o/n/1 V",
    "insert o/s V",
    "insert/dup o/t \"-\" 2",
    "poke o/s 2 V",
    "poke o/t 1 #\"P\"",
    "change o/s V",
    "change/part o/s V 2",
    "remove o/s",
    "remove/part o/t 1",
    "clear next o/s",
    "clear o/t",
    "sort o/s",
    "sort/reverse o/t",
    "reverse o/s",
    "take o/s",
    "take/last o/t",
    "swap o/s next o/s",
    "move o/s next o/s",
    "uppercase o/t",
    "lowercase o/t",
    "trim o/t",
    "replace o/t \"b\" \"B\"",
    "alter o/s V",
    "set in o 'x V",
    "w: in o 'x set w V",
    "set bind 'x o V",
    "set bind [x] o reduce [V]",
    "do bind [x: V] o",
    "do bind [x: x + 1] o",
    "foreach w words-of o [if w = 'x [set w V]]",
    "set/any in o 'x V",
    "set o V",
    "set o [V]",
    "set/some o reduce [none V]",
    "put o 'x V",
    "extend o [x: V]",
    "o/m V",
    "o/x: o/x + 1",
    "loop 2 [o/x: V]",
    "foreach v [7 8] [o/x: v]",
    "repeat i 2 [o/s/:i: V]",
    "repeat i 2 [poke o/s i V]",
    "repeat i 2 [append o/s i]",
    "if true [o/x: V]",
    "either o/x = 0 [] [o/x: V]",
    "(o/x: V)",
    "do [o/x: V]",
    "w: o/s w/1: V",
    "w: o w/x: V",
    "holder/o: o holder/o/x: V",
    "holder/o: o holder/o/s/1: V",
    "holder/o: o append holder/o/s V",
    "o/s: copy [5 6] append o/s V",
    "o/t: 42",
    "o/s: V",
    "o/x: :print",
    "pad o/t 6",
    "pad/left/with o/t 5 #\".\"",
    "extract/into [1 2 3 4] 2 o/s",
    "collect/into [keep V] o/s",
    "repend o/s [V]",
    "insert/part o/s [7 8 9] 2",
    "change/dup o/t \"x\" 2",
    "append/part o/t \"xyz\" 1",
    "remove-each v o/s [v = 2]",
    "random/seed 1 random o/s",
    "parse o/t [change skip \"X\"]",
    "parse o/s [remove skip insert V]",
    "parse o/t [some [change \"b\" \"BB\" | skip]]",
    "put o/kb \"k\" V",
    "remove/key o/kb \"k\"",
    "take/part o/s 2",
    "move/part o/s tail o/s 1",
    "reverse/part o/s 2",
    "sort/part o/s 2",
    "uppercase/part o/t 1",
    "replace/all o/s 1 V",
    "o/kb/k2: V",
    "foreach [a] o/s [o/s/1: a]",
    "change/only o/s [V]",
    "append next o/s V",
    "clear skip o/t 1",
    "o/s/1: o/s/1 + 1",
]

VALUES = ["9", "\"v\""]


def two_runs(kind, code, spec, called, looped):
    """Lines that run code on a fresh object of kind in a function (called:
    its name and how it is shown), then on another fresh one in a function
    running it three times (looped), each followed by the object."""
    lines = []
    for (name, show), body in ((called, code), (looped, "loop 3 [%s]" % code)):
        lines.append("o: do select makers '%s" % kind)
        lines.append("%s: func %s [%s]" % (name, spec, body))
        lines.append(show % name)
        lines.append("print mold/flat o")
    return lines


def source(kind, traced):
    body = []
    for i, form in enumerate(FORMS):
        for j, value in enumerate(VALUES if "V" in form else VALUES[:1]):
            code = form.replace("V", value)
            name = "f%d_%d" % (i, j)
            body.append("print [%s]" % quote(code))
            body += two_runs(kind, code, "[]", (name, "loop 3 [show [%s]]"), ("g" + name, "show [%s]"))
    text = "\n".join(body)
    if traced:
        text = "do/trace [\n%s\n] :quiet\nprint tally > 0" % text
    else:
        text = text + "\nprint true"
    return SETUP + text + "\n"


def quote(code):
    return "{" + code.replace("{", "^{").replace("}", "^}") + "}"


# The currencies list refuses every change but the append of a new code:
# its handlers raise, the value put back, in every mode and through every
# way of writing.
CURRENCIES = """show: func [code] [either error? set/any 'err try code [print ["error" err/id mold err/where mold/flat err/near]] [print ["=" mold/flat :err]]]
c: system/locale/currencies
foreach code [
    [c/list: []] [c/list: c/list] [set in c 'list []] [put c 'list []] [set c []]
    [append c/list 'abc] [append c/list 'abcd] [append c/list "xyz"] [append c/list 'zz9]
    [insert c/list 'qqq] [c/list/1: 'xyz] [poke c/list 1 'xyz] [change c/list 'zzz]
    [clear c/list] [sort c/list] [reverse c/list] [take c/list] [remove c/list]
    [w: c/list w/1: 'www] [w: c w/list: []]
] [
    print mold/flat code
    f: func [] code
    loop 3 [show [f]]
    g: func [] compose/only [loop 2 (code)]
    show [g]
    print [mold/flat copy/part c/list 3 length? c/list mold/flat last c/list]
]
"""


# A set of a part of a field's value (a pair's x, a date's year, a tuple's
# byte, through a block cell too) is a store of the whole changed value:
# each must give the events, results and object its whole store gives,
# every handler told as by the second form of its pair.
PARTS = [
    ("o/p/x: 5", "w: o/p w/x: 5 o/p: w 5"),
    ("o/p/2: 9", "w: o/p w/2: 9 o/p: w 9"),
    ("o/p/x: o/p/x", "w: o/p o/p: w w/x"),
    ("o/d/year: 2001", "w: o/d w/year: 2001 o/d: w 2001"),
    ("o/d/time/hour: 3", "w: o/d w/time: 3:00 o/d: w 3"),
    ("o/d/month: 14", "w: o/d w/month: 14 o/d: w 14"),
    ("o/tu/2: 9", "w: o/tu w/2: 9 o/tu: w 9"),
    ("o/tm/minute: 30", "w: o/tm w/minute: 30 o/tm: w 30"),
    ("o/ps/1/x: 9", "w: o/ps/1 w/x: 9 o/ps/1: w 9"),
    # Keys a block's select hands a copy for: a text, of either case, one held.
    ('o/kb/("k")/x: 9', 'w: o/kb/("k") w/x: 9 o/kb/("k"): w 9'),
    ('o/kb/("K")/y: 9', 'w: o/kb/("K") w/y: 9 o/kb/("K"): w 9'),
    ('h: "k" o/kb/:h/x: 9', 'h: "k" w: o/kb/:h w/x: 9 o/kb/:h: w 9'),
    ("o/kb/k2/x: 9", "w: o/kb/k2 w/x: 9 o/kb/k2: w 9"),
    ("h: make hash! [1x2 a] h/1/x: 9 find h 9x2", "h: make hash! [1x2 a] w: h/1 w/x: 9 poke h 1 w find h 9x2"),
    ("o/mp 7", "o/mw 7"),
    ("holder/o: o holder/o/p/x: 5", "w: o/p w/x: 5 o/p: w 5"),
    ("o/p/x: 5 o/p/x: 5", "w: o/p w/x: 5 o/p: w o/p: w 5"),
]
PART_KINDS = ["plain", "watched", "made-empty", "refusing", "reactor", "deep-reactor"]

# A compiled library helper changing a series an object owns tells the owner
# what its own body (run as a twin, a function of the helper's spec and
# body) tells: the entries run in every mode, so the modes alone cannot show
# an event they drop.
TWINS = """pad*: func spec-of :pad body-of :pad
extract*: func spec-of :extract body-of :extract
collect*: func spec-of :collect body-of :collect
"""
ENTRIES = [
    ("pad o/t 6", "pad* o/t 6"),
    ('pad/left/with o/t 5 #"."', 'pad*/left/with o/t 5 #"."'),
    ("pad o/t 2", "pad* o/t 2"),
    ("extract/into [1 2 3 4] 2 o/s", "extract*/into [1 2 3 4] 2 o/s"),
    ("extract/into/index [1 2 3 4] 2 next o/s 2", "extract*/into/index [1 2 3 4] 2 next o/s 2"),
    ("collect/into [keep 9 keep/only [8]] o/s", "collect*/into [keep 9 keep/only [8]] o/s"),
    ("collect/into [keep #\"z\"] o/t", "collect*/into [keep #\"z\"] o/t"),
]


def parts_source(kind, side, pairs=PARTS):
    body = [TWINS] if pairs is ENTRIES else []
    for i, pair in enumerate(pairs):
        code = pair[side]
        body.append("print %d" % i)
        body += two_runs(kind, code, "[/local w h]", ("p%d" % i, "show [%s]"),
                         ("q%d" % i, "show [%s]"))
    return SETUP + "\n".join(body) + "\nprint true\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    programs = [("currencies", False, CURRENCIES)]
    programs += [(kind, traced, source(kind, traced)) for kind in KINDS for traced in (False, True)]
    # Traced, no short way runs: the plans' mode makes no difference there.
    jobs = [(name, traced, text, mode) for name, traced, text in programs
            for mode in (("plans on",) if traced else plans_run.WITH_GENERAL)]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        runs = dict(zip([(n, t, m) for n, t, _, m in jobs],
                        pool.map(lambda j: plans_run.run_source(zuv, j[0], j[2], j[3]), jobs)))
    failed = 0
    for name, traced, text in programs:
        if traced:
            continue
        modes = [(m, runs[(name, False, m)]) for m in plans_run.WITH_GENERAL]
        if any(r != modes[0][1] for _, r in modes):
            failed += 1
            plans_run.report(name, modes, text)
        if name != "currencies" and runs[(name, True, "plans on")] != runs[(name, False, "plans on")]:
            failed += 1
            plans_run.report("%s traced" % name, [("untraced", runs[(name, False, "plans on")]),
                                                  ("traced", runs[(name, True, "plans on")])],
                             source(name, True))
    for group in SAME:
        first = runs[(group[0], False, "plans off")]
        for kind in group[1:]:
            r = runs[(kind, False, "plans off")]
            out = b"".join(line for line in r[1].splitlines(True)
                           if not line.startswith(b"change plain "))
            named = (r[0], out.replace(kind.encode(), group[0].encode()), r[2])
            if named != first:
                failed += 1
                plans_run.report("%s against %s" % (kind, group[0]),
                                 [(group[0], first), (kind, named)], source(kind, False))
    parts = [(kind, side, mode) for kind in PART_KINDS for side in (0, 1) for mode in plans_run.WITH_GENERAL]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        part_runs = dict(zip(parts, pool.map(
            lambda j: plans_run.run_source(zuv, "parts", parts_source(j[0], j[1]), j[2]), parts)))
    for kind in PART_KINDS:
        for mode in plans_run.WITH_GENERAL:
            whole, part = part_runs[(kind, 1, mode)], part_runs[(kind, 0, mode)]
            if part != whole:
                failed += 1
                plans_run.report("a part set on %s, %s" % (kind, mode),
                                 [("whole value", whole), ("part", part)], parts_source(kind, 0))
    twins = [(kind, side, mode) for kind in PART_KINDS for side in (0, 1) for mode in plans_run.WITH_GENERAL]
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        twin_runs = dict(zip(twins, pool.map(
            lambda j: plans_run.run_source(zuv, "entries", parts_source(j[0], j[1], ENTRIES), j[2]),
            twins)))
    for kind in PART_KINDS:
        for mode in plans_run.WITH_GENERAL:
            body, entry = twin_runs[(kind, 1, mode)], twin_runs[(kind, 0, mode)]
            if entry != body:
                failed += 1
                plans_run.report("a helper's entry on %s, %s" % (kind, mode),
                                 [("body", body), ("entry", entry)], parts_source(kind, 0, ENTRIES))
    print("%d programs, %d differ" % (len(programs) + 2 * len(PART_KINDS), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
