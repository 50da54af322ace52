/*
 * Runs the renamer over whole scenes and compares the names it leaves on nodes and materials. Each
 * table row gives a mode with the names before and after. The tests below the table rename towards
 * OZM and back again, where marks made on the way in must come off on the way out. The last test
 * covers names kept aside before a write and put back after it. The order in which nodes are added
 * matters, since the first holder of a name keeps it.
 */
#include "fileio/scene_renamer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/surface_material.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Names = std::vector<std::string>;

// The mode is a plain int so that rows can pass values outside the enum, such as 99 and -1, which
// must leave the names alone.
struct ModeCase
{
    const char* id;
    int mode;
    Names input;
    Names expected;
};

// The fixture serves both TEST_P and TEST_F; the TEST_F tests have no parameter and must not call
// GetParam.
struct SceneRenamerTest : SceneFixture, testing::WithParamInterface<ModeCase>
{
    std::vector<OzmNode*> AddNodes(const Names& names)
    {
        std::vector<OzmNode*> nodes;
        for (const std::string& name : names)
        {
            nodes.push_back(OzmNode::Create(mScene, name.c_str()));
            mScene->GetRootNode()->AddChild(nodes.back());
        }
        return nodes;
    }

    static Names NamesOf(const std::vector<OzmNode*>& nodes)
    {
        Names names;
        for (OzmNode* node : nodes) names.push_back(node->GetName());
        return names;
    }

    OzmScene* mScene = OzmScene::Create(mManager, "scene");
};

TEST_P(SceneRenamerTest, RenamesNodesForTheMode)
{
    const auto nodes = AddNodes(GetParam().input);
    OzmSceneRenamer(mScene).RenameFor(GetParam().mode);
    EXPECT_EQ(NamesOf(nodes), GetParam().expected);
}

// In the vasko row the second Cube is an exact repeat and gets _ncl1_1, while CUBE differs at
// positions 1 to 3 and gets mask 14. Where an incoming name already holds mark text, the digit in
// it becomes an underscore, as in x_ncl__2, so the way back does not take it for a mark. A repeat
// of such a name is then marked as usual.
INSTANTIATE_TEST_SUITE_P(
    Modes, SceneRenamerTest,
    testing::Values(
        ModeCase{"none", OzmSceneRenamer::eNone, {"a b", "a b"}, {"a b", "a b"}},
        ModeCase{"ozm_to_ozm", OzmSceneRenamer::eOZM_TO_OZM, {"1 x", "1 x"}, {"1 x", "1 x"}},
        ModeCase{"lw_to_ozm", OzmSceneRenamer::eLW_TO_OZM, {"x", "x"}, {"x", "x"}},
        ModeCase{"out_of_range", 99, {"x", "x"}, {"x", "x"}}, ModeCase{"negative", -1, {"x", "x"}, {"x", "x"}},
        ModeCase{"vasko_duplicates_and_case",
                 OzmSceneRenamer::eVASKO_TO_OZM,
                 {"Cube", "Cube", "CUBE", "a b"},
                 {"Cube", "Cube_ncl1_1", "Cube_ncl2_lu14", "a_b"}},
        ModeCase{
            "dexmo_no_case_clash", OzmSceneRenamer::eDEXMO_TO_OZM, {"Cube", "CUBE", "a b"}, {"Cube", "CUBE", "a b"}},
        ModeCase{"ozm_to_dae", OzmSceneRenamer::eOZM_TO_DAE, {"ns:Cube", "1x", "a b"}, {"ns_Cube", "_1x", "a b"}},
        ModeCase{"krt_to_ozm", OzmSceneRenamer::eKRT_TO_OZM, {"a.b", "a b"}, {"a:b", "a_b"}},
        ModeCase{"ozm_to_krt", OzmSceneRenamer::eOZM_TO_KRT, {"a:b", "c_ncl1_2"}, {"a.b", "c"}},
        ModeCase{"ozm_to_vasko", OzmSceneRenamer::eOZM_TO_VASKO, {"Cube_ncl2_lu14", "x_ncl1_1"}, {"CUBE", "x"}},
        ModeCase{"ozm_to_dexmo_keeps_bad_characters", OzmSceneRenamer::eOZM_TO_DEXMO, {"a b_ncl1_1"}, {"a b"}},
        ModeCase{"vasko_breaks_mark_text_it_did_not_make",
                 OzmSceneRenamer::eVASKO_TO_OZM,
                 {"x_ncl1_2", "x_ncl1_2", "Body_ncl2_lu1_ncl1_3"},
                 {"x_ncl__2", "x_ncl__2_ncl1_1", "Body_ncl__lu1_ncl__3"}}),
    [](const testing::TestParamInfo<ModeCase>& param) { return std::string(param.param.id); });

