// The terminal as a child we wait for found it, given back as a job-control
// shell gives it back when the child ends by a signal: a child ended that
// way never ran its own clean-up, and the modes it set (raw, no echo) would
// outlive it. A child that ends normally keeps what it set, as `stty` run
// from a shell does. (A window's UI, which has the terminal lent to the
// child, gives back the modes it found at its start when a signal ends the
// process meanwhile.)
#pragma once

#include <cstdint>

namespace zuv::call::child_terminal {

// Notes the terminal's modes.
void lend();
// The child has ended with this status (128 + the signal number when a
// signal ended it; -1 when it could not be waited for).
void take_back(int32_t status);

}  // namespace zuv::call::child_terminal
