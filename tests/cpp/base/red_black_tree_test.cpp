/*
 * Checks the red-black tree behind the ordered sets and maps, mostly by running the same edits on
 * a standard container and comparing. CheckTree verifies the structure and returns the keys in
 * order by recursing over child links, while Walk gets them by stepping from node to node, so the
 * two cross-check each other. The other tests cover bulk building, pointer and string keys,
 * copying, and the release of memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/red_black_tree.h"
#include "support/counting_hooks.h"

namespace {
// Checks every red-black rule and link of the tree and returns its keys in
// order: root black, colour words 0 or 1, no red node with a red child, the
// same number of black nodes on every path, parent links that match the
// child links, strictly increasing keys, and the stored count.
template <class Tree, class Key>
int CheckSubtree(const Tree& tree, typename Tree::RecordType* node, typename Tree::RecordType* parent,
                 std::vector<Key>& keys)
{
    // An empty subtree counts as one black node, so a single black node returns 2.
    if (!node) return 1;
    EXPECT_EQ(node->GetParent(), parent);
    EXPECT_TRUE(node->GetFlags() == 0u || node->GetFlags() == 1u) << node->GetFlags();
    if (node->GetColor() == 0)
    {
        EXPECT_TRUE(!node->GetLeft() || node->GetLeft()->GetColor() == 1);
        EXPECT_TRUE(!node->GetRight() || node->GetRight()->GetColor() == 1);
    }
    int left = CheckSubtree(tree, node->GetLeft(), node, keys);
    // Pushing the key between the two recursive calls is what puts the keys in ascending order.
    keys.push_back(node->GetKey());
    int right = CheckSubtree(tree, node->GetRight(), node, keys);
    EXPECT_EQ(left, right) << "black heights differ";
    // Only black nodes add to the height, so a red node passes its children's height up unchanged.
    return left + (node->GetColor() == 1 ? 1 : 0);
}

template <class Tree>
auto CheckTree(const Tree& tree)
{
    std::vector<typename Tree::KeyType> keys;
    if (tree.GetRoot())
    {
        EXPECT_EQ(tree.GetRoot()->GetColor(), 1);
        EXPECT_EQ(tree.GetRoot()->GetParent(), nullptr);
    }
    CheckSubtree(tree, tree.GetRoot(), nullptr, keys);
    // Strict comparison rejects duplicates as well as misplaced keys. Starting at 1 skips the loop
    // for empty and one-node trees.
    for (size_t i = 1; i < keys.size(); ++i) EXPECT_TRUE(keys[i - 1] < keys[i]);
    EXPECT_EQ(size_t(tree.GetCount()), keys.size());
    return keys;
}

template <class Tree>
auto Walk(const Tree& tree)
{
    std::vector<typename Tree::KeyType> keys;
    // Successor has to climb through parent links when a node has no right child, so this
    // exercises links that a plain descent would not.
    for (auto* node = tree.Minimum(); node; node = node->Successor()) keys.push_back(node->GetKey());
    return keys;
}

}  // namespace

class RandomTree : public ::testing::TestWithParam<unsigned>
{};

TEST_P(RandomTree, MatchesStdMapUnderRandomInsertAndRemove)
{
    // The seed is the test parameter, so a failing run can be repeated exactly.
    std::mt19937 random(GetParam());
    std::uniform_int_distribution<int> keyOf(0, 400);
    OzmMap<int, int> map;
    std::map<int, int> expected;
    for (int step = 0; step < 6000; ++step)
    {
        int key = keyOf(random);
        // Two steps in three insert and one removes, so the tree tends towards about two thirds of
        // the 401 possible keys, and both duplicate inserts and removals of absent keys come up
        // often.
        if (random() % 3 != 0)
        {
            auto result = map.Insert(key, step);
            auto wanted = expected.insert({key, step});
            ASSERT_EQ(result.mSecond, wanted.second);
            ASSERT_EQ(result.mFirst->GetValue(), wanted.first->second);  // a present key keeps its value
        }
        else
        {
            ASSERT_EQ(map.Remove(key), expected.erase(key) == 1);
        }
        // Full check after every step: a broken rule shows where it happened.
        std::vector<int> keys = CheckTree(map);
        // The sizes must match before std::equal runs, since it takes its length from keys and
        // would read past the end of a shorter expected.
        ASSERT_EQ(keys.size(), expected.size());
        ASSERT_TRUE(std::equal(keys.begin(), keys.end(), expected.begin(),
                               [](int k, const std::pair<const int, int>& e) { return k == e.first; }));
    }
    for (const auto& [key, value] : expected)
    {
        auto* node = map.Find(key);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->GetValue(), value);
    }
    // Drain in random order down to empty.
    std::vector<int> keys(Walk(map));
    std::shuffle(keys.begin(), keys.end(), random);
    for (int key : keys)
    {
        map.RemoveNode(map.Find(key));
        expected.erase(key);
        // The returned keys are not needed; the structure checks inside report any damage by
        // themselves.
        CheckTree(map);
    }
    EXPECT_EQ(map.GetCount(), 0);
    EXPECT_EQ(map.GetRoot(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomTree, ::testing::Values(1u, 7u, 2024u, 99991u));

TEST(OzmSet, AscendingAndDescendingRunsMatchStdSet)
{
    OzmSet<int> set;
    std::set<int> expected;
    for (int i = 0; i < 2000; ++i)
    {
        set.Insert(i);
        // At i = 0 this repeats the insert above, so the tree ends with 3999 keys, not 4000.
        set.Insert(-i);
        expected.insert(i);
        expected.insert(-i);
    }
    CheckTree(set);
    for (int i = 0; i < 2000; i += 3)
    {
        set.Remove(i);
        expected.erase(i);
    }
    std::vector<int> keys = CheckTree(set);
    EXPECT_EQ(keys, std::vector<int>(expected.begin(), expected.end()));
    std::vector<int> backwards;
    // Walking down from the maximum covers Predecessor, the mirror of the Successor steps in Walk.
    for (auto* node = set.Maximum(); node; node = node->Predecessor()) backwards.push_back(node->GetKey());
    EXPECT_EQ(backwards, std::vector<int>(expected.rbegin(), expected.rend()));
}

TEST(OzmSet, RemovingTheRootOfThreeNodesLeavesAValidTree)
{
    OzmSet<int> set;
    set.Insert(2);
    set.Insert(1);
    set.Insert(3);
    // Inserting the middle key first keeps 2 at the root with two children, the case in which a
    // removal needs another node to take its place.
    ASSERT_EQ(set.GetRoot()->GetKey(), 2);
    set.RemoveNode(set.GetRoot());
    EXPECT_EQ(CheckTree(set), (std::vector<int>{1, 3}));
    EXPECT_EQ(set.Find(2), nullptr);
}

TEST(OzmSet, BuildingFromSortedKeysGivesAValidTreeOfEverySize)
{
    // Every size up to past several full levels, then edits on each tree.
    for (int count = 0; count <= 70; ++count)
    {
        std::vector<int> keys;
        for (int i = 0; i < count; ++i) keys.push_back(i * 2);
        OzmSet<int> set;
        // A count of 0 must also succeed, even though data() may then be null.
        ASSERT_TRUE(set.BuildFromSorted(keys.data(), count));
        EXPECT_EQ(CheckTree(set), keys) << count;
        EXPECT_EQ(Walk(set), keys) << count;
        set.Insert(-1);
        // An odd count is a new key: 5 falls between 4 and 6. An even count from 2 up is already
        // present, so that insert changes nothing.
        set.Insert(count);  // between or after the built keys
        set.Remove(0);
        CheckTree(set);
    }
    OzmSet<int> filled;
    filled.Insert(5);
    const int more[] = {1, 2};
    // Building is refused on a tree that already holds keys, and its contents stay as they were.
    EXPECT_FALSE(filled.BuildFromSorted(more, 2));
    EXPECT_EQ(CheckTree(filled), std::vector<int>{5});
}

TEST(OzmSet, PointerKeysFollowAddressOrder)
{
    int block[4];
    OzmSet<int*> set;
    for (int i : {2, 0, 3, 1}) set.Insert(&block[i]);
    // The addresses lie within one array, so their order is the index order whatever the order of
    // insertion.
    EXPECT_EQ(CheckTree(set), (std::vector<int*>{&block[0], &block[1], &block[2], &block[3]}));
}

TEST(OzmStringMap, FirstValueStaysAndKeysAreCopied)
{
    OzmStringMap<int> map;
    OzmString key("beta");
    EXPECT_TRUE(map.Insert(key, 1).mSecond);
    // Reusing the variable shows that the map holds its own copy: "beta" must still be found
    // below.
    key = "alpha";
    EXPECT_TRUE(map.Insert(key, 2).mSecond);
    auto again = map.Insert(OzmString("beta"), 3);
    EXPECT_FALSE(again.mSecond);
    EXPECT_EQ(again.mFirst->GetValue(), 1);
    map.Insert(OzmString(""), 4);
    // Read as signed chars these bytes would be negative and sort before the letters, so the order
    // depends on an unsigned comparison.
    map.Insert(OzmString("\xC3\xA9"), 5);  // bytes above 0x7F sort after ASCII
    std::vector<std::string> keys;
    for (auto* node = map.Minimum(); node; node = node->Successor()) keys.push_back(node->GetKey().Buffer());
    EXPECT_EQ(keys, (std::vector<std::string>{"", "alpha", "beta", "\xC3\xA9"}));
    EXPECT_EQ(map.Find(OzmString("gamma")), nullptr);
    EXPECT_EQ(map.GetNodeSize(), 48u);  // an 8-byte key and an 8-byte value per node
}

TEST(OzmStringValueMap, CopiesAreIndependent)
{
    OzmStringValueMap<int> map;
    map.Insert(1, OzmString("one"));
    map.Insert(2, OzmString("two"));
    OzmStringValueMap<int> copy(map);
    copy.Find(1)->SetValue(OzmString("uno"));
    copy.Remove(2);
    EXPECT_STREQ(map.Find(1)->GetValue().Buffer(), "one");
    EXPECT_NE(map.Find(2), nullptr);
    CheckTree(copy);
    map = copy;
    EXPECT_STREQ(map.Find(1)->GetValue().Buffer(), "uno");
    // Assignment replaces the old contents: key 2 was in map but not in copy, so it must be gone.
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(OzmStringMap, EveryNodeAndKeyIsFreedThroughTheHooks)
{
    OzmCountingHooks hooks;
    {
        OzmStringMap<void*> map;
        for (int i = 0; i < 50; ++i) map.Insert(OzmString(i), nullptr);
        for (int i = 0; i < 50; i += 2) map.Remove(OzmString(i));
        map.Clear();
        EXPECT_EQ(map.GetCount(), 0);
        // Leaves one entry behind after Clear, so the destructor has something to free as well.
        map.Insert(OzmString("again"), nullptr);
    }
    EXPECT_GT(hooks.Blocks(), 100);  // a node and a key buffer per entry
    EXPECT_EQ(hooks.Blocks(), hooks.Frees());
}
