#!/usr/bin/python3
"""Every native and action, called on the edge shapes its short ways are
taken for, gives the same bytes whichever way it runs: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS).

The natives and actions are read from the running system, not listed here,
so one added later is swept too. Each argument in turn takes every edge
value its types accept (an empty, one-value or tail block and text, a block
and text whose owner refuses every change, a series held by an object whose
change handlers note what they see, such an object itself, one with
handlers and no series, a reactor, zero, a negative count, none, an empty
map and binary, an empty or tail hash and vector); the other arguments a
plain value of their type, or in turn an empty block or text, an object
with handlers or a reactor (an object made from an empty spec on one with
handlers is such a pair); then the same with each refinement that takes no
argument. Each call runs from a function of its own three times (its plan
is built on the second call), on fresh values each time. Shown after each
call: its result (molded, with its type and index; an object made has a
field set, so that its handlers show), or its error's id, where and near;
the arguments as the call left them; and the events the handlers noted. A
short way that skips a handler, a refusal, an error's place or the
result's position differs from the general way here.

Usage: edge_arguments.py ZUV
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Natives that end the run, wait, touch the machine outside the run's
# folder, read the terminal, or change the state every later call sees.
SKIPPED = {
    "quit", "halt", "quit-return", "wait", "call", "browse", "input", "ask", "read", "write",
    "delete", "rename", "make-dir", "change-dir", "open", "close", "query", "update",
    "recycle", "stats", "protect", "unprotect", "set-env", "do", "load", "save", "launch",
    "do-events", "do-file", "view", "unview", "show", "size-text", "draw", "to-image",
    "set-current-dir", "get-current-dir", "now", "random", "checksum", "write-stdout",
    "print", "prin", "probe", "list-env", "get-env", "exit", "return", "break", "continue",
    "throw", "catch", "try", "attempt", "cause-error", "set", "unset", "bind", "trace",
    "debug", "profile", "dump-reactions", "react", "transcode", "compress", "decompress",
    "forever", "loop", "repeat", "while", "until", "foreach", "forall", "remove-each",
    "wait-event", "read-clipboard", "write-clipboard", "request-file", "request-dir",
    "construct", "context", "use", "reduce", "compose", "if", "unless", "either", "case",
    "switch", "all", "any", "does", "has", "func", "function", "apply", "call-stack",
}

LIST_NATIVES = """Zuv []
foreach w words-of system/words [
    if all [value? w any [native? get w action? get w]] [print w]
]
"""

DRIVER = r"""
log: make block! 16
note: func [x] [append/only log x]
watched: does [
    make object! [
        a: 1
        b: copy [1 2 3]
        t: copy "abc"
        on-change*: func [word old new] [note reduce ['change word]]
        on-deep-change*: func [owner word target action new index part] [
            note reduce ['deep word action index part]
        ]
    ]
]
; Handlers and no series.
handled: does [
    make object! [
        a: 1
        on-change*: func [word old new] [note reduce ['change word]]
    ]
]
; One whose handler refuses every change (as the currency list's does).
guarded: does [
    make object! [
        b: copy [1 2 3]
        t: copy "abc"
        on-deep-change*: func [owner word target action new index part] [
            note reduce ['refused word action index part]
            cause-error 'script 'protected []
        ]
    ]
]
; The edge values, made afresh for each call.
edges: does [
    reduce [
        copy [] copy [x] tail copy [1 2] copy "" copy "a" tail copy "ab"
        g: guarded g/b g: guarded g/t g: guarded tail g/b
        w: watched w/b w: watched w/t w: watched tail w/b w: watched handled
        make reactor! [x: 1 relate y: [x + 1]]
        0 -1 1 none make map! [] #{} tail #{0102} 'word #"a" 0.0
        make hash! [] tail make hash! [a 1] make vector! [] tail make vector! [1 2]
    ]
]
; A plain value of each type an argument may be, the first that fits.
plains: does [
    reduce [
        copy [1 2 3] copy "abc" 2 2.5 #"b" 'x true make map! [k 1] #{0102} 10% 1x2
        make object! [f: 1] 1:00 1-Jan-2020 %f.txt charset "a" integer! :append
    ]
]
fits: func [types v] [
    either block? types [
        types: make typeset! reduce remove-each t copy types [not word? :t]
        to logic! find types type? :v
    ] [true]
]
first-fit: func [types vs] [
    foreach v vs [if fits types :v [return reduce [:v]]]
    none
]
shown: func [v [any-type!]] [
    either series? :v [
        rejoin [mold/flat/part head :v 120 " at " index? :v " " mold type? :v]
    ] [rejoin [mold/flat/part :v 120 " " mold type? :v]]
]
; The argument types of a spec, [types ...] (none: any); none when an
; argument is quoted (the loops, which take their word from the call).
arg-types: func [spec /local out t] [
    out: make block! 4
    parse spec [
        any [
            [lit-word! | get-word!] (out: none) to end
            | word! (append/only out none) opt [set t block! (change/only back tail out t)]
            | refinement! to end
            | skip
        ]
    ]
    out
]
call-with: func [f vals] [
    switch length? vals [
        0 [f]
        1 [f first vals]
        2 [f first vals second vals]
        3 [f first vals second vals third vals]
        4 [f first vals second vals third vals fourth vals]
    ]
]
show-call: func [f vals /local r e] [
    clear log
    either error? set/any 'e try [set/any 'r call-with :f vals] [
        print ["  error" e/id mold e/where mold/flat/part e/near 80]
    ] [
        print ["  ->" shown get/any 'r]
        ; An object made keeps its handlers: a field set is noted.
        if all [object? get/any 'r in r 'a] [attempt [r/a: 5]]
    ]
    foreach a vals [prin "  arg " print shown :a]
    unless empty? log [print ["  noted" mold/flat log]]
]
; The refinements of a spec that take no argument.
bare-refinements: func [spec /local out rest] [
    out: make block! 4
    forall spec [
        if all [refinement? first spec /local <> first spec] [
            rest: next spec
            if string? first rest [rest: next rest]
            if any [tail? rest refinement? first rest set-word? first rest] [
                append out to word! first spec
            ]
        ]
    ]
    out
]
; Each argument of name's native in turn over the edge values, from a
; function of its own called three times on fresh values; then the same
; with each refinement that takes no argument.
sweep: func [name /local types n words r] [
    types: arg-types spec-of get name
    if any [none? types 4 < n: length? types] [exit]
    words: copy/part [a b c d] n
    sweep-call name name types func words compose [(name) (words)]
    foreach r bare-refinements spec-of get name [
        sweep-call name rejoin [name "/" r] types func words compose [(to path! reduce [name r]) (words)]
    ]
]
; The edge values the other arguments take too: an empty block and text,
; the objects with handlers, the reactor (an object made from an empty spec
; on one of them is such a pair).
partners: [1 4 19 20 21]
; Two objects of the same fields order by their handler functions, which
; order by where they were made: a plan's allocations move that.
ordering: [lesser? greater? lesser-or-equal? greater-or-equal? max min]
sweep-call: func [name label types f /local n vals shape] [
    n: length? types
    shape: edges
    repeat i n [
        repeat e length? shape [
            if fits pick types i pick shape e [
                foreach other append copy [0] either find ordering name [[1 4]] [partners] [
                    print [label "argument" i "edge" e "others" other]
                    loop 3 [if vals: edge-values types i e other [show-call :f vals]]
                ]
            ]
        ]
    ]
]
; Argument i the edge value e, the others the edge value other where it
; fits (0: none does), else plain; none when one has no plain value.
edge-values: func [types i e other /local vals v fresh] [
    vals: make block! 4
    fresh: edges
    repeat j length? types [
        case [
            j = i [append/only vals pick fresh e]
            all [other > 0 fits pick types j pick fresh other] [append/only vals pick fresh other]
            true [
                unless v: first-fit pick types j plains [return none]
                append/only vals first v
            ]
        ]
    ]
    vals
]
"""


def natives(zuv):
    with tempfile.TemporaryDirectory(prefix="zuv-edges-") as tmp:
        path = os.path.join(tmp, "list.zuv")
        with open(path, "w") as f:
            f.write(LIST_NATIVES)
        p = subprocess.run([zuv, path], stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
    return [w for w in p.stdout.decode().split() if w not in SKIPPED]


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    names = natives(zuv)
    if len(names) < 100:
        print("too few natives read: %r" % names)
        sys.exit(1)
    # Eight natives a program, so that a difference names a few. Under
    # collector stress and the sanitizers one native's sweep takes ten to
    # thirty times as long (append: 0.6 s of CPU, 9 s at stress period 97):
    # there every sixth native is swept, one a program, with plans verified
    # against the general path.
    size, modes = 8, plans_run.WITH_GENERAL
    if "ZUV_GC_STRESS" in os.environ or "ASAN_OPTIONS" in os.environ:
        names, size, modes = names[::6], 1, ("plans verified", "general path")
    cases = []
    for k in range(0, len(names), size):
        group = names[k:k + size]
        cases.append(("edges_%s" % group[0].replace("/", "_"),
                      DRIVER + "".join("sweep '%s\n" % n for n in group)))
    failed = plans_run.compare(zuv, cases, modes)
    print("%d cases, %d differ" % (len(cases), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
