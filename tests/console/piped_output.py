#!/usr/bin/env python3
"""Standard output on a pipe while the line editor reads keys from a terminal.

Usage: piped_output.py ZUV

zuv reads its keys from a terminal (a pty) and writes its output to a pipe,
as `zuv script > file` at a shell does. The prompt, the echo of the keys and
the editor's escapes belong on the terminal the keys come from: the pipe
gets the program's own output and nothing else (they once went to the pipe,
so the user typed blind and the file held the typed text and stray CRs).
Each state runs with standard input open for reading and writing (as a
shell leaves it) and read only, where the editor finds its terminal through
/dev/tty. Exit status 0 passes, 1 fails.
"""

import fcntl
import os
import select
import subprocess
import sys
import tempfile
import termios
import time

# name, script (None: the console), what the terminal shows once the editor
# reads, the keys typed then, and the output the pipe must hold exactly.
STATES = [
    ("ask", 'Zuv []\nl: ask "line? "\nprint ["got" mold l]\n', b"line? ", b"typed\r",
     b'got "typed"\n'),
    ("ask_hide", 'Zuv []\nl: ask/hide "secret? "\nprint ["got" mold l]\n', b"secret? ", b"typed\r",
     b'got "typed"\n'),
    ("input", 'Zuv []\nprin "no prompt: "\nl: input\nprint ["got" mold l]\n', None, b"typed\r",
     b'no prompt: got "typed"\n'),
    ("console", None, b">> ", b'print "after"\rq\r', None),
]


def raw(attrs):
    return not attrs[3] & termios.ICANON


def run(zuv, script, shown, keys, expected, read_only):
    master, slave = os.openpty()
    with tempfile.TemporaryDirectory(prefix="zuv-piped-") as tmp:
        args = [zuv]
        if script is not None:
            with open(os.path.join(tmp, "t.zuv"), "w") as f:
                f.write(script)
            args.append("t.zuv")
        stdin = os.open(os.ttyname(slave), os.O_RDONLY | os.O_NOCTTY) if read_only else slave

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        r, w = os.pipe()
        p = subprocess.Popen(args, stdin=stdin, stdout=w,
                             stderr=subprocess.DEVNULL if read_only else slave, cwd=tmp,
                             preexec_fn=own_terminal,
                             env={"TERM": "xterm", "HOME": tmp, "XDG_CACHE_HOME": tmp,
                                  "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "")})
        os.close(w)
        if read_only:
            os.close(stdin)
        out = b""
        seen = b""

        def pump():
            nonlocal out, seen
            ready = select.select([r, master], [], [], 0.05)[0]
            if r in ready:
                out += os.read(r, 65536)
            if master in ready:
                try:
                    got = os.read(master, 65536)
                except OSError:
                    got = b""
                # The cursor query gets its answer, as a terminal gives it.
                if b"\x1b[6n" in got:
                    os.write(master, b"\x1b[1;1R")
                seen += got

        try:
            end = time.time() + 30
            while not raw(termios.tcgetattr(slave)) and time.time() < end:
                pump()
            if not raw(termios.tcgetattr(slave)):
                return "the line editor never took the terminal"
            if shown is not None:
                while shown not in seen and time.time() < end:
                    pump()
                if shown not in seen:
                    return "the terminal never showed %r (it got %r)" % (shown, seen)
            os.write(master, keys)
            while p.poll() is None and time.time() < end:
                pump()
            if p.poll() is None:
                return "still running"
            while True:
                more = os.read(r, 65536)
                if not more:
                    break
                out += more
            # What it drew on the terminal before it ended.
            while select.select([master], [], [], 0)[0]:
                try:
                    more = os.read(master, 65536)
                except OSError:
                    break
                if not more:
                    break
                seen += more
            problems = []
            if expected is not None and out != expected:
                problems.append("the pipe got %r, not %r" % (out, expected))
            for part in (b"\x1b", b"\r", b'print "after"', shown or b"\x1b"):
                if part in out:
                    problems.append("the pipe got %r (all of it: %r)" % (part, out))
            if b"typed" in keys and b"typed" not in seen and b"secret" not in (shown or b""):
                problems.append("the typed text was not echoed on the terminal: %r" % seen)
            return "; ".join(problems)
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(r)
            os.close(master)
            os.close(slave)


def main():
    zuv = os.path.abspath(sys.argv[1])
    failed = 0
    for read_only in (False, True):
        for name, script, shown, keys, expected in STATES:
            label = name + (" (read-only input)" if read_only else "")
            problem = run(zuv, script, shown, keys, expected, read_only)
            if problem:
                failed += 1
                print("FAIL %s: %s" % (label, problem))
            else:
                print("ok %s" % label)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
