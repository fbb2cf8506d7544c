"""What the packaging checks share: collecting failures, running tools, the
list of installed files, and reading pictures (Pillow), desktop entries
(configparser) and ELF files (readelf)."""

import configparser
import os
import re
import subprocess
import sys

from PIL import Image

failures = []


def check(condition, message):
    """Records a failure unless condition holds; returns condition so that a
    check can guard the ones that depend on it."""
    if not condition:
        failures.append(message)
    return condition


def finish(ok_message):
    """Exit status of a check script: prints every failure, or ok_message."""
    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print(ok_message)
    return 0


def run(argv, **kw):
    """stdout of a tool that must succeed."""
    r = subprocess.run(argv, capture_output=True, text=True, **kw)
    if r.returncode != 0:
        raise SystemExit("%s failed (%d):\n%s%s" % (" ".join(argv), r.returncode, r.stdout, r.stderr))
    return r.stdout


def require_tool(path, package):
    """Stops the check when a tool it needs was not found at configure time."""
    if not path or path.endswith("-NOTFOUND") or not os.access(path, os.X_OK):
        raise SystemExit("tool not installed: %s (Debian package %s)" % (path, package))


# Where the program is installed, below the root (Debian's place for games).
GAMES_DIR = "usr/games"


def expected_files(app_id, sizes):
    """{path below the root: mode} of everything the install step puts there."""
    files = {
        GAMES_DIR + "/patamoko": 0o755,
        "usr/share/applications/%s.desktop" % app_id: 0o644,
        "usr/share/metainfo/%s.metainfo.xml" % app_id: 0o644,
        "usr/share/doc/patamoko/copyright": 0o644,
        "usr/share/doc/patamoko/changelog.Debian.gz": 0o644,
        "usr/share/doc/patamoko/README.md.gz": 0o644,
        "usr/share/man/man6/patamoko.6.gz": 0o644,
        "usr/share/lintian/overrides/patamoko": 0o644,
        "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id: 0o644,
    }
    for s in sizes:
        files["usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, app_id)] = 0o644
    return files


# --- pictures ----------------------------------------------------------------

def read_png(path):
    """(width, height, [(r, g, b, a)] row-major) of a PNG file."""
    with Image.open(path) as im:
        if im.format != "PNG":
            raise ValueError("%s is not a PNG file" % path)
        rgba = im.convert("RGBA")
        return rgba.width, rgba.height, list(rgba.getdata())


def png_size(path):
    with Image.open(path) as im:
        if im.format != "PNG":
            raise ValueError("%s is not a PNG file" % path)
        return im.size


def read_ico(path):
    """{size: [(r, g, b, a)] row-major} of the square images of an .ico file."""
    with Image.open(path) as im:
        if im.format != "ICO":
            raise ValueError("%s is not an icon file" % path)
        return {w: list(im.ico.getimage((w, h)).convert("RGBA").getdata())
                for w, h in im.ico.sizes() if w == h}


def ico_entries(path):
    """[(width, height, bits per pixel, stored bytes)] of the images of an .ico
    file, as its directory lists them. Pillow keeps the directory entries
    (offset, size, depth) of the images it decodes in IcoFile.entry."""
    with Image.open(path) as im:
        if im.format != "ICO":
            raise ValueError("%s is not an icon file" % path)
        entries = [(e["width"], e["height"], e["bpp"], e["offset"], e["size"]) for e in im.ico.entry]
    with open(path, "rb") as f:
        data = f.read()
    return [(w, h, bpp, data[off:off + size]) for w, h, bpp, off, size in entries]


def same_pixels(a, b):
    """Equal images, where fully see-through pixels match whatever their colour."""
    return len(a) == len(b) and all(p == q or (p[3] == 0 and q[3] == 0) for p, q in zip(a, b))


# --- desktop entries ---------------------------------------------------------

def read_desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    parser = configparser.RawConfigParser(interpolation=None, delimiters=("=",), comment_prefixes=("#",),
                                          strict=True)
    parser.optionxform = str  # keys are case-sensitive, and Name[ja] keeps its brackets
    with open(path, encoding="utf-8") as f:
        parser.read_file(f)
    return dict(parser["Desktop Entry"]) if parser.has_section("Desktop Entry") else {}


# --- ELF files ---------------------------------------------------------------

class ElfFacts:
    """What readelf tells about an ELF file: its section names, program
    header types, dynamic entry tags and flags, and dynamic symbols."""

    def __init__(self, readelf, path):
        self.sections = set(re.findall(r"^\s*\[\s*\d+\]\s+(\S+)", run([readelf, "-SW", path]), re.M))
        self.segments = set(re.findall(r"^\s+([A-Z][A-Z_0-9]+)\s+0x", run([readelf, "-lW", path]), re.M))
        dynamic = run([readelf, "-dW", path])
        self.dynamic_tags = set(re.findall(r"^\s*0x[0-9a-f]+\s+\((\w+)\)", dynamic, re.M))
        self.dynamic_flags = set()
        for line in re.findall(r"\((?:FLAGS|FLAGS_1)\)\s+(?:Flags:)?\s*(.*)$", dynamic, re.M):
            self.dynamic_flags.update(line.split())
        self.dynamic_symbols = set()
        for line in run([readelf, "--dyn-syms", "-W", path]).splitlines():
            parts = line.split()
            # Num: Value Size Type Bind Vis Ndx Name[@version]
            if len(parts) >= 8 and parts[0].endswith(":") and parts[0][:-1].isdigit():
                self.dynamic_symbols.add(parts[7].split("@")[0])

    def imports_fortified(self):
        """The glibc _chk variants the program calls (__memcpy_chk, ...)."""
        return sorted(s for s in self.dynamic_symbols if re.fullmatch(r"__\w+_chk", s) and s != "__stack_chk_fail")


if __name__ == "__main__":
    sys.exit("a module of the packaging checks, not a program")
