// The shipped pictures, read back from the embedded resources: formats,
// key colours, the exact grids, frame and bevels, and the looser
// properties of the relief, the banner, the pieces and the icon.
#include "Manifest.h"
#include "ResourceFile.h"

#include <QSet>
#include <QTest>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

QRgb Grey(int level) {
    return qRgb(level, level, level);
}

QString Hex(QRgb c) {
    return QStringLiteral("#%1").arg(c & RGB_MASK, 6, 16, QLatin1Char('0'));
}

// A grid bar: where it starts, across which axis, and its shades.
struct Bar {
    bool vertical;
    int start;
    std::vector<int> shades;
};

std::vector<Bar> BoardBars() {
    const std::vector<int> rod = {0xFF, 0xA1, 0x80, 0x5E};
    const std::vector<int> thick = {0x9E, 0xFF, 0x9A, 0x79, 0x46, 0x05};
    return {{true, 0, rod},    {true, 69, {}},    {true, 138, {}},     {true, 207, {}},
            {true, 276, {}},   {true, 345, rod},  {false, 0, rod},     {false, 68, thick},
            {false, 138, rod}, {false, 207, rod}, {false, 275, thick}, {false, 345, rod}};
}

using Spans = std::vector<std::pair<int, int>>; // first and last pixel of each bar

bool OnBar(int x, int y, const Spans& spans) {
    for (auto [from, to] : spans)
        if ((x >= from && x <= to) || (y >= from && y <= to))
            return true;
    return false;
}

// The engraved pixels of a glyph face: anything but face grey inside the
// bevel.
QSet<QPoint> Engraving(const QImage& glyph) {
    QSet<QPoint> points;
    for (int y = 4; y < glyph.height() - 4; ++y)
        for (int x = 4; x < glyph.width() - 4; ++x)
            if ((glyph.pixel(x, y) & RGB_MASK) != 0x808080u)
                points.insert(QPoint(x, y));
    return points;
}

enum class Measure { Rows, Columns, Pixels };

// How much of the engraving lies in an area: the rows or the columns it
// spans there, or its pixels.
int Size(const QSet<QPoint>& points, const QRect& area, Measure measure) {
    QSet<int> rows, columns;
    int pixels = 0;
    for (const QPoint& p : points)
        if (area.contains(p)) {
            rows.insert(p.y());
            columns.insert(p.x());
            ++pixels;
        }
    switch (measure) {
    case Measure::Rows:
        return static_cast<int>(rows.size());
    case Measure::Columns:
        return static_cast<int>(columns.size());
    case Measure::Pixels:
        break;
    }
    return pixels;
}

} // namespace

class TestPictures : public QObject {
    Q_OBJECT

private slots:
    void format_data();
    void format();
    void keyColour_data();
    void keyColour();

    void frameFollowsRingRule();
    void gridBar_data();
    void gridBar();
    void gridIsBlackOffTheBars_data();
    void gridIsBlackOffTheBars();
    void goalGridBars();

    void glyphBevel_data();
    void glyphBevel();
    void glyphEngraving_data();
    void glyphEngraving();
    void glyphMirrors_data();
    void glyphMirrors();

    void backgroundPalette();
    void backgroundIsSmoothReliefEverywhere();
    void banner();
    void piece_data();
    void piece();
    void icon();
};

