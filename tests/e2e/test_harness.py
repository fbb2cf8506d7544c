"""Checks of the end-to-end harness against the keyprobe program, under a real
Xvfb + openbox session.

Usage: test_harness.py --probe PATH/e2e-keyprobe [unittest options]
(or set E2E_KEYPROBE).  Screenshots of failures go to $XHARNESS_ARTIFACTS.
"""

import contextlib
import glob
import io
import os
import re
import sys
import tempfile
import threading
import time
import unittest
from unittest import mock

import PIL.Image
import Xlib.display
from Xlib import X

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, SessionTestCase, XSession, run_unittests, take_programs, wait_until  # noqa: E402

PROBE = None  # set by main()
GAME_TITLE = "ぱたもこ\u3000サンプルバージョン"

KEYPAD_MOD = 0x20000000
CONTROL_MOD = 0x04000000
BACKGROUND = (0x20, 0x40, 0x60)
MAGENTA = (0xFF, 0x00, 0xFF)
GREEN = (0x00, 0xFF, 0x00)
BUTTON_CENTRE = (357 + 35, 286 + 31)

# Qt key codes the probe must report for keypad 1..6 with NumLock off.
NAV_KEYS = {1: 0x01000011,  # Key_End
            2: 0x01000015,  # Key_Down
            3: 0x01000017,  # Key_PageDown
            4: 0x01000012,  # Key_Left
            5: 0x0100000B,  # Key_Clear
            6: 0x01000014}  # Key_Right


def parse_key_line(line):
    """Fields of a probe press/release line, with numbers decoded."""
    kind, _, rest = line.partition(" ")
    fields = dict(item.split("=", 1) for item in rest.split(" "))
    text = re.sub(r"\\x([0-9a-f]{2})|\\u([0-9a-f]{4})|\\\\",
                  lambda m: chr(int(m.group(1) or m.group(2), 16)) if (m.group(1) or m.group(2)) else "\\",
                  fields["text"])
    return {"kind": kind, "key": int(fields["key"], 16), "text": text,
            "mods": int(fields["mods"], 16), "scan": int(fields["native_scan"]),
            "vkey": int(fields["native_vkey"], 16), "autorepeat": fields["autorepeat"] == "1",
            "native_mods": int(fields["native_mods"], 16)}


def key_events(app, start):
    return [parse_key_line(l) for l in app.lines[start:] if l.startswith(("press ", "release "))]


