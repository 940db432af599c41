# An inventory of nested dicts and lists: stock moved, reported, compared as
# sets, saved as JSON.
import functools
import json

seed = 99991


def rand(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n + 1


def unique(items):
    # The first of each, in order.
    return list(dict.fromkeys(items))


def intersect(a, b):
    return unique([x for x in a if x in b])


def union(a, b):
    return unique(a + b)


def exclude(a, b):
    return unique([x for x in a if x not in b])


tag_names = ["metal", "wood", "glass", "small", "large", "fragile", "outdoor", "kitchen",
             "garden", "tools", "paint", "spare", "boxed", "heavy", "blue", "red"]
sites = ["north", "south", "east", "west", "harbour", "airport"]

catalogue = {}
codes = []
for i in range(1, 501):
    code = "sku-%d" % (1000 + i)
    codes.append(code)
    tags = []
    for _ in range(rand(4)):
        tags.append(tag_names[rand(len(tag_names)) - 1])
    catalogue[code] = ["item %d" % i, 50 * rand(400), unique(tags)]

stock = {}
for site in sites:
    held = {}
    for _ in range(300):
        k = codes[rand(len(codes)) - 1]
        held[k] = rand(50)
    stock[site] = held

short = 0
for day in range(150):
    for _ in range(500):
        site = sites[rand(len(sites)) - 1]
        code = codes[rand(len(codes)) - 1]
        held = stock[site]
        have = held.get(code, 0)
        r = rand(3)
        if r == 1:
            held[code] = have + rand(20)
        elif r == 2:
            want = rand(15)
            if want > have:
                short += 1
            else:
                held[code] = have - want
        else:
            other = stock[sites[rand(len(sites)) - 1]]
            moving = min(have, rand(10))
            held[code] = have - moving
            other[code] = moving + other.get(code, 0)
print("orders short:", short)


def value_of(code, qty):
    return qty * catalogue[code][1]


def by_value(a, b):
    if a[0] == b[0]:
        return -1 if a[1] < b[1] else 1
    return -1 if a[0] > b[0] else 1


for site in sites:
    held = stock[site]
    lines = [(code, qty) for code, qty in held.items() if qty != 0]
    ranked = [[value_of(code, qty), code] for code, qty in lines]
    ranked.sort(key=functools.cmp_to_key(by_value))
    total = 0
    for line in ranked:
        total += line[0]
    top = [line[1] for line in ranked[:5]]
    print(site.ljust(8), "lines", str(len(ranked)).rjust(4), "value", str(total).rjust(9),
          "top", " ".join(top))


def tags_at(site):
    held = stock[site]
    found = []
    for code, qty in held.items():
        if qty > 50 and 18500 < catalogue[code][1]:
            found.extend(catalogue[code][2])
    return unique(found)


everywhere = list(tag_names)
anywhere = []
for site in sites:
    t = tags_at(site)
    everywhere = intersect(everywhere, t)
    anywhere = union(anywhere, t)
print("tags everywhere:", len(everywhere), "anywhere:", len(anywhere))
print("tags nowhere:", " ".join(sorted(exclude(tag_names, anywhere))))


def in_stock(site):
    return [code for code, qty in stock[site].items() if qty > 30]


common = in_stock(sites[0])
counted = {}
for site in sites:
    codes_here = in_stock(site)
    common = intersect(common, codes_here)
    for c in codes_here:
        counted[c] = 1 + counted.get(c, 0)
only_one = [c for c, n in counted.items() if n == 1]
print("codes at every site:", len(common), "at one site:", len(only_one),
      "first:", " ".join(sorted(only_one)[:4]))

pairs = sorted((code, entry[1]) for code, entry in catalogue.items())
listing = []
for code, price in pairs:
    listing.append(code)
    listing.append(price)
prices = listing[1::2]
highest = 0
lowest = 1000000
for p in prices:
    highest = max(highest, p)
    lowest = min(lowest, p)
print("priciest:", highest, "cheapest:", lowest)
print("every fiftieth:", " ".join(str(x) for x in listing[0::100]))

rounds_ok = 0
for rnd in range(1, 71):
    for site in sites:
        held = stock[site]
        saved = json.dumps([[code, qty, catalogue[code]] for code, qty in held.items() if qty > 0],
                           separators=(",", ":"))
        back = json.loads(saved)
        sum_back = 0
        for line in back:
            sum_back += line[1]
        sum_held = 0
        for code, qty in held.items():
            sum_held += qty
        if sum_back == sum_held:
            rounds_ok += 1
        if rnd == 1 and site == "north":
            print("json length:", len(saved), "starts:", saved[:60])
print("json round trips equal:", rounds_ok)
