/*
 * Checks a set of pointer pairs kept in key order: how its storage grows, lookup by key, access by
 * index, and the answers for absent keys and bad indexes. Ptr turns plain integers into addresses
 * so that the tests control the key order, and the tests only compare these pointers, never
 * dereference them. Each test builds its own sets, so none depends on another.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "base/ptr_pair_set.h"

namespace {
void* Ptr(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}
}  // namespace

TEST(OzmPtrPairSet, BlockSizeBelowTwoGrowsOnePairAtATime)
{
    OzmPtrPairSet set(0);
    EXPECT_EQ(set.GetBlockSize(), 1);
    for (uintptr_t i = 1; i <= 5; ++i)
    {
        set.Add(Ptr(i), Ptr(i * 10));
        EXPECT_EQ(set.GetBlockCount(), int(i));
    }
    OzmPtrPairSet blocks(20);
    // Twenty pairs fill the first block, so the 21st needs a second one.
    for (uintptr_t i = 1; i <= 21; ++i) blocks.Add(Ptr(i), nullptr);
    EXPECT_EQ(blocks.GetBlockCount(), 2);
}

TEST(OzmPtrPairSet, FindsEveryKeyInAnyAdditionOrder)
{
    std::vector<uintptr_t> keys;
    for (uintptr_t i = 1; i <= 500; ++i) keys.push_back(i * 16);
    for (int order = 0; order < 3; ++order)
    {
        if (order == 1) std::reverse(keys.begin(), keys.end());
        if (order == 2) std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
        OzmPtrPairSet set(20);
        for (uintptr_t key : keys) ASSERT_TRUE(set.Add(Ptr(key), Ptr(key + 1)));
        for (uintptr_t key : keys)
        {
            // Neither a valid index nor the -1 of a miss, so an index that Find leaves unwritten
            // is not mistaken for a result.
            int index = -2;
            ASSERT_EQ(set.Find(Ptr(key), &index), Ptr(key + 1));
            void* found = nullptr;
            ASSERT_EQ(set.GetFromIndex(index, &found), Ptr(key + 1));
            ASSERT_EQ(found, Ptr(key));
        }
        // Index order is key order.
        for (int i = 0; i < set.GetCount(); ++i)
        {
            void* key = nullptr;
            set.GetFromIndex(i, &key);
            // Keys run from 16 to 8000 in steps of 16, so index 0 holds 16 and index 499 holds
            // 8000.
            ASSERT_EQ(key, Ptr(uintptr_t(i + 1) * 16));
        }
    }
}

TEST(OzmPtrPairSet, AbsenceAndRangeGiveNull)
{
    OzmPtrPairSet set(4);
    int index = 7;
    EXPECT_EQ(set.Find(Ptr(8), &index), nullptr);
    EXPECT_EQ(index, -1);
    set.Add(Ptr(8), Ptr(1));
    set.Add(Ptr(8), Ptr(2));            // equal keys may occur
    set.Add(Ptr(UINTPTR_MAX), Ptr(3));  // unsigned address order
    EXPECT_EQ(set.Find(Ptr(9), &index), nullptr);
    EXPECT_EQ(index, -1);
    void* value = set.Find(Ptr(8), &index);
    EXPECT_TRUE(value == Ptr(1) || value == Ptr(2));
    EXPECT_EQ(set.Find(Ptr(UINTPTR_MAX)), Ptr(3));
    void* key = Ptr(42);
    EXPECT_EQ(set.GetFromIndex(-1, &key), nullptr);
    // Three pairs are stored, so 3 is the first index past the end, and the key output must keep
    // its 42.
    EXPECT_EQ(set.GetFromIndex(3, &key), nullptr);
    EXPECT_EQ(key, Ptr(42));
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.GetBlockCount(), 0);
    EXPECT_EQ(set.Find(Ptr(8)), nullptr);
}
