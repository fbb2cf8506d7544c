// The window keeps its layout in fixed pixels at any screen density: the
// device pixel ratio is a whole number, and at ratio r every picture is
// enlarged without smoothing, each pixel an r x r block of exactly the
// colour it has at ratio 1. The ratio the screen should give is passed in
// PATAMOKO_EXPECTED_RATIO (the screens are set up by the test's runner).
#include "UiTest.h"

using uitest::Widget;

namespace {

int ExpectedRatio() {
    return qEnvironmentVariableIntValue("PATAMOKO_EXPECTED_RATIO");
}

// How many device pixels of `big` differ from the pixel of `small` they enlarge.
int Mismatches(const QImage& big, const QImage& small, const QRect& area, int r) {
    int bad = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            for (int d = 0; d < r * r; ++d)
                bad += (big.pixel(r * x + d % r, r * y + d / r) & RGB_MASK) !=
                       (small.pixel(x, y) & RGB_MASK);
    return bad;
}

} // namespace

class HiDpiTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    void picturesStayCrisp_data() {
        QTest::addColumn<QRect>("area");
        QTest::newRow("board with its pieces and frame") << QRect(4, 2, 350, 350);
        QTest::newRow("goal") << QRect(362, 2, 210, 211);
        QTest::newRow("banner") << QRect(4, 352, 112, 53);
        QTest::newRow("background below the labels") << QRect(120, 407, 340, 2);
        QTest::newRow("BotLeft's glyph") << QRect(357 + 6, 286 + 6, 58, 51);
        QTest::newRow("BitBtn5's glyph") << QRect(507 + 6, 218 + 6, 58, 51);
    }
    void picturesStayCrisp() {
        QFETCH(QRect, area);
        const int r = ExpectedRatio();
        QVERIFY2(r >= 1, "PATAMOKO_EXPECTED_RATIO not set");
        QCOMPARE(Widget(Form1)->devicePixelRatio(), qreal(r));
        QCOMPARE(Widget(Form1)->size(), QSize(580, 409));
        QCOMPARE(Widget(Form1->Waku)->geometry(), QRect(4, 2, 210, 211));

        const QImage big = Widget(Form1)->grab().toImage();
        QCOMPARE(big.size(), QSize(580, 409) * r);
        QImage small(580, 409, QImage::Format_RGB32);
        small.setDevicePixelRatio(1);
        Widget(Form1)->render(&small);
        QCOMPARE(Mismatches(big, small, area, r), 0);
    }

    // The layout's fonts are pixel sizes, however many dots per inch the
    // screen claims.
    void fontsStayInPixels() {
        QCOMPARE(QFontInfo(Widget(Form1->Stage)->font()).pixelSize(), 48);
        QCOMPARE(QFontInfo(Widget(Form1->Edit1)->font()).pixelSize(), 12);
    }
};

PATAMOKO_UI_TEST_MAIN(HiDpiTest)
#include "test_hidpi.moc"
