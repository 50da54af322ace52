/*
 * Tests the replaceable memory hooks: string buffers and the OzmMem calls must go through the
 * hooks in force, null hooks must fall back to the runtime, and large blocks must carry huge page
 * advice where it applies. The evidence comes from outside the allocator: counters, a log of
 * recorded calls, a byte pattern checked after each realloc, and the kernel's list of mappings.
 * The hooks are shared state, so a test that sets its own with OzmSetMemoryHooks puts back or
 * resets them before it ends.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "platform/large_pages.h"
#include "support/counting_hooks.h"

namespace {
// Plays an allocator that is out of memory; OzmMemAlloc has to turn the null into std::bad_alloc.
void* FailingMalloc(size_t)
{
    return nullptr;
}

constexpr size_t kMiB = size_t(1) << 20;

// Whether the mapping holding address is marked for huge pages.
bool HugePagesAdvised(const void* address)
{
#if defined(__linux__)
    FILE* smaps = std::fopen("/proc/self/smaps", "r");
    if (!smaps) return false;
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false, advised = false;
    char line[512];
    while (std::fgets(line, sizeof line, smaps))
    {
        unsigned long long low = 0, high = 0;
        // A mapping starts with a line holding its address range, low included and high excluded.
        // The lines up to the next range describe that mapping, so inside keeps its value until
        // then and picks out the right VmFlags line.
        if (std::sscanf(line, "%llx-%llx ", &low, &high) == 2)
            inside = at >= low && at < high;
        else if (inside && std::strncmp(line, "VmFlags:", 8) == 0)
            advised = std::strstr(line, " hg") != nullptr;
    }
    std::fclose(smaps);
    return advised;
#else
    (void)address;
    return false;
#endif
}

// A byte every 4093 (a prime: every page offset is met), set from from on.
void Fill(void* block, size_t from, size_t to)
{
    // Starts at the first multiple of 4093 not below from: 1000 gives 5092 / 4093 = 1, so offset
    // 4093, while 0 stays 0. Marks therefore sit at the same offsets however many calls fill the
    // block.
    for (size_t i = (from + 4092) / 4093 * 4093; i < to; i += 4093)
        static_cast<unsigned char*>(block)[i] = static_cast<unsigned char>(i / 4093);
}

// Checks the marks Fill leaves below size. A mark is its index cut to one byte, so the values
// repeat after 256 marks, about 1 MiB.
bool Filled(const void* block, size_t size)
{
    for (size_t i = 0; i < size; i += 4093)
        if (static_cast<const unsigned char*>(block)[i] != static_cast<unsigned char>(i / 4093)) return false;
    return true;
}

// Application hooks over their own mappings, recording every call.
struct Call
{
    char op;  // m, c, r, f
    // Bytes asked for; a free is logged with 0 because the hook is not told a size.
    size_t size;
    bool operator==(const Call&) const = default;
};
std::vector<Call> gCalls;
// Room in front of each block for its size, which unmapping and the copy in RecordRealloc need.
// With mmap the block itself stays aligned to 64 bytes.
constexpr size_t kHeader = 64;

// Gives zeroed memory on both paths, since anonymous mappings and calloc start as zeros;
// RecordCalloc depends on that.
void* MapBlock(size_t size)
{
#if defined(__linux__)
    void* map = ::mmap(nullptr, size + kHeader, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map == MAP_FAILED) return nullptr;
    *static_cast<size_t*>(map) = size;
    return static_cast<char*>(map) + kHeader;
#else
    size_t* block = static_cast<size_t*>(std::calloc(1, size + kHeader));
    if (block) *block = size;
    return block ? reinterpret_cast<char*>(block) + kHeader : nullptr;
#endif
}

void UnmapBlock(void* block)
{
    if (!block) return;
    char* start = static_cast<char*>(block) - kHeader;
#if defined(__linux__)
    ::munmap(start, *reinterpret_cast<size_t*>(start) + kHeader);
#else
    std::free(start);
#endif
}

void* RecordMalloc(size_t size)
{
    gCalls.push_back({'m', size});
    return MapBlock(size);
}
void* RecordCalloc(size_t count, size_t size)
{
    gCalls.push_back({'c', count * size});
    return MapBlock(count * size);
}
// Moves the block on each call and copies the smaller of the old and new sizes. The old block goes
// straight to UnmapBlock, not RecordFree, so a realloc logs one r and no f. If no memory is had,
// the old block stays untouched.
void* RecordRealloc(void* block, size_t size)
{
    gCalls.push_back({'r', size});
    void* moved = MapBlock(size);
    if (moved && block)
    {
        const size_t old = *reinterpret_cast<size_t*>(static_cast<char*>(block) - kHeader);
        std::memcpy(moved, block, old < size ? old : size);
        UnmapBlock(block);
    }
    return moved;
}
void RecordFree(void* block)
{
    gCalls.push_back({'f', 0});
    UnmapBlock(block);
}
}  // namespace

TEST(AllocHooks, StringMemoryGoesThroughTheHooks)
{
    // Declared outside the inner scope so that it also sees the strings being released.
    OzmCountingHooks hooks;
    {
        OzmString s("abc");
        s += "def";
        OzmString upper = s.Upper();
        EXPECT_EQ(upper, "ABCDEF");
    }
    // The two blocks are s and upper; appending to s must not count as a third.
    EXPECT_EQ(hooks.Blocks(), 2);
    EXPECT_EQ(hooks.Frees(), 2);  // every owned buffer is released through the free hook
}

TEST(AllocHooks, EmptyStringsAllocateNothing)
{
    OzmCountingHooks hooks;
    {
        OzmString a, b(nullptr), c("x", 0), d('*', 0);
        OzmString e(a);
        EXPECT_EQ(a.Buffer(), e.Buffer());  // the one shared empty buffer
        EXPECT_EQ(b.Buffer(), d.Buffer());
    }
    EXPECT_EQ(hooks.Blocks() + hooks.Grows() + hooks.Frees(), 0);
}

TEST(AllocHooks, ReplacedHooksCanBeRestored)
{
    OzmMemoryHooks original = OzmGetMemoryHooks();
    // The fields are free, malloc, calloc and realloc in that order, so only malloc fails here.
    OzmSetMemoryHooks({nullptr, &FailingMalloc, nullptr, nullptr});
    EXPECT_THROW(OzmMemAlloc(16), std::bad_alloc);
    void* viaRuntime = OzmMemCalloc(2, 8);  // a null hook falls back to the runtime
    OzmMemFree(viaRuntime);
    OzmSetMemoryHooks(original);
    void* block = OzmMemAlloc(16);
    EXPECT_NE(block, nullptr);
    OzmMemFree(block);
    OzmResetMemoryHooks();
    // Holds only if the default hooks were in force when the test began, which is why other tests
    // must clean up.
    EXPECT_EQ(OzmGetMemoryHooks().mMalloc, original.mMalloc);
}

TEST(AllocHooks, CheckedSizeAndHelpers)
{
    EXPECT_EQ(OzmMemCheckedSize(3, 8), 24u);
    // The product does not fit in size_t; it must throw instead of wrapping round to a small size.
    EXPECT_THROW(OzmMemCheckedSize(SIZE_MAX / 2, 3), std::bad_alloc);
    EXPECT_EQ(OzmMemStrDup(nullptr), nullptr);
    char* copy = OzmMemStrDup("text");
    EXPECT_STREQ(copy, "text");
    OzmMemFreeAndNull(reinterpret_cast<void**>(&copy));
    EXPECT_EQ(copy, nullptr);
    OzmMemFreeIfSet(nullptr);
}

TEST(AllocHooks, LargeRuntimeBlocksKeepBytesAndAdviceAcrossRealloc)
{
    OzmResetMemoryHooks();
    // The answer each huge page check below must match: where the platform advises none, no block
    // may be marked.
    const bool advice = OzmPlatformAdvisedLargePageSize() != 0;
    // A dirty block freed first, so a calloc reusing its memory must clear it.
    void* dirty = OzmMemAlloc(6 * kMiB);
    std::memset(dirty, 0xab, 6 * kMiB);
    OzmMemFree(dirty);
    auto* zeroed = static_cast<unsigned char*>(OzmMemCalloc(3, 2 * kMiB));
    size_t nonZero = 0;
    for (size_t i = 0; i < 6 * kMiB; ++i) nonZero += zeroed[i] != 0;
    EXPECT_EQ(nonZero, 0u);
    // Probes the middle, as the ends of a block need not fall on huge page boundaries.
    EXPECT_EQ(HugePagesAdvised(zeroed + 3 * kMiB), advice);
    OzmMemFree(zeroed);

    // Grown from a small heap block, grown again (remapped), shrunk.
    void* block = OzmMemAlloc(1000);
    Fill(block, 0, 1000);
    const size_t sizes[] = {8 * kMiB, 40 * kMiB, 5 * kMiB, 64 * kMiB};
    size_t filled = 1000;
    for (size_t size : sizes)
    {
        block = OzmMemRealloc(block, size);
        // After a shrink only size bytes survive: going from 40 MiB to 5 MiB lowers filled to 5
        // MiB, and the step to 64 MiB must keep those.
        if (size < filled) filled = size;
        EXPECT_TRUE(Filled(block, filled)) << size;
        Fill(block, filled, size);
        filled = size;
        EXPECT_EQ(HugePagesAdvised(static_cast<char*>(block) + size / 2), advice) << size;
    }
    OzmMemFree(block);
}

TEST(AllocHooks, ApplicationHooksSeeOnlyTheirCallsAndAdviceOnlyWhenAsked)
{
    const bool advice = OzmPlatformAdvisedLargePageSize() != 0;
    for (bool runtimeBlocks : {false, true})
    {
        gCalls.clear();
        OzmSetMemoryHooks({&RecordFree, &RecordMalloc, &RecordCalloc, &RecordRealloc}, runtimeBlocks);
        void* block = OzmMemAlloc(8 * kMiB);
        Fill(block, 0, 8 * kMiB);
        block = OzmMemRealloc(block, 24 * kMiB);
        EXPECT_TRUE(Filled(block, 8 * kMiB));
        // Only the flag differs between the two rounds: blocks of application hooks get advice
        // only when the flag was set along with the hooks.
        EXPECT_EQ(HugePagesAdvised(static_cast<char*>(block) + 12 * kMiB), advice && runtimeBlocks);
        void* zeroed = OzmMemCalloc(4, kMiB);
        EXPECT_EQ(static_cast<unsigned char*>(zeroed)[2 * kMiB], 0);
        OzmMemFree(zeroed);
        OzmMemFree(block);
        void* small = OzmMemAlloc(16);
        OzmMemFree(small);
        OzmResetMemoryHooks();
        // The same list is due in both rounds, so the flag may not add, drop or replace a call.
        // The calloc appears as one size, 4 * 1 MiB.
        const std::vector<Call> expected = {{'m', 8 * kMiB}, {'r', 24 * kMiB}, {'c', 4 * kMiB}, {'f', 0},
                                            {'f', 0},        {'m', 16},        {'f', 0}};
        EXPECT_EQ(gCalls, expected) << runtimeBlocks;
    }
}
