# Text compressed by back references found through a dict of three-letter
# keys, run lengths, both decoded again.

seed = 515


def rand(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


phrases = ["the cat ", "sat on ", "a mat ", "and then ", "the dog ", "ran off ", "into the ",
           "garden, ", "quietly ", "while it ", "rained. ", "nobody ", "saw that ", "coming "]
letters = "abcdefghijklmnopqrstuvwxyz"


def make_text(size):
    parts = []
    length = 0
    while length < size:
        if 6 > rand(10):
            p = phrases[rand(len(phrases)) - 1]
        else:
            p = "".join(letters[rand(26) - 1] for _ in range(2 + rand(6))) + " "
        parts.append(p)
        length += len(p)
    return "".join(parts)


def compress(text):
    out = []
    seen = {}
    n = len(text)
    pos = 0
    while pos < n:
        best_len = best_from = 0
        if pos + 2 < n:
            places = seen.get(text[pos:pos + 3])
            if places is not None:
                tries = 0
                k = len(places) - 1
                while k >= 0 and tries < 8:
                    frm = places[k]
                    if pos - frm <= 4096:
                        length = 0
                        while pos + length < n and length < 64 and text[frm + length] == text[pos + length]:
                            length += 1
                        if length > best_len:
                            best_len = length
                            best_from = frm
                    tries += 1
                    k -= 1
        step = best_len if best_len >= 3 else 1
        for _ in range(step):
            if pos + 2 < n:
                key = text[pos:pos + 3]
                places = seen.get(key)
                if places is not None:
                    places.append(pos)
                else:
                    seen[key] = [pos]
            pos += 1
        if best_len >= 3:
            out.append((pos - step - best_from, best_len))
        else:
            out.append(text[pos - 1])
    return out


def expand(codes):
    out = []
    for code in codes:
        if isinstance(code, tuple):
            start = len(out) - code[0]
            for i in range(code[1]):
                out.append(out[start + i])
        else:
            out.append(code)
    return "".join(out)


def run_lengths(text):
    out = []
    prev = None
    count = 0
    for ch in text:
        if ch == prev:
            count += 1
        else:
            if prev is not None:
                out.append(count)
                out.append(prev)
            prev = ch
            count = 1
    if prev is not None:
        out.append(count)
        out.append(prev)
    return out


def unrun(runs):
    return "".join(runs[i + 1] * runs[i] for i in range(0, len(runs), 2))


total_in = total_out = 0
for rnd in range(1, 9):
    text = make_text(6000 * rnd)
    codes = compress(text)
    refs = longest = 0
    for code in codes:
        if isinstance(code, tuple):
            refs += 1
            longest = max(longest, code[1])
    ok = "ok" if expand(codes) == text else "WRONG"
    print("text %d: %d codes, %d references, longest %d, %d letters, %s" % (
        len(text), len(codes), refs, longest, len(codes) - refs, ok))
    total_in += len(text)
    total_out += len(codes)
print("codes per 1000 letters: %d" % int(total_out * 1000 / total_in))

rows = []
for row in range(1, 401):
    rows.append("".join("#" if (row * col) % 37 < 12 else "." for col in range(1, 101)))
    rows.append("\n")
picture = "".join(rows)
runs = run_lengths(picture)
print("picture %d runs %d %s" % (len(picture), len(runs) // 2, "ok" if unrun(runs) == picture else "WRONG"))
print("[%s]" % " ".join(str(r) if isinstance(r, int) else '#"%s"' % ("^/" if r == "\n" else r)
                        for r in runs[:10]))
