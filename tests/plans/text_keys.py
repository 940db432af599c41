#!/usr/bin/python3
"""Maps with text keys give the same output and status with plans off, on,
verified, and on the general path (ZUV_NO_FAST_PATHS=1, where a text key goes
through the table's general lookup and its compare action).

Keys are strings in every case variant (folding one-to-one: sharp s, dotted
and dotless i, final sigma, combining marks, title-case digraphs, Latin-1
letters whose upper case lies beyond 255, letters that upper-case into ASCII,
ASCII runs broken by wider letters, supplementary letters), the empty
string, long strings, the same text in one-, two- and four-byte units, a
text read from past its head, and file!, tag!, email!, url!, binary!, char!
and integer! keys made from the same texts. They are put, put with case,
extended, set and read through paths, selected, found and removed with and
without case, the map copied and molded, and strings changed after they were
put and between lookups. Each lookup is also checked against a scan of the
map's pairs with `=` (`==` with case): whatever the hash, a key is found
exactly when an equal key is live.

The table of fixed cases comes first; then seeded random programs; then a
route check that the text probe is the way lookups take.

Usage: text_keys.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SHOW = plans_run.SHOW

TEXTS = [
    "brown", "Brown", "BROWN", "bRoWn", "row:col", "1:1", "a b",
    "straße", "STRASSE", "Straße", "STRAßE",
    "İ", "i", "I", "ı", "İstanbul", "istanbul", "ISTANBUL",
    "σ", "ς", "Σ", "σς", "ΣΣ", "λόγος", "ΛΌΓΟΣ",
    "e\u0301", "é", "É", "E\u0301",
    "", "ǅ", "ǆ", "Ǆ",
    "𐐨", "𐐀", "a𐐨b", "A𐐀B",
    "µ", "Μ", "ÿ", "Ÿ", "Ω", "ω",
    "x" * 300 + "q", "X" * 300 + "Q", "Ab" * 150,
    # ASCII runs broken by wider letters at each place in a group of four,
    # and letters that upper-case into ASCII or out of one byte.
    "abcdéfgh", "ABCDÉFGH", "aéBCDEfgh", "AÉbcdeFGH", "keys:ÿabcd", "KEYS:ŸABCD",
    "ſtop", "STOP", "ıtem", "ITEM", "Kelvin", "kelvin", "KELVIN", "µsec", "ΜSEC",
]

# Forms a key takes, from the Zuv literal of a text.
FORMS = [
    "%s",
    "%s",
    "uppercase copy %s",
    "lowercase copy %s",
    "remove rejoin [\"α\" %s]",  # the text in two-byte units
    "remove rejoin [\"𐐨\" %s]",  # four-byte units
    "next rejoin [\"z\" %s]",  # read from past its head
    "to file! %s",
    "to tag! %s",
    "to email! %s",
    "to url! %s",
    "to binary! %s",
    "first rejoin [%s \"z\"]",  # a char!
    "length? %s",
]

PRELUDE = SHOW + """
M: make map! []
; Whether select finds a live key exactly when a scan of the pairs with
; = (== with case) finds one, for the text kinds.
check: func [m k /local want want-case] [
    if any-string? :k [
        want: want-case: false
        foreach [key val] body-of m [
            if all [(type? key) = (type? k) key = k] [want: true]
            if all [(type? key) = (type? k) key == k] [want-case: true]
        ]
        if want <> not none? select m k [print ["MISSED" mold k want]]
        if want-case <> not none? select/case m k [print ["MISSED/case" mold k want-case]]
    ]
]
"""


def lit(text):
    return '"%s"' % text


def key(rng):
    return "(" + rng.choice(FORMS) % lit(rng.choice(TEXTS)) + ")"


def statement(rng):
    k = key(rng)
    v = rng.randrange(100)
    return rng.choice([
        "show [put m %s %d]" % (k, v),
        "show [put m %s %d]" % (k, v),
        "show [put/case m %s %d]" % (k, v),
        "show [m/%s: %d]" % (k, v),
        "show [extend m reduce [%s %d]]" % (k, v),
        "show [extend/case m reduce [%s %d %s %d]]" % (k, v, key(rng), v + 1),
        "show [select m %s]" % k,
        "show [select/case m %s]" % k,
        "show [find m %s]" % k,
        "show [find/case m %s]" % k,
        "show [m/%s]" % k,
        "kk: %s show [m/:kk]" % k,  # a get-word's text, read in place
        "kk: %s show [m/:kk: %d] check m kk" % (k, v),
        # A paren's text, read in place when the paren is quiet (a leaf).
        "kk: %s show [m/(kk)] show [m/(kk): %d] check m kk" % (k, v),
        "show [m/(%s)]" % k,
        "show [remove/key m %s]" % k,
        "check m %s" % k,
        "check m %s" % k,
        # The map keeps its own copy; the caller's string changes alone.
        "s: %s show [put m s %d] show [uppercase s] show [select m s] show [append s \"q\"] "
        "show [select m s] check m s" % (k, v),
        "m2: copy m show [select m2 %s] show [put m2 %s %d] show [length? m2] "
        "show [equal? m m2]" % (k, k, v),
        "show [length? m]",
        "show [mold/flat m]",
    ])


def program(seed):
    return plans_run.steps_program(random.Random(seed), PRELUDE, statement, "",
                                   "print mold M\nforeach [k v] body-of M [check M k]")


def programs(count, first):
    return FIXED + [("seed%d" % s, program(s)) for s in range(first, first + count)]


# Each a function called three times (its plan is built at the second), so
# the plan's way and the interpreter's both run.
FIXED = [(name, PRELUDE + "t: function [m] [\n" + body + "\n]\nt M t M t M print mold M\n")
         for name, body in [
             ("case_variants", """
        show [put m "Straße" 1] show [put/case m "STRASSE" 2] show [put m "straße" 3]
        show [select m "STRAßE"] show [select/case m "STRASSE"] show [select m "strasse"]
        foreach k ["straße" "STRASSE" "σς" "ΣΣ" "İ" "i" "ı" "𐐀" "𐐨"] [check m k]
        show [put m "σς" 4] show [select m "ΣΣ"] show [select m "σσ"] show [find m "Σς"]
        show [put m "𐐨" 5] show [select m "𐐀"] show [select/case m "𐐀"]"""),
             ("removed_and_revived", """
        show [put/case m "ab" 1] show [put/case m "AB" 2] show [remove/key m "ab"]
        show [select m "Ab"] show [find m "aB"] check m "ab" check m "AB"
        show [put m "aB" 3] show [mold/flat m] show [remove/key m "AB"] show [select m "ab"]"""),
             ("units", """
        show [put m remove rejoin ["α" "Key"] 1] show [select m "KEY"]
        show [select m remove rejoin ["𐐨" "key"]] show [put m "kéy" 2]
        show [select m remove rejoin ["𐐨" "KÉY"]] show [select/case m remove rejoin ["α" "kéy"]]
        check m remove rejoin ["α" "key"] check m "kÉy" """),
             ("units_of_mixed_runs", """
        ; Latin-1 letters in one-byte units: a literal holding one is wider.
        narrow: func [s /local r] [r: copy "" foreach c s [append r c] r]
        repeat i 40 [put m rejoin ["filler" i] i]
        foreach k ["kéy-ring" "abcdéfgh" "aéBCDEfgh" "ſtop-list" "keys:ÿabcd" "µsec-unit"] [
            show [put m narrow k length? m]
            foreach w ["α" "𐐨"] [
                check m remove rejoin [w k] check m remove rejoin [w uppercase copy k]
                check m next rejoin [w lowercase copy k]
            ]
            check m uppercase copy k check m lowercase narrow k check m k
        ]
        show [mold/flat m]"""),
             ("heads_and_empty", """
        show [put m next "xyz" 1] show [select m "YZ"] show [put m "" 2] show [select m ""]
        show [select m tail "abc"] show [find m next "q"] show [mold/flat m]"""),
             ("kinds_apart", """
        show [put m "ab" 1] show [put m %ab 2] show [put m <ab> 3] show [put m to binary! "ab" 4]
        show [select m %AB] show [select m <AB>] show [select m to binary! "AB"]
        show [select m "AB"] show [select m #"a"] show [select m to email! "ab"] check m %Ab"""),
             ("changed_after_put", """
        s: copy "Key" show [put m s 1] show [append s "s"] show [select m "key"]
        show [select m s] show [poke s 1 #"M"] show [select m s] show [m/(s): 2]
        show [lowercase s] show [select m "MEYS"] show [mold/flat m]"""),
             ("copy_and_mold", """
        show [put m "one" 1] m2: copy m show [put m2 "ONE" 2] show [select m "one"]
        show [select m2 "One"] show [equal? m m2] show [mold m2] show [length? m2]"""),
             ("long_keys", """
        a: append/dup copy "" "Ab" 400 b: uppercase copy a
        show [put m a 1] show [select m b] show [select/case m b] show [length? m]
        show [put m append copy b "ß" 2] show [select m append lowercase copy a "ß"]"""),
             ("many_keys", """
        repeat i 200 [put m rejoin ["K" i "ς"] i]
        repeat i 200 [if i <> select m rejoin ["k" i "Σ"] [print ["lost" i]]]
        repeat i 100 [remove/key m rejoin ["k" i * 2 "σ"]]
        show [length? m] show [select m "k3Σ"] show [select m "K4ς"]"""),
             ("paren_keys", """
        ; Keys that look alike but are of other kinds, a missing key, a
        ; map of maps, and parens' texts on containers that are no maps.
        show [put m "Row:1" 1] show [put m 1 2] show [put m 'row 3] show [put m #"a" 4]
        show [put m "a" 5] show [put m "1" 6] show [put m <row> 7] show [put m %row 8]
        foreach k ["row:1" "ROW:1" "1" "a" "A" "row" "Row" "missing" ""] [
            show [m/(k)] show [m/(to tag! k)] show [m/(to file! k)]
        ]
        show [m/("row:1")] show [m/("ROW:1")] show [m/("1")] show [m/("row")] show [m/("absent")]
        show [m/(#"a")] show [m/(1)] show [m/('row)]
        inner: make map! ["Key" 10] show [put m "inner" inner]
        show [m/("INNER")/("key")] kk: "kEY" show [m/("inner")/(kk)] show [m/("inner")/(kk): 11]
        show [m/("Inner")/("missing")] show [m/("missing")/("key")]
        b: [1 2 3] o: make object! [row: 9] s: "text" d: 1-Jan-2024 p: 3x4
        foreach c [b o s d p] [kk: "row" show [(get c)/(kk)] show [(get c)/("1")]]
        show [b/("2")] show [o/("row")] show [s/("t")] show [d/("month")] show [p/("x")]"""),
             ("paren_keys_changed_mid_loop", """
        repeat i 30 [put m rejoin ["k" i] i]
        repeat i 30 [
            k: rejoin ["K" i]
            if i // 7 = 0 [remove/key m rejoin ["k" i + 1]]
            if i // 5 = 0 [put/case m rejoin ["K" i] i * 100]
            if i // 3 = 0 [m/(k): i * 10]
            show [m/(k)] show [m/(lowercase copy k)]
        ]
        show [length? m]"""),
             ("bad_keys", """
        show [put m [a] 1] show [select m make object! []] show [m/(none): 2]"""),
         ]]


