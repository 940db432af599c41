"""A text wrapper: paragraphs filled, justified, centred and numbered."""

seed = 5


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


vocab = [
    "a", "an", "the", "river", "mountain", "quietly", "ran", "across", "ancient", "bridges",
    "while", "lanterns", "flickered", "over", "extraordinarily", "narrow", "streets", "of",
    "stone", "and", "glass", "it", "was", "never", "clear", "who", "had", "built", "them",
    "or", "why", "travellers", "kept", "returning", "year", "after", "year", "to", "listen",
]


def capitalise(w):
    return w[:1].upper() + w[1:]


def make_paragraph():
    p = ""
    n = 0
    for _ in range(30 + random_below(90)):
        word = vocab[random_below(len(vocab))]
        if n == 0:
            word = capitalise(word)
        n += 1
        if p:
            p += " "
        p += word
        if n > 14 or random_below(9) == 0:
            p += "."
            n = 0
    if n > 0:
        p += "."
    return p


paragraphs = [make_paragraph() for _ in range(2000)]


def fill(words, width):
    lines = []
    line = []
    length = 0
    for w in words:
        if line and length + 1 + len(w) > width:
            lines.append(line)
            line = []
            length = 0
        length = len(w) if not line else length + 1 + len(w)
        line.append(w)
    if line:
        lines.append(line)
    return lines


def justify(line, width):
    gaps = len(line) - 1
    if gaps == 0:
        return line[0]
    chars = sum(len(w) for w in line)
    spaces = width - chars
    each = spaces // gaps
    extra = spaces % gaps
    out = ""
    for i, w in enumerate(line, 1):
        out += w
        if i <= gaps:
            out += " " * (each + 1 if i <= extra else each)
    return out


def centre(s, width):
    return " " * ((width - len(s)) // 2) + s


for width in [28, 40, 56, 72]:
    count = 0
    letters = 0
    spaces = 0
    shown = 0
    for p in paragraphs:
        lines = fill(p.split(" "), width)
        for i in range(1, len(lines) + 1):
            if i < len(lines):
                line = justify(lines[i - 1], width)
            else:
                line = " ".join(lines[i - 1])
            count += 1
            letters += len(line)
            for c in line:
                if c == " ":
                    spaces += 1
            if shown < 6 and width == 40:
                print(str(count).rjust(5) + " | " + line.ljust(width) + " |")
                shown += 1
    whole = letters * 100 // count
    print("width " + str(width).rjust(3) + ": " + str(count).rjust(6) + " lines, "
          + str(letters).rjust(8) + " chars, " + str(spaces).rjust(7) + " spaces, "
          + "%d.%s average" % (whole // 100, str(whole % 100).rjust(2, "0")))

print(centre("~ the end ~", 40))
print("[" + centre("FIN", 9) + "]")
