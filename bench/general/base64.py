"""Base64 and run lengths by hand: bytes of binary! values and char! arithmetic."""

seed = 9


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"

# The index of every character of the alphabet, for decoding.
decode_table = {}
for i in range(64):
    decode_table[alphabet[i]] = i


def encode(data):
    out = []
    n = 0
    size = len(data)
    while n < size:
        a = data[n]
        b = data[n + 1] if n + 1 < size else 0
        c = data[n + 2] if n + 2 < size else 0
        triple = (a << 16) | (b << 8) | c
        out.append(alphabet[triple >> 18])
        out.append(alphabet[(triple >> 12) & 63])
        out.append(alphabet[(triple >> 6) & 63] if n + 1 < size else "=")
        out.append(alphabet[triple & 63] if n + 2 < size else "=")
        n += 3
    return "".join(out)


def decode(text):
    out = bytearray()
    quad = 0
    count = 0
    for ch in text:
        if ch == "=":
            break
        quad = (quad << 6) | decode_table[ch]
        count += 1
        if count == 4:
            out.append(quad >> 16)
            out.append((quad >> 8) & 255)
            out.append(quad & 255)
            quad = 0
            count = 0
    if count == 2:
        out.append(quad >> 4)
    elif count == 3:
        out.append(quad >> 10)
        out.append((quad >> 2) & 255)
    return bytes(out)


# Run lengths: a count byte then the byte, runs of at most 255.
def rle_pack(data):
    out = bytearray()
    i = 0
    size = len(data)
    while i < size:
        b = data[i]
        run = 1
        while i + run < size and run < 255 and b == data[i + run]:
            run += 1
        out.append(run)
        out.append(b)
        i += run
    return bytes(out)


def rle_unpack(data):
    out = bytearray()
    for k in range(0, len(data), 2):
        run, b = data[k], data[k + 1]
        for _ in range(run):
            out.append(b)
    return bytes(out)


# A letter shifted through the alphabet with character arithmetic.
def rot13(text):
    out = []
    for ch in text:
        if "a" <= ch <= "z":
            out.append(chr((ord(ch) - 97 + 13) % 26 + 97))
        elif "A" <= ch <= "Z":
            out.append(chr((ord(ch) - 65 + 13) % 26 + 65))
        else:
            out.append(ch)
    return "".join(out)


words = ["alpha", "beta", "gamma", "delta", "Epsilon", "ZETA", "eta", "theta", "iota", "kappa"]


def make_bytes(n):
    out = bytearray()
    for _ in range(n):
        if random_below(3) == 0:
            for _ in range(1 + random_below(12)):
                out.append(32)
        else:
            out.append(random_below(256))
    return bytes(out)


checksum = 0


def mix(t):
    global checksum
    for ch in t:
        checksum = (checksum * 33 + ord(ch)) % 1000003


ok = 0
lengths = 0
for i in range(1, 801):
    data = make_bytes(40 + random_below(300))
    text = encode(data)
    mix(text)
    back_again = decode(text)
    if back_again == data:
        ok += 1
    packed = rle_pack(data)
    lengths += len(packed)
    if rle_unpack(packed) != data:
        print("run lengths differ at", i)
print("round trips", ok, "packed bytes", lengths, "checksum", checksum)

sentence = ""
for _ in range(3000):
    sentence += words[random_below(len(words))]
    sentence += " "
secret = rot13(sentence)
print(secret[:60])
print("true" if sentence == rot13(secret) else "false")
text = encode(sentence.encode())
print(len(text), text[:48])
print("true" if decode(text).decode() == sentence else "false")
print(encode(b""))
print(encode(b"A"))
print(encode(b"AB"))
print(encode("Zuv!".encode()))
print("#{" + decode("SGVsbG8sIHdvcmxk").hex().upper() + "}")
