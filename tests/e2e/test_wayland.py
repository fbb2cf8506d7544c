"""The game under weston, a Wayland compositor running as a window on the
harness's X screen (wayland.py): natively on Wayland, played with real keys
through weston, and through weston's Xwayland where there is one.

Usage: test_wayland.py --game PATH/patamoko [NativeWayland|XWaylandFirst]
Screenshots go to $XHARNESS_ARTIFACTS (the X11 and Wayland looks of each
step, and of every failure).
"""

import os
import re
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402
from wayland import QT_FRAME, WestonSession  # noqa: E402

GAME = None  # set by main()

CLIENT = (580, 409)
OUTER = (CLIENT[0] + QT_FRAME[0] + QT_FRAME[2], CLIENT[1] + QT_FRAME[1] + QT_FRAME[3])
# Spots of the game window a notice may cover, in client coordinates; the
# turn that clears stage 1 changes none of them.
SPOTS = [(40, 40), (300, 40), (520, 40), (300, 200), (470, 380), (150, 380)]
NOTICE = "メッセージ"
# How long a click on the blocked game window is given to do what it must
# not: close the notice.
CLICK_SETTLE = 0.3
# How long the X screen must see no drawing for a picture of the X11 run to
# count as the step's whole picture.
QUIET = 0.3


def loaded_platforms(pid):
    """Qt platform plugins mapped into a process (libqxcb, libqwayland-generic...)."""
    with open("/proc/%d/maps" % pid) as f:
        return sorted({m.group(1) for m in re.finditer(r"/platforms/lib(q[\w-]+)\.so", f.read())})


def uncovered_spot(before, now):
    """A spot of SPOTS that looks now as it did before the notice (where
    the notice went is the window system's choice)."""
    for x, y in SPOTS:
        if not now.crop(x - 10, y - 10, 20, 20).differences(before.crop(x - 10, y - 10, 20, 20)):
            return x, y
    raise AssertionError("the notice covers every spot of %r" % SPOTS)


class Player:
    """What a step of play needs of one window system: the client area's
    picture, a click on the game window at a spot, whether a notice is open;
    with `reference`, the pictures of the same steps on X11."""

    def __init__(self, xs, image, click, notice_open, reference=None):
        self.xs, self.image, self.click, self.notice_open = xs, image, click, notice_open
        self.reference = reference

    def settled(self, step=None, unlike=None):
        """The client area after a step of play (and, with unlike, different
        from that picture).  With a reference, once it is that step's
        picture on X11 (the picture the wait ends with otherwise, for the
        comparison to show), looked at each time something is drawn.
        Without, the X11 reference itself: a picture nothing was drawn
        during, confirmed by one look after the screen has been quiet for
        QUIET seconds (X tells no end of a program's drawing)."""
        if self.reference is not None and step is not None:
            def as_on_x11():
                img = self.image()
                return img if img.rgb == self.reference[step].rgb else None
            try:
                return self.xs.wait_drawn(as_on_x11, what="the picture of %r as on X11" % step)
            except HarnessError:
                return self.image()

        def drawn():
            img = self.image()
            return None if unlike is not None and img.rgb == unlike.rgb else img
        while True:
            img = self.xs.wait_drawn(drawn, what="the window's picture to settle", still=True)
            self.xs.wait_quiet(QUIET)
            if self.image().rgb == img.rgb:
                return img


