seed = 11


def roll(n):
    global seed
    seed = seed * 1237 % 999961
    return seed % n


names = ["anchor", "bracket", "clamp", "dowel", "eyelet", "flange", "gasket", "hook", "inlay", "joist"]
shelves = ["A", "B", "C", "D"]


class Item:
    def __init__(self, sku, name, shelf, stock, price):
        self.sku = sku
        self.name = name
        self.shelf = shelf
        self.stock = stock
        self.price = price
        self.sold = 0
        self.returned = 0

    def value(self):
        return self.stock * self.price

    def low(self):
        return self.stock < 5

    def label(self):
        return self.sku + " " + self.name + " @" + self.shelf


stock = {}
skus = []
for i in range(1, 401):
    sku = "S" + str(1000 + i)
    skus.append(sku)
    name = names[roll(len(names))]
    shelf = shelves[roll(len(shelves))]
    st = 10 + roll(40)
    price = 1 + roll(90)
    stock[sku] = Item(sku, name, shelf, st, price)

kinds = ["receive", "sell", "sell", "sell", "return", "move", "count"]
events = []
for _ in range(150000):
    k = kinds[roll(len(kinds))]
    s = skus[roll(len(skus))]
    q = 1 + roll(6)
    events.append([k, s, q])

refused = 0
moves = 0
audit = {}
takings = 0
for ev in events:
    it = stock[ev[1]]
    qty = ev[2]
    k = ev[0]
    if k == "receive":
        it.stock += qty
    elif k == "sell":
        if it.stock >= qty:
            it.stock -= qty
            it.sold += qty
            takings += qty * it.price
        else:
            refused += 1
    elif k == "return":
        it.stock += 1
        it.returned += 1
    elif k == "move":
        it.shelf = shelves[qty % len(shelves)]
        moves += 1
    elif k == "count":
        if it.shelf in audit:
            audit[it.shelf] += it.stock
        else:
            audit[it.shelf] = it.stock

print("takings", takings, "refused", refused, "moves", moves)
for s in shelves:
    print("audit", s, audit.get(s, "none"))

for s in shelves:
    n = units = worth = 0
    for sku in skus:
        it = stock[sku]
        if it.shelf == s:
            n += 1
            units += it.stock
            worth += it.value()
    print(s, n, units, worth)

low = [sku for sku in skus if stock[sku].low()]
print("low", len(low))
best = sorted((stock[sku] for sku in skus), key=lambda it: (-it.sold, it.sku))
for it in best[:5]:
    print(it.label(), it.sold, it.returned)

per_name = {}
for sku in skus:
    it = stock[sku]
    per_name[it.name] = per_name.get(it.name, 0) + it.sold
for nm in sorted(names):
    print(nm, per_name.get(nm, "none"))
