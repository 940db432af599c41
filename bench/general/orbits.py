# Bodies pulling on each other: objects of floats moved by their own methods,
# probes that only feel the pull.
import math

seed = 4242


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


def spread_of(spread):
    return (rand(2001) - 1000) / 1000.0 * spread


def zround(x):
    return math.floor(x + 0.5) if x >= 0 else -math.floor(-x + 0.5)


def millis(x):
    return int(zround(x * 1000))


class Body:
    def __init__(self, name, x, y, vx, vy, mass=1.0):
        self.name = name
        self.x, self.y, self.vx, self.vy, self.mass = x, y, vx, vy, mass

    def pull(self, fx, fy, dt):
        self.vx = fx / self.mass * dt + self.vx
        self.vy = fy / self.mass * dt + self.vy

    def move(self, dt):
        self.x = self.vx * dt + self.x
        self.y = self.vy * dt + self.y

    def kinetic(self):
        return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy)

    def distance(self):
        return math.sqrt(self.x * self.x + self.y * self.y)


class Probe(Body):
    def __init__(self, name, x, y, vx, vy):
        super().__init__(name, x, y, vx, vy)
        self.escaped = False

    def move(self, dt):
        self.x = self.vx * dt + self.x
        self.y = self.vy * dt + self.y
        if self.distance() > 40.0:
            self.escaped = True


softening = 0.01
heavy = []
for i in range(1, 25):
    name = "star-%d" % i
    x = spread_of(20.0)
    y = spread_of(20.0)
    vx = spread_of(0.5)
    vy = spread_of(0.5)
    mass = (rand(90) + 10) / 10.0
    heavy.append(Body(name, x, y, vx, vy, mass))
probes = []
for i in range(1, 61):
    name = "probe-%d" % i
    x = spread_of(30.0)
    y = spread_of(30.0)
    vx = spread_of(4.0)
    vy = spread_of(4.0)
    probes.append(Probe(name, x, y, vx, vy))


def step(dt):
    n = len(heavy)
    for i in range(n):
        a = heavy[i]
        j = i + 1
        while j < n:
            b = heavy[j]
            dx = b.x - a.x
            dy = b.y - a.y
            d2 = dx * dx + dy * dy + softening
            inv_cube = 1.0 / (d2 * math.sqrt(d2))
            fx = dx * inv_cube * a.mass * b.mass
            fy = dy * inv_cube * a.mass * b.mass
            a.pull(fx, fy, dt)
            b.pull(-fx, -fy, dt)
            j += 1
    for p in probes:
        if not p.escaped:
            for b in heavy:
                dx = b.x - p.x
                dy = b.y - p.y
                d2 = dx * dx + dy * dy + softening
                inv_cube = 1.0 / (d2 * math.sqrt(d2))
                p.pull(dx * inv_cube * b.mass, dy * inv_cube * b.mass, dt)
    for b in heavy:
        b.move(dt)
    for p in probes:
        if not p.escaped:
            p.move(dt)


def energy():
    e = 0.0
    for b in heavy:
        e = e + b.kinetic()
    n = len(heavy)
    for i in range(n):
        a = heavy[i]
        for j in range(1, n - i):
            b = heavy[i + j]
            dx = b.x - a.x
            dy = b.y - a.y
            e = e - (a.mass * b.mass / math.sqrt(dx * dx + dy * dy + softening))
    return e


print("energy at start", millis(energy()))
for t in range(1, 13):
    for _ in range(20):
        step(0.04)
    out = sum(1 for p in probes if p.escaped)
    print("after", t * 20, "steps: energy", millis(energy()), "probes escaped", out)

by_mass = sorted(heavy, key=lambda b: -b.mass)
for b in by_mass[:5]:
    print(b.name, "mass", millis(b.mass), "at", millis(b.x), millis(b.y), "speed",
          millis(math.sqrt(b.vx * b.vx + b.vy * b.vy)))
far = sorted(probes, key=lambda p: -p.distance())
for p in far[:5]:
    print(p.name, "escaped", "true" if p.escaped else "false", "distance", millis(p.distance()))
