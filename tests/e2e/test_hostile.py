"""The game where the environment works against it: scale settings that are
no scale, screens too small or with too few colours, too few file
descriptors or too little address space, an X server that does not answer.
Each ends with a working window or with one line and exit code 1, within
seconds, and memory stays bounded.

Usage: test_hostile.py --game PATH/patamoko [Scales|Screens|Limits]
"""

import os
import re
import shutil
import signal
import sys
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import HarnessError, XSession, run_unittests, take_programs, wait_until  # noqa: E402

GAME = None  # set by main()
NOTICE = "メッセージ"
CLIENT = (580, 409)


def peak_rss_mb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    raise HarnessError("no VmHWM for %d" % pid)


def start_and_close(test, xs, argv, env=None):
    """Start, wait for the window, note its client size and the peak RSS,
    close it with Alt+F4; return (size, peak MB, exit code, stderr)."""
    game = xs.start(argv, env=env)
    win = game.window(timeout=20)
    xs.wait_focus(win, timeout=10)
    g = win.geometry()
    peak = peak_rss_mb(game.pid)
    xs.alt_f4()
    code = game.wait_exit(10)
    return (g.width, g.height), peak, code, game.stderr_text()


def sanitized():
    """Whether the game is built with AddressSanitizer, whose shadow memory
    takes terabytes of address space: no ulimit -v can be tried on it."""
    with open(GAME, "rb") as f:
        return b"__asan_init" in f.read()


def refused(xs, argv, env=None, timeout=15):
    """Start a game expected to end by itself; return (exit code, stderr, seconds)."""
    started = time.monotonic()
    game = xs.start(argv, env=env)
    try:
        code = game.wait_exit(timeout)
    except HarnessError:
        game.terminate()
        raise AssertionError("still running after %ds; stderr %r" % (timeout, game.stderr_text()[-400:]))
    return code, game.stderr_text(), time.monotonic() - started


class Scales(unittest.TestCase):
    """A scale that is no scale for this screen (1280x1024) is ignored with
    one line naming it, and the game starts at 1x; QT_FONT_DPI never
    enlarges the window; memory stays near what 1x takes."""

    NOT_A_SCALE = "patamoko: %s ignored: not a scale from 1 to what fits the screen; using 1x"
    TOO_LARGE = ("patamoko: %s ignored: at %sx the window does not fit the screen's "
                 "1280x1024 pixels; using 1x")

    def test_scales(self):
        cases = [("QT_SCALE_FACTOR", v, self.NOT_A_SCALE % 'QT_SCALE_FACTOR="%s"' % v, 1)
                 for v in ("0", "nan", "-1", "1e308", "1000", "inf", "abc")]
        cases += [("QT_SCALE_FACTOR", v, self.TOO_LARGE % ('QT_SCALE_FACTOR="%s"' % v, v), 1)
                  for v in ("10", "40")]
        cases += [("QT_SCREEN_SCALE_FACTORS", "nan",
                   self.NOT_A_SCALE % 'QT_SCREEN_SCALE_FACTORS="nan"', 1),
                  ("QT_SCREEN_SCALE_FACTORS", "0.5;2",
                   self.NOT_A_SCALE % 'QT_SCREEN_SCALE_FACTORS="0.5;2"', 1),
                  ("QT_FONT_DPI", "1000", "", 1),
                  ("QT_SCALE_FACTOR", "1.4", "", 1),
                  ("QT_SCALE_FACTOR", "1.5", "", 2),  # halves up
                  ("QT_SCALE_FACTOR", "2", "", 2)]
        with XSession(width=1280, height=1024) as xs:
            size, base, code, err = start_and_close(self, xs, [GAME])
            self.assertEqual((size, code, err), (CLIENT, 0, ""))
            peaks = {}
            for var, value, line, ratio in cases:
                with self.subTest(var=var, value=value):
                    size, peak, code, err = start_and_close(self, xs, [GAME], env={var: value})
                    peaks["%s=%s" % (var, value)] = round(peak)
                    self.assertEqual(err, line)
                    self.assertEqual(code, 0)
                    self.assertEqual(size, (CLIENT[0] * ratio, CLIENT[1] * ratio))
                    # The doubled window's backing store is 4 MB more.
                    self.assertLess(peak, base + 30, "peak RSS in MB against %.0f at 1x" % base)
            print("peak RSS MB: 1x %.0f, %s" % (base, peaks), file=sys.stderr)


