# Breadth-first search over a dict of adjacency lists, paths built as strings.

seed = 2024


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


size = 120


def key_of(r, c):
    return "%d:%d" % (r, c)


graph = {}
for r in range(1, size + 1):
    for c in range(1, size + 1):
        graph[key_of(r, c)] = []


def link(a, b):
    graph[a].append(b)
    graph[b].append(a)


for r in range(1, size + 1):
    for c in range(1, size + 1):
        if c < size and 0 < random_below(3):
            link(key_of(r, c), key_of(r, c + 1))
        if r < size and 0 < random_below(3):
            link(key_of(r, c), key_of(r + 1, c))


def bfs(start):
    came = {start: "-"}
    queue = [start]
    head = 0
    while head < len(queue):
        here = queue[head]
        head += 1
        for next_key in graph[here]:
            if next_key not in came:
                came[next_key] = here
                queue.append(next_key)
    return came


def path_text(came, goal):
    text = ""
    at_key = goal
    steps = 0
    while True:
        text = at_key + " " + text
        steps += 1
        at_key = came.get(at_key)
        if at_key is None or at_key == "-":
            break
    if at_key is None:
        return "unreachable"
    return "%d steps: %s" % (steps, text[:40])


reached_total = 0
starts = ["1:1", "30:30", "60:60", "1:60", "60:1", "15:45", "45:15", "20:20"]
for rnd in range(1, 5):
    for start in starts:
        came = bfs(start)
        reached_total += len(came)
        if rnd == 1:
            print(start, "reaches", len(came), "cells;", path_text(came, "31:31"))
print("reached in all:", reached_total)

seen = {}
components = []
for key in list(graph):
    if not seen.get(key):
        came = bfs(key)
        for k in came:
            seen[k] = True
        components.append(len(came))
components.sort(reverse=True)
print("components:", len(components), "largest:", " ".join(map(str, components[:5])))

rows = []
for r in range(1, size + 1):
    line = ""
    for c in range(1, size + 1):
        line += "0123456789"[len(graph[key_of(r, c)])]
    rows.append(line[::-1])
picture = ""
for line in rows:
    picture += line
    picture += "\n"
counts = [0, 0, 0, 0, 0]
for ch in picture:
    if ch != "\n":
        d = int(ord(ch) - ord("0"))
        counts[d] += 1
print("degrees:", " ".join(map(str, counts)))
print(picture[:61], end="\n")
