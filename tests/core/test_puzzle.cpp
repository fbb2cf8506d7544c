// The rules: frame moves, turns, the turn count, clears and the view call orders.
#include "Puzzle.h"
#include "RecordingView.h"

#include <numeric>

namespace patamoko::testing {
namespace {

using Ops = std::vector<std::string>;

const Ops LoadOps = {"ShowStage", "ShowTe", "DrawBoard", "DrawGoal"};

TEST_F(CoreTest, FreshStateIsAllZero) {
    StartGame();
    ResetPuzzle();
    EXPECT_EQ(PuzzleState.StageNo, 0);
    EXPECT_EQ(PuzzleState.MoveCount, 0);
    EXPECT_EQ(PuzzleState.ParMoves, 0);
    EXPECT_EQ(PuzzleState.Board, Cells{});
    EXPECT_EQ(PuzzleState.Goal, Cells{});
    EXPECT_EQ(WakuPos, 0);
}

TEST_F(CoreTest, StartUpLoadsStageOneAndDoesNotPlaceTheFrame) {
    StartGame();
    EXPECT_EQ(view.Ops(), LoadOps);
    EXPECT_EQ(PuzzleState.StageNo, 0);
    EXPECT_EQ(PuzzleState.MoveCount, 0);
    EXPECT_EQ(PuzzleState.ParMoves, 1);
    EXPECT_EQ(WakuPos, 7);
    EXPECT_EQ(PuzzleState.Board, ToCells(StageStart[0]));
    EXPECT_EQ(PuzzleState.Goal, ToCells(StageGoal[0]));
    // Each view call sees the whole stage already loaded.
    for (const ViewCall& c : view.calls) {
        EXPECT_EQ(c.state.Board, ToCells(StageStart[0])) << c.op;
        EXPECT_EQ(c.state.ParMoves, 1) << c.op;
    }
}

TEST_F(CoreTest, LoadStageKeepsTheFrame) {
    Begin(0, 3);
    LoadStage(5);
    EXPECT_EQ(WakuPos, 3);
    EXPECT_EQ(view.Ops(), LoadOps);
}

// Where each frame move ends, from every position: left, right, up, down.
struct MoveCase {
    int32_t from, left, right, up, down;
};
constexpr MoveCase MoveTable[] = {
    {7, 7, 8, 7, 4}, {8, 7, 9, 8, 5}, {9, 8, 9, 9, 6}, //
    {4, 4, 5, 7, 1}, {5, 4, 6, 8, 2}, {6, 5, 6, 9, 3}, //
    {1, 1, 2, 4, 1}, {2, 1, 3, 5, 2}, {3, 2, 3, 6, 3},
};

TEST_F(CoreTest, FrameMovesStopAtTheEdgeAndAlwaysPlaceTheFrame) {
    for (const MoveCase& m : MoveTable) {
        for (const auto& [dir, to] : {std::pair{DirLeft, m.left}, std::pair{DirRight, m.right},
                                      std::pair{DirUp, m.up}, std::pair{DirDown, m.down}}) {
            SCOPED_TRACE("from " + std::to_string(m.from) + " dir " + std::to_string(dir));
            Begin(3, m.from);
            const TPuzzleState before = PuzzleState;
            MoveWaku(dir);
            EXPECT_EQ(WakuPos, to);
            ASSERT_EQ(view.Ops(), Ops{"PlaceWaku"});
            EXPECT_EQ(view.calls[0].pos, to);
            EXPECT_EQ(PuzzleState.Board, before.Board);
            EXPECT_EQ(PuzzleState.MoveCount, before.MoveCount);
        }
    }
}

TEST_F(CoreTest, FrameWalksDownFromTheStart) {
    StartGame();
    view.calls.clear();
    MoveWaku(DirUp);
    MoveWaku(DirLeft);
    MoveWaku(DirDown);
    MoveWaku(DirDown);
    MoveWaku(DirDown);
    std::vector<int32_t> placed;
    for (const ViewCall& c : view.calls)
        placed.push_back(c.pos);
    EXPECT_EQ(placed, (std::vector<int32_t>{7, 7, 4, 1, 1}));
}

// A board of distinct values shows where every cell goes.
Cells Numbered() {
    Cells b{};
    std::iota(b.begin(), b.end(), 100);
    return b;
}

TEST(TurnBlock, RotatesTheBlockAboutItsCentre) {
    // As a rotation on screen: clockwise, (row, col) of the block goes to
    // (col, 2 - row); counter-clockwise to (2 - col, row).
    const int topLeft[10] = {-1, 10, 11, 12, 5, 6, 7, 0, 1, 2};
    for (const int32_t kind : {TurnCW, TurnCCW}) {
        for (int32_t pos = 1; pos <= 9; ++pos) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " pos " + std::to_string(pos));
            const int c = topLeft[pos];
            ResetPuzzle();
            PuzzleState.Board = Numbered();
            TurnBlock(pos, kind);
            Cells expected = Numbered(); // outside the block nothing moves
            for (int r = 0; r < 3; ++r) {
                for (int q = 0; q < 3; ++q) {
                    const int nr = kind == TurnCW ? q : 2 - q;
                    const int nq = kind == TurnCW ? 2 - r : r;
                    expected[c + nr * 5 + nq] = 100 + c + r * 5 + q;
                }
            }
            EXPECT_EQ(PuzzleState.Board, expected);
            EXPECT_EQ(PuzzleState.Board[c + 6], 100 + c + 6); // the centre stays
        }
    }
}

