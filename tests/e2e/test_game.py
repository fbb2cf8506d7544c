"""End-to-end checks of the game binary under Xvfb + openbox: real X input
in, window properties and pixels out.

Usage: test_game.py --game PATH/patamoko --solver PATH/patamoko-solve
       [unittest options, e.g. a class name]
(or set E2E_GAME and E2E_SOLVER).  Screenshots of failures go to
$XHARNESS_ARTIFACTS.
"""

import contextlib
import os
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402
from gamescreen import (  # noqa: E402
    ALL_RING,
    BUTTON1,
    BUTTONS,
    BUTTON_H,
    BUTTON_W,
    COLROW,
    FRAME,
    MEMO,
    MOVES,
    NOTICE,
    RING,
    STAGE1_GOAL,
    STAGE1_START,
    STAGE2_START,
    TE,
    TITLE,
    button_rect,
    differing_pixels,
    frame_place,
    frame_positions,
    goal_pieces,
    in_frame_square,
    in_rect,
    memo_shown,
    pieces,
    step,
    white_share,
)

GAME = SOLVER = None  # set by main()

QUIET = 1.0  # how long "nothing else happens" is watched for


def solver_stages():
    """[(stage, keypad digits)] from the solver's table: every stage, in
    order (the solver fails unless it solved all of them)."""
    out = subprocess.run([SOLVER], capture_output=True, timeout=120, check=True).stdout
    rows = [line.split("\t") for line in out.decode().splitlines()]
    assert rows[0] == ["stage", "par", "fewest", "keys"], rows[0]
    return [(int(r[0]), [int(k) for k in r[3]]) for r in rows[1:]]


