#!/usr/bin/python3
"""Small programs one step sideways from the newest short ways give the same
bytes and status with plans off, on, verified, built at the first call and
verified, and on the general path (ZUV_NO_FAST_PATHS=1); a program of the ways
that keep what they share across calls also runs under collector stress (a
collection at every allocation) against its own unstressed bytes.

The short ways they stand beside: a sort comparator answered from its
records' keys with no call, unless taken as if-not with floats compared
inline, frames of one spec sharing a word table, method copies and keep's
body sharing a template until something reads it, and return, break and
continue landing near their frames. What the programs do there is what such
a way skips most easily: records holding functions or another type, paths
through a get-word of the comparator's own arguments, reads of a shared body
by every reader that lists one (mold, body-of, help, source, save, to-json,
trace), exits through handlers, reactions, parse actions, catch, try and
attempt, loops over maps and objects, local words named like the loop words,
and comparisons of NaN, -0.0, the tiniest and largest floats, money and percent.

Usage: sideways_reads.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = plans_run.SHOW + """
ids: func [b] [collect [foreach r b [keep r/id]]]
"""

CASES = [
    ("key_records_odd", """
; a field holding a function is called by the path; another type raises
f1: func [] [1]
f2: func [] [2]
recs: reduce [make object! [id: 1 k: :f2] make object! [id: 2 k: :f1] make object! [id: 3 k: :f2]]
loop 2 [show [ids sort/compare copy recs func [a b] [a/k < b/k]]]
m: reduce [make map! [k 1 id 1] make map! [k 2 id 2] make map! [id 3] make map! [k 0 id 4]]
loop 2 [show [ids sort/compare copy m func [a b] [a/k < b/k]]]
m2: reduce [make map! [k 1 id 1] make map! [k "2" id 2] make map! [k 0 id 3]]
loop 2 [show [ids sort/compare copy m2 func [a b] [a/k < b/k]]]
u: reduce [make object! [id: 1 k: 2] make object! [id: 2 k: 1]]
unset in u/2 'k
show [ids sort/compare copy u func [a b] [a/k < b/k]]
"""),
    ("key_paths_of_arguments", """
; a get-word of the comparator's own argument names this call's record
c: func [a b] [a/:b < 100]
show [c [5 6] 1]
show [sort/compare [[300 1] [2 1] [200 3]] :c]
c2: func [a b] [a/:b < b/:a]
show [c2 [5 6] 2]
show [sort/compare [[300 1] [2 1] [200 3]] :c2]
i: 2
show [sort/compare [[3 9] [1 7] [2 8]] func [a b] [a/:i < b/:i]]
show [sort/compare [[b 1] [a 2] [c 3]] func [a b] [a/(1) < b/(1)]]
show [sort/compare ["bc" "ab" "ca"] func [a b] [a/2 < b/2]]
show [sort/compare reduce [1-Jan-2024/10:00 1-Feb-2023/8:00 3-Mar-2022/9:00]
    func [a b] [a/hour < b/hour]]
"""),
    ("key_scalars_mixed", """
