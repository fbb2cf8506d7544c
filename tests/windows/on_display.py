#!/usr/bin/env python3
"""Runs a command in an X session of the project's harness (Xvfb and
openbox) and exits with its exit code: the UI suites on Qt's real windows
platform under Wine, which draws through the X server.

Usage: on_display.py [--except FUNCTION:WHY]... COMMAND [ARGS...]

QT_QPA_PLATFORM=windows. --except leaves a Qt Test function out, with the
reason printed: the program is asked for its functions (-functions) and
run with all the others.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools"))  # xharness

from xharness import XSession  # noqa: E402


def run(xs, argv):
    # A Wine prefix of the session's own: one prefix has one desktop, on
    # one display (tools/windows/wine-run.in).
    app = xs.start(argv, env={"QT_QPA_PLATFORM": "windows", "PATAMOKO_WINE_PRIVATE": "1"})
    code = app.wait_exit(timeout=float(os.environ.get("ON_DISPLAY_TIMEOUT", "280")))
    return code, app.lines, app.stderr_text()


def main(argv):
    args, left_out = list(argv[1:]), {}
    while args and args[0] == "--except":
        name, _, why = args[1].partition(":")
        left_out[name] = why
        del args[:2]
    if not args:
        sys.exit("usage: on_display.py [--except FUNCTION:WHY]... COMMAND [ARGS...]")
    with XSession() as xs:
        functions = []
        if left_out:
            code, lines, err = run(xs, args + ["-functions"])
            functions = [line.strip().removesuffix("()") for line in lines if line.strip().endswith("()")]
            missing = set(left_out) - set(functions)
            if code != 0 or missing:
                sys.exit("cannot leave out %s: the functions are %r (%s)" % (sorted(missing), functions, err))
            for name, why in left_out.items():
                print("left out on this platform: %s (%s)" % (name, why))
        code, lines, err = run(xs, args + [f for f in functions if f not in left_out])
        sys.stdout.write("".join(line + "\n" for line in lines))
        sys.stdout.write(err)
    return code


if __name__ == "__main__":
    sys.exit(main(sys.argv))
