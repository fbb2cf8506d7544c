"""The web kit in headless Chromium, on the probe window (probe.cpp): real
key and mouse events through the DevTools protocol in; the page's
elements, its accessibility tree and its pixels out.

Usage: test_kit.py --site build-web/tests/web/probe-site [unittest options]
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]

from PIL import Image, ImageChops  # noqa: E402

from webharness import SiteTestCase, run_unittests  # noqa: E402
from webpage import (  # noqa: E402
    ax_nodes, box, centre, check_window_taken_over, focused, form_rect, named_ax, picture, rect,
    shown, window_shot)

TITLE = "キットの見本　ぱたもこ"
CAPTION = "キットの見本"


def log(page):
    return page.evaluate("window.probeLog || []")


def differing(a, b):
    """None where the pictures are equal, else the box of their differences."""
    if a.size != b.size:
        return ("sizes", a.size, b.size)
    return ImageChops.difference(a.convert("RGB"), b.convert("RGB")).getbbox()


def composite(site, layers, region):
    """What the pictures `layers` ((name, left, top) in the window, bottom
    first) show in `region` (left, top, width, height) of the window."""
    left, top, width, height = region
    out = Image.new("RGBA", (width, height), (255, 0, 255, 255))
    for name, x, y in layers:
        layer = picture(site, name) if isinstance(name, str) else name
        out.alpha_composite(layer, (x - left, y - top))
    return out.convert("RGB")


class Load(SiteTestCase):
    maxDiff = None
    def test_page(self):
        page = self.open()
        self.assertEqual(page.console(), [])
        self.assertEqual(page.evaluate("document.title"), TITLE)
        self.assertEqual(page.evaluate("document.getElementById('kit-caption').textContent"),
                         CAPTION)
        # The caption stands above the window, not in it.
        caption = page.evaluate(
            "(() => { const r = document.getElementById('kit-caption').getBoundingClientRect();"
            " return [r.bottom, r.left, r.right]; })()")
        window = form_rect(page)
        self.assertLessEqual(caption[0], window[1])
        self.assertEqual(window[2:], [580, 409])
        self.assertEqual(log(page), ["created"])
        # Every picture was there in the first frame shown.
        self.assertEqual(page.evaluate("document.documentElement.dataset.kitMissing"), "0")
        # The first tab stop has the focus without a click.
        self.assertEqual(focused(page), "Left")

    def test_window_taken_over(self):
        check_window_taken_over(self, differing)


class Scale(SiteTestCase):
    def check_pixels(self, page, scale):
        shot = window_shot(page)
        self.assertEqual(shot.size, (580 * scale, 409 * scale))

        def region(r):
            box_ = tuple(v * scale for v in (r[0], r[1], r[0] + r[2], r[1] + r[3]))
            return shot.crop(box_).resize((r[2], r[3]), Image.NEAREST), shot.crop(box_)

        half = picture(self.site, "Koma1").crop((0, 0, 32, 64)).resize((64, 64), Image.NEAREST)
        # The background cut at the window's edge, the board grid over it, a
        # cell whose own bitmap is a copy of the whole piece, one drawn from
        # half of it, stretched; the opaque banner.
        board = [("Image3", 0, 0), ("Image1", 4, 2), (half, 215, 282), ("Koma1", 284, 282)]
        for r, layers in (((4, 2, 350, 350), board), ((4, 352, 112, 53), [("Image4", 4, 352)])):
            with self.subTest(region=r, scale=scale):
                small, large = region(r)
                want = composite(self.site, layers, r)
                self.assertIsNone(differing(small, want))
                # Each of the window's pixels a whole square of the screen's.
                self.assertIsNone(differing(large, want.resize(large.size, Image.NEAREST)))

    def test_whole_scales(self):
        # The device's ratio to the window's whole-number scale: halves up,
        # lowered to fit the page. Pixel for pixel where the scale is the
        # device's own ratio; elsewhere (125 %, 150 %, a page too small)
        # Chromium's zoom may leave a row or column a device pixel off.
        cases = [(1, 1800, 1300, 1), (1.25, 1800, 1300, 1), (1.5, 1800, 1300, 2),
                 (2, 1800, 1300, 2), (3, 1800, 1300, 3), (2, 500, 350, 1)]
        for device, width, height, scale in cases:
            with self.subTest(device=device, page=(width, height)):
                page = self.open(device_scale=device, width=width, height=height)
                self.assertEqual(page.evaluate("document.documentElement.dataset.kitScale"),
                                 str(scale))
                if scale == device:
                    self.check_pixels(page, scale)
                else:
                    self.assertEqual(window_shot(page).size, (580 * scale, 409 * scale))
                page.close()


class Keys(SiteTestCase):
    def test_key_codes(self):
        # What a picture button's OnKeyUp is given: keypad digits only with
        # NumLock on and from the keypad; the rest as Windows names them.
        # The probe shows a notice on keypad 6 only.
        cases = [
            ("Numpad1", [], "keyup Left 97", False),
            ("Numpad5", [], "keyup Left 101", False),
            ("Digit6", [], "keyup Left 54", False),
            ("Numpad6Off", [], "keyup Left 39", False),
            ("Numpad6", ["ctrl"], "keyup Left 102 ctrl", True),
        ]
        for name, mods, want, notice in cases:
            with self.subTest(key=name, mods=mods):
                page = self.open()
                page.key(name, kind="up", modifiers=mods)
                page.settle()
                self.assertEqual(log(page), ["created", want])
                self.assertEqual(box(page)["open"], notice)
                page.close()

    def test_only_picture_buttons_take_keys(self):
        page = self.open()
        page.key("Tab", modifiers=["shift"])  # round to the push button
        self.assertEqual(focused(page), "Toggle")
        page.key("Numpad6")
        page.settle()
        self.assertEqual(log(page), ["created"])

    def test_notice_waits_and_blocks(self):
        for close in ("Enter", "Space", "Escape", "click"):
            with self.subTest(close=close):
                page = self.open()
                page.key("Numpad6")
                page.settle()
                self.assertEqual(box(page), {"open": True, "caption": "メッセージ",
                                             "text": "クリアー", "error": False})
                self.assertEqual(page.evaluate("document.activeElement.id"), "kit-box-ok")
                # Nothing reaches the window meanwhile: clicks, keys, Tab.
                page.click(*centre(page, "Turn"))
                page.key("Numpad6")
                page.key("Tab")
                page.settle()
                self.assertEqual(log(page), ["created", "keyup Left 102"])
                self.assertTrue(box(page)["open"])
                if close == "click":
                    page.click(*centre(page, "#kit-box-ok"))
                else:
                    page.key(close)
                page.settle()
                self.assertFalse(box(page)["open"])
                # The handler went on from the notice once it was closed,
                # and the focus is back where it was.
                self.assertEqual(log(page)[:3], ["created", "keyup Left 102", "after notice 1"])
                self.assertEqual(focused(page), "Left")
                page.close()


class Focus(SiteTestCase):
    def test_tab_order(self):
        page = self.open()
        seen = []
        for _ in range(4):
            page.key("Tab")
            seen.append(focused(page))
        # The edit and the hidden memo are no tab stops; round from the last.
        self.assertEqual(seen, ["Right", "Turn", "Toggle", "Left"])
        back = []
        for _ in range(4):
            page.key("Tab", modifiers=["shift"])
            back.append(focused(page))
        self.assertEqual(back, ["Toggle", "Turn", "Right", "Left"])

    def test_arrows_reach_every_control(self):
        page = self.open()
        page.key("Tab")
        page.key("Tab")  # Turn
        page.key("ArrowRight")
        self.assertEqual(focused(page), "Edit")  # no tab stop, but it can take the focus
        page.click(*centre(page, "Turn"))
        page.key("ArrowLeft")
        self.assertEqual(focused(page), "Right")
        page.key("ArrowUp")
        self.assertEqual(focused(page), "Left")
        page.key("ArrowUp")  # round to the last that can take the focus
        self.assertEqual(focused(page), "Toggle")

    def test_pressing(self):
        page = self.open()
        page.click(*centre(page, "Turn"))
        self.assertEqual(focused(page), "Turn")  # a click gives it the focus
        page.key("Space", kind="down")
        page.settle()
        self.assertEqual(log(page), ["created", "click Turn"])  # on release only
        page.key("Space", kind="up")
        page.key("Enter")
        page.key("Enter", modifiers=["shift"])
        page.settle()
        self.assertEqual(log(page), ["created"] + ["click Turn"] * 3)

    def test_focus_rectangle(self):
        page = self.open()
        x, y, w, h = rect(page, "Right")
        before = page.screenshot({"x": x, "y": y, "width": w, "height": h})
        page.key("Tab")
        page.settle()
        after = page.screenshot({"x": x, "y": y, "width": w, "height": h})
        changed = {(px, py) for py in range(h) for px in range(w)
                   if before.getpixel((px, py)) != after.getpixel((px, py))}
        ring = {(px, py) for py in range(4, h - 4) for px in range(4, w - 4)
                if px in (4, w - 5) or py in (4, h - 5)}
        # Dotted on the rectangle 4 pixels in, inverted, nothing elsewhere.
        self.assertTrue(changed <= ring, sorted(changed - ring)[:5])
        self.assertGreater(len(changed), len(ring) // 3)
        for p in changed:
            self.assertEqual(after.getpixel(p), tuple(255 - c for c in before.getpixel(p)))


class Texts(SiteTestCase):
    def test_hints(self):
        page = self.open()
        titles = page.evaluate(
            "Object.fromEntries([...document.querySelectorAll('[data-name]')]"
            ".map(e => [e.dataset.name, e.title]))")
        self.assertEqual(titles["Number"], "全５０面")
        self.assertEqual(titles["Banner"], "https://www.patamoko.example/")
        for name in ("Left", "Right", "Turn", "Toggle", "Edit", "Board"):
            self.assertEqual(titles[name], "", name)

    def test_memo_toggles(self):
        page = self.open()
        self.assertFalse(shown(page, "Memo"))
        page.click(*centre(page, "Toggle"))
        page.settle()
        self.assertTrue(shown(page, "Memo"))
        memo = page.evaluate(
            "(() => { const m = document.querySelector('[data-name=Memo]');"
            " return [m.readOnly, m.offsetWidth - m.clientWidth, m.scrollWidth - m.clientWidth,"
            " m.scrollHeight > m.clientHeight]; })()")
        read_only, scroll_bar, overflow, scrolls = memo
        self.assertTrue(read_only)
        self.assertGreater(scroll_bar, 0)  # the vertical scroll bar
        self.assertEqual(overflow, 0)  # long lines wrap
        self.assertTrue(scrolls)
        page.click(*centre(page, "Toggle"))
        page.settle()
        self.assertFalse(shown(page, "Memo"))
        self.assertEqual(log(page), ["created", "toggle shown", "toggle hidden"])

    def test_edit_is_read_only(self):
        page = self.open()
        page.click(*centre(page, "Edit"))
        self.assertEqual(focused(page), "Edit")
        page.key("Digit1")
        self.assertEqual(page.evaluate("document.querySelector('[data-name=Edit]').value"),
                         "https://www.patamoko.example/")


class Exceptions(SiteTestCase):
    def test_exception_box(self):
        page = self.open()
        page.click(*centre(page, "Right"))
        page.settle()
        self.assertEqual(box(page), {"open": True, "caption": TITLE, "text": "見本の失敗.",
                                     "error": True})
        page.key("Escape")
        page.settle()
        self.assertFalse(box(page)["open"])
        # The page goes on.
        page.click(*centre(page, "Turn"))
        page.settle()
        self.assertEqual(log(page), ["created", "click Right", "click Turn"])


class Access(SiteTestCase):
    def test_names_and_announcements(self):
        page = self.open()
        nodes = ax_nodes(page)
        buttons = sorted(n for r, n, _ in named_ax(nodes) if r == "button")
        self.assertEqual(buttons, sorted(["左へ", "右へ", "右回し", "ドキュメントの表示切り替え"]))
        images = {n: d for r, n, d in named_ax(nodes) if r == "image"}
        self.assertEqual(images, {"盤面": "1段目 ・・・・・"})
        for turns in (1, 2):
            page.click(*centre(page, "Turn"))
            page.settle()
            live = [n for n in ax_nodes(page) if n.get("live") == "polite" and n.get("text")]
            self.assertEqual([n["text"] for n in live], ["%d手目" % turns])
            self.assertEqual(page.evaluate(
                "document.querySelector('[data-name=Left]').getAttribute('aria-description')"),
                "%d手目" % turns)


if __name__ == "__main__":
    run_unittests()
