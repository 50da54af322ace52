#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/name_set.h"
#include "support/counting_hooks.h"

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

    int index = 7;
    EXPECT_EQ(set.Find("c", &index), &gC);
    EXPECT_EQ(index, 2);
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

TEST(OzmNameSet, AddsInBulkOrderAsAddsLookedUpOneByOne)
{
    // Many equal names (also differing in case only), added all at once to
    // one set and with a lookup after every add to the other: both keep the
    // same order, the newest of equal names first.
    const char* const kBases[] = {"Model", "model", "MODEL", "Geometry", "geometry", "Node", "a", "B", "", "zeta"};
    std::vector<std::string> names;
    for (int i = 0; i < 3000; ++i) names.push_back(std::string(kBases[(i * 7) % 10]) + std::to_string(i % 13));
    std::vector<int> data(names.size());

    for (bool caseSensitive : {false, true})
    {
        SCOPED_TRACE(caseSensitive ? "case-sensitive" : "case-insensitive");
        OzmNameSet bulk(20, caseSensitive), stepwise(20, caseSensitive);
        for (size_t i = 0; i < names.size(); ++i)
        {
            bulk.Add(names[i].c_str(), &data[i]);
            stepwise.Add(names[i].c_str(), &data[i]);
            stepwise.Find(names[i].c_str());
        }
        ASSERT_EQ(bulk.GetCount(), int(names.size()));
        for (int i = 0; i < bulk.GetCount(); ++i) ASSERT_EQ(bulk.GetFromIndex(i), stepwise.GetFromIndex(i)) << i;
        EXPECT_EQ(bulk.Find("model3"), stepwise.Find("model3"));
    }

    // Removal and writes by index see the new entries in order too.
    OzmNameSet set(20);
    for (int i = 20; i > 0; --i) set.Add(std::to_string(i % 10).c_str(), &data[size_t(i)]);
    set.RemoveFromIndex(0);  // the "0" added last
    EXPECT_EQ(set.GetCount(), 19);
    EXPECT_EQ(set.GetFromIndex(0), &data[20]);
    for (int i = 0; i < 12; ++i) set.Add("9", &data[size_t(100 + i)]);
    EXPECT_EQ(set.DataAt(set.GetCount() - 1), &data[19]);  // the oldest "9" stays last
    set.RemoveFromIndex(set.GetCount() - 1);
    set.Add("", &data[0]);
    EXPECT_EQ(set.GetFromIndex(0), &data[0]);
    EXPECT_EQ(set.Find("9"), &data[111]);
}

TEST(OzmNameSet, AddingChangesNoOrderMadeUnderTheOtherComparison)
{
    OzmNameSet set(20);
    set.Add("B", &gB);
    set.Add("a", &gA);
    set.Add("c", &gC);
    set.SetCaseSensitive(true);  // the entries keep the order they were added in
    EXPECT_EQ(Names(set), (std::vector<std::string>{"a", "B", "c"}));
    EXPECT_EQ(set.Find("a"), nullptr);  // searched under the other comparison
    EXPECT_EQ(set.Find("c"), &gC);
}

TEST(OzmNameSet, ManyAddsGrowGeometricallyAndEndSorted)
{
    // Names arriving in descending order, the worst case for keeping the
    // entries sorted on every add (bench/name_set_bench.cpp times it).
    const int count = 300000;
    std::vector<std::string> names(count);
    for (int i = 0; i < count; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "n%07d", count - i);
        names[size_t(i)] = name;
    }
    OzmNameSet set(20, true);
    {
        OzmCountingHooks hooks;
        for (const std::string& name : names) set.Add(name.c_str(), nullptr);
        EXPECT_LT(OzmCountingHooks::Grows(), 100);  // the entry storage grows geometrically, not by 20
    }
    int index = -1;
    set.Find("n0000001", &index);
    EXPECT_EQ(index, 0);
    set.Find("n0300000", &index);
    EXPECT_EQ(index, count - 1);
}
