#!/usr/bin/env python3
"""The console's tools under a user's own definitions of library words.

Usage: user_library_words.py ZUV

Each word of WORDS is a library function or constant that a user may well
define for their own use. For each, the console runs SESSION (results, an
error, input over two lines, help, the tracer and the debugger) after the
user defines the word as a function of their own, and the transcript must be
byte for byte the one of the same session with the word left alone: the
console's listings go on calling the library's functions. A word's session
is stopped after TIMEOUT seconds (a console that loops on the user's value).
Exit status 0 passes, 1 fails.
"""

import os
import subprocess
import sys
import tempfile

TIMEOUT = 30

# print, prin and write-stdout are the output a user takes over on purpose
# (the console writes through them), so they are not among these. Nor are
# the words the console reaches only through the library's other code (load,
# repend, pad's callers, quit): that code still reads the global words.
WORDS = [
    "mold", "form", "probe", "join", "append", "copy", "error?", "clear", "rejoin", "insert",
    "tail?", "foreach", "while", "help", "pad", "uppercase", "head", "skip", "last", "trim",
    "find", "select", "newline", "none", "type?",
]

# The user's own value for a word: a function taking one value, which would
# take the place of the library's in every call.
DEFINE = 'set/any quote {word} func [x] ["user\'s"] \'defined\n'

SESSION = r'''1 + 2
[a b]
1 / 0
[a
b]
x: to-issue "t^[[2J" x
? pick
? lf
trace [next [1 2]]
debug [next [1 2]]
c
'''


def transcript(zuv, stdin, home):
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home, "TERM": "dumb",
           "XDG_CACHE_HOME": os.path.join(home, "cache")}
    for key in ("ZUV_GC_STRESS", "ZUV_GC_STRESS_LIBRARY", "ZUV_NO_FAST_PATHS", "ZUV_PLANS",
                "ZUV_PLAN_VERIFY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"):
        if key in os.environ:
            env[key] = os.environ[key]
    try:
        run = subprocess.run([zuv], input=stdin.encode(), capture_output=True, env=env,
                             cwd=home, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        return b"(no end after %d s)" % TIMEOUT
    return run.stdout + b"\n(status %d)" % run.returncode


def main():
    zuv = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory(prefix="zuv-user-words-") as home:
        # The definition's own result line, in the baseline too.
        baseline = transcript(zuv, "'defined\n" + SESSION, home)
        for word in dict.fromkeys(WORDS):
            got = transcript(zuv, DEFINE.format(word=word) + SESSION, home)
            if got != baseline:
                failures += 1
                print(f"--- with the user's {word}: the transcript differs")
                sys.stdout.write(got.decode("utf-8", "replace")[-1500:] + "\n")
    if failures:
        print(f"{failures} of {len(set(WORDS))} words changed the console's listings")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
