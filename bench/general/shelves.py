"""A catalogue of products as maps, priced by tiers, ranked and grouped by shelf."""
from functools import cmp_to_key

seed = 11


def roll(n):
    global seed
    seed = seed * 1409 % 999983
    return seed % n


shelves = ["A1", "A2", "B1", "B2", "C1", "C2"]
brands = ["Nord", "Vale", "Pike", "Rowan", "Tarn"]
tiers = {"bronze": 0, "silver": 5, "gold": 12, "platinum": 20}
tier_names = ["bronze", "silver", "gold", "platinum"]

products = []
for n in range(1, 30001):
    sku = 100000 + n
    brand = brands[roll(5)]
    shelf = shelves[roll(6)]
    tier = tier_names[roll(4)]
    price = 50 + roll(950)
    stock = roll(80)
    products.append({"sku": sku, "brand": brand, "shelf": shelf, "tier": tier,
                     "price": price, "stock": stock})


def net(p):
    return p["price"] * (100 - tiers[p["tier"]])


products.sort(key=lambda p: (p["shelf"], p["brand"], -p["price"], p["sku"]))
print("by shelf, brand and price:")
for p in products[:4]:
    print(p["sku"], p["shelf"], p["brand"], p["tier"], p["price"], p["stock"])

value = {}
count = {}
for p in products:
    s = p["shelf"]
    if s in value:
        value[s] += net(p)
        count[s] += 1
    else:
        value[s] = net(p)
        count[s] = 1
for s in shelves:
    print(s, count[s], value[s])

restock = []
for p in products:
    if p["stock"] < 3:
        restock.append({"sku": p["sku"], "want": 20 - p["stock"], "shelf": p["shelf"]})
print("restock lines", len(restock))
restock.sort(key=lambda r: (-r["want"], r["sku"]))
for r in restock[:3]:
    print(r["sku"], r["want"], r["shelf"])
