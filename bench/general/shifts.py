"""Work shifts as maps, ordered by site, day and hours, totalled by site and worker."""
import datetime

seed = 11


def roll(n):
    global seed
    seed = seed * 1901 % 999983
    return seed % n


sites = ["depot", "harbour", "mill", "yard", "store"]
workers = ["Ada", "Bea", "Cal", "Dot", "Eli", "Fay", "Gil", "Hal", "Ida"]
start = datetime.date(2025, 2, 3)

shifts = []
for n in range(1, 30001):
    shifts.append({
        "id": n,
        "worker": workers[roll(9)],
        "site": sites[roll(5)],
        "day": start + datetime.timedelta(days=roll(120)),
        "hours": 2 + roll(10),
    })


def day_text(d):
    return "%d-%s-%d" % (d.day, d.strftime("%b"), d.year)


def show(s):
    print(s["id"], s["worker"], s["site"], day_text(s["day"]), s["hours"])


shifts.sort(key=lambda s: (s["site"], s["day"], -s["hours"], s["id"]))
print("by site and day:")
for s in shifts[:3]:
    show(s)
for s in shifts[29997:]:
    show(s)

hours = {}
long = {}
for s in shifts:
    if s["site"] in hours:
        hours[s["site"]] += s["hours"]
    else:
        hours[s["site"]] = s["hours"]
    if s["hours"] >= 10:
        if s["worker"] in long:
            long[s["worker"]] += 1
        else:
            long[s["worker"]] = 1
for k in sorted(sites):
    print(k, hours[k])
for w in sorted(workers):
    print(w, long[w])

shifts.sort(key=lambda s: (s["worker"], -s["day"].toordinal(), s["id"]))
print("by worker:")
for s in shifts[:3]:
    show(s)
