"""End-to-end checks of what the player sees, on the real binary under Xvfb:
the notices' frames and insides on two window managers (openbox and icewm),
the numbers of the bottom strip, the focus rectangle, the keys a focused
button takes with modifiers held, and the window at several screen
densities.

Usage: test_look.py --game PATH/patamoko --probe PATH/e2e-keyprobe
       [unittest options, e.g. a class name]
(or set E2E_GAME and E2E_KEYPROBE).
"""

import os
import shutil
import sys
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

import gamescreen as screen  # noqa: E402
from xharness import HarnessError, XSession, run_unittests, take_programs, wait_until  # noqa: E402

GAME = PROBE = None  # set by main()

STAGE = (120, 362, 113, 45)  # the stage number label
TE = screen.TE                 # the turn counter label, 121 wide

# icewm's own title font has no Japanese; the session gives it one, as a
# Japanese desktop would.
ICEWM_PREFERENCES = 'TitleFontNameXft="IPAPGothic:bold:pixelsize=12"\n'


def title_bar(xs, win):
    """The window manager's title bar above a window's client area, from a
    picture of the whole screen (the frame's top rows, its borders included)."""
    frame, client = win.frame_rect(), win.geometry()
    return xs.screenshot().crop(frame.x, frame.y, frame.width, client.y - frame.y)


def differences(a, b):
    """(x, y) where two pictures of one size differ."""
    return {(x, y) for y in range(a.height) for x in range(a.width) if a.pixel(x, y) != b.pixel(x, y)}


