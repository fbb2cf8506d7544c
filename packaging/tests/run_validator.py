"""Runs a validator on files and fails on every finding it prints, not only
on those that set its exit status (desktop-file-validate exits 0 on
warnings, appstreamcli on infos and pedantic hints).

appstreamcli findings ("E:", "W:", "I:", "P:" lines) pass only when their
tag is given with --allow; any other line the tool prints is a finding.

Usage: run_validator.py [--allow TAG]... TOOL [ARGS...] -- FILE...
"""

import os
import re
import subprocess
import sys

APPSTREAM_FINDING = re.compile(r"^\s*([EWIP]): \S+: (\S+)")
# Explanations (indented), the summary, and validate-tree's file headers.
APPSTREAM_NOISE = re.compile(r"^(\s|✔|✘|Validation (was successful|failed))|^\S+\.(xml|desktop)$")


def split_findings(output, allowed):
    """(findings, allowed findings) among the lines a validator printed."""
    findings, passed = [], []
    for line in output.splitlines():
        if not line.strip():
            continue
        m = APPSTREAM_FINDING.match(line)
        if m:
            (passed if m.group(2) in allowed else findings).append(line.strip())
        elif not APPSTREAM_NOISE.match(line):
            findings.append(line)
    return findings, passed


def main():
    if "--" not in sys.argv:
        raise SystemExit(__doc__)
    split = sys.argv.index("--")
    cmd, files = sys.argv[1:split], sys.argv[split + 1:]
    allowed = set()
    while len(cmd) >= 2 and cmd[0] == "--allow":
        allowed.add(cmd[1])
        cmd = cmd[2:]
    if not cmd or not os.access(cmd[0], os.X_OK):
        raise SystemExit("validator not installed: %s" % (cmd[0] if cmd else "?"))
    for f in files:
        if not os.path.isfile(f):
            raise SystemExit("no such file: %s" % f)
    r = subprocess.run(cmd + files, capture_output=True, text=True)
    out = (r.stdout + r.stderr).strip()
    print("$ " + " ".join(cmd + files))
    if out:
        print(out)

    findings, passed = split_findings(out, allowed)
    if findings:
        print("FAIL: %d finding(s):\n  %s" % (len(findings), "\n  ".join(findings)))
        return 1
    # Allowed findings may set the exit status (--strict); anything else must not.
    if r.returncode != 0 and not passed:
        print("FAIL: exit status %d" % r.returncode)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
