"""Cars on a ring road: each speeds up, brakes to the gap ahead and dawdles at random; jams and flow reported."""
seed = 11


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


road_length = 3000
car_count = 700
max_speed = 5

positions = []
speeds = []
for i in range(1, car_count + 1):
    positions.append((i - 1) * 4)
    speeds.append(0)

stopped_total = 0
distance = 0


def step():
    global stopped_total, distance
    n = len(positions)
    for i in range(n):
        ahead = positions[0] + road_length if i == n - 1 else positions[i + 1]
        gap = ahead - positions[i] - 1
        v = speeds[i]
        if v < max_speed:
            v += 1
        if v > gap:
            v = gap
        if v > 0 and random_below(10) < 3:
            v -= 1
        speeds[i] = v
    for i in range(n):
        v = speeds[i]
        if v == 0:
            stopped_total += 1
        else:
            distance += v
        positions[i] += v


def jams():
    count = longest = run = 0
    for v in speeds:
        if v == 0:
            run += 1
            if run == 1:
                count += 1
            if run > longest:
                longest = run
        else:
            run = 0
    return count, longest


def speed_counts():
    counts = [0] * (max_speed + 1)
    for v in speeds:
        counts[v] += 1
    return counts


for t in range(1, 601):
    step()
    if t % 100 == 0:
        count, longest = jams()
        print("step %3d: moved %7d stopped %6d jams %3d longest %3d speeds [%s]" % (
            t, distance, stopped_total, count, longest, " ".join(str(c) for c in speed_counts())))
laps = 0
for p in positions:
    laps += p // road_length
print("laps", laps, "lead car at", positions[-1], "mean speed x100", distance * 100 // (600 * car_count))
