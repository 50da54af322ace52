/*
 * Runs OzmBitArray through a table of cases that fix its byte count, the value of each bit and the
 * results of searching for set bits. Every case sets its bits in the listed order and then checks
 * storage, membership and searches on the same array. A last test sets a million bits in order and
 * limits the number of allocations.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "base/bit_array.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"

namespace {
constexpr uint32_t kNotFound = OzmBitArray::kNotFound;

struct BitCase
{
    const char* name;
    uint32_t constructBits;
    std::vector<uint32_t> set;
    // Size after all bits are set. Bit n needs n / 8 + 1 bytes, so bit 100 needs 13; the array may
    // round up, and the table holds the exact result.
    uint32_t byteCount;
    // (after, expected FindNext); after kNotFound stands for FindFirst.
    std::vector<std::pair<uint32_t, uint32_t>> finds;
};

class OzmBitArrayCases : public testing::TestWithParam<BitCase>
{};

TEST_P(OzmBitArrayCases, SetTestAndFind)
{
    const BitCase& c = GetParam();
    OzmBitArray bits(c.constructBits);
    for (uint32_t bit : c.set) bits.Set(bit);
    EXPECT_EQ(bits.GetByteCount(), c.byteCount);
    // Goes 16 bits past the storage, where Test must answer false.
    for (uint32_t bit = 0; bit < bits.GetByteCount() * 8 + 16; ++bit)
    {
        bool expected = false;
        for (uint32_t s : c.set) expected = expected || s == bit;
        ASSERT_EQ(bits.Test(bit), expected) << "bit " << bit;
    }
    for (const auto& [after, expected] : c.finds)
    {
        // kNotFound can stand for FindFirst in the table because FindNext has only one answer for
        // it, checked after the loop.
        if (after == kNotFound)
            EXPECT_EQ(bits.FindFirst(), expected);
        else
            EXPECT_EQ(bits.FindNext(after), expected) << "after " << after;
    }
    EXPECT_EQ(bits.FindNext(kNotFound), kNotFound);
}

const BitCase kBitCases[] = {
    {"empty", 0, {}, 0, {{kNotFound, kNotFound}, {5, kNotFound}}},
    {"bit 0 takes four bytes", 0, {0}, 4, {{kNotFound, 0}, {0, kNotFound}}},
    {"bit 100 asks 13 bytes and gets 14", 0, {100}, 14, {{kNotFound, 100}, {99, 100}, {100, kNotFound}}},
    {"bits 9 and 3", 0, {9, 3}, 4, {{kNotFound, 3}, {3, 9}, {9, kNotFound}, {0, 3}}},
    {"eight bits construct four bytes", 8, {}, 4, {{kNotFound, kNotFound}}},
    {"64 bits construct ten bytes", 64, {}, 10, {{kNotFound, kNotFound}}},
    {"byte counts of successive growth", 0, {7, 8, 40, 41, 48}, 8, {{kNotFound, 7}, {8, 40}, {41, 48}}},
    {"bits across many bytes", 0, {1000, 3, 511, 512}, 128, {{kNotFound, 3}, {3, 511}, {511, 512}, {512, 1000}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, OzmBitArrayCases, testing::ValuesIn(kBitCases),
                         [](const testing::TestParamInfo<BitCase>& test) {
                             // Row names contain blanks, which GoogleTest does not take in a test
                             // name, so they go through OzmParamName.
                             return OzmParamName(test.index, test.param.name);
                         });

TEST(OzmBitArray, SettingBitsInOrderReallocatesLogarithmically)
{
    OzmCountingHooks hooks;
    {
        OzmBitArray bits;
        for (uint32_t bit = 0; bit < 1000000; ++bit) bits.Set(bit);
        // Each step past the end asks one byte more: the count goes 6, 10, 14, ...
        EXPECT_EQ(bits.GetByteCount(), 125002u);
        EXPECT_TRUE(bits.Test(999999));
        // This is the last stored bit, 125002 * 8 - 1 = 1000015. It was never set, so growing must
        // leave added bits clear.
        EXPECT_FALSE(bits.Test(1000000 + 15));
    }
    // The byte count rises by 4 at a time, some 31250 steps, so memory has to be reserved well
    // ahead of the count.
    EXPECT_LT(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 40);
}
}  // namespace
