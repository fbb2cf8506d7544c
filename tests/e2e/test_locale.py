"""End-to-end checks of the game in the sessions of other languages and
encodings: the same pixels whatever the locale, a window name that every
reader can decode, and one line on stderr where the fonts are missing.

Usage: test_locale.py --game PATH/patamoko [SameLook|WindowName|MissingFonts]
(or set E2E_GAME).
"""

import os
import subprocess
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "tools")]  # the checks' helpers; xharness

import gamescreen as game  # noqa: E402  (what the window shows where)
from xharness import HarnessError, SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402
from Xlib import X  # noqa: E402

# The sessions a player may bring: no locale at all, the plain C locale,
# the harness's own C.UTF-8 (the reference), and Japanese in both of its
# encodings. None is a session without LANG and LC_ALL.
GAME = None  # set by main()

LOCALES = [None, "C", "C.UTF-8", "ja_JP.UTF-8", "ja_JP.EUC-JP"]
REFERENCE = "C.UTF-8"


def locale_env(name):
    return {"LANG": name, "LC_ALL": name, "LANGUAGE": None}


def label(name):
    return name or "no locale"


def require_locales():
    """The Japanese locales, as tools/install-deps.sh generates them."""
    have = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.split()
    canonical = {n.lower().replace("-", "") for n in have}
    missing = [n for n in LOCALES if n and n.lower().replace("-", "") not in canonical]
    if missing:
        raise HarnessError("locales %s are not generated (tools/install-deps.sh test makes them)"
                           % ", ".join(missing))


class LocaleTestCase(SessionTestCase):
    @classmethod
    def set_up_session(cls):
        require_locales()

    def start(self, locale, env=None):
        """The game in a locale, its window framed and active."""
        full = locale_env(locale)
        full.update(env or {})
        app = self.xs.start([GAME], env=full)
        win = app.window(timeout=20)
        wait_until(win.frame_extents, 20, 0.05, "%r to be framed" % win)
        self.xs.wait_focus(win, timeout=10)
        return app, win

    def close(self, app, win):
        self.xs.wait_focus(win, timeout=10)
        self.xs.alt_f4()
        self.assertEqual(app.wait_exit(10), 0)

    def steady(self, win, ready, what):
        """A picture of the window that satisfies ready and that the next
        one repeats (painting done)."""
        last = []

        def check():
            img = win.screenshot()
            same = bool(last) and last[0].rgb == img.rgb and ready(img)
            last[:] = [img]
            return img if same else None
        return wait_until(check, 10, 0.05, what)


