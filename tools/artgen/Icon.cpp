// The window icon: a black freehand scribble on a see-through ground, and
// the .ico file holding its two 4-bit images.
#include "Art.h"

#include <QBuffer>
#include <QDataStream>

#include <string_view>

namespace {

// A long stroke from the top centre to a small loop at the left, then a
// zigzag across the lower half. One-pixel lines, '#' drawn in black.
constexpr std::string_view Large[32] = {
    "...............###..............", "..............#..#..............",
    ".............#...#..............", ".................#..............",
    ".................#..............", "................#...............",
    "................#...............", "...............#................",
    "...............#................", "..............#.................",
    ".............#..................", "............#...................",
    "...........#....................", ".........##.....................",
    "........#.......................", "...#####........................",
    "..#............................#", ".#.....#........#.......#......#",
    "#.......#.......#.......#......#", "#.......#......#.#.....#.#.....#",
    "#.......#......#.#.....#.#.....#", ".#......#......#.#.....#.#.....#",
    ".#......##.....#.#.....#.#.....#", "..#....#.#....#...#...#...#....#",
    "...####..#....#...#...#...#...#.", "..........#...#...#...#...#...#.",
    "..........#..#.....#.#.....#..#.", "...........#.#.....#.#.....#.#..",
    "...........#.#.....#.#.....#.#..", "...........#.#.....#.#.....#.#..",
    "............#.......#.......#...", "............#.......#.......#...",
};

// The same figure at half the size, redrawn rather than scaled down.
constexpr std::string_view Small[16] = {
    ".......##.......", "......#.#.......", ".....#..#.......", ".......#........",
    ".......#........", "......#.........", ".....#..........", ".####...........",
    "#.......#...#..#", "#...#...#...#..#", "#...#..#.#.#.#.#", "#...#..#.#.#.#.#",
    "#...##.#.#.#.#.#", ".###.#.#.#.#.#.#", "......#...#...#.", "......#...#...#.",
};

constexpr uint Black = 0;
constexpr uint SeeThrough = 15; // any index but black; the AND mask hides it

template <std::size_t N> QImage IconImage(const std::string_view (&rows)[N]) {
    const int size = static_cast<int>(N);
    QImage image(size, size, QImage::Format_Indexed8);
    image.setColorTable(Vga16Palette());
    image.fill(SeeThrough);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            if (rows[y][static_cast<std::size_t>(x)] == '#')
                image.setPixel(x, y, Black);
    return image;
}

} // namespace

QList<QRgb> Vga16Palette() {
    return {qRgb(0x00, 0x00, 0x00), qRgb(0x80, 0x00, 0x00), qRgb(0x00, 0x80, 0x00),
            qRgb(0x80, 0x80, 0x00), qRgb(0x00, 0x00, 0x80), qRgb(0x80, 0x00, 0x80),
            qRgb(0x00, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0), qRgb(0x80, 0x80, 0x80),
            qRgb(0xFF, 0x00, 0x00), qRgb(0x00, 0xFF, 0x00), qRgb(0xFF, 0xFF, 0x00),
            qRgb(0x00, 0x00, 0xFF), qRgb(0xFF, 0x00, 0xFF), qRgb(0x00, 0xFF, 0xFF),
            qRgb(0xFF, 0xFF, 0xFF)};
}

std::vector<QImage> DrawIconImages() {
    return {IconImage(Large), IconImage(Small)};
}

QByteArray EncodeIcon(const std::vector<QImage>& images) {
    // Qt writes only 32-bit icons, so the 4-bit icon is laid out by hand:
    // ICONDIR, one ICONDIRENTRY per image, then per image a
    // BITMAPINFOHEADER of doubled height, the palette, the colour bits and
    // the AND mask, both bottom-up with rows padded to 32 bits.
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    out.setByteOrder(QDataStream::LittleEndian);

    const auto xorStride = [](int width) { return (width * 4 + 31) / 32 * 4; };
    const auto andStride = [](int width) { return (width + 31) / 32 * 4; };
    const auto imageBytes = [&](const QImage& image) {
        return 40 + 16 * 4 + (xorStride(image.width()) + andStride(image.width())) * image.height();
    };

    const int count = static_cast<int>(images.size());
    out << quint16(0) << quint16(1) << quint16(count);
    quint32 offset = 6 + 16 * static_cast<quint32>(count);
    for (const QImage& image : images) {
        const quint32 bytes = static_cast<quint32>(imageBytes(image));
        out << quint8(image.width()) << quint8(image.height()) << quint8(16) << quint8(0)
            << quint16(1) << quint16(4) << bytes << offset;
        offset += bytes;
    }

    for (const QImage& image : images) {
        const int w = image.width(), h = image.height();
        out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(4)
            << quint32(0) // BI_RGB
            << quint32((xorStride(w) + andStride(w)) * h) << qint32(0) << qint32(0) << quint32(16)
            << quint32(0);
        for (QRgb c : image.colorTable())
            out << quint8(qBlue(c)) << quint8(qGreen(c)) << quint8(qRed(c)) << quint8(0);

        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(xorStride(w), '\0');
            // See-through pixels carry black colour bits, so that the screen
            // is left unchanged where the mask is set.
            for (int x = 0; x < w; ++x) {
                const int pixel = image.pixelIndex(x, y);
                const uint index =
                    pixel == static_cast<int>(SeeThrough) ? 0 : static_cast<uint>(pixel);
                row[x / 2] = static_cast<char>(row[x / 2] | (x % 2 ? index : index << 4));
            }
            out.writeRawData(row.constData(), static_cast<int>(row.size()));
        }
        for (int y = h - 1; y >= 0; --y) {
            QByteArray row(andStride(w), '\0');
            for (int x = 0; x < w; ++x)
                if (image.pixelIndex(x, y) == static_cast<int>(SeeThrough))
                    row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
            out.writeRawData(row.constData(), static_cast<int>(row.size()));
        }
    }
    return file;
}
