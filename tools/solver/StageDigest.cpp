/*
 * Joins one stage's start, goal and par into text, then hashes that text bytewise.
 */
#include "StageDigest.h"

#include "StageTable.h"

namespace patamoko::solver {

std::string StageRowText(int n) {
    return std::string(StageStart[n].begin(), StageStart[n].end()) + "/" +
           std::string(StageGoal[n].begin(), StageGoal[n].end()) + "/" +
           std::to_string(StagePar[n]);
}

uint64_t StageRowDigest(int n) {
    uint64_t h = 0xcbf29ce484222325ull;
    // Xor comes before multiply: the reverse order is FNV-1, which gives other digests.
    for (const unsigned char c : StageRowText(n))
        h = (h ^ c) * 0x100000001b3ull;
    return h;
}

} // namespace patamoko::solver
