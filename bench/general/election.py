"""Ranked-choice elections: ballots as lists of names, counted round by round."""
seed = 5


def roll(n):
    global seed
    seed = seed * 1201 % 999979
    return seed % n


people = ["Ada", "Basil", "Cleo", "Dmitri", "Esme", "Farid", "Gwen", "Hugo"]


def new_ballot(field):
    ballot = []
    for _ in range(2 + roll(4)):
        name = field[roll(len(field))]
        if name not in ballot:
            ballot.append(name)
    return ballot


def first_choice(ballot, standing):
    for name in ballot:
        if name in standing:
            return name
    return None


def run_election(ballots, field):
    standing = list(field)
    rounds = 0
    while True:
        rounds += 1
        counts = {}
        for name in standing:
            counts[name] = 0
        live = 0
        for b in ballots:
            choice = first_choice(b, standing)
            if choice:
                counts[choice] += 1
                live += 1
        leader = None
        loser = None
        for name in standing:
            n = counts[name]
            if leader is None or n > counts[leader]:
                leader = name
            if loser is None or n < counts[loser]:
                loser = name
        if counts[leader] * 2 > live or len(standing) == 1:
            return [leader, rounds, counts[leader], live]
        standing.remove(loser)


def borda(ballots):
    points = {}
    for b in ballots:
        k = len(b)
        for name in b:
            points[name] = k + points.get(name, 0)
            k -= 1
    best = None
    for name, p in points.items():
        if best is None or p > points[best] or (p == points[best] and name < best):
            best = name
    return [best, points[best]]


wins = {}
for e in range(1, 61):
    start = roll(3)
    field = people[start:start + 4 + roll(5)]
    ballots = [new_ballot(field) for _ in range(400)]
    result = run_election(ballots, field)
    by_points = borda(ballots)
    if e <= 5:
        print("election", e, "winner", result[0], "after", result[1], "rounds with", result[2],
              "of", result[3], "by points", by_points[0], by_points[1])
    wins[result[0]] = 1 + wins.get(result[0], 0)
for name in sorted(wins):
    print(name, wins[name])
