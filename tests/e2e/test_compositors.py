"""The game under the Wayland compositors Debian 12 ships beside weston
(compositors.py), nested on the harness's X screen: sway natively and
through its XWayland, mutter natively.  Each plays stage 1 by the keypad,
closes the notice with Return after a click on the game window (sway then
raises the game over the notice: it keeps no window above another), and
shows stage 2.  Under mutter Qt's own title bar gives the notice a maximise
button; pressed, the notice stays as it was.

Usage: test_compositors.py --game PATH/patamoko [Sway|SwayXWayland|Mutter]
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

import PIL.Image  # noqa: E402
import PIL.ImageChops  # noqa: E402

import gamescreen as screen  # noqa: E402
from compositors import MutterSession, SwaySession, locate_yellow  # noqa: E402
from xharness import Image, Rect, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402

GAME = None  # set by main()

CLIENT = (580, 409)
BANNER = (4, 352)  # the banner's place in the client area
# Spots of the game window a notice may cover, in client coordinates; the
# turn that clears stage 1 changes none of them.
SPOTS = [(40, 40), (300, 40), (520, 40), (300, 200), (470, 380), (150, 380)]
# How long a click on the blocked game window is given to do what it must
# not: close the notice.
CLICK_SETTLE = 0.3
WAIT = 30.0  # bounds a hang; every wait ends with what it waits for


def banner_offset():
    """Where the banner picture's pure yellow starts inside it."""
    path = os.path.join(HERE, "..", "..", "assets", "Image4.bmp")
    box = locate_yellow(Image(PIL.Image.open(path).convert("RGB")))
    return box.x, box.y


def loaded_platforms(pid):
    """Qt platform plugins mapped into a process (libqxcb, libqwayland-generic...)."""
    with open("/proc/%d/maps" % pid) as f:
        return sorted({m.group(1) for m in re.finditer(r"/platforms/lib(q[\w-]+)\.so", f.read())})


def uncovered_spot(before, now):
    for x, y in SPOTS:
        if not now.crop(x - 10, y - 10, 20, 20).differences(before.crop(x - 10, y - 10, 20, 20)):
            return x, y
    raise AssertionError("the notice covers every spot of %r" % SPOTS)


class CompositorTest(SessionTestCase):
    """What every compositor's run does; a subclass says where the game's
    client area is, whether a notice is open, and what more to check;
    set_up_session() starts the compositor as cls.session."""

    @classmethod
    def tearDownClass(cls):
        try:
            cls.session.close()
        finally:
            super().tearDownClass()

    def client(self):
        """The game's client area in the compositor's output (Rect)."""
        raise NotImplementedError

    def notice_open(self):
        raise NotImplementedError

    def image(self):
        c = self.client()
        return self.session.screenshot().crop(c.x, c.y, c.width, c.height)

    def wait_image(self, check, what):
        def shown():
            img = self.image()
            return img if check(img) else None
        try:
            return self.xs.wait_drawn(shown, WAIT, what)
        except Exception:
            img = self.image()
            self.xs.save_artifact("%s-%s" % (type(self).__name__, what.replace(" ", "-")), img)
            print("at the timeout: the frame at %r, pieces %r, the check %s"
                  % (screen.frame_positions(img), sorted(screen.pieces(img)), check(img)), file=sys.stderr)
            raise

    def click_client(self, x, y):
        c = self.client()
        self.session.click(c.x + x, c.y + y)
        self.session.pointer_away()

    def play(self, on_notice=None):
        """Stage 1 by the keypad; the notice (on_notice() when it is shown);
        a click on the game window while it is open; Return closes the
        notice, and stage 2 shows."""
        xs = self.xs
        self.wait_image(lambda img: screen.frame_positions(img) == [7] and screen.pieces(img) == {20},
                        "stage 1 at its start")
        for digit in (2, 2):
            xs.keypad(digit)
        at1 = self.wait_image(lambda img: screen.frame_positions(img) == [1], "the frame at 1")
        xs.keypad(4)  # clears stage 1
        wait_until(self.notice_open, WAIT, 0.03, "the notice")
        covered = self.xs.wait_drawn(self.image, WAIT, "the notice shown", still=True)
        if on_notice:
            on_notice()
        self.click_client(*uncovered_spot(at1, covered))
        time.sleep(CLICK_SETTLE)
        self.assertTrue(self.notice_open(), "a click on the game window closed the notice")
        xs.tap("Return")
        wait_until(lambda: not self.notice_open(), WAIT, 0.03, "the notice to close by Return")
        # The frame stays where the clearing turn left it.
        self.wait_image(lambda img: screen.pieces(img) == screen.STAGE2_START and
                        screen.frame_positions(img) == [1], "stage 2")


