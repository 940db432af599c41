#!/usr/bin/python3
"""Work that allocates while it holds a place in a series, run while
collections move series.

A collection compacts the frames series live in, so any allocation may move
a series' buffer; code that read a buffer through an address taken before
its own allocation read whatever came to lie there. Each program here does
such work after some garbage (so the collection meets a frame worth
compacting), thirty times over, and checks its answers itself; each runs at
a range of collector stress periods (the library's top level at a long
period, so each run stays short), plans off and on, and every run must
print its expected line.

- growth: a map's growth once read its table's record through the old
  address and placed the keys again in bucket order, so a lookup without
  case (and remove/key) took a later case variant than the first live one.
- word_needle: finding a word in a text loaded the word's name from the
  symbol's own buffer while allocating the needle.
- parse_collect: parse's collect made its new block, then pushed its frame
  (which may grow the rule stack, and so collect) before the frame held the
  block: the keeps went into a freed series. Collects nested with no block
  between them make every push that grows the stack a collect's; the stack
  only grows, so the first deep parse of a run is the one that tells (a
  few runs, not thirty).

Usage: collected_moves.py ZUV
"""

import os
import subprocess
import sys
import tempfile

GROWTH = """Zuv []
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

WORD_NEEDLE = """Zuv []
found: copy []
repeat n 30 [
    loop n [g: copy "0123456789"]
    w: to word! rejoin ["word" n "_with_a_name_long_enough_to_matter"]
    append found index? find rejoin ["some text holding " w " inside"] w
]
print ["wrong:" length? exclude found [19]]
"""

PARSE_COLLECT = """Zuv []
wrong: 0
repeat n 3 [
    loop n [g: copy "0123456789"]
    depth: 300 + n
    rule: copy [[keep skip]]
    loop depth [insert rule 'collect]
    want: [a]
    loop depth - 1 [want: reduce [want]]
    if (mold want) <> mold parse [a] rule [wrong: wrong + 1]
]
print ["wrong:" wrong]
"""

PROGRAMS = {"growth": GROWTH, "word_needle": WORD_NEEDLE, "parse_collect": PARSE_COLLECT}

# The periods where the faults showed, and their neighbours.
PERIODS = range(5, 31)
MODES = {"plans off": {"ZUV_PLANS": "0"}, "plans on": {"ZUV_PLANS": "1"}}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, program in PROGRAMS.items():
            path = os.path.join(folder, name + ".zuv")
            with open(path, "w") as f:
                f.write(program)
            for period in PERIODS:
                for mode, settings in MODES.items():
                    env = {k: v for k, v in os.environ.items()
                           if not k.startswith("ZUV_GC_STRESS")}
                    env.update(settings)
                    env.update({"ZUV_GC_STRESS": str(period), "ZUV_GC_STRESS_LIBRARY": "997",
                                "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
                    done = subprocess.run([zuv, path], env=env, stdin=subprocess.DEVNULL,
                                          capture_output=True, text=True, timeout=300)
                    if done.returncode != 0 or done.stdout != "wrong: 0\n":
                        failures += 1
                        print("%s, period %d, %s: status %d\n%s%s" % (
                            name, period, mode, done.returncode, done.stdout, done.stderr))
    if failures:
        sys.exit("%d runs went wrong" % failures)
    print("%d programs, %d periods, %d modes: all right" % (len(PROGRAMS), len(PERIODS),
                                                            len(MODES)))


if __name__ == "__main__":
    main()
