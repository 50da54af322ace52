/*
 * Checks the time span GetAnimationInterval reports for a node, given an optional stack and a
 * layer index. The fixture builds a small node chain and one stack with one layer; the tests key
 * channels through Animate, ask for the interval and compare it with spans built from the same
 * integers. The call writes its answer over the span passed in, on failure too, so several tests
 * pass in a stale one on purpose.
 */
#include <gtest/gtest.h>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/animation/anim_scene_fixture.h"
#include "scenegraph/light.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// Its start lies after its stop, so no real interval can equal it.
const OzmTimeSpan kEmpty(OzmTime(OzmTime::kInfinite), OzmTime(OzmTime::kMinusInfinite));

// scene root -> a -> b; a carries a light (its default) and a second light.
struct NodeAnimationIntervalTest : AnimSceneFixture
{
    NodeAnimationIntervalTest()
        : mA(OzmNode::Create(mScene, "a")), mB(OzmNode::Create(mScene, "b")), mLight(OzmLight::Create(mScene, "light")),
          mOtherLight(OzmLight::Create(mScene, "other"))
    {
        mScene->GetRootNode()->AddChild(mA);
        mA->AddChild(mB);
        mA->AddNodeAttribute(mLight);
        mA->AddNodeAttribute(mOtherLight);
        mStack = AddStack("take");
        mBase = AddLayer(mStack, "base");
    }

    // Keys the property's first channel in the layer at start and stop.
    void Animate(OzmAnimLayer* layer, OzmProperty& property, OzmLongLong start, OzmLongLong stop)
    {
        // The true asks for the curve to be made if the property has none in this layer. A failed
        // ASSERT leaves only this helper, not the test that called it.
        OzmAnimCurve* curve = OzmAnimCurveNode::GetPropertyCurve(property, layer, true);
        ASSERT_NE(curve, nullptr);
        curve->KeyAdd(OzmTime(start));
        curve->KeyAdd(OzmTime(stop));
    }

    static OzmTimeSpan Span(OzmLongLong start, OzmLongLong stop) { return OzmTimeSpan(OzmTime(start), OzmTime(stop)); }

    OzmNode* mA;
    OzmNode* mB;
    OzmLight* mLight;
    OzmLight* mOtherLight;
    OzmAnimStack* mStack;
    OzmAnimLayer* mBase;
};

}  // namespace

TEST_F(NodeAnimationIntervalTest, SubtreeCurvesWidenTheInterval)
{
    Animate(mBase, mA->LclTranslation, 10, 20);
    Animate(mBase, mB->LclRotation, 5, 15);
    // Lies outside the keys: a call that merged into its argument would give 5 to 200.
    OzmTimeSpan interval = Span(100, 200);
    ASSERT_TRUE(mA->GetAnimationInterval(interval));
    // The union of 10..20 on a and 5..15 on b: the smaller start and the larger stop.
    EXPECT_EQ(interval, Span(5, 20));
    // The span still holds 5..20 here, so getting 5..15 shows both that it is replaced and that
    // the parent's keys do not count.
    ASSERT_TRUE(mB->GetAnimationInterval(interval));
    EXPECT_EQ(interval, Span(5, 15));
    // The root reaches both through its children.
    ASSERT_TRUE(mScene->GetRootNode()->GetAnimationInterval(interval));
    EXPECT_EQ(interval, Span(5, 20));
}

TEST_F(NodeAnimationIntervalTest, OnlyTheDefaultAttributesPropertiesCount)
{
    Animate(mBase, mLight->Intensity, 30, 40);
    // Wider than the default light's keys, so reading both lights would give 0..500 at the first
    // check.
    Animate(mBase, mOtherLight->Intensity, 0, 500);
    OzmTimeSpan interval;
    ASSERT_TRUE(mA->GetAnimationInterval(interval));
    EXPECT_EQ(interval, Span(30, 40));
    ASSERT_TRUE(mA->SetDefaultNodeAttributeIndex(1));
    ASSERT_TRUE(mA->GetAnimationInterval(interval));
    EXPECT_EQ(interval, Span(0, 500));
}

TEST_F(NodeAnimationIntervalTest, TheLayerAndStackChooseTheCurves)
{
    OzmAnimLayer* upper = AddLayer(mStack, "upper");
    OzmAnimStack* second = AddStack("second");
    OzmAnimLayer* secondBase = AddLayer(second, "base");
    Animate(mBase, mA->LclTranslation, 10, 20);
    Animate(upper, mA->LclTranslation, 50, 60);
    // The three spans do not overlap, so the result tells which layer was read; mixing the first
    // two would give 10..60. In this layer only b has keys, and the call on a finds them below it.
    Animate(secondBase, mB->LclScaling, 70, 80);

    struct Case
    {
        const char* name;
        OzmAnimStack* stack;
        int layer;
        OzmTimeSpan interval;
    };
    const Case cases[] = {
        {"the scene's first stack", nullptr, 0, Span(10, 20)},
        {"its second layer", nullptr, 1, Span(50, 60)},
        {"the stack given", second, 0, Span(70, 80)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmTimeSpan interval;
        ASSERT_TRUE(mA->GetAnimationInterval(interval, c.stack, c.layer));
        EXPECT_EQ(interval, c.interval);
    }
}

TEST_F(NodeAnimationIntervalTest, NothingToReadLeavesTheIntervalEmpty)
{
    // With a keyed, the cases with a bad layer index fail for the index and not for want of
    // curves. It also shows that b does not pick up its parent's keys.
    Animate(mBase, mA->LclTranslation, 10, 20);
    OzmNode* alone = OzmNode::Create(mManager, "alone");
    OzmScene* bare = OzmScene::Create(mManager, "bare");
    OzmNode* inBare = OzmNode::Create(bare, "n");
    bare->GetRootNode()->AddChild(inBare);
    OzmAnimStack* noLayer = OzmAnimStack::Create(mScene, "no layer");

    struct Case
    {
        const char* name;
        OzmNode* node;
        OzmAnimStack* stack;
        int layer;
    };
    const Case cases[] = {
        {"no scene and no stack", alone, nullptr, 0},      {"a scene without stacks", inBare, nullptr, 0},
        {"a layer index past the layers", mA, nullptr, 1}, {"a negative layer index", mA, nullptr, -1},
        {"a stack without layers", mA, noLayer, 0},        {"a node without curves", mB, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmTimeSpan interval = Span(1, 2);
        EXPECT_FALSE(c.node->GetAnimationInterval(interval, c.stack, c.layer));
        EXPECT_EQ(interval, kEmpty);
    }
}

TEST_F(NodeAnimationIntervalTest, ANodeOutsideTheSceneReadsTheStackItIsGiven)
{
    OzmNode* alone = OzmNode::Create(mManager, "alone");
    // The node belongs to no scene, so the stack passed to the call is its only way to these keys.
    Animate(mBase, alone->Visibility, 3, 4);
    OzmTimeSpan interval;
    ASSERT_TRUE(alone->GetAnimationInterval(interval, mStack));
    EXPECT_EQ(interval, Span(3, 4));
}
