"""A fleet of vehicles as objects with methods, ranked by several keys and filtered."""
state = 7


def next_below(n):
    global state
    state = state * 1301 % 999983
    return state % n


makes = ["Avia", "Borg", "Corsa", "Delta", "Ember", "Fiord", "Gala", "Helix"]
kinds = ["van", "truck", "bus", "car", "bike"]
depots = ["harbour", "airport", "market"]


class Vehicle:
    def __init__(self, plate, maker, kind, depot, km, year, load):
        self.plate = plate
        self.maker = maker
        self.kind = kind
        self.depot = depot
        self.km = km
        self.year = year
        self.load = load

    def title(self):
        return "%s-%d" % (self.maker, self.plate)

    def is_heavy(self):
        return self.kind == "truck" or self.kind == "bus"

    def fee(self):
        k = self.kind
        if k == "bike":
            return self.load
        if k == "car":
            return self.km % 50
        if k == "van":
            return self.km % 40 + self.load
        if k == "truck":
            return self.km % 20 + self.load * 2
        return self.km % 25 + 30

    def age(self, now):
        return now - self.year


fleet = []
for i in range(1, 15001):
    maker = makes[next_below(len(makes))]
    kind = kinds[next_below(len(kinds))]
    depot = depots[next_below(len(depots))]
    km = next_below(200000)
    year = 1995 + next_below(30)
    load = next_below(40)
    fleet.append(Vehicle(1000 + i, maker, kind, depot, km, year, load))


def first_three(label, lst):
    print(label, len(lst))
    for v in lst[:3]:
        print("  ", v.title(), v.kind, v.depot, v.year, v.km)


ranked = sorted(fleet, key=lambda v: (v.depot, v.kind, -v.year, v.plate))
first_three("by depot, kind and year", ranked)

by_maker = sorted(fleet, key=lambda v: (v.maker, -v.km, v.plate))
first_three("by maker and km", by_maker)

heavy_old = [v for v in fleet if v.is_heavy() and v.age(2025) > 20]
first_three("heavy and old", heavy_old)
light_new = [v for v in fleet if not v.is_heavy() and v.year >= 2022]
first_three("light and new", light_new)

for d in depots:
    n = 0
    fees = 0
    for v in fleet:
        if v.depot == d:
            n += 1
            fees += v.fee()
    print(d, n, fees)

longest = sorted(fleet, key=lambda v: (-v.km, v.plate))
for v in longest[:6]:
    print(v.title(), v.km)
