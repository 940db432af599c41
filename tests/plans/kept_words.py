#!/usr/bin/python3
"""No library call changes a word of the user's it was not asked to change,
and every mode agrees.

Seeded random programs give words named after every word the library's own
bodies use (their set-words, locals and the words they read) and words
system/words holds values of every type, at the top level (those the
library leaves unset) and in the user's own contexts: an object's method,
a closure's arguments, a function's locals, `use`, a block bound to an
object, a script with a header run by `do`, `load`ed code and a reactor's
reaction. Between the settings run library calls of many kinds (series
helpers, loops given one of those words, parse setting one, collect,
rejoin, compose, codecs, help, reactions) and the dialects' code (VID
layouts with set-words, actors and `do`, a window shown and closed, draw,
rich text, the preprocessor's directives and macros, the tracer, the image,
JSON, CSV and Zuvbin codecs both ways, URLs, a collect into a parse), some
raising an error half way (caught by try or attempt). After each call the program checks every word
it set but the loop word the call was given and prints CHANGED where one
differs; plans off, on, verified and eager and the general path must print
the same bytes, and no run may print CHANGED.

Usage: kept_words.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
BOOT = os.path.join(HERE, "..", "..", "boot")

# The harness's words: its own context, and the global words it reads,
# which a user's word of its context must not hide.
KIT = r"""kit: context [
    seen: copy []
    note: function [label words] [
        out: copy []
        foreach w words [append/only out reduce [w either value? w [mold/all/flat get/any w] ["#unset"]]]
        out
    ]
    check: function [label words before] [
        now: note label words
        repeat i length? before [
            unless equal? before/:i now/:i [
                print ["CHANGED" label mold before/:i/1 "from" before/:i/2 "to" now/:i/2]
            ]
        ]
    ]
    shown: function [code] [
        either error? set/any 'e try code [print ["error" e/id mold/flat e/near]] [print ["=" mold/flat/part :e 120]]
    ]
]
"""

KIT_WORDS = set("""kit seen note check shown print mold either error? set try do func function make object!
context use bind load loop repeat value? reduce reactor! react is none true false self get
any all if unless not equal? append copy out w i now before label words code e local
globals u maker inner f h ctx rr rf relate-test r r2 out2 x2 lw""".split())

# Values of every type a word may take, as literals a set-word takes.
VALUES = [
    "7", "-1", "2.5", "1x2", "1.2.3", "#\"q\"", "\"text\"", "%file.txt", "[1 two \"3\"]", "'word",
    "none", "true", "false", "#{0102}", "<tag>", "http://h/p", "a@b", "#issue", "12:30", "3-Feb-2020",
    "$4.50", "50%", "quote (1 + 2)", "quote a/b", "make map! [k 1]", "make object! [k: 1]",
    "func [x] [x * 2]", "charset \"ab\"", "make vector! [1 2]", "quote set-word:", "make hash! [a 1]",
    "make image! 1x1", "quote :get-word", "/refine", "[]", "\"\"",
]

# Calls: $L is the word a loop, parse or collect is given to set (the user
# asked for it to change; it is left out of the checks).
CALLS = [
    "rejoin [\"a\" 1 [2]]", "form reduce [1 \"b\" 'c]", "compose [a (1 + 2) (reduce [4 5])]",
    "compose/deep [a [(1 + 1)]]", "split \"a,b,,c\" \",\"", "pad \"ab\" 5", "pad/left/with 7 4 #\"0\"",
    "replace/all \"a-b-a\" \"a\" \"x\"", "replace/all [1 2 1] 1 9", "replace/deep [1 [1 2]] 1 9",
    "repend [1] [2 1 + 2]", "extract [1 2 3 4 5 6] 2", "extract/index [1 2 3 4] 2 2", "sum [1 2 3]",
    "average [2 4]", "alter [a b] 'a", "mod -7 3", "modulo 7 -3", "last? [1]", "single? [1]",
    "to-json reduce [1 \"a\" none]", "load-json {[1, {\"a\": [true, null]}]}", "to-csv [[1 \"a,b\"] [c 2]]",
    "load-csv \"a,b^/1,2\"", "load-csv/header \"a,b^/1,2\"", "split-path %a/b/c.txt", "clean-path %a/../b/",
    "dirize %x", "suffix? %a.b.c", "a-an \"apple\"", "ellipsize-at \"abcdefghij\" 5",
    "collect [keep 1 keep/only [2 3]]", "collect/into [keep 4] copy [0]",
    "collect [foreach $L [1 2 3] [if odd? $L [keep $L]]]",
    "foreach $L [1 2 3] [$L]", "foreach [$L x2] [1 2 3 4] [x2]", "repeat $L 3 [$L]",
    "$L: [1 2 3] forall $L [$L/1]", "remove-each $L [1 2 3 4] [even? $L]",
    "remove-each [$L x2] [1 2 3 4] [x2 = 2]", "$L: 0 while [$L < 3] [$L: $L + 1]",
    "parse [1 \"a\" b] [set $L integer! copy $L to end]", "parse \"abc\" [copy $L to \"c\" skip]",
    "parse [a b] [some [set $L word!]]", "parse \"aXb\" [to \"X\" change \"X\" \"Y\" to end]",
    "loop 2 [1]", "while [false] []", "until [true]", "case [false [1] true [2]]",
    "switch 2 [1 [a] 2 [b]]", "any [none 3]", "all [1 2]", "attempt [1 / 0]", "try [1 / 0]",
    "sort/compare [3 1 2] func [a b] [a > b]", "sort [c a b]", "unique [1 1 2]", "union [1 2] [2 3]",
    "intersect [1 2] [2 3]", "exclude [1 2] [2]", "difference [1 2] [2 3]", "find [1 2 3] 2",
    "select [a 1 b 2] 'b", "take/last [1 2 3]", "reverse [1 2 3]", "trim \"  a  \"", "uppercase \"ab\"",
    "form [1 [2]]", "mold/only [1 [2]]", "to-integer \"12\"", "to-string 4", "to-block \"1 2\"",
    "load \"1 [2] c\"", "do [1 + 2]", "do \"3 * 3\"", "reduce [1 + 1 'a]", "object [k: 1]",
    "construct [k: 1 j: k]", "make object! [k: 1 j: does [k]]", "copy/deep [1 [2]]",
    "help-string append", "help-string \"app\"", "what-dir", "none? dt [1 + 1]", "save copy \"\" [1 2]",
    "mold load save copy #{} [a 1]", "to-date \"1-Jan-2020\"", "now/year > 2000", "checksum \"abc\" 'md5",
    "enbase \"ab\"", "debase enbase \"ab\"", "compress \"aaaa\"", "decompress compress \"aaaa\"",
    "trim/lines \"a  b^/c\"", "change-dir what-dir", "exists? %nothing-here", "transcode \"1 a\"",
    "apply :append [[1] 2]", "r: reactor [a: 1 b: is [a + 1]] r/a: 5 r/b", "relate-test",
    "system/words/pick [1 2] 2", "in system/words 'append", "words-of make object! [a: 1]",
    "context? 'kit", "bind [x] context [x: 1]", "probe [1 a]",
    "help append", "help \"rejoin\"", "what-dir", "source rejoin", "x2: 1 kit/shown [x2]",
]

# The dialects run code of their own over the user's blocks.
DIALECTS = [
    "layout [vb1: button \"x\" [face/text: \"y\"] vt1: text \"t\" do [vt1/text: \"q\"] field \"f\" on-change [face/data] "
    "below check \"c\" return radio \"r\" panel [base 2x2] text-list data [\"a\" \"b\"]]",
    "layout [style vst: text 10x1 vst \"a\" at 1x1 h1 \"h\" origin 1x1 space 1x1 tab-panel [\"a\" [text \"x\"]] "
    "group-box \"g\" [text \"in\"]]",
    "view/no-wait layout [text \"x\"] unview", "dump-face layout [text \"x\"]",
    "draw make image! 8x8 [pen red line 0x0 5x5 box 1x1 4x4 fill-pen blue circle 4x4 2 "
    "push [rotate 10 line 0x0 2x2] shape [move 1x1 line 3x3]]",
    "rtd-layout [b \"bold\" /b i \"it\" /i u \"u\" /u \"plain\"]",
    "expand-directives [#do [vq1: 1] #if vq1 = 1 [a] #either true [b] [c] #macro vmm: func [x] [x] vmm 1]",
    "trace [vq2: 1 foreach $L [1 2] [$L]]",
    "load/as save/as copy #{} make image! 2x2 'png 'png", "load/as save/as copy #{} make image! 2x2 'bmp 'bmp",
    "load/as save/as copy #{} make image! 2x2 'gif 'gif", "load/as save/as copy #{} make image! 2x2 'jpeg 'jpeg",
    "load/as save/as copy \"\" [a 1 \"x\" [b]] 'json 'json", "load/as save/as copy \"\" [[1 \"a,b\"] [c 2]] 'csv 'csv",
    "load/as save/as copy #{} [a 1 \"x\" [b]] 'zuvbin 'zuvbin", "decode-url http://u:p@host:81/a/b?c=d#f",
    "$L: copy [] parse [1 2 a] [collect into $L [keep integer!] skip]", "transcode/trace \"a 1 [b]\" func [e i t l o] [true]",
    "react/link func [a b] [b/x: a/x] reduce [make reactor! [x: 1] make reactor! [x: 0]]",
]

# Calls raising an error half way, caught.
FAILING = [
    "foreach $L [1 2 3] [if $L = 2 [1 / 0]]", "repeat $L 3 [if $L = 2 [1 / 0]]",
    "remove-each $L [1 2 3] [if $L = 2 [1 / 0] true]", "remove-each $L [1 2 3] [1 / 0]",
    "foreach [$L x2] [1 2 3 4] [if x2 = 4 [1 / 0]]", "$L: [1 2 3] forall $L [if $L/1 = 2 [1 / 0]]", "collect [keep 1 1 / 0]", "collect/into [keep 1 1 / 0] copy []",
    "rejoin [\"a\" 1 / 0]", "form reduce [1 / 0]", "compose [(1 / 0)]", "parse [1 2] [set $L integer! (1 / 0)]",
    "parse \"ab\" [copy $L skip (cause-error 'user 'message [\"half\"])]",
    "load-json \"[1, \"", "load-csv 5", "to-json make object! [f: func [] [1 / 0]]",
    "sort/compare [3 1 2] func [a b] [1 / 0]", "replace/all [1 2] 1 does [1 / 0]", "extract [1 2] 0",
    "do [1 + 2 1 / 0]", "do \"1 / 0\"", "load \"[1\"", "apply :append [1]", "make object! [k: 1 / 0]",
    "construct/with [k: 1] 5", "split \"ab\" 5", "pad \"a\" 'x", "sum [a b]", "average []",
    "dt [1 / 0]", "help-string 5", "repend 5 [1]", "alter 5 6",
    "r: reactor [a: 1 b: is [1 / a]] r/a: 0 r/b",
    "draw make image! 2x2 [line 0x0 (1 / 0)]", "load/as #{89504E470D0A1A0A00} 'png", "load/as \"{1:\" 'json",
    "rtd-layout [b \"x\" /i]", "layout [nosuchstyle \"x\"]", "trace [$L: 1 1 / 0]",
    "layout [vb2: button \"x\" do [$L: 1 1 / 0]]",
]

RELATE = "r2: reactor [a: 1] out2: copy [] react [append out2 r2/a] r2/a: 2 out2"


def words_of(text):
    """The words of text, a path's head among them (a word of the user's
    named like it would be what the path reads)."""
    return set(re.findall(r"(?<![\w\-?!*'/:#%@<~.])([A-Za-z][\w\-?!*~]*)(?=[\s\]\)/]|:)", text))


def library_names():
    """Every word the library's bodies name: set-words, locals and words read."""
    names = set()
    for f in sorted(os.listdir(BOOT)):
        if f.endswith(".zuv"):
            with open(os.path.join(BOOT, f), encoding="utf-8") as h:
                text = re.sub(r'"(?:[^"\\^\n]|\^.)*"', " ", h.read())
                text = re.sub(r";[^\n]*", " ", text)
            names |= words_of(text)
    return sorted(names)


