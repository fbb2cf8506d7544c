// Random input against the real window: clicks and keys of every kind the
// player has, notices answered as they come, and after every event the
// state and the display checked against each other. Part of the input
// follows the solver so that play reaches the later stages and the end.
// Seeded and reproducible: PATAMOKO_SOAK_SEED and PATAMOKO_SOAK_EVENTS
// override the defaults.
#include "UiTest.h"

#include "Expected.h"
#include "Solver.h"

#include <QPointer>

#include <algorithm>
#include <random>

using namespace patamoko;
using uitest::Widget;

namespace {

// Falls back when the variable is unset or does not parse as an int, so a mistyped setting runs
// with the default. A value of 0 parses and is kept.
int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok ? v : fallback;
}

int Count(const Cells& cells, int32_t code) {
    return static_cast<int>(std::count(cells.begin(), cells.end(), code));
}

// Everything the player could see disagreeing with the state, or the state
// leaving its ranges; empty when all is well.
QString Check() {
    const TPuzzleState& s = PuzzleState;
    // The ranges come first, so expected::Frame below is only asked about positions 1 to 9.
    if (WakuPos < 1 || WakuPos > 9)
        return QString("WakuPos %1").arg(WakuPos);
    if (s.MoveCount < 0 || s.MoveCount > 99)
        return QString("MoveCount %1").arg(s.MoveCount);
    if (s.StageNo < 0 || s.StageNo >= StageCount)
        return QString("StageNo %1").arg(s.StageNo);
    // The board must hold as many of each code as the goal. With unequal counts it could never be
    // made equal to the goal.
    for (int32_t code : {CellPiece, CellSpecial})
        if (Count(s.Board, code) != Count(s.Goal, code))
            return QString("pieces of code %1 differ from the goal's").arg(code);
    if (Widget(Form1->Te)->Caption() != QString("%1/%2").arg(s.MoveCount).arg(s.ParMoves))
        return "Te reads " + Widget(Form1->Te)->Caption();
    // StageNo counts from 0 and the label from 1: StageNo 11 must read "12".
    if (Widget(Form1->Stage)->Caption() != QString::number(s.StageNo + 1))
        return "Stage reads " + Widget(Form1->Stage)->Caption();
    if (Widget(Form1->Waku)->pos() != expected::Frame(WakuPos))
        return "the frame stands elsewhere";
    struct Side {
        const Cells& cells;
        bool goal;
        qtkit::Image* special;
    };
    for (const Side& side :
         {Side{s.Board, false, Widget(Form1->Koma2)}, Side{s.Goal, true, Widget(Form1->Koma2s)}}) {
        int special = -1;
        for (int k = 0; k < 25; ++k) {
            const auto* cell =
                Widget(Form1)->findChild<qtkit::Image*>(expected::CellName(k, side.goal));
            // A cell's own picture shows for CellPiece only, so a special cell's must be hidden.
            // isVisible() stays true for a cell the open memo covers, so this holds with the
            // document shown too.
            if (cell->isVisible() != (side.cells[k] == CellPiece))
                return QString("cell %1 shown wrongly").arg(k);
            // Only the first special in row-major order has the picture: with specials at 7 and
            // 13, it belongs at 7.
            if (side.cells[k] == CellSpecial && special < 0)
                special = k;
        }
        if (side.special->isVisible() != (special >= 0))
            return "special piece visibility";
        // Without a special piece the hidden picture may stand anywhere, so its position is not
        // compared.
        if (special < 0)
            continue;
        const QRect place = side.goal ? expected::GoalCell(special) : expected::BoardCell(special);
        if (side.special->pos() != place.topLeft())
            return "special piece stands elsewhere";
    }
    if (Widget(Form1->Memo1)->isVisible() != DocShown)
        return "memo and DocShown disagree";
    return {};
}

} // namespace

class SoakTest : public uitest::WindowFixture {
    Q_OBJECT

private slots:

    void randomPlay() {
        const auto seed = static_cast<unsigned>(EnvInt("PATAMOKO_SOAK_SEED", 20261218));
        const int events = EnvInt("PATAMOKO_SOAK_EVENTS", 40000);
        qInfo("seed %u, %d events", seed, events);
        std::mt19937 rng(seed);
        // Gives 0 to n - 1, so n must be at least 1. The draws share one generator: an added or
        // removed pick changes every later event of a seed. The distribution's algorithm is left
        // to the standard library, so a seed may play differently with another one.
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };

