# Histograms: numbers put in buckets by division, bar charts drawn, medians and digit sums.

seed = 2718


def next_random(limit):
    global seed
    seed = (seed * 1103 + 12345) % 1000003
    return seed % limit


samples = []
for i in range(20000):
    a = next_random(1000)
    samples.append(a + next_random(1000))


# Counts per bucket of the given width.
def histogram(values, width):
    counts = [0] * (2000 // width + 1)
    for v in values:
        slot = int(v / width)
        counts[slot] += 1
    return counts


def bar(count, scale):
    line = ""
    for _ in range(int(count / scale)):
        line += "#"
    return line


def digit_sum(n):
    total = 0
    while n > 0:
        total += n % 10
        n = int(n / 10)
    return total


def middle(values):
    s = sorted(values)
    half = int(len(s) / 2)
    if len(s) % 2 == 0:
        return int((s[half - 1] + s[half]) / 2)
    return s[half]


for width in [10, 25, 50, 100, 250]:
    counts = histogram(samples, width)
    biggest = 0
    for c in counts:
        if c > biggest:
            biggest = c
    print("width", width, "buckets", len(counts), "largest", biggest)

counts = histogram(samples, 200)
for i in range(len(counts)):
    print(str(i * 200).rjust(5) + " " + bar(counts[i], 50))

total = 0
for v in samples:
    total += digit_sum(v)
print("digit sums", total)
for k in range(1, 31):
    total = 0
    for n in range(1, 20001):
        total += digit_sum(n * k)
    if k % 10 == 0:
        print("times", k, total)

print("median", middle(samples), "of first 999", middle(samples[:999]))
