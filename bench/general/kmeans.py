# Statistics and k-means clustering over lists of floats.
import math

seed = 31337


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


def noise(spread):
    return (rand(1000) + rand(1000) + rand(1000) + rand(1000) - 2000) / 2000.0 * spread


def zround(x):
    # Halves away from zero.
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def hundredths(x):
    return int(zround(x * 100))


def block(items):
    return "[" + " ".join(str(x) for x in items) + "]"


centres = [10.0, 10.0, 40.0, 12.0, 25.0, 35.0, 55.0, 45.0, 12.0, 50.0]
points = []
for _ in range(14000):
    c = 2 * rand(5)
    points.append(centres[c] + noise(9.0))
    points.append(centres[c + 1] + noise(7.0))
print("points:", len(points) // 2)


def describe(values):
    n = len(values)
    mean = sum(values) / n
    var = 0.0
    for v in values:
        var += (v - mean) * (v - mean)
    s = sorted(values)
    if n % 2 == 1:
        mid = s[(n + 1) // 2 - 1]
    else:
        mid = (s[n // 2 - 1] + s[n // 2]) / 2
    return [hundredths(mean), hundredths(math.sqrt(var / n)), hundredths(s[0]), hundredths(s[-1]),
            hundredths(mid)]


xs = points[0::2]
ys = points[1::2]
print("x:", block(describe(xs)))
print("y:", block(describe(ys)))

k = 5
centroids = points[:k * 2]
owner = [0] * (len(points) // 2)
rounds = 0
moved = 1
while moved > 0 and rounds < 40:
    rounds += 1
    moved = 0
    for i in range(len(owner)):
        x = points[2 * i]
        y = points[2 * i + 1]
        best = 0
        best_d = 1.0e30
        for j in range(k):
            cx = centroids[2 * j]
            cy = centroids[2 * j + 1]
            d = (x - cx) * (x - cx) + (y - cy) * (y - cy)
            if d < best_d:
                best_d = d
                best = j + 1
        if best != owner[i]:
            moved += 1
            owner[i] = best
    for j in range(1, k + 1):
        mine_x = [xs[i] for i in range(len(owner)) if owner[i] == j]
        mine_y = [ys[i] for i in range(len(owner)) if owner[i] == j]
        if mine_x:
            centroids[2 * j - 2] = sum(mine_x) / len(mine_x)
            centroids[2 * j - 1] = sum(mine_y) / len(mine_y)
    print("round", rounds, "moved", moved)

for j in range(1, k + 1):
    cx = centroids[2 * j - 2]
    cy = centroids[2 * j - 1]
    dists = [math.sqrt((points[2 * i] - cx) ** 2 + (points[2 * i + 1] - cy) ** 2)
             for i in range(len(owner)) if owner[i] == j]
    far = 0.0
    near = 1.0e30
    for d in dists:
        far = max(far, d)
        near = min(near, d)
    within = len([d for d in dists if d < 5.0])
    print("cluster", j, "size", len(dists), "centre", hundredths(cx), hundredths(cy),
          "radius", hundredths(far), "nearest", hundredths(near), "within 5:", within)

hist = [0] * 40
for i in range(len(owner)):
    j = owner[i]
    d = math.sqrt((points[2 * i] - centroids[2 * j - 2]) ** 2 + (points[2 * i + 1] - centroids[2 * j - 1]) ** 2)
    b = 1 + int(d)
    if b <= 40:
        hist[b - 1] += 1
print("histogram:", block([int(zround(n / 10)) * 10 for n in hist]))
