// What assistive technology is told: the window's tree of roles and names,
// the state in words on the focused button after every action, the board,
// the goal and the counters as text, and the read-only edit.
#include "UiTest.h"

#include "Layout.h"

#include <QAccessible>

#include <climits>

using namespace patamoko;
using uitest::Keypad;
using uitest::Widget;

namespace {

QAccessibleInterface* Iface(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

QString Spoken(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* iface = Iface(o);
    return iface ? iface->text(t) : QStringLiteral("<none>");
}

QWidget* Focus() {
    return QApplication::focusWidget();
}

const QString EmptyRows =
    "1段目 ・・・・・、2段目 ・・・・・、3段目 ・・・・・、4段目 ・・・・・、";

} // namespace

class AccessTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    // The frame's children in order: the controls and the named pictures;
    // the background, the banner, the 50 cells and the four piece pictures
    // are left out.
    void tree() {
        QAccessibleInterface* form = Iface(Widget(Form1));
        QCOMPARE(form->role(), QAccessible::Window);
        QCOMPARE(form->text(QAccessible::Name), uitest::Title);

        struct Row {
            QWidget* w;
            QAccessible::Role role;
            QString name;
        };
        const Row rows[] = {
            {Widget(Form1->Image1), QAccessible::Graphic, "盤面"},
            {Widget(Form1->Image5), QAccessible::Graphic, "目標の図形"},
            {Widget(Form1->Stage), QAccessible::StaticText, "1"},
            {Widget(Form1->Label2), QAccessible::StaticText, "面"},
            {Widget(Form1->Te), QAccessible::StaticText, "0/1"},
            {Widget(Form1->Label4), QAccessible::StaticText, "手"},
            {Widget(Form1->Waku), QAccessible::Graphic, "枠"},
            {Widget(Form1->BotLeft), QAccessible::Button, "枠を左へ（テンキー1）"},
            {Widget(Form1->BitBtn1), QAccessible::Button, "枠を右へ（テンキー3）"},
            {Widget(Form1->BitBtn2), QAccessible::Button, "枠を下へ（テンキー2）"},
            {Widget(Form1->BitBtn3), QAccessible::Button, "枠を上へ（テンキー5）"},
            {Widget(Form1->BitBtn5), QAccessible::Button, "右回し（テンキー6）"},
            {Widget(Form1->BitBtn4), QAccessible::Button, "左回し（テンキー4）"},
            {Widget(Form1->Edit1), QAccessible::EditableText, "サポートのホームページ"},
            {Widget(Form1->Memo1), QAccessible::EditableText, "ドキュメント"},
            {Widget(Form1->Button1), QAccessible::Button, "ドキュメントの表示切り替え"},
        };
        QCOMPARE(form->childCount(), int(std::size(rows)));
        for (int i = 0; i < form->childCount(); ++i) {
            const Row& row = rows[i];
            QAccessibleInterface* child = form->child(i);
            QCOMPARE(child->object(), row.w);
            QCOMPARE(child->role(), row.role);
            QCOMPARE(child->text(QAccessible::Name), row.name);
            QCOMPARE(form->indexOfChild(child), i);
            QCOMPARE(child->parent(), form);
        }
        // A picture left out is no child, however it is asked for.
        for (QWidget* w : {static_cast<QWidget*>(Widget(Form1->Image3)),
                           static_cast<QWidget*>(Widget(Form1->Ban20)),
                           static_cast<QWidget*>(Widget(Form1->Koma2))})
            QCOMPARE(form->indexOfChild(Iface(w)), -1);
        QVERIFY(Iface(Widget(Form1->Memo1))->state().invisible);
        QCOMPARE(Spoken(Widget(Form1->Button1), QAccessible::Description),
                 "説明文を盤面の上に表示します。もう一度押すと消えます。");
    }

