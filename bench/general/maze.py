# Breadth-first search on a grid maze, a queue of cell indexes taken from its head.
from collections import deque

seed = 4242


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


# The maze is a list of booleans, True where a wall stands; a cell is its
# 1-based index, row by row.
width = 110
height = 110
cells = width * height
walls = [None]
for i in range(cells):
    walls.append(3 > rand(10))
walls[1] = False
walls[cells] = False


def neighbours(cell):
    row = (cell - 1) // width
    col = cell - 1 - row * width
    found = []
    if row > 0:
        found.append(cell - width)
    if row < height - 1:
        found.append(cell + width)
    if col > 0:
        found.append(cell - 1)
    if col < width - 1:
        found.append(cell + 1)
    return found


def bfs(start):
    dist = [None] * (cells + 1)
    dist[start] = 0
    queue = deque([start])
    while queue:
        cell = queue.popleft()
        d = 1 + dist[cell]
        for next_cell in neighbours(cell):
            if not walls[next_cell] and dist[next_cell] is None:
                dist[next_cell] = d
                queue.append(next_cell)
    return dist


def path_to(dist, goal):
    path = []
    cell = goal
    while dist[cell] > 0:
        d = dist[cell]
        path.insert(0, cell)
        for n in neighbours(cell):
            if dist[n] == d - 1:
                cell = n
                break
    path.insert(0, cell)
    return path


def block(items):
    return "[" + " ".join(str(x) for x in items) + "]"


dist = bfs(1)
reached = 0
farthest = 0
far_cell = 1
for i in range(1, cells + 1):
    d = dist[i]
    if d is not None:
        reached += 1
        if d > farthest:
            farthest = d
            far_cell = i
print("reached:", reached, "of", cells, "farthest:", farthest, "at", far_cell)
d = dist[cells]
if d is not None:
    path = path_to(dist, cells)
    print("corner to corner:", d, "steps, path of", len(path), "cells, first", block(path[:6]))
else:
    print("corner to corner: no way")

open_total = 0
for rnd in range(1, 46):
    for _ in range(60):
        w = 1 + rand(cells)
        walls[w] = False
    dist = bfs(1 + rand(cells))
    count = 0
    sum_d = 0
    for d in dist[1:]:
        if d is not None:
            count += 1
            sum_d += d
    open_total += count
    if rnd % 5 == 0:
        print("round", rnd, "reached", count, "mean distance x100", int(sum_d * 100 / count))
print("total reached:", open_total)

room_of = [0] * (cells + 1)
rooms = 0
sizes = []
for start in range(1, cells + 1):
    if not walls[start] and room_of[start] == 0:
        rooms += 1
        room_of[start] = rooms
        queue = deque([start])
        size = 0
        while queue:
            cell = queue.popleft()
            size += 1
            for n in neighbours(cell):
                if not walls[n] and room_of[n] == 0:
                    room_of[n] = rooms
                    queue.append(n)
        sizes.append(size)
print("rooms:", rooms, "largest:", max(sizes), "single cells:", len([s for s in sizes if s <= 1]))
