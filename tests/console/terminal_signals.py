#!/usr/bin/env python3
"""The terminal under every signal a user meets, in every state that
changes it.

    terminal_signals.py ZUV CASE

A case is a kind of signal; it runs over a table of states: the line editor
at the prompt (raw mode), an inline window, a fullscreen window, an alert and
the file requester (console mode, mouse reporting, a hidden cursor, the
alternate screen). Each pane runs zuv under a shell with job control that
notes the terminal's modes before and after.

- ending: each signal that ends the process by default; the terminal must
  be given back (stty modes as before, every escape mode off) and the
  process end by that signal (status 128 + its number).
- faults: SIGSEGV, SIGBUS, SIGFPE and SIGILL end the program with its
  runtime error, the terminal given back.
- stops: SIGTSTP, SIGSTOP, SIGTTIN and SIGTTOU, then SIGCONT. While stopped
  by SIGTSTP the shell has its modes; the shell may set its own modes during
  any stop (the test sets them as a shell does), and after SIGCONT the
  program has its own again and answers keys.
- harmless: SIGWINCH, SIGPIPE, SIGURG and SIGCHLD change nothing: the program
  goes on answering keys and later ends with the terminal given back.
- prompts: the ending, stopping and harmless signals over the debugger's
  prompt and the console amid a block that goes on over lines.
- hidden: the same three over ask/hide, which reads a secret.
- busy: ending signals, a stop and SIGCONT, SIGWINCH and a typed Ctrl-C
  amid a long computation at the console, under the tracer and in a
  fullscreen window's actor.
- ending_STATE, nested_STATE: ending and nested over one state of their
  tables, the cases the test suite runs.
- nested, nested_stops: the same over ask, ask/hide, the debugger's prompt
  and an alert that an actor starts while its window's run goes on.
- child_signals: ending signals and a stop while such a child runs.
- console_waits: Ctrl-C, Ctrl-\\ and Ctrl-Z typed, and SIGTERM, while the
  console waits on a program it started (call/wait) or on a timer (wait).
- second_signal: an ending signal with a second one (ending, or a stop)
  right behind it, over the line editor, the windows and the debugger.
- stop_then_end: an ending signal landing inside a stop's change of modes.
- end_amid_leaving: an ending signal landing inside the change of modes of
  a window closing, a line read or the debugger left.
- stop_amid_leaving, nested_stop_amid_leaving: a stop landing inside that
  change, where the program then takes the terminal again for its next read.
- stop_amid_entering, nested_stop_amid_entering: a stop landing inside the
  change of modes that takes the terminal again, or that a window makes to
  lend it to a read or dialog its actor starts.
- child_stop_amid_lending: a stop landing inside the change of modes that
  lends the terminal to a child a window's actor calls.
- halt_in_actor: halt in a window's actor at the console.
- child: a program started by `call` from the console and from a window's
  actor finds the shell's modes (a cooked terminal, no escape modes) and the
  UI has its own again after.
- child_modes: a child that sets modes of its own (raw, no echo) and never
  sets them back, started by call/wait from the console, a script and a
  window's actor: when a signal ends the child, the terminal gets the modes
  the child found, as a job-control shell gives them back; in a window,
  when an ending signal ends the process while the child runs, the UI
  gives back the modes it found at its start.

The terminal's modes are read from outside with `stty -F`, so they can be
checked while the program runs or is stopped.
Exit status 0 passes, 1 fails, 77 skips (no tmux; under CI=true a missing tmux fails).
"""
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from line_editor import Failure, Pane, check, shell_quote  # noqa: E402
import tui_loop  # noqa: E402
from tui_loop import INPUT_WINDOW, FULLSCREEN_WINDOW, PRELUDE, mode_flags  # noqa: E402

ZUV = None

# Every signal whose default ends the process and that a handler can see,
# but the faults (the runtime turns them into its errors) and SIGPIPE (it
# ignores it); the real-time ones at both ends.
ENDING = [signal.SIGHUP, signal.SIGINT, signal.SIGQUIT, signal.SIGTRAP, signal.SIGABRT,
          signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGTERM, signal.SIGSTKFLT,
          signal.SIGXCPU, signal.SIGXFSZ, signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO,
          signal.SIGPWR, signal.SIGSYS, signal.SIGRTMIN, signal.SIGRTMAX]

FAULTS = [signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL]

STOPS = [signal.SIGTSTP, signal.SIGSTOP, signal.SIGTTIN, signal.SIGTTOU]

HARMLESS = [signal.SIGWINCH, signal.SIGPIPE, signal.SIGURG, signal.SIGCHLD]

# Notes each key the program reads, so a test can see that it answers.
KEYS_NOTED = """
win: make face! [type: 'window size: 20x3 pane: reduce [make face! [type: 'base offset: 2x1 size: 8x1 text: "MARK-UI"]]
    actors: object [on-key: func [f e] [note ['key mold e/key] if e/key = #"q" [unview]]]]
"""


class State:
    """A state of the terminal: the script (None: the console), how to see
    that it is reached, and how to end it with a key."""

    def __init__(self, name, script, ready, answers, leave, raw_modes):
        self.name, self.script, self.ready = name, script, ready
        self.answers, self.leave = answers, leave
        # What stty shows while the program has the terminal.
        self.raw_modes = raw_modes


def console_ready(p):
    p.wait(lambda: any(r.rstrip() == ">>" for r in p.rows()), "the prompt")


def console_answers(p, n):
    """Typing a line gives its answer: raw mode is on and the line editor reads."""
    p.text("print %d * 7" % n)
    p.keys("Enter")
    p.wait_text(str(n * 7), timeout=10)
    console_ready(p)


