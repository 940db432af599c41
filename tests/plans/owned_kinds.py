#!/usr/bin/python3
"""The owners of the series kinds handler_routes.py leaves out hear every
route of a change alike, and the routes agree with each other.

An object owns a binary, a vector, a bitset, a hash, a path, a paren, a
file, a tag, an email, a url and an image; each form below changes one of
them (a path set, the series actions and natives, parse's change, insert
and remove, the compiled helpers replace and repend, a write through a word
holding the series). Each form is a function's body called three times
(its plan is built on the second call) and a loop's, run on three kinds of
owner:

- watched: on-change* and on-deep-change* print what they hear; the output
  must be the same with plans off, on and verified, and on the general path;
- refusing: on-deep-change* raises for every action before it is done; no
  route may change the object (uppercase and lowercase tell their owner
  once, after the change, by design: they are left out);
- a deep reactor with a reaction printing the series.

Forms in a group of ROUTES change the same thing in another way: each must
print what the first of its group prints (events, result and the object).
Objects reached through a block, a map, a hash, a paren and another
object's field hear a set through each of those paths as they hear it
through a word.

Usage: owned_kinds.py ZUV
"""

import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + r"""
fields: [b: copy #{010203} v: make vector! [1 2 3] bs: charset "ab" h: make hash! [a 1 b 2] p: to path! [a b c]
    f: copy %abc i: make image! 2x1 pp: to paren! [1 2 3] em: copy a@b tg: copy <abc> u: copy http://h/p]
said: func [t] [either bitset? t [mold t] [mold/flat/part head t 40]]
hand: [
    on-deep-change*: func [o w t a n i p] [print ["  deep" w a mold/flat :n i p said t]]
    on-change*: func [w o n] [print ["  change" w mold/flat/part :o 30 mold/flat/part :n 30]]
]
refuse: [on-deep-change*: func [o w t a n i p] [
    unless find [uppercase lowercase] a [print ["  refused" w a] cause-error 'script 'protected []]
]]
kinds: [
    watched [make object! append copy fields hand]
    refusing [make object! append copy fields refuse]
    deep-reactor [o: deep-reactor fields react [print ["  reacted" mold/flat o/b mold/flat o/h mold/flat o/pp]] o]
]
replace*: func spec-of :replace body-of :replace
repend*: func spec-of :repend body-of :repend
"""

FORMS = [
    "o/b/2: 9", "poke o/b 2 9", "change at o/b 2 #{09}", "append o/b #{04}", "insert o/b 0", "reverse o/b",
    "sort o/b", "take/last o/b", "clear next o/b", "remove o/b", "o/b/1: o/b/1 + 1", "repeat i 3 [o/b/:i: i]",
    "o/v/2: 9", "poke o/v 2 9", "append o/v 4", "reverse o/v", "take o/v", "o/v/1: o/v/1 + 1",
    "repeat i 3 [o/v/:i: i]",
    "append o/bs #\"c\"", "poke o/bs #\"c\" true", "o/bs/(#\"c\"): true", "clear o/bs",
    "o/bs/(#\"a\"): false",
    "o/h/a: 5", "put o/h 'a 5", "poke o/h 2 5", "append o/h [c 3]", "remove/key o/h 'a", "put o/h 'c 7",
    "sort/skip o/h 2", "o/h/2: o/h/2 + 1",
    "o/p/2: 'z", "poke o/p 2 'z", "append o/p 'd", "remove o/p", "o/pp/2: 9", "append o/pp 4", "reverse o/pp",
    "append o/f %d", "lowercase o/f", "uppercase o/tg", "append o/em \"x\"", "append o/u \"/q\"",
    "poke o/tg 1 #\"z\"",
    "o/i/1: 1.2.3", "poke o/i 1 1.2.3", "change o/i 1.2.3",
    "w: o/b w/2: 9", "w: o/h w/a: 5", "w: o/v w/2: 9", "w: o/bs w/(#\"c\"): true",
    "parse o/b [skip change skip #{09} to end]", "parse o/b [remove skip to end]",
    "parse o/b [insert #{00} to end]", "parse o/tg [change skip \"Z\" to end]", "parse o/h [remove 2 skip to end]",
    "swap o/b next o/b", "move o/b tail o/b", "random/seed 2 random o/b", "replace o/b #{02} #{09}",
    "replace* o/b #{02} #{09}", "replace/all o/pp 2 9", "replace*/all o/pp 2 9", "repend o/b [#{04}]",
    "repend* o/b [#{04}]", "repend o/pp [1 + 1]", "repend* o/pp [1 + 1]", "alter o/h 'a",
    "insert/dup o/b 7 2", "append/part o/b #{0405} 1", "change/dup o/b 5 2", "remove-each x o/b [x = 2]",
    "take/part o/h 2",
]

