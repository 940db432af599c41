// The terminal lent to a child we wait for (see child_terminal.h).
#include "io/child_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "runtime/platform/ending_signals.h"

namespace zuv::call::child_terminal {
namespace {

struct termios lent_modes;
volatile sig_atomic_t noted = 0;
struct sigaction old_actions[NSIG];
volatile sig_atomic_t installed[NSIG];

// Only from the terminal's foreground: a process in the background that
// sets modes is stopped by SIGTTOU.
void give_back() {
    if (!noted) return;
    int saved_errno = errno;
    if (tcgetpgrp(STDIN_FILENO) == getpgrp()) tcsetattr(STDIN_FILENO, TCSANOW, &lent_modes);
    errno = saved_errno;
}

void on_ending_signal(int sig) {
    give_back();
    noted = 0;
    if (sig > 0 && sig < NSIG && installed[sig]) {
        installed[sig] = 0;
        sigaction(sig, &old_actions[sig], nullptr);
    }
    // Delivered again once this handler returns, to the action it had before.
    raise(sig);
}

}  // namespace

void lend() {
    noted = 0;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &lent_modes) != 0) return;
    noted = 1;
    struct sigaction sa {};
    sa.sa_handler = on_ending_signal;
    platform::mask_while_restoring(&sa.sa_mask);
    platform::for_each_ending_signal([&](int sig) {
        sigaction(sig, nullptr, &old_actions[sig]);
        if (!platform::default_action_q(old_actions[sig])) return;
        installed[sig] = 1;
        sigaction(sig, &sa, nullptr);
    });
}

void take_back(int32_t status) {
    platform::for_each_ending_signal([](int sig) {
        if (!installed[sig]) return;
        installed[sig] = 0;
        sigaction(sig, &old_actions[sig], nullptr);
    });
    if (status > 128) give_back();
    noted = 0;
}

}  // namespace zuv::call::child_terminal
