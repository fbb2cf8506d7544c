"""Helpers of the packaging checks: PNG and ICO decoding, desktop entries.
Python 3 standard library only."""

import struct
import zlib


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise ValueError("%s is not a PNG file" % path)
    return struct.unpack(">II", head[16:24])


def _paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    """(width, height, [(r, g, b, a)] row-major) of an 8-bit, non-interlaced
    RGB, RGBA or palette PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s is not a PNG file" % path)
    off, idat, palette, trns = 8, [], None, b""
    while off < len(data):
        length, = struct.unpack_from(">I", data, off)
        kind = data[off + 4:off + 8]
        body = data[off + 8:off + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack_from(">I", data, off + 8 + length)[0]:
            raise ValueError("%s: bad CRC in %s" % (path, kind))
        if kind == b"IHDR":
            width, height, depth, ctype, _comp, _filt, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b"tRNS":
            trns = body
        elif kind == b"IDAT":
            idat.append(body)
        elif kind == b"IEND":
            break
        off += 12 + length
    if depth != 8 or interlace != 0 or ctype not in (2, 3, 6):
        raise ValueError("%s: unsupported PNG (depth %d, colour type %d, interlace %d)"
                         % (path, depth, ctype, interlace))
    bpp = {2: 3, 3: 1, 6: 4}[ctype]
    raw = zlib.decompress(b"".join(idat))
    stride = width * bpp
    prev = bytearray(stride)
    pixels = []
    pos = 0
    for _ in range(height):
        ftype = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + ((a + b) >> 1)) & 0xFF
            elif ftype == 4:
                line[i] = (line[i] + _paeth(a, b, c)) & 0xFF
            elif ftype != 0:
                raise ValueError("%s: bad filter type %d" % (path, ftype))
        for x in range(width):
            if ctype == 6:
                pixels.append(tuple(line[4 * x:4 * x + 4]))
            elif ctype == 2:
                pixels.append(tuple(line[3 * x:3 * x + 3]) + (255,))
            else:
                index = line[x]
                alpha = trns[index] if index < len(trns) else 255
                pixels.append(palette[index] + (alpha,))
        prev = line
    return width, height, pixels


def read_ico(path):
    """{size: [(r, g, b, a)] row-major} of the square images of an .ico file
    holding uncompressed (BMP) images of 1, 4 or 8 bits with an AND mask."""
    with open(path, "rb") as f:
        data = f.read()
    _reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    if kind != 1:
        raise ValueError("%s is not an icon file" % path)
    images = {}
    for i in range(count):
        w, h, _colours, _r, _planes, _bits, size, offset = struct.unpack_from("<BBBBHHII", data, 6 + 16 * i)
        w, h = w or 256, h or 256
        (hsize, bw, bh2, _planes, bits, compression, _isize, _xr, _yr,
         used, _important) = struct.unpack_from("<IiiHHIIiiII", data, offset)
        if compression != 0 or bits not in (1, 4, 8) or (bw, bh2) != (w, 2 * h):
            raise ValueError("%s: image %d is not a plain %dx%d palette bitmap" % (path, i, w, h))
        ncolours = used or (1 << bits)
        pal_off = offset + hsize
        palette = [tuple(data[pal_off + 4 * k:pal_off + 4 * k + 3][::-1]) for k in range(ncolours)]
        xor_off = pal_off + 4 * ncolours
        xor_stride = ((w * bits + 31) // 32) * 4
        and_off = xor_off + xor_stride * h
        and_stride = ((w + 31) // 32) * 4
        pixels = []
        for y in range(h):
            row = h - 1 - y  # bottom-up
            xor_row = data[xor_off + row * xor_stride:xor_off + (row + 1) * xor_stride]
            and_row = data[and_off + row * and_stride:and_off + (row + 1) * and_stride]
            for x in range(w):
                bit = x * bits
                index = (xor_row[bit // 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1)
                masked = (and_row[x // 8] >> (7 - x % 8)) & 1
                pixels.append((0, 0, 0, 0) if masked else palette[index] + (255,))
        if w == h:
            images[w] = pixels
    return images


def same_pixels(a, b):
    """Equal images, where fully see-through pixels match whatever their colour."""
    return len(a) == len(b) and all(p == q or (p[3] == 0 and q[3] == 0) for p, q in zip(a, b))


def read_desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys, group = {}, None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#"):
                continue
            if line.startswith("["):
                group = line.strip("[]")
            elif group == "Desktop Entry" and "=" in line:
                k, v = line.split("=", 1)
                keys[k.strip()] = v.strip()
    return keys
