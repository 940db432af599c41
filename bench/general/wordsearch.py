"""A word search: words hidden in a grid of letters found by looking from every cell in eight directions."""
seed = 41


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


size = 60
letters = "abcdeilmnorst"
grid = []
for r in range(size):
    grid.append("".join(letters[random_below(len(letters))] for _ in range(size)))
directions = [(0, 1), (1, 0), (1, 1), (1, -1), (0, -1), (-1, 0), (-1, -1), (-1, 1)]


def letter_at(r, c):
    if r < 1 or r > size or c < 1 or c > size:
        return None
    return grid[r - 1][c - 1]


words = []
for _ in range(180):
    r = 1 + random_below(size)
    c = 1 + random_below(size)
    dr, dc = directions[random_below(8)]
    word = ""
    for _ in range(3 + random_below(5)):
        ch = letter_at(r, c)
        if ch:
            word += ch
        r += dr
        c += dc
    if len(word) >= 3:
        words.append(word)
for _ in range(60):
    words.append("".join(letters[random_below(len(letters))] for _ in range(4 + random_below(3))))


def found_at(word, r, c, dr, dc):
    for ch in word:
        if ch != letter_at(r, c):
            return False
        r += dr
        c += dc
    return True


def find_word(word):
    hits = 0
    first_hit = None
    for r in range(1, size + 1):
        for c in range(1, size + 1):
            if word[0] == grid[r - 1][c - 1]:
                for dr, dc in directions:
                    if found_at(word, r, c, dr, dc):
                        hits += 1
                        if first_hit is None:
                            first_hit = [r, c, dr, dc]
    return hits, first_hit


total = missing = 0
for word in words:
    hits, first_hit = find_word(word)
    total += hits
    if hits == 0:
        missing += 1
    elif len(word) >= 6:
        print(word.ljust(8), hits, "first at", "[%s]" % " ".join(map(str, first_hit)))
print("words", len(words), "hits", total, "missing", missing)
