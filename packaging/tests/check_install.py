"""Installs the build tree into a scratch DESTDIR (prefix /usr) and checks
what a desktop expects there: the program, its desktop entry, its AppStream
metainfo, the icon at every size (the window icon's figure on a light
tile) and as scalable SVG, the documents (README, Debian changelog,
a manual page whose controls are the README's), and nothing else; the README,
the manual page and the metainfo state the stage table's count and its
special-piece stages (--stage-count, --special-stages "12, 21 and 29",
from core/StageFacts.cmake). The installed program
opens its window on an X session of the harness (--harness, the folder of
the xharness package) and ends with 0 when closed, and refuses Qt's
offscreen platform, which would show the player nothing, with one line.

Usage: check_install.py --cmake PATH --build-dir DIR --app-id ID
                        --version V --title TEXT --maker TEXT --homepage URL
                        --ico FILE --screenshot PNG
                        --icon-sizes "16;32;..." --appstreamcli PATH
                        --desktop-file-validate PATH --readme README.md
                        --deb-version V --release-date YYYY-MM-DD --rsvg-convert PATH
                        --source-dir DIR --stage-count N --special-stages TEXT
                        --harness DIR
"""

import argparse
import datetime
import gzip
import os
import re
import stat
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkgcheck  # noqa: E402
from run_validator import split_findings  # noqa: E402

XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
check = pkgcheck.check


def check_tree(root, files):
    found = set()
    for dirpath, _dirs, names in os.walk(root):
        for n in names:
            found.add(os.path.relpath(os.path.join(dirpath, n), root))
    for path, mode in sorted(files.items()):
        full = os.path.join(root, path)
        if check(path in found, "not installed: /%s" % path):
            actual = stat.S_IMODE(os.stat(full).st_mode)
            check(actual == mode, "/%s has mode %o, not %o" % (path, actual, mode))
    check(not (found - set(files)), "installed but not expected: %s" % sorted(found - set(files)))


def luminance(rgb):
    """Relative luminance (WCAG) of an sRGB colour, 0 (black) to 1 (white)."""
    def linear(c):
        c /= 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (linear(c) for c in rgb[:3])
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


# Around every pixel of the figure the icon must be at least this light
# (contrast 10:1 against the black lines), so that on a dark panel the
# lines are drawn on light, not on the panel.
LIGHT = 0.45


