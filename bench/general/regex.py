# A small regular-expression matcher: patterns compiled to lists of steps,
# matched by backtracking over strings.
seed = 99


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


ANY = object()
END = object()


def class_of(spec):
    chars = set()
    i = 0
    while i < len(spec):
        if i + 2 < len(spec) and spec[i + 1] == "-":
            for code in range(ord(spec[i]), ord(spec[i + 2]) + 1):
                chars.add(chr(code))
            i += 3
        else:
            chars.add(spec[i])
            i += 1
    return frozenset(chars)


digit = class_of("0-9")
word_char = class_of("a-zA-Z0-9_")
space_char = frozenset(" \t")


def compile_pattern(pattern):
    steps = []
    i = 0
    while i < len(pattern):
        c = pattern[i]
        i += 1
        if c == ".":
            what = ANY
        elif c == "$" and i >= len(pattern):
            what = END
        elif c == "[":
            close = pattern.index("]", i)
            what = class_of(pattern[i:close])
            i = close + 1
        elif c == "\\":
            c = pattern[i]
            i += 1
            what = {"d": digit, "w": word_char, "s": space_char}.get(c, c)
        else:
            what = c
        how = "one"
        if i < len(pattern):
            how = {"?": "maybe", "*": "many", "+": "some"}.get(pattern[i], "one")
            if how != "one":
                i += 1
        steps.append((what, how))
    return steps


def matches_char(what, c):
    if what is ANY:
        return True
    if isinstance(what, str):
        return what == c
    return c in what


def match_here(steps, k, text, pos):
    if k >= len(steps):
        return pos
    what, how = steps[k]
    if what is END:
        return pos if pos >= len(text) else None
    if how == "one":
        if pos < len(text) and matches_char(what, text[pos]):
            return match_here(steps, k + 1, text, pos + 1)
        return None
    most = pos
    while most < len(text) and matches_char(what, text[most]):
        most += 1
        if how == "maybe":
            break
    while most >= pos:
        if how == "some" and most == pos:
            return None
        end = match_here(steps, k + 1, text, most)
        if end is not None:
            return end
        most -= 1
    return None


def search(pattern, text):
    anchored = pattern[0] == "^"
    steps = compile_pattern(pattern[1:] if anchored else pattern)
    start = 0
    while start <= len(text):
        end = match_here(steps, 0, text, start)
        if end is not None:
            return (start, end)
        if anchored:
            return None
        start += 1
    return None


names = ["ada", "bob", "cy", "dee", "eve", "flo", "gus", "hal"]
hosts = ["example.com", "mail.net", "zuv.org"]
verbs = ["sent", "got", "lost", "moved", "kept"]
lines = []
for n in range(1600):
    line = "%d-%d-%d " % (2000 + rand(25), 1 + rand(12), 1 + rand(28))
    line += names[rand(len(names))]
    line += " "
    line += verbs[rand(len(verbs))]
    line += " "
    line += str(rand(100000))
    if 3 > rand(10):
        line += " to " + names[rand(8)] + "@" + hosts[rand(3)]
    if 2 > rand(10):
        line += " id=%d" % rand(1000)
        line += "x%d" % rand(1000)
    if 1 > rand(10):
        line += "   (retry)"
    lines.append(line)

patterns = [
    "^\\d+-\\d+-\\d+",
    "\\w+@\\w+\\.\\w+",
    "id=\\d+x\\d+",
    "sent \\d\\d\\d\\d+",
    "^20[01][0-9]-1[0-2]-",
    "b.b",
    "\\(retry\\)$",
    "[aeiou][aeiou]",
    "l?o[sv]t?e?",
    "\\s\\s+",
    "g[a-z]*s \\w+ 9+",
    "x\\d?\\d?$",
]

for pattern in patterns:
    count = 0
    spans = 0
    first_seen = None
    for line in lines:
        found = search(pattern, line)
        if found:
            count += 1
            spans += found[1] - found[0]
            if first_seen is None:
                first_seen = line[found[0]:found[1]]
    print(pattern.ljust(20), "lines", str(count).rjust(5), "chars", str(spans).rjust(6), "first",
          "none" if first_seen is None else '"%s"' % first_seen)