void TestPictures::format_data() {
    QTest::addColumn<QString>("picture");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("minColours"); // colour table size; 0 for true colour
    QTest::addColumn<int>("maxColours");

    QTest::newRow("background") << "Image3" << 8 << 164 << 164;
    QTest::newRow("board grid") << "Image1" << 24 << 0 << 0;
    QTest::newRow("goal grid") << "Image5" << 24 << 0 << 0;
    QTest::newRow("banner") << "Image4" << 4 << 2 << 16;
    QTest::newRow("frame") << "Waku" << 24 << 0 << 0;
    QTest::newRow("piece") << "Koma1" << 24 << 0 << 0;
    QTest::newRow("special piece") << "Koma2" << 24 << 0 << 0;
    QTest::newRow("small piece") << "Koma1s" << 24 << 0 << 0;
    QTest::newRow("small special piece") << "Koma2s" << 24 << 0 << 0;
    for (const char* glyph : {"BotLeft", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
        QTest::newRow(glyph) << glyph << 8 << 180 << 201;
}

void TestPictures::format() {
    QFETCH(QString, picture);
    QFETCH(int, bits);
    const QString file = picture;
    // Of the size the manifest states.
    int width = 0, height = 0;
    for (const manifest::Picture& row : manifest::Pictures)
        if (picture == QLatin1String(row.name))
            width = row.size.width, height = row.size.height;
    QVERIFY2(width > 0, "not in the manifest");
    QFETCH(int, minColours);
    QFETCH(int, maxColours);

    const QByteArray bytes = PictureBytes(file);
    const BmpHeader header = ReadBmpHeader(bytes);
    QVERIFY2(header.valid, "not a BMP file");
    QCOMPARE(header.width, width);
    QCOMPARE(header.height, height); // positive: stored bottom-up
    QCOMPARE(int(header.bitCount), bits);
    QCOMPARE(header.compression, 0u); // uncompressed
    const int colours = bits <= 8 ? (header.colorsUsed ? int(header.colorsUsed) : 1 << bits) : 0;
    QVERIFY2(colours >= minColours && colours <= maxColours, qPrintable(QString::number(colours)));

    const QImage image = Picture(file);
    QCOMPARE(image.size(), QSize(width, height));
    if (bits <= 8)
        QCOMPARE(int(image.colorCount()), colours);
}

void TestPictures::keyColour_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QRgb>("key");
    QTest::newRow("board grid") << "Image1" << qRgb(0, 0, 0);
    QTest::newRow("goal grid") << "Image5" << qRgb(0, 0, 0);
    QTest::newRow("frame") << "Waku" << qRgb(0, 0, 0);
    QTest::newRow("piece") << "Koma1" << qRgb(0, 0, 0);
    QTest::newRow("special piece") << "Koma2" << qRgb(0, 0, 0);
    QTest::newRow("small piece") << "Koma1s" << qRgb(0, 0, 0);
    QTest::newRow("small special piece") << "Koma2s" << qRgb(0, 0, 0);
    QTest::newRow("left glyph") << "BotLeft" << qRgb(0x79, 0x79, 0x7E);
    for (const char* glyph : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
        QTest::newRow(glyph) << glyph << qRgb(0x7C, 0x7C, 0x81);
}

void TestPictures::keyColour() {
    QFETCH(QString, file);
    QFETCH(QRgb, key);
    const QImage image = Picture(file);
    QCOMPARE(Hex(image.pixel(0, image.height() - 1)), Hex(key));
}

// As the frame is described: five square rings one pixel wide, dark blue
// outside to light blue inside, each drawn as a checkerboard whose other
// pixels keep the key colour; inside them, and in the last row, only key.
void TestPictures::frameFollowsRingRule() {
    const QImage frame = Picture("Waku");
    QCOMPARE(frame.size(), QSize(210, 211));
    const QRgb key = qRgb(0, 0, 0);
    const char* const ringColours[] = {"#00009F", "#0000BF", "#0000DF", "#0000FF", "#9F9FFF"};
    QImage unseen(frame.size(), QImage::Format_RGB32); // pixels no ring has walked yet
    unseen.fill(Qt::white);
    int wrong = 0;
    auto expect = [&](int x, int y, QRgb want) {
        unseen.setPixel(x, y, key);
        if ((frame.pixel(x, y) & RGB_MASK) != (want & RGB_MASK) && wrong++ < 5)
            qWarning("(%d, %d) is %s, expected %s", x, y, qPrintable(Hex(frame.pixel(x, y))),
                     qPrintable(Hex(want)));
    };
    // Each ring walked along its four sides, from its top-left corner.
    for (int ring = 0; ring < 5; ++ring) {
        const QRgb colour = QColor(ringColours[ring]).rgb();
        const int near = ring, far = 209 - ring;
        for (int t = near; t <= far; ++t)
            for (const QPoint p :
                 {QPoint(t, near), QPoint(t, far), QPoint(near, t), QPoint(far, t)})
                expect(p.x(), p.y(), (p.x() + p.y()) % 2 == 0 ? colour : key);
    }
    // What no ring covers: the inside square and the last row.
    for (int y = 0; y < frame.height(); ++y)
        for (int x = 0; x < frame.width(); ++x)
            if (unseen.pixel(x, y) != key)
                expect(x, y, key);
    QCOMPARE(wrong, 0);
}

void TestPictures::gridBar_data() {
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<int>("start");
    QTest::addColumn<std::vector<int>>("shades"); // empty: an inner rod, a shade off the outer ones

    for (const Bar& bar : BoardBars())
        QTest::addRow("%s at %d", bar.vertical ? "vertical" : "horizontal", bar.start)
            << bar.vertical << bar.start << bar.shades;
}

void TestPictures::gridBar() {
    QFETCH(bool, vertical);
    QFETCH(int, start);
    QFETCH(std::vector<int>, shades);
    const QImage grid = Picture("Image1");
    const std::vector<int> outer = {0xFF, 0xA1, 0x80, 0x5E};
    const int width = shades.empty() ? 4 : static_cast<int>(shades.size());

    // Sample across the bar in the middle of every cell it passes.
    for (int cell = 0; cell < 5; ++cell) {
        const int along = 36 + 69 * cell;
        const auto at = [&](int across) {
            return grid.pixel(vertical ? across : along, vertical ? along : across) & RGB_MASK;
        };
        if (start > 0)
            QCOMPARE(Hex(at(start - 1)), Hex(qRgb(0, 0, 0)));
        QCOMPARE(Hex(at(start + width)), Hex(qRgb(0, 0, 0)));
        for (int i = 0; i < width; ++i) {
            const int level = qRed(at(start + i));
            QCOMPARE(Hex(at(start + i)), Hex(Grey(level))); // a pure grey
            if (!shades.empty()) {
                QCOMPARE(level, shades[static_cast<std::size_t>(i)]);
            } else {
                // Lit like the outer rods, at most a shade different.
                QVERIFY2(std::abs(level - outer[static_cast<std::size_t>(i)]) <= 6,
                         qPrintable(Hex(at(start + i))));
                if (i > 0)
                    QVERIFY(level < qRed(at(start + i - 1)));
            }
        }
    }
}

void TestPictures::gridIsBlackOffTheBars_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<Spans>("spans");
    QTest::newRow("board grid") << "Image1" << Spans{{0, 3},     {68, 73},   {138, 141},
                                                     {207, 210}, {275, 280}, {345, 348}};
    QTest::newRow("goal grid") << "Image5" << Spans{{0, 3},     {41, 44},   {82, 85},
                                                    {123, 126}, {165, 168}, {206, 209}};
}

void TestPictures::gridIsBlackOffTheBars() {
    QFETCH(QString, file);
    QFETCH(Spans, spans);
    const QImage grid = Picture(file);
    int stray = 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            if (!OnBar(x, y, spans) && (grid.pixel(x, y) & RGB_MASK) != 0)
                ++stray;
    QCOMPARE(stray, 0);

    // The bottom row is black, and on the board grid the right-most column.
    for (int x = 0; x < grid.width(); ++x)
        QCOMPARE(grid.pixel(x, grid.height() - 1) & RGB_MASK, 0u);
    if (file == "Image1")
        for (int y = 0; y < grid.height(); ++y)
            QCOMPARE(grid.pixel(349, y) & RGB_MASK, 0u);
}

void TestPictures::goalGridBars() {
    // Lit from the top or left: light, middle grey, dark; 3 or 4 pixels.
    const QImage grid = Picture("Image5");
    const int goalCell[5] = {4, 45, 87, 128, 170}; // goal cell places inside the picture
    for (int start : {0, 41, 82, 123, 165, 206}) {
        for (bool vertical : {true, false}) {
            for (int cell : goalCell) {
                const int along = cell + 18;
                const auto level = [&](int across) {
                    const QRgb c = grid.pixel(vertical ? across : along, vertical ? along : across);
                    return qRed(c) == qGreen(c) && qGreen(c) == qBlue(c) ? qRed(c) : -1;
                };
                int width = 0;
                while (start + width < 210 && level(start + width) != 0)
                    ++width;
                QVERIFY2(width == 3 || width == 4, qPrintable(QString::number(start)));
                QCOMPARE(level(start), 0xDC);
                QCOMPARE(level(start + width - 1), 0x23);
                for (int i = 1; i < width - 1; ++i)
                    QCOMPARE(level(start + i), 0x80);
                if (start > 0)
                    QCOMPARE(level(start - 1), 0);
                // The goal cells, 36 pixels square, sit between the bars.
                for (int c : goalCell)
                    QVERIFY(start + width <= c || start >= c + 36);
            }
        }
    }
}

void TestPictures::glyphBevel_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("darker");
    QTest::newRow("BotLeft") << "BotLeft" << true;
    for (const char* glyph : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn5"})
        QTest::newRow(glyph) << glyph << false;
}

void TestPictures::glyphBevel() {
    QFETCH(QString, file);
    QFETCH(bool, darker);
    const QImage glyph = Picture(file);
    QCOMPARE(glyph.size(), QSize(64, 57));

    // From the outside in along the top and the left.
    const QRgb olive[4] = {qRgb(0xA7, 0xA7, 0x72), qRgb(0xAC, 0xAC, 0x71), qRgb(0xAC, 0xAC, 0x71),
                           qRgb(0xA0, 0xA0, 0x75)};
    // From the inside out along the bottom and the right.
    const QRgb slate[4] = {qRgb(0x5F, 0x5F, 0x8A), qRgb(0x4F, 0x4F, 0x8F), qRgb(0x4F, 0x4F, 0x8F),
                           qRgb(0x53, 0x53, 0x8E)};
    const QRgb key = darker ? qRgb(0x79, 0x79, 0x7E) : qRgb(0x7C, 0x7C, 0x81);

    const auto matches = [darker](QRgb actual, QRgb expected) {
        if (!darker)
            return (actual & RGB_MASK) == (expected & RGB_MASK);
        // A shade darker in every channel.
        const int dr = qRed(expected) - qRed(actual), dg = qGreen(expected) - qGreen(actual),
                  db = qBlue(expected) - qBlue(actual);
        return dr == dg && dg == db && dr >= 1 && dr <= 8;
    };
    for (int along : {8, 20, 32, 44}) {
        for (int i = 0; i < 4; ++i) {
            QVERIFY2(matches(glyph.pixel(along + 8, i), olive[i]), "top");
            QVERIFY2(matches(glyph.pixel(i, along), olive[i]), "left");
            QVERIFY2(matches(glyph.pixel(along + 8, 53 + i), slate[i]), "bottom");
            QVERIFY2(matches(glyph.pixel(60 + i, along), slate[i]), "right");
        }
        QCOMPARE(Hex(glyph.pixel(4, along)), Hex(qRgb(0x80, 0x80, 0x80))); // face
    }

    // The key colour lies on the diagonals where olive meets slate, nowhere else.
    int keyPixels = 0;
    for (int y = 0; y < 57; ++y)
        for (int x = 0; x < 64; ++x)
            keyPixels += (glyph.pixel(x, y) & RGB_MASK) == (key & RGB_MASK);
    QCOMPARE(keyPixels, 8);
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(Hex(glyph.pixel(i, 56 - i)), Hex(key));
        QCOMPARE(Hex(glyph.pixel(63 - i, i)), Hex(key));
    }
}

