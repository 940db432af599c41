"""Invoices as maps, ranked by several keys and tallied by client."""
seed = 5


def draw(n):
    global seed
    seed = seed * 1777 % 999979
    return seed % n


clients = ["Arden", "Brook", "Cliff", "Dale", "Ember", "Ford", "Glen"]
states = ["paid", "open", "late"]

invoices = []
for n in range(1, 40001):
    invoices.append({
        "id": n,
        "client": clients[draw(7)],
        "state": states[draw(3)],
        "total": 10 * (1 + draw(500)),
        "week": 1 + draw(52),
    })


def line(v):
    print(v["id"], v["client"], v["state"], v["total"], v["week"])


invoices.sort(key=lambda v: (v["state"], -v["total"], v["id"]))
print("by state and total:")
for v in invoices[:3]:
    line(v)

owed = {}
for v in invoices:
    if v["state"] != "paid":
        if v["client"] in owed:
            owed[v["client"]] += v["total"]
        else:
            owed[v["client"]] = v["total"]
for c in sorted(clients):
    print(c, owed[c])

invoices.sort(key=lambda v: (-v["week"], v["id"]))
print("by week:")
for v in invoices[:3]:
    line(v)
