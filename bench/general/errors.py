"""Errors in a loop: try, attempt, catch and throw over messy input."""

seed = 5


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


pieces = ["12", "7", "x9", "", "0", "250", "-3", "abc", "41", "1000"]
tokens = []
for _ in range(180000):
    tokens.append(pieces[random_below(len(pieces))])


def attempt_int(t):
    try:
        return int(t)
    except ValueError:
        return None


numbers = 0
skipped = 0
for t in tokens:
    n = attempt_int(t)
    if n is not None:
        numbers += n
    else:
        skipped += 1
print("numbers:", numbers, "skipped:", skipped)

ratios = 0
by_zero = 0
others = 0
for t in tokens:
    try:
        r = 1000 / int(t)
    except ZeroDivisionError:
        by_zero += 1
    except ValueError:
        others += 1
    else:
        ratios += int(r)
print("ratios:", ratios, "by zero:", by_zero, "others:", others)


class CheckError(Exception):
    pass


def check(t):
    if not t:
        raise CheckError("empty token")
    n = int(t)
    if n < 0:
        raise CheckError("negative: " + t)
    if n > 500:
        raise CheckError("too large: " + t)
    return n


kinds = {}
accepted = 0
for t in tokens:
    try:
        r = check(t)
    except CheckError as e:
        key = str(e)[:8]
        kinds[key] = kinds.get(key, 0) + 1
    except ValueError:
        key = "bad-to-arg"
        kinds[key] = kinds.get(key, 0) + 1
    else:
        accepted += r
print("accepted:", accepted)
for key in sorted(kinds):
    print(key, kinds[key])


class Found(Exception):
    pass


def first_run(tokens):
    try:
        run = 0
        for i, t in enumerate(tokens):
            n = attempt_int(t)
            if n is not None and n > 10:
                run += 1
                if run == 3:
                    raise Found(i + 1)
            else:
                run = 0
        return None
    except Found as f:
        return f.args[0]


found = 0
starts = 0
pos = 0
for _ in range(1200):
    at_run = first_run(tokens[pos:pos + 200])
    if at_run:
        found += 1
        starts += at_run
    pos += 150
    if pos >= len(tokens):
        pos = 0
print("runs found:", found, "sum of places:", starts)