def dark_pixels(pixels, size):
    return {(i % size, i // size) for i, p in enumerate(pixels) if p[3] == 255 and max(p[:3]) < 128}


def figure_match(dark, figures):
    """(base, factor) of the .ico image whose black pixels, enlarged by a
    whole factor by repeating pixels and moved as a whole, are the dark
    pixels exactly; None when there is none."""
    if not dark:
        return None
    x0, y0 = min(x for x, _ in dark), min(y for _, y in dark)
    width = max(x for x, _ in dark) - x0 + 1
    for base, fig in figures.items():
        fx0, fy0 = min(x for x, _ in fig), min(y for _, y in fig)
        fwidth = max(x for x, _ in fig) - fx0 + 1
        if width % fwidth:
            continue
        f = width // fwidth
        enlarged = {(x0 + (x - fx0) * f + dx, y0 + (y - fy0) * f + dy)
                    for x, y in fig for dx in range(f) for dy in range(f)}
        if enlarged == dark:
            return base, f, (x0 - fx0 * f, y0 - fy0 * f)
    return None


def check_theme_icon(name, size, pixels, ico):
    """The .ico's figure kept pixel for pixel, on light all around."""
    figures = {b: dark_pixels(img, b) for b, img in ico.items()}
    dark = dark_pixels(pixels, size)
    off_black = sum(1 for x, y in dark if pixels[y * size + x][:3] != (0, 0, 0))
    check(not off_black, "%s: %d figure pixels are not the .ico's black" % (name, off_black))
    match = figure_match(dark, figures)
    if not check(match, "%s: its dark pixels are not the .ico's figure enlarged by a whole factor" % name):
        return
    if size in ico:
        check(match == (size, 1, (0, 0)), "%s: not the .ico's own %dx%d image in place (found %s)"
              % (name, size, size, match))
    dim = []
    for x, y in dark:
        for nx in (x - 1, x, x + 1):
            for ny in (y - 1, y, y + 1):
                if 0 <= nx < size and 0 <= ny < size and (nx, ny) not in dark:
                    p = pixels[ny * size + nx]
                    if p[3] != 255 or luminance(p) < LIGHT:
                        dim.append((nx, ny, p))
    check(not dim, "%s: %d pixels next to the figure are see-through or dark, e.g. %s"
          % (name, len(dim), dim[:3]))


def check_icons(root, app_id, sizes, ico_path, rsvg_convert):
    ico = pkgcheck.read_ico(ico_path)
    check(sorted(ico) == [16, 32], "the .ico holds %s, not 16 and 32" % sorted(ico))
    for s in sizes:
        path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/%s.png" % (s, s, app_id))
        if not os.path.exists(path):
            continue
        w, h, pixels = pkgcheck.read_png(path)
        if check((w, h) == (s, s), "%s is %dx%d, not %dx%d" % (path, w, h, s, s)):
            check_theme_icon("the %dx%d icon" % (s, s), s, pixels, ico)

    # The scalable icon as a desktop draws it (librsvg), at its own size and
    # enlarged.
    svg = os.path.join(root, "usr/share/icons/hicolor/scalable/apps/%s.svg" % app_id)
    if not os.path.exists(svg):
        return
    check(ET.parse(svg).getroot().get("viewBox") == "0 0 32 32", "the scalable icon's viewBox is not 0 0 32 32")
    with tempfile.TemporaryDirectory(prefix="patamoko-svg-") as tmp:
        for s in (32, 96):
            png = os.path.join(tmp, "%d.png" % s)
            pkgcheck.run([rsvg_convert, "--width", str(s), "--height", str(s), "--output", png, svg])
            w, h, pixels = pkgcheck.read_png(png)
            if check((w, h) == (s, s), "the scalable icon drawn at %d is %dx%d" % (s, w, h)):
                check_theme_icon("the scalable icon drawn at %d" % s, s, pixels, ico)


def check_desktop(root, app_id, title, validator):
    path = os.path.join(root, "usr/share/applications/%s.desktop" % app_id)
    if not os.path.exists(path):
        return
    # The installed entry is written at install time, not the one the
    # packaging.desktop_file test validates.
    r = subprocess.run([validator, path], capture_output=True, text=True)
    check(r.returncode == 0 and not (r.stdout + r.stderr).strip(),
          "desktop-file-validate on the installed entry: %s" % (r.stdout + r.stderr).strip())
    keys = pkgcheck.read_desktop_entry(path)
    check(keys.get("Type") == "Application", "Type=%r" % keys.get("Type"))
    check(keys.get("Name[ja]") == title, "Name[ja]=%r, not the title" % keys.get("Name[ja]"))
    for k in ("Name", "Comment", "Comment[ja]", "Keywords"):
        check(keys.get(k), "%s is missing or empty" % k)
    check(keys.get("Icon") == app_id, "Icon=%r, not %s" % (keys.get("Icon"), app_id))
    # By its full path: /usr/games is not on every launcher's PATH.
    exe = keys.get("Exec", "").split()
    program = "/%s/patamoko" % pkgcheck.GAMES_DIR
    check(exe == [program], "Exec=%r, not %s" % (keys.get("Exec"), program))
    check(os.access(root + program, os.X_OK), "Exec names %r, which is not installed" % keys.get("Exec"))
    cats = [c for c in keys.get("Categories", "").split(";") if c]
    check(cats == ["Game", "LogicGame"], "Categories=%r" % keys.get("Categories"))


# What the metainfo's description must tell beyond the controls table.
DESCRIPTION_FACTS = ["NumLock", "let go", "Tab", "Nothing is saved", "stage 1"]


def desktop_keywords(keys, key):
    return [k for k in keys.get(key, "").split(";") if k]


def check_metainfo(root, app_id, version, title, maker, homepage, screenshot, source_dir, controls):
    path = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % app_id)
    if not os.path.exists(path):
        return
    comp = ET.parse(path).getroot()
    check(comp.tag == "component" and comp.get("type") == "desktop-application", "not a desktop-application")
    check(comp.findtext("id") == app_id, "id %r" % comp.findtext("id"))
    names = {n.get(XML_LANG): n.text for n in comp.findall("name")}
    check(names.get("ja") == title, "name xml:lang=ja is %r" % names.get("ja"))
    check(names.get(None), "no untranslated name")
    launch = comp.find("launchable")
    desktop = launch.text if launch is not None else None
    check(launch is not None and launch.get("type") == "desktop-id" and desktop == app_id + ".desktop",
          "launchable %r" % desktop)
    releases = [r.get("version") for r in comp.findall("releases/release")]
    check(releases[:1] == [version], "newest release %r, not %s" % (releases[:1], version))
    check(comp.findtext("metadata_license") == "CC0-1.0", "metadata_license %r" % comp.findtext("metadata_license"))
    check(comp.findtext("developer_name") == maker, "developer %r, not %r" % (comp.findtext("developer_name"), maker))
    urls = {u.get("type"): u.text for u in comp.findall("url")}
    check(urls.get("homepage") == homepage, "homepage %r, not %r" % (urls.get("homepage"), homepage))
    rating = comp.find("content_rating")
    check(rating is not None and rating.get("type") == "oars-1.1", "no OARS 1.1 content rating")
    binaries = [b.text for b in comp.findall("provides/binary")]
    for b in binaries:
        check(os.access(os.path.join(root, pkgcheck.GAMES_DIR, b), os.X_OK), "provides binary %s, not installed" % b)
    images = comp.findall("screenshots/screenshot/image")
    if check(images, "no screenshot") and os.path.exists(screenshot):
        w, h = pkgcheck.png_size(screenshot)
        img = images[0]
        check((img.get("width"), img.get("height")) == (str(w), str(h)),
              "screenshot stated %sx%s, the picture is %dx%d" % (img.get("width"), img.get("height"), w, h))
        # Software centres fetch screenshots from the web (AppStream takes no
        # file: URL); the homepage publishes the project's files, so the
        # address is the picture's path in the project below it.
        url = homepage + os.path.relpath(screenshot, source_dir).replace(os.sep, "/")
        check(homepage.startswith("https://") and img.text.strip() == url,
              "screenshot URL %r, not %r" % (img.text, url))

    # Search words: the desktop entry's, English and Japanese.
    words = {}
    for k in comp.findall("keywords/keyword"):
        words.setdefault(k.get(XML_LANG), []).append(k.text)
    for must, lang in (("puzzle", None), ("パズル", "ja"), ("回転", "ja")):
        check(must in words.get(lang, []), "no keyword %s (xml:lang %s): %s" % (must, lang, words.get(lang)))
    desktop = os.path.join(root, "usr/share/applications/%s.desktop" % app_id)
    if os.path.exists(desktop):
        keys = pkgcheck.read_desktop_entry(desktop)
        for lang, key in ((None, "Keywords"), ("ja", "Keywords[ja]")):
            check(words.get(lang) == desktop_keywords(keys, key),
                  "metainfo keywords %s differ from the desktop entry's %s %s"
                  % (words.get(lang), key, desktop_keywords(keys, key)))

    # The controls, as the README's table has them, and how keys act.
    items = [li.text.strip() for li in comp.findall("description/ul/li") if li.get(XML_LANG) is None]
    for button, key, action in controls:
        item = "%s or %s: %s" % (key, button, action)
        check(item in items, "the description lacks the control %r" % item)
    text = " ".join(" ".join(p.text.split()) for p in comp.findall("description/p") if p.get(XML_LANG) is None)
    for fact in DESCRIPTION_FACTS:
        check(fact in text, "the description does not say %r" % fact)


def readme_controls(readme_text):
    """[(button, key, action)] of the README's "Playing" table."""
    section = readme_text.split("\n## Playing\n", 1)[1].split("\n## ", 1)[0]
    rows = [[c.strip() for c in line.strip().strip("|").split("|")]
            for line in section.splitlines() if line.startswith("|")]
    return [tuple(r) for r in rows[2:]]  # past the header and the rule


def man_controls(man_text):
    """[(button, key, action)] of the manual page's table (tbl, tab-separated)."""
    table = man_text.split("\n.TS\n", 1)[1].split("\n.TE\n", 1)[0].splitlines()
    rows = table[table.index("_") + 1:]
    return [tuple(r.split("\t")) for r in rows]


MAN_SECTIONS = ["NAME", "SYNOPSIS", "DESCRIPTION", "CONTROLS", "FILES", "ENVIRONMENT", "NOTES", "SEE ALSO"]


def check_documents(root, readme, deb_version, release_date):
    doc = os.path.join(root, "usr/share/doc/patamoko")
    with open(readme, encoding="utf-8") as f:
        readme_text = f.read()
    path = os.path.join(doc, "README.md.gz")
    if os.path.exists(path):
        with gzip.open(path, "rt", encoding="utf-8") as f:
            check(f.read() == readme_text, "README.md.gz is not the project's README.md")

    path = os.path.join(doc, "changelog.Debian.gz")
    if os.path.exists(path):
        with gzip.open(path, "rb") as f, tempfile.NamedTemporaryFile() as plain:
            plain.write(f.read())
            plain.flush()
            version = pkgcheck.run(["dpkg-parsechangelog", "-l", plain.name, "-S", "Version"]).strip()
            stamp = int(pkgcheck.run(["dpkg-parsechangelog", "-l", plain.name, "-S", "Timestamp"]))
        check(version == deb_version, "the newest changelog entry is %s, not %s" % (version, deb_version))
        day = datetime.datetime.fromtimestamp(stamp, datetime.timezone.utc).date().isoformat()
        check(day == release_date, "the newest changelog entry is dated %s, the release %s" % (day, release_date))

    path = os.path.join(root, "usr/share/man/man6/patamoko.6.gz")
    if os.path.exists(path):
        with gzip.open(path, "rt", encoding="utf-8") as f:
            man = f.read()
        sections = re.findall(r"^\.SH (.+)$", man, re.M)
        check(sections == MAN_SECTIONS, "manual page sections %s, not %s" % (sections, MAN_SECTIONS))
        want = readme_controls(readme_text)
        check(len(want) == 6, "the README's Playing table has %d rows, not 6" % len(want))
        got = man_controls(man)
        check(got == want, "the manual page's controls %s differ from the README's %s" % (got, want))


def flat(text):
    return " ".join(text.split()).lower()


def check_stage_facts(root, readme, app_id, count, special):
    """The stage count and the special-piece stages as each document says them."""
    with open(readme, encoding="utf-8") as f:
        texts = {"README.md": f.read()}
    path = os.path.join(root, "usr/share/man/man6/patamoko.6.gz")
    if os.path.exists(path):
        with gzip.open(path, "rt", encoding="utf-8") as f:
            texts["the manual page"] = f.read()
    for name, text in texts.items():
        for phrase in ("there are %s stages" % count, "stages %s hold a special piece" % special):
            check(phrase in flat(text), "%s does not say %r" % (name, phrase))
        # Every other count of the stages it gives too ("all 30 stages").
        counts = set(re.findall(r"\b(\d+) stages\b", flat(text)))
        check(counts <= {str(count)}, "%s counts the stages as %s, not %s" % (name, sorted(counts), count))
    path = os.path.join(root, "usr/share/metainfo/%s.metainfo.xml" % app_id)
    if os.path.exists(path):
        items = [flat(li.text) for li in ET.parse(path).getroot().findall("description/ul/li")]
        for phrase in ("%s stages, each with a par" % count, "全%s面" % count):
            check(any(phrase in i for i in items), "the metainfo does not say %r" % phrase)


def check_validate_tree(appstreamcli, root):
    r = subprocess.run([appstreamcli, "validate-tree", "--no-net", "--strict", "--pedantic", root],
                       capture_output=True, text=True)
    findings, _ = split_findings(r.stdout + r.stderr,
                                 {"cid-contains-uppercase-letter", "cid-maybe-not-rdns"})
    check(not findings, "appstreamcli validate-tree: %s" % findings)


def check_starts(root, harness):
    exe = os.path.join(root, pkgcheck.GAMES_DIR, "patamoko")
    with tempfile.TemporaryDirectory(prefix="patamoko-home-") as home:
        runtime = os.path.join(home, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, QT_QPA_PLATFORM="offscreen", HOME=home, XDG_RUNTIME_DIR=runtime)
        r = subprocess.run([exe], env=env, cwd=home, capture_output=True, timeout=10)
    err = r.stderr.decode(errors="replace")
    check(r.returncode == 1 and err.startswith('patamoko: QT_QPA_PLATFORM="offscreen" refused:')
          and err.count("\n") == 1,
          "the installed program on the offscreen platform: exit %s, %r" % (r.returncode, err))
    sys.path.insert(0, harness)
    from xharness import XSession  # noqa: E402
    with XSession() as xs:
        app = xs.start([exe])
        win = app.window(timeout=20)
        geo = win.geometry()
        check((geo.width, geo.height) == (580, 409), "client area %dx%d" % (geo.width, geo.height))
        xs.wait_focus(win, timeout=10)
        xs.alt_f4()
        check(app.wait_exit(10) == 0, "the installed program did not end with 0 when closed")


def main():
    ap = argparse.ArgumentParser()
    for opt in ("--cmake", "--build-dir", "--app-id", "--version", "--title", "--maker", "--homepage", "--ico",
                "--screenshot", "--icon-sizes", "--appstreamcli", "--desktop-file-validate", "--readme",
                "--deb-version", "--release-date", "--rsvg-convert", "--source-dir", "--stage-count",
                "--special-stages", "--harness"):
        ap.add_argument(opt, required=True)
    args = ap.parse_args()
    for tool, package in ((args.appstreamcli, "appstream"), (args.desktop_file_validate, "desktop-file-utils"),
                          (args.rsvg_convert, "librsvg2-bin")):
        pkgcheck.require_tool(tool, package)
    sizes = [int(s) for s in args.icon_sizes.split(";")]

    with tempfile.TemporaryDirectory(prefix="patamoko-install-") as root:
        env = dict(os.environ, DESTDIR=root)
        r = subprocess.run([args.cmake, "--install", args.build_dir, "--prefix", "/usr"],
                           env=env, capture_output=True, text=True)
        if r.returncode != 0:
            raise SystemExit("cmake --install failed:\n" + r.stdout + r.stderr)
        check_tree(root, pkgcheck.expected_files(args.app_id, sizes))
        check_icons(root, args.app_id, sizes, args.ico, args.rsvg_convert)
        check_desktop(root, args.app_id, args.title, args.desktop_file_validate)
        with open(args.readme, encoding="utf-8") as f:
            controls = readme_controls(f.read())
        check_metainfo(root, args.app_id, args.version, args.title, args.maker, args.homepage, args.screenshot,
                       args.source_dir, controls)
        check_documents(root, args.readme, args.deb_version, args.release_date)
        check_stage_facts(root, args.readme, args.app_id, args.stage_count, args.special_stages)
        check_validate_tree(args.appstreamcli, root)
        check_starts(root, args.harness)

    return pkgcheck.finish("install tree OK: %d files, icons %s"
                           % (len(pkgcheck.expected_files(args.app_id, sizes)), sizes))


if __name__ == "__main__":
    sys.exit(main())