# Each group changes the same thing: every form must print what the first does.
ROUTES = [
    ["o/b/2: 9", "poke o/b 2 9", "w: o/b w/2: 9"],
    ["change at o/b 2 #{09}", "parse o/b [skip change skip #{09} to end]"],
    # the compiled entry against its own body run as a function
    ["replace o/b #{02} #{09}", "replace* o/b #{02} #{09}"],
    ["o/v/2: 9", "poke o/v 2 9", "w: o/v w/2: 9"],
    ["poke o/bs #\"c\" true", "o/bs/(#\"c\"): true", "w: o/bs w/(#\"c\"): true"],
    ["o/h/a: 5", "w: o/h w/a: 5"],
    ["o/p/2: 'z", "poke o/p 2 'z"],
    ["o/i/1: 1.2.3", "poke o/i 1 1.2.3"],
    ["remove o/b", "parse o/b [remove skip to end]"],
    ["replace/all o/pp 2 9", "replace*/all o/pp 2 9"],
    ["repend o/b [#{04}]", "repend* o/b [#{04}]"],
    ["repend o/pp [1 + 1]", "repend* o/pp [1 + 1]"],
]

CASE_CHANGES = ("uppercase", "lowercase")


def body(form, i):
    """A form as a function called three times, then as a loop's body."""
    lines = ["print {%s}" % form]
    for name, code in (("f%d" % i, form), ("g%d" % i, "loop 3 [%s]" % form)):
        lines.append("o: do select kinds KIND")
        lines.append("%s: func [/local w x] [%s]" % (name, code))
        lines.append("loop 3 [show [%s]]" % name)
        lines.append("print mold/flat o")
    return lines


def source(kind, forms):
    lines = [SETUP]
    for i, form in enumerate(forms):
        lines += body(form, i)
    return "\n".join(lines).replace("KIND", "'" + kind) + "\n"


def sections(out):
    """What each form's owner heard and the object after it, keyed by the
    form: the events, errors (by id) and objects, not the results, which
    differ between the routes of a group (poke gives the value, change the
    series after it, parse true)."""
    found, current = {}, None
    for line in out.decode("utf-8", "replace").splitlines(True):
        text = line.rstrip("\n")
        if text in FORMS:
            current = text
            found[current] = ""
        elif current is not None and line.startswith(("  ", "make object!")):
            found[current] += line
        elif current is not None and line.startswith("error "):
            found[current] += " ".join(line.split()[:2]) + "\n"
    return found


# Objects reached through other values: a set through each path is heard as
# through the object's own word.
HELD_SETUP = plans_run.SHOW + r"""
mk: does [make object! [x: 1 s: copy [1 2] p: 1x2
    on-change*: func [w o n] [print ["  change" w mold/flat :o mold/flat :n]]
    on-deep-change*: func [o w t a n i p] [print ["  deep" w a mold/flat :n i p]]]]
rk: does [r: reactor [x: 1 s: copy [1 2] p: 1x2] react [print ["  reacted" r/x mold r/p]] r]
"""
HELD = [
    ("o/x: V", ["b/1/x: V", "m/k/x: V", "h/2/x: V", "h/k/x: V", "pr/1/x: V", "o2/in/x: V", "n: 1 b/:n/x: V",
                "k: 'k m/:k/x: V", "w: b/1 w/x: V", "foreach e b [e/x: V]", "put m/k 'x V",
                "set in m/k 'x V"]),
    ("o/p/x: 7", ["b/1/p/x: 7", "m/k/p/x: 7", "o2/in/p/x: 7"]),
    ("o/s/1: V", ["b/1/s/1: V", "m/k/s/1: V", "o2/in/s/1: V", "poke b/1/s 1 V"]),
]


