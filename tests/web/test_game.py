"""The game's site in headless Chromium, played from outside: keypad keys
as the keypad sends them (Input.dispatchKeyEvent, location 3) and mouse
clicks in; the page's elements, its accessibility tree and its pixels out,
the pixels against the Linux build's frames (bench-frames) and the moves
against its solver (patamoko-solve).

Usage: test_game.py --site build-web/site --frames PATH/bench-frames
                    --solver PATH/patamoko-solve [unittest options]
"""

import argparse
import functools
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]

from PIL import Image, ImageChops  # noqa: E402

from webharness import SiteTestCase, run_unittests  # noqa: E402
from webpage import (  # noqa: E402
    ax_nodes, box, centre, check_window_taken_over, focused, form_rect, named_ax, rect, shown,
    window_shot)

TOOLS = {}
TITLE = "ぱたもこ　サンプルバージョン"
# The regions drawn from the prepared pictures alone: board, goal, banner.
BOARD = (4, 2, 350, 350)
GOAL = (362, 2, 210, 211)
BANNER = (4, 352, 112, 53)
# The picture buttons by keypad digit, and the tab stops in order.
BUTTON_OF_DIGIT = {1: "BotLeft", 2: "BitBtn2", 3: "BitBtn1", 4: "BitBtn4", 5: "BitBtn3",
                   6: "BitBtn5"}
