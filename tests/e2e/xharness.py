"""End-to-end harness: run real programs under Xvfb + openbox, drive them
with real X input events and look at their windows from the outside.

Built on python3-xlib (the X connection, window properties, XTEST input,
GetImage screenshots) and Pillow (the images).  Xvfb and openbox must be
installed; numlockx is used for NumLock.

Input goes through the XTEST extension, the same path xdotool takes: the
server turns the fake key and button events into ordinary device events, so
the program under test receives them as if typed.  Every input call returns
once the server has processed the event, not merely queued it.

Keypad keys go by keycode (``keypad(digit)``, or ``"KP_1"``, which resolves
to the keypad key's keycode); what they mean is up to the NumLock state,
which only ``set_numlock`` changes.  What Qt makes of keypad keys, NumLock
and held keys under this server is in README.md, beside this file.

Typical use::

    with XSession() as xs:
        xs.set_numlock(True)
        app = xs.start(["./game"])
        win = app.window()
        xs.wait_focus(win)
        xs.keypad(6)
        img = win.screenshot()
        xs.alt_f4()
        assert app.wait_exit(5) == 0

or, for a unittest suite, a subclass of ``SessionTestCase``.

Processes are started in their own process groups with a parent-death signal
(via setpriv), and torn down on exit, also when the test fails; start them
from the thread that owns the session (the death signal follows that thread).
"""

import contextlib
import os
import re
import select
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import uuid
from collections import namedtuple

import PIL.Image
import PIL.ImageChops
import Xlib.display
import Xlib.error
from Xlib import X, XK, Xatom, Xutil

__all__ = [
    "XSession", "SessionTestCase", "App", "Window", "Image", "Rect", "SizeHints", "Icon",
    "XError", "HarnessError", "keysym_from_name", "wait_until", "run_unittests", "thread_states",
]


class HarnessError(RuntimeError):
    """The harness could not do what was asked (timeout, missing tool...)."""


# An X error reply (BadWindow for a window that is gone, BadMatch for an
# image of an unmapped one...): python-xlib's exception classes.
XError = Xlib.error.XError

Rect = namedtuple("Rect", "x y width height")
SizeHints = namedtuple("SizeHints", "flags min_size max_size win_gravity")
Icon = namedtuple("Icon", "width height argb")


def thread_states(pid):
    """Name, state and kernel wait channel of each thread of a process."""
    states = []
    try:
        tids = sorted(os.listdir("/proc/%d/task" % pid), key=int)
    except OSError:
        return "gone"
    for tid in tids:
        base = "/proc/%d/task/%s/" % (pid, tid)
        try:
            with open(base + "comm") as f:
                comm = f.read().strip()
            with open(base + "stat") as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
            with open(base + "wchan") as f:
                wchan = f.read().strip()
        except OSError:
            continue
        states.append("%s %s %s" % (comm, state, wchan or "-"))
    return ", ".join(states) or "none"


def take_programs(argv, **flags):
    """The programs a script is given: for each name, "--name PATH" taken
    out of argv, else the environment variable named by its value. Exits
    with a usage line when one is missing or cannot run; returns ({name:
    absolute path}, the remaining arguments)."""
    args, paths = list(argv), {}
    for name, variable in flags.items():
        flag = "--" + name
        path = os.environ.get(variable)
        if flag in args:
            i = args.index(flag)
            path = args[i + 1] if i + 1 < len(args) else None
            del args[i:i + 2]
        if not path or not os.access(path, os.X_OK):
            sys.exit("%s: give %s PATH (or %s)" % (os.path.basename(args[0]), flag, variable))
        # Some checks run the programs from another working directory.
        paths[name] = os.path.abspath(path)
    return paths, args


def run_unittests(argv, label):
    """unittest.main for the suites' scripts: verbose, timed, exit 0 or 1."""
    started = time.monotonic()
    program = unittest.main(module="__main__", argv=argv, exit=False, verbosity=2)
    print("%s took %.1fs" % (label, time.monotonic() - started), file=sys.stderr)
    sys.exit(0 if program.result.wasSuccessful() else 1)


