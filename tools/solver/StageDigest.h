// A stage's row as one line of text, and its digest: what the table test
// pins so that a row swapped, moved or altered shows.
#pragma once

#include <cstdint>
#include <string>

namespace patamoko::solver {

// "start/goal/par" of stage n (0-based).
std::string StageRowText(int n);

// FNV-1a (64 bits) of StageRowText(n).
uint64_t StageRowDigest(int n);

} // namespace patamoko::solver
