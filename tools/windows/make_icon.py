#!/usr/bin/env python3
"""Writes the Windows program's icon: the two images of the game's .ico (32
and 16 pixels) as they are, byte for byte, and the larger sizes Windows
asks for on dense screens and in the Start menu, each enlarged from one of
them by a whole number of pixels (48 from 16; 64, 96, 128 and 256 from 32)
and stored as PNG, which Windows takes in icons from Vista on.

Usage: make_icon.py SOURCE.ico OUT.ico
"""

import io
import struct
import sys

import PIL.Image

# Each larger size and the image it is enlarged from.
ENLARGED = [(48, 16), (64, 32), (96, 32), (128, 32), (256, 32)]


def entries(data):
    """[(width, height, directory fields, image bytes)] of an .ico."""
    _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise SystemExit("not an icon")
    out = []
    for i in range(count):
        w, h, colours, res, planes, bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        out.append((w or 256, h or 256, (colours, res, planes, bits), data[offset:offset + size]))
    return out


def main(source, target):
    with open(source, "rb") as f:
        data = f.read()
    own = entries(data)
    ico = PIL.Image.open(io.BytesIO(data))
    images = []
    for w, h, fields, body in own:
        images.append((w, h, fields, body))
    for size, base in ENLARGED:
        if not any(w == base for w, *_ in own):
            raise SystemExit("%s has no %dx%d image" % (source, base, base))
        picture = ico.ico.getimage((base, base)).convert("RGBA")
        enlarged = picture.resize((size, size), PIL.Image.Resampling.NEAREST)
        png = io.BytesIO()
        enlarged.save(png, "PNG", optimize=True)
        images.append((size, size, (0, 0, 1, 32), png.getvalue()))

    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for w, h, (colours, res, planes, bits), body in images:
        out += struct.pack("<BBBBHHII", w % 256, h % 256, colours, res, planes, bits, len(body), offset)
        offset += len(body)
    for *_, body in images:
        out += body
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
