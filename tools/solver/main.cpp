// Prints, for every stage, its par, the fewest turns and one solution as
// keypad digits, the frame carried over from stage to stage; with
// --digests, the row digests as tests/core/test_stage_table.cpp pins them.
#include "Solver.h"
#include "StageDigest.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace {

int PrintDigests() {
    for (int n = 0; n < patamoko::StageCount; ++n)
        std::printf("    0x%016" PRIx64 "ull, // %d\n", patamoko::solver::StageRowDigest(n), n + 1);
    return 0;
}

int PrintSolutions() {
    using namespace patamoko::solver;
    const auto all = SolveAllStages();
    std::printf("stage\tpar\tfewest\tkeys\n");
    for (const StageSolution& s : all)
        std::printf("%d\t%d\t%d\t%s\n", s.stage, s.par, s.solution.turns,
                    KeypadDigits(s.solution.ops).c_str());
    return all.size() == static_cast<size_t>(patamoko::StageCount) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--digests") == 0)
        return PrintDigests();
    if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--digests]\n", argv[0]);
        return 2;
    }
    return PrintSolutions();
}
