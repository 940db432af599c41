"""A stack calculator: infix lines to postfix with an operator stack, then run."""
import operator

ops = {
    "+": operator.add,
    "-": operator.sub,
    "*": operator.mul,
    "max": max,
    "min": min,
}
precedence = {"+": 1, "-": 1, "*": 2, "max": 3, "min": 3}

seed = 7


def next_random(n):
    global seed
    seed = (seed * 75 + 74) % 65537
    return seed % n


op_names = ["+", "-", "*", "+", "-", "max", "min"]


def make_expression(depth):
    if depth == 0 or next_random(3) == 0:
        return str(1 + next_random(20))
    left = make_expression(depth - 1)
    right = make_expression(depth - 1)
    if next_random(2) == 0:
        return left + " " + op_names[next_random(len(op_names))] + " " + right
    return "( " + left + " " + op_names[next_random(len(op_names))] + " " + right + " )"


def to_postfix(line):
    out = []
    stack = []
    for tok in line.split(" "):
        if tok == "(":
            stack.append(tok)
        elif tok == ")":
            while True:
                top = stack.pop()
                if top == "(":
                    break
                out.append(top)
        elif tok in ops:
            while stack and stack[-1] != "(" and precedence[stack[-1]] >= precedence[tok]:
                out.append(stack.pop())
            stack.append(tok)
        else:
            out.append(int(tok))
    while stack:
        out.append(stack.pop())
    return out


def run_postfix(code):
    stack = []
    for item in code:
        if isinstance(item, int):
            stack.append(item)
        else:
            right = stack.pop()
            left = stack.pop()
            f = ops[item]
            stack.append(f(left, right))
    return stack[0]


total = 0
longest = 0
biggest = None
count = 0
histogram = {}
for _ in range(27000):
    line = make_expression(5)
    code = to_postfix(line)
    value = run_postfix(code)
    count += 1
    total += value
    if len(code) > longest:
        longest = len(code)
    if biggest is None or value > biggest:
        biggest = value
    bucket = "negative" if value < 0 else ("small" if value < 100 else "large")
    histogram[bucket] = 1 + histogram.get(bucket, 0)
    if count <= 3:
        print(line)
        print("  postfix:", " ".join(str(x) for x in code))
        print("  value:", value)
print("lines:", count, "sum:", total, "longest postfix:", longest, "biggest:", biggest)
for bucket in sorted(histogram):
    print(bucket, histogram[bucket])
