#!/usr/bin/env python3
"""Programs written afresh, as a newcomer writes them, beside their CPython
twins: callgrind instructions of the whole process, CPU time medians and
peak RSS, and Zuv's ratios to CPython.

The programs are bench/general/NAME.zuv and NAME.py, each pair printing the
same bytes (checked on every run; a difference stops the table):

  dijkstra   shortest paths over 40,000 nodes held in maps, a binary heap
             of maps kept with pick and poke
  records    80,000 records in maps sorted twice by several keys (Zuv:
             sort/compare with a function; Python: key tuples), a group-by
  bytecode   a stack machine of 13 instructions dispatched by switch (an
             if/elif chain in Python) counting primes: 4.7 million steps
  matmul     two products of 170x170 matrices held as blocks of floats,
             a/:i/:k paths in the inner loop
  life       100 generations of Conway's life on a 96x96 wrapping grid
  scheduler  round-robin turns over 75,000 tasks, objects of four kinds
             each with its own step and result methods
  hof        map, filter and fold written with function values, closures
             made with compose, natives passed as functions
  words      word frequencies of 60,000 generated lines: split, trim,
             lowercase, counts in a map of strings, a sorted padded report
  trees      recursive walks over trees of nested blocks: depth, sums,
             flatten, a filtered copy
  numbers    a sieve to 300,000, gcds, Collatz chains, digit sums, with
             while, until and loop
  series     a string buffer edited at a cursor (insert, remove, change,
             at, back, next), a ring of players, a sliding window
  errors     try, attempt, catch and throw over 180,000 messy tokens, the
             errors sorted by kind in a map
  shapes     objects made from prototypes with methods overridden, reports
             kept as function values in a map
  tokens     lines of arithmetic split into tokens by parse with charsets,
             evaluated by recursive descent over the token block
  closures   counters as objects made by a factory, adders and scalers
             made with compose, a memoizing wrapper over a map, functions
             chosen by name from a map
  sorting    quicksort (swap, a/:i), mergesort (copy/part, append),
             heapsort (sift-down by index arithmetic) and insertion sort
  ledger     accounts and stock as nested blocks of records changed by
             paths, money sums, rejoin and pad reports
  graph      breadth-first search over a map of adjacency blocks keyed by
             strings, a path built with insert, rows built with append and
             reversed
  queens     backtracking: n-queens from 4 to 11 over blocks of flags
             with pick and poke, a sudoku solved by recursion over a block
             of 81 cells
  calc       27,000 generated lines of arithmetic split into tokens,
             turned to postfix with an operator stack (take/last), run with
             the operators' functions looked up in a map
  sets       enrolments as a flat block of pairs walked by foreach with two
             words, grouped in maps, compared with unique, union,
             intersect, difference and exclude, collect and keep
  report     80,000 dated orders formatted in padded columns (pad, rejoin,
             form of money and dates), money rounded with round/to, totals
             by month in a flat block found with find
  events     a discrete event simulation: a queue of event blocks kept
             sorted by insert at an index found with while, desks as
             objects with methods, forall, take, remove/key, reverse
  maze       breadth-first search on a 110x110 grid of wall flags, a
             queue of cell indexes kept with take and append, rooms found
             by flooding, remove-each
  lru        a cache of recent results (a map and a block of keys moved
             by remove/find and append) as an object at three sizes,
             memoised recursion over maps of integer keys, remove/key
  kmeans     statistics and k-means over 14,000 points held as flat blocks
             of floats: foreach with two words, collect/keep, extract,
             sum, square-root, min/max, round/to
  inventory  stock as maps of maps changed by put, reports by collect,
             remove-each and sort/compare, tags compared by unique,
             intersect, union and exclude, extract, to-json/load-json
  bits       a sieve over a vector of byte flags and over words of 31
             bits, set bits counted, Gray codes, bit reversal, a shift
             register: and, or, xor, shift
  logs       25,000 server log lines split from one text, each line's
             fields taken by parse with charsets, counts in maps of
             strings, top-N reports sorted by count
  template   24,000 letters rendered from a template whose placeholders
             (with upper/lower/trim/title filters) are found by parse,
             then replace/all over the result
  wrap       2,000 paragraphs filled to four widths, lines justified by
             spaces spread over the gaps (append/dup), centred, numbered
             with pad, spaces counted by foreach over each line's chars
  anagrams   80,000 words keyed by their sorted lowercased letters in a
             map of blocks, find in each block, unique, an index by
             prefix, reverse, letters counted walking with next
  spell      45 misspelt words against a dictionary of 1,500: edit
             distance by two rows of costs, pick over strings, char ==,
             min, the suggestions sorted
  perms      permutations of 8 items, combinations of 14 and partitions
             of up to 24 built by recursion returning blocks (copy, remove
             at, insert, append/only), inversions counted by pick
  machine    a small machine whose program is a block of instruction
             objects made from one prototype, each run by calling its own
             method on the machine object (paths into its stack, registers
             and counter; take/last, append, poke): 1.7 million steps
  vectors    matrices over integers modulo a prime: functions returning
             new blocks made by collect/keep, transpose, products, powers
             by squaring, determinants by elimination (pick of pick, poke)
  docs       30,000 JSON-like documents written as text and read back by
             recursive descent with a position index (pick, find at,
             copy/part at, index?), written back from maps and blocks
  bank       600 accounts as objects of two kinds with validation; 180,000
             deposits, withdrawals and transfers, failures raised with
             make error! and kept with try and error?, counted by message
  cipher     Caesar and Vigenere ciphers over generated text, cracked by
             letter counts and chi-square scores (foreach over strings,
             char arithmetic with to integer!/to char! and //, all, poke)
  huffman    letter counts in a map of chars, a binary heap of tree nodes
             (blocks) kept with swap and take/last, codes by recursion,
             texts encoded with select and decoded walking the tree by paths
  roster     20,000 people as objects with methods (rejoin, switch on
             strings), sorted by several keys with sort/compare, filtered
             by foreach and collect, totals per team, promotions
  csvstats   60,000 lines of comma-separated sales split into fields,
             checked with attempt [to integer!], summed in maps of strings,
             a padded money report, sort/skip and sort/compare rankings
  adventure  a text adventure of rooms as objects in a map, exits selected
             from blocks of words, 120,000 commands trimmed, lowercased,
             expanded by a map of aliases, split and dispatched by switch
  bignum     numbers of any size as blocks of base-10000 limbs: add,
             multiply by pick and poke, divide by small numbers, powers by
             squaring, digits formed and summed
  diff       line differences of texts of 400 lines: a table of common
             run lengths as a block of blocks (pick of pick, poke), the
             edit script as a flat block of triples walked by foreach,
             hunks built with rejoin and insert, the patch checked with =
  forest     spanning forests of up to 90,000 edges held as a flat block
             sorted with sort/skip, union-find with path halving and ranks
             over blocks (pick, poke, a/:i), set sizes counted in a map
  trie       60,000 words in a trie of objects each holding a map of
             children keyed by chars, completions gathered by recursion
             over sorted keys-of, ranked with sort/compare, body-of walks
  compress   texts compressed by back references found through a map of
             three-letter keys (copy/part at, select, put) and expanded
             again, run lengths of a drawing with append/dup, ==
  numerals   Roman numerals both ways (foreach with two words, switch on
             chars), numbers in English words (case, pick, rejoin, form),
             other bases built with insert, palindromes by reverse copy
  standings  a league of 120 teams over 60 rounds: objects of one shape
             ranked each round by the default compare and by comparators
             of several keys (either of paths), scorers in a flat block
             sorted stably by one field at a time with /skip/compare
  parcels    12,000 parcels as objects made from a prototype with four
             methods, sorted by case and either comparators, filtered and
             priced through their methods (all, collect, foreach)
  invoices   40,000 invoices as maps of word keys sorted by case and
             either comparators, sums by client in a map of text keys
  batches    4,000 orders in 200 batches: lists gathered by collect in
             functions (some 20,000 calls of it), queues drained by while
             over first and empty?, a refined call for discounts
  buckets    20,000 samples put in buckets by division (to integer! of a
             quotient), bar charts drawn, medians and digit sums
  bookings   30,000 room bookings as maps of dates sorted by case and
             either comparators over the dates, counted and summed by
             functions passed in as arguments, nights per room in a map
  legs       3,000 trip legs as blocks walked 40 times by three functions:
             first, second, third and last of the legs and of their
             towns' names, compared and summed
  shipments  30,000 shipments as maps of word keys walked three times in a
             shuffled order (pick shipments pick order k), tallied by city
             and carrier in maps of text keys through paren paths
             (by-city/(s/city): by-city/(s/city) + 1)
  gradebook  15,000 students as objects of a prototype with ten methods,
             each made with a contact object made inside its spec; grades,
             sums by house, a round of raised marks, a sort by total
  sprites    4,000 sprites of a pair, a tuple and a date, read twenty times
             by first, second, third, fourth, last and pick of those
  stages     closures made per stage (scale, offset, threshold), applied to
             blocks by higher-order helpers of the user's own
  tallies    readings tallied by kind: comparisons of texts, chars, money,
             dates, times, binaries, blocks and logic
  stockroom  400 items as objects in a map of text keys, 150,000 logged
             events (blocks of a word, a key and a count) dispatched by
             switch on words, paths set on the items, audits in maps
  lexicon    a tokenizer written as a state machine over the characters of
             one text (foreach over a string, find in charsets, append to a
             buffer, continue), kinds and words counted in maps
  clinic     a clinic over 120,000 minutes: patients as blocks in a binary
             heap (pick, swap at, take/last, poke), doctors as objects whose
             methods take arguments, waits summed in maps of integers
  terrain    grids as blocks of blocks: cheapest paths by a table filled
             with repeat and case (pick pick, min), all-pairs distances
             (poke in a row), islands flooded with a stack, a quarter turn
  tills      receipts of money lines times float rates, totals against
             thresholds written as floats, coupons told by =?, till codes
             (issues) ordered, min and max of amounts
  cursors    cursors walked over blocks and text: run lengths (tail?,
             next, max), windows moved by skip, a merge of sorted blocks,
             a word scanner (index?, odd?)
  traffic    cars on a ring road of 3,000 cells over 600 steps: speeds
             and positions in two blocks changed by pick and poke in
             repeat loops, jams counted by foreach, rejoin and pad reports
  markup     16,000 lines of a light markup turned into HTML: line kinds
             told by parse rules, inline emphasis and code by parse with a
             complemented charset, the page built by append and rejoin
  polys      polynomials modulo a prime as blocks of coefficients: sums,
             products (poke in nested repeat), derivatives, Horner values
             over reversed copies, powers, composition, written by rejoin
  library    500 books and 300 members as objects with methods calling
             each other's (book/lend self), holds queued per book with
             append and take, loans removed by remove find, fines paid
  vending    a vending machine driven by 300,000 events: nested switch on
             the state and event words, change made greedily from a till
             block, tallies in maps keyed by words, sorted words-of
  glob       15,000 file names matched against 11 glob patterns by a
             recursive matcher walking string positions (first, next,
             tail?, switch/default on chars, forever and until)
  survey     40,000 answer lines split by split, tallies in maps of text
             keys, histograms drawn with append/dup, rankings by
             sort/skip/reverse/all of [count key] pairs
  wordsearch words found in a 60x60 grid of letters from every cell in
             eight directions: pick pick of a block of strings, foreach
             over pairs of steps and over a word's chars, early return
  mandel     the Mandelbrot set, zoomed windows and Julia sets drawn as
             text: escape-time loops over float locals in while with all,
             a function of turns passed in, a histogram by pick and poke
  orbits     bodies as objects of floats pulling on each other pair by
             pair (paths read, methods called with three arguments),
             probes of a second shape, energy, sort/compare on fields
  lisp       a small Lisp: text split into tokens, read into nested
             blocks by recursion, evaluated by switch on strings with
             environments as blocks of maps, closures as objects,
             builtins as function values kept in a map
  pagerank   page ranks over 4,000 pages named by strings: links in a map
             of blocks, ranks as floats in maps rebuilt every round by
             select and put, sort/compare by rank then name, pad
  regex      a small regular-expression matcher: patterns compiled to
             blocks of steps (chars, charsets, words), matched greedily
             with backtracking by recursion over string positions
  checksums  CRC-16 from a table, Adler and Fletcher sums over binary!
             (foreach, pick), shift, and, xor, a rolling hash with a map
             of integer keys, copy/part compares, a hex dump by to-hex

Each is written the way the language reads, not tuned to any fast path.
The instructions are those of one run at full size (several minutes under
callgrind for all of them; --jobs runs them side by side).

Usage: bench/general_path.py [--runs N] [--no-instructions] [--jobs N]
                             [--zuv PATH] [--python PATH] [NAME ...]

Figures (main at 355169f; CPython is Debian's /usr/bin/python3 3.11.2;
--runs 3 on a loaded 8-CPU machine: the instruction counts are the figures
that count, the times are medians of noisy runs):

  program      zuv s    py s  zuv/py  zuv MiB   py MiB  mem/py    zuv Mi     py Mi  ins/py
  dijkstra      2.27    1.00    2.28     98.6     71.3    1.38   10833.1    3322.2    3.26
  records       3.57    0.69    5.21     51.3     48.5    1.06   20207.7    2150.2    9.40
  bytecode      2.04    1.01    2.02      9.7      8.4    1.16   17711.6   10818.4    1.64
  matmul        2.91    0.62    4.72     11.5     12.6    0.91   26245.6    5379.1    4.88
  life          2.65    0.47    5.62     16.7      8.3    2.00   26881.7    6554.0    4.10
  scheduler     3.39    0.86    3.94    267.5     28.6    9.35    9945.5    4944.6    2.01
  hof           1.81    0.97    1.88     16.1      8.4    1.92   17567.3   10214.8    1.72
"""