def wait_until(predicate, timeout, interval=0.02, what="condition"):
    """Poll predicate() until it returns a true value; return that value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError("timed out after %.1fs waiting for %s" % (timeout, what))
        time.sleep(interval)


def keysym_from_name(name):
    """Keysym value of an X keysym name ("KP_1", "F4", "a", "1", "space")."""
    sym = XK.string_to_keysym(name)
    if sym == X.NoSymbol:
        raise HarnessError("unknown keysym name %r" % name)
    return sym


def _wid(obj):
    """The id of a python-xlib window object, or the plain number (X.NONE,
    X.PointerRoot) that a reply gives instead of one."""
    return getattr(obj, "id", obj)


# --------------------------------------------------------------------------
# Screenshots

class Image:
    """A captured RGB image; (0, 0) is the top-left of what was captured.
    The Pillow image is ``pil``, for anything not wrapped here."""

    def __init__(self, pil):
        self.pil = pil if pil.mode == "RGB" else pil.convert("RGB")
        self.width, self.height = self.pil.size
        self._pixels = self.pil.load()
        self._rgb = None

    def pixel(self, x, y):
        """(r, g, b) of one pixel; IndexError outside the image."""
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        return self._pixels[x, y]

    def crop(self, x, y, width, height):
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise IndexError("crop (%d, %d) %dx%d outside %dx%d" % (x, y, width, height, self.width, self.height))
        return Image(self.pil.crop((x, y, x + width, y + height)))

    @property
    def rgb(self):
        """The pixels as bytes, row-major, 3 per pixel (to compare images)."""
        if self._rgb is None:
            self._rgb = self.pil.tobytes()
        return self._rgb

    def colours(self):
        """Set of the distinct (r, g, b) colours in the image."""
        return {c for _, c in self.pil.getcolors(self.width * self.height)}

    def differences(self, other):
        """[(x, y)] of the pixels where other (of the same size) differs, row by row."""
        if (self.width, self.height) != (other.width, other.height):
            raise ValueError("images of %dx%d and %dx%d" % (self.width, self.height, other.width, other.height))
        diff = PIL.ImageChops.difference(self.pil, other.pil)
        box = diff.getbbox()
        if box is None:
            return []
        red, green, blue = diff.crop(box).split()
        changed = PIL.ImageChops.lighter(PIL.ImageChops.lighter(red, green), blue)
        left, top, width = box[0], box[1], box[2] - box[0]
        return [(left + i % width, top + i // width) for i, v in enumerate(changed.getdata()) if v]

    def save_png(self, path):
        self.pil.save(path, "PNG")


# --------------------------------------------------------------------------
# Windows, seen from outside

_SIZE_FLAGS = {"us_position": Xutil.USPosition, "us_size": Xutil.USSize,
               "p_position": Xutil.PPosition, "p_size": Xutil.PSize,
               "p_min_size": Xutil.PMinSize, "p_max_size": Xutil.PMaxSize,
               "p_resize_inc": Xutil.PResizeInc, "p_aspect": Xutil.PAspect,
               "p_base_size": Xutil.PBaseSize, "p_win_gravity": Xutil.PWinGravity}

# _MOTIF_WM_HINTS bits (Motif's MwmUtil.h; python-xlib has no names for them).
_MWM_FUNCTIONS = {"all": 1, "resize": 2, "move": 4, "minimize": 8, "maximize": 16, "close": 32}
_MWM_DECORATIONS = {"all": 1, "border": 2, "resizeh": 4, "title": 8, "menu": 16,
                    "minimize": 32, "maximize": 64}


class Window:
    """A window seen from outside: for managed top-levels, the one the
    program created, inside the window manager's frame."""

    def __init__(self, session, wid):
        self.session = session
        self.id = wid
        self.xwin = session.x.create_resource_object("window", wid)

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        try:
            return "<Window 0x%x %r>" % (self.id, self.title)
        except (XError, HarnessError):
            return "<Window 0x%x (gone)>" % self.id

    def exists(self):
        try:
            self.xwin.get_geometry()
            return True
        except (Xlib.error.BadWindow, Xlib.error.BadDrawable):
            return False

    # -- properties

    def get_property(self, name):
        """The property as python-xlib gives it (property_type, format,
        value: bytes or a list of numbers), or None if unset."""
        atom = self.session.x.get_atom(name, only_if_exists=True)
        if atom == X.NONE:
            return None
        return self.xwin.get_full_property(atom, X.AnyPropertyType, sizehint=4096)

    def cardinals(self, name):
        """A 32-bit property (CARDINAL, WINDOW, ATOM...) as a list, or None."""
        prop = self.get_property(name)
        if prop is None or prop.format != 32:
            return None
        return list(prop.value)

    def atoms(self, name):
        """Names of the atoms in an ATOM[] property (empty list if unset)."""
        return [self.session.x.get_atom_name(a) for a in self.cardinals(name) or []]

    @property
    def title(self):
        """_NET_WM_NAME (UTF-8), else WM_NAME; None if neither is set."""
        for name in ("_NET_WM_NAME", "WM_NAME"):
            prop = self.get_property(name)
            if prop is not None and prop.format == 8:
                latin1 = prop.property_type == Xatom.STRING
                return prop.value.decode("latin-1" if latin1 else "utf-8", "replace")
        return None

    @property
    def pid(self):
        values = self.cardinals("_NET_WM_PID")
        return values[0] if values else None

    @property
    def transient_for(self):
        owner = self.xwin.get_wm_transient_for()
        return Window(self.session, owner.id) if owner is not None and owner.id else None

    def wm_state(self):
        """ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; None if unset."""
        state = self.xwin.get_wm_state()
        return state.state if state is not None else None

    def size_hints(self):
        """WM_NORMAL_HINTS; min_size/max_size are None when not set."""
        hints = self.xwin.get_wm_normal_hints()
        if hints is None:
            return None
        flags = hints.flags
        return SizeHints(
            flags={n for n, bit in _SIZE_FLAGS.items() if flags & bit},
            min_size=(hints.min_width, hints.min_height) if flags & Xutil.PMinSize else None,
            max_size=(hints.max_width, hints.max_height) if flags & Xutil.PMaxSize else None,
            win_gravity=hints.win_gravity if flags & Xutil.PWinGravity else None)

    def allowed_actions(self):
        """_NET_WM_ALLOWED_ACTIONS as short lower-case names ("maximize_horz", "close"...)."""
        return {n[len("_NET_WM_ACTION_"):].lower() for n in self.atoms("_NET_WM_ALLOWED_ACTIONS")}

    def can_maximize(self):
        acts = self.allowed_actions()
        return "maximize_horz" in acts or "maximize_vert" in acts

    def can_resize(self):
        return "resize" in self.allowed_actions()

    def motif_hints(self):
        """_MOTIF_WM_HINTS as {"functions": set, "decorations": set}; a key is
        missing when the program does not constrain it ("all" is a member when
        the set means everything except the others)."""
        values = self.cardinals("_MOTIF_WM_HINTS")
        if not values or len(values) < 3:
            return {}
        out = {}
        if values[0] & 1:
            out["functions"] = {n for n, bit in _MWM_FUNCTIONS.items() if values[1] & bit}
        if values[0] & 2:
            out["decorations"] = {n for n, bit in _MWM_DECORATIONS.items() if values[2] & bit}
        return out

    def net_wm_state(self):
        return {n[len("_NET_WM_STATE_"):].lower() for n in self.atoms("_NET_WM_STATE")}

    def icons(self):
        """Images of _NET_WM_ICON as Icon(width, height, argb list), in order."""
        values = self.cardinals("_NET_WM_ICON") or []
        icons, i = [], 0
        while i + 2 <= len(values):
            w, h = values[i], values[i + 1]
            if w * h == 0 or i + 2 + w * h > len(values):
                break
            icons.append(Icon(w, h, values[i + 2:i + 2 + w * h]))
            i += 2 + w * h
        return icons

    def icon_sizes(self):
        return sorted((ic.width, ic.height) for ic in self.icons())

    # -- place and state

    def is_viewable(self):
        try:
            return self.xwin.get_attributes().map_state == X.IsViewable
        except XError:
            return False

    def geometry(self):
        """Client area in root coordinates."""
        g = self.xwin.get_geometry()
        origin = self.session.root.xwin.translate_coords(self.xwin, 0, 0)
        return Rect(origin.x, origin.y, g.width, g.height)

    def frame_extents(self):
        """_NET_FRAME_EXTENTS as (left, right, top, bottom), or None."""
        values = self.cardinals("_NET_FRAME_EXTENTS")
        return tuple(values[:4]) if values and len(values) >= 4 else None

    def outer_origin(self):
        """Top-left of the outer frame: client origin minus the frame extents."""
        g = self.geometry()
        ext = self.frame_extents() or (0, 0, 0, 0)
        return g.x - ext[0], g.y - ext[2]

    def frame_rect(self):
        """Outer rectangle of the window manager's frame (the ancestor that is a
        child of the root), borders included."""
        xwin = self.xwin
        while True:
            tree = xwin.query_tree()
            if _wid(tree.parent) in (_wid(tree.root), X.NONE):
                break
            xwin = tree.parent
        g = xwin.get_geometry()
        return Rect(g.x, g.y, g.width + 2 * g.border_width, g.height + 2 * g.border_width)

    # -- looking and clicking

    def screenshot(self, area=None):
        """The client area (or area = (x, y, width, height) of it) as an
        Image in client coordinates."""
        return self.session.screenshot(self, area)

    def click(self, x, y, button=1):
        self.session.click(self, x, y, button)

    def wait_pixel(self, x, y, rgb, timeout=5.0, tolerance=0):
        """Wait until the client pixel (x, y) has the colour rgb; return the image."""
        def check():
            img = self.screenshot()
            px = img.pixel(x, y)
            return img if all(abs(a - b) <= tolerance for a, b in zip(px, rgb)) else None
        return wait_until(check, timeout, 0.05, "pixel (%d,%d) of %r to be %r" % (x, y, self, rgb))