        uitest::BoxWatcher watcher;
        QWidget* const targets[] = {
            Widget(Form1->BotLeft), Widget(Form1->BitBtn1), Widget(Form1->BitBtn2),
            Widget(Form1->BitBtn3), Widget(Form1->BitBtn5), Widget(Form1->BitBtn4),
            Widget(Form1->Button1), Widget(Form1->Edit1),   Widget(Form1->Image5)};
        const Qt::Key navigation[] = {Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Left,  Qt::Key_Right,
                                      Qt::Key_Up,    Qt::Key_Down,    Qt::Key_Space, Qt::Key_Return,
                                      Qt::Key_Enter, Qt::Key_End,     Qt::Key_Clear, Qt::Key_Home};
        int stagesReached = 0, closings = 0;
        for (int i = 0; i < events; ++i) {
            // Shares in percent: 8 solver keys, 47 keypad digits, 7 plain digits, 23 navigation
            // keys, 15 clicks.
            const int kind = pick(100);
            QString what;
            if (kind < 8) { // the solver's next key, on a picture button
                // Solved afresh from the present board and frame, and only the first step is
                // played, so the random input in between cannot make a plan stale.
                const auto s = solver::Solve(PuzzleState.Board, PuzzleState.Goal, WakuPos);
                QVERIFY2(s, "every reachable board of a stage can still be solved");
                if (s->ops.empty()) { // standing on a solved last stage
                    uitest::Keypad('6');
                    what = "keypad 6";
                } else {
                    // Keys go to the focused widget, and an earlier click or Tab may have left
                    // that on Edit1 or Button1. A picture button that has the focus keeps it.
                    if (!qobject_cast<qtkit::BitBtn*>(QApplication::focusWidget()))
                        Widget(Form1->BotLeft)->setFocus();
                    const char digit = solver::KeypadDigit(s->ops.front());
                    uitest::Keypad(digit);
                    what = QString("solver keypad %1").arg(digit);
                }
            } else if (kind < 55) {
                const int d = pick(10);
                uitest::Key(Qt::Key(Qt::Key_0 + d), Qt::KeypadModifier);
                what = QString("keypad %1").arg(d);
            } else if (kind < 62) {
                const int d = pick(10);
                uitest::Key(Qt::Key(Qt::Key_0 + d));
                what = QString("digit %1").arg(d);
            } else if (kind < 85) {
                const Qt::Key key = navigation[pick(std::size(navigation))];
                // One in four comes as from the keypad, which sends such keys when Num Lock is
                // off.
                const bool keypad = pick(4) == 0;
                uitest::Key(key, keypad ? Qt::KeypadModifier : Qt::NoModifier);
                what = QString("key 0x%1").arg(int(key), 0, 16);
            } else {
                QWidget* t = targets[pick(std::size(targets))];
                uitest::Click(t);
                what = "click " + t->objectName();
            }
            const QString fault = Check();
            // The first fault ends the run. Its event number, with the seed logged at the start,
            // is enough to replay it.
            QVERIFY2(fault.isEmpty(),
                     qPrintable(QString("event %1 (%2): %3").arg(i).arg(what, fault)));
            // The highest stage seen, counted from 1 to compare with StageCount, wherever play
            // stands at the end.
            stagesReached = std::max(stagesReached, int(PuzzleState.StageNo) + 1);
        }
        for (const uitest::Box& b : watcher.boxes) {
            QCOMPARE(b.title, "メッセージ");
            closings += b.text == "全ステージクリアー";
        }
        qInfo("reached stage %d, %zu notices, %d closing pairs", stagesReached,
              watcher.boxes.size(), closings);
        // The run must have gone all the way through to mean anything.
        QCOMPARE(stagesReached, StageCount);
        // Reaching the last stage does not prove it was solved; the closing notice does.
        QVERIFY(closings >= 1);
    }
};

PATAMOKO_UI_TEST_MAIN(SoakTest)
#include "test_soak.moc"
