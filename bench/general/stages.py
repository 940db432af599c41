# Stages: closures made per stage, applied by higher-order helpers


def scale(k):
    return lambda x: x * k % 1009


def offset(k):
    return lambda x: (x + k) % 1009


def above(k):
    return lambda x: x > k


def apply_all(f, items):
    out = []
    for v in items:
        out.append(f(v))
    return out


def count_not(test, items):
    n = 0
    for v in items:
        if not test(v):
            n += 1
    return n


def keep_if(test, items):
    out = []
    for v in items:
        out.append(v if test(v) else 0)
    return out


items = [i * 7 % 1009 for i in range(1, 3001)]
total = 0
dropped = 0
for stage in range(1, 61):
    items = apply_all(scale(stage + 1), items)
    items = apply_all(offset(stage), items)
    dropped += count_not(above(500), items)
    kept = keep_if(above(250), items)
    for v in kept:
        total = (total + v) % 1000003
print("total:", total)
print("dropped:", dropped)
print("first:", items[0], "last:", items[-1])
