// What the player sees of the kit, by pixels: a label's text cell.
#include "UiTest.h"

#include <QPainter>

#include <climits>

namespace {

const QRgb Paper = qRgb(0xFF, 0xFF, 0xFF);
const QColor Navy(0x00, 0x00, 0x80);

// Where an image has ink: every pixel that is not paper.
struct Ink {
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1, count = 0;
};

Ink InkOf(const QImage& img, QRgb paper = Paper) {
    Ink ink;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & RGB_MASK) != (paper & RGB_MASK)) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
                ++ink.count;
            }
    return ink;
}

QImage Canvas(int width, int height) {
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Paper);
    return img;
}

// The text drawn whole: its baseline on row `baseline`, its origin at
// column 0, of a canvas far taller than the text.
QImage Whole(const QFont& font, const QString& text, int width, int baseline) {
    QImage img = Canvas(width, 2 * baseline);
    QPainter p(&img);
    p.setFont(font);
    p.setPen(Navy);
    p.drawText(QPoint(0, baseline), text);
    return img;
}

} // namespace

class LookTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    // A label is laid out by its text cell, the font's ascent plus descent:
    // the stage and turn numbers stand in boxes 45 high with a cell of 48,
    // so the cell's top rows, empty in these glyphs, lie above the box.
    void labelTextCell_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("alignment"); // 0: as stored, right and bottom
        QTest::addColumn<int>("left");      // where the text starts
        QTest::addColumn<int>("baseline");  // row, from the box's top
        QTest::addColumn<bool>("whole");
        // IPAGothic at 48 pixels: ascent 42.2, descent 5.8, a cell of 48 rows
        // with the baseline 43 below its top; "/" reaches 40 rows above the
        // baseline and 2 below, the digits 37 above. Te is 121 wide, Stage 113.
        QTest::newRow("Te 01/23") << "Te"
                                  << "01/23" << 0 << 1 << 40 << true;
        QTest::newRow("Te 45/67") << "Te"
                                  << "45/67" << 0 << 1 << 40 << true;
        QTest::newRow("Te 89/99") << "Te"
                                  << "89/99" << 0 << 1 << 40 << true;
        QTest::newRow("Te 0/1") << "Te"
                                << "0/1" << 0 << 49 << 40 << true;
        QTest::newRow("Stage 1") << "Stage"
                                 << "1" << 0 << 89 << 40 << true;
        QTest::newRow("Stage 30") << "Stage"
                                  << "30" << 0 << 65 << 40 << true;
        QTest::newRow("centred") // the cell's top at (45 - 48) / 2 = -1
            << "Te"
            << "0/1" << int(Qt::AlignHCenter | Qt::AlignVCenter) << 24 << 42 << true;
        QTest::newRow("top left") // the foot of "/" below the box
            << "Te"
            << "7/7" << int(Qt::AlignLeft | Qt::AlignTop) << 0 << 43 << false;
    }
    void labelTextCell() {
        QFETCH(QString, label);
        QFETCH(QString, caption);
        QFETCH(int, alignment);
        QFETCH(int, left);
        QFETCH(int, baseline);
        QFETCH(bool, whole);
        auto* l = Form1->findChild<TLabel*>(label);
        if (QFontInfo(l->font()).family() != QLatin1String("IPAGothic"))
            QSKIP("the rows are those of IPAGothic");
        if (alignment)
            l->setAlignment(Qt::Alignment(alignment));
        l->SetCaption(caption);
        QImage shown = Canvas(l->width(), l->height()); // the label alone, on paper
        l->render(&shown, QPoint(), QRegion(), {});

        const int far = 100; // the whole text's baseline on its tall canvas
        const QImage all = Whole(l->font(), caption, l->width(), far);
        const Ink inkAll = InkOf(all), inkShown = InkOf(shown);
        QVERIFY(inkShown.count > 0);
        // Where the text stands, measured: the shown ink against the whole.
        const int dx = inkShown.left - inkAll.left;
        const int dy = whole ? inkShown.bottom - inkAll.bottom : inkShown.top - inkAll.top;
        QCOMPARE(dx, left);
        QCOMPARE(far + dy, baseline);
        // Every shown pixel is the whole text's pixel at that place.
        int differing = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                differing += shown.pixel(x, y) !=
                             (all.valid(x - dx, y - dy) ? all.pixel(x - dx, y - dy) : Paper);
        QCOMPARE(differing, 0);
        if (whole)
            QCOMPARE(inkShown.count, inkAll.count); // no ink cut at the box's edges
        else
            QVERIFY(inkShown.count < inkAll.count);
    }
};

PATAMOKO_UI_TEST_MAIN(LookTest)
#include "test_look.moc"
