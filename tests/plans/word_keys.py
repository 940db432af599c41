#!/usr/bin/python3
"""Maps with word keys give the same output and status with plans off, on,
verified, and on the general path (ZUV_NO_FAST_PATHS=1, where every map is
read through its table's probe and never by the scan of a small map's keys).

Keys are words in several case variants, given as words, set-words,
lit-words and get-words; maps of none, one and many keys, made from blocks
holding case variants side by side, grown and shrunk across the size where
the scan gives way to the probe, copied, and changed while foreach walks
them. They are put with and without case, extended, set and read through
paths (by word and by get-word, and by a sort's comparator, whose paths
read a key with case variants in place), selected, found and removed with and
without case, reflected (keys-of, values-of, body-of) and molded. Each
lookup is also checked against a scan of the map's live pairs in order: the
first pair whose key is `=` to the word (`==` with case) is the one found,
whatever the symbols' numbers, so a fault shared by every route (the order
the table keeps case variants in, say) shows there.

The table of fixed cases comes first; then seeded random programs; then a
route check that small maps are read by the scan.

Usage: word_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

WORDS = ["a", "A", "ab", "Ab", "AB", "aB", "key", "Key", "KEY", "kEy", "id", "ID", "name",
         "Name", "x", "y", "date", "DATE", "g1", "G1", "g9", "g12", "never", "Never"]

# Forms a key takes, from a word's spelling.
FORMS = ["'%s", "'%s", "quote %s:", "first [%s:]", "first ['%s]", "first [:%s]",
         "to word! \"%s\""]

PRELUDE = SHOW + """
M: make map! []
; Whether select finds what a scan of the live pairs in order finds: the
; first key = k (== with case) and its value.
; Keys are compared as words: a map takes every word kind as the same key.
check: func [m k /local want want-case w] [
    if any-word? :k [
        want: want-case: none
        w: to word! k
        foreach [key val] body-of m [
            if all [none? want key = w] [want: val]
            if all [none? want-case key == w] [want-case: val]
        ]
        if :want <> select m k [print ["MISSED" mold k mold :want]]
        if :want-case <> select/case m k [print ["MISSED/case" mold k mold :want-case]]
        if (not none? want) <> not none? find m k [print ["MISSED/find" mold k]]
    ]
]
grow: func [m n] [repeat i n [put m to word! rejoin ["g" i] i]]
shrink: func [m n] [repeat i n [remove/key m to word! rejoin ["G" i]]]
"""


def key(rng):
    return "(" + rng.choice(FORMS) % rng.choice(WORDS) + ")"


def path_word(rng):
    return rng.choice(WORDS)


def statement(rng):
    k = key(rng)
    w = path_word(rng)
    v = rng.randrange(100)
    return rng.choice([
        "show [put m %s %d]" % (k, v),
        "show [put m %s %d]" % (k, v),
        "show [put/case m %s %d]" % (k, v),
        "show [m/%s: %d]" % (w, v),
        "show [m/%s]" % w,
        "show [m/%s]" % w,
        "kk: %s show [m/:kk]" % k,
        "kk: %s show [m/:kk: %d] check m kk" % (k, v),
        "show [extend m reduce [%s %d]]" % (k, v),
        "show [extend/case m reduce [%s %d %s %d]]" % (k, v, key(rng), v + 1),
        "show [select m %s]" % k,
        "show [select/case m %s]" % k,
        "show [find m %s]" % k,
        "show [find/case m %s]" % k,
        "show [remove/key m %s]" % k,
        "show [remove/key m %s]" % k,
        "check m %s" % k,
        "check m %s" % k,
        "show [grow m %d] check m %s" % (rng.randrange(1, 14), k),
        "show [shrink m %d] check m %s" % (rng.randrange(1, 14), k),
        "m2: copy m show [select m2 %s] show [put m2 %s %d] show [length? m2] "
        "show [equal? m m2] check m2 %s" % (k, k, v, k),
        "show [keys-of m] show [values-of m]",
        "show [length? m]",
        "show [mold/flat m]",
        "foreach [k v] m [print [mold k v]]",
    ])


def program(seed):
    rng = random.Random(seed)
    start = " ".join("%s %d" % (rng.choice(WORDS), n) for n in range(rng.randrange(0, 12)))
    return plans_run.steps_program(
        rng, PRELUDE, statement, "M: make map! [%s]" % start,
        "print mold M\nforeach w [%s] [check M w check M to set-word! w]" % " ".join(WORDS))


def programs(count, first):
    return FIXED + [("seed%d" % s, program(s)) for s in range(first, first + count)]


# Each a function called three times (its plan is built at the second), so
# the plan's way and the interpreter's both run.
FIXED = [(name, PRELUDE + "t: function [m] [\n" + body + "\n]\nt M t M t M print mold M\n")
         for name, body in [
             ("variants_side_by_side", """
        m: make map! [a 1 A 2 Ab 3 ab 4 aB 5]
        show [m/a] show [m/A] show [m/ab] show [m/AB] show [select/case m 'A]
        show [select/case m 'AB] show [find/case m 'aB] show [find m 'AB]
        foreach w [a A ab Ab AB aB] [check m w]
        show [remove/key m 'a] show [m/A] show [select/case m 'a] show [put m 'a 6]
        show [mold/flat m] foreach w [a A ab Ab AB aB] [check m w]"""),
             ("variants_past_growth", """
        m: make map! [] show [put/case m 'key 1] show [put/case m 'Key 2]
        show [put/case m 'KEY 3] show [grow m 20] show [m/kEy] show [select/case m 'KEY]
        foreach w [key Key KEY kEy] [check m w] show [shrink m 20] show [m/KEY]
        show [put m 'x 1] foreach w [key Key KEY kEy g1 G1] [check m w]"""),
             ("removed_then_variant", """
        m: make map! [Ab 1 ab 2] show [remove/key m 'Ab] show [m/AB] show [select m 'ab]
        show [find m 'aB] check m 'AB show [put m 'AB 3] show [mold/flat m]
        show [remove/key m 'ab] show [m/ab] show [length? m] check m 'ab"""),
             ("key_kinds", """
        show [put m quote name: 1] show [select m 'name] show [select m first [:Name]]
        show [put m first ['Name] 2] show [select/case m 'Name] show [m/NAME]
        show [select m to set-word! "NAME"] show [keys-of m] show [mold m]
        show [put m "name" 3] show [select m "NAME"] show [select m 'name]"""),
             ("empty_and_single", """
        e: make map! [] show [e/a] show [select e 'a] show [find e 'a] show [remove/key e 'a]
        s: make map! [id 7] show [s/id] show [s/ID] show [select/case s 'ID]
        show [remove/key s 'Id] show [s/id] show [length? s] show [put s 'iD 8] show [s/id]
        show [mold s]"""),
             ("changed_while_walked", """
        m: make map! [a 1 b 2 c 3]
        foreach [k v] m [if v < 10 [put m to word! rejoin [k "x"] v + 10] remove/key m k]
        show [mold/flat m] foreach w [a b c ax bx cx AX] [check m w]
        foreach [k v] m [remove/key m k] show [length? m] show [grow m 3] show [m/G2]"""),
             ("boundary", """
        m: make map! []
        repeat n 18 [grow m n foreach w [g1 G1 g9 g12 never] [check m w] shrink m n]
        show [length? m] show [mold/flat m] show [grow m 9] show [m/g9] show [m/G9]"""),
             ("copies_apart", """
        m: make map! [a 1 A 2] c: copy m show [put c 'a 3] show [put/case c 'A 4]
        show [m/a] show [m/A] show [c/a] show [select/case c 'A] show [remove/key c 'a]
        show [select m 'a] show [select c 'a] check c 'a check m 'A"""),
             ("comparator_variants", """
        rs: collect [repeat i 9 [keep make map! reduce [
            quote id: i either odd? i [quote Name:] [quote name:] pick ["b" "a" "c"] 1 + (i % 3)
            quote NAME: i * 7 % 5]]]
        remove/key rs/4 'Name put rs/4 'nAmE "a"
        s: sort/compare copy rs func [a b] [
            case [a/name <> b/name [a/name < b/name] a/Name <> b/Name [a/NAME > b/NAME]
                  true [a/id < b/id]]]
        show [collect [foreach r s [keep r/id keep r/NAME]]]
        s: sort/compare copy rs func [a b] [either a/NAME = b/NAME [a/id > b/id] [a/nAmE < b/nAmE]]
        show [collect [foreach r s [keep r/id]]]
        foreach r rs [foreach w [name Name NAME nAmE] [check r w]]"""),
             ("paths_set", """
        m: make map! [date 1] show [m/DATE: 2] show [m/date] show [m/Date: none]
        show [m/date] show [length? m] show [mold m] show [m/date: 3] show [m/DATE]"""),
         ]]


def route_check(zuv):
    """Paths, selects and puts of word keys in a small map take the scan (at
    least the 600 the loops make); a large map's do not (the library's own
    small maps count alike in both)."""
    found = []
    for keys in (5, 20):
        pairs = " ".join("k%d %d" % (k, k) for k in range(keys))
        source = ("m: make map! [%s]\n" % pairs +
                  "f: function [m] [repeat i 50 [x: m/k1 select m 'K2 put m 'k3 i "
                  "x: select/case m 'k4]]\nf m f m f m\n")
        status, errors = plans_run.run_counted(zuv, source)
        line = [t for t in errors if t.startswith("plans: map word key scans")]
        found.append(int(line[0].split()[-1]) if line and status == 0 else -1)
    if found[1] < 0 or found[0] < found[1] + 3 * 50 * 4:
        print("ROUTE: word-key lookups scanned: %d in a map of 5 keys, %d in one of 20"
              % tuple(found))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main_scanned(programs, route_check)
