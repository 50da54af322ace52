/*
 * Checks which keys count when the utilities are asked whether a node, or one channel of a
 * property, is animated. A helper puts a new curve node with a chosen number of keys on a layer,
 * and the first call for a property settles which curve node the queries look at.
 */
#include <gtest/gtest.h>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_utilities.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
struct AnimatedQueryTest : SceneFixture
{
    AnimatedQueryTest()
        : mScene(OzmScene::Create(mManager, "s")), mNode(OzmNode::Create(mScene, "n")),
          mFirst(OzmAnimLayer::Create(mScene, "first")), mSecond(OzmAnimLayer::Create(mScene, "second"))
    {}

    // A curve on the channel of a new curve node, with keys keys.
    OzmAnimCurveNode* Curve(OzmAnimLayer* layer, OzmProperty& property, int channel, int keys)
    {
        OzmAnimCurveNode* node = layer->CreateCurveNode(property);
        OzmAnimCurve* curve = node->CreateCurve(node->GetName(), channel);
        // Only the number of keys matters, so they sit on successive time units without values;
        // zero leaves a connected curve that has no keys.
        for (int k = 0; k < keys; ++k) curve->KeyAdd(OzmTime(k));
        return node;
    }

    // Members are initialised in declaration order, so the scene has to stay ahead of the node and
    // layers created in it.
    OzmScene* mScene;
    OzmNode* mNode;
    OzmAnimLayer* mFirst;
    OzmAnimLayer* mSecond;
};

TEST_F(AnimatedQueryTest, NothingIsAnimatedWithoutKeysOnTheFirstCurveNode)
{
    EXPECT_FALSE(OzmAnimUtilities::IsAnimated(nullptr));
    EXPECT_FALSE(OzmAnimUtilities::IsAnimated(mNode));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(nullptr, "Lcl Translation"));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(mNode, nullptr));
    // The first curve node has a keyless curve; a later one's keys do not
    // count.
    Curve(mFirst, mNode->LclTranslation, 0, 0);
    Curve(mSecond, mNode->LclTranslation, 0, 2);
    EXPECT_FALSE(OzmAnimUtilities::IsAnimated(mNode));
    EXPECT_FALSE(OzmAnimUtilities::IsChannelAnimated(mNode, "Lcl Translation", "X"));
}

TEST_F(AnimatedQueryTest, KeysOnAChannelMakeTheObjectAndThatChannelAnimated)
{
    Curve(mFirst, mNode->LclRotation, 1, 1);
    EXPECT_TRUE(OzmAnimUtilities::IsAnimated(mNode));
    struct Case
    {
        const char* mProperty;
        const char* mChannel;
        bool mAnimated;
    };
    // The only key is on Y, so one row is true. The null channel falls back to X, which has no
    // curve, and names must match in case.
    const Case cases[] = {
        {"Lcl Rotation", "Y", true},      {"Lcl Rotation", "X", false}, {"Lcl Rotation", nullptr, false},
        {"Lcl Rotation", "", false},      {"Lcl Rotation", "W", false}, {"Lcl Scaling", "Y", false},
        {"No Such Property", "Y", false}, {"lcl rotation", "Y", false},
    };
    // The message replaces a null channel with text, since streaming a null character pointer is
    // undefined.
    for (const Case& c : cases)
        EXPECT_EQ(OzmAnimUtilities::IsChannelAnimated(mNode, c.mProperty, c.mChannel), c.mAnimated)
            << c.mProperty << " " << (c.mChannel ? c.mChannel : "(null)");
    // A null channel asks the first one.
    Curve(mFirst, mNode->LclScaling, 0, 1);
    EXPECT_TRUE(OzmAnimUtilities::IsChannelAnimated(mNode, "Lcl Scaling"));
}
}  // namespace
