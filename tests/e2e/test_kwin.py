"""The game under KWin (kwin_x11, without compositing) on the harness's
Xvfb: what KWin does with the focus around a notice.

Usage: test_kwin.py --game PATH/patamoko [FocusAfterNotice]
"""

import os
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402

GAME = None  # set by main()

NOTICE = "メッセージ"
# The lower left and lower right picture buttons, in client coordinates.
BOTLEFT = (357, 286, 70, 63)
BITBTN1 = (507, 286, 70, 63)
SPOT = (40, 40)  # the board's top-left cell, away from the notice


def inside(rect, x, y):
    return rect[0] <= x < rect[0] + rect[2] and rect[1] <= y < rect[1] + rect[3]


class FocusAfterNotice(SessionTestCase):
    """A click on the game window while a notice is open: KWin gives that
    window the X focus and counts it active, and after Return has closed
    the notice it activates nothing (the window is active already), so no
    focus event comes.  The game must take the focus back itself: the
    focused button shows its rectangle and Tab moves it where it is seen."""

    session_options = {"wm": False}

    @classmethod
    def set_up_session(cls):
        xs = cls.xs
        cls.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1",
             "--address=unix:path=" + os.path.join(xs.tmpdir, "bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=xs.env, start_new_session=True)
        address = cls.bus.stdout.readline().decode().strip()
        cls.kwin = xs.start(["kwin_x11"], env={"DBUS_SESSION_BUS_ADDRESS": address,
                                               "KWIN_COMPOSE": "N", "QT_QPA_PLATFORM": "xcb"})
        wait_until(lambda: xs.wm_name() == "KWin", 30, 0.05, "KWin to manage the screen")

    @classmethod
    def tearDownClass(cls):
        try:
            super().tearDownClass()
        finally:
            cls.bus.terminate()
            cls.bus.wait(5)
            cls.bus.stdout.close()

    def test_focus_rectangle_after_a_notice_kwin_keeps(self):
        xs = self.xs
        game = xs.start([GAME])
        win = game.window(timeout=20)
        xs.wait_focus(win, timeout=10)
        for digit in (2, 2, 4):  # frame to 1, then the turn that clears stage 1
            xs.keypad(digit)
        notice = xs.wait_window(NOTICE, 10)
        xs.wait_focus(notice, timeout=10)
        # What this test is about: KWin hands the X focus to the blocked
        # window. On a loaded machine it sometimes lets a first click pass
        # while it is still settling the notice; a player clicks again.
        for attempt in range(3):
            xs.click(win, *SPOT)
            xs.move_pointer(0, 0)
            try:
                xs.wait_focus(win, timeout=3, settle=0.3)
                break
            except HarnessError:
                if attempt == 2:
                    raise
        xs.tap("Return")
        xs.wait_no_window(NOTICE, 5)
        time.sleep(1.0)  # longer than any window manager takes to re-activate
        self.assertEqual(xs.focus_window(), win)
        before = win.screenshot()
        xs.tap("Tab")  # from BotLeft, which had the focus all along, to BitBtn1
        try:
            changed = wait_until(lambda: win.screenshot().differences(before), 3, 0.05, "Tab to show")
        except HarnessError:
            changed = []
        self.assertTrue(changed, "Tab changed nothing to be seen: no focus rectangle")
        self.assertTrue(any(inside(BOTLEFT, x, y) for x, y in changed), "no rectangle left BotLeft")
        self.assertTrue(any(inside(BITBTN1, x, y) for x, y in changed), "no rectangle came to BitBtn1")
        outside = [(x, y) for x, y in changed if not inside(BOTLEFT, x, y) and not inside(BITBTN1, x, y)]
        self.assertEqual(outside, [], "pixels changed outside the two buttons")
        game.terminate()


def main():
    global GAME
    programs, argv = take_programs(sys.argv, game="E2E_GAME")
    GAME = programs["game"]
    run_unittests(argv, "test_kwin")


if __name__ == "__main__":
    main()
