"""Keyboard and pointer input through XTEST, each call returning once the
server has processed the event."""

import contextlib
import time

from Xlib import X, XK

from .errors import HarnessError, wait_until

# How long the server may take to handle an input event the harness sent.
# It handles one at once, before the next request; under heavy load the
# round trips themselves take their time. Each wait below ends as soon as
# the server shows the event handled: this bounds a hang only.
SERVER_WAIT = 30.0


def keysym_from_name(name):
    """Keysym value of an X keysym name ("KP_1", "F4", "a", "1", "space")."""
    sym = XK.string_to_keysym(name)
    if sym == X.NoSymbol:
        raise HarnessError("unknown keysym name %r" % name)
    return sym


class Input:
    """The input half of XSession: needs self.x (the display) and self.root."""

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
        wait_until(lambda: self.key_is_down(code) == down, SERVER_WAIT, 0.005,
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
        """Move the pointer to root coordinates.  Where it stays elsewhere
        once the server has handled the move, another client's grab held it
        inside a window (weston's x11 backend confines it to its own window
        from a button press until it has handled the release): the move is
        sent again until it takes."""
        def there():
            if self.pointer() == (x, y):
                return True
            self.x.xtest_fake_input(X.MotionNotify, 0, root=self.root.id, x=x, y=y)
            self.x.sync()
            return self.pointer() == (x, y)
        self.x.xtest_fake_input(X.MotionNotify, 0, root=self.root.id, x=x, y=y)
        self.x.sync()
        wait_until(there, SERVER_WAIT, 0.01, "the pointer at (%d,%d)" % (x, y))

    # The waits below matter: while the window manager holds a synchronous
    # grab (its click-to-focus binding), the server queues later events and
    # fills in their pointer position only when it replays them; a pointer
    # move sent too early would then move the release too.
    def _button_down(self, button):
        return bool(self.modifier_state() & (1 << (7 + button)))

    def mouse_down(self, button=1):
        self.x.xtest_fake_input(X.ButtonPress, button)
        if 1 <= button <= 5:
            wait_until(lambda: self._button_down(button), SERVER_WAIT, 0.005, "button %d down" % button)
        else:
            self.x.sync()

    def mouse_up(self, button=1):
        self.x.xtest_fake_input(X.ButtonRelease, button)
        if 1 <= button <= 5:
            wait_until(lambda: not self._button_down(button), SERVER_WAIT, 0.005, "button %d up" % button)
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
