// Counts the heap blocks the process asks for while armed, by replacing
// malloc, calloc, realloc and the aligned allocators of this executable
// (the shared libraries, Qt's included, bind to them) and forwarding to
// glibc's own allocator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace alloccounter {

struct Counts {
    uint64_t all = 0;        // blocks of any size
    uint64_t big = 0;        // blocks of at least BigBlock bytes
    uint64_t bigBytes = 0;   // their sizes summed
    std::size_t largest = 0; // the largest block
};

inline constexpr std::size_t BigBlock = 4096;

// The call stack of one big block, kept while armed without allocating.
struct KeptBlock {
    std::size_t size = 0;
    int depth = 0;
    void* frames[28] = {};
};
inline constexpr int KeptBlocks = 64;

// False when the allocator could not be replaced (a sanitizer build).
bool Available();
// keepStacks records the call stack of each big block (which takes time:
// leave it off while timing); printStacks also writes them to stderr.
void Arm(bool keepStacks, bool printStacks = false);
Counts Disarm();
// The big blocks of the last armed span (at most KeptBlocks of them).
int KeptCount();
const KeptBlock& Kept(int i);

} // namespace alloccounter