    // The unit labels say what they show; their stored hints, which speak
    // of 50 stages and a par of 12, stay the mouse's only.
    void labelsDoNotSpeakTheirHints_data() {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Label2") << "Label2"
                                << "全５０面";
        QTest::newRow("Label4") << "Label4"
                                << "１２手詰";
    }
    void labelsDoNotSpeakTheirHints() {
        QFETCH(QString, label);
        auto* w = Widget(Form1)->findChild<QWidget*>(label);
        QTEST(w->toolTip(), "hint");
        QCOMPARE(Spoken(w, QAccessible::Description), QString());
        QVERIFY(Iface(w)->state().readOnly);
    }

    // The digit in each picture button's name does what the button does.
    void buttonNamesGiveTheirKeys_data() {
        QTest::addColumn<QString>("button");
        for (const char* b : {"BotLeft", "BitBtn1", "BitBtn2", "BitBtn3", "BitBtn5", "BitBtn4"})
            QTest::newRow(b) << b;
    }
    void buttonNamesGiveTheirKeys() {
        QFETCH(QString, button);
        auto* w = Widget(Form1)->findChild<QWidget*>(button);
        const QString name = Spoken(w, QAccessible::Name);
        const qsizetype at = name.indexOf(QStringLiteral("テンキー"));
        QVERIFY2(at > 0, qPrintable(name));
        const char digit = name.at(at + 4).toLatin1();

        // From the middle, where every operation changes something.
        const auto fromCentre = [] {
            uitest::Click(Form1->BitBtn1);
            uitest::Click(Form1->BitBtn2);
            QCOMPARE(WakuPos, 5);
        };
        fromCentre();
        uitest::Click(w);
        const TPuzzleState byClick = PuzzleState;
        const int32_t wakuByClick = WakuPos;

        uitest::CloseWindow();
        uitest::OpenWindow();
        fromCentre();
        Keypad(digit);
        QCOMPARE(WakuPos, wakuByClick);
        QCOMPARE(PuzzleState.Board, byClick.Board);
        QCOMPARE(PuzzleState.MoveCount, byClick.MoveCount);
    }

    // After every action the focused button says the new state, leading with
    // what changed; the other picture buttons say the same. (That a screen
    // reader is told of each change, also of the same words again, is
    // checked on the accessibility bus: offscreen, Qt sends no events.)
    void focusedButtonTellsTheState() {
        uitest::BoxWatcher watcher;
        QString sayingDuringNotice;
        watcher.whileOpen = [&](QMessageBox*) {
            sayingDuringNotice = Spoken(Widget(Form1->BotLeft), QAccessible::Description);
        };
        QCOMPARE(Focus(), Widget(Form1->BotLeft));

        struct Step {
            const char* what;
            char key;
            QString said;
        };
        const Step steps[] = {
            {"at the start", 0, "第1面。0手目、規定は1手。枠は左上。"},
            {"blocked at the left edge", '1', "端です。枠は左上のまま。0手目、規定は1手。"},
            {"blocked again", '1', "端です。枠は左上のまま。0手目、規定は1手。"},
            {"down", '2', "枠は左。0手目、規定は1手。"},
            {"down", '2', "枠は左下。0手目、規定は1手。"},
            {"turn", '6', "1手目、規定は1手。枠は左下。"},
            {"turn back", '4', "2手目、規定は1手。枠は左下。"},
            {"turn that clears stage 1", '4', "第2面。0手目、規定は1手。枠は左下。"},
        };
        for (const Step& step : steps) {
            if (step.key)
                Keypad(step.key);
            const QString now = Spoken(Focus(), QAccessible::Description);
            QVERIFY2(now == step.said, qPrintable(QStringLiteral("%1: %2").arg(step.what, now)));
            for (const PictureButton& b : PictureButtons)
                QCOMPARE(Spoken(Widget(Form1->*b.field), QAccessible::Description), step.said);
        }
        // The notice came after the clearing turn was told, before the new stage.
        QCOMPARE(watcher.boxes.size(), size_t(1));
        QCOMPARE(sayingDuringNotice, "3手目、規定は1手。枠は左下。");
        QCOMPARE(Focus(), Widget(Form1->BotLeft));
    }

