#!/usr/bin/python3
"""Objects made from prototypes whose methods are read, run and changed in
a seeded order give the same output and status with plans off, on,
verified and on the general path (ZUV_NO_FAST_PATHS=1).

A method copied into a new object shares its prototype's body until the
copy is first run or its body read (body-of, mold, save, context?); the
general path copies every body as the object is made. So each program
makes objects at one, two and three levels (specs adding fields, methods
overridden, `make p []`), then in a seeded order calls methods, molds
functions and bodies, changes one copy's body, changes a prototype's body
before making more, asks which object a body word is bound to, saves an
object through Zuvbin and loads it back, and lets the collector run
between. Every step prints what it saw.

A route check counts what sharing keeps: 300 objects of a prototype with
three methods, none run, hold fewer bytes than with every body copied.
Another counts the plans of the copies' loop bodies: one per copy, each
run a few turns, spent more building than the plans saved; a copy whose
loop runs often still gets its plan.

Usage: method_copies.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

FIELDS = ["a", "b", "c"]

# Method bodies over the fields a b c (integers), the local t and the
# argument k; nested blocks, parens, strings, self and a call of a sibling;
# d, a global word until a spec adds it as a field (the first object a spec
# block makes gets the field after its methods were bound, and its methods
# keep the global d; the next objects that block makes bind theirs).
BODIES = [
    "a + k",
    "t: a * 2 + b t + k",
    "either a > k [(a - k) * 2] [b + k]",
    "if c > 0 [c: c - 1] reduce [a b c k]",
    "rejoin [\"a=\" a \" b=\" b \"/\" k]",
    "t: 0 repeat i 3 [t: t + (i * a)] t + k",
    "a: a + 1 b: b + k self/c + a",
    "t: copy [] foreach w [a b c] [append t get w] append t k t",
    "all [a > 0 b > 0 any [c > k a = k]]",
    "t: [x [y (z)]] length? t",
    "switch k % 3 [0 [\"zero\"] 1 [a] 2 [\"two\"]]",
    "t: d k + t",
    # Enough turns for a copy's loop body to get its plan on the second call.
    "t: 0 loop 30 [t: t + a if t > 500 [t: t - k]] t",
    "m0 k + 1",
    # c a local shadowing the field (method() gives this body /local t c).
    "c: a + k t: c * 2 reduce [c t b]",
]
SHADOWING = BODIES[-1]

CHANGES = [
    "append body-of :{o}/{m} [+ 0]",
    "insert body-of :{o}/{m} [t: 1 + 1]",
    "change find body-of :{o}/{m} first body-of :{o}/{m} first body-of :{o}/{m}",
    "clear body-of :{o}/{m} append body-of :{o}/{m} [k]",
    "bind body-of :{o}/{m} context [a: 1000 b: 2000]",
    # The body's words bound to an object of the same words: a copy made
    # from it binds them again by index, a local of the same name excepted.
    "bind body-of :{o}/{m} {o}",
    "bind body-of :{o}/{m} pick-obj 5",
]


def method(rng, i):
    body = rng.choice(BODIES[:-2] if i == 0 else BODIES)
    locals_ = "t c" if body == SHADOWING else "t"
    return "m%d: func [k /local %s] [%s]" % (i, locals_, body)


def prototype(rng, name, base):
    fields = " ".join("%s: %d" % (f, rng.randrange(0, 9)) for f in FIELDS)
    methods = " ".join(method(rng, i) for i in range(rng.randrange(1, 4)))
    if base is None:
        return "%s: make object! [s: \"%s\" %s m0: func [k] [a + b + k] %s]" % (
            name, name, fields, methods)
    extra = rng.choice(["", "d: %d" % rng.randrange(9), "m0: func [k] [k * 3 - a]"])
    return "%s: make %s [s: \"%s\" %s %s]" % (name, base, name, extra, methods)


def program(rng):
    lines = [plans_run.SHOW, "d: 100"]
    protos = ["p0"]
    lines.append(prototype(rng, "p0", None))
    for i in range(1, rng.randrange(2, 4)):
        protos.append("p%d" % i)
        lines.append(prototype(rng, "p%d" % i, rng.choice(protos[:-1])))
    lines.append("objs: copy []")
    lines.append("pick-obj: func [n] [pick objs n - 1 % (length? objs) + 1]")
    count = rng.randrange(20, 60)
    for i in range(count):
        p = rng.choice(protos)
        spec = rng.choice(["[]", "[a: %d]" % i, "[b: %d c: %d]" % (i, -i), "[d: %d]" % i])
        # Made twice from one block: the second time its new words come first.
        lines.append("loop 2 [append objs make %s %s]" % (p, spec))
    # Objects of objects: a copy of a copy shares the first copy's template.
    lines.append("append objs make last objs [a: 77]")
    for _ in range(rng.randrange(25, 50)):
        o = "pick-obj %d" % rng.randrange(1, 200)
        m = "m%d" % rng.randrange(0, 3)
        kind = rng.randrange(10)
        guard = "if in o '%s " % m
        if kind < 3:
            k = rng.randrange(-3, 9)
            lines.append("o: %s %s[show [o/%s %d]]" % (o, guard, m, k))
        elif kind == 3:
            lines.append("o: %s %s[print mold :o/%s]" % (o, guard, m))
        elif kind == 4:
            lines.append("o: %s %s[print mold body-of :o/%s]" % (o, guard, m))
        elif kind == 5:
            change = rng.choice(CHANGES).format(o="o", m=m)
            lines.append("o: %s %s[show [%s] show [o/%s 2] append objs make o [] "
                         "show [(last objs)/%s 3]]" % (o, guard, change, m, m))
        elif kind == 6:
            p = rng.choice(protos)
            change = rng.choice(CHANGES).format(o=p, m="m0")
            lines.append("show [%s]" % change)
            lines.append("append objs make %s [] show [(last objs)/m0 1]" % p)
        elif kind == 7:
            lines.append("o: %s %s[b: body-of :o/%s foreach w b [if all [word? w find [a b c] w] "
                         "[print [w same? o context? w]]]]" % (o, guard, m))
        elif kind == 8:
            lines.append("o: %s z: load/as save/as #{} o 'zuvbin 'zuvbin "
                         "%s[show [z/%s 1] print mold body-of :z/%s]" % (o, guard, m, m))
        else:
            lines.append("recycle")
    # A hash! in a body is not copied with it: binding each copy's body binds
    # its words in place, and the object made last holds them, whenever the
    # copies' bodies are read.
    lines.append("hp: make p0 [mh: func [] compose [(make hash! [a b])]]")
    lines.append("hs: copy [] repeat i 3 [append hs make hp [a: i * 10]]")
    lines.append("foreach o hs [print get first first body-of :o/mh]")
    # Every object's every method, last: copies still shared, copies run.
    lines.append("foreach o objs [foreach m [m0 m1 m2] [if in o m [show [o/:m 4]]]]")
    lines.append("foreach o objs [print mold o]")
    return "\n".join(lines) + "\n"


def programs(count, first):
    cases = []
    for seed in range(first, first + count):
        rng = random.Random(seed)
        cases.append(("seed%d" % seed, program(rng)))
    return cases


# 300 objects of a prototype with three methods none of them run: with
# their bodies shared, fewer bytes than when each is copied (the general
# path copies them).
ROUTE = """
p: make object! [
    a: 1 b: 2
    f: func [k /local t] [t: [1 2 [3 4 (5)]] either k > a [t/1 + b] [reduce [a b t]]]
    g: func [] [rejoin ["a" a "b" b]]
    h: func [k] [a: a + k b: b - k]
]
recycle
before: stats
objs: copy [] loop 300 [append objs make p []]
recycle
print stats - before
"""


def route_bytes(zuv, general):
    with tempfile.TemporaryDirectory(prefix="zuv-plans-") as tmp:
        path = os.path.join(tmp, "route.zuv")
        with open(path, "w", encoding="utf-8") as f:
            f.write("Zuv []\n" + ROUTE)
        env = {"PATH": os.environ.get("PATH", ""), "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
        if general:
            env["ZUV_NO_FAST_PATHS"] = "1"
        p = subprocess.run([zuv, path], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=plans_run.TIMEOUT, cwd=tmp)
    try:
        return int(p.stdout.decode().split()[-1])
    except (ValueError, IndexError):
        return None


# The first line defines; the counts are those of the lines after it.
LOOP_PLANS = """p: make object! [a: 2 f: func [/local t] [t: 0 foreach m [1 2 3 4] [t: t + m] t + a]]
objs: copy [] loop 400 [append objs make p []]
loop 2 [foreach o objs [o/f]]
"""
LOOP_PLAN_KEPT = """p: make object! [a: 2 f: func [/local t] [t: 0 foreach m [1 2 3 4] [t: t + m] t + a]]
o: make p [] loop 20 [o/f]
"""


def built(zuv, source):
    """The plans built running source, less those of its first line alone."""
    def count(text):
        status, errors = plans_run.run_counted(zuv, text)
        line = [t for t in errors if t.startswith("plans: built ")]
        return status, int(line[0].split()[2].rstrip(",")) if line else -1
    status, found = count(source)
    _, before = count(source.split("\n", 1)[0] + "\n")
    return status, found - before


def loop_plans(zuv):
    failed = 0
    for source, least, limit in ((LOOP_PLANS, 0, 20), (LOOP_PLAN_KEPT, 1, 3)):
        status, count = built(zuv, source)
        if status != 0 or not least <= count < limit:
            print("ROUTE: %d plans built, not %d to %d\n%s" % (count, least, limit - 1, source))
            failed += 1
    return failed


def routes(zuv):
    failed = loop_plans(zuv)
    shared, copied = route_bytes(zuv, False), route_bytes(zuv, True)
    # Each copy's body, bound to its object, is some 400 bytes of series.
    if shared is None or copied is None or copied - shared < 300 * 300:
        print("ROUTE: 300 objects take %s bytes with bodies shared, %s with them copied" %
              (shared, copied))
        return failed + 1
    return failed


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=routes)
