"""A gradebook of students as objects with many methods and a nested contact record."""
seed = 7


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


firsts = ["Ana", "Bo", "Cy", "Dee", "Eli", "Fay", "Gus", "Hal", "Ivy", "Jo"]
houses = ["oak", "elm", "ash", "yew", "fir"]


class Contact:
    def __init__(self, user, host):
        self.user = user
        self.host = host


class Student:
    def __init__(self, id, first_name, house, marks, contact):
        self.id = id
        self.first_name = first_name
        self.house = house
        self.marks = marks
        self.contact = contact

    def total(self):
        return sum(self.marks)

    def best(self):
        return max([0] + self.marks)

    def worst(self):
        return min([100] + self.marks)

    def mean(self):
        return int(self.total() / len(self.marks))

    def is_passed(self):
        return self.mean() >= 50

    def grade(self):
        m = self.mean()
        if m >= 80:
            return "A"
        if m >= 65:
            return "B"
        if m >= 50:
            return "C"
        return "F"

    def spread(self):
        return self.best() - self.worst()

    def label(self):
        return "%s-%d (%s)" % (self.first_name, self.id, self.house)

    def mail(self):
        return self.contact.user + "@" + self.contact.host

    def improve(self, k):
        self.marks = [min(100, m + k) for m in self.marks]


book = []
for i in range(1, 15001):
    first_name = firsts[random_below(len(firsts))]
    house = houses[random_below(len(houses))]
    marks = [random_below(101) for _ in range(5)]
    contact = Contact(first_name.lower(), house + ".example")
    book.append(Student(i, first_name, house, marks, contact))

counts = []
for g in ["A", "B", "C", "F"]:
    counts.append(sum(1 for s in book if s.grade() == g))
print("grades", " ".join(str(c) for c in counts))

print("passed", sum(1 for s in book if s.is_passed()))

for h in houses:
    n = total = wide = 0
    for s in book:
        if s.house == h:
            n += 1
            total += s.total()
            if s.spread() > 80:
                wide += 1
    print(h, n, total, wide)

raised = 0
for s in book:
    if s.mean() < 40:
        s.improve(15)
        raised += 1
print("raised", raised)
print("passed now", sum(1 for s in book if s.is_passed()))

top = sorted(book, key=lambda s: (-s.total(), s.id))
for s in top[:3]:
    print(s.label(), s.total(), s.mail())