class SameLook(LocaleTestCase):
    """Every text of the window in the same face whatever the locale: the
    window at the start and with the documentation shown, pixel for pixel
    as in C.UTF-8."""

    def pictures(self, locale):
        app, win = self.start(locale)
        start = self.steady(win, lambda img: game.frame_positions(img) == [7], "the window at its start")
        self.xs.click(win, game.BUTTON1[0] + game.BUTTON1[2] // 2, game.BUTTON1[1] + game.BUTTON1[3] // 2)
        self.xs.move_pointer(0, 0)  # no hover look on Button1
        memo = self.steady(win, game.memo_shown, "the memo shown")
        self.close(app, win)
        return {"start": start, "memo": memo}

    def test_same_pixels_in_every_locale(self):
        shots = {name: self.pictures(name) for name in LOCALES}
        for name in LOCALES:
            if name == REFERENCE:
                continue
            for what in ("start", "memo"):
                with self.subTest(locale=label(name), picture=what):
                    diff = shots[REFERENCE][what].differences(shots[name][what])
                    if diff:
                        for kind in (REFERENCE, name):
                            self.xs.save_artifact("locale-%s-%s" % (label(kind).replace(" ", "_"), what),
                                                  shots[kind][what])
                    self.assertEqual(len(diff), 0, "%d pixels differ from %s, first %r"
                                     % (len(diff), REFERENCE, diff[:5]))


class WindowName(LocaleTestCase):
    """WM_NAME, which pagers, task bars and older window managers read,
    holds the title as UTF8_STRING in every locale, the same text as
    _NET_WM_NAME: the game window's and the clear notice's."""

    def names(self, win):
        out = {}
        for prop in ("WM_NAME", "_NET_WM_NAME"):
            p = win.xwin.get_full_property(self.xs.x.intern_atom(prop), X.AnyPropertyType)
            self.assertIsNotNone(p, "%s is not set" % prop)
            out[prop] = (self.xs.x.get_atom_name(p.property_type), bytes(p.value))
        return out

    def check(self, win, text):
        names = self.names(win)
        expected = ("UTF8_STRING", text.encode("utf-8"))
        self.assertEqual(names["_NET_WM_NAME"], expected)
        kind, value = names["WM_NAME"]
        self.assertEqual((kind, value), expected,
                         "WM_NAME %s %r reads %r" % (kind, value, value.decode("latin-1")))

    def test_legible_in_every_locale(self):
        for name in LOCALES:
            with self.subTest(locale=label(name)):
                app, win = self.start(name)
                try:
                    self.check(win, game.TITLE)
                    self.xs.keypad(2)
                    self.xs.keypad(2)
                    self.xs.keypad(4)
                    notice = wait_until(lambda: self.xs.find_windows(game.NOTICE), 10, 0.02,
                                        "the clear notice")[0]
                    self.check(notice, game.NOTICE)
                    self.xs.wait_focus(notice, timeout=10)
                    self.xs.tap("Return")
                    wait_until(lambda: not notice.exists() or not notice.is_viewable(), 10, 0.02,
                               "the notice to close")
                finally:
                    if app.running():
                        self.close(app, win)


# A font configuration of its own: the fonts of one folder, but those
# rejected (none at all without a folder).
FONT_CONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>%s<cachedir>%s</cachedir>
<selectfont><rejectfont>%s</rejectfont></selectfont></fontconfig>
"""
IPA_FOLDER = "/usr/share/fonts/opentype/ipafont-gothic"  # Debian's fonts-ipafont-gothic
HINT = "; install the package fonts-ipafont-gothic"


class MissingFonts(LocaleTestCase):
    """Where the layout's fonts are missing the game says in one line which
    and the package that brings them, and starts all the same; with them it
    says nothing."""

    def font_config(self, name, folder=None, reject=()):
        path = os.path.join(self.xs.tmpdir, name + ".conf")
        with open(path, "w") as f:
            f.write(FONT_CONFIG % ("<dir>%s</dir>" % folder if folder else "",
                                   os.path.join(self.xs.tmpdir, name + "-cache"),
                                   "".join("<glob>%s</glob>" % g for g in reject)))
        return path

    def test_one_line_then_the_window(self):
        self.assertTrue(os.path.isfile(os.path.join(IPA_FOLDER, "ipagp.ttf")), "no " + IPA_FOLDER)
        cases = [
            ("no font at all", self.font_config("none"), "C.UTF-8",
             "the fonts IPAPGothic and IPAGothic are missing, so the window's texts show as boxes"),
            ("no font at all, Japanese", self.font_config("none"), "ja_JP.UTF-8",
             "the fonts IPAPGothic and IPAGothic are missing, so the window's texts show as boxes"),
            ("IPAGothic only", self.font_config("fixed", IPA_FOLDER, ["*/ipagp.ttf"]), "ja_JP.EUC-JP",
             "the font IPAPGothic is missing, so the window's texts are not drawn as they were made"),
            ("the IPA fonts", self.font_config("ipa", IPA_FOLDER), None, None),
        ]
        for what, config, locale, line in cases:
            with self.subTest(what):
                app, win = self.start(locale, {"FONTCONFIG_FILE": config})
                self.steady(win, lambda img: game.frame_positions(img) == [7], "the window at its start")
                self.close(app, win)
                expected = ["patamoko: %s%s" % (line, HINT)] if line else []
                self.assertEqual(app.stderr_text().splitlines(), expected)


def main():
    global GAME
    paths, args = take_programs(sys.argv, game="E2E_GAME")
    GAME = paths["game"]
    run_unittests(args, "e2e locale checks")


if __name__ == "__main__":
    main()
