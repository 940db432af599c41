"""Backtracking: n-queens counted and a sudoku solved over lists."""

solutions = 0
first_found = None
cols = diag_up = diag_down = None
placed = None


def place(row, n):
    global solutions, first_found
    if row > n:
        solutions += 1
        if first_found is None:
            first_found = list(placed)
        return
    col = 1
    while col <= n:
        if not (cols[col - 1] or diag_up[row + col - 2] or diag_down[row - col + n - 1]):
            cols[col - 1] = True
            diag_up[row + col - 2] = True
            diag_down[row - col + n - 1] = True
            placed.append(col)
            place(row + 1, n)
            placed.pop()
            cols[col - 1] = False
            diag_up[row + col - 2] = False
            diag_down[row - col + n - 1] = False
        col += 1


def queens(n):
    global solutions, first_found, cols, diag_up, diag_down, placed
    solutions = 0
    first_found = None
    cols = [False] * n
    diag_up = [False] * (2 * n - 1)
    diag_down = [False] * (2 * n - 1)
    placed = []
    place(1, n)
    return solutions


def mold(items):
    return "[" + " ".join(str(x) for x in items) + "]"


for n in [4, 5, 6, 7, 8, 9, 10, 11]:
    print("queens", n, ":", queens(n), "solutions, first:", mold(first_found))

queens(8)
for col in first_found:
    line = ""
    for c in range(1, 9):
        line += "Q " if c == col else ". "
    print(line.rstrip())

puzzle = """
..9748...
7........
.2.1.9...
..7...24.
.64.1.59.
.98...3..
...8.3.2.
........6
...2759..
"""
grid = []
for ch in puzzle:
    if ch == ".":
        grid.append(0)
    elif ch in "123456789":
        grid.append(int(ch))


def allowed(grid, cell, digit):
    row = (cell - 1) // 9
    col = (cell - 1) % 9
    for i in range(1, 10):
        if digit == grid[row * 9 + i - 1]:
            return False
        if digit == grid[(i - 1) * 9 + col]:
            return False
    box_row = row - row % 3
    box_col = col - col % 3
    for r in range(1, 4):
        for c in range(1, 4):
            if digit == grid[(box_row + r - 1) * 9 + box_col + c - 1]:
                return False
    return True


tries = 0


def solve(grid):
    global tries
    try:
        cell = grid.index(0) + 1
    except ValueError:
        return True
    for digit in range(1, 10):
        if allowed(grid, cell, digit):
            tries += 1
            grid[cell - 1] = digit
            if solve(grid):
                return True
            grid[cell - 1] = 0
    return False


if solve(grid):
    print("solved after", tries, "placements")
    for r in range(1, 10):
        print(" ".join(str(x) for x in grid[(r - 1) * 9:(r - 1) * 9 + 9]))
else:
    print("no solution")
