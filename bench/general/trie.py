# Completions from a trie: nodes holding a dict of children keyed by
# characters, walks by recursion.

seed = 91


def rand(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


onsets = ["b", "c", "d", "f", "g", "h", "l", "m", "n", "p", "r", "s", "t", "w", "ch", "st", "tr"]
vowels = ["a", "e", "i", "o", "u", "ai", "ee", "oo"]
codas = ["", "", "n", "r", "s", "t", "ck", "ng", "ll"]


def make_word():
    w = ""
    for _ in range(rand(3)):
        w += onsets[rand(len(onsets)) - 1]
        w += vowels[rand(len(vowels)) - 1]
        w += codas[rand(len(codas)) - 1]
    return w


class Node:
    def __init__(self):
        self.children = {}
        self.count = 0
        self.ends = 0


root = Node()


def add_word(word):
    node = root
    node.count += 1
    for ch in word:
        child = node.children.get(ch)
        if child is None:
            child = Node()
            node.children[ch] = child
        node = child
        node.count += 1
    node.ends += 1


def node_of(prefix):
    node = root
    for ch in prefix:
        node = node.children.get(ch)
        if node is None:
            return None
    return node


def gather(node, prefix, out):
    if node.ends > 0:
        out.append(("".join(prefix), node.ends))
    for ch in sorted(node.children):
        prefix.append(ch)
        gather(node.children[ch], prefix, out)
        prefix.pop()
    return out


def measure(node, depth):
    n = 1
    deepest = depth if node.ends > 0 else 0
    for child in node.children.values():
        found = measure(child, depth + 1)
        n += found[0]
        deepest = max(deepest, found[1])
    return n, deepest


words = [make_word() for _ in range(60000)]
for w in words:
    add_word(w)
shape = measure(root, 0)
print("words %d nodes %d deepest %d" % (root.count, shape[0], shape[1]))

shown = found_total = missing = 0
for q in range(1500):
    w = words[rand(len(words)) - 1]
    prefix = w[:2 + rand(2)]
    node = node_of(prefix)
    if node is not None:
        all_words = gather(node, list(prefix), [])
        found_total += len(all_words)
        if shown < 12:
            top = sorted(all_words, key=lambda p: (-p[1], p[0]))[:3]
            line = "%-6s %d uses, %d words:" % (prefix, node.count, len(all_words))
            for word, n in top:
                line += " %s(%d)" % (word, n)
            print(line)
            shown += 1
    else:
        missing += 1
for prefix in ["zz", "qu", "chai", "stoo", "bee"]:
    node = node_of(prefix)
    print("%s: %s" % (prefix, len(gather(node, list(prefix), [])) if node else "none"))
print("completions %d missing %d" % (found_total, missing))
