"""End-to-end harness: run real programs under Xvfb + openbox, drive them
with real X input events and look at their windows from the outside.

Python 3 standard library only.  Xvfb, openbox and xwd must be installed;
numlockx is used for NumLock.

Everything the harness reads about windows comes over its own X connection
(a small client of the core protocol below), so results are exact values, not
parsed tool output.  Input goes through the XTEST extension, the same path
xdotool takes: the server turns the fake key and button events into ordinary
device events, so the program under test receives them as if typed.

Keypad keys: press them by keycode (``XSession.keypad(digit)``, or
``key_down``/``key_up`` with ``"KP_1"``, which resolves to the keypad key's
keycode).  What a keypad keycode means is decided by the NumLock state, which
the harness sets with ``set_numlock`` and never touches otherwise.  (With
xdotool by hand: ``xdotool key KP_1`` presses Num_Lock around the key and so
flips the lock; ``xdotool key 87`` or ``xdotool key KP_End``, the keysym of
the key's first level, send the bare keypad key.)

Held keys: by default the server auto-repeats a held key as release+press
pairs, and Qt flags them as auto-repeat only when the press is already queued
behind the release, which under CPU load it mostly is not.  A program that
acts on key release needs XKB detectable auto-repeat (see keyprobe's
--detectable-autorepeat) to see a single release per hold.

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

Processes are started in their own process groups with a parent-death signal
(via setpriv), and torn down on exit, also when the test fails; start them
from the thread that owns the session (the death signal follows that thread).
"""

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
import zlib
from collections import namedtuple

__all__ = [
    "XSession", "App", "Window", "Image", "Rect", "SizeHints", "Icon",
    "XConnection", "XError", "HarnessError", "keysym_from_name", "wait_until",
]


class HarnessError(RuntimeError):
    """The harness could not do what was asked (timeout, missing tool...)."""


class XError(RuntimeError):
    """An X protocol error reply."""

    def __init__(self, code, value, opcode):
        super().__init__("X error %d (bad value 0x%x) in request %d" % (code, value, opcode))
        self.code = code
        self.value = value
        self.opcode = opcode


BAD_WINDOW = 3

Rect = namedtuple("Rect", "x y width height")
SizeHints = namedtuple("SizeHints", "flags position size min_size max_size win_gravity")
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


# --------------------------------------------------------------------------
# Keysyms

_NAMED_KEYSYMS = {
    "BackSpace": 0xff08, "Tab": 0xff09, "Return": 0xff0d, "Escape": 0xff1b,
    "Delete": 0xffff, "Home": 0xff50, "Left": 0xff51, "Up": 0xff52,
    "Right": 0xff53, "Down": 0xff54, "Prior": 0xff55, "Page_Up": 0xff55,
    "Next": 0xff56, "Page_Down": 0xff56, "End": 0xff57, "Insert": 0xff63,
    "Menu": 0xff67, "Num_Lock": 0xff7f, "Caps_Lock": 0xffe5,
    "KP_Enter": 0xff8d, "KP_Home": 0xff95, "KP_Left": 0xff96, "KP_Up": 0xff97,
    "KP_Right": 0xff98, "KP_Down": 0xff99, "KP_Prior": 0xff9a,
    "KP_Page_Up": 0xff9a, "KP_Next": 0xff9b, "KP_Page_Down": 0xff9b,
    "KP_End": 0xff9c, "KP_Begin": 0xff9d, "KP_Insert": 0xff9e,
    "KP_Delete": 0xff9f, "KP_Multiply": 0xffaa, "KP_Add": 0xffab,
    "KP_Subtract": 0xffad, "KP_Decimal": 0xffae, "KP_Divide": 0xffaf,
    "Shift_L": 0xffe1, "Shift_R": 0xffe2, "Control_L": 0xffe3,
    "Control_R": 0xffe4, "Alt_L": 0xffe9, "Alt_R": 0xffea,
    "Super_L": 0xffeb, "Super_R": 0xffec, "space": 0x20,
}
_NAMED_KEYSYMS.update({"KP_%d" % d: 0xffb0 + d for d in range(10)})
_NAMED_KEYSYMS.update({"F%d" % n: 0xffbd + n for n in range(1, 13)})


