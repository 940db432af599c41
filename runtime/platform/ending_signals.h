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

#include <pthread.h>
#include <termios.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace zuv::platform {

inline constexpr int ENDING_SIGNALS[] = {SIGHUP,    SIGINT,  SIGQUIT, SIGTRAP,   SIGABRT, SIGUSR1,
                                         SIGUSR2,   SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ,
                                         SIGVTALRM, SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

template <typename F> void for_each_ending_signal(F f) {
    for (int sig : ENDING_SIGNALS) f(sig);
    for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) f(sig);
}

// The signals a handler of ours that stops or continues the process holds
// back while it runs: an ending signal that came in the middle of it would
// find the terminal half given back, or half taken again, and end the
// process on modes that are neither the shell's nor the program's.
inline void mask_ending(sigset_t* set) {
    sigemptyset(set);
    for_each_ending_signal([&](int sig) { sigaddset(set, sig); });
}

// The mask a handler that gives the terminal back runs under: a second
// signal that would end, stop or continue the process waits until the
// first one's handler is done, rather than running in the middle of it,
// finding the terminal marked as given back already and ending the process
// with the modes still the program's (or, for SIGCONT, taking the
// program's modes again on the way out).
inline void mask_while_restoring(sigset_t* set) {
    mask_ending(set);
    sigaddset(set, SIGTSTP);
    sigaddset(set, SIGCONT);
}

// Held over every change of the terminal's modes, in handlers and out of
// them: a change is a mark (raw on or off) and a system call that can wait
// for the output to drain, and a handler that runs between the two sees
// the mark of the one and the terminal of the other.
class restoring_signals_held {
public:
    restoring_signals_held() {
        sigset_t set;
        mask_while_restoring(&set);
        pthread_sigmask(SIG_BLOCK, &set, &before_);
    }
    ~restoring_signals_held() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    restoring_signals_held(const restoring_signals_held&) = delete;
    restoring_signals_held& operator=(const restoring_signals_held&) = delete;

private:
    sigset_t before_;
};

// A signal process-wide goes to the first thread that does not hold it,
// most often the one that only waits for the runtime's to end: a handler
// run there would change the modes beside a change under way in the
// runtime's thread, which holds the signals over it in vain. Such a signal
// goes on to owner (the thread whose handlers these are) and answers true;
// it then waits there until the change is done.
inline bool passed_on(pthread_t owner, int sig) {
    if (pthread_equal(pthread_self(), owner)) return false;
    pthread_kill(owner, sig);
    return true;
}

// Sets the terminal's modes once the output written so far has drained,
// however often a signal interrupts the wait (the modes are not set when
// it does).
inline int set_modes(int fd, const struct termios* modes) {
    int result;
    do {
        result = tcsetattr(fd, TCSADRAIN, modes);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Whether the action found for a signal is the default one, which a
// handler of ours may stand in for; one the program set (ignored, or a
// handler of its own) is left alone.
inline bool default_action_q(const struct sigaction& action) {
    return !(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_DFL;
}

// Puts handler in place of the signal's action when that is the default
// one (its old action into *old); answers whether it did. The handler runs
// with the ending signals held (see mask_ending), and with the others of
// extra.
inline bool take_if_default(int sig, void (*handler)(int), struct sigaction* old,
                            std::initializer_list<int> extra = {}) {
    sigaction(sig, nullptr, old);
    if (!default_action_q(*old)) return false;
    struct sigaction sa {};
    sa.sa_handler = handler;
    sa.sa_flags = SA_RESTART;
    mask_ending(&sa.sa_mask);
    for (int other : extra) sigaddset(&sa.sa_mask, other);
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
