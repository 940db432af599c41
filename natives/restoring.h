// A block run with a second block that gives state back on every way out.
#pragma once

#include <cstdint>

namespace zuv::natives::routines {

// code [block!] restore [block!]: evaluates code, then restore, whether code
// ended, raised an error or left by break, continue, return, exit or throw;
// the way out goes on afterwards. The result is code's.
void run_restoring();

// A return or exit (code) that landed on the innermost frame, taken, goes on
// to the function it was written in: the nearest user's function, past the
// functions a library tool runs user code through (as it passes natives).
// With no user's function before a try/all or the bottom it goes to the
// nearest function below, or, from_innermost (the innermost frame is such
// a function of the library's), stays where it is.
void send_exit_on(uint32_t code, bool from_innermost);

}  // namespace zuv::natives::routines
