"""Sets and groups: enrolments grouped, compared with union, intersect, difference."""

seed = 12345


def rand(n):
    global seed
    seed = (seed * 3877 + 29573) % 139968
    return seed % n + 1


def unique(items):
    seen = set()
    out = []
    for x in items:
        if x not in seen:
            seen.add(x)
            out.append(x)
    return out


def union(a, b):
    return unique(a + b)


def intersect(a, b):
    bs = set(b)
    return [x for x in unique(a) if x in bs]


def difference(a, b):
    aset, bset = set(a), set(b)
    return [x for x in unique(a) if x not in bset] + [x for x in unique(b) if x not in aset]


def exclude(a, b):
    bset = set(b)
    return [x for x in unique(a) if x not in bset]


subjects = ["art", "biology", "chemistry", "drama", "economics", "french", "geography",
            "history", "latin", "music", "physics", "poetry", "robotics", "spanish", "statistics",
            "theatre", "welding", "zoology"]

enrolments = []
for student in range(1, 12001):
    for _ in range(2 + rand(5)):
        enrolments.append(student)
        enrolments.append(subjects[rand(len(subjects)) - 1])
print("pairs:", len(enrolments) // 2)



def grouped(key_at, value_at):
    """The pairs' values (offset value_at) listed under their keys (key_at)."""
    out = {}
    for i in range(0, len(enrolments), 2):
        key, value = enrolments[i + key_at], enrolments[i + value_at]
        if key in out:
            out[key].append(value)
        else:
            out[key] = [value]
    return out


groups = grouped(1, 0)
for subject in sorted(groups):
    groups[subject] = unique(groups[subject])
names = sorted(groups)
for subject in names:
    print(subject.ljust(12), str(len(groups[subject])).rjust(5))

both_total = 0
either_total = 0
one_total = 0
closest = None
closest_size = 0
for a in names:
    for b in names:
        if a < b:
            ga = groups[a]
            gb = groups[b]
            common = intersect(ga, gb)
            both_total += len(common)
            either_total += len(union(ga, gb))
            one_total += len(difference(ga, gb))
            if len(common) > closest_size:
                closest_size = len(common)
                closest = [a, b]
print("both:", both_total, "either:", either_total, "exactly one:", one_total)
print("closest pair:", " ".join(closest), "sharing", closest_size)

subjects_of = grouped(0, 1)
by_count = {}
for student in sorted(subjects_of):
    n = len(unique(subjects_of[student]))
    by_count[n] = 1 + by_count.get(n, 0)
for n in sorted(by_count):
    print(n, "subjects:", by_count[n], "students")

sciences = ["biology", "chemistry", "physics", "statistics", "zoology", "robotics"]
arts = ["art", "drama", "music", "poetry", "theatre"]
science_only = []
for student in sorted(subjects_of):
    taken = unique(subjects_of[student])
    if intersect(taken, sciences) and not intersect(taken, arts):
        science_only.append(student)
print("science, no arts:", len(science_only), "first:",
      "[" + " ".join(str(x) for x in science_only[:8]) + "]")
everyone = []
for subject in names:
    everyone.extend(groups[subject])
print("students in any group:", len(unique(everyone)), "of", len(everyone), "places")
missing = exclude(list(range(1, 12001)), everyone)
print("without a subject:", len(missing))
