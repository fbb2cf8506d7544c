"""What the harness raises, and how it waits."""

import time

import Xlib.error


class HarnessError(RuntimeError):
    """The harness could not do what was asked (timeout, missing tool...)."""


# An X error reply (BadWindow for a window that is gone, BadMatch for an
# image of an unmapped one...): python-xlib's exception classes.
XError = Xlib.error.XError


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


class Started:
    """A context manager over _start() and close(): what _start() began is
    ended by close(), also when _start() itself fails half-way."""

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
