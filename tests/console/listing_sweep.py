#!/usr/bin/env python3
"""Every datatype, in odd states, through every way Zuv lists a value.

    listing_sweep.py ZUV CASE

Each maker below makes a value in a state a listing may trip on (cyclic,
nested deep, huge, past its tail, holding control characters, closed,
unbound or bound to a context that is gone, odd specs and arguments); each
way lists it. A listing must give text or a clear error, never a crash or a
hang, and a tool that shows a user's value (help, ??, trace, the console's
result line and error report) never writes control characters of the value
to the terminal.

- script: every maker through every way in a script; each pair ends with its
  marker and either ok or its error, which must be one the table ALLOWED
  expects for that way. The binary form is also read back and must mold as
  the value did.
- debugger: each maker's value under the debugger, which reads its
  commands from standard input: its listing of the expression and of the
  value a `:v` command asks for.
- console: the makers' values typed at the console: the result line, help,
  ??, an uncaught error holding the value (its report, near and arguments),
  then the same after the user redefined mold, form, append and join.

Exit status 0 passes, 1 fails.
"""
import os
import re
import subprocess
import sys
import tempfile

# Helpers the makers use; a scheme kept in memory gives ports.
PRELUDE = r"""
cyc: copy [1] append/only cyc cyc
deep: [] loop 1200 [deep: reduce [deep]]
past: func [s n /local r] [r: skip s n clear s r]
oc: object [a: 1 me: none] oc/me: oc
mc: make map! [] mc/k: mc
ec: make error! "cyclic" ec/arg1: ec
eo: make error! [type: 'script id: 'expect-arg] eo/arg1: cyc eo/arg2: to-issue "^[[2J" eo/arg3: none
en: make error! "near past" en/near: past copy [1 2 3] 2
gone: func [/local zz] ['zz]
register-scheme make system/standard/scheme [name: 'sweep title: "Sweep" actor: object [open: func [port new read write] [port/data: copy "" port] close: func [port] [port]]]
closed-port: open sweep://a close closed-port
tg: func [a [any-type!]] [:a]
json-trip: func [v [any-type!] /local r] [
    set/any 'r load-json to-json :v
    if error? :r [do :r]
]
zuvbin-trip: func [v [any-type!] /local b r] [
    b: save/as copy #{} :v 'zuvbin
    set/any 'r load/as b 'zuvbin
    unless equal? mold/all/flat :v mold/all/flat :r [do make error! [type: 'user id: 'message arg1: "differs after the trip"]]
]
; A native whose spec block the user changed (through the value's own spec)
; and functions whose spec the grammar of help does not match.
nsc: :checksum insert spec-of :nsc [1.5 #{00} /ref [[bad]] x: (paren) 'lit :get]
fsc: func [a /b c] [a] append spec-of :fsc [/q 1 2 "x" [integer!]]
osc: make op! func [a b] [a] clear spec-of :osc
mk-closure: func [x] [func [] [x]]
mm: make map! [] mm/a: make map! [] mm/a/b: mm
om: object [m: make map! []] om/m/o: om
"""

