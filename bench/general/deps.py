# Task dependencies: a dict of named tasks, topological order, longest chains.

seed = 77


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


count = 6000
needs = {}
feeds = {}
for i in range(1, count + 1):
    name = "t" + str(i)
    needs[name] = []
    feeds[name] = []
for i in range(1, count + 1):
    if i > 1:
        for _ in range(1 + random_below(3)):
            dep = "t" + str(1 + random_below(i - 1))
            name = "t" + str(i)
            if dep not in needs[name]:
                needs[name].append(dep)
                feeds[dep].append(name)


def order_of():
    waiting = {}
    ready = []
    for task, deps in needs.items():
        waiting[task] = len(deps)
        if not deps:
            ready.append(task)
    out = []
    at = 0
    while at < len(ready):
        task = ready[at]
        at += 1
        out.append(task)
        for next_task in feeds[task]:
            n = waiting[next_task] - 1
            waiting[next_task] = n
            if n == 0:
                ready.append(next_task)
    return out


def depths_of(order):
    depth = {}
    for task in order:
        best = 0
        for dep in needs[task]:
            d = depth[dep]
            if d > best:
                best = d
        depth[task] = best + 1
    return depth


total = 0
deepest = 0
for rnd in range(1, 4):
    order = order_of()
    depth = depths_of(order)
    for task in order:
        d = depth[task]
        total += d
        if d > deepest:
            deepest = d
    if rnd == 1:
        print("ordered", len(order), "first", " ".join(order[:4]), "last", order[-1])
print("depth total", total, "deepest", deepest)


def reach(start):
    seen = {}
    stack = [start]
    while stack:
        task = stack.pop()
        for next_task in feeds[task]:
            if next_task not in seen:
                seen[next_task] = True
                stack.append(next_task)
    return len(seen)


for start in ["t1", "t2", "t10", "t100", "t1000", "t3000"]:
    print(start, "leads to", reach(start))