def keysym_from_name(name):
    """Keysym value of an X keysym name ("KP_1", "F4", "a", "1", "space")."""
    if name in _NAMED_KEYSYMS:
        return _NAMED_KEYSYMS[name]
    if len(name) == 1 and 0x20 <= ord(name) <= 0x7e:
        return ord(name)
    if name.startswith("0x"):
        return int(name, 16)
    raise HarnessError("unknown keysym name %r" % name)


# --------------------------------------------------------------------------
# A minimal client of the X11 core protocol (plus XTEST fake input)

def _pad4(n):
    return (4 - n % 4) % 4


class XConnection:
    """Synchronous X connection over the local socket; one request at a time."""

    def __init__(self, display_number, cookie=None, timeout=10.0):
        self._lock = threading.RLock()
        self._sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self._sock.settimeout(timeout)
        self._sock.connect("/tmp/.X11-unix/X%d" % display_number)
        self._seq = 0
        self._atoms = {}
        self._atom_names = {}
        self._xtest = None
        name = b"MIT-MAGIC-COOKIE-1" if cookie else b""
        data = cookie or b""
        self._sock.sendall(struct.pack("<BxHHHH2x", 0x6C, 11, 0, len(name), len(data))
                           + name + b"\0" * _pad4(len(name)) + data + b"\0" * _pad4(len(data)))
        head = self._recv(8)
        status, reason_len, _, _, extra = struct.unpack("<BBHHH", head)
        body = self._recv(extra * 4)
        if status != 1:
            raise HarnessError("X connection refused: %r" % body[:reason_len])
        vendor_len, _max_req, _nscreens, nformats = struct.unpack_from("<HHBB", body, 16)
        self.min_keycode, self.max_keycode = struct.unpack_from("<BB", body, 26)
        off = 32 + vendor_len + _pad4(vendor_len) + 8 * nformats
        self.root, = struct.unpack_from("<I", body, off)
        self.screen_width, self.screen_height = struct.unpack_from("<HH", body, off + 20)
        self.root_depth, = struct.unpack_from("<B", body, off + 38)

    def close(self):
        with self._lock:
            try:
                self._sock.close()
            except OSError:
                pass

    # -- transport

    def _recv(self, n):
        chunks = []
        while n:
            chunk = self._sock.recv(n)
            if not chunk:
                raise HarnessError("X server closed the connection")
            chunks.append(chunk)
            n -= len(chunk)
        return b"".join(chunks)

    def _send(self, opcode, data1, body):
        """Send one request; body excludes the 4-byte header; returns its sequence."""
        length = 1 + (len(body) + _pad4(len(body))) // 4
        self._sock.sendall(struct.pack("<BBH", opcode, data1, length) + body + b"\0" * _pad4(len(body)))
        self._seq = (self._seq + 1) & 0xFFFF
        return self._seq

    def _read_reply(self, seq):
        while True:
            packet = self._recv(32)
            kind = packet[0] & 0x7F
            if kind == 0:
                code, pseq, value = struct.unpack_from("<BHI", packet, 1)
                _minor, major = struct.unpack_from("<HB", packet, 8)
                if pseq == seq:
                    raise XError(code, value, major)
                continue  # stale: void requests collect their own errors
            if kind == 1:
                extra, = struct.unpack_from("<I", packet, 4)
                packet += self._recv(extra * 4)
                if struct.unpack_from("<H", packet, 2)[0] == seq:
                    return packet
                continue
            if kind == 35:  # GenericEvent carries extra data
                extra, = struct.unpack_from("<I", packet, 4)
                self._recv(extra * 4)
            # Other events (MappingNotify goes to every client) are of no interest.

    def request(self, opcode, data1=0, body=b""):
        with self._lock:
            return self._read_reply(self._send(opcode, data1, body))

    def void_request(self, opcode, data1=0, body=b""):
        """Send a request without reply and wait until the server has done it."""
        with self._lock:
            seq = self._send(opcode, data1, body)
            sync_seq = self._send(43, 0, b"")  # GetInputFocus as a round trip
            while True:
                packet = self._recv(32)
                kind = packet[0] & 0x7F
                if kind == 0:
                    code, pseq, value = struct.unpack_from("<BHI", packet, 1)
                    if pseq == seq:
                        self._read_reply(sync_seq)
                        raise XError(code, value, packet[10])
                elif kind == 1:
                    extra, = struct.unpack_from("<I", packet, 4)
                    self._recv(extra * 4)
                    if struct.unpack_from("<H", packet, 2)[0] == sync_seq:
                        return
                elif kind == 35:
                    extra, = struct.unpack_from("<I", packet, 4)
                    self._recv(extra * 4)

    def sync(self):
        self.request(43)

    # -- atoms and properties

    def atom(self, name, only_if_exists=False):
        if name in self._atoms:
            return self._atoms[name]
        raw = name.encode()
        reply = self.request(16, 1 if only_if_exists else 0, struct.pack("<H2x", len(raw)) + raw)
        value, = struct.unpack_from("<I", reply, 8)
        if value:
            self._atoms[name] = value
            self._atom_names[value] = name
        return value

    def atom_name(self, atom):
        if atom not in self._atom_names:
            reply = self.request(17, 0, struct.pack("<I", atom))
            n, = struct.unpack_from("<H", reply, 8)
            self._atom_names[atom] = reply[32:32 + n].decode("latin-1")
        return self._atom_names[atom]

    def get_property(self, window, name, type_name=None):
        """(type atom, format, value bytes) of a property, or None if unset."""
        prop = self.atom(name, only_if_exists=True)
        if not prop:
            return None
        ptype = self.atom(type_name) if type_name else 0
        reply = self.request(20, 0, struct.pack("<IIIII", window, prop, ptype, 0, 1 << 26))
        fmt = reply[1]
        rtype, _after, nitems = struct.unpack_from("<III", reply, 8)
        if rtype == 0:
            return None
        return rtype, fmt, reply[32:32 + nitems * (fmt // 8)]

    def get_cardinals(self, window, name):
        prop = self.get_property(window, name)
        if prop is None or prop[1] != 32:
            return None
        return list(struct.unpack("<%dI" % (len(prop[2]) // 4), prop[2]))

    # -- windows

    def query_tree(self, window):
        """(root, parent, children bottom-to-top)."""
        reply = self.request(15, 0, struct.pack("<I", window))
        root, parent, n = struct.unpack_from("<IIH", reply, 8)
        return root, parent, list(struct.unpack_from("<%dI" % n, reply, 32))

    def get_geometry(self, window):
        """(x, y, width, height, border_width) relative to the parent."""
        reply = self.request(14, 0, struct.pack("<I", window))
        return struct.unpack_from("<hhHHH", reply, 12)

    def translate(self, src, dst, x=0, y=0):
        reply = self.request(40, 0, struct.pack("<IIhh", src, dst, x, y))
        return struct.unpack_from("<hh", reply, 12)

    def window_attributes(self, window):
        reply = self.request(3, 0, struct.pack("<I", window))
        return {"map_state": reply[26], "override_redirect": bool(reply[27]),
                "class": struct.unpack_from("<H", reply, 12)[0]}

    def input_focus(self):
        reply = self.request(43)
        return struct.unpack_from("<I", reply, 8)[0]

    # -- keyboard and pointer state

    def query_pointer(self):
        """(root_x, root_y, modifier-and-button mask)."""
        reply = self.request(38, 0, struct.pack("<I", self.root))
        rx, ry, _wx, _wy, mask = struct.unpack_from("<hhhhH", reply, 16)
        return rx, ry, mask

    def query_keymap(self):
        """32 bytes, one bit per keycode: the keys that are down."""
        return self.request(44)[8:40]

    def keyboard_mapping(self):
        """{keycode: [keysym per column]}."""
        count = self.max_keycode - self.min_keycode + 1
        reply = self.request(101, 0, struct.pack("<BB2x", self.min_keycode, count))
        per = reply[1]
        syms = struct.unpack_from("<%dI" % (count * per), reply, 32)
        return {self.min_keycode + i: list(syms[i * per:(i + 1) * per]) for i in range(count)}

    def modifier_mapping(self):
        """Eight lists (Shift, Lock, Control, Mod1..Mod5) of keycodes."""
        reply = self.request(119)
        per = reply[1]
        data = reply[32:32 + 8 * per]
        return [[k for k in data[i * per:(i + 1) * per] if k] for i in range(8)]

    def keyboard_control(self):
        reply = self.request(103)
        led_mask, = struct.unpack_from("<I", reply, 8)
        return {"global_auto_repeat": bool(reply[1]), "led_mask": led_mask}

    def set_auto_repeat(self, on):
        # ChangeKeyboardControl, value mask AutoRepeatMode.
        self.void_request(102, 0, struct.pack("<II", 0x80, 1 if on else 0))

    # -- XTEST

    def _xtest_opcode(self):
        if self._xtest is None:
            name = b"XTEST"
            reply = self.request(98, 0, struct.pack("<H2x", len(name)) + name)
            if not reply[8]:
                raise HarnessError("the X server has no XTEST extension")
            self._xtest = reply[9]
        return self._xtest

    def fake_input(self, event_type, detail, x=0, y=0):
        """XTestFakeInput: 2/3 key press/release, 4/5 button press/release,
        6 absolute pointer motion to (x, y) on the root window."""
        opcode = self._xtest_opcode()
        body = struct.pack("<BBHIIIIhhIHBB", event_type, detail, 0, 0,
                           self.root if event_type == 6 else 0, 0, 0, x, y, 0, 0, 0, 0)
        # The minor opcode takes the header's data byte; the event starts the body.
        self.void_request(opcode, 2, body)


# --------------------------------------------------------------------------
# Screenshots

class Image:
    """An RGB image; (0, 0) is the top-left of what was captured."""

    def __init__(self, width, height, rgb):
        self.width = width
        self.height = height
        self.rgb = bytes(rgb)  # row-major, 3 bytes per pixel

    def pixel(self, x, y):
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise IndexError("pixel (%d, %d) outside %dx%d" % (x, y, self.width, self.height))
        i = (y * self.width + x) * 3
        return tuple(self.rgb[i:i + 3])

    def crop(self, x, y, width, height):
        rows = []
        for row in range(y, y + height):
            start = (row * self.width + x) * 3
            rows.append(self.rgb[start:start + width * 3])
        return Image(width, height, b"".join(rows))

    def colours(self):
        """Set of the distinct colours in the image."""
        return {self.rgb[i:i + 3] for i in range(0, len(self.rgb), 3)}

    def save_ppm(self, path):
        with open(path, "wb") as f:
            f.write(b"P6\n%d %d\n255\n" % (self.width, self.height))
            f.write(self.rgb)

    def save_png(self, path):
        stride = self.width * 3
        raw = b"".join(b"\0" + self.rgb[r * stride:(r + 1) * stride] for r in range(self.height))

        def chunk(tag, data):
            return (struct.pack(">I", len(data)) + tag + data
                    + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF))

        with open(path, "wb") as f:
            f.write(b"\x89PNG\r\n\x1a\n")
            f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0)))
            f.write(chunk(b"IDAT", zlib.compress(raw, 6)))
            f.write(chunk(b"IEND", b""))

    @classmethod
    def from_xwd(cls, data):
        """Decode an xwd dump (ZPixmap, 24 or 32 bits per pixel, TrueColor)."""
        fields = struct.unpack_from(">25I", data, 0)
        (header_size, version, pixmap_format, _depth, width, height, _xoff,
         byte_order, _unit, _bit_order, _pad, bpp, bpl, _vclass,
         rmask, gmask, bmask, _bits_rgb, _cmap_entries, ncolors) = fields[:20]
        if version != 7 or pixmap_format != 2 or bpp not in (24, 32):
            raise HarnessError("unsupported xwd image (version %d, format %d, %d bpp)"
                               % (version, pixmap_format, bpp))
        offset = header_size + 12 * ncolors
        pixels = data[offset:offset + bpl * height]
        if len(pixels) < bpl * height:
            raise HarnessError("truncated xwd image")
        step = bpp // 8
        if (step == 4 and byte_order == 0 and (rmask, gmask, bmask) == (0xFF0000, 0xFF00, 0xFF)
                and bpl == width * 4):
            # The common case (BGRX in memory): reorder by slicing.
            out = bytearray(width * height * 3)
            out[0::3] = pixels[2::4]
            out[1::3] = pixels[1::4]
            out[2::3] = pixels[0::4]
            return cls(width, height, out)

        def shift_of(mask):
            return (mask & -mask).bit_length() - 1

        shifts = [(m, shift_of(m), m >> shift_of(m)) for m in (rmask, gmask, bmask)]
        order = "little" if byte_order == 0 else "big"
        out = bytearray()
        for y in range(height):
            row = pixels[y * bpl:y * bpl + width * step]
            for x in range(0, width * step, step):
                value = int.from_bytes(row[x:x + step], order)
                for mask, shift, top in shifts:
                    out.append(((value & mask) >> shift) * 255 // top)
        return cls(width, height, out)


# --------------------------------------------------------------------------
# Windows, seen from outside

_SIZE_FLAGS = {"us_position": 1, "us_size": 2, "p_position": 4, "p_size": 8,
               "p_min_size": 16, "p_max_size": 32, "p_resize_inc": 64,
               "p_aspect": 128, "p_base_size": 256, "p_win_gravity": 512}


_MWM_FUNCTIONS = {"all": 1, "resize": 2, "move": 4, "minimize": 8, "maximize": 16, "close": 32}
_MWM_DECORATIONS = {"all": 1, "border": 2, "resizeh": 4, "title": 8, "menu": 16,
                    "minimize": 32, "maximize": 64}


class Window:
    """A top-level client window (the one the program created, inside the
    window manager's frame)."""

    def __init__(self, session, wid):
        self.session = session
        self.id = wid

    def __eq__(self, other):
        return isinstance(other, Window) and other.id == self.id

    def __hash__(self):
        return hash(self.id)

    def __repr__(self):
        try:
            return "<Window 0x%x %r>" % (self.id, self.title)
        except (XError, HarnessError):
            return "<Window 0x%x (gone)>" % self.id

    @property
    def _x(self):
        return self.session.x

    def exists(self):
        try:
            self._x.get_geometry(self.id)
            return True
        except XError as e:
            if e.code in (BAD_WINDOW, 9):  # BadWindow, BadDrawable
                return False
            raise

    @property
    def title(self):
        """_NET_WM_NAME (UTF-8), else WM_NAME; None if neither is set."""
        prop = self._x.get_property(self.id, "_NET_WM_NAME")
        if prop is not None and prop[1] == 8:
            return prop[2].decode("utf-8", "replace")
        prop = self._x.get_property(self.id, "WM_NAME")
        if prop is not None and prop[1] == 8:
            encoding = "utf-8" if self._x.atom_name(prop[0]) == "UTF8_STRING" else "latin-1"
            return prop[2].decode(encoding, "replace")
        return None

    @property
    def pid(self):
        values = self._x.get_cardinals(self.id, "_NET_WM_PID")
        return values[0] if values else None

    def atoms(self, name):
        """Names of the atoms in an ATOM[] property (empty list if unset)."""
        values = self._x.get_cardinals(self.id, name) or []
        return [self._x.atom_name(a) for a in values]

    def get_property(self, name):
        """(type atom, format, bytes) of a property of the window, or None."""
        return self._x.get_property(self.id, name)

    @property
    def transient_for(self):
        values = self._x.get_cardinals(self.id, "WM_TRANSIENT_FOR")
        return Window(self.session, values[0]) if values and values[0] else None

    def is_viewable(self):
        try:
            return self._x.window_attributes(self.id)["map_state"] == 2
        except XError:
            return False

    def wm_state(self):
        """ICCCM WM_STATE: 0 withdrawn, 1 normal, 3 iconic; None if unset."""
        values = self._x.get_cardinals(self.id, "WM_STATE")
        return values[0] if values else None

    def geometry(self):
        """Client area in root coordinates."""
        _x, _y, w, h, _bw = self._x.get_geometry(self.id)
        rx, ry = self._x.translate(self.id, self._x.root, 0, 0)
        return Rect(rx, ry, w, h)

    def frame_extents(self):
        """_NET_FRAME_EXTENTS as (left, right, top, bottom), or None."""
        values = self._x.get_cardinals(self.id, "_NET_FRAME_EXTENTS")
        return tuple(values[:4]) if values and len(values) >= 4 else None

    def outer_origin(self):
        """Top-left of the outer frame: client origin minus the frame extents."""
        g = self.geometry()
        ext = self.frame_extents() or (0, 0, 0, 0)
        return g.x - ext[0], g.y - ext[2]

    def frame_rect(self):
        """Outer rectangle of the window manager's frame (the ancestor that is a
        child of the root), borders included."""
        wid = self.id
        while True:
            root, parent, _ = self._x.query_tree(wid)
            if parent == root or parent == 0:
                break
            wid = parent
        x, y, w, h, bw = self._x.get_geometry(wid)
        return Rect(x, y, w + 2 * bw, h + 2 * bw)

    def size_hints(self):
        """WM_NORMAL_HINTS decoded; min_size/max_size are None when not set."""
        values = self._x.get_cardinals(self.id, "WM_NORMAL_HINTS")
        if not values:
            return None
        values += [0] * (18 - len(values))
        flags = values[0]
        names = {n for n, bit in _SIZE_FLAGS.items() if flags & bit}
        return SizeHints(
            flags=names,
            position=(values[1], values[2]) if flags & 5 else None,
            size=(values[3], values[4]) if flags & 10 else None,
            min_size=(values[5], values[6]) if flags & 16 else None,
            max_size=(values[7], values[8]) if flags & 32 else None,
            win_gravity=values[17] if flags & 512 else None)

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
        values = self._x.get_cardinals(self.id, "_MOTIF_WM_HINTS")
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
        values = self._x.get_cardinals(self.id, "_NET_WM_ICON") or []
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

    def screenshot(self):
        """The client area as an Image in client coordinates."""
        return self.session.screenshot(self)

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
        for tool in ("Xvfb", "xwd") + (("openbox",) if self.wm else ()):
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

        cookie = os.urandom(16)
        authfile = os.path.join(self.tmpdir, "Xauthority")
        with open(authfile, "wb") as f:
            # A FamilyWild entry with no display number matches whatever
            # display -displayfd picks.
            def field(b):
                return struct.pack(">H", len(b)) + b
            f.write(struct.pack(">H", 0xFFFF) + field(b"") + field(b"")
                    + field(b"MIT-MAGIC-COOKIE-1") + field(cookie))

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
        self.x = XConnection(number, cookie)

        if self.wm:
            rc = os.path.join(self.tmpdir, "openbox-rc.xml")
            with open(rc, "w") as f:
                f.write(_OPENBOX_RC)
            with open(os.path.join(self.tmpdir, "openbox.log"), "wb") as log:
                self._wm = subprocess.Popen(
                    self._guard(["openbox", "--config-file", rc, "--sm-disable"]), env=env,
                    stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT,
                    start_new_session=True)
            wait_until(self._wm_ready, self.start_timeout, 0.02, "openbox to manage the screen")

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
        try:
            with open(os.path.join(self.tmpdir, name), "rb") as f:
                return f.read()[-4000:].decode("utf-8", "replace")
        except OSError:
            return ""

    def _wm_ready(self):
        if self._wm.poll() is not None:
            raise HarnessError("openbox exited: " + self._log("openbox.log"))
        check = self.x.get_cardinals(self.x.root, "_NET_SUPPORTING_WM_CHECK")
        if not check:
            return False
        try:
            own = self.x.get_cardinals(check[0], "_NET_SUPPORTING_WM_CHECK")
        except XError:
            return False
        return bool(own) and own[0] == check[0] and self.x.get_cardinals(self.x.root, "_NET_CLIENT_LIST") is not None

    def wm_name(self):
        check = self.x.get_cardinals(self.x.root, "_NET_SUPPORTING_WM_CHECK")
        prop = self.x.get_property(check[0], "_NET_WM_NAME") if check else None
        return prop[2].decode("utf-8", "replace") if prop else None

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
            self.x.close()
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

    # -- windows

    def toplevels(self):
        """Managed top-level windows (_NET_CLIENT_LIST), oldest first."""
        ids = self.x.get_cardinals(self.x.root, "_NET_CLIENT_LIST") or []
        return [Window(self, i) for i in ids]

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
        for wid in self.x.query_tree(self.x.root)[2]:
            try:
                attrs = self.x.window_attributes(wid)
            except XError:
                continue
            if attrs["override_redirect"] and attrs["map_state"] == 2:
                out.append(Window(self, wid))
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
        wid = self.x.input_focus()
        clients = set(self.x.get_cardinals(self.x.root, "_NET_CLIENT_LIST") or [])
        while wid not in (0, 1, self.x.root):
            if wid in clients:
                return Window(self, wid)
            try:
                wid = self.x.query_tree(wid)[1]
            except XError:
                return None
        return None

    def active_window(self):
        values = self.x.get_cardinals(self.x.root, "_NET_ACTIVE_WINDOW")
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

    def keycode(self, key):
        """Keycode for a keycode (int) or keysym name; the key whose lowest
        column carries the keysym wins (so "KP_1" and "KP_End" give the same
        keypad key)."""
        if isinstance(key, int):
            return key
        sym = keysym_from_name(key)
        best = None
        for code, syms in self.x.keyboard_mapping().items():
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
        self.x.fake_input(2 if down else 3, code)
        # Returns once the server has processed the event, not merely queued it.
        wait_until(lambda: self.key_is_down(code) == down, 2.0, 0.005,
                   "key %d %s" % (code, "down" if down else "up"))

    def key_down(self, key):
        self._key(self.keycode(key), True)

    def key_up(self, key):
        self._key(self.keycode(key), False)

    def tap(self, key, hold=0.0):
        """Press and release one key (optionally held for hold seconds)."""
        code = self.keycode(key)
        self._key(code, True)
        if hold:
            time.sleep(hold)
        self._key(code, False)

    def combo(self, *keys):
        """Press keys in order and release them in reverse ("Alt_L", "F4")."""
        codes = [self.keycode(k) for k in keys]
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
        self.x.set_auto_repeat(on)

    def autorepeat_on(self):
        return self.x.keyboard_control()["global_auto_repeat"]

    def _modifier_bit(self, keysym):
        mapping = self.x.keyboard_mapping()
        for index, codes in enumerate(self.x.modifier_mapping()):
            if any(keysym in mapping.get(c, ()) for c in codes):
                return 1 << index
        raise HarnessError("no modifier carries keysym 0x%x" % keysym)

    def modifier_state(self):
        """Core modifier-and-button mask (effective state, locks included)."""
        return self.x.query_pointer()[2]

    def numlock_on(self):
        return bool(self.modifier_state() & self._modifier_bit(_NAMED_KEYSYMS["Num_Lock"]))

    def set_numlock(self, on, timeout=5.0):
        """Lock or unlock NumLock (numlockx) and wait until the server reports it."""
        self.run_tool(["numlockx", "on" if on else "off"])
        wait_until(lambda: self.numlock_on() == on, timeout, 0.02, "NumLock %s" % ("on" if on else "off"))

    # -- pointer

    def move_pointer(self, x, y):
        """Move the pointer to root coordinates."""
        self.x.fake_input(6, 0, x, y)
        wait_until(lambda: self.x.query_pointer()[:2] == (x, y), 2.0, 0.01, "the pointer at (%d,%d)" % (x, y))

    # The waits below matter: while the window manager holds a synchronous
    # grab (its click-to-focus binding), the server queues later events and
    # fills in their pointer position only when it replays them; a pointer
    # move sent too early would then move the release too.
    def _button_down(self, button):
        return bool(self.x.query_pointer()[2] & (1 << (7 + button)))

    def mouse_down(self, button=1):
        self.x.fake_input(4, button)
        if 1 <= button <= 5:
            wait_until(lambda: self._button_down(button), 2.0, 0.005, "button %d down" % button)

    def mouse_up(self, button=1):
        self.x.fake_input(5, button)
        if 1 <= button <= 5:
            wait_until(lambda: not self._button_down(button), 2.0, 0.005, "button %d up" % button)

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

    def screenshot(self, window=None):
        """Image of a window's client area (client coordinates), or of the whole
        screen with window=None."""
        args = ["xwd", "-silent", "-nobdrs"] + (["-id", str(window.id)] if window else ["-root"])
        return Image.from_xwd(self.run_tool(args))

    def save_artifact(self, name, image):
        """Save image as PNG under $XHARNESS_ARTIFACTS (if set); return the path."""
        folder = os.environ.get("XHARNESS_ARTIFACTS")
        if not folder:
            return None
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name if name.endswith(".png") else name + ".png")
        image.save_png(path)
        return path
