# A recursive-descent reader of JSON-like documents over text, by index.

seed = 99


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


names = ["id", "name", "tags", "size", "owner", "items", "ok", "note", "price", "kids"]
words = ["alpha", "beta", "gamma", "delta", "sigma", "omega", "kappa", "zeta"]
blanks = ["", " ", "  ", "\n", "\n  "]


def write_value(out, depth):
    kind = random_below(4) if depth > 3 else random_below(7)
    if kind == 0:
        out.append(str(random_below(20000) - 5000))
    elif kind == 1:
        out.append('"' + words[random_below(8)] + '"')
    elif kind == 2:
        out.append(["true", "false", "null"][random_below(3)])
    elif kind == 3:
        out.append(str(random_below(100)))
    elif kind in (4, 5):
        out.append("{")
        n = random_below(5)
        for i in range(1, n + 1):
            out.append(blanks[random_below(5)] + '"' + names[i - 1 + random_below(6)] + '":'
                       + blanks[random_below(3)])
            write_value(out, depth + 1)
            if i < n:
                out.append(",")
        out.append("}")
    else:
        out.append("[")
        n = random_below(6)
        for i in range(1, n + 1):
            out.append(blanks[random_below(5)])
            write_value(out, depth + 1)
            if i < n:
                out.append(",")
        out.append("]")
    return out


class Reader:
    def __init__(self, text):
        self.text = text
        self.pos = 0

    def skip_blanks(self):
        while self.pos < len(self.text) and self.text[self.pos] in " \n":
            self.pos += 1

    def expect(self, c):
        self.skip_blanks()
        if self.text[self.pos] != c:
            raise ValueError("expected %s at %d" % (c, self.pos + 1))
        self.pos += 1

    def read_string(self):
        stop = self.text.find('"', self.pos + 1)
        s = self.text[self.pos + 1:stop]
        self.pos = stop + 1
        return s

    def read_number(self):
        start = self.pos
        if self.text[self.pos] == "-":
            self.pos += 1
        while self.pos < len(self.text) and self.text[self.pos] in "0123456789":
            self.pos += 1
        return int(self.text[start:self.pos])

    def read_word(self):
        for w, v in [("true", True), ("false", False), ("null", None)]:
            if self.text[self.pos:self.pos + len(w)] == w:
                self.pos += len(w)
                return v
        raise ValueError("unknown word at %d" % (self.pos + 1))

    def read_value(self):
        self.skip_blanks()
        c = self.text[self.pos]
        if c == "{":
            self.pos += 1
            result = {}
            self.skip_blanks()
            if self.text[self.pos] == "}":
                self.pos += 1
            else:
                while True:
                    self.skip_blanks()
                    key = self.read_string()
                    self.expect(":")
                    result[key] = self.read_value()
                    self.skip_blanks()
                    c = self.text[self.pos]
                    self.pos += 1
                    if c == "}":
                        break
            return result
        if c == "[":
            self.pos += 1
            result = []
            self.skip_blanks()
            if self.text[self.pos] == "]":
                self.pos += 1
            else:
                while True:
                    result.append(self.read_value())
                    self.skip_blanks()
                    c = self.text[self.pos]
                    self.pos += 1
                    if c == "]":
                        break
            return result
        if c == '"':
            return self.read_string()
        if c in "-0123456789":
            return self.read_number()
        return self.read_word()


def write_back(v, out):
    if isinstance(v, dict):
        out.append("{")
        first = True
        for k in v:
            if not first:
                out.append(",")
            first = False
            out.append('"' + k + '":')
            write_back(v[k], out)
        out.append("}")
    elif isinstance(v, list):
        out.append("[")
        for i in range(len(v)):
            if i > 0:
                out.append(",")
            write_back(v[i], out)
        out.append("]")
    elif isinstance(v, str):
        out.append('"' + v + '"')
    elif v is None:
        out.append("null")
    elif isinstance(v, bool):
        out.append("true" if v else "false")
    else:
        out.append(str(v))
    return out


stats = {"sum": 0, "letters": 0}


def count(v):
    n = 1
    if isinstance(v, dict):
        for k in v:
            n += count(v[k])
    elif isinstance(v, list):
        for x in v:
            n += count(x)
    elif isinstance(v, bool) or v is None:
        pass
    elif isinstance(v, int):
        stats["sum"] += v
    elif isinstance(v, str):
        stats["letters"] += len(v)
    return n


values = 0
chars = 0
written = 0
longest = ""
for _ in range(30000):
    doc = "".join(write_value([], 0))
    chars += len(doc)
    v = Reader(doc).read_value()
    values += count(v)
    back_text = "".join(write_back(v, []))
    written += len(back_text)
    if len(back_text) > len(longest):
        longest = back_text
print("documents: 30000 characters:", chars, "written back:", written)
print("values:", values, "sum:", stats["sum"], "letters:", stats["letters"])
print("longest:", len(longest), longest[:70])
