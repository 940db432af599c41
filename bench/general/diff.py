# Line differences: a table of common subsequence lengths, the edit script
# walked from its corner, hunks printed.

seed = 29


def rand(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


vocab = ["alpha", "beta", "gamma", "delta", "error", "value", "count", "index", "total",
         "print", "return", "local", "block", "string", "while", "result", "next", "loop"]


def make_line():
    words = []
    for _ in range(1 + rand(4)):
        words.append(vocab[rand(len(vocab)) - 1])
    return " ".join(words)


def make_text(n):
    return [make_line() for _ in range(n)]


def edit_text(lines):
    out = []
    for line in lines:
        r = rand(14)
        if r == 1:
            pass
        elif r == 2:
            out.append(make_line())
        elif r == 3:
            out.append(line)
            out.append(make_line())
        else:
            out.append(line)
    return out


def lcs_table(a, b):
    n, m = len(a), len(b)
    table = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        row = table[i]
        below = table[i + 1]
        ai = a[i]
        for j in range(m - 1, -1, -1):
            if ai == b[j]:
                row[j] = 1 + below[j + 1]
            else:
                row[j] = max(below[j], row[j + 1])
    return table


def edit_script(a, b):
    table = lcs_table(a, b)
    script = []
    i = j = 0
    while i < len(a) and j < len(b):
        if a[i] == b[j]:
            script.append(("same", i + 1, j + 1))
            i += 1
            j += 1
        elif table[i + 1][j] >= table[i][j + 1]:
            script.append(("del", i + 1, j + 1))
            i += 1
        else:
            script.append(("add", i + 1, j + 1))
            j += 1
    while i < len(a):
        script.append(("del", i + 1, j + 1))
        i += 1
    while j < len(b):
        script.append(("add", i + 1, j + 1))
        j += 1
    return script


def hunks(a, b, script):
    out = []
    lines = None
    for op, i, j in script:
        if op == "same":
            if lines is not None:
                lines.insert(0, "@@ -%d,%d +%d,%d @@" % (start_a, dels, start_b, adds))
                out.append(lines)
                lines = None
        else:
            if lines is None:
                lines = []
                start_a, start_b, dels, adds = i, j, 0, 0
            if op == "del":
                lines.append("-" + a[i - 1])
                dels += 1
            else:
                lines.append("+" + b[j - 1])
                adds += 1
    if lines is not None:
        lines.insert(0, "@@ -%d,%d +%d,%d @@" % (start_a, dels, start_b, adds))
        out.append(lines)
    return out


def patch(a, b, script):
    out = []
    for op, i, j in script:
        if op == "same":
            out.append(a[i - 1])
        elif op == "add":
            out.append(b[j - 1])
    return out


base = make_text(400)
grand_same = grand_changed = 0
for rnd in range(1, 15):
    other = edit_text(base)
    script = edit_script(base, other)
    same = sum(1 for op, _, _ in script if op == "same")
    found = hunks(base, other, script)
    changed = sum(len(h) - 1 for h in found)
    ok = "patched" if patch(base, other, script) == other else "MISMATCH"
    print("round %d: %d -> %d lines, %d kept, %d hunks, %d changed lines, %s" % (
        rnd, len(base), len(other), same, len(found), changed, ok))
    if rnd == 1:
        for h in found[:4]:
            for line in h:
                print(line)
    grand_same += same
    grand_changed += changed
    base = other
print("kept %d changed %d" % (grand_same, grand_changed))