TAB_STOPS = ["BotLeft", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5", "BitBtn4", "Button1"]


@functools.lru_cache(None)
def linux_frames():
    """The Linux build's frames of its fixed sequence of play, in order, as
    (what led to it: "start", "key3", "stage12", ..., picture)."""
    out = tempfile.mkdtemp(prefix="patamoko-frames-")
    subprocess.run([TOOLS["frames"], out], check=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"),
                   stdout=subprocess.DEVNULL)
    return [(name[3:-len("-grab.png")], Image.open(os.path.join(out, name)).convert("RGB"))
            for name in sorted(os.listdir(out)) if name.endswith("-grab.png")]


def linux_frame(what):
    return next(picture for name, picture in linux_frames() if name == what)


@functools.lru_cache(None)
def solutions():
    """The solver's keypad digits for every stage, in order."""
    lines = subprocess.run([TOOLS["solver"]], check=True, capture_output=True,
                           text=True).stdout.splitlines()
    return [line.split("\t")[3] for line in lines[1:] if line.strip()]


def region(image, r, scale=1):
    left, top, width, height = r
    return image.crop((left * scale, top * scale, (left + width) * scale, (top + height) * scale))


def differing(a, b):
    """None where the pictures are equal, else the box of their differences."""
    if a.size != b.size:
        return ("sizes", a.size, b.size)
    return ImageChops.difference(a, b).getbbox()


def caption(page, name):
    return page.evaluate("document.querySelector('[data-name=%s]').textContent" % name)


def digits(page, keys):
    """Presses and lets go each keypad digit of `keys` in turn."""
    for k in keys:
        page.key("Numpad%s" % k)
        page.settle()


class Load(SiteTestCase):
    def test_first_frame(self):
        page = self.open()
        self.assertEqual(page.console(), [])
        self.assertEqual(page.evaluate("document.title"), TITLE)
        self.assertEqual(page.evaluate("document.getElementById('kit-caption').textContent"), TITLE)
        self.assertEqual(form_rect(page)[2:], [580, 409])
        self.assertEqual(page.evaluate("document.documentElement.dataset.kitMissing"), "0")
        self.assertEqual(caption(page, "Stage"), "1")
        self.assertEqual(caption(page, "Te"), "0/1")
        self.assertEqual(focused(page), "BotLeft")  # the keypad works without a click

    def test_window_taken_over(self):
        check_window_taken_over(self, differing)

    def test_shown_before_the_program(self):
        # Where the page shows its window itself (the scale the program
        # works out is the device's ratio), the program, run, changes
        # nothing of what is seen, focused or in the accessibility tree
        # but for its first announcement; elsewhere the program shows it.
        for scale, width, height, early, program_scale in (
                (1, 800, 600, True, "1"), (2, 800, 600, True, "2"),
                (1.5, 800, 600, False, "2"), (2, 600, 400, False, "1")):
            with self.subTest(scale=scale, width=width, height=height):
                page = self.open(device_scale=scale, width=width, height=height,
                                 hold="*patamoko.js")
                if early:
                    page.wait("performance.getEntriesByName('kit-first-frame').length > 0")
                    self.assertEqual(
                        page.evaluate("document.documentElement.dataset.kitMissing"), "0")
                    before = window_shot(page), focused(page), named_ax(ax_nodes(page))
                page.settle()
                self.assertIsNone(page.evaluate("document.documentElement.dataset.kitReady"))
                self.assertEqual(page.evaluate(
                    "getComputedStyle(document.querySelector('.kit-form')).visibility"),
                    "visible" if early else "hidden")
                page.release()
                page.settle()
                self.assertEqual(page.evaluate("document.documentElement.dataset.kitScale"),
                                 program_scale)
                if early:
                    self.assertEqual(page.evaluate(
                        "[...document.querySelectorAll('.kit-live')].map((l) => l.textContent)"
                        ".join('')"), "第1面。0手目、規定は1手。枠は左上。")
                    page.evaluate("document.querySelectorAll('.kit-live').forEach((l) =>"
                                  " { l.textContent = ''; })")
                    page.settle()
                    after = window_shot(page), focused(page), named_ax(ax_nodes(page))
                    self.assertIsNone(differing(before[0], after[0]))
                    self.assertEqual(before[1:], after[1:])
                    self.assertEqual(before[1], "BotLeft")
                self.assertEqual(page.console(), [])
                page.close()

    def test_keys_before_the_program(self):
        # Keypad keys and Tab pressed on the page's window before the
        # program runs are the program's, in order, once it does.
        name, frame = next((n, f) for n, f in linux_frames() if n.startswith("key"))
        page = self.open(hold="*patamoko.js")
        page.wait("performance.getEntriesByName('kit-first-frame').length > 0")
        for k in name[3:]:
            page.key("Numpad%s" % k)
        page.key("Tab")
        self.assertIsNone(page.evaluate("document.documentElement.dataset.kitReady"))
        self.assertEqual(focused(page), "BotLeft")
        page.release()
        page.settle()
        shot = window_shot(page)
        for r in (BOARD, GOAL, BANNER):
            self.assertIsNone(differing(region(shot, r), region(frame, r)), r)
        self.assertEqual(focused(page), TAB_STOPS[1])
        self.assertEqual(page.console(), [])

    def test_scales(self):
        start = linux_frame("start")
        for scale in (1, 2):
            with self.subTest(scale=scale):
                page = self.open(device_scale=scale, width=1200, height=900)
                shot = window_shot(page)
                self.assertEqual(shot.size, (580 * scale, 409 * scale))
                for r in (BOARD, GOAL, BANNER):
                    want = region(start, r)
                    if scale != 1:
                        want = want.resize((want.width * scale, want.height * scale), Image.NEAREST)
                    self.assertIsNone(differing(region(shot, r, scale), want), r)
                page.close()


class Pixels(SiteTestCase):
    def test_play_as_linux(self):
        # The Linux build's sequence of keys on stage 1; after each, the
        # board, the goal and the banner are the Linux build's pixels.
        page = self.open()
        steps = [(n, f) for n, f in linux_frames() if n.startswith("key") or n == "start"]
        self.assertGreater(len(steps), 10)
        for n, (name, frame) in enumerate(steps):
            if name != "start":
                digits(page, name[3:])
            shot = window_shot(page)
            for r in (BOARD, GOAL, BANNER):
                with self.subTest(step=n, frame=name, region=r):
                    self.assertIsNone(differing(region(shot, r), region(frame, r)))


class Stage1(SiteTestCase):
    def test_cleared_by_keypad(self):
        page = self.open()
        board = region(window_shot(page), BOARD)
        # Keys that are no keypad digits with NumLock on do nothing to the game.
        for key in ("ArrowDown", "Digit2", "Numpad2Off"):
            page.key(key)
            page.click(*centre(page, "BotLeft"))  # back where the keys go
            page.settle()
        self.assertIsNone(differing(region(window_shot(page), BOARD), board))
        self.assertEqual(caption(page, "Te"), "0/1")
        digits(page, solutions()[0])
        self.assertEqual(box(page), {"open": True, "caption": "メッセージ", "text": "クリアー",
                                     "error": False})
        cleared = region(window_shot(page), BOARD)
        # While it is open nothing reaches the game: clicks, keypad keys.
        page.click(*centre(page, "BitBtn5"))
        page.click(*centre(page, "Button1"))
        digits(page, "6")
        self.assertTrue(box(page)["open"])
        self.assertEqual(caption(page, "Stage"), "1")
        self.assertEqual(caption(page, "Te"), "1/1")
        self.assertFalse(shown(page, "Memo1"))
        self.assertIsNone(differing(region(window_shot(page), BOARD), cleared))
        page.key("Enter")
        page.settle()
        self.assertFalse(box(page)["open"])
        self.assertEqual(caption(page, "Stage"), "2")
        self.assertEqual(caption(page, "Te"), "0/1")
        self.assertEqual(focused(page), "BotLeft")
        digits(page, solutions()[1])  # stage 2 plays on at once
        self.assertEqual(box(page)["text"], "クリアー")


class PlayThrough(SiteTestCase):
    def test_all_stages(self):
        frames = dict(linux_frames())
        self.assertIn("stage12", frames)
        page = self.open()
        keys = solutions()
        self.assertEqual(len(keys), 30)
        for stage, moves in enumerate(keys, 1):
            with self.subTest(stage=stage):
                self.assertEqual(caption(page, "Stage"), str(stage))
                # The goals with a special piece, as the Linux build shows them.
                name = "stage%d" % stage
                if name in frames:
                    self.assertIsNone(differing(region(window_shot(page), GOAL),
                                                region(frames[name], GOAL)))
                digits(page, moves)
                last = stage == len(keys)
                self.assertEqual(box(page)["text"], "全ステージクリアー" if last else "クリアー")
                page.key("Enter")
                page.settle()
        self.assertEqual(box(page)["text"],
                         "サンプルはいかがでしたか？\n実際の『ぱたもこ』は数倍難解です。\nご構入の検討をお願いします。")
        page.key("Enter")
        page.settle()
        self.assertFalse(box(page)["open"])
        self.assertEqual(caption(page, "Stage"), "30")  # it stays on the solved board
        self.assertEqual(page.console(), [])


class Window(SiteTestCase):
    def test_memo_toggles(self):
        page = self.open()
        self.assertFalse(shown(page, "Memo1"))
        for n in range(3):
            page.click(*centre(page, "Button1"))
            page.settle()
            self.assertEqual(shown(page, "Memo1"), n % 2 == 0)
            if n % 2 == 0:
                x, y, _, _ = form_rect(page)
                mx, my, mw, mh = rect(page, "Memo1")
                self.assertEqual((mx - x, my - y, mw, mh), (2, 2, 577, 350))
        self.assertEqual(focused(page), "Button1")

    def test_tab_order(self):
        page = self.open()
        seen = [focused(page)]
        for _ in range(len(TAB_STOPS)):
            page.key("Tab")
            seen.append(focused(page))
        self.assertEqual(seen, TAB_STOPS + TAB_STOPS[:1])

    def test_hints(self):
        page = self.open()
        titles = page.evaluate(
            "Object.fromEntries([...document.querySelectorAll('[data-name]')]"
            ".map(e => [e.dataset.name, e.title]))")
        want = {"Image4": "https://www.patamoko.example/",
                "Image5": "左の図形を，この図形と同じにして下さい。",
                "Stage": "全５０面", "Label2": "全５０面", "Te": "１２手詰", "Label4": "１２手詰"}
        self.assertEqual({k: v for k, v in titles.items() if v}, want)

    def test_mouse(self):
        page = self.open()
        page.click(*centre(page, "BitBtn2"))  # frame down: the key goes to the clicked button
        page.settle()
        self.assertEqual(focused(page), "BitBtn2")
        digits(page, "24")  # stage 1's solution from there
        self.assertEqual(box(page)["text"], "クリアー")


class Access(SiteTestCase):
    def test_names_and_turns(self):
        page = self.open()
        names = {n for r, n, _ in named_ax(ax_nodes(page)) if r == "button"}
        for digit, button in BUTTON_OF_DIGIT.items():
            spoken = page.evaluate(
                "document.querySelector('[data-name=%s]').getAttribute('aria-label')" % button)
            self.assertIn("テンキー%d" % digit, spoken)
            self.assertIn(spoken, names)
        self.assertIn("ドキュメントの表示切り替え", names)
        boards = {n: d for r, n, d in named_ax(ax_nodes(page)) if r == "image"}
        self.assertIn("1段目", boards["盤面"])  # the board in words
        digits(page, "6")
        told = page.evaluate(
            "document.querySelector('[data-name=BotLeft]').getAttribute('aria-description')")
        self.assertIn("1手目", told)
        live = [n["text"] for n in ax_nodes(page) if n.get("live") == "polite" and n.get("text")]
        self.assertEqual(live, [told])


if __name__ == "__main__":
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("--frames", required=True)
    parser.add_argument("--solver", required=True)
    known, rest = parser.parse_known_args()
    TOOLS.update(frames=known.frames, solver=known.solver)
    sys.argv = [sys.argv[0]] + rest
    run_unittests()
