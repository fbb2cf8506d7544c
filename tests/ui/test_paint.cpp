// Painting without starting threads or loading fonts nobody sees: the
// window's first frame and its picture buttons in every state start no
// thread and map no font file but the layout's; large pictures under a clip
// that opaque controls above cut holes in are painted rectangle by
// rectangle, right, and without Qt's raster engine starting threads to
// blend spans. Its own program, so that no earlier paint has started those
// threads or loaded those fonts already; the window's checks come first.
#include "Fonts.h"
#include "Layout.h"
#include "UiTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTest>

#include <functional>

using uitest::Widget;

namespace {

bool HaveProc() {
    return QFile::exists(QStringLiteral("/proc/self/task")) &&
           QFile::exists(QStringLiteral("/proc/self/maps"));
}

// The threads of this process, by name.
QStringList ThreadNames() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        names << (comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed()
                                                 : QString());
    }
    return names;
}

int Threads() {
    return int(ThreadNames().size());
}

// The font files mapped into this process.
QSet<QString> MappedFonts() {
    QSet<QString> files;
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        const QString path = slash < 0 ? QString() : QString::fromUtf8(line.mid(slash));
        if (path.endsWith(QLatin1String(".ttf")) || path.endsWith(QLatin1String(".otf")) ||
            path.endsWith(QLatin1String(".ttc")))
            files << path;
    }
    return files;
}

// The file fontconfig gives for a family; empty without fc-match.
QString FontFile(const QString& family) {
    QProcess fc;
    fc.start(QStringLiteral("fc-match"), {QStringLiteral("-f"), QStringLiteral("%{file}"), family});
    return fc.waitForFinished(10000) && fc.exitCode() == 0 ? QString::fromUtf8(fc.readAll())
                                                           : QString();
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

// The names of the components painted again: those that get a paint
// event, and the pictures and labels, which the form paints itself, where
// the form's paint events reach them.
class PaintWatch final : public QObject {
public:
    explicit PaintWatch(QWidget* form) : form_(form) {
        form->installEventFilter(this);
        for (QWidget* w : form->findChildren<QWidget*>())
            w->installEventFilter(this);
    }
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Paint)
            return false;
        if (object == form_) {
            const QRegion region = static_cast<QPaintEvent*>(event)->region();
            formRegion += region;
            for (QWidget* w : form_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (dynamic_cast<qtkit::Graphic*>(w) && w->isVisible() &&
                    region.intersects(w->geometry()))
                    Add(w->objectName());
        } else {
            Add(object->objectName());
        }
        return false;
    }
    QStringList painted;
    QRegion formRegion; // all the form painted

private:
    void Add(const QString& name) {
        if (!painted.contains(name))
            painted << name;
    }
    QWidget* form_;
};

