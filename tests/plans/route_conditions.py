#!/usr/bin/python3
"""Every short way keeps the rules the general path keeps, whatever holds
the values it works on and whoever owns the words it reads: plans off, on
and verified and the general path (ZUV_NO_FAST_PATHS) give the same bytes
for each route's expressions under each condition below.

ROUTES is a table of expressions that take the short ways (a part of a
pair set in a block, select, find and put on a map, picks of text and of
blocks, replace's scan, switch's literal branches, apply from a call
summary, sort's comparator, `//`, operators on pairs, tuples, times and
dates, ...). Each reads its series and scalars from the fields of H and
its changing values from the function `arg`; CONDITIONS change what H is
and what `arg` does, or what the words the routes call mean:

- H an object with change handlers that print what they hear, one whose
  handlers refuse every change (as a protected value does), a deep reactor
  with a reaction reading its fields, and the protected currencies list;
- H's fields of the wrong kinds (errors, with their near and where);
- `arg` changing H's series while a route holds them (clears, grows them
  past their buffers, and the comparator of a sort doing the same);
- every native, action and op a route calls redefined by the user after
  the plans were built (and put back), refinements given as get-words;
- everything run traced, and under the debugger.

Each expression is the body of a function called three times before the
condition's change (its plan is built on the second call) and three times
after, and of a loop. A new short way whose counter is printed by the
plans' report must have a row in ROUTES: the route check fails on a
counter that no row reaches, and on a row that no longer takes its route.

Usage: route_conditions.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

# A value shown with the text it loads back from (a route's value must
# mold as the general path's does, and load back equal); an error with its
# arguments as well as its near and where.
SETUP = """show: func [code] [either error? set/any 'e try code [
    print ["error" e/id mold e/where mold/flat e/near mold/flat e/arg1 mold/flat e/arg2 mold/flat e/arg3]
] [print [mold/all/flat :e either error? try [equal? load mold/all :e :e] ["unloadable"] [
    either equal? load mold/all :e :e ["loads"] ["loads other"]]]]]