def ask_answers_then(ready):
    def answers(p, n):
        """A line typed is the answer of ask: raw mode is on."""
        p.text("line%d" % n)
        p.keys("Enter")
        tui_loop.wait_log(p, "got line%d" % n)
        ready(p)
    return answers


ask_answers = ask_answers_then(console_ready)


def marker_ready(p):
    tui_loop.marker_row(p)


def window_answers(p, n):
    p.text("abcdefgh"[n % 8])
    tui_loop.wait_log(p, 'key #"%s"' % "abcdefgh"[n % 8])


def alert_ready(p):
    p.wait_text("MARK-UI")
    p.wait_text("OK")


def files_ready(p):
    p.wait_text("Please choose a file:")
    p.wait_text("Cancel")


def closes_with(key, ready):
    """The answer of a dialog that key closes and the script shows again,
    noting each close."""
    def answers(p, n):
        closed = len(tui_loop.log_lines(p)) + 1
        p.keys(key)
        tui_loop.wait_log(p, "closed %d" % closed)
        ready(p)
    return answers


UI_MODES = ("-icanon", "-echo")
# The line editor takes Ctrl-C as a key too.
RAW_MODES = ("-icanon", "-echo", "-isig")

STATES = [
    State("line", None, console_ready, console_answers, ("C-d",), RAW_MODES),
    State("window", PRELUDE + KEYS_NOTED + "view win\n", marker_ready, window_answers, ("q",),
          UI_MODES),
    State("fullscreen", PRELUDE + KEYS_NOTED.replace("size: 20x3 pane", "size: 20x3 flags: [fullscreen] pane")
          + "view win\n", marker_ready, window_answers, ("q",), UI_MODES),
    # The line editor of ask with a view/no-wait window shown before.
    State("ask", PRELUDE + 'view/no-wait [text "MARK-UI"]\n'
          'until [l: ask ">>" note ["got" l] exists? %stop.txt]\n',
          console_ready, ask_answers, ("Enter",), RAW_MODES),
    # Shown again each time it closes, until the test ends it.
    State("alert", PRELUDE + 'n: 0 until [alert "MARK-UI" n: n + 1 note ["closed" n] exists? %stop.txt]\n',
          alert_ready, closes_with("Enter", alert_ready), ("Enter",), UI_MODES),
    State("request_file", PRELUDE + 'n: 0 until [request-file n: n + 1 note ["closed" n] exists? %stop.txt]\n',
          files_ready, closes_with("Escape", files_ready), ("Escape",), UI_MODES),
]


def debugger_ready(p):
    p.wait(lambda: any(r.rstrip() == "debug>" for r in p.rows()), "the debugger's prompt")


def debugger_after_window(p):
    p.wait(lambda: any(r.rstrip().endswith("debug>") for r in p.rows()), "the debugger's prompt")


def debugger_answers(p, n):
    """A word typed after a colon shows its value: the debugger reads keys."""
    p.text(":w%d" % n)
    p.keys("Enter")
    p.wait_text("seen-%d" % n)


def open_block_ready(p):
    """The console holds a line that opens a block, and asks for the next."""
    console_ready(p)
    p.text("[1")
    p.keys("Enter")
    p.wait(lambda: any(r.rstrip() == "[" for r in p.rows()), "the prompt of an open block")


def open_block_answers(p, n):
    p.text("]")
    p.keys("Enter")
    p.wait_text("== [1]")
    console_answers(p, n)


PROMPT_STATES = [
    # Shown again each time it goes on, until the test ends it.
    State("debugger", 'Zuv []\nw1: "seen-1" w2: "seen-2" w4: "seen-4"\n'
          'until [debug [x: 1] exists? %stop.txt]\n', debugger_ready, debugger_answers,
          ("c", "Enter"), RAW_MODES),
    State("open_block", None, open_block_ready, open_block_answers, ("C-d",), RAW_MODES),
]

# Runs a program as a job-control shell runs a foreground job (a process
# group of its own, the terminal's foreground), and waits for it through
# its stops: the test plays the shell, and a stop signal stops the job (in
# a process group with no parent outside it, the system would drop it).
FOREGROUND = """
import os, signal, sys
signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    # Whatever started the pane may have left some ignored.
    for sig in (signal.SIGTTOU, signal.SIGTTIN, signal.SIGTSTP, signal.SIGXFSZ, signal.SIGPIPE):
        signal.signal(sig, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
try:
    os.setpgid(pid, pid)
except OSError:
    pass
_, status = os.waitpid(pid, 0)
os.tcsetpgrp(0, os.getpgrp())
sys.exit(128 + os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status))
"""