void Keypad(int digit) {
    QTest::keyClick(uitest::Win(), Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace

class PaintTest : public QObject {
    Q_OBJECT

private slots:
    // The picture buttons' bevels drawn as prepared: no pool thread for
    // the style's rounded frames at the first frame, nor for any button's
    // hover, press and focus, nor for the window drawn again whole.
    void windowStartsNoThread() {
        if (!HaveProc())
            QSKIP("no /proc/self/task");
        const QStringList before = ThreadNames();
        uitest::OpenWindow();
        for (const PictureButton& button : PictureButtons) {
            TBitBtn* b = Form1->*button.field;
            QTest::mouseMove(uitest::Win(), uitest::CentreOf(b));
            QTest::mousePress(uitest::Win(), Qt::LeftButton, Qt::NoModifier, uitest::CentreOf(b));
            QCoreApplication::processEvents();
            QTest::mouseRelease(uitest::Win(), Qt::LeftButton, Qt::NoModifier, uitest::CentreOf(b));
            QCoreApplication::processEvents();
        }
        Widget(Form1)->repaint();
        QCoreApplication::processEvents();
        const QStringList after = ThreadNames();
        QVERIFY2(!after.contains(QStringLiteral("Thread (pooled)")), qPrintable(after.join(u' ')));
        QCOMPARE(after.size(), before.size());
        uitest::CloseWindow();
    }

    // The window's first frame maps the layout's fonts and no other: not
    // the application's default font, which no control shows.
    void firstFrameMapsOnlyTheLayoutsFonts() {
        if (!HaveProc())
            QSKIP("no /proc/self/maps");
        const QString defaultFile = FontFile(QApplication::font().family());
        if (defaultFile.isEmpty())
            QSKIP("no fc-match to find the default font's file");
        QSet<QString> layoutFiles;
        QStringList names{QString::fromUtf8(layout::Window.font.name)};
        for (const layout::Component& c : layout::Components)
            if (c.props.font)
                names << QString::fromUtf8(c.props.font->name);
        for (const QString& name : names)
            layoutFiles << FontFile(InstalledFamily(name));
        if (layoutFiles.contains(defaultFile))
            QSKIP("the default font is one of the layout's");
        uitest::OpenWindow();
        QCoreApplication::processEvents();
        const QSet<QString> mapped = MappedFonts();
        uitest::CloseWindow();
        QVERIFY2(mapped.intersects(layoutFiles),
                 "the layout's fonts are not mapped: the check sees nothing");
        QVERIFY2(!mapped.contains(defaultFile), qPrintable(defaultFile));
        // Shaping text in the default font maps its file: the check above
        // would see it.
        QVERIFY(QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("Qt")) > 0);
        QVERIFY2(MappedFonts().contains(defaultFile), qPrintable(defaultFile));
    }

    // A turn repaints the counter's digit that changed and the cells, not
    // the digits that stay nor the units beside the numbers, whose boxes
    // the numbers' boxes touch; the screen then holds what the window draws
    // afresh.
    void aTurnRepaintsOnlyWhatChanged() {
        uitest::OpenWindow();
        Widget(Form1->BitBtn5)->setFocus();
        Keypad(2); // the frame onto stage 1's piece
        Keypad(2);
        const QString counter = Widget(Form1->Te)->Caption();
        PaintWatch watch(Widget(Form1));
        Keypad(6);
        QVERIFY(Widget(Form1->Te)->Caption() != counter);
        QVERIFY2(watch.painted.contains(QStringLiteral("Te")),
                 qPrintable(watch.painted.join(u' ')));
        for (const char* name : {"Label4", "Label2", "Stage"})
            QVERIFY2(!watch.painted.contains(QLatin1String(name)),
                     qPrintable(watch.painted.join(u' ')));
        // "0/1" to "1/1", flush right in the counter's box: its last 48
        // columns hold the "/1" that stays.
        QCOMPARE(counter, QStringLiteral("0/1"));
        const QRect te = Widget(Form1->Te)->geometry();
        QVERIFY(watch.formRegion.intersects(te));
        QVERIFY(!watch.formRegion.intersects(QRect(te.right() - 44, te.top(), 45, te.height())));
        QCOMPARE(OnScreen(*Widget(Form1)),
                 Widget(Form1)->grab().toImage().convertToFormat(QImage::Format_RGB32));
        uitest::CloseWindow();
    }

    // The cells whose pieces come and go are painted from what was composed
    // for them once: the window shows what it draws afresh after every key,
    // the same cells turned back and forth under the frame at several
    // places and with the frame gone from them.
    void composedCellsFollowWhatLiesOverThem() {
        uitest::OpenWindow();
        Widget(Form1->BitBtn5)->setFocus();
        // Stage 1's piece turned between two cells of the frame's left edge
        // at the bottom-left place, then away from the first of them with
        // the frame one place up, where its edge lies over that cell in other
        // rows; more turns and back at other places. None clears the stage.
        for (const int digit : {2, 2, 6, 4, 6, 5, 6, 4, 4, 6, 2, 4, 6, 3, 6, 4, 1, 6, 4}) {
            Keypad(digit);
            QCOMPARE(OnScreen(*Widget(Form1)),
                     Widget(Form1)->grab().toImage().convertToFormat(QImage::Format_RGB32));
        }
        uitest::CloseWindow();
    }

    // Drawn from the prepared bevels, a picture button shows exactly what
    // the style draws: raised, hovered, pressed, disabled, in an inactive
    // window.
    void preparedBevelsAreTheStyles() {
        uitest::OpenWindow();
        qtkit::BitBtn* b = Widget(Form1->BitBtn1);
        auto& twin = *new qtkit::BitBtn(Widget(Form1)); // the style's own drawing
        twin.setGeometry(b->geometry());
        twin.SetGlyph(b->Glyph());
        twin.show();
        struct Case {
            const char* name;
            std::function<void(qtkit::BitBtn&)> set;
        };
        const Case cases[] = {
            {"raised", [](qtkit::BitBtn&) {}},
            {"hovered", [](qtkit::BitBtn& w) { w.setAttribute(Qt::WA_UnderMouse, true); }},
            {"pressed", [](qtkit::BitBtn& w) { w.setDown(true); }},
            {"pressed, hovered",
             [](qtkit::BitBtn& w) {
                 w.setDown(true);
                 w.setAttribute(Qt::WA_UnderMouse, true);
             }},
            {"disabled", [](qtkit::BitBtn& w) { w.setEnabled(false); }},
        };
        QWidget other;
        for (const bool active : {true, false}) {
            if (!active) {
                other.show();
                other.activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(&other));
                QVERIFY(!Widget(Form1)->isActiveWindow());
            }
            for (const Case& c : cases) {
                for (qtkit::BitBtn* w : {b, &twin}) {
                    w->setDown(false);
                    w->setEnabled(true);
                    w->setAttribute(Qt::WA_UnderMouse, false);
                    c.set(*w);
                }
                QCOMPARE(b->grab().toImage(), twin.grab().toImage());
            }
        }
        uitest::CloseWindow();
    }

    void largePicturesUnderHoles() {
        if (!QDir(QStringLiteral("/proc/self/task")).exists())
            QSKIP("no /proc/self/task");
        QWidget window;
        window.setFixedSize(580, 409);
        auto* background = new qtkit::Image(&window);
        background->setGeometry(0, 0, 634, 409);
        background->SetPicture(Filled({634, 409}, QImage::Format_RGB32, false));
        auto* grid = new qtkit::Image(&window);
        grid->move(4, 2);
        grid->SetAutoSize(true);
        grid->SetTransparent(true);
        QImage gridPicture = Filled({350, 350}, QImage::Format_RGB32, false);
        gridPicture.setPixel(0, 349, qRgb(1, 2, 3)); // the key
        grid->SetPicture(gridPicture);
        auto* banner = new qtkit::Image(&window); // opaque: a hole in both below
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

PATAMOKO_UI_TEST_MAIN(PaintTest)
#include "test_paint.moc"
