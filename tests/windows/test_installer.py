#!/usr/bin/env python3
"""The Windows installer under Wine, in an X session of the project's
harness with a Wine prefix of its own: a silent install puts the folder,
the Start-menu entry and the Apps entry in place; the uninstaller takes all
three away again.

Usage: test_installer.py --setup BUILD/patamoko-VERSION-setup.exe
                         --wine_run BUILD/wine-run --folder BUILD/patamoko
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))  # xharness
sys.path.insert(0, HERE)  # on_display

from on_display import stop_wine  # noqa: E402
from xharness import SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402

TITLE = "ぱたもこ\u3000サンプルバージョン"
UNINSTALL_KEY = r"[Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\patamoko]"


def files(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


class Installer(SessionTestCase):
    session_options = {"wm": False}

    @classmethod
    def tearDownClass(cls):
        stop_wine(cls.xs, WINE_RUN)
        super().tearDownClass()

    def run_windows(self, *argv):
        app = self.xs.start([WINE_RUN, *argv], env={"PATAMOKO_WINE_PRIVATE": "1"})
        self.assertEqual(app.wait_exit(timeout=120), 0, app.stderr_text())

    def test_install_and_uninstall(self):
        self.run_windows(SETUP, "/S")
        user = os.path.join(self.xs.env["HOME"], ".wine-patamoko", "drive_c", "users", os.environ.get("USER", "root"))
        if not os.path.isdir(user):  # Wine names the folder after the login
            user = os.path.join(os.path.dirname(user), os.listdir(os.path.dirname(user))[0])
        installed = os.path.join(user, "AppData", "Local", "Programs", "patamoko")
        entry = os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                             TITLE + ".lnk")
        registry = os.path.join(self.xs.env["HOME"], ".wine-patamoko", "user.reg")

        def has_key():
            with open(registry, encoding="utf-8", errors="replace") as f:
                return UNINSTALL_KEY in f.read()
        with self.subTest("installed"):
            self.assertEqual(files(installed), sorted(files(FOLDER) + ["uninstall.exe"]))
            self.assertTrue(os.path.isfile(entry), "no Start-menu entry")
            # Wine writes its registry out a moment after a change.
            wait_until(has_key, 10, 0.2, "the Apps entry in the registry")

        # The uninstaller copies itself away and runs from there: wait for
        # it to finish its work.
        self.run_windows(os.path.join(installed, "uninstall.exe"), "/S")
        wait_until(lambda: not os.path.exists(installed), 30, 0.2, "the folder to go")
        self.assertFalse(os.path.exists(entry), "the Start-menu entry is left")
        wait_until(lambda: not has_key(), 10, 0.2, "the Apps entry to go")


if __name__ == "__main__":
    paths, args = take_programs(sys.argv, wine_run="WINE_RUN")
    WINE_RUN = paths["wine_run"]
    # Files for Wine, not programs of this system: no execute bit wanted.
    given = {}
    for flag in ("--setup", "--folder"):
        if flag not in args or not os.path.exists(args[args.index(flag) + 1]):
            sys.exit("test_installer.py: give %s PATH" % flag)
        given[flag] = os.path.abspath(args[args.index(flag) + 1])
        del args[args.index(flag):args.index(flag) + 2]
    SETUP, FOLDER = given["--setup"], given["--folder"]
    run_unittests(args, "test_installer.py")
