"""A library's loans as objects with methods, overdue fines, ranked and counted by branch."""
seed = 3


def roll(n):
    global seed
    seed = seed * 1163 % 999983
    return seed % n


branches = ["Central", "Harbour", "Hill", "Mill"]
genres = ["novel", "poetry", "science", "history", "travel", "comics"]
rates = {1: 10, 2: 5, 3: 15, 4: 15, 5: 10, 6: 5}


class Loan:
    def __init__(self, id, branch, genre, out, due, back):
        self.id = id
        self.branch = branch
        self.genre = genre
        self.out = out
        self.due = due
        self.back = back

    def late(self):
        return max(0, self.back - self.due)

    def fine(self):
        return self.late() * rates[self.genre]

    def title(self):
        return genres[self.genre - 1] + "-" + str(self.id)

    def overdue(self, today):
        return self.back == 0 and today > self.due


loans = []
for i in range(1, 12001):
    o = roll(300)
    d = o + 14 + (7 * roll(3))
    branch = branches[roll(4)]
    genre = 1 + roll(6)
    back = 0 if roll(5) == 0 else o + 5 + roll(30)
    loans.append(Loan(i, branch, genre, o, d, back))

fines = {}
open_ = {}
for l in loans:
    b = l.branch
    fines[b] = fines.get(b, 0) + l.fine()
    if l.overdue(280):
        open_[b] = open_.get(b, 0) + 1
for b in branches:
    print(b, fines[b], open_.get(b, 0))

worst = sorted(loans, key=lambda l: (-l.fine(), l.branch, l.id))
for l in worst[:4]:
    print(l.title(), l.branch, l.late(), l.fine())

for g in [1, 2, 3, 4, 5, 6]:
    n = 0
    late = 0
    for l in loans:
        if l.genre == g:
            n += 1
            if l.late() > 0:
                late += 1
    s = {"genre": genres[g - 1], "loans": n, "late": late, "rate": rates[g]}
    print(s["genre"], s["loans"], s["late"], s["rate"])
