"""A Wayland session inside the harness's X session: weston with its x11
backend runs as one window on the Xvfb screen (pixman renderer, desktop
shell without panel or animations, a plain background), and Wayland
clients open their windows inside it.  With ``xwayland=True`` weston also
runs an Xwayland server for X11 clients (``x_display``).

Input is the harness's own: XTEST keys go to weston's window when it has
the X focus, and weston hands them to the Wayland client with its keyboard
focus, through its own XKB state (NumLock included: the Num_Lock key turns
it on there).  What the clients show is read from a screenshot of weston's
window, in weston's output coordinates.

Typical use::

    with XSession() as xs, WestonSession(xs) as ws:
        app = ws.start([binary])
        rect = ws.wait_window(580 + 6, 409 + 33)
        ws.click(rect.x + 100, rect.y + 15)
        xs.tap("Num_Lock")
"""

import os
import re
import shutil
import time

import PIL.Image
import PIL.ImageChops

from xharness import HarnessError, Rect, Started, wait_until

__all__ = ["WestonSession", "QT_FRAME", "BACKGROUND"]

TITLE = "Weston Compositor - screen0"  # weston's window on the X screen
BACKGROUND = (0x20, 0x40, 0x60)

# Qt's own title bar on Wayland (the bradient decoration of Qt 6.4): left,
# top, right and bottom of the frame around the client area.
QT_FRAME = (3, 30, 3, 3)

_INI = """[core]
idle-time=0
[shell]
panel-position=none
background-color=0xff%02x%02x%02x
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
""" % BACKGROUND


class WestonSession(Started):
    """weston on an XSession's screen; a context manager like the session."""

    def __init__(self, xs, width=800, height=600, xwayland=False, timeout=15.0):
        self.xs, self.width, self.height = xs, width, height
        self.xwayland, self.timeout = xwayland, timeout
        self.socket = "wayland-e2e-%s" % xs.token[:8]
        self.x_display = None
        self.app = None
        self.window = None

    def _start(self):
        if not shutil.which("weston"):
            raise HarnessError("weston is not installed")
        if self.xwayland and not shutil.which("Xwayland"):
            raise HarnessError("Xwayland is not installed")
        ini = os.path.join(self.xs.tmpdir, "weston.ini")
        with open(ini, "w") as f:
            f.write(_INI)
        self.log = os.path.join(self.xs.tmpdir, "weston.log")
        argv = ["weston", "--backend=x11-backend.so", "--use-pixman",
                "--width=%d" % self.width, "--height=%d" % self.height,
                "--socket=" + self.socket, "--config=" + ini, "--log=" + self.log]
        if self.xwayland:
            argv.append("--xwayland")
        # weston's own clients (shell, keyboard) find it by WAYLAND_DISPLAY.
        self.app = self.xs.start(argv)
        self.window = self.xs.wait_window(TITLE, self.timeout)
        socket = os.path.join(self.xs.env["XDG_RUNTIME_DIR"], self.socket)
        wait_until(lambda: self._alive() and os.path.exists(socket), self.timeout, 0.02,
                   "weston's socket")
        if self.xwayland:
            m = wait_until(lambda: self._alive() and re.search(
                r"xserver listening on display (:\d+)", self.weston_log()), self.timeout, 0.05,
                "weston's Xwayland display")
            self.x_display = m.group(1)
        middle = (self.width // 2, self.height // 2)
        wait_until(lambda: self.screenshot().pixel(*middle) == BACKGROUND, self.timeout, 0.05,
                   "weston's background")
        self.xs.wait_focus(self.window, self.timeout)

    def _alive(self):
        if not self.app.running():
            raise HarnessError("weston exited with %s: %s" % (self.app.proc.returncode,
                                                             self.weston_log()[-2000:]))
        return True

    def weston_log(self):
        try:
            with open(self.log, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def close(self):
        if self.app is not None:
            self.app.terminate()

    # -- clients

    def client_env(self):
        """What a client of this session finds: the Wayland socket, a
        Wayland session, and DISPLAY only where Xwayland runs."""
        return {"WAYLAND_DISPLAY": self.socket, "XDG_SESSION_TYPE": "wayland",
                "DISPLAY": self.x_display, "QT_QPA_PLATFORM": None}

    def start(self, argv, env=None):
        full = self.client_env()
        full.update(env or {})
        return self.xs.start(argv, env=full)

    # -- the screen inside weston's window

    def screenshot(self):
        return self.window.screenshot()

    def painted(self, image=None, least=None, without=None):
        """The box (Rect) of the rows and columns of the output on which at
        least `least` pixels (default: a third of the line) are not the
        background, or None: the windows shown, without the pointer; with
        `without` (a Rect), what is shown outside it."""
        pil = (image or self.screenshot()).pil
        if without is not None:
            pil = pil.copy()
            pil.paste(BACKGROUND, (without.x, without.y, without.x + without.width,
                                   without.y + without.height))
        background = PIL.Image.new("RGB", pil.size, BACKGROUND)
        mask = PIL.ImageChops.difference(pil, background).convert("L").point(lambda v: 255 if v else 0)
        columns = mask.resize((mask.width, 1), PIL.Image.BOX).getdata()
        rows = mask.resize((1, mask.height), PIL.Image.BOX).getdata()
        xs = [i for i, v in enumerate(columns) if v * pil.height >= 255 * (least or pil.height // 3)]
        ys = [i for i, v in enumerate(rows) if v * pil.width >= 255 * (least or pil.width // 3)]
        if not xs or not ys:
            return None
        return Rect(xs[0], ys[0], xs[-1] + 1 - xs[0], ys[-1] + 1 - ys[0])

    def wait_window(self, width, height, timeout=10.0):
        """The place of the one window of this outer size that is shown (its
        box stays put for a moment: weston maps it, then the client draws)."""
        seen = []

        def settled():
            box = self.painted(least=min(width, height) // 2)
            if box is None or (box.width, box.height) != (width, height):
                seen.clear()
                return None
            seen.append(box)
            return box if len(seen) >= 3 and seen[-3] == box else None
        return wait_until(settled, timeout, 0.05, "a window of %dx%d in weston" % (width, height))

    # -- pointer

    def _outside(self):
        g = self.window.geometry()
        self.xs.move_pointer(g.x + g.width + 1 if g.x == 0 else g.x - 1, g.y)

    def click(self, x, y, button=1):
        """Click at (x, y) of weston's output.  weston's x11 backend takes
        the pointer's place as it is only when the pointer enters its window
        (motion inside counts as relative moves, scaled): the pointer leaves
        the window first and enters it at the spot."""
        g = self.window.geometry()
        self._outside()
        self.xs.move_pointer(g.x + x, g.y + y)
        self.xs.mouse_down(button)
        self.xs.mouse_up(button)

    def pointer_away(self):
        """weston's pointer into the bottom-right corner of its output,
        where its sprite is not seen, and the X pointer out of its window."""
        g = self.window.geometry()
        self._outside()
        self.xs.move_pointer(g.x + g.width - 1, g.y + g.height - 1)
        self._outside()
