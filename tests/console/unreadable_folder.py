#!/usr/bin/env python3
"""Completion and listings over a folder that cannot be read.

Usage: unreadable_folder.py ZUV

A folder without read permission: Tab completion inside it offers nothing
(it raised cannot-open out of the line editor), and read and ls report
cannot-open as a catchable error. zuv runs as an ordinary user (nobody when
the test runs as root, which reads every folder); skipped (77) when that
cannot be arranged.
"""

import os
import subprocess
import sys
import tempfile

SCRIPT = """Zuv []
foreach text ["%locked/" "%locked/x" "%open/" "%open/o"] [
\tprint [text mold try [zuv-complete-ctx/zuv-complete-file text true]]
]
foreach code [[read %locked/] [ls %locked/]] [
\tr: try code
\tprint [mold code either error? r [r/id] ["no error"]]
]
"""

EXPECTED = """%locked/ []
%locked/x []
%open/ ["%open/one.txt"]
%open/o ["%open/one.txt"]
[read %locked/] cannot-open
[ls %locked/] cannot-open
"""


def main():
    zuv = os.path.abspath(sys.argv[1])
    as_nobody = None
    if os.geteuid() == 0:
        def as_nobody():
            os.setgid(65534)
            os.setgroups([])
            os.setuid(65534)
    with tempfile.TemporaryDirectory() as root:
        os.chmod(root, 0o755)
        os.mkdir(os.path.join(root, "locked"))
        open(os.path.join(root, "locked", "x.txt"), "w").close()
        os.mkdir(os.path.join(root, "open"))
        open(os.path.join(root, "open", "one.txt"), "w").close()
        for folder in ("locked", "open"):
            os.chmod(os.path.join(root, folder), 0o755)
        os.chmod(os.path.join(root, "locked"), 0)
        script = os.path.join(root, "t.zuv")
        with open(script, "w") as f:
            f.write(SCRIPT)
        os.chmod(script, 0o644)
        try:
            run = subprocess.run([zuv, "t.zuv"], cwd=root, capture_output=True, timeout=60,
                                 preexec_fn=as_nobody, env={"PATH": os.environ.get("PATH", ""),
                                                            "HOME": root})
        except (PermissionError, OSError) as e:
            print("cannot run as an ordinary user:", e)
            return 77
        finally:
            os.chmod(os.path.join(root, "locked"), 0o755)
        out = run.stdout.decode("utf-8", "replace")
        if "Permission denied" in run.stderr.decode("utf-8", "replace") and not out:
            print("zuv not reachable as an ordinary user")
            return 77
        if out != EXPECTED or run.returncode != 0:
            print("status", run.returncode)
            print("expected:\n" + EXPECTED + "got:\n" + out + run.stderr.decode("utf-8", "replace"))
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
