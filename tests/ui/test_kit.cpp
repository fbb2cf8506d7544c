// The component layer on its own: small fixtures, real widgets and events.
#include "UiTest.h"

#include "KeyColour.h"
#include "Keys.h"
#include "MessageBox.h"
#include "QtKit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <memory>
#include <vector>

using qtkit::Widget;

namespace {

kit::Bitmap BitmapOf(const QImage& image) {
    return {image.width(),
            image.height(),
            image.format() == QImage::Format_ARGB32_Premultiplied
                ? kit::PixelFormat::Argb32Premultiplied
                : kit::PixelFormat::Rgb32,
            reinterpret_cast<const uint32_t*>(image.constBits()),
            {}};
}

// What partial repaints left on the screen (the offscreen platform reads
// the window's backing store).
QImage OnScreen(QWidget& w) {
    return w.screen()->grabWindow(w.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts the paint events of the widgets it watches.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(int* count) : count_(count) {}
    bool eventFilter(QObject*, QEvent* event) override {
        *count_ += event->type() == QEvent::Paint;
        return false;
    }

private:
    int* count_;
};

} // namespace

class KitTest : public QObject {
    Q_OBJECT

private slots:
    void exceptionBoxText_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("letter") << "Range check error"
                                << "Range check error.";
        QTest::newRow("full stop") << "Done."
                                   << "Done.";
        QTest::newRow("below the stop") << "Stop!"
                                        << "Stop!";
        QTest::newRow("hyphen") << "a-"
                                << "a-";
        QTest::newRow("slash is above") << "a/"
                                        << "a/.";
        QTest::newRow("Japanese full stop") << "エラー。"
                                            << "エラー。.";
        QTest::newRow("half-width kana") << "ｴﾗｰ"
                                         << "ｴﾗｰ.";
    }
    void exceptionBoxText() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ExceptionBoxText(message), shown);
    }

    void exceptionBoxShowsMessageUnderTheTitle() {
        uitest::BoxWatcher watcher;
        RunGuarded([] { throw std::runtime_error("整数オーバーフロー"); });
        RunGuarded([] { throw EAbort(); }); // silent
        QCOMPARE(watcher.boxes.size(), size_t(1));
        const uitest::Box& box = watcher.boxes[0];
        QCOMPARE(box.title, uitest::Title);
        QCOMPARE(box.text, QStringLiteral("整数オーバーフロー."));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.buttons, 1);
    }

    void virtualKeyCodes_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("native"); // the platform's own code, 0 where it gives none
        QTest::addColumn<int>("code");
        const int kp = Qt::KeypadModifier;
        QTest::newRow("keypad 1") << int(Qt::Key_1) << kp << 0 << 0x61;
        QTest::newRow("keypad 6") << int(Qt::Key_6) << kp << 0 << 0x66;
        QTest::newRow("keypad 0") << int(Qt::Key_0) << kp << 0 << 0x60;
        QTest::newRow("keypad 9 with Ctrl")
            << int(Qt::Key_9) << int(kp | Qt::ControlModifier) << 0 << 0x69;
#ifdef Q_OS_WIN
        // The platform's own code is Windows' virtual-key code.
        QTest::newRow("VK_NUMPAD2 alone") << int(Qt::Key_2) << 0 << 0x62 << 0x62;
        QTest::newRow("VK_NUMPAD9 alone") << int(Qt::Key_9) << 0 << 0x69 << 0x69;
        QTest::newRow("VK_DOWN") << int(Qt::Key_Down) << 0 << 0x28 << 0x28;
#else
        // The platform's own code is the XKB keysym.
        QTest::newRow("keysym KP_2 alone") << int(Qt::Key_2) << 0 << 0xffb2 << 0x62;
        QTest::newRow("keysym KP_9 alone") << int(Qt::Key_9) << 0 << 0xffb9 << 0x69;
        QTest::newRow("keysym KP_Down") << int(Qt::Key_Down) << 0 << 0xff99 << 0x28;
