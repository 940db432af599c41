#!/usr/bin/python3
"""The dialects and codecs leave every word of the user's alone, however the
user named it, and every mode agrees.

Where kept_words.py sets a handful of words picked at random, each program
here sets every word the library's bodies name and system/words holds (but
those the call itself reads) to a value of its own, in one of three places:
the top level (the words the library leaves unset there), a function's
locals and an object's fields read by its method. Then it runs one call of
the dialects' or codecs' code (VID layouts with set-words, actors and `do`,
a window shown and closed, draw, rich text, the preprocessor, the tracer,
JSON, CSV, Zuvbin and the image codecs both ways, URLs, transcode, some
failing half way) and prints CHANGED for each word that no longer holds its
value. No run may print CHANGED, and plans off, on, verified and the general
path must print the same bytes. A canary in each place sets one of the words
on purpose: its CHANGED line must come, or the check itself is broken.

Usage: dialect_words.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import kept_words  # noqa: E402
import plans_run  # noqa: E402

KIT = """kit: context [
    check: function [label words before] [
        now: reduce words
        repeat i length? before [
            unless equal? before/:i now/:i [print ["CHANGED" label mold words/:i "to" mold/flat/part :now/:i 60]]
        ]
    ]
]
"""

# The loop or parse word a call is given: the user asked for it to change.
LOOP = "lw"

CODECS = [
    'load-json {{"a": [1, -2.5e3, "x\\u00e9\\n\\"q\\"", null, true, false, {"k": {"z": []}}], "b c": {}, "set": 3}}',
    'to-json/pretty make object! [a: [1 "x"] b: make map! [k 1] c: 1.5 d: #"c" f: 1-Jan-2020 i: 1x2 l: %f] "  "',
    'to-json/ascii "\\u00e9^/^-"',
    'load-csv/with/quote {a;"b;c";"d""e"^/1;2;3^/} #";" #"^""',
    "load-csv/header/as-records {x,y^/1,2^/3,4}", "load-csv/as-columns/header {x,y^/1,2^/3,4}",
    'to-csv/quote/with [["a" "b,c" "d^"e"] [1 2.5 none]] #"\'" #";"',
    "to-csv reduce [make map! [a 1 b 2] make map! [a 3 b 4]]",
    "load/as save/as copy #{} reduce [1 \"s\" 'w quote w: quote :w /r 1.5 1x2 1.2.3 #\"c\" #{01} <t> %f a@b "
    "http://x #i 1:00 1-Jan-2020/1:00+2:00 $1 10% none true [1 [2]] quote (p) quote a/b make map! [k 1] "
    "make object! [k: 1] charset \"ab\" make vector! [1 2] make image! 1x1 integer!] 'zuvbin 'zuvbin",
    "load/as save/as copy #{} draw make image! 4x4 [pen red line 0x0 3x3] 'png 'png",
    "decode-url http://user@h:8080/p%20q/r.txt?x=1&y=%20#frag",
    "encode-url make object! [scheme: 'https user-info: none host: \"h\" port: 8 path: %/a/ target: %b "
    "query: \"q\" fragment: \"f\" ref: none]",
    'transcode/next "a b c"', 'transcode/one "[a]"',
]

CALLS = ([c.replace("$L", LOOP) for c in kept_words.DIALECTS + CODECS]
         + ["attempt [%s]" % c.replace("$L", LOOP) for c in kept_words.FAILING[-7:]])

PLACES = ("top", "locals", "method")


def names_for(every, held):
    """Each name once, however it is spelt, less the harness's own."""
    taken = {w.lower() for w in kept_words.words_of(KIT)} | {"self", "local", "on-change*", "none", "func", "do",
                                                            "on-deep-change*", "before", LOOP}
    names, seen = [], set()
    for n in sorted(set(kept_words.library_names()) | set(every)):
        if n.lower() not in seen and n.lower() not in taken:
            seen.add(n.lower())
            names.append(n)
    return names


def part(place, index, call, names, held):
    """The lines that set the words, run call and check them."""
    taken = {w.lower() for w in kept_words.words_of(call + " ")}
    ws = [n for n in names if n.lower() not in taken and not (place == "top" and n.lower() in held)]
    values = " ".join(str(100000 + i) for i in range(len(ws)))
    body = "%s\n    before: [%s]\n    %s\n    kit/check {%s %d} [%s] before" % (
        " ".join("%s: %d" % (n, 100000 + i) for i, n in enumerate(ws)), values, call, place, index, " ".join(ws))
    if place == "top":
        return "do [\n    %s\n]\n" % body
    if place == "locals":
        return "f%d: func [/local before %s %s] [\n    %s\n]\nf%d f%d\n" % (
            index, LOOP, " ".join(ws), body, index, index)
    return "o%d: make object! [before: none %s: none %s: none run: func [] [\n    %s\n]]\no%d/run o%d/run\n" % (
        index, LOOP, ": none ".join(ws), body, index, index)


def canary(names):
    """A call that sets the first of the words on purpose."""
    return 'set bind to word! "%s" quote before 0' % names[0]


def main():
    zuv = os.path.abspath(sys.argv[1])
    every, held = kept_words.system_names(zuv)
    names = names_for(every, held)
    cases = []
    for place in PLACES:
        # A few calls a program, so the programs run side by side.
        for first in range(0, len(CALLS), 6):
            source = KIT + "".join(part(place, first + i, c, names, held)
                                   for i, c in enumerate(CALLS[first:first + 6])) + 'print "done"\n'
            cases.append(("%s_%d" % (place, first), source))
        top = [n for n in names if n.lower() not in held]
        cases.append(("%s_canary" % place, KIT + part(place, 0, canary(top), top, held) + 'print "done"\n'))
    failed = plans_run.compare(zuv, cases, plans_run.WITH_GENERAL)
    for name, source in cases:
        out = plans_run.run_source(zuv, name, source, "plans on")[1].decode("utf-8", "replace")
        changed = [t for t in out.splitlines() if t.startswith("CHANGED")]
        wanted = name.endswith("_canary")
        if not out.endswith("done\n") or bool(changed) != wanted:
            failed += 1
            print("%s: %s\n--- last lines\n%s" % (
                name, "no CHANGED line from the canary" if wanted else "\n".join(changed[:10]), out[-1500:]))
    print("%d cases, %d differ" % (len(cases), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
