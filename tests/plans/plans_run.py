"""Runs Zuv programs with plans off, on, and on in verify mode, and compares.

A plan must change nothing that a program, a report or the tracer sees:
every run must give the same bytes on stdout and stderr and the same exit
status. Both plan runs are needed: verify mode runs every block through the
block loop, so the shorter ways a block of one expression is taken are seen
only without it.
"""

import concurrent.futures
import os
import re
import subprocess
import sys
import tempfile

# A program's limit; the stress and sanitizer runs give scripts longer
# (ZUV_TEST_TIMEOUT), and these programs take as long as scripts there.
TIMEOUT = max(120.0, float(os.environ.get("ZUV_TEST_TIMEOUT", "0")))
# Cases run side by side in compare.
WORKERS = min(4, os.cpu_count() or 1)

# The environment of both runs but for the plan switches; collector stress
# and sanitizer settings pass through.
PASS_THROUGH = ("PATH", "ZUV_GC_STRESS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                "ASAN_SYMBOLIZER_PATH")


# A function that runs a block and prints its value, or its error's id,
# where and near: the random programs' way to show both.
SHOW = ("show: func [b] [either error? set/any 'e try b "
        "[print [\"error\" e/id mold e/where mold/flat e/near]] "
        "[print mold/flat :e]]")

MODES = ("plans off", "plans on", "plans verified")
# The short ways outside the plans (a table, a call's short route) are off
# only on the general path.
WITH_GENERAL = MODES + ("general path",)


def shown_cases(setup, cases):
    """A program of setup, then each (name, definitions, expression) case
    shown three times in a loop and four times from a function of its own
    (whose plan is built on its second call)."""
    lines = [setup]
    for i, (name, definitions, expression) in enumerate(cases):
        lines.append("; %s" % name)
        if definitions:
            lines.append(definitions)
        lines.append("c%d: func [] [%s]" % (i, expression))
        lines.append("loop 3 [show [%s]]" % expression)
        lines.append("loop 3 [show [c%d]]" % i)
        lines.append("show [c%d]" % i)
    return "\n".join(lines) + "\n"


def run(zuv, path, mode):
    env = {k: os.environ[k] for k in PASS_THROUGH if k in os.environ}
    env.update({"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8", "TZ": "UTC", "TERM": "dumb"})
    # make test-plans-eager runs these with plans built at the first call.
    on = "eager" if os.environ.get("ZUV_PLANS") == "eager" else "1"
    env["ZUV_PLANS"] = "0" if mode == "plans off" else on
    if mode == "plans eager":
        # Built at the first call and verified, whatever the suite's switch.
        env["ZUV_PLANS"] = "eager"
        env["ZUV_PLAN_VERIFY"] = "1"
    if mode == "general path":
        env["ZUV_NO_FAST_PATHS"] = "1"
    if mode == "plans verified":
        env["ZUV_PLAN_VERIFY"] = "1"
    p = subprocess.run([zuv, path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=TIMEOUT, cwd=os.path.dirname(path))
    return p.returncode, p.stdout, p.stderr


def run_source(zuv, name, source, mode):
    """Runs one program's source in one mode, from a temporary folder."""
    with tempfile.TemporaryDirectory(prefix="zuv-plans-") as tmp:
        path = os.path.join(tmp, name + ".zuv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("Zuv []\n" + source)
        return run(zuv, path, mode)


def run_reporting(zuv, source, variable):
    """Runs a program's source with plans on and the plan report `variable`
    (ZUV_PLAN_COUNTS, ZUV_PLAN_DUMP) set, from a temporary folder; answers its
    status and the lines of its standard error, where the report is."""
    with tempfile.TemporaryDirectory(prefix="zuv-plans-") as tmp:
        path = os.path.join(tmp, "routes.zuv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("Zuv []\n" + source)
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8",
               "ZUV_PLANS": "1", variable: "1"}
        p = subprocess.run([zuv, path], env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=TIMEOUT, cwd=tmp)
    return p.returncode, p.stderr.decode().splitlines()


def run_counted(zuv, source):
    """run_reporting with the plans' counts."""
    return run_reporting(zuv, source, "ZUV_PLAN_COUNTS")


def counted(zuv, source, label):
    """The count the plans' report gives under label for source, less the
    count of the library's own start-up (the first line of source alone,
    the definitions with no calls); answers the status and that count."""
    def count(text):
        status, errors = run_counted(zuv, text)
        line = [t for t in errors if t.startswith("plans: " + label)]
        return status, int(line[0].split()[-1]) if line else 0
    calls = source.split("\n", 1)
    status, found = count(source)
    _, before = count(calls[0] + "\n")
    return status, found - before


def counted_at_least(zuv, source, label, least):
    """A route check on counted's count: 0 when source runs and the count
    under label is least or more; 1, after printing what it found, else."""
    status, count = counted(zuv, source, label)
    if status != 0 or count < least:
        print("ROUTE LEFT: status %d, %d %s, not %d at least\n%s"
              % (status, count, label, least, source))
        return 1
    return 0


def counted_under(zuv, source, label, limit):
    """The other side of counted_at_least, for a program no route fits: 0
    when source runs and the count under label is below limit; 1, after
    printing what it found, else."""
    status, count = counted(zuv, source, label)
    if status != 0 or count >= limit:
        print("ROUTE TAKEN: status %d, %d %s where none fit\n%s" % (status, count, label, source))
        return 1
    return 0


def fallbacks(zuv, source, kind):
    """Runs a program's source as run_counted does; answers its status and
    how many times the plans left nodes of the kind named (as the counts
    print it: "path", "field call") to the interpreter."""
    status, errors = run_counted(zuv, source)
    line = [t for t in errors if t.startswith("plans: fallbacks")]
    found = re.search(r"\b%s (\d+)" % re.escape(kind), line[0]) if line else None
    return status, int(found.group(1)) if found else 0


def report(name, runs, source):
    """Prints a difference between runs: (label, (status, stdout, stderr)) pairs."""
    print("DIFFERS: %s\n--- source\n%s" % (name, source))
    for label, r in runs:
        print("--- %s: status %d\nstdout:\n%s\nstderr:\n%s" % (
            label, r[0], r[1].decode("utf-8", "replace")[-3000:],
            r[2].decode("utf-8", "replace")[-3000:]))


def compare(zuv, cases, modes=MODES):
    """cases: (name, source) pairs, run in each of modes. Returns the number of differing cases,
    after printing each difference; every case's source is written to a
    temporary folder of its own. Cases run side by side (a case's modes one
    after another): under the sanitizers the longest of these tests take
    minutes one case at a time."""
    cases = list(cases)
    failed = 0
    with tempfile.TemporaryDirectory(prefix="zuv-plans-") as tmp:
        def runs_of(numbered):
            i, (name, source) = numbered
            folder = os.path.join(tmp, str(i))
            os.mkdir(folder)
            path = os.path.join(folder, name + ".zuv")
            with open(path, "w", encoding="utf-8") as f:
                f.write("Zuv []\n" + source)
            return [(mode, run(zuv, path, mode)) for mode in modes]

        with concurrent.futures.ThreadPoolExecutor(max_workers=WORKERS) as pool:
            for (name, source), runs in zip(cases, pool.map(runs_of, enumerate(cases))):
                if any(r != runs[0][1] for _, r in runs):
                    failed += 1
                    report(name, runs, source)
    return failed


def stress_differs(zuv, source, period):
    """Runs source unstressed with plans on, then in every mode of
    WITH_GENERAL under collector stress (ZUV_GC_STRESS=period); answers 0
    when each stressed run gives the unstressed status and output, 1, after
    printing the first that differs, else."""
    plain = run_source(zuv, "stressed", source, "plans on")
    os.environ["ZUV_GC_STRESS"] = period
    try:
        runs = [run_source(zuv, "stressed", source, mode) for mode in WITH_GENERAL]
    finally:
        del os.environ["ZUV_GC_STRESS"]
    for mode, stressed in zip(WITH_GENERAL, runs):
        if stressed[:2] != plain[:2]:
            print("STRESSED (%s) DIFFERS\n%s\n--- unstressed\n%s\n--- stressed\n%s"
                  % (mode, source, plain[1].decode(), stressed[1].decode()))
            return 1
    return 0


def main(cases, check=None, modes=MODES):
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    failed = compare(zuv, cases, modes)
    if check is not None:
        failed += check(zuv)
    print("%d cases, %d differ" % (len(cases), failed))
    sys.exit(1 if failed else 0)


def keyed_records(rng, keys):
    """The lines that set b to a block of records of one to three cells, a
    key of keys at one of them and the record's number in the others (which
    tell equal keys apart), and ids to a function giving a block's cells
    molded; answers them with the skip and the key's place in a record."""
    skip = rng.choice([1, 2, 3])
    at = rng.randrange(1, skip + 1)
    cells = []
    for i, k in enumerate(keys):
        record = [str(i + 1)] * skip
        record[at - 1] = k
        cells += record
    return ["b: reduce [%s]" % " ".join(cells),
            "ids: func [b] [collect [forall b [keep mold/flat b/1]]]"], skip, at


def call_order(rng, names):
    """The order a seeded program calls its functions in: each three times at
    least (its plan is built on the second call), a few more at random."""
    calls = names * 3 + [rng.choice(names) for _ in range(rng.randrange(0, 6))]
    rng.shuffle(calls)
    return calls


def value_places(e):
    """Statements that put the expression e in every place a value goes (a
    statement, a set-word's value, an argument, an operand, a loop's and a
    while's block, catch's and attempt's, show's), each printing what it
    gave; a function's locals x, i and out are read."""
    return [
        "%s" % e,
        "x: %s print mold/flat :x" % e,
        "append/only out %s print mold/flat out" % e,
        "print mold/flat %s" % e,
        "x: (%s) = none print mold/flat :x" % e,
        "loop 3 [%s] print mold/flat :i" % e,
        "loop 2 [x: %s if i > 40 [break]] print mold/flat :x" % e,
        "while [i < 3] [i: i + 1 %s] print i" % e,
        "print mold/flat catch [%s]" % e,
        "print mold/flat attempt [%s]" % e,
        "show [%s]" % e,
    ]


def steps_program(rng, prelude, statement, start, finish):
    """A seeded program of two or three functions of one argument m, each of
    four to eleven statements from statement(rng), called in call_order on M
    (start, after the functions, may set M again); finish ends it."""
    names = []
    parts = [prelude]
    for f in range(rng.randrange(2, 4)):
        name = "step%d" % f
        names.append(name)
        body = "\n    ".join(statement(rng) for _ in range(rng.randrange(4, 12)))
        parts.append("%s: function [m] [\n    %s\n]" % (name, body))
    parts.append(start)
    for name in call_order(rng, names):
        parts.append("%s M" % name)
    parts.append(finish)
    return "\n".join(parts) + "\n"


def pair_program(rng, prelude, statement, forms, operand):
    """A seeded program of four to eight functions of two arguments, each
    statement(rng, k) for a k below forms, called in call_order on two
    operands drawn by operand(rng), each call shown."""
    lines = [prelude]
    names = []
    for i in range(rng.randrange(4, 9)):
        name = "f%d" % i
        names.append(name)
        lines.append("%s: %s" % (name, statement(rng, rng.randrange(0, forms))))
    for name in call_order(rng, names):
        for _ in range(rng.randrange(1, 4)):
            lines.append("show [%s %s %s]" % (name, operand(rng), operand(rng)))
    return "\n".join(lines) + "\n"


def main_seeded(programs, modes=WITH_GENERAL, count=40, check=None):
    """main for seeded random programs, its arguments ZUV [COUNT [FIRST_SEED]]:
    programs(count, first) gives the cases (count as given here by default, from
    seed 1); check as main's."""
    count = int(sys.argv[2]) if len(sys.argv) > 2 else count
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    sys.argv = sys.argv[:2]
    main(programs(count, first), check=check, modes=modes)


def main_scanned(programs, route_check, count=30):
    """main_seeded for programs that check their own lookups against a scan
    and print a line starting MISSED where one disagrees (a fault every way
    shares shows only there): every case is also run with plans on and its
    MISSED lines reported; route_check(zuv) answers its failures."""
    count = int(sys.argv[2]) if len(sys.argv) > 2 else count
    first = int(sys.argv[3]) if len(sys.argv) > 3 else 1

    def check(zuv):
        failed = 0
        for name, source in programs(count, first):
            out = run_source(zuv, name, source, "plans on")[1].decode("utf-8", "replace")
            missed = [t for t in out.splitlines() if t.startswith("MISSED")]
            if missed:
                failed += 1
                print("MISSED in %s:\n%s\n--- source\n%s"
                      % (name, "\n".join(missed[:10]), source))
        return failed + route_check(zuv)

    main_seeded(programs, count=count, check=check)


# The harness of a helper's rebound case: twin is a function made from the
# helper's own spec and body; run gives a call's result (or error id) and
# the words the user's wrappers noted in ran; check runs each of the calls
# compiled and as the twin and prints MISMATCH where they differ (but for
# "mine", the user's own helper, which the twin is not).
TWIN_HARNESS = """twin: function spec-of :%s body-of :%s
ran: copy []
calls: [
%s
]
run: func [call] [
    clear ran
    set/any 'r try [do call]
    reduce [either error? :r [r/id] [mold/all :r] copy ran]
]
check: func [what] [
    foreach call calls [
        compiled: run copy/deep call
        twin-call: copy/deep call
        change/only twin-call either path? first call [
            head change copy first call 'twin
        ] ['twin]
        twin-ran: run twin-call
        print [what mold call mold compiled]
        unless any [what = "mine" compiled = twin-ran] [print ["MISMATCH" what "twin:" mold twin-ran]]
    ]
]
"""


def twin_harness(name, calls):
    """TWIN_HARNESS for the helper name and the lines of calls."""
    return TWIN_HARNESS % (name, name, calls)


def twins_agree(zuv, rebound, lines):
    """A rebound case (its harness twin_harness's) in the plans' modes, and
    with plans on no MISMATCH in its lines, lines of them: 0, or 1 after
    printing what it found."""
    failed = compare(zuv, [("rebound", rebound)], MODES)
    out = run_source(zuv, "rebound", rebound, "plans on")[1].decode()
    if "MISMATCH" in out or len(out.splitlines()) != lines:
        print("REBOUND: a call and its twin differ, or the case ended early:\n" + out)
        failed += 1
    return failed


def route_left(zuv, route, label, calls, changes, again):
    """A helper's route check: route's calls (calls of them) are counted
    under label; then, for each of changes (a word the helper's body
    reaches set to the user's own), again run after it adds none."""
    failed = counted_at_least(zuv, route, label, calls)
    for change in changes:
        status, found = counted(zuv, route + change + "\n" + again, label)
        # The first calls ran before the change.
        if status != 0 or found != calls:
            print("ROUTE: %d %s, not %d, with %s (status %d)"
                  % (found, label, calls, change, status))
            failed += 1
    return failed