void TestPictures::glyphEngraving_data() {
    QTest::addColumn<QString>("file");
    // The part of the face where the symbol is bigger: an arrow's head is
    // broader than its shaft, a turning arrow carries its head at one end.
    QTest::addColumn<QRect>("bigger");
    QTest::addColumn<QRect>("smaller");
    QTest::addColumn<int>("measure");
    const QRect left(4, 4, 18, 49), right(42, 4, 18, 49);
    const QRect top(4, 4, 56, 16), bottom(4, 37, 56, 16);
    const QRect lowerLeft(4, 36, 28, 17), lowerRight(32, 36, 28, 17);
    QTest::newRow("left") << "BotLeft" << left << right << int(Measure::Rows);
    QTest::newRow("right") << "BitBtn1" << right << left << int(Measure::Rows);
    QTest::newRow("down") << "BitBtn2" << bottom << top << int(Measure::Columns);
    QTest::newRow("up") << "BitBtn3" << top << bottom << int(Measure::Columns);
    QTest::newRow("counter-clockwise")
        << "BitBtn4" << lowerLeft << lowerRight << int(Measure::Pixels);
    QTest::newRow("clockwise") << "BitBtn5" << lowerRight << lowerLeft << int(Measure::Pixels);
}

void TestPictures::glyphEngraving() {
    QFETCH(QString, file);
    QFETCH(QRect, bigger);
    QFETCH(QRect, smaller);
    QFETCH(int, measure);
    const QImage glyph = Picture(file);
    const QSet<QPoint> engraving = Engraving(glyph);
    QVERIFY(engraving.size() > 150);
    const int big = Size(engraving, bigger, Measure(measure));
    const int small = Size(engraving, smaller, Measure(measure));
    QVERIFY2(big > small * 3 / 2, qPrintable(QStringLiteral("%1 vs %2").arg(big).arg(small)));

    // Dark slate edges face up or left, light olive ones down or right:
    // the dark ones lie above and left of the light ones.
    const QRgb dark = qRgb(0x45, 0x45, 0x80), light = qRgb(0xBA, 0xBA, 0x80);
    double darkSum = 0, lightSum = 0;
    int darkCount = 0, lightCount = 0;
    for (const QPoint& p : engraving) {
        const QRgb c = glyph.pixel(p) & RGB_MASK;
        // Every engraved shade lies between the two edge colours.
        QCOMPARE(qBlue(c), 0x80);
        QCOMPARE(qRed(c), qGreen(c));
        QVERIFY(qRed(c) >= 0x45 && qRed(c) <= 0xBA);
        if (c == (dark & RGB_MASK)) {
            darkSum += p.x() + p.y();
            ++darkCount;
        } else if (c == (light & RGB_MASK)) {
            lightSum += p.x() + p.y();
            ++lightCount;
        }
    }
    QVERIFY(darkCount > 20 && lightCount > 20);
    QVERIFY(darkSum / darkCount < lightSum / lightCount);
}

