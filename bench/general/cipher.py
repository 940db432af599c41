"""Caesar and Vigenere ciphers, cracked by letter frequencies."""
english = [8.2, 1.5, 2.8, 4.3, 12.7, 2.2, 2.0, 6.1, 7.0, 0.15, 0.77, 4.0, 2.4, 6.7, 7.5, 1.9, 0.095, 6.0, 6.3, 9.1, 2.8, 0.98, 2.4, 0.15, 2.0, 0.074]
words = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog", "and", "then", "runs", "into", "forest", "where", "nobody", "can", "find", "it", "again", "while", "rain", "falls", "softly", "on", "leaves"]
seed = 7


def next_random(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


def make_text(n):
    out = []
    for _ in range(n):
        out.append(words[next_random(len(words))])
        out.append(" ")
    return "".join(out)


def shift_char(c, k):
    if "a" <= c <= "z":
        return chr((ord(c) - 97 + k) % 26 + 97)
    return c


def caesar(text, k):
    return "".join(shift_char(c, k) for c in text)


def vigenere(text, key, d):
    out = []
    i = 0
    for c in text:
        if "a" <= c <= "z":
            k = ord(key[i % len(key)]) - 97
            out.append(shift_char(c, d * k))
            i += 1
        else:
            out.append(c)
    return "".join(out)


def counts(text):
    freq = [0] * 26
    for c in text:
        if "a" <= c <= "z":
            freq[ord(c) - 97] += 1
    return freq


def chi_square(freq):
    total = sum(freq)
    if total == 0:
        return 0.0
    score = 0.0
    for i in range(26):
        expected = total * english[i] / 100.0
        score += (freq[i] - expected) ** 2 / expected
    return score


def crack_caesar(text):
    best = None
    best_k = 0
    for k in range(26):
        s = chi_square(counts(caesar(text, 26 - k)))
        if best is None or s < best:
            best, best_k = s, k
    return best_k


def every_nth(text, n, offset):
    out = []
    i = 0
    for c in text:
        if "a" <= c <= "z":
            if i % n == offset:
                out.append(c)
            i += 1
    return "".join(out)


def crack_vigenere(text, n):
    return "".join(chr(97 + crack_caesar(every_nth(text, n, j))) for j in range(n))


solved = 0
for _ in range(12):
    text = make_text(120)
    k = 1 + next_random(25)
    if crack_caesar(caesar(text, k)) == k:
        solved += 1
print("caesar solved", solved, "of 12")
for key in ["lemon", "orbit", "cipher", "quartz"]:
    text = make_text(400)
    enc = vigenere(text, key, 1)
    guess = crack_vigenere(enc, len(key))
    print(key, "->", guess, "ok" if vigenere(enc, guess, -1) == text else "wrong")
