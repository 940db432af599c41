"""Objects made from classes, methods overridden, function values in a dict."""

import math

seed = 17


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


class Shape:
    name = "shape"

    def __init__(self):
        self.x = 0
        self.y = 0

    def area(self):
        return 0

    def perimeter(self):
        return 0

    def move(self, dx, dy):
        self.x += dx
        self.y += dy

    def describe(self):
        return "%s at %d,%d area %d" % (self.name, self.x, self.y, self.area())


class Rect(Shape):
    name = "rect"

    def __init__(self, w=1, h=1):
        super().__init__()
        self.w = w
        self.h = h

    def area(self):
        return self.w * self.h

    def perimeter(self):
        return 2 * (self.w + self.h)


class Square(Rect):
    name = "square"

    def grow(self, by):
        self.w += by
        self.h += by


class Circle(Shape):
    name = "circle"

    def __init__(self, r=1):
        super().__init__()
        self.r = r

    def area(self):
        return 3 * self.r * self.r

    def perimeter(self):
        return 6 * self.r


class Triangle(Shape):
    name = "triangle"

    def __init__(self, a=3, b=4, c=5):
        super().__init__()
        self.a, self.b, self.c = a, b, c

    def area(self):
        s = (self.a + self.b + self.c) / 2
        return int(math.sqrt(s * (s - self.a) * (s - self.b) * (s - self.c)))

    def perimeter(self):
        return self.a + self.b + self.c


def make_shape(kind):
    if kind == 0:
        w = 1 + random_below(20)
        return Rect(w, 1 + random_below(20))
    if kind == 1:
        side = 1 + random_below(15)
        return Square(side, side)
    if kind == 2:
        return Circle(1 + random_below(10))
    a = 5 + random_below(5)
    b = 5 + random_below(5)
    return Triangle(a, b, 5 + random_below(5))


shapes = []
for i in range(20000):
    s = make_shape(random_below(4))
    dx = random_below(100)
    s.move(dx, random_below(100))
    shapes.append(s)

reports = {}
reports["area"] = lambda s: s.area()
reports["perimeter"] = lambda s: s.perimeter()
reports["far"] = lambda s: 1 if s.x + s.y > 100 else 0
reports["wide"] = lambda s: 1 if s.area() > s.perimeter() else 0

totals = {}
for key, report in reports.items():
    total = 0
    for s in shapes:
        total += report(s)
    totals[key] = total
for key in totals:
    print(key, totals[key])

by_kind = {}
for round in range(30):
    for s in shapes:
        if s.name == "square":
            s.grow(1)
        s.move(1, -1)
        by_kind[s.name] = by_kind.get(s.name, 0) + s.area()
for name in sorted(by_kind):
    print(name, by_kind[name])
print(shapes[0].describe())
print(shapes[19999].describe())