class Screens(unittest.TestCase):
    """A 192 dpi desktop on a 1024x768 screen gets the window at 1x, as the
    doubled one would run off the screen; a 2x request gets 2x exactly
    where the doubled window fits with room for the frame (16x48) and 1x
    with one line a pixel short of it; a screen smaller than the window
    gets it in its top-left corner, one that lacks room only at the
    window's place the nearest place inside; an 8-bit display gets one line
    and exit code 1; a 16-bit one the window, without a word."""

    def test_192_dpi_on_1024x768(self):
        with XSession(width=1024, height=768) as xs:
            path = os.path.join(xs.tmpdir, "Xresources")
            with open(path, "w") as f:
                f.write("Xft.dpi: 192\n")
            xs.run_tool(["xrdb", "-merge", path])
            size, _, code, err = start_and_close(self, xs, [GAME])
            self.assertEqual((size, code, err), (CLIENT, 0, ""))

    DOES_NOT_FIT = ('patamoko: QT_SCALE_FACTOR="2" ignored: at 2x the window does not fit the '
                    "screen's %dx%d pixels; using 1x")

    def test_size_and_place_by_screen(self):
        # (screen, QT_SCALE_FACTOR, ratio, outer top-left corner, line)
        cases = [((1176, 866), "2", 2, (0, 0), ""),
                 ((1175, 866), "2", 1, (193, 132), self.DOES_NOT_FIT % (1175, 866)),
                 ((1176, 865), "2", 1, (193, 132), self.DOES_NOT_FIT % (1176, 865)),
                 ((1170, 850), "2", 1, (193, 132), self.DOES_NOT_FIT % (1170, 850)),
                 ((320, 240), None, 1, (0, 0), ""),
                 ((700, 600), None, 1, (104, 132), ""),
                 ((800, 500), None, 1, (193, 43), "")]
        for screen, factor, ratio, corner, line in cases:
            with self.subTest(screen=screen, scale=factor), XSession(width=screen[0], height=screen[1]) as xs:
                game = xs.start([GAME], env={"QT_SCALE_FACTOR": factor})
                win = game.window(timeout=20)
                xs.wait_focus(win, timeout=10)
                g = win.geometry()
                self.assertEqual((g.width, g.height), (CLIENT[0] * ratio, CLIENT[1] * ratio))
                self.assertEqual(win.outer_origin(), corner)
                xs.alt_f4()
                self.assertEqual(game.wait_exit(10), 0)
                self.assertEqual(game.stderr_text(), line)

    def test_8_bit_display(self):
        with XSession(width=1024, height=768, depth=8) as xs:
            code, err, seconds = refused(xs, [GAME])
            self.assertEqual(code, 1)
            self.assertEqual(err, "patamoko: the display has 256 colours (8 bits a pixel); the game "
                                  "needs at least 15 bits: start the X server with a depth of 16 or 24")

    def test_16_bit_display(self):
        with XSession(width=1024, height=768, depth=16) as xs:
            size, _, code, err = start_and_close(self, xs, [GAME])
            self.assertEqual((size, code, err), (CLIENT, 0, ""))


class Limits(unittest.TestCase):
    """Too few file descriptors or too little address space: one line naming
    the limit and exit code 1 at once; at the smallest limits the README
    states, the game starts and clears stage 1. An X server that does not
    answer ends the start within seconds, with one line."""

    FILES = re.compile(r"patamoko: cannot start with \d+ more open files \(ulimit -n %d\); "
                       r"it needs 10 more$")
    MEMORY = ("patamoko: cannot start in %d MB of address space (ulimit -v %d); "
              "it needs 256 MB")

    def setUp(self):
        if not shutil.which("prlimit"):
            self.fail("prlimit (util-linux) is not installed")

    def test_too_little(self):
        with XSession() as xs:
            for n in (4, 8, 12):
                with self.subTest(nofile=n):
                    code, err, seconds = refused(xs, ["prlimit", "--nofile=%d" % n, GAME])
                    self.assertEqual(code, 1, err)
                    self.assertRegex(err, self.FILES.pattern % n)
            for mb in (100, 175, 255):
                with self.subTest(address_space_mb=mb):
                    if sanitized():
                        self.skipTest("built with AddressSanitizer: no address space limit possible")
                    code, err, seconds = refused(xs, ["prlimit", "--as=%d" % (mb << 20), GAME])
                    self.assertEqual(code, 1, err)
                    self.assertEqual(err, self.MEMORY % (mb, mb << 10))

    def test_smallest_limits_play(self):
        with XSession() as xs:
            xs.set_numlock(True)
            for limit in ("--nofile=13", "--as=%d" % (256 << 20)):
                with self.subTest(limit=limit):
                    if limit.startswith("--as") and sanitized():
                        self.skipTest("built with AddressSanitizer: no address space limit possible")
                    game = xs.start(["prlimit", limit, GAME])
                    win = game.window(timeout=20)
                    xs.wait_focus(win, timeout=10)
                    for digit in (2, 2, 4):  # stage 1
                        xs.keypad(digit)
                    notice = wait_until(lambda: (xs.find_windows(NOTICE) or [None])[0], 10, 0.05,
                                        "the clear notice")
                    xs.wait_focus(notice, timeout=10)
                    xs.tap("Return")
                    wait_until(lambda: not notice.is_viewable(), 10, 0.05, "the notice to close")
                    xs.wait_focus(win, timeout=10)
                    xs.alt_f4()
                    self.assertEqual(game.wait_exit(10), 0)
                    self.assertEqual(game.stderr_text(), "")

    def test_x_server_that_does_not_answer(self):
        with XSession(wm=False) as xs:
            os.kill(xs._xvfb.pid, signal.SIGSTOP)
            try:
                code, err, seconds = refused(xs, [GAME], timeout=20)
            finally:
                os.kill(xs._xvfb.pid, signal.SIGCONT)
            self.assertEqual(code, 1, err)
            self.assertEqual(err, "patamoko: the window did not come up within 6 seconds")
            self.assertLess(seconds, 10)


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "e2e hostile environment checks")

if __name__ == "__main__":
    main()