class SwayTest(CompositorTest):
    xwayland = False

    @classmethod
    def set_up_session(cls):
        cls.session = SwaySession(cls.xs, xwayland=cls.xwayland).__enter__()

    def client(self):
        return self.session.wait_view(screen.TITLE)[1]

    def notice_open(self):
        return any(name == screen.NOTICE for name, _, _ in self.session.views())

    def click_client(self, x, y):
        super().click_client(x, y)
        # For the record: sway raises a floating window that is clicked,
        # over its dialog too.
        print("sway's floating windows, the top one last: %r"
              % [name for name, _, _ in self.session.views()], file=sys.stderr)

    def test_stage_1_and_the_notice(self):
        game = self.session.start([GAME], wayland=not self.xwayland,
                                  env={"WAYLAND_DEBUG": "1"} if not self.xwayland else {})
        try:
            name, rect, _ = self.session.wait_view(screen.TITLE, WAIT)
            self.assertEqual((rect.width, rect.height), CLIENT)
            self.assertEqual(loaded_platforms(game.pid), ["qxcb" if self.xwayland else "qwayland-generic"])
            self.play()
            self.assertEqual(game.stderr_text() if self.xwayland else "", "")
        except Exception:
            print("sway: %s" % self.session.app.stderr_text()[-3000:], file=sys.stderr)
            raise
        finally:
            game.terminate()


class Sway(SwayTest):
    """sway on its own Wayland socket, XWayland off."""


class SwayXWayland(SwayTest):
    """sway's XWayland: the game an X11 client of it."""
    xwayland = True


