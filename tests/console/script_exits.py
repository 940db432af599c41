#!/usr/bin/env python3
"""The terminal's modes after a script's reads and its ways out, in a bare pty.

    script_exits.py ZUV

terminal_signals.py drives the console and the UI through tmux; here each
case runs zuv as its session's leader in a pty of its own, so the modes the
pty had before can be read again after, byte for byte (termios, not stty's
words). The table crosses the states a script reads in with no window
(input, ask, ask/hide, the console after a script with --catch) with the
signals that end it, and the ways a script ends with a window shown or from
a window's actor (quit, quit/return, halt, an error, its end), and a
reaction that closes the window while a field takes a key. zuv must end
as the case says, within seconds, with every mode as it was.

Exit status 0 passes, 1 fails.
"""
import fcntl
import os
import pty
import select
import signal
import sys
import tempfile
import termios
import time

ZUV = None

READ = 'Zuv [] print "READY" x: %s print ["got" x]\n'
SHOWN = 'Zuv [] view/no-wait [text "MARK"] print "READY" wait 0.3 %s\n'
ACTOR = 'Zuv [] view [text "READY" rate 10 on-time [%s]]\n'

# (name, arguments after the script, program, keys typed once READY shows,
# signal sent then, expected end: ("exit", status) or ("signal", number)).
CASES = []
for _reader in ("input", 'ask "q? "', 'ask/hide "q? "'):
    for _sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
        CASES.append(("%s, %s" % (_reader, _sig.name), [], READ % _reader, b"", _sig, ("signal", _sig)))
    CASES.append(("%s answered" % _reader, [], READ % _reader, b"abc\r", None, ("exit", 0)))
for _sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP):
    CASES.append(("console after --catch, %s" % _sig.name, ["--catch"], 'Zuv [] print "READY"\n', b"",
                  _sig, ("signal", _sig)))
CASES.append(("console after --catch, quit", ["--catch"], 'Zuv [] print "READY"\n', b"quit\r", None,
              ("exit", 0)))
for _way, _end in (("quit", 0), ("quit/return 3", 3), ("halt", 0), ("1 / 0", 1), ("", 0)):
    CASES.append(("window shown, then %r" % _way, [], SHOWN % _way, b"", None, ("exit", _end)))
for _way, _end in (("quit", 0), ("quit/return 4", 4), ("halt", 0)):
    CASES.append(("actor, %s" % _way, [], ACTOR % _way, b"", None, ("exit", _end)))
for _sig in (signal.SIGTERM, signal.SIGINT):
    CASES.append(("window shown, %s" % _sig.name, [], SHOWN % "wait 10", b"", _sig, ("signal", _sig)))
# A key that edits a field runs its reactions before the field is done with
# the key; one that closes the window freed the field under it (a crash).
REACTS = 'Zuv [] view%s [f: field "READY" t: text react [if %s [unview]]]%s\n'
for _shown, _flags, _after in (("window", "", ""), ("fullscreen", "/flags", " [fullscreen]")):
    for _edit, _keys, _test in (("typed", b"x", 'find f/text "x"'),
                                ("deleted", b"\x1b[F\x7f", "4 = length? f/text")):
        CASES.append(("reaction unviews on a key %s, %s" % (_edit, _shown), [],
                      REACTS % (_flags, _test, _after), _keys, None, ("exit", 0)))


def run_case(folder, args, program, keys, sig):
    """The end of zuv (or None when it hung), whether the modes are back,
    and its output."""
    with open(os.path.join(folder, "t.zuv"), "w") as f:
        f.write(program)
    master, slave = pty.openpty()
    before = termios.tcgetattr(slave)
    pid = os.fork()
    if pid == 0:
        os.setsid()
        fcntl.ioctl(slave, termios.TIOCSCTTY, 0)
        for fd in (0, 1, 2):
            os.dup2(slave, fd)
        os.close(master)
        os.chdir(folder)
        env = {"PATH": os.environ.get("PATH", ""), "TERM": "xterm-256color", "HOME": folder,
               "LANG": "C.UTF-8"}
        os.execve(ZUV, [ZUV] + args + ["t.zuv"], env)
    out = b""

    def pump(seconds):
        nonlocal out
        end = time.time() + seconds
        while time.time() < end:
            ready, _, _ = select.select([master], [], [], 0.05)
            if ready:
                try:
                    out += os.read(master, 65536)
                except OSError:
                    return

    end = time.time() + 20
    while b"READY" not in out and time.time() < end:
        pump(0.1)
    pump(0.5)
    if keys:
        os.write(master, keys)
    if sig is not None:
        os.kill(pid, sig)
    status = None
    end = time.time() + 20
    while time.time() < end:
        pump(0.05)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done:
            status = code
            break
    after = termios.tcgetattr(slave)
    if status is None:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
    os.close(master)
    os.close(slave)
    if status is None:
        ended = None
    elif os.WIFSIGNALED(status):
        ended = ("signal", os.WTERMSIG(status))
    else:
        ended = ("exit", os.WEXITSTATUS(status))
    return ended, before == after, out


def main():
    global ZUV
    if len(sys.argv) != 2:
        sys.exit("usage: %s ZUV" % sys.argv[0])
    ZUV = os.path.abspath(sys.argv[1])
    failed = 0
    for name, args, program, keys, sig, expected in CASES:
        with tempfile.TemporaryDirectory() as folder:
            ended, same, out = run_case(folder, args, program, keys, sig)
        if ended != (expected[0], int(expected[1])) or not same:
            failed += 1
            print("FAIL %s: ended %s (expected %s), modes %s\n  %r"
                  % (name, ended, expected, "as before" if same else "changed", out[-300:]))
    print("%d cases, %d failed" % (len(CASES), failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