import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PROGRAMS_DIR = os.path.join(ROOT, "bench", "general")
PROGRAMS = ["dijkstra", "records", "bytecode", "matmul", "life", "scheduler", "hof",
            "words", "trees", "numbers", "series", "errors", "shapes",
            "tokens", "closures", "sorting", "ledger", "graph", "queens", "calc",
            "sets", "report", "events", "maze", "lru", "kmeans", "inventory", "bits",
            "logs", "template", "wrap", "anagrams", "spell", "perms", "machine", "vectors", "docs",
            "bank", "cipher", "huffman", "roster", "csvstats", "adventure", "bignum",
            "diff", "forest", "trie", "compress", "numerals",
            "sheet", "calendar", "base64", "rotate", "json", "deps", "bigrams",
            "fleet", "orders", "tickets", "stencil", "sudoku", "knapsack", "unionfind",
            "tictactoe", "standings", "parcels", "invoices", "batches", "buckets",
            "bookings", "legs", "shipments", "gradebook", "sprites", "stages",
            "tallies", "stockroom", "lexicon", "clinic", "terrain", "poker", "election",
            "elevators", "tills", "cursors", "seams", "shifts", "catalog", "shelves",
            "loans", "traffic", "markup", "polys", "library", "vending", "glob", "survey",
            "wordsearch", "mandel", "orbits", "lisp", "pagerank", "regex", "checksums"]


