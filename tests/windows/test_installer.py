#!/usr/bin/env python3
"""The Windows installer under Wine, in an X session of the project's
harness with a Wine prefix of its own.

- Silently: the folder, the Start-menu entry and the Apps entry (with the
  folder it installed to and its size) in place; neither the installer nor
  the uninstaller touches a running game (exit code 2); the uninstaller
  takes everything away again, and the user's files are as before.
- By the keyboard, in a Japanese and in an English session: the pages in
  the session's language, and nothing written before the page that
  confirms it.

Usage: test_installer.py --setup BUILD/patamoko-VERSION-setup.exe
                         --wine_run BUILD/wine-run --folder BUILD/patamoko
"""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))  # xharness
sys.path.insert(0, HERE)  # on_display

from on_display import stop_wine  # noqa: E402
from xharness import SessionTestCase, run_unittests, take_programs, wait_until  # noqa: E402

TITLE = "ぱたもこ\u3000サンプルバージョン"
UNINSTALL_KEY = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\patamoko"
PRIVATE = {"PATAMOKO_WINE_PRIVATE": "1"}


def files(root):
    return sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)


def size_kib(root):
    return sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(root) for f in fs) // 1024


class InstallerSession(SessionTestCase):
    def setUp(self):
        super().setUp()
        # The session's prefix made before anything looks into it.
        self.assertEqual(self.wine("cmd", "/c", "exit", "0")[0], 0)

    @classmethod
    def tearDownClass(cls):
        stop_wine(cls.xs, WINE_RUN)
        super().tearDownClass()

    def wine(self, *argv, env=None):
        """A Windows program of the session's prefix, to its end: (exit code,
        stdout). Not through pipes: the services it starts outlive it."""
        with tempfile.TemporaryFile() as out:
            code = subprocess.run([WINE_RUN, *argv], env=dict(self.xs.env, **PRIVATE, **(env or {})),
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                                  timeout=120).returncode
            out.seek(0)
            return code, out.read().decode("utf-8", "replace")

    def registry(self):
        """The Apps entry's values (text, or numbers for dwords), or None.
        Exported as a .reg file: reg's own output is in the console's code
        page, not UTF-8."""
        out = os.path.join(self.xs.env["HOME"], "apps-entry.reg")
        if os.path.exists(out):
            os.remove(out)
        code, _ = self.wine("reg", "export", UNINSTALL_KEY, self.wine("winepath", "-w", out)[1].strip(), "/y")
        if code != 0 or not os.path.exists(out):
            return None
        with open(out, encoding="utf-16") as f:
            lines = f.read().splitlines()
        values = {}
        for line in lines:
            name, sep, value = line.partition("=")
            if not sep or not name.startswith('"'):
                continue
            name = name.strip('"')
            if value.startswith("dword:"):
                values[name] = int(value[6:], 16)
            else:
                values[name] = value.strip('"').replace("\\\\", "\\")
        return values

    def windows_path(self, path):
        return self.wine("winepath", "-w", path)[1].strip()

    def user_dir(self):
        users = os.path.join(self.xs.env["HOME"], ".wine-patamoko", "drive_c", "users")
        own = os.path.join(users, os.environ.get("USER", "root"))
        return own if os.path.isdir(own) else os.path.join(users, sorted(os.listdir(users))[0])

    def places(self):
        user = self.user_dir()
        return (os.path.join(user, "AppData", "Local", "Programs", "patamoko"),
                os.path.join(user, "AppData", "Roaming", "Microsoft", "Windows", "Start Menu", "Programs",
                             TITLE + ".lnk"))

    def user_files(self):
        """The user's files but the temporary ones (where the uninstaller's
        copy of itself waits for the next start of Windows to be deleted,
        as every NSIS uninstaller's does)."""
        temporary = ("Temp" + os.sep, os.path.join("AppData", "Local", "Temp") + os.sep)
        return [f for f in files(self.user_dir()) if not f.startswith(temporary)]


class Silent(InstallerSession):
    def test_install_refuse_while_running_uninstall(self):
        before = self.user_files()
        installed, entry = self.places()
        self.assertEqual(self.wine(SETUP, "/S")[0], 0)
        with self.subTest("installed"):
            self.assertEqual(files(installed), sorted(files(FOLDER) + ["uninstall.exe"]))
            self.assertTrue(os.path.isfile(entry), "no Start-menu entry")
            values = self.registry()
            self.assertIsNotNone(values, "no Apps entry")
            self.assertEqual(values.get("DisplayName"), TITLE)
            self.assertEqual(values.get("InstallLocation", "").lower(), self.windows_path(installed).lower())
            estimated = values.get("EstimatedSize", 0)
            self.assertLessEqual(abs(estimated - size_kib(installed)), 8, "EstimatedSize in KiB")

        with self.subTest("not while the game runs"):
            game = self.xs.start([WINE_RUN, os.path.join(installed, "patamoko.exe")], env=PRIVATE)
            game.window(timeout=60)
            # Run where it is (_?=), not from its copy, for its exit code.
            self.assertEqual(self.wine(os.path.join(installed, "uninstall.exe"), "/S",
                                       "_?=" + self.windows_path(installed))[0], 2)
            self.assertEqual(self.wine(SETUP, "/S")[0], 2)
            self.assertEqual(files(installed), sorted(files(FOLDER) + ["uninstall.exe"]))
            self.xs.wait_focus(game.window(), timeout=10, settle=0.3)
            self.xs.alt_f4()
            self.assertEqual(game.wait_exit(timeout=20), 0)

        # The uninstaller copies itself away and runs from there: wait for
        # it to finish its work.
        self.assertEqual(self.wine(os.path.join(installed, "uninstall.exe"), "/S")[0], 0)
        wait_until(lambda: not os.path.exists(installed), 30, 0.2, "the folder to go")
        self.assertFalse(os.path.exists(entry), "the Start-menu entry is left")
        wait_until(lambda: self.registry() is None, 20, 0.5, "the Apps entry to go")
        self.assertEqual(self.user_files(), before, "the uninstaller left files behind")


class ByKeyboard(InstallerSession):
    def run_pages(self, lang, setup_title):
        installed, _ = self.places()
        setup = self.xs.start([WINE_RUN, SETUP], env=dict(PRIVATE, LANG=lang, LC_ALL=lang))
        win = setup.window(timeout=60)
        self.assertIn(setup_title, win.title)
        self.xs.wait_focus(win, timeout=10, settle=0.5)
        self.xs.tap("Return")  # the welcome page: Next
        time.sleep(1.5)
        self.assertFalse(os.path.exists(installed), "written before it was confirmed")
        self.xs.tap("Return")  # the confirmation page: Install
        wait_until(lambda: os.path.isfile(os.path.join(installed, "uninstall.exe")), 60, 0.2,
                   "the installation")
        time.sleep(1.5)
        self.xs.wait_focus(setup.window(), timeout=10, settle=0.5)
        self.xs.tap("Return")  # the finish page: Finish
        self.assertEqual(setup.wait_exit(timeout=30), 0)
        self.assertEqual(self.wine(os.path.join(installed, "uninstall.exe"), "/S")[0], 0)
        wait_until(lambda: not os.path.exists(installed), 30, 0.2, "the folder to go")

    def test_japanese_pages(self):
        self.run_pages("ja_JP.UTF-8", "セットアップ")

    def test_english_pages(self):
        self.run_pages("C.UTF-8", "Setup")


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
