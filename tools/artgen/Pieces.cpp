// The piece discs: polished metal with a rolled rim, the special piece with
// an engraved circle.
#include "Art.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int SubSamples = 4; // per axis, for smooth shading across the rim

struct DiscStyle {
    double radius;   // of the disc
    double outerRim; // width of the rim's outer slope
    double innerRim; // where the rim's inner slope ends
    double lineHalf; // half the width of the engraved circle's line
};

// Grey level of one point of the disc, (dx, dy) from its centre.
double DiscShade(double dx, double dy, const DiscStyle& style, bool special) {
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r < 1e-9)
        return 128.0;
    // Cosine between the outward direction and the light in the upper left.
    const double c = -(dx + dy) / (r * std::sqrt(2.0));
    const double e = style.radius - r; // depth from the disc's edge

    double v = 128.0;
    if (e < style.outerRim) {
        // Outer slope of the rim: bright towards the light with a hard
        // specular peak, deep grey on the far side.
        v = 132.0 + 92.0 * c + 30.0 * c * c * c;
    } else if (e < style.innerRim) {
        // Inner slope faces the other way and catches the opposite light.
        v = 128.0 - 58.0 * c;
    }

    if (special) {
        // Engraved circle half the disc across: the upper-left wall is in
        // shadow, the lower-right wall catches the light.
        const double ring = r - style.radius / 2;
        if (std::abs(ring) < style.lineHalf) {
            const double s = std::clamp(c * 2.2, -1.0, 1.0);
            const double across =
                (ring + style.lineHalf) / (2 * style.lineHalf); // 0 outer .. 1 inner
            const double target = s > 0 ? 70.0 * across : 255.0 - 40.0 * across;
            v += (target - v) * std::abs(s);
        }
    }
    return v;
}

} // namespace

QImage DrawPiece(int size, bool special) {
    QImage image = NewPicture(size, size, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0)); // key colour outside the disc
    const double half = size / 2.0;
    // The small piece is the large one redrawn, its rim kept two pixels wide.
    const DiscStyle style =
        size >= 64 ? DiscStyle{half, 1.9, 3.1, 1.4} : DiscStyle{half, 1.4, 2.3, 1.0};
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const double cx = x + 0.5 - half, cy = y + 0.5 - half;
            if (cx * cx + cy * cy > half * half)
                continue; // a hard edge: no dark fringe against the key colour
            double sum = 0;
            for (int j = 0; j < SubSamples; ++j)
                for (int i = 0; i < SubSamples; ++i) {
                    const double sx = x + (i + 0.5) / SubSamples - half;
                    const double sy = y + (j + 0.5) / SubSamples - half;
                    sum += DiscShade(sx, sy, style, special);
                }
            const int level = std::clamp(
                static_cast<int>(std::floor(sum / (SubSamples * SubSamples) + 0.5)), 0, 255);
            // Only the engraved shadow may reach pure black; the rim never does.
            image.setPixel(x, y, qRgb(level, level, level));
        }
    }
    return image;
}
