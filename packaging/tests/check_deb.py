"""Builds the .deb with CPack into a scratch folder and checks it: lintian
gives it no error or warning (all its tags are printed), its control
fields (section, maintainer, the fonts and the computed dependencies, all
satisfied on this system), its contents (paths, modes, owners), a stripped program
whose libraries all resolve, built hardened (full RELRO, immediate binding,
stack protector; _FORTIFY_SOURCE seen in a probe built with the same
flags, since the game's code has no call it could check), and that the
unpacked program opens its window under Xvfb + openbox.

Usage: check_deb.py --cpack PATH --config CPackConfig.cmake --app-id ID
                    --version DEBIAN-VERSION --title TEXT --homepage URL --icon-sizes "16;32;..."
                    --harness DIR (the folder of the xharness package) --readelf PATH --lintian PATH
                    (--hardening-probe PATH --fortify yes|no | --no-hardening)
"""

import argparse
import glob
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkgcheck  # noqa: E402
from pkgcheck import check, run  # noqa: E402


def package_names(depends):
    """Package names of a Depends or Recommends field (first of each alternative)."""
    return [re.split(r"[\s(]", alt.split("|")[0].strip())[0] for alt in depends.split(",") if alt.strip()]


def check_fields(deb, version, homepage):
    fields = {}
    for line in run(["dpkg-deb", "-f", deb]).splitlines():
        if line and not line.startswith(" ") and ":" in line:
            k, v = line.split(":", 1)
            fields[k] = v.strip()
    arch = run(["dpkg", "--print-architecture"]).strip()
    want = {"Package": "patamoko", "Version": version, "Architecture": arch, "Section": "games",
            "Homepage": homepage}
    for k, v in want.items():
        check(fields.get(k) == v, "%s is %r, not %r" % (k, fields.get(k), v))
    check(re.fullmatch(r"[^<>@]+ <[^<>@\s]+@([\w-]+\.)*example>", fields.get("Maintainer", "")),
          "Maintainer %r has no .example address" % fields.get("Maintainer"))
    check(fields.get("Description"), "no Description")
    deps = package_names(fields.get("Depends", ""))
    for lib in ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6"):
        check(lib in deps, "Depends lacks %s (shlibdeps not run?): %r" % (lib, fields.get("Depends")))
    # Without the fonts every text of the window is boxes: a dependency, not
    # a recommendation that --no-install-recommends drops.
    check("fonts-ipafont-gothic" in deps, "Depends lacks fonts-ipafont-gothic: %r" % fields.get("Depends"))
    # Japanese context menus in a Japanese session; English without.
    recommends = package_names(fields.get("Recommends", ""))
    check("qt6-translations-l10n" in recommends,
          "Recommends lacks qt6-translations-l10n: %r" % fields.get("Recommends"))
    # A virtual package counts when an installed package provides it:
    # qt6-base-abi, which every user of Qt's private API depends on.
    provided = set()
    r = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status} ${Provides}\n"],
                       capture_output=True, text=True)
    for line in r.stdout.splitlines():
        status, _, provides = line.partition(" ")
        if status == "installed":
            provided.update(package_names(provides))
    for dep in deps + recommends:
        r = subprocess.run(["dpkg-query", "-W", "-f=${db:Status-Status}", dep], capture_output=True, text=True)
        check(r.stdout == "installed" or dep in provided,
              "dependency %s is not installed on this system" % dep)
    return fields


LINTIAN_TAG = re.compile(r"^([EWIPXO]): patamoko(?: \w+)?: (\S+)", re.M)


def check_lintian(lintian, deb):
    """Prints every tag lintian gives at any level, overridden ones too;
    errors and warnings fail."""
    r = subprocess.run([lintian, "--display-info", "--pedantic", "--display-experimental", "--show-overrides",
                        "--fail-on", "none", deb],
                       capture_output=True, text=True)
    tags = LINTIAN_TAG.findall(r.stdout)
    print("lintian: " + ("\n  ".join([""] + [line for line in r.stdout.splitlines() if line.strip()]) or "no tags"))
    check(r.returncode == 0, "lintian failed (%d): %s" % (r.returncode, r.stderr.strip()))
    bad = ["%s: %s" % t for t in tags if t[0] in "EW"]
    check(not bad, "lintian errors and warnings: %s" % bad)


