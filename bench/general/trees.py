"""Recursive walks over trees of nested lists."""

seed = 99


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


def make_tree(depth):
    tree = []
    for _ in range(1 + random_below(5)):
        if depth > 0 and random_below(3) > 0:
            tree.append(make_tree(depth - 1))
        else:
            tree.append(random_below(100))
    return tree


def depth_of(tree):
    deepest = 0
    for item in tree:
        if isinstance(item, list):
            deepest = max(deepest, depth_of(item))
    return deepest + 1


def sum_of(tree):
    total = 0
    for item in tree:
        total += sum_of(item) if isinstance(item, list) else item
    return total


def flatten(tree, out):
    for item in tree:
        if isinstance(item, list):
            flatten(item, out)
        else:
            out.append(item)
    return out


def count_leaves(tree):
    n = 0
    for item in tree:
        n += count_leaves(item) if isinstance(item, list) else 1
    return n


def evens_doubled(tree):
    out = []
    for item in tree:
        if isinstance(item, list):
            out.append(evens_doubled(item))
        elif item % 2 == 0:
            out.append(item * 2)
    return out


def largest_path(tree):
    best = 0
    for item in tree:
        here = largest_path(item) if isinstance(item, list) else item
        if here > best:
            best = here
    return best


total = 0
leaves = 0
deepest = 0
checksum = 0
for round in range(1, 301):
    tree = make_tree(9)
    deepest = max(deepest, depth_of(tree))
    total += sum_of(tree)
    leaves += count_leaves(tree)
    flat = flatten(tree, [])
    doubled = evens_doubled(tree)
    checksum += sum_of(doubled) % 1000 + len(flat) + largest_path(tree)
    if round <= 2:
        print("first leaves:", *flat[:8])
        print("doubled sum:", sum_of(doubled), "of", len(flatten(doubled, [])))
print("deepest:", deepest)
print("total:", total, "leaves:", leaves)
print("checksum:", checksum)
