// A node's property synchronisation reaches the curve nodes on its
// "Lcl Rotation" through the hook the animation layer installs.

#include <gtest/gtest.h>

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/property_value.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
struct NodeAnimationHooksTest : SceneFixture
{
    NodeAnimationHooksTest() : mScene(OzmScene::Create(mManager, "s")), mNode(OzmNode::Create(mScene, "n"))
    {
        mScene->GetRootNode()->AddChild(mNode);
    }

    // A stack whose layers are made in order; the curve node on "Lcl
    // Rotation" goes into the layer at rotationLayer (none for -1).
    OzmAnimCurveNode* AddStack(const char* name, int layers, int rotationLayer)
    {
        OzmAnimStack* stack = OzmAnimStack::Create(mScene, name);
        mScene->ConnectSrcObject(stack);
        OzmAnimCurveNode* rotation = nullptr;
        for (int i = 0; i < layers; ++i)
        {
            OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "layer");
            stack->AddMember(layer);
            if (i == rotationLayer) rotation = layer->CreateCurveNode(mNode->LclRotation);
        }
        return rotation;
    }

    void SetInterpolation(EOzmQuatInterpMode mode) { mNode->QuaternionInterpolate.Set(&mode, eOzmEnum); }

    OzmScene* mScene;
    OzmNode* mNode;
};

TEST_F(NodeAnimationHooksTest, RotationCurveNodesOfEveryStackFollowTheProperty)
{
    OzmAnimCurveNode* first = AddStack("first", 1, 0);
    OzmAnimCurveNode* second = AddStack("second", 2, 0);
    // Only a stack's first layer is looked at.
    OzmAnimCurveNode* upper = AddStack("upper", 2, 1);
    AddStack("empty", 0, -1);
    ASSERT_TRUE(first && second && upper);
    const int curveNodes = mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId));

    SetInterpolation(eQuatInterpSlerp);
    mNode->SyncPivotDataFromProperties();
    EXPECT_EQ(first->GetQuaternionInterpolate(), eQuatInterpSlerp);
    EXPECT_EQ(second->GetQuaternionInterpolate(), eQuatInterpSlerp);
    EXPECT_EQ(upper->GetQuaternionInterpolate(), 0);
    // None is created for a stack without one.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId)), curveNodes);

    // Off leaves the curve nodes as they are.
    SetInterpolation(eQuatInterpOff);
    mNode->SyncPivotDataFromProperties();
    EXPECT_EQ(first->GetQuaternionInterpolate(), eQuatInterpSlerp);
}
}  // namespace
