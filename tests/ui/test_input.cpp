// Playing the window: buttons, the keypad, focus, notices, the memo and the
// exception box, all through real widgets and window-system events.
#include "UiTest.h"

#include "Solver.h"

#include <QKeyEvent>
#include <qpa/qwindowsysteminterface.h>

using namespace patamoko;
using uitest::Click;
using uitest::Key;
using uitest::Keypad;
using uitest::Widget;

namespace {

QWidget* Focus() {
    return QApplication::focusWidget();
}

// Frame to the middle, by buttons.
void FrameToCentre() {
    Click(Form1->BitBtn1);
    Click(Form1->BitBtn2);
    QCOMPARE(WakuPos, 5);
}

// The window's own view, but its first frame move fails as a broken
// display would.
bool placeWakuFailed = false;
const GameView FailingOnceView = [] {
    GameView v = FormView;
    v.PlaceWaku = [](int32_t pos) {
        if (!placeWakuFailed) {
            placeWakuFailed = true;
            throw std::runtime_error("描画に失敗しました");
        }
        FormView.PlaceWaku(pos);
    };
    return v;
}();

} // namespace

class InputTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    void buttons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("wakuPos");
        QTest::addColumn<int>("moves");
        QTest::newRow("BotLeft: left") << "BotLeft" << 4 << 0;
        QTest::newRow("BitBtn1: right") << "BitBtn1" << 6 << 0;
        QTest::newRow("BitBtn2: down") << "BitBtn2" << 2 << 0;
        QTest::newRow("BitBtn3: up") << "BitBtn3" << 8 << 0;
        QTest::newRow("BitBtn4: turn CCW") << "BitBtn4" << 5 << 1;
        QTest::newRow("BitBtn5: turn CW") << "BitBtn5" << 5 << 1;
    }
    void buttons() {
        QFETCH(QString, button);
        FrameToCentre();
        Click(Widget(Form1)->findChild<QWidget*>(button));
        QTEST(int(WakuPos), "wakuPos");
        QTEST(int(PuzzleState.MoveCount), "moves");
        QCOMPARE(Focus()->objectName(), button); // the press gave it the focus
    }

    void turnDirections() {
        FrameToCentre(); // stage 1's piece at 20 lies outside block 5
        Click(Form1->BitBtn2);
        Click(Form1->BotLeft); // block 1: cells 10..22
        Click(Form1->BitBtn5);
        QCOMPARE(PuzzleState.Board[10], CellPiece); // clockwise: 20 goes up to 10
        Click(Form1->BitBtn4);
        QCOMPARE(PuzzleState.Board[20], CellPiece);
    }

    // The keypad digits 1 to 6 act on key release while a picture button has
    // the focus; no other key plays.
    void keypad_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("wakuPos");
        QTest::addColumn<int>("moves");
        const int kp = Qt::KeypadModifier;
        QTest::newRow("KP1 left") << int(Qt::Key_1) << kp << 4 << 0;
        QTest::newRow("KP2 down") << int(Qt::Key_2) << kp << 2 << 0;
        QTest::newRow("KP3 right") << int(Qt::Key_3) << kp << 6 << 0;
        QTest::newRow("KP4 turn CCW") << int(Qt::Key_4) << kp << 5 << 1;
        QTest::newRow("KP5 up") << int(Qt::Key_5) << kp << 8 << 0;
        QTest::newRow("KP6 turn CW") << int(Qt::Key_6) << kp << 5 << 1;
        QTest::newRow("KP6 with Ctrl") << int(Qt::Key_6) << int(kp | Qt::ControlModifier) << 5 << 1;
        QTest::newRow("KP3 with Alt") << int(Qt::Key_3) << int(kp | Qt::AltModifier) << 6 << 0;
        for (int d : {0, 7, 8, 9})
            QTest::newRow(qPrintable(QString("KP%1").arg(d))) << int(Qt::Key_0 + d) << kp << 5 << 0;
        for (int d = 1; d <= 6; ++d)
            QTest::newRow(qPrintable(QString("main-row %1").arg(d)))
                << int(Qt::Key_0 + d) << 0 << 5 << 0;
        // NumLock off: the keypad sends navigation keys.
        QTest::newRow("KP End") << int(Qt::Key_End) << kp << 5 << 0;
        QTest::newRow("KP Clear") << int(Qt::Key_Clear) << kp << 5 << 0;
        QTest::newRow("KP PageDown") << int(Qt::Key_PageDown) << kp << 5 << 0;
        QTest::newRow("KP Right") << int(Qt::Key_Right) << kp << 5 << 0;
        QTest::newRow("letter a") << int(Qt::Key_A) << 0 << 5 << 0;
    }
    void keypad() {
        QFETCH(int, key);
        QFETCH(int, mods);
        FrameToCentre();
        Widget(Form1->BitBtn4)->setFocus(); // any picture button; turns here would be its own click
        Key(Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTEST(int(WakuPos), "wakuPos");
        QTEST(int(PuzzleState.MoveCount), "moves");
    }

    // The keys as the platform plugins hand them on: Qt 6.4's Wayland plugin
    // sets no KeypadModifier, only its XKB keysym tells the keypad from the
    // main row; xcb sets both. NumLock off sends KP_End, KP_Down...
    void keypadAsPlatformsDeliverIt_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("keycode"); // X and XKB keycode (evdev + 8)
        QTest::addColumn<int>("keysym");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("wakuPos");
        QTest::addColumn<int>("moves");
        // The platform's own code: the XKB keysym on X11 and Wayland, the
        // virtual-key code on Windows.
        struct Key {
            const char* name;
            int key, keycode, keysym, vk;
            const char* text;
            int wakuPos, moves;
        };
        const Key keys[] = {
            {"KP_1", Qt::Key_1, 87, 0xffb1, 0x61, "1", 4, 0},
            {"KP_2", Qt::Key_2, 88, 0xffb2, 0x62, "2", 2, 0},
            {"KP_3", Qt::Key_3, 89, 0xffb3, 0x63, "3", 6, 0},
            {"KP_4", Qt::Key_4, 83, 0xffb4, 0x64, "4", 5, 1},
            {"KP_5", Qt::Key_5, 84, 0xffb5, 0x65, "5", 8, 0},
            {"KP_6", Qt::Key_6, 85, 0xffb6, 0x66, "6", 5, 1},
            {"KP_0", Qt::Key_0, 90, 0xffb0, 0x60, "0", 5, 0},
            {"KP_8", Qt::Key_8, 80, 0xffb8, 0x68, "8", 5, 0},
            {"main-row 2", Qt::Key_2, 11, 0x32, 0x32, "2", 5, 0},
            {"main-row 6", Qt::Key_6, 15, 0x36, 0x36, "6", 5, 0},
            {"KP_End", Qt::Key_End, 87, 0xff9c, 0x23, "", 5, 0},
            {"KP_Down", Qt::Key_Down, 88, 0xff99, 0x28, "", 5, 0},
            {"KP_Begin", Qt::Key_Clear, 84, 0xff9d, 0x0C, "", 5, 0},
            {"KP_Right", Qt::Key_Right, 85, 0xff98, 0x27, "", 5, 0},
        };
        const struct {
            const char* name;
            int mods; // what the plugin adds for a keypad key
            bool vk;  // whether its own code is the virtual-key code
        } platforms[] = {
#ifdef Q_OS_WIN
            {"windows", Qt::KeypadModifier, true},
#else
            {"wayland", 0, false},
            {"xcb", Qt::KeypadModifier, false},
#endif
        };
        for (const auto& p : platforms)
            for (const Key& k : keys) {
                const bool keypad = k.keysym >= 0xff80;
                QTest::addRow("%s %s", p.name, k.name)
                    << k.key << (keypad ? p.mods : 0) << k.keycode << (p.vk ? k.vk : k.keysym)
                    << QString::fromLatin1(k.text) << k.wakuPos << k.moves;
            }
#ifndef Q_OS_WIN
        QTest::newRow("wayland KP_6 with Ctrl")
            << int(Qt::Key_6) << int(Qt::ControlModifier) << 85 << 0xffb6 << "6" << 5 << 1;
#endif
    }
    void keypadAsPlatformsDeliverIt() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, keycode);
        QFETCH(int, keysym);
        QFETCH(QString, text);
        FrameToCentre();
        Widget(Form1->BitBtn4)->setFocus();
        const quint32 numLock = 0x10; // Mod2, as the plugins report the state
        for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QWindowSystemInterface::handleExtendedKeyEvent(
                uitest::Win(), type, key, Qt::KeyboardModifiers(mods), quint32(keycode),
                quint32(keysym), numLock, text);
            QWindowSystemInterface::flushWindowSystemEvents();
        }
        QTEST(int(WakuPos), "wakuPos");
        QTEST(int(PuzzleState.MoveCount), "moves");
    }

    void keypadWorksOnEveryPictureButtonOnly() {
        for (qtkit::BitBtn* b :
             {Widget(Form1->BotLeft), Widget(Form1->BitBtn1), Widget(Form1->BitBtn2),
              Widget(Form1->BitBtn3), Widget(Form1->BitBtn5), Widget(Form1->BitBtn4)}) {
            b->setFocus();
            const int before = PuzzleState.MoveCount;
            Keypad('6');
            QCOMPARE(PuzzleState.MoveCount, before + 1);
        }
        for (QWidget* w : {static_cast<QWidget*>(Widget(Form1->Button1)),
                           static_cast<QWidget*>(Widget(Form1->Edit1))}) {
            w->setFocus();
            Keypad('6');
            Keypad('2');
        }
        QCOMPARE(PuzzleState.MoveCount, 6);
        QCOMPARE(WakuPos, 7);
    }

    // Acts on release, whatever had the focus at the press.
    void keyActsOnRelease() {
        Widget(Form1->Button1)->setFocus();
        QTest::keyPress(uitest::Win(), Qt::Key_2, Qt::KeypadModifier);
        Widget(Form1->BotLeft)->setFocus();
        QCOMPARE(WakuPos, 7);
        QTest::keyRelease(uitest::Win(), Qt::Key_2, Qt::KeypadModifier);
        QCOMPARE(WakuPos, 4);
    }

    void heldKeyActsOnce() {
        auto send = [](QEvent::Type type, bool repeat) {
            QKeyEvent e(type, Qt::Key_2, Qt::KeypadModifier, "2", repeat);
            QApplication::sendEvent(Focus(), &e);
        };
        send(QEvent::KeyPress, false);
        for (int i = 0; i < 5; ++i) {
            send(QEvent::KeyRelease, true);
            send(QEvent::KeyPress, true);
        }
        QCOMPARE(WakuPos, 7);
        send(QEvent::KeyRelease, false);
        QCOMPARE(WakuPos, 4);
    }

    void spaceAndEnterPressTheFocusedButton() {
        FrameToCentre();
        Widget(Form1->BotLeft)->setFocus();
        Key(Qt::Key_Space);
        QCOMPARE(WakuPos, 4);
        Widget(Form1->BitBtn1)->setFocus();
        QTest::keyPress(uitest::Win(), Qt::Key_Return);
        QCOMPARE(WakuPos, 5); // on the press already
        QTest::keyRelease(uitest::Win(), Qt::Key_Return);
        QCOMPARE(WakuPos, 5);
        Widget(Form1->Button1)->setFocus();
        Key(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(DocShown);
    }

    void doubleClickActsTwice() {
        FrameToCentre();
        const QPoint at = uitest::CentreOf(Form1->BitBtn3);
        QTest::mouseClick(uitest::Win(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(uitest::Win(), Qt::LeftButton, {}, at);
        QCOMPARE(WakuPos, 8);
        Click(Form1->BitBtn2);
        QTest::mouseDClick(uitest::Win(), Qt::LeftButton, {}, uitest::CentreOf(Form1->BitBtn5));
        QCOMPARE(PuzzleState.MoveCount, 2);
    }

    void firstFocusAndTabOrder() {
        QCOMPARE(Focus(), Widget(Form1->BotLeft));
        const QStringList forward = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5",
                                     "BitBtn4", "Button1", "BotLeft"};
        for (const QString& name : forward) {
            Key(Qt::Key_Tab);
            QCOMPARE(Focus()->objectName(), name);
        }
        Key(Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(Focus()->objectName(), "Button1");
        Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(Focus()->objectName(), "BitBtn4");
    }

    void arrowsMoveTheFocusThroughEveryControl() {
        Widget(Form1->BitBtn4)->setFocus();
        Key(Qt::Key_Right);
        QCOMPARE(Focus(), Widget(Form1->Edit1)); // no tab stop, still reached
        Key(Qt::Key_Left);                       // inside the edit: the caret moves
        const int caret = Widget(Form1->Edit1)->cursorPosition();
        Key(Qt::Key_Left);
        QCOMPARE(Focus(), Widget(Form1->Edit1));
        QCOMPARE(Widget(Form1->Edit1)->cursorPosition(), caret - 1);
        Widget(Form1->Button1)->setFocus();
        Key(Qt::Key_Down);
        QCOMPARE(Focus(), Widget(Form1->BotLeft)); // round to the first
        Key(Qt::Key_Up);
        QCOMPARE(Focus(), Widget(Form1->Button1));
        Key(Qt::Key_Left); // the hidden memo is passed over
        QCOMPARE(Focus(), Widget(Form1->Edit1));
        // Shown, the memo is reached too.
        Click(Form1->Button1);
        Key(Qt::Key_Left);
        QCOMPARE(Focus(), Widget(Form1->Memo1));
        Key(Qt::Key_Down); // moves the caret, not the focus
        QCOMPARE(Focus(), Widget(Form1->Memo1));
        // NumLock-off keypad arrows move the focus, never the frame.
        Widget(Form1->BitBtn2)->setFocus();
        Key(Qt::Key_Right, Qt::KeypadModifier);
        QCOMPARE(Focus(), Widget(Form1->BitBtn3));
        Key(Qt::Key_Up, Qt::KeypadModifier);
        QCOMPARE(Focus(), Widget(Form1->BitBtn2));
        QCOMPARE(WakuPos, 7);
    }

    void afterButton1TheKeypadWaitsForAPictureButton() {
        Click(Form1->Button1);
        Keypad('2');
        QCOMPARE(WakuPos, 7);
        Key(Qt::Key_Tab); // from Button1 the next tab stop is BotLeft
        QCOMPARE(Focus(), Widget(Form1->BotLeft));
        Keypad('2');
        QCOMPARE(WakuPos, 4);
    }

    void editIsReadOnlyButSelectable() {
        Click(Form1->Edit1);
        QCOMPARE(Focus(), Widget(Form1->Edit1));
        for (Qt::Key k : {Qt::Key_X, Qt::Key_Y, Qt::Key_Backspace, Qt::Key_Delete})
            Key(k);
        QCOMPARE(Widget(Form1->Edit1)->text(), QString("https://www.patamoko.example/"));
        Key(Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Widget(Form1->Edit1)->selectedText(), Widget(Form1->Edit1)->text());
    }

    void documentationToggle() {
        for (int i = 0; i < 3; ++i) {
            Click(Form1->Button1);
            QCOMPARE(DocShown, i % 2 == 0);
            QCOMPARE(Widget(Form1->Memo1)->isVisible(), DocShown);
            QCOMPARE(Widget(Form1->Memo1)->geometry(), QRect(2, 2, 577, 350));
        }
        // Shown, it covers the buttons: a click there does not reach them...
        Click(Form1->BitBtn2);
        QCOMPARE(WakuPos, 7);
        // ...but a picture button reached with Tab still takes the keypad.
        Widget(Form1->Button1)->setFocus();
        Key(Qt::Key_Tab);
        QCOMPARE(Focus(), Widget(Form1->BotLeft));
        Keypad('2');
        QCOMPARE(WakuPos, 4);
    }

    // The clear notice blocks all input until dismissed; then the next stage
    // is loaded and the focus is back on the button that made the turn.
    void clearNoticeBlocksThenAdvances() {
        Click(Form1->BitBtn2);
        Click(Form1->BitBtn2);
        QCOMPARE(WakuPos, 1);
        Widget(Form1->BitBtn4)->setFocus();
        uitest::BoxWatcher watcher;
        watcher.whileOpen = [](QMessageBox*) {
            Click(Form1->BitBtn3);
            QTest::keyClick(uitest::Win(), Qt::Key_5, Qt::KeypadModifier);
            QCOMPARE(WakuPos, 1);
            QCOMPARE(Widget(Form1->Stage)->Caption(), "1");
        };
        Keypad('4'); // counter-clockwise at block 1: the piece from 20 to 22
        QCOMPARE(watcher.boxes.size(), size_t(1));
        const uitest::Box& box = watcher.boxes[0];
        QCOMPARE(box.text, "クリアー");
        QCOMPARE(box.title, "メッセージ");
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.stageNo, 0);
        QCOMPARE(box.moveCount, 1);
        QCOMPARE(PuzzleState.StageNo, 1);
        QCOMPARE(Widget(Form1->Stage)->Caption(), "2");
        QCOMPARE(Widget(Form1->Te)->Caption(), "0/1");
        QCOMPARE(WakuPos, 1);
        QTRY_COMPARE(Focus(), Widget(Form1->BitBtn4));
        Keypad('5');
        QCOMPARE(WakuPos, 4);
    }

    // A compositor gives the keyboard to the game window when it is clicked
    // while a notice is open (GNOME and KWin on Wayland do; the window is
    // blocked, and Qt drops the keys it gets): the keys that close the
    // notice close it all the same.
    void noticeKeepsTheKeyboard_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<bool>("gameWindowActive");
        const struct {
            const char* name;
            int key, mods;
        } keys[] = {{"Return", Qt::Key_Return, 0},
                    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
                    {"Space", Qt::Key_Space, 0},
                    {"Escape", Qt::Key_Escape, 0}};
        for (const auto& k : keys) {
            QTest::addRow("%s, notice active", k.name) << k.key << k.mods << false;
            QTest::addRow("%s, game window active", k.name) << k.key << k.mods << true;
        }
    }
    void noticeKeepsTheKeyboard() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(bool, gameWindowActive);
        Click(Form1->BitBtn2);
        Click(Form1->BitBtn2);
        Widget(Form1->BitBtn4)->setFocus();
        bool notice = false, closedByTheKey = false;
        QTimer poll;
        poll.setInterval(1);
        connect(&poll, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (notice || !box || !box->isVisible())
                return;
            notice = true;
            QWindow* target = box->windowHandle();
            if (gameWindowActive) {
                // What the Wayland plugin reports when the compositor moves
                // the keyboard to the game window, and where its keys go then.
                target = uitest::Win();
                QWindowSystemInterface::handleWindowActivated(target, Qt::MouseFocusReason);
                QWindowSystemInterface::flushWindowSystemEvents();
            }
            const QString text = key == Qt::Key_Space    ? QStringLiteral(" ")
                                 : key == Qt::Key_Escape ? QStringLiteral("\x1b")
                                                         : QStringLiteral("\r");
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QWindowSystemInterface::handleExtendedKeyEvent(
                    target, type, key, Qt::KeyboardModifiers(mods), 0, 0, 0, text);
                QWindowSystemInterface::flushWindowSystemEvents();
            }
            closedByTheKey = !box->isVisible();
            if (!closedByTheKey)
                box->done(QMessageBox::Ok); // for the game to go on
        });
        poll.start();
        Keypad('4'); // the turn that clears stage 1
        QVERIFY(notice);
        QVERIFY2(closedByTheKey, "the notice stayed open");
        QCOMPARE(PuzzleState.StageNo, 1);
        QCOMPARE(PuzzleState.MoveCount, 0); // the key itself played nothing
        QTRY_COMPARE(Focus(), Widget(Form1->BitBtn4));
    }

    // The whole game on the keypad alone, with the solver's keys.
    void wholeGameOnTheKeypad() {
        uitest::BoxWatcher watcher;
        for (const solver::StageSolution& s : solver::SolveAllStages()) {
            QCOMPARE(PuzzleState.StageNo, s.stage - 1);
            const size_t before = watcher.boxes.size();
            for (const char digit : solver::KeypadDigits(s.solution.ops)) {
                QCOMPARE(PuzzleState.StageNo, s.stage - 1);
                Keypad(digit);
            }
            const size_t expected = s.stage < StageCount ? 1 : 2;
            QCOMPARE(watcher.boxes.size() - before, expected);
            QVERIFY(watcher.boxes.back().moveCount <= s.par);
        }
        // One clear notice for each stage but the last, then the two closing ones.
        const int last = StageCount - 1;
        QCOMPARE(watcher.boxes.size(), size_t(StageCount + 1));
        QCOMPARE(watcher.boxes[last - 1].text, "クリアー");
        QCOMPARE(watcher.boxes[last].text, "全ステージクリアー");
        QCOMPARE(watcher.boxes[last + 1].text,
                 "サンプルはいかがでしたか？\n実際の『ぱたもこ』は数倍難解です。\n"
                 "ご構入の検討をお願いします。");
        QCOMPARE(watcher.boxes[last + 1].title, "メッセージ");
        for (const uitest::Box& b : watcher.boxes) // also the second of two in a row
            QVERIFY(b.overTheWindow);
        // The game stays on the solved board and goes on working.
        QCOMPARE(PuzzleState.StageNo, last);
        QCOMPARE(Widget(Form1->Stage)->Caption(), QString::number(StageCount));
        QCOMPARE(PuzzleState.Board, PuzzleState.Goal);
        Keypad('6');
        Keypad('4');
        QCOMPARE(watcher.boxes.size(), size_t(StageCount + 3)); // both closing notices again
        QCOMPARE(PuzzleState.StageNo, last);
    }

    // An exception escaping a handler is shown, and the game goes on.
    void exceptionInAHandlerIsShown() {
        placeWakuFailed = false;
        SetGameView(&FailingOnceView);
        uitest::BoxWatcher watcher;
        Click(Form1->BitBtn2);
        QCOMPARE(watcher.boxes.size(), size_t(1));
        QCOMPARE(watcher.boxes[0].title, uitest::Title);
        QCOMPARE(watcher.boxes[0].text, "描画に失敗しました.");
        QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
        QCOMPARE(WakuPos, 4); // as the handler left it, the frame not yet moved
        QCOMPARE(Widget(Form1->Waku)->pos(), QPoint(4, 2));
        Click(Form1->BitBtn2); // the game goes on
        QCOMPARE(WakuPos, 1);
        QCOMPARE(Widget(Form1->Waku)->pos(), QPoint(4, 140));
        QVERIFY(Widget(Form1)->isVisible());
        SetGameView(nullptr);
    }
};

PATAMOKO_UI_TEST_MAIN(InputTest)
#include "test_input.moc"
