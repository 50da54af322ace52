#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "fileio/native/v6/record_name_index.h"

namespace {
OzmObject* ObjectNumber(size_t i)
{
    // Never read through: the index only hands them back.
    return reinterpret_cast<OzmObject*>(uintptr_t(0x1000 + 16 * i));
}
}  // namespace

// Names come back to their first object whether looked up in the order
// they were added, in another order or after the table grew; names that
// differ by a byte anywhere, by length only or by a zero byte are apart.
TEST(RecordNameIndex, FindsTheFirstObjectOfEachName)
{
    std::vector<std::string> names = {"",
                                      "Model::Scene",
                                      "Model::n1",
                                      "Model::n10",
                                      "Model::n1 ",
                                      "model::n1",
                                      std::string("Model::n1\0x", 11),
                                      "Geometry::Mesh",
                                      std::string(70000, 'x'),
                                      std::string(69999, 'x') + "y"};
    for (int i = 0; i < 3000; ++i) names.push_back("Model::node" + std::to_string(i));
    OzmRecordNameIndex index;
    index.Reserve(4);  // grows well past what was reserved
    for (size_t i = 0; i < names.size(); ++i)
    {
        index.Add(names[i], ObjectNumber(i));
        // A name taken keeps its first object, whether looked up between
        // the adds or not.
        if (i == 2) index.Add("Model::n1", ObjectNumber(99999));
        if (i % 1000 == 999)
        {
            EXPECT_EQ(index.Find(names[i / 2]), ObjectNumber(i / 2));
        }
    }
    index.Add(std::string(70000, 'x'), ObjectNumber(99999));
    index.Add("Model::n1", ObjectNumber(99999));
    std::vector<size_t> order(names.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::vector<std::vector<size_t>> orders = {order, order};
    std::reverse(orders[1].begin(), orders[1].end());
    orders.push_back(order);
    std::shuffle(orders[2].begin(), orders[2].end(), std::mt19937(7));
    for (const std::vector<size_t>& walk : orders)
        for (size_t i : walk) ASSERT_EQ(index.Find(names[i]), ObjectNumber(i)) << names[i].substr(0, 20);
    for (const char* missing : {"Model::n", "Model::n100", "Model::node3000", "x", "Model::Scene "})
        EXPECT_EQ(index.Find(missing), nullptr) << missing;
    EXPECT_EQ(index.Find(std::string(70001, 'x')), nullptr);
    // The later object of a name is never the one tried first.
    EXPECT_EQ(index.Find(names.back()), ObjectNumber(names.size() - 1));
    EXPECT_EQ(index.Find(std::string(70000, 'x')), ObjectNumber(8));
    EXPECT_EQ(index.Find("Model::n1"), ObjectNumber(2));

    index.Clear();
    EXPECT_EQ(index.Find("Model::n1"), nullptr);
    // A name longer than a block of names first: the names after it get a
    // block of their own.
    const std::string longName(70000, 'z');
    index.Add(longName, ObjectNumber(1));
    index.Add("Model::n1", ObjectNumber(2));
    index.Add("Model::n2", ObjectNumber(3));
    EXPECT_EQ(index.Find(longName), ObjectNumber(1));
    EXPECT_EQ(index.Find("Model::n2"), ObjectNumber(3));
    EXPECT_EQ(index.Find("Model::n1"), ObjectNumber(2));
    index.Clear();
    index.Add("Model::n1", ObjectNumber(5));
    EXPECT_EQ(index.Find("Model::n1"), ObjectNumber(5));
}