void TestPictures::glyphMirrors_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("mirrorOf");
    QTest::addColumn<bool>("horizontally");
    QTest::newRow("right is mirrored left") << "BitBtn1"
                                            << "BotLeft" << true;
    QTest::newRow("up is mirrored down") << "BitBtn3"
                                         << "BitBtn2" << false;
    QTest::newRow("clockwise is mirrored counter-clockwise") << "BitBtn5"
                                                             << "BitBtn4" << true;
}

void TestPictures::glyphMirrors() {
    // The symbol's shape mirrors; its light does not, so compare the
    // engraved area only.
    QFETCH(QString, file);
    QFETCH(QString, mirrorOf);
    QFETCH(bool, horizontally);
    const QSet<QPoint> a = Engraving(Picture(file));
    QSet<QPoint> b;
    for (const QPoint& p : Engraving(Picture(mirrorOf)))
        b.insert(horizontally ? QPoint(63 - p.x(), p.y()) : QPoint(p.x(), 56 - p.y()));
    QSet<QPoint> differing = a;
    differing.unite(b).subtract(QSet<QPoint>(a).intersect(b));
    QVERIFY2(differing.size() <= 4, qPrintable(QString::number(differing.size())));
}

void TestPictures::backgroundPalette() {
    const QImage relief = Picture("Image3");
    QCOMPARE(relief.format(), QImage::Format_Indexed8);
    const QList<QRgb> palette = relief.colorTable();
    QCOMPARE(palette.size(), 164);
    for (QRgb c : palette) {
        QVERIFY2(qRed(c) == qGreen(c) && qGreen(c) == qBlue(c), qPrintable(Hex(c)));
        QVERIFY2(qRed(c) >= 48 && qRed(c) <= 210, qPrintable(Hex(c)));
    }

    int lo = 255, hi = 0;
    double sum = 0;
    for (int y = 0; y < relief.height(); ++y)
        for (int x = 0; x < relief.width(); ++x) {
            const int level = qRed(relief.pixel(x, y));
            lo = std::min(lo, level);
            hi = std::max(hi, level);
            sum += level;
        }
    QCOMPARE(lo, 48);
    QCOMPARE(hi, 210);
    const double mean = sum / (relief.width() * relief.height());
    QVERIFY2(std::abs(mean - 129) < 8, qPrintable(QString::number(mean)));
}

