"""Poker hands dealt from shuffled decks, classified and tallied."""
state = 11


def next_below(n):
    global state
    state = state * 1103 % 999983
    return state % n


suits = ["c", "d", "h", "s"]
names = ["high card", "pair", "two pairs", "three of a kind", "straight", "flush",
         "full house", "four of a kind", "straight flush"]


def new_deck():
    deck = []
    for r in range(1, 14):
        for s in suits:
            deck.append([r + 1, s])
    return deck


def shuffle(cards):
    i = len(cards)
    while i > 1:
        j = 1 + next_below(i)
        cards[i - 1], cards[j - 1] = cards[j - 1], cards[i - 1]
        i -= 1
    return cards


def groups(hand):
    counts = {}
    for card in hand:
        r = card[0]
        if r in counts:
            counts[r] += 1
        else:
            counts[r] = 1
    out = [[n, r] for r, n in counts.items()]
    out.sort(key=lambda p: (-p[0], -p[1]))
    return out


def is_flush(hand):
    s = hand[0][1]
    for card in hand[1:]:
        if card[1] != s:
            return False
    return True


def is_straight(ranks):
    if len(ranks) != 5:
        return False
    if ranks == [14, 5, 4, 3, 2]:
        return True
    return ranks[0] - ranks[-1] == 4


def classify(hand):
    g = groups(hand)
    ranks = [p[1] for p in g]
    f = is_flush(hand)
    s = is_straight(ranks)
    if s and f:
        return 9
    if g[0][0] == 4:
        return 8
    if g[0][0] == 3 and g[1][0] == 2:
        return 7
    if f:
        return 6
    if s:
        return 5
    if g[0][0] == 3:
        return 4
    if g[0][0] == 2 and g[1][0] == 2:
        return 3
    if g[0][0] == 2:
        return 2
    return 1


def score(hand):
    key = [classify(hand)]
    for p in groups(hand):
        key.append(p[1])
    return key


def better(a, b):
    i = 0
    while i < len(a):
        if a[i] != b[i]:
            return a[i] > b[i]
        i += 1
    return False


tally = [0] * 9
wins = [0] * 4
ties = 0

for rnd in range(3000):
    deck = shuffle(new_deck())
    best = None
    winner = 0
    tied = False
    for seat in range(1, 5):
        hand = deck[(seat - 1) * 5:(seat - 1) * 5 + 5]
        key = score(hand)
        tally[key[0] - 1] += 1
        if best is None:
            best = key
            winner = seat
        elif better(key, best):
            best = key
            winner = seat
            tied = False
        elif not better(best, key):
            tied = True
    if tied:
        ties += 1
    else:
        wins[winner - 1] += 1

for k in range(9):
    print(names[k], tally[k])
print("wins by seat:", " ".join(str(w) for w in wins))
print("ties:", ties)
