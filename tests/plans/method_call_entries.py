#!/usr/bin/python3
"""Method copies whose calls read one shared description of their arguments
give the same output and status with plans off, on, verified and on the
general path (ZUV_NO_FAST_PATHS=1).

A function's first call reads its spec into entries that say what each call
fetches and checks. Every copy of a prototype's method shares the
prototype's spec, and copies whose entries come out the same share one
block of them. The programs below call copies many times (past their 32nd
call, so that planned calls copy the entries' summary), change a
prototype's spec between the first calls of its copies, give each of many
prototypes its own argument type (more specs than the shared table has
places), and call through refinements and copies of copies.

A memory check measures what a copy's first call keeps: objects whose
methods were called once each must hold no more than objects whose methods
were never called (their bodies read, which gives each copy its own),
give or take a few bytes; a block of entries per copy
would add 160 bytes for each method called.

Usage: method_call_entries.py ZUV
"""

import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

TYPED = """
kinds: [integer! string! block! char! float! logic! word! pair!]
good: reduce [1 "a" [b] #"c" 1.5 true 'w 1x2]
protos: copy []
repeat i 100 [
    k: pick kinds i - 1 % 8 + 1
    append protos make object! compose/deep [
        id: (i)
        f: func [v [(k)] /twice] [either twice [reduce [id v v]] [reduce [id v]]]
    ]
]
made: copy []
repeat j length? protos [append/only made reduce [j make protos/:j [] make protos/:j []]]
round: func [/local fine] [
    fine: 0
    foreach entry made [
        v: pick good entry/1 - 1 % 8 + 1
        w: pick good entry/1 % 8 + 1
        foreach o next entry [
            if (o/f v) = reduce [o/id v] [fine: fine + 1]
            if error? try [o/f w] [fine: fine + 1]
            if (o/f/twice v) = reduce [o/id v v] [fine: fine + 1]
        ]
    ]
    fine
]
"""

CASES = [
    ("typed_copies", TYPED + """
loop 35 [print round]
"""),
    ("spec_changed", plans_run.SHOW + """
p: make object! [n: 0 take: func [x [integer!]] [n: n + 1 x]]
a: make p [] b: make p []
loop 33 [a/take 1]
show [a/take 1]
poke spec-of :p/take 2 [string!]
show [b/take "s"]
loop 33 [b/take "s"]
show [a/take "s"]
show [b/take 1]
c: make p []
show [c/take "t"]
append spec-of :p/take [y]
d: make p []
loop 33 [d/take "u" 2]
show [d/take "u" 2]
show [a/take 3]
show [p/take "v"]
"""),
    ("levels", plans_run.SHOW + """
base: make object! [x: 1 get-x: func [] [x] put-x: func [v [integer!]] [x: v]]
mid: make base [put-x: func [v [string!]] [x: length? v]]
low: make mid [x: 3]
objs: reduce [make base [] make mid [] make low []]
append objs make last objs []
append objs copy last objs
pairs: reduce [objs/1 5 objs/2 "abcd" objs/3 "ab" objs/4 "abcdef" objs/5 "a"]
loop 34 [foreach [o v] pairs [o/put-x v]]
foreach [o v] pairs [show compose [(o/put-x v) (o/get-x)]]
show [objs/1/put-x "a"]
show [objs/5/put-x 1]
s: load/as save/as none objs/1 'zuvbin 'zuvbin
loop 34 [s/put-x 10]
show [s/put-x "no"]
show [(first reduce load mold objs/3)/put-x "xyz"]
"""),
]

# Bytes kept per object by objects whose two methods were called `calls`
# times each.
MEMORY = """
p: make object! [
    n: 0 limit: 10
    step: func [now] [n: n + 1 n >= limit]
    result: func [] [n]
]
objs: make block! 4000
recycle recycle
before: stats
loop 4000 [append objs make p []]
; A copy's body is its own once read or run (datatypes/method_body.h):
; read here first, so that the calls below add only what a call keeps.
foreach o objs [body-of :o/step body-of :o/result]
foreach o objs [loop %d [o/step 1 o/result]]
recycle recycle
print to integer! (stats - before) / 4000
"""


def kept(zuv, calls):
    status, out, _ = plans_run.run_source(zuv, "memory", MEMORY % calls, "plans off")
    found = re.match(rb"(\d+)\s*$", out)
    return int(found.group(1)) if status == 0 and found else None


def shared(zuv):
    """The check that fails: a first call keeps no block of its own."""
    never, once = kept(zuv, 0), kept(zuv, 1)
    if never is None or once is None or once - never > 16:
        print("SHARED: objects called once keep %s bytes each against %s never called" %
              (once, never))
        return 1
    return 0


if __name__ == "__main__":
    plans_run.main(CASES, shared, modes=plans_run.WITH_GENERAL)