class Mutter(CompositorTest):
    """mutter natively: Qt draws the title bars, with a maximise button on
    the notice too; a click on it leaves the notice as it is."""

    @classmethod
    def set_up_session(cls):
        cls.session = MutterSession(cls.xs).__enter__()

    def client(self):
        box = locate_yellow(self.session.screenshot())
        if box is None:
            return None
        dx, dy = banner_offset()
        return Rect(box.x - BANNER[0] - dx, box.y - BANNER[1] - dy, *CLIENT)

    def log(self):
        return self.game.stderr_text()

    def notice_toplevels(self):
        return re.findall(r"-> xdg_toplevel@(\d+)\.set_title\(\"%s\"\)" % screen.NOTICE, self.log())

    def notice_surfaces(self):
        """The notice's (xdg_surface, wl_surface) ids, as the client made them."""
        log = self.log()
        made = re.search(r"xdg_surface@(\d+)\.get_toplevel\(new id xdg_toplevel@%s\)"
                         % self.notice_toplevels()[-1], log)
        surfaces = dict(re.findall(r"get_xdg_surface\(new id xdg_surface@(\d+), wl_surface@(\d+)\)", log))
        return (made.group(1), surfaces.get(made.group(1))) if made else (None, None)

    def notice_focused(self):
        """Whether the notice's surface has the keyboard, as the client was
        last told."""
        surface = self.notice_surfaces()[1]
        told = re.findall(r"wl_keyboard@\d+\.(enter|leave)\(\d+, wl_surface@(\d+)", self.log())
        mine = [kind for kind, s in told if s == surface]
        return surface is not None and mine[-1:] == ["enter"]

    def notice_open(self):
        made = self.notice_toplevels()
        gone = re.findall(r"-> xdg_toplevel@(\d+)\.destroy\(\)", self.log())
        return len(made) > len(gone)

    def notice_box(self, without):
        """The notice's box, title bar included: the rows and columns with
        much that differs on the screen from `without` (the screen before
        it came) outside the game window, or None: the rows where many pixels
        differ, then the columns where most of those rows do (mutter's
        pointer, which stays where it left the output, and the game's
        shadow, which changes with its focus, count for neither)."""
        c = self.client()
        now = self.session.screenshot().pil.copy()
        game = (c.x - 3, c.y - 30, c.x + c.width + 3, c.y + c.height + 3)  # Qt's title bar and frame
        now.paste(without.pil.crop(game), game[:2])
        mask = PIL.ImageChops.difference(now, without.pil).convert("L").point(lambda v: 255 if v else 0)
        rows = mask.resize((1, mask.height), PIL.Image.BOX).getdata()
        ys_ = [i for i, v in enumerate(rows) if v * mask.width >= 255 * 100]
        if not ys_:
            return None
        band = mask.crop((0, ys_[0], mask.width, ys_[-1] + 1))
        columns = band.resize((band.width, 1), PIL.Image.BOX).getdata()
        xs_ = [i for i, v in enumerate(columns) if v >= 255 * 0.6]
        if not xs_:
            return None
        box = Rect(xs_[0], ys_[0], xs_[-1] + 1 - xs_[0], ys_[-1] + 1 - ys_[0])
        # As wide as the notice says its window is (its title bar included).
        widths = re.findall(r"-> xdg_surface@%s\.set_window_geometry\(\d+, \d+, (\d+), \d+\)"
                            % self.notice_surfaces()[0], self.log())
        return box if widths and box.width == int(widths[-1]) else None

    def test_stage_1_the_notice_and_its_maximise_button(self):
        self.game = self.session.start([GAME], env={"WAYLAND_DEBUG": "1"})
        try:
            wait_until(self.client, WAIT, 0.05, "the game's window in mutter")
            self.assertEqual(loaded_platforms(self.game.pid), ["qwayland-generic"])
            # mutter gives a new window of a client without an activation
            # token no keyboard focus: a click on the board does.
            self.click_client(*SPOTS[0])
            # mutter takes the X server's NumLock when it changes, not as it
            # found it at its start.
            self.xs.set_numlock(False)
            self.xs.set_numlock(True)
            before = self.xs.wait_drawn(self.session.screenshot, WAIT, "mutter at rest", still=True)

            def notice_shown():
                box = self.notice_box(before) if self.notice_focused() else None
                return box and (box, self.session.screenshot().crop(box.x, box.y, box.width, box.height))

            def maximise():
                # Active (it has the keyboard), whole, and nothing drawn
                # while it is taken.
                box, shown = self.xs.wait_drawn(notice_shown, WAIT, "the notice beside the game window",
                                                still=True)
                # Qt 6.4's title bar: 30 high, the buttons 18 wide, 5 apart,
                # 8 from the right; maximise second from the right.
                self.session.click(box.x + box.width - 8 - 18 - 5 - 9, box.y + 15)
                self.session.pointer_away()
                toplevel = self.notice_toplevels()[-1]
                asked = r"-> xdg_toplevel@%s\.(set|unset)_maximized\(\)" % toplevel
                try:
                    wait_until(lambda: re.findall(asked, self.log())[-1:] == ["unset"], WAIT, 0.03,
                               "the notice to leave the maximised state")
                except Exception:
                    print("the notice at %r; what the client was told and asked of the pointer and "
                          "the maximised state: %r" % (box, [l for l in self.log().splitlines()
                                                             if "wl_pointer" in l or "maximized" in l][-20:]),
                          file=sys.stderr)
                    raise
                # Active again, it looks as it did when it came, where it was.
                try:
                    self.xs.wait_drawn(
                        lambda: self.session.screenshot().crop(box.x, box.y, box.width, box.height).rgb == shown.rgb,
                        WAIT, "the notice as it was before its maximise button")
                except Exception:
                    self.xs.save_artifact("mutter-before", before)
                    self.xs.save_artifact("mutter-notice-shown", shown)
                    self.xs.save_artifact("mutter-after-maximise", self.session.screenshot())
                    raise

            self.play(on_notice=maximise)
        finally:
            self.game.terminate()


def main():
    global GAME
    programs, argv = take_programs(sys.argv, game="E2E_GAME")
    GAME = programs["game"]
    run_unittests(argv, "test_compositors")


if __name__ == "__main__":
    main()
