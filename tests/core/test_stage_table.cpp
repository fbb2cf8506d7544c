// The level data's invariants: a wrong character in the table fails here.
#include "Puzzle.h"
#include "RecordingView.h"
#include "StageDigest.h"
#include "StageFacts.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <string>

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

// The build reads the count and the special-piece stages from the table's
// source for the documents (core/StageFacts.cmake); they must be the
// compiled table's.
TEST(StageTable, TheDocumentsStateTheTablesFacts) {
    std::set<int> special;
    for (int n = 0; n < StageCount; ++n)
        if (Count(StageStart[n], '2') > 0)
            special.insert(n + 1);
    EXPECT_EQ(special, std::set<int>(std::begin(documented::SpecialStages),
                                     std::end(documented::SpecialStages)));
    EXPECT_EQ(StageCount, documented::StageCount);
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
    // Stage 30.
    EXPECT_EQ(ToCells(StageGoal[29]), FromString("0000001000011010001100000"));
}

// The digest of each stage's "start/goal/par", taken from the level list as
// the game's description gives it. A row swapped, moved or altered in the
// table changes its stage's digest; the invariants above would not see it.
// `patamoko-solve --digests` prints these lines for the table as it is.
constexpr uint64_t RowDigests[] = {
    0x21970f9da3d8e564ull, // 1
    0xaf23ba408e68252cull, // 2
    0x1b39f95ff9a660fcull, // 3
    0xb7de58528f97ffbcull, // 4
    0x139d362669376104ull, // 5
    0xc269d7eced035959ull, // 6
    0x161710d277ca3fe5ull, // 7
    0x2018d3f2c2e1585dull, // 8
    0x115ae5c5d2b6657dull, // 9
    0x40c4c62f4b541a49ull, // 10
    0x94cd45fb12100069ull, // 11
    0x3a49b8094aca76d1ull, // 12
    0x13e8098bbfbecc25ull, // 13
    0x4a1accbc882ef606ull, // 14
    0x5928a5bbeef785e2ull, // 15
    0x6eb51b1e8b5b2cb6ull, // 16
    0x3da465e5622e6526ull, // 17
    0x3141902b52e3c8a2ull, // 18
    0x51c00154bda16f56ull, // 19
    0xdb77b3be7b06e2e2ull, // 20
    0xf5cfbe1641de6232ull, // 21
    0x43f70a776da3e13aull, // 22
    0x55440a736bc5b10aull, // 23
    0x0c9b274eb716051bull, // 24
    0xa5838c73080761c3ull, // 25
    0x1163ed7b7df7d1c3ull, // 26
    0xf4711751843e3d27ull, // 27
    0x002879640486f2f7ull, // 28
    0x69f2d7f13b4a657full, // 29
    0x855c0a53c41ad630ull, // 30
};

TEST(StageTable, EveryRowIsAsGiven) {
    ASSERT_EQ(std::size(RowDigests), size_t(StageCount)) << "a stage without a pinned digest";
    for (int n = 0; n < StageCount; ++n)
        EXPECT_EQ(solver::StageRowDigest(n), RowDigests[n])
            << "stage " << n + 1 << ": " << solver::StageRowText(n);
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