def held_source(maker, code):
    lines = [HELD_SETUP]
    for value in ("9", "[9]"):
        text = code.replace("V", value)
        lines.append("o: %s b: reduce [o] m: make map! reduce ['k o] h: make hash! reduce ['k o] "
                     "pr: to paren! reduce [o] o2: object [in: o]" % maker)
        lines.append("f: func [/local w e n k] [%s]" % text)
        lines.append("loop 3 [show [f]]")
        lines.append("print mold/flat o")
    return "\n".join(lines) + "\n"


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    kinds = ["watched", "refusing", "deep-reactor"]
    jobs = [(kind, mode) for kind in kinds for mode in plans_run.WITH_GENERAL]
    held_jobs = [(maker, first, code, mode) for maker in ("mk", "rk") for first, codes in HELD
                 for code in [first] + codes for mode in plans_run.WITH_GENERAL]
    with concurrent.futures.ThreadPoolExecutor(plans_run.WORKERS) as pool:
        runs = dict(zip(jobs, pool.map(
            lambda j: plans_run.run_source(zuv, j[0], source(j[0], FORMS), j[1]), jobs)))
        held_runs = dict(zip(held_jobs, pool.map(
            lambda j: plans_run.run_source(zuv, "held", held_source(j[0], j[2]), j[3]), held_jobs)))
    failed = 0
    for kind in kinds:
        modes = [(m, runs[(kind, m)]) for m in plans_run.WITH_GENERAL]
        if any(r != modes[0][1] for _, r in modes):
            failed += 1
            plans_run.report(kind, modes, source(kind, FORMS))
        status, out, err = runs[(kind, "plans on")]
        if status != 0:
            failed += 1
            print("%s: status %d\n%s" % (kind, status, err.decode("utf-8", "replace")[-2000:]))
            continue
        found = sections(out)
        missing = [form for form in FORMS if form not in found]
        if missing:
            failed += 1
            print("%s: no output for %s" % (kind, missing))
            continue
        if kind == "refusing":
            untouched = mold_of_fresh(zuv)
            for form in FORMS:
                if form.startswith(CASE_CHANGES):
                    continue
                for line in found[form].splitlines():
                    if line.startswith("make object!") and line != untouched:
                        failed += 1
                        print("refusing: %s changed the object:\n  %s\n  %s" % (form, untouched, line))
        for group in ROUTES:
            first = found[group[0]]
            for form in group[1:]:
                if found[form] != first:
                    failed += 1
                    print("%s: %s and %s differ:\n--- %s\n%s--- %s\n%s" % (
                        kind, group[0], form, group[0], first, form, found[form]))
    for maker in ("mk", "rk"):
        for first, codes in HELD:
            for code in [first] + codes:
                modes = [(m, held_runs[(maker, first, code, m)]) for m in plans_run.WITH_GENERAL]
                if any(r != modes[0][1] for _, r in modes):
                    failed += 1
                    plans_run.report("%s %s" % (maker, code), modes, held_source(maker, code))
                word = held_runs[(maker, first, first, "plans on")]
                if code != first and modes[1][1] != word:
                    failed += 1
                    plans_run.report("%s: %s against %s" % (maker, code, first),
                                     [(first, word), (code, modes[1][1])], held_source(maker, code))
    print("%d forms on %d kinds, %d held routes; %d differ" % (len(FORMS), len(kinds), len(held_jobs), failed))
    sys.exit(1 if failed else 0)


def mold_of_fresh(zuv):
    """How a refusing object molds before any change."""
    text = SETUP + "print mold/flat do select kinds 'refusing\n"
    return plans_run.run_source(zuv, "fresh", text, "plans on")[1].decode().strip()


if __name__ == "__main__":
    main()
