// The see-through rule applied to the shipped pictures and to small
// fixtures: exactly the bottom-left pixel's colour goes, everything else,
// near-key colours included, is drawn.
#include "KeyColour.h"
#include "ResourceFile.h"

#include <QPainter>
#include <QTest>

namespace {

const QRgb Ground = qRgb(0x20, 0xC0, 0x40); // a colour no picture uses

QString Hex(QRgb c) {
    return QStringLiteral("#%1").arg(c & RGB_MASK, 6, 16, QLatin1Char('0'));
}

// The picture drawn the way the window draws a transparent picture: over
// a ground, with its key colour left out.
QImage OverGround(const QImage& picture) {
    QImage canvas(picture.size(), QImage::Format_RGB32);
    canvas.fill(Ground);
    QPainter painter(&canvas);
    painter.drawImage(0, 0, MaskKeyColour(picture));
    painter.end();
    return canvas;
}

QImage Fixture(const QList<QList<QRgb>>& rows) {
    QImage image(static_cast<int>(rows.front().size()), static_cast<int>(rows.size()),
                 QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, rows[y][x]);
    return image;
}

} // namespace

class TestKeyColour : public QObject {
    Q_OBJECT

private slots:
    void shippedPictureOverGround_data();
    void shippedPictureOverGround();
    void onlyTheExactKeyGoes_data();
    void onlyTheExactKeyGoes();
    void nullPicture();
};

void TestKeyColour::shippedPictureOverGround_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QRgb>("seen"); // Ground where the picture is see-through

    // A cell holding a piece: the disc, with the ground in the corners.
    QTest::newRow("piece, top-left corner") << "Koma1" << QPoint(0, 0) << Ground;
    QTest::newRow("piece, top-right corner") << "Koma1" << QPoint(63, 0) << Ground;
    QTest::newRow("piece, bottom-left corner") << "Koma1" << QPoint(0, 63) << Ground;
    QTest::newRow("piece, bottom-right corner") << "Koma1" << QPoint(63, 63) << Ground;
    QTest::newRow("piece, centre") << "Koma1" << QPoint(32, 32) << qRgb(0x80, 0x80, 0x80);
    QTest::newRow("small piece, corner") << "Koma1s" << QPoint(35, 0) << Ground;
    QTest::newRow("small piece, centre") << "Koma1s" << QPoint(18, 18) << qRgb(0x80, 0x80, 0x80);

    // Empty cells show the ground through the grid; the bars are drawn,
    // the near-black shadow of the thick bars too.
    QTest::newRow("board grid, cell") << "Image1" << QPoint(36, 36) << Ground;
    QTest::newRow("board grid, bar") << "Image1" << QPoint(0, 36) << qRgb(0xFF, 0xFF, 0xFF);
    QTest::newRow("board grid, #050505 shadow") << "Image1" << QPoint(36, 73) << qRgb(5, 5, 5);
    QTest::newRow("board grid, right column") << "Image1" << QPoint(349, 36) << Ground;
    QTest::newRow("goal grid, cell") << "Image5" << QPoint(22, 22) << Ground;

    // Every other pixel of the frame's rings lets the grid through.
    QTest::newRow("frame, drawn") << "Waku" << QPoint(0, 0) << qRgb(0, 0, 0x9F);
    QTest::newRow("frame, see-through") << "Waku" << QPoint(1, 0) << Ground;
    QTest::newRow("frame, inner ring") << "Waku" << QPoint(4, 100) << qRgb(0x9F, 0x9F, 0xFF);
    QTest::newRow("frame, inside") << "Waku" << QPoint(100, 100) << Ground;

    // A glyph's key is its own bottom-left colour: its corners go, its
    // face stays.
    QTest::newRow("left glyph, bottom-left") << "BotLeft" << QPoint(0, 56) << Ground;
    QTest::newRow("left glyph, top-right") << "BotLeft" << QPoint(63, 0) << Ground;
    QTest::newRow("left glyph, face") << "BotLeft" << QPoint(6, 6) << qRgb(0x80, 0x80, 0x80);
    QTest::newRow("glyph, bottom-left") << "BitBtn1" << QPoint(0, 56) << Ground;
    QTest::newRow("glyph, bevel") << "BitBtn1" << QPoint(30, 0) << qRgb(0xA7, 0xA7, 0x72);
}

void TestKeyColour::shippedPictureOverGround() {
    QFETCH(QString, file);
    QFETCH(QPoint, at);
    QFETCH(QRgb, seen);
    const QImage picture = Picture(file);
    QVERIFY(!picture.isNull());
    QCOMPARE(Hex(OverGround(picture).pixel(at)), Hex(seen));
}

void TestKeyColour::onlyTheExactKeyGoes_data() {
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QList<bool>>("drawn"); // row by row

    const QRgb black = qRgb(0, 0, 0);
    const QRgb key = qRgb(0x7C, 0x7C, 0x81);
    QTest::newRow("near-black stays") << Fixture({{qRgb(1, 1, 1), qRgb(5, 5, 5), black},
                                                  {black, qRgb(0, 0, 1), qRgb(0x80, 0x80, 0x80)}})
                                      << QList<bool>{true, true, false, false, true, true};
    QTest::newRow("glyph key, black stays")
        << Fixture({{black, key, qRgb(0x7C, 0x7C, 0x80)}, {key, black, qRgb(0x7D, 0x7C, 0x81)}})
        << QList<bool>{true, false, true, false, true, true};
    // The key is the bottom-left pixel, not the top-left one.
    QTest::newRow("bottom-left, not top-left")
        << Fixture({{qRgb(9, 9, 9), key}, {key, qRgb(9, 9, 9)}})
        << QList<bool>{true, false, false, true};
    QImage indexed(2, 2, QImage::Format_Indexed8);
    indexed.setColorTable({qRgb(0, 0, 0), qRgb(0x79, 0x79, 0x7E)});
    indexed.setPixel(0, 0, 0);
    indexed.setPixel(1, 0, 1);
    indexed.setPixel(0, 1, 1);
    indexed.setPixel(1, 1, 0);
    QTest::newRow("indexed picture") << indexed << QList<bool>{true, false, false, true};
}

void TestKeyColour::onlyTheExactKeyGoes() {
    QFETCH(QImage, picture);
    QFETCH(QList<bool>, drawn);
    const QImage masked = MaskKeyColour(picture);
    QCOMPARE(masked.size(), picture.size());
    const QImage shown = OverGround(picture);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const bool expected = drawn[y * picture.width() + x];
            const QRgb original = picture.pixel(x, y);
            QCOMPARE(qAlpha(masked.pixel(x, y)), expected ? 255 : 0);
            QCOMPARE(Hex(shown.pixel(x, y)), Hex(expected ? original : Ground));
        }
}

void TestKeyColour::nullPicture() {
    QVERIFY(MaskKeyColour(QImage()).isNull());
}

QTEST_MAIN(TestKeyColour)
#include "tst_keycolour.moc"
