// What the window shows, written out as pictures: the first frame and the
// frames after a fixed sequence of play (frame moves, turns in both
// directions, stages with special pieces, the documentation shown and
// hidden), each both as the window renders afresh (grab) and as the
// backing store holds it after the partial repaints that led there. Two
// builds give identical files exactly when they show the same pixels.
//
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM says otherwise.
// Usage: bench-frames OUTDIR           every frame as PNG
//        bench-frames --first FILE     only the first frame, as raw RGB32
//                                      (as PNG where FILE ends in .png: the
//                                      README's docs/screenshot.png)
#include "Puzzle.h"
#include "QtKit.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstring>

using namespace patamoko;
using qtkit::Widget;

namespace {

void Settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Keypad(int digit) {
    QTest::keyPress(Widget(Form1)->windowHandle(), Qt::Key(Qt::Key_0 + digit), Qt::KeypadModifier);
    QTest::keyRelease(Widget(Form1)->windowHandle(), Qt::Key(Qt::Key_0 + digit),
                      Qt::KeypadModifier);
    Settle();
}

QImage Grab() {
    return Widget(Form1)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// What partial repaints have left on the screen (the offscreen platform
// reads it from the window's backing store).
QImage Held() {
    return Widget(Form1)
        ->screen()
        ->grabWindow(Widget(Form1)->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "bench-frames: %s\n", what);
    std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 3 && !std::strcmp(argv[1], "--first")))
        Fail("usage: bench-frames OUTDIR | bench-frames --first FILE");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argv[0]);
    SetUpApplication();
    Application->CreateForm(Form1);
    Widget(Form1)->show();
    Widget(Form1)->activateWindow();
    if (!QTest::qWaitForWindowActive(Widget(Form1)))
        Fail("the window did not become active");
    Settle();

    if (argc == 3) {
        const QImage first = Grab();
        const QString path = QString::fromLocal8Bit(argv[2]);
        if (path.endsWith(QStringLiteral(".png"))) {
            if (!first.save(path, "png"))
                Fail("cannot write the first frame");
            return 0;
        }
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            Fail("cannot write the first frame");
        for (int y = 0; y < first.height(); ++y)
            f.write(reinterpret_cast<const char*>(first.constScanLine(y)), first.width() * 4);
        return 0;
    }

    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral(".")))
        Fail("cannot make the output folder");
    int n = 0;
    const auto save = [&](const char* what) {
        const QString base = QStringLiteral("%1-%2").arg(n++, 2, 10, QLatin1Char('0')).arg(what);
        if (!Grab().save(out.filePath(base + QStringLiteral("-grab.png"))) ||
            !Held().save(out.filePath(base + QStringLiteral("-held.png"))))
            Fail("cannot write a frame");
    };

    save("start");
    // Frame moves around the board, turns both ways on stage 1.
    for (const int digit : {3, 3, 2, 1, 6, 6, 4, 2, 6, 5, 1, 4}) {
        Keypad(digit);
        save(qPrintable(QStringLiteral("key%1").arg(digit)));
    }
    // Stages with special pieces on board and goal, a turn on each.
    for (const int stage : {11, 20, 21, 28, 29}) {
        LoadStage(stage);
        Settle();
        save(qPrintable(QStringLiteral("stage%1").arg(stage + 1)));
        Keypad(6);
        save(qPrintable(QStringLiteral("stage%1-turn").arg(stage + 1)));
        Keypad(3);
        Keypad(4);
        save(qPrintable(QStringLiteral("stage%1-turn2").arg(stage + 1)));
    }
    // The documentation over the board, and gone again.
    QTest::mouseClick(Widget(Form1)->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      Widget(Form1->Button1)->geometry().center());
    Settle();
    save("memo");
    QTest::mouseClick(Widget(Form1)->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      Widget(Form1->Button1)->geometry().center());
    Settle();
    save("memo-hidden");
    Application->DestroyForms();
    Form1 = nullptr;
    return 0;
}