def bounds(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1


def find(template, image):
    """Where template's pixels appear unchanged in image, or None."""
    for oy in range(image.height - template.height + 1):
        for ox in range(image.width - template.width + 1):
            if all(template.pixel(x, y) == image.pixel(ox + x, oy + y)
                   for y in range(template.height) for x in range(template.width)):
                return ox, oy
    return None


def ink_columns(img, rows, background):
    """Leftmost and rightmost column with a pixel other than background."""
    cols = [x for x in range(img.width) for y in rows if img.pixel(x, y) != background]
    return (min(cols), max(cols)) if cols else None


def green(rgb):
    r, g, b = rgb
    return g >= r + 10 and g >= b + 20


def navy_rows(img, rect):
    """First and last row of rect holding ink of the navy text over the grey
    background: blue at least 4 above red and green (a 32nd of navy)."""
    x0, y0, w, h = rect
    rows = [y for y in range(y0, y0 + h) for x in range(x0, x0 + w)
            if img.pixel(x, y)[2] - max(img.pixel(x, y)[:2]) >= 4]
    return (min(rows), max(rows)) if rows else None


def dotted_rectangle(rect):
    """The old platform's focus rectangle of a button at rect (client
    coordinates): every other pixel of the outline 4 pixels inside its edges."""
    x0, y0, w, h = rect
    left, top, right, bottom = 4, 4, w - 5, h - 5
    return {(x0 + x, y0 + y) for y in range(top, bottom + 1) for x in range(left, right + 1)
            if (x in (left, right) or y in (top, bottom)) and (x + y) % 2 == 0}


class LookTest(unittest.TestCase):
    """One X session per class with its window manager and one screen."""

    wm = "openbox"

    @classmethod
    def setUpClass(cls):
        cls.xs = XSession(wm=cls.wm == "openbox")
        cls.xs.__enter__()
        try:
            if cls.wm == "icewm":
                if not shutil.which("icewm"):
                    raise HarnessError("icewm is not installed")
                folder = os.path.join(cls.xs.env["HOME"], ".icewm")
                os.makedirs(folder)
                with open(os.path.join(folder, "preferences"), "w") as f:
                    f.write(ICEWM_PREFERENCES)
                cls.xs.start(["icewm"])
            cls.xs.set_numlock(True)
            cls.xs.move_pointer(0, 0)
            cls.game, cls.win = cls.launch([GAME])
        except BaseException:
            cls.xs.close()
            raise

    @classmethod
    def tearDownClass(cls):
        cls.xs.close()

    @classmethod
    def launch(cls, argv):
        app = cls.xs.start(argv)
        win = app.window(timeout=20)
        # Managed: framed by the window manager, and active.
        wait_until(win.frame_extents, 20, 0.05, "%r to be framed" % win)
        cls.xs.wait_focus(win, timeout=10)
        return app, win

    def shot(self):
        return self.win.screenshot()

    def wait_shot(self, predicate, what):
        """Screenshots of the game, each time something was drawn, until
        predicate(picture) holds; that picture."""
        def check():
            img = self.shot()
            return img if predicate(img) else None
        return self.xs.wait_drawn(check, what=what)

    def wait_start(self):
        return self.wait_shot(lambda img: screen.frame_positions(img) == [7], "the frame at its start")

    def caption_template(self, caption):
        """The caption as this window manager draws it in an active title bar
        wide enough for it: the probe's title bar with the caption, cut to
        where it differs from the same bar with a blank title."""
        bars = []
        for title in (caption, "\u3000"):
            probe, win = self.launch([PROBE, "--title", title])
            # Active, and nothing drawn while it is taken.
            bars.append(self.xs.wait_drawn(lambda: title_bar(self.xs, win), still=True))
            probe.terminate()
        self.xs.wait_focus(self.win, timeout=10)
        drawn = differences(*bars)
        self.assertTrue(drawn, "the caption %r left no trace in the title bar" % caption)
        return bars[0].crop(*bounds(drawn))


class NoticeChecks:
    """The clear notice, as the system's message box: its caption whole in
    its title bar, a close box only, over the middle of the game window;
    inside, the text centred and no icon on OK."""

    def test_clear_notice(self):
        template = self.caption_template(screen.NOTICE)
        self.wait_start()
        self.xs.keypad(2)
        self.xs.keypad(2)
        self.xs.keypad(4)
        notice = wait_until(lambda: self.xs.find_windows(screen.NOTICE), 10, 0.02, "the clear notice")[0]
        self.xs.wait_focus(notice, timeout=10)
        try:
            wait_until(notice.frame_extents, 10, 0.05, "the notice to be framed")
            self.assertEqual(notice.transient_for, self.win)
            self.assertIn("modal", notice.net_wm_state())
            # Looked for each time the window manager has drawn something.
            self.xs.wait_drawn(lambda: find(template, title_bar(self.xs, notice)) is not None,
                               what="the caption drawn whole")

            # What the window manager is asked for: no minimise, no maximise
            # (icewm abides by it; openbox adds both buttons to every window).
            hints = notice.motif_hints()
            for kind in ("functions", "decorations"):
                self.assertFalse({"minimize", "maximize", "all"} & hints.get(kind, {"all"}), hints)
            if self.wm == "icewm":
                actions = notice.allowed_actions()
                self.assertNotIn("minimize", actions)
                self.assertFalse(notice.can_maximize(), actions)

            # Over the middle of the game window, give or take the frame's
            # border (icewm places a dialog's client where its frame was asked).
            f, n = self.win.frame_rect(), notice.frame_rect()
            border = max(1, notice.frame_extents()[0])
            self.assertLessEqual(abs((f.x + f.width / 2) - (n.x + n.width / 2)), border, (f, n))

            inside = notice.painted()
            background = inside.pixel(2, 2)
            text_rows = range(4, inside.height // 2)
            left, right = ink_columns(inside, text_rows, background)
            # Centred, but for the glyphs' side bearings.
            self.assertLessEqual(abs(left - (inside.width - 1 - right)), 2, "text at %d..%d of %d" % (left, right, inside.width))
            self.assertFalse([p for p in ((x, y) for y in range(inside.height) for x in range(inside.width))
                              if green(inside.pixel(*p))], "an icon on OK")
        finally:
            self.xs.tap("Return")
            wait_until(lambda: not notice.is_viewable(), 10, 0.02, "the notice to close")
            self.xs.wait_focus(self.win, timeout=10)


class OpenboxNotice(NoticeChecks, LookTest):
    wm = "openbox"


class IcewmNotice(NoticeChecks, LookTest):
    wm = "icewm"


class Strip(LookTest):
    """The stage and turn numbers whole in their boxes, the baseline where
    the old toolkit put it. IPAGothic at 48 pixels: the baseline 40 rows
    below the box's top (row 402), "/" from 40 rows above it to 2 below,
    the digit 1 from 36 above to 3 above."""

    def test_numbers_whole(self):
        img = self.wait_start()
        self.assertEqual(navy_rows(img, TE), (362, 404), "the rows of 0/1")
        self.assertEqual(navy_rows(img, STAGE), (366, 399), "the rows of 1")


class FocusRectangle(LookTest):
    """The focused button shows the dotted rectangle from the start, after
    an arrow key and after a click: its dots, and only they, are the
    inverse of the same button without the focus."""

    def check_cue(self, focused, unfocused, rect, what):
        changed = {(x, y) for (x, y) in dotted_rectangle(rect)
                   if focused.pixel(x, y) == tuple(255 - c for c in unfocused.pixel(x, y))}
        x0, y0, w, h = rect
        others = {(x, y) for y in range(y0, y0 + h) for x in range(x0, x0 + w)
                  if focused.pixel(x, y) != unfocused.pixel(x, y)} - dotted_rectangle(rect)
        self.assertEqual((len(changed), len(others)), (len(dotted_rectangle(rect)), 0), what)

    def test_focus_rectangle(self):
        botleft = screen.button_rect("BotLeft")
        self.wait_start()
        at_start = self.win.painted()  # the focus's first paint included
        self.xs.tap("Right")  # BotLeft -> BitBtn1
        after_arrow = self.wait_shot(lambda img: differences(img.crop(*botleft), at_start.crop(*botleft)),
                                     "the focus to leave BotLeft")
        self.check_cue(at_start, after_arrow, botleft, "BotLeft at the start")
        self.check_cue(after_arrow, at_start, screen.button_rect("BitBtn1"), "BitBtn1 after Right")
        button1 = (screen.BUTTON1[0] + 55, screen.BUTTON1[1] + 10)
        self.xs.click(self.win, *button1)
        self.wait_shot(screen.memo_shown, "the memo shown")
        self.xs.click(self.win, *button1)
        self.xs.move_pointer(0, 0)  # nothing hovered
        self.wait_shot(lambda img: screen.frame_positions(img) == [7], "the memo hidden")
        after_click = self.win.painted()
        self.check_cue(after_click, after_arrow, screen.BUTTON1, "Button1 after a click")
        self.check_cue(after_arrow, after_click, screen.button_rect("BitBtn1"), "BitBtn1 after the click elsewhere")


class Keys(LookTest):
    """Alt+Right leaves the focus on the button, Ctrl+Enter does not click
    it, plain Enter does."""

    def turn_and_look(self):
        """A turn (keypad 6), which changes the turn counter: once it shows,
        every key before it has been handled. The frame's position then."""
        before = self.shot().crop(*TE)
        self.xs.keypad(6)
        img = self.wait_shot(lambda img: differences(img.crop(*TE), before), "the turn counter after a turn")
        return screen.frame_positions(img)

    def test_modified_keys(self):
        self.wait_start()
        self.xs.tap("Tab")
        self.xs.tap("Tab")  # BitBtn2: frame down
        self.xs.combo("Alt_L", "Right")
        self.xs.combo("Control_L", "Return")
        self.xs.combo("Shift_L", "KP_Enter")
        self.assertEqual(self.turn_and_look(), [7], "moved by Alt+Right, Ctrl+Enter or Shift+keypad Enter")
        self.xs.tap("Return")
        self.assertEqual(self.turn_and_look(), [4], "Enter on BitBtn2")
        self.xs.tap("KP_Enter")
        self.assertEqual(self.turn_and_look(), [1], "keypad Enter on BitBtn2")


class Scale(unittest.TestCase):
    """The client area in fixed pixels whatever the desktop's text size:
    the whole-number scale nearest the desktop's, halves up: 580x409 at 96
    to 143 dpi, an exact 2x enlargement from 144 dpi (150 %) on."""

    def test_client_size_by_dpi(self):
        for dpi, ratio in ((120, 1), (143, 1), (144, 2), (192, 2)):
            # Room for the doubled window at its doubled place: X gives no
            # image of a window that is partly off the screen.
            with self.subTest(dpi=dpi), XSession(width=2048, height=1536) as xs:
                path = os.path.join(xs.tmpdir, "Xresources")
                with open(path, "w") as f:
                    f.write("Xft.dpi: %d\n" % dpi)
                xs.run_tool(["xrdb", "-merge", path])
                app = xs.start([GAME])
                win = app.window(timeout=20)
                xs.wait_focus(win, timeout=10)
                g = win.geometry()
                self.assertEqual((g.width, g.height), (580 * ratio, 409 * ratio))
                if ratio == 2:
                    # Every board pixel a 2x2 block of one colour.
                    img = win.screenshot()
                    split = [(x, y) for y in range(4, 352, 3) for x in range(4, 354, 3)
                             if len({img.pixel(2 * x + dx, 2 * y + dy) for dx in (0, 1) for dy in (0, 1)}) > 1]
                    self.assertEqual(split, [], "board pixels not enlarged whole")


def main():
    global GAME, PROBE
    paths, args = take_programs(sys.argv, game="E2E_GAME", probe="E2E_KEYPROBE")
    GAME, PROBE = paths["game"], paths["probe"]
    run_unittests(args, "e2e look checks")

if __name__ == "__main__":
    main()
