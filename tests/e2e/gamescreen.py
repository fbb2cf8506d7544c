"""The game's window as the end-to-end checks read it: where its controls
stand, what its frame, pieces and memo look like in a screenshot, and how
the frame moves. Shared by test_game.py and test_look.py."""

TITLE = "ぱたもこ\u3000サンプルバージョン"
NOTICE = "メッセージ"

# Client coordinates (left, top) of the 70x63 picture buttons, and the keypad
# digit that does the same as each.
BUTTONS = {"BitBtn4": (357, 218), "BitBtn3": (432, 218), "BitBtn5": (507, 218),
           "BotLeft": (357, 286), "BitBtn2": (432, 286), "BitBtn1": (507, 286)}
BUTTON_W, BUTTON_H = 70, 63
BUTTON1 = (464, 357, 110, 20)
MEMO = (2, 2, 577, 350)          # x, y, width, height while shown
TE = (288, 362, 121, 45)         # the turn counter label

# Frame position (keypad layout) -> (column, row) of its block's top-left cell.
COLROW = {7: (0, 0), 8: (1, 0), 9: (2, 0), 4: (0, 1), 5: (1, 1), 6: (2, 1),
          1: (0, 2), 2: (1, 2), 3: (2, 2)}
POSITION = {v: k for k, v in COLROW.items()}
MOVES = {1: (-1, 0), 2: (0, 1), 3: (1, 0), 5: (0, -1)}  # keypad digit -> step

FRAME = 210  # the ring square of the frame picture
RING = [(0x00, 0x00, 0x9F), (0x00, 0x00, 0xBF), (0x00, 0x00, 0xDF), (0x00, 0x00, 0xFF),
        (0x9F, 0x9F, 0xFF)]
PIECE = (0x80, 0x80, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)

GOAL_LEFT = (366, 407, 449, 490, 532)
GOAL_TOP = (6, 47, 89, 130, 172)

STAGE1_START, STAGE1_GOAL = {20}, {22}
STAGE2_START = {14, 20}

# Reading the window's pixels

def frame_place(pos):
    c, r = COLROW[pos]
    return 4 + 69 * c, 2 + 69 * r


def ring_pixels(step=1):
    """(x, y, ring) of the frame's drawn pixels in frame coordinates: every
    pixel of the five outer rings whose x + y is even."""
    out = set()
    for d in range(len(RING)):
        far = FRAME - 1 - d
        for t in range(d, far + 1, step):
            for x, y in ((t, d), (t, far), (d, t), (far, t)):
                if (x + y) % 2 == 0:
                    out.add((x, y, d))
    return sorted(out)


ALL_RING = ring_pixels()
SOME_RING = ring_pixels(7)  # odd step: both parities of t come up


def frame_at(img, pos, points=SOME_RING):
    fx, fy = frame_place(pos)
    return all(img.pixel(fx + x, fy + y) == RING[d] for x, y, d in points)


def frame_positions(img):
    """Positions whose ring shows in img (one, unless something is wrong)."""
    return [p for p in sorted(COLROW) if frame_at(img, p)]


def in_frame_square(pos, x, y):
    fx, fy = frame_place(pos)
    return fx <= x < fx + FRAME and fy <= y <= fy + FRAME  # the picture is 211 high


DISC = [(0, 0), (-14, 0), (14, 0), (0, -14), (0, 14), (-10, -10), (10, 10), (-10, 10), (10, -10)]
SMALL_DISC = [(0, 0), (-8, 0), (8, 0), (0, -8), (0, 8)]


def pieces(img):
    """Board cells showing an ordinary piece (a flat grey disc)."""
    found = set()
    for k in range(25):
        cx, cy = 8 + 69 * (k % 5) + 32, 6 + 69 * (k // 5) + 32
        if all(img.pixel(cx + dx, cy + dy) == PIECE for dx, dy in DISC):
            found.add(k)
    return found


def goal_pieces(img):
    found = set()
    for k in range(25):
        cx, cy = GOAL_LEFT[k % 5] + 18, GOAL_TOP[k // 5] + 18
        if all(img.pixel(cx + dx, cy + dy) == PIECE for dx, dy in SMALL_DISC):
            found.add(k)
    return found


MEMO_GRID = [(x, y) for y in range(MEMO[1], MEMO[1] + MEMO[3], 8)
             for x in range(MEMO[0], MEMO[0] + MEMO[2], 8)]


def white_share(img, points=MEMO_GRID):
    return sum(img.pixel(x, y) == WHITE for x, y in points) / len(points)


def memo_shown(img):
    # The board has next to no pure white; the memo is mostly white paper.
    return white_share(img) > 0.6 and not frame_positions(img)


def in_rect(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


def button_rect(name):
    x, y = BUTTONS[name]
    return (x, y, BUTTON_W, BUTTON_H)


def differing_pixels(a, b, skip=()):
    """Client pixels where a and b differ, outside the rectangles in skip."""
    return [(x, y) for x, y in a.differences(b) if not any(in_rect(r, x, y) for r in skip)]


def step(pos, digit):
    """Frame position after a keypad move (blocked at the board's edge)."""
    c, r = COLROW[pos]
    dc, dr = MOVES[digit]
    return POSITION.get((c + dc, r + dr), pos)