void TestPictures::backgroundIsSmoothReliefEverywhere() {
    const QImage relief = Picture("Image3");
    const int w = relief.width(), h = relief.height();
    const auto level = [&](int x, int y) { return qRed(relief.pixel(x, y)); };

    // Soft, not noise: neighbouring pixels differ by little on average.
    double step = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 1; x < w; ++x)
            step += std::abs(level(x, y) - level(x - 1, y));
    step /= (w - 1) * h;
    QVERIFY2(step < 8.0, qPrintable(QString::number(step)));

    // Evenly scattered: every part of the picture has light and dark blotches.
    for (int ty = 0; ty < 3; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
            int lo = 255, hi = 0;
            for (int y = ty * h / 3; y < (ty + 1) * h / 3; ++y)
                for (int x = tx * w / 4; x < (tx + 1) * w / 4; ++x) {
                    lo = std::min(lo, level(x, y));
                    hi = std::max(hi, level(x, y));
                }
            QVERIFY2(lo < 100 && hi > 160,
                     qPrintable(QStringLiteral("tile %1,%2").arg(tx).arg(ty)));
        }

    // Blotches of 20 to 40 pixels: the shading changes sign about every
    // 10 to 20 pixels along a row, far less often than noise would.
    int crossings = 0;
    const double mid = 129;
    for (int y = 0; y < h; y += 8)
        for (int x = 1; x < w; ++x)
            crossings += (level(x - 1, y) < mid) != (level(x, y) < mid);
    const double rows = (h + 7) / 8;
    const double meanRun = rows * (w - 1) / std::max(crossings, 1);
    QVERIFY2(meanRun > 6 && meanRun < 30, qPrintable(QString::number(meanRun)));
}

