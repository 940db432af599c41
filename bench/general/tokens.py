# A tokenizer scanning by hand and an evaluator reading its tokens.

seed = 7


def random_below(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n


names = ["alpha", "beta", "gamma", "delta", "eps", "zeta1", "eta2", "theta"]
ops = ["+", "-", "*", "%"]


def make_expr(depth):
    if depth == 0 or random_below(3) == 0:
        if random_below(2) % 2 == 0:
            return names[random_below(len(names))]
        return str(random_below(500))
    left = make_expr(depth - 1)
    op = ops[random_below(4)]
    right = make_expr(depth - 1)
    return "(" + left + " " + op + " " + right + ")"


lines = []
for i in range(6000):
    target = names[random_below(len(names))]
    lines.append(target + " = " + make_expr(3))

DIGITS = "0123456789"
LETTERS = "abcdefghijklmnopqrstuvwxyz"
WORD_CHARS = LETTERS + DIGITS


class Op(str):
    """A one-character operator, told apart from a name."""


def tokenize(text):
    tokens = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if c in " \t":
            i += 1
        elif c in DIGITS:
            j = i
            while j < n and text[j] in DIGITS:
                j += 1
            tokens.append(int(text[i:j]))
            i = j
        elif c in LETTERS:
            j = i + 1
            while j < n and text[j] in WORD_CHARS:
                j += 1
            tokens.append(text[i:j])
            i = j
        else:
            tokens.append(Op(c))
            i += 1
    return tokens


def trem(a, b):
    r = abs(a) % abs(b)
    return -r if a < 0 else r


tokens = []
pos = 0
variables = {}


def primary():
    global pos
    tok = tokens[pos]
    pos += 1
    if isinstance(tok, int):
        return tok
    if isinstance(tok, Op):
        if tok == "(":
            v = expression()
            pos += 1
            return v
        return 0
    return variables.get(tok, 0)


def expression():
    global pos
    v = primary()
    while pos < len(tokens) and isinstance(tokens[pos], Op) and tokens[pos] != ")":
        op = tokens[pos]
        pos += 1
        r = primary()
        if op == "+":
            v = v + r
        elif op == "-":
            v = v - r
        elif op == "*":
            v = trem(v * r, 10007)
        elif op == "%":
            v = v if r == 0 else trem(v, r)
    return v


total_tokens = 0
for _ in range(8):
    for line in lines:
        tokens = tokenize(line)
        total_tokens += len(tokens)
        pos = 2
        value = expression() % 10007
        variables[tokens[0]] = value
for line in lines[:3]:
    print(line)
print("tokens:", total_tokens)
for name in sorted(variables):
    print(name, variables[name])
