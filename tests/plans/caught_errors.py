#!/usr/bin/python3
"""Caught errors: every raise site, at several depths, under every catcher,
gives the same error value (mold of the whole error, its near, where and
stack count) with plans off, on, verified and on the general path; exits
through try and errors past the catchers that do not take them behave alike.

A plain try takes the errors bound for it as pending exits from the nearest
expression, or from where it was raised with no C++ throw: the native or
action (division by zero, to integer!, do of an error), the argument
fetches (a wrong type, a missing argument), an unset word, the path walk,
to float!, and an index poke or a block's path set finds out of range;
the route check fails when a plain case stops taking either way.

Usage: caught_errors.py ZUV
"""

import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# Expressions that raise, by the kind of place the error comes from.
SITES = {
    "infix": "1 / 0",
    "native": "divide 1 0",
    "action": "to integer! \"x9\"",
    "arg_type": "append 1 2",
    "no_value": "never-set-word + 1",
    "path": "o/missing",
    "deep_path": "o/a/b",
    "cause": "cause-error 'user 'message [\"boom\"]",
    "made": "do make error! \"made\"",
    "made_block": "do make error! [type: 'math id: 'overflow]",
    "in_func": "g 0",
    "in_func_arg": "g2 1 / 0",
    "in_do": "do [1 / 0]",
    "in_do_do": "do [do [1 + never-set-word]]",
    "in_loop": "loop 3 [1 / 0]",
    "in_foreach": "foreach x [1 2] [x / 0]",
    "in_while": "while [1 / 0] [1]",
    "in_either": "either true [1 / 0] [2]",
    "in_parse": "parse [1] [set x integer! (x / 0)]",
    "in_reduce": "reduce [1 1 / 0]",
    "in_compose": "compose [a (1 / 0)]",
    "in_sort": "sort/compare [3 1 2] func [a b] [a / 0]",
    "in_remove_each": "remove-each x [1 2 3] [x / 0]",
    "in_restoring": "do-no-sync [1 / 0]",
    "in_paren": "(1 + (2 / 0))",
    "in_set": "x: 1 / 0",
    "in_any": "any [none 1 / 0]",
    "in_handler": "oc/a: 5",
    "in_handler_loop": "foreach v [1 5] [oc/a: v]",
    # The entries that leave their error pending where it is raised, called
    # every way a native or action is: by word, infix, refined, by path, by
    # apply, from a callback, and past the code that needs the exception.
    "remainder": "remainder 7 0",
    "by_char": "1 / #\"^@\"",
    "to_value": "to 5 \"x9\"",
    "to_none": "to integer! none",
    "to_long": "to integer! \"99999999999\"",
    "do_error_next": "do/next make error! \"refined\" 'pos",
    "path_call": "o2/f 0",
    "path_to": "o2/t \"q\"",
    "applied": "apply :divide [1 0]",
    "sort_to": "sort/compare [\"a\" \"b\"] func [a b] [to integer! a]",
    "in_func_to": "check \"\"",
    "in_func_to2": "check \"x\"",
    "remove_each_to": "remove-each x [\"a\"] [to integer! x]",
    "restoring_to": "do-no-sync [to integer! \"x\"]",
    "handler_to": "oc/a: 7",
    # The interpreter's and the plans' own raise sites that leave their error
    # pending: an argument of a wrong type or missing (by word, infix,
    # conditional, refined, by path), an unset word or one holding an
    # operator, and the path walk's errors (a missing or unset field, got or
    # set, an unset element, a parent with no path action).
    "arg_type": "length? 5",
    "arg_type_second": "add 1 \"a\"",
    "arg_type_infix": "1 + \"a\"",
    "arg_type_left": "\"a\" - 1",
    "arg_type_cond": "either do [] [1] [2]",
    "arg_type_loop": "loop \"a\" [1]",
    "arg_type_refined": "append/dup [] 1 \"x\"",
    "arg_type_path_call": "o3/f \"a\"",
    "arg_type_func": "k3 \"a\"",
    "arg_type_nested": "add 1 length? 5",
    "arg_type_in_func": "lz",
    "no_arg_native": "add 1",
    "no_arg_func": "k3",
    "no_arg_cond": "either true [1]",
    "no_arg_refined": "append/dup [] 1",
    "no_arg_path_call": "o3/f",
    "no_arg_in_args": "add 1 (k3)",
    "unset_word": "never-set-word",
    "unset_in_args": "add never-set-word 1",
    "unset_infix_right": "1 + never-set-word",
    "op_word": "plus-op",
    "path_set_missing": "o/missing: 1",
    "path_missing_deep": "o/missing/x",
    "path_unset_field": "ou/u",
    "path_unset_element": "o/(())",
    "path_integer_element": "o/1",
    "path_self_set": "o/self: 1",
    "path_no_action": "m/nokey/x",
    "path_block_none": "b2/9/x",
    "path_get_word": "o/:o",
    "path_set_value": "p: o/missing",
    # The same sites past the code that needs the exception (the removals
    # made so far, the restore block, the change handler's caller).
    "arg_in_remove_each": "remove-each x [1 2] [length? x]",
    "unset_in_remove_each": "remove-each x [1] [never-set-word]",
    "no_arg_in_restoring": "do-no-sync [add 1]",
    "path_in_restoring": "do-no-sync [o/missing]",
    "path_type_in_restoring": "do-no-sync [m/k/x]",
    "arg_in_handler": "oc/a: 9",
    "arg_in_sort": "sort/compare [1 2] func [a b] [length? a]",
    # The datatypes' raise sites reached from an entry or the path walk
    # alone: a conversion to float! or percent! (its text, its block of two
    # numbers, a type it takes not), and an index outside a series that
    # poke or a path set raises before it changes anything (by number, zero,
    # back from the head, a word, a text, a hash, an owned block, by paren
    # and get-word elements), beside those still thrown (a text's path set).
    "to_float": "to float! \"x\"",
    "to_percent": "to percent! \"1x%\"",
    "to_float_pair": "to float! [1 \"a\"]",
    "to_float_short": "to float! [1]",
    "to_float_none": "to float! none",
    "to_float_by_value": "to 1.5 \"1e\"",
    "to_float_in_func": "tf \"q\"",
    "make_float": "make float! \"x\"",
    "poke_out": "poke b2 9 1",
    "poke_zero": "poke b2 0 1",
    "poke_back": "poke next b2 -5 1",
    "poke_word": "poke b2 'x 1",
    "poke_text": "poke \"ab\" 3 #\"c\"",
    "poke_hash": "poke h2 7 1",
    "poke_owned": "poke ob/b 9 1",
    "poke_applied": "apply :poke [b2 9 1]",
    "path_block_set": "b2/9: 1",
    "path_block_set_zero": "b2/0: 1",
    "path_block_set_deep": "ob/b/9: 1",
    "path_block_set_paren": "b2/(4 + 5): 1",
    "path_block_set_get_word": "b2/:nine: 1",
    "path_block_set_in_func": "pk 9",
    "path_hash_set": "h2/9: 1",
    "path_text_set": "s2/9: #\"x\"",
    "poke_in_remove_each": "remove-each x [1 2] [poke b2 x + 5 1]",
    "poke_in_handler": "oc/a: 11",
    "poke_in_sort": "sort/compare [1 2] func [a b] [b2/9: a]",
    "to_float_in_sort": "sort/compare [\"a\" \"b\"] func [a b] [to float! a]",
    # Traced: the trace's own catch points see each error as an exception.
    "traced_poke": "do/trace [poke b2 9 1] :ev",
    "traced_block_set": "do/trace [b2/9: 1] :ev",
    "traced_to_float": "do/trace [to float! \"x\"] :ev",
    "traced_arg": "do/trace [length? 5] :ev",
    "traced_no_arg": "do/trace [k3] :ev",
    "traced_unset": "do/trace [never-set-word] :ev",
    "traced_path": "do/trace [o/missing] :ev",
    "traced_path_type": "do/trace [m/k/x] :ev",
}

