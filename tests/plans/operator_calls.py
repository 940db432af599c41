#!/usr/bin/python3
"""An operator whose right operand is a call (a pick, a function, a paren of
a call) or whose operands are two leaves, on values other than two
integers (chars, floats, texts, money, pairs, tuples, dates, words, none, a
number beside a float), computed in place where the operation's fast way
answers, gives the same bytes whichever way it runs: plans off, on and
verified, and on the general path (ZUV_NO_FAST_PATHS=1), where the
operator's native always runs.

Each seeded program puts such expressions in a planned function's loop,
as a set-word's value, an if's condition, an argument of append and the
loop's last value, with operands its native refuses (a function, an
unset word, a block for +) and operations that raise (a division by zero,
an overflow), and prints what each gives or the error it raises. The
route check: chars compared in a loop where the right operand is a pick
of a text and where both operands are leaves take the inline compare.

Usage: operator_calls.py ZUV [COUNT [FIRST_SEED]]
"""

import os
import random
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import plans_run  # noqa: E402

PRELUDE = """t: "aAb.z 9"
nums: [1 2.5 -3 0 2147483647 1.0]
vals: reduce [#"a" #"A" #"." 2.5 "ab" "AB" $2 3x4 1.2.3 1-Jan-2024 'w none 7 0 -1]
id: func [v] [v]
"""

# Left operands: leaves of many types.
LEFTS = ["#\"a\"", "#\"A\"", "#\".\"", "c", "2.5", "-1.5", "\"ab\"", "$2", "3x4", "1.2.3",
         "1-Jan-2024", "'w", "none", "7", "0", "i", "f"]
# Right operands: calls of every kind, and leaves.
RIGHTS = ["pick t i", "pick nums i", "pick vals i", "id c", "id f", "(pick t i)",
          "(id 2)", "first t", "c", "f", "#\"b\"", "1", "0", "2.5", "\"AB\"", "pick vals i + 7",
          "length? t", ":id"]
# Comparisons, the commonest, weigh more.
OPS = ["=", "<>", "<", ">", "<=", ">=", "==", "=?"] * 3 + ["+", "-", "*", "/", "//", "%",
                                                          "and", "or", "xor"]


# Pairs that mostly compute: chars with chars and texts, numbers with
# numbers; the rest of the table now and then.
CHARS = (["#\"a\"", "#\"A\"", "#\".\"", "c"], ["pick t i", "(pick t i)", "first t", "c", "#\"b\"",
                                           "id c", "pick vals i"])
NUMBERS = (["2.5", "-1.5", "7", "0", "i", "f"], ["pick nums i", "id f", "(id 2)", "f", "1", "0",
                                                 "2.5", "length? t", "pick nums i + 1"])


def expression(r):
    k = r.random()
    if k < 0.4:
        lefts, rights = CHARS
    elif k < 0.8:
        lefts, rights = NUMBERS
    else:
        lefts, rights = LEFTS, RIGHTS
    return "%s %s %s" % (r.choice(lefts), r.choice(OPS), r.choice(rights))


PLACES = ["x: %s append out :x", "if %s [append out 'yes]", "append out %s",
          "append out either %s ['t] ['f]"]


def program(r):
    lines = [plans_run.SHOW, PRELUDE]
    names = []
    for k in range(r.randint(2, 4)):
        name = "g%d" % k
        names.append(name)
        # Straight in the loop, where the plan runs it (a block handed to
        # show would run off the plan); an error ends the call, and shows.
        body = " ".join(r.choice(PLACES) % expression(r) for _ in range(r.randint(1, 4)))
        lines.append("%s: func [f /local out x c] [out: copy [] repeat i 6 [c: pick t i %s] out]"
                     % (name, body))
    for name in plans_run.call_order(r, names):
        lines.append("show [%s %s]" % (name, r.choice(["2.5", "1", "#\"z\"", "none", "\"s\""])))
    return "\n".join(lines) + "\n"


ROUTE = ("f: func [s /local n c] [n: 0 repeat i length? s [c: #\"a\" if c = pick s i "
         "[n: n + 1] if #\"b\" = c [n: n + 1]] n]\nloop 3 [f \"abcabcabca\"]\n")


def routes(zuv):
    return plans_run.counted_at_least(zuv, ROUTE, "quiet char compares", 40)


def programs(count, first):
    return [("ops%d" % s, program(random.Random(s))) for s in range(first, first + count)]


if __name__ == "__main__":
    plans_run.main_seeded(programs, count=30, check=routes)
