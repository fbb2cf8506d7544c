"""Wayland compositors nested in the harness's X session, as Debian 12 ships
them: sway 1.7 (wlroots' x11 backend, the pixman renderer), with or without
its XWayland, and mutter 43 (--nested --wayland, no XWayland, on a private
session bus).  Each runs as one window on the Xvfb screen and takes the
harness's XTEST input through it; what its clients show is read from a
screenshot of that window, in the compositor's output coordinates.

sway refuses to run as root: as root it runs as nobody (setpriv), otherwise
as the user who runs the test.  It runs in a mount namespace of its own
(unshare -m, and a user namespace where the test is not root) whose /tmp is
a private folder of the harness: the display number its XWayland picks, by
the lock files in /tmp, then cannot be one that another test or program
uses, nor its sockets seen there.  Its clients run in the same namespace
(nsenter) as the same user.

Typical use::

    with XSession() as xs, SwaySession(xs, xwayland=True) as sw:
        game = sw.start([binary], wayland=False)
        view = sw.wait_view(TITLE)
"""

import json
import os
import re
import shutil
import socket
import struct
import subprocess
import time

import PIL.Image
import PIL.ImageChops

from xharness import HarnessError, Rect, Started, Window, wait_until

__all__ = ["SwaySession", "MutterSession", "locate_yellow"]

NOBODY = 65534

# sway: no bar, fixed-size windows and dialogs floating (as sway floats them
# anyway), a plain background, the keypad's NumLock on from the start (the
# harness's own NumLock state does not reach wlroots' keyboard).
_SWAY_CONFIG = """xwayland %s
output * bg #204060 solid_color
default_border normal
default_floating_border normal
focus_follows_mouse no
input type:keyboard xkb_numlock enabled
"""


def locate_yellow(image):
    """The box (Rect) of the pixels of pure yellow in an image, or None: the
    game's banner, the one such area in its window, found fast (Pillow)."""
    yellow = PIL.Image.new("RGB", image.pil.size, (0xFF, 0xFF, 0x00))
    diff = PIL.ImageChops.difference(image.pil, yellow).convert("L")
    box = diff.point(lambda v: 255 if v == 0 else 0).getbbox()
    return None if box is None else Rect(box[0], box[1], box[2] - box[0], box[3] - box[1])


class _Nested(Started):
    """A compositor started in the session that shows its output in one
    new top-level X window."""

    def _find_window(self, before, timeout):
        def new_window():
            self._alive()
            for w in self.xs.toplevels():
                if w.id not in before and w.is_viewable():
                    return w
            return None
        return wait_until(new_window, timeout, 0.05, "%s's window on the X screen" % self.name)

    def _alive(self):
        if not self.app.running():
            raise HarnessError("%s exited with %s: %s" % (self.name, self.app.proc.returncode,
                                                         self.app.stderr_text()[-3000:]))
        return True

    def close(self):
        if getattr(self, "app", None) is not None:
            self.app.terminate()

    def screenshot(self):
        return self.window.screenshot()

    def click(self, x, y, button=1):
        """Click at (x, y) of the compositor's output."""
        self.xs.click(self.window, x, y, button)

    def pointer_away(self):
        """The compositor's pointer into the bottom-right corner of its
        output, where its sprite is not seen (it stays where the X pointer
        left the window), and the X pointer off the window (no hover looks)."""
        g = self.window.geometry()
        self.xs.move_pointer(g.x + g.width - 1, g.y + g.height - 1)
        self.xs.move_pointer(g.x + g.width + 1 if g.x == 0 else g.x - 1, g.y)


def _runs_as_nobody(path):
    """Whether the user nobody may start the program at `path`: every
    folder on the way searchable by others, the file readable and
    executable by them."""
    path = os.path.realpath(path)
    folder = os.path.dirname(path)
    while True:
        if not os.stat(folder).st_mode & 0o001:
            return False
        if folder == "/":
            break
        folder = os.path.dirname(folder)
    return os.stat(path).st_mode & 0o005 == 0o005


