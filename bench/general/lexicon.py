seed = 5


def roll(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


pieces = ["let", "total", "=", "count", "+", "42", "(", "x", ")", "*", "7", ";", "if", "while",
          "sum_of", "3.5", "-", "name", "\"hi there\"", ",", "return", "value2", "==", "10"]

parts = []
for _ in range(150000):
    parts.append(pieces[roll(len(pieces))])
    parts.append("\n" if roll(8) == 0 else " ")
source = "".join(parts)

letters = set("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ_")
digits = set("0123456789")
word_chars = letters | digits


def tokenize(text):
    tokens = []
    state = "start"
    buf = []
    for c in text:
        if state == "word":
            if c in word_chars:
                buf.append(c)
                continue
            tokens.append("word")
            tokens.append("".join(buf))
            buf = []
            state = "start"
        if state == "number":
            if c in digits or c == ".":
                buf.append(c)
                continue
            tokens.append("number")
            tokens.append("".join(buf))
            buf = []
            state = "start"
        if state == "string":
            if c == "\"":
                tokens.append("string")
                tokens.append("".join(buf))
                buf = []
                state = "start"
            else:
                buf.append(c)
            continue
        if c in letters:
            state = "word"
            buf.append(c)
        elif c in digits:
            state = "number"
            buf.append(c)
        elif c == "\"":
            state = "string"
        elif c == " " or c == "\n":
            pass
        else:
            tokens.append("symbol")
            tokens.append(c)
    if state == "word":
        tokens.append("word")
        tokens.append("".join(buf))
    if state == "number":
        tokens.append("number")
        tokens.append("".join(buf))
    return tokens


tokens = tokenize(source)
print("tokens", len(tokens) // 2)

kinds = {}
words = {}
longest = ""
for i in range(0, len(tokens), 2):
    kind, text = tokens[i], tokens[i + 1]
    kinds[kind] = kinds.get(kind, 0) + 1
    if kind == "word":
        words[text] = words.get(text, 0) + 1
        if len(text) > len(longest):
            longest = text
for k in ["word", "number", "string", "symbol"]:
    print(k, kinds[k])
print("longest", longest)

table = sorted(words.items(), key=lambda r: (-r[1], r[0]))
for w, n in table:
    print(w, n)

ints = 0
decs = 0.0
pairs = {}
prev = None
for i in range(0, len(tokens), 2):
    kind, text = tokens[i], tokens[i + 1]
    if kind == "number":
        if "." in text:
            decs += float(text)
        else:
            ints += int(text)
    if kind == "symbol":
        if prev is not None:
            key = prev + text
            pairs[key] = pairs.get(key, 0) + 1
        prev = text
print("ints", ints, "decimals", decs)
for k in sorted(pairs)[:8]:
    print(k, pairs[k])