class Run:
    """zuv in a state, in a pane of its own."""

    def __init__(self, state, launch="job", preload=None):
        """launch: "job" runs zuv under sh's job control, "foreground" under
        FOREGROUND, "orphan" in the process group of the pane's shell,
        which has no parent outside it. preload: a library zuv starts with."""
        self.state = state
        self.pane = Pane("sleep 600")
        p = self.pane
        if state.script is not None:
            with open(os.path.join(p.dir, "t.zuv"), "w") as f:
                f.write(state.script)
        program = shell_quote(ZUV)
        if preload is not None:
            # The sanitizers' runtime wants to come first; the library only
            # wraps one call of the C library's.
            asan = os.environ.get("ASAN_OPTIONS", "")
            program = "env LD_PRELOAD=%s ASAN_OPTIONS=%s %s" % (
                shell_quote(preload), shell_quote(asan + (":" if asan else "") +
                                                   "verify_asan_link_order=0"), program)
        run_zuv = ("echo $$ > pid.txt; TERM=xterm-256color HOME=\"$PWD\" XDG_CACHE_HOME=\"$PWD/cache\" "
                   "exec %s%s" % (program, "" if state.script is None else " t.zuv"))
        if launch == "job":
            start = "set -m; sh -c %s" % shell_quote(run_zuv)
        elif launch == "orphan":
            start = "sh -c %s" % shell_quote(run_zuv)
        else:
            with open(os.path.join(p.dir, "foreground.py"), "w") as f:
                f.write(FOREGROUND)
            start = "%s foreground.py /bin/sh -c %s" % (shell_quote(sys.executable), shell_quote(run_zuv))
        command = ("trap : INT; ulimit -c 0; cd %s; stty -g > before.txt; unset COLORTERM; "
                   "%s; echo \"exit=$?\"; stty -g > after.txt; exec sleep 600"
                   % (shell_quote(p.dir), start))
        p.tmux("respawn-pane", "-k", "-t", "t", "sh", "-c", command)
        p.wait(lambda: p.file("pid.txt"), "the pid")
        self.pid = int(p.file("pid.txt"))
        self.tty = p.tmux("display-message", "-p", "-t", "t", "#{pane_tty}").strip()
        try:
            state.ready(p)
        except BaseException:
            # No caller holds the run yet to close it: zuv and the pane's
            # server would outlive the test.
            self.close()
            raise

    def stty(self):
        return subprocess.run(["stty", "-F", self.tty, "-a"], stdout=subprocess.PIPE,
                              check=True).stdout.decode().split()

    def shell_modes(self):
        """The terminal as a shell leaves it for itself."""
        subprocess.run(["stty", "-F", self.tty, "sane"], check=True)

    def process_state(self):
        """The kernel's letter for the process (T: stopped), None once gone."""
        try:
            with open("/proc/%d/stat" % self.pid) as f:
                return f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            return None

    def expect_program_modes(self, what, timeout=30.0):
        # Waited for, not read once: a dialog shown again in a loop leaves its
        # last frame on the screen, so the test can see it "ready" while the
        # next one has not set its modes yet. Modes a signal took from the line
        # editor or a window stay lost, so the wait still catches them.
        end = time.time() + timeout
        while True:
            modes = self.stty()
            missing = [m for m in self.state.raw_modes if m not in modes]
            if not missing or time.time() >= end:
                break
            time.sleep(0.05)
        check(not missing, "%s: the program's modes are not on (%s missing)" % (what, missing))

    def end(self):
        with open(os.path.join(self.pane.dir, "stop.txt"), "w"):
            pass
        self.pane.keys(*self.state.leave)
        tui_loop.expect_restored(self.pane, 0)

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except OSError:
            pass
        # A child that waits for "go" outlives the program it was called
        # from (it is in a group of its own) after a case that failed or
        # ended by a signal: the file lets it go, and its loop is bounded
        # for when the folder is gone before it looks.
        try:
            with open(os.path.join(self.pane.dir, "go"), "w"):
                pass
        except OSError:
            pass
        self.pane.close()


def over_signals(signals, each, launch="job", states=None):
    for state in STATES if states is None else states:
        for sig in signals:
            run = Run(state, launch)
            try:
                each(state, run, sig)
            except Failure as f:
                raise Failure("%s, %s: %s" % (state.name, signal.Signals(sig).name
                                              if sig in signal.Signals._value2member_map_ else sig, f))
            finally:
                run.close()


# --- the cases -----------------------------------------------------------------------------

def case_ending(states=None):
    def each(state, run, sig):
        os.kill(run.pid, sig)
        tui_loop.expect_restored(run.pane, 128 + sig)
    over_signals(ENDING, each, states=states)


def case_faults():
    """A fault is the runtime's error, whose end gives the terminal back."""
    def each(state, run, sig):
        os.kill(run.pid, sig)
        run.pane.wait_text("Runtime Error")
        run.pane.wait_text("exit=")
        row = next(r for r in run.pane.rows() if "exit=" in r)
        status = int(row.split("exit=")[1].split()[0])
        check(status not in (0, 128 + sig), "exit status %d" % status)
        tui_loop.expect_restored(run.pane, status)
    over_signals(FAULTS, each)


def case_stops(states=None):
    def each(state, run, sig):
        os.kill(run.pid, sig)
        run.pane.wait(lambda: run.process_state() == "T", "the process stopped")
        if sig == signal.SIGTSTP:
            # Stopped with the shell's terminal: modes, screen, mouse, cursor.
            run.pane.wait(lambda: run.pane.file("before.txt").strip() ==
                          subprocess.run(["stty", "-F", run.tty, "-g"], stdout=subprocess.PIPE)
                          .stdout.decode().strip(), "the shell's modes while stopped")
            flags = mode_flags(run.pane)
            check(flags == "0000001", "escape modes left on while stopped (flags %s)" % flags)
        run.shell_modes()
        os.kill(run.pid, signal.SIGCONT)
        run.pane.wait(lambda: run.process_state() not in ("T", None), "the process going on")
        # Before any key: a read that ends and starts again would set its
        # modes anew and hide modes the continue itself got wrong.
        run.expect_program_modes("on SIGCONT")
        state.answers(run.pane, 1)
        run.expect_program_modes("after SIGCONT")
        run.end()
    over_signals(STOPS, each, launch="foreground", states=states)

    # Where the system drops SIGTSTP the program does not stop, and goes on
    # with its own modes.
    def dropped(state, run, sig):
        os.kill(run.pid, sig)
        state.answers(run.pane, 4)
        check(run.process_state() != "T", "stopped")
        run.expect_program_modes("after a dropped stop")
        run.end()
    over_signals([signal.SIGTSTP], dropped, launch="orphan", states=states)


def case_harmless(states=None):
    def each(state, run, sig):
        os.kill(run.pid, sig)
        state.answers(run.pane, 2)
        run.expect_program_modes("after the signal")
        run.end()
    over_signals(HARMLESS, each, states=states)


