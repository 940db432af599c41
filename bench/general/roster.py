"""A roster of people as objects with methods, sorted by several keys and filtered."""
seed = 99


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


given = ["Ada", "Ben", "Cara", "Dmitri", "Elif", "Femi", "Grete", "Hugo", "Inez", "Jonas", "Kemal", "Lior"]
family = ["Adler", "Brandt", "Castro", "Dube", "Engel", "Fujita", "Garza", "Holm", "Iyer", "Jensen"]
teams = ["north", "south", "east", "west"]
roles = ["junior", "senior", "lead"]


class Person:
    def __init__(self, id, name, surname, team, role, age, score):
        self.id = id
        self.name = name
        self.surname = surname
        self.team = team
        self.role = role
        self.age = age
        self.score = score

    def full_name(self):
        return self.name + " " + self.surname

    def label(self):
        return "%s, %s (%d)" % (self.surname, self.name, self.id)

    def is_senior(self):
        return self.role != "junior"

    def bonus(self):
        if self.role == "junior":
            return self.score * 2
        if self.role == "senior":
            return self.score * 3
        return self.score * 4 + 100

    def promote(self):
        self.role = {"junior": "senior", "senior": "lead", "lead": "lead"}[self.role]


people = []
for i in range(1, 20001):
    name = given[random_below(len(given))]
    surname = family[random_below(len(family))]
    team = teams[random_below(len(teams))]
    role = roles[random_below(len(roles))]
    age = 20 + random_below(45)
    score = random_below(100)
    people.append(Person(i, name, surname, team, role, age, score))


def show(title, lst):
    print(title, len(lst))
    for p in lst[:3]:
        print("  ", p.label(), p.team, p.role, p.age, p.score)


by_team = sorted(people, key=lambda p: (p.team, -p.score, p.surname, p.id))
show("by team and score", by_team)

by_name = sorted(people, key=lambda p: (p.surname, p.name, p.age, p.id))
show("by name and age", by_name)

old_seniors = [p for p in people if p.is_senior() and p.age > 50]
show("seniors over fifty", old_seniors)
strong_juniors = [p for p in people if not p.is_senior() and p.score >= 90]
show("strong juniors", strong_juniors)

for t in teams:
    members = total = pool = 0
    for p in people:
        if p.team == t:
            members += 1
            total += p.score
            pool += p.bonus()
    print(t, members, total, pool)

promoted = 0
for t in teams:
    for p in by_team:
        if p.team == t and p.score >= 95 and p.role != "lead":
            p.promote()
            promoted += 1
leads = sum(1 for p in people if p.role == "lead")
print("promoted", promoted, "leads now", leads)

oldest = sorted(people, key=lambda p: (-p.age, p.id))
for p in oldest[:5]:
    print(p.full_name(), p.age)