# name, code whose value is listed. Controls are written as escapes in the
# code so that this table stays printable.
MAKERS = [
    ("datatype", "integer!"),
    ("unset", "()"),
    ("none", "none"),
    ("logic", "false"),
    ("block cyclic", "cyc"),
    ("block deep", "deep"),
    ("block past tail", "past copy [1 2 3] 2"),
    ("block huge", "append/dup copy [] 1 200000"),
    ("paren cyclic", "p: to paren! [1] append/only p p p"),
    ("paren past tail", "past to paren! [1 2 3] 2"),
    ("string past tail", "past copy {abc} 2"),
    ("string controls", '"a^[[2J^(9B)b"'),
    ("string huge", 'append/dup copy "" "x" 1000000'),
    ("file controls", 'to file! "a^[b"'),
    ("url controls", 'to url! "http://a^[b"'),
    ("tag controls", 'to tag! "a^[[2J"'),
    ("email controls", 'to email! "a^[[2J@b"'),
    ("issue controls", 'to-issue "a^[[2J"'),
    ("ref controls", 'to ref! "a^[[2J"'),
    ("char control", '#"^["'),
    ("word unbound", 'to word! "never-bound-here"'),
    ("word of a gone context", "gone"),
    ("path odd", "to path! reduce [none 1.5 {s} cyc]"),
    ("path past tail", "past to path! [a b c] 2"),
    ("lit-path past tail", "past to lit-path! [a b c] 2"),
    ("set-path odd", "to set-path! reduce [1 none]"),
    ("native", ":print"),
    ("action", ":append"),
    ("op", ":+"),
    ("function empty", "func [] []"),
    ("function odd spec", 'func ["doc^[[2J" a [integer!] "x" /r b return: [block!] /local c] [c]'),
    ("function body cleared", "b: copy [1 2] h: func [] b clear b :h"),
    ("function holding controls", 'func [] compose [(to-issue "^[[2J") (to tag! "a^[[1m")]'),
    ("bitset huge", "make bitset! 1000000"),
    ("bitset complement", 'complement charset "a"'),
    ("object cyclic", "oc"),
    ("object empty", "object []"),
    ("object holding controls", 'object [t: to-issue "^[[2J"]'),
    ("typeset", "any-type!"),
    ("error cyclic", ":ec"),
    ("error odd arguments", ":eo"),
    ("error near past tail", ":en"),
    ("vector past tail", "past make vector! [1 2 3] 2"),
    ("vector empty", "make vector! []"),
    ("hash cyclic", "h: make hash! [1] append/only h h h"),
    ("hash past tail", "past make hash! [1 2 3] 2"),
    ("pair", "-2147483648x2147483647"),
    ("percent", "1e308%"),
    ("tuple", "1.2.3.4.5.6.7.8.9.10.11.12"),
    ("map cyclic", "mc"),
    ("map holding controls", 'make map! reduce [to-issue "^[[1m" "^[[2J"]'),
    ("binary past tail", "past copy #{010203} 2"),
    ("time", "-596523:14:07"),
    ("date", "31-Dec-9999/23:59:59"),
    ("money", "-$99999999999999999.99999"),
    ("point2D", "make point2D! [1e308 -0.0]"),
    ("point3D", "make point3D! [1e308 -0.0 5e-324]"),
    ("image 0x0", "make image! 0x0"),
    ("image 0x5", "make image! 0x5"),
    ("image past tail", "skip make image! 2x2 10"),
    ("port closed", "closed-port"),
    ("port open", "open sweep://b"),
    ("port unopened", "make port! [scheme: 'sweep]"),
    ("event empty", "make event! []"),
    ("event odd", 'make event! [type: \'key key: #"^["]'),
    # Values made by natives, inside other values.
    ("port in block", "reduce [closed-port open sweep://c]"),
    ("port in map", "make map! reduce ['p closed-port]"),
    ("error in block", "reduce [:eo]"),
    ("error in object", "object [e: :ec]"),
    ("error in map", "make map! reduce ['e :en]"),
    ("event in object", "object [e: make event! [type: 'key key: #\"^[\"]]"),
    ("image in map", "make map! reduce ['i make image! 2x2]"),
    ("image with alpha", "make image! [2x1 #{FF0000 00FF00} #{8000}]"),
    ("vector in block", "reduce [make vector! [float! 32 [1.5]]]"),
    ("vector int8", "make vector! [integer! 8 [-128 127]]"),
    ("vector float32", "make vector! [float! 32 [1.5 1e38 -0.0]]"),
    ("vector percent", "make vector! [percent! 64 [50% 1%]]"),
    ("vector char32", 'make vector! [char! 32 [#"a" #"^(10FFFF)"]]'),
    ("function in block", "reduce [:tg :print :+]"),
    # Functions with odd specs.
    ("native spec changed", ":nsc"),
    ("function spec changed", ":fsc"),
    ("op spec cleared", ":osc"),
    ("op from a function", "make op! func [a b] [a]"),
    ("closure", "mk-closure 1"),
    ("refinements without arguments", "func [/a /b /local c] [c]"),
    ("typed return", 'func [return: [integer! none!] "r"] [1]'),
    ("spec of texts only", 'func ["a" "b"] []'),
    # Containers in odd states.
    ("map none values", "make map! [a: none b: 2]"),
    ("map through a map cyclic", "mm"),
    ("object through a map cyclic", "om"),
    ("unset in map", "m: make map! [] m/a: () m"),
    ("bitset not", 'charset [not "abc"]'),
    ("hash with none", "make hash! [a none b]"),
    ("hash in map", "make map! reduce ['h make hash! [1 2]]"),
    ("typeset in block", "reduce [any-type!]"),
    ("object deep", "o: object [a: 1] loop 300 [o: object [p: o]] o"),
    ("map deep", "m: make map! [] loop 300 [m: make map! reduce ['m m]] m"),
    # Scalars at their ends.
    ("string with NUL", '"a^@b"'),
    ("date with zone", "1-Jan-2020/10:00:00-12:00"),
    ("float inf", "1e308 * 10"),
    ("float nan", "(1e308 * 10) - (1e308 * 10)"),
    ("float tiny", "5e-324"),
    ("integer min", "-9223372036854775808"),
    ("char max", '#"^(10FFFF)"'),
    ("char surrogate", "to char! 55296"),
    ("word long", 'to word! append/dup copy "w" "x" 10000'),
    ("issue empty", 'to issue! ""'),
    ("file empty", 'to file! ""'),
    ("tag empty", 'to tag! ""'),
]

