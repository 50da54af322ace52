/*
 * Checks that a set of names with attached pointers stays sorted and answers lookups by name and
 * by index through adding, removing and clearing. The stored values are addresses of three
 * file-level ints, so comparing pointers tells which entry came back. Names walks the indices from
 * zero to expose the stored order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/name_set.h"

namespace {
std::vector<std::string> Names(const OzmNameSet& set)
{
    std::vector<std::string> names;
    for (int i = 0; i < set.GetCount(); ++i)
    {
        const char* name = nullptr;
        set.GetFromIndex(i, &name);
        names.push_back(name);
    }
    return names;
}

int gA, gB, gC;
}  // namespace

TEST(OzmNameSet, KeepsNamesSortedAcrossBlockGrowth)
{
    OzmNameSet set(2);
    set.Add("b", &gB);
    set.Add("a", &gA);
    set.Add("c", &gC);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(set.GetFromIndex(1), &gB);
    EXPECT_EQ(set.GetFromIndex(3), nullptr);
    EXPECT_EQ(set.GetFromIndex(-1), nullptr);

    // Starts at 7 so that the 2 below can only come from Find; the later miss must then overwrite
    // that 2 with -1.
    int index = 7;
    EXPECT_EQ(set.Find("c", &index), &gC);
    EXPECT_EQ(index, 2);
    // DataAt gives a reference to the stored pointer, so this replaces the value under "c" and
    // leaves its name in place.
    set.DataAt(2) = &gA;
    EXPECT_EQ(set.Find("c"), &gA);

    set.RemoveFromIndex(0);
    EXPECT_EQ(Names(set), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(set.Find("a", &index), nullptr);
    EXPECT_EQ(index, -1);

    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.Find("b", &index), nullptr);
    EXPECT_EQ(index, -1);
    set.Add("again", &gA);  // usable after Clear
    EXPECT_EQ(set.Find("again"), &gA);
}

TEST(OzmNameSet, ComparisonFollowsTheCaseFlag)
{
    OzmNameSet insensitive(20);
    EXPECT_FALSE(insensitive.IsCaseSensitive());
    insensitive.Add("name", &gA);
    EXPECT_EQ(insensitive.Find("NAME"), &gA);

    OzmNameSet sensitive(20, true);
    sensitive.Add("name", &gA);
    sensitive.Add("Zeta", &gB);
    EXPECT_EQ(sensitive.Find("NAME"), nullptr);
    EXPECT_EQ(Names(sensitive), (std::vector<std::string>{"Zeta", "name"}));  // byte order

    // Bytes above 0x7F sort after ASCII in both modes.
    insensitive.Add("\xC3\xA9", &gC);
    insensitive.Add("Z", &gB);
    EXPECT_EQ(Names(insensitive), (std::vector<std::string>{"name", "Z", "\xC3\xA9"}));
}

TEST(OzmNameSet, EqualNamesKeepTheNewestFirst)
{
    OzmNameSet set(20);
    set.Add("dup", &gA);
    // Equal to "dup" without case, so it goes in ahead of it; the empty name then moves them to 1
    // and 2.
    set.Add("DUP", &gB);
    set.Add(nullptr, &gC);
    ASSERT_EQ(set.GetCount(), 3);
    EXPECT_EQ(set.GetFromIndex(0), &gC);  // a null name is the empty name
    EXPECT_EQ(set.GetFromIndex(1), &gB);
    EXPECT_EQ(set.GetFromIndex(2), &gA);
    int index = -1;
    EXPECT_EQ(set.Find("Dup", &index), &gB);
    EXPECT_EQ(index, 1);
}
