"""Support tickets as maps, triaged by a comparator and tallied by queue."""
import datetime

state = 7


def next_below(n):
    global state
    state = state * 1499 % 999979
    return state % n


queues = ["billing", "login", "network", "printing", "storage", "email"]
names = ["Alder", "Birch", "Cedar", "Dogwood", "Elm", "Fir", "Ginkgo", "Hazel"]
kinds = ["bug", "question", "outage", "request"]
START = datetime.date(2025, 3, 1)


def new_ticket(n):
    name = names[next_below(8)]
    kind = kinds[next_below(4)]
    queue = queues[next_below(6)]
    priority = 1 + next_below(5)
    opened = START + datetime.timedelta(days=next_below(300))
    return {"id": n, "name": name, "type": kind, "queue": queue, "priority": priority,
            "opened": opened}


tickets = [new_ticket(n) for n in range(1, 40001)]


def fmt(d):
    return "%d-%s-%d" % (d.day, d.strftime("%b"), d.year)


def show(t):
    print(t["id"], t["name"], t["type"], t["queue"], t["priority"], fmt(t["opened"]))


tickets.sort(key=lambda t: (-t["priority"], t["opened"], t["queue"], t["id"]))
print("triage order:")
for t in tickets[:3]:
    show(t)
for t in tickets[-3:]:
    show(t)

tickets.sort(key=lambda t: (t["name"], t["type"], t["id"]))
print("by requester:")
for t in tickets[:3]:
    show(t)

per_queue = {}
weight = {}
for t in tickets:
    q = t["queue"]
    if q in per_queue:
        per_queue[q] += 1
        weight[q] += t["priority"]
    else:
        per_queue[q] = 1
        weight[q] = t["priority"]
for q in sorted(queues):
    print(q, per_queue[q], weight[q])

urgent = 0
for t in tickets:
    if t["type"] == "outage" and t["priority"] >= 4:
        urgent += 1
print("urgent outages", urgent)
