"""A lending library: books and members as objects with methods, holds queued per book, loans returned late and fined."""
seed = 31


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


class Book:
    def __init__(self, id, title):
        self.id = id
        self.title = title
        self.on_loan_to = None
        self.due = 0
        self.holds = []
        self.times_lent = 0

    def available(self):
        return self.on_loan_to is None

    def lend(self, member, day):
        self.on_loan_to = member
        self.due = day + 14
        self.times_lent += 1


class Member:
    def __init__(self, id, name):
        self.id = id
        self.name = name
        self.loans = []
        self.fines = 0
        self.waiting = 0

    def can_borrow(self):
        return self.fines < 50 and len(self.loans) < 5

    def borrow(self, book, day):
        book.lend(self, day)
        self.loans.append(book.id)

    def give_back(self, book, day):
        self.loans.remove(book.id)
        late = day - book.due
        if late > 0:
            self.fines += late
        book.on_loan_to = None
        return late

    def pay(self, amount):
        paid = min(amount, self.fines)
        self.fines -= paid
        return paid


books = [Book(i, "Volume %d" % i) for i in range(1, 501)]
members = [Member(i, "reader-%d" % i) for i in range(1, 301)]

lent = returned = queued = refused = late_returns = collected = handed_on = 0


def hand_on(book, day):
    global handed_on
    while book.holds:
        next_id = book.holds.pop(0)
        reader = members[next_id - 1]
        reader.waiting -= 1
        if reader.can_borrow():
            reader.borrow(book, day)
            handed_on += 1
            return


for day in range(1, 3501):
    for _ in range(60):
        who = members[random_below(300)]
        r = random_below(4)
        if r in (0, 1):
            book = books[random_below(500)]
            if not who.can_borrow():
                refused += 1
            elif book.available():
                who.borrow(book, day)
                lent += 1
            elif len(book.holds) < 4 and who.id not in book.holds:
                book.holds.append(who.id)
                who.waiting += 1
                queued += 1
            else:
                refused += 1
        elif r == 2:
            if who.loans:
                book = books[who.loans[random_below(len(who.loans))] - 1]
                if who.give_back(book, day) > 0:
                    late_returns += 1
                returned += 1
                hand_on(book, day)
        elif r == 3:
            if who.fines > 0:
                collected += who.pay(1 + random_below(20))
    if day % 700 == 0:
        out = owed = 0
        for m in members:
            out += len(m.loans)
            owed += m.fines
        print("day %d: lent %d returned %d queued %d handed on %d refused %d out %d owed %d" % (
            day, lent, returned, queued, handed_on, refused, out, owed))
best = books[0]
for b in books:
    if b.times_lent > best.times_lent:
        best = b
print("most lent:", best.title, best.times_lent, "times; late returns", late_returns, "fines collected", collected)
