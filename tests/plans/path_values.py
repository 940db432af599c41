#!/usr/bin/python3
"""Set-words whose value is a path (`x: s/kind`, `n: m/date`, `y: d/year`),
and set-paths whose value is a leaf (`s/w: 5`, `s/w: v`), give the same
bytes and status with plans off, on, verified, built at the first call, and
on the general path (ZUV_NO_FAST_PATHS=1).

A planned set-word stores a value a path reads in place with no frame of
its own: an object's field (objects of many shapes met by one path cell in
turn), a map's word key, a block's cell by an integer, a part of a date,
time, pair or tuple. Anything else is the set-word's own run: a field that
holds a function (called) or is unset (raised), a missing field or key, an
operator after the path (the word after it rebound to one between calls),
a set-word bound to an object's field (its change handler told).

A planned set-path whose value is a leaf holding a plain value (a literal,
a local, a global word) takes it with no frame for the value and stores it
in place where the path walk's own fast path would: an object's field with
no change handler, a map's key it holds, a block's cell inside it. The
rest is the walk's: a handler's object, `self`, a new key, an index
outside, a word holding a function (called) or no value (raised), an
operator after the leaf.

Each case is a function called several times (its plan is built on its
second call) over values that change between calls and while its loops
run: objects of new shapes joining the block being looped over, objects
made from others with more fields, maps extended with new keys, fields
set to other kinds of value, a collection between calls.

The route check counts the frameless stores of a loop of such set-words
over objects of three shapes: they must grow with the loop's turns.

Usage: path_values.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

SETUP = plans_run.SHOW + """
circle: make object! [kind: 'circle r: 2 area: func [] [r * r * 3]]
rect: make object! [w: 3 h: 4 kind: 'rect area: func [] [w * h]]
tri: make object! [base: 3 height: 5 note: "" kind: 'tri area: func [] [base * height]]
blob: make object! [Kind: 'blob size: 1x2 born: 3-Mar-2021/10:30 hue: 1.2.3 at: 10:20:30]
watched: make object! [
    kind: 'watched w: 0
    on-change*: func [word old new] [print ["changed" word mold/flat :old mold/flat :new]]
    take: func [s] [kind: s/kind w: s/w]
]
bare: make object! [w: 1]
shapes: reduce [circle rect tri blob watched]
m: make map! [date: 1-Jan-2024 tx: 5 Who: "ann"]
b: [1 [2] "three" 4.0 #"5" six]
pl: 5
total: 0
"""


def called(body, args="shapes", times=4, between=""):
    """A function f of one argument a (with locals) whose body is body,
    shown `times` times, `between` run after each call but the last."""
    lines = ["f: func [a /local out x y s k i] [%s]" % body]
    for t in range(times):
        lines.append("show [f %s]" % args)
        if between and t < times - 1:
            lines.append(between)
    return "\n".join(lines) + "\n"


EACH = "out: copy [] foreach s a [%s append/only out :x] out"

CASES = [
    # One path cell over objects of many shapes, the field at another index
    # in each, spelled in another case in one.
    ("many_shapes", called(EACH % "x: s/kind")),
    ("many_shapes_reversed", called(EACH % "x: s/kind", "reverse copy shapes")),
    ("one_shape_many_objects", called(
        EACH % "x: s/r", "reduce [circle make circle [r: 5] make circle [r: 'six]]")),
    # Objects made from others with more fields, the field moved.
    ("made_with_more_fields", called(
        EACH % "x: s/kind",
        "reduce [circle make circle [extra: 1] make rect [kind: 'moved] "
        "make object! [a: 1 b: 2 c: 3 kind: 'far]]")),
    # Objects of new shapes join the block while the loop runs.
    ("shapes_join_in_loop", called(
        "out: copy [] s: copy a foreach o s [x: o/kind append out x "
        "if 4 > length? s [append s make o [kind: 'joined n: length? s]]] out",
        "reduce [circle rect]")),
    ("shapes_replaced_between_calls", called(
        EACH % "x: s/kind", "shapes",
        between="shapes: reduce [make tri [kind: 'new] rect make object! [kind: 1]]")),
    # A field missing from one of the shapes, met at the last turn and at
    # the first.
    ("missing_field_last", called(EACH % "x: s/kind", "reduce [circle rect bare]")),
    ("missing_field_first", called(EACH % "x: s/kind", "reduce [bare circle]")),
    ("unset_field", called(
        EACH % "x: s/k",
        "reduce [make object! [k: 1] (o: make object! [k: 2] unset in o 'k o)]")),
    # Fields holding values of every kind: a function is called, an op! and
    # a native are the set-word's own to take.
    ("field_kinds", called(
        EACH % "x: s/v",
        "reduce [make object! [v: none] make object! [v: [1 2]] make object! [v: circle] "
        "make object! [v: #[k: 1]] make object! [v: 'w] make object! [v: func [] [42]] "
        "make object! [v: \"t\"] make object! [v: :+]]")),
    ("field_native", called(
        "out: copy [] foreach s a [x: s/v 1 2 append/only out :x] out",
        "reduce [make object! [v: :add] make object! [v: 'w]]")),
    ("field_changed_between_calls", called(
        EACH % "x: s/area", "reduce [circle rect]",
        between="circle/area: 7 rect/area: func [] ['called]")),
    # Parts of values held whole in their cells, computed where they land.
    ("scalar_parts", called(
        "y: a/born x: y/year k: y/month s: a/size i: s/x reduce [x k i "
        "(x: a/hue x) (y: a/at x: y/second x) (s: a/Kind x: s x)]", "blob")),
    ("scalar_part_missing", called("y: a/born x: y/hour x", "blob",
                                   between="blob/born: 4-Apr-2022")),
    ("string_char", called("s: \"abc\" x: s/2 y: s/9 reduce [x y]", "none")),
    # Maps: word keys, keys in another case, keys added between calls and
    # in the loop, keys removed.
    ("map_keys", called("reduce [(x: a/date x) (x: a/who x) (x: a/gone x)]", "m",
                        between="extend m [gone: 'back] remove/key m 'tx")),
    ("map_extended_in_loop", called(
        "out: copy [] repeat i 3 [extend a reduce [to word! rejoin [\"k\" i] i] "
        "x: a/k2 append out x] out", "make map! [k0: 0]")),
    # Blocks by an integer and by a get-word, inside and outside.
    ("block_cells", called(
        "out: copy [] repeat i 8 [x: a/:i append/only out :x] reduce [out (x: a/2 x)]", "b")),
    ("block_function_cell", called("x: a/1 :x", "reduce [func [] ['called] 2]")),
    # Heads that are no containers, or unset.
    ("no_container", called("x: a/kind x", "none")),
    ("head_integer", called("x: a/1 x", "5")),
    # The word after the path rebound to an operator between calls.
    ("operator_after_rebound", called(
        "x: a/w pl 1 x", "rect", between="pl: :+")),
    ("operator_after", called("x: a/w + 1 y: a/w * a/h reduce [x y]", "rect")),
    # A set-word bound to an object's field: its change handler is told.
    ("object_field_target", called("watched/take a watched/kind", "rect")),
    ("object_field_target_loop", called(
        "foreach s a [watched/take s] watched/w", "reduce [rect make rect [w: 9]]")),
    # A global target, and a target whose word is unset between calls.
    ("global_target", called("total: a/w total", "rect", between="unset 'total")),
    # The element a get-word holding a word, a string, an integer.
    ("get_word_element", called(
        "out: copy [] foreach k [kind Kind w h zz] [x: try [a/:k] append/only out "
        "either error? :x [x/id] [:x]] out", "rect")),
    # A collection between calls: the tables objects name may be made anew.
    ("collected_between", called(
        EACH % "x: s/kind", "shapes",
        between="loop 20 [make object! [q: 1 kind: 'gone]] recycle "
                "shapes: reduce [make object! [z: 0 kind: 'fresh] circle]")),
    # The result of the set-word used: as an argument, in a paren, last.
    ("value_used", called("reduce [x: a/w (y: a/h) x + y]", "rect")),
    ("value_last", called("x: a/kind", "rect")),
    # Set-paths of leaves: objects of many shapes, literal, local and
    # global values, the field missing from one.
    ("set_many_shapes", called(
        "k: 0 foreach s a [k: k + 1 s/kind: k] out: copy [] foreach s a [x: s/kind "
        "append out x] out", "reduce [make circle [] make rect [] make tri [] make blob []]")),
    ("set_local_and_global", called(
        "y: 'local s: copy [] foreach o a [o/w: y append s o/w o/w: total append s o/w "
        "o/w: 'lit append s o/w] s", "reduce [make rect [] make bare []]",
        between="total: 'changed")),
    ("set_missing_field", called("foreach s a [s/kind: 1] 'done", "reduce [make rect [] bare]")),
    ("set_handler_object", called("a/w: 5 a/w: 6 a/w", "watched")),
    ("set_self", called("a/self: 1 'done", "make rect []")),
    ("set_map_keys", called("a/date: 1 a/WHO: 'me a/new: 3 a", "make map! [date: 0 who: 1]")),
    ("set_block_cells", called(
        "i: 2 a/1: 'one a/:i: 'two a/3: 'far a", "copy [1 2 3]")),
    ("set_block_outside", called("a/9: 'far a", "copy [1 2 3]")),
    ("set_function_word", called(
        "k: func [] ['called] a/w: k type? get in a 'w", "make rect []")),
    ("set_unset_word", called("a/w: total a/w", "make rect []", between="unset 'total")),
    ("set_operator_after_rebound", called("a/w: 5 pl 1 a/w", "make rect []", between="pl: :+")),
    ("set_no_container", called("a/w: 1", "none")),
    ("set_value_used", called("reduce [a/w: 4 (a/h: 'x) x: a/w: 3 x a/w]", "make rect []")),
]

# The frameless route: a loop over objects of three shapes storing a field
# read through one path cell, and its turns counted.
ROUTE = """circle: make object! [kind: 'circle r: 2]
rect: make object! [w: 3 h: 4 kind: 'rect]
tri: make object! [base: 3 height: 5 note: "" kind: 'tri]
shapes: reduce [circle rect tri]
f: func [/local x n] [n: 0 loop 50 [foreach s shapes [x: s/kind n: n + 1]] n]
print f print f print f
"""


# The set-paths' route: a loop storing a local's value into objects of
# three shapes.
SET_ROUTE = """circle: make object! [kind: 'circle r: 2]
rect: make object! [w: 3 h: 4 kind: 'rect]
tri: make object! [base: 3 height: 5 note: "" kind: 'tri]
shapes: reduce [circle rect tri]
f: func [/local v] [v: 0 loop 50 [foreach s shapes [s/kind: v v: v + 1]] v]
print f print f print f
"""


def routes(zuv):
    """1 for each loop whose stores were not made with no frame: two of the
    three calls run the plan, 150 stores each."""
    return (plans_run.counted_at_least(zuv, ROUTE, "quiet path sets", 300)
            + plans_run.counted_at_least(zuv, SET_ROUTE, "quiet set-path leaves", 300))


if __name__ == "__main__":
    plans_run.main([(name, SETUP + text) for name, text in CASES], check=routes,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