void TestPictures::banner() {
    const QImage banner = Picture("Image4");
    const QRgb black = qRgb(0, 0, 0), yellow = qRgb(0xFF, 0xFF, 0);
    QSet<QRgb> used;
    for (int y = 0; y < banner.height(); ++y)
        for (int x = 0; x < banner.width(); ++x)
            used.insert(banner.pixel(x, y) & RGB_MASK);
    QCOMPARE(used, (QSet<QRgb>{black & RGB_MASK, yellow & RGB_MASK}));

    // The one-pixel black frame, yellow just inside it.
    for (int x = 0; x < 112; ++x) {
        QCOMPARE(banner.pixel(x, 0), black);
        QCOMPARE(banner.pixel(x, 52), black);
    }
    for (int y = 0; y < 53; ++y) {
        QCOMPARE(banner.pixel(0, y), black);
        QCOMPARE(banner.pixel(111, y), black);
    }
    for (int x = 1; x < 111; ++x) {
        QCOMPARE(banner.pixel(x, 1), yellow);
        QCOMPARE(banner.pixel(x, 51), yellow);
    }

    // Lettering only in its two bands, each filling its rows and centred.
    struct Band {
        int top, bottom;
    };
    for (Band band : {Band{5, 14}, Band{24, 45}}) {
        int left = 112, right = -1, top = 53, bottom = -1, count = 0;
        for (int y = band.top; y <= band.bottom; ++y)
            for (int x = 1; x < 111; ++x)
                if (banner.pixel(x, y) == black) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                    ++count;
                }
        QCOMPARE(top, band.top);
        QCOMPARE(bottom, band.bottom);
        QVERIFY2(std::abs((left - 1) - (110 - right)) <= 2,
                 qPrintable(QStringLiteral("%1..%2").arg(left).arg(right)));
        QVERIFY(right - left > 60); // across the banner
        QVERIFY(count > (band.bottom - band.top) * 10);
    }
    for (int y = 2; y < 51; ++y) {
        if ((y >= 5 && y <= 14) || (y >= 24 && y <= 45))
            continue;
        for (int x = 1; x < 111; ++x)
            QCOMPARE(banner.pixel(x, y), yellow);
    }
}