#endif
        QTest::newRow("main-row 1") << int(Qt::Key_1) << 0 << 0 << 0x31;
        QTest::newRow("main-row 6") << int(Qt::Key_6) << 0 << 0 << 0x36;
        QTest::newRow("main-row 2 by keysym") << int(Qt::Key_2) << 0 << 0x32 << 0x32;
        QTest::newRow("keypad End") << int(Qt::Key_End) << kp << 0 << 0x23;
        QTest::newRow("keypad Clear") << int(Qt::Key_Clear) << kp << 0 << 0x0C;
        QTest::newRow("Down") << int(Qt::Key_Down) << 0 << 0 << 0x28;
        QTest::newRow("letter a") << int(Qt::Key_A) << 0 << 0 << 0x41;
        QTest::newRow("F1 is unknown") << int(Qt::Key_F1) << 0 << 0 << 0;
    }
    void virtualKeyCodes() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, native);
        QFETCH(int, code);
        QCOMPARE(int(VirtualKeyCode(key, Qt::KeyboardModifiers(mods), quint32(native))), code);
    }

    // Arrows visit every control that can take the focus, Tab only tab
    // stops, both in the keyboard order of the controls' tab orders (made
    // here in another order).
    void keyboardOrder() {
        TForm form;
        Widget(&form)->resize(200, 200);
        auto* b = new TButton(form);
        auto* a = new TButton(form);
        auto* off = new TButton(form);
        Widget(off)->setEnabled(false);
        auto* edit = new TEdit(form);
        edit->SetTabStop(false);
        auto* hidden = new TMemo(form);
        hidden->SetTabStop(false);
        hidden->SetVisible(false);
        int order = 0;
        for (TWinControl* c : std::initializer_list<TWinControl*>{a, edit, hidden, b, off})
            c->SetTabOrder(order++);
        form.DoCreate();
        QWidget& shown = *Widget(&form);
        shown.show();
        shown.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shown));
        QCOMPARE(QApplication::focusWidget(), Widget(a));

        QWindow* w = shown.windowHandle();
        QTest::keyClick(w, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), Widget(edit));
        QTest::keyClick(w, Qt::Key_Right); // the caret moves, the focus stays
        QCOMPARE(QApplication::focusWidget(), Widget(edit));
        Widget(b)->setFocus();
        QTest::keyClick(w, Qt::Key_Down); // past the disabled one, round to the first
        QCOMPARE(QApplication::focusWidget(), Widget(a));
        QTest::keyClick(w, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), Widget(b));
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), Widget(edit));
        Widget(a)->setFocus();
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Widget(b));
        QTest::keyClick(w, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Widget(a));
        hidden->SetVisible(true);
        Widget(b)->setFocus();
        QTest::keyClick(w, Qt::Key_Left);
        QCOMPARE(QApplication::focusWidget(), Widget(hidden));
    }

    // Windowed controls lie above every picture and label, made before or
    // after them, and among themselves in creation order; so do pictures
    // and labels among themselves.
    void windowedControlsLieAbove() {
        TForm form;
        auto* first = new TButton(form);
        auto* picture = new TImage(form);
        auto* second = new TEdit(form);
        auto* label = new TLabel(form);
        QList<QObject*> stacked;
        for (QObject* o : Widget(&form)->children())
            if (o->isWidgetType())
                stacked << o;
        QCOMPARE(stacked,
                 (QList<QObject*>{Widget(picture), Widget(label), Widget(first), Widget(second)}));
    }

    // Enter clicks on press, Space on release after the key handler; an
    // auto-repeated release is not a key release of its own.
    // A glyph is enlarged, pixel for pixel, for the ratio a screen asks for
    // when it asks (a window moved to a denser screen), and never beyond
    // the size of a screen, whatever ratio is asked for.
    void glyphEnlargedForTheRatioAsked_data() {
        QTest::addColumn<qreal>("asked");
        QTest::addColumn<int>("ratio");
        QTest::newRow("1") << qreal(1) << 1;
        QTest::newRow("2") << qreal(2) << 2;
        QTest::newRow("3") << qreal(3) << 3;
        QTest::newRow("1000, more than a screen holds") << qreal(1000) << -1;
    }
    void glyphEnlargedForTheRatioAsked() {
        QFETCH(qreal, asked);
        QFETCH(int, ratio);
        QImage glyph(7, 5, QImage::Format_RGB32);
        for (int y = 0; y < glyph.height(); ++y)
            for (int x = 0; x < glyph.width(); ++x)
                glyph.setPixel(x, y, qRgb(40 * x, 50 * y, (x * y) % 2 ? 255 : 0));
        TForm form;
        auto* btn = Widget(new TBitBtn(form));
        btn->SetGlyph(glyph);
        const QScreen* screen = QGuiApplication::primaryScreen();
        const QSize most = screen->size() * screen->devicePixelRatio();
        if (ratio < 0)
            ratio = std::min(most.width() / glyph.width(), most.height() / glyph.height());
        const QImage big = btn->icon()
                               .pixmap(glyph.size(), asked)
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage shown =
            MaskKeyColour(glyph).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(big.size(), glyph.size() * ratio);
        int bad = 0;
        for (int y = 0; y < big.height(); ++y)
            for (int x = 0; x < big.width(); ++x)
                bad += big.pixel(x, y) != shown.pixel(x / ratio, y / ratio);
        QCOMPARE(bad, 0);
    }

    // A glyph made see-through ahead (as the prepared ones are) is shown as
    // it is: its black stays, though its bottom-left pixel is transparent
    // black; one without an alpha channel loses exactly its key colour.
    void glyphMaskedOnce_data() {
        QTest::addColumn<bool>("premasked");
        QTest::newRow("made see-through ahead") << true;
        QTest::newRow("with its key colour") << false;
    }
    void glyphMaskedOnce() {
        QFETCH(bool, premasked);
        QImage own(6, 4, QImage::Format_RGB32);
        own.fill(qRgb(0x7C, 0x7C, 0x81)); // the key, at the bottom left
        own.setPixel(1, 1, qRgb(0, 0, 0));
        own.setPixel(2, 1, qRgb(0x7C, 0x7C, 0x80)); // near the key: drawn
        own.setPixel(3, 2, qRgb(200, 10, 10));
        const QImage masked = MaskKeyColour(own);
        QVERIFY(masked.hasAlphaChannel());
        TForm form;
        auto* btn = Widget(new TBitBtn(form));
        btn->SetGlyph(premasked ? masked : own);
        const QImage shown = btn->icon()
                                 .pixmap(own.size())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(shown.size(), own.size());
        for (int y = 0; y < own.height(); ++y)
            for (int x = 0; x < own.width(); ++x)
                QCOMPARE(shown.pixel(x, y), masked.pixel(x, y));
        QCOMPARE(qAlpha(shown.pixel(1, 1)), 255);
    }

    void pictureButtonKeys() {
        TForm form;
        auto* btn = new TBitBtn(form);
        QStringList log;
        btn->OnClick = [&](TObject* sender) {
            QCOMPARE(sender, static_cast<TObject*>(btn));
            log << "click";
        };
        btn->OnKeyUp = [&](TObject* sender, uint16_t& key, kit::ShiftState) {
            QCOMPARE(sender, static_cast<TObject*>(btn));
            log << QString::number(key, 16);
        };
        form.DoCreate();
        Widget(&form)->show();
        Widget(&form)->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(Widget(&form)));
        QWindow* w = Widget(&form)->windowHandle();

        QTest::keyPress(w, Qt::Key_Return);
        QCOMPARE(log, QStringList{"click"});
        QTest::keyRelease(w, Qt::Key_Return);
        QCOMPARE(log, (QStringList{"click", "d"}));
        log.clear();
        QTest::keyPress(w, Qt::Key_Space);
        QCOMPARE(log, QStringList{});
        QTest::keyRelease(w, Qt::Key_Space);
        QCOMPARE(log, (QStringList{"20", "click"}));
        log.clear();

        // A held keypad 6: auto-repeat sends release/press pairs, then the real release.
        auto send = [btn](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, Qt::Key_6, Qt::KeypadModifier, "6", repeat);
            QApplication::sendEvent(Widget(btn), &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < 3; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        QCOMPARE(log, QStringList{});
        QKeyEvent last(QEvent::KeyRelease, Qt::Key_6, Qt::KeypadModifier, "6", false);
        QApplication::sendEvent(Widget(btn), &last);
        QCOMPARE(log, QStringList{"66"});
    }

    // The modifiers held with a key reach the handler as the boundary's.
    void keyUpTellsTheModifiers_data() {
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("ctrl");
        QTest::addColumn<bool>("alt");
        QTest::newRow("none") << int(Qt::KeypadModifier) << false << false << false;
        QTest::newRow("Shift") << int(Qt::ShiftModifier) << true << false << false;
        QTest::newRow("Ctrl") << int(Qt::ControlModifier | Qt::KeypadModifier) << false << true
                              << false;
        QTest::newRow("Alt") << int(Qt::AltModifier) << false << false << true;
        QTest::newRow("all three") << int(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)
                                   << true << true << true;
    }
    void keyUpTellsTheModifiers() {
        QFETCH(int, mods);
        TForm form;
        auto* btn = new TBitBtn(form);
        std::vector<kit::ShiftState> seen;
        btn->OnKeyUp = [&](TObject*, uint16_t&, kit::ShiftState shift) { seen.push_back(shift); };
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_6, Qt::KeyboardModifiers(mods), "6");
        QApplication::sendEvent(Widget(btn), &release);
        QCOMPARE(seen.size(), size_t(1));
        QTEST(seen[0].shift, "shift");
        QTEST(seen[0].ctrl, "ctrl");
        QTEST(seen[0].alt, "alt");
    }

    void canvasCopiesOnceIntoItsOwnBitmap() {
        TForm form;
        auto* source = new TImage(form);
        QImage pic(4, 4, QImage::Format_RGB32);
        pic.fill(QColor(10, 20, 30));
        pic.setPixel(3, 3, qRgb(200, 0, 0));
        Widget(source)->SetPicture(pic);
        auto* cell = new TImage(form);
        cell->SetBounds(0, 0, 4, 4);
        QVERIFY(Widget(cell)->Picture().isNull());
        TCanvas& canvas = cell->Canvas(); // a bitmap of the control's own size
        QCOMPARE(Widget(cell)->Picture().size(), QSize(4, 4));
        QCOMPARE(canvas.ClipRect(), (kit::Rect{0, 0, 4, 4}));
        canvas.CopyRect(canvas.ClipRect(), source->Canvas(), canvas.ClipRect());
        QCOMPARE(Widget(cell)->Picture().pixel(3, 3), qRgb(200, 0, 0));
        QCOMPARE(Widget(cell)->Picture().pixel(0, 0), qRgb(10, 20, 30));
        // The cell's bitmap is its own: changing the source later leaves it.
        source->Canvas().CopyRect({0, 0, 4, 4}, cell->Canvas(), {3, 3, 4, 4});
        QCOMPARE(Widget(source)->Picture().pixel(0, 0), qRgb(200, 0, 0));
        QCOMPARE(Widget(cell)->Picture().pixel(0, 0), qRgb(10, 20, 30));
    }

    // Drawn transparently, exactly the bottom-left pixel's colour is left out.
    void transparentPictureOverItsParent() {
        TForm form;
        QWidget& parent = *Widget(&form);
        parent.resize(3, 2);
        parent.setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(0x20, 0xC0, 0x40));
        parent.setPalette(pal);
        auto* img = Widget(new TImage(form));
        QImage pic(3, 2, QImage::Format_RGB32);
        pic.setPixel(0, 1, qRgb(0x79, 0x79, 0x7E)); // the key
        pic.setPixel(1, 1, qRgb(0x79, 0x79, 0x7E));
        pic.setPixel(2, 1, qRgb(0x79, 0x79, 0x7F)); // one step off: drawn
        pic.setPixel(0, 0, qRgb(0, 0, 0));          // black is no key here: drawn
        pic.setPixel(1, 0, qRgb(1, 1, 1));
        pic.setPixel(2, 0, qRgb(255, 255, 255));
        img->SetTransparent(true);
        img->SetAutoSize(true);
        img->SetPicture(pic);
        QCOMPARE(img->size(), QSize(3, 2));
        const QImage shot = parent.grab().toImage();
        QCOMPARE(shot.pixel(0, 1), qRgb(0x20, 0xC0, 0x40));
        QCOMPARE(shot.pixel(1, 1), qRgb(0x20, 0xC0, 0x40));
        QCOMPARE(shot.pixel(2, 1), qRgb(0x79, 0x79, 0x7F));
        QCOMPARE(shot.pixel(0, 0), qRgb(0, 0, 0));
        QCOMPARE(shot.pixel(1, 0), qRgb(1, 1, 1));
        img->SetTransparent(false);
        QCOMPARE(parent.grab().toImage().pixel(0, 1), qRgb(0x79, 0x79, 0x7E));
    }

    // A picture wider than its parent, prepared without the columns beyond
    // the parent's edge, is shown as made and covers what is seen of the
    // control; moved so that the left-out columns would show, the control
    // prepares the whole from the picture's own pixels.
    void preparedPictureCutAtTheParentsEdge() {
        QImage own(2, 1, QImage::Format_RGB32);
        own.setPixel(0, 0, qRgb(0x10, 0x20, 0x30));
        own.setPixel(1, 0, qRgb(0x40, 0x50, 0x60));
        const QImage seen = own.scaled(4, 2).copy(0, 0, 3, 2); // stretched to 4x2, 3 seen
        const qtkit::PreparedPicture prepared{own.size(), false, seen, [own] { return own; }};
        TForm form;
        QWidget& parent = *Widget(&form);
        parent.setFixedSize(3, 2);
        auto* img = Widget(new TImage(form));
        img->setGeometry(0, 0, 4, 2);
        img->SetStretch(true);
        img->SetPicture(prepared);
        QVERIFY(img->ShowsPrepared());
        QVERIFY(img->Opaque()); // nothing under it painted
        QCOMPARE(parent.grab().toImage().convertToFormat(QImage::Format_RGB32), seen);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        img->SetLeft(-1);
        QVERIFY(!img->ShowsPrepared());
        QCOMPARE(img->Shown().size(), QSize(4, 2));
        QCOMPARE(parent.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(2, 1),
                 qRgb(0x40, 0x50, 0x60));
    }

    // A prepared picture is shown as made when the control shows it the way
    // it was made for; shown otherwise, the control prepares it from its own
    // pixels itself.
    void preparedPicture() {
        const QRgb key = qRgb(0, 0, 0), grey = qRgb(0x80, 0x80, 0x80);
        QImage own(2, 2, QImage::Format_RGB32);
        own.fill(grey);
        own.setPixel(0, 1, key);
        QImage keyed(2, 2, QImage::Format_ARGB32_Premultiplied);
        keyed.fill(grey);
        keyed.setPixel(0, 1, 0);
        const qtkit::PreparedPicture prepared{QSize(2, 2), true, keyed, [&] { return own; }};

        TForm form;
        auto* source = Widget(new TImage(form));
        source->SetTransparent(true);
        source->SetAutoSize(true);
        source->SetPicture(prepared);
        QVERIFY(source->ShowsPrepared());
        QCOMPARE(source->size(), QSize(2, 2));
        QCOMPARE(source->Shown().toImage().constBits(), keyed.constBits()); // not copied
        QCOMPARE(source->Canvas().ClipRect(), QRect(0, 0, 2, 2));

        // A whole copy shows what the source shows, as made.
        auto* cell = Widget(new TImage(form));
        cell->setGeometry(0, 0, 2, 2);
        cell->SetTransparent(true);
        cell->SetAutoSize(true);
        qtkit::Canvas& canvas = cell->Canvas();
        canvas.CopyRect(canvas.ClipRect(), source->Canvas(), canvas.ClipRect());
        QVERIFY(cell->ShowsPrepared());
        QCOMPARE(cell->Shown().toImage(), keyed);
        Widget(&form)->resize(2, 2);
        QCOMPARE(cell->grab().toImage().convertToFormat(QImage::Format_RGB32),
                 source->grab().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(cell->Picture(), own);

        // Shown opaque, or enlarged, it is made from its own pixels.
        auto* opaque = Widget(new TImage(form));
        opaque->SetAutoSize(true);
        opaque->SetPicture(prepared);
        QVERIFY(!opaque->ShowsPrepared());
        QCOMPARE(opaque->Shown().toImage().pixel(0, 1), key);
        TForm roomy; // where all of the enlarged picture is seen
        Widget(&roomy)->resize(8, 8);
        auto* big = Widget(new TImage(roomy));
        big->setGeometry(0, 0, 4, 4);
        big->SetTransparent(true);
        big->SetStretch(true);
        big->SetPicture(prepared);
        QVERIFY(!big->ShowsPrepared());
        QCOMPARE(big->Shown().size(), QSize(4, 4));
        QCOMPARE(big->Shown().toImage().pixel(1, 3), 0u);
        QCOMPARE(big->Shown().toImage().pixel(2, 3), grey);

        // Drawn on, the copy is its own and shown from its new pixels.
        const QRect one(0, 0, 1, 1);
        cell->Canvas().CopyRect(one, opaque->Canvas(), QRect(0, 1, 1, 1));
        QVERIFY(!cell->ShowsPrepared());
        QCOMPARE(cell->Picture().pixel(0, 0), key);
        QCOMPARE(cell->Shown().toImage().pixel(0, 0), 0u);
        QCOMPARE(source->Picture(), own);
        QVERIFY(source->ShowsPrepared());
    }

    // A picture handed over the boundary is shown as made, its pixels not
    // copied; its own pixels are asked for once, when first read, and live
    // as long as what their bitmap keeps. Without them the prepared pixels
    // stand in.
    void pictureOverTheBoundary() {
        const QRgb grey = qRgb(0x80, 0x80, 0x80);
        QImage keyed(2, 2, QImage::Format_ARGB32_Premultiplied);
        keyed.fill(grey);
        keyed.setPixel(0, 1, 0);
        int asked = 0;
        kit::PreparedPicture picture{
            {2, 2}, true, BitmapOf(keyed), [&asked] {
                ++asked;
                auto own = std::make_shared<std::vector<uint32_t>>(4, uint32_t(0xFF808080));
                (*own)[2] = 0xFF000000; // (0, 1): the key colour
                return kit::Bitmap{2, 2, kit::PixelFormat::Rgb32, own->data(), own};
            }};
        TForm form;
        auto* image = new TImage(form);
        image->SetTransparent(true);
        image->SetAutoSize(true);
        image->SetPicture(picture);
        const qtkit::Image& shown = *Widget(image);
        QVERIFY(shown.ShowsPrepared());
        QCOMPARE(QSize(image->Width(), image->Height()), QSize(2, 2));
        QCOMPARE(shown.Shown().toImage().constBits(), keyed.constBits());
        QCOMPARE(asked, 0);
        QCOMPARE(shown.Picture().pixel(0, 1), qRgb(0, 0, 0));
        QCOMPARE(shown.Picture().pixel(1, 1), grey);
        QCOMPARE(asked, 1);

        picture.original = {};
        auto* opaque = new TImage(form); // shown otherwise than prepared: made from its own
        opaque->SetAutoSize(true);
        opaque->SetPicture(picture);
        QVERIFY(!Widget(opaque)->ShowsPrepared());
        QCOMPARE(Widget(opaque)->Picture(), keyed);
    }

    // A form paints its pictures and labels itself, in one pass from the
    // bottom up: they get no paint event of their own, and after any change
    // the screen holds what the form draws afresh.
    void formPaintsItsPicturesAndLabels_data() {
        QTest::addColumn<QString>("change");
        for (const char* c :
             {"hide a picture", "show a hidden one", "move a picture",
              "move a picture off the form", "resize a stretched picture", "a new caption",
              "a caption in other digits", "a longer caption", "a label made opaque",
              "a picture raised above the label", "a new picture", "a copy onto a blank picture"})
            QTest::newRow(c) << c;
    }
    void formPaintsItsPicturesAndLabels() {
        QFETCH(QString, change);
        TForm form;
        QWidget& w = *Widget(&form);
        w.setFixedSize(200, 120);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(0x20, 0xC0, 0x40));
        w.setPalette(pal);
        QImage ground(150, 120, QImage::Format_RGB32); // the form's own colour beside it
        for (int y = 0; y < ground.height(); ++y)
            for (int x = 0; x < ground.width(); ++x)
                ground.setPixel(x, y, qRgb(x, y, 128));
        QImage disc(40, 40, QImage::Format_RGB32);
        disc.fill(qRgb(0x80, 0x80, 0x80));
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                if ((x - 20) * (x - 20) + (y - 20) * (y - 20) > 400)
                    disc.setPixel(x, y, qRgb(0, 0, 0)); // the key: the corners see-through
        auto* back = new TImage(form);
        back->SetBounds(0, 0, 150, 120);
        back->SetStretch(true);
        Widget(back)->SetPicture(ground);
        auto* piece = new TImage(form);
        piece->SetBounds(20, 20, 40, 40);
        piece->SetTransparent(true);
        Widget(piece)->SetPicture(disc);
        auto* hidden = new TImage(form);
        hidden->SetBounds(100, 60, 40, 40);
        hidden->SetTransparent(true);
        Widget(hidden)->SetPicture(disc);
        hidden->SetVisible(false);
        auto* label = new TLabel(form);
        label->SetBounds(60, 70, 120, 45);
        label->SetFont({"ＭＳ ゴシック", -40, kit::TextColour::Navy});
        label->SetAlignment(kit::HAlign::Right);
        label->SetTransparent(true);
        label->SetCaption("0/1");
        auto* blank = new TImage(form);
        blank->SetBounds(150, 0, 40, 40);
        blank->SetTransparent(true);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCoreApplication::processEvents();
        const QImage before = OnScreen(w);

        int childPaints = 0;
        PaintCounter counter(&childPaints);
        for (QWidget* child : w.findChildren<QWidget*>())
            child->installEventFilter(&counter);
        if (change == "hide a picture") {
            piece->SetVisible(false);
        } else if (change == "show a hidden one") {
            hidden->SetVisible(true);
        } else if (change == "move a picture") {
            piece->SetLeft(90);
            piece->SetTop(75);
        } else if (change == "move a picture off the form") {
            piece->SetLeft(180);
        } else if (change == "resize a stretched picture") {
            back->SetBounds(0, 0, 100, 60);
        } else if (change == "a new caption") {
            label->SetCaption("1/1");
        } else if (change == "a caption in other digits") {
            label->SetCaption("7/9");
        } else if (change == "a longer caption") {
            label->SetCaption("10/1");
        } else if (change == "a label made opaque") {
            label->SetTransparent(false);
        } else if (change == "a picture raised above the label") {
            piece->SetBounds(110, 72, 40, 40);
            Widget(piece)->raise();
        } else if (change == "a new picture") {
            Widget(piece)->SetPicture(ground.copy(0, 0, 40, 40));
        } else if (change == "a copy onto a blank picture") {
            TCanvas& canvas = blank->Canvas();
            canvas.CopyRect(canvas.ClipRect(), piece->Canvas(), canvas.ClipRect());
        }
        QCoreApplication::processEvents();
        const QImage onScreen = OnScreen(w);
        QCOMPARE(onScreen, w.grab().toImage().convertToFormat(QImage::Format_RGB32));
        QCOMPARE(childPaints, 0);
        QVERIFY(onScreen != before); // it changed: the comparison above can fail
    }

    // A picture its form hides is not there for the player: not painted,
    // not under the mouse (nor its hint), invisible to assistive
    // technology; hidden by Qt itself just the same; and shown again.
    void hiddenPictureIsNotThere() {
        TForm form;
        QWidget& w = *Widget(&form);
        w.setFixedSize(40, 40);
        QImage red(20, 20, QImage::Format_RGB32);
        red.fill(qRgb(0xFF, 0, 0));
        auto* picture = new TImage(form);
        picture->SetBounds(10, 10, 20, 20);
        picture->SetHint("赤");
        Widget(picture)->SetPicture(red);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const auto shownAt = [&w] { return OnScreen(w).pixel(15, 15) == qRgb(0xFF, 0, 0); };
        QVERIFY(shownAt());
        QCOMPARE(w.childAt(15, 15), Widget(picture));

        picture->SetVisible(false);
        QCoreApplication::processEvents();
        QVERIFY(!picture->Visible());
        QVERIFY(!shownAt());
        QCOMPARE(w.childAt(15, 15), nullptr);
        QVERIFY(QAccessible::queryAccessibleInterface(Widget(picture))->state().invisible);

        picture->SetVisible(true);
        QCoreApplication::processEvents();
        QVERIFY(picture->Visible() && shownAt());
        QCOMPARE(w.childAt(15, 15), Widget(picture));
        QVERIFY(!QAccessible::queryAccessibleInterface(Widget(picture))->state().invisible);

        Widget(picture)->hide(); // Qt's own way
        QCoreApplication::processEvents();
        QVERIFY(!picture->Visible());
        QVERIFY(!shownAt());
        picture->SetVisible(true);
        QCoreApplication::processEvents();
        QVERIFY(picture->Visible() && shownAt());
    }

    // On a device that enlarges by 2, a picture shows exactly what Qt's own
    // enlargement of it shows, opaque or see-through, also cut by the
    // painted rectangle, and again at the next paint.
    void pictureEnlargedAsQtEnlargesIt() {
        QImage art(7, 5, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < art.height(); ++y)
            for (int x = 0; x < art.width(); ++x)
                art.setPixel(x, y, (x + y) % 3 ? qRgba(0x20 * x, 0x30 * y, 0x80, 0xFF) : 0);
        for (const bool see : {false, true}) {
            TForm form;
            QWidget& w = *Widget(&form);
            w.setFixedSize(20, 12);
            w.setPalette(QPalette(QColor(0x40, 0x90, 0x40)));
            auto* picture = new TImage(form);
            picture->SetBounds(3, 2, 7, 5);
            const QImage pixels = see ? art : art.convertToFormat(QImage::Format_RGB32);
            Widget(picture)->SetPicture(pixels);
            picture->SetTransparent(see);
            const QPixmap shown = Widget(picture)->Shown();
            for (const QRect part : {QRect(0, 0, 20, 12), QRect(4, 3, 3, 2)}) {
                // What Qt shows: the pixmap drawn enlarged, over the ground.
                QImage expected(40, 24, QImage::Format_RGB32);
                expected.setDevicePixelRatio(2);
                {
                    QPainter p(&expected);
                    p.fillRect(0, 0, 20, 12, QColor(0x40, 0x90, 0x40));
                    p.drawPixmap(QPoint(3, 2), shown);
                }
                for (int pass = 0; pass < 2; ++pass) {
                    QImage got(40, 24, QImage::Format_RGB32);
                    got.setDevicePixelRatio(2);
                    got.fill(Qt::black);
                    w.render(&got, part.topLeft(), QRegion(part));
                    for (int y = part.top() * 2; y <= part.bottom() * 2 + 1; ++y)
                        for (int x = part.left() * 2; x <= part.right() * 2 + 1; ++x)
                            QCOMPARE(got.pixel(x, y), expected.pixel(x, y));
                }
            }
        }
    }

    // A see-through picture prepared in parts is shown from the parts alone
    // (here the whole says otherwise), where it is shown as prepared.
    void preparedPictureInParts() {
        QImage whole(20, 10, QImage::Format_ARGB32_Premultiplied);
        whole.fill(qRgb(0xFF, 0, 0)); // not what is shown
        QImage left(4, 10, QImage::Format_ARGB32_Premultiplied), right = left;
        left.fill(qRgb(0x10, 0x20, 0x30));
        right.fill(qRgb(0x40, 0x50, 0x60));
        qtkit::PreparedPicture prepared{QSize(20, 10), true, whole, [whole] { return whole; }};
        prepared.parts = {{QPoint(0, 0), left}, {QPoint(16, 0), right}};
        TForm form;
        QWidget& w = *Widget(&form);
        w.setFixedSize(20, 10);
        QPalette pal;
        pal.setColor(QPalette::Window, QColor(0xEE, 0xEE, 0xEE));
        w.setPalette(pal);
        auto* img = Widget(new TImage(form));
        img->SetTransparent(true);
        img->SetAutoSize(true);
        img->SetPicture(prepared);
        QVERIFY(img->ShowsPrepared());
        const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(shot.pixel(1, 1), qRgb(0x10, 0x20, 0x30));
        QCOMPARE(shot.pixel(18, 8), qRgb(0x40, 0x50, 0x60));
        QCOMPARE(shot.pixel(10, 5), qRgb(0xEE, 0xEE, 0xEE)); // between them nothing
        // Shown otherwise than prepared (opaque), from its own pixels.
        img->SetTransparent(false);
        QVERIFY(!img->ShowsPrepared());
        QCOMPARE(w.grab().toImage().convertToFormat(QImage::Format_RGB32).pixel(10, 5),
                 qRgb(0xFF, 0, 0));
    }

    // A form stays at its place where it fits the screen's free area with
    // the room left for a frame (16x48), else it goes to the nearest place
    // that shows it whole, whichever of size and place it is told first.
    void formPlacedInsideTheScreen_data() {
        QTest::addColumn<QPoint>("origin");
        QTest::addColumn<bool>("sizedFirst");
        QTest::addColumn<QPoint>("placed");
        // The offscreen screen is 800x800; the window 580x409, 596x457 framed.
        for (const bool sizedFirst : {true, false}) {
            const char* order = sizedFirst ? "sized first" : "placed first";
            QTest::addRow("fits, %s", order) << QPoint(193, 132) << sizedFirst << QPoint(193, 132);
            QTest::addRow("fits exactly, %s", order)
                << QPoint(204, 343) << sizedFirst << QPoint(204, 343);
            QTest::addRow("one pixel over, %s", order)
                << QPoint(205, 344) << sizedFirst << QPoint(204, 343);
            QTest::addRow("far right and below, %s", order)
                << QPoint(700, 500) << sizedFirst << QPoint(204, 343);
            QTest::addRow("above and left, %s", order)
                << QPoint(-50, -20) << sizedFirst << QPoint(0, 0);
        }
    }
    void formPlacedInsideTheScreen() {
        QFETCH(QPoint, origin);
        QFETCH(bool, sizedFirst);
        QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), QRect(0, 0, 800, 800));
        TForm form;
        if (sizedFirst)
            form.SetClientSize({580, 409});
        form.SetOrigin({origin.x(), origin.y()});
        if (!sizedFirst)
            form.SetClientSize({580, 409});
        QTEST(Widget(&form)->pos(), "placed");
    }

    // The window hears when an assistive tool starts listening, as long as
    // it asks to.
    void listening() {
        int heard = 0;
        Application->OnListening = [&heard](TObject*) { ++heard; };
        QAccessible::setActive(true);
        QCOMPARE(heard, 1);
        QAccessible::setActive(false);
        QCOMPARE(heard, 1);
        Application->OnListening = nullptr;
        QAccessible::setActive(true);
        QAccessible::setActive(false);
        QCOMPARE(heard, 1);
    }
};

PATAMOKO_UI_TEST_MAIN(KitTest)
#include "test_kit.moc"
