# Numbers written out: Roman numerals both ways, English words, other bases.

romans = [(1000, "M"), (900, "CM"), (500, "D"), (400, "CD"), (100, "C"), (90, "XC"), (50, "L"),
          (40, "XL"), (10, "X"), (9, "IX"), (5, "V"), (4, "IV"), (1, "I")]


def to_roman(n):
    out = ""
    for value, letters in romans:
        while n >= value:
            out += letters
            n -= value
    return out


def letter_value(ch):
    if ch == "I":
        return 1
    elif ch == "V":
        return 5
    elif ch == "X":
        return 10
    elif ch == "L":
        return 50
    elif ch == "C":
        return 100
    elif ch == "D":
        return 500
    elif ch == "M":
        return 1000


def from_roman(text):
    total = 0
    i = 0
    while i < len(text):
        this = letter_value(text[i])
        after = letter_value(text[i + 1]) if i < len(text) - 1 else 0
        if this < after:
            total -= this
        else:
            total += this
        i += 1
    return total


small = ["one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "eleven",
         "twelve", "thirteen", "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"]
tens = ["ten", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty", "ninety"]


def hundreds_words(n):
    out = ""
    if n >= 100:
        out += small[n // 100 - 1] + " hundred"
        n %= 100
        if n > 0:
            out += " and "
    if n == 0:
        pass
    elif n < 20:
        out += small[n - 1]
    else:
        out += tens[n // 10 - 1]
        rest = n % 10
        if rest > 0:
            out += "-" + small[rest - 1]
    return out


def to_words(n):
    if n == 0:
        return "zero"
    parts = []
    big = n // 1000000
    if big > 0:
        parts.append(hundreds_words(big) + " million")
    big = (n // 1000) % 1000
    if big > 0:
        parts.append(hundreds_words(big) + " thousand")
    if n % 1000 > 0:
        parts.append(hundreds_words(n % 1000))
    return " ".join(parts)


digits = "0123456789abcdefghijklmnopqrstuvwxyz"


def to_base(n, base):
    if n == 0:
        return "0"
    out = ""
    while n > 0:
        out = digits[n % base] + out
        n //= base
    return out


def is_palindrome(text):
    return text == text[::-1]


longest = ""
letters_used = 0
for n in range(1, 4000):
    r = to_roman(n)
    if n != from_roman(r):
        print("round trip fails at", n, r)
    letters_used += len(r)
    if len(r) > len(longest):
        longest = r
print("roman letters for 1..3999: %d longest %s = %d" % (letters_used, longest, from_roman(longest)))
for n in [1, 4, 9, 14, 40, 90, 400, 1994, 2026, 3888]:
    print("%d %s" % (n, to_roman(n)))


def count_letters(text):
    n = 0
    for ch in text:
        if ch != " " and ch != "-":
            n += 1
    return n


total = 0
for n in range(1, 50001):
    total += count_letters(to_words(n))
print("letters in the words for 1..50000: %d" % total)
for n in [0, 7, 13, 21, 100, 115, 342, 1000, 1001, 20026, 999999, 7000013, 123456789]:
    print("%d: %s" % (n, to_words(n)))

counts = []
for base in [2, 3, 7, 10, 16]:
    found = 0
    for n in range(1, 60001):
        if is_palindrome(to_base(n, base)):
            found += 1
    counts += [base, found]
print("palindromes below 60001 by base: " + " ".join(str(c) for c in counts))
print(to_base(255, 2), to_base(255, 16), to_base(1000000, 36), to_base(6561, 3))
