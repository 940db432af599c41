# A small machine whose program is a list of instruction objects, each with
# its own run method.


class Instruction:
    name = "nop"

    def __init__(self, arg=0):
        self.arg = arg

    def run(self, m):
        m.pc += 1

    def show(self):
        return "%s %s" % (self.name, self.arg)


class Push(Instruction):
    name = "push"

    def run(self, m):
        m.stack.append(self.arg)
        m.pc += 1


class Load(Instruction):
    name = "load"

    def run(self, m):
        m.stack.append(m.regs[self.arg - 1])
        m.pc += 1


class Store(Instruction):
    name = "store"

    def run(self, m):
        m.regs[self.arg - 1] = m.stack.pop()
        m.pc += 1


class Add(Instruction):
    name = "add"

    def run(self, m):
        b = m.stack.pop()
        m.stack.append(m.stack.pop() + b)
        m.pc += 1


class Sub(Instruction):
    name = "sub"

    def run(self, m):
        b = m.stack.pop()
        m.stack.append(m.stack.pop() - b)
        m.pc += 1


class Mul(Instruction):
    name = "mul"

    def run(self, m):
        b = m.stack.pop()
        m.stack.append(m.stack.pop() * b % 1000003)
        m.pc += 1


class Mod(Instruction):
    name = "mod"

    def run(self, m):
        b = m.stack.pop()
        m.stack.append(m.stack.pop() % b)
        m.pc += 1


class Jump(Instruction):
    name = "jump"

    def run(self, m):
        m.pc = self.arg


class JumpZero(Instruction):
    name = "jz"

    def run(self, m):
        if m.stack.pop() == 0:
            m.pc = self.arg
        else:
            m.pc += 1


class JumpLess(Instruction):
    name = "jlt"

    def run(self, m):
        b = m.stack.pop()
        if m.stack.pop() < b:
            m.pc = self.arg
        else:
            m.pc += 1


class Emit(Instruction):
    name = "emit"

    def run(self, m):
        m.out.append(m.stack.pop())
        m.pc += 1


class Halt(Instruction):
    name = "halt"

    def run(self, m):
        m.running = False


KINDS = {"push": Push, "load": Load, "store": Store, "add": Add, "sub": Sub, "mul": Mul,
         "mod": Mod, "jump": Jump, "jz": JumpZero, "jlt": JumpLess, "emit": Emit, "halt": Halt}
SHARED = {name: kind() for name, kind in KINDS.items()}


def assemble(source):
    code = []
    i = 0
    while i < len(source):
        word = source[i]
        if word in ("push", "load", "store", "jump", "jz", "jlt"):
            code.append(KINDS[word](source[i + 1]))
            i += 2
        else:
            code.append(SHARED[word])
            i += 1
    return code


class Machine:
    def __init__(self, code, nregs):
        self.code = code
        self.stack = []
        self.regs = [0] * nregs
        self.out = []
        self.pc = 1
        self.running = True
        self.steps = 0

    def run(self):
        while self.running:
            op = self.code[self.pc - 1]
            op.run(self)
            self.steps += 1
        return self


def words(text):
    return [int(w) if w.isdigit() else w for w in text.split()]


fib_source = words("""
    push 0 store 2 push 1 store 3 push 0 store 4
    load 1 jz 28
    load 2 load 3 add push 1000003 mod
    load 3 store 2 store 3
    load 4 load 2 add push 1000003 mod store 4
    load 1 push 1 sub store 1
    jump 7
    load 2 emit load 4 emit halt
""")
prime_source = words("""
    push 2 store 1
    load 1 load 5 jlt 7
    halt
    push 2 store 2
    load 2 load 2 mul load 1 push 1 add jlt 19
    load 1 emit jump 28
    load 1 load 2 mod jz 28
    load 2 push 1 add store 2 jump 9
    load 1 push 1 add store 1 jump 3
""")

fib = assemble(fib_source)
print("fib program:", len(fib), "instructions, first", fib[0].show(), "last", fib[-1].show())
total_steps = 0
for n in [1000, 10000, 20000, 30000]:
    m = Machine(fib, 4)
    m.regs[0] = n
    m.run()
    total_steps += m.steps
    print("fib", n, "->", " ".join(str(x) for x in m.out), "steps", m.steps)

primes = assemble(prime_source)
print("prime program:", len(primes), "instructions")
for limit in [100, 2000, 4000]:
    m = Machine(primes, 5)
    m.regs[4] = limit
    m.run()
    total_steps += m.steps
    print("primes below", limit, ":", len(m.out), "last", m.out[-1], "steps", m.steps)
print("steps in all:", total_steps)
