# Tills: receipts in money, rates as floats, coupons by identity, in functions
from decimal import Decimal, ROUND_DOWN

seed = 7


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


prices = [Decimal(p) for p in ["1.20", "0.85", "3.50", "12.99", "0.40", "7.25", "2.10", "5.00"]]
rates = [1.0, 0.9, 0.75, 1.05, 0.5]
coupon_a = [10, "off"]
coupon_b = [10, "off"]
coupons = [coupon_a, coupon_b, None, coupon_a]
FIVE = Decimal("0.00001")

receipts = []
for i in range(3000):
    lines = []
    for _ in range(1 + random_below(6)):
        lines.append(prices[random_below(8)])
        lines.append(1 + random_below(4))
    receipts.append([lines, rates[random_below(5)], coupons[random_below(4)],
                     ["A12", "B03", "C77"][random_below(3)]])


def total_of(r):
    total = Decimal(0)
    lines = r[0]
    for k in range(0, len(lines), 2):
        total = total + lines[k] * lines[k + 1]
    return (total * Decimal(repr(r[1]))).quantize(FIVE, rounding=ROUND_DOWN)


def tally(all_receipts):
    big = small = exact = with_a = early = 0
    top = Decimal(0)
    least = Decimal(1000000)
    for r in all_receipts:
        t = total_of(r)
        if t > 40.0:
            big += 1
        if t <= 5.5:
            small += 1
        if t == 10.0:
            exact += 1
        if r[2] is coupon_a:
            with_a += 1
        if r[3] < "B00":
            early += 1
        top = max(top, t)
        least = min(least, t)
    return [big, small, exact, with_a, early, int(top), int(least)]


for _ in range(20):
    result = tally(receipts)
print(" ".join(str(v) for v in result))
