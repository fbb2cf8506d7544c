"""What the test scripts share: their programs from the command line, and
unittest.main with an exit status CTest reads."""

import os
import sys
import time
import unittest


def take_programs(argv, **flags):
    """The programs a script is given: for each name, "--name PATH" taken
    out of argv, else the environment variable named by its value. Exits
    with a usage line when one is missing or cannot run; returns ({name:
    absolute path}, the remaining arguments)."""
    args, paths = list(argv), {}
    for name, variable in flags.items():
        flag = "--" + name
        path = os.environ.get(variable)
        if flag in args:
            i = args.index(flag)
            path = args[i + 1] if i + 1 < len(args) else None
            del args[i:i + 2]
        if not path or not os.access(path, os.X_OK):
            sys.exit("%s: give %s PATH (or %s)" % (os.path.basename(args[0]), flag, variable))
        # Some checks run the programs from another working directory.
        paths[name] = os.path.abspath(path)
    return paths, args


# The exit status of a run in which nothing failed but a check was skipped
# (its tool missing): CTest's SKIP_RETURN_CODE, so that it is reported
# skipped, not passed.
SKIPPED = 77


def run_unittests(argv, label):
    """unittest.main for the suites' scripts: verbose, timed, exit 0, 1 or
    SKIPPED."""
    started = time.monotonic()
    program = unittest.main(module="__main__", argv=argv, exit=False, verbosity=2)
    print("%s took %.1fs" % (label, time.monotonic() - started), file=sys.stderr)
    result = program.result
    if not result.wasSuccessful():
        sys.exit(1)
    sys.exit(SKIPPED if result.skipped else 0)
