"""A product catalogue as maps, listed by a comparator and valued by category."""
seed = 23


def pick_below(n):
    global seed
    seed = seed * 2003 % 999961
    return seed % n


categories = ["tools", "garden", "kitchen", "toys", "books", "paint"]
makers = ["Acme", "Bolt", "Crest", "Dune", "Echo"]

products = []
for n in range(1, 35001):
    products.append({
        "sku": n,
        "category": categories[pick_below(6)],
        "maker": makers[pick_below(5)],
        "price": 99 + 25 * pick_below(400),
        "stock": pick_below(60),
    })


def show(p):
    print(p["sku"], p["category"], p["maker"], p["price"], p["stock"])


products.sort(key=lambda p: (p["category"], p["price"], p["maker"], p["sku"]))
print("by category and price:")
for p in products[:3]:
    show(p)
for p in products[34997:]:
    show(p)

value = {}
low = 0
for p in products:
    if p["category"] in value:
        value[p["category"]] += p["price"] * p["stock"]
    else:
        value[p["category"]] = p["price"] * p["stock"]
    if p["stock"] < 5 and p["price"] > 5000:
        low += 1
for c in sorted(categories):
    print(c, value[c])
print("dear and scarce", low)

products.sort(key=lambda p: (-p["stock"], p["sku"]))
print("by stock:")
for p in products[:3]:
    show(p)
