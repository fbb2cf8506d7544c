// What the player sees of the kit, by pixels: a label's text cell, the
// focus rectangle of a button, the look of the notices; and which keys a
// button takes with modifiers held.
#include "UiTest.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleFactory>
#include <qpa/qwindowsysteminterface.h>

#include <climits>
#include <set>
#include <utility>

using uitest::Click;
using uitest::Key;
using uitest::Widget;

namespace {

const QRgb Paper = qRgb(0xFF, 0xFF, 0xFF);
using Points = std::set<std::pair<int, int>>; // (x, y)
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

// The pixels of a button with the focus that differ from the same button
// without it.
Points FocusCue(QWidget* button, QWidget* elsewhere, QString* notInverted) {
    button->setFocus();
    const QImage with = button->grab().toImage();
    elsewhere->setFocus();
    const QImage without = button->grab().toImage();
    button->setFocus();
    Points cue;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y) & RGB_MASK, b = without.pixel(x, y) & RGB_MASK;
            if (a == b)
                continue;
            cue.insert({x, y});
            if (a != (~b & RGB_MASK) && notInverted->isEmpty())
                *notInverted = QStringLiteral("(%1, %2): %3 over %4")
                                   .arg(x)
                                   .arg(y)
                                   .arg(a, 6, 16, QLatin1Char('0'))
                                   .arg(b, 6, 16, QLatin1Char('0'));
        }
    return cue;
}

// The old platform's focus rectangle, 4 pixels inside the button's edges:
// every other pixel of its outline, counted from the button's corner.
Points DottedRectangle(QSize size) {
    const QRect r = QRect(QPoint(), size).adjusted(4, 4, -4, -4);
    Points dots;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const bool outline = x == r.left() || x == r.right() || y == r.top() || y == r.bottom();
            if (outline && (x + y) % 2 == 0)
                dots.insert({x, y});
        }
    return dots;
}

Points Minus(const Points& a, const Points& b) {
    Points out;
    for (const auto& p : a)
        if (!b.count(p))
            out.insert(p);
    return out;
}

QString Describe(const Points& points) {
    QStringList out;
    for (const auto& [x, y] : points) {
        out << QStringLiteral("(%1,%2)").arg(x).arg(y);
        if (out.size() == 8)
            break;
    }
    return out.join(u' ') + (points.size() > 8 ? QStringLiteral(" ...") : QString());
}

// Where an image is red, as the error icon is; the box's own colours are
// greys and blues.
QRect RedArea(const QImage& img) {
    QRect area;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() >= c.green() + 80 && c.red() >= c.blue() + 80)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// What a notice looks like while it is open.
struct NoticeLook {
    QImage picture;
    QRect text, button; // the label's text ink and the OK button, in the box
    QRect icon;         // the error icon's red
    Qt::WindowFlags flags;
    bool returnClicksOk = false; // what Return pressed in the box clicked
};

NoticeLook Look(QMessageBox* box) {
    NoticeLook look;
    look.picture = box->grab().toImage();
    look.flags = box->windowFlags();
    QAbstractButton* ok = box->button(QMessageBox::Ok);
    look.button = QRect(ok->mapTo(box, QPoint()), ok->size());
    look.icon = RedArea(look.picture);
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    const QRect at(label->mapTo(box, QPoint()), label->size());
    const QImage text = look.picture.copy(at);
    const Ink ink = InkOf(text, text.pixel(0, 0));
    if (ink.count > 0)
        look.text = QRect(QPoint(ink.left, ink.top), QPoint(ink.right, ink.bottom))
                        .translated(at.topLeft());
    return look;
}

// Green, as in the check mark; the box's own colours are greys and blues.
int GreenPixels(const QImage& img, const QRect& area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.green() >= c.red() + 10 && c.green() >= c.blue() + 20;
        }
    return n;
}

// A desktop whose style puts icons on the buttons of dialogs, as the
// window system's theme does on X11; the application's style meanwhile.
class IconsOnDialogButtons : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
};