void TestPictures::piece_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("special");
    QTest::newRow("piece") << "Koma1" << false;
    QTest::newRow("special piece") << "Koma2" << true;
    QTest::newRow("small piece") << "Koma1s" << false;
    QTest::newRow("small special piece") << "Koma2s" << true;
}

void TestPictures::piece() {
    QFETCH(QString, file);
    QFETCH(bool, special);
    const QImage piece = Picture(file);
    const int size = piece.width();
    const double half = size / 2.0;
    int blackInside = 0, whiteInside = 0;
    double upperLeftEdge = 0, lowerRightEdge = 0;
    int upperLeftCount = 0, lowerRightCount = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const QRgb c = piece.pixel(x, y) & RGB_MASK;
            QCOMPARE(qRed(c), qBlue(c)); // greys only
            QCOMPARE(qGreen(c), qBlue(c));
            const double dx = x + 0.5 - half, dy = y + 0.5 - half;
            const double r = std::sqrt(dx * dx + dy * dy);
            if (r > half + 0.75) {
                QCOMPARE(c, 0u); // outside the disc: key colour
                continue;
            }
            if (r > half - 1.5) {
                // The outer edge of the rim: lit in the upper left, dark in
                // the lower right, but never see-through.
                if (r <= half)
                    QVERIFY(c != 0);
                if (dx < -half / 3 && dy < -half / 3) {
                    upperLeftEdge += qRed(c);
                    ++upperLeftCount;
                } else if (dx > half / 3 && dy > half / 3) {
                    lowerRightEdge += qRed(c);
                    ++lowerRightCount;
                }
                continue;
            }
            blackInside += c == 0;
            whiteInside += qRed(c) >= 0xF0;
        }
    QVERIFY(upperLeftCount > 0 && lowerRightCount > 0);
    QVERIFY2(upperLeftEdge / upperLeftCount - lowerRightEdge / lowerRightCount > 0x60,
             qPrintable(QStringLiteral("%1 / %2")
                            .arg(upperLeftEdge / upperLeftCount)
                            .arg(lowerRightEdge / lowerRightCount)));
    // The disc fills the square edge to edge, flat middle grey inside.
    for (QPoint edge : {QPoint(0, size / 2), QPoint(size - 1, size / 2), QPoint(size / 2, 0),
                        QPoint(size / 2, size - 1)})
        QVERIFY(piece.pixel(edge) & RGB_MASK);
    QCOMPARE(Hex(piece.pixel(size / 2, size / 2)), Hex(Grey(0x80)));

    if (!special) {
        QCOMPARE(blackInside, 0);
        return;
    }
    // The engraved circle: a shadow line up and left, a white highlight
    // down and right, half as far from the centre as the rim.
    const double r = size / 4.0;
    const QRgb shadow = piece.pixel(int(half - r * 0.7071), int(half - r * 0.7071));
    const QRgb highlight = piece.pixel(int(half + r * 0.7071), int(half + r * 0.7071));
    QVERIFY2(qRed(shadow) < 0x40, qPrintable(Hex(shadow)));
    QVERIFY2(qRed(highlight) > 0xD0, qPrintable(Hex(highlight)));
    QVERIFY(whiteInside > 3);
}

