# Sorting by hand: quicksort, mergesort, heapsort and insertion sort over lists.

seed = 12345


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


# The indices are 1-based, as in the Zuv twin: a[i - 1] is its a/:i.
def insertion_sort(a, lo, hi):
    i = lo + 1
    while i <= hi:
        v = a[i - 1]
        j = i - 1
        while j >= lo and a[j - 1] > v:
            a[j] = a[j - 1]
            j -= 1
        a[j] = v
        i += 1
    return a


def quicksort(a, lo, hi):
    if hi - lo < 12:
        return insertion_sort(a, lo, hi)
    pivot = a[(lo + hi) // 2 - 1]
    i, j = lo, hi
    while True:
        while a[i - 1] < pivot:
            i += 1
        while a[j - 1] > pivot:
            j -= 1
        if i <= j:
            a[i - 1], a[j - 1] = a[j - 1], a[i - 1]
            i += 1
            j -= 1
        if i > j:
            break
    if lo < j:
        quicksort(a, lo, j)
    if i < hi:
        quicksort(a, i, hi)
    return a


def merge_sort(a):
    if len(a) < 2:
        return list(a)
    half = len(a) // 2
    left = merge_sort(a[:half])
    right = merge_sort(a[half:])
    out = []
    li = ri = 0
    while li < len(left) and ri < len(right):
        if right[ri] < left[li]:
            out.append(right[ri])
            ri += 1
        else:
            out.append(left[li])
            li += 1
    out.extend(left[li:])
    out.extend(right[ri:])
    return out


def sift_down(a, start, size):
    root = start
    while root * 2 <= size:
        child = root * 2
        if child < size and a[child - 1] < a[child]:
            child += 1
        if a[root - 1] < a[child - 1]:
            a[root - 1], a[child - 1] = a[child - 1], a[root - 1]
            root = child
        else:
            break


def heapsort(a):
    n = len(a)
    i = n // 2
    while i >= 1:
        sift_down(a, i, n)
        i -= 1
    while n > 1:
        a[0], a[n - 1] = a[n - 1], a[0]
        n -= 1
        sift_down(a, 1, n)
    return a


def is_sorted(a):
    for k in range(len(a) - 1):
        if a[k] > a[k + 1]:
            return False
    return True


def checksum(a):
    total = 0
    for i, v in enumerate(a, 1):
        total = (total + v * i % 1009) % 100003
    return total


sizes = [3000, 1000, 20, 5000, 1]
results = []
for rnd in range(12):
    for size in sizes:
        data = [random_below(100000) for _ in range(size)]
        q = quicksort(list(data), 1, size)
        m = merge_sort(data)
        h = heapsort(list(data))
        if not (is_sorted(q) and q == m and m == h):
            print("mismatch at", size)
        results.append(checksum(q))
print("checksums:", " ".join(map(str, results[:10])))
print("sum of checksums:", sum(results))
words = ["pear", "fig", "apple", "kiwi", "banana", "cherry", "date", "lime", "plum", "grape"]
letters = [words[random_below(10)] for _ in range(400)]
print("first words:", " ".join(quicksort(letters, 1, len(letters))[:5]))
print("last words:", " ".join(heapsort(merge_sort(letters))[-5:]))