# --------------------------------------------------------------------------
# Programs

class App:
    """A program started in the session; stdout and stderr are collected."""

    def __init__(self, session, argv, env, cwd):
        self.session = session
        self.argv = list(argv)
        self._cond = threading.Condition()
        self._out = []
        self._err = []
        self.proc = subprocess.Popen(
            session._guard(argv), env=env, cwd=cwd, stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        self.pid = self.proc.pid
        self._readers = [
            threading.Thread(target=self._pump, args=(self.proc.stdout, self._out), daemon=True),
            threading.Thread(target=self._pump, args=(self.proc.stderr, self._err), daemon=True)]
        for t in self._readers:
            t.start()
        self._window = None
        self.terminated = False  # ended by terminate(): done with, not a failure's subject

    def _pump(self, stream, sink):
        for raw in iter(stream.readline, b""):
            with self._cond:
                sink.append(raw.decode("utf-8", "replace").rstrip("\n"))
                self._cond.notify_all()
        stream.close()

    # -- output

    @property
    def lines(self):
        """Copy of the stdout lines so far."""
        with self._cond:
            return list(self._out)

    def mark(self):
        """Index of the next stdout line, for wait_line(start=...)."""
        with self._cond:
            return len(self._out)

    def stderr_text(self):
        with self._cond:
            return "\n".join(self._err)

    def wait_line(self, pattern, timeout=5.0, start=0):
        """Wait for a stdout line at index >= start matching the regex
        (re.search); return (index, match)."""
        rx = re.compile(pattern)
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for i in range(start, len(self._out)):
                    m = rx.search(self._out[i])
                    if m:
                        return i, m
                start = max(start, len(self._out))
                left = deadline - time.monotonic()
                if left <= 0 or (self.proc.poll() is not None and not any(t.is_alive() for t in self._readers)):
                    raise HarnessError("no output line matching %r from %s (exit %s); output since: %r; stderr: %s"
                                       % (pattern, self.argv[0], self.proc.poll(), self._out[-20:],
                                          "\n".join(self._err[-20:])))
                self._cond.wait(min(left, 0.1))

    # -- window

    def window(self, timeout=10.0, title=None):
        """The program's top-level window (by _NET_WM_PID, or by exact title),
        once the window manager has mapped it and it is viewable."""
        def find():
            for w in self.session.toplevels():
                try:
                    if (title is not None and w.title == title) or (title is None and w.pid == self.pid):
                        if w.is_viewable() and w.wm_state() == 1:
                            return w
                except XError:
                    continue
            if self.proc.poll() is not None:
                raise HarnessError("%s exited with %s before showing a window; stderr: %s"
                                   % (self.argv[0], self.proc.returncode, self.stderr_text()))
            return None
        if title is None and self._window is not None and self._window.exists():
            return self._window
        w = wait_until(find, timeout, 0.02, "a window of %s" % self.argv[0])
        if title is None:
            self._window = w
        return w

    # -- end

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10.0):
        """Wait for the program to end; return its exit code (negative: signal)."""
        try:
            code = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HarnessError("%s still running after %.1fs; threads: %s"
                               % (self.argv[0], timeout, self.thread_states())) from None
        self._join_readers(1.0)
        return code

    def thread_states(self):
        """Name, state and kernel wait channel of each thread, to tell a hang
        (all asleep, one in a futex) from a busy or slow program."""
        return thread_states(self.pid)

    def backtrace(self):
        """Every thread's stack, where gdb is installed (a debugging aid only)."""
        if not shutil.which("gdb"):
            return "(no gdb for a backtrace)"
        try:
            out = subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-nx",
                                  "-ex", "thread apply all bt 25"],
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
        except (OSError, subprocess.TimeoutExpired) as e:
            return "(gdb failed: %s)" % e
        return "\n".join(l for l in out.stdout.splitlines() if l.startswith(("#", "Thread")))

    def _join_readers(self, timeout):
        # A surviving grandchild may hold the pipes open; do not wait for it.
        deadline = time.monotonic() + timeout
        for t in self._readers:
            t.join(max(0.0, deadline - time.monotonic()))

    def terminate(self, grace=3.0):
        """End the program's whole process group (SIGTERM, then SIGKILL)."""
        self.terminated = True
        _kill_group(self.proc, grace)
        self._join_readers(0.5)