class ProbeSession(SessionTestCase):
    """One session and one probe shared by the checks that do not end it."""

    session_options = {"autorepeat_delay": 150, "autorepeat_interval": 40}

    @classmethod
    def set_up_session(cls):
        # NumLock is on before the probe starts, as for the game.
        cls.app = cls.xs.start([PROBE])
        cls.win = cls.app.window(timeout=15)
        cls.app.wait_line(r"^focus-in$", timeout=10)

    def setUp(self):
        super().setUp()
        self.xs.wait_focus(self.win)

    def tap_and_collect(self, key):
        """Press and release key; return the probe's key events for it."""
        start = self.app.mark()
        self.xs.tap(key)
        self.app.wait_line(r"^release ", start=start)
        return key_events(self.app, start)

    # -- finding and describing the window

    def test_window_found_by_title_and_pid(self):
        by_title = self.xs.wait_window("keyprobe")
        self.assertEqual(by_title, self.win)
        self.assertEqual(self.win.title, "keyprobe")
        self.assertEqual(self.win.pid, self.app.pid)
        self.assertIn("keyprobe", self.xs.titles())
        self.assertTrue(self.win.is_viewable())
        self.assertEqual(self.win.wm_state(), 1)
        self.assertEqual(self.xs.wm_name(), "Openbox")
        with self.assertRaises(HarnessError):
            self.xs.wait_window("no such window", timeout=0.2)

    def test_geometry_matches_what_qt_reports(self):
        g = self.win.geometry()
        self.assertEqual((g.width, g.height), (580, 409))
        left, right, top, bottom = self.win.frame_extents()
        frame = self.win.frame_rect()
        self.assertEqual(self.win.outer_origin(), (frame.x, frame.y))
        self.assertEqual((frame.width, frame.height), (580 + left + right, 409 + top + bottom))
        # move(193,132) before the first show puts the outer frame there.
        self.assertEqual(self.win.outer_origin(), (193, 132))
        self.assertGreater(top, 0, "openbox gives the window a title bar")
        expected = "geometry frame=%d,%d,%d,%d client=%d,%d,%d,%d" % (
            frame.x, frame.y, frame.width, frame.height, g.x, g.y, g.width, g.height)
        wait_until(lambda: [l for l in self.app.lines if l.startswith("geometry ")][-1] == expected,
                   5, what="Qt to report " + expected)

    def test_fixed_size_hints_and_no_maximise(self):
        hints = self.win.size_hints()
        self.assertEqual(hints.min_size, (580, 409))
        self.assertEqual(hints.max_size, (580, 409))
        self.assertIn("us_position", hints.flags)
        actions = self.win.allowed_actions()
        self.assertIn("close", actions)
        self.assertIn("minimize", actions)
        self.assertIn("move", actions)
        self.assertFalse(self.win.can_maximize(), actions)
        self.assertFalse(self.win.can_resize(), actions)
        # Qt still asks for a maximise function unless its flag hint is dropped.
        self.assertIn("maximize", self.win.motif_hints()["functions"])

    def test_icons(self):
        icons = {(ic.width, ic.height): ic for ic in self.win.icons()}
        self.assertEqual(sorted(icons), [(16, 16), (32, 32)])
        self.assertEqual(len(icons[(32, 32)].argb), 32 * 32)
        self.assertEqual(set(icons[(32, 32)].argb), {0xFFFF0000})
        self.assertEqual(set(icons[(16, 16)].argb), {0xFF0000FF})

    # -- keys

    def test_keycodes_are_keypad_keys_whatever_the_keysym_level(self):
        for digit, nav in (("1", "End"), ("5", "Begin"), ("6", "Right")):
            self.assertEqual(self.xs.keycode("KP_" + digit), self.xs.keycode("KP_" + nav))
        self.assertNotEqual(self.xs.keycode("KP_1"), self.xs.keycode("1"))

    def test_keypad_with_numlock_on(self):
        for digit in range(1, 7):
            with self.subTest(digit=digit):
                events = self.tap_and_collect(self.xs.keypad_keycode(digit))
                self.assertEqual([e["kind"] for e in events], ["press", "release"])
                for e in events:
                    self.assertEqual(e["key"], 0x30 + digit)
                    self.assertEqual(e["text"], str(digit))
                    self.assertEqual(e["mods"], KEYPAD_MOD)
                    self.assertEqual(e["scan"], self.xs.keypad_keycode(digit))
                    self.assertEqual(e["vkey"], 0xFFB0 + digit)  # XK_KP_<digit>
                    self.assertFalse(e["autorepeat"])
                self.assertTrue(self.xs.numlock_on(), "sending a keypad key must not flip NumLock")

    def test_keypad_with_numlock_off(self):
        self.xs.set_numlock(False)
        for digit in range(1, 7):
            with self.subTest(digit=digit):
                events = self.tap_and_collect(self.xs.keypad_keycode(digit))
                self.assertEqual([(e["kind"], e["key"], e["text"], e["mods"]) for e in events],
                                 [("press", NAV_KEYS[digit], "", KEYPAD_MOD),
                                  ("release", NAV_KEYS[digit], "", KEYPAD_MOD)])
                self.assertFalse(self.xs.numlock_on())

    def test_main_row_digits(self):
        for digit in range(1, 7):
            with self.subTest(digit=digit):
                events = self.tap_and_collect(str(digit))
                self.assertEqual([(e["kind"], e["key"], e["text"], e["mods"]) for e in events],
                                 [("press", 0x30 + digit, str(digit), 0),
                                  ("release", 0x30 + digit, str(digit), 0)])
                self.assertNotEqual(events[0]["scan"], self.xs.keypad_keycode(digit))

    def test_keypad_with_control_held(self):
        start = self.app.mark()
        self.xs.combo("Control_L", "KP_4")
        self.app.wait_line(r"^release key=0x1000021 ", start=start)  # Control released last
        digit = [e for e in key_events(self.app, start) if e["key"] == 0x34]
        self.assertEqual([(e["kind"], e["mods"]) for e in digit],
                         [("press", KEYPAD_MOD | CONTROL_MOD), ("release", KEYPAD_MOD | CONTROL_MOD)])

    def held_key_events(self, app, keycode, seconds):
        """Hold a key; return the probe's events for it (a tap of another key
        afterwards shows that all of them have arrived)."""
        start = app.mark()
        self.xs.hold(keycode, seconds)
        self.xs.tap("9")
        app.wait_line(r"^release key=0x39 ", start=start)
        return [e for e in key_events(app, start) if e["scan"] == keycode]

    def test_held_key_repeats_as_release_press_pairs(self):
        events = self.held_key_events(self.app, self.xs.keypad_keycode(2), 0.5)
        self.assertTrue(all(e["key"] == 0x32 for e in events), events)
        kinds = [e["kind"] for e in events]
        self.assertGreaterEqual(len(events), 6, "auto-repeat should have run: %r" % kinds)
        self.assertEqual(kinds, ["press", "release"] * (len(events) // 2))
        # The server sends a release and a press per repeat.  Qt flags such a
        # pair as auto-repeat only if the press is already queued behind the
        # release when it looks, which under CPU load it mostly is not: the
        # flags in between are not reliable.  The real first press and last
        # release are never flagged.
        self.assertFalse(events[0]["autorepeat"])
        self.assertFalse(events[-1]["autorepeat"])

    def test_detectable_autorepeat_sends_one_release(self):
        title = "keyprobe detectable"
        app = self.xs.start([PROBE, "--title", title, "--detectable-autorepeat"])
        try:
            app.wait_line(r"^detectable-autorepeat=1$")
            win = app.window()
            self.assertEqual(win.title, title)
            self.xs.wait_focus(win)
            app.wait_line(r"^focus-in$")
            events = self.held_key_events(app, self.xs.keypad_keycode(6), 0.5)
            kinds = [e["kind"] for e in events]
            self.assertGreaterEqual(len(events), 4, kinds)
            self.assertEqual(kinds, ["press"] * (len(events) - 1) + ["release"])
            self.assertTrue(all(e["key"] == 0x36 for e in events))
            self.xs.alt_f4()
            self.assertEqual(app.wait_exit(10), 0)
        finally:
            app.terminate()

    def test_tap_stays_one_press_when_the_harness_is_held_up(self):
        # Under load the harness can be held up between a tap's press and
        # its release for longer than the server's auto-repeat delay (150 ms
        # here); the tap must still be one press and one release.
        press = self.xs._key

        def slow(code, down):
            press(code, down)
            if down:
                time.sleep(0.3)  # standing in for the harness held up

        repeats = self.xs.x.get_keyboard_control().auto_repeats
        for keys in (["KP_5"], ["Control_L", "KP_4"]):
            with self.subTest(keys=keys):
                start = self.app.mark()
                with mock.patch.object(self.xs, "_key", slow):
                    if len(keys) == 1:
                        self.xs.tap(keys[0])
                    else:
                        self.xs.combo(*keys)
                self.app.wait_line(r"^release key=%s " % ("0x35" if len(keys) == 1 else "0x1000021"), start=start)
                kinds = [(e["kind"], e["scan"]) for e in key_events(self.app, start)]
                codes = [self.xs.keycode(k) for k in keys]
                self.assertEqual(kinds, [("press", c) for c in codes] + [("release", c) for c in reversed(codes)])
        # The keys' own auto-repeat is back as it was.
        self.assertEqual(self.xs.x.get_keyboard_control().auto_repeats, repeats)

    def test_held_key_without_autorepeat(self):
        self.xs.set_autorepeat(False)
        self.assertFalse(self.xs.autorepeat_on())
        start = self.app.mark()
        self.xs.tap(self.xs.keypad_keycode(3), hold=0.4)
        self.app.wait_line(r"^release ", start=start)
        events = key_events(self.app, start)
        self.assertEqual([(e["kind"], e["autorepeat"]) for e in events],
                         [("press", False), ("release", False)])

    def test_numlock_round_trip(self):
        self.xs.set_numlock(False)
        self.assertFalse(self.xs.numlock_on())
        first = self.tap_and_collect("1")[0]
        self.xs.set_numlock(True)
        self.assertTrue(self.xs.numlock_on())
        second = self.tap_and_collect("1")[0]
        # The probe sees the lock in the native modifiers (Mod2 on this server).
        self.assertEqual(first["native_mods"] & 0x10, 0)
        self.assertEqual(second["native_mods"] & 0x10, 0x10)

    # -- mouse

    def test_click_at_client_coordinates(self):
        start = self.app.mark()
        self.win.click(15, 17)
        self.app.wait_line(r"^mouse-release ", start=start)
        self.assertEqual([l for l in self.app.lines[start:] if l.startswith("mouse-")],
                         ["mouse-press x=15 y=17 button=1", "mouse-release x=15 y=17 button=1"])
        start = self.app.mark()
        self.win.click(*BUTTON_CENTRE)
        self.app.wait_line(r"^clicked$", start=start)
        self.assertFalse([l for l in self.app.lines[start:] if l.startswith("mouse-")],
                         "the button, not the window, takes a click on it")
        start = self.app.mark()
        self.xs.double_click(self.win, *BUTTON_CENTRE)
        wait_until(lambda: self.app.lines[start:].count("clicked") == 2, 5, what="two clicks")

    def test_pointer_move_outlasts_another_clients_grab(self):
        """A pointer move while another client holds a grab that confines
        the pointer to a window (weston's x11 backend does so from a press
        until it has handled the release) ends where it was sent once the
        grab is gone."""
        with mock.patch.dict(os.environ, {"XAUTHORITY": self.xs.env["XAUTHORITY"]}):
            other = Xlib.display.Display(self.xs.display)
        try:
            g = self.win.geometry()
            self.xs.move_pointer(g.x + 100, g.y + 100)
            grab = other.create_resource_object("window", self.win.id).grab_pointer(
                False, 0, X.GrabModeAsync, X.GrabModeAsync, self.win.id, X.NONE, X.CurrentTime)
            other.sync()
            self.assertEqual(grab, X.GrabSuccess)
            timer = threading.Timer(0.3, lambda: (other.ungrab_pointer(X.CurrentTime), other.sync()))
            timer.start()
            outside = (g.x - 20, g.y - 20)
            self.xs.move_pointer(*outside)
            timer.join()
            self.assertEqual(self.xs.pointer(), outside)
        finally:
            other.close()

    # -- screenshots

    def test_screenshot_pixels(self):
        img = self.win.wait_pixel(15, 15, MAGENTA)
        self.assertEqual((img.width, img.height), (580, 409))
        for x, y in ((10, 10), (29, 29), (29, 10)):
            self.assertEqual(img.pixel(x, y), MAGENTA, (x, y))
        for x, y in ((9, 10), (10, 9), (30, 30), (200, 100)):
            self.assertEqual(img.pixel(x, y), BACKGROUND, (x, y))
        self.assertEqual(img.pixel(550, 379), GREEN)
        self.assertEqual(img.pixel(569, 398), GREEN)
        self.assertEqual(img.pixel(549, 379), BACKGROUND)
        self.assertEqual(img.crop(10, 10, 20, 20).colours(), {MAGENTA})
        with self.assertRaises(IndexError):
            img.pixel(580, 0)
        # The whole screen, at the client's root position, shows the same,
        # and so does a part of it.
        screen = self.xs.screenshot()
        self.assertEqual((screen.width, screen.height), (1280, 1024))
        g = self.win.geometry()
        self.assertEqual(screen.crop(g.x, g.y, g.width, g.height).rgb, img.rgb)
        part = self.xs.screenshot(area=(g.x + 540, g.y + 370, 40, 39))
        self.assertEqual(part.rgb, img.crop(540, 370, 40, 39).rgb)
        self.assertEqual(self.win.screenshot(area=(29, 29, 2, 1)).rgb, bytes(MAGENTA + BACKGROUND))
        # Only the moved pixels differ, in reading order.
        moved = img.crop(0, 0, 40, 40)
        shifted = img.crop(1, 0, 40, 40)
        self.assertEqual(moved.differences(moved), [])
        self.assertEqual(moved.differences(shifted), [(x, y) for y in range(10, 30) for x in (9, 29)])

    # -- other windows and focus

    def test_message_box_appears_takes_focus_and_goes(self):
        start = self.app.mark()
        self.xs.tap("n")
        box = self.xs.wait_window("メッセージ")
        self.assertEqual(box.transient_for, self.win)
        self.assertEqual(self.xs.titles().count("メッセージ"), 1)
        self.xs.wait_focus(box)
        self.assertEqual(self.xs.focus_window(), box)
        self.xs.tap("Return")
        self.xs.wait_no_window("メッセージ")
        self.app.wait_line(r"^notice-closed$", start=start)
        self.xs.wait_focus(self.win)
        self.app.wait_line(r"^focus-in$", start=start)
        # The keypad reaches the button again.  The release of the Return
        # that closed the box also comes to the button, under load only
        # after this point: leave it out.
        events = self.tap_and_collect(self.xs.keypad_keycode(5))
        self.assertEqual([e["key"] for e in events if e["key"] != 0x01000004], [0x35, 0x35])


class SessionLifecycle(unittest.TestCase):
    """Starting, ending and cleaning up."""

    def assert_gone(self, pid):
        with self.assertRaises(ProcessLookupError, msg="process %d still exists" % pid):
            os.kill(pid, 0)

    @staticmethod
    def socket_identity(path):
        try:
            st = os.stat(path)
        except FileNotFoundError:
            return None
        return (st.st_ino, st.st_ctime_ns)

    def assert_socket_released(self, path, ours):
        # Tests run in parallel and -displayfd hands the lowest free number
        # to the next server at once: the path may be back, but as a new
        # socket, not ours.
        self.assertNotEqual(self.socket_identity(path), ours,
                            "%s was left behind by our server" % path)

    def test_alt_f4_ends_the_program_with_exit_code_0(self):
        with XSession() as xs:
            app = xs.start([PROBE, "--title", GAME_TITLE, "--no-maximize-button"])
            win = app.window(title=GAME_TITLE)
            self.assertEqual(win.title, GAME_TITLE)
            self.assertEqual(win.pid, app.pid)
            motif = win.motif_hints()
            self.assertNotIn("maximize", motif["functions"])
            self.assertNotIn("maximize", motif["decorations"])
            self.assertLessEqual({"minimize", "close", "move"}, motif["functions"])
            xs.wait_focus(win)
            xs.alt_f4()
            self.assertEqual(app.wait_exit(10), 0)
            xs.wait_no_window(GAME_TITLE)
            server_pids = [xs._xvfb.pid, xs._wm.pid]
            self.assertEqual(sorted(xs.leftover_processes()), sorted(server_pids))
            tmpdir, socket_path = xs.tmpdir, "/tmp/.X11-unix/X" + xs.display[1:]
            our_socket = self.socket_identity(socket_path)
            self.assertIsNotNone(our_socket)
            home = xs.env["HOME"]
            self.assertTrue(home.startswith(tmpdir))
        for pid in server_pids + [app.pid]:
            self.assert_gone(pid)
        self.assertFalse(os.path.exists(tmpdir))
        self.assert_socket_released(socket_path, our_socket)
        self.assertEqual(xs.leftover_processes(), [])

    def test_teardown_after_a_failure(self):
        holder = {}
        with self.assertRaises(KeyError):
            with XSession() as xs:
                holder["xs"] = xs
                holder["app"] = xs.start([PROBE])
                holder["app"].window()
                raise KeyError("failure inside the session")
        self.assertIsNotNone(holder["app"].proc.poll())
        self.assertEqual(holder["xs"].leftover_processes(), [])
        self.assert_gone(holder["app"].pid)

    def test_detached_grandchild_is_ended_too(self):
        with XSession(wm=False) as xs:
            app = xs.start(["/bin/sh", "-c", "setsid sleep 60 >/dev/null 2>&1 & echo $!"])
            _, m = app.wait_line(r"^(\d+)$")
            pid = int(m.group(1))
            self.assertEqual(app.wait_exit(5), 0)
            # Probing once could catch it between fork and exec.
            wait_until(lambda: pid in xs.leftover_processes(), 5, 0.02, "the grandchild among the session's processes")
        self.assertEqual(xs.leftover_processes(), [])

    def test_first_key_changes_no_keymap(self):
        # A MappingNotify makes openbox drop and grab its key bindings again,
        # with a moment in between where Alt+F4 goes to the program instead.
        with XSession(wm=False) as xs:
            xs.x.sync()
            while xs.x.pending_events():
                xs.x.next_event()
            xs.tap("Shift_L")
            xs.keypad(5)
            xs.x.sync()
            events = [xs.x.next_event() for _ in range(xs.x.pending_events())]
            self.assertEqual([e for e in events if e.type == X.MappingNotify], [])

    def test_window_wait_fails_when_program_exits(self):
        with XSession(wm=False) as xs:
            app = xs.start(["/bin/sh", "-c", "exit 3"])
            with self.assertRaises(HarnessError):
                app.window(timeout=5)
            self.assertEqual(app.wait_exit(5), 3)


class FailureRecord(unittest.TestCase):
    """What a failing check of a SessionTestCase leaves behind."""

    def test_record_is_made_before_tear_down(self):
        class Failing(SessionTestCase):
            @classmethod
            def set_up_session(cls):
                cls.app = cls.xs.start([PROBE])
                cls.app.window(timeout=15)

            def test_check(self):
                with self.subTest("inner"):
                    self.fail("on purpose")

        result, stderr = unittest.TestResult(), io.StringIO()
        with tempfile.TemporaryDirectory() as folder:
            with mock.patch.dict(os.environ, {"XHARNESS_ARTIFACTS": folder}), contextlib.redirect_stderr(stderr):
                unittest.defaultTestLoader.loadTestsFromTestCase(Failing).run(result)
            shots = {}
            for path in glob.glob(os.path.join(folder, "*.png")):
                with PIL.Image.open(path) as img:
                    shots[os.path.basename(path).split(".Failing.")[-1]] = (img.format, img.size)
        self.assertEqual((len(result.failures), result.errors), (1, []), result.failures)
        # The screen and the probe's window by itself.
        self.assertEqual(shots, {"test_check-inner.png": ("PNG", (1280, 1024)),
                                 "test_check-inner-window0.png": ("PNG", (580, 409))})
        text = stderr.getvalue()
        self.assertIn("--- at the failure of ", text)
        # Taken while the probe still ran: its threads, not its end.
        self.assertRegex(text, r"e2e-keyprobe threads: e2e-keyprobe [RS] ")
        self.assertIn("e2e-keyprobe stderr: ", text)
        self.assertIn("openbox log: ", text)


def main():
    global PROBE
    paths, args = take_programs(sys.argv, probe="E2E_KEYPROBE")
    PROBE = paths["probe"]
    run_unittests(args, "e2e harness checks")

if __name__ == "__main__":
    main()
