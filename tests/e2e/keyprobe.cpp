// keyprobe: a stand-in top-level window for the end-to-end harness.
//
// It is built like the game window (fixed 580x409 client area, moved to
// (193,132) before the first show, a focused push button, a 32x32 and a
// 16x16 icon) and prints, one line per event on stdout, what Qt reports for
// the real X events the harness sends, so that the harness and the
// assumptions the game relies on can be checked under Xvfb and openbox.
//
// Lines (fields are space separated; text escapes space, backslash and
// non-printable characters as \xHH or \uHHHH):
//   press|release key=0x.. text=.. mods=0x.. native_scan=N native_vkey=0x..
//       autorepeat=0|1 native_mods=0x..
//   geometry frame=X,Y,W,H client=X,Y,W,H
//   activate | deactivate | focus-in | focus-out
//   mouse-press|mouse-release x=.. y=.. button=..   (client coordinates)
//   clicked
//   notice-closed
//
// It runs on the game's application object, whose boxes it shows: releasing
// the key N while the button has the focus opens the game's clear notice,
// its text and caption the core's. The application object asks the server
// for detectable auto-repeat; the probe gives it up again unless told to
// keep it, so that what Qt makes of plain X auto-repeat shows.
//
// Options: --title TEXT            window title (default "keyprobe")
//          --no-maximize-button  window flags without the maximise button hint
//          --detectable-autorepeat  ask the X server (XKB) not to send the
//                                fake releases of auto-repeat; prints
//                                "detectable-autorepeat=0|1" (supported)

#include "Kit.h"
#include "Puzzle.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <QGuiApplication>
#include <qguiapplication_platform.h>

// keyprobe_x11.cpp: Xlib's headers are kept apart, their macros clash with Qt's names.
bool xkbSetDetectableAutoRepeat(Display* display, bool on);
#include <cstdio>

namespace {

void emitLine(const QString& line) {
    const QByteArray bytes = line.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fputc('\n', stdout);
    // The harness reads through a pipe and waits for lines as they come.
    std::fflush(stdout);
}

QString escapeText(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u > 0x20 && u < 0x7f && u != '\\')
            out += c;
        else if (u == '\\')
            out += QStringLiteral("\\\\");
        else if (u < 0x100)
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString hex(quint64 value) {
    return QStringLiteral("0x") + QString::number(value, 16);
}

QString rectText(const QRect& r) {
    return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

void logKey(const char* kind, const QKeyEvent* e) {
    emitLine(
        QStringLiteral(
            "%1 key=%2 text=%3 mods=%4 native_scan=%5 native_vkey=%6 autorepeat=%7 native_mods=%8")
            .arg(QLatin1String(kind), hex(quint64(e->key())), escapeText(e->text()),
                 hex(quint64(e->modifiers().toInt())), QString::number(e->nativeScanCode()),
                 hex(e->nativeVirtualKey()), QString::number(e->isAutoRepeat() ? 1 : 0),
                 hex(e->nativeModifiers())));
}

QPixmap solidPixmap(int size, const QColor& colour) {
    QPixmap pm(size, size);
    pm.fill(colour);
    return pm;
}

class ProbeButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    // Logged in event() so that keys Qt itself consumes (Tab, arrows) show too.
    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
            logKey("press", static_cast<QKeyEvent*>(e));
            break;
        case QEvent::KeyRelease: {
            auto* ke = static_cast<QKeyEvent*>(e);
            logKey("release", ke);
            if (ke->key() == Qt::Key_N && !ke->isAutoRepeat()) {
                Application->MessageBox(kit::Text(patamoko::NoticeClear),
                                        kit::Text(patamoko::NoticeCaption));
                emitLine(QStringLiteral("notice-closed"));
                return true;
            }
            break;
        }
        case QEvent::FocusIn:
            emitLine(QStringLiteral("focus-in"));
            break;
        case QEvent::FocusOut:
            emitLine(QStringLiteral("focus-out"));
            break;
        default:
            break;
        }
        return QPushButton::event(e);
    }
};

class ProbeWindow : public QWidget {
public:
    ProbeWindow() {
        auto* button = new ProbeButton(QStringLiteral("probe"), this);
        button->setGeometry(357, 286, 70, 63);
        QObject::connect(button, &QPushButton::clicked,
                         [] { emitLine(QStringLiteral("clicked")); });
        button->setFocus();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x20, 0x40, 0x60));
        // Known marks near two opposite corners for the screenshot checks.
        p.fillRect(10, 10, 20, 20, QColor(0xff, 0x00, 0xff));
        p.fillRect(550, 379, 20, 20, QColor(0x00, 0xff, 0x00));
    }

    bool event(QEvent* e) override {
        switch (e->type()) {
        case QEvent::WindowActivate:
            emitLine(QStringLiteral("activate"));
            break;
        case QEvent::WindowDeactivate:
            emitLine(QStringLiteral("deactivate"));
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
            reportGeometry();
            break;
        default:
            break;
        }
        return QWidget::event(e);
    }

    void mousePressEvent(QMouseEvent* e) override { logMouse("mouse-press", e); }
    void mouseReleaseEvent(QMouseEvent* e) override { logMouse("mouse-release", e); }

private:
    void reportGeometry() {
        const QString line = QStringLiteral("geometry frame=%1 client=%2")
                                 .arg(rectText(frameGeometry()), rectText(geometry()));
        if (line != lastGeometry_) {
            lastGeometry_ = line;
            emitLine(line);
        }
    }

    static void logMouse(const char* kind, const QMouseEvent* e) {
        const QPoint pos = e->position().toPoint();
        emitLine(QStringLiteral("%1 x=%2 y=%3 button=%4")
                     .arg(QLatin1String(kind))
                     .arg(pos.x())
                     .arg(pos.y())
                     .arg(int(e->button())));
    }

    QString lastGeometry_;
};

// Qt guesses auto-repeat from whether a press of the same key is already
// queued behind a release; this asks the server to send no such releases.
void setDetectableAutoRepeat(bool on) {
    bool supported = false;
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>())
        supported = xkbSetDetectableAutoRepeat(x11->display(), on);
    if (on)
        emitLine(QStringLiteral("detectable-autorepeat=%1").arg(supported ? 1 : 0));
}

} // namespace

int main(int argc, char** argv) {
    // Like the game, Qt sees only the program's name.
    TApplication app(argv[0]);

    QString title = QStringLiteral("keyprobe");
    bool noMaximizeButton = false;
    bool detectable = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--title") && i + 1 < argc)
            title = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--no-maximize-button"))
            noMaximizeButton = true;
        else if (arg == QLatin1String("--detectable-autorepeat"))
            detectable = true;
    }
    setDetectableAutoRepeat(detectable);

    QIcon icon;
    icon.addPixmap(solidPixmap(32, QColor(0xff, 0x00, 0x00)));
    icon.addPixmap(solidPixmap(16, QColor(0x00, 0x00, 0xff)));

    ProbeWindow window;
    window.setWindowTitle(title);
    window.setWindowIcon(icon);
    if (noMaximizeButton) {
        // A fixed size alone leaves the maximise button in Qt's Motif hints.
        window.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint);
    }
    window.setFixedSize(580, 409);
    window.move(193, 132);
    window.show();
    return QApplication::exec();
}
