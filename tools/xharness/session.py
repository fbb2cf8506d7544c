"""The X session: Xvfb and openbox on a free display, with a private HOME
and XDG folders; its windows and screenshots."""

import contextlib
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time
import uuid

import PIL.Image
import Xlib.display
import Xlib.error
from Xlib import X
from Xlib.ext import damage

from .errors import HarnessError, Started, XError, wait_until
from .image import Image
from .keyboard import Input
from .programs import App, _kill_group
from .window import Window, _wid

# openbox's configuration for every session: click to focus, Alt+F4 closes,
# no animation, no margins.
OPENBOX_RC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox-rc.xml")

# Variables of the caller's desktop that would change how Qt behaves.
_DROPPED_ENV = re.compile(r"^(QT_|QML|WAYLAND_|XDG_|DBUS_|GTK_|GDK_|KDE_|GNOME_|DESKTOP_SESSION$|"
                          r"SESSION_MANAGER$|XAUTHORITY$|DISPLAY$|XMODIFIERS$|LANGUAGE$|LC_)")



# How long wait_drawn waits for a report of drawing before it looks again.
LOOK_AGAIN = 0.25


class XSession(Input, Started):
    """Xvfb (+ openbox) on a free display, with a private HOME and XDG dirs.

    Use as a context manager; everything started is ended on exit.
    """

    def __init__(self, width=1280, height=1024, depth=24, wm=True,
                 autorepeat_delay=None, autorepeat_interval=None,
                 start_timeout=15.0, locale="C.UTF-8"):
        self.width, self.height, self.depth = width, height, depth
        self.wm = wm
        self.autorepeat_delay = autorepeat_delay
        self.autorepeat_interval = autorepeat_interval
        self.start_timeout = start_timeout
        self.locale = locale
        self.token = uuid.uuid4().hex
        self.tmpdir = None
        self.display = None
        self.x = None
        self.root = None
        self.env = None
        self.apps = []
        self._xvfb = None
        self._wm = None
        self._pdeathsig = shutil.which("setpriv")
        self._damage = None

    # -- lifecycle

    def _guard(self, argv, signame="KILL"):
        # The child dies with the harness even if the harness is killed outright.
        if self._pdeathsig:
            return [self._pdeathsig, "--pdeathsig", signame, "--"] + list(argv)
        return list(argv)

    def _start(self):
        for tool in ("Xvfb",) + (("openbox",) if self.wm else ()):
            if not shutil.which(tool):
                raise HarnessError("%s is not installed" % tool)
        self.tmpdir = tempfile.mkdtemp(prefix="xharness-")
        home = os.path.join(self.tmpdir, "home")
        dirs = {"XDG_CONFIG_HOME": ".config", "XDG_DATA_HOME": ".local/share",
                "XDG_CACHE_HOME": ".cache", "XDG_STATE_HOME": ".local/state"}
        for sub in dirs.values():
            os.makedirs(os.path.join(home, sub))
        runtime = os.path.join(self.tmpdir, "runtime")
        os.mkdir(runtime, 0o700)

        authfile = os.path.join(self.tmpdir, "Xauthority")
        self._write_cookie(authfile, os.urandom(16))

        env = {k: v for k, v in os.environ.items() if not _DROPPED_ENV.match(k)}
        env.update({
            "HOME": home, "XDG_RUNTIME_DIR": runtime, "XAUTHORITY": authfile,
            "QT_QPA_PLATFORM": "xcb", "XDG_SESSION_TYPE": "x11",
            "LANG": self.locale, "LC_ALL": self.locale,
            # No session bus: nothing may start or reach one.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(runtime, "no-bus"),
            "NO_AT_BRIDGE": "1", "QT_ACCESSIBILITY": "0",
            "XHARNESS_SESSION": self.token,
        })
        env.update({k: os.path.join(home, v) for k, v in dirs.items()})

        rfd, wfd = os.pipe()
        cmd = ["Xvfb", "-displayfd", str(wfd), "-screen", "0",
               "%dx%dx%d" % (self.width, self.height, self.depth),
               "-nolisten", "tcp", "-auth", authfile, "-noreset", "-dpi", "96"]
        if self.autorepeat_delay is not None:
            cmd += ["-ardelay", str(int(self.autorepeat_delay))]
        if self.autorepeat_interval is not None:
            cmd += ["-arinterval", str(int(self.autorepeat_interval))]
        xvfb_log = open(os.path.join(self.tmpdir, "xvfb.log"), "wb")
        try:
            # TERM lets Xvfb remove its socket and lock file.
            self._xvfb = subprocess.Popen(self._guard(cmd, "TERM"), env=env, stdin=subprocess.DEVNULL,
                                          stdout=xvfb_log, stderr=subprocess.STDOUT,
                                          pass_fds=(wfd,), start_new_session=True)
        finally:
            os.close(wfd)
            xvfb_log.close()
        try:
            number = self._read_display_number(rfd)
        finally:
            os.close(rfd)
        self.display = ":%d" % number
        env["DISPLAY"] = self.display
        self.env = env
        self._connect(authfile)
        # The first key event from XTEST switches the server's keyboard over to
        # the XTEST device, which sends every client a MappingNotify; openbox
        # answers it by ungrabbing and grabbing its key bindings again, and a
        # key pressed in between passes it by (Alt+F4 as a session's first
        # keys did, now and then).  Switch over before anyone listens.
        self.tap("Shift_L")

        if self.wm:
            rc = OPENBOX_RC
            with open(os.path.join(self.tmpdir, "openbox.log"), "wb") as log:
                # XHARNESS_OPENBOX_DEBUG=1 puts openbox's --debug trace into
                # its log, which a failure record shows the end of.
                debug = ["--debug"] if os.environ.get("XHARNESS_OPENBOX_DEBUG") == "1" else []
                self._wm = subprocess.Popen(
                    self._guard(["openbox", "--config-file", rc, "--sm-disable"] + debug), env=env,
                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                    start_new_session=True)
            wait_until(self._wm_ready, self.start_timeout, 0.02, "openbox to manage the screen")

    @staticmethod
    def _write_cookie(path, cookie):
        # Entries without a display number match whatever display
        # -displayfd picks: a FamilyWild one for Xlib and xcb clients, and
        # one for this host's local connections, the only kind python-xlib
        # looks up.  The server takes the cookie of every entry.
        def field(b):
            return struct.pack(">H", len(b)) + b
        family_local, family_wild = 256, 0xFFFF
        with open(path, "wb") as f:
            for family, address in ((family_wild, b""), (family_local, socket.gethostname().encode())):
                f.write(struct.pack(">H", family) + field(address) + field(b"")
                        + field(b"MIT-MAGIC-COOKIE-1") + field(cookie))

    def _connect(self, authfile):
        # python-xlib takes the cookie from the file $XAUTHORITY names when
        # it connects; the harness's own environment is put back at once.
        saved = os.environ.get("XAUTHORITY")
        os.environ["XAUTHORITY"] = authfile
        try:
            self.x = Xlib.display.Display(self.display)
        except Xlib.error.DisplayError as e:
            raise HarnessError("cannot connect to %s: %s" % (self.display, e)) from None
        finally:
            if saved is None:
                del os.environ["XAUTHORITY"]
            else:
                os.environ["XAUTHORITY"] = saved
        if not self.x.has_extension("XTEST"):
            raise HarnessError("the X server has no XTEST extension")
        screen = self.x.screen()
        self.root = Window(self, screen.root.id)
        self._visual_masks = {v.visual_id: (v.red_mask, v.green_mask, v.blue_mask)
                              for d in screen.allowed_depths for v in d.visuals}

    def _read_display_number(self, rfd):
        deadline = time.monotonic() + self.start_timeout
        data = b""
        while not data.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self._xvfb.poll() is not None:
                raise HarnessError("Xvfb did not start: " + self._log("xvfb.log"))
            ready, _, _ = select.select([rfd], [], [], min(left, 0.2))
            if ready:
                chunk = os.read(rfd, 64)
                if not chunk:
                    raise HarnessError("Xvfb did not start: " + self._log("xvfb.log"))
                data += chunk
        return int(data.strip())

    def _log(self, name):
        if not self.tmpdir:
            return ""
        try:
            with open(os.path.join(self.tmpdir, name), "rb") as f:
                return f.read()[-4000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def _wm_ready(self):
        if self._wm.poll() is not None:
            raise HarnessError("openbox exited: " + self._log("openbox.log"))
        check = self.root.cardinals("_NET_SUPPORTING_WM_CHECK")
        if not check:
            return False
        try:
            own = Window(self, check[0]).cardinals("_NET_SUPPORTING_WM_CHECK")
        except XError:
            return False
        return bool(own) and own[0] == check[0] and self.root.cardinals("_NET_CLIENT_LIST") is not None

    def wm_name(self):
        check = self.root.cardinals("_NET_SUPPORTING_WM_CHECK")
        return Window(self, check[0]).title if check else None

    def openbox_log(self):
        """The window manager's output so far (its last 4000 characters)."""
        return self._log("openbox.log")

    def close(self):
        """End the programs, the window manager and the server; remove the
        temporary files.  Safe to call more than once."""
        errors = []
        for app in self.apps:
            try:
                app.terminate()
            except Exception as e:  # keep tearing down
                errors.append(e)
        if self._wm is not None:
            try:
                _kill_group(self._wm, 3.0)
            except Exception as e:
                errors.append(e)
        if self.x is not None:
            try:
                self.x.close()
            except (OSError, XError, Xlib.error.ConnectionClosedError):
                pass  # the server went first
            self.x = None
        if self._xvfb is not None:
            try:
                _kill_group(self._xvfb, 5.0)
            except Exception as e:
                errors.append(e)
        for pid in self.leftover_processes():
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        for app in self.apps:
            app._join_readers(1.0)
        if self.tmpdir:
            shutil.rmtree(self.tmpdir, ignore_errors=True)
            self.tmpdir = None
        if errors:
            raise errors[0]

    def leftover_processes(self):
        """PIDs of live processes that carry this session's environment marker
        (anything started in the session, also grandchildren)."""
        marker = ("XHARNESS_SESSION=" + self.token).encode()
        found, unread = [], []
        for entry in os.listdir("/proc"):
            if entry.isdigit() and int(entry) != os.getpid():
                self._check_marker(int(entry), marker, found, unread)
        # A process in the middle of an exec shows an empty environment for
        # a moment: look again.
        for attempt in range(5):
            if not unread:
                break
            time.sleep(0.01)
            pids, unread = unread, []
            for pid in pids:
                self._check_marker(pid, marker, found, unread)
        return sorted(found)

    @staticmethod
    def _check_marker(pid, marker, found, unread):
        try:
            with open("/proc/%d/environ" % pid, "rb") as f:
                environ = f.read()
            with open("/proc/%d/stat" % pid, "rb") as s:
                fields = s.read().rsplit(b")", 1)[1].split()
        except OSError:
            return
        if fields[0] == b"Z" or int(fields[6]) & 0x00200000:  # zombie, kernel thread
            return
        if not environ:
            unread.append(pid)
        elif marker in environ.split(b"\0"):
            found.append(pid)

    # -- programs

    def start(self, argv, env=None, cwd=None):
        """Start a program in the session; env entries are added to the
        session environment (None values remove a variable)."""
        full = dict(self.env)
        for k, v in (env or {}).items():
            if v is None:
                full.pop(k, None)
            else:
                full[k] = v
        app = App(self, argv, full, cwd)
        self.apps.append(app)
        return app

    def run_tool(self, argv, timeout=10.0):
        """Run a helper (xdotool, numlockx...) against the display; return stdout."""
        r = subprocess.run(self._guard(argv), env=self.env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=timeout)
        if r.returncode != 0:
            raise HarnessError("%s failed (%d): %s" % (argv[0], r.returncode, r.stderr.decode(errors="replace")))
        return r.stdout

    @contextlib.contextmanager
    def cpu_load(self):
        """One busy loop per CPU this process may run on, for the with block.
        The loops end with the harness too, even if it is killed outright."""
        loops = [subprocess.Popen(self._guard(["/bin/sh", "-c", "while :; do :; done"]), env=self.env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
                 for _ in range(len(os.sched_getaffinity(0)))]
        try:
            yield
        finally:
            for p in loops:
                p.kill()
            for p in loops:
                p.wait()

    # -- windows

    def toplevels(self):
        """Managed top-level windows (_NET_CLIENT_LIST), oldest first."""
        return [Window(self, i) for i in self.root.cardinals("_NET_CLIENT_LIST") or []]

    def titles(self):
        """Titles of the managed top-level windows."""
        out = []
        for w in self.toplevels():
            try:
                out.append(w.title)
            except XError:
                continue
        return out

    def popups(self):
        """Viewable override-redirect windows (tooltips, menus) on the root."""
        out = []
        for child in self.root.xwin.query_tree().children:
            try:
                attrs = child.get_attributes()
            except XError:
                continue
            if attrs.override_redirect and attrs.map_state == X.IsViewable:
                out.append(Window(self, child.id))
        return out

    def find_windows(self, title):
        out = []
        for w in self.toplevels():
            try:
                if w.title == title and w.is_viewable():
                    out.append(w)
            except XError:
                continue
        return out

    def wait_window(self, title, timeout=5.0):
        """Wait for a viewable managed window with exactly this title."""
        found = wait_until(lambda: self.find_windows(title), timeout, 0.02, "a window titled %r" % title)
        return found[0]

    def wait_no_window(self, title, timeout=5.0):
        wait_until(lambda: not self.find_windows(title), timeout, 0.02, "no window titled %r" % title)

    def focus_window(self):
        """The managed top-level window that holds the X input focus, or None."""
        wid = _wid(self.x.get_input_focus().focus)
        clients = set(self.root.cardinals("_NET_CLIENT_LIST") or [])
        while wid not in (X.NONE, X.PointerRoot, self.root.id):
            if wid in clients:
                return Window(self, wid)
            try:
                wid = _wid(self.x.create_resource_object("window", wid).query_tree().parent)
            except XError:
                return None
        return None

    def active_window(self):
        values = self.root.cardinals("_NET_ACTIVE_WINDOW")
        return Window(self, values[0]) if values and values[0] else None

    def wait_focus(self, window, timeout=5.0, settle=0.0):
        """Wait until window holds the input focus and is the active window
        (and has kept it for settle seconds: focus that the program or the
        window manager is still passing on can look right for a moment)."""
        held_since = []

        def held():
            if self.focus_window() != window or self.active_window() != window:
                held_since.clear()
                return False
            if not held_since:
                held_since.append(time.monotonic())
            return time.monotonic() - held_since[0] >= settle

        wait_until(held, timeout, 0.02, "%r to get the focus" % window)


    # -- drawing

    def wait_drawn(self, check, timeout=30.0, what="the screen to show it", still=False):
        """check()'s value once it is true: checked at once, and again each
        time the server reports that something was drawn anywhere on the
        screen (DAMAGE on the root window, which covers every window); with
        still, only a value for which nothing was drawn while check() looked.
        The wait follows the drawing, however slow the machine is; timeout
        only bounds a hang. A copy the server does later than it reports
        its damage (the Present extension's, at the next frame, as wlroots'
        x11 backend draws) can come without a report of its own: a quarter
        of a second without one looks again."""
        if self._damage is None:
            if not self.x.has_extension("DAMAGE"):
                raise HarnessError("the X server has no DAMAGE extension")
            self.x.damage_query_version()
            self._damage = self.root.xwin.damage_create(damage.DamageReportNonEmpty)
            # python-xlib makes the event class anew for each display.
            self._damage_event = (self.x.query_extension("DAMAGE").first_event
                                  + damage.DamageNotifyCode)
        deadline = time.monotonic() + timeout
        while True:
            # Reset before looking: what is drawn meanwhile reports again.
            self.x.damage_subtract(self._damage, X.NONE, X.NONE)
            self.x.sync()
            self._drop_events()
            value = check()
            if value:
                self.x.sync()
                if not (still and self._drawn()):
                    return value
                continue
            while not self._drawn():
                left = deadline - time.monotonic()
                if left <= 0:
                    raise HarnessError("timed out after %.1fs waiting for %s" % (timeout, what))
                if not select.select([self.x.fileno()], [], [], min(left, LOOK_AGAIN))[0]:
                    break

    def wait_quiet(self, seconds, timeout=30.0):
        """Until nothing has been drawn on the screen for `seconds`."""
        self.wait_drawn(lambda: True)  # the damage object made
        deadline = time.monotonic() + timeout
        while True:
            self.x.damage_subtract(self._damage, X.NONE, X.NONE)
            self.x.sync()
            self._drop_events()
            quiet_until = time.monotonic() + seconds
            while not self._drawn():
                left = quiet_until - time.monotonic()
                if left <= 0:
                    return
                select.select([self.x.fileno()], [], [], left)
            if time.monotonic() >= deadline:
                raise HarnessError("the screen was not quiet for %.1fs within %.1fs" % (seconds, timeout))

    def _drawn(self):
        seen = False
        while self.x.pending_events():
            seen |= self.x.next_event().type == self._damage_event
        return seen

    def _drop_events(self):
        while self.x.pending_events():
            self.x.next_event()

    # -- screenshots

    def screenshot(self, window=None, area=None):
        """Image of a window's client area (client coordinates), or of the whole
        screen with window=None; area = (x, y, width, height) takes only that
        part (one pixel of the screen is cheap enough to poll)."""
        xwin = (window or self.root).xwin
        try:
            if area is None:
                g = xwin.get_geometry()
                area = (0, 0, g.width, g.height)
            x, y, width, height = area
            reply = xwin.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        except XError as e:
            # BadMatch: unmapped, or the area is not all on the screen.
            raise HarnessError("no image of %s: %s" % (window or "the screen", e)) from None
        return Image(PIL.Image.frombytes("RGB", (width, height), reply.data, "raw",
                                         self._raw_mode(reply.depth, reply.visual)))

    def _raw_mode(self, depth, visual):
        """Pillow's raw mode for a ZPixmap image of this depth and visual."""
        info = self.x.display.info
        bpp = next((f.bits_per_pixel for f in info.pixmap_formats if f.depth == depth), None)
        if bpp != 32 or self._visual_masks.get(visual) != (0xFF0000, 0xFF00, 0xFF):
            raise HarnessError("unsupported image format: depth %d, %s bits per pixel, visual 0x%x"
                               % (depth, bpp, visual))
        return "BGRX" if info.image_byte_order == X.LSBFirst else "XRGB"

    def save_artifact(self, name, image):
        """Save image as PNG under $XHARNESS_ARTIFACTS (if set); return the path."""
        folder = os.environ.get("XHARNESS_ARTIFACTS")
        if not folder:
            return None
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name if name.endswith(".png") else name + ".png")
        image.save_png(path)
        return path
