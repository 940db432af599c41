"""A log-file analyser: fields parsed with charsets, counts in maps, top-N."""

import re

seed = 7


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


methods = ["GET", "GET", "GET", "POST", "PUT", "DELETE"]
paths = ["/api/items", "/api/users", "/static/app.js", "/login", "/api/orders", "/health"]
statuses = [200, 200, 200, 200, 201, 204, 301, 404, 404, 500]
levels = ["INFO", "INFO", "INFO", "WARN", "ERROR"]


def two(n):
    return str(n).rjust(2, "0")


def make_line(i):
    if random_below(97) == 0:
        return "garbage line %d" % i
    line = ("2026-03-" + two(1 + random_below(28)) + " "
            + two(random_below(24)) + ":" + two(random_below(60)) + ":" + two(random_below(60))
            + " [" + levels[random_below(len(levels))] + "] "
            + "10.0." + str(random_below(8)) + "." + str(random_below(40)) + " "
            + methods[random_below(len(methods))] + " "
            + paths[random_below(len(paths))])
    if random_below(3) == 0:
        line += "/" + str(random_below(500))
    line += " " + str(statuses[random_below(len(statuses))])
    line += " " + str(random_below(9000))
    line += " ms=" + str(1 + random_below(400))
    return line


parts_ = []
for i in range(1, 25001):
    parts_.append(make_line(i))
    parts_.append("\n")
text = "".join(parts_)

LINE = re.compile(r"\d{4}-\d{2}-\d{2} (\d{2}):\d{2}:\d{2} \[([A-Z]+)\] "
                  r"(\d+\.\d+\.\d+\.\d+) ([A-Z]+) ([^ ]+) (\d{3}) (\d+) ms=(\d+)", re.ASCII)


def parse_line(s):
    """The fields of a line, None when the line does not match the rule."""
    m = LINE.fullmatch(s)
    return m.groups() if m else None


by_level, by_status, by_hour, by_ip, by_path = {}, {}, {}, {}, {}
broken = 0
nbytes = 0
slow = 0
slowest = 0
slowest_line = ""


def count(m, k):
    m[k] = 1 + m.get(k, 0)


for line in text.split("\n"):
    if not line:
        continue
    fields = parse_line(line)
    if fields is None:
        broken += 1
        continue
    hour, level, ip, method, path, status, size, ms = fields
    count(by_level, level)
    count(by_status, status)
    count(by_hour, hour)
    count(by_ip, ip)
    parts = path[1:].split("/")
    resource = "/" + parts[0] + "/" + parts[1] if len(parts) > 2 else path
    count(by_path, method + " " + resource)
    nbytes += int(size)
    ms = int(ms)
    if ms > 350:
        slow += 1
    if ms > slowest:
        slowest = ms
        slowest_line = line


def top(m, n):
    rows = [[k, v] for k, v in m.items()]
    rows.sort(key=lambda r: (-r[1], r[0]))
    return rows[:n]


print("broken: %d  bytes: %d  slow: %d" % (broken, nbytes, slow))
print("slowest (%d ms): %s" % (slowest, slowest_line))
for title, m, n in [("levels", by_level, 5), ("statuses", by_status, 10), ("hours", by_hour, 5),
                    ("addresses", by_ip, 8), ("resources", by_path, 12)]:
    print("-- %s (%d)" % (title.upper(), len(m)))
    for k, v in top(m, n):
        print(k.ljust(24) + str(v).rjust(7))
