// Fewest-turn solver for the puzzle, built on the core's own turn rule.
// Frame moves cost nothing; only turns are counted.
#pragma once

#include "Puzzle.h"

#include <optional>
#include <string>
#include <vector>

namespace patamoko::solver {

struct Solution {
    int turns = 0;
    std::vector<Op> ops;    // frame moves and turns, in order
    int32_t endWakuPos = 0; // where the frame stands after the last op
};

// The fewest turns from `start` to `goal` with the frame starting at
// `wakuPos`, or nothing if no solution has at most `maxTurns` turns.
std::optional<Solution> Solve(const Cells& start, const Cells& goal, int32_t wakuPos,
                              int maxTurns = 10);

struct StageSolution {
    int stage; // 1-based, as the player sees it
    int par;
    Solution solution;
};

// Every stage in order, each starting with the frame where the previous
// stage's solution left it (position 7 for the first).
std::vector<StageSolution> SolveAllStages();

// The keypad digit ('1'..'6') that performs op.
char KeypadDigit(Op op);
std::string KeypadDigits(const std::vector<Op>& ops);

// Plays ops through the core's real operations.
void Play(const std::vector<Op>& ops);

} // namespace patamoko::solver
