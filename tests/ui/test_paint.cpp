// Painting pictures: large pictures under a clip that opaque controls above
// cut holes in are painted rectangle by rectangle, right, and without Qt's
// raster engine starting threads to blend spans. Its own program, so that
// no earlier paint has started those threads already.
#include "Controls.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>

namespace {

int Threads() {
    return int(QDir(QStringLiteral("/proc/self/task"))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

QImage Filled(QSize size, QImage::Format format, bool keyed) {
    QImage img(size, format);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y,
                         keyed && (x / 8 + y / 8) % 2 ? 0u : qRgb(x % 256, y % 256, (x + y) % 256));
    return img;
}

QImage OnScreen(QWidget& w) {
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class PaintTest : public QObject {
    Q_OBJECT

private slots:
    void largePicturesUnderHoles() {
        if (!QDir(QStringLiteral("/proc/self/task")).exists())
            QSKIP("no /proc/self/task");
        QWidget window;
        window.setFixedSize(580, 409);
        auto* background = new TImage(&window);
        background->setGeometry(0, 0, 634, 409);
        background->SetPicture(Filled({634, 409}, QImage::Format_RGB32, false));
        auto* grid = new TImage(&window);
        grid->move(4, 2);
        grid->SetAutoSize(true);
        grid->SetTransparent(true);
        QImage gridPicture = Filled({350, 350}, QImage::Format_RGB32, false);
        gridPicture.setPixel(0, 349, qRgb(1, 2, 3)); // the key
        grid->SetPicture(gridPicture);
        auto* banner = new TImage(&window); // opaque: a hole in both below
        banner->setGeometry(4, 300, 112, 53);
        QImage yellow(112, 53, QImage::Format_RGB32);
        yellow.fill(qRgb(0xFF, 0xFF, 0));
        banner->SetPicture(yellow);

        const int before = Threads();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCoreApplication::processEvents();
        // Again, as a turn does: two separate rectangles.
        window.update(QRect(20, 20, 64, 64));
        window.update(QRect(200, 250, 64, 64));
        QCoreApplication::processEvents();
        QCOMPARE(Threads(), before);

        const QImage shot = OnScreen(window);
        const QImage expected = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot, expected);
        QCOMPARE(shot.pixel(10, 320), qRgb(0xFF, 0xFF, 0));
        QCOMPARE(shot.pixel(500, 400), background->Shown().toImage().pixel(500, 400));
        QCOMPARE(shot.pixel(4 + 20, 2 + 20), grid->Shown().toImage().pixel(20, 20));
    }
};

QTEST_MAIN(PaintTest)
#include "test_paint.moc"
