// Shared fixture of the window tests: a fresh window and core state per
// test, real input through the window system layer, and a watcher that
// answers modal boxes as a player would.
#pragma once

#include "Puzzle.h"
#include "QtKit.h"
#include "Startup.h"
#include "Unit1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace uitest {

using qtkit::Widget;

inline const QString Title = QStringLiteral("ぱたもこ　サンプルバージョン");

// The offscreen platform warns at every message box that it cannot pass
// size hints on, and at every popup menu that it can neither raise it nor
// grab the keyboard for it; that says nothing about the game.
inline QtMessageHandler previousHandler = nullptr;
inline void FilterMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg) {
    for (const char* unsupported : {"propagateSizeHints", "raise()", "grabbing the keyboard"})
        if (msg.contains(QLatin1String("does not support ") + QLatin1String(unsupported)))
            return;
    previousHandler(type, context, msg);
}

// Builds the window as the program does, shows it and waits until it is active.
inline void OpenWindow() {
    // Installed once the test runner's own handler is in place, in front of it.
    static const bool filtering = (previousHandler = qInstallMessageHandler(FilterMessages), true);
    Q_UNUSED(filtering);
    patamoko::ResetPuzzle();
    Application->CreateForm(Form1);
    Widget(Form1)->show();
    Widget(Form1)->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(Widget(Form1)));
}

inline void CloseWindow() {
    Application->DestroyForms();
    Form1 = nullptr;
    patamoko::ResetPuzzle();
}

inline QWindow* Win() {
    return Widget(Form1)->windowHandle();
}

inline QPoint CentreOf(const QWidget* w) {
    return w->mapTo(Widget(Form1), w->rect().center());
}
inline QPoint CentreOf(const TControl* c) {
    return CentreOf(Widget(c));
}

// A mouse click delivered like a real one: hit-tested, focus, modality.
inline void Click(const QWidget* w) {
    QTest::mouseClick(Win(), Qt::LeftButton, Qt::NoModifier, CentreOf(w));
}
inline void Click(const TControl* c) {
    Click(Widget(c));
}

// Keys go to the focused control, as from a keyboard.
inline void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Win(), key, mods);
}

inline void Keypad(char digit) {
    Key(static_cast<Qt::Key>(Qt::Key_0 + (digit - '0')), Qt::KeypadModifier);
}

// Test classes derive from this for a fresh window in every test.
class WindowFixture : public QObject {
    Q_OBJECT

private slots:
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }
};

// One modal box as the player saw it.
struct Box {
    QString title, text;
    QMessageBox::Icon icon;
    int buttons;
    int32_t stageNo, moveCount; // the game's state while it was open
    bool overTheWindow;         // owned by the game window, to return to it
};

// Watches for modal boxes while an action runs; each box is recorded, then
// `whileOpen` runs, then the box is closed with Enter.
class BoxWatcher {
public:
    std::vector<Box> boxes;
    std::function<void(QMessageBox*)> whileOpen;

    BoxWatcher() {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start();
    }

    std::vector<QString> Texts() const {
        std::vector<QString> t;
        for (const Box& b : boxes)
            t.push_back(b.text);
        return t;
    }

private:
    void Poll() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box == answering_ || !box->isVisible())
            return;
        answering_ = box;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                         static_cast<int>(box->buttons().size()), patamoko::PuzzleState.StageNo,
                         patamoko::PuzzleState.MoveCount,
                         Form1 && box->parentWidget() == Widget(Form1)});
        if (whileOpen)
            whileOpen(box);
        QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        answering_ = nullptr;
    }

    QTimer timer_;
    QMessageBox* answering_ = nullptr;
};

} // namespace uitest

// The program's own application object in place of QTest's.
#define PATAMOKO_UI_TEST_MAIN(TestClass)                                                           \
    int main(int argc, char** argv) {                                                              \
        TApplication application(argv[0]);                                                         \
        SetUpApplication();                                                                        \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
