"""Room bookings by date: sorted by comparators, filtered by functions passed in."""
import datetime
import functools

seed = 11


def draw(n):
    global seed
    seed = seed * 1103 % 999983
    return seed % n


guests = ["Abel", "Bria", "Cato", "Dora", "Eli", "Fay", "Gus", "Hana"]
start = datetime.date(2025, 1, 1)

bookings = []
for n in range(1, 30001):
    arrive = start + datetime.timedelta(days=draw(365))
    bookings.append({
        "id": n,
        "guest": guests[draw(8)],
        "room": 100 + draw(40),
        "arrive": arrive,
        "leave": arrive + datetime.timedelta(days=1 + draw(9)),
    })


def stamp(d):
    return "%d/%d/%d" % (d.year, d.month, d.day)


def line(b):
    print(b["id"], b["guest"], b["room"], stamp(b["arrive"]), stamp(b["leave"]))


def by_arrival(a, b):
    if a["arrive"] != b["arrive"]:
        return -1 if a["arrive"] < b["arrive"] else 1
    if a["room"] != b["room"]:
        return -1 if a["room"] < b["room"] else 1
    return -1 if a["id"] < b["id"] else 1


bookings.sort(key=functools.cmp_to_key(by_arrival))
print("by arrival and room:")
for b in bookings[:3]:
    line(b)


def nights(b):
    return (b["leave"] - b["arrive"]).days


def long_stay(b):
    return nights(b) >= 7


def summer(b):
    return datetime.date(2025, 6, 1) <= b["arrive"] < datetime.date(2025, 9, 1)


def count_by(test, items):
    n = 0
    for b in items:
        if test(b):
            n += 1
    return n


def total_by(measure, items):
    total = 0
    for b in items:
        total += measure(b)
    return total


print("long stays:", count_by(long_stay, bookings))
print("summer stays:", count_by(summer, bookings))
print("nights:", total_by(nights, bookings))


def by_departure(a, b):
    if a["leave"] == b["leave"]:
        return -1 if a["id"] < b["id"] else 1
    return -1 if a["leave"] > b["leave"] else 1


bookings.sort(key=functools.cmp_to_key(by_departure))
print("by departure, latest first:")
for b in bookings[:3]:
    line(b)

per_room = {}
for b in bookings:
    if summer(b):
        r = b["room"]
        per_room[r] = per_room.get(r, 0) + nights(b)
rooms = [[r, n] for r, n in per_room.items()]


def by_nights(a, b):
    if a[1] == b[1]:
        return -1 if a[0] < b[0] else 1
    return -1 if a[1] > b[1] else 1


rooms.sort(key=functools.cmp_to_key(by_nights))
print("busiest rooms:")
for r in rooms[:3]:
    print(r[0], r[1])
