# Tallies of readings by kind: comparisons of texts, chars, money, dates,
# times, binaries, lists and booleans.
import datetime
import decimal

seed = 7


def next_random(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


kinds = ["Alpha", "beta", "GAMMA", "delta", "alpha", "Beta"]
start = datetime.datetime(2024, 3, 1, 8, 0)
readings = []
for k in range(3000):
    readings.append([
        kinds[next_random(6)],
        start + datetime.timedelta(days=next_random(90)),
        datetime.timedelta(seconds=next_random(86400)),
        decimal.Decimal("0.25") * next_random(400),
        chr(97 + next_random(26)),
        b"\x01" if next_random(2) == 0 else b"\x01\x02",
        [next_random(3), next_random(3)],
        next_random(3) == 0,
    ])

LATE = datetime.datetime(2024, 4, 15)
NOON = datetime.timedelta(hours=12)


def tally(rs):
    same_kind = late = cheap = early_char = short_flag = low_pair = odd_flag = 0
    after_noon = exact = 0
    for r in rs:
        if r[0].lower() == "alpha":
            same_kind += 1
        if r[0] == "Beta":
            exact += 1
        if r[1] > LATE:
            late += 1
        if r[2] >= NOON:
            after_noon += 1
        if r[3] < 20:
            cheap += 1
        if r[4] <= "f":
            early_char += 1
        if r[5] < b"\x01\x02":
            short_flag += 1
        if r[6] < [1, 1]:
            low_pair += 1
        if r[7] ^ (r[4] > "m"):
            odd_flag += 1
    return [same_kind, exact, late, after_noon, cheap, early_char, short_flag, low_pair, odd_flag]


for _ in range(20):
    result = tally(readings)
print("[" + " ".join(str(v) for v in result) + "]")