def _kill_group(proc, grace):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            pass
    # The group may outlive its leader; SIGKILL whatever is left of it.
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        proc.wait(grace)
    except subprocess.TimeoutExpired:
        raise HarnessError("process %d does not die" % proc.pid) from None


# --------------------------------------------------------------------------
# The session

_OPENBOX_RC = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <resistance><strength>0</strength><screen_edge_strength>0</screen_edge_strength></resistance>
  <focus>
    <focusNew>yes</focusNew><followMouse>no</followMouse><focusLast>yes</focusLast>
    <underMouse>no</underMouse><raiseOnFocus>no</raiseOnFocus>
  </focus>
  <placement><policy>Smart</policy><center>yes</center><monitor>Primary</monitor></placement>
  <theme>
    <name>Clearlooks</name><titleLayout>NLIMC</titleLayout>
    <keepBorder>yes</keepBorder><animateIconify>no</animateIconify>
  </theme>
  <desktops><number>1</number><firstdesk>1</firstdesk><popupTime>0</popupTime></desktops>
  <resize><drawContents>yes</drawContents><popupShow>Never</popupShow></resize>
  <margins><top>0</top><bottom>0</bottom><left>0</left><right>0</right></margins>
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
  <mouse>
    <dragThreshold>3</dragThreshold>
    <doubleClickTime>500</doubleClickTime>
    <screenEdgeWarpTime>0</screenEdgeWarpTime>
    <context name="Client">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
    </context>
    <context name="Titlebar">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
    </context>
    <context name="Iconify">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Iconify"/></mousebind>
    </context>
    <context name="Maximize">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind>
    </context>
    <context name="Close">
      <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
      <mousebind button="Left" action="Click"><action name="Close"/></mousebind>
    </context>
  </mouse>
  <applications/>