    // The board, the goal, the frame and the counters as text follow play.
    void boardGoalFrameAndCounters() {
        QCOMPARE(Spoken(Widget(Form1->Image1), QAccessible::Description),
                 EmptyRows + "5段目 ●・・・・");
        QCOMPARE(Spoken(Widget(Form1->Image5), QAccessible::Description),
                 EmptyRows + "5段目 ・・●・・");
        QCOMPARE(Spoken(Widget(Form1->Waku), QAccessible::Description), "左上");
        QCOMPARE(Spoken(Widget(Form1->Te), QAccessible::Description), "0手目、規定は1手");
        QCOMPARE(Spoken(Widget(Form1->Stage), QAccessible::Description), "第1面");

        uitest::Click(Form1->BitBtn2);
        uitest::Click(Form1->BitBtn2);
        QCOMPARE(Spoken(Widget(Form1->Waku), QAccessible::Description), "左下");
        uitest::Click(Form1->BitBtn5); // the piece from cell 20 up to cell 10
        QCOMPARE(Spoken(Widget(Form1->Image1), QAccessible::Description),
                 "1段目 ・・・・・、2段目 ・・・・・、3段目 ●・・・・、4段目 ・・・・・、5段目 "
                 "・・・・・");
        QCOMPARE(Spoken(Widget(Form1->Te), QAccessible::Name), "1/1");
        QCOMPARE(Spoken(Widget(Form1->Te), QAccessible::Description), "1手目、規定は1手");
    }

    void specialPieceIsNamedApart() {
        LoadStage(11); // stage 12
        QVERIFY(Spoken(Widget(Form1->Image1), QAccessible::Description)
                    .startsWith("1段目 ・・●・・、2段目 ・◎"));
        QVERIFY(Spoken(Widget(Form1->Image5), QAccessible::Description).contains("2段目 ・●・◎・"));
        QCOMPARE(Spoken(Widget(Form1->Stage), QAccessible::Description), "第12面");
    }

    // The support address: read-only, its text readable and selectable
    // through the text interface, each character where the edit shows it.
    void readOnlyEdit() {
        QAccessibleInterface* edit = Iface(Widget(Form1->Edit1));
        QVERIFY(edit->state().readOnly);
        QVERIFY(!edit->state().editable);
        QAccessibleTextInterface* text = edit->textInterface();
        QVERIFY(text);
        const QString url = Widget(Form1->Edit1)->text();
        QCOMPARE(text->characterCount(), url.size());
        QCOMPARE(text->text(0, text->characterCount()), url);
        QCOMPARE(edit->text(QAccessible::Value), url);

        text->setSelection(0, 8, 11);
        QCOMPARE(Widget(Form1->Edit1)->selectedText(), "www");
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 8);
        QCOMPARE(end, 11);
        QCOMPARE(text->selectionCount(), 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        // From either end of a text wider than the edit: the characters in
        // view lie left to right inside it, and a point in one finds it.
        const QRect box(Widget(Form1->Edit1)->mapToGlobal(QPoint(0, 0)),
                        Widget(Form1->Edit1)->size());
        for (int caret : {0, int(url.size())}) {
            text->setCursorPosition(caret);
            int shown = 0, lastLeft = INT_MIN;
            for (int i = 0; i < url.size(); ++i) {
                const QRect r = text->characterRect(i);
                QVERIFY(r.left() > lastLeft);
                lastLeft = r.left();
                if (!box.contains(r))
                    continue;
                ++shown;
                QCOMPARE(text->offsetAtPoint(r.center()), i);
            }
            QVERIFY2(shown > 5, qPrintable(QString::number(shown)));
        }
        QVERIFY(text->characterRect(int(url.size())).isNull());
    }
};

PATAMOKO_UI_TEST_MAIN(AccessTest)
#include "test_access.moc"
