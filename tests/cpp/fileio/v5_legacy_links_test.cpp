// The older version-5 layout links its models by the child names each
// record lists, in record order: a child may come before its parent, long
// chains are linked in any order, a child listed twice moves to the later
// parent, and a list that closes a cycle, however long, refuses the file.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "cpp/fileio/native_file_fixture.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

using namespace native_test;

namespace {
// These helpers write small version-5 text files, import them and check the node tree that comes
// out. The builders make lists of records in a chosen order, and LegacyText turns a list into file
// text. The test walks a table of cases, giving each its own World, and compares either the
// refusal message or each named node's parent. Record order is the main variable, so the same
// chain or cycle appears under several orders.
struct Record
{
    std::string name;
    std::vector<std::string> children;
};

std::string LegacyText(const std::vector<Record>& records)
{
    std::string text = "; OZM 5.0.0 project file\n; ----------------------------------------------------\n\n";
    for (const Record& record : records)
    {
        // The "Model::" prefix is written on both the record and its Children entries so that they
        // match, while the test looks nodes up by the bare name.
        text += "Model: \"Model::" + record.name + "\" {\n\tType: \"Null\"\n";
        for (const std::string& child : record.children) text += "\tChildren: \"Model::" + child + "\"\n";
        text += "}\n";
    }
    return text;
}

// A chain of count nodes, each the child of the one before; the records
// come in the order of the indices given.
std::vector<Record> Chain(const char* prefix, int count, const std::vector<int>& order)
{
    std::vector<Record> records;
    for (int i : order)
    {
        Record record{prefix + std::to_string(i), {}};
        // The last index gets no child, which leaves the chain open. With count 3 and order 2,1,0
        // the records are c2 with none, c1 listing c2, then c0 listing c1.
        if (i + 1 < count) record.children.push_back(prefix + std::to_string(i + 1));
        records.push_back(record);
    }
    return records;
}

std::vector<int> Indices(int count, bool reversed)
{
    std::vector<int> order;
    // For count 3 this gives 0,1,2, or 2,1,0 when reversed.
    for (int i = 0; i < count; ++i) order.push_back(reversed ? count - 1 - i : i);
    return order;
}

// Even indices first, then odd ones: joins of trees built apart.
std::vector<int> Interleaved(int count)
{
    // For count 5 the order is 0,2,4,1,3, so no two neighbours in the chain are adjacent records.
    std::vector<int> order;
    for (int start : {0, 1})
        for (int i = start; i < count; i += 2) order.push_back(i);
    return order;
}

struct LinkCase
{
    const char* what;
    std::vector<Record> records;
    bool reads;
    // Each node's parent ("" for the root) when the file reads.
    std::vector<std::pair<std::string, std::string>> parents;
};

// The expected parents depend only on the chain, not on record order, so all the open chain cases
// share them.
std::vector<std::pair<std::string, std::string>> ChainParents(const char* prefix, int count)
{
    std::vector<std::pair<std::string, std::string>> parents;
    for (int i = 0; i < count; ++i)
        parents.emplace_back(prefix + std::to_string(i), i == 0 ? "" : prefix + std::to_string(i - 1));
    return parents;
}

// Works on its own copy of the records and keeps their order. If no record is named last, the list
// comes back unchanged and no cycle is made.
std::vector<Record> Closed(std::vector<Record> records, const std::string& last, const std::string& first)
{
    for (Record& record : records)
        if (record.name == last) record.children.push_back(first);
    return records;
}
}  // namespace

TEST(V5LegacyLinks, TreesAndCyclesWhateverTheRecordOrder)
{
    // An open chain of 300 nodes has 299 links; Closed adds the 300th, from c299 back to c0.
    constexpr int kLong = 300;
    // In the moved-child cycle, q takes c from p, so the loop is q, c, d and back to q, with p
    // outside it.
    const std::vector<LinkCase> cases = {
        {"chain, parents first", Chain("c", kLong, Indices(kLong, false)), true, ChainParents("c", kLong)},
        {"chain, children first", Chain("c", kLong, Indices(kLong, true)), true, ChainParents("c", kLong)},
        {"chain, interleaved", Chain("c", kLong, Interleaved(kLong)), true, ChainParents("c", kLong)},
        {"long cycle, parents first",
         Closed(Chain("c", kLong, Indices(kLong, false)), "c" + std::to_string(kLong - 1), "c0"),
         false,
         {}},
        {"long cycle, children first",
         Closed(Chain("c", kLong, Indices(kLong, true)), "c" + std::to_string(kLong - 1), "c0"),
         false,
         {}},
        {"long cycle, interleaved",
         Closed(Chain("c", kLong, Interleaved(kLong)), "c" + std::to_string(kLong - 1), "c0"),
         false,
         {}},
        {"cycle closed across trees joined later",
         {{"x1", {"x2"}}, {"x3", {"x4"}}, {"x2", {"x3"}}, {"x4", {"x1"}}},
         false,
         {}},
        {"trees joined later",
         {{"x1", {"x2"}}, {"x3", {"x4"}}, {"x4", {}}, {"x2", {"x3"}}},
         true,
         {{"x1", ""}, {"x2", "x1"}, {"x3", "x2"}, {"x4", "x3"}}},
        {"a child listed twice moves to the later parent",
         {{"p", {"c"}}, {"q", {"c"}}, {"c", {"d"}}, {"r", {"p"}}, {"d", {"e"}}, {"e", {}}},
         true,
         {{"p", "r"}, {"q", ""}, {"c", "q"}, {"d", "c"}, {"e", "d"}, {"r", ""}}},
        {"a cycle after a child moved", {{"p", {"c"}}, {"q", {"c"}}, {"c", {"d"}}, {"d", {"q"}}}, false, {}},
        {"a child listing its own parent", {{"a", {"b"}}, {"b", {"c"}}, {"c", {"b"}}}, false, {}},
    };
    TempFolder folder;
    for (const LinkCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "links.ozm";
        ASSERT_TRUE(WriteBytes(path, LegacyText(c.records)));
        // Names such as c0 recur between cases, so a fresh World keeps a lookup from finding a
        // node of an earlier case.
        World world;
        OzmStatus status;
        const bool read = Import(world, path, status);
        EXPECT_EQ(read, c.reads) << status.GetErrorString();
        if (!read)
        {
            // Searching backwards from position 0 can only match at the start, so this tests a
            // prefix.
            EXPECT_EQ(std::string(status.GetErrorString()).rfind("Malformed scene graph", 0), 0u)
                << status.GetErrorString();
            continue;
        }
        for (const auto& [name, parent] : c.parents)
        {
            const OzmNode* node = world.Node(name.c_str());
            // A failed ASSERT leaves the whole test, skipping the remaining cases, but it prevents
            // the dereferences below from hitting null.
            ASSERT_NE(node, nullptr) << name;
            ASSERT_NE(node->GetParent(), nullptr) << name;
            // Top-level nodes are compared with the root by pointer; the others by name, which
            // suffices because names are unique within each case.
            if (parent.empty())
                EXPECT_EQ(node->GetParent(), world.scene->GetRootNode()) << name;
            else
                EXPECT_STREQ(node->GetParent()->GetName(), parent.c_str()) << name;
        }
    }
}
