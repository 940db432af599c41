"""A vending machine as a state machine driven by a stream of events: coins, choices, cancels and restocks, change paid greedily."""
seed = 3


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


coins = [200, 100, 50, 20, 10, 5]
till = [10, 10, 10, 10, 10, 10]
products = {"tea": 120, "soup": 185, "crisps": 95, "water": 60, "cake": 240}
stock = {name: 6 for name in products}

state = "idle"
credit = 0
chosen = None
sold = {}
totals = {}


def note(what):
    totals[what] = totals.get(what, 0) + 1


def make_change(amount):
    paid = [0] * 6
    for i, coin in enumerate(coins):
        n = min(till[i], amount // coin)
        paid[i] = n
        amount -= n * coin
    if amount > 0:
        return None
    for i in range(6):
        till[i] -= paid[i]
    return paid


def take_coin(coin):
    global credit
    at = coins.index(coin)
    till[at] += 1
    credit += coin


def refund():
    global credit
    if make_change(credit) is not None:
        note("refunded")
        credit = 0
    else:
        note("kept-credit")


def handle(event, arg):
    global state, chosen, credit
    if state == "idle":
        if event == "coin":
            take_coin(arg)
            state = "paying"
            note("coin")
        elif event == "choose":
            note("pay-first")
        elif event == "cancel":
            note("nothing-to-cancel")
        elif event == "restock":
            stock[arg] = 6
            note("restocked")
    elif state == "paying":
        if event == "coin":
            take_coin(arg)
            note("coin")
        elif event == "choose":
            price = products[arg]
            if stock[arg] == 0:
                note("sold-out")
            elif credit < price:
                note("short")
            else:
                chosen = arg
                state = "vending"
        elif event == "cancel":
            refund()
            state = "idle"
        elif event == "restock":
            note("busy")
    if state == "vending":
        price = products[chosen]
        if make_change(credit - price) is not None:
            stock[chosen] -= 1
            sold[chosen] = sold.get(chosen, 0) + 1
            credit = 0
            note("vended")
        else:
            note("no-change")
            refund()
        state = "paying" if credit > 0 else "idle"


names = list(products)
for i in range(1, 300001):
    r = random_below(10)
    if r < 5:
        handle("coin", coins[random_below(6)])
    elif r < 8:
        handle("choose", names[random_below(5)])
    elif r < 9:
        handle("cancel", None)
    else:
        handle("restock", names[random_below(5)])
    if i % 60000 == 0:
        print("after", i, "events the till holds [%s]" % " ".join(map(str, till)), "credit", credit, "state", state)
for name in names:
    print(name.ljust(8), "sold", sold.get(name, 0), "left", stock[name])
for what in sorted(totals):
    print(what.ljust(18), totals[what])
