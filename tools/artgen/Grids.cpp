// The board grid, the goal grid and the 3x3 frame.
#include "Art.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

QImage BlackPicture(int width, int height) {
    QImage image = NewPicture(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 0));
    return image;
}

QRgb Grey(int level) {
    return qRgb(level, level, level);
}

struct Bar {
    int start;
    std::initializer_list<int> shades; // one grey per pixel, from the top or left side
};

void DrawVertical(QImage& image, const Bar& bar, int length) {
    int x = bar.start;
    for (int shade : bar.shades) {
        for (int y = 0; y < length; ++y)
            image.setPixel(x, y, Grey(shade));
        ++x;
    }
}

void DrawHorizontal(QImage& image, const Bar& bar, int length) {
    int y = bar.start;
    for (int shade : bar.shades) {
        for (int x = 0; x < length; ++x)
            image.setPixel(x, y, Grey(shade));
        ++y;
    }
}

} // namespace

QImage DrawBoardGrid() {
    // Rods lit from the upper left. The second and fifth horizontal rods are
    // thicker: they start one row early and fade into a near-black shadow.
    const std::initializer_list<int> rod = {0xFF, 0xA1, 0x80, 0x5E};
    const std::initializer_list<int> innerRod = {0xFF, 0xA4, 0x82, 0x5E};
    const std::initializer_list<int> thickRod = {0x9E, 0xFF, 0x9A, 0x79, 0x46, 0x05};
    const Bar vertical[] = {{0, rod},        {69, innerRod},  {138, innerRod},
                            {207, innerRod}, {276, innerRod}, {345, rod}};
    const Bar horizontal[] = {{0, rod},   {68, thickRod},  {138, rod},
                              {207, rod}, {275, thickRod}, {345, rod}};

    QImage image = BlackPicture(350, 350);
    // The right-most column and the bottom row stay black.
    for (const Bar& bar : vertical)
        DrawVertical(image, bar, 349);
    for (const Bar& bar : horizontal)
        DrawHorizontal(image, bar, 349);
    return image;
}

QImage DrawGoalGrid() {
    // Three fifths of the board grid: the bars land on whole pixels, so they
    // come out three or four pixels wide.
    const std::initializer_list<int> thin = {0xDC, 0x80, 0x23};
    const std::initializer_list<int> wide = {0xDC, 0x80, 0x80, 0x23};
    const Bar bars[] = {{0, thin}, {41, thin}, {82, wide}, {123, wide}, {165, thin}, {206, wide}};

    QImage image = BlackPicture(210, 211);
    for (const Bar& bar : bars)
        DrawVertical(image, bar, 210);
    for (const Bar& bar : bars)
        DrawHorizontal(image, bar, 210); // the bottom row stays black
    return image;
}

QImage DrawFrame() {
    // Five rings, dark outside and light inside; every other pixel keeps the
    // key colour so that the grid shows through.
    const std::array<QRgb, 5> rings = {qRgb(0, 0, 0x9F), qRgb(0, 0, 0xBF), qRgb(0, 0, 0xDF),
                                       qRgb(0, 0, 0xFF), qRgb(0x9F, 0x9F, 0xFF)};
    QImage image = BlackPicture(210, 211);
    for (int y = 0; y <= 209; ++y) {
        for (int x = 0; x <= 209; ++x) {
            const int d = std::min({x, y, 209 - x, 209 - y});
            if (d <= 4 && (x + y) % 2 == 0)
                image.setPixel(x, y, rings[static_cast<std::size_t>(d)]);
        }
    }
    return image;
}