TEST_F(SceneRenamerTest, VaskoRoundTripGivesTheNamesBack)
{
    const Names original{"Cube", "Cube", "CUBE", "cube", "Cube", "ns:Ball", "ns:BALL"};
    const auto nodes = AddNodes(original);
    OzmSceneRenamer renamer(mScene);
    renamer.RenameFor(OzmSceneRenamer::eVASKO_TO_OZM);
    const Names encoded = NamesOf(nodes);
    EXPECT_NE(encoded, original);
    OzmSceneRenamer(renamer).RenameFor(OzmSceneRenamer::eOZM_TO_VASKO);
    EXPECT_EQ(NamesOf(nodes), original);
}

TEST_F(SceneRenamerTest, RoundTripTakesOffOnlyTheMarksItMade)
{
    // Names that hold mark text of their own keep it (broken), not cut.
    const auto nodes = AddNodes({"x", "x", "x_ncl1_2", "Body_ncl2_lu1", "body"});
    OzmSceneRenamer renamer(mScene);
    renamer.RenameFor(OzmSceneRenamer::eVASKO_TO_OZM);
    OzmSceneRenamer(renamer).RenameFor(OzmSceneRenamer::eOZM_TO_VASKO);
    // The mark added to the second x comes off again; x_ncl__2 and Body_ncl__lu1 keep the
    // underscore they got on the way in.
    EXPECT_EQ(NamesOf(nodes), (Names{"x", "x", "x_ncl__2", "Body_ncl__lu1", "body"}));
}

TEST_F(SceneRenamerTest, ClashesAreFoundWithinOneClassOnly)
{
    const auto nodes = AddNodes({"Ball"});
    // Node and material share a name, but names are compared within one class, so neither gets a
    // mark.
    OzmSurfaceMaterial* material = OzmSurfaceMaterial::Create(mScene, "Ball");
    OzmSceneRenamer(mScene).RenameFor(OzmSceneRenamer::eVASKO_TO_OZM);
    EXPECT_STREQ(nodes[0]->GetName(), "Ball");
    EXPECT_STREQ(material->GetName(), "Ball");
}

TEST_F(SceneRenamerTest, NameSpaceClashesResolvedByTheModesThatAskForIt)
{
    OzmNode* first = OzmNode::Create(mScene, "a:b:X");
    OzmNode* second = OzmNode::Create(mScene, "c:b:Y");
    mScene->GetRootNode()->AddChild(first);
    mScene->GetRootNode()->AddChild(second);
    OzmSceneRenamer(mScene).RenameFor(OzmSceneRenamer::eVASKO_TO_OZM5);
    EXPECT_STREQ(first->GetName(), "a:b:X");
    // The component b is used below a first and below c again, so the later one is marked.
    EXPECT_STREQ(second->GetName(), "c:b_NSclash1:Y");
    OzmSceneRenamer(mScene).RenameFor(OzmSceneRenamer::eOZM_TO_VASKO);
    EXPECT_STREQ(second->GetName(), "c:b:Y");
}

TEST(OzmSceneRenamer, WithoutASceneEveryModeDoesNothing)
{
    // Passing means that no call reads through the null scene, also for -1 and for the value after
    // eOZM_TO_DAE.
    for (int mode = -1; mode <= OzmSceneRenamer::eOZM_TO_DAE + 1; ++mode) OzmSceneRenamer(nullptr).RenameFor(mode);
}
}  // namespace

// The names kept before a write come back to the objects still in the scene
// whatever the write did to their order; objects destroyed are not reached
// and objects made in between keep their own names.
TEST_F(SceneRenamerTest, KeptNamesComeBackWhateverTheOrderAfterTheWrite)
{
    const std::vector<OzmNode*> nodes = AddNodes({"a", "b", "c", "d", "e"});
    nodes[3]->SetNameSpace(OzmString("ns"));
    // Has to be made before the loop below changes the names, since Restore gives back what was
    // found here.
    OzmKeptNames kept(mScene);
    for (OzmNode* node : nodes)
    {
        node->SetName((std::string(node->GetName()) + "_w").c_str());
        node->SetNameSpace(OzmString("file"));
    }
    // The write moves two objects to the end, destroys one and makes one.
    mScene->DisconnectSrcObject(nodes[0]);
    mScene->ConnectSrcObject(nodes[0]);
    mScene->DisconnectSrcObject(nodes[3]);
    mScene->ConnectSrcObject(nodes[3]);
    nodes[2]->Destroy();
    OzmNode* made = OzmNode::Create(mScene, "made");
    kept.Restore();
    // Two nodes moved to the end and one is gone, so matching by position would hand out wrong
    // names. nodes[2] is left out because it was destroyed.
    EXPECT_EQ(NamesOf({nodes[0], nodes[1], nodes[3], nodes[4], made}), (Names{"a", "b", "d", "e", "made"}));
    EXPECT_STREQ(nodes[0]->GetNameSpaceOnly(), "");
    EXPECT_STREQ(nodes[3]->GetNameSpaceOnly(), "ns");
    kept.Restore();  // only once
    EXPECT_STREQ(nodes[1]->GetName(), "b");
}
