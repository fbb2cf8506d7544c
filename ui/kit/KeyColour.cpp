/*
 * Makes a 32-bit copy of a picture and rewrites it in place, each pixel either cleared or made
 * opaque.
 */
#include "KeyColour.h"

QImage MaskKeyColour(const QImage& picture) {
    // A null picture has no bottom row to take the key from.
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width(), height = out.height();
    // Alpha plays no part in the match: 0x80FF0000 equals a key pixel of 0xFFFF0000.
    const QRgb key = out.pixel(0, height - 1) & RGB_MASK;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = (line[x] & RGB_MASK) == key ? 0 : (line[x] | 0xFF000000u);
    }
    // Alpha is only 0 (with black) or 255, so the data is already premultiplied.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}