void TestPictures::icon() {
    const QByteArray ico = PictureBytes(manifest::Icon().file);
    QVERIFY(ico.size() > 6 + 2 * 16);
    QCOMPARE(U16(ico, 0), quint16(0));
    QCOMPARE(U16(ico, 2), quint16(1)); // an icon
    QCOMPARE(U16(ico, 4), quint16(2)); // two images

    const QList<QRgb> vga = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                             0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                             0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    const struct { int size, black; } expected[2] = {{32, 120}, {16, 60}};

    for (int i = 0; i < 2; ++i) {
        const int entry = 6 + 16 * i;
        const int size = expected[i].size;
        QCOMPARE(int(quint8(ico[entry])), size);
        QCOMPARE(int(quint8(ico[entry + 1])), size);
        QCOMPARE(int(quint8(ico[entry + 2])), 16); // colours
        QCOMPARE(U16(ico, entry + 6), quint16(4)); // bits per pixel
        const quint32 bytes = U32(ico, entry + 8);
        const int at = static_cast<int>(U32(ico, entry + 12));
        QVERIFY(at + static_cast<qint64>(bytes) <= ico.size());

        QCOMPARE(U32(ico, at), 40u);
        QCOMPARE(I32(ico, at + 4), size);
        QCOMPARE(I32(ico, at + 8), 2 * size); // colour bits and mask
        QCOMPARE(U16(ico, at + 14), quint16(4));
        QCOMPARE(U32(ico, at + 16), 0u);
        const int palette = at + 40;
        for (int c = 0; c < 16; ++c)
            QCOMPARE(Hex(U32(ico, palette + 4 * c) & RGB_MASK), Hex(vga[c]));

        const int xorStride = (size * 4 + 31) / 32 * 4, andStride = (size + 31) / 32 * 4;
        const int xorBits = palette + 64, andBits = xorBits + xorStride * size;
        QCOMPARE(static_cast<qint64>(bytes), static_cast<qint64>(andBits + andStride * size - at));
        QSet<QPoint> drawn;
        for (int row = 0; row < size; ++row)
            for (int x = 0; x < size; ++x) {
                const int y = size - 1 - row; // bottom-up
                const quint8 pair = quint8(ico[xorBits + row * xorStride + x / 2]);
                const int index = x % 2 ? pair & 0x0F : pair >> 4;
                const bool masked =
                    quint8(ico[andBits + row * andStride + x / 8]) & (0x80 >> (x % 8));
                // Only black is drawn; see-through pixels leave the screen as it is.
                QCOMPARE(index, 0);
                if (!masked)
                    drawn.insert(QPoint(x, y));
            }
        QCOMPARE(int(drawn.size()), expected[i].black);

        // One connected figure of one-pixel lines: no stray dots, no blobs.
        QSet<QPoint> reached = {*drawn.begin()};
        QList<QPoint> todo = {*drawn.begin()};
        while (!todo.isEmpty()) {
            const QPoint p = todo.takeLast();
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const QPoint q = p + QPoint(dx, dy);
                    if (drawn.contains(q) && !reached.contains(q)) {
                        reached.insert(q);
                        todo.append(q);
                    }
                }
        }
        QCOMPARE(reached.size(), drawn.size());
        for (const QPoint& p : drawn) {
            int block = 0;
            for (QPoint q : {p, p + QPoint(1, 0), p + QPoint(0, 1), p + QPoint(1, 1)})
                block += drawn.contains(q);
            QVERIFY2(block < 4, "a filled 2x2 block");
        }
    }

    // A standard reader takes it too.
    const QImage large(PicturePath(manifest::Icon().file));
    QCOMPARE(large.size(), QSize(32, 32));
}

QTEST_GUILESS_MAIN(TestPictures)
#include "tst_pictures.moc"
