"""A JSON reader made by hand and a writer made with joins, over many generated documents."""

seed = 21


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


keys = ["id", "name", "tags", "score", "active", "owner", "items", "note", "size", "when"]
names = ["ada", "bo", "cy", "di", "ed", "flo", "gus", "hal"]


# A random value: objects are dicts, arrays are lists.
def make_value(depth):
    kind = random_below(4) if depth > 3 else random_below(7)
    if kind == 0:
        return random_below(100000)
    if kind == 1:
        return names[random_below(len(names))]
    if kind == 2:
        return random_below(2) == 0
    if kind == 3:
        name = names[random_below(8)]
        return name + ' "' + str(random_below(99)) + '"'
    if kind == 4:
        m = {}
        for _ in range(1 + random_below(5)):
            k = keys[random_below(len(keys))]
            m[k] = make_value(depth + 1)
        return m
    b = []
    for _ in range(random_below(5)):
        b.append(make_value(depth + 1))
    return b


def escape(s):
    out = []
    for ch in s:
        if ch == '"':
            out.append('\\"')
        elif ch == "\\":
            out.append("\\\\")
        else:
            out.append(ch)
    return "".join(out)


def write_json(v):
    if isinstance(v, dict):
        out = "{"
        first = True
        for k, x in v.items():
            if not first:
                out += ","
            first = False
            out += '"' + escape(k) + '":' + write_json(x)
        return out + "}"
    if isinstance(v, list):
        out = "["
        for x in v:
            if len(out) > 1:
                out += ","
            out += write_json(x)
        return out + "]"
    if isinstance(v, str):
        return '"' + escape(v) + '"'
    if isinstance(v, bool):
        return "true" if v else "false"
    return str(v)


WS = " \n\t"
DIGITS = "0123456789"


class Bad(Exception):
    pass


def read_json(text):
    pos = 0

    def skip_ws():
        nonlocal pos
        while pos < len(text) and text[pos] in WS:
            pos += 1

    def read_string():
        nonlocal pos
        pos += 1
        s = []
        while True:
            if pos >= len(text):
                raise Bad()
            ch = text[pos]
            if ch == '"':
                pos += 1
                return "".join(s)
            if ch == "\\":
                nxt = text[pos + 1:pos + 2]
                if nxt == '"':
                    s.append('"')
                elif nxt == "\\":
                    s.append("\\")
                else:
                    raise Bad()
                pos += 2
            else:
                s.append(ch)
                pos += 1

    def value():
        nonlocal pos
        skip_ws()
        if pos >= len(text):
            raise Bad()
        ch = text[pos]
        if ch == "{":
            pos += 1
            m = {}
            skip_ws()
            if text[pos:pos + 1] == '"':
                while True:
                    skip_ws()
                    if text[pos:pos + 1] != '"':
                        raise Bad()
                    k = read_string()
                    skip_ws()
                    if text[pos:pos + 1] != ":":
                        raise Bad()
                    pos += 1
                    m[k] = value()
                    skip_ws()
                    if text[pos:pos + 1] == ",":
                        pos += 1
                    else:
                        break
            skip_ws()
            if text[pos:pos + 1] != "}":
                raise Bad()
            pos += 1
            return m
        if ch == "[":
            pos += 1
            b = []
            skip_ws()
            if text[pos:pos + 1] != "]":
                while True:
                    b.append(value())
                    skip_ws()
                    if text[pos:pos + 1] == ",":
                        pos += 1
                    else:
                        break
            skip_ws()
            if text[pos:pos + 1] != "]":
                raise Bad()
            pos += 1
            return b
        if ch == '"':
            return read_string()
        if ch in DIGITS:
            start = pos
            while pos < len(text) and text[pos] in DIGITS:
                pos += 1
            return int(text[start:pos])
        if text.startswith("true", pos):
            pos += 4
            return True
        if text.startswith("false", pos):
            pos += 5
            return False
        raise Bad()

    try:
        result = value()
        skip_ws()
        if pos != len(text):
            return None
        return result
    except Bad:
        return None


# A total over a value, so that reading and writing agree on every part.
def weigh(v):
    if isinstance(v, dict):
        t = 7
        for k, x in v.items():
            t += len(k) + weigh(x)
        return t
    if isinstance(v, list):
        t = 3
        for x in v:
            t += weigh(x)
        return t
    if isinstance(v, str):
        return len(v)
    if isinstance(v, bool):
        return 1 if v else 2
    return v % 1000


docs = []
for i in range(1, 301):
    m = {}
    m["id"] = i
    m["items"] = make_value(0)
    m["owner"] = make_value(2)
    docs.append(m)

chars = 0
same = 0
total = 0
for _ in range(24):
    for d in docs:
        text = write_json(d)
        chars += len(text)
        back_again = read_json(text)
        if write_json(back_again) == text:
            same += 1
        total += weigh(back_again)
        total %= 1000003
print("chars", chars, "same", same, "total", total)
print(write_json(docs[0]))
print(write_json(read_json('  { "a" : [1, 2, {"b":"x\\"y"}], "c":true , "d" : [ ] }  ')))
print("none" if read_json("[1, 2") is None else "?")
