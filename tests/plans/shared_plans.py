#!/usr/bin/python3
"""The copies of one prototype method run one plan: a copy reaching its
32nd call takes the plan another copy of the same method built when its
body is that plan's, cell for cell, but for the words bound to its own
object and frame. The same output and status with plans off, on, verified
and on the general path (ZUV_NO_FAST_PATHS=1).

Each case makes objects of prototypes whose methods read their fields,
interleaved, runs them until the copies share, then changes one copy or
prototype after sharing (a copy's body poked or appended to, a field given
another value or a function, bind on one copy's body, a copy's method
redefined or taken from another object, copies of copies, copies and
prototypes widened by fields a spec adds, a set-word's body poked, a
field unset, a copy with a handler that prints or refuses a field's
set) and prints what every
copy answers: a shared plan run for a copy it no longer matches answers
with the other copies' code or fields. Two prototypes share one spec block
with their fields in other orders, so a copy of one finds the other's plan
and must refuse it; a body poked before the copy's build must refuse it
too. Verify mode compares, at each run of a shared plan by another copy,
that copy's body with the plan's.

The methods set their fields too (`c: c + a`), and `u` sets its own
field around a call that sets another copy's through the same plan, and
`v` sets its own in calls of itself: a
shared plan stores in the running copy's object, through the general store
that runs that object's handler.

The methods `x` and `y` hold parens, a paren in a paren, and the branch
blocks of `either` and `if`, which a shared plan runs from the running
copy's own body, found at the same place: cases poke one copy's paren or
branch block (or one nested deeper) after sharing and before its build,
and poke the block a copy is running from a call inside it (`hook`), so
that the rest of it is run from the poked cells: a shared run that took
the builder's nested block instead answers with the builder's code and
fields.

The method `w` holds all and any of literal blocks (one in while's test,
one in either's condition, one in until's block, one inside another) and
the literal blocks of while, until and loop (and of repeat and foreach
inside loop's), whose plan nodes hand those
blocks to the native's frame and to the quiet walk: a shared run takes the
running copy's own, so cases poke one copy's loop or all/any block after
sharing, before its build and while it runs (`hook` from the while's test),
poke the builder's, and redefine one copy's method.

A route check counts the copies that took a plan (`shared plans`): of 40
copies of one method, the first builds and 39 share, for a method that
sets a field as for one that reads them, and for methods of parens and
branch blocks.

Usage: shared_plans.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = """
spec: [k]
poked: 0 poke-me: none es: [1 2]
hook: func [i] [if i = poked [poke-me i]]
x-body: [(a * k) + (hook id b - (c // 7)) * 2]
y-body: [either k > a [hook id + 100 a * 10 + b] [if b > 3 [c: c + (b // 4)] k - a]]
u-body: [c: c - 1 o/t c: c * 2 // 1000 + a]
v-body: [either k > 0 [c: c + 1 v k - 1] [c: c - 2]]
w-body: [
    n: 0
    while [all [n < k (hook id + 200 b + n > 0)]] [n: n + 1 c: c + a]
    until [n: n - 1 any [n < 1 b > 100]]
    loop 2 [c: c + (b // 5) repeat j 2 [c: c + j hook id + 300] foreach e es [c: c - e]]
    either any [a > 40 all [b > 5 k > 2]] [c + k] [a - b]
]
p: make object! [a: 1 b: 2 c: 0 id: 0 m: func spec [a * k + b] n: func [] [b - a]
    t: func [] [c: c + a] u: func [o] u-body v: func [k] v-body x: func [k] x-body
    y: func [k] y-body w: func [k /local n] w-body]
q: make p [c: 0 m: func [k] [k - a * b]]
r: make object! [b: 5 a: 3 c: 1 id: 0 m: func spec [a * k + b] n: func [] [b - a]
    t: func [] [c: c + a] u: func [o] u-body v: func [k] v-body x: func [k] x-body
    y: func [k] y-body w: func [k /local n] w-body]
objs: copy []
repeat i 60 [
    append objs make pick reduce [p q p q r] i % 5 + 1 compose [a: (i) b: (i * 3 % 11) id: (i)]
]
tried: func [b] [print either error? set/any 'e try b [e/id] [mold :e]]
round: func [/local out] [
    out: copy []
    repeat i length? objs [
        o: objs/:i append out o/m i append out o/n o/t append out o/u pick objs i % 7 + 1
        append out o/v 2 append out o/x i append out o/y i % 13 + 5
        append out o/w i % 11 + 1
    ]
    out
]
"""

SHOW = """
print mold collect [foreach o objs [keep o/c]]
loop 3 [print mold round]
objs/1/a: objs/1/a + 1000
print mold round
recycle
print mold round
"""

# What a case does before sharing (most nothing), and after it.
CASES = [
    ("shared", "", ""),
    ("body_poked", "", "change find body-of :objs/6/m '- '+"),
    ("bodies_poked", "",
     "change find body-of :objs/6/m '- '+ change find body-of :objs/2/m '* '-"),
    ("body_appended", "", "append body-of :objs/11/m bind [+ a] objs/11"),
    ("fields_changed", "", "objs/6/a: 2.5 objs/7/b: -40"),
    ("field_made_function", "", "objs/8/a: does [7]"),
    ("bound_to_another", "", "bind body-of :objs/21/m objs/20"),
    ("method_redefined", "", "objs/26/m: func [k] bind [a - k] objs/26"),
    ("method_taken", "", "objs/11/m: :objs/3/m objs/12/n: :objs/30/n"),
    ("copies_of_copies", "",
     "repeat i 9 [append objs make objs/:i compose [a: (i * 5)]] loop 33 [round]"),
    ("copy_widened", "",
     "repeat i 4 [append objs make objs/13 [z: 5 a: 9]] objs/13/a: 2 loop 33 [round]"),
    ("prototype_widened", "",
     "p2: make p [z: 9 n: func [] [b - a + z]] repeat i 6 [append objs make p2 [a: i]]"
     " loop 33 [round]"),
    ("fields_added", "",
     "repeat i 6 [append objs make q compose [w: (i) a: (i + 1)]] loop 33 [round]"),
    ("poked_before_build", "change find body-of :objs/16/m '- '+", ""),
    ("prototype_poked", "",
     "change find body-of :p/m '* '+ repeat i 6 [append objs make p [a: i]] loop 33 [round]"),
    ("set_poked", "", "change find body-of :objs/9/t 'a 'c change find body-of :objs/4/u '- '+"),
    ("handler_on_one",
     "append objs make p [on-change*: func [w o n] [print ['change w :o :n]]]", ""),
    ("handler_refusing",
     "append objs make q [on-change*: func [w o n] [if n = -7 [set-quiet w :o "
     "cause-error 'script 'protected []]]]",
     "objs/61/c: -8 loop 2 [tried [objs/61/t] print objs/61/c]"
     " objs/61/c: -6 tried [objs/61/u objs/61] print objs/61/c objs/61/c: 0"),
    ("field_unset", "", "unset in objs/15 'c tried [objs/15/t] objs/15/c: 3"),
    # The nested blocks of x and y (objs/1 builds both plans: it is the
    # first of its prototype's copies to reach its 32nd call).
    ("paren_poked", "", "change at pick body-of :objs/6/x 3 4 '+"),
    ("inner_paren_poked", "", "change next pick pick body-of :objs/8/x 3 5 '*"),
    ("branch_poked", "", "change at pick body-of :objs/7/y 5 6 '+"),
    ("if_branch_poked", "", "change next pick pick pick body-of :objs/29/y 6 5 4 '*"),
    ("builder_paren_poked", "", "change at pick body-of :objs/1/x 3 4 '+"),
    ("paren_poked_before_build", "change at pick body-of :objs/16/x 3 4 '+", ""),
    ("branch_poked_before_build", "change at pick body-of :objs/3/y 5 6 '+", ""),
    ("paren_poked_running", "",
     "poked: 12 poke-me: func [i] [poked: 0 change at pick body-of :objs/:i/x 3 4 '+]"),
    ("branch_poked_running", "",
     "poked: 109 poke-me: func [i] [poked: 0 change at pick body-of :objs/(i - 100)/y 5 6 '+]"),
    ("paren_appended_running", "",
     "poked: 11 poke-me: func [i] [poked: 0 append pick body-of :objs/:i/x 3 [+ 1000]]"),
    ("nested_copies_widened", "",
     "repeat i 5 [append objs make objs/(i + 5) compose [w: 1 id: (i + 60)]]"
     " objs/7/b: 99 loop 33 [round]"),
    # The blocks of w's loops and all/any (objs/1 builds its plan too).
    ("while_poked", "", "change at pick body-of :objs/6/w 5 7 '-"),
    ("while_test_all_poked", "", "change at pick pick body-of :objs/7/w 4 2 2 '<="),
    ("until_any_poked", "", "change at pick pick body-of :objs/8/w 7 6 6 0"),
    ("loop_poked", "", "change at pick body-of :objs/9/w 10 3 '-"),
    ("loop_paren_poked", "", "change at pick pick body-of :objs/12/w 10 4 2 '*"),
    ("repeat_body_poked", "", "change at pick pick body-of :objs/14/w 10 8 3 '-"),
    ("foreach_body_poked", "", "change at pick pick body-of :objs/15/w 10 12 3 '+"),
    ("builder_repeat_poked", "", "change at pick pick body-of :objs/1/w 10 8 3 '*"),
    ("repeat_poked_running", "",
     "poked: 317 poke-me: func [i] [poked: 0"
     " change at pick pick body-of :objs/(i - 300)/w 10 8 3 '-]"),
    ("either_any_poked", "", "change at pick body-of :objs/10/w 13 2 '<"),
    ("inner_all_poked", "", "change at pick pick body-of :objs/11/w 13 4 2 '<"),
    ("builder_while_poked", "", "change at pick body-of :objs/1/w 5 7 '-"),
    ("builder_all_poked", "", "change at pick pick body-of :objs/1/w 4 2 2 '<="),
    ("while_poked_before_build", "change at pick body-of :objs/16/w 5 7 '-", ""),
    ("any_poked_before_build", "change at pick body-of :objs/3/w 13 2 '<", ""),
    ("while_poked_running", "",
     "poked: 212 poke-me: func [i] [poked: 0 change at pick body-of :objs/(i - 200)/w 5 7 '-]"),
    ("all_poked_running", "",
     "poked: 214 poke-me: func [i] [poked: 0"
     " change at pick pick body-of :objs/(i - 200)/w 4 2 2 '<=]"),
    ("loop_method_redefined", "",
     "objs/26/w: func [k /local n] bind [n: 0 while [all [n < k]] [n: n + 2 c: c - a] n]"
     " objs/26"),
]


def program(before, after):
    return SETUP + "loop 10 [round]\n" + before + "\nloop 25 [round]\n" + after + SHOW


ROUTE = """
p: make object! [a: 1 b: 2 m: func [] [a * 2 + b] s: func [] [a: a + 1]]
objs: copy [] loop 39 [append objs make p []]
append objs make p [on-change*: func [w o n] [if n > 10000 [print n]]]
loop 32 [foreach o objs [o/m o/s]]
"""


NESTED_ROUTE = """
p: make object! [a: 1 b: 2 x: func [k] [(a * k) + (b - (a // 3)) * 2]
    y: func [k] [either k > a [a * 10 + b] [if b > 3 [a: a + (b // 4)] k - a]]]
objs: copy [] loop 40 [append objs make p []]
loop 32 [foreach o objs [o/x 3 o/y 2]]
"""

LOOP_ROUTE = """
es: [1 2]
p: make object! [a: 1 b: 2 c: 0 w: func [k /local n] [
    n: 0 while [all [n < k]] [n: n + 1 c: c + a]
    until [n: n - 1 any [n < 1 b > 100]]
    loop 2 [c: c + (b // 5) repeat j 2 [c: c + j] foreach e es [c: c - e]]
    either any [a > 40 all [b > 5 k > 2]] [c + k] [a - b]]]
objs: copy [] loop 40 [append objs make p []]
loop 32 [foreach o objs [o/w 2]]
"""


def routes(zuv):
    """The route check that fails: 39 of 40 copies of a method reading its
    fields take the first one's plan, and as many of a method setting one
    (one copy's object with a handler among them): two plans built, both
    reading fields."""
    status, shared = plans_run.counted(zuv, ROUTE, "shared plans")
    _, owner = plans_run.counted(zuv, ROUTE, "owner-read plans")
    if status != 0 or shared != 78 or owner != 2:
        print("ROUTE: %d shared plans and %d owner-read plans built, 78 and 2 expected" %
              (shared, owner))
        return 1
    # Parens, a paren in a paren and branch blocks: each copy but the
    # first runs its own from the shared plan.
    status, shared = plans_run.counted(zuv, NESTED_ROUTE, "shared plans")
    if status != 0 or shared != 78:
        print("ROUTE: %d plans of parens and branch blocks shared, 78 expected" % shared)
        return 1
    # Loops and all/any with literal blocks: each copy but the first runs
    # them from the shared plan, by their nodes.
    status, shared = plans_run.counted(zuv, LOOP_ROUTE, "shared plans")
    _, turns = plans_run.counted(zuv, LOOP_ROUTE, "loop node turns")
    _, all_any = plans_run.counted(zuv, LOOP_ROUTE, "all-any nodes")
    # Each copy's 32nd call runs the plan: 9 turns and 7 all/any a call.
    if status != 0 or shared != 39 or turns < 40 * 9 or all_any < 40 * 7:
        print("ROUTE: %d plans of loops and all/any shared (39 expected), %d loop node turns,"
              " %d all-any nodes" % (shared, turns, all_any))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main([(name, program(before, after)) for name, before, after in CASES], routes,
                   modes=plans_run.WITH_GENERAL)
