"""A text adventure played from a scripted list of commands."""
seed = 5


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


world = [
    ("hall", "a long hall with a dusty carpet", {"north": "library", "east": "kitchen", "south": "garden", "down": "cellar"}, ["lamp"]),
    ("library", "shelves of books to the ceiling", {"south": "hall", "east": "study"}, ["book", "scroll"]),
    ("study", "a desk under a tall window", {"west": "library", "south": "kitchen"}, ["key", "pen"]),
    ("kitchen", "a cold stove and a long table", {"west": "hall", "north": "study", "east": "pantry"}, ["bread", "knife"]),
    ("pantry", "jars and sacks on every shelf", {"west": "kitchen"}, ["apple", "jar"]),
    ("garden", "roses and a cracked fountain", {"north": "hall", "east": "shed"}, ["coin", "flower"]),
    ("shed", "tools hanging from nails", {"west": "garden"}, ["rope", "spade"]),
    ("cellar", "a damp cellar, very dark", {"up": "hall", "east": "vault"}, ["wine"]),
    ("vault", "a small vault behind an iron door", {"west": "cellar"}, ["crown", "gem"]),
]


class Room:
    def __init__(self, name, text, exits, items):
        self.name = name
        self.text = text
        self.exits = dict(exits)
        self.items = list(items)

    def exit_to(self, direction):
        return self.exits.get(direction)

    def has(self, item):
        return item in self.items


rooms = {name: Room(name, text, exits, items) for name, text, exits, items in world}

aliases = {"n": "go north", "s": "go south", "e": "go east", "w": "go west", "u": "go up", "d": "go down",
           "l": "look", "i": "inventory", "get": "take", "grab": "take", "walk": "go"}
values = {"crown": 50, "gem": 30, "coin": 5, "wine": 3, "scroll": 8, "book": 2}

here = rooms["hall"]
carried = []
moves = score = said = log_lines = unknown = 0


def say(text):
    global said, log_lines
    said += len(text)
    if log_lines < 24:
        print("  ", text)
        log_lines += 1


def lit():
    return here.name != "cellar" or "lamp" in carried


def go(direction):
    global here, moves
    target = here.exit_to(direction)
    if target is None:
        say("you cannot go " + direction)
    elif target == "vault" and "key" not in carried:
        say("the iron door is locked")
    else:
        here = rooms[target]
        moves += 1
        say(here.name + ": " + here.text if lit() else "it is too dark to see")


def take_item(item):
    global score
    if not lit():
        say("you fumble in the dark")
    elif not here.has(item):
        say("there is no " + item + " here")
    elif len(carried) >= 6:
        say("your hands are full")
    else:
        here.items.remove(item)
        carried.append(item)
        score += values.get(item, 0)
        say("taken: " + item)


def drop_item(item):
    global score
    if item in carried:
        carried.remove(item)
        here.items.append(item)
        score -= values.get(item, 0)
        say("dropped: " + item)
    else:
        say("you have no " + item)


def run(line):
    global unknown
    line = line.strip().lower()
    line = aliases.get(line, line)
    words = line.split(" ")
    verb = aliases.get(words[0], words[0])
    noun = words[-1] if len(words) > 1 else ""
    if verb == "go":
        go(noun)
    elif verb == "look":
        say(here.text + ", you see %d things" % len(here.items) if lit() else "darkness")
    elif verb == "take":
        take_item(noun)
    elif verb == "drop":
        drop_item(noun)
    elif verb == "inventory":
        say("you carry %d things" % len(carried))
    elif verb == "score":
        say("score %d" % score)
    else:
        unknown += 1
        say("i do not know how to " + verb)


script = ["look", "take lamp", "d", "take wine", "e", "u", "n", "e", "take key", "s", "w", "d", "E",
          "take crown", "take gem", "w", "u", "s", "take coin", "score", "dance", "i"]
for line in script:
    run(line)

commands = ["n", "s", "e", "w", "u", "d", "look", "i", "go north", "walk east", "Go West",
            "take lamp", "take key", "grab coin", "get gem", "take crown", "take rope", "take bread",
            "drop lamp", "drop key", "drop coin", "drop crown", "drop rope", "drop bread",
            "sing", "score", "  look  ", "take apple", "drop apple"]
for _ in range(120000):
    run(commands[random_below(len(commands))])

print("in", here.name, "moves", moves, "score", score, "said", said, "unknown", unknown)
print("carried:", " ".join(sorted(carried)))
for name in sorted(rooms):
    room = rooms[name]
    print(name.ljust(8), len(room.items), " ".join(sorted(room.items)))
