# Escape-time fractals drawn as text: the Mandelbrot set, zoomed windows and Julia sets.
import math

shades = " .:-=+*#%"


def mandel_turns(cx, cy, limit):
    x = y = x2 = y2 = 0.0
    n = 0
    while n < limit and x2 + y2 <= 4.0:
        y = 2.0 * x * y + cy
        x = x2 - y2 + cx
        x2 = x * x
        y2 = y * y
        n += 1
    return n


julia_c = [0.0, 0.0]


def julia_turns(zx, zy, limit):
    x2 = zx * zx
    y2 = zy * zy
    n = 0
    while n < limit and x2 + y2 <= 4.0:
        zy = 2.0 * zx * zy + julia_c[1]
        zx = x2 - y2 + julia_c[0]
        x2 = zx * zx
        y2 = zy * zy
        n += 1
    return n


histogram = []
turns_taken = 0
inside = 0


def draw(turns, width, height, x0, x1, y0, y1, limit):
    global histogram, turns_taken, inside
    histogram = [0] * 10
    turns_taken = 0
    inside = 0
    lines = []
    for row in range(1, height + 1):
        cy = y1 - ((row - 1) * (y1 - y0) / (height - 1))
        line = []
        for col in range(1, width + 1):
            cx = (col - 1) * (x1 - x0) / (width - 1) + x0
            n = turns(cx, cy, limit)
            turns_taken += n
            if n == limit:
                inside += 1
                line.append("@")
                shade = 10
            else:
                shade = n % 9 + 1
                line.append(shades[shade - 1])
            histogram[shade - 1] += 1
        lines.append("".join(line))
    return lines


def zround(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def thousandths(x):
    return int(zround(x * 1000))


def block(items):
    return "[" + " ".join(str(x) for x in items) + "]"


def report(name, width, height, x0, x1, y0, y1):
    area = (x1 - x0) * (y1 - y0) * inside / (width * height)
    print(name, "turns", turns_taken, "inside", inside, "area x1000", thousandths(area))
    print("  shades", block(histogram))


picture = draw(mandel_turns, 78, 32, -2.2, 0.8, -1.2, 1.2, 120)
for line in picture:
    print(line.rstrip())
report("whole set", 78, 32, -2.2, 0.8, -1.2, 1.2)

windows = [-0.75, 0.1, 0.05, -0.1011, 0.9563, 0.01, -1.25066, 0.02012, 0.002,
           0.2799, 0.0080, 0.004]
for i in range(0, len(windows), 3):
    x, y, r = windows[i:i + 3]
    picture = draw(mandel_turns, 64, 24, x - r, x + r, y - r, y + r, 400)
    report("window at %s,%s" % (x, y), 64, 24, x - r, x + r, y - r, y + r)
    print("  middle line:", picture[11].rstrip())

julias = [-0.8, 0.156, 0.285, 0.01, -0.4, 0.6, -0.70176, -0.3842]
for i in range(0, len(julias), 2):
    a, b = julias[i:i + 2]
    julia_c = [a, b]
    picture = draw(julia_turns, 72, 28, -1.6, 1.6, -1.0, 1.0, 150)
    report("julia %s,%s" % (a, b), 72, 28, -1.6, 1.6, -1.0, 1.0)
    print("  middle line:", picture[13].rstrip())