def case_prompts():
    """The ending, stopping and harmless signals over the line editor's
    other prompts: the debugger's and the console's own amid input that
    goes on over lines."""
    case_ending(PROMPT_STATES)
    case_stops(PROMPT_STATES)
    case_harmless(PROMPT_STATES)


# The line editor reading a secret: echo off as well as raw.
HIDDEN_STATES = [
    State("ask_hide", PRELUDE + 'until [l: ask/hide ">>" note ["got" l] exists? %stop.txt]\n',
          console_ready, ask_answers, ("Enter",), RAW_MODES),
]


def case_hidden():
    """The ending, stopping and harmless signals while ask/hide reads."""
    case_ending(HIDDEN_STATES)
    case_stops(HIDDEN_STATES)
    case_harmless(HIDDEN_STATES)


# A read or a dialog that an actor starts while its window's run goes on:
# the terminal is the line editor's or the inner dialog's, under the
# window's. Each starts on a key (the ready step types it) and comes back
# until the test ends it; then the actor closes the window.
def window_running(start, key, fullscreen=False):
    flags = "flags: [fullscreen] " if fullscreen else ""
    return (PRELUDE + 'w1: "seen-1" w2: "seen-2" w4: "seen-4"\n'
            "win: make face! [type: 'window size: 20x3 %spane: reduce [make face! "
            "[type: 'base offset: 2x1 size: 8x1 text: \"MARK-UI\"]]\n"
            "    actors: object [on-key: func [f e] [if e/key = #\"%s\" [%s unview]]]]\n"
            "view win\n" % (flags, key, start))


def started_by(key, ready):
    def start(p):
        marker_ready(p)
        p.text(key)
        ready(p)
    return start


def prompt_after_window(p):
    """The prompt, wherever the window's area left the cursor."""
    p.wait(lambda: any(r.rstrip().endswith(">>") for r in p.rows()), "the prompt")


ask_in_window_answers = ask_answers_then(prompt_after_window)


def inner_ready(p):
    p.wait_text("MARK-TWO")
    p.wait_text("OK")


NESTED_STATES = [
    State("ask_in_window", window_running(
        'until [l: ask ">>" note ["got" l] exists? %stop.txt]', "a"),
        started_by("a", prompt_after_window), ask_in_window_answers, ("Enter",), RAW_MODES),
    State("ask_in_fullscreen", window_running(
        'until [l: ask/hide ">>" note ["got" l] exists? %stop.txt]', "a", fullscreen=True),
        started_by("a", prompt_after_window), ask_in_window_answers, ("Enter",), RAW_MODES),
    State("debugger_in_window", window_running(
        "until [debug [x: 1] exists? %stop.txt]", "d"),
        started_by("d", debugger_after_window), debugger_answers, ("c", "Enter"), RAW_MODES),
    State("alert_in_window", window_running(
        'n: 0 until [alert "MARK-TWO" n: n + 1 note ["closed" n] exists? %stop.txt]', "l"),
        started_by("l", inner_ready), closes_with("Enter", inner_ready), ("Enter",), UI_MODES),
]


def case_nested(states=NESTED_STATES):
    """The ending signals over a read or a dialog started from a window's
    actor; while the line editor reads, the window's escape modes are off
    (the shell's screen and cursor, no mouse reports typed into the line)."""
    case_ending(states)
    for state in states:
        if state.raw_modes != RAW_MODES:
            continue
        run = Run(state)
        try:
            flags = mode_flags(run.pane)
            check(flags == "0000001", "%s: the window's escape modes on during the read (flags %s)"
                  % (state.name, flags))
            state.answers(run.pane, 1)
            run.end()
        except Failure as f:
            raise Failure("%s: %s" % (state.name, f))
        finally:
            run.close()


# A long computation: the console's own (the line typed, then the work
# under way, and the tracer writing each step) and a fullscreen window's
# actor. While it runs nothing reads the terminal; the ready step waits a
# little into the work.
def working(line):
    def ready(p):
        console_ready(p)
        p.text(line)
        p.keys("Enter")
        time.sleep(0.5)
    return ready


BUSY_STATES = [
    State("computing", None, working("forever [x: 1]"), None, ("C-c",), ()),
    State("tracing", None, working("trace [forever [x: 1]]"), None, ("C-c",), ()),
    State("computing_in_fullscreen", window_running("forever [x: 1]", "b", fullscreen=True),
          started_by("b", lambda p: time.sleep(0.5)), None, ("C-c",), ()),
]


# Ctrl-C amid the console's work ends the process (130); amid an actor's it
# ends the window's run, and the script, with nothing after, ends with 0.
CTRL_C_STATUS = {"computing": 130, "tracing": 130, "computing_in_fullscreen": 0}


def expect_restored_joined(pane, status):
    """tui_loop.expect_restored, where the status may follow output cut
    off mid-line and wrap: the pane's rows joined as written."""
    pane.wait(lambda: "exit=%d" % status in pane.tmux("capture-pane", "-p", "-J", "-t", "t"),
              "exit=%d" % status, timeout=15)
    pane.wait(lambda: pane.file("after.txt"), "stty after the exit")
    before, after = pane.file("before.txt"), pane.file("after.txt")
    check(before == after, "terminal modes not restored:\nbefore: %s\nafter: %s" % (before, after))
    flags = mode_flags(pane)
    check(flags == "0000001", "mouse, screen or cursor modes left on (flags %s)" % flags)