def short_of(zuv, source, label, want, what):
    """1, with a ROUTE line, when the plans' report counts fewer than want
    under label for source (or it fails); else 0."""
    status, errors = plans_run.run_counted(zuv, source)
    line = [t for t in errors if t.startswith("plans: " + label)]
    found = int(line[0].split()[-1]) if line else 0
    if status != 0 or found < want:
        print("ROUTE: %d %s, not %d (status %d)" % (found, what, want, status))
        return 1
    return 0


def route_check(zuv):
    """Selects, finds, puts and paths of text keys take the text probe; a
    quiet paren's text key, read and set, is read in place (counted as a
    paren path), not left to the walk."""
    probes = ("m: make map! []\n"
              "f: function [m] [repeat i 50 [put m rejoin [\"k\" i] i select m \"K7\" "
              "select/case m \"k8\" find m \"K9\" m/(\"k1\")]]\nf m f m f m\n")
    parens = ("m: make map! [\"k1\" 1 \"K2\" 2]\n"
              "f: function [m] [k: \"k2\" repeat i 50 [m/(\"K1\") m/(k) m/(k): i]]\n"
              "f m f m f m\n")
    return (short_of(zuv, probes, "map text keys", 3 * 50 * 5,
                     "lookups of text keys took the text probe")
            + short_of(zuv, parens, "paren paths", 2 * 50 * 3,
                       "paren paths of text keys were read in place"))


if __name__ == "__main__":
    plans_run.main_scanned(programs, route_check)
