#!/usr/bin/env python3
"""CPU time of one start of zuv, per mode, as the test suite pays it.

Every test starts a process, so the CPU (user + system) of a start that only
quits is a fixed cost of each one. Each mode runs bench/scripts/quit.zuv
--runs times in turn with the others; the table gives the mean user and
system milliseconds per start (os.times of the children, so the figure
counts what the process and its threads used) and the median wall time.

Modes: release (build/zuv), stress (build/zuv with ZUV_GC_STRESS=97), and
sanitizer (build-asan/zuv with the environment `make test-asan` gives it).
A mode whose binary is missing is skipped. --base-build and
--base-asan-build add the same modes for another tree (a build of the
commit before a change), run in turn with these so that both see the same
load. Pin the run to quiet cores (taskset) for figures worth comparing.

Usage: bench/startup_cpu.py [--runs N] [--build DIR] [--asan-build DIR]
                            [--base-build DIR] [--base-asan-build DIR]
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
QUIT = os.path.join(ROOT, "bench", "scripts", "quit.zuv")
# The Makefile's SANITIZER_ENV with leak checking on, as the sanitizer step runs.
SANITIZER = {
    "ASAN_OPTIONS": "detect_leaks=1:allocator_may_return_null=1:strict_string_checks=1",
    "UBSAN_OPTIONS": "print_stacktrace=1:halt_on_error=1",
}


def one(argv, env):
    before = os.times()
    start = time.perf_counter()
    subprocess.run(argv, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, check=True)
    wall = time.perf_counter() - start
    after = os.times()
    return (after.children_user - before.children_user,
            after.children_system - before.children_system, wall)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--build", default=os.path.join(ROOT, "build"))
    ap.add_argument("--asan-build", default=os.path.join(ROOT, "build-asan"))
    ap.add_argument("--base-build")
    ap.add_argument("--base-asan-build")
    args = ap.parse_args()
    base = dict(os.environ)
    for key in ("ZUV_GC_STRESS", "ZUV_PLAN_VERIFY", "ZUV_NO_FAST_PATHS"):
        base.pop(key, None)
    modes = []
    for suffix, build, asan_build in (("", args.build, args.asan_build),
                                      (" (base)", args.base_build, args.base_asan_build)):
        release = os.path.join(os.path.abspath(build), "zuv") if build else ""
        asan = os.path.join(os.path.abspath(asan_build), "zuv") if asan_build else ""
        modes += [
            ("release" + suffix, release, base),
            ("stress 97" + suffix, release, dict(base, ZUV_GC_STRESS="97")),
            ("sanitizer" + suffix, asan, dict(base, **SANITIZER)),
        ]
    modes = [m for m in modes if os.access(m[1], os.X_OK)]
    samples = {label: [] for label, _, _ in modes}
    for _ in range(max(1, args.runs)):
        for label, binary, env in modes:
            samples[label].append(one([binary, QUIT], env))
    print("%-19s %9s %9s %9s %9s" % ("start-up", "user ms", "sys ms", "cpu ms", "wall ms"))
    for label, _, _ in modes:
        s = samples[label]
        user = 1000 * sum(x[0] for x in s) / len(s)
        system = 1000 * sum(x[1] for x in s) / len(s)
        wall = 1000 * statistics.median(x[2] for x in s)
        print("%-19s %9.1f %9.1f %9.1f %9.1f" % (label, user, system, user + system, wall))
    return 0


if __name__ == "__main__":
    sys.exit(main())
