// A block run with a second block that gives state back on every way out.
#pragma once

namespace zuv::natives::routines {

// code [block!] restore [block!]: evaluates code, then restore, whether code
// ended, raised an error or left by break, continue, return, exit or throw;
// the way out goes on afterwards. The result is code's.
void run_restoring();

}  // namespace zuv::natives::routines
