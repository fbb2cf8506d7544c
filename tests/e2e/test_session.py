"""The game in the sessions a newcomer may have: no window system at all, no
D-Bus session bus, no runtime directory.

Usage: test_session.py --game PATH/patamoko
       [NoDisplay|NoSessionBus|RuntimeDirectory|FailedStarts|FallBack|BusInRuntimeDir|
        LostRuntimeDir]
"""

import os
import re
import resource
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

from xharness import XSession, run_unittests, take_programs, wait_until  # noqa: E402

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
    line and exits with 1: no abort, no core file, nothing written. So it
    does where Qt's platform starts but finds no screen (linuxfb without a
    frame buffer), and where QT_QPA_PLATFORM names a platform that shows
    the player nothing or lets the network in, also as a fall-back; what
    the line quotes from the environment has its control characters
    escaped."""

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
        refused = ('QT_QPA_PLATFORM="%s" refused: the window system "%s" %s; '
                   "unset it, or set it to xcb or wayland")
        nothing, network = "shows the player no window", "lets anyone on the network watch and play"
        cases += [
            ("offscreen", {"QT_QPA_PLATFORM": "offscreen"}, refused % ("offscreen", "offscreen", nothing)),
            ("minimal", {"QT_QPA_PLATFORM": "minimal"}, refused % ("minimal", "minimal", nothing)),
            ("vnc", {"QT_QPA_PLATFORM": "vnc"}, refused % ("vnc", "vnc", network)),
            ("vnc on a port", {"QT_QPA_PLATFORM": "vnc:port=5999"}, refused % ("vnc:port=5999", "vnc", network)),
            ("offscreen after a dead display", {"QT_QPA_PLATFORM": "xcb;offscreen", "DISPLAY": display},
             refused % ("xcb;offscreen", "offscreen", nothing)),
            ("vnc after a dead display", {"QT_QPA_PLATFORM": "xcb;vnc", "DISPLAY": display},
             refused % ("xcb;vnc", "vnc", network)),
            ("a frame buffer that is none", {"QT_QPA_PLATFORM": "linuxfb:fb=/dev/null"},
             re.compile(r'cannot start the window system "linuxfb:fb=/dev/null" \(QT_QPA_PLATFORM\): [^\n]+')),
            ("control characters in DISPLAY", {"DISPLAY": "\x1b[31m:9\x07"},
             'cannot open the display "\\x1b[31m:9\\x07" (DISPLAY); ' + HINT),
            ("control characters in QT_QPA_PLATFORM", {"QT_QPA_PLATFORM": "wayland:\x1b]0;x\x07"},
             'cannot start the window system "wayland:\\x1b]0;x\\x07" (QT_QPA_PLATFORM); ' + HINT),
        ]
        if not os.path.exists("/dev/fb0"):
            cases.append(("no frame buffer", {"QT_QPA_PLATFORM": "linuxfb"},
                          re.compile(r'cannot start the window system "linuxfb" \(QT_QPA_PLATFORM\): [^\n]+')))
        for what, env, line in cases:
            with self.subTest(what):
                r, left = self.run_game(env)
                self.assertEqual(r.returncode, 1, "exit status (a signal is negative); stderr %r" % r.stderr)
                err = r.stderr.decode(errors="replace")
                if isinstance(line, str):
                    self.assertEqual(err, "patamoko: %s\n" % line)
                else:
                    self.assertRegex(err, r"\Apatamoko: %s\n\Z" % line.pattern)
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


class RuntimeDirectory(unittest.TestCase):
    """Where neither XDG_RUNTIME_DIR, /run/user/<uid> nor a private HOME
    gives a runtime directory, the game still creates nothing: not in a
    0755 HOME, not in TMPDIR, not at / when TMPDIR names no directory, and
    not in /tmp, also when TMPDIR cannot be written to; as root and as an
    ordinary user."""

    @staticmethod
    def listing(path):
        return sorted(os.listdir(path)) if os.path.isdir(path) else None

    def users(self):
        """(name, argv prefix, uid) of each user the game is run as; None
        as the prefix where that user cannot be had."""
        if os.geteuid() != 0:
            return [("user %d" % os.geteuid(), [], os.geteuid()), ("root", None, 0)]
        if not shutil.which("setpriv"):
            self.fail("setpriv (util-linux) is needed to run the game as another user")
        nobody = 65534
        return [("root", [], 0),
                ("nobody", ["setpriv", "--reuid=%d" % nobody, "--regid=%d" % nobody,
                            "--clear-groups", "--"], nobody)]

    def test_nothing_created(self):
        with XSession() as xs:
            for user, prefix, uid in self.users():
                if prefix is None:
                    with self.subTest(user=user):
                        self.skipTest("the test runs as user %d, not as root" % os.geteuid())
                    continue
                if os.path.isdir("/run/user/%d" % uid):
                    self.skipTest("/run/user/%d exists: the game would use it" % uid)
                for tmp_kind in ("a directory", "missing", "not writable"):
                    with self.subTest(user=user, tmpdir=tmp_kind):
                        self.run_case(xs, prefix, uid, tmp_kind == "missing",
                                      tmp_kind == "not writable")

    def run_case(self, xs, prefix, uid, tmp_missing, tmp_read_only=False):
        root = tempfile.mkdtemp(prefix="e2e-runtime-")
        self.addCleanup(shutil.rmtree, root, True)
        os.chmod(root, 0o755)
        home, tmp, cwd = (os.path.join(root, n) for n in ("home", "tmp", "cwd"))
        for path in (home, cwd) + (() if tmp_missing else (tmp,)):
            os.mkdir(path)
            os.chmod(path, 0o755 if path == home else 0o700)
            os.chown(path, uid, -1)
        if tmp_read_only:
            os.chmod(tmp, 0o555)
        # The session's cookie, readable by the user the game runs as.
        cookie = os.path.join(root, "Xauthority")
        shutil.copy(xs.env["XAUTHORITY"], cookie)
        os.chown(cookie, uid, -1)
        top_before, tmp_before = self.listing("/"), self.listing("/tmp")
        env = {"HOME": home, "TMPDIR": tmp, "XAUTHORITY": cookie, "XDG_RUNTIME_DIR": None,
               "XDG_CONFIG_HOME": None, "XDG_DATA_HOME": None, "XDG_CACHE_HOME": None,
               "XDG_STATE_HOME": None, "DBUS_SESSION_BUS_ADDRESS": None}
        game = xs.start(prefix + [GAME], env=env, cwd=cwd)
        win = game.window(timeout=20)
        xs.wait_focus(win, timeout=10)
        xs.alt_f4()
        self.assertEqual(game.wait_exit(10), 0)
        listings = {"HOME": files_under(home), "TMPDIR": self.listing(tmp),
                    "/": self.listing("/"), "/tmp": self.listing("/tmp")}
        print("after the game: HOME %r, TMPDIR %r, / %r, new in /tmp %r" % (
            listings["HOME"], listings["TMPDIR"], listings["/"],
            sorted(set(listings["/tmp"]) - set(tmp_before))), file=sys.stderr)
        self.assertEqual(listings["HOME"], [], "created in HOME")
        self.assertEqual(listings["TMPDIR"], None if tmp_missing else [], "created in TMPDIR")
        self.assertEqual(sorted(set(listings["/"]) - set(top_before)), [], "created at /")
        # The names the game's and Qt's runtime directories have; other
        # tests running meanwhile make their own temporary directories.
        made = sorted(n for n in set(listings["/tmp"]) - set(tmp_before)
                      if re.fullmatch(r"patamoko-\w{6}|runtime-.*", n))
        self.assertEqual(made, [], "created in /tmp")
        self.assertEqual(game.stderr_text(), "", "printed")


class FailedStarts(unittest.TestCase):
    """Where the game has to make a runtime directory for Qt's look (a 0755
    HOME, no XDG_RUNTIME_DIR) and the start then fails, the directory goes
    too: no display, a platform fatal after the application object, an X
    server that does not answer (the watch's 6 seconds) and a SIGTERM while
    the game waits for it."""

    def start(self, xs, env):
        root = tempfile.mkdtemp(prefix="e2e-failed-")
        self.addCleanup(shutil.rmtree, root, True)
        home, tmp = os.path.join(root, "home"), os.path.join(root, "tmp")
        os.mkdir(home, 0o755)
        os.mkdir(tmp, 0o700)
        full = {"HOME": home, "TMPDIR": tmp, "XDG_RUNTIME_DIR": None, "XDG_CONFIG_HOME": None,
                "XDG_DATA_HOME": None, "XDG_CACHE_HOME": None, "XDG_STATE_HOME": None,
                "DBUS_SESSION_BUS_ADDRESS": None}
        full.update(env)
        return xs.start([GAME], env=full, cwd=root), tmp

    @staticmethod
    def made_in_tmp():
        return {n for n in os.listdir("/tmp") if re.fullmatch(r"patamoko-\w{6}", n)}

    def test_nothing_left(self):
        with XSession(wm=False) as xs:
            tmp_before = self.made_in_tmp()
            stopped = {"QT_QPA_PLATFORM": "xcb"}
            cases = [("no display", {"DISPLAY": None}, False, 1),
                     ("a platform without a screen", {"QT_QPA_PLATFORM": "linuxfb:fb=/dev/null"}, False, 1),
                     ("an X server that does not answer", stopped, True, 1),
                     ("SIGTERM while waiting for the X server", stopped, True, -signal.SIGTERM)]
            for what, env, stop, exit_code in cases:
                with self.subTest(what):
                    if stop:
                        os.kill(xs._xvfb.pid, signal.SIGSTOP)
                    try:
                        game, tmp = self.start(xs, env)
                        if exit_code == -signal.SIGTERM:
                            wait_until(lambda: os.listdir(tmp), 10, 0.01, "the runtime directory made")
                            os.kill(game.pid, signal.SIGTERM)
                        code = game.wait_exit(20)
                    finally:
                        if stop:
                            os.kill(xs._xvfb.pid, signal.SIGCONT)
                    self.assertEqual(code, exit_code, game.stderr_text())
                    self.assertEqual(os.listdir(tmp), [], "left in TMPDIR")
                    self.assertEqual(self.made_in_tmp() - tmp_before, set(), "left in /tmp")


class FallBack(unittest.TestCase):
    """Where Qt first tries a platform that cannot start and then falls back
    to X11 (its own order in a Wayland session without a compositor at
    hand, or a list asked for), the game starts without a word: what the
    failed attempt said is no matter."""

    def test_says_nothing(self):
        cases = [("a Wayland session without a compositor",
                  {"XDG_SESSION_TYPE": "wayland", "QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": None}),
                 ("wayland, then xcb", {"QT_QPA_PLATFORM": "wayland;xcb", "WAYLAND_DISPLAY": "wayland-e2e-none"})]
        with XSession() as xs:
            for what, env in cases:
                with self.subTest(what):
                    game = xs.start([GAME], env=env)
                    win = game.window(timeout=20)
                    xs.wait_focus(win, timeout=10)
                    xs.alt_f4()
                    self.assertEqual(game.wait_exit(10), 0)
                    self.assertEqual(game.stderr_text(), "")


def bus_clients(address, prefix=()):
    """PIDs of the programs connected to the bus at address (dbus-send run
    through prefix, a command such as nsenter)."""
    def call(method, *args):
        r = subprocess.run(list(prefix) + ["dbus-send", "--bus=" + address, "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus." + method] + list(args),
                           capture_output=True, text=True, timeout=10)
        return r.stdout if r.returncode == 0 else ""
    pids = set()
    for line in call("ListNames").splitlines():
        if line.strip().startswith('string ":'):
            reply = call("GetConnectionUnixProcessID", "string:" + line.split('"')[1])
            if "uint32" in reply:
                pids.add(int(reply.split()[-1]))
    return pids


# The user's bus as a desktop session leaves it: a session without an
# address, only the socket where libdbus looks for the user's bus.
USER_SESSION = {"DBUS_SESSION_BUS_ADDRESS": None, "QT_ACCESSIBILITY": None, "NO_AT_BRIDGE": None}


class UserBusTest(unittest.TestCase):
    """Whether the game reaches the user's bus (what a screen reader speaks
    to it over): it connects to it while its window is up."""

    def setUp(self):
        for tool in ("dbus-daemon", "dbus-send"):
            if not shutil.which(tool):
                self.skipTest("%s is not installed" % tool)

    def assert_connects(self, xs, game, address, prefix=()):
        win = game.window(timeout=20)
        xs.wait_focus(win, timeout=10)
        wait_until(lambda: game.pid in bus_clients(address, prefix), 5, 0.1,
                   "the game (pid %d) on the bus %s; stderr %r" % (game.pid, address, game.stderr_text()))
        self.assertEqual(game.stderr_text(), "")
        xs.alt_f4()
        self.assertEqual(game.wait_exit(10), 0)


class BusInRuntimeDir(UserBusTest):
    """A bus socket in the runtime directory and no bus address (a display
    manager that sets none): the game uses that bus, it starts none."""

    def test_uses_the_bus_in_the_runtime_directory(self):
        with XSession() as xs:
            socket = os.path.join(xs.env["XDG_RUNTIME_DIR"], "bus")
            bus = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                 "--address=unix:path=" + socket],
                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
            self.addCleanup(bus.stdout.close)
            self.addCleanup(bus.wait, 5)
            self.addCleanup(bus.terminate)
            address = bus.stdout.readline().decode().strip()
            self.assertTrue(address, "the bus did not start")
            game = xs.start([GAME], env=USER_SESSION)
            self.assert_connects(xs, game, address)


class LostRuntimeDir(UserBusTest):
    """XDG_RUNTIME_DIR lost (su, sudo) while the login's /run/user/<uid>
    holds the user's bus: the game finds the directory and the bus there.
    /run/user is a tmpfs of a private mount namespace (unshare -m), where
    the bus and the game run; the check looks at the bus from inside it
    (nsenter)."""

    SETUP = ('mount --make-rprivate / && mount -t tmpfs -o mode=0755 tmpfs /run/user && '
             'mkdir -m 0700 "/run/user/$(id -u)" && '
             '{ dbus-daemon --session --nofork --nopidfile --address="unix:path=/run/user/$(id -u)/bus" '
             '2>/dev/null & } && '
             'for i in $(seq 100); do [ -S "/run/user/$(id -u)/bus" ] && break; sleep 0.05; done && '
             'exec "$@"')

    def test_finds_the_bus_in_run_user(self):
        if not (shutil.which("unshare") and shutil.which("nsenter")) or not os.path.isdir("/run/user"):
            self.skipTest("no unshare and nsenter, or no /run/user")
        # A user's own namespace, as root in it, where the tests do not run as root.
        user_ns = [] if os.geteuid() == 0 else ["--map-root-user"]
        if subprocess.run(["unshare", "-m"] + user_ns + ["true"], capture_output=True).returncode != 0:
            self.skipTest("no private mount namespace here (unshare -m)")
        with XSession() as xs:
            game = xs.start(["unshare", "-m"] + user_ns + ["sh", "-c", self.SETUP, "sh", GAME],
                            env=dict(USER_SESSION, XDG_RUNTIME_DIR=None))
            # -r: its root as well (the mount namespace alone would give the
            # namespace's own root, which in a chroot is not the tests').
            inside = ["nsenter", "-t", str(game.pid), "-m", "-r"] + (["-U", "--preserve-credentials"] if user_ns else [])
            uid = 0 if user_ns else os.geteuid()
            self.assert_connects(xs, game, "unix:path=/run/user/%d/bus" % uid, inside)


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "e2e session checks")

if __name__ == "__main__":
    main()
