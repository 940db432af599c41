"""A sales report: dated orders formatted in padded columns, money totals by month and weekday."""
import datetime

seed = 2026


def rand(n):
    global seed
    seed = (seed * 3877 + 29573) % 139968
    return (seed // 16) % n + 1


customers = ["Abbott", "Baker", "Castillo", "Dunmore", "Egan", "Fairweather", "Gupta", "Holm",
             "Ibarra", "Jansen", "Kowalski", "Lindqvist"]
# Prices in cents.
items = [
    ("pencil", 45),
    ("notebook", 320),
    ("stapler", 1299),
    ("lamp", 3450),
    ("chair", 14900),
    ("paper", 675),
    ("toner", 5810),
    ("scissors", 495),
]
months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
day_names = ["Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"]

start = datetime.date(2025, 1, 1)
orders = []
for n in range(1, 80001):
    item, price = items[rand(len(items)) - 1]
    orders.append((n, start + datetime.timedelta(days=n // 55),
                   customers[rand(len(customers)) - 1], item, price, rand(12)))


def money_text(cents):
    """Cents as dollars with ' between thousands."""
    return ("$" + format(cents // 100, ",").replace(",", "'") + "." + "%02d" % (cents % 100)).rjust(14)


def round_div(a, b):
    """a / b to the nearest integer, halves away from zero (a, b >= 0)."""
    return (2 * a + b) // (2 * b)


def date_text(d):
    return "%2d %s %d %s" % (d.day, months[d.month - 1], d.year, day_names[d.isoweekday() - 1])


lines = []
grand = 0
tax_total = 0
by_month = {}
by_weekday = {}
for number, day, customer, item, price, qty in orders:
    amount = price * qty
    tax = round_div(amount * 8, 100)
    grand += amount
    tax_total += tax
    lines.append(str(number).rjust(6) + "  " + date_text(day) + "  " + customer.ljust(12)
                 + item.ljust(9) + str(qty).rjust(3) + " x" + money_text(price)
                 + money_text(amount) + money_text(tax))
    key = "%d-%02d" % (day.year, day.month)
    if key in by_month:
        by_month[key][0] += amount
        by_month[key][1] += 1
    else:
        by_month[key] = [amount, 1]
    wd = day.isoweekday()
    by_weekday[wd] = amount + by_weekday.get(wd, 0)

print("number".ljust(8) + "date".ljust(17) + "customer".ljust(14) + "item".ljust(9) + "qty".rjust(3)
      + "price".rjust(16) + "amount".rjust(14) + "tax".rjust(14))
for line in lines[:12]:
    print(line)
print("...")
for line in lines[-3:]:
    print(line)
size = 0
for line in lines:
    size += len(line)
print("detail lines:", len(lines), "characters:", size)
print("")

print("month     orders          amount         average")
for key, (amount, count) in by_month.items():
    print(key + "  " + str(count).rjust(7) + money_text(amount)
          + money_text(round_div(amount, count)))
print("")
for d in range(1, 8):
    print(day_names[d - 1] + money_text(by_weekday[d]))
print("total" + money_text(grand) + "  tax" + money_text(tax_total)
      + "  with tax" + money_text(grand + tax_total))
