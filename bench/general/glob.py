"""File names matched against glob patterns (star, question mark, character sets) by a recursive matcher; matches counted and listed."""
seed = 17


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


stems = ["report", "data", "img", "notes", "backup", "main", "test", "log"]
exts = ["txt", "csv", "png", "zuv", "py", "log", "md"]
files = []
for i in range(15000):
    stem = stems[random_below(len(stems))]
    num = "" if random_below(3) == 0 else str(random_below(100))
    old = "_old" if random_below(4) == 0 else ""
    files.append(stem + num + old + "." + exts[random_below(len(exts))])


def in_set(pattern, p, c):
    negate = pattern[p] == "!"
    if negate:
        p += 1
    found = False
    while pattern[p] != "]":
        if c == pattern[p]:
            found = True
        p += 1
    return p + 1, found != negate


def match(pattern, p, name, n):
    while True:
        if p == len(pattern):
            return n == len(name)
        ch = pattern[p]
        if ch == "*":
            p += 1
            if p == len(pattern):
                return True
            while True:
                if match(pattern, p, name, n):
                    return True
                n += 1
                if n == len(name):
                    break
            return match(pattern, p, name, n)
        elif ch == "?":
            if n == len(name):
                return False
            p += 1
            n += 1
        elif ch == "[":
            if n == len(name):
                return False
            p, ok = in_set(pattern, p + 1, name[n])
            if not ok:
                return False
            n += 1
        else:
            if n == len(name) or ch != name[n]:
                return False
            p += 1
            n += 1


patterns = ["*.txt", "report*", "*_old.*", "data??.csv", "*[0-9].py", "[!t]*.zuv", "*o*g*", "img?.png", "*.[lm][od]*", "?a*a*", "main*.*"]
patterns[4] = patterns[4].replace("[0-9]", "[0123456789]")

for pat in patterns:
    count = 0
    first_match = None
    for f in files:
        if match(pat, 0, f, 0):
            count += 1
            if first_match is None:
                first_match = f
    print(pat.ljust(16), str(count).rjust(5), "first:", first_match or "-")