def system_names(zuv):
    """The words system/words holds, as the binary lists them, and those of
    them that have a value."""
    src = ("foreach w words-of system/words [print [either value? w ['set] ['free] mold w]]\n")
    out = plans_run.run_source(zuv, "names", src, "plans on")[1].decode("utf-8", "replace")
    pairs = [t.split(" ", 1) for t in out.splitlines() if " " in t]
    word = re.compile(r"[A-Za-z][\w\-?!*~]*")
    every = sorted(set(n for _, n in pairs if word.fullmatch(n)))
    held = set(n.lower() for k, n in pairs if k == "set")
    return every, held


def fill(call, loop):
    return call.replace("$L", loop)


def program(rng, names, held):
    lines = [KIT, "relate-test: does [%s]" % RELATE]
    used = set()

    def pick_calls(k):
        calls = []
        for _ in range(k):
            if rng.random() < 0.3:
                calls.append("try [%s]" % rng.choice(FAILING) if rng.random() < 0.5
                             else "attempt [%s]" % rng.choice(FAILING))
            elif rng.random() < 0.3:
                calls.append(rng.choice(DIALECTS))
            else:
                calls.append(rng.choice(CALLS))
        return calls

    def choose(calls, k, free=False):
        """k names none of calls reads, nor the harness, nor a value's maker,
        nor (each word is told apart from the others however it is spelt) one
        chosen already; free ones have no value at the top level."""
        taken = set(KIT_WORDS) | used
        for c in calls:
            taken |= words_of(c + " ")
        for v in VALUES:
            taken |= words_of(v + " ")
        taken = set(t.lower() for t in taken)
        pool = [n for n in names if n.lower() not in taken and not (free and n.lower() in held)]
        chosen = []
        for n in rng.sample(pool, min(k * 2, len(pool))):
            if len(chosen) < k and n.lower() not in used:
                chosen.append(n)
                used.add(n.lower())
        return chosen

    def block(chosen, calls, loop, where):
        """Set each chosen word, then each call followed by a check of them."""
        out = []
        for n in chosen:
            out.append("%s: %s" % (n, rng.choice(VALUES)))
        ws = "[%s]" % " ".join(chosen)
        out.append("before: kit/note %s %s" % (mold_label(where), ws))
        for c in calls:
            label = mold_label("%s %s" % (where, c))
            out.append("kit/shown [%s]" % fill(c, loop))
            out.append("kit/check %s %s before" % (label, ws))
            out.append("kit/check %s globals kit/seen" % label)
        return out

    # Top level: words the library leaves unset.
    calls = pick_calls(rng.randrange(2, 6))
    top = choose(calls, 5)
    loop = (choose(calls, 1, free=True) or ["lw"])[0]
    lines.append("globals: copy []")
    for n in top:
        lines.append("if unset? get/any '%s [append globals '%s set '%s %s]" % (n, n, n, rng.choice(VALUES)))
    lines.append("kit/seen: kit/note \"top\" globals")
    for c in calls:
        lines.append("kit/shown [%s]" % fill(c, loop))
        lines.append("kit/check %s globals kit/seen" % mold_label("top " + c))

    kinds = ["method", "closure", "locals", "has", "bind", "script", "loaded", "reaction"]
    for kind in rng.sample(kinds, rng.randrange(3, 6)):
        calls = pick_calls(rng.randrange(1, 4))
        # The words of a script or of loaded code are the top level's.
        free = kind in ("script", "loaded")
        chosen = choose(calls + ["before globals"], rng.randrange(2, 6), free)
        if len(chosen) < 2:
            continue
        loop = chosen.pop()
        body = block(chosen, calls, loop, kind)
        inner = "\n        ".join(body)
        ws = " ".join(chosen + [loop])
        if kind == "method":
            lines.append("u: make object! [%s: none before: none run: func [] [\n        %s\n    ]]" % (": none ".join(chosen + [loop]), inner))
            lines.append("loop 3 [u/run]")
        elif kind == "closure":
            lines.append("maker: func [%s /local before inner] [inner: func [] [\n        %s\n    ] loop 3 [inner]]" % (ws, inner))
            lines.append("maker %s" % " ".join("none" for _ in chosen + [loop]))
        elif kind == "locals":
            lines.append("f: func [/local before %s] [\n        %s\n    ]" % (ws, inner))
            lines.append("loop 3 [f]")
        elif kind == "has":
            lines.append("h: has [before %s] [\n        %s\n    ]" % (ws, inner))
            lines.append("loop 3 [h]")
        elif kind == "bind":
            lines.append("ctx: make object! [before: none %s: none]" % ": none ".join(chosen + [loop]))
            lines.append("code: bind [\n        %s\n    ] ctx" % inner)
            lines.append("loop 3 [do code]")
        elif kind == "script":
            lines.append("write %%inner.zuv {Zuv [title: \"inner\"]\n        %s\n    }\ndo %%inner.zuv" % braced(inner))
        elif kind == "loaded":
            lines.append("do load {\n        %s\n    }" % braced(inner))
        elif kind == "reaction":
            lines.append("rr: reactor [n: 0]")
            lines.append("rf: func [/local before %s] [\n        %s\n    ]" % (ws, inner))
            lines.append("react [if rr/n > 0 [rf]]")
            lines.append("rr/n: 1 rr/n: 2")
        lines.append("kit/check %s globals kit/seen" % mold_label("after " + kind))
    lines.append("print \"done\"")
    return "\n".join(lines) + "\n"


def braced(text):
    return text.replace("^", "^^").replace("{", "^{").replace("}", "^}")


def mold_label(text):
    return "{%s}" % text.replace("^", "^^").replace("{", "^{").replace("}", "^}")


MODES = plans_run.WITH_GENERAL + ("plans eager",)


def main():
    zuv = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 40
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    every, held = system_names(zuv)
    names = sorted(set(library_names()) | set(every))
    cases = []
    for seed in range(first, first + count):
        rng = random.Random(seed)
        cases.append(("kept_%d" % seed, program(rng, names, held)))
    failed = plans_run.compare(zuv, cases, MODES)
    for name, source in cases:
        out = plans_run.run_source(zuv, name, source, "plans on")[1].decode("utf-8", "replace")
        bad = [t for t in out.splitlines() if t.startswith("CHANGED")]
        if bad or not out.endswith("done\n"):
            failed += 1
            print("CHANGED in %s:\n%s\n--- last lines\n%s\n--- source\n%s"
                  % (name, "\n".join(bad[:10]), out[-1500:], source))
    print("%d cases, %d differ" % (len(cases), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
