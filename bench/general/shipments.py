"""Shipments as maps, tallied by city and carrier, walked in a shuffled order."""
seed = 11


def next_below(n):
    global seed
    seed = seed * 1103 % 999961
    return seed % n


cities = ["Arles", "Bergen", "Cork", "Dover", "Essen", "Faro", "Gent"]
carriers = ["post", "rail", "road", "sea"]


def new_shipment(n):
    return {
        "id": n,
        "city": cities[next_below(7)],
        "carrier": carriers[next_below(4)],
        "weight": 1 + next_below(90),
        "late": next_below(10) == 0,
    }


shipments = [new_shipment(n) for n in range(1, 30001)]

# A shuffled order of the shipments: an index table.
order = list(range(1, 30001))
for k in range(1, 30000):
    j = k + next_below(30001 - k)
    t = order[k - 1]
    order[k - 1] = order[j - 1]
    order[j - 1] = t

by_city = {}
weight_by_city = {}
late_by_carrier = {}
for c in cities:
    by_city[c] = 0
    weight_by_city[c] = 0
for c in carriers:
    late_by_carrier[c] = 0

heaviest = 0
for rnd in range(3):
    for k in range(30000):
        s = shipments[order[k] - 1]
        by_city[s["city"]] = by_city[s["city"]] + 1
        weight_by_city[s["city"]] = weight_by_city[s["city"]] + s["weight"]
        if s["late"]:
            late_by_carrier[s["carrier"]] = late_by_carrier[s["carrier"]] + 1
        if s["weight"] > heaviest:
            heaviest = s["weight"]
for c in sorted(cities):
    print(c, by_city[c], weight_by_city[c])
for c in carriers:
    print(c, late_by_carrier[c])
print("heaviest", heaviest)

total = 0
for k in range(1, 30001):
    total = (total + (k * order[k - 1]) % 1000003) % 1000003
print("order sum", total)
for k in range(3):
    s = shipments[order[k] - 1]
    print(s["id"], s["city"], s["carrier"], s["weight"])
