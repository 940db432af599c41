#!/usr/bin/python3
"""A map's table grows while a collection runs in the middle of the growth.

The table's record can move when a collection compacts the frame it lives
in; growth that read the record through a pointer taken before its own
allocation once placed a map's keys again in bucket order instead of block
order, so a lookup without case (and remove/key) took a later case variant
than the first live one in the map's order, and which one depended on when
the collection ran. The program makes maps of word and text keys with case
variants, removes the first variant, grows them past two resizes with some
garbage before each (so the collection meets a frame worth compacting) and
checks what remains. It runs at a range of collector stress periods (the
library's top level at a long period, so each run stays short), plans off
and on; every run must find nothing wrong.

Usage: collected_growth.py ZUV
"""

import os
import subprocess
import sys
import tempfile

PROGRAM = """Zuv []
scenario: func [n /local m t g] [
    loop n [g: copy "0123456789"]
    m: make map! [kEy 0 G1 1 a 2 g9 4 key 5 KEY 6 A 7]
    t: make map! ["kEy" 0 "G1" 1 "a" 2 "g9" 4 "key" 5 "KEY" 6 "A" 7]
    remove/key m 'kEy
    remove/key t "kEy"
    repeat i 13 [put m to word! rejoin ["g" i] i put t rejoin ["g" i] i]
    put/case m first ['Key] 83
    put/case t "Key" 83
    ; The first live variant of each is key: 5, the one these take.
    remove/key m 'Key
    remove/key t "Key"
    reduce [select/case m 'KEY select t "key" select/case t "KEY" length? m length? t]
]
wrong: 0
repeat n 30 [if [6 6 6 17 17] <> got: scenario n [wrong: wrong + 1 probe got]]
print ["wrong:" wrong]
"""

# The periods where the fault showed, and their neighbours.
PERIODS = range(13, 31)
MODES = {"plans off": {"ZUV_PLANS": "0"}, "plans on": {"ZUV_PLANS": "1"}}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "growth.zuv")
        with open(path, "w") as f:
            f.write(PROGRAM)
        for period in PERIODS:
            for mode, settings in MODES.items():
                env = {k: v for k, v in os.environ.items() if not k.startswith("ZUV_GC_STRESS")}
                env.update(settings)
                env.update({"ZUV_GC_STRESS": str(period), "ZUV_GC_STRESS_LIBRARY": "997",
                            "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
                done = subprocess.run([zuv, path], env=env, stdin=subprocess.DEVNULL,
                                      capture_output=True, text=True, timeout=300)
                if done.returncode != 0 or done.stdout != "wrong: 0\n":
                    failures += 1
                    print("period %d, %s: status %d\n%s%s" % (period, mode, done.returncode,
                                                             done.stdout, done.stderr))
    if failures:
        sys.exit("%d runs went wrong" % failures)
    print("%d periods, %d modes: all right" % (len(PERIODS), len(MODES)))


if __name__ == "__main__":
    main()
