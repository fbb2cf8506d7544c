"""The game in the sessions a newcomer may have: no window system at all, no
D-Bus session bus, no runtime directory.

Usage: test_session.py --game PATH/patamoko [NoDisplay|NoSessionBus]
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import XSession, run_unittests, take_programs  # noqa: E402

GAME = None  # set by main()
HINT = "start it from a desktop session"


def files_under(root):
    found = []
    for top, dirs, files in os.walk(root):
        found += [os.path.relpath(os.path.join(top, n), root) for n in dirs + files]
    return sorted(found)


def unused_display():
    for n in range(500, 1000):
        if not os.path.exists("/tmp/.X11-unix/X%d" % n) and not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise RuntimeError("no free display number")


def allow_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))


class NoDisplay(unittest.TestCase):
    """Without a usable window system the game says what is missing in one
    line and exits with 1: no abort, no core file, nothing written."""

    def run_game(self, env):
        with tempfile.TemporaryDirectory(prefix="e2e-nodisplay-") as root:
            home, cwd = os.path.join(root, "home"), os.path.join(root, "cwd")
            os.mkdir(home, 0o700)
            os.mkdir(cwd)
            full = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                    "TMPDIR": root, "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}
            full.update(env)
            r = subprocess.run([GAME], env=full, cwd=cwd, stdin=subprocess.DEVNULL,
                               capture_output=True, timeout=30, preexec_fn=allow_core_files)
            return r, files_under(root)

    def test_one_line_and_exit_code_1(self):
        display = unused_display()
        cases = [
            ("DISPLAY not set", {},
             "cannot open a display (DISPLAY is not set); " + HINT),
            ("no X server at DISPLAY", {"DISPLAY": display},
             'cannot open the display "%s" (DISPLAY); %s' % (display, HINT)),
            ("Wayland without a compositor",
             {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "wayland-e2e-none"},
             'cannot start the window system "wayland" (QT_QPA_PLATFORM); ' + HINT),
        ]
        for what, env, line in cases:
            with self.subTest(what):
                r, left = self.run_game(env)
                self.assertEqual(r.returncode, 1, "exit status (a signal is negative); stderr %r" % r.stderr)
                self.assertEqual(r.stderr.decode(errors="replace"), "patamoko: %s\n" % line)
                self.assertEqual(r.stdout, b"")
                self.assertEqual(left, ["cwd", "home"], "a core file or anything else left behind")


class NoSessionBus(unittest.TestCase):
    """No bus address, no runtime directory, a fresh HOME, TMPDIR and working
    directory: the game starts as fast as with a bus, creates nothing,
    prints nothing and leaves no process behind."""

    ROUNDS = 3

    def start_bus(self):
        """A private session bus for the comparison, outside the session's
        marker so that it is not counted as left behind."""
        self.bus_dir = tempfile.mkdtemp(prefix="e2e-bus-")
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + os.path.join(self.bus_dir, "bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
            env={"PATH": os.environ.get("PATH", "/usr/bin:/bin")})
        self.addCleanup(shutil.rmtree, self.bus_dir, True)
        self.addCleanup(self.bus.stdout.close)
        self.addCleanup(self.bus.wait, 5)
        self.addCleanup(self.bus.terminate)
        return self.bus.stdout.readline().decode().strip()

    def fresh_dirs(self):
        root = tempfile.mkdtemp(prefix="e2e-nobus-")
        self.addCleanup(shutil.rmtree, root, True)
        dirs = {n: os.path.join(root, n) for n in ("home", "tmp", "cwd")}
        for path in dirs.values():
            os.mkdir(path, 0o700)
        return dirs

    def play_once(self, xs, bus_address):
        """Start the game, time exec to its mapped window, close it; return
        (seconds, what it created, its stderr)."""
        dirs = self.fresh_dirs()
        env = {"HOME": dirs["home"], "TMPDIR": dirs["tmp"],
               "DBUS_SESSION_BUS_ADDRESS": bus_address, "XDG_RUNTIME_DIR": None,
               "XDG_CONFIG_HOME": None, "XDG_DATA_HOME": None, "XDG_CACHE_HOME": None,
               "XDG_STATE_HOME": None, "QT_ACCESSIBILITY": None, "NO_AT_BRIDGE": None}
        started = time.monotonic()
        game = xs.start([GAME], env=env, cwd=dirs["cwd"])
        win = game.window(timeout=20)
        seconds = time.monotonic() - started
        xs.wait_focus(win, timeout=10)
        xs.alt_f4()
        self.assertEqual(game.wait_exit(10), 0)
        created = {n: files_under(p) for n, p in dirs.items() if files_under(p)}
        return seconds, created, game.stderr_text()

    def test_starts_as_fast_and_leaves_nothing(self):
        if not shutil.which("dbus-launch"):
            self.skipTest("dbus-launch (dbus-x11) is not installed: nothing could autolaunch")
        with XSession() as xs:
            address = self.start_bus()
            times = {"with a bus": [], "without": []}
            for _ in range(self.ROUNDS):
                for kind, bus in (("without", None), ("with a bus", address)):
                    seconds, created, stderr = self.play_once(xs, bus)
                    times[kind].append(seconds)
                    if kind == "without":
                        self.assertEqual(created, {}, "files created without a session bus")
                        self.assertEqual(stderr, "", "printed without a session bus")
                        # An autolaunched bus carries the session's marker.
                        self.assertEqual(self.leftovers(xs), [], "processes left behind")
            median = {k: statistics.median(v) for k, v in times.items()}
            print("exec to mapped window, median of %d: %s" % (self.ROUNDS, ", ".join(
                "%s %.0f ms" % (k, 1000 * v) for k, v in median.items())), file=sys.stderr)
            # A fixed time would fail on a slow machine; an autolaunch that
            # times out costs seconds.
            self.assertLess(median["without"], 2.0 * median["with a bus"],
                            "start-up without a bus against with one: %r" % times)

    @staticmethod
    def leftovers(xs):
        """Processes of the session other than its X server and window
        manager, with their command lines."""
        keep = {xs._xvfb.pid, xs._wm.pid if xs._wm else None}
        out = []
        for pid in xs.leftover_processes():
            if pid in keep:
                continue
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    out.append("%d %s" % (pid, f.read().replace(b"\0", b" ").decode(errors="replace")))
            except OSError:
                pass
        return out


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "e2e session checks")

if __name__ == "__main__":
    main()