fields: [
    b: [10 20 30] bs: reduce [1x2 3x4 1.2.3 1:02:03 1-Jan-2000] m: make map! [a: 1 b: 2 3 4 "k" 5 s: [1 2]]
    t: "abcabc" bn: #{010203} p: 3x4 u: 1.2.3 tm: 1:02:03 d: 29-Feb-2024 mn: $1.50 n: 7
]
hear: [
    on-change*: func [w o n] [print ["change" w mold/flat :o mold/flat :n]]
    on-deep-change*: func [o w t a n i p] [print ["deep" w a mold/flat :n i p]]
]
refuse: [
    on-change*: func [w o n] [set-quiet w :o cause-error 'script 'protected []]
    on-deep-change*: func [o w t a n i p] [cause-error 'script 'protected []]
]
fresh: func [extra] [make object! append copy/deep fields extra]
H: fresh []
k: 2
arg: does [k]
cmp: func [a b] [greater? a b]
G: func [x] [x + 1]
RX: reactor [c: 0 a: 0]
react [print ["reacted" RX/a]]
r-case: false r-all: true
; Refinements given as get-words: each names the refinement, its value
; switches it on.
select-case: func [m k /local case] [case: r-case select/:case m k]
replace-all: func [s p v /local all] [all: r-all replace/:all s p v]
"""

# (name, the counter its plan's short way adds to, or None where the
# route is one of the general path's or counted by another test, the
# expression; i is the value of arg at the call's start).
ROUTES = [
    ("part of a pair in a block", "scalar part sets", "w: H/bs w/1/x: i w/1"),
    ("part of a tuple in a block", "scalar part sets", "w: H/bs w/3/2: i w/3"),
    ("part of a time in a block", "scalar part sets", "w: H/bs w/4/minute: i w/4"),
    ("part of a date in a block", "scalar part sets", "w: H/bs w/5/month: i w/5"),
    ("part of a local pair", "scalar part sets", "q: H/p q/y: i reduce [q H/p]"),
    ("part of a field's pair", None, "q: H q/p/x: i q/p"),
    ("select by a word", "quiet map calls", "w: H/m x: select w 'a"),
    ("select by a text", "quiet map calls", "w: H/m x: select w \"k\""),
    ("select by an integer", "quiet map calls", "w: H/m x: select w 3"),
    ("find by a word", "quiet map calls", "w: H/m x: find w 'b"),
    ("find by a text", None, "w: H/m x: find w \"k\" append x \"!\" reduce [x H/m]"),
    ("select of a series, changed", "quiet map calls", "w: H/m x: select w 's append x i H/m"),
    ("put a found key", "quiet map calls", "w: H/m q: 'a put w q i"),
    ("put by a text", "quiet map calls", "w: H/m q: \"k\" put w q i"),
    ("select/case by a get-word", None, "w: H/m x: select-case w 'a"),
    ("put a new key", None, "w: H/m q: 'z put w q i"),
    ("select and put by a char", "map char keys",
     "w: H/m q: #\"c\" x: select w q put w q i put w #\"d\" x"),
    ("paths of a map by an integer", "map integer keys", "w: H/m q: 3 x: w/:q w/:q: i reduce [x w/3]"),
    ("make a map of a block", "map keys made by one probe",
     "w: make map! reduce ['a i \"k\" i 3 i #\"c\" i 'a H/m] reduce [w w/a]"),
    ("position actions of a block", "quiet native calls",
     "w: H/b x: length? w q: next w reduce [x tail? q index? q]"),
    ("pick of text", "text picks", "w: H/t x: pick w i"),
    ("pick of binary", "text picks", "w: H/bn x: pick w i"),
    ("pick and first of a pair", "part picks", "w: H/p x: pick w 2 reduce [x first w]"),
    ("second of a tuple and a date", "part picks", "w: H/u q: H/d reduce [second w second q]"),
    ("pick of a block", "quiet set picks", "w: H/b x: pick w i"),
    ("first and last of text", "helper picks", "w: H/t x: first w reduce [x last w]"),
    ("an operator on a helper's pick", "helper operands",
     "w: H/t q: H/b x: #\"a\" = first w reduce [x 1 + last q (first w) <> second w]"),
    ("second of a block and binary", "helper picks", "w: H/b q: H/bn reduce [second w second q]"),
    ("pick of a series in a block", "quiet set picks",
     "w: reduce [H/bs] q: 1 x: pick w q append x 0 reduce [x H/bs]"),
    ("pick in any", "quiet step picks", "w: H/b any [pick w i]"),
    ("pick in case", "quiet step picks", "w: H/b case [pick w i [1] true [2]]"),
    ("replace's scan", "text replace scans", "w: H/t replace w \"b\" \"X\""),
    ("replace/all's scan", "text replace scans", "w: H/t replace/all w #\"c\" \"YY\""),
    ("replace by a get-word", None, "w: H/t replace-all w \"a\" \"-\""),
    ("switch's literal branch", "literal branches",
     "switch i [1 [\"one\"] 2 [\"two\"] 3 [[three]]]"),
    ("switch's text branch changed", "literal branches",
     "x: switch i [2 [\"two\"]] append x \"!\" x"),
    ("apply from a call summary", "applied frames", "x: apply :G [i]"),
    ("apply/all", None, "x: apply/all :G [i]"),
    ("sort's comparator", "repeated calls", "w: H/b sort/compare w :cmp"),
    ("sort's comparator on a copy", "repeated calls", "sort/compare copy H/b :cmp"),
    ("sort's comparator, its frame kept", "kept comparator frames",
     "w: H/b sort/compare/reverse append copy w w :cmp"),
    ("a text's sort, its frame kept", "kept comparator frames", "sort/compare copy H/t :cmp"),
    ("a comparator read as keys", "comparator key sorts",
     "w: H/b sort/compare copy w func [a b] [a > b] sort/compare/reverse copy w func [a b] "
     "[either a = b [false] [(a) < (b)]]"),
    ("objects of one shape sorted", "shaped object compares",
     "q: make object! [a: 0 b: H/t] w: reduce [make q [a: i] make q [a: 1] make q [b: \"a\"]] sort w"),
    ("records sorted by float keys", "float key sorts",
     "w: reduce [2.5 H/b 1.5 H/t -0.0 i] sort/skip/compare w 2 1"),
    ("records sorted by keys of one type", "typed key sorts",
     "w: reduce [H/d 1 1-Jan-2000 H/t H/d + i 3] sort/skip/compare w 2 1"),
    ("modulo", "quiet modulos", "x: i // 3"),
    ("chars compared", "quiet char compares",
     "w: H/t x: w/1 < #\"b\" either w/2 = #\"b\" [w/1] [i]"),
    ("a function value set", "quiet get-word sets", "w: :G x: w i q: :w either same? :q :G [x] [q]"),
    ("dates compared", "quiet date compares",
     "w: H/d + i x: w < 1-Jan-2000 either w = 1-Mar-2024 [w] [reduce [x w >= H/d]]"),
    ("floats compared", "quiet float compares",
     "w: i * 0.5 x: w < 2.5 either w = 1.5 [w] [reduce [x w >= 0.5 w == 1.0]]"),
    ("a text compared with itself", "same text compares",
     "w: H/t x: w = H/t either w <> H/t [i] [reduce [x w < H/t]]"),
    ("pair math", None, "x: H/p + i"),
    ("tuple math", None, "x: H/u * i"),
    ("time math", None, "x: H/tm + i"),
    ("date math", None, "x: H/d + i"),
    ("money math", None, "x: H/mn * i"),
    ("pair part read", None, "x: H/p/y + i"),
    ("quiet steps of any", "native quiet steps", "w: H/m any [w/a < i w/a + i > 4]"),
    ("all of a literal block", "all-any nodes", "w: H/b all [i > 0 pick w i]"),
    ("any of a literal block, nothing run", "all-any quiet nodes", "any [i < 0 i > 1 i]"),
    ("case of a literal block", "case nodes",
     "w: H/b case [i > 5 [0] i > 0 [x: pick w i x + 1] true [none]]"),
    ("case/all of a literal block", "case nodes",
     "w: H/b case/all [i > 0 [x: pick w i] i > 1 [x + i] i > 5 [0]]"),
    ("case of a literal block, nothing run", "case quiet nodes",
     "w: H/m case [i < 0 ['neg] w/a > i [w/a] i > 1 [i * 2 > w/a] true [i]]"),
    ("quiet branches of case", "native quiet branches",
     "w: H/m case [i < 2 [i * 2 > w/a] true [w/a + i < 5]]"),
    ("conversions", "quiet conversions", "x: to integer! i x: to float! i"),
    ("paren path", "paren paths", "w: H/b x: w/(i + 1)"),
    ("paren path of a text key", "paren paths",
     "w: H/m q: \"K\" x: w/(q) w/(\"k\"): i reduce [x w/(\"K\")]"),
    ("set-path leaf", "quiet set-path leaves", "q: H q/n: i"),
    ("errors caught", "errors not thrown", "x: try [1 / 0] x: try [to integer! i]"),
    ("text stepped", "text elements stepped", "x: 0 foreach c H/t [x: x + 1] x"),
    ("set operation", "plain set operations", "union H/b [1 2]"),
    ("collect's keep", "collect keeps", "collect [foreach v H/b [keep v]]"),
    ("reactor's quiet set", "quiet change handlers", "RX/c: i RX/a: i"),
    ("extract", "extract entries", "extract H/b 2"),
    ("split", "split scans", "split H/t \"b\""),
    ("compose of leaf parens", "compose leaf parens",
     "w: H/t q: H/b x: compose [a (i) (w) ('w) (q)] compose/deep/only [[(q)] (w)]"),
    ("a character onto text", "plain unit appends", "w: H/t append w #\"x\" w"),
    ("a byte onto binary", "plain unit appends", "w: H/bn append w i w"),
    ("repend", "repend entries", "w: H/b repend w [i i + 1]"),
    ("method copies sharing a plan", "shared plans",
     "q: make object! [a: i m: func [] [a * 2]] w: copy [] loop 3 [append w make q []]"
     " loop 33 [foreach o w [o/m]] w/2/a: 7 reduce [w/1/m w/2/m]"),
    ("functions made afresh copying a sibling's plan", "sibling plans",
     "w: copy [] loop 3 [q: func [x] [x + i] append w q 1 append w q H/n] w"),
    ("quoted natives of leaves", "quoted leaf calls",
     "w: H/b x: 0 foreach v w [x: x + 1] repeat q i [x: x + q] x"),
    ("loop nodes", "loop node turns",
     "x: 0 q: 0 while [q < H/n] [q: q + 1 x: x + pick H/b 1] until [x: x + i x > 100]"
     " q: 0 forever [q: q - 1 if q < -3 [break]] reduce [x q]"),
    ("returns from loops and conditionals", "returns landed near",
     "q: func [k] [x: 0 forever [x: x - 1 either x < k [return x] [if x = -2 [return 0]]]]"
     " w: copy [] foreach v [-1 -3] [append w q v] w"),
    ("breaks and continues from conditionals", "breaks and continues landed near",
     "x: 0 until [x: x - 1 if x < -3 [break] if x > -9 [continue] false]"
     " q: 0 loop 5 [either q < -1 [break] [q: q - 1]] reduce [x q]"),
    ("repeat, foreach and forall as loop nodes", "loop node turns",
     "w: copy H/b x: 0 foreach v w [x: x + v] repeat q i [x: x + q] forall w [x: x + w/1]"
     " foreach [v q] H/b [x: x + 1] reduce [x q w]"),
    ("library functions with refinements, by path and by word", "refined library calls",
     "w: copy H/t x: pad/left/with w i #\".\" y: pad w 9 z: replace/all w \"b\" i reduce [x y z]"),
    ("conditions that are calls", "quiet call conditions",
     "w: H/b x: 0 if not empty? w [x: 1] either tail? w [x: x + 2] [x: x + 3]"
     " y: either first w [1] [2] unless odd? i [x: x - 1] reduce [x y]"),
]

NATIVES = ("select find put pick apply switch replace sort append any case to union extract split"
           " collect foreach repeat forall repend while until forever pad")
SAVE_NATIVES = "saved: reduce [:%s]\n" % NATIVES.replace(" ", " :")
RESTORE_NATIVES = "set [%s] saved\n" % NATIVES
# Each native a row calls, the user's own, after the plans were built or
# before: each gives a value that tells whose it is.
REDEFINE_NATIVES = SAVE_NATIVES + (
    "select: func [s v /case] [reduce ['select :v]] find: func [s v] [reduce ['find :v]]\n"
    "put: func [s k v] [reduce ['put :k :v]] pick: func [s i] [reduce ['pick :i]]\n"
    "apply: func [f b /all] [reduce ['apply b]] switch: func [v c] [reduce ['switch v]]\n"
    "replace: func [s p v /all] [reduce ['replace p v]] sort: func [s /compare c] ['sort]\n"
    "append: func [s v] [reduce ['append v]]\n"
    "any: func [b] [reduce ['any b]] case: func [b] [reduce ['case b]] to: func [t v] [reduce ['to v]]\n"
    "union: func [a b] ['union] extract: func [s w] ['extract] split: func [s d] ['split]\n"
    "collect: func [b] ['collect] pad: func [s n /left] [reduce ['pad n left]]\n"
    "foreach: func ['w s b] [reduce ['foreach :s]] repeat: func ['w n b] [reduce ['repeat :n]]\n"
    "forall: func ['w b] [reduce ['forall w]]\n"
    "repend: func [s v] [reduce ['repend v]]\n"
    "while: func [c b] [reduce ['while c]] until: func [b] [reduce ['until b]]\n"
    "forever: func [b] [reduce ['forever b]]\n")
REDEFINE_OPS = ("saved: reduce [:+ :* :// :>]\n"
                "+: make op! func [a b] [reduce ['plus a b]] *: make op! func [a b] [reduce ['times a b]]\n"
                "//: make op! func [a b] [reduce ['mod a b]] >: make op! func [a b] [false]\n")

# What a condition of the table changes (name, before the first calls,
# after them). Every row runs under each.
CONDITIONS = [
    ("plain", "", ""),
    ("heard", "H: fresh hear", ""),
    ("refused", "H: fresh refuse", ""),
    ("deep reactor", "H: deep-reactor append copy/deep fields []\n"
     "react [print [\"reacted\" mold/flat H/b mold/flat H/t mold/flat H/p mold/flat H/bs]]", ""),
    ("currencies", "H: fresh []\nH/b: system/locale/currencies/list", ""),
    ("moved on", "H: fresh []\nH/b: next H/b H/t: skip H/t 2 H/bs: next H/bs H/bn: next H/bn", ""),
    ("at the tail", "H: fresh []\nH/b: tail H/b H/t: tail H/t H/bs: tail H/bs H/bn: tail H/bn", ""),
    ("wide text", "H: fresh []\nH/t: copy \"äbc€bc😀\"", ""),
    ("keys by case", "H: fresh []\nH/m: make map! [A: 1 B: 2 3 4 \"K\" 5]", ""),
    ("of other kinds", "H: fresh []\nH/b: make hash! [10 20 30] H/t: copy %abcabc H/bs: to paren! H/bs\n"
     "H/p: -3x-4 H/u: 1.2.3.4.5 H/tm: -1:02:03.5 H/d: 29-Feb-2024/23:59:59-8:00", ""),
    ("wrong kinds", "", "H: make object! [b: bs: m: t: bn: p: u: tm: d: mn: \"s\" n: none]"),
    ("missing fields", "", "H: make object! []"),
    ("arg raises", "", "arg: does [1 / 0]"),
    ("arg of another kind", "", "arg: does [\"two\"]"),
    ("arg clears", "", "arg: does [clear H/b clear H/t clear H/bs clear H/m 2]"),
    ("arg grows", "", "arg: does [if 200 > length? H/b [loop 64 [append H/b 1 append H/t \"xy\" append H/bs 0x0]] 2]"),
    ("arg takes the head", "", "arg: does [remove H/b remove H/t remove H/bs 1]"),
    ("comparator clears", "", "cmp: func [a b] [clear H/b a > b]"),
    ("comparator grows", "", "cmp: func [a b] [if 64 > length? H/b [loop 16 [append H/b 0]] a > b]"),
    ("comparator raises", "", "cmp: func [a b] [a / 0]"),
    ("comparator returns", "", "cmp: func [a b] [return a < b]"),
    ("refinements on", "", "r-case: true r-all: false"),
    ("natives redefined", "", REDEFINE_NATIVES),
    ("natives put back", "", SAVE_NATIVES + "select: pick: apply: switch: replace: none\n" + RESTORE_NATIVES),
    ("natives redefined, then put back", REDEFINE_NATIVES, RESTORE_NATIVES),
    ("ops redefined", "", REDEFINE_OPS),
    ("ops redefined, then put back", REDEFINE_OPS, "set [+ * // >] saved"),
    ("the called function changed", "", "G: func [x] [reduce ['changed x]]"),
    ("arg a word", "", "arg: does ['a]"),
]

TRACER = """tally: 0
tracer: func [event code offset value ref frame] [tally: tally + 1 true]
"""


def program(before, after, traced):
    """Each row's expression as a function body and a loop body, called
    around the condition's change, under a tracer or not."""
    lines = [SETUP, TRACER, before]
    for i, (name, _, expression) in enumerate(ROUTES):
        lines.append("c%d: func [/local w x q i] [i: arg %s]" % (i, expression))
    def calls(how):
        return ["print \"%s\" %s print mold/flat H" % (name, how % i)
                for i, (name, _, _) in enumerate(ROUTES)]
    # Three calls build and run the plans; the change; three more calls;
    # each row run from a loop of the top level too. The debugger, slow to
    # step through a call, meets each once, its plan built.
    if traced == "debugged":
        lines += calls("show [c%d]") * 3 + calls("show [debug [c%d]]")
    else:
        how = "show [do/trace [c%d] :tracer]" if traced else "show [c%d]"
        lines += calls(how) * 3
        lines.append(after)
        lines += calls(how) * 3
    for name, _, expression in ROUTES:
        lines.append("loop 2 [show [i: arg %s]]" % expression)
    if traced is True:
        lines.append("print tally > 0")
    return "\n".join(lines) + "\n"


