# A shop's ledger: accounts and stock as nested lists, money in cents.

seed = 99


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


def money(cents):
    sign = "-" if cents < 0 else ""
    whole, frac = divmod(abs(cents), 100)
    return "%s$%s.%02d" % (sign, "{:,}".format(whole).replace(",", "'"), frac)


accounts = []
for name in ["Ada", "Ben", "Cai", "Dee", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jon", "Kim", "Lou"]:
    accounts.append([name, 10000, []])
stock = [
    ["tea", 350, 400],
    ["rice", 225, 900],
    ["soap", 175, 300],
    ["lamp", 2400, 40],
    ["rope", 640, 120],
    ["salt", 95, 800],
]
failed = 0
restocked = 0
sales = 0


def restock(item, qty):
    global restocked
    item[2] += qty * 10
    restocked += 1


def sale(account, item, qty):
    global failed, sales
    cost = item[1] * qty
    if item[2] < qty:
        restock(item, qty)
        return None
    if account[1] < cost:
        failed += 1
        return None
    account[1] -= cost
    item[2] -= qty
    sales += cost
    account[2].append("%s x%d = %s" % (item[0], qty, money(cost)))
    if len(account[2]) > 4:
        del account[2][0]
    return cost


def deposit(account, amount):
    account[1] += amount
    account[2].append("deposit " + money(amount))
    if len(account[2]) > 4:
        del account[2][0]


for day in range(300000):
    account = accounts[random_below(len(accounts))]
    if random_below(5) == 0:
        deposit(account, 1000 * (1 + random_below(20)))
    else:
        item = stock[random_below(len(stock))]
        sale(account, item, 1 + random_below(6))

print("sales:", money(sales), "failed:", failed, "restocked:", restocked)
for account in accounts:
    print(account[0].ljust(6) + money(account[1]).rjust(12) + "  last: " + account[2][-1])
for item in stock:
    print(item[0].ljust(6) + money(item[1]).rjust(8) + str(item[2]).rjust(6))
richest = accounts[0]
for account in accounts[1:]:
    if account[1] > richest[1]:
        richest = account
print("richest:", richest[0], money(richest[1]))
print("history of", richest[0])
for line in richest[2]:
    print("  ", line)
