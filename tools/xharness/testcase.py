"""The unittest fixture: one session per test class, and a record of what
was on the screen when a check failed."""

import contextlib
import os
import sys
import unittest

from .programs import thread_states
from .session import XSession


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
