#!/usr/bin/env python3
"""The Windows program folder's patamoko.exe under Wine on Xvfb + openbox,
driven by real X input through the project's harness and compared with
the Linux build of the same sources.

Usage: test_wine.py --game FOLDER/patamoko.exe --wine_run BUILD/wine-run
                    --linux build/patamoko --solver BUILD/patamoko-solve.exe
                    [--no-japanese-fonts FONTCONFIG_FILE] [--shots DIR] [Group]

The pictures (board, goal, banner) must equal the Linux build's pixel for
pixel; the counters' texts, smoothed by another font rasteriser, and the
notice's text, whose box the platform's style lays out, only within a
tolerance. The picture buttons and the notices are the system's own and
are not compared.
"""

import os
import sys

from PIL.Image import Resampling

NEAREST = Resampling.NEAREST

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))  # xharness
sys.path.insert(0, HERE)  # on_display

from on_display import FONT_LISTS, stop_wine, wine  # noqa: E402
from xharness import HarnessError, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402

TITLE = "ぱたもこ\u3000サンプルバージョン"
NOTICE = "メッセージ"
CLIENT = (580, 409)

# Client rectangles (x, y, w, h) of the window's parts (ui/Layout.cpp).
PICTURES = {"board": (4, 2, 350, 350), "goal": (362, 2, 210, 211), "banner": (4, 352, 112, 53)}
TEXTS = {"stage": (120, 362, 113, 45), "stage unit": (232, 359, 43, 43),
         "turns": (288, 362, 121, 45), "turns unit": (408, 359, 43, 43)}
# The counters are navy on the background. A text matches when every pixel
# that is clearly ink in one picture lies at most one pixel from ink in the
# other, both ways: the glyphs stand in the same place with the same shapes
# and only their smoothing differs. A wrong digit leaves a hundred or more
# pixels astray; at most this share of the ink may be.
TEXT_TOLERANCE = 0.02
INK, FAINT_INK = 120, 30
# The documentation button's caption (inside its frame) and the memo's text
# (inside its frame and left of its scroll bar), client rectangles.
BUTTON_CAPTION = (468, 360, 102, 14)
MEMO_TEXT = (6, 6, 540, 340)
# The caption is drawn by another control on each platform: its glyphs
# stand in the same places, the line may start a pixel or two apart.
BUTTON_TOLERANCE = 0.25
# Windows' virtual keys by keypad digit are the game's own table; here only
# the X keys matter: keypad 3 moves the frame right, 4 and 6 turn.
RIGHT, TURN_CCW = 3, 4


def differing(a, b):
    return sum(1 for p, q in zip(a.pil.getdata(), b.pil.getdata()) if p != q)


