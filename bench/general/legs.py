"""Trip legs: first, second, third and last of blocks and names, in functions."""

seed = 7


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


towns = ["Arden", "Brill", "Cove", "Dunmore", "Elsby", "Fenwick", "Garth", "Holt"]

# A leg: from, to, kilometres, minutes.
legs = []
for i in range(3000):
    km = 5 + random_below(120)
    legs.append([towns[random_below(8)], towns[random_below(8)], km, km + random_below(40)])


def chained(all_legs):
    """Kilometres of the legs that start where the previous one ended."""
    total = 0
    prev = all_legs[0]
    for leg in all_legs[1:]:
        if leg[0] == prev[1]:
            total += leg[2]
        prev = leg
    return total


def letters(all_legs):
    """Legs whose towns share a first letter, and the minutes of the last of them."""
    count = 0
    minutes = 0
    for leg in all_legs:
        if leg[0][0] == leg[1][0]:
            count += 1
            minutes = leg[-1]
    return count * 1000 + minutes


def endings(all_legs):
    """The legs whose towns end in the same letter, counted."""
    seen = 0
    for leg in all_legs:
        if leg[0][-1] == leg[1][-1]:
            seen += 1
    return seen


total = 0
for _ in range(40):
    total += chained(legs)
    total += letters(legs)
    total += endings(legs)
print(total)
