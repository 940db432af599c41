// The terminal as a child we wait for found it, given back as a job-control
// shell gives it back: when the child ends by a signal, and when a signal
// ends this process while the child holds the terminal. A child ended that
// way (or left behind) never ran its own clean-up, and the modes it set
// (raw, no echo) would outlive it. A child that ends normally keeps what it
// set, as `stty` run from a shell does.
#pragma once

#include <cstdint>

namespace zuv::call::child_terminal {

// Notes the terminal's modes and stands in for the ending signals left at
// their default, for as long as the child runs.
void lend();
// The child has ended with this status (128 + the signal number when a
// signal ended it; -1 when it could not be waited for).
void take_back(int32_t status);

}  // namespace zuv::call::child_terminal