</openbox_config>
"""

# Variables of the caller's desktop that would change how Qt behaves.
_DROPPED_ENV = re.compile(r"^(QT_|QML|WAYLAND_|XDG_|DBUS_|GTK_|GDK_|KDE_|GNOME_|DESKTOP_SESSION$|"
                          r"SESSION_MANAGER$|XAUTHORITY$|DISPLAY$|XMODIFIERS$|LANGUAGE$|LC_)")



class XSession:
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

    # -- lifecycle

    def __enter__(self):
        try:
            self._start()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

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
            rc = os.path.join(self.tmpdir, "openbox-rc.xml")
            with open(rc, "w") as f:
                f.write(_OPENBOX_RC)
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

    # -- keyboard

    def _keyboard_mapping(self):
        """{keycode: [keysym per column]}, read afresh (a tool may remap keys)."""
        first = self.x.display.info.min_keycode
        count = self.x.display.info.max_keycode - first + 1
        return {first + i: list(syms) for i, syms in enumerate(self.x.get_keyboard_mapping(first, count))}

    def keycode(self, key):
        """Keycode for a keycode (int) or keysym name; the key whose lowest
        column carries the keysym wins (so "KP_1" and "KP_End" give the same
        keypad key)."""
        if isinstance(key, int):
            return key
        sym = keysym_from_name(key)
        best = None
        for code, syms in self._keyboard_mapping().items():
            if sym in syms:
                col = syms.index(sym)
                if best is None or col < best[0]:
                    best = (col, code)
        if best is None:
            raise HarnessError("no key carries the keysym %s" % key)
        return best[1]

    def key_is_down(self, key):
        """Whether the server has the key down (QueryKeymap)."""
        code = self.keycode(key)
        return bool(self.x.query_keymap()[code // 8] & (1 << (code % 8)))

    def _key(self, code, down):
        self.x.xtest_fake_input(X.KeyPress if down else X.KeyRelease, code)
        # Returns once the server has processed the event, not merely queued it.
        wait_until(lambda: self.key_is_down(code) == down, 2.0, 0.005,
                   "key %d %s" % (code, "down" if down else "up"))

    def key_down(self, key):
        self._key(self.keycode(key), True)

    def key_up(self, key):
        self._key(self.keycode(key), False)

    @contextlib.contextmanager
    def _no_repeat(self, codes):
        # Under load the harness can be held up between a press and its
        # release for longer than the server's auto-repeat delay; a tap must
        # stay one press all the same, so its keys do not repeat meanwhile.
        repeats = self.x.get_keyboard_control().auto_repeats
        for c in codes:
            self.x.change_keyboard_control(key=c, auto_repeat_mode=X.AutoRepeatModeOff)
        try:
            yield
        finally:
            for c in codes:
                on = repeats[c // 8] & (1 << (c % 8))
                self.x.change_keyboard_control(key=c, auto_repeat_mode=X.AutoRepeatModeOn if on else X.AutoRepeatModeOff)
            self.x.sync()

    def tap(self, key, hold=0.0):
        """Press and release one key; with hold, keep it down for hold
        seconds (the server auto-repeats it then, if auto-repeat is on)."""
        code = self.keycode(key)
        if hold:
            self._key(code, True)
            time.sleep(hold)
            self._key(code, False)
            return
        with self._no_repeat([code]):
            self._key(code, True)
            self._key(code, False)

    def combo(self, *keys):
        """Press keys in order and release them in reverse ("Alt_L", "F4")."""
        codes = [self.keycode(k) for k in keys]
        with self._no_repeat(codes):
            for c in codes:
                self._key(c, True)
            for c in reversed(codes):
                self._key(c, False)

    def keypad_keycode(self, digit):
        return self.keycode("KP_%d" % digit)

    def keypad(self, digit, hold=0.0):
        """Press and release the keypad key of a digit; NumLock stays as it is."""
        self.tap(self.keypad_keycode(digit), hold)

    def alt_f4(self):
        self.combo("Alt_L", "F4")

    def hold(self, key, seconds):
        """Hold a key down for seconds, with the server's auto-repeat switched on."""
        self.set_autorepeat(True)
        self.tap(key, hold=seconds)

    def set_autorepeat(self, on):
        self.x.change_keyboard_control(auto_repeat_mode=X.AutoRepeatModeOn if on else X.AutoRepeatModeOff)
        self.x.sync()

    def autorepeat_on(self):
        return self.x.get_keyboard_control().global_auto_repeat == X.AutoRepeatModeOn

    def _modifier_bit(self, keysym):
        mapping = self._keyboard_mapping()
        for index, codes in enumerate(self.x.get_modifier_mapping()):
            if any(keysym in mapping.get(c, ()) for c in codes if c):
                return 1 << index
        raise HarnessError("no modifier carries keysym 0x%x" % keysym)

    def modifier_state(self):
        """Core modifier-and-button mask (effective state, locks included)."""
        return self.root.xwin.query_pointer().mask

    def numlock_on(self):
        return bool(self.modifier_state() & self._modifier_bit(XK.XK_Num_Lock))

    def set_numlock(self, on, timeout=5.0):
        """Lock or unlock NumLock (numlockx) and wait until the server reports it."""
        self.run_tool(["numlockx", "on" if on else "off"])
        wait_until(lambda: self.numlock_on() == on, timeout, 0.02, "NumLock %s" % ("on" if on else "off"))

    # -- pointer

    def pointer(self):
        """Pointer position in root coordinates."""
        p = self.root.xwin.query_pointer()
        return p.root_x, p.root_y

    def move_pointer(self, x, y):
        """Move the pointer to root coordinates."""
        self.x.xtest_fake_input(X.MotionNotify, 0, root=self.root.id, x=x, y=y)
        wait_until(lambda: self.pointer() == (x, y), 2.0, 0.01, "the pointer at (%d,%d)" % (x, y))

    # The waits below matter: while the window manager holds a synchronous
    # grab (its click-to-focus binding), the server queues later events and
    # fills in their pointer position only when it replays them; a pointer
    # move sent too early would then move the release too.
    def _button_down(self, button):
        return bool(self.modifier_state() & (1 << (7 + button)))

    def mouse_down(self, button=1):
        self.x.xtest_fake_input(X.ButtonPress, button)
        if 1 <= button <= 5:
            wait_until(lambda: self._button_down(button), 2.0, 0.005, "button %d down" % button)
        else:
            self.x.sync()

    def mouse_up(self, button=1):
        self.x.xtest_fake_input(X.ButtonRelease, button)
        if 1 <= button <= 5:
            wait_until(lambda: not self._button_down(button), 2.0, 0.005, "button %d up" % button)
        else:
            self.x.sync()

    def click(self, window, x, y, button=1, count=1):
        """Click count times at client coordinates (x, y) of window."""
        g = window.geometry()
        self.move_pointer(g.x + x, g.y + y)
        for _ in range(count):
            self.mouse_down(button)
            self.mouse_up(button)

    def double_click(self, window, x, y, button=1):
        self.click(window, x, y, button, count=2)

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


