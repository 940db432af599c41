"""A calendar: month grids, Friday the 13ths, Easter and working days by date arithmetic."""

from datetime import date, timedelta

seed = 3


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


month_names = ["January", "February", "March", "April", "May", "June", "July",
               "August", "September", "October", "November", "December"]
day_names = ["Mo", "Tu", "We", "Th", "Fr", "Sa", "Su"]
MON = [m[:3] for m in month_names]
ONE = timedelta(days=1)


def show(d):
    return "%d-%s-%d" % (d.day, MON[d.month - 1], d.year)


def days_in(year, month):
    first = date(year, month, 1)
    next_first = date(year + 1, 1, 1) if month == 12 else date(year, month + 1, 1)
    return (next_first - first).days


# A month as lines of text, weeks starting on Monday.
def month_grid(year, month):
    lines = [month_names[month - 1] + " " + str(year)]
    line = ""
    for name in day_names:
        line += name + " "
    lines.append(line.rstrip())
    d = date(year, month, 1)
    line = "   " * (d.isoweekday() - 1)
    n = days_in(year, month)
    for day in range(1, n + 1):
        line += (" %d " % day) if day < 10 else ("%d " % day)
        if d.isoweekday() == 7:
            lines.append(line.rstrip())
            line = ""
        d += ONE
    if line:
        lines.append(line.rstrip())
    return lines


checksum = 0


def add_text(t):
    global checksum
    for ch in t:
        checksum = (checksum * 31 + ord(ch)) % 1000003


year = 1900
while year < 2030:
    for m in range(1, 13):
        for l in month_grid(year, m):
            add_text(l)
    year += 1
for l in month_grid(2027, 2):
    print(l)
print("grid checksum", checksum)

# Friday the 13ths, found by stepping a date one day at a time.
fridays = 0
by_month = [0] * 12
d = date(1800, 1, 1)
stop = date(2199, 12, 31)
while d <= stop:
    if d.day == 13 and d.isoweekday() == 5:
        fridays += 1
        by_month[d.month - 1] += 1
    d += ONE
print("Friday 13ths", fridays)
print("by month", " ".join(str(x) for x in by_month))


# Easter Sunday by the anonymous Gregorian computus.
def easter(y):
    a = y % 19
    b = y // 100
    c = y % 100
    d = b // 4
    e = b % 4
    f = (b + 8) // 25
    g = (b - f + 1) // 3
    h = (19 * a + b - d - g + 15) % 30
    i = c // 4
    k = c % 4
    l = (32 + 2 * e + 2 * i - h - k) % 7
    m = (a + 11 * h + 22 * l) // 451
    month = (h + l - 7 * m + 114) // 31
    day = (h + l - 7 * m + 114) % 31 + 1
    return date(y, month, day)


march = 0
april = 0
latest = date(1900, 1, 1)
for i in range(1, 2001):
    e = easter(1799 + i)
    if e.month == 3:
        march += 1
    else:
        april += 1
    if (e - date(e.year, 3, 1)) > (latest - date(latest.year, 3, 1)):
        latest = e
print("Easter in March", march, "in April", april, "latest", show(latest))
e = easter(2027)
print("Easter 2027", show(e), "weekday", day_names[e.isoweekday() - 1])

# Working days between pairs of dates, skipping weekends and holidays.
holidays = []
for i in range(1, 61):
    y = 1999 + i
    holidays.append(date(y, 1, 1))
    holidays.append(date(y, 12, 25))
    holidays.append(easter(y) + ONE)


def working_days(frm, to):
    n = 0
    d = frm
    while d < to:
        if d.isoweekday() < 6 and d not in holidays:
            n += 1
        d += ONE
    return n


total = 0
for _ in range(1500):
    frm = date(2000, 1, 1) + timedelta(days=random_below(20000))
    to = frm + timedelta(days=random_below(120))
    total += working_days(frm, to)
print("working days", total)

# Ages on a day: whole years and the days since the last birthday.
today = date(2026, 12, 13)
ages = 0
days = 0
for _ in range(20000):
    born = date(1930, 1, 1) + timedelta(days=random_below(30000))
    age = today.year - born.year
    if today.month < born.month or (today.month == born.month and today.day < born.day):
        age -= 1
    ages += age
    bday = 28 if born.month == 2 and born.day == 29 else born.day
    last_birthday = date(born.year + age, born.month, bday)
    days += (today - last_birthday).days
print("ages", ages, "days since birthdays", days)