def case_busy():
    """Signals amid a long computation, by state and signal: the ending ones
    end the process with the terminal given back; a stop and SIGCONT, or a
    harmless signal, leave the work going on (the process is not stopped,
    the terminal the shell's while stopped), and a Ctrl-C typed then ends
    it as one typed amid the work does, the terminal given back."""
    table = [(state, sig) for state in BUSY_STATES
             for sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT,
                         signal.SIGTSTP, signal.SIGWINCH, None)]
    for state, sig in table:
        run = Run(state, "foreground")
        try:
            if sig in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
                os.kill(run.pid, sig)
                expect_restored_joined(run.pane, 128 + sig)
                continue
            if sig == signal.SIGTSTP:
                os.kill(run.pid, sig)
                run.pane.wait(lambda: run.process_state() == "T", "the process stopped")
                run.pane.wait(lambda: run.pane.file("before.txt").strip() ==
                              subprocess.run(["stty", "-F", run.tty, "-g"], stdout=subprocess.PIPE)
                              .stdout.decode().strip(), "the shell's modes while stopped")
                flags = mode_flags(run.pane)
                check(flags == "0000001", "escape modes left on while stopped (flags %s)" % flags)
                os.kill(run.pid, signal.SIGCONT)
            elif sig is not None:
                os.kill(run.pid, sig)
            time.sleep(0.3)
            check(run.process_state() not in ("T", None), "the work does not go on")
            run.pane.keys(*state.leave)
            expect_restored_joined(run.pane, CTRL_C_STATUS[state.name])
        except Failure as f:
            raise Failure("%s, %s: %s" % (state.name, signal.Signals(sig).name if sig else "Ctrl-C", f))
        finally:
            run.close()


# The ending signals start a program for each signal in each state, over a
# hundred for a whole table: under the sanitizers on a loaded machine that
# outlasts one test's limit, so each state is a case of its own
# (ending_line, nested_alert_in_window, ...), which ctest also runs side by side.
def one_state_case(case, state):
    return lambda: case([state])


for _state in STATES:
    globals()["case_ending_" + _state.name] = one_state_case(case_ending, _state)
for _state in NESTED_STATES:
    globals()["case_nested_" + _state.name] = one_state_case(case_nested, _state)


def case_nested_stops():
    """Stops and the harmless signals over the same reads and dialogs."""
    case_stops(NESTED_STATES)
    case_harmless(NESTED_STATES)


def case_child():
    """A child that shares the terminal finds the shell's modes; the
    program has its own again once the child ends."""
    script = PRELUDE + """
win: make face! [type: 'window size: 20x3 pane: reduce [make face! [type: 'base offset: 2x1 size: 8x1 text: "MARK-UI"]]
    actors: object [on-key: func [f e] [
        note ['key mold e/key]
        if e/key = #"c" [call/wait "stty -a > child.txt; n=0; while [ ! -f go ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n+1)); done" note ["called"]]
        if e/key = #"q" [unview]
    ]]]
view win
"""
    for name, source, leave in (("window", script, ("q",)),
                                ("fullscreen", script.replace("size: 20x3 pane", "size: 20x3 flags: [fullscreen] pane"), ("q",))):
        state = State(name, source, marker_ready, window_answers, leave, UI_MODES)
        run = Run(state)
        try:
            run.pane.text("c")
            run.pane.wait(lambda: run.pane.file("child.txt"), "the child's modes")
            flags = mode_flags(run.pane)
            with open(os.path.join(run.pane.dir, "go"), "w"):
                pass
            check(flags == "0000001", "%s: escape modes on while the child runs (flags %s)" % (name, flags))
            tui_loop.wait_log(run.pane, "called")
            modes = run.pane.file("child.txt").split()
            check("icanon" in modes and "echo" in modes,
                  "%s: the child found the UI's modes: %s" % (name, " ".join(modes)))
            state.answers(run.pane, 3)
            run.expect_program_modes("after the child")
            run.end()
        except Failure as f:
            raise Failure("%s: %s" % (name, f))
        finally:
            run.close()


CHILD_WAITS = PRELUDE + """
win: make face! [type: 'window size: 20x3 pane: reduce [make face! [type: 'base offset: 2x1 size: 8x1 text: "MARK-UI"]]
    actors: object [on-key: func [f e] [
        note ['key mold e/key]
        if e/key = #"c" [call/wait "stty -a > child.txt; n=0; while [ ! -f go ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n+1)); done" note ["called"]]
        if e/key = #"q" [unview]
    ]]]
view win
"""


def child_states():
    return [State(name, source, marker_ready, window_answers, ("q",), UI_MODES) for name, source in
            (("window", CHILD_WAITS),
             ("fullscreen", CHILD_WAITS.replace("size: 20x3 pane", "size: 20x3 flags: [fullscreen] pane")))]


def with_child(state, launch, body):
    run = Run(state, launch)
    try:
        run.pane.text("c")
        run.pane.wait(lambda: run.pane.file("child.txt"), "the child's start")
        body(run)
    except Failure as f:
        raise Failure("%s: %s" % (state.name, f))
    finally:
        with open(os.path.join(run.pane.dir, "go"), "w"):
            pass
        run.close()


def case_child_signals():
    """Signals while a program the window's actor waits for shares the
    terminal: an ending one ends the process with the terminal given back
    (the shell's modes on a terminal that echoes must not make the end wait
    for a key); after a stop and SIGCONT the child still has the shell's
    modes, and the UI its own once the child ends."""
    for state in child_states():
        for sig in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
            def ending(run):
                os.kill(run.pid, sig)
                tui_loop.expect_restored(run.pane, 128 + sig)
            with_child(state, "job", ending)

        def stopped(run):
            os.killpg(run.pid, signal.SIGTSTP)
            run.pane.wait(lambda: run.process_state() == "T", "the process stopped")
            run.shell_modes()
            os.killpg(run.pid, signal.SIGCONT)
            run.pane.wait(lambda: run.process_state() not in ("T", None), "the process going on")
            time.sleep(0.5)
            modes = run.stty()
            check("icanon" in modes and "echo" in modes,
                  "the child has the UI's modes after SIGCONT: %s" % " ".join(modes))
            flags = mode_flags(run.pane)
            check(flags == "0000001", "escape modes on while the child runs (flags %s)" % flags)
            with open(os.path.join(run.pane.dir, "go"), "w"):
                pass
            tui_loop.wait_log(run.pane, "called")
            state.answers(run.pane, 5)
            run.expect_program_modes("after the child")
            run.end()
        with_child(state, "foreground", stopped)


