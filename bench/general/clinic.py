seed = 3


def roll(n):
    global seed
    seed = seed * 1201 % 999979
    return seed % n


def before(a, b):
    if a[0] == b[0]:
        return a[1] < b[1]
    return a[0] < b[0]


def push(heap, p):
    heap.append(p)
    i = len(heap)
    while i > 1:
        up = i // 2
        if before(heap[i - 1], heap[up - 1]):
            heap[i - 1], heap[up - 1] = heap[up - 1], heap[i - 1]
            i = up
        else:
            break


def pop(heap):
    top = heap[0]
    tail = heap.pop()
    n = len(heap)
    if n > 0:
        heap[0] = tail
        i = 1
        while i * 2 <= n:
            kid = i * 2
            if kid < n and before(heap[kid], heap[kid - 1]):
                kid += 1
            if not before(heap[kid - 1], heap[i - 1]):
                break
            heap[i - 1], heap[kid - 1] = heap[kid - 1], heap[i - 1]
            i = kid
    return top


class Doctor:
    def __init__(self, name):
        self.name = name
        self.busy_until = 0
        self.seen = 0
        self.minutes = 0

    def free(self, now):
        return self.busy_until <= now

    def see(self, now, p):
        length = 1 + p[0] + roll(3)
        self.busy_until = now + length
        self.seen += 1
        self.minutes += length
        return length


doctors = [Doctor("Ash"), Doctor("Bay"), Doctor("Cole"), Doctor("Dane")]

queue = []
waits = {}
counts = {}
next_id = 0
longest = 0
now = 0
for tick in range(1, 120001):
    now = tick
    for _ in range(roll(3)):
        if roll(10) < 6:
            next_id += 1
            push(queue, [1 + roll(5), now, next_id])
    for d in doctors:
        if d.free(now) and queue:
            p = pop(queue)
            wait = now - p[1]
            if wait > longest:
                longest = wait
            waits[p[0]] = waits.get(p[0], 0) + wait
            counts[p[0]] = counts.get(p[0], 0) + 1
            d.see(now, p)

print("patients", next_id, "left waiting", len(queue), "longest wait", longest)
for d in doctors:
    print(d.name, d.seen, d.minutes)
for u in range(1, 6):
    c = counts[u]
    print(u, c, waits[u], waits[u] // c)
