// The level data's invariants: a wrong character in the table fails here.
#include "Puzzle.h"
#include "RecordingView.h"

#include <algorithm>
#include <map>
#include <set>

namespace patamoko::testing {
namespace {

int Count(const StageBoard& b, char code) {
    return static_cast<int>(std::count(b.begin(), b.end(), code));
}

TEST(StageTable, EveryBoardHoldsOnlyCellCodes) {
    for (int n = 0; n < StageCount; ++n)
        for (const auto* board : {&StageStart[n], &StageGoal[n]})
            for (const signed char c : *board)
                EXPECT_TRUE(c == '0' || c == '1' || c == '2') << "stage " << n + 1;
}

TEST(StageTable, StartAndGoalHoldTheSamePiecesAndDiffer) {
    for (int n = 0; n < StageCount; ++n) {
        SCOPED_TRACE("stage " + std::to_string(n + 1));
        EXPECT_EQ(Count(StageStart[n], '1'), Count(StageGoal[n], '1'));
        EXPECT_EQ(Count(StageStart[n], '2'), Count(StageGoal[n], '2'));
        EXPECT_LE(Count(StageStart[n], '2'), 1);
        EXPECT_NE(StageStart[n], StageGoal[n]);
    }
}

TEST(StageTable, SpecialPieceStages) {
    std::set<int> special;
    for (int n = 0; n < StageCount; ++n)
        if (Count(StageStart[n], '2') > 0)
            special.insert(n + 1);
    EXPECT_EQ(special, (std::set<int>{12, 21, 22, 23, 27, 29}));
}

TEST(StageTable, ParsRiseFromOneToFive) {
    std::map<int, int> perPar;
    for (int n = 0; n < StageCount; ++n) {
        EXPECT_GE(StagePar[n], 1);
        EXPECT_LE(StagePar[n], 5);
        if (n > 0) {
            EXPECT_GE(StagePar[n], StagePar[n - 1]) << "stage " << n + 1;
        }
        ++perPar[StagePar[n]];
    }
    EXPECT_EQ(perPar, (std::map<int, int>{{1, 5}, {2, 8}, {3, 10}, {4, 6}, {5, 1}}));
}

TEST(StageTable, KnownRows) {
    // Stage 1: the only piece goes from the bottom-left corner to the bottom middle.
    EXPECT_EQ(ToCells(StageStart[0]), FromString("0000000000000000000010000"));
    EXPECT_EQ(StageGoal[0][22], '1');
    // Stages 1 and 13 share a start; their goals and pars differ.
    EXPECT_EQ(StageStart[0], StageStart[12]);
    EXPECT_NE(StageGoal[0], StageGoal[12]);
    EXPECT_NE(StagePar[0], StagePar[12]);
    // Stage 12's special piece moves from (1, 1) to (1, 3).
    EXPECT_EQ(StageStart[11][6], '2');
    EXPECT_EQ(StageGoal[11][8], '2');
    // The last stage.
    EXPECT_EQ(ToCells(StageGoal[29]), FromString("0000001000011010001100000"));
}

TEST_F(CoreTest, LoadingWidensCellsAndPar) {
    LoadStage(29);
    EXPECT_EQ(PuzzleState.ParMoves, 5); // the number, not the code of '5'
    EXPECT_EQ(PuzzleState.StageNo, 29);
    EXPECT_EQ(PuzzleState.Board[2], 49);
    EXPECT_EQ(PuzzleState.Board[0], 48);
}

} // namespace
} // namespace patamoko::testing