# The console waiting: on a program it started in the foreground, and on a
# timer. The terminal is the shell's while they wait (the line editor gave
# it back to run the line); keys typed there reach the whole job as signals.
WAITING_STATES = [
    State("call_wait", None, working("call/wait {sleep 3}"), None, ("C-c",), RAW_MODES),
    State("wait", None, working("wait 3"), None, ("C-c",), RAW_MODES),
]


def case_console_waits():
    """Keys typed while the console waits, by state: Ctrl-C and Ctrl-\\ end
    the process with the terminal given back; Ctrl-Z stops the job (the
    shell's modes while stopped) and after SIGCONT the wait ends and the
    console reads lines in raw mode again; SIGTERM ends it as at the prompt."""
    for state in WAITING_STATES:
        for what in ("C-c", "C-\\", "C-z", "SIGTERM"):
            run = Run(state, "foreground")
            try:
                if what == "SIGTERM":
                    os.kill(run.pid, signal.SIGTERM)
                    expect_restored_joined(run.pane, 128 + signal.SIGTERM)
                elif what != "C-z":
                    run.pane.keys(what)
                    expect_restored_joined(run.pane, 130 if what == "C-c" else 128 + signal.SIGQUIT)
                else:
                    run.pane.keys(what)
                    run.pane.wait(lambda: run.process_state() == "T", "the process stopped")
                    stopped_with_shell_modes(run)
                    os.killpg(run.pid, signal.SIGCONT)
                    run.pane.wait(lambda: any("== " in r for r in run.pane.rows()),
                                  "the wait's end", timeout=15)
                    console_ready(run.pane)
                    run.expect_program_modes("after the wait")
                    console_answers(run.pane, 4)
                    run.pane.keys("C-d")
                    tui_loop.expect_restored(run.pane, 0)
            except Failure as f:
                raise Failure("%s, %s: %s" % (state.name, what, f))
            finally:
                run.close()


# Where the child is started from: the state's script (None: the console),
# how to see it is ready, and the keys that start the child (CHILD stands
# for its command).
CHILD_MODES_FROM = [
    ("console", None, console_ready, "call/wait {CHILD}"),
    ("script", PRELUDE + 'note ["ready"] call/wait {CHILD} note ["called"] ask ">>"\n',
     lambda p: tui_loop.wait_log(p, "ready"), None),
    ("window", PRELUDE + """
win: make face! [type: 'window size: 20x3 pane: reduce [make face! [type: 'base offset: 2x1 size: 8x1 text: "MARK-UI"]]
    actors: object [on-key: func [f e] [if e/key = #"c" [call/wait {CHILD} note ["called"]] if e/key = #"q" [unview]]]]
view win
""", marker_ready, "c"),
]

# The child sets its own modes, notes it has, and waits for the test.
CHILD_SETS_MODES = "stty raw -echo -opost; touch moded; n=0; while [ ! -f go ] && [ $n -lt 2400 ]; do sleep 0.05; n=$((n+1)); done"


def case_child_modes():
    """A child that leaves its own modes behind: by where it starts, an
    ending signal to the process while the child runs, or the child itself
    ended by a signal (then the program goes on with its own modes and
    ends with the terminal as it began)."""
    for where, script, ready, start in CHILD_MODES_FROM:
        # An ending signal while the child runs: only the window's UI,
        # which holds the modes it found, gives them back.
        for end in ("SIGTERM", "SIGINT", "SIGHUP", "child killed") if where == "window" else ("child killed",):
            child = CHILD_SETS_MODES + ("; kill -KILL $$" if end == "child killed" else "")
            source = None if script is None else script.replace("CHILD", child)
            run = Run(State(where, source, ready, None, ("C-d",), RAW_MODES), "foreground")
            try:
                if where == "console":
                    run.pane.text(start.replace("CHILD", child))
                    run.pane.keys("Enter")
                elif where == "window":
                    run.pane.text(start)
                run.pane.wait(lambda: run.pane.file("moded") is not None, "the child's modes")
                if end == "child killed":
                    with open(os.path.join(run.pane.dir, "go"), "w"):
                        pass
                    if where == "console":
                        run.pane.wait(lambda: any("== 137" in r for r in run.pane.rows()),
                                      "the call's end")
                        console_answers(run.pane, 6)
                        run.pane.keys("C-d")
                    else:
                        tui_loop.wait_log(run.pane, "called")
                        run.pane.keys("q" if where == "window" else "Enter")
                    tui_loop.expect_restored(run.pane, 0)
                else:
                    sig = getattr(signal, end)
                    os.kill(run.pid, sig)
                    tui_loop.expect_restored(run.pane, 128 + sig)
            except Failure as f:
                raise Failure("%s, %s: %s" % (where, end, f))
            finally:
                run.close()


def stopped_with_shell_modes(run):
    run.pane.wait(lambda: run.pane.file("before.txt").strip() ==
                  subprocess.run(["stty", "-F", run.tty, "-g"], stdout=subprocess.PIPE)
                  .stdout.decode().strip(), "the shell's modes while stopped")
    flags = mode_flags(run.pane)
    check(flags == "0000001", "escape modes left on while stopped (flags %s)" % flags)


def continue_if_stopped(run):
    """Waits for the process to stop or end (a loaded machine takes more
    than a moment); if it stopped, checks it did so with the shell's modes
    and continues it."""
    deadline = time.monotonic() + 15
    while run.process_state() not in ("T", "Z", None) and time.monotonic() < deadline:
        time.sleep(0.05)
    if run.process_state() == "T":
        stopped_with_shell_modes(run)
        os.kill(run.pid, signal.SIGCONT)


