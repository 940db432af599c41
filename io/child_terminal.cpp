// The terminal lent to a child we wait for (see child_terminal.h).
#include "io/child_terminal.h"

#include <termios.h>
#include <unistd.h>

namespace zuv::call::child_terminal {
namespace {

struct termios lent_modes;
bool noted = false;

}  // namespace

void lend() { noted = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &lent_modes) == 0; }

void take_back(int32_t status) {
    // Only from the terminal's foreground: a process in the background that
    // sets modes is stopped by SIGTTOU.
    if (noted && status > 128 && tcgetpgrp(STDIN_FILENO) == getpgrp())
        tcsetattr(STDIN_FILENO, TCSANOW, &lent_modes);
    noted = false;
}

}  // namespace zuv::call::child_terminal
