// The level data's invariants: a wrong character in the table fails here.
#include "Puzzle.h"
#include "RecordingView.h"

#include <algorithm>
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

// FNV-1a of "start/goal/par" for each stage, taken from the level list as
// the game's description gives it. A row swapped, moved or altered in the
// table changes its stage's digest; the invariants above would not see it.
constexpr uint64_t RowDigests[StageCount] = {
    0x21970f9da3d8e564ull, 0xaf23ba408e68252cull, 0x1b39f95ff9a660fcull, 0xb7de58528f97ffbcull,
    0x139d362669376104ull, 0xc269d7eced035959ull, 0x161710d277ca3fe5ull, 0x2018d3f2c2e1585dull,
    0x115ae5c5d2b6657dull, 0x40c4c62f4b541a49ull, 0x94cd45fb12100069ull, 0x3a49b8094aca76d1ull,
    0x13e8098bbfbecc25ull, 0x4a1accbc882ef606ull, 0x5928a5bbeef785e2ull, 0x6eb51b1e8b5b2cb6ull,
    0x3da465e5622e6526ull, 0x3141902b52e3c8a2ull, 0x51c00154bda16f56ull, 0xdb77b3be7b06e2e2ull,
    0xf5cfbe1641de6232ull, 0x43f70a776da3e13aull, 0x55440a736bc5b10aull, 0x0c9b274eb716051bull,
    0xa5838c73080761c3ull, 0x1163ed7b7df7d1c3ull, 0xf4711751843e3d27ull, 0x002879640486f2f7ull,
    0x69f2d7f13b4a657full, 0x855c0a53c41ad630ull,
};

uint64_t Fnv1a(const std::string& text) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (const unsigned char c : text)
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

TEST(StageTable, EveryRowIsAsGiven) {
    for (int n = 0; n < StageCount; ++n) {
        const std::string row = std::string(StageStart[n].begin(), StageStart[n].end()) + "/" +
                                std::string(StageGoal[n].begin(), StageGoal[n].end()) + "/" +
                                std::to_string(StagePar[n]);
        EXPECT_EQ(Fnv1a(row), RowDigests[n]) << "stage " << n + 1 << ": " << row;
    }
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