def case_second_signal():
    """A second signal while the first is being handled: an ending signal
    and a stop sent together stop the process with the shell's modes, and
    after SIGCONT it ends by the first, the terminal given back; two ending
    signals together end it by one of them, the terminal given back."""
    pairs = [(signal.SIGTERM, signal.SIGTSTP), (signal.SIGHUP, signal.SIGTSTP),
             (signal.SIGTERM, signal.SIGINT), (signal.SIGHUP, signal.SIGTERM)]
    # The fullscreen window writes the most while it gives the terminal
    # back, the widest gap for the second signal: it runs four times.
    for state in STATES[:3] + PROMPT_STATES[:1] + [STATES[2]] * 3:
        for first, second in pairs:
            run = Run(state, "foreground")
            try:
                os.kill(run.pid, first)
                try:
                    os.kill(run.pid, second)
                except ProcessLookupError:
                    pass  # the first ended it and it is gone: no second to race
                if second == signal.SIGTSTP:
                    # The first may end it before the stop arrives.
                    continue_if_stopped(run)
                    expect_restored_joined(run.pane, 128 + first)
                else:
                    run.pane.wait(lambda: any(("exit=%d" % (128 + s)) in run.pane.tmux(
                        "capture-pane", "-p", "-J", "-t", "t") for s in (first, second)),
                        "the end by either signal", timeout=15)
                    status = 128 + (first if "exit=%d" % (128 + first) in run.pane.tmux(
                        "capture-pane", "-p", "-J", "-t", "t") else second)
                    expect_restored_joined(run.pane, status)
            except Failure as f:
                raise Failure("%s, %s then %s: %s" % (state.name, signal.Signals(first).name,
                                                      signal.Signals(second).name, f))
            finally:
                run.close()


@contextlib.contextmanager
def slowed_modes():
    """tests/console/slow_modes.c built into a library in a folder of its
    own, the folder gone after."""
    compiler = shutil.which("cc") or shutil.which("gcc")
    if compiler is None:
        raise Failure("no C compiler to build slow_modes.c")
    folder = tempfile.mkdtemp(prefix="zuv-slow-modes-")
    try:
        library = os.path.join(folder, "slow_modes.so")
        subprocess.run([compiler, "-shared", "-fPIC", "-o", library,
                        os.path.join(os.path.dirname(os.path.abspath(__file__)), "slow_modes.c"),
                        "-ldl"], check=True)
        yield library
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def case_stop_then_end():
    """An ending signal that comes while a stop is giving the terminal back
    (every change of modes slowed, so that it lands inside one): the stop
    goes through with the shell's modes, and after SIGCONT the process ends
    by the ending signal with the terminal given back. Before, the ending
    signal's handler found the terminal marked as given back while the
    change was still under way and ended the process on the program's modes."""
    with slowed_modes() as library:
        for state in [STATES[0], STATES[1], STATES[2], PROMPT_STATES[0]]:
            for ending in (signal.SIGHUP, signal.SIGTERM):
                run = Run(state, "foreground", preload=library)
                try:
                    os.kill(run.pid, signal.SIGTSTP)
                    time.sleep(0.1)  # inside the stop's change of modes
                    os.kill(run.pid, ending)
                    continue_if_stopped(run)
                    expect_restored_joined(run.pane, 128 + ending)
                except Failure as f:
                    raise Failure("%s, SIGTSTP then %s: %s" % (state.name,
                                                              signal.Signals(ending).name, f))
                finally:
                    run.close()


def case_end_amid_leaving():
    """An ending signal that comes while the program gives the terminal back
    on its own (a window closed, a line read, the debugger left), every
    change of modes slowed: the process ends with the terminal given back,
    by the signal or, if it got there first, by its own exit."""
    with slowed_modes() as library:
        for state in [STATES[0], STATES[1], STATES[2], PROMPT_STATES[0]]:
            run = Run(state, "foreground", preload=library)
            try:
                run.pane.keys(*state.leave)
                time.sleep(0.1)  # inside the change of modes the key began
                os.kill(run.pid, signal.SIGTERM)
                shown = lambda: run.pane.tmux("capture-pane", "-p", "-J", "-t", "t")
                run.pane.wait(lambda: "exit=143" in shown() or "exit=0" in shown(),
                              "the end", timeout=15)
                expect_restored_joined(run.pane, 143 if "exit=143" in shown() else 0)
            except Failure as f:
                raise Failure("%s, leaving then SIGTERM: %s" % (state.name, f))
            finally:
                run.close()


# Keys that make the program give the terminal back and, but for the
# windows (whose key ends the script), take it again: a line run at the
# console or an open block closed, a loop's next ask, alert, requester or
# debugger's stop.
AGAIN_KEYS = {"line": ("1", "Enter"), "open_block": ("]", "Enter"), "debugger": ("c", "Enter"),
              "debugger_in_window": ("c", "Enter")}
# How to see the read or dialog is back where the state's ready step would
# start it anew (for the ones an actor starts, with a key).
BACK_READY = {"ask_in_window": prompt_after_window, "ask_in_fullscreen": prompt_after_window,
              "debugger_in_window": debugger_after_window, "alert_in_window": inner_ready}


