"""Orders as maps, ranked by several keys and summed by region."""
state = 31


def next_below(n):
    global state
    state = state * 1597 % 999983
    return state % n


customers = ["Acme", "Bolt", "Crest", "Dune", "Echo", "Flux", "Grain", "Haven", "Iris"]
regions = ["north", "south", "east", "west", "central"]
items = ["bolts", "cable", "drill", "gears", "hinge", "lamp", "nails"]


def new_order(n):
    customer = customers[next_below(9)]
    region = regions[next_below(5)]
    item = items[next_below(7)] + "-" + str(1 + next_below(20))
    amount = 5 * (1 + next_below(400))
    day = 1 + next_below(365)
    return {"number": n, "customer": customer, "region": region, "item": item,
            "amount": amount, "day": day}


orders = [new_order(n) for n in range(1, 60001)]


def line(o):
    print(o["number"], o["customer"], o["region"], o["item"], o["amount"], o["day"])


orders.sort(key=lambda o: (o["region"], -o["amount"], o["item"], o["number"]))
print("by region and amount:")
for o in orders[:3]:
    line(o)
for o in orders[-3:]:
    line(o)

sums = {}
counts = {}
for o in orders:
    if o["region"] in sums:
        sums[o["region"]] += o["amount"]
        counts[o["region"]] += 1
    else:
        sums[o["region"]] = o["amount"]
        counts[o["region"]] = 1
for r in sorted(regions):
    print(r, counts[r], sums[r])

orders.sort(key=lambda o: (o["day"], o["customer"], o["number"]))
print("by day and customer:")
for o in orders[:3]:
    line(o)
for o in orders[-3:]:
    line(o)
