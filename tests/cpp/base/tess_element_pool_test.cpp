#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <set>
#include <vector>

#include "base/tess_element_pool.h"
#include "support/counting_hooks.h"

namespace {
std::uintptr_t Address(const void* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}
}  // namespace

TEST(OzmTessElementPool, SizesAndCapacity)
{
    struct Case
    {
        size_t element, chunk, expectedElement, expectedCapacity;
    };
    // clang-format off
    const Case cases[] = {
        {48, kOzmTessPoolChunkSize, 48, 21845},
        {56, kOzmTessPoolChunkSize, 56, 18724},
        {24, kOzmTessPoolChunkSize, 24, 43690},
        {4, 64, 8, 8},   // too small to hold the free-list link
        {0, 64, 8, 8},
        {12, 64, 12, 5},
        {100, 64, 100, 1},  // a chunk always has room for one element
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.element << " in " << c.chunk);
        OzmTessElementPool pool(c.element, c.chunk);
        EXPECT_EQ(pool.GetElementSize(), c.expectedElement);
        EXPECT_EQ(pool.GetCapacity(), c.expectedCapacity);
        EXPECT_EQ(pool.GetChunkCount(), 0u);
        EXPECT_EQ(pool.GetFreeCount(), 0u);

        // The first chunk hands out distinct, non-overlapping slots; the
        // whole element is writable (ASan checks the last byte).
        std::vector<char*> elements;
        for (size_t i = 0; i < c.expectedCapacity; ++i)
        {
            char* e = static_cast<char*>(pool.Allocate());
            std::memset(e, int(i), c.expectedElement);
            elements.push_back(e);
        }
        EXPECT_EQ(pool.GetChunkCount(), 1u);
        EXPECT_EQ(pool.GetFreeCount(), 0u);
        std::set<std::uintptr_t> addresses;
        for (char* e : elements) addresses.insert(Address(e));
        ASSERT_EQ(addresses.size(), elements.size());
        for (auto it = addresses.begin(); std::next(it) != addresses.end(); ++it)
            EXPECT_GE(*std::next(it) - *it, c.expectedElement);
    }
}

TEST(OzmTessElementPool, FreedElementsComeBackFirst)
{
    OzmTessPoolHolder holder(4, 64);
    void* a = holder.Allocate();
    void* b = holder.Allocate();
    EXPECT_EQ(Address(b) - Address(a), 8u) << "4-byte elements are handed out as 8";
    holder.Free(a);
    EXPECT_EQ(holder.GetPool()->GetFreeCount(), 7u);
    EXPECT_EQ(holder.Allocate(), a);
    holder.Free(b);
    holder.Free(a);
    EXPECT_EQ(holder.Allocate(), a) << "last freed, first out";
    EXPECT_EQ(holder.Allocate(), b);
    EXPECT_EQ(holder.GetPool()->GetChunkCount(), 1u);
}

TEST(OzmTessElementPool, ChunksAreAddedOnlyWhenAllAreFull)
{
    OzmTessElementPool pool(48, 480);
    const size_t capacity = pool.GetCapacity();
    ASSERT_EQ(capacity, 10u);

    std::vector<void*> first;
    for (size_t i = 0; i < capacity; ++i) first.push_back(pool.Allocate());
    EXPECT_EQ(pool.GetChunkCount(), 1u);
    void* overflow = pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 2u) << "capacity + 1 elements need a second chunk";
    for (size_t i = 1; i < capacity; ++i) pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    EXPECT_EQ(pool.GetFreeCount(), 0u);

    // Both chunks full: an element freed in the first is reused, no chunk added.
    pool.Free(first[3]);
    EXPECT_EQ(pool.Allocate(), first[3]);
    EXPECT_EQ(pool.GetChunkCount(), 2u);

    // Frees spread over both chunks are all found again, whatever the order of
    // the chunks in memory.
    pool.Free(overflow);
    pool.Free(first[0]);
    pool.Free(first[9]);
    std::set<void*> again = {pool.Allocate(), pool.Allocate(), pool.Allocate()};
    EXPECT_EQ(again, (std::set<void*>{overflow, first[0], first[9]}));
    EXPECT_EQ(pool.GetChunkCount(), 2u);
    pool.Allocate();
    EXPECT_EQ(pool.GetChunkCount(), 3u);
}

TEST(OzmTessElementPool, ManyChunksInAnyOrder)
{
    // Elements freed at random across many chunks go back to their own chunk:
    // every slot is handed out exactly once more before a chunk is added.
    OzmTessElementPool pool(24, 240);
    std::vector<void*> all;
    for (int i = 0; i < 1000; ++i) all.push_back(pool.Allocate());
    const size_t chunks = pool.GetChunkCount();
    EXPECT_EQ(chunks, 100u);
    std::set<void*> freed;
    for (size_t i = 0; i < all.size(); i += 7)
    {
        pool.Free(all[(i * 389) % all.size()]);
        freed.insert(all[(i * 389) % all.size()]);
    }
    EXPECT_EQ(pool.GetFreeCount(), freed.size());
    std::set<void*> reused;
    for (size_t i = 0; i < freed.size(); ++i) reused.insert(pool.Allocate());
    EXPECT_EQ(reused, freed);
    EXPECT_EQ(pool.GetChunkCount(), chunks);
    EXPECT_EQ(pool.GetFreeCount(), 0u);
}

TEST(OzmTessElementPool, ChunksGoThroughTheAllocationHooks)
{
    // An application that routes the SDK's memory elsewhere sees the pool's
    // chunks too, and gets every one of them back.
    OzmCountingHooks hooks;
    {
        OzmTessElementPool pool(24, 240);
        for (int i = 0; i < 25; ++i) pool.Allocate();
        EXPECT_EQ(pool.GetChunkCount(), 3u);
        EXPECT_GE(OzmCountingHooks::Blocks(), 3);
    }
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks());
}
