// What assistive technology is told: the window's tree of roles and names,
// names and descriptions of the buttons, the board, the goal, the frame and
// the counters as text, and the read-only edit.
#include "UiTest.h"

#include <QAccessible>

#include <climits>

using namespace patamoko;

namespace {

QAccessibleInterface* Iface(QObject* o) {
    return QAccessible::queryAccessibleInterface(o);
}

QString Spoken(QObject* o, QAccessible::Text t) {
    QAccessibleInterface* iface = Iface(o);
    return iface ? iface->text(t) : QStringLiteral("<none>");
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
        QAccessibleInterface* form = Iface(Form1);
        QCOMPARE(form->role(), QAccessible::Window);
        QCOMPARE(form->text(QAccessible::Name), uitest::Title);

        struct Row {
            QWidget* w;
            QAccessible::Role role;
            QString name;
        };
        const Row rows[] = {
            {Form1->Image1, QAccessible::Graphic, "盤面"},
            {Form1->Image5, QAccessible::Graphic, "目標の図形"},
            {Form1->Stage, QAccessible::StaticText, "1"},
            {Form1->Label2, QAccessible::StaticText, "面"},
            {Form1->Te, QAccessible::StaticText, "0/1"},
            {Form1->Label4, QAccessible::StaticText, "手"},
            {Form1->Waku, QAccessible::Graphic, "枠"},
            {Form1->BotLeft, QAccessible::Button, "枠を左へ"},
            {Form1->BitBtn1, QAccessible::Button, "枠を右へ"},
            {Form1->BitBtn2, QAccessible::Button, "枠を下へ"},
            {Form1->BitBtn3, QAccessible::Button, "枠を上へ"},
            {Form1->BitBtn5, QAccessible::Button, "右回し"},
            {Form1->BitBtn4, QAccessible::Button, "左回し"},
            {Form1->Edit1, QAccessible::EditableText, "サポートのホームページ"},
            {Form1->Memo1, QAccessible::EditableText, "ドキュメント"},
            {Form1->Button1, QAccessible::Button, "ドキュメントの表示切り替え"},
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
        for (QWidget* w :
             {static_cast<QWidget*>(Form1->Image3), static_cast<QWidget*>(Form1->Ban20),
              static_cast<QWidget*>(Form1->Koma2)})
            QCOMPARE(form->indexOfChild(Iface(w)), -1);
        QVERIFY(Iface(Form1->Memo1)->state().invisible);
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
        auto* w = Form1->findChild<QWidget*>(label);
        QTEST(w->toolTip(), "hint");
        QCOMPARE(Spoken(w, QAccessible::Description), QString());
        QVERIFY(Iface(w)->state().readOnly);
    }

    void buttonsSayWhatTheyDo_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key"); // the keypad digit the description names
        QTest::newRow("BotLeft") << "BotLeft"
                                 << "枠を左へ"
                                 << "1";
        QTest::newRow("BitBtn1") << "BitBtn1"
                                 << "枠を右へ"
                                 << "3";
        QTest::newRow("BitBtn2") << "BitBtn2"
                                 << "枠を下へ"
                                 << "2";
        QTest::newRow("BitBtn3") << "BitBtn3"
                                 << "枠を上へ"
                                 << "5";
        QTest::newRow("BitBtn5") << "BitBtn5"
                                 << "右回し"
                                 << "6";
        QTest::newRow("BitBtn4") << "BitBtn4"
                                 << "左回し"
                                 << "4";
    }
    void buttonsSayWhatTheyDo() {
        QFETCH(QString, button);
        QFETCH(QString, key);
        auto* w = Form1->findChild<QWidget*>(button);
        QTEST(Spoken(w, QAccessible::Name), "name");
        QVERIFY(Spoken(w, QAccessible::Description).contains("テンキーの" + key));
        QCOMPARE(QAccessible::queryAccessibleInterface(w)->role(), QAccessible::Button);
    }

    void documentationButton() {
        QCOMPARE(Spoken(Form1->Button1, QAccessible::Name), "ドキュメントの表示切り替え");
        QVERIFY(!Spoken(Form1->Button1, QAccessible::Description).isEmpty());
    }

    // The state follows play: a turn and a frame move of stage 1.
    void boardGoalFrameAndCounters() {
        QCOMPARE(Spoken(Form1->Image1, QAccessible::Name), "盤面");
        QCOMPARE(Spoken(Form1->Image1, QAccessible::Description), EmptyRows + "5段目 ●・・・・");
        QCOMPARE(Spoken(Form1->Image5, QAccessible::Name), "目標の図形");
        QCOMPARE(Spoken(Form1->Image5, QAccessible::Description), EmptyRows + "5段目 ・・●・・");
        QCOMPARE(Spoken(Form1->Waku, QAccessible::Description), "左上");
        QCOMPARE(Spoken(Form1->Te, QAccessible::Name), "0/1");
        QCOMPARE(Spoken(Form1->Te, QAccessible::Description), "0手目、規定は1手");
        QCOMPARE(Spoken(Form1->Stage, QAccessible::Description), "第1面");

        uitest::Click(Form1->BitBtn2);
        uitest::Click(Form1->BitBtn2);
        QCOMPARE(Spoken(Form1->Waku, QAccessible::Description), "左下");
        uitest::Click(Form1->BitBtn5); // the piece from cell 20 up to cell 10
        QCOMPARE(Spoken(Form1->Image1, QAccessible::Description),
                 "1段目 ・・・・・、2段目 ・・・・・、3段目 ●・・・・、4段目 ・・・・・、5段目 "
                 "・・・・・");
        QCOMPARE(Spoken(Form1->Te, QAccessible::Description), "1手目、規定は1手");
    }

    void specialPieceIsNamedApart() {
        LoadStage(11); // stage 12
        QVERIFY(Spoken(Form1->Image1, QAccessible::Description)
                    .startsWith("1段目 ・・●・・、2段目 ・◎"));
        QVERIFY(Spoken(Form1->Image5, QAccessible::Description).contains("2段目 ・●・◎・"));
        QCOMPARE(Spoken(Form1->Stage, QAccessible::Description), "第12面");
    }

    // The support address: read-only, its text readable and selectable
    // through the text interface, each character where the edit shows it.
    void readOnlyEdit() {
        QAccessibleInterface* edit = Iface(Form1->Edit1);
        QVERIFY(edit->state().readOnly);
        QVERIFY(!edit->state().editable);
        QAccessibleTextInterface* text = edit->textInterface();
        QVERIFY(text);
        const QString url = Form1->Edit1->text();
        QCOMPARE(text->characterCount(), url.size());
        QCOMPARE(text->text(0, text->characterCount()), url);
        QCOMPARE(edit->text(QAccessible::Value), url);

        text->setSelection(0, 8, 11);
        QCOMPARE(Form1->Edit1->selectedText(), "www");
        int start = -1, end = -1;
        text->selection(0, &start, &end);
        QCOMPARE(start, 8);
        QCOMPARE(end, 11);
        QCOMPARE(text->selectionCount(), 1);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);

        // From either end of a text wider than the edit: the characters in
        // view lie left to right inside it, and a point in one finds it.
        const QRect box(Form1->Edit1->mapToGlobal(QPoint(0, 0)), Form1->Edit1->size());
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
