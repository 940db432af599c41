# A small Lisp: text read into nested lists, evaluated with environments in
# dicts, closures and builtins as function values.


def tokenize(text):
    text = text.replace("\n", " ").replace("(", " ( ").replace(")", " ) ")
    return [t for t in text.split(" ") if t != ""]


def is_number(t):
    if t[0].isdigit():
        return True
    return len(t) > 1 and t[0] == "-" and t[1].isdigit()


pos = 0


def read_from(tokens):
    global pos
    t = tokens[pos]
    pos += 1
    if t == "(":
        items = []
        while tokens[pos] != ")":
            items.append(read_from(tokens))
        pos += 1
        return items
    if is_number(t):
        return int(t)
    return t


def read_all(text):
    global pos
    tokens = tokenize(text)
    pos = 0
    forms = []
    while pos < len(tokens):
        forms.append(read_from(tokens))
    return forms


def new_env(outer):
    return [{}, outer]


def lookup(env, name):
    while env:
        found = env[0].get(name)
        if found is not None:
            return found
        env = env[1]
    print("unbound:", name)
    return None


def define(env, name, value):
    env[0][name] = value


class Closure:
    def __init__(self, params, body, env):
        self.params, self.body, self.env = params, body, env


def show(v):
    if isinstance(v, list):
        return "(" + " ".join(show(item) for item in v) + ")"
    if v is True:
        return "#t"
    if v is False:
        return "#f"
    if isinstance(v, Closure):
        return "<closure>"
    if v is None:
        return "none"
    return str(v)


def truthy(v):
    return not (v is False or (isinstance(v, list) and not v))


def evaluate(x, env):
    if isinstance(x, int):
        return x
    if isinstance(x, str):
        return lookup(env, x)
    if not x:
        return x
    head = x[0]
    if head == "quote":
        return x[1]
    if head == "if":
        return evaluate(x[2], env) if truthy(evaluate(x[1], env)) else evaluate(x[3], env)
    if head == "define":
        define(env, x[1], evaluate(x[2], env))
        return None
    if head == "lambda":
        return Closure(x[1], x[2], env)
    if head == "begin":
        f = None
        for item in x[1:]:
            f = evaluate(item, env)
        return f
    if head == "let":
        f = new_env(env)
        for pair in x[1]:
            define(f, pair[0], evaluate(pair[1], env))
        return evaluate(x[2], f)
    f = evaluate(head, env)
    args = [evaluate(item, env) for item in x[1:]]
    return apply_fn(f, args)


def apply_fn(f, args):
    if callable(f):
        return f(args)
    env = new_env(f.env)
    for i in range(len(f.params)):
        define(env, f.params[i], args[i])
    return evaluate(f.body, env)


def cons(a):
    return [a[0]] + a[1]


glob = new_env(None)
builtins = {
    "+": lambda a: a[0] + a[1],
    "-": lambda a: a[0] - a[1],
    "*": lambda a: a[0] * a[1],
    "quotient": lambda a: int(a[0] / a[1]),
    "remainder": lambda a: a[0] % a[1],
    "<": lambda a: a[0] < a[1],
    ">": lambda a: a[0] > a[1],
    "=": lambda a: a[0] == a[1],
    "car": lambda a: a[0][0],
    "cdr": lambda a: a[0][1:],
    "cons": cons,
    "null?": lambda a: not a[0],
    "list": lambda a: list(a),
    "not": lambda a: not truthy(a[0]),
}
for name, fn in builtins.items():
    define(glob, name, fn)

program = """
(define fib (lambda (n) (if (< n 2) n (+ (fib (- n 1)) (fib (- n 2))))))
(define range (lambda (a b) (if (> a b) (quote ()) (cons a (range (+ a 1) b)))))
(define map (lambda (f xs) (if (null? xs) (quote ()) (cons (f (car xs)) (map f (cdr xs))))))
(define filter (lambda (p xs) (if (null? xs) (quote ())
    (if (p (car xs)) (cons (car xs) (filter p (cdr xs))) (filter p (cdr xs))))))
(define fold (lambda (f acc xs) (if (null? xs) acc (fold f (f acc (car xs)) (cdr xs)))))
(define length (lambda (xs) (fold (lambda (n x) (+ n 1)) 0 xs)))
(define reverse (lambda (xs) (fold (lambda (acc x) (cons x acc)) (quote ()) xs)))
(define compose (lambda (f g) (lambda (x) (f (g x)))))
(define square (lambda (x) (* x x)))
(define even? (lambda (n) (= (remainder n 2) 0)))
(define gcd (lambda (a b) (if (= b 0) a (gcd b (remainder a b)))))
(define count-down (lambda (n acc) (if (= n 0) acc (count-down (- n 1) (+ acc n)))))
(define make-counter (lambda (start) (lambda (step) (+ start step))))
(define insert (lambda (x xs) (if (null? xs) (list x)
    (if (< x (car xs)) (cons x xs) (cons (car xs) (insert x (cdr xs)))))))
(define sort (lambda (xs) (fold (lambda (acc x) (insert x acc)) (quote ()) xs)))
(define ack (lambda (m n) (if (= m 0) (+ n 1)
    (if (= n 0) (ack (- m 1) 1) (ack (- m 1) (ack m (- n 1)))))))
"""

for form in read_all(program):
    evaluate(form, glob)

tests = """
(fib 15)
(fib 19)
(map square (range 1 12))
(filter even? (range 1 30))
(fold + 0 (map square (range 1 100)))
(length (range 1 150))
(reverse (range 1 10))
((compose square (lambda (x) (+ x 1))) 9)
(gcd 1071 462)
(count-down 300 0)
(let ((a 3) (b 4)) (+ (* a a) (* b b)))
((make-counter 10) 5)
(sort (quote (31 4 15 9 26 5 35 8 97 93 23 84 62 64 33 83 27 95)))
(ack 2 3)
(map (lambda (n) (fib n)) (range 1 14))
(if (not (null? (quote ()))) (quote yes) (quote no))
(car (cdr (cdr (quote (a b c d)))))
"""
for form in read_all(tests):
    print(show(form), "=>", show(evaluate(form, glob)))
