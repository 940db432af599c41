"""Parcels as objects with methods, priced, ranked and filtered by their methods."""
seed = 11


def roll(n):
    global seed
    seed = seed * 2039 % 1000003
    return seed % n


zones = ["alpha", "beta", "gamma", "delta"]
senders = ["Oak", "Pine", "Elm", "Ash", "Yew", "Fir"]


class Parcel:
    def __init__(self, id, sender, zone, grams, fast, days):
        self.id = id
        self.sender = sender
        self.zone = zone
        self.grams = grams
        self.fast = fast
        self.days = days

    def band(self):
        if self.grams < 1000:
            return "small"
        return "medium" if self.grams < 5000 else "large"

    def cost(self, rate):
        c = self.grams * rate
        return c + 500 if self.fast else c

    def is_late(self, limit):
        return self.days > limit

    def tag(self):
        return "%s#%d" % (self.sender, self.id)


parcels = []
for i in range(1, 12001):
    sender = senders[roll(len(senders))]
    zone = zones[roll(len(zones))]
    grams = 50 + roll(9000)
    fast = 0 == roll(3)
    days = 1 + roll(12)
    parcels.append(Parcel(i, sender, zone, grams, fast, days))


def show(label, lst):
    print(label, len(lst))
    for p in lst[:3]:
        print("  ", p.tag(), p.zone, p.band(), p.cost(3), p.days)


by_zone = sorted(parcels, key=lambda p: (p.zone, not p.fast, -p.grams, p.id))
show("by zone, speed and weight", by_zone)

late = [p for p in parcels if p.is_late(9) and p.band() == "large"]
show("late and large", late)

cheap = [p for p in parcels if not p.fast and p.cost(2) < 900]
show("cheap and slow", cheap)

for z in zones:
    n = 0
    total = 0
    lates = 0
    for p in parcels:
        if p.zone == z:
            n += 1
            total += p.cost(4)
            if p.is_late(10):
                lates += 1
    print(z, n, total, lates)

by_sender = sorted(parcels, key=lambda p: (p.sender, p.days, p.id))
for p in by_sender[:4]:
    print(p.tag(), p.days, p.band())