def output_of(argv):
    p = subprocess.run(argv, cwd=PROGRAMS_DIR, stdin=subprocess.DEVNULL, capture_output=True)
    if p.returncode != 0:
        sys.exit("%s failed:\n%s" % (" ".join(argv), p.stderr.decode(errors="replace")[-2000:]))
    return p.stdout


def measure_beside(zuv):
    """The zuv_measure built beside zuv, None when there is none."""
    measure = os.path.join(os.path.dirname(zuv), "zuv_measure")
    return measure if os.access(measure, os.X_OK) else None


def cpu_run(measure, argv, cwd=PROGRAMS_DIR, env=None):
    """(CPU seconds, peak RSS in KiB) of one run. Through zuv_measure the peak
    is the child's own (see bench/tools/measure.c) and wait4's CPU time for
    the helper includes its child's; without it, /usr/bin/time reports both."""
    if measure:
        with tempfile.TemporaryFile() as out:
            proc = subprocess.Popen([measure, "900"] + argv, cwd=cwd, env=env,
                                    stdin=subprocess.DEVNULL, stdout=out)
            _, status, usage = os.wait4(proc.pid, 0)
            out.seek(0)
            code, _, rss = (int(x) for x in out.read().split())
        if os.waitstatus_to_exitcode(status) != 0 or code != 0:
            sys.exit("%s failed" % " ".join(argv))
        return usage.ru_utime + usage.ru_stime, rss
    p = subprocess.run(["/usr/bin/time", "-f", "%U %S %M"] + argv, cwd=cwd, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True)
    if p.returncode != 0:
        sys.exit("%s failed" % " ".join(argv))
    user, system, rss = p.stderr.strip().splitlines()[-1].split()
    return float(user) + float(system), int(rss)


