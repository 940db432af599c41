# Checksums by hand over bytes: CRC-16 from a table, Adler and Fletcher sums,
# a rolling hash, a hex dump.
seed = 5


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


crc_table = []
for i in range(256):
    crc = i << 8
    for _ in range(8):
        crc = (crc << 1) if crc & 32768 == 0 else ((crc << 1) ^ 4129)
        crc = crc & 65535
    crc_table.append(crc)


def crc16(data):
    crc = 65535
    for byte in data:
        crc = ((crc << 8) & 65535) ^ crc_table[(crc >> 8) ^ byte]
    return crc


def adler(data):
    a = 1
    b = 0
    for byte in data:
        a = (a + byte) % 65521
        b = (b + a) % 65521
    return [b, a]


def fletcher16(data):
    s1 = 0
    s2 = 0
    for i in range(len(data)):
        s1 = (s1 + data[i]) % 255
        s2 = (s2 + s1) % 255
    return s2 * 256 + s1


def repeats(data, width):
    base = 257
    top = 4194301
    power = 1
    for _ in range(width - 1):
        power = power * base % top
    seen = {}
    found = 0
    h = 0
    for i in range(1, len(data) + 1):
        if i > width:
            h = (h - (data[i - width - 1] * power % top) + top) % top
        h = (h * base + data[i - 1]) % top
        if i >= width:
            first_at = seen.get(h)
            if first_at:
                if data[first_at - 1:first_at - 1 + width] == data[i - width:i]:
                    found += 1
            else:
                seen[h] = i - width + 1
    return found


def hex_dump(data):
    offset = 0
    while data:
        chunk = data[:16]
        line = "%06X  " % offset
        for byte in chunk:
            line += "%02X " % byte
        line += " " * (3 * (16 - len(chunk)))
        line += " |"
        for byte in chunk:
            line += chr(byte) if 32 <= byte < 127 else "."
        line += "|"
        print(line)
        offset += 16
        data = data[16:]


words = ["lorem", "ipsum", "dolor", "sit", "amet", "zuv", "block", "series", "map", "func"]


def make_text(count):
    out = []
    for _ in range(count):
        out.append(words[rand(len(words))])
        out.append("\n" if rand(12) == 0 else " ")
    return "".join(out)


def make_noise(count):
    return bytes(rand(256) for _ in range(count))


total_crc = 0
total_fletcher = 0
sums = [0, 0]
for rnd in range(1, 121):
    if rnd % 2 == 1:
        data = make_text(400 + rand(800)).encode()
    else:
        data = make_noise(1000 + rand(3000))
    total_crc = (total_crc + crc16(data)) % 1000003
    total_fletcher = (total_fletcher + fletcher16(data)) % 1000003
    pair = adler(data)
    sums = [(sums[0] + pair[0]) % 1000003, (sums[1] + pair[1]) % 1000003]
    if rnd % 24 == 0:
        print("round", rnd, "bytes", len(data), "crc", "%04X" % crc16(data),
              "fletcher", "%04X" % fletcher16(data), "adler", "%04X" % pair[0], "%04X" % pair[1])
print("totals", total_crc, total_fletcher, "[%d %d]" % (sums[0], sums[1]))
print("check:", "%04X" % crc16(b"123456789"))

text = make_text(12000).encode()
print("repeated windows of 12 in text:", repeats(text, 12))
print("repeated windows of 6 in noise:", repeats(make_noise(6000), 6))
hex_dump(text[:80])
hex_dump(make_noise(40))
