// At a device pixel ratio of 2 the window keeps its layout and every
// picture is enlarged without smoothing: each pixel becomes a 2x2 block
// of exactly the colour it has at ratio 1.
#include "UiTest.h"

namespace {

// How many device pixels of `big` differ from the pixel of `small` they enlarge.
int Mismatches(const QImage& big, const QImage& small, const QRect& area) {
    int bad = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            for (int d = 0; d < 4; ++d)
                bad += (big.pixel(2 * x + d % 2, 2 * y + d / 2) & RGB_MASK) !=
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
        QCOMPARE(Form1->devicePixelRatio(), 2.0);
        QCOMPARE(Form1->size(), QSize(580, 409));
        QCOMPARE(Form1->Waku->geometry(), QRect(4, 2, 210, 211));

        const QImage big = Form1->grab().toImage();
        QCOMPARE(big.size(), QSize(1160, 818));
        QImage small(580, 409, QImage::Format_RGB32);
        small.setDevicePixelRatio(1);
        Form1->render(&small);
        QCOMPARE(Mismatches(big, small, area), 0);
    }
};

PATAMOKO_UI_TEST_MAIN(HiDpiTest)
#include "test_hidpi.moc"