def stop_amid_change(states, delay, keys=None):
    """A stop that comes while the program changes the terminal's modes
    after a key, every change of modes slowed so that it lands inside one
    (delay after the key: 0.1 s into the first change, giving the terminal
    back; 0.45 s into the second, taking it again): stopped with the
    shell's modes, and after SIGCONT the program has its own again (or,
    the window closed, has ended) and ends with the terminal as it began.
    keys: by state, the keys that begin the change (AGAIN_KEYS, else the
    state's own leave)."""
    with slowed_modes() as library:
        for state in states:
            run = Run(state, "foreground", preload=library)
            try:
                run.pane.keys(*(keys or AGAIN_KEYS).get(state.name, state.leave))
                time.sleep(delay)  # inside the change of modes the key began
                try:
                    os.kill(run.pid, signal.SIGTSTP)
                except ProcessLookupError:
                    pass  # a window closed and its script ended first
                run.pane.wait(lambda: run.process_state() in ("T", "Z", None), "the stop",
                              timeout=15)
                if run.process_state() == "T":
                    stopped_with_shell_modes(run)
                    os.kill(run.pid, signal.SIGCONT)
                if state.name in ("window", "fullscreen"):
                    expect_restored_joined(run.pane, 0)
                    continue
                run.pane.wait(lambda: run.process_state() not in ("T", None), "the process going on")
                BACK_READY.get(state.name, state.ready)(run.pane)
                run.expect_program_modes("after SIGCONT")
                if state.name in START_KEYS and state.raw_modes == RAW_MODES:
                    # The line editor reads with the shell's screen and cursor.
                    flags = mode_flags(run.pane)
                    check(flags == "0000001", "the window's escape modes on during the read "
                          "(flags %s)" % flags)
                state.answers(run.pane, 2)
                run.end()
            except Failure as f:
                raise Failure("%s, %.2f s after the key, SIGTSTP: %s" % (state.name, delay, f))
            finally:
                run.close()


def case_stop_amid_leaving():
    """Before, the line editor's handler ran on the thread that only waits,
    beside the change under way: it noted the terminal given back once the
    next read had taken it, and the end left it raw."""
    stop_amid_change(STATES + PROMPT_STATES, 0.1)


def case_nested_stop_amid_leaving():
    stop_amid_change(NESTED_STATES, 0.1)


def case_stop_amid_entering():
    stop_amid_change(STATES + PROMPT_STATES, 0.45)


# The keys an actor's read or dialog starts with, for the states that
# begin at the window (the nested states' own ready steps type them).
START_KEYS = {"ask_in_window": ("a",), "ask_in_fullscreen": ("a",), "debugger_in_window": ("d",),
              "alert_in_window": ("l",)}


def case_nested_stop_amid_entering():
    """The window lends the terminal to the read or dialog its actor starts:
    a stop inside the lending (0.1 s) or the read's own change (0.45 s).
    Before, a stop that came while the window gave the terminal back took
    it again on SIGCONT before it was marked lent, and the line editor
    then read with the window's screen, mouse reports and modes."""
    for delay in (0.1, 0.45):
        states = [State(s.name, s.script, marker_ready, s.answers, s.leave, s.raw_modes)
                  for s in NESTED_STATES]
        stop_amid_change(states, delay, START_KEYS)


def case_child_stop_amid_lending():
    """A stop that comes while a window gives the terminal back for a child
    its actor calls (the change slowed, so that the stop lands inside it):
    stopped with the shell's modes, and after SIGCONT the child still finds
    them, the UI's once it ends. Before, the SIGCONT took the terminal back
    for the UI before it was marked lent, and the child ran on the UI's
    modes, screen and mouse reports."""
    with slowed_modes() as library:
        for state in child_states():
            run = Run(state, "foreground", preload=library)
            try:
                run.pane.text("c")
                time.sleep(0.1)  # inside the change of modes of the lending
                os.kill(run.pid, signal.SIGTSTP)
                run.pane.wait(lambda: run.process_state() == "T", "the process stopped")
                stopped_with_shell_modes(run)
                os.kill(run.pid, signal.SIGCONT)
                run.pane.wait(lambda: run.pane.file("child.txt"), "the child's modes", timeout=15)
                flags = mode_flags(run.pane)
                modes = run.pane.file("child.txt").split()
                with open(os.path.join(run.pane.dir, "go"), "w"):
                    pass
                check("icanon" in modes and "echo" in modes,
                      "the child found the UI's modes: %s" % " ".join(modes))
                check(flags == "0000001", "escape modes on while the child runs (flags %s)" % flags)
                tui_loop.wait_log(run.pane, "called")
                state.answers(run.pane, 3)
                run.expect_program_modes("after the child")
                run.end()
            except Failure as f:
                raise Failure("%s: %s" % (state.name, f))
            finally:
                run.close()


def case_halt_in_actor():
    """halt in the actor of a window the console shows: the window's run
    ends, the console reads lines in raw mode with every escape mode off,
    and an ending signal then gives the terminal back."""
    for flags in ("", " flags: [fullscreen]"):
        line = ("view make face! [type: 'window size: 20x3%s pane: reduce [make face! [type: 'base "
                "offset: 2x1 size: 8x1 text: {MARK-UI}]] actors: object [on-key: func [f e] "
                "[if e/key = #\"h\" [halt]]]]" % flags)
        run = Run(State("halt", None, working(line), None, ("C-d",), RAW_MODES), "foreground")
        try:
            run.pane.wait_text("MARK-UI")
            run.pane.text("h")
            run.pane.wait(lambda: mode_flags(run.pane) == "0000001", "escape modes off after the halt")
            run.expect_program_modes("after the halt")
            console_answers(run.pane, 5)
            os.kill(run.pid, signal.SIGTERM)
            expect_restored_joined(run.pane, 128 + signal.SIGTERM)
        except Failure as f:
            raise Failure("halt%s: %s" % (flags, f))
        finally:
            run.close()


def main():
    global ZUV
    ZUV = os.path.abspath(sys.argv[1])
    tui_loop.ZUV = ZUV
    return tui_loop.main(globals())


if __name__ == "__main__":
    sys.exit(main())
