"""A discrete event simulation: a queue of timed events kept in order, desks as objects."""
import math

seed = 4242


def rand(n):
    global seed
    seed = (seed * 3877 + 29573) % 139968
    return (seed // 16) % n + 1


events = []


def schedule(time, kind, customer, desk):
    i = len(events)
    while i > 0 and events[i - 1][0] > time:
        i -= 1
    events.insert(i, [time, kind, customer, desk])


class Desk:
    def __init__(self, id):
        self.id = id
        self.busy = False
        self.served = 0
        self.busy_time = 0
        self.started = 0

    def start(self, now):
        self.busy = True
        self.started = now

    def finish(self, now):
        self.busy = False
        self.served += 1
        self.busy_time += now - self.started


desks = [Desk(k) for k in range(1, 5)]

waiting = []
arrived_at = {}
longest_queue = 0
total_wait = 0
max_wait = 0
served = 0
log = []


def free_desk():
    found = None
    for desk in desks:
        if found is None and not desk.busy:
            found = desk
    return found


def start_service(now, customer, desk):
    global total_wait, max_wait
    desk.start(now)
    wait = now - arrived_at[customer]
    total_wait += wait
    if wait > max_wait:
        max_wait = wait
    schedule(now + 3 + rand(14), "leave", customer, desk.id)


customers = 80000
schedule(rand(5), "arrive", 1, 0)

while True:
    now, kind, customer, desk_id = events.pop(0)
    if kind == "arrive":
        arrived_at[customer] = now
        if customer < customers:
            schedule(now + rand(5), "arrive", customer + 1, 0)
        desk = free_desk()
        if desk:
            start_service(now, customer, desk)
        else:
            waiting.append(customer)
            if len(waiting) > longest_queue:
                longest_queue = len(waiting)
    else:
        desk = desks[desk_id - 1]
        desk.finish(now)
        served += 1
        del arrived_at[customer]
        if waiting:
            start_service(now, waiting.pop(0), desk)
    log.append("%d %s %d" % (now, kind, customer))
    if len(log) > 6:
        log.pop(0)
    if not events:
        break

print("served:", served, "at tick:", now)
print("longest queue:", longest_queue, "longest wait:", max_wait, "total wait:", total_wait)
print("mean wait in hundredths:", float(math.floor(total_wait * 100 / served + 0.5)))
for desk in desks:
    print("desk", desk.id, "served", desk.served, "busy", desk.busy_time, "idle", now - desk.busy_time)
print("last events, newest first:")
for line in reversed(log):
    print("  ", line)
