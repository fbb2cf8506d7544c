"""A screen reader that starts while the game is played: the game makes no
spoken text before, finds at once every text that a screen reader that had
listened from the start would find, is not told of them as changes, and
from then on tells each change. Under Xvfb + openbox with a private D-Bus
session (test_access.py has the bus), on which the AT-SPI bus launcher
starts only when the screen reader asks for it.

Qt 6.4 takes up accessibility in a running program only when the AT-SPI
bus appears (newer Qt also when the bus says that a screen reader started,
which 6.4 reads once): the game is told to take any bus as a reader's
(QT_LINUX_ACCESSIBILITY_ALWAYS_ON), so that it starts listening when the
screen reader's bus starts.

Usage: test_access_late.py --game PATH/patamoko [unittest options]
(or set E2E_GAME).  Needs python3-pyatspi, dbus-daemon and at-spi2-core.
"""

import os
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import XSession, run_unittests, take_programs, wait_until  # noqa: E402
from test_access import TIMEOUT, TREE, AccessibilityBus  # noqa: E402

GAME = None
DESCRIPTION = "object:property-change:accessible-description"
ROWS = "1段目 ・・・・・、2段目 ・・・・・、3段目 ●・・・・、4段目 ・・・・・、5段目 ・・・・・"


class LateScreenReader(unittest.TestCase):

    def setUp(self):
        self.xs = XSession()
        self.xs.__enter__()
        self.bus = None
        self.addCleanup(self.tear_down)
        self.xs.set_numlock(True)
        self.bus = AccessibilityBus(self.xs)
        self.game = self.xs.start([GAME], env={"DBUS_SESSION_BUS_ADDRESS": self.bus.address,
                                               "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                               "NO_AT_BRIDGE": None, "QT_ACCESSIBILITY": None})
        self.win = self.game.window(timeout=20)
        self.xs.wait_focus(self.win, timeout=TIMEOUT)

    def tear_down(self):
        try:
            self.game.terminate()
            left = self.bus.close() if self.bus else {}
        finally:
            self.xs.close()
        self.assertEqual(left, {}, "left running after the bus ended")

    def start_screen_reader(self):
        """Listen, then say that a screen reader runs: the bus's launcher
        starts, and the game, which watches for it, joins."""
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus.address
        os.environ["DISPLAY"] = self.xs.display
        os.environ["XAUTHORITY"] = self.xs.env["XAUTHORITY"]
        import pyatspi
        from gi.repository import Gio, GLib
        self.pyatspi, self.ctx = pyatspi, GLib.MainContext.default()
        self.events = []
        pyatspi.Registry.registerEventListener(self.events.append, DESCRIPTION)
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                                       GLib.Variant("b", True))),
                          None, Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)

    def pump_until(self, predicate, what):
        def pumped():
            while self.ctx.pending():
                self.ctx.iteration(False)
            return predicate()
        return wait_until(pumped, TIMEOUT, 0.01, what)

    def frame(self):
        for app in self.pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == self.game.pid and app.childCount:
                return app[0]
        return None

    def test_joins_mid_game(self):
        for digit in (2, 2, 6):  # down twice, then a turn: the piece from cell 20 up to 10
            self.xs.keypad(digit)
        time.sleep(0.3)  # the keys taken (nothing on the screen tells it a reader)
        self.start_screen_reader()
        frame = self.pump_until(self.frame, "the game on the accessibility bus")
        by_name = {c.name: c for c in frame}
        said = "1手目、規定は1手。枠は左下。"
        for row in TREE[7:13]:
            self.assertEqual(by_name[row[1]].description, said, row[1])
        self.assertEqual(by_name["1"].description, "第1面")
        self.assertEqual(by_name["1/1"].description, "1手目、規定は1手")
        self.assertEqual(by_name["枠"].description, "左下")
        self.assertEqual(by_name["盤面"].description, ROWS)
        self.assertTrue(by_name["目標の図形"].description.endswith("5段目 ・・●・・"))
        # Found, not told as changes.
        self.pump_until(lambda: True, "the bus's queue")
        self.assertEqual([e.source.name for e in self.events], [])
        # From now on each change is told, to the focused button too.
        self.xs.keypad(4)
        self.pump_until(lambda: any(e.any_data == "2手目、規定は1手。枠は左下。" and e.source.name == TREE[7][1]
                                    for e in self.events), "the next turn to be told")


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "a screen reader joining mid-game")


if __name__ == "__main__":
    main()
