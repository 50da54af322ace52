// The unique-name table: clashes ignore case and are resolved by a blank
// and a counter, or by raising a trailing number; names of blanks become
// "Default"; a file-extension digit is not a counter.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/motion/unique_name_table.h"

namespace {
struct NamesCase
{
    const char* id;
    std::vector<const char*> in;
    std::vector<const char*> out;
};

const NamesCase kNames[] = {
    {"ThreeMarkers", {"Marker", "Marker", "Marker"}, {"Marker", "Marker 1", "Marker 2"}},
    {"TrailingNumberRaised", {"LFHD2", "LFHD2"}, {"LFHD2", "LFHD3"}},
    {"ClashIgnoresCaseKeepsSecondCase", {"LFHD2", "lfhd2"}, {"LFHD2", "lfhd3"}},
    {"ExtensionDigitIsPartOfTheName", {"clip.mp3", "clip.mp3"}, {"clip.mp3", "clip.mp3 1"}},
    {"OnlyTheFirstExtensionDigitStays", {"clip.mp45", "clip.mp45"}, {"clip.mp45", "clip.mp46"}},
    {"BlanksAreDefault", {"   ", "Default"}, {"Default", "Default 1"}},
    {"BlanksTrimmed", {"  Knee  ", "Knee"}, {"Knee", "Knee 1"}},
    {"AllDigits", {"12", "12"}, {"12", "13"}},
    {"RaisedNumberSkipsTakenOnes", {"A1", "A2", "A1"}, {"A1", "A2", "A3"}},
};

class UniqueNames : public ::testing::TestWithParam<NamesCase>
{};

TEST_P(UniqueNames, AreHandedOutInOrder)
{
    OzmUniqueNameTable table(8, 64);
    const NamesCase& c = GetParam();
    for (size_t i = 0; i < c.in.size(); ++i)
    {
        const char* made = table.MakeUniqueAndAdd(c.in[i], i + 1);
        ASSERT_NE(made, nullptr);
        EXPECT_STREQ(made, c.out[i]) << i;
    }
    // Every name is found again by its key after later additions moved the
    // text.
    for (size_t i = 0; i < c.in.size(); ++i) EXPECT_STREQ(table.FindByKey(i + 1), c.out[i]);
}

INSTANTIATE_TEST_SUITE_P(Cases, UniqueNames, ::testing::ValuesIn(kNames),
                         [](const ::testing::TestParamInfo<NamesCase>& row) { return std::string(row.param.id); });

TEST(UniqueNameTable, EmptyNameAddsNothing)
{
    OzmUniqueNameTable table(8, 64);
    EXPECT_EQ(table.MakeUniqueAndAdd("", 1), nullptr);
    EXPECT_EQ(table.FindByKey(1), nullptr);
}

TEST(UniqueNameTable, FindByKeyAnswersTheNewestEntry)
{
    OzmUniqueNameTable table(8, 64);
    EXPECT_EQ(table.FindByKey(7), nullptr);
    table.MakeUniqueAndAdd("first", 7);
    table.MakeUniqueAndAdd("second", 7);
    EXPECT_STREQ(table.FindByKey(7), "second");
    EXPECT_EQ(table.FindByKey(8), nullptr);
    table.Clear();
    EXPECT_EQ(table.FindByKey(7), nullptr);
    EXPECT_STREQ(table.MakeUniqueAndAdd("first", 1), "first");
}

// Names past the work buffer are cut before numbering, so the blank and the
// counter always fit (the long names of a hostile file).
TEST(UniqueNameTable, LongNamesAreCutBeforeNumbering)
{
    OzmUniqueNameTable table(8, 64);
    const std::string longName(5000, 'a');
    // A thousand characters of which the last hundred are a number far past
    // any counter.
    const std::string digits = std::string(900, 'b') + std::string(1500, '9');
    const std::string first = table.MakeUniqueAndAdd(longName.c_str(), 1);
    const std::string second = table.MakeUniqueAndAdd(longName.c_str(), 2);
    EXPECT_EQ(first.size(), size_t(OzmUniqueNameTable::kMaxNameLength));
    EXPECT_EQ(second, first + " 1");
    const std::string d1 = table.MakeUniqueAndAdd(digits.c_str(), 3);
    const char* d2 = table.MakeUniqueAndAdd(digits.c_str(), 4);
    ASSERT_NE(d2, nullptr);
    EXPECT_NE(d1, d2);
    EXPECT_LT(std::string(d2).size(), size_t(OzmUniqueNameTable::kWorkSize));
}

TEST(UniqueNameTable, ManyClashesStayDistinct)
{
    OzmUniqueNameTable table(2, 3);
    std::vector<std::string> made;
    for (int i = 0; i < 300; ++i) made.push_back(table.MakeUniqueAndAdd("M", OzmUInt64(i) + 1));
    EXPECT_EQ(made[0], "M");
    EXPECT_EQ(made[299], "M 299");
    for (int i = 0; i < 300; ++i) EXPECT_EQ(made[size_t(i)], table.FindByKey(OzmUInt64(i) + 1));
}
}  // namespace
