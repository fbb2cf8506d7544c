/*
 * Replaces the allocation functions so that they pass the size asked for to Note before forwarding
 * to glibc. Between Arm and Disarm, Note adds to shared atomic totals and, if asked, keeps the
 * call stacks of big blocks in a fixed array. Without glibc, or under the address sanitizer,
 * nothing is replaced and the totals stay zero. Read the kept blocks after Disarm, once no thread
 * is still inside Note.
 */
#include "AllocCounter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#define PATAMOKO_COUNT_ALLOCS 1
#include <execinfo.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
}
#endif

namespace alloccounter {
namespace {

std::atomic<bool> armed{false};
std::atomic<bool> keepStacks{false};
std::atomic<bool> printStacks{false};
std::atomic<uint64_t> all{0}, big{0}, bigBytes{0};
std::atomic<std::size_t> largest{0};
std::atomic<int> kept{0};
KeptBlock keptBlocks[KeptBlocks];
// Set while a thread takes a stack, so that an allocation made by backtrace or the printing is
// counted but does not start another trace.
[[maybe_unused]] thread_local bool inTrace = false; // used where allocations are counted

[[maybe_unused]] void Note(std::size_t size) {
    if (!armed.load(std::memory_order_relaxed))
        return;
    all.fetch_add(1, std::memory_order_relaxed);
    if (size < BigBlock)
        return;
    big.fetch_add(1, std::memory_order_relaxed);
    bigBytes.fetch_add(size, std::memory_order_relaxed);
    std::size_t seen = largest.load(std::memory_order_relaxed);
    // A failed exchange reloads seen, so the loop ends once this size is stored or another thread
    // has stored one at least as large.
    while (size > seen && !largest.compare_exchange_weak(seen, size)) {
    }
#ifdef PATAMOKO_COUNT_ALLOCS
    if (inTrace || !keepStacks.load(std::memory_order_relaxed))
        return;
    inTrace = true;
    // Each block gets its own slot even across threads. The count runs on past the array, so a
    // 65th block gets slot 64 and is not kept.
    const int slot = kept.fetch_add(1);
    if (slot < KeptBlocks) {
        KeptBlock& b = keptBlocks[slot];
        b.size = size;
        b.depth = backtrace(b.frames, 28);
        if (printStacks.load(std::memory_order_relaxed)) {
            char line[64];
            const int len = snprintf(line, sizeof line, "-- block of %zu bytes from:\n", size);
            [[maybe_unused]] const auto w = write(2, line, static_cast<std::size_t>(len));
            backtrace_symbols_fd(b.frames, b.depth, 2);
        }
    }
    inTrace = false;
#endif
}

} // namespace

bool Available() {
#ifdef PATAMOKO_COUNT_ALLOCS
    return true;
#else
    return false;
#endif
}

void Arm(bool keep, bool print) {
#ifdef PATAMOKO_COUNT_ALLOCS
    // backtrace() loads its unwinder on first use; not while counting.
    static const bool primed = [] {
        void* frames[2];
        return backtrace(frames, 2) > 0;
    }();
    (void)primed;
#endif
    kept = 0;
    all = 0;
    big = 0;
    bigBytes = 0;
    largest = 0;
    keepStacks = keep;
    printStacks = keep && print;
    // Last, so that counting starts from cleared totals.
    armed = true;
}

Counts Disarm() {
    armed = false;
    return {all.load(), big.load(), bigBytes.load(), largest.load()};
}

int KeptCount() {
    return std::min(kept.load(), KeptBlocks);
}

const KeptBlock& Kept(int i) {
    return keptBlocks[i];
}

} // namespace alloccounter

#ifdef PATAMOKO_COUNT_ALLOCS
extern "C" {

void* malloc(std::size_t size) {
    alloccounter::Note(size);
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) {
    alloccounter::Note(n * size);
    return __libc_calloc(n, size);
}

// A resize counts as one block of its full new size, even if it grows in place.
void* realloc(void* p, std::size_t size) {
    alloccounter::Note(size);
    return __libc_realloc(p, size);
}

void* memalign(std::size_t alignment, std::size_t size) {
    alloccounter::Note(size);
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(std::size_t alignment, std::size_t size) {
    alloccounter::Note(size);
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
    // The alignment must be a power of two: 24 & 23 is 16, so 24 is refused, uncounted.
    if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0)
        return EINVAL;
    alloccounter::Note(size);
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}

} // extern "C"
#endif
