// The window background: a soft relief of domed bumps in side light.
#include "Art.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int Width = 317;
constexpr int Height = 205;
constexpr int Levels = 164;   // palette entries
constexpr int Darkest = 48;   // grey level of entry 0
constexpr int Lightest = 210; // grey level of the last entry

struct Bump {
    double x, y, radius, height;
};

// Bumps on a jittered hexagonal lattice: evenly spread, never clumped, and
// reaching past the edges so that the border looks like the middle.
std::vector<Bump> ScatterBumps() {
    Rng rng(0x5A7A30C0u);
    const double pitch = 30.0;
    const double rowPitch = pitch * 0.866;
    std::vector<Bump> bumps;
    for (int row = -1; row * rowPitch < Height + pitch; ++row) {
        const double offset = (row % 2 != 0) ? pitch / 2 : 0.0;
        for (int col = -1; col * pitch < Width + pitch; ++col) {
            Bump b;
            b.x = col * pitch + offset + rng.range(-0.3, 0.3) * pitch;
            b.y = row * rowPitch + rng.range(-0.3, 0.3) * rowPitch;
            b.radius = rng.range(13.0, 22.0); // domes 26 to 44 across, blotches 20 to 40
            b.height = b.radius * rng.range(0.35, 0.75);
            bumps.push_back(b);
        }
    }
    return bumps;
}

// Separable box blur with clamped edges.
void BoxBlur(std::vector<double>& v, int radius) {
    std::vector<double> tmp(v.size());
    const double n = 2.0 * radius + 1.0;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += v[y * Width + std::clamp(x + k, 0, Width - 1)];
            tmp[y * Width + x] = sum / n;
        }
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            double sum = 0;
            for (int k = -radius; k <= radius; ++k)
                sum += tmp[std::clamp(y + k, 0, Height - 1) * Width + x];
            v[y * Width + x] = sum / n;
        }
}

} // namespace

QImage DrawBackground() {
    // Slope of the height field, summed analytically over the bumps; each
    // bump is the smooth dome h = a (1 - d^2/r^2)^2.
    const std::vector<Bump> bumps = ScatterBumps();
    std::vector<double> gx(Width * Height, 0.0), gy(Width * Height, 0.0);
    for (const Bump& b : bumps) {
        const int x0 = std::max(0, static_cast<int>(b.x - b.radius) - 1);
        const int x1 = std::min(Width - 1, static_cast<int>(b.x + b.radius) + 1);
        const int y0 = std::max(0, static_cast<int>(b.y - b.radius) - 1);
        const int y1 = std::min(Height - 1, static_cast<int>(b.y + b.radius) + 1);
        const double r2 = b.radius * b.radius;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double dx = x + 0.5 - b.x, dy = y + 0.5 - b.y;
                const double q = (dx * dx + dy * dy) / r2;
                if (q >= 1.0)
                    continue;
                const double k = -4.0 * b.height * (1.0 - q) / r2;
                gx[y * Width + x] += k * dx;
                gy[y * Width + x] += k * dy;
            }
    }

    // Lambert shading with the light low in the upper left.
    const double lx = -1.0, ly = -1.0, lz = 1.1;
    const double ln = std::sqrt(lx * lx + ly * ly + lz * lz);
    std::vector<double> shade(Width * Height);
    for (std::size_t i = 0; i < shade.size(); ++i) {
        const double nx = -gx[i], ny = -gy[i];
        shade[i] = (nx * lx + ny * ly + lz) / (std::sqrt(nx * nx + ny * ny + 1.0) * ln);
    }
    // Three box passes: close to a Gaussian, for the soft, blurred look.
    BoxBlur(shade, 2);
    BoxBlur(shade, 2);
    BoxBlur(shade, 1);

    // Spread the shades over the palette: the median becomes the middle
    // entry and a few extreme pixels saturate at either end, so both the
    // darkest and the lightest grey appear and the mean stays mid grey.
    std::vector<double> sorted = shade;
    std::sort(sorted.begin(), sorted.end());
    const double lo = sorted[sorted.size() * 4 / 1000];
    const double mid = sorted[sorted.size() / 2];
    const double hi = sorted[sorted.size() * 996 / 1000];
    const double half = (Levels - 1) / 2.0;

    QImage image = NewPicture(Width, Height, QImage::Format_Indexed8);
    // Rows are padded to 320 bytes and the BMP writer writes the padding too;
    // QImage::fill() leaves it alone, so clear the whole buffer.
    std::memset(image.bits(), 0, static_cast<size_t>(image.sizeInBytes()));
    QList<QRgb> palette;
    for (int i = 0; i < Levels; ++i) {
        // 164 entries over 163 levels: the two middle entries share mid grey.
        const int level =
            Darkest + (2 * i * (Lightest - Darkest) + (Levels - 1)) / (2 * (Levels - 1));
        palette.append(qRgb(level, level, level));
    }
    image.setColorTable(palette);
    for (int y = 0; y < Height; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < Width; ++x) {
            const double s = shade[y * Width + x];
            const double t =
                s < mid ? half * (s - lo) / (mid - lo) : half + half * (s - mid) / (hi - mid);
            line[x] = static_cast<uchar>(
                std::clamp(static_cast<int>(std::floor(t + 0.5)), 0, Levels - 1));
        }
    }
    return image;
}
