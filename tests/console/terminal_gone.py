#!/usr/bin/env python3
"""The terminal going away, and signals while it cannot take output.

    terminal_gone.py ZUV closed|signals

closed: the pty closed under each state; signals: ending signals while a
child holds the terminal and while output is blocked.

Each case runs zuv in a bare pty as its session's leader, waits until it
holds the terminal in a state (the line editor at the prompt, ask, a
`call/wait` child, output the pty will not take), then closes the pty (the
kernel hangs the session up) or signals the process group as a terminal's
keys would. zuv must end by that signal (status 128 + its number) within
a few seconds: a read or write of a terminal that is gone must not spin or
block, and restoring the terminal's modes must not wait on it. A child that
`call/wait` started must be gone too.
"""
import os
import pty
import select
import signal
import sys
import tempfile
import time

# Prints a line now and then; the case stops its output with Ctrl-S (the
# terminal's flow control) once MARK shows.
CTRL_S_PROGRAM = 'print "MARK" forever [print "a line held back" wait 0.01]'

# (name, program, text that shows the state is reached, or None to wait a
# moment with nothing read, what happens: "close" or a signal to the group).
# "close, held" closes with SIGHUP blocked from the start: the read meets the
# hangup before its signal, as it does now and then when the signal is late.
CASES = [
    ("prompt, terminal closed", None, b">> ", "close"),
    ("prompt, terminal closed, signal late", None, b">> ", "close, held"),
    ("ask, terminal closed", 'x: ask "Q?" print x', b"Q?", "close"),
    ("ask, terminal closed, signal late", 'x: ask "Q?" print x', b"Q?", "close, held"),
    ("ask/hide, terminal closed", 'x: ask/hide "Q?" print x', b"Q?", "close"),
    ("window, terminal closed", 'view [text "MARK-UI"]', b"MARK-UI", "close"),
    ("window, terminal closed, signal late", 'view [text "MARK-UI"]', b"MARK-UI",
     "close, held"),
    ("call/wait, terminal closed", 'print "MARK" call/wait "echo $$ > child.pid; exec sleep 30"',
     b"MARK", "close"),
    ("call/wait, interrupted", 'print "MARK" call/wait "echo $$ > child.pid; exec sleep 30"',
     b"MARK", signal.SIGINT),
    ("call/wait, terminated", 'print "MARK" call/wait "echo $$ > child.pid; exec sleep 30"',
     b"MARK", signal.SIGTERM),
    ("output stopped by Ctrl-S, interrupted", CTRL_S_PROGRAM, b"MARK", signal.SIGINT),
    ("output stopped by Ctrl-S, terminated", CTRL_S_PROGRAM, b"MARK", signal.SIGTERM),
    ("output stopped by Ctrl-S, terminal closed", CTRL_S_PROGRAM, b"MARK", "close"),
    ("output blocked, interrupted", 'forever [print "a line the pty will not take"]', None,
     signal.SIGINT),
    ("output blocked, terminated", 'forever [print "a line the pty will not take"]', None,
     signal.SIGTERM),
    ("output blocked, terminal closed", 'forever [print "a line the pty will not take"]', None,
     "close"),
]

WAIT = 5.0


def gone(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().split()[2] == "Z"
    except OSError:
        return True


def run(zuv, folder, name, program, ready, action):
    args = [zuv]
    if program is not None:
        path = os.path.join(folder, "case.zuv")
        with open(path, "w") as f:
            f.write("Zuv []\n" + program + "\n")
        args.append(path)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(folder)
        os.environ.update({"TERM": "xterm", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"})
        if action == "close, held":
            signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGHUP})
        os.execv(zuv, args)
    seen = b""
    if ready is None:
        time.sleep(1.0)
    else:
        end = time.time() + 20
        while ready not in seen and time.time() < end:
            if select.select([fd], [], [], 0.2)[0]:
                try:
                    seen += os.read(fd, 4096)
                except OSError:
                    break
        if ready not in seen:
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            os.close(fd)
            return "never reached its state: %r" % seen[-300:]
        if program == CTRL_S_PROGRAM:
            os.write(fd, b"\x13")
        time.sleep(0.3)
    closing = isinstance(action, str)
    if closing:
        os.close(fd)
        expected = signal.SIGHUP
    else:
        os.killpg(pid, action)
        expected = action
    start = time.time()
    status = None
    while time.time() - start < WAIT:
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        status = None
    if not closing:
        os.close(fd)
    problem = None
    if status is None:
        problem = "still running %.0f s after it" % WAIT
    elif not (os.WIFSIGNALED(status) and os.WTERMSIG(status) == expected
              or os.WIFEXITED(status) and os.WEXITSTATUS(status) == 128 + expected):
        problem = "ended %s, not by signal %d" % (
            "by signal %d" % os.WTERMSIG(status) if os.WIFSIGNALED(status)
            else "with status %d" % os.WEXITSTATUS(status), expected)
    child = os.path.join(folder, "child.pid")
    if os.path.exists(child):
        with open(child) as f:
            cpid = int(f.read())
        end = time.time() + WAIT
        while not gone(cpid) and time.time() < end:
            time.sleep(0.05)
        if not gone(cpid):
            os.kill(cpid, signal.SIGKILL)
            problem = (problem + "; " if problem else "") + "its call/wait child left running"
        os.remove(child)
    return problem


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("closed", "signals"):
        sys.exit("usage: terminal_gone.py ZUV closed|signals")
    zuv = os.path.abspath(sys.argv[1])
    closing = sys.argv[2] == "closed"
    cases = [c for c in CASES if isinstance(c[3], str) == closing]
    failed = 0
    with tempfile.TemporaryDirectory(prefix="zuv-gone-") as folder:
        for name, program, ready, action in cases:
            problem = run(zuv, folder, name, program, ready, action)
            if problem:
                failed += 1
                print("FAILED: %s: %s" % (name, problem))
    print("%d cases, %d failed" % (len(cases), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