# Depths between the catcher and the raise site: %s is the site.
DEPTHS = {
    "here": "%s",
    "do": "do [%s]",
    "func": "w0 [%s]",
    "func_do": "do [w0 [do [%s]]]",
    "loop": "loop 1 [%s]",
    "nested_try": "try [1] %s",
}

# Catchers: %s is the guarded code; each prints what it caught.
CATCHERS = {
    "try": "show try [%s]",
    "try_all": "show try/all [%s]",
    "try_keep": "show try/keep [%s]",
    "attempt": "print mold/flat attempt [%s]",
    "attempt_safer": "print mold/flat attempt/safer [%s]",
    "error_q": "print error? try [%s]",
    "catch_try": "show catch [try [%s]]",
    "try_catch": "show try [catch [%s]]",
    "try_try": "show try [try [%s]]",
}

PRELUDE = """o: object [a: 1]
oc: make object! [a: 1 on-change*: func [w o n] [if n = 5 [1 / 0] if n = 7 [to integer! "h"] if n = 9 [length? n] if n = 11 [b2/9: n]]]
ob: make object! [b: [1 2] on-change*: func [w o n] [print ["changed" w]]]
h2: make hash! [1 2]
s2: "ab"
nine: 9
tf: func [t] [to float! t]
pk: func [n] [b2/:n: 1]
o2: object [f: func [n] [1 / n] t: func [s] [to integer! s]]
check: func [t] [if empty? t [do make error! "empty"] to integer! t]
g: func [n] [1 / n]
g2: func [n] [n]
w0: func [b] [do b]
plus-op: :+
m: make map! [a 1]
b2: [1 2]
ou: object [u: 1]
unset in ou 'u
o3: object [f: func [n [integer!]] [n]]
k3: func [n [integer!]] [n]
lz: func [] [length? 5]
ev: func [e c p w v] [if e = 'error [print [e w]]]
show: func [r] [
    either error? :r [
        print mold/flat :r
        print mold/flat r/near
        print mold r/where
    ] [print mold/flat :r]
]
"""

