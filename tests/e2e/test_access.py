"""The game on the accessibility bus, as a screen reader meets it: under
Xvfb + openbox with a private D-Bus session, on which the AT-SPI bus
launcher and registry start on demand. Walks the game's tree (roles, names,
states) and follows what the focused control says after real X key events:
a move stopped at the edge, moves, turns and the turn that clears a stage.

Usage: test_access.py --game PATH/patamoko [unittest options]
(or set E2E_GAME).  Needs python3-pyatspi, dbus-daemon and at-spi2-core.
"""

import os
import select
import shutil
import signal
import subprocess
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, XSession, run_unittests, take_programs, wait_until  # noqa: E402

GAME = None

TITLE = "ぱたもこ\u3000サンプルバージョン"
NOTICE = "メッセージ"
URL = "https://www.patamoko.example/"
TIMEOUT = 10.0

# What a screen reader's own processes are called; none may outlive the test.
BUS_PROGRAMS = ("dbus-daemon", "at-spi-bus-launcher", "at-spi2-registryd", "dconf-service")

# The frame's children in order: role, name, states it must have, states it
# must not have. Every control and the three named pictures; no unnamed one.
PICTURE = ({"showing", "visible"}, {"focusable", "editable"})
LABEL = ({"showing", "read only"}, {"focusable", "editable"})
BUTTON = ({"showing", "focusable", "enabled"}, {"editable"})
TREE = [
    ("image", "盤面") + PICTURE,
    ("image", "目標の図形") + PICTURE,
    ("label", "1") + LABEL,
    ("label", "面") + LABEL,
    ("label", "0/1") + LABEL,
    ("label", "手") + LABEL,
    ("image", "枠") + PICTURE,
    ("push button", "枠を左へ（テンキー1）", BUTTON[0] | {"focused"}, BUTTON[1]),
    ("push button", "枠を右へ（テンキー3）") + BUTTON,
    ("push button", "枠を下へ（テンキー2）") + BUTTON,
    ("push button", "枠を上へ（テンキー5）") + BUTTON,
    ("push button", "右回し（テンキー6）") + BUTTON,
    ("push button", "左回し（テンキー4）") + BUTTON,
    ("text", "サポートのホームページ", {"showing", "focusable", "read only"}, {"editable"}),
    ("text", "ドキュメント", {"read only"}, {"showing", "editable"}),
    ("push button", "ドキュメントの表示切り替え") + BUTTON,
]

START = "第1面。0手目、規定は1手。枠は左上。"


class AccessibilityBus:
    """A private session bus for the programs of one X session. The AT-SPI
    bus launcher, the registry and dconf start on it when first asked for and
    end when it ends; they carry the session's marker like everything else."""

    def __init__(self, xs):
        self.xs = xs
        self.log_path = os.path.join(xs.tmpdir, "dbus.log")
        env = {k: v for k, v in xs.env.items() if k != "DBUS_SESSION_BUS_ADDRESS"}
        argv = ["dbus-daemon", "--session", "--nofork", "--print-address=1",
                "--address=unix:path=" + os.path.join(xs.tmpdir, "session-bus")]
        # The daemon dies with the test even if the test is killed outright.
        if shutil.which("setpriv"):
            argv = ["setpriv", "--pdeathsig", "TERM", "--"] + argv
        with open(self.log_path, "wb") as log:
            self.proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL,
                                         stdout=subprocess.PIPE, stderr=log, start_new_session=True)
        ready, _, _ = select.select([self.proc.stdout], [], [], TIMEOUT)
        self.address = self.proc.stdout.readline().decode().strip() if ready else ""
        if not self.address:
            self.close()
            raise HarnessError("dbus-daemon did not start: " + self.log())

    def log(self):
        with open(self.log_path, "rb") as f:
            return f.read()[-4000:].decode("utf-8", "replace")

    def programs(self):
        """The bus's programs still alive, as {pid: name}."""
        found = {}
        for pid in self.xs.leftover_processes():
            try:
                with open("/proc/%d/comm" % pid) as f:
                    name = f.read().strip()
            except OSError:
                continue
            if name.startswith(tuple(p[:15] for p in BUS_PROGRAMS)):
                found[pid] = name
        return found

    def close(self):
        """End the daemon and wait for what it started to go; returns the
        programs that had to be killed."""
        if self.proc.poll() is None:
            self.proc.terminate()
        self.proc.wait(TIMEOUT)
        self.proc.stdout.close()
        try:
            wait_until(lambda: not self.programs(), TIMEOUT, 0.02, "the bus's programs to end")
            return {}
        except HarnessError:
            left = self.programs()
            for pid in left:
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
            return left


