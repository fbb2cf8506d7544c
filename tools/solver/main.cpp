// Prints, for every stage, its par, the fewest turns and one solution as
// keypad digits, the frame carried over from stage to stage.
#include "Solver.h"

#include <cstdio>

int main() {
    using namespace patamoko::solver;
    const auto all = SolveAllStages();
    std::printf("stage\tpar\tfewest\tkeys\n");
    for (const StageSolution& s : all)
        std::printf("%d\t%d\t%d\t%s\n", s.stage, s.par, s.solution.turns,
                    KeypadDigits(s.solution.ops).c_str());
    return all.size() == static_cast<size_t>(patamoko::StageCount) ? 0 : 1;
}