def instructions(argv):
    p = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"] + argv,
                       cwd=PROGRAMS_DIR, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    found = re.search(r"refs:\s+([\d,]+)", p.stderr)
    if p.returncode != 0 or not found:
        sys.exit("callgrind failed on %s:\n%s" % (" ".join(argv), p.stderr[-2000:]))
    return int(found.group(1).replace(",", ""))


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--no-instructions", action="store_true")
    ap.add_argument("--jobs", type=int, default=4, help="callgrind runs side by side")
    ap.add_argument("--zuv", default=os.path.join(ROOT, "build", "zuv"))
    ap.add_argument("--python", default="/usr/bin/python3")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    # The programs' directory holds json.py: Python must not put the script's
    # directory first on its path, or inventory.py imports it for the stdlib's.
    os.environ["PYTHONSAFEPATH"] = "1"
    zuv = os.path.abspath(args.zuv)
    measure = measure_beside(zuv)
    names = args.names or PROGRAMS
    for name in names:
        if name not in PROGRAMS:
            sys.exit("no program %s (known: %s)" % (name, " ".join(PROGRAMS)))
    langs = [("zuv", zuv, ".zuv"), ("py", args.python, ".py")]

    # The timed runs first, alone, then the callgrind runs side by side.
    rows = {}
    for name in names:
        outs = {lang: output_of([exe, name + ext]) for lang, exe, ext in langs}
        if outs["zuv"] != outs["py"]:
            sys.exit("%s: the outputs differ\nzuv:\n%s\npy:\n%s" % (
                name, outs["zuv"].decode(errors="replace"), outs["py"].decode(errors="replace")))
        cpu = {lang: [] for lang, _, _ in langs}
        rss = {lang: 0 for lang, _, _ in langs}
        for _ in range(max(1, args.runs)):
            for lang, exe, ext in langs:
                c, r = cpu_run(measure, [exe, name + ext])
                cpu[lang].append(c)
                rss[lang] = max(rss[lang], r)
        rows[name] = ({k: statistics.median(v) for k, v in cpu.items()},
                      {k: v / 1024 for k, v in rss.items()})
        print("%s: outputs match, timed" % name, file=sys.stderr, flush=True)
    counted = {}
    if not args.no_instructions:
        with concurrent.futures.ThreadPoolExecutor(max(1, args.jobs)) as pool:
            jobs = {(name, lang): pool.submit(instructions, [exe, name + ext])
                    for name in names for lang, exe, ext in langs}
            counted = {k: f.result() for k, f in jobs.items()}

    print("zuv: %s\npython: %s\n" % (zuv, args.python))
    head = "%-10s %7s %7s %7s %8s %8s %7s" % ("program", "zuv s", "py s", "zuv/py", "zuv MiB",
                                              "py MiB", "mem/py")
    if counted:
        head += " %9s %9s %7s" % ("zuv Mi", "py Mi", "ins/py")
    print(head)
    for name in names:
        t, m = rows[name]
        line = "%-10s %7.2f %7.2f %7.2f %8.1f %8.1f %7.2f" % (
            name, t["zuv"], t["py"], t["zuv"] / t["py"], m["zuv"], m["py"], m["zuv"] / m["py"])
        if counted:
            z, p = counted[name, "zuv"], counted[name, "py"]
            line += " %9.1f %9.1f %7.2f" % (z / 1e6, p / 1e6, z / p)
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