# name, code listing v; whether its output is a tool's (no controls).
WAYS = [
    ("mold", "mold :v", False),
    ("mold/all", "mold/all :v", False),
    ("mold/flat", "mold/flat :v", False),
    ("mold/part", "mold/part :v 10", False),
    ("form", "form :v", False),
    ("print", "print :v", False),
    ("probe", "probe :v", False),
    ("??", "?? v", True),
    ("help", "help :v", True),
    ("help of a name", "help v", True),
    ("source", "source v", True),
    ("save", "save copy #{} :v", False),
    ("save/all", "save/all copy #{} :v", False),
    ("zuvbin", "save/as copy #{} :v 'zuvbin", False),
    ("to-json", "to-json :v", False),
    ("csv", "save/as copy #{} reduce [reduce [:v]] 'csv", False),
    ("trace", "trace [tg :v]", True),
    ("mold/only", "mold/only :v", False),
    ("mold/all/flat", "mold/all/flat :v", False),
    ("mold/part 0", "mold/part :v 0", False),
    ("form/part", "form/part :v 3", False),
    ("help of its type", "do reduce ['help type? :v]", True),
    ("help of a text", "set/any 'sweep-odd-value :v help {sweep-odd-value}", True),
    # What the binary form writes it must read back as it was: a stream the
    # reader refuses is data lost at the save that reported success.
    ("zuvbin round trip", "zuvbin-trip :v", False),
    # JSON text the writer made must read back (load-json answers its
    # failure as a value: it is raised here so that it counts).
    ("json round trip", "json-trip :v", False),
    # The profiler's line of the code's result.
    ("profile", "profile [:v]", True),
]

