# Accounts as objects: deposits, withdrawals and transfers validated,
# failures caught as exceptions.

seed = 4242


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


class BankError(Exception):
    pass


class Account:
    limit = 0
    rate = None

    def __init__(self, id, owner, balance):
        self.id = id
        self.owner = owner
        self.balance = balance
        self.history = []

    def check_amount(self, amount):
        if not isinstance(amount, int):
            raise BankError("amount is not a whole number")
        if amount <= 0:
            raise BankError("amount must be positive")

    def deposit(self, amount):
        self.check_amount(amount)
        self.balance += amount
        self.history.append(amount)
        return self.balance

    def withdraw(self, amount):
        self.check_amount(amount)
        if self.balance - amount < -self.limit:
            raise BankError("insufficient funds")
        self.balance -= amount
        self.history.append(-amount)
        return self.balance

    def month_end(self):
        return 0


class Savings(Account):
    rate = 3

    def withdraw(self, amount):
        self.check_amount(amount)
        if amount > 500:
            raise BankError("savings withdrawal over 500")
        if self.balance < amount:
            raise BankError("insufficient funds")
        self.balance -= amount
        self.history.append(-amount)
        return self.balance

    def month_end(self):
        interest = self.balance * self.rate // 1000
        if interest > 0:
            self.deposit(interest)
        return interest


class Checking(Account):
    limit = 300

    def month_end(self):
        if self.balance < 0:
            # the fee is taken even past the limit
            self.balance -= 5
            self.history.append(-5)
            return 5
        return 0


owners = ["ada", "bo", "cy", "di", "ed", "flo", "gus", "hal"]
accounts = []
for i in range(1, 601):
    kind = Checking if i % 2 == 1 else Savings
    owner = owners[random_below(8)]
    accounts.append(kind(i, owner, random_below(2000)))


def find_account(id):
    if not (isinstance(id, int) and 1 <= id <= len(accounts)):
        raise BankError("no such account")
    return accounts[id - 1]


def transfer(source, to, amount):
    a = find_account(source)
    b = find_account(to)
    if source == to:
        raise BankError("transfer to the same account")
    a.withdraw(amount)
    b.deposit(amount)
    return amount


failures = {}
done = 0
moved = 0
fees = 0
interest = 0
for day in range(1, 301):
    for _ in range(600):
        kind = random_below(10)
        amount = random_below(50) - 40 if random_below(25) == 0 else 1 + random_below(700)
        if random_below(200) == 0:
            amount = amount + 0.5
        who = 1 + random_below(610)
        try:
            if kind < 3:
                result = find_account(who).deposit(amount)
            elif kind < 6:
                result = find_account(who).withdraw(amount)
            else:
                result = transfer(who, 1 + random_below(600), amount)
        except BankError as e:
            failures[str(e)] = failures.get(str(e), 0) + 1
        else:
            done += 1
            if kind >= 6:
                moved += result
    if day % 30 == 0:
        for a in accounts:
            if a.rate:
                interest += a.month_end()
            else:
                fees += a.month_end()

print("done:", done, "moved:", moved, "interest:", interest, "fees:", fees)
for message in sorted(failures):
    print(message.ljust(32), failures[message])
total = 0
by_owner = {}
for a in accounts:
    total += a.balance
    by_owner[a.owner] = by_owner.get(a.owner, 0) + a.balance
print("money held:", total)
for name in owners:
    print(name.ljust(6), by_owner.get(name))
richest = sorted(accounts, key=lambda a: (-a.balance, a.id))[0]
print("richest:", richest.id, richest.owner, richest.balance, "moves:", len(richest.history))