def check_contents(deb, files):
    listed = {}
    for line in run(["dpkg-deb", "-c", deb]).splitlines():
        parts = line.split(None, 5)
        perms, owner, path = parts[0], parts[1], parts[5]
        check(owner == "root/root", "%s is owned by %s" % (path, owner))
        if not perms.startswith("d"):
            listed[path[2:] if path.startswith("./") else path] = perms
    for path, mode in sorted(files.items()):
        want = "-" + "".join(c if mode & (1 << (8 - i)) else "-" for i, c in enumerate("rwxrwxrwx"))
        if check(path in listed, "the package lacks /%s" % path):
            check(listed[path] == want, "/%s is %s, not %s" % (path, listed[path], want))
    check(not (set(listed) - set(files)), "unexpected in the package: %s" % sorted(set(listed) - set(files)))


def check_hardening(name, elf, fortify):
    """What hardening=+all leaves in a linked program."""
    check("GNU_RELRO" in elf.segments, "%s has no GNU_RELRO segment" % name)
    check({"BIND_NOW", "NOW"} & elf.dynamic_flags, "%s is not linked with -z now: flags %s"
          % (name, sorted(elf.dynamic_flags)))
    check("__stack_chk_fail" in elf.dynamic_symbols, "%s has no stack protector (__stack_chk_fail)" % name)
    if fortify:
        check(elf.imports_fortified(), "%s calls no _chk function: not built with _FORTIFY_SOURCE" % name)


def check_program(root, title, harness, readelf, probe, fortify):
    exe = os.path.join(root, pkgcheck.GAMES_DIR, "patamoko")
    elf = pkgcheck.ElfFacts(readelf, exe)
    check(".debug_info" not in elf.sections and ".symtab" not in elf.sections, "the program is not stripped")
    if probe:
        check_hardening("the program", elf, fortify=False)
        check_hardening("the hardening probe", pkgcheck.ElfFacts(readelf, probe), fortify)
        print("program: segments %s, dynamic flags %s, _chk imports %s"
              % (sorted(elf.segments), sorted(elf.dynamic_flags), elf.imports_fortified() or "none"))
    missing = [l.strip() for l in run(["ldd", exe]).splitlines() if "not found" in l]
    check(not missing, "unresolved libraries: %s" % missing)

    sys.path.insert(0, harness)
    from xharness import XSession  # noqa: E402
    with XSession() as xs:
        app = xs.start([exe])
        win = app.window(timeout=20)
        check(win.title == title, "window title %r" % win.title)
        geo = win.geometry()
        check((geo.width, geo.height) == (580, 409), "client area %dx%d" % (geo.width, geo.height))
        check(win.icon_sizes() == [(16, 16), (32, 32)], "window icons %s" % win.icon_sizes())
        xs.alt_f4()
        check(app.wait_exit(10) == 0, "the program did not end with 0 when closed")


def main():
    ap = argparse.ArgumentParser()
    for opt in ("--cpack", "--config", "--app-id", "--version", "--title", "--homepage", "--icon-sizes", "--harness",
                "--readelf", "--lintian"):
        ap.add_argument(opt, required=True)
    hardening = ap.add_mutually_exclusive_group(required=True)
    hardening.add_argument("--hardening-probe")
    hardening.add_argument("--no-hardening", action="store_true")
    ap.add_argument("--fortify", choices=("yes", "no"), default="no")
    args = ap.parse_args()
    pkgcheck.require_tool(args.lintian, "lintian")
    pkgcheck.require_tool(args.readelf, "binutils")
    sizes = [int(s) for s in args.icon_sizes.split(";")]
    if args.no_hardening:
        print("note: built without dpkg-buildflags; hardening not checked")
    with tempfile.TemporaryDirectory(prefix="patamoko-deb-") as tmp:
        run([args.cpack, "--config", args.config, "-G", "DEB", "-B", tmp])
        debs = glob.glob(os.path.join(tmp, "*.deb"))
        if len(debs) != 1:
            raise SystemExit("expected one .deb, CPack made %s" % debs)
        deb = debs[0]
        check(os.path.basename(deb) == "patamoko_%s_%s.deb"
              % (args.version, run(["dpkg", "--print-architecture"]).strip()),
              "package file name %s" % os.path.basename(deb))
        check_lintian(args.lintian, deb)
        check_fields(deb, args.version, args.homepage)
        check_contents(deb, pkgcheck.expected_files(args.app_id, sizes))
        root = os.path.join(tmp, "root")
        run(["dpkg-deb", "-x", deb, root])
        check_program(root, args.title, args.harness, args.readelf, args.hardening_probe, args.fortify == "yes")
        size = os.path.getsize(deb)
    return pkgcheck.finish(".deb OK: %s, %d bytes" % (os.path.basename(deb), size))


if __name__ == "__main__":
    sys.exit(main())