# Errors that are a clear answer: (way or "*", maker or "*", error id).
ALLOWED = [
    ("*", "block deep", "too-deep"),       # listings stop at a nesting limit
    ("to-json", "unset", "expect-arg"),    # JSON has no unset
    ("csv", "unset", "expect-arg"),
    ("zuvbin", "port *", "no-codec"),      # system resources are not stored
    ("zuvbin", "event *", "no-codec"),
    ("zuvbin", "error *", "no-codec"),     # an error carries its run's stack
    ("zuvbin", "block deep", "stack-overflow"),  # the encoder's own nesting limit
    ("zuvbin", "op spec cleared", "no-codec"),   # no longer names its two arguments
    ("zuvbin round trip", "port *", "no-codec"),
    ("zuvbin round trip", "event *", "no-codec"),
    ("zuvbin round trip", "error *", "no-codec"),
    ("zuvbin round trip", "block deep", "stack-overflow"),
    ("zuvbin round trip", "op spec cleared", "no-codec"),
    ("to-json", "* cyclic", "no-cycle"),   # no JSON text holds itself
    ("to-json", "path odd", "no-cycle"),
    ("to-json", "unset in map", "need-value"),
    ("json round trip", "unset", "expect-arg"),
    ("json round trip", "* cyclic", "no-cycle"),
    ("json round trip", "path odd", "no-cycle"),
    ("json round trip", "unset in map", "need-value"),
    ("json round trip", "block deep", "message"),  # the reader's nesting limit
    ("print", "function in block", "not-done"),  # print reduces: an op! value cannot be evaluated
]

CONTROLS = re.compile(rb"[\x00-\x08\x0b-\x1f\x7f]|\xc2[\x80-\x9f]")


def allowed(way, maker, err_id):
    for w, m, e in ALLOWED:
        if w in ("*", way) and e == err_id and (
                m == maker or (m.endswith(" *") and maker.startswith(m[:-1]))
                or (m.startswith("* ") and maker.endswith(m[1:]))):
            return True
    return False


def zuv_text(s):
    return "{" + s.replace("^", "^^").replace("{", "^{").replace("}", "^}") + "}"


def run(zuv, args, stdin, timeout, script_input=""):
    """args "script": stdin is the script, run with script_input as its
    standard input; otherwise stdin is typed at the console."""
    with tempfile.TemporaryDirectory(prefix="zuv-sweep-") as tmp:
        env = {"HOME": tmp, "XDG_CACHE_HOME": tmp, "TMPDIR": tmp, "LANG": "C.UTF-8",
               "PATH": os.environ.get("PATH", "")}
        for k in ("ZUV_GC_STRESS", "ZUV_NO_FAST_PATHS", "ZUV_PLANS", "ASAN_OPTIONS"):
            if k in os.environ:
                env[k] = os.environ[k]
        script = os.path.join(tmp, "sweep.zuv")
        if args == "script":
            with open(script, "w") as f:
                f.write(stdin)
            cmd, stdin = [zuv, script], script_input
        else:
            cmd = [zuv]
        try:
            p = subprocess.run(cmd, input=stdin.encode(), stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, cwd=tmp, env=env, timeout=timeout)
            return p.returncode, p.stdout
        except subprocess.TimeoutExpired as e:
            return "hang", e.stdout or b""


def case_script(zuv):
    lines = ["Zuv []", PRELUDE, "ways: ["]
    for name, code, _ in WAYS:
        lines.append("  %s [%s]" % (zuv_text(name), code))
    lines.append("]")
    lines.append("makers: [")
    for name, code in MAKERS:
        lines.append("  %s [%s]" % (zuv_text(name), code))
    lines.append("]")
    lines.append(r"""
foreach [maker code] makers [
    foreach [way listing] ways [
        print ["@@" maker "|" way]
        either error? made: try [reduce [do code]] [print ["@@unmade" made/id]] [
            set/any 'v first made
            ; A listing may answer an error value: only one it raises counts.
            either error? r: try [reduce [do bind/copy listing 'v]] [print ["@@err" r/id]] [print "@@ok"]
        ]
    ]
]
print "@@end"
""")
    status, out = run(zuv, "script", "\n".join(lines), 600)
    failures = []
    tools = {name for name, _, tool in WAYS if tool}
    pair, text = None, b""

    def judge_output():
        if pair and pair[1] in tools and CONTROLS.search(text):
            failures.append("%s | %s: control characters in %r" % (pair + (text[:200],)))

    for line in out.split(b"\n"):
        if line.startswith(b"@@ "):
            judge_output()
            maker, way = line[3:].decode().split(" | ")
            pair, text = (maker, way), b""
        elif line.startswith(b"@@unmade"):
            failures.append("%s: not made: %s" % (pair[0], line.decode()))
        elif line.startswith(b"@@err"):
            err_id = line.split()[1].decode()
            if not allowed(pair[1], pair[0], err_id):
                failures.append("%s | %s: error %s" % (pair + (err_id,)))
        elif line in (b"@@ok", b"@@end"):
            pass
        else:
            text += line + b"\n"
    judge_output()
    if status != 0 or b"@@end" not in out:
        failures.append("ended with %s after %s: %r" % (status, pair, out[-300:]))
    return failures


