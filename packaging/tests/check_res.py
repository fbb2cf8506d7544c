"""Compiles the Windows resource script with windres and checks what the
executable would carry: the main icon (the .ico's two images byte for byte,
and larger ones enlarged from them by whole pixels, made by make_icon.py),
the application manifest, and the version record with its Japanese string
table.

Usage: check_res.py --windres PATH --preprocessor PATH --rc FILE
                    --include DIR [--include DIR]... --ico FILE --make-icon SCRIPT
                    --version X.Y.Z.W --title TEXT --maker TEXT --copyright-year YEAR
                    --program NAME
"""

import argparse
import io
import os
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkgcheck  # noqa: E402
from pkgcheck import check  # noqa: E402

import PIL.Image  # noqa: E402

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
# The sizes beyond the .ico's own, each enlarged from one of its images.
ENLARGED = {48: 16, 64: 32, 96: 32, 128: 32, 256: 32}
# Windows 8, 8.1, 10 and 11.
SUPPORTED_OS = ["{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"]
LANG_NEUTRAL, LANG_JAPANESE = 0x0000, 0x0411
VFT_APP, VOS__WINDOWS32 = 0x1, 0x4

def read_id(data, off):
    """A resource type or name: 0xFFFF + ordinal, or a NUL-ended UTF-16 string."""
    if struct.unpack_from("<H", data, off)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, off + 2)[0], off + 4
    end = off
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[off:end].decode("utf-16-le"), end + 2


def parse_res(data):
    """[(type, name, language, bytes)] of a .res file (the 32-bit format)."""
    entries = []
    off = 0
    while off + 8 <= len(data):
        data_size, header_size = struct.unpack_from("<II", data, off)
        rtype, p = read_id(data, off + 8)
        name, p = read_id(data, p)
        p = (p + 3) & ~3
        _data_version, _flags, language = struct.unpack_from("<IHH", data, p)
        body = data[off + header_size:off + header_size + data_size]
        if not (data_size == 0 and rtype == 0 and name == 0):  # the leading empty entry
            entries.append((rtype, name, language, body))
        off = (off + header_size + data_size + 3) & ~3
    return entries


def parse_version_node(data, off):
    """One node of a version record: (key, value, children, end offset)."""
    length, value_length, vtype = struct.unpack_from("<HHH", data, off)
    end = off + length
    key_end = off + 6
    while struct.unpack_from("<H", data, key_end)[0] != 0:
        key_end += 2
    key = data[off + 6:key_end].decode("utf-16-le")
    p = (key_end + 2 + 3) & ~3
    if vtype == 1:  # text: the length counts UTF-16 units, the NUL included
        raw = data[p:p + 2 * value_length]
        value = raw.decode("utf-16-le").split("\0", 1)[0]
        p += 2 * value_length
    else:
        value = data[p:p + value_length]
        p += value_length
    p = (p + 3) & ~3
    children = []
    while p < end:
        child = parse_version_node(data, p)
        children.append(child)
        p = (child[3] + 3) & ~3
    return key, value, children, end


