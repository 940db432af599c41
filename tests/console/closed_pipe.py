#!/usr/bin/env python3
"""Standard output on a pipe that closes while the line editor reads keys.

Usage: closed_pipe.py ZUV

zuv reads its keys from a terminal (standard input and error on a pty) and
writes to a pipe whose reader goes away. In each state below the line editor
holds the terminal raw; the line typed then makes zuv write to the closed
pipe, which ends it quietly with 141. The terminal must have its modes back,
as after any other end (the runtime ended at once and left them raw).
Exit status 0 passes, 1 fails.
"""

import fcntl
import os
import select
import subprocess
import sys
import tempfile
import termios
import time

# name, script (None: the console), the line typed once the editor reads.
STATES = [
    ("console", None, b'print "after"\r'),
    ("ask", 'Zuv []\nl: ask "line? "\nloop 100 [print l]\n', b"typed\r"),
    ("ask_hide", 'Zuv []\nl: ask/hide "secret? "\nloop 100 [print l]\n', b"typed\r"),
    ("debugger", 'Zuv []\ndebug [x: 1 print x]\nloop 100 [print "after"]\n', b"n\r"),
]


def raw(attrs):
    return not attrs[3] & termios.ICANON


def run(zuv, name, script, line):
    master, slave = os.openpty()
    before = termios.tcgetattr(slave)
    with tempfile.TemporaryDirectory(prefix="zuv-pipe-") as tmp:
        args = [zuv]
        if script is not None:
            with open(os.path.join(tmp, "t.zuv"), "w") as f:
                f.write(script)
            args.append("t.zuv")

        def own_terminal():
            os.setsid()
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        r, w = os.pipe()
        p = subprocess.Popen(args, stdin=slave, stdout=w, stderr=slave, cwd=tmp,
                             preexec_fn=own_terminal,
                             env={"TERM": "xterm", "HOME": tmp, "XDG_CACHE_HOME": tmp,
                                  "LANG": "C.UTF-8", "PATH": os.environ.get("PATH", "")})
        os.close(w)
        try:
            # The reader takes what comes until the editor reads keys, then goes.
            end = time.time() + 30
            while not raw(termios.tcgetattr(slave)) and time.time() < end:
                if select.select([r], [], [], 0.05)[0]:
                    os.read(r, 65536)
            os.close(r)
            if not raw(termios.tcgetattr(slave)):
                return "the line editor never took the terminal"
            os.write(master, line)
            try:
                status = p.wait(timeout=30)
            except subprocess.TimeoutExpired:
                return "still running after its output was closed"
            after = termios.tcgetattr(slave)
            # Whatever it wrote to the terminal, drained so the pty closes cleanly.
            while select.select([master], [], [], 0)[0]:
                try:
                    if not os.read(master, 65536):
                        break
                except OSError:
                    break
            problems = []
            if status != 141:
                problems.append("exit status %s, not 141" % status)
            if after != before:
                problems.append("terminal modes not given back (lflag %o, was %o)"
                                % (after[3], before[3]))
            return "; ".join(problems) or None
        finally:
            if p.poll() is None:
                p.kill()
                p.wait()
            os.close(master)
            os.close(slave)


def main():
    zuv = os.path.abspath(sys.argv[1])
    failed = 0
    for name, script, line in STATES:
        problem = run(zuv, name, script, line)
        if problem:
            failed += 1
            print("FAIL %s: %s" % (name, problem))
        else:
            print("ok %s" % name)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