TEST(TurnBlock, FourTurnsOrATurnAndItsInverseRestore) {
    for (int32_t pos = 1; pos <= 9; ++pos) {
        for (const int32_t kind : {TurnCW, TurnCCW}) {
            ResetPuzzle();
            PuzzleState.Board = Numbered();
            TurnBlock(pos, kind);
            EXPECT_NE(PuzzleState.Board, Numbered());
            TurnBlock(pos, 1 - kind);
            EXPECT_EQ(PuzzleState.Board, Numbered());
            for (int i = 0; i < 4; ++i)
                TurnBlock(pos, kind);
            EXPECT_EQ(PuzzleState.Board, Numbered());
        }
    }
}

TEST_F(CoreTest, TurnCountsAndShowsTheCountBeforeTurning) {
    Begin(0, 1);
    DoTurn(TurnCW); // stage 1: the piece goes from cell 20 to cell 10
    EXPECT_EQ(view.Ops(), (Ops{"ShowTe", "DrawBoard"}));
    EXPECT_EQ(view.calls[0].state.MoveCount, 1);
    EXPECT_EQ(view.calls[0].state.ParMoves, 1);
    EXPECT_EQ(view.calls[0].state.Board, ToCells(StageStart[0])); // not yet turned
    EXPECT_EQ(view.calls[1].state.Board, FromString("0000000000100000000000000"));
    EXPECT_EQ(PuzzleState.StageNo, 0);
}

TEST_F(CoreTest, ClearingAStageNoticesThenLoadsTheNext) {
    Begin(0, 1);
    DoTurn(TurnCCW); // cell 20 to cell 22: stage 1's goal
    EXPECT_EQ(view.Ops(), (Ops{"ShowTe", "DrawBoard", "ShowNotice", "ShowStage", "ShowTe",
                               "DrawBoard", "DrawGoal"}));
    const ViewCall& notice = view.calls[2];
    EXPECT_EQ(notice.text, "クリアー");
    EXPECT_EQ(notice.caption, "メッセージ");
    // Nothing advances until the notice has returned.
    EXPECT_EQ(notice.state.StageNo, 0);
    EXPECT_EQ(notice.state.Board, notice.state.Goal);
    EXPECT_EQ(notice.state.MoveCount, 1);
    EXPECT_EQ(PuzzleState.StageNo, 1);
    EXPECT_EQ(PuzzleState.MoveCount, 0);
    EXPECT_EQ(PuzzleState.Board, ToCells(StageStart[1]));
    EXPECT_EQ(WakuPos, 1);
}

TEST_F(CoreTest, EveryTurnCountsAndTestsForAClear) {
    // Block 9 of stage 1 is empty: the turn changes nothing but still counts...
    Begin(0, 9);
    DoTurn(TurnCW);
    EXPECT_EQ(PuzzleState.MoveCount, 1);
    EXPECT_EQ(PuzzleState.Board, ToCells(StageStart[0]));
    EXPECT_EQ(view.Ops(), (Ops{"ShowTe", "DrawBoard"}));
    // ...and runs the clear test like any other.
    PuzzleState.Board = PuzzleState.Goal;
    DoTurn(TurnCW);
    EXPECT_EQ(view.Notices(), (std::vector<std::string>{"クリアー"}));
    EXPECT_EQ(PuzzleState.StageNo, 1);
}

