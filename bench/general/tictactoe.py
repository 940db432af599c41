# Noughts and crosses: a remembered game-tree search, players as function
# values, and tallies of many games.
seed = 31


def rnd(n):
    global seed
    seed = seed * 1103 % 1000003
    return seed % n + 1


LINES = [(0, 1, 2), (3, 4, 5), (6, 7, 8), (0, 3, 6), (1, 4, 7), (2, 5, 8), (0, 4, 8), (2, 4, 6)]


def winner(board):
    for a, b, c in LINES:
        m = board[a]
        if m != "." and m == board[b] and m == board[c]:
            return m
    if "." not in board:
        return "="
    return None


def other(mark):
    return "o" if mark == "x" else "x"


memo = {}


def score(board, mark):
    key = "".join(board) + mark
    known = memo.get(key)
    if known is not None:
        return known
    result = winner(board)
    if result == "=":
        best = 0
    elif result:
        best = -1
    else:
        best = -2
        for cell in range(9):
            if board[cell] == ".":
                board[cell] = mark
                value = -score(board, other(mark))
                board[cell] = "."
                if value > best:
                    best = value
    memo[key] = best
    return best


def free_cells(board):
    return [cell for cell in range(9) if board[cell] == "."]


def perfect(board, mark):
    best = -2
    choice = None
    for cell in free_cells(board):
        board[cell] = mark
        value = -score(board, other(mark))
        board[cell] = "."
        if value > best:
            best = value
            choice = cell
    return choice


def random_player(board, mark):
    cells = free_cells(board)
    return cells[rnd(len(cells)) - 1]


def first_free(board, mark):
    return free_cells(board)[0]


def make_careful(fallback):
    def careful(board, mark):
        for m in (mark, other(mark)):
            for cell in free_cells(board):
                board[cell] = m
                if m == winner(board):
                    board[cell] = "."
                    return cell
                board[cell] = "."
        return fallback(board, mark)
    return careful


careful_random = make_careful(random_player)
careful_first = make_careful(first_free)


def play(x_player, o_player):
    board = ["."] * 9
    mark = "x"
    while True:
        result = winner(board)
        if result:
            return result
        move = x_player(board, mark) if mark == "x" else o_player(board, mark)
        board[move] = mark
        mark = other(mark)


players = [("perfect", perfect), ("random", random_player), ("first", first_free),
           ("careful-random", careful_random), ("careful-first", careful_first)]

for x_name, x_player in players:
    for o_name, o_player in players:
        tally = {"x": 0, "o": 0, "draw": 0}
        for _ in range(200):
            key = {"x": "x", "o": "o", "=": "draw"}[play(x_player, o_player)]
            tally[key] += 1
        print(x_name.ljust(15), "v", o_name.ljust(15), "x", tally["x"], "o", tally["o"], "draw", tally["draw"])
print("positions scored", len(memo), "opening value", score(["."] * 9, "x"))
