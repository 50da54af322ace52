// Collada number lists: what a list keeps and the cause it gives when it
// stops, where reading one number at a time and reading a whole list must
// agree: at its count, at a token that is no number, at an integer past 32
// bits, after numbers the array already held.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "fileio/collada/collada_parser.h"
#include "support/param_names.h"

namespace {
// One row: a text, the largest count handed to the reader, and what must come back. The kept
// numbers are those read before the stop, without the one the test puts in the array beforehand.
struct RealListCase
{
    const char* mText;
    // -1 sets no limit. 0 is a real limit: an empty text passes under it, while "5" is refused
    // with nothing kept.
    int mMaxCount;
    bool mOk;
    const char* mWhy;  // when not ok
    std::vector<double> mKept;
};

// GoogleTest finds this by argument-dependent lookup when it prints a failing row, so it has to
// stay in the namespace of the row type.
void PrintTo(const RealListCase& c, std::ostream* os)
{
    *os << c.mText << " max " << c.mMaxCount;
}

// The token is judged before the count: "1 2 x" with room for two gives "not a number: x", while
// "1 2 3" gives the count as cause. A number too large for a double is kept as infinity, but the
// word inf is refused. The quoted token is cut at 32 characters, as the row with the doubled
// alphabet shows.
const RealListCase kRealLists[] = {
    {"1 2 3", 2, false, "more numbers than its count", {1, 2}},
    {"1 2 x", 2, false, "not a number: x", {1, 2}},
    {"1 2 3x", 2, false, "not a number: 3x", {1, 2}},
    {"1 2 \n", 2, true, "", {1, 2}},
    {"", 0, true, "", {}},
    {"5", 0, false, "more numbers than its count", {}},
    {" -.5 +2e1\t7", -1, true, "", {-0.5, 20, 7}},
    {"1 inf", -1, false, "not a number: inf", {1}},
    {"1 nan 2", 5, false, "not a number: nan", {1}},
    {"1e400 2", -1, true, "", {HUGE_VAL, 2}},
    {"1,5", -1, false, "not a number: 1,5", {}},
    {"1 0.123456789012345678901234567890123456789", -1, true, "", {1, 0.123456789012345678901234567890123456789}},
    {"1 abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz",
     -1,
     false,
     "not a number: abcdefghijklmnopqrstuvwxyzabcdef",
     {1}},
};

class ColladaRealLists : public testing::TestWithParam<RealListCase>
{};

TEST_P(ColladaRealLists, KeepWhatWasReadAndTellWhy)
{
    const RealListCase& c = GetParam();
    OzmArray<double> values;
    values.Add(-7.0);  // held before: kept in front
    OzmString why;
    EXPECT_EQ(OzmColladaReadReals(c.mText, values, c.mMaxCount, why), c.mOk);
    if (!c.mOk)
    {
        EXPECT_STREQ(why.Buffer(), c.mWhy);
    }
    // The extra one is the -7.0 held before the read. A fatal check, since the loop below indexes
    // up to this count.
    ASSERT_EQ(values.GetCount(), int(c.mKept.size()) + 1);
    EXPECT_EQ(values.GetAt(0), -7.0);
    for (size_t i = 0; i < c.mKept.size(); ++i) EXPECT_EQ(values.GetAt(int(i) + 1), c.mKept[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, ColladaRealLists, testing::ValuesIn(kRealLists), OzmPrintedParamName());

struct IntListCase
{
    const char* mText;
    bool mOk;
    const char* mWhy;
    std::vector<int> mKept;
};

void PrintTo(const IntListCase& c, std::ostream* os)
{
    *os << c.mText;
}

// Form is judged before range: 99999999999x is "not an integer" although its digits alone would
// already be outside 32 bits. 4294967297 is 2^32 + 1 and would wrap to 1, so it must stop the list
// with only 1 and 2 kept.
const IntListCase kIntLists[] = {
    {"0 1 2 12345678 123456789", true, "", {0, 1, 2, 12345678, 123456789}},
    {"-2147483648 2147483647 +3", true, "", {-2147483648, 2147483647, 3}},
    {"1 2 4294967297 3", false, "an integer outside 32 bits: 4294967297", {1, 2}},
    {"1 2147483648", false, "an integer outside 32 bits: 2147483648", {1}},
    {"1 99999999999x", false, "not an integer: 99999999999x", {1}},
    {"1 2x", false, "not an integer: 2x", {1}},
    {"1 2.5", false, "not an integer: 2.5", {1}},
    {" \n", true, "", {}},
};

class ColladaIntLists : public testing::TestWithParam<IntListCase>
{};

TEST_P(ColladaIntLists, KeepWhatWasReadAndTellWhy)
{
    const IntListCase& c = GetParam();
    OzmArray<int> values;
    OzmString why;
    EXPECT_EQ(OzmColladaReadInts(c.mText, values, why), c.mOk);
    if (!c.mOk)
    {
        EXPECT_STREQ(why.Buffer(), c.mWhy);
    }
    ASSERT_EQ(values.GetCount(), int(c.mKept.size()));
    for (size_t i = 0; i < c.mKept.size(); ++i) EXPECT_EQ(values.GetAt(int(i)), c.mKept[i]) << i;
}

INSTANTIATE_TEST_SUITE_P(Texts, ColladaIntLists, testing::ValuesIn(kIntLists), OzmPrintedParamName());

// A list longer than any first guess of its room, read whole.
TEST(ColladaNumberLists, LongListsReadWhole)
{
    // A fraction of .25 is exact in binary, so the last real can be compared with ==. The largest
    // integer, 99999 * 7 = 699993, stays well inside 32 bits.
    std::string reals, ints;
    for (int i = 0; i < 100000; ++i)
    {
        reals += std::to_string(i) + ".25 ";
        ints += std::to_string(i * 7) + " ";
    }
    OzmArray<double> values;
    OzmArray<int> indices;
    OzmString why;
    ASSERT_TRUE(OzmColladaReadReals(reals, values, -1, why)) << why.Buffer();
    ASSERT_TRUE(OzmColladaReadInts(ints, indices, why)) << why.Buffer();
    ASSERT_EQ(values.GetCount(), 100000);
    ASSERT_EQ(indices.GetCount(), 100000);
    EXPECT_EQ(values.GetAt(99999), 99999.25);
    EXPECT_EQ(indices.GetAt(99999), 99999 * 7);
}
}  // namespace
