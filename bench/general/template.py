"""A template engine: placeholders with filters found by parse, fields replaced with replace/all."""

seed = 11


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


firsts = ["ada", "GRACE", "alan", "Edsger", "barbara", "DONALD", "ken", "Margaret", "john", "frances"]
lasts = ["lovelace", "Hopper", "TURING", "dijkstra", "Liskov", "knuth", "thompson", "HAMILTON"]
cities = ["  london", "Paris  ", " new york ", "TOKYO", "lagos", " Lima"]
items = ["widget", "gadget", "sprocket", "gizmo", "doohickey"]


def make_record(i):
    rec = {}
    rec["id"] = i
    rec["first"] = firsts[random_below(len(firsts))]
    rec["last"] = lasts[random_below(len(lasts))]
    rec["city"] = cities[random_below(len(cities))]
    rec["item"] = items[random_below(len(items))]
    rec["count"] = 1 + random_below(12)
    whole = 1 + random_below(99)
    rec["price"] = "%d.%s" % (whole, str(random_below(100)).rjust(2, "0"))
    return rec


def title_case(s):
    out = ""
    for word in s.split(" "):
        if out:
            out += " "
        w = word.lower()
        out += w[:1].upper() + w[1:]
    return out


def render(tpl, rec):
    out = []
    pos = 0
    while True:
        start = tpl.find("{", pos)
        if start < 0:
            break
        end = tpl.find("}", start + 1)
        if end < 0:
            break
        out.append(tpl[pos:start])
        name = tpl[start + 1:end]
        flt = None
        bar = name.find("|")
        if bar >= 0:
            flt = name[bar + 1:].strip()
            name = name[:bar]
        value = rec.get(name.strip().lower(), "?")
        value = str(value)
        if flt == "upper":
            value = value.upper()
        elif flt == "lower":
            value = value.lower()
        elif flt == "trim":
            value = value.strip()
        elif flt == "title":
            value = title_case(value.strip())
        out.append(value)
        pos = end + 1
    out.append(tpl[pos:])
    return "".join(out)


templates = [
    "Dear {first|title} {last|title},\n",
    "your order #{id} of {count} {item}(s) at {price} ships to {city|title}.\n",
    "{ FIRST | upper }/{last|lower}/{city|trim}/{missing}\n",
    "Thanks, {first|trim} -- {city|upper}\n",
]
letter = "".join(templates)

total = 0
longest = 0
cities_seen = {}
out = []
for i in range(1, 24001):
    rec = make_record(i)
    text = render(letter, rec)
    text = text.replace("--", "~")
    text = text.replace("  ", " ")
    total += len(text)
    longest = max(longest, len(text))
    city = rec["city"].strip()
    cities_seen[city] = 1 + cities_seen.get(city, 0)
    if i <= 2 or i % 3000 == 0:
        out.append(text)
print("".join(out), end="")
print("characters: %d  longest: %d" % (total, longest))
for city, n in cities_seen.items():
    print(city.upper().ljust(10) + str(n))
