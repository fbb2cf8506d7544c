#!/usr/bin/env python3
"""Runs a Windows program under Wine in an X session of the project's
harness (Xvfb and openbox) with a Wine prefix of the session's own, and
exits with its exit code: the Win32 kit's tests, which make their windows
and drive them from inside.

Usage: on_display.py [--screen WxH] [--dpi N] [--reg KEY NAME TYPE VALUE]...
                     [--forget-fonts] [--env NAME=VALUE]... [--settle]
                     WINE_RUN PROGRAM [ARGS...]

--dpi sets the screen density Wine reports (its LogPixels), --reg any
other registry value of the session's prefix, before the program starts;
--forget-fonts empties the prefix's lists of the fonts it found, which Wine
loads besides those fontconfig names;
--env adds to the environment of every Windows program of the session.
--settle runs one program first, which brings the prefix up to that
environment: Wine loads the fonts its registry lists before it asks
fontconfig which there are, and forgets those fontconfig no longer has.
"""

import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))  # xharness

from xharness import XSession  # noqa: E402

PRIVATE = {"PATAMOKO_WINE_PRIVATE": "1"}
# Where Wine keeps the fonts it has found.
FONT_LISTS = ["HKLM\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Fonts",
              "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Fonts",
              "HKCU\\Software\\Wine\\Fonts\\External Fonts"]


def wine(xs, wine_run, *argv, env=None):
    """A Windows program in the session's prefix, to its end; its stderr.
    Not through pipes: the prefix's services that it starts outlive it and
    would hold them open."""
    full = dict(xs.env, **PRIVATE, **(env or {}))
    with tempfile.TemporaryFile() as err:
        done = subprocess.run([wine_run, *argv], env=full, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=err, timeout=120)
        err.seek(0)
        return done.returncode, err.read().decode(errors="replace")


def stop_wine(xs, wine_run):
    """Ends the server of the session's prefix: it goes with the session."""
    wine(xs, wine_run, "--stop")


def main(argv):
    args = list(argv[1:])
    screen, regs, deletes, env, settle = (1280, 1024), [], [], {}, False
    while args and args[0].startswith("--"):
        flag = args.pop(0)
        if flag == "--screen":
            screen = tuple(int(v) for v in args.pop(0).split("x"))
        elif flag == "--dpi":
            regs.append(["HKCU\\Control Panel\\Desktop", "LogPixels", "REG_DWORD", args.pop(0)])
        elif flag == "--reg":
            regs.append([args.pop(0) for _ in range(4)])
        elif flag == "--forget-fonts":
            deletes.extend(FONT_LISTS)
        elif flag == "--settle":
            settle = True
        elif flag == "--env":
            name, _, value = args.pop(0).partition("=")
            env[name] = value
        else:
            sys.exit("on_display.py: unknown option %s" % flag)
    if len(args) < 2:
        sys.exit(__doc__)
    wine_run = args[0]
    with XSession(width=screen[0], height=screen[1]) as xs:
        try:
            for key in deletes:
                code, err = wine(xs, wine_run, "reg", "delete", key, "/va", "/f", env=env)
                if code != 0:
                    sys.exit("reg delete %s: %s" % (key, err))
            for key, name, kind, value in regs:
                code, err = wine(xs, wine_run, "reg", "add", key, "/v", name, "/t", kind, "/d", value, "/f",
                                 env=env)
                if code != 0:
                    sys.exit("reg add %s %s: %s" % (key, name, err))
            if settle:
                code, err = wine(xs, wine_run, "cmd", "/c", "exit", "0", env=env)
                if code != 0:
                    sys.exit("the first program of the session: %s" % err)
            app = xs.start(args, env=dict(PRIVATE, **env))
            code = app.wait_exit(timeout=float(os.environ.get("ON_DISPLAY_TIMEOUT", "280")))
            sys.stdout.write("".join(line + "\n" for line in app.lines))
            sys.stdout.write(app.stderr_text())
        finally:
            stop_wine(xs, wine_run)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