def case_debugger(zuv):
    lines = ["Zuv []", PRELUDE]
    for name, code in MAKERS:
        lines.append("print %s" % zuv_text("@@ " + name))
        lines.append("set/any 'v do [%s]" % code)
        lines.append("debug [:v]")
    lines.append('print "@@end"')
    status, out = run(zuv, "script", "\n".join(lines) + "\n", 600, ":v\nc\n" * len(MAKERS))
    failures = []
    where = None
    for line in out.split(b"\n"):
        if line.startswith(b"@@ "):
            where = line[3:].decode()
        elif where and CONTROLS.search(line):
            failures.append("%s: control characters in %r" % (where, line[:200]))
        elif b"Internal Error" in line and b"too deep" not in line:
            failures.append("%s: %r" % (where, line[:200]))
    if status != 0 or b"@@end" not in out:
        failures.append("ended with %s after %s: %r" % (status, where, out[-300:]))
    return failures


def case_console(zuv):
    lines = [l for l in PRELUDE.strip().split("\n")]
    phases = [
        ("own", []),
        # The user's own words of the names the console's listing code runs.
        # Its escaping then may fall back to the text unescaped (a report
        # rather than none): only the ends and the errors are judged.
        ("user's", ['form: func [v] ["user form"] join: func [a b] [a] find: func [a b] [none]'
                    ' first: func [s] [0] copy: func [v] [none]']),
    ]
    for phase, words in phases:
        lines += words
        for name, code in MAKERS:
            lines.append(zuv_text("@@ %s %s" % (phase, name)))
            lines.append("set/any 'v do [%s]" % code)
            lines.append(":v")
            lines.append("help :v")
            lines.append("?? v")
            # The value is put in place: among arguments to evaluate, an op
            # or a function would take the words around it.
            lines.append("e: make error! [type: 'script id: 'expect-arg arg1: 'f arg3: 'x]"
                         " e/arg2: get/any 'v do e")
            lines.append("do reduce ['no-such-word-here :v]")
    lines.append('write-stdout "@@end^/"')
    lines.append("quit")
    status, out = run(zuv, "console", "\n".join(lines) + "\n", 600)
    failures = []
    where = None
    for line in out.split(b"\n"):
        m = re.search(rb'^== "@@ (.*)"$', line)
        if m:
            where = m.group(1).decode()
            continue
        if where and where.startswith("own ") and CONTROLS.search(line):
            failures.append("%s: control characters in %r" % (where, line[:200]))
        if b"Internal Error" in line and b"too deep" not in line:
            failures.append("%s: %r" % (where, line[:200]))
    if status != 0 or b"@@end" not in out:
        failures.append("ended with %s after %s: %r" % (status, where, out[-300:]))
    return failures


def main():
    zuv, case = os.path.abspath(sys.argv[1]), sys.argv[2]
    failures = {"script": case_script, "console": case_console,
                "debugger": case_debugger}[case](zuv)
    for f in failures:
        print("FAIL", f)
    print("%d failures" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