def states(acc):
    import pyatspi
    return {pyatspi.stateToString(s) for s in acc.getState().getStates()}


def descendants(acc):
    for child in acc:
        yield child
        yield from descendants(child)


class Access(unittest.TestCase):
    """One X session, bus and game for the whole class: the checks follow
    one game from its start, in the order of their names."""

    @classmethod
    def setUpClass(cls):
        cls.xs = XSession()
        cls.xs.__enter__()
        cls.bus = None
        try:
            cls.xs.set_numlock(True)
            cls.xs.move_pointer(0, 0)
            cls.bus = AccessibilityBus(cls.xs)
            cls.connect_screen_reader()
            started = time.monotonic()
            cls.game = cls.xs.start([GAME], env={
                "DBUS_SESSION_BUS_ADDRESS": cls.bus.address,
                "NO_AT_BRIDGE": None, "QT_ACCESSIBILITY": None})
            cls.win = cls.game.window(timeout=20)
            cls.xs.wait_focus(cls.win, timeout=TIMEOUT)
            cls.app = cls.pump_until(cls.find_app, "the game on the accessibility bus")
            cls.frame = cls.app[0]
            cls.pump_until(lambda: cls.focused_event(START), "the first button's focus")
            print("game on the bus, first button focused: %.2fs" % (time.monotonic() - started),
                  file=sys.stderr)
        except BaseException:
            cls.tear_down()
            raise

    @classmethod
    def connect_screen_reader(cls):
        """Become the screen reader: listen before the game starts (a Qt
        program asks which events are wanted when it joins), and say that a
        screen reader runs, which is what turns Qt's bridge on."""
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = cls.bus.address
        os.environ["DISPLAY"] = cls.xs.display
        os.environ["XAUTHORITY"] = cls.xs.env["XAUTHORITY"]
        global pyatspi, GLib
        import pyatspi
        from gi.repository import Gio, GLib
        cls.events = []
        pyatspi.Registry.registerEventListener(
            cls.record, "object:property-change:accessible-description",
            "object:state-changed:focused", "window:activate")
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                          "Set", GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled",
                                                       GLib.Variant("b", True))),
                          None, Gio.DBusCallFlags.NONE, int(TIMEOUT * 1000), None)

    @classmethod
    def record(cls, event):
        """The event as a screen reader gets it: the text it carries (what
        Orca speaks for a description change), and what its object says."""
        try:
            src = event.source
            cls.events.append({"type": event.type, "detail1": event.detail1,
                               "value": event.any_data if isinstance(event.any_data, str) else None,
                               "role": src.getRoleName(), "name": src.name,
                               "description": src.description,
                               "focused": pyatspi.STATE_FOCUSED in src.getState().getStates()})
        except Exception as e:  # a defunct source: keep the fact
            cls.events.append({"type": event.type, "error": str(e)})

    @staticmethod
    def pump_until(predicate, what, timeout=TIMEOUT):
        ctx = GLib.MainContext.default()

        def pumped():
            while ctx.pending():
                ctx.iteration(False)
            return predicate()
        return wait_until(pumped, timeout, 0.01, what)

    @classmethod
    def find_app(cls):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == cls.game.pid and app.childCount:
                if app[0].name == TITLE:
                    return app
        return None

    @classmethod
    def focused_event(cls, said, start=0, types=("object:state-changed:focused",), name=None):
        """An event at index >= start of a focused picture button (or of the
        one of that name) saying `said`."""
        for e in cls.events[start:]:
            if e["type"] not in types or (e["type"].startswith("object:state") and not e.get("detail1")):
                continue
            if e["type"].startswith("object:property-change") and e.get("value") != said:
                continue  # the object may say it, but a screen reader speaks the event's text
            if e.get("role") == "push button" and e.get("description") == said \
                    and (e.get("name") == name if name else e.get("focused")):
                return e
        return None

    @classmethod
    def tear_down(cls):
        left = {}
        try:
            if getattr(cls, "game", None) is not None:
                cls.game.terminate()
            if cls.bus is not None:
                left = cls.bus.close()
        finally:
            cls.xs.close()
        return left

    @classmethod
    def tearDownClass(cls):
        left = cls.tear_down()
        if left:
            raise AssertionError("left running after the bus ended: %r" % left)

    # -- checks

    def test_1_tree(self):
        self.assertEqual(self.app.getRoleName(), "application")
        self.assertEqual(self.frame.getRoleName(), "frame")
        self.assertIn("active", states(self.frame))
        # The rules in words, which the window shows only in pictures.
        self.assertIn("テンキーの4と6で回し", self.frame.description)
        children = list(self.frame)
        got = [(c.getRoleName(), c.name) for c in children]
        self.assertEqual(got, [row[:2] for row in TREE])
        for child, (role, name, present, absent) in zip(children, TREE):
            with self.subTest(name):
                have = states(child)
                self.assertLessEqual(present, have)
                self.assertFalse(absent & have, sorted(absent & have))
        by_name = {c.name: c for c in children}
        self.assertEqual(by_name["面"].description, "")
        self.assertEqual(by_name["手"].description, "")
        self.assertEqual(by_name["1"].description, "第1面")
        self.assertEqual(by_name["0/1"].description, "0手目、規定は1手")
        self.assertEqual(by_name["枠"].description, "左上")
        self.assertTrue(by_name["盤面"].description.endswith("5段目 ●・・・・"))
        self.assertTrue(by_name["目標の図形"].description.endswith("5段目 ・・●・・"))
        for row in TREE[7:13]:
            self.assertEqual(by_name[row[1]].description, START)
        edit = by_name["サポートのホームページ"].queryText()
        self.assertEqual(edit.getText(0, -1), URL)
        # No picture without a name anywhere below the frame.
        unnamed = [(d.getRoleName(), d.getIndexInParent()) for d in descendants(self.frame)
                   if d.getRoleName() == "image" and not d.name]
        self.assertEqual(unnamed, [])

    def test_2_play(self):
        # Stage 1: the frame at the top left, the piece at cell 20, the goal at 22.
        steps = [
            ("a move stopped at the left edge", 1, "端です。枠は左上のまま。0手目、規定は1手。"),
            ("the same again", 1, "端です。枠は左上のまま。0手目、規定は1手。"),
            ("a move down", 2, "枠は左。0手目、規定は1手。"),
            ("a move down", 2, "枠は左下。0手目、規定は1手。"),
            ("a turn clockwise", 6, "1手目、規定は1手。枠は左下。"),
            ("a turn back", 4, "2手目、規定は1手。枠は左下。"),
        ]
        change = ("object:property-change:accessible-description",)
        for what, digit, said in steps:
            with self.subTest(what):
                mark = len(self.events)
                self.xs.keypad(digit)
                self.pump_until(lambda: self.focused_event(said, mark, change),
                                "the focused button to say %r after %s" % (said, what))

        # The turn that clears stage 1: told by the button, then the notice
        # takes the focus (so the button is no longer focused when a screen
        # reader looks), which a screen reader meets as an alert with its text.
        mark = len(self.events)
        self.xs.keypad(4)
        self.pump_until(lambda: self.focused_event("3手目、規定は1手。枠は左下。", mark, change,
                                                   name=TREE[7][1]),
                        "the clearing turn to be told")
        notice = self.pump_until(lambda: self.notice(), "the notice on the bus")
        self.assertIn("クリアー", [d.name for d in descendants(notice) if d.getRoleName() == "label"])
        self.xs.wait_focus(self.xs.wait_window(NOTICE, TIMEOUT), timeout=TIMEOUT)
        mark = len(self.events)
        self.xs.tap("Return")
        # The focus comes back to the button, which now tells the new stage.
        self.pump_until(lambda: self.focused_event("第2面。0手目、規定は1手。枠は左下。", mark),
                        "the button's focus back, telling stage 2")

    def notice(self):
        for w in self.app:
            if w.name == NOTICE and w.getRoleName() in ("alert", "dialog") \
                    and "showing" in states(w):
                return w
        return None


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "accessibility checks")

if __name__ == "__main__":
    main()
