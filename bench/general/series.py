"""Series editing: a buffer edited in place, a ring of players, a window."""

seed = 31


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


buffer = []
cursor = 0
checks = 0
for _ in range(600000):
    op = random_below(6)
    if op == 0:
        text = ["ab", "xyz", "q", "----"][random_below(4)]
        buffer[cursor:cursor] = text
        cursor += len(text)
    elif op == 1:
        if cursor < len(buffer):
            del buffer[cursor:cursor + 1 + random_below(3)]
    elif op == 2:
        if cursor < len(buffer):
            buffer[cursor] = "*"
    elif op == 3:
        cursor = random_below(1 + len(buffer))
    elif op == 4:
        if cursor > 0:
            cursor -= 1
    else:
        if cursor < len(buffer):
            cursor += 1
        checks += len(buffer[cursor:cursor + 5])
    if len(buffer) > 600:
        cursor = 0
        del buffer[:300]
print("buffer:", len(buffer), "at", cursor + 1, "checks:", checks)
print("".join(buffer[:60]))

survivors = []
for n in range(1, 701):
    ring = list(range(1, n + 1))
    pos = 0
    k = 2 + n % 5
    while len(ring) > 1:
        for _ in range(k - 1):
            pos += 1
            if pos == len(ring):
                pos = 0
        del ring[pos]
        if pos == len(ring):
            pos = 0
    survivors.append(ring[0])
print("survivors:", *survivors[:12], "sum:", sum(survivors))

values = []
for _ in range(50000):
    values.append(random_below(1000))
window = values[:7]
total = sum(window)
best = total
best_at = 1
pos = 7
while pos < len(values):
    total = total - window[0] + values[pos]
    del window[0]
    window.append(values[pos])
    if total > best:
        best = total
        best_at = pos + 1 - 6
    pos += 1
print("best window:", best, "at", best_at, *values[best_at - 1:best_at + 6])
window.reverse()
print("last window reversed:", *window)
