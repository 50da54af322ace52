// What a reader believes of claimed sizes: counts against the bytes left,
// sums and products that would wrap, array limits, and nesting depth.

#include <gtest/gtest.h>

#include <cstdint>

#include "fileio/read/read_limits.h"

namespace {
TEST(OzmReadLimits, ClaimedCountsAgainstTheBytesLeft)
{
    const struct
    {
        OzmUInt64 mCount, mItemBytes, mLeft;
        bool mFits;
    } cases[] = {
        {0, 4, 0, true},
        {3, 4, 12, true},
        {4, 4, 15, false},
        {UINT64_MAX, 2, UINT64_MAX, false},
        {UINT64_MAX / 8 + 1, 8, UINT64_MAX, false},  // count * 8 would wrap to a small number
        {1000, 0, 0, true},                          // items that take no bytes
    };
    for (const auto& c : cases)
        EXPECT_EQ(OzmReadCountFits(c.mCount, c.mItemBytes, c.mLeft), c.mFits)
            << c.mCount << " x " << c.mItemBytes << " in " << c.mLeft;
}

TEST(OzmReadLimits, SumsAndProductsDoNotWrap)
{
    EXPECT_EQ(OzmReadAddSaturated(1, 2), 3u);
    EXPECT_EQ(OzmReadAddSaturated(UINT64_MAX - 1, 1), UINT64_MAX);
    EXPECT_EQ(OzmReadAddSaturated(UINT64_MAX - 1, 2), UINT64_MAX);
    OzmUInt64 product = 7;
    EXPECT_TRUE(OzmReadMultiply(0, UINT64_MAX, product));
    EXPECT_EQ(product, 0u);
    EXPECT_TRUE(OzmReadMultiply(UINT32_MAX, UINT32_MAX, product));
    EXPECT_EQ(product, OzmUInt64(UINT32_MAX) * UINT32_MAX);
    product = 7;
    EXPECT_FALSE(OzmReadMultiply(OzmUInt64(1) << 32, OzmUInt64(1) << 32, product));
    EXPECT_EQ(product, 7u);
}

TEST(OzmReadLimits, ArraysWithinBothLimits)
{
    OzmReadLimits limits;
    EXPECT_TRUE(limits.ArrayFits(OzmReadLimits::kMaxArrayElements, 8));
    EXPECT_FALSE(limits.ArrayFits(OzmReadLimits::kMaxArrayElements + 1, 1));
    EXPECT_FALSE(limits.ArrayFits(1, UINT64_MAX / 2 + 1));
    // Element bytes held within an int: the largest count for each size.
    limits.mMaxArrayBytes = INT32_MAX;
    for (OzmUInt64 size : {1u, 4u, 8u})
    {
        const OzmUInt64 most = size == 1 ? OzmReadLimits::kMaxArrayElements : OzmUInt64(INT32_MAX) / size;
        EXPECT_TRUE(limits.ArrayFits(most, size)) << size;
        EXPECT_FALSE(limits.ArrayFits(most + 1, size)) << size;
    }
    EXPECT_TRUE(limits.NameFits(limits.mMaxNameLength));
    EXPECT_FALSE(limits.NameFits(limits.mMaxNameLength + 1));
    EXPECT_FALSE(limits.StringFits(limits.mMaxStringLength + 1));
}

TEST(OzmReadLimits, DepthIsBounded)
{
    OzmReadDepth depth(2);
    {
        OzmReadDepthScope one(depth);
        OzmReadDepthScope two(depth);
        OzmReadDepthScope three(depth);
        EXPECT_TRUE(one.Entered() && two.Entered());
        EXPECT_FALSE(three.Entered());
        EXPECT_EQ(depth.Depth(), 2);
        EXPECT_TRUE(depth.Refused());
    }
    // A refused level is not left twice.
    EXPECT_EQ(depth.Depth(), 0);
    EXPECT_TRUE(depth.Enter());
}
}  // namespace