class NativeWayland(SessionTestCase):
    """The game on weston's Wayland socket, without Xwayland: keypad keys
    from XTEST through weston (NumLock turned on there with its key), and a
    notice closed with Return after a click on the game window.  Every
    step's picture is compared with the same step played on X11."""

    def setUp(self):
        self.xs.set_autorepeat(False)
        self.xs.set_numlock(False)

    def play(self, player):
        """Stage 1 by the keypad and on into stage 2; the picture after each step."""
        xs, shots = self.xs, {}
        start = shots["start"] = player.settled("start")
        xs.keypad(2)  # NumLock off: KP_Down, which moves the focus only
        shots["numlock off"] = player.settled("numlock off", unlike=start)
        xs.tap("Num_Lock")
        wait_until(xs.numlock_on, 30, 0.02, "NumLock on")
        xs.keypad(2)
        xs.keypad(2)
        shots["frame at 1"] = player.settled("frame at 1", unlike=shots["numlock off"])
        xs.keypad(4)  # clears stage 1
        wait_until(player.notice_open, 30, 0.03, "the notice")
        covered = player.settled(unlike=shots["frame at 1"])
        # The blocked game window, beside the notice; the keyboard may follow.
        player.click(*uncovered_spot(shots["frame at 1"], covered))
        time.sleep(CLICK_SETTLE)
        self.assertTrue(player.notice_open(), "a click on the game window closed the notice")
        xs.tap("Return")
        wait_until(lambda: not player.notice_open(), 30, 0.03, "the notice to close by Return")
        shots["stage 2"] = player.settled("stage 2", unlike=shots["frame at 1"])
        xs.keypad(5)
        shots["frame up"] = player.settled("frame up", unlike=shots["stage 2"])
        return shots

    def on_x11(self):
        game = self.xs.start([GAME])
        win = game.window(timeout=20)
        self.xs.wait_focus(win, timeout=10)
        self.xs.move_pointer(0, 0)
        def click(x, y):
            self.xs.click(win, x, y)
            self.xs.move_pointer(0, 0)  # as on Wayland, no hover looks

        player = Player(self.xs, win.screenshot, click,
                        lambda: bool(self.xs.find_windows(NOTICE)))
        shots = self.play(player)
        game.terminate()
        return shots

    def on_wayland(self, ws, reference):
        game = ws.start([GAME], env={"WAYLAND_DEBUG": "1"})
        outer = ws.wait_window(*OUTER, timeout=20)
        ws.pointer_away()
        self.assertEqual(loaded_platforms(game.pid), ["qwayland-generic"])
        left, top = outer.x + QT_FRAME[0], outer.y + QT_FRAME[1]

        def image():
            return ws.screenshot().crop(left, top, *CLIENT)

        def notice_open():
            # The client's own word: the notice's toplevel made and not yet gone.
            log = game.stderr_text()
            made = re.findall(r"-> xdg_toplevel@(\d+)\.set_title\(\"%s\"\)" % NOTICE, log)
            gone = re.findall(r"-> xdg_toplevel@(\d+)\.destroy\(\)", log)
            return len(made) > len(gone)

        def click(x, y):
            ws.click(left + x, top + y)
            ws.pointer_away()

        player = Player(self.xs, image, click, notice_open, reference)
        shots = self.play(player)
        return game, outer, shots

    def test_plays_as_on_x11(self):
        reference = self.on_x11()
        self.xs.set_numlock(False)
        with WestonSession(self.xs) as ws:
            try:
                game, outer, shots = self.on_wayland(ws, reference)
            except Exception:
                print("weston: %s" % ws.weston_log()[-3000:], file=sys.stderr)
                print("weston stderr: %s" % ws.app.stderr_text()[-3000:], file=sys.stderr)
                raise
            for step, img in shots.items():
                self.xs.save_artifact("wayland-%s" % step.replace(" ", "-"), img)
                self.xs.save_artifact("x11-%s" % step.replace(" ", "-"), reference[step])
            differing = {step: len(img.differences(reference[step])) for step, img in shots.items()}
            print("pixels unlike X11, by step: %r" % differing, file=sys.stderr)
            self.assertEqual(differing, {step: 0 for step in shots})

            # The notice is a dialog of the game window: its toplevel names
            # the game's as its parent (where it goes is the compositor's
            # choice; weston places it as any other window).
            log = game.stderr_text()
            toplevels = re.findall(r"get_toplevel\(new id xdg_toplevel@(\d+)\)", log)
            parents = re.findall(r"xdg_toplevel@(\d+)\.set_parent\(xdg_toplevel@(\d+)\)", log)
            self.assertGreaterEqual(len(toplevels), 2, "the game's and the notice's toplevels")
            self.assertEqual(parents, [(toplevels[1], toplevels[0])],
                             "the notice's parent, of the toplevels %r" % toplevels)

            game.terminate()


class XWaylandFirst(SessionTestCase):
    """Where Wayland has Xwayland beside it (GNOME, KDE, weston with
    --xwayland: WAYLAND_DISPLAY and DISPLAY both set, the session a Wayland
    one), the game goes through Xwayland unless a platform is chosen by hand."""

    def test_platform_order(self):
        cases = [
            ("as it starts", {}, ["qxcb"]),
            ("wayland chosen by hand", {"QT_QPA_PLATFORM": "wayland"}, ["qwayland-generic"]),
        ]
        with WestonSession(self.xs, width=1000, height=760, xwayland=True) as ws:
            for what, env, platforms in cases:
                with self.subTest(what):
                    game = ws.start([GAME], env=env)
                    try:
                        box = wait_until(lambda: ws.painted(least=300), 20, 0.05, "the game's window")
                        self.xs.save_artifact("xwayland-%s" % what.replace(" ", "-"), ws.screenshot())
                        self.assertEqual(loaded_platforms(game.pid), platforms)
                        self.assertGreaterEqual((box.width, box.height), CLIENT)
                    finally:
                        game.terminate()
                    wait_until(lambda: ws.painted(least=300) is None, 10, 0.05, "the window to go")


def main():
    global GAME
    programs, argv = take_programs(sys.argv, game="E2E_GAME")
    GAME = programs["game"]
    run_unittests(argv, "test_wayland")


if __name__ == "__main__":
    main()
