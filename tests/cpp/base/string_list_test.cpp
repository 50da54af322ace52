/*
 * Checks the string list by copying its items into a vector with Texts, so one comparison covers
 * order, count and content. The parameterised test sends a text through SetText and back through
 * GetText, with "~" as the separator. The other tests edit by index, copy lists and balance
 * allocations against frees.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/string_list.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"

namespace {
std::vector<std::string> Texts(const OzmStringList& list)
{
    std::vector<std::string> texts;
    for (int i = 0; i < list.GetCount(); ++i) texts.push_back(list.GetStringAt(i));
    return texts;
}

struct TextCase
{
    const char* text;
    std::vector<std::string> items;
    // SetText returns one less than the number of items, and 0 for an empty list: "a~~b" makes
    // three items and gives 2.
    int result;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << (c.text ? c.text : "null");
}

}  // namespace

class StringListText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(StringListText, SetTextSplitsAndGetTextJoins)
{
    const TextCase& c = GetParam();
    OzmStringList list;
    // An old item with reference 5 shows that SetText replaces the content and that the new items
    // get reference 0.
    list.Add("old", 5);
    EXPECT_EQ(list.SetText(c.text), c.result);
    EXPECT_EQ(Texts(list), c.items);
    for (int i = 0; i < list.GetCount(); ++i) EXPECT_EQ(list.GetReferenceAt(i), 0);
    OzmString joined("x:");
    list.GetText(joined);  // appends
    std::string expected = "x:";
    // Separators go between items only, so "a~b~" comes back as "a~b".
    for (size_t i = 0; i < c.items.size(); ++i) expected += (i ? "~" : "") + c.items[i];
    EXPECT_EQ(std::string(joined.Buffer()), expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, StringListText, ::testing::Values(
    TextCase{"a~~b", {"a", "", "b"}, 2},
    TextCase{"a~b~", {"a", "b"}, 1},
    TextCase{"~a", {"", "a"}, 1},
    TextCase{"~", {""}, 0},
    TextCase{"", {}, 0},
    TextCase{nullptr, {}, 0},
    TextCase{"single", {"single"}, 0}), OzmPrintedParamName());

TEST(OzmStringList, EditingAndLookup)
{
    OzmStringList list;
    EXPECT_EQ(list.Add("b", 2), 0);
    EXPECT_EQ(list.InsertAt(0, "a", 1), 0);
    // An index past the end appends and returns the real position, here 2; null text is stored as
    // "".
    EXPECT_EQ(list.InsertAt(99, nullptr, 3), 2);
    EXPECT_EQ(list.InsertAt(-1, "never"), -1);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(list.GetReferenceAt(1), 2);
    EXPECT_EQ(list.Find("b"), 1);
    EXPECT_EQ(list.Find(""), 2);
    EXPECT_EQ(list.Find("B"), -1);
    EXPECT_TRUE(list.SetStringAt(2, "c"));
    EXPECT_FALSE(list.SetStringAt(3, "d"));
    EXPECT_FALSE(list.SetStringAt(-1, "d"));
    list.RemoveAt(0);
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"b", "c"}));
}
// clang-format on

TEST(OzmStringList, CopiesHoldTheirOwnItems)
{
    OzmStringList list;
    list.Add("one", 11);
    list.Add("two", 22);
    OzmStringList copy(list);
    copy.SetStringAt(0, "uno");
    EXPECT_EQ(Texts(list), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(copy.GetReferenceAt(1), 22);

    OzmStringList assigned;
    assigned.Add("gone");
    assigned = list;
    EXPECT_EQ(Texts(assigned), Texts(list));
    // Copying a list onto itself has to keep the items, which clearing the target first would
    // lose.
    assigned.CopyFrom(assigned);
    assigned = assigned;
    EXPECT_EQ(Texts(assigned), Texts(list));
}

TEST(OzmStringList, EveryItemIsFreedThroughTheHooks)
{
    OzmCountingHooks hooks;
    {
        // Both lists end with this block, so their frees are counted before the totals are
        // compared.
        OzmStringList list;
        list.SetText("a~b~c~d");
        list.RemoveAt(1);
        list.InsertAt(-5, "refused");
        OzmStringList copy(list);
        copy.Clear();
        copy.Add("e");
    }
    EXPECT_GT(hooks.Blocks(), 0);
    EXPECT_EQ(hooks.Blocks(), hooks.Frees());
}