def navy(image, level):
    """The pixels of a crop whose blue stands out by more than level."""
    return {(i % image.width, i // image.width) for i, (r, g, b) in enumerate(image.pil.getdata())
            if b - max(r, g) > level}


def dark(image, level=INK):
    """The pixels of a crop darker than the face of a control by level."""
    return {(i % image.width, i // image.width) for i, p in enumerate(image.pil.getdata())
            if max(p) < 255 - level}


def astray(ink, other):
    """Pixels of ink farther than one pixel from any of other."""
    near = {(x + dx, y + dy) for x, y in other for dx in (-1, 0, 1) for dy in (-1, 0, 1)}
    return len(ink - near)


def text_difference(a, b, dark_text=False):
    """(ink pixels astray, ink pixels) of two crops of one text, both ways:
    navy on the background, or black on a control's face."""
    pick = dark if dark_text else navy
    ink_a, ink_b = pick(a, INK), pick(b, INK)
    return (astray(ink_a, pick(b, FAINT_INK)) + astray(ink_b, pick(a, FAINT_INK)),
            len(ink_a) + len(ink_b))


def dark_box(image):
    """(left, top, right, bottom) of the dark pixels in the upper half of a
    notice, where its text is; None without any."""
    w = image.width
    dark = [i for i, p in enumerate(image.pil.getdata()) if i < w * (image.height // 2) and max(p) < 105]
    if not dark:
        return None
    xs, ys = [i % w for i in dark], [i // w for i in dark]
    return min(xs), min(ys), max(xs), max(ys)


class Played:
    """One program's window in the session: pictures of it taken at the same
    moments of the same play."""

    def __init__(self, test, argv, env, label):
        self.test, self.label = test, label
        self.app = test.xs.start(argv, env=env)
        self.win = self.app.window(timeout=60)
        test.xs.wait_focus(self.win, timeout=30, settle=0.3)

    def shot(self):
        """The client area once it holds still."""
        last = []

        def stable():
            img = self.win.screenshot()
            ok = bool(last) and img.rgb == last[0].rgb
            last[:] = [img]
            return img if ok else None
        return wait_until(stable, 10, 0.1, "%s to hold still" % self.label)

    def notice(self, other_than=None, timeout=20.0):
        def find():
            for w in self.test.xs.find_windows(NOTICE):
                if w.pid == self.app.pid and w.is_viewable() and w.id != other_than:
                    return w
            return None
        return wait_until(find, timeout, 0.05, "%s: a notice" % self.label)

    def painted(self, notice, ready=None):
        """The notice once painted and still; with `ready`, once that holds
        of its picture too (a box draws its parts one at a time, and on a
        loaded machine may hold still between them)."""
        what = "%s: the notice to be painted" % self.label
        if ready is None:
            return notice.painted(what=what)

        def shown():
            img = notice.screenshot()
            return img if len(img.colours()) > 2 and ready(img) else None
        return self.test.xs.wait_drawn(shown, 30.0, what, still=True)

    def dismiss(self, notice, focus_back=True):
        """Enter; the focus back on the window unless another notice follows."""
        self.test.xs.wait_focus(notice, timeout=10)
        self.test.xs.tap("Return")
        wait_until(lambda: not notice.is_viewable(), 10, 0.05, "%s: the notice to close" % self.label)
        if focus_back:
            self.test.xs.wait_focus(self.win, timeout=10, settle=0.1)

    def close(self):
        """Alt+F4; the exit code."""
        self.test.xs.wait_focus(self.win, timeout=10, settle=0.3)
        self.test.xs.alt_f4()
        return self.app.wait_exit(timeout=20)


class WineTest(SessionTestCase):
    @classmethod
    def tearDownClass(cls):
        stop_wine(cls.xs, WINE_RUN)
        super().tearDownClass()

    # The Windows program's environment beyond the session's.
    windows_env = {}

    def start_windows(self):
        # The folder as shipped, in a Wine prefix of the session's own
        # (tools/windows/wine-run.in).
        return Played(self, [WINE_RUN, GAME], dict(self.windows_env, PATAMOKO_WINE_PRIVATE="1"),
                      "patamoko.exe")

    @classmethod
    def wine(cls, *argv):
        code, err = wine(cls.xs, WINE_RUN, *argv, env=cls.windows_env)
        if code != 0:
            raise HarnessError("%s: %s" % (" ".join(argv), err))

    def start_linux(self):
        return Played(self, [LINUX_GAME], None, "Linux patamoko")

    def compare(self, moment, windows, linux):
        """Pictures exact, texts within the tolerance; both saved."""
        save(moment + "-windows", windows)
        save(moment + "-linux", linux)
        self.assertEqual((windows.width, windows.height), CLIENT)
        for name, (x, y, w, h) in PICTURES.items():
            with self.subTest("%s: the %s" % (moment, name)):
                a, b = windows.crop(x, y, w, h), linux.crop(x, y, w, h)
                n = differing(a, b)
                report("%s: %s differs in %d of %d pixels" % (moment, name, n, w * h))
                self.assertEqual(n, 0, "%s: %d pixels of the %s differ" % (moment, n, name))
        for name, (x, y, w, h) in TEXTS.items():
            with self.subTest("%s: the %s" % (moment, name)):
                n, ink = text_difference(windows.crop(x, y, w, h), linux.crop(x, y, w, h))
                report("%s: %s text: %d of %d ink pixels astray" % (moment, name, n, ink))
                self.assertGreater(ink, 0, "%s: no text in the %s" % (moment, name))
                self.assertLessEqual(n, TEXT_TOLERANCE * ink,
                                     "%s: %d of the %d ink pixels of the %s astray" % (moment, n, ink, name))

    def no_key_held(self):
        held = [i * 8 + b for i, byte in enumerate(self.xs.x.query_keymap()) for b in range(8)
                if byte & (1 << b)]
        self.assertEqual(held, [], "keys still held: %r" % held)


class Play(WineTest):
    """Start, the keypad with NumLock off and on, a turn, stage 1 cleared
    with its notice, Alt+F4; each moment against the Linux build."""

    def play(self, game):
        shots = {"start": game.shot()}
        self.xs.set_numlock(False)
        self.xs.keypad(RIGHT)
        shots["numlock-off"] = game.shot()
        self.xs.set_numlock(True)
        self.xs.keypad(RIGHT)
        shots["frame-right"] = game.shot()
        self.xs.keypad(TURN_CCW)
        shots["after-turn"] = game.shot()
        # Back to the start of stage 1 is not possible: clear it from here
        # with the same keys on both.
        return shots

    def test_against_linux(self):
        linux = self.start_linux()
        expected = self.play(linux)
        linux_notice = self.clear_stage1(linux)
        self.assertEqual(linux.close(), 0)

        game = self.start_windows()
        self.assertEqual(game.win.title, TITLE)
        self.assertEqual(game.win.pid, game.app.pid)
        got = self.play(game)
        with self.subTest("NumLock off: the keypad leaves the frame alone"):
            self.assertEqual(differing(got["numlock-off"].crop(*PICTURES["board"]),
                                       got["start"].crop(*PICTURES["board"])), 0)
        with self.subTest("NumLock on: keypad 3 moves the frame"):
            self.assertNotEqual(differing(got["frame-right"].crop(*PICTURES["board"]),
                                          got["start"].crop(*PICTURES["board"])), 0)
        for moment in got:
            self.compare(moment, got[moment], expected[moment])
        notice = self.clear_stage1(game)
        with self.subTest("the clear notice"):
            # The system's box, in its own look: owned by the window, its
            # text there, in glyphs of the layout's height (not the boxes of
            # a font without them).
            self.assertEqual(notice[0], "owned by the game window")
            save("notice-windows", notice[1])
            save("notice-linux", linux_notice[1])
            got = dark_box(notice[1])
            report("notice: Windows %dx%d, text at %r" % (notice[1].width, notice[1].height, got))
            self.assertIsNotNone(got, "no text in the notice")
            self.assertGreaterEqual(got[2] - got[0], 30, "the text is not four characters wide")
            self.assertLessEqual(got[3] - got[1] + 1, 14, "the text is taller than 12 pixel glyphs")
        self.compare("stage-2", game.shot(), linux_notice[2])
        self.assertEqual(game.close(), 0, "exit code after Alt+F4")
        self.no_key_held()

    def clear_stage1(self, game):
        """Undo the turn and the move, then stage 1's own solution; (owner,
        the notice's picture, the window after it closed)."""
        self.xs.keypad(6)  # the turn undone
        self.xs.keypad(1)  # the frame back left
        digits = SOLUTIONS[0]
        for d in digits:
            self.xs.keypad(d)
        notice = game.notice()
        owner = "owned by the game window" if notice.transient_for == game.win else \
            "owned by %r" % notice.transient_for
        picture = game.painted(notice, ready=lambda img: dark_box(img) is not None)
        game.dismiss(notice)
        return owner, picture, game.shot()


class Window(WineTest):
    """The window's frame as the window manager is asked for it: one size
    (equal least and largest sizes), no maximise, no resize."""

    def test_fixed_size(self):
        game = self.start_windows()
        geometry = game.win.geometry()
        self.assertEqual((geometry.width, geometry.height), CLIENT)
        hints = game.win.size_hints()
        self.assertIsNotNone(hints, "no WM_NORMAL_HINTS")
        report("size hints: %r" % (hints,))
        self.assertEqual(hints.min_size, CLIENT)
        self.assertEqual(hints.max_size, CLIENT)
        functions = game.win.motif_hints().get("functions", set())
        report("motif functions: %r" % (functions,))
        self.assertNotIn("maximize", functions)
        self.assertNotIn("resize", functions)
        self.assertEqual(game.close(), 0)


class Dense(WineTest):
    """A 2560x1600 screen at 144 dpi (150 %): the window twice its size,
    every picture pixel a 2x2 block of the Linux build's."""

    session_options = {"width": 2560, "height": 1600}
    windows_env = {}

    @classmethod
    def set_up_session(cls):
        cls.windows_env = {}
        cls.wine("reg", "add", "HKCU\\Control Panel\\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                 "/d", "144", "/f")

    def test_twice_the_size(self):
        linux = self.start_linux()
        expected = linux.shot()
        self.assertEqual(linux.close(), 0)
        game = self.start_windows()
        got = game.shot()
        save("dense-windows", got)
        self.assertEqual((got.width, got.height), (2 * CLIENT[0], 2 * CLIENT[1]))
        for name, (x, y, w, h) in PICTURES.items():
            with self.subTest("the %s" % name):
                enlarged = expected.crop(x, y, w, h).pil.resize((2 * w, 2 * h), NEAREST)
                shown = got.crop(2 * x, 2 * y, 2 * w, 2 * h).pil
                n = sum(1 for p, q in zip(shown.getdata(), enlarged.getdata()) if p != q)
                report("150 %%: %s differs from the Linux one enlarged in %d of %d pixels" % (name, n, 4 * w * h))
                self.assertEqual(n, 0)
        self.assertEqual(game.close(), 0)


class ShippedFonts(WineTest):
    """No Japanese font visible to Wine but the IPA ones beside the program:
    the labels, the button and the memo in their glyphs, the labels' ink
    where the Linux build's is."""

    @classmethod
    def set_up_session(cls):
        if not NO_JAPANESE:
            raise HarnessError("give --no-japanese-fonts FONTCONFIG_FILE")
        cls.windows_env = {"FONTCONFIG_FILE": NO_JAPANESE}
        for key in FONT_LISTS:
            cls.wine("reg", "delete", key, "/va", "/f")

    def show_memo(self, game):
        # From the first picture button on to the documentation button.
        for _ in range(6):
            self.xs.tap("Tab")
        before = game.shot()
        self.xs.tap("space")
        x, y, w, h = MEMO_TEXT
        wait_until(lambda: differing(game.win.screenshot().crop(x, y, w, h), before.crop(x, y, w, h)) > 0,
                   10, 0.05, "%s: the memo to show" % game.label)
        return game.shot()

    def test_texts_in_their_glyphs(self):
        linux = self.start_linux()
        expected = linux.shot()
        expected_memo = self.show_memo(linux)
        self.assertEqual(linux.close(), 0)
        game = self.start_windows()
        got = game.shot()
        save("shipped-fonts-windows", got)
        for name, (x, y, w, h) in dict(TEXTS, button=BUTTON_CAPTION).items():
            with self.subTest("the %s" % name):
                n, ink = text_difference(got.crop(x, y, w, h), expected.crop(x, y, w, h),
                                           dark_text=name == "button")
                report("shipped fonts: %s: %d of %d ink pixels astray" % (name, n, ink))
                self.assertGreater(ink, 0)
                self.assertLessEqual(n, (BUTTON_TOLERANCE if name == "button" else TEXT_TOLERANCE) * ink)
        memo = self.show_memo(game)
        save("shipped-fonts-memo-windows", memo)
        with self.subTest("the memo"):
            # Laid out by another control, so compared as a whole: as much
            # ink as the Linux memo's, not the outlines of missing glyphs.
            x, y, w, h = MEMO_TEXT
            got_ink = len(dark(memo.crop(x, y, w, h)))
            want_ink = len(dark(expected_memo.crop(x, y, w, h)))
            report("shipped fonts: memo ink %d, on Linux %d" % (got_ink, want_ink))
            self.assertGreater(got_ink, 0.6 * want_ink)
            self.assertLess(got_ink, 1.6 * want_ink)
        self.assertEqual(game.close(), 0)


class PlayThrough(WineTest):
    """Every stage with the solver's keys, each clear notice closed with
    Enter, then the two closing notices; Alt+F4 ends the game with 0."""

    def test_all_stages(self):
        game = self.start_windows()
        clear_look = None
        for stage, digits in enumerate(SOLUTIONS, 1):
            for d in digits:
                self.xs.keypad(d)
            notice = game.notice(timeout=30)
            self.assertEqual(notice.transient_for, game.win, "stage %d: notice not owned" % stage)
            look = game.painted(notice)
            if stage == len(SOLUTIONS):
                break
            if clear_look is None:
                clear_look = look
                save("playthrough-clear-notice", look)
            game.dismiss(notice)
        # The last stage's notice is the first closing one; the second, of
        # three lines, follows when it is closed.
        save("playthrough-closing-1", look)
        self.assertNotEqual(look.rgb, clear_look.rgb, "the first closing notice looks like a clear notice")
        game.dismiss(notice, focus_back=False)
        second = game.notice(timeout=30)
        closing = game.painted(second)
        save("playthrough-closing-2", closing)
        self.assertGreater(closing.height, look.height, "the closing text has three lines")
        game.dismiss(second)
        self.assertEqual(self.xs.find_windows(NOTICE), [], "a notice after the closing ones")
        self.assertTrue(game.app.running())
        self.assertEqual(game.close(), 0, "exit code after Alt+F4")
        self.no_key_held()


def save(name, image):
    if SHOTS:
        os.makedirs(SHOTS, exist_ok=True)
        image.save_png(os.path.join(SHOTS, name + ".png"))


def report(line):
    print(line, file=sys.stderr)


def solutions():
    import subprocess
    import tempfile
    # Into a file, not a pipe: the Wine services the program starts outlive
    # it and would hold a pipe open.
    with tempfile.TemporaryFile() as out:
        subprocess.run([WINE_RUN, SOLVER], stdout=out, stdin=subprocess.DEVNULL, timeout=120, check=True)
        out.seek(0)
        rows = [line.split("\t") for line in out.read().decode().splitlines()]
    if rows[0] != ["stage", "par", "fewest", "keys"]:
        raise HarnessError("the solver printed %r" % rows[:2])
    return [[int(k) for k in r[3]] for r in rows[1:]]


if __name__ == "__main__":
    paths, args = take_programs(sys.argv, game="WINE_GAME", linux="WINE_LINUX_GAME",
                                solver="WINE_SOLVER", wine_run="WINE_RUN")
    GAME, LINUX_GAME, SOLVER, WINE_RUN = paths["game"], paths["linux"], paths["solver"], paths["wine_run"]
    args = list(args)
    SHOTS = None
    if "--shots" in args:
        SHOTS = args[args.index("--shots") + 1]
        del args[args.index("--shots"):args.index("--shots") + 2]
    SHOTS = SHOTS or os.environ.get("XHARNESS_ARTIFACTS")
    NO_JAPANESE = None
    if "--no-japanese-fonts" in args:
        NO_JAPANESE = args[args.index("--no-japanese-fonts") + 1]
        del args[args.index("--no-japanese-fonts"):args.index("--no-japanese-fonts") + 2]
    SOLUTIONS = solutions()
    run_unittests(args, "test_wine.py")
