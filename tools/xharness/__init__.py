"""End-to-end harness: run real programs under Xvfb + openbox, drive them
with real X input events and look at their windows from the outside.

Built on python3-xlib (the X connection, window properties, XTEST input,
GetImage screenshots) and Pillow (the images).  Xvfb and openbox must be
installed; numlockx is used for NumLock.  The modules: errors (HarnessError,
wait_until), image, window, programs (App), keyboard (input), session
(XSession; openbox-rc.xml is its window manager's configuration), testcase
(SessionTestCase) and scripts (what the test scripts share).

Input goes through the XTEST extension, the same path xdotool takes: the
server turns the fake key and button events into ordinary device events, so
the program under test receives them as if typed.  Every input call returns
once the server has processed the event, not merely queued it.

Keypad keys go by keycode (``keypad(digit)``, or ``"KP_1"``, which resolves
to the keypad key's keycode); what they mean is up to the NumLock state,
which only ``set_numlock`` changes.  What Qt makes of keypad keys, NumLock
and held keys under this server is in tests/e2e/README.md.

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

from .errors import HarnessError, Started, XError, wait_until
from .image import Image
from .keyboard import keysym_from_name
from .programs import App, thread_states
from .scripts import SKIPPED, run_unittests, take_programs
from .session import OPENBOX_RC, XSession
from .testcase import SessionTestCase
from .window import Icon, Rect, SizeHints, Window

# The private helpers too, for modules built on the harness (a session on
# another display server).
from .programs import _kill_group  # noqa: F401,E402
from .session import _DROPPED_ENV  # noqa: F401,E402
from .window import _wid  # noqa: F401,E402

__all__ = [
    "XSession", "SessionTestCase", "App", "Window", "Image", "Rect", "SizeHints", "Icon",
    "XError", "HarnessError", "keysym_from_name", "wait_until", "run_unittests", "thread_states",
    "take_programs", "SKIPPED", "OPENBOX_RC", "Started",
]
