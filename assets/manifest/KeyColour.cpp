/*
 * Turns a picture into premultiplied ARGB by passing each pixel through manifest::MaskPixel; a
 * null picture gives a null image.
 */
#include "KeyColour.h"

#include "Manifest.h"

QImage MaskKeyColour(const QImage& picture) {
    if (picture.isNull())
        return {};
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    const int width = out.width(), height = out.height();
    const manifest::Point at = manifest::KeyColourPixel(width, height);
    // Read before the loop, which clears this very pixel; without alpha, since MaskPixel compares
    // only the low 24 bits.
    const QRgb key = out.pixel(at.x, at.y) & RGB_MASK;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = manifest::MaskPixel(line[x], key);
    }
    // Alpha is only 0 (with black) or 255, so the data is already premultiplied.
    out.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
    return out;
}