# --------------------------------------------------------------------------
# The unittest fixture

class SessionTestCase(unittest.TestCase):
    """One XSession per test class, NumLock on and the pointer off every
    window; start what the class's checks share in set_up_session().

    A failing check (or subTest) is recorded at the moment it fails, before
    any tear-down ends the programs: the whole screen and each window of the
    session's programs as PNGs under $XHARNESS_ARTIFACTS, and on stderr the
    focus, the threads (with kernel wait channels) and a gdb backtrace of
    each program still running, the stderr of each program not yet ended by
    terminate(), and the openbox threads and log.
    """

    session_options = {}  # XSession(**session_options)

    @classmethod
    def setUpClass(cls):
        cls.xs = XSession(**cls.session_options)
        cls.xs.__enter__()
        try:
            cls.xs.set_numlock(True)
            # Off every window: no hover looks, no crossing events.
            cls.xs.move_pointer(0, 0)
            cls.set_up_session()
        except BaseException:
            cls.xs.close()
            raise

    @classmethod
    def set_up_session(cls):
        """Start what the class's checks share (called once, in setUpClass)."""

    @classmethod
    def tearDownClass(cls):
        cls.xs.close()

    def setUp(self):
        self.xs.set_numlock(True)
        self.xs.set_autorepeat(True)

    def _callTestMethod(self, method):
        try:
            method()
        except Exception as e:
            self.record_failure(e)
            raise

    @contextlib.contextmanager
    def subTest(self, msg=None, **params):
        with super().subTest(msg, **params):
            try:
                yield
            except Exception as e:
                self.record_failure(e, msg)
                raise

    def record_failure(self, error, what=None):
        """Keep what the screen and the programs looked like when a check
        failed (see the class); once per failure."""
        if getattr(error, "recorded", False):
            return
        error.recorded = True
        name = self.id().split(".", 1)[-1] + ("-%s" % what if what else "")
        name = "".join(c if c.isalnum() or c in "._-" else "_" for c in name)
        apps = [a for a in self.xs.apps if not a.terminated]
        lines = []
        try:
            lines.append("focus %r, active %r" % (self.xs.focus_window(), self.xs.active_window()))
            self.xs.save_artifact(name, self.xs.screenshot())
            # The screen shows only what is uncovered of each window: take
            # each window of the session's programs by itself too.
            pids = {a.pid for a in apps}
            for i, w in enumerate(self.xs.toplevels()):
                if w.pid in pids and w.is_viewable():
                    lines.append("window %r" % w)
                    self.xs.save_artifact("%s-window%d" % (name, i), w.screenshot())
        except Exception as e:  # the report must not hide the failure
            lines.append("screen not saved: %s" % e)
        for app in apps:
            label = os.path.basename(app.argv[0])
            if app.running():
                lines.append("%s threads: %s" % (label, app.thread_states()))
                lines.append(app.backtrace())
            else:
                lines.append("%s ended with %s" % (label, app.proc.returncode))
            lines.append("%s stderr: %r" % (label, app.stderr_text()))
        if self.xs._wm is not None:
            lines.append("openbox threads: " + thread_states(self.xs._wm.pid))
        lines.append("openbox log: %r" % self.xs.openbox_log())
        sys.stderr.write("--- at the failure of %s:\n%s\n" % (name, "\n".join(lines)))
