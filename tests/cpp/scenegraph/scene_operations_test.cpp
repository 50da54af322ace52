/*
 * Checks two passes that a scene runs over its nodes: one gives the nodes sharing an attribute a
 * common Show value, the other changes the inherit type of skeleton nodes loaded from a file. Each
 * test builds a small tree under the root node, sets attributes and flags, runs the pass and reads
 * the nodes back. The passes act on the state they find, so everything must be set before the
 * call.
 */
#include <string>

#include <gtest/gtest.h>

#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/skeleton.h"

namespace {
struct SceneOperationsTest : SceneFixture
{
    SceneOperationsTest() : mScene(OzmScene::Create(mManager, "scene")) {}

    // Creating the node only makes it a member of the scene; AddChild puts it in the tree. Without
    // a parent it goes under the root node.
    OzmNode* AddNode(const char* name, OzmNode* parent = nullptr)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    static void SetShow(OzmNode* node, bool show)
    {
        // Set reads the value through a pointer according to the type given, so the bool is first
        // stored as an OzmBool.
        OzmBool value = show;
        node->Show.Set(&value, eOzmBool);
    }

    OzmScene* mScene;
};

TEST_F(SceneOperationsTest, InstancesOfOneAttributeEndWithOneShowAndOthersKeepTheirs)
{
    OzmLight* light = OzmLight::Create(mScene, "light");
    OzmNode* instances[3] = {AddNode("a"), AddNode("b"), AddNode("c")};
    // One hidden node among three is enough: after the pass all three are hidden.
    const bool shown[3] = {true, false, true};
    for (int i = 0; i < 3; ++i)
    {
        instances[i]->SetNodeAttribute(light);
        SetShow(instances[i], shown[i]);
    }
    OzmNode* alone = AddNode("alone");
    alone->SetNodeAttribute(OzmLight::Create(mScene, "own"));
    SetShow(alone, false);
    // Has no attribute and so shares none; its Show keeps the initial true.
    OzmNode* bare = AddNode("bare");

    mScene->SyncShowPropertyForInstance();

    for (OzmNode* node : instances) EXPECT_FALSE(node->Show.Get()) << node->GetName();
    EXPECT_FALSE(alone->Show.Get());
    EXPECT_TRUE(bare->Show.Get());

    // All shown: all stay shown.
    for (OzmNode* node : instances) SetShow(node, true);
    mScene->SyncShowPropertyForInstance();
    for (OzmNode* node : instances) EXPECT_TRUE(node->Show.Get()) << node->GetName();
}

struct InheritCase
{
    const char* name;
    bool loaded;
    bool parentIsSkeleton;
    bool childIsSkeleton;
    OzmTransform::EInheritType before;
    OzmTransform::EInheritType after;
};

class FixSkeletonInheritType : public SceneOperationsTest, public ::testing::WithParamInterface<InheritCase>
{};

// The inherit type changes only if the child was loaded, is a skeleton, has a parent that is none
// and starts as eInheritRrs. Each further row breaks one of these conditions and expects no
// change.
TEST_P(FixSkeletonInheritType, OnlyLoadedSkeletonsUnderPlainNodesChange)
{
    const InheritCase& test = GetParam();
    OzmNode* parent = AddNode("parent");
    if (test.parentIsSkeleton) parent->SetNodeAttribute(OzmSkeleton::Create(mScene, "parentBone"));
    OzmNode* child = AddNode("child", parent);
    if (test.childIsSkeleton) child->SetNodeAttribute(OzmSkeleton::Create(mScene, "bone"));
    child->SetTransformationInheritType(test.before);
    child->SetLoadedFromFile(test.loaded);

    OzmScene::FixSkeletonInheritType(mScene->GetRootNode());

    EXPECT_EQ(child->GetTransformationInheritType(), test.after);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, FixSkeletonInheritType, ::testing::Values(
    InheritCase{"LoadedBoneUnderPlainNode", true, false, true, OzmTransform::eInheritRrs, OzmTransform::eInheritRSrs},
    InheritCase{"LoadedBoneUnderBone", true, true, true, OzmTransform::eInheritRrs, OzmTransform::eInheritRrs},
    InheritCase{"BoneMadeInMemory", false, false, true, OzmTransform::eInheritRrs, OzmTransform::eInheritRrs},
    InheritCase{"LoadedPlainNode", true, false, false, OzmTransform::eInheritRrs, OzmTransform::eInheritRrs},
    InheritCase{"LoadedBoneOtherType", true, false, true, OzmTransform::eInheritRrSs, OzmTransform::eInheritRrSs}),
    [](const ::testing::TestParamInfo<InheritCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST_F(SceneOperationsTest, FixSkeletonInheritTypeLeavesTheNodeItselfAlone)
{
    // Matches the row that does change, but the pass starts at this very node, and the starting
    // node is left as it is.
    OzmNode* top = AddNode("top");
    top->SetNodeAttribute(OzmSkeleton::Create(mScene, "bone"));
    top->SetTransformationInheritType(OzmTransform::eInheritRrs);
    top->SetLoadedFromFile(true);
    OzmScene::FixSkeletonInheritType(top);
    EXPECT_EQ(top->GetTransformationInheritType(), OzmTransform::eInheritRrs);
    OzmScene::FixSkeletonInheritType(nullptr);
}
}  // namespace
