#!/usr/bin/env python3
"""The console and its tools after the user redefines a word they call.

Usage: user_words_sweep.py ZUV BOOT_DIR

The words swept are read from the tools' own code, not listed here: every
word (or path head) in the boot sources that call __own-words which names a
library function, object, datatype, typeset, charset or character, or
none/true/false. For each, the user defines the word as a function of their
own, then a console session (piped lines) and a script run what a user
does: results, an error, input over two lines, help, ??, probe, print,
source, the tracer and the debugger. Each transcript, with its exit status,
must be byte for byte the one of the same run with the word left alone.

print, prin, write-stdout and os-info stay the user's (callers take the
tools' output through them) and are not read from the code; ON_PURPOSE are
the words the session's own lines call, whose user version is meant to run.
Words beginning with an underscore are the library's inner names.
Exit status 0 passes, 1 fails.
"""

import concurrent.futures
import os
import subprocess
import sys
import tempfile

TIMEOUT = 60

# Reads the words from the tools' sources, one a line.
DERIVE = r"""Zuv []
found: make block! 400
kinds: make typeset! [any-function! object! datatype! typeset! char! bitset!]
take-word: func [w /local g] [
    w: to word! w
    if all [
        #"_" <> first form w
        g: in system/words w
        value? g
        any [find kinds type? get g find [none true false] w]
        not find [print prin write-stdout os-info] w
    ] [append found w]
]
walk: func [b /local x] [
    foreach x b [
        case [
            any [word? :x get-word? :x] [take-word x]
            any [path? :x set-path? :x get-path? :x] [
                if word? first x [take-word first x]
                walk x
            ]
            any [block? :x paren? :x] [walk x]
        ]
    ]
]
foreach file read dir: to-zuv-file system/script/args [
    text: read dir/:file
    if all [%.zuv = suffix? file find text "__own-words"] [walk load text]
]
foreach w sort unique found [print w]
"""

# The words the session's lines call themselves (and the definition's); to
# and issue! are to-issue's own, a library function the user calls.
ON_PURPOSE = {
    "set", "quote", "func", "+", "/", "to-issue", "to", "issue!", "?", "??", "probe", "print",
    "source", "trace", "debug", "next", "pick",
}

# Words whose user version still changes the transcript, and why: each is a
# fault left open, not a behaviour wanted.
LEFT = {
    # An error report's Stack line names a frame by the current value of its
    # word in the global context: a native the tools called through their
    # own word is listed when the user's word holds a function.
    "catch": "stack line", "try": "stack line", "forever": "stack line",
    "cli-console-ctx": "stack line",
    # The runtime's C++ reads system/state and the error catalog through the
    # global word.
    "system": "read by the runtime",
    # any-function? (a typeset predicate made in C++) reads the global typeset
    # word at each call; help's page of a native uses it.
    "any-function!": "typeset predicate",
    # debug's run-keeping still checks its saved argument against the
    # global block! (invalid type specifier): not yet found why.
    "block!": "debugger",
    # Saving the console's settings reaches code of save's that this binding
    # does not reach (an encoder), which calls all.
    "all": "save",
}

DEFINE = "set/any quote {word} func [x] [\"user's\"]"

SESSION = r"""1 + 2
[a b]
1 / 0
[a
b]
x: to-issue "t^[[2J" x
? pick
?? x
probe [c d]
print "printed"
source probe
trace [next [1 2]]
debug [next [1 2]]
c
"""

SCRIPT = r"""Zuv []
{define}
print 1 + 2
probe [a b]
x: to-issue "t^[[2J"
?? x
? pick
print "printed"
trace [next [1 2]]
1 / 0
"""


def run(argv, stdin, home):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "dumb",
           "XDG_CACHE_HOME": os.path.join(home, "cache")}
    for key in ("ZUV_GC_STRESS", "ZUV_GC_STRESS_LIBRARY", "ZUV_NO_FAST_PATHS", "ZUV_PLANS",
                "ZUV_PLAN_VERIFY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    try:
        done = subprocess.run(argv, input=stdin.encode(), capture_output=True, env=env,
                              cwd=home, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return "(no end after %d s)" % TIMEOUT
    return (done.stdout + done.stderr).decode("utf-8", "replace") + "\n(status %d)" % done.returncode


def transcripts(zuv, define, home):
    """The console's and the script's transcripts after the definition."""
    console = run([zuv], (define + " 'defined\n" if define else "'defined\n") + SESSION, home)
    handle, script = tempfile.mkstemp(suffix=".zuv", dir=home)
    with os.fdopen(handle, "w") as f:
        f.write(SCRIPT.format(define=define))
    return console, run([zuv, script], "", home)


def first_difference(a, b):
    al, bl = a.splitlines(), b.splitlines()
    for i, (x, y) in enumerate(zip(al, bl)):
        if x != y:
            return "line %d:\n  expected %r\n  got      %r" % (i + 1, x, y)
    return "lengths: expected %d lines, got %d" % (len(al), len(bl))


def main():
    zuv = os.path.abspath(sys.argv[1])
    boot = os.path.abspath(sys.argv[2])
    with tempfile.TemporaryDirectory(prefix="zuv-user-words-") as home:
        derive = os.path.join(home, "derive.zuv")
        with open(derive, "w") as f:
            f.write(DERIVE)
        listed = subprocess.run([zuv, derive, boot + "/"], capture_output=True, timeout=TIMEOUT)
        words = [w for w in listed.stdout.decode().split()
                 if w not in ON_PURPOSE and w not in LEFT]
        # The sweep is only as good as its list: the tools call far more.
        if listed.returncode != 0 or len(words) < 100 or "append" not in words:
            print("could not read the tools' words:", listed.stdout.decode()[-500:],
                  listed.stderr.decode()[-500:])
            return 1
        baseline = transcripts(zuv, "", home)
        failures = []

        def check(word):
            got = transcripts(zuv, DEFINE.format(word=word), home)
            return word, [(mode, first_difference(want, have))
                          for mode, want, have in zip(("console", "script"), baseline, got)
                          if want != have]

        with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
            for word, differences in pool.map(check, words):
                for mode, where in differences:
                    failures.append(word)
                    print("--- with the user's %s, the %s transcript differs at %s"
                          % (word, mode, where))
    if failures:
        print("%d of %d words changed the tools' output" % (len(set(failures)), len(words)))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