class SwaySession(_Nested):
    """sway on an XSession's screen (see the module)."""

    name = "sway"

    def __init__(self, xs, width=1024, height=768, xwayland=False, timeout=20.0):
        self.xs, self.width, self.height = xs, width, height
        self.xwayland, self.timeout = xwayland, timeout
        self.app = None

    def _start(self):
        for tool in ("sway", "unshare", "nsenter", "setpriv") + (("Xwayland",) if self.xwayland else ()):
            if not shutil.which(tool):
                raise HarnessError("%s is not installed" % tool)
        root = os.geteuid() == 0
        uid = NOBODY if root else os.geteuid()
        gid = NOBODY if root else os.getegid()
        # The namespace's /tmp, and in it what the compositor and its
        # clients use: the runtime directory, HOME, the X cookie, the config.
        self.tmp = os.path.join(self.xs.tmpdir, "sway-tmp")
        os.mkdir(self.tmp)
        os.chmod(self.tmp, 0o1777)
        for sub in ("run", "home"):
            os.mkdir(os.path.join(self.tmp, sub), 0o700)
            os.chown(os.path.join(self.tmp, sub), uid, gid)
        shutil.copy(self.xs.env["XAUTHORITY"], os.path.join(self.tmp, "Xauthority"))
        os.chown(os.path.join(self.tmp, "Xauthority"), uid, gid)
        with open(os.path.join(self.tmp, "config"), "w") as f:
            f.write(_SWAY_CONFIG % ("force" if self.xwayland else "disable"))
        self.user = (["setpriv", "--reuid=%d" % uid, "--regid=%d" % gid, "--clear-groups", "--"]
                     if root else [])
        self.inside_env = {"HOME": "/tmp/home", "XDG_RUNTIME_DIR": "/tmp/run",
                           "XAUTHORITY": "/tmp/Xauthority"}
        setup = 'mount --make-rprivate / && mount --bind "$0" /tmp && exec "$@"'
        namespace = ["unshare", "-m"] if root else ["unshare", "-c", "-m"]
        env = dict(self.inside_env, WLR_BACKENDS="x11", WLR_RENDERER="pixman", WLR_X11_OUTPUTS="1",
                   WAYLAND_DISPLAY=None, SWAYSOCK=None, QT_QPA_PLATFORM=None)
        before = {w.id for w in self.xs.toplevels()}
        self.app = self.xs.start(namespace + ["sh", "-c", setup, self.tmp] + self.user
                                 + ["sway", "-c", "/tmp/config"], env=env)
        self.window = self._find_window(before, self.timeout)
        self.ipc_path = wait_until(self._ipc_socket, self.timeout, 0.05, "sway's IPC socket")
        self.socket = wait_until(lambda: self._alive() and self._inside_names("run", r"wayland-\d+"),
                                 self.timeout, 0.05, "sway's Wayland socket")[0]
        self.x_display = None
        if self.xwayland:
            x = wait_until(lambda: self._alive() and self._inside_names(".X11-unix", r"X\d+"),
                           self.timeout, 0.05, "sway's XWayland display")
            self.x_display = ":" + x[0][1:]
        # Only what sway shows: its background all over.
        self.xs.wait_focus(self.window, self.timeout)
        self.xs.wait_drawn(lambda: not self.views(), what="sway's empty output")

    def _inside(self, *parts):
        """A path of the namespace's /tmp as seen from outside it."""
        return os.path.join(self.tmp, *parts)

    def _inside_names(self, folder, pattern):
        try:
            return sorted(n for n in os.listdir(self._inside(folder)) if re.fullmatch(pattern, n))
        except OSError:
            return []

    def _ipc_socket(self):
        self._alive()
        names = self._inside_names("run", r"sway-ipc\..*\.sock")
        return self._inside("run", names[0]) if names else None

    def ipc(self, kind, payload=""):
        """A sway IPC message (i3's protocol: 4 = get_tree, 0 = a command);
        its reply as JSON."""
        data = payload.encode()
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(self.timeout)
            s.connect(self.ipc_path)
            s.sendall(b"i3-ipc" + struct.pack("=II", len(data), kind) + data)
            head = b""
            while len(head) < 14:
                head += s.recv(14 - len(head))
            length, _ = struct.unpack("=II", head[6:])
            body = b""
            while len(body) < length:
                body += s.recv(length - len(body))
        return json.loads(body)

    def views(self):
        """The windows sway shows: (name, content Rect in output
        coordinates, focused), floating ones in stacking order, the top one
        last."""
        out = []

        def walk(node):
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                if child.get("pid") and child.get("visible", True):
                    r, w = child["rect"], child["window_rect"]
                    out.append((child.get("name"), Rect(r["x"] + w["x"], r["y"] + w["y"], w["width"], w["height"]),
                                child.get("focused", False)))
                walk(child)
        walk(self.ipc(4))
        return out

    def wait_view(self, name, timeout=None):
        def shown():
            found = [v for v in self.views() if v[0] == name]
            return found[0] if found else None
        return wait_until(lambda: self._alive() and shown(), timeout or self.timeout, 0.05,
                          "sway to show %r" % name)

    def start(self, argv, wayland=True, env=None):
        """A client in sway's namespace, as sway's user: on sway's Wayland
        socket, or with wayland=False on its XWayland."""
        full = dict(self.inside_env, WAYLAND_DISPLAY=self.socket, XDG_SESSION_TYPE="wayland",
                    DISPLAY=None if wayland else self.x_display,
                    QT_QPA_PLATFORM="wayland" if wayland else "xcb")
        full.update(env or {})
        argv = list(argv)
        if self.user and not _runs_as_nobody(argv[0]):
            # A build in root's own home (0700, as a fresh machine's /root
            # is) is no program sway's user may start: it gets a copy.
            copy = self._inside("bin", os.path.basename(argv[0]))
            os.makedirs(os.path.dirname(copy), exist_ok=True)
            shutil.copy(argv[0], copy)
            os.chmod(copy, 0o755)
            argv[0] = "/tmp/bin/" + os.path.basename(argv[0])
        # -r: its root too, which entering the mount namespace alone resets
        # to that namespace's own (not a chroot's, where the tests may run).
        enter = ["nsenter", "-t", str(self.app.pid), "-m", "-r"]
        if os.geteuid() != 0:
            enter += ["-U", "--preserve-credentials"]
        return self.xs.start(enter + ["--"] + self.user + argv, env=full)


