// The signals that end the process by default and can be caught, for the
// parts of the program that change the terminal and must give it back
// before such a signal takes its course (the line editor's raw mode, the
// terminal UI's modes).
//
// Left out: the faults (SIGSEGV, SIGBUS, SIGFPE, SIGILL), which the runtime
// turns into its errors, whose end runs the exit hooks; SIGPIPE, which the
// runtime ignores; SIGKILL and SIGSTOP, which no handler sees. The
// real-time signals come after the named ones.
#pragma once

#include <csignal>

namespace zuv::platform {

inline constexpr int ENDING_SIGNALS[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGABRT, SIGUSR1,
                                         SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                         SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename F> void for_each_ending_signal(F f) {
    for (int sig : ENDING_SIGNALS) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// The mask a handler that gives the terminal back runs under: a second
// signal that would end or stop the process waits until the first one's
// handler is done, rather than running in the middle of it, finding the
// terminal marked as given back already and ending the process with the
// modes still the program's.
inline void mask_while_restoring(sigset_t* set) {
    sigemptyset(set);
    for_each_ending_signal([&](int sig) { sigaddset(set, sig); });
    sigaddset(set, SIGTSTP);
}

// Whether the action found for a signal is the default one, which a
// handler of ours may stand in for; one the program set (ignored, or a
// handler of its own) is left alone.
inline bool default_action_q(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// Puts handler in place of the signal's action when that is the default
// one (its old action into *old); answers whether it did.
inline bool take_if_default(int sig, void (*handler)(int), struct sigaction* old) {
    sigaction(sig, nullptr, old);
    if (!default_action_q(*old)) return false;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    sigaction(sig, &sa, nullptr);
    return true;
}

// From SIGTSTP's handler: stops the process as the signal's default
// would, and puts the handler back once continued.
inline void stop_by_default() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine {};
    sigaction(SIGTSTP, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(SIGTSTP);
    sigaction(SIGTSTP, &mine, nullptr);
}

}  // namespace zuv::platform
