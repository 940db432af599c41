#!/usr/bin/python3
"""Each global word a compiled helper's body reaches, redefined by the user
(to a function that notes it ran, to an integer, to no value): the helper's
compiled call and its twin (made from its own spec and body) give the same
result and the same notes, the word keeps the user's value, and plans off,
on and verified give the same bytes. The general path is not among the
modes: there the helpers' routines (replace's, to-csv's) refuse every call
and the bodies take their long ways, which call the user's words more often.
redefined_words.zuv generates the table from each helper's body, so a word
a body comes to reach is swept too.

Usage: redefined_words.py ZUV
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))


def check(zuv):
    """No call and twin apart, no word changed, and the sweep ran to its end."""
    with open(os.path.join(HERE, "redefined_words.zuv"), encoding="utf-8") as f:
        source = f.read().split("\n", 1)[1]
    out = plans_run.run_source(zuv, "redefined", source, "plans on")[1].decode("utf-8", "replace")
    bad = [t for t in out.splitlines() if t.startswith(("MISMATCH", "CHANGED"))]
    if bad or not out.endswith("done\n"):
        print("SWEEP: calls and twins apart, or the sweep ended early:\n" + "\n".join(bad[:20])
              + "\n--- last lines\n" + out[-2000:])
        return 1
    return 0


def cases():
    with open(os.path.join(HERE, "redefined_words.zuv"), encoding="utf-8") as f:
        return [("redefined", f.read().split("\n", 1)[1])]


plans_run.main(cases(), check=check)
