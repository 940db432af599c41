"""Elevators as objects serving calls floor by floor, tick by tick."""
seed = 3


def roll(n):
    global seed
    seed = seed * 1409 % 999961
    return seed % n


floors = 20


class Car:
    def __init__(self, id):
        self.id = id
        self.floor = 1
        self.going = 0
        self.stops = []
        self.moved = 0
        self.served = 0
        self.riders = []

    def idle(self):
        return not self.stops

    def distance(self, to):
        return abs(self.floor - to)

    def add_stop(self, f):
        if f not in self.stops:
            self.stops.append(f)

    def step(self, now):
        if not self.stops:
            self.going = 0
            return 0
        target = self.stops[0]
        if target > self.floor:
            self.floor += 1
            self.going = 1
            self.moved += 1
        elif target < self.floor:
            self.floor -= 1
            self.going = -1
            self.moved += 1
        before = len(self.riders)
        if self.floor in self.stops:
            self.stops.remove(self.floor)
            kept = []
            for r in self.riders:
                if r[1] == self.floor:
                    self.served += 1
                else:
                    kept.append(r)
            self.riders = kept
        return before - len(self.riders)


cars = [Car(i) for i in range(1, 5)]


def pick_car(f):
    best = None
    for c in cars:
        if c.idle():
            if best is None or c.distance(f) < best.distance(f):
                best = c
    if best:
        return best
    best = cars[0]
    for c in cars[1:]:
        if len(c.stops) < len(best.stops):
            best = c
    return best


waiting = []
arrived = 0
longest = 0
for now in range(1, 40001):
    if roll(3) == 0:
        frm = 1 + roll(floors)
        to = 1 + roll(floors)
        if frm != to:
            c = pick_car(frm)
            c.add_stop(frm)
            waiting.append([c.id, frm, to, now])
    for c in cars:
        arrived += c.step(now)
        i = 0
        while i < len(waiting):
            r = waiting[i]
            if r[0] == c.id and r[1] == c.floor:
                c.riders.append([r[3], r[2]])
                c.add_stop(r[2])
                longest = max(longest, now - r[3])
                del waiting[i]
            else:
                i += 1

for c in cars:
    print("car", c.id, "at", c.floor, "moved", c.moved, "served", c.served, "stops", len(c.stops))
print("arrived", arrived, "waiting", len(waiting), "longest wait", longest)
