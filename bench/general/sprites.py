"""Sprites: places, colours and dates read by first, second, third and pick, in functions."""

seed = 11


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


colours = [(255, 0, 0), (0, 128, 255), (12, 200, 40), (250, 250, 250), (90, 60, 30), (0, 0, 0)]
# (date, year, month, day), as a date's first four fields.
days = [("1-Jan-2024", 2024, 1, 1), ("14-Feb-2024", 2024, 2, 14), ("29-Feb-2024", 2024, 2, 29),
        ("3-Jun-2024", 2024, 6, 3), ("30-Sep-2024", 2024, 9, 30), ("25-Dec-2024", 2024, 12, 25)]

# A sprite: its place, its colour, the day it was drawn.
sprites = []
for i in range(4000):
    x = random_below(640)
    sprites.append([(x, random_below(480)), colours[random_below(6)], days[random_below(6)]])


def bounds(all_sprites):
    """The box holding every place."""
    p = all_sprites[0][0]
    min_x = max_x = p[0]
    min_y = max_y = p[1]
    for s in all_sprites:
        p = s[0]
        x = p[0]
        y = p[1]
        if x < min_x:
            min_x = x
        if x > max_x:
            max_x = x
        if y < min_y:
            min_y = y
        if y > max_y:
            max_y = y
    return [min_x, min_y, max_x, max_y]


def brightness(all_sprites):
    """The summed brightness of the colours, and how many are grey."""
    total = 0
    greys = 0
    for s in all_sprites:
        c = s[1]
        r = c[0]
        g = c[1]
        b = c[2]
        total = total + r + g + b
        if r == g and g == b:
            greys += 1
    return [total, greys]


def months(all_sprites):
    """Sprites drawn in each month, and on the first of one."""
    counts = [0] * 12
    firsts = 0
    for s in all_sprites:
        d = s[2]
        m = d[2]
        counts[m - 1] = 1 + counts[m - 1]
        if 1 == d[3]:
            firsts += 1
    return [counts, firsts]


def right_blues(all_sprites):
    """Places right of the middle, by the last of each sprite's colour bytes."""
    n = 0
    for s in all_sprites:
        if s[0][0] > 320:
            c = s[1]
            if c[-1] > 100:
                n += 1
    return n


box = light = per_month = None
blues = 0
for round_ in range(20):
    box = bounds(sprites)
    light = brightness(sprites)
    per_month = months(sprites)
    blues += right_blues(sprites)


def mold(v):
    return "[" + " ".join(mold(x) if isinstance(x, list) else str(x) for x in v) + "]"


print("box", mold(box))
print("brightness", mold(light))
print("months", mold(per_month))
print("right blues", blues)
