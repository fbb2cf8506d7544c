// Exceptions from every way into the game's code: an event handler, Qt's own
// event delivery, the creation handler and the running message loop. Each is
// shown in the exception box, and the game goes on.
#include "UiTest.h"

#include <QMouseEvent>

using namespace patamoko;
using uitest::Widget;

namespace {

// A picture control whose own event handling fails, outside any
// handler's guard.
class FailingPicture final : public qtkit::Image {
public:
    using qtkit::Image::Image;

protected:
    void mousePressEvent(QMouseEvent*) override { throw std::runtime_error("押下に失敗しました"); }
};

// Any other object failing on an event delivered by the message loop.
class FailingObject final : public QObject {
protected:
    void customEvent(QEvent*) override { throw std::runtime_error("通知に失敗しました"); }
};

// A form whose creation handler fails.
class FailingForm final : public TForm {
public:
    FailingForm() {
        OnCreate = [](TObject*) { throw std::runtime_error("作成に失敗しました"); };
    }
};

void ExpectOneErrorBox(const uitest::BoxWatcher& watcher, const QString& text) {
    QCOMPARE(watcher.boxes.size(), size_t(1));
    QCOMPARE(watcher.boxes[0].title, uitest::Title);
    QCOMPARE(watcher.boxes[0].text, text);
    QCOMPARE(watcher.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(watcher.boxes[0].buttons, 1);
}

} // namespace

class FailureTest : public QObject {
    Q_OBJECT

private slots:

    void cleanup() { uitest::CloseWindow(); }

    // The form is still made, and can be shown, after the box.
    void creationHandler() {
        uitest::BoxWatcher watcher;
        FailingForm* form = nullptr;
        Application->CreateForm(form);
        ExpectOneErrorBox(watcher, "作成に失敗しました.");
        QVERIFY(form);
        Widget(form)->show();
        QVERIFY(QTest::qWaitForWindowExposed(Widget(form)));
        Application->DestroyForms();
    }

    // A control of the window failing in its own event handling: the box,
    // and the buttons work afterwards.
    void controlEvent() {
        uitest::OpenWindow();
        auto* failing = new FailingPicture(Widget(Form1));
        failing->setGeometry(200, 360, 20, 20);
        failing->show();
        failing->raise();
        uitest::BoxWatcher watcher;
        QTest::mouseClick(uitest::Win(), Qt::LeftButton, Qt::NoModifier, QPoint(210, 370));
        ExpectOneErrorBox(watcher, "押下に失敗しました.");
        uitest::Click(Form1->BitBtn2);
        QCOMPARE(WakuPos, 4);
        QCOMPARE(Widget(Form1->Waku)->pos(), QPoint(4, 71));
    }

    // An event the message loop delivers, failing outside every control.
    void deliveredEvent() {
        uitest::OpenWindow();
        uitest::BoxWatcher watcher;
        FailingObject failing;
        QCoreApplication::postEvent(&failing, new QEvent(QEvent::User));
        QTRY_COMPARE(watcher.boxes.size(), size_t(1));
        ExpectOneErrorBox(watcher, "通知に失敗しました.");
        uitest::Keypad('2');
        QCOMPARE(WakuPos, 4);
    }

    // Inside the running message loop: a failure, then the events queued
    // after it are still handled, and the game still plays.
    void messageLoopGoesOn() {
        uitest::OpenWindow();
        uitest::BoxWatcher watcher;
        bool later = false;
        QTimer::singleShot(0, Widget(Form1),
                           [] { throw std::runtime_error("処理に失敗しました"); });
        QTimer::singleShot(0, Widget(Form1), [&later] { later = true; });
        QTRY_VERIFY(later);
        ExpectOneErrorBox(watcher, "処理に失敗しました.");
        uitest::Keypad('2');
        QCOMPARE(WakuPos, 4);
        QVERIFY(Widget(Form1)->isVisible());
    }

    // The silent exception shows nothing, wherever it escapes.
    void silentAbort() {
        uitest::OpenWindow();
        uitest::BoxWatcher watcher;
        bool later = false;
        QTimer::singleShot(0, Widget(Form1), [] { throw EAbort(); });
        QTimer::singleShot(0, Widget(Form1), [&later] { later = true; });
        QTRY_VERIFY(later);
        RunGuarded([] { throw EAbort(); });
        QCOMPARE(watcher.boxes.size(), size_t(0));
    }
};

PATAMOKO_UI_TEST_MAIN(FailureTest)
#include "test_failures.moc"
