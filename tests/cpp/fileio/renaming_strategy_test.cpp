/*
 * Checks how names are made legal and unique on the way to OZM and turned back afterwards, first
 * on plain strings and then on a small node tree. A strategy remembers the names it has seen, so a
 * result can depend on the order of the names and on which strategy object gets them. RenameAll
 * feeds a list to one strategy to show that memory, while FromOzm builds a new strategy for each
 * call, which shows that decoding needs nothing but the name.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cpp/scenegraph/scene_fixture.h"
#include "fileio/renaming_strategy.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The strategy comes in by reference and keeps what it learns, so a second call with the same one
// carries on from the first.
std::vector<std::string> RenameAll(OzmRenamingStrategyInterface& strategy, const std::vector<std::string>& names)
{
    std::vector<std::string> result;
    for (const std::string& n : names)
    {
        OzmNameHandler handler(n.c_str());
        strategy.Rename(handler);
        result.push_back(handler.GetCurrentName());
    }
    return result;
}

TEST(OzmRenamingStrategyNumber, NumbersRepeatsButNotTheNumberedNames)
{
    OzmRenamingStrategyNumber strategy;
    // The first A is kept and its repeats get 1 and 2. The incoming A1 passes unchanged although
    // the second A already became A1: the strategy counts repeats of the incoming name, not of its
    // own results.
    EXPECT_EQ(RenameAll(strategy, {"A", "A", "A", "A1", "B"}), (std::vector<std::string>{"A", "A1", "A2", "A1", "B"}));

    std::unique_ptr<OzmRenamingStrategyInterface> clone(strategy.Clone());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(RenameAll(*clone, {"A"}), std::vector<std::string>{"A"});  // a clone starts empty

    OzmRenamingStrategyNumber copy(strategy);
    // Three plain A's were counted before the copy was made, so the fourth becomes A3.
    EXPECT_EQ(RenameAll(copy, {"A"}), std::vector<std::string>{"A3"});  // a copy keeps the counts
    strategy.Clear();
    EXPECT_EQ(RenameAll(strategy, {"A"}), std::vector<std::string>{"A"});
    EXPECT_EQ(RenameAll(copy, {"A"}), std::vector<std::string>{"A4"});
}

OzmRenamingStrategy ToOzm(int pass)
{
    OzmRenamingStrategy strategy(OzmRenamingStrategy::eToOZM);
    strategy.SetPass(pass);
    return strategy;
}

std::string FromOzm(const std::string& name, bool replaceNonAlphaNum = true)
{
    OzmRenamingStrategy strategy(OzmRenamingStrategy::eFromOZM);
    strategy.SetReplaceNonAlphaNum(replaceNonAlphaNum);
    OzmNameHandler handler(name.c_str());
    strategy.Rename(handler);
    return handler.GetCurrentName();
}

TEST(OzmRenamingStrategy, CaseClashMarkedInPassTwoAndRestored)
{
    OzmRenamingStrategy strategy = ToOzm(2);
    // The mark holds bit masks of the letters to flip: lu raises and ul lowers. 14 is 2 + 4 + 8,
    // so positions 1 to 3 of Cube go up and give CUBE; ul1 also lowers position 0 and gives cUBE.
    EXPECT_EQ(RenameAll(strategy, {"Cube", "CUBE", "cUBE"}),
              (std::vector<std::string>{"Cube", "Cube_ncl2_lu14", "Cube_ncl2_ul1lu14"}));
    EXPECT_EQ(FromOzm("Cube_ncl2_lu14"), "CUBE");
    EXPECT_EQ(FromOzm("Cube_ncl2_ul1lu14"), "cUBE");

    strategy.SetPass(1);  // a new pass forgets the names
    EXPECT_EQ(RenameAll(strategy, {"Cube", "Cube", "CUBE"}), (std::vector<std::string>{"Cube", "Cube_ncl1_1", "CUBE"}));
    EXPECT_EQ(FromOzm("Cube_ncl1_1"), "Cube");

    OzmRenamingStrategy noCase = ToOzm(2);
    noCase.SetNoCaseClash(true);
    EXPECT_EQ(RenameAll(noCase, {"Cube", "CUBE"}), (std::vector<std::string>{"Cube", "CUBE"}));
}

TEST(OzmRenamingStrategy, CaseDifferencesPast31AreNotAliased)
{
    // Thirty-two letters fill positions 0 to 31, so the letter appended below sits at position 32,
    // just past a 32-bit mask.
    const std::string stem(32, 'a');
    OzmRenamingStrategy strategy = ToOzm(2);
    // Position 32 differs as well as 0: only bit 0 is set, nothing flips
    // position 0 twice or position 32 onto 0.
    const auto names = RenameAll(strategy, {stem + "a", "A" + stem.substr(1) + "A"});
    // The name takes the spelling of the first one plus the mark. Position 0 comes back as a
    // capital, but the capital at 32 is not recorded and returns as a small letter.
    EXPECT_EQ(names[1], stem + "a_ncl2_lu1");
    EXPECT_EQ(FromOzm(names[1]), "A" + stem.substr(1) + "a");

    OzmRenamingStrategy onlyFar = ToOzm(2);
    const auto far = RenameAll(onlyFar, {stem + "b", stem + "B"});
    // The mask is empty, yet the bare mark still keeps the two names apart.
    EXPECT_EQ(far[1], stem + "b_ncl2_");
    EXPECT_EQ(FromOzm(far[1]), stem + "b");
}

TEST(OzmRenamingStrategy, RoundTripGivesTheOriginalNames)
{
    const std::vector<std::string> names{"Cube", "Cube", "CUBE", "cube", "Cube", "Sphere", "SPHERE", "ns:Cube"};
    OzmRenamingStrategy to(OzmRenamingStrategy::eToOZM);
    std::vector<std::string> encoded = names;
    // Pass 2 runs first, while the names still have their own spelling, and pass 1 then numbers
    // the exact repeats.
    for (int pass : {2, 1})
    {
        to.SetPass(pass);
        encoded = RenameAll(to, encoded);
    }
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(FromOzm(encoded[i]), names[i]) << encoded[i];
}

struct SanitizeCase
{
    const char* id;
    const char* input;
    bool firstNotDigit;
    const char* source;
    const char* target;
    const char* expected;
};

class RenameToOzmTest : public testing::TestWithParam<SanitizeCase>
{};

TEST_P(RenameToOzmTest, MakesTheNameLegal)
{
    OzmRenamingStrategy strategy(OzmRenamingStrategy::eToOZM, true);
    strategy.SetFirstNotDigit(GetParam().firstNotDigit);
    strategy.SetSourceSeparator(GetParam().source);
    strategy.SetTargetSeparator(GetParam().target);
    OzmNameHandler handler(GetParam().input);
    strategy.Rename(handler);
    EXPECT_STREQ(handler.GetCurrentName(), GetParam().expected);
}

// In blank_and_accent the accented letter is two UTF-8 bytes and each is replaced, hence two
// underscores at the end. In target_holds_source the replacement contains the separator looked
// for, and a::b shows that replaced text is not searched again.
INSTANTIATE_TEST_SUITE_P(Names, RenameToOzmTest,
                         testing::Values(SanitizeCase{"blank_and_accent", "a b\xc3\xa9", false, ":", ":", "a_b__"},
                                         SanitizeCase{"separator_kept", "ns:a-b", false, ":", ":", "ns:a_b"},
                                         SanitizeCase{"first_digit", "1abc", true, ":", ":", "_1abc"},
                                         SanitizeCase{"first_digit_off", "1abc", false, ":", ":", "1abc"},
                                         SanitizeCase{"dot_to_colon", "a.b.c", false, ".", ":", "a:b:c"},
                                         SanitizeCase{"colon_to_underscore", "a:b", true, ":", "_", "a_b"},
                                         SanitizeCase{"target_holds_source", "a:b", false, ":", "::", "a::b"}),
                         [](const testing::TestParamInfo<SanitizeCase>& param) { return std::string(param.param.id); });

TEST(OzmRenamingStrategy, NameSpacesSplitAndRejoin)
{
    OzmRenamingStrategy to(OzmRenamingStrategy::eToOZM);
    OzmNameHandler handler("a:b:Cube");
    to.Rename(handler);
    EXPECT_STREQ(handler.GetNameSpace(), "a:b");

    OzmRenamingStrategy from(OzmRenamingStrategy::eFromOZM);
    OzmNameHandler back("a b:c:Cu be");
    EXPECT_TRUE(from.Rename(back));
    EXPECT_STREQ(back.GetCurrentName(), "a_b:c:Cu_be");
    EXPECT_STREQ(back.GetNameSpace(), "a_b:c");
    EXPECT_STREQ(from.GetNameSpace(), "a_b:c");

    OzmRenamingStrategy toKrt(OzmRenamingStrategy::eFromOZM);
    toKrt.SetTargetSeparator(".");
    OzmNameHandler krt("a:b");
    toKrt.Rename(krt);
    EXPECT_STREQ(krt.GetCurrentName(), "a.b");
}

TEST(OzmRenamingStrategy, RenameFromOzmKeepsHostileNamesSafe)
{
    EXPECT_EQ(FromOzm("Cube_ncl1_3"), "Cube");
    EXPECT_EQ(FromOzm("Cube(2)_ncl1_3"), "Cube");
    EXPECT_EQ(FromOzm("Cube(x)_ncl1_3", false), "Cube(x)_ncl1_3");
    EXPECT_EQ(FromOzm("_ncl1_"), "_ncl1_");
    // The ul number does not fit in 64 bits, and the lu mask has 32 bits set for a name of two
    // letters. Bits past the end of the name have no effect, and the two that apply give AB.
    EXPECT_EQ(FromOzm("ab_ncl2_ul99999999999999999999lu4294967295"), "AB");
    // With nothing in front of the mark, bits 0 to 2 have no letters to flip and the result is
    // empty.
    EXPECT_EQ(FromOzm("_ncl2_lu7"), "");
}

TEST(OzmRenamingStrategy, CopiesOwnTheirNameSets)
{
    OzmRenamingStrategy strategy = ToOzm(1);
    RenameAll(strategy, {"Cube"});
    OzmRenamingStrategy copy(strategy);
    EXPECT_EQ(RenameAll(copy, {"Cube"}), std::vector<std::string>{"Cube_ncl1_1"});
    // The rename done by the copy is not seen here: the original still counts from 1.
    EXPECT_EQ(RenameAll(strategy, {"Cube", "Cube"}), (std::vector<std::string>{"Cube_ncl1_1", "Cube_ncl1_2"}));
    OzmRenamingStrategy assigned(OzmRenamingStrategy::eFromOZM);
    assigned = copy;
    EXPECT_EQ(assigned.GetDirection(), OzmRenamingStrategy::eToOZM);
    EXPECT_EQ(RenameAll(assigned, {"Cube"}), std::vector<std::string>{"Cube_ncl1_2"});
    EXPECT_EQ(strategy.Clone(), nullptr);
    EXPECT_TRUE(strategy.GetFlag() == false);
}
}  // namespace

namespace {
// Members are initialised after the base class and in the order declared: mScene needs mManager
// from the fixture, and mRoot needs mScene.
struct NameSpaceClashTest : SceneFixture
{
    OzmNode* Add(OzmNode* parent, const char* name, const char* nameSpace)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        node->SetNameSpace(nameSpace);
        parent->AddChild(node);
        return node;
    }

    OzmScene* mScene = OzmScene::Create(mManager, "scene");
    OzmNode* mRoot = mScene->GetRootNode();
};

TEST_F(NameSpaceClashTest, ReusedComponentInAnotherBranchIsMarkedAndRemovedAgain)
{
    OzmNode* parent = Add(mRoot, "a:P", "a");
    OzmNode* inner = Add(parent, "a:b:X", "a:b");  // a comes from the parent: only b counts
    OzmNode* other = Add(mRoot, "c:b:Y", "c:b");   // b again, as the second component
    OzmNode* below = Add(other, "c:b:Z", "c:b");

    OzmRenamingStrategy strategy(OzmRenamingStrategy::eToOZM);
    std::vector<OzmString> parents;
    strategy.CollectParentNameSpaces(below, parents);
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0], "c");
    EXPECT_EQ(parents[1], "b");

    EXPECT_TRUE(strategy.ResolveNameSpaceClashes(mRoot, true));
    EXPECT_STREQ(inner->GetName(), "a:b:X");
    EXPECT_STREQ(other->GetName(), "c:b_NSclash1:Y");
    EXPECT_STREQ(other->GetNameSpaceOnly(), "c:b_NSclash1");
    EXPECT_STREQ(below->GetName(), "c:b_NSclash1:Z");

    OzmRenamingStrategy back(OzmRenamingStrategy::eFromOZM);
    EXPECT_TRUE(back.RemoveNameSpaceClashMarkers(mRoot));
    EXPECT_STREQ(other->GetName(), "c:b:Y");
    EXPECT_STREQ(other->GetNameSpaceOnly(), "c:b");
    EXPECT_STREQ(below->GetName(), "c:b:Z");
    // No marker is left, so a second run reports that nothing changed.
    EXPECT_FALSE(back.RemoveNameSpaceClashMarkers(mRoot));
}

TEST_F(NameSpaceClashTest, MarkWithoutSeparatorStopsTheWalk)
{
    // No colon follows the mark, so no component can be split off; the walk gives up here and
    // leaves the child alone too, although its mark is well formed.
    OzmNode* odd = Add(mRoot, "x_NSclash1", "");
    OzmNode* child = Add(odd, "y_NSclash1:Z", "y_NSclash1");
    OzmRenamingStrategy back(OzmRenamingStrategy::eFromOZM);
    EXPECT_FALSE(back.RemoveNameSpaceClashMarkers(odd));
    EXPECT_STREQ(odd->GetName(), "x_NSclash1");
    EXPECT_STREQ(child->GetName(), "y_NSclash1:Z");
}
}  // namespace