def cpu_ticks(pid):
    """utime + stime of a process, in clock ticks."""
    with open("/proc/%d/stat" % pid, "rb") as f:
        fields = f.read().rsplit(b")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def thread_switches(pid):
    """{thread id: (name, voluntary + involuntary context switches)}."""
    out = {}
    for tid in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/status" % (pid, tid)) as f:
                fields = dict(line.split(":", 1) for line in f if ":" in line)
        except OSError:  # ended meanwhile
            continue
        out[int(tid)] = (fields["Name"].strip(), int(fields["voluntary_ctxt_switches"])
                         + int(fields["nonvoluntary_ctxt_switches"]))
    return out


def files_under(root):
    out = []
    for folder, dirs, files in os.walk(root):
        out += [os.path.relpath(os.path.join(folder, n), root) for n in dirs + files]
    return sorted(out)


# --------------------------------------------------------------------------
# Sessions and the game

class GameTest(SessionTestCase):
    """One X session per class; the class's game is started once and started
    again only when a check has left it in a state the next one cannot use."""

    game_per_class = True
    game = win = None

    @classmethod
    def set_up_session(cls):
        if cls.game_per_class:
            cls.launch_class_game()

    @classmethod
    def launch(cls, env=None, cwd=None):
        app = cls.xs.start([GAME], env=env, cwd=cwd)
        win = app.window(timeout=20)
        cls.xs.wait_focus(win, timeout=10)
        return app, win

    @classmethod
    def launch_class_game(cls):
        if cls.game is not None:
            cls.game.terminate()
        cls.xs.move_pointer(0, 0)
        cls.game, cls.win = cls.launch()

    # -- looking

    def shot(self):
        return self.win.screenshot()

    def describe(self, img):
        return "frame at %s, pieces on %s, notices open: %d" % (
            frame_positions(img) or "no position", sorted(pieces(img)), len(self.xs.find_windows(NOTICE)))

    def wait_image(self, predicate, what, timeout=10.0):
        """Screenshots until predicate(img) holds; return that image."""
        last = []

        def check():
            img = self.shot()
            last[:] = [img]
            return img if predicate(img) else None
        try:
            return wait_until(check, timeout, 0.03, what)
        except HarnessError:
            self.fail("%s: not seen within %.0fs; last seen %s"
                      % (what, timeout, self.describe(last[0]) if last else "no screenshot"))

    def wait_board(self, pos, on=None, what="the board"):
        """Wait for the frame at pos (and the pieces on the cells in on)."""
        def ok(img):
            return frame_positions(img) == [pos] and (on is None or pieces(img) == set(on))
        return self.wait_image(ok, "%s: frame at %d%s" % (what, pos, "" if on is None else ", pieces on %s" % sorted(on)))

    def current_position(self):
        img = self.wait_image(lambda i: len(frame_positions(i)) == 1, "the frame in one place")
        return frame_positions(img)[0]

    def assert_quiet(self, what):
        """No notice shows up for a while (the one negative wait)."""
        deadline = time.monotonic() + QUIET
        while time.monotonic() < deadline:
            self.assertEqual(self.xs.find_windows(NOTICE), [], what)
            time.sleep(0.05)

    # -- acting

    def keypad(self, *digits):
        for d in digits:
            self.xs.keypad(d)

    def click_button(self, name, count=1):
        x, y = BUTTONS[name]
        self.xs.click(self.win, x + BUTTON_W // 2, y + BUTTON_H // 2, count=count)

    def click_button1(self):
        self.xs.click(self.win, BUTTON1[0] + BUTTON1[2] // 2, BUTTON1[1] + BUTTON1[3] // 2)

    def toggle_memo(self, shown):
        self.click_button1()
        if shown:
            return self.wait_image(memo_shown, "the memo shown")
        return self.wait_image(lambda i: len(frame_positions(i)) == 1, "the memo hidden")

    def focus_botleft(self):
        """Focus on Button1 (two clicks, memo shown and hidden), then Tab;
        returns once BotLeft shows its focus, so that a screenshot taken next
        has it in whether or not a key follows."""
        self.toggle_memo(True)
        unfocused = self.toggle_memo(False).crop(*button_rect("BotLeft")).rgb
        self.xs.tap("Tab")
        self.wait_image(lambda img: img.crop(*button_rect("BotLeft")).rgb != unfocused, "BotLeft's focus after Tab")

    def goto(self, pos):
        """Move the frame with the keypad (a picture button has the focus)."""
        here = self.current_position()
        (c, r), (tc, tr) = COLROW[here], COLROW[pos]
        digits = [2 if tr > r else 5] * abs(tr - r) + [3 if tc > c else 1] * abs(tc - c)
        self.keypad(*digits)
        return self.wait_board(pos, what="moving the frame %d -> %d" % (here, pos))

    # -- notices

    def wait_notice(self, other_than=None, what="a notice", timeout=10.0):
        """A viewable top-level titled NOTICE; other_than=(id, geometry) of
        one that does not count."""
        def find():
            for w in self.xs.find_windows(NOTICE):
                try:
                    if other_than is None or (w.id, w.geometry()) != other_than:
                        return w
                except Exception:  # gone while looked at
                    continue
            return None
        try:
            return wait_until(find, timeout, 0.02, what)
        except HarnessError:
            self.fail("%s did not appear; windows: %r" % (what, self.xs.titles()))

    def check_notice_window(self, notice, what):
        # Recorded, not fatal: the checks after a notice still run.
        with self.subTest("the notice window", notice=what):
            self.assertNotEqual(notice, self.win)
            self.assertEqual(notice.title, NOTICE)
            self.assertEqual(notice.pid, self.game.pid)
            self.assertEqual(notice.transient_for, self.win, "not owned by the game window")
            self.assertIn("modal", notice.net_wm_state())
        self.xs.wait_focus(notice, timeout=10)

    def painted(self, notice):
        """The notice's picture once it has been painted and holds still."""
        return notice.painted()

    def settled_look(self, notice, look, timeout=5.0):
        """The notice's picture once two looks a quarter second apart agree."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            time.sleep(0.25)
            again = self.painted(notice)
            if again.rgb == look.rgb:
                return look
            look = again
        raise HarnessError("the notice's look did not settle in %gs" % timeout)

    def ensure_stage1(self):
        """Start the class's game again unless it is on stage 1, unsolved,
        with no notice or memo in the way."""
        ok = False
        if self.game is not None and self.game.running() and not self.xs.find_windows(NOTICE):
            try:
                img = self.shot()
                ok = len(frame_positions(img)) == 1 and pieces(img) == STAGE1_START
            except Exception:
                ok = False
        if not ok:
            self.launch_class_game()

    def dismiss(self, notice):
        self.xs.tap("Return")
        wait_until(lambda: not notice.is_viewable(), 10, 0.02, "%r to close on Enter" % notice)
        self.xs.wait_focus(self.win, timeout=10)


# --------------------------------------------------------------------------

class Window(GameTest):
    """What the window manager is told about the main window."""

    def test_title_and_owner(self):
        self.assertEqual(self.win.title, TITLE)
        self.assertEqual(self.win.pid, self.game.pid)
        self.assertEqual(self.xs.find_windows(TITLE), [self.win])
        self.assertIsNone(self.win.transient_for)

    def test_place_and_size(self):
        g = self.win.geometry()
        self.assertEqual((g.width, g.height), (580, 409))
        self.assertEqual(self.win.outer_origin(), (193, 132))
        frame = self.win.frame_rect()
        self.assertEqual((frame.x, frame.y), (193, 132))

    def test_fixed_size_without_maximise(self):
        hints = self.win.size_hints()
        self.assertEqual(hints.min_size, (580, 409))
        self.assertEqual(hints.max_size, (580, 409))
        actions = self.win.allowed_actions()
        self.assertIn("close", actions)
        self.assertIn("minimize", actions)
        self.assertFalse(self.win.can_maximize(), actions)
        self.assertFalse(self.win.can_resize(), actions)

    def test_icon_has_16_and_32_pixel_images(self):
        icons = self.win.icons()
        self.assertEqual(sorted((i.width, i.height) for i in icons), [(16, 16), (32, 32)])
        for icon in icons:
            # A black line figure on a see-through ground.
            drawn = [p for p in icon.argb if p >> 24]
            self.assertGreaterEqual(len(drawn), icon.width, "icon %dx%d empty" % (icon.width, icon.height))
            self.assertEqual(set(drawn), {0xFF000000}, "icon %dx%d colours" % (icon.width, icon.height))
            self.assertIn(0, {p >> 24 for p in icon.argb}, "icon %dx%d has no see-through ground" % (icon.width, icon.height))

    def test_starts_on_stage_1_with_the_frame_top_left(self):
        img = self.wait_board(7, STAGE1_START, "the start")
        self.assertEqual(goal_pieces(img), STAGE1_GOAL)


class PlayThrough(GameTest):
    """All stages with the keypad alone, as the solver plays them."""

    def test_all_stages_with_the_keypad(self):
        stages = solver_stages()
        last = len(stages)
        self.assertGreater(last, 1)
        self.assertEqual([s for s, _ in stages], list(range(1, last + 1)))
        pos = 7
        self.wait_board(pos, STAGE1_START, "the start")
        clear_look = None
        for stage, digits in stages:
            what = "stage %d (%s)" % (stage, "".join(map(str, digits)))
            # The keys up to the last frame move are checked by the frame's
            # place, each later turn by the turn counter changing.
            moves = [i for i, d in enumerate(digits[:-1]) if d in MOVES]
            split = moves[-1] + 1 if moves else 0
            for d in digits[:split]:
                self.xs.keypad(d)
                if d in MOVES:
                    pos = step(pos, d)
            if split:
                self.wait_board(pos, what=what)
            for d in digits[split:-1]:
                counter = self.shot().crop(*TE).rgb
                self.xs.keypad(d)
                self.wait_image(lambda img: img.crop(*TE).rgb != counter, "%s: the turn counter after a turn" % what)
            self.assertEqual(self.xs.find_windows(NOTICE), [], "%s: a notice before the last key" % what)
            self.xs.keypad(digits[-1])
            notice = self.wait_notice(what="%s: the clear notice" % what)
            self.check_notice_window(notice, what)
            look = self.painted(notice)
            if stage < last:
                if clear_look is None:
                    # The look it keeps: a box that has the focus may not
                    # have drawn it yet, on a loaded machine, when first
                    # still.
                    clear_look = self.settled_look(notice, look)
                else:
                    try:
                        wait_until(lambda: notice.screenshot().rgb == clear_look.rgb, 5, 0.05,
                                   "%s: the notice to look like the first clear notice" % what)
                    except HarnessError:
                        self.xs.save_artifact("first-clear-notice", clear_look)
                        self.xs.save_artifact("stage-%d-notice" % stage, notice.screenshot())
                        raise
                self.dismiss(notice)
        # After the last stage: "全ステージクリアー", then the 3-line closing text.
        self.assertNotEqual(look.rgb, clear_look.rgb, "the first closing notice looks like a clear notice")
        first = (notice.id, notice.geometry())
        self.xs.tap("Return")
        second = self.wait_notice(other_than=first, what="the second closing notice")
        self.check_notice_window(second, "the second closing notice")
        self.assertGreater(second.geometry().height, first[1].height, "the closing text has three lines")
        self.dismiss(second)
        self.assert_quiet("a notice after the closing ones")
        # The game runs on, on the solved board, and still takes keys.
        self.assertTrue(self.game.running())
        img = self.wait_board(pos, what="after the closing notices")
        self.assertEqual(pieces(img), goal_pieces(img), "the board is the goal")
        self.assertTrue(pieces(img))
        d = next(d for d in MOVES if step(pos, d) != pos)
        self.xs.keypad(d)
        self.wait_board(step(pos, d), pieces(img), "a move after the end")


class Mouse(GameTest):
    """Stage 1 with clicks on the picture buttons; each case a fresh game."""

    game_per_class = False

    def tearDown(self):
        if self.game is not None:
            self.game.terminate()
            type(self).game = None

    def start(self):
        self.xs.move_pointer(0, 0)
        type(self).game, type(self).win = self.launch()
        self.wait_board(7, STAGE1_START, "the start")

    def test_stage_1_cleared_by_clicks(self):
        cases = [("three clicks", [("BitBtn2", 1), ("BitBtn2", 1), ("BitBtn4", 1)]),
                 ("a double click counts twice", [("BitBtn2", 2), ("BitBtn4", 1)])]
        for name, clicks in cases:
            with self.subTest(name):
                self.start()
                for button, count in clicks[:-1]:
                    self.click_button(button, count)
                self.wait_board(1, STAGE1_START, name)
                self.assertEqual(self.xs.find_windows(NOTICE), [], "%s: a notice before the turn" % name)
                self.click_button(*clicks[-1])
                notice = self.wait_notice(what="%s: the clear notice" % name)
                self.check_notice_window(notice, name)
                self.dismiss(notice)
                # Stage 2 is loaded, the frame stays, and the keypad works at
                # once on the button that made the turn.
                self.wait_board(1, STAGE2_START, "%s: stage 2" % name)
                self.keypad(3)
                self.wait_board(2, STAGE2_START, "%s: a keypad move after the notice" % name)
                self.tearDown()

    def test_notice_blocks_clicks_and_keys(self):
        self.start()
        self.keypad(2, 2, 4)
        notice = self.wait_notice(what="the clear notice")
        self.check_notice_window(notice, "the clear notice")
        self.painted(notice)
        self.click_button("BitBtn3")
        self.click_button1()
        self.keypad(5)
        # A click on the blocked window can pass the focus there and back.
        self.xs.wait_focus(notice, settle=0.3)
        self.assertTrue(notice.is_viewable(), "the notice closed by a click or a keypad key")
        self.dismiss(notice)
        self.keypad(3)
        # Had the up click or keypad 5 acted, the frame would stand higher;
        # had Button1 acted, the memo would hide the board.
        self.wait_board(2, STAGE2_START, "stage 2 after the blocked input")


class Focus(GameTest):
    """Which control takes the keys, on stage 1 (no check here clears it)."""

    def setUp(self):
        super().setUp()
        self.ensure_stage1()
        self.focus_botleft()

    def test_button1_takes_the_keypad_away_until_tab(self):
        self.goto(1)
        self.toggle_memo(True)
        self.toggle_memo(False)  # Button1 keeps the focus
        self.keypad(6, 5, 3)
        self.xs.tap("Tab")
        self.keypad(3)
        self.wait_board(2, STAGE1_START, "keypad 3 after Tab (keypad 6 5 3 before it ignored)")
        # Tab went to BotLeft: Space clicks it, and it moves the frame left.
        self.xs.tap("space")
        self.wait_board(1, STAGE1_START, "Space on the button after Tab")

    def test_tab_order_with_space_and_enter(self):
        # Walk the tab stops from BotLeft, pressing each by Space or Enter and
        # telling it by what it does; keypad moves in between leave the focus.
        self.goto(5)
        s1 = STAGE1_START
        # (button, key, board after it, keypad digits then, board after them)
        walk = [("BotLeft", "space", (4, s1), [], None),
                ("BitBtn1", "Return", (5, s1), [], None),
                ("BitBtn2", "space", (2, s1), [], None),
                ("BitBtn3", "space", (5, s1), [1, 2], (1, s1)),
                ("BitBtn5", "space", (1, {10}), [], None),
                ("BitBtn4", "Return", (1, s1), [], None)]
        for i, (button, key, board, digits, then) in enumerate(walk):
            if i:
                self.xs.tap("Tab")
            self.xs.tap(key)
            self.wait_board(*board, what="%s pressed by %s" % (button, key))
            if digits:
                self.keypad(*digits)
                self.wait_board(*then, what="keypad %s with %s focused" % (digits, button))
        self.xs.tap("Tab")
        self.xs.tap("space")
        self.wait_image(memo_shown, "Button1 pressed by Space")
        # Past Button1 the order wraps to BotLeft, under the memo.
        self.xs.tap("Tab")
        self.keypad(3)
        self.xs.tap("space")
        self.assertEqual(frame_positions(self.toggle_memo(False)), [1], "Space on the stop after Button1")
        # And backwards from Button1: BitBtn4, then BitBtn5.
        self.xs.combo("Shift_L", "Tab")
        self.xs.combo("Shift_L", "Tab")
        self.xs.tap("space")
        self.wait_board(1, {10}, "Space two stops before Button1")
        self.xs.combo("Shift_L", "Tab")
        self.xs.tap("space")
        self.wait_board(4, {10}, "Space three stops before Button1")
        self.keypad(2, 4)
        self.wait_board(1, STAGE1_START, "back to the start board")

    def test_keypad_with_numlock_off_moves_the_focus_only(self):
        # (start, keypad digits with NumLock off, the button then focused and
        # where its Space click takes the frame).  Right/Down (6, 2) go to the
        # next control, Left/Up (4, 8) to the previous, End/PageDown/Clear
        # (1, 3, 5) do nothing; at 1 a turn would move the piece.
        cases = [(1, [6, 2, 6, 1, 3, 5, 4, 8], "BitBtn1", 2),
                 (9, [2, 6, 6, 1, 3, 5, 4], "BitBtn2", 6)]
        for start, digits, button, end in cases:
            with self.subTest(start=start, digits=digits):
                self.focus_botleft()
                self.goto(start)
                self.xs.set_numlock(False)
                try:
                    self.keypad(*digits)
                finally:
                    self.xs.set_numlock(True)
                self.xs.tap("space")
                self.wait_board(end, STAGE1_START, "Space on %s after the NumLock-off keys" % button)

    def test_main_row_digits_do_nothing(self):
        # (start, keypad move afterwards, where it must end): between them
        # every digit's action would show (turns at 1 move the piece).
        for start, digit in [(1, 3), (9, 2)]:
            with self.subTest(start=start):
                self.goto(start)
                for key in "123456":
                    self.xs.tap(key)
                self.keypad(digit)
                self.wait_board(step(start, digit), STAGE1_START, "keypad %d after the main-row digits" % digit)

    def test_modifiers_do_not_matter(self):
        self.goto(7)
        self.xs.combo("Control_L", "KP_2")
        self.wait_board(4, what="Ctrl+keypad 2")
        self.xs.combo("Control_L", "KP_3")
        self.wait_board(5, what="Ctrl+keypad 3")

    def test_key_acts_where_it_is_released(self):
        self.goto(7)
        self.xs.set_autorepeat(False)
        kp3 = self.xs.keypad_keycode(3)
        # Pressed on Button1, released on BotLeft: acts.
        self.toggle_memo(True)
        self.toggle_memo(False)
        self.xs.key_down(kp3)
        self.xs.tap("Tab")
        self.xs.key_up(kp3)
        self.wait_board(8, what="keypad 3 released on BotLeft")
        # Pressed on BotLeft, released on Button1: nothing.
        self.xs.key_down(kp3)
        self.xs.combo("Shift_L", "Tab")
        self.xs.key_up(kp3)
        self.xs.tap("Tab")
        self.keypad(2)
        self.wait_board(5, what="keypad 2 after keypad 3 released on Button1")


class HeldKey(GameTest):
    """A held keypad key, with the server's auto-repeat running, acts once,
    when it is let go."""

    session_options = {"autorepeat_delay": 150, "autorepeat_interval": 25}
    HOLD = 1.0

    def hold_and_check(self, digit, before, pos_before, sync, after, what):
        code = self.xs.keypad_keycode(digit)
        self.xs.set_autorepeat(True)
        self.assertTrue(self.xs.autorepeat_on())
        self.xs.key_down(code)
        try:
            time.sleep(self.HOLD)  # the hold itself
            img = self.shot()
        finally:
            self.xs.key_up(code)
        self.assertEqual((frame_positions(img), pieces(img)), ([pos_before], before), "%s: acted while held" % what)
        # A different key afterwards: once it shows, everything the hold
        # caused has been handled.
        self.keypad(sync)
        self.wait_board(*after, what=what)

    def test_held_key_acts_once_on_release(self):
        for loaded in (False, True):
            with self.subTest(cpu_load=loaded):
                self.ensure_stage1()
                self.goto(7)
                with self.xs.cpu_load() if loaded else contextlib.nullcontext():
                    # A move: one step down, then one right.
                    self.hold_and_check(2, STAGE1_START, 7, 3, (5, STAGE1_START), "held keypad 2")
                    self.goto(1)
                    # Turns: one clockwise (20 -> 10), then one back (10 -> 20);
                    # a second turn either way would show on the piece.
                    self.hold_and_check(6, STAGE1_START, 1, 5, (4, {10}), "held keypad 6")
                    self.keypad(2)
                    self.wait_board(1, {10})
                    self.hold_and_check(4, {10}, 1, 3, (2, STAGE1_START), "held keypad 4")


class Pixels(GameTest):
    """The frame, the pieces and the memo, as pixels."""

    def setUp(self):
        super().setUp()
        self.ensure_stage1()

    def test_frame_ring_moves_with_the_frame(self):
        self.focus_botleft()
        at7 = self.goto(7)
        at4 = self.goto(4)
        for img, pos in ((at7, 7), (at4, 4)):
            fx, fy = frame_place(pos)
            wrong = [(x, y) for x, y, d in ALL_RING if img.pixel(fx + x, fy + y) != RING[d]]
            self.assertEqual(wrong, [], "ring pixels of the frame at %d" % pos)
        # Where only the old frame lay, its drawn ring pixels are gone and
        # every other pixel (the odd ring pixels, the inside) showed the
        # board through it; nothing changed outside the two frames.
        fx, fy = frame_place(7)
        drawn = {(fx + x, fy + y): d for x, y, d in ALL_RING}
        ring_colours = set(RING)
        for x, y in differing_pixels(at7, at4):
            self.assertTrue(in_frame_square(7, x, y) or in_frame_square(4, x, y),
                            "pixel (%d,%d) outside both frames changed" % (x, y))
        for y in range(fy, frame_place(4)[1]):
            for x in range(fx, fx + FRAME):
                if (x, y) in drawn:
                    self.assertNotIn(at4.pixel(x, y), ring_colours, "old ring pixel (%d,%d) stays" % (x, y))
                else:
                    self.assertEqual(at7.pixel(x, y), at4.pixel(x, y), "frame pixel (%d,%d) not see-through" % (x, y))

    def test_turn_moves_the_piece(self):
        self.focus_botleft()
        img = self.goto(1)
        self.assertEqual(pieces(img), STAGE1_START)
        self.assertEqual(goal_pieces(img), STAGE1_GOAL)
        self.keypad(6)
        img = self.wait_board(1, {10}, "a clockwise turn at 1")
        self.assertEqual(goal_pieces(img), STAGE1_GOAL)
        self.keypad(4)
        self.wait_board(1, STAGE1_START, "a counter-clockwise turn back")

    def test_memo_over_the_board_and_back(self):
        self.focus_botleft()
        self.goto(5)
        base = self.shot()
        memo = self.toggle_memo(True)
        x0, y0, w, h = MEMO
        inside = [(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)]
        changed = sum(memo.pixel(x, y) != base.pixel(x, y) for x, y in inside)
        self.assertGreater(changed / len(inside), 0.95, "the memo does not cover its area")
        self.assertGreater(white_share(memo), 0.6, "the memo is not white paper")
        self.assertLess(white_share(base), 0.05)
        # Its outermost rows and columns are its own (a pixel short would
        # leave the board's texture there).
        right, bottom = x0 + w - 1, y0 + h - 1
        for edge, points in (("top", [(x, y0) for x in range(x0, right + 1)]),
                             ("bottom", [(x, bottom) for x in range(x0, right + 1)]),
                             ("left", [(x0, y) for y in range(y0, bottom + 1)]),
                             ("right", [(right, y) for y in range(y0, bottom + 1)])):
            changed = sum(memo.pixel(x, y) != base.pixel(x, y) for x, y in points)
            self.assertGreater(changed / len(points), 0.9, "the memo's %s edge" % edge)
        # Nothing outside its area changed but Button1 (focus, hover).
        outside = [p for p in differing_pixels(base, memo, skip=[BUTTON1]) if not in_rect(MEMO, *p)]
        self.assertEqual(outside[:10], [], "pixels outside the memo changed")
        # Hidden again: the board is back exactly (only BotLeft's and
        # Button1's focus looks differ).
        hidden = self.toggle_memo(False)
        changed = differing_pixels(base, hidden, skip=[BUTTON1, button_rect("BotLeft")])
        self.assertEqual(changed[:10], [], "pixels differ after hiding the memo")
        # A third click shows it again in the same place.
        again = self.toggle_memo(True)
        self.assertEqual(differing_pixels(memo, again, skip=[BUTTON1])[:10], [], "the memo's second showing differs")
        self.toggle_memo(False)

    def test_keypad_under_the_memo(self):
        self.focus_botleft()
        self.goto(5)
        self.toggle_memo(True)
        self.xs.tap("Tab")  # from Button1 to BotLeft, under the memo
        self.keypad(2)
        hidden = self.toggle_memo(False)
        self.assertEqual(frame_positions(hidden), [2], "the keypad under the memo")


class Closing(GameTest):
    """Alt+F4 ends the game with exit code 0 at any moment."""

    game_per_class = False

    def test_alt_f4_ends_the_game(self):
        def mid_stage():
            self.keypad(2, 2, 6, 3)
            self.wait_board(2, {10}, "mid-stage")

        def memo():
            self.toggle_memo(True)

        def after_a_clear():
            self.keypad(2, 2, 4)
            self.dismiss(self.wait_notice(what="the clear notice"))
            self.wait_board(1, STAGE2_START, "stage 2")

        for name, prepare in [("right after start", None), ("mid-stage", mid_stage),
                              ("memo shown", memo), ("on stage 2", after_a_clear)]:
            with self.subTest(name):
                self.xs.move_pointer(0, 0)
                type(self).game, type(self).win = self.launch()
                try:
                    if prepare:
                        prepare()
                    else:
                        self.wait_board(7, STAGE1_START, "the first frame")
                    # As a player would: the window is up and keeps the focus.
                    self.xs.wait_focus(self.win, settle=0.3)
                    started = time.monotonic()
                    self.xs.alt_f4()
                    # Two steps, so that a failure says which went wrong: the
                    # close never reached the game, or the game hung on exit.
                    wait_until(lambda: not self.win.is_viewable(), 10, 0.02,
                               "%s: the window to close after Alt+F4" % name)
                    code = self.game.wait_exit(10)
                    took = time.monotonic() - started
                    self.assertEqual(code, 0, name)
                    self.assertLess(took, 5.0, "%s: exit took %.1fs" % (name, took))
                    self.assertFalse(self.win.exists(), name)
                    self.assertEqual(self.game.stderr_text(), "", name)
                except Exception as e:
                    self.record_failure(e, name)
                    if self.game.running() and self.win.is_viewable():
                        # Tell a lost key from a game that ignores the close.
                        self.xs.alt_f4()
                        time.sleep(2)
                        sys.stderr.write("a second Alt+F4 %s the window\n"
                                         % ("closed" if not self.win.is_viewable() else "did not close"))
                    raise
                finally:
                    self.game.terminate()


class WritesNothing(GameTest):
    """The game creates no file in HOME, the XDG folders, TMPDIR or its
    working directory."""

    game_per_class = False

    def test_no_files_after_a_stage(self):
        root = tempfile.mkdtemp(prefix="e2e-nowrite-")
        try:
            names = ["home", "config", "data", "cache", "state", "runtime", "tmp", "cwd"]
            dirs = {n: os.path.join(root, n) for n in names}
            for path in dirs.values():
                os.mkdir(path, 0o700)
            env = {"HOME": dirs["home"], "XDG_CONFIG_HOME": dirs["config"], "XDG_DATA_HOME": dirs["data"],
                   "XDG_CACHE_HOME": dirs["cache"], "XDG_STATE_HOME": dirs["state"],
                   "XDG_RUNTIME_DIR": dirs["runtime"], "TMPDIR": dirs["tmp"]}
            self.assertEqual({n: files_under(p) for n, p in dirs.items()}, {n: [] for n in names})
            type(self).game, type(self).win = self.launch(env=env, cwd=dirs["cwd"])
            try:
                # The game really runs with these folders.
                with open("/proc/%d/environ" % self.game.pid, "rb") as f:
                    seen = dict(v.decode().split("=", 1) for v in f.read().split(b"\0") if b"=" in v)
                self.assertEqual({k: seen.get(k) for k in env}, env)
                self.assertEqual(os.readlink("/proc/%d/cwd" % self.game.pid), os.path.realpath(dirs["cwd"]))
                self.wait_board(7, STAGE1_START, "the start")
                self.keypad(2, 2, 4)
                self.dismiss(self.wait_notice(what="the clear notice"))
                self.wait_board(1, STAGE2_START, "stage 2")
                self.toggle_memo(True)
                self.toggle_memo(False)
                self.xs.alt_f4()
                self.assertEqual(self.game.wait_exit(5), 0)
            finally:
                self.game.terminate()
            created = {n: files_under(p) for n, p in dirs.items() if files_under(p)}
            self.assertEqual(created, {}, "files created by the game")
        finally:
            subprocess.run(["rm", "-rf", root], check=False)


class Idle(GameTest):
    """With no input the game uses no CPU time, and none of its threads even
    wakes up."""

    SETTLE, MEASURE = 1.0, 3.0

    def activity(self):
        """(CPU ticks of the process, {thread: (name, context switches)})."""
        return cpu_ticks(self.game.pid), thread_switches(self.game.pid)

    @staticmethod
    def woken(before, after):
        # Threads that ended in between (an idle pool thread expiring) do
        # not count.
        return {"%s %s" % (tid, name): n - before[1][tid][1]
                for tid, (name, n) in after[1].items()
                if tid in before[1] and n != before[1][tid][1]}

    def wait_settled(self):
        """Until neither ticks nor wake-ups have been seen for SETTLE seconds
        (the start-up or the last input is handled and painted)."""
        last = [self.activity(), time.monotonic()]
        seen = {}

        def settled():
            now = self.activity()
            woken = self.woken(last[0], now)
            if now[0] != last[0][0] or woken:
                seen.update(woken, ticks=now[0] - last[0][0])
                last[:] = [now, time.monotonic()]
            return time.monotonic() - last[1] >= self.SETTLE
        try:
            wait_until(settled, 20, 0.1, "the game to settle")
        except HarnessError:
            self.fail("the game never stays still for %.0fs; last activity: %s" % (self.SETTLE, seen))

    def test_no_cpu_time_while_idle(self):
        def after_start():
            self.wait_board(7, STAGE1_START)

        def after_input():
            self.keypad(2, 2, 6, 3)
            self.wait_board(2, {10})
            self.toggle_memo(True)
            self.toggle_memo(False)
            self.xs.tap("Tab")
            self.xs.move_pointer(0, 0)

        for name, prepare in [("after start", after_start), ("after input", after_input)]:
            with self.subTest(name):
                prepare()
                self.wait_settled()
                before = self.activity()
                time.sleep(self.MEASURE)  # the measurement window itself
                after = self.activity()
                self.assertEqual(after[0] - before[0], 0, "%s: CPU ticks in %.0fs without input" % (name, self.MEASURE))
                self.assertEqual(self.woken(before, after), {}, "%s: threads woken without input" % name)


def main():
    global GAME, SOLVER
    paths, args = take_programs(sys.argv, game="E2E_GAME", solver="E2E_SOLVER")
    GAME, SOLVER = paths["game"], paths["solver"]
    run_unittests(args, "e2e game checks")

if __name__ == "__main__":
    main()
