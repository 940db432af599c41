# Sudoku: puzzles read from text, solved by trying the cell with the fewest
# candidates, counted guesses.
peers = []
for cell in range(1, 82):
    row = int((cell - 1) / 9)
    col = (cell - 1) % 9
    box = int(row / 3) * 3 * 9 + int(col / 3) * 3
    lst = []
    for k in range(1, 10):
        for other in (row * 9 + k, (k - 1) * 9 + col + 1, box + int((k - 1) / 3) * 9 + (k - 1) % 3 + 1):
            if other != cell and other not in lst:
                lst.append(other)
    peers.append(lst)


def read_grid(text):
    grid = []
    for ch in text:
        if "1" <= ch <= "9":
            grid.append(ord(ch) - 48)
        elif ch in ".0":
            grid.append(0)
    return grid


def candidates(grid, cell):
    free = [1, 2, 3, 4, 5, 6, 7, 8, 9]
    for other in peers[cell - 1]:
        v = grid[other - 1]
        if v in free:
            free.remove(v)
    return free


guesses = 0


def solve(grid):
    global guesses
    best = None
    best_free = None
    for cell in range(1, 82):
        if grid[cell - 1] == 0:
            free = candidates(grid, cell)
            if not free:
                return False
            if best_free is None or len(free) < len(best_free):
                best = cell
                best_free = free
                if len(free) == 1:
                    break
    if best is None:
        return True
    for digit in best_free:
        guesses += 1
        grid[best - 1] = digit
        if solve(grid):
            return True
    grid[best - 1] = 0
    return False


def show_row(grid, row):
    out = ""
    for col in range(1, 10):
        out += str(grid[(row - 1) * 9 + col - 1])
        if col % 3 == 0 and col < 9:
            out += "|"
    return out


puzzles = [
    "53..7....6..195....98....6.8...6...34..8.3..17...2...6.6....28....419..5....8..79",
    "..3.2.6..9..3.5..1..18.64....81.29..7.......8..67.82....26.95..8..2.3..9..5.1.3..",
    "4.....8.5.3..........7......2.....6.....8.4......1.......6.3.7.5..2.....1.4......",
    "52...6.........7.13...........4..8..6......5...........418.........3..2...87.....",
    "6.....8.3.4.7.................5.4.7.3..2.....1.6.......2.....5.....8.6......1....",
    "....14....3....2...7..........9...3.6.1.............8.2.....1.4....5.6.....7.8...",
]

for text in puzzles:
    grid = read_grid(text)
    guesses = 0
    solved = solve(grid)
    digits = 0
    for d in grid:
        digits = (digits * 10 + d) % 1000003
    print("solved", "true" if solved else "false", "guesses", guesses, "check", digits)
    print(show_row(grid, 1), "/", show_row(grid, 5), "/", show_row(grid, 9))