def main():
    ap = argparse.ArgumentParser()
    for opt in ("--windres", "--preprocessor", "--rc", "--ico", "--make-icon", "--version", "--title",
                "--maker", "--copyright-year", "--program"):
        ap.add_argument(opt, required=True)
    ap.add_argument("--include", action="append", required=True)
    args = ap.parse_args()
    args.rc, args.ico = os.path.abspath(args.rc), os.path.abspath(args.ico)
    pkgcheck.require_tool(args.windres, "binutils-mingw-w64-x86-64")
    pkgcheck.require_tool(args.preprocessor, "cpp")

    with tempfile.TemporaryDirectory() as tmp:
        res_path = os.path.join(tmp, "patamoko.res")
        obj_path = os.path.join(tmp, "patamoko.o")
        # The program's icon as the Windows build makes it.
        made = os.path.join(tmp, "patamoko.ico")
        r = subprocess.run([sys.executable, args.make_icon, args.ico, made], capture_output=True, text=True)
        if r.returncode != 0:
            raise SystemExit("make_icon.py failed:\n%s%s" % (r.stdout, r.stderr))
        base = [args.windres, "--preprocessor=" + args.preprocessor, "--preprocessor-arg=-DRC_INVOKED",
                "-I", tmp]
        for d in args.include:
            base += ["-I", os.path.abspath(d)]
        # Run from elsewhere: the icon must be found through the include path.
        for fmt, out in (("res", res_path), ("coff", obj_path)):
            r = subprocess.run(base + ["-O", fmt, args.rc, out], cwd=tmp, capture_output=True, text=True)
            if r.returncode != 0:
                raise SystemExit("windres -O %s failed:\n%s%s" % (fmt, r.stdout, r.stderr))
        check(os.path.getsize(obj_path) > 0, "the COFF object is empty")
        with open(res_path, "rb") as f:
            entries = parse_res(f.read())

    # --- the main icon: the .ico's images as they are, then the larger
    # sizes, every pixel a whole block of one of the .ico's
    ico = pkgcheck.ico_entries(args.ico)
    check(sorted((w, h) for w, h, *_ in ico) == [(16, 16), (32, 32)],
          "the .ico holds %s, not 32x32 and 16x16" % [(w, h) for w, h, *_ in ico])
    source = PIL.Image.open(args.ico)
    groups = [e for e in entries if e[0] == RT_GROUP_ICON]
    icons = {e[1]: e for e in entries if e[0] == RT_ICON}
    check(len(groups) == 1, "expected one icon group, found %d" % len(groups))
    sizes = []
    if groups:
        _t, name, language, body = groups[0]
        check(name == "MAINICON", "the icon group is named %r, not MAINICON" % (name,))
        check(language == LANG_NEUTRAL, "the icon group has language 0x%04x" % language)
        _r, kind, count = struct.unpack_from("<HHH", body, 0)
        check(kind == 1 and count == len(ico) + len(ENLARGED), "icon group: type %d, %d entries" % (kind, count))
        check(len(icons) == count, "%d icon images for %d entries" % (len(icons), count))
        by_size = {(w, h): (bits, data) for w, h, bits, data in ico}
        for i in range(count):
            w, h, _colours, _res, _planes, bits, size, ident = struct.unpack_from("<BBBBHHIH", body, 6 + 14 * i)
            w, h = w or 256, h or 256
            sizes.append(w)
            image = icons.get(ident)
            if not check(image is not None, "icon entry %d names image %d, which is missing" % (i, ident)):
                continue
            check(size == len(image[3]), "icon entry %d states %d bytes, the image has %d" % (i, size, len(image[3])))
            if (w, h) in by_size:
                want = by_size[(w, h)]
                check(bits == want[0], "icon entry %d (%dx%d) is %d-bit, the .ico's is %d-bit" % (i, w, h, bits, want[0]))
                check(image[3] == want[1], "icon image %d (%dx%d) differs from the .ico's" % (ident, w, h))
                continue
            if not check(w == h and w in ENLARGED, "icon entry %d is %dx%d, not a size of its own" % (i, w, h)):
                continue
            got = PIL.Image.open(io.BytesIO(image[3])).convert("RGBA")
            base = source.ico.getimage((ENLARGED[w], ENLARGED[w])).convert("RGBA")
            ratio = w // ENLARGED[w]
            astray = sum(1 for y in range(h) for x in range(w)
                         if got.getpixel((x, y)) != base.getpixel((x // ratio, y // ratio)))
            check(astray == 0, "icon %dx%d: %d pixels are not the %dx%d image's enlarged" % (w, h, astray,
                                                                                               ENLARGED[w], ENLARGED[w]))
    check(sorted(sizes) == sorted([16, 32] + list(ENLARGED)), "icon sizes %s" % sorted(sizes))

    # --- the application manifest
    manifests = [e for e in entries if e[0] == RT_MANIFEST]
    if check(len(manifests) == 1, "expected one manifest, found %d" % len(manifests)):
        _t, name, _language, body = manifests[0]
        check(name == 1, "the manifest has id %r, not 1 (the process's own)" % (name,))
        text = body.decode("utf-8")
        check("PerMonitorV2" in text and "true/pm" in text, "the manifest asks for no per-monitor DPI awareness")
        for os_id in SUPPORTED_OS:
            check(os_id in text, "the manifest does not name %s among the supported systems" % os_id)
        check("Microsoft.Windows.Common-Controls" not in text,
              "the manifest asks for common controls 6: the controls would lose the classic look")
        check(args.title in text, "the manifest's description is not the title")

    # --- the version record
    versions = [e for e in entries if e[0] == RT_VERSION]
    if check(len(versions) == 1, "expected one version record, found %d" % len(versions)):
        _t, name, language, body = versions[0]
        check(name == 1, "the version record has id %r, not 1" % (name,))
        check(language == LANG_JAPANESE, "the version record has language 0x%04x" % language)
        key, fixed, children, _end = parse_version_node(body, 0)
        check(key == "VS_VERSION_INFO", "root key %r" % key)
        (sig, _sv, fv_ms, fv_ls, pv_ms, pv_ls, _mask, flags, file_os, file_type,
         _sub, _d1, _d2) = struct.unpack_from("<13I", fixed, 0)
        check(sig == 0xFEEF04BD, "no VS_FIXEDFILEINFO signature")
        numbers = [int(n) for n in args.version.split(".")]
        want_ms, want_ls = (numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3]
        check((fv_ms, fv_ls) == (want_ms, want_ls), "file version %d.%d.%d.%d, not %s"
              % (fv_ms >> 16, fv_ms & 0xFFFF, fv_ls >> 16, fv_ls & 0xFFFF, args.version))
        check((pv_ms, pv_ls) == (want_ms, want_ls), "product version %d.%d.%d.%d, not %s"
              % (pv_ms >> 16, pv_ms & 0xFFFF, pv_ls >> 16, pv_ls & 0xFFFF, args.version))
        check(file_type == VFT_APP, "file type %d, not VFT_APP" % file_type)
        check(file_os == VOS__WINDOWS32, "file OS 0x%x, not VOS__WINDOWS32" % file_os)
        check(flags == 0, "file flags 0x%x (debug/pre-release set)" % flags)

        by_key = {c[0]: c for c in children}
        sfi = by_key.get("StringFileInfo")
        tables = {c[0]: c for c in sfi[2]} if sfi else {}
        check(list(tables) == ["041103a4"], "string tables %s, not exactly 041103a4" % list(tables))
        strings = {c[0]: c[1] for c in tables["041103a4"][2]} if "041103a4" in tables else {}
        expected = {
            "ProductName": args.title, "Comments": "", "FileDescription": args.title,
            "InternalName": args.program, "LegalTrademarks": "", "OriginalFilename": args.program + ".exe",
            "FileVersion": args.version, "ProductVersion": args.version,
        }
        for k, v in expected.items():
            check(k in strings, "string %s is missing" % k)
            if k in strings:
                check(strings[k] == v, "%s is %r, not %r" % (k, strings[k], v))
        check(strings.get("CompanyName") == args.maker, "CompanyName %r, not %r" % (strings.get("CompanyName"), args.maker))
        copyright_text = strings.get("LegalCopyright", "")
        check(args.maker in copyright_text and args.copyright_year in copyright_text,
              "LegalCopyright %r does not name the maker and the year" % copyright_text)
        extra = set(strings) - set(expected) - {"CompanyName", "LegalCopyright"}
        check(not extra, "unexpected strings %s" % sorted(extra))

        vfi = by_key.get("VarFileInfo")
        translation = {c[0]: c[1] for c in vfi[2]}.get("Translation") if vfi else None
        check(translation == struct.pack("<HH", 0x0411, 932),
              "Translation is %r, not 0x411, 932" % (translation,))

    return pkgcheck.finish("resource script OK: MAINICON with %d images, a manifest, version %s, ProductName %s"
                           % (len(icons), args.version, args.title))


if __name__ == "__main__":
    sys.exit(main())
