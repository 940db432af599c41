"""Word frequencies over generated text, and a padded report."""

seed = 2024


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


vocab = [
    "the", "Quick", "brown", "fox", "jumps", "over", "a", "lazy", "Dog", "and",
    "runs", "far", "away", "from", "home", "while", "birds", "sing", "in", "trees",
    "near", "the", "River", "bank", "under", "blue", "sky", "of", "morning", "sun",
]
marks = [",", ".", ";", "!", "?"]


def make_line():
    line = ""
    for _ in range(4 + random_below(12)):
        word = vocab[random_below(len(vocab))]
        if random_below(5) == 0:
            word = word + marks[random_below(len(marks))]
        if line:
            line += " "
        line += word
    return line


lines = []
for i in range(60000):
    lines.append(make_line())

counts = {}
letters = 0
longest = ""
for line in lines:
    for word in line.split(" "):
        word = word.strip(",.;!?").lower()
        letters += len(word)
        if len(word) > len(longest):
            longest = word
        n = counts.get(word)
        if n:
            counts[word] = n + 1
        else:
            counts[word] = 1

table = [[word, n] for word, n in counts.items()]
table.sort(key=lambda row: (-row[1], row[0]))

total = 0
for row in table:
    total += row[1]
print("words: %d  distinct: %d  letters: %d" % (total, len(table), letters))
print("longest: " + longest.upper())
print("word".ljust(10) + "count".rjust(8) + "share".rjust(8))
for row in table:
    share = row[1] * 10000 // total
    print(row[0].ljust(10) + str(row[1]).rjust(8)
          + ("%d.%s%%" % (share // 100, str(share % 100).rjust(2, "0"))).rjust(8))

for i in range(3):
    out = ""
    for word in lines[i].split(" "):
        if out:
            out += "-"
        w = word.lower()
        out += w[:1].upper() + w[1:]
    print(out)
