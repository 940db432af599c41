"""Lines of a light markup turned into HTML: headings, lists and paragraphs, inline emphasis and code."""
seed = 7


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


vocabulary = ["alpha", "beta", "gamma", "river", "stone", "paper", "lamp", "<tag>", "cat&dog", "quiet", "storm", "orbit"]


def random_line():
    words = []
    n = 3 + random_below(9)
    for i in range(n):
        word = vocabulary[random_below(len(vocabulary))]
        r = random_below(8)
        if r == 0:
            word = "*" + word + "*"
        elif r == 1:
            word = "`" + word + "`"
        words.append(word)
    line = " ".join(words)
    r = random_below(10)
    if r == 0:
        line = "# " + line
    elif r == 1:
        line = "## " + line
    elif r in (2, 3):
        line = "- " + line
    elif r == 4:
        line = ""
    return line


def inline(text):
    out = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c == "*" or c == "`":
            j = text.find(c, i + 1)
            if j < 0:
                break
            tag = "em" if c == "*" else "code"
            out.append("<%s>%s</%s>" % (tag, text[i + 1:j], tag))
            i = j + 1
        elif c == "<":
            out.append("&lt;")
            i += 1
        elif c == "&":
            out.append("&amp;")
            i += 1
        else:
            j = i
            while j < n and text[j] not in "*`<&":
                j += 1
            out.append(text[i:j])
            i = j
    return "".join(out)


html = []
state = {"list": False, "para": False}
counts = {}


def close_blocks():
    if state["list"]:
        html.append("</ul>\n")
        state["list"] = False
    if state["para"]:
        html.append("</p>\n")
        state["para"] = False


def count(kind):
    counts[kind] = counts.get(kind, 0) + 1


def convert_line(line):
    if line.startswith("## "):
        close_blocks()
        count("h2")
        html.append("<h2>" + inline(line[3:]) + "</h2>\n")
    elif line.startswith("# "):
        close_blocks()
        count("h1")
        html.append("<h1>" + inline(line[2:]) + "</h1>\n")
    elif line.startswith("- "):
        if state["para"]:
            html.append("</p>\n")
            state["para"] = False
        if not state["list"]:
            html.append("<ul>\n")
            state["list"] = True
            count("ul")
        html.append("<li>" + inline(line[2:]) + "</li>\n")
    elif line == "":
        close_blocks()
    else:
        if state["list"]:
            html.append("</ul>\n")
            state["list"] = False
        if state["para"]:
            html.append(" ")
        else:
            html.append("<p>")
            state["para"] = True
            count("p")
        html.append(inline(line))


total = 0
checksum = 0
for doc in range(1, 101):
    html.clear()
    for i in range(400):
        convert_line(random_line())
    close_blocks()
    text = "".join(html)
    total += len(text)
    at = text.find("</ul>")
    checksum += (at if at >= 0 else len(text)) + 1
    if doc == 1:
        print(text[:600])
print("characters", total, "checksum", checksum)
for kind in ["h1", "h2", "p", "ul"]:
    print(kind, counts[kind])