# Exits that pass through try and attempt, errors that pass catchers which do
# not take them, and a try whose error is raised while another is caught.
EXITS = [
    ("throw_through_try", "print catch [try [throw 5] 6]"),
    ("throw_through_attempt", "print catch [attempt [throw 7] 8]"),
    ("break_through_try", "print loop 3 [try [break/return 9]]"),
    ("return_through_try", "f: func [] [try [return 3] 4]\nprint f print f print f"),
    ("exit_through_attempt", "f: func [] [attempt [exit] 4]\nprint mold f print mold f"),
    ("error_past_catch", "show try [catch [1 / 0] print \"no\"]"),
    ("error_past_loop", "show try [loop 5 [catch [1 / 0]] print \"no\"]"),
    ("error_after_caught", "show try [try [1 / 0] 2 / 0]"),
    ("error_in_catcher_block", "show try [r: try [1 / 0] r/id / 2]"),
    ("pending_cleared", "show try [1 / 0]\nprint [1 + 1]\nloop 2 [show try [1 / 0] print 3]"),
    ("try_all_in_try", "show try [try/all [1 / 0]]"),
    # An error raised after a caught one, in the same expression: its near
    # is where the evaluation stood after the catch.
    ("near_in_reduce", "show try [reduce [try [1 / 0] 2 / 0]]"),
    ("near_in_any", "show try [any [attempt [1 / 0] 2 / 0]]"),
    ("near_in_compose", "show try [compose [(try [1 / 0]) (2 / 0)]]"),
    ("near_in_case", "show try [case [error? try [1 / 0] [2 / 0]]]"),
    ("near_in_args", "show try [add attempt [1 / 0] 2 / 0]"),
    ("near_in_func_args", "k: func [a b] [a]\nshow try [k try [g 0] g 0]"),
    ("near_after_loop", "show try [foreach x [1 2] [attempt [x / 0]] 1 + none]"),
    ("deep_recursion", "d: func [n] [d n + 1]\ne: try [d 1]\nprint e/id\n"
     "h: func [n] [either n = 0 [1 / 0] [h n - 1]]\nshow try [h 2000]"),
    ("uncaught_after_try", "show try [1 / 0]\ncatch [1 / 0]\nprint \"not reached\""),
    ("uncaught_in_func", "f: func [] [attempt [1 / 0] g 0]\nprint \"a\"\nf"),
    ("uncaught_to", "f: func [] [attempt [to integer! \"x\"] to integer! \"y\"]\nprint \"a\"\nf"),
    ("uncaught_made", "f: func [] [try [do make error! \"x\"] do make error! \"y\"]\nf"),
    ("uncaught_remainder", "loop 2 [try [remainder 1 0]]\nremainder 2 0\nprint \"no\""),
    # Each raise site left pending under a try, then the same uncaught: the
    # report and the status are the thrown error's.
    ("uncaught_arg_type", "f: func [] [attempt [length? 5] length? 6]\nprint \"a\"\nf"),
    ("uncaught_no_arg", "f: func [] [attempt [add 1] k3]\nprint \"a\"\nf"),
    ("uncaught_unset", "f: func [] [try [never-set-word] never-set-word]\nprint \"a\"\nf"),
    ("uncaught_path", "f: func [] [try [o/missing] o/missing: 2]\nprint \"a\"\nf"),
    ("uncaught_path_type", "f: func [] [try [m/k/x] b2/9/x]\nprint \"a\"\nf"),
    ("uncaught_infix", "loop 2 [try [1 + \"a\"]]\n2 + \"b\""),
    ("uncaught_poke", "f: func [] [attempt [poke b2 9 1] poke b2 0 1]\nprint \"a\"\nf"),
    ("uncaught_block_set", "f: func [] [try [b2/9: 1] ob/b/9: 2]\nprint \"a\"\nf"),
    ("uncaught_to_float", "f: func [] [attempt [to float! \"x\"] to percent! \"y\"]\nf"),
    # A refused poke or path set leaves the series as it was, an owned one
    # unsignalled; one in range still changes it and signals.
    ("poke_leaves_series", "show try [poke b2 9 1]\nshow try [b2/9: 1]\n"
     "show try [ob/b/9: 1]\nshow try [poke ob/b 3 1]\nprint mold b2 print mold ob/b\n"
     "show try [ob/b/2: 5]\nprint mold ob/b"),
    # An error raised in a catch after one was left pending and taken.
    ("pending_then_throw", "print catch [try [1 / 0] throw 4]"),
    ("pending_then_break", "print loop 2 [try [to integer! \"x\"] break/return 6]"),
]


