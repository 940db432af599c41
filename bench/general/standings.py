"""A league's standings: results tallied, teams and scorers sorted by several keys."""

seed = 2027


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


CITIES = ["Arles", "Breda", "Cork", "Delft", "Essen", "Faro", "Genk", "Hull", "Ibiza", "Jena",
          "Kiel", "Lille", "Mainz", "Nice", "Oslo", "Porto", "Riga", "Sion", "Turku", "Ulm"]
NICKNAMES = ["lions", "rovers", "united", "city", "athletic", "wanderers"]

teams = [city + " " + nick for nick in NICKNAMES for city in CITIES]
position = {t: i for i, t in enumerate(teams)}

# One row per team: won, drawn, lost, scored, conceded.
table = {t: [0, 0, 0, 0, 0] for t in teams}

# Scorers as a flat list of records of four cells: team, goals, assists, number.
scorers = []
for t in teams:
    for n in range(1, 12):
        scorers += [t, 0, 0, n]


def tally(row, us, them):
    row[3] += us
    row[4] += them
    if us > them:
        row[0] += 1
    elif us == them:
        row[1] += 1
    else:
        row[2] += 1


def credit(team, goals):
    base = 44 * position[team]
    for _ in range(goals):
        at = base + 4 * random_below(11)
        scorers[at + 1] += 1
        at = base + 4 * random_below(11)
        scorers[at + 2] += 1


class Standing:
    __slots__ = ("points", "diff", "scored", "name")

    def __init__(self, points, diff, scored, name):
        self.points = points
        self.diff = diff
        self.scored = scored
        self.name = name


def standings():
    rows = []
    for t in teams:
        r = table[t]
        rows.append(Standing(-(3 * r[0] + r[1]), -(r[3] - r[4]), -r[3], t))
    rows.sort(key=lambda s: (s.points, s.diff, s.scored, s.name))
    return rows


def ranked(rows):
    rows.sort(key=lambda s: s.name)
    rows.sort(key=lambda s: (s.points, s.diff, s.scored))
    return rows


for rnd in range(1, 61):
    for m in range(60):
        home = teams[random_below(120)]
        away = teams[random_below(120)]
        if home != away:
            h = random_below(5)
            a = random_below(4)
            tally(table[home], h, a)
            tally(table[away], a, h)
            credit(home, h)
            credit(away, a)
    rows = standings()
    other = ranked(list(rows))
    for i, r in enumerate(rows):
        if r.name != other[i].name:
            print("differ at", i + 1)
    if rnd % 10 == 0:
        print("round", rnd, "leader", rows[0].name, -rows[0].points, "last", rows[119].name)

print("standings:")
for r in rows[:5] + rows[115:]:
    print(r.name, -r.points, -r.diff, -r.scored)

# Scorers: by goals from the most, then assists from the most, then team
# and number: sorts from the last key to the first, each stable.
records = [scorers[i:i + 4] for i in range(0, len(scorers), 4)]
records.sort(key=lambda r: r[3])
records.sort(key=lambda r: r[0])
records.sort(key=lambda r: r[2], reverse=True)
records.sort(key=lambda r: r[1], reverse=True)
print("scorers:")
for t, g, a, n in records[:6]:
    print(t, n, g, a)

# Per city, its best placed team.
best = {}
for r in rows:
    city = r.name[:r.name.index(" ")]
    if city not in best:
        best[city] = r.name
for c in sorted(CITIES):
    print(c, best[c])

# Teams sorted by the rows of their table, whole, as lists.
whole = sorted(table[t] + [t] for t in teams)
print("by record:")
for r in whole[:5]:
    print("[" + " ".join(str(v) for v in r[:5]) + ' "' + r[5] + '"]')
