#!/usr/bin/python3
"""Maps made from blocks give the same output and status with plans off,
on, verified, and on the general path (ZUV_NO_FAST_PATHS=1, where every key
of the block is looked for and then entered by the table's general get and
put, not by the one probe of a word, integer, char or text key).

The blocks mix every key kind a map takes: words in case variants given as
words, set-words, lit-words and get-words, integers, chars and texts of each
text type in case variants (the same spelling as a string and as a file),
and kinds the probe leaves to the table (floats, issues, pairs, tuples,
refinements); keys met twice or more, so that the first place and the last
value are kept, and keys no map takes, whose error names the block. Each map
is made by make, by to and by loading its molded form, then shown whole,
every key is selected with and without case and found, and the map is grown
past its table's size and read again. A route check sees the probe taken.

Usage: map_specs.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

WORDS = ["a", "A", "ab", "Ab", "AB", "id", "ID", "Id", "name", "Name", "x", "date"]
TEXTS = ["a", "A", "ab", "Ab", "k", "K", ""]

PRELUDE = SHOW + """
look: func [m ks] [
    foreach k ks [print [mold :k mold select m :k mold select/case m :k mold/flat find m :k]]
]
grow: func [m n] [repeat i n [put m to word! rejoin ["g" i] i put m i * 1000 i]]
made: func [spec ks /local m] [
    m: make map! spec
    print mold/flat m print length? m
    print mold/flat keys-of m print mold/flat values-of m
    look m ks
    show [mold/flat to map! spec]
    show [mold/flat load mold m]
    grow m 12 look m ks print length? m
    m
]
"""


def key(rng):
    w = rng.choice(WORDS)
    t = rng.choice(TEXTS)
    return rng.choice([
        w, w, "%s:" % w, "'%s" % w, ":%s" % w,
        str(rng.randrange(-3, 6)), str(rng.randrange(-3, 6)),
        "#\"%s\"" % rng.choice("aAbB"),
        "\"%s\"" % t, "\"%s\"" % t, "%%%s" % (t or "f"), "<%s>" % (t or "t"),
        "%d.0" % rng.randrange(3), "#%s" % (t or "i"), "%dx1" % rng.randrange(2),
        "1.%d.3" % rng.randrange(2), "/%s" % w,
    ])


def spec(rng):
    """A block of pairs, its keys drawn from a few so that some repeat."""
    pool = [key(rng) for _ in range(rng.randrange(1, 14))]
    pairs = rng.randrange(0, 30)
    cells = []
    for n in range(pairs):
        cells += [rng.choice(pool), str(n)]
    return cells, pool


def statement(rng):
    cells, pool = spec(rng)
    ks = " ".join(pool)
    block = " ".join(cells)
    odd = rng.random() < 0.05
    if odd:
        block += " " + rng.choice(["none", "[b]", "7", "(1 + 1)"])
    return rng.choice([
        "show [made [%s] [%s]]" % (block, ks),
        "show [made [%s] [%s]]" % (block, ks),
        "m: made reduce [%s] [%s] show [length? m]" % (block, ks),
        "show [make map! [%s %s]]" % (block, rng.choice(["none 1", "[b] 2", "(c) 3", "k"])),
        "show [mold/flat #[%s]]" % block,
    ])


def program(seed):
    rng = random.Random(seed)
    lines = [statement(rng) for _ in range(rng.randrange(4, 9))]
    body = "\n".join(lines)
    # A function called three times (its plan is built at the second), and
    # the same statements at the top level.
    return PRELUDE + "t: function [] [\n" + body + "\n]\nt t t\n" + body + "\n"


def programs(count, first):
    return FIXED + [("seed%d" % s, program(s)) for s in range(first, first + count)]


FIXED = [(name, PRELUDE + "t: function [] [\n" + body + "\n]\nt t t\n")
         for name, body in [
             ("word_forms_repeated", """
        show [made [a 1 A 2 'a 3 a: 4 :A 5 ab 6 AB 7 Ab 8] [a A ab AB Ab aB]]
        show [made [x 1 x 2 x 3 x 4] [x X]]"""),
             ("text_types_and_case", """
        show [made ["k" 1 %k 2 <k> 3 "K" 4 "k" 5 %K 6 "" 7 %"" 8] ["k" %k <k> "K" %K "" %""]]
        s: "abk" show [made reduce [next s 1 skip s 2 2 "bk" 3] ["bk" "k" "BK"]]"""),
             ("numbers_chars_and_others", """
        show [made [1 a 1.0 b 1 c -0 d 0 e #"a" f #"A" g #"a" h] [1 1.0 0 #"a" #"A" -1]]
        show [made [#i 1 #I 2 /r 3 /R 4 1x1 5 1x1 6 1.2.3 7] [#i #I /r /R 1x1 1.2.3]]"""),
             ("empty_and_bad", """
        show [made [] [a 1 "a"]]
        show [make map! [a 1 b]] show [make map! [a 1 none 2]] show [make map! [a 1 [b] 2]]
        show [make map! reduce ['a 1 none 2 'c 3]]"""),
             ("many_keys", """
        b: copy [] repeat i 60 [append b reduce [to word! rejoin ["k" i % 45] i i % 37 i]]
        show [length? made b [k1 K1 k44 1 36 37]]"""),
         ]]


def route_check(zuv):
    """Making a map of word, integer, char and text keys takes the one
    probe for each (4 keys, 200 maps)."""
    source = ("f: func [i] [make map! reduce ['a i 2 i #\"c\" i \"d\" i]]\n"
              "repeat i 200 [f i]\n")
    return plans_run.counted_at_least(zuv, source, "map keys made by one probe", 800)


if __name__ == "__main__":
    plans_run.main_seeded(programs, check=route_check, count=40)
