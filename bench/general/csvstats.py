"""Sales as comma-separated text: records split, grouped in maps, summed and reported."""
seed = 31


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


regions = ["north", "south", "east", "west", "central"]
products = ["apples", "pears", "plums", "cherries", "grapes", "figs", "dates", "limes"]


def make_csv(n):
    out = ["region,product,quantity,price,day\n"]
    for i in range(1, n + 1):
        if i % 97 == 0:
            out.append("west,figs,n/a,120,%d\n" % (1 + i % 28))
        elif i % 131 == 0:
            out.append("east,limes,,\n")
        else:
            region = regions[random_below(len(regions))]
            product = products[random_below(len(products))]
            qty = 1 + random_below(20)
            price = 50 + random_below(1950)
            day = 1 + random_below(28)
            out.append("%s,%s,%d,%d,%d\n" % (region, product, qty, price, day))
    return "".join(out)


def money(cents):
    return "%d.%02d" % (cents // 100, cents % 100)


def add_to(table, key, amount):
    table[key] = table.get(key, 0) + amount


def number(text):
    try:
        return int(text)
    except ValueError:
        return None


text = make_csv(60000)
lines = text.split("\n")
header = lines[0].split(",")
print("columns", len(header), "lines", len(lines))

revenue, units, sales, best, by_day, pairs = {}, {}, {}, {}, {}, {}
rejected = 0
for line in lines[1:]:
    if line:
        fields = line.split(",")
        qty = price = None
        if len(fields) == 5:
            qty = number(fields[2])
            if qty is not None:
                price = number(fields[3])
        if qty is not None and price is not None:
            region = fields[0]
            amount = qty * price
            add_to(revenue, region, amount)
            add_to(units, fields[1], qty)
            add_to(sales, region, 1)
            add_to(by_day, int(fields[4]), amount)
            add_to(pairs, region + "/" + fields[1], amount)
            if region not in best or amount > best[region]:
                best[region] = amount
        else:
            rejected += 1
print("rejected", rejected)

print("region".ljust(10), "sales".rjust(8), "revenue".rjust(14), "average".rjust(10), "best".rjust(10))
for region in sorted(revenue):
    total = revenue[region]
    n = sales[region]
    print(region.ljust(10), str(n).rjust(8), money(total).rjust(14),
          money(total // n).rjust(10), money(best[region]).rjust(10))

print("units by product, most first:")
for u, p in sorted(((u, p) for p, u in units.items()), reverse=True):
    print(p.ljust(10), str(u).rjust(8))

busiest = busiest_day = 0
for d in sorted(by_day):
    if by_day[d] > busiest:
        busiest, busiest_day = by_day[d], d
print("busiest day", busiest_day, money(busiest))

top = sorted(pairs, key=lambda k: (-pairs[k], k))
for k in top[:4]:
    print(k.ljust(16), money(pairs[k]).rjust(12))
