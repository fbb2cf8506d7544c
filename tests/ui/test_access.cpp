// What assistive technology is told: names and descriptions of the buttons,
// and the board, the goal, the frame and the counters as text.
#include "UiTest.h"

#include <QAccessible>

using namespace patamoko;

namespace {

QString Spoken(QWidget* w, QAccessible::Text t) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(t) : QStringLiteral("<none>");
}

const QString EmptyRows =
    "1段目 ・・・・・、2段目 ・・・・・、3段目 ・・・・・、4段目 ・・・・・、";

} // namespace

class AccessTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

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
};

PATAMOKO_UI_TEST_MAIN(AccessTest)
#include "test_access.moc"
