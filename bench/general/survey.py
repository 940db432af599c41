"""Survey answers as text lines: fields split, tallies kept in dicts, histograms drawn with bars, rankings sorted by count."""
seed = 23


def random_below(n):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % n


cities = ["Lisbon", "Oslo", "Quito", "Hanoi", "Perth", "Tunis", "Lima", "Riga"]
moods = ["calm", "busy", "tired", "happy", "bored", "keen", "lost", "proud", "fine"]
lines = []
for i in range(40000):
    words = []
    for _ in range(1 + random_below(4)):
        words.append(moods[random_below(len(moods))])
    age = 18 + random_below(60)
    city = cities[random_below(len(cities))]
    rating = 1 + random_below(5)
    lines.append("%d;%s;%d;%s" % (age, city, rating, " ".join(words)))

by_city = {}
by_band = {}
word_counts = {}
rating_sum = {}
ratings = [0] * 5


def tally(counts, key):
    counts[key] = counts.get(key, 0) + 1


for line in lines:
    fields = line.split(";")
    age = int(fields[0])
    city = fields[1]
    rating = int(fields[2])
    tally(by_city, city)
    tally(by_band, "%ds" % (10 * (age // 10)))
    rating_sum[city] = rating + rating_sum.get(city, 0)
    ratings[rating - 1] += 1
    for w in fields[3].split(" "):
        tally(word_counts, w)


def bar(n, scale):
    return "#" * (n // scale)


print("ratings")
for r in range(1, 6):
    print(r, str(ratings[r - 1]).rjust(6), bar(ratings[r - 1], 250))

print("age bands")
for band in sorted(by_band):
    n = by_band[band]
    print(band.ljust(4), str(n).rjust(6), bar(n, 250))

print("cities by mean rating x100")
ranked = sorted(((rating_sum[c] * 100 // n, c) for c, n in by_city.items()), reverse=True)
for mean, city in ranked:
    print(city.ljust(8), mean, by_city[city])

print("words by count")
ranked = sorted(((n, w) for w, n in word_counts.items()), reverse=True)
for n, w in ranked[:10]:
    print(w.ljust(6), n)
print("distinct words", len(word_counts), "lines", len(lines))