class MutterSession(_Nested):
    """mutter --nested --wayland on an XSession's screen, without XWayland,
    on a private session bus of its own (it asks the bus for the session
    manager and its settings)."""

    name = "mutter"

    def __init__(self, xs, timeout=30.0):
        self.xs, self.timeout = xs, timeout
        self.app = self.bus = None
        self.socket = "wayland-mutter-%s" % xs.token[:8]

    def _start(self):
        for tool in ("mutter", "dbus-daemon"):
            if not shutil.which(tool):
                raise HarnessError("%s is not installed" % tool)
        self.bus = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
             "--address=unix:path=" + os.path.join(self.xs.tmpdir, "mutter-bus")],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=self.xs.env, start_new_session=True)
        self.bus_address = self.bus.stdout.readline().decode().strip()
        if not self.bus_address:
            raise HarnessError("the session bus for mutter did not start")
        # Its settings from a key file of its own: no animations, so that a
        # window is where and as large as it is when it shows.
        settings = os.path.join(self.xs.tmpdir, "mutter-config")
        os.makedirs(os.path.join(settings, "glib-2.0", "settings"))
        with open(os.path.join(settings, "glib-2.0", "settings", "keyfile"), "w") as f:
            f.write("[org/gnome/desktop/interface]\nenable-animations=false\n")
        before = {w.id for w in self.xs.toplevels()}
        self.app = self.xs.start(["mutter", "--nested", "--wayland", "--no-x11",
                                  "--wayland-display=" + self.socket],
                                 env={"DBUS_SESSION_BUS_ADDRESS": self.bus_address, "WAYLAND_DISPLAY": None,
                                      "GSETTINGS_BACKEND": "keyfile", "XDG_CONFIG_HOME": settings})
        self.window = self._find_window(before, self.timeout)
        path = os.path.join(self.xs.env["XDG_RUNTIME_DIR"], self.socket)
        wait_until(lambda: self._alive() and os.path.exists(path), self.timeout, 0.05, "mutter's socket")
        self.xs.wait_focus(self.window, self.timeout)

    def close(self):
        try:
            super().close()
        finally:
            if self.bus is not None:
                self.bus.terminate()
                self.bus.wait(5)
                self.bus.stdout.close()

    def start(self, argv, env=None):
        full = {"WAYLAND_DISPLAY": self.socket, "XDG_SESSION_TYPE": "wayland", "DISPLAY": None,
                "QT_QPA_PLATFORM": "wayland", "DBUS_SESSION_BUS_ADDRESS": self.bus_address}
        full.update(env or {})
        return self.xs.start(argv, env=full)