TEST_F(CoreTest, TurnCountStopsAtNinetyNine) {
    Begin(0, 5);
    for (int i = 0; i < 98; ++i)
        DoTurn(TurnCW);
    EXPECT_EQ(PuzzleState.MoveCount, 98);
    DoTurn(TurnCW);
    EXPECT_EQ(PuzzleState.MoveCount, 99);
    PuzzleState.Board = Numbered();
    DoTurn(TurnCW);
    EXPECT_EQ(PuzzleState.MoveCount, 99);
    EXPECT_NE(PuzzleState.Board, Numbered()); // still turns
    EXPECT_EQ(PuzzleState.StageNo, 0);        // past par nothing else happens
}

TEST_F(CoreTest, TurnAndInverseCountTwo) {
    Begin(4, 5);
    DoTurn(TurnCW);
    DoTurn(TurnCCW);
    EXPECT_EQ(PuzzleState.Board, ToCells(StageStart[4]));
    EXPECT_EQ(PuzzleState.MoveCount, 2);
}

// The match is cell by cell and code by code: a board that has every piece
// where the goal has one is still not cleared while the special piece
// stands anywhere but on its own cell.
TEST_F(CoreTest, TheSpecialPieceMustBeOnItsOwnCell) {
    struct Case {
        const char* what;
        int a, b; // cells swapped on stage 12's goal, whose '2' is cell 8
    } const cases[] = {
        {"the special piece on an empty cell", 8, 9},
        {"the special piece and an ordinary piece traded", 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Begin(11, 5);
        ASSERT_EQ(PuzzleState.Goal[8], CellSpecial);
        Cells nearly = PuzzleState.Goal;
        std::swap(nearly[c.a], nearly[c.b]);
        ASSERT_NE(nearly, PuzzleState.Goal);
        PuzzleState.Board = nearly;
        CheckClear();
        EXPECT_TRUE(view.calls.empty());
        EXPECT_EQ(PuzzleState.StageNo, 11);
    }
    PuzzleState.Board = PuzzleState.Goal;
    CheckClear();
    EXPECT_EQ(view.Notices(), (std::vector<std::string>{"クリアー"}));
}

TEST_F(CoreTest, ClearingTheLastStageShowsBothClosingNoticesEveryTime) {
    const int last = StageCount - 1;
    Begin(last, 5);
    // One turn away from the goal.
    PuzzleState.Board = PuzzleState.Goal;
    TurnBlock(5, TurnCCW);
    ASSERT_NE(PuzzleState.Board, PuzzleState.Goal);
    DoTurn(TurnCW);
    EXPECT_EQ(view.Ops(), (Ops{"ShowTe", "DrawBoard", "ShowNotice", "ShowNotice"}));
    EXPECT_EQ(view.calls[2].text, "全ステージクリアー");
    EXPECT_EQ(view.calls[3].text, "サンプルはいかがでしたか？\n"
                                  "実際の『ぱたもこ』は数倍難解です。\n"
                                  "ご構入の検討をお願いします。");
    EXPECT_EQ(view.calls[2].caption, "メッセージ");
    EXPECT_EQ(view.calls[3].caption, "メッセージ");
    // The game stays on the solved board.
    EXPECT_EQ(PuzzleState.StageNo, last);
    EXPECT_EQ(PuzzleState.Board, PuzzleState.Goal);
    EXPECT_EQ(PuzzleState.MoveCount, 1);

    // Away and back: only the return shows the notices again.
    view.calls.clear();
    DoTurn(TurnCW);
    EXPECT_EQ(view.Ops(), (Ops{"ShowTe", "DrawBoard"}));
    DoTurn(TurnCCW);
    EXPECT_EQ(view.Notices(),
              (std::vector<std::string>{"全ステージクリアー", std::string(NoticeClosing)}));
    EXPECT_EQ(PuzzleState.MoveCount, 3);
    EXPECT_EQ(PuzzleState.StageNo, last);
}

TEST_F(CoreTest, OperationsRunWithoutAView) {
    SetGameView(nullptr);
    StartGame();
    MoveWaku(DirDown);
    MoveWaku(DirDown);
    DoTurn(TurnCCW);
    EXPECT_EQ(PuzzleState.StageNo, 1);
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
} // namespace patamoko::testing
