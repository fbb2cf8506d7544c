// Linked into the tests' and benchmarks' own programs only (the CMake
// target patamoko_kit_for_tests): they draw the window on Qt's offscreen
// platform, which the game itself refuses.
#include "Session.h"

namespace {
const bool allowed = (AllowPlatformsWithoutScreen(), true);
} // namespace
