// The solver's answers, and the whole game played through the core with them.
#include "RecordingView.h"
#include "Solver.h"

namespace patamoko::testing {
namespace {

using namespace solver;

// Is there any sequence of at most `depth` turns from `board` to `goal`?
// A plain exhaustive search, independent of the solver's own.
bool ReachableWithin(Cells board, const Cells& goal, int depth) {
    if (board == goal)
        return true;
    if (depth == 0)
        return false;
    for (int32_t pos = 1; pos <= 9; ++pos) {
        for (const int32_t kind : {TurnCW, TurnCCW}) {
            Cells next = board;
            TurnCells(next, pos, kind);
            if (next != board && ReachableWithin(next, goal, depth - 1))
                return true;
        }
    }
    return false;
}

TEST(Solver, FindsTheFewestTurnsOfEveryStage) {
    const auto all = SolveAllStages();
    ASSERT_EQ(all.size(), size_t(StageCount));
    for (const StageSolution& s : all) {
        SCOPED_TRACE("stage " + std::to_string(s.stage));
        const int n = s.stage - 1;
        EXPECT_GE(s.solution.turns, 1);
        EXPECT_LE(s.solution.turns, s.par);
        EXPECT_FALSE(
            ReachableWithin(ToCells(StageStart[n]), ToCells(StageGoal[n]), s.solution.turns - 1));
    }
}

TEST(Solver, SolutionsReachTheGoalFromTheGivenFrame) {
    const Cells start = FromString("0000000000000000000010000");
    const Cells goal = FromString("0000000000000000000000100");
    for (int32_t pos = 1; pos <= 9; ++pos) {
        const auto s = Solve(start, goal, pos);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->turns, 1);
        EXPECT_EQ(s->endWakuPos, 1); // the only block that turns 20 onto 22
        ResetPuzzle();
        PuzzleState.Board = start;
        PuzzleState.Goal = Cells{}; // no clear, so the board stays to be seen
        WakuPos = pos;
        Play(s->ops);
        EXPECT_EQ(PuzzleState.Board, goal) << "from " << pos;
    }
}

TEST(Solver, EdgeCases) {
    const Cells b = FromString("1000001001000000000000010");
    EXPECT_EQ(Solve(b, b, 5)->turns, 0);
    EXPECT_TRUE(Solve(b, b, 5)->ops.empty());
    // Different pieces can never meet: no solution within the bound.
    EXPECT_FALSE(Solve(b, FromString("1100001001000000000000010"), 5, 6));
    // A bound below the answer finds nothing.
    const auto last = FromString("0010000010110011000000000");
    const auto lastGoal = FromString("0000001000011010001100000");
    EXPECT_FALSE(Solve(last, lastGoal, 7, 4));
    EXPECT_EQ(Solve(last, lastGoal, 7, 5)->turns, 5);
}

TEST(Solver, KeypadDigitsFollowTheButtonBlock) {
    const std::vector<Op> ops = {{Op::Move, DirLeft}, {Op::Move, DirDown}, {Op::Move, DirRight},
                                 {Op::Turn, TurnCCW}, {Op::Move, DirUp},   {Op::Turn, TurnCW}};
    EXPECT_EQ(KeypadDigits(ops), "123456");
}

TEST_F(CoreTest, TheWholeGamePlaysThroughWithinPar) {
    StartGame();
    for (const StageSolution& s : SolveAllStages()) {
        SCOPED_TRACE("stage " + std::to_string(s.stage));
        ASSERT_EQ(PuzzleState.StageNo, s.stage - 1);
        view.calls.clear();
        Play(s.solution.ops);
        const int turnsMade = static_cast<int>(
            std::count_if(view.calls.begin(), view.calls.end(), [](const ViewCall& c) {
                return c.op == "ShowTe" && c.state.MoveCount > 0;
            }));
        EXPECT_LE(turnsMade, s.par);
        if (s.stage < StageCount) {
            EXPECT_EQ(view.Notices(), std::vector<std::string>{"クリアー"});
        } else {
            EXPECT_EQ(view.Notices(),
                      (std::vector<std::string>{"全ステージクリアー", std::string(NoticeClosing)}));
        }
    }
    EXPECT_EQ(PuzzleState.StageNo, StageCount - 1);
    EXPECT_EQ(PuzzleState.Board, PuzzleState.Goal);
}

} // namespace
} // namespace patamoko::testing
