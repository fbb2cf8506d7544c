"""Windows of the session, seen from outside through their X properties."""

from collections import namedtuple

import Xlib.error
from Xlib import X, Xatom, Xutil

from .errors import HarnessError, XError, wait_until

Rect = namedtuple("Rect", "x y width height")
SizeHints = namedtuple("SizeHints", "flags min_size max_size win_gravity")
Icon = namedtuple("Icon", "width height argb")


def _wid(obj):
    """The id of a python-xlib window object, or the plain number (X.NONE,
    X.PointerRoot) that a reply gives instead of one."""
    return getattr(obj, "id", obj)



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

    def painted(self, timeout=30.0, what=None):
        """The client area once it has been painted (more than two colours)
        and nothing was drawn while it was taken (xs.wait_drawn)."""
        def shown():
            img = self.screenshot()
            return img if len(img.colours()) > 2 else None
        return self.session.wait_drawn(shown, timeout, what or "%r to be painted" % self, still=True)

    def click(self, x, y, button=1):
        self.session.click(self, x, y, button)

    def wait_pixel(self, x, y, rgb, timeout=30.0, tolerance=0):
        """Wait until the client pixel (x, y) has the colour rgb, looking
        each time something is drawn; return the image."""
        def check():
            img = self.screenshot()
            px = img.pixel(x, y)
            return img if all(abs(a - b) <= tolerance for a, b in zip(px, rgb)) else None
        return self.session.wait_drawn(check, timeout, "pixel (%d,%d) of %r to be %r" % (x, y, self, rgb))