nan: 0.0 / 0.0
cmp: func [a b] [a < b]
loop 2 [show [sort/compare reduce [3.0 nan 1.0 2.0] :cmp]]
show [sort/compare/stable [$2 1.5 1 $1 2 1.0 2.0 $1.00] :cmp]
show [sort/compare/stable [10% 0.1 $0.1 1 0.05] :cmp]
show [sort/compare/stable [#"a" "a" #"B" "b" #"A"] :cmp]
show [sort/compare/stable [#"a" #"b" #"B" #"A"] :cmp]
show [sort/compare/stable reduce [1-Jan-2024/10:00+2:00 1-Jan-2024/8:00 1-Jan-2024/9:00+1:00
    1-Jan-2024] :cmp]
show [sort/compare/stable/reverse [1 5 2 5 3] func [a b] [a > b]]
show [sort/compare/skip/all [3 a 1 b 2 c 1 d] func [a b] [a/1 < b/1] 2]
show [sort/compare/part [5 4 3 2 1] :cmp 3]
show [sort/compare/stable [-0.0 0.0 -0.0 0.0] :cmp]
show [sort/compare/stable [1e308 1e-308 -1e308 0.0 1e-320] :cmp]
show [sort/compare [[2 a] [1 b] [2 c] [1 d]] 2]
show [sort/compare [[2 a] [1 b] [2 c] [1 d]] func [a b] [a/1 = b/1]]
"""),
    ("key_handlers_and_trace", """
; records whose objects have handlers: a read runs none of them
p: make object! [n: 0 on-change*: func [w o n] [print ["changed" w]]]
rs: reduce [make p [n: 3] make p [n: 1] make p [n: 2]]
loop 2 [show [collect [foreach r sort/compare copy rs func [a b] [a/n < b/n] [keep r/n]]]]
c: func [a b] [a/k < b/k]
recs: reduce [make object! [k: 3 id: 1] make object! [k: 1 id: 2] make object! [k: 2 id: 3]]
loop 2 [sort/compare copy recs :c]
trace [x: ids sort/compare copy recs :c]
seen: copy []
tracer: func [event code offset value ref frame] [[call return] append seen event]
do/trace [sort/compare copy recs :c] :tracer
show [seen]
"""),
    ("key_way_against_calls", """
; records of every scalar kind sorted by a comparator read as keys and by
; its twin that counts its calls (called every time): the orders and errors
; must be the same, equal records included
n: 0
vals: reduce [0 1 -1 0.0 -0.0 1.0 0.5 $0 $1 $0.5 0% 50% 100% #"a" #"A" #"b" "a" "A" "b"
    1-Jan-2024 1-Jan-2024/0:00 1-Jan-2024/1:00+1:00 0:00 1:00 1.2.3 1.2.4 1x2 2x1 none true
    false 'a 'B 0.0 / 0.0 1e-320 1e308 %a <a> http://a a@b.c]
ops: [< > <= >= = <> == =? !=]
forms: [
    [a OP b]
    [(a/1) OP (b/1)]
    [either a/1 = b/1 [a/2 OP b/2] [a/1 OP b/1]]
    [any [a/1 OP b/1 all [a/1 = b/1 a/2 OP b/2]]]
    [not b/1 OP a/1]
    [case [a/2 OP b/2 [true] a/1 OP b/1 [false] true [a/1 < b/1]]]
]
sorted: func [way recs f] [switch way [
    1 [sort/compare recs :f]
    2 [sort/compare/stable recs :f]
    3 [sort/compare/reverse recs :f]
    4 [sort/compare/stable/reverse recs :f]
]]
random/seed 7
bad: 0
ordered: 0
loop 600 [
    form: replace/all copy/deep pick forms random length? forms 'OP pick ops random length? ops
    recs: copy []
    loop 2 + random 6 [
        v: pick vals random length? vals
        append/only recs either form/1 = 'a [v] [reduce [v pick vals random 8]]
    ]
    fk: func [a b] form
    fc: func [a b] compose [n: n + 1 (form)]
    ; the key way reads a comparator called once
    attempt [fk [0 0] [0 0]] attempt [fc [0 0] [0 0]]
    way: random 4
    r1: try [sorted way copy recs :fk]
    r2: try [sorted way copy recs :fc]
    either error? r1 [r1: r1/id] [ordered: ordered + 1]
    if error? r2 [r2: r2/id]
    unless (mold/all r1) == (mold/all r2) [
        bad: bad + 1
        print ["MISMATCH" way mold form mold/all recs mold/all r1 mold/all r2]
    ]
]
print ["differ" bad "ordered" ordered]
"""),
    ("unless_floats", """
nan: 0.0 / 0.0
inf: 1e308 * 10
vals: reduce [0.0 -0.0 0.1 + 0.2 0.3 nan inf 1e-320 5e-324 $0.3 30% 1 0 $1 100% 1.0000000000000002]
g: func [x y] [reduce [
    unless x = y [1] unless x <> y [2] unless x < y [3] unless x > y [4]
    unless x <= y [5] unless x >= y [6] unless x == y [7]
    either x = y [1] [0] x = y x <> y x < y x >= y x == y x =? y
]]
h: func [x] [unless x < 0.3 [return 'big] 'small]
foreach x vals [foreach y vals [show [g x y]] show [h x]]
"""),
    ("compared_inline_against_natives", """
; the operators and unless, compared inline, against the natives of the
; same comparisons called by name
nan: 0.0 / 0.0
inf: 1e308 * 10
vals: reduce [0 1 -1 0.0 -0.0 1.0 0.5 0.1 + 0.2 0.3 nan inf negate inf 1e-320 5e-324 1e308
    -1e308 $0 $1 $0.5 $0.3 0% 50% 30% 100% 1.0000000000000002 0.9999999999999999 2147483647
    -2147483648 2147483647.0 9007199254740993.0 1e15 1e15 + 0.1]
t: func [x y] [reduce [
    x < y x > y x <= y x >= y x = y x <> y x == y x =? y
    unless x < y [1] unless x = y [1] unless x <> y [1] unless x >= y [1]
]]
u: func [x y] [reduce [
    lesser? x y greater? x y lesser-or-equal? x y greater-or-equal? x y equal? x y
    not-equal? x y strict-equal? x y same? x y
    either lesser? x y [none] [1] either equal? x y [none] [1]
    either not-equal? x y [none] [1] either greater-or-equal? x y [none] [1]
]]
bad: 0
loop 2 [foreach x vals [foreach y vals [
    a: try [t x y] b: try [u x y]
    if error? a [a: a/id] if error? b [b: b/id]
    unless (mold a) == (mold b) [bad: bad + 1 print ["MISMATCH" mold x mold y mold a mold b]]
]]]
print ["differ" bad]
"""),
    ("frames_of_one_spec", """
; specs of the same words in the same order, of other kinds
f: func [a /b] [reduce [a b]]
g: func [a b] [reduce [a b]]
m: func [a /b c] [reduce [a b c]]
n: func [a b /c] [reduce [a b c]]
loop 2 [
    show [words-of :g] show [g 1 2] show [f 1] show [f/b 1]
    show [words-of :n] show [n 1 2] show [n/c 1 2] show [m 1] show [m/b 1 2]
]
q: func [a b /local c] [c: a + b words-of context? 'a]
loop 2 [show [q 1 2]]
w: func [a b /local c] [set bind [c] 'a 99 c]
loop 2 [show [w 1 2]]
k: func [a b /local c] [c: 1 reduce bind [a b c] 'a]
loop 2 [show [k 7 8]]
mk: func [x] [func [a b] compose [a + b + (x)]]
p1: mk 1 p2: mk 2
loop 2 [show [p1 1 2] show [p2 1 2]]
r: func [n /local acc] [acc: n either n <= 0 [copy []] [append r n - 1 acc]]
loop 2 [show [r 4]]
"""),
    ("made_bodies_read", """
ks: copy []
loop 3 [collect [append ks :keep keep 1]]
f: first ks
show [mold :f]
show [body-of :f]
show [spec-of :f]
show [equal? first ks second ks]
show [same? first ks first ks]
show [reflect :f 'body]
show [to-block mold :f]
x: collect [help keep keep 5]
show [load save/all #{} ks]
show [to-json ks]
show [collect [print mold/flat get first find third body-of :keep 'buffer keep 4]]
trace [y: collect [keep 1 keep 2]]
source f
? f
"""),
    ("method_copies_read", """
p: make object! [n: 0 m: func [x] [n: n + x] k: func [] [n]]
o1: make p [] o2: make p []
trace [o1/m 2]
show [mold o2]
help o2
? o1/m
source o1/m
show [load save/all #{} make p []]
show [to-json make p []]
show [values-of make p []]
x: make p [] y: copy/deep x
show [mold :y/m]
show [equal? x y]
show [body-of get in make p [] 'm]
o3: make p []
b: body-of get in o3 'm
append b [n * 10]
show [o3/m 3]
show [make p []]
"""),
    ("exits_sideways", """
seen: copy []
o: make object! [v: 0 on-change*: func [w old new] [
    foreach x [1 2 3] [if x = new [append seen x return x] if x > 2 [break]]]]
f1: func [b] [foreach x b [o/v: x if x = 2 [return x * 10]] 'end]
cmpf: func [a b] [foreach x [1 2 3] [if x = a [return true] if x = b [return false]] false]
f2: func [b] [foreach x [1] [return sort/compare copy b :cmpf]]
f3: func [s] [
    foreach x [1 2] [parse s [some [copy c skip (if c = "b" [return reduce [x c]])]]] 'none]
f4: func [m] [foreach [k v] m [foreach y [1 2 3] [if y = v [break]] if v = 2 [return k]] 'nf]
f5: func [o] [foreach w words-of o [if (get in o w) = 2 [return w]] 'nf]
r: make reactor! [x: 1 y: 0] react [r/y: r/x * 2]
f6: func [] [foreach n [1 2 3] [r/x: n if r/y = 4 [return r/y]] 0]
inner: func [n] [repeat i 5 [if i = n [return i]] 0]
f7: func [] [foreach n [3 4] [if (inner n) = 4 [return n * 100]] 0]
f8: func [] [catch [foreach n [1 2] [if n = 2 [throw 'thrown]]]]
f9: func [] [foreach n [1 2] [catch [if n = 2 [return 'ret]]] 'end]
f10: func [] [foreach n [1 2] [try [if n = 2 [1 / 0]] if n = 2 [break/return 'br]]]
f11: func [] [foreach n [1 2] [if n = 2 [break]] 1 / 0]
f12: func [b /local foreach] [foreach: 5 repeat i 3 [if i = 2 [return foreach + i]]]
f13: func [/local break] [break: does [append seen 'mine] repeat i 3 [if i = 2 [break]] 'end]
f14: func [/local return] [return: func [x] [x * 2] repeat i 3 [if i = 2 [return i]] 'end]
f15: func [] [remove-each n copy [1 2 3] [forever [if n > 0 [break]] n = 2]]
f16: func [] [collect [foreach n [1 2 3] [if n = 2 [continue] keep n]]]
f17: func [] [collect [foreach n [1 2 3] [if n = 2 [return 'r] keep n]]]
f18: func [b] [forall b [if b/1 = 2 [return index? b]] 0]
f19: func [b] [foreach x b [attempt [if x = 2 [return x]]] 'after]
f20: func [b] [foreach x b [try [if x = 2 [break]]] 'after]
f21: func [s /local n] [n: 0 parse s [some [skip (n: n + 1 if n = 2 [return n * 5])]] n]
f22: func [] [loop 2 [switch 1 [1 [continue]]] 'l]
f23: func [] [catch/name [foreach x [1 2] [if x = 2 [throw/name x 'n]]] 'n]
f24: func [] [foreach x [1 2 3] [unless x <> 2 [break/return 9]]]
loop 3 [
    show [f1 [1 2 3]] show [f2 [3 1 2]] show [f3 "abc"] show [f4 make map! [a 1 b 2]]
    show [f5 make object! [a: 1 b: 2]] show [f6] show [f7] show [f8] show [f9] show [f10]
    show [f11] show [f12 [1]] show [f13] show [f14] show [f15] show [f16] show [f17]
    show [f18 [1 2 3]] show [f19 [1 2 3]] show [f20 [1 2 3]] show [f21 "abcd"] show [f22]
    show [f23] show [f24]
]
show [seen]
trace [f1 [1 2 3]]
trace [f16]
"""),
]

# A program of the ways that keep what they share across calls (the frames'
# word tables, the templates of bodies, the records' keys) run under
# collector stress, a collection at every allocation, against its own
# unstressed bytes: every case so is some 8 s a case.
STRESSED = PRELUDE + """
ks: copy []
loop 3 [collect [append ks :keep keep 1]]
foreach k ks [show [mold body-of :k]]
p: make object! [n: 0 m: func [x] [n: n + x]]
os: collect [loop 3 [keep make p []]]
foreach o os [show [o/m 2] show [mold :o/m]]
mk: func [x] [func [a b] compose [a + b + (x)]]
fs: collect [repeat i 70 [keep mk i]]
show [collect [foreach f fs [keep f 1 2]]]
; more specs than the tables' places: each made twice, the second taking a table
; remembered or made again
loop 2 [
    gs: collect [repeat i 40 [
        w: to-word rejoin ["w" i]
        keep func reduce ['a w] compose [a * 10 + (to-get-word w)]
    ]]
    show [collect [repeat i 40 [g: pick gs i keep g i 1]]]
    show [words-of last gs]
]
; more methods' bodies than their templates' places, each copy run after
; the others have taken the places
protos: collect [repeat i 40 [
    keep make object! compose/deep [n: (i) m: func [x] [n * 100 + x + (i)]]
]]
objs: collect [foreach p protos [keep make p []]]
loop 2 [foreach p protos [make p []]]
show [collect [foreach o objs [keep o/m 1]]]
recs: collect [repeat i 9 [keep make object! [id: i k: i // 3]]]
show [ids sort/compare/stable recs func [a b] [a/k < b/k]]
f: func [b] [foreach x b [if x = 2 [return x * 10]] 0]
show [f [1 2 3]]
"""


def stressed(zuv):
    plain = plans_run.run_source(zuv, "stressed", STRESSED, "plans on")
    os.environ["ZUV_GC_STRESS"] = "1"
    try:
        run = plans_run.run_source(zuv, "stressed", STRESSED, "plans on")
    finally:
        del os.environ["ZUV_GC_STRESS"]
    if run == plain:
        return 0
    plans_run.report("stressed", [("unstressed", plain), ("stressed", run)], STRESSED)
    return 1


if __name__ == "__main__":
    plans_run.main([(name, PRELUDE + source) for name, source in CASES], check=stressed,
                   modes=plans_run.WITH_GENERAL + ("plans eager",))