def cases():
    out = []
    for site, expr in SITES.items():
        lines = [PRELUDE]
        for depth, shape in DEPTHS.items():
            code = shape % expr
            for catcher, form in CATCHERS.items():
                lines.append('print "-- %s %s"' % (depth, catcher))
                lines.append(form % code)
        # The same raise in a function called three times: its plan is
        # built on the second call.
        lines.append("h: func [/local r] [r: try [%s] show :r attempt [%s]]" % (expr, expr))
        lines.append("loop 3 [h]")
        out.append((site, "\n".join(lines) + "\n"))
    for name, source in EXITS:
        out.append((name, PRELUDE + source + "\n"))
    return out


# Plain cases a try must take as pending exits: ZUV_PLAN_COUNTS=1 shows how
# many it took that way, and how many of them were raised with no C++ throw
# (the entries that leave their error pending where it is raised).
ROUTE = ("g: func [n] [1 / n]\n"
         "h: func [s] [if empty? s [do make error! \"e\"] to integer! s]\n"
         "f: func [/local r] [loop 10 [r: try [1 / 0] r: try [g 0] r: try [do [do [g 0]]] "
         "r: attempt [to integer! \"x\"] r: try [remainder 1 0] r: try [h \"\"] "
         "r: try [h \"y\"] r: try [to 5 none]] none]\nf\n"
         "o: object [a: 1]\nm: make map! [a 1]\nk: func [n [integer!]] [n]\n"
         "lz: func [] [length? 5]\n"
         "f2: func [/local r] [loop 10 [r: try [length? 5] r: try [add 1 \"a\"] "
         "r: try [loop \"a\" [1]] r: attempt [k \"a\"] r: try [append/dup [] 1 \"x\"] "
         "r: try [add 1] r: try [k] r: try [never-set-word] r: try [add 1 never-set-word] "
         "r: try [o/missing] r: try [o/missing: 1] r: try [m/k/x] r: try [o/(())] r: try [lz]] none]\n"
         "f2\n"
         "b: [1 2]\n"
         "f3: func [/local r] [loop 10 [r: try [to float! \"x\"] r: attempt [to percent! \"y\"] "
         "r: try [poke b 9 1] r: try [b/9: 1] r: try [b/(0): 1]] none]\n"
         "f3\n")
ROUTE_EXPECTED = {"plans: errors as exits": 270, "plans: errors not thrown": 270}


def routes(zuv):
    """1 when the ROUTE program's errors were not all taken as exits, or
    not all raised without a throw."""
    status, errors = plans_run.run_counted(zuv, ROUTE)
    failed = status != 0
    if failed:
        print("ROUTE ENDED WITH STATUS %d" % status)
    for prefix, expected in ROUTE_EXPECTED.items():
        line = [t for t in errors if t.startswith(prefix)]
        taken = int(line[0].split()[-1]) if line else 0
        if taken != expected:
            print("ROUTE LEFT: status %d, %s (expected %d)" % (status, line, expected))
            failed = True
    if failed:
        print(ROUTE)
    return 1 if failed else 0


def masked(run):
    """A run's output with the errors' frame counts left out: the general
    path marks frames of its own, so the count there is its own."""
    status, out, err = run
    return status, re.sub(rb"stack: \d+", b"stack: N", out), err


def compare(zuv):
    """The three plan modes byte for byte; the general path but for the
    frame counts. Returns the number of differing cases."""
    failed = 0
    with tempfile.TemporaryDirectory(prefix="zuv-caught-") as tmp:
        for name, source in cases():
            path = os.path.join(tmp, name + ".zuv")
            with open(path, "w", encoding="utf-8") as f:
                f.write("Zuv []\n" + source)
            runs = [(mode, plans_run.run(zuv, path, mode)) for mode in plans_run.WITH_GENERAL]
            first = runs[0][1]
            same = all(r == first for mode, r in runs if mode != "general path")
            same = same and all(masked(r) == masked(first) for _, r in runs)
            if not same:
                failed += 1
                plans_run.report(name, runs, source)
    return failed


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    zuv = os.path.abspath(sys.argv[1])
    failed = compare(zuv) + routes(zuv)
    print("%d cases, %d differ" % (len(cases()), failed))
    sys.exit(1 if failed else 0)