struct DialogButtonIcons {
    const QString style = QApplication::style()->name();
    DialogButtonIcons() {
        QApplication::setStyle(new IconsOnDialogButtons(QStyleFactory::create(style)));
    }
    ~DialogButtonIcons() { QApplication::setStyle(QStyleFactory::create(style)); }
};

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
        auto* l = Widget(Form1)->findChild<qtkit::Label*>(label);
        // By what Qt resolves: fontconfig names the family in the session's language.
        QVERIFY2(QFontDatabase::isSmoothlyScalable(QStringLiteral("IPAGothic")) &&
                     QFontInfo(l->font()).family() ==
                         QFontInfo(QFont(QStringLiteral("IPAGothic"))).family(),
                 "the rows are those of IPAGothic (fonts-ipafont-gothic)");
        if (alignment) {
            // As the layout sets it, through the boundary.
            const Qt::Alignment a(alignment);
            auto* control = static_cast<TLabel*>(qtkit::ControlOf(l));
            control->SetAlignment(a & Qt::AlignHCenter ? kit::HAlign::Center : kit::HAlign::Left);
            control->SetLayout(a & Qt::AlignVCenter ? kit::VAlign::Center : kit::VAlign::Top);
            QCOMPARE(l->alignment(), a);
        }
        l->SetCaption(caption);
        QVERIFY(l->ShapedOnce()); // from the digits as the font shaped them, not shaped again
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

    // A focused button shows the dotted rectangle whatever gave it the
    // focus: the start, a click, Tab, an arrow key, the end of a notice.
    void focusRectangleAlwaysShows() {
        QWidget* elsewhere = Widget(Form1->Edit1);
        auto check = [&](QWidget* button, const char* how) {
            QCOMPARE(QApplication::focusWidget(), button);
            QString notInverted;
            const Points cue = FocusCue(button, elsewhere, &notInverted);
            const Points dots = DottedRectangle(button->size());
            QVERIFY2(cue == dots,
                     qPrintable(QStringLiteral("%1: %2 missing %3, extra %4")
                                    .arg(how, button->objectName())
                                    .arg(Describe(Minus(dots, cue)), Describe(Minus(cue, dots)))));
            QVERIFY2(notInverted.isEmpty(), qPrintable(notInverted));
        };
        check(Widget(Form1->BotLeft), "at the start");
        Click(Form1->BitBtn2);
        check(Widget(Form1->BitBtn2), "after a click");
        Click(Form1->Button1);
        check(Widget(Form1->Button1), "after a click");
        Click(Form1->Button1);
        Key(Qt::Key_Tab);
        check(Widget(Form1->BotLeft), "after Tab");
        Key(Qt::Key_Right);
        check(Widget(Form1->BitBtn1), "after an arrow key");
        {
            uitest::BoxWatcher watcher;
            Click(Form1->BitBtn2);
            Click(Form1->BitBtn2); // frame at 1: stage 1 cleared by one turn
            Click(Form1->BitBtn4);
            QCOMPARE(watcher.boxes.size(), size_t(1));
        }
        QTRY_COMPARE(QApplication::focusWidget(), Widget(Form1->BitBtn4));
        check(Widget(Form1->BitBtn4), "after the notice");
    }

    // A window manager that never hands the focus back after a notice
    // (KWin: it still counts the game window as active, so no focus event
    // comes) leaves no window active: the game takes the focus back itself,
    // the rectangle shows, and Tab moves it where it can be seen.
    void focusRectangleAfterANoticeTheWindowManagerKeeps() {
        if (QGuiApplication::platformName() == QLatin1String("windows"))
            QSKIP("Windows itself activates a box's owner again when the box closes");
        QWidget* elsewhere = Widget(Form1->Edit1);
        {
            uitest::BoxWatcher watcher;
            Click(Form1->BitBtn2);
            Click(Form1->BitBtn2); // frame at 1: stage 1 cleared by one turn
            Click(Form1->BitBtn4);
            QCOMPARE(watcher.boxes.size(), size_t(1));
        }
        // What the platform reports where the window manager keeps silent:
        // none of the game's windows is active, the keys reach it all the same.
        QWindowSystemInterface::handleWindowActivated(nullptr);
        QWindowSystemInterface::flushWindowSystemEvents();
        QVERIFY(!Widget(Form1)->isActiveWindow());
        auto shown = [&](QWidget* button) {
            QString notInverted;
            return FocusCue(button, elsewhere, &notInverted) == DottedRectangle(button->size());
        };
        QTRY_COMPARE(QApplication::focusWidget(), Widget(Form1->BitBtn4));
        QVERIFY(shown(Widget(Form1->BitBtn4)));
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWindowSystemInterface::handleExtendedKeyEvent(uitest::Win(), type, Qt::Key_Tab,
                                                           Qt::NoModifier, 23, 0xff09, 0,
                                                           QStringLiteral("\t"));
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        QCOMPARE(QApplication::focusWidget(), Widget(Form1->Button1));
        QVERIFY(shown(Widget(Form1->Button1)));
    }

    // Only plain arrows move the focus and only plain Enter clicks; Shift
    // and Ctrl do not stop the arrows, Alt does.
    void modifiedKeysOnAButton_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("focus"); // after the key, from BitBtn2
        QTest::addColumn<int>("wakuPos");   // 7: not clicked, 4: clicked
        QTest::newRow("Right") << int(Qt::Key_Right) << 0 << "BitBtn3" << 7;
        QTest::newRow("Shift+Right")
            << int(Qt::Key_Right) << int(Qt::ShiftModifier) << "BitBtn3" << 7;
        QTest::newRow("Ctrl+Left")
            << int(Qt::Key_Left) << int(Qt::ControlModifier) << "BitBtn1" << 7;
        const std::pair<const char*, int> arrows[] = {{"Left", Qt::Key_Left},
                                                      {"Right", Qt::Key_Right},
                                                      {"Up", Qt::Key_Up},
                                                      {"Down", Qt::Key_Down}};
        for (const auto& [name, key] : arrows)
            QTest::addRow("Alt+%s", name) << key << int(Qt::AltModifier) << "BitBtn2" << 7;
        QTest::newRow("Alt+keypad Left (NumLock off)")
            << int(Qt::Key_Left) << int(Qt::AltModifier | Qt::KeypadModifier) << "BitBtn2" << 7;
        QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "BitBtn2" << 4;
        QTest::newRow("keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "BitBtn2" << 4;
        const std::pair<const char*, int> modifiers[] = {
            {"Shift", Qt::ShiftModifier}, {"Ctrl", Qt::ControlModifier}, {"Alt", Qt::AltModifier}};
        for (const auto& [name, mod] : modifiers)
            QTest::addRow("%s+Enter", name) << int(Qt::Key_Return) << mod << "BitBtn2" << 7;
        QTest::newRow("Ctrl+keypad Enter")
            << int(Qt::Key_Enter) << int(Qt::ControlModifier | Qt::KeypadModifier) << "BitBtn2"
            << 7;
    }
    void modifiedKeysOnAButton() {
        QFETCH(int, key);
        QFETCH(int, mods);
        Widget(Form1->BitBtn2)->setFocus(); // frame down, 7 -> 4, when clicked
        QTest::keyPress(uitest::Win(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTest::keyRelease(uitest::Win(), Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTEST(QApplication::focusWidget()->objectName(), "focus");
        QTEST(int(patamoko::WakuPos), "wakuPos");
    }

    // The notices and the exception box as the system's message box draws
    // them: a close box only, the text centred (the error icon at the left,
    // also without a text), OK without an icon and the default, the box at
    // least as wide as its caption needs.
    void noticeLook_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("error");
        // The clear notice as the game shows it, after the turn that clears
        // stage 1; the others as the application object shows them.
        QTest::newRow("clear notice, shown by the game") << "クリアー"
                                                         << "メッセージ" << false;
        QTest::newRow("first closing notice") << "全ステージクリアー"
                                              << "メッセージ" << false;
        QTest::newRow("short text, long caption") << "OK?"
                                                  << "とても長いキャプションのお知らせ" << false;
        QTest::newRow("notice without text") << ""
                                             << "メッセージ" << false;
        QTest::newRow("exception box") << "x" << uitest::Title << true;
        QTest::newRow("exception box, empty message") << "" << uitest::Title << true;
    }
    void noticeLook() {
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, error);
        Widget(Form1->BitBtn3)->setFocus();
        const DialogButtonIcons icons;
        uitest::BoxWatcher watcher;
        NoticeLook look;
        watcher.whileOpen = [&](QMessageBox* box) {
            look = Look(box);
            // The watcher closes the box with Return next.
            QObject::connect(box, &QMessageBox::buttonClicked, box,
                             [&look, box](QAbstractButton* b) {
                                 look.returnClicksOk = b == box->button(QMessageBox::Ok);
                             });
        };
        if (error)
            RunGuarded([&] { throw std::runtime_error(text.toStdString()); });
        else if (QTest::currentDataTag() == QLatin1String("clear notice, shown by the game"))
            for (const char digit : {'2', '2', '4'}) // to block 1, then the turn that clears it
                uitest::Keypad(digit);
        else
            Application->MessageBox(text.toStdString(), caption.toStdString());
        QCOMPARE(watcher.boxes.size(), size_t(1));
        QVERIFY(watcher.boxes[0].overTheWindow);
        QCOMPARE(watcher.boxes[0].title, caption);
        if (!error)
            QCOMPARE(watcher.boxes[0].text, text);

        // Room for the caption in the title bar's font, beside an icon and
        // three buttons of the title bar's height.
        const int width = look.picture.width();
        QFont titleFont = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        titleFont.setBold(true);
        const QFontMetrics fm(titleFont);
        QVERIFY2(width >= fm.horizontalAdvance(caption) + 4 * fm.height(),
                 qPrintable(QStringLiteral("%1 wide for a caption of %2")
                                .arg(width)
                                .arg(fm.horizontalAdvance(caption))));
        QCOMPARE(GreenPixels(look.picture, look.button), 0); // no check mark on OK
        // The text centred, unless the error icon stands left of it; OK too.
        // The ink's margins may differ by the glyphs' side bearings.
        auto centred = [width](const QRect& r) {
            return std::abs(r.left() - (width - 1 - r.right())) <= 2;
        };
        if (error) {
            QVERIFY(look.icon.isValid());
            QVERIFY2(look.icon.right() < look.button.left() &&
                         (text.isEmpty() || look.icon.right() < look.text.left()),
                     qPrintable(QStringLiteral("icon at %1..%2, OK at %3, text at %4")
                                    .arg(look.icon.left())
                                    .arg(look.icon.right())
                                    .arg(look.button.left())
                                    .arg(look.text.left())));
        } else {
            QVERIFY(!look.icon.isValid());
        }
        if (!error && !text.isEmpty())
            QVERIFY2(centred(look.text), qPrintable(QStringLiteral("text at %1..%2 of %3")
                                                        .arg(look.text.left())
                                                        .arg(look.text.right())
                                                        .arg(width)));
        QVERIFY2(centred(look.button), qPrintable(QStringLiteral("OK at %1..%2 of %3")
                                                      .arg(look.button.left())
                                                      .arg(look.button.right())
                                                      .arg(width)));
        QVERIFY(look.returnClicksOk);
        // A close box only: what the window manager is asked for.
        const Qt::WindowFlags buttons =
            Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint;
        QCOMPARE(look.flags & buttons, Qt::WindowCloseButtonHint);
        QCOMPARE(look.flags & Qt::WindowType_Mask, Qt::Dialog);
        QTRY_COMPARE(QApplication::focusWidget(), Widget(Form1->BitBtn3));
    }

    // Enter, keypad Enter, Esc and the close box close a notice; each time
    // the call returns and the focus is back where it was.
    void noticeCloses_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("Enter") << "Enter";
        QTest::newRow("keypad Enter") << "keypad Enter";
        QTest::newRow("Esc") << "Esc";
        QTest::newRow("close box") << "close box";
    }
    void noticeCloses() {
        QFETCH(QString, how);
        Widget(Form1->BitBtn5)->setFocus();
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            QVERIFY(QTest::qWaitForWindowExposed(box));
            seen = true;
            if (how == QLatin1String("Enter"))
                QTest::keyClick(box->windowHandle(), Qt::Key_Return);
            else if (how == QLatin1String("keypad Enter"))
                QTest::keyClick(box->windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
            else if (how == QLatin1String("Esc"))
                QTest::keyClick(box->windowHandle(), Qt::Key_Escape);
            else
                box->windowHandle()->close(); // as the window manager's close box asks
        });
        Application->MessageBox("クリアー", "メッセージ");
        QVERIFY(seen);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QTRY_COMPARE(QApplication::focusWidget(), Widget(Form1->BitBtn5));
    }

    // A notice has one size, as the game window: maximised by a title bar
    // that offers it all the same (Qt's own on Wayland), it leaves that
    // state again, its size unchanged.
    void noticeMaximiseIsUndone() {
        QSize before, after;
        Qt::WindowStates state = Qt::WindowMaximized;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !QTest::qWaitForWindowExposed(box))
                return;
            before = box->size();
            box->windowHandle()->setWindowStates(Qt::WindowMaximized);
            (void)QTest::qWaitFor(
                [box] { return box->windowHandle()->windowStates() == Qt::WindowNoState; });
            state = box->windowHandle()->windowStates();
            after = box->size();
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        });
        Application->MessageBox("クリアー", "メッセージ");
        QVERIFY(before.isValid());
        QCOMPARE(state, Qt::WindowNoState);
        QCOMPARE(after, before);
    }
};

PATAMOKO_UI_TEST_MAIN(LookTest)
#include "test_look.moc"
