#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/name_counts.h"

// Counts stay with their names through growth and over-writes; names apart
// by a byte anywhere, by length only or by a zero byte are apart; names of
// any length, the longest first, are kept whole.
TEST(NameCounts, EachNameKeepsItsCount)
{
    std::vector<std::string> names = {
        std::string(70000, 'z'),        "", "Model::n1", "Model::n10", "Model::n1 ", "model::n1",
        std::string("Model::n1\0x", 11)};
    for (int i = 0; i < 2000; ++i) names.push_back("Model::node" + std::to_string(i));
    OzmNameCounts counts;
    EXPECT_EQ(counts.Find("Model::n1"), nullptr);
    for (size_t i = 0; i < names.size(); ++i)
    {
        ASSERT_EQ(counts.Find(names[i]), nullptr) << i;
        counts.Set(names[i], int(i));
    }
    for (size_t i = 0; i < names.size(); ++i)
    {
        int* count = counts.Find(names[i]);
        ASSERT_NE(count, nullptr) << i;
        EXPECT_EQ(*count, int(i));
        *count += 1;
    }
    counts.Set("Model::n10", -5);
    EXPECT_EQ(*counts.Find("Model::n10"), -5);
    EXPECT_EQ(*counts.Find("Model::n1"), 3);
    EXPECT_EQ(*counts.Find(std::string(70000, 'z')), 1);
    EXPECT_EQ(counts.Find(std::string(69999, 'z')), nullptr);
    EXPECT_EQ(counts.Find("Model::node2000"), nullptr);

    counts.Clear();
    EXPECT_EQ(counts.Find("Model::n1"), nullptr);
    counts.Set("Model::n1", 7);
    EXPECT_EQ(*counts.Find("Model::n1"), 7);
}