def cases():
    out = []
    for name, before, after in CONDITIONS:
        out.append((name.replace(", ", "_").replace(" ", "_"), program(before, after, False)))
    out.append(("plain_traced", program("", "", True)))
    out.append(("heard_traced", program("H: fresh hear", "", True)))
    # The debugger steps through each call, its input at its end.
    out.append(("debugged", program("", "", "debugged")))
    return out


ROUTE = SETUP + "c: func [/local w x q i] [i: arg %s]\nloop 3 [try [c]]\n"
def route_check(zuv):
    """Each row with a counter takes its route; every counter the report
    prints is reached by some row of the table."""
    failed = 0
    reached = set()
    for name, counter, expression in ROUTES:
        source = ROUTE % expression
        status, errors = plans_run.run_counted(zuv, source)
        counts = {}
        for line in errors:
            if line.startswith("plans: "):
                label, _, value = line[len("plans: "):].rpartition(" ")
                if value.isdigit():
                    counts[label] = int(value)
        for label, value in counts.items():
            if value > 0:
                reached.add(label)
        if counter is not None and (status != 0 or counts.get(counter, 0) == 0):
            print("ROUTE LEFT: %s: status %d, no %s\n%s" % (name, status, counter, source))
            failed += 1
    status, errors = plans_run.run_counted(zuv, "x: 1\n")
    labels = [line[len("plans: "):].rpartition(" ")[0] for line in errors
              if line.startswith("plans: ") and not line.startswith(("plans: built", "plans: fallbacks"))]
    for label in labels:
        if label not in reached:
            print("NOT SWEPT: the plans' report counts \"%s\", which no row of ROUTES reaches: "
                  "add the short way's expressions to ROUTES" % label)
            failed += 1
    return failed


if __name__ == "__main__":
    plans_run.main(cases(), check=route_check, modes=plans_run.WITH_GENERAL)
