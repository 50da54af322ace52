// Curves of the older forms while an older version is written: the
// geometry's blend-shape weight carries a copy of the channel's curve (the
// channel's own stays out of the file), the older light angles share the
// current angles' curves, and the scene comes back as it was.

#include <gtest/gtest.h>

#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "fileio/native/records/scene_preparation.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "objects/manager.h"
#include "scenegraph/light.h"
#include "scenegraph/scene.h"

namespace {
// Checks that a scene rewritten by Prepare for an older export version has the older properties
// and curves, and that Restore undoes it all. The fixture gives each test a fresh scene with one
// stack, one layer and one blend-shape channel set to 40 percent. A test keys curves, calls
// Prepare, looks at the converted scene, calls Restore and looks again. The older properties must
// be examined between those two calls. Object counts taken before Prepare show whether temporary
// curves or curve nodes are left behind.
struct DownConversionCurves : ::testing::Test
{
    DownConversionCurves() : mManager(OzmManager::Create()), mScene(OzmScene::Create(mManager, "scene"))
    {
        mStack = OzmAnimStack::Create(mScene, "take");
        mScene->ConnectSrcObject(mStack);
        mLayer = OzmAnimLayer::Create(mScene, "base");
        // The first member of the stack, so this is the layer whose channel curves the weight is
        // expected to take. Layers that a test adds later come after it.
        mStack->AddMember(mLayer);
        mGeometry = OzmGeometry::Create(mScene, "geometry");
        OzmBlendShape* blend = OzmBlendShape::Create(mScene, "blend");
        mGeometry->AddDeformer(blend);
        mChannel = OzmBlendShapeChannel::Create(mScene, "channel");
        blend->AddBlendShapeChannel(mChannel);
        // The shape's name matters: the tests look up the geometry's weight property as "smile",
        // not as "channel".
        mChannel->AddTargetShape(OzmShape::Create(mScene, "smile"));
        const double percent = 40.0;
        // Set takes a pointer and a type tag, so the variable must be a double to match
        // eOzmDouble.
        mChannel->DeformPercent.Set(&percent, eOzmDouble);
    }
    ~DownConversionCurves() override { mManager->Destroy(); }
    DownConversionCurves(const DownConversionCurves&) = delete;
    DownConversionCurves& operator=(const DownConversionCurves&) = delete;

    // Puts one key per value on whole seconds from 0, so {10, 90} gives 10 at 0 s and 90 at 1 s.
    // Nothing is cleared first: calling it twice on one curve would not start afresh.
    static void Key(OzmAnimCurve* curve, std::initializer_list<float> values)
    {
        int second = 0;
        for (float v : values) curve->KeySetValue(curve->KeyAdd(OzmTime(second++ * OzmTime::kTicksPerSecond)), v);
    }

    // A null curve yields an empty list, so a missing curve shows up as a failed comparison
    // instead of a crash.
    static std::vector<float> Keys(const OzmAnimCurve* curve)
    {
        std::vector<float> values;
        for (int i = 0; curve && i < curve->KeyGetCount(); ++i) values.push_back(curve->KeyGetValue(i));
        return values;
    }

    int Count(const OzmClassId& classId) const { return mScene->GetSrcObjectCount(OzmCriteria::ObjectType(classId)); }

    // Must stay declared before mScene: members are initialised in declaration order and the scene
    // is created from the manager.
    OzmManager* mManager;
    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
    OzmGeometry* mGeometry;
    OzmBlendShapeChannel* mChannel;
};

TEST_F(DownConversionCurves, TheWeightCarriesTheChannelsCurveWhileWritten)
{
    // The second argument asks for the curve to be created. Calls without it are lookups and may
    // give null.
    OzmAnimCurve* curve = mChannel->DeformPercent.GetCurve(mLayer, true);
    ASSERT_NE(curve, nullptr);
    Key(curve, {10.0f, 90.0f});
    OzmAnimCurveNode* node = mChannel->DeformPercent.GetCurveNode(mLayer);
    // Counted once the channel's own curve and node exist, so after Restore the same totals mean
    // that the copies are gone.
    const int curves = Count(OzmAnimCurve::ClassId);
    const int nodes = Count(OzmAnimCurveNode::ClassId);

    OzmScenePreparation conversion;
    conversion.Prepare(*mScene, 201100, nullptr);
    OzmProperty weight = mGeometry->FindProperty("smile");
    ASSERT_TRUE(weight.IsValid());
    EXPECT_EQ(weight.GetDouble(), 40.0);
    OzmAnimCurve* copy = weight.GetCurve(mLayer);
    ASSERT_NE(copy, nullptr);
    // A different object with equal keys: the original can then lose its savable flag while the
    // copy keeps it.
    EXPECT_NE(copy, curve);
    EXPECT_EQ(Keys(copy), (std::vector<float>{10.0f, 90.0f}));
    EXPECT_TRUE(copy->GetObjectFlags(OzmObject::eSavable));
    EXPECT_TRUE(weight.GetCurveNode(mLayer)->GetObjectFlags(OzmObject::eSavable));
    // The channel's own curve and node are kept out of the file.
    EXPECT_FALSE(curve->GetObjectFlags(OzmObject::eSavable));
    EXPECT_FALSE(node->GetObjectFlags(OzmObject::eSavable));

    conversion.Restore();
    EXPECT_FALSE(mGeometry->FindProperty("smile").IsValid());
    EXPECT_EQ(Count(OzmAnimCurve::ClassId), curves);
    EXPECT_EQ(Count(OzmAnimCurveNode::ClassId), nodes);
    EXPECT_TRUE(curve->GetObjectFlags(OzmObject::eSavable));
    EXPECT_TRUE(node->GetObjectFlags(OzmObject::eSavable));
    EXPECT_EQ(mChannel->DeformPercent.GetCurve(mLayer), curve);
    EXPECT_EQ(Keys(curve), (std::vector<float>{10.0f, 90.0f}));
}

TEST_F(DownConversionCurves, AnExistingWeightGetsItsOwnCurveAndFlagsBack)
{
    Key(mChannel->DeformPercent.GetCurve(mLayer, true), {10.0f, 90.0f});
    // One weight already animated in the layer, one not animated at all.
    ASSERT_TRUE(mGeometry->EnsureAnimatableDoubleProperty("smile"));
    OzmAnimCurve* own = mGeometry->FindProperty("smile").GetCurve(mLayer, true);
    ASSERT_NE(own, nullptr);
    // Three keys against the channel's two, so a curve that was only partly overwritten or partly
    // restored would not compare equal.
    Key(own, {1.0f, 2.0f, 3.0f});
    const int curves = Count(OzmAnimCurve::ClassId);

    OzmScenePreparation conversion;
    conversion.Prepare(*mScene, 201100, nullptr);
    // The weight keeps its curve object; only the keys are exchanged for 10 and 90, and Restore
    // has to put 1, 2 and 3 back.
    EXPECT_EQ(mGeometry->FindProperty("smile").GetCurve(mLayer), own);
    EXPECT_EQ(Keys(own), (std::vector<float>{10.0f, 90.0f}));
    conversion.Restore();
    EXPECT_EQ(Keys(own), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(Count(OzmAnimCurve::ClassId), curves);

    OzmShape* second = OzmShape::Create(mScene, "frown");
    OzmBlendShapeChannel* other = OzmBlendShapeChannel::Create(mScene, "other");
    // The cast relies on the fixture having added the blend shape as the geometry's only deformer,
    // at index 0.
    static_cast<OzmBlendShape*>(mGeometry->GetDeformer(0))->AddBlendShapeChannel(other);
    other->AddTargetShape(second);
    Key(other->DeformPercent.GetCurve(mLayer, true), {5.0f});
    ASSERT_TRUE(mGeometry->EnsureAnimatableDoubleProperty("frown"));
    OzmProperty still = mGeometry->FindProperty("frown");
    // The same conversion object is used again after its Restore, so a finished pair of calls must
    // leave no state that disturbs the next one.
    conversion.Prepare(*mScene, 201100, nullptr);
    EXPECT_TRUE(still.GetFlag(OzmPropertyFlags::eAnimated));
    EXPECT_EQ(Keys(still.GetCurve(mLayer)), (std::vector<float>{5.0f}));
    conversion.Restore();
    // Prepare had to animate this property to carry the key 5, so both the flag and the curve node
    // must go again.
    EXPECT_FALSE(still.GetFlag(OzmPropertyFlags::eAnimated));
    EXPECT_EQ(still.GetCurveNode(mLayer), nullptr);
}

TEST_F(DownConversionCurves, OnlyTheFirstLayerOfTheFirstStackCounts)
{
    OzmAnimLayer* upper = OzmAnimLayer::Create(mScene, "upper");
    mStack->AddMember(upper);
    // The curve sits in the second layer alone. The weight is still created with the static 40,
    // but gets a curve node in neither layer.
    Key(mChannel->DeformPercent.GetCurve(upper, true), {10.0f});
    OzmScenePreparation conversion;
    conversion.Prepare(*mScene, 201100, nullptr);
    OzmProperty weight = mGeometry->FindProperty("smile");
    EXPECT_EQ(weight.GetDouble(), 40.0);
    EXPECT_EQ(weight.GetCurveNode(mLayer), nullptr);
    EXPECT_EQ(weight.GetCurveNode(upper), nullptr);
    conversion.Restore();

    // Newer versions leave the weights alone.
    Key(mChannel->DeformPercent.GetCurve(mLayer, true), {10.0f});
    // The base layer now has a curve, which would be copied at 201100. At 201200 not even the
    // property appears.
    conversion.Prepare(*mScene, 201200, nullptr);
    EXPECT_FALSE(mGeometry->FindProperty("smile").IsValid());
    conversion.Restore();
}
}  // namespace

namespace {
// Lists the curves on the node's channel 0 in their stored order, and nothing for a null node. One
// channel can hold several curves, which is how an added link becomes visible.
std::vector<OzmAnimCurve*> ChannelCurves(OzmAnimCurveNode* node)
{
    std::vector<OzmAnimCurve*> curves;
    for (int i = 0; node && i < node->GetCurveCount(0); ++i) curves.push_back(node->GetCurve(0, i));
    return curves;
}

TEST_F(DownConversionCurves, OlderLightAnglesShareTheCurrentCurves)
{
    OzmAnimLayer* upper = OzmAnimLayer::Create(mScene, "upper");
    mStack->AddMember(upper);
    OzmLight* fresh = OzmLight::Create(mScene, "fresh");
    // Keyed in the second layer on purpose: unlike the blend-shape weights, the light angles are
    // converted outside the first layer too.
    OzmAnimCurve* inner = fresh->InnerAngle.GetCurve(upper, true);
    ASSERT_NE(inner, nullptr);
    Key(inner, {10.0f, 20.0f});
    // A light that already has a "HotSpot" animated on its own in that layer.
    OzmLight* older = OzmLight::Create(mScene, "older");
    OzmAnimCurve* olderInner = older->InnerAngle.GetCurve(upper, true);
    OzmProperty hotSpot = OzmProperty::Create(older->RootProperty, OzmDoubleDT, "HotSpot", "");
    hotSpot.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    OzmAnimCurve* own = hotSpot.GetCurve(upper, true);
    ASSERT_NE(own, nullptr);
    const int nodes = Count(OzmAnimCurveNode::ClassId);

    OzmScenePreparation conversion;
    conversion.Prepare(*mScene, 201200, nullptr);
    OzmProperty freshHotSpot = fresh->RootProperty.Find("HotSpot");
    ASSERT_TRUE(freshHotSpot.IsValid());
    // Only where the current angle is animated, driven by the same curve.
    EXPECT_EQ(freshHotSpot.GetCurveNode(mLayer), nullptr);
    EXPECT_EQ(ChannelCurves(freshHotSpot.GetCurveNode(upper)), std::vector<OzmAnimCurve*>{inner});
    // These are pointer comparisons, so equal keys would not be enough. The property's own curve
    // stays first and the shared one is added behind it.
    EXPECT_EQ(ChannelCurves(hotSpot.GetCurveNode(upper)), (std::vector<OzmAnimCurve*>{own, olderInner}));

    conversion.Restore();
    EXPECT_FALSE(fresh->RootProperty.Find("HotSpot").IsValid());
    EXPECT_EQ(Count(OzmAnimCurveNode::ClassId), nodes);
    // Only the added link may be removed; the curve that was there before stays on the node.
    EXPECT_EQ(ChannelCurves(hotSpot.GetCurveNode(upper)), std::vector<OzmAnimCurve*>{own});
    // Dropping the older property must not detach or destroy the shared curve, which still drives
    // the current angle.
    EXPECT_EQ(ChannelCurves(fresh->InnerAngle.GetCurveNode(upper)), std::vector<OzmAnimCurve*>{inner});
    EXPECT_EQ(ChannelCurves(older->InnerAngle.GetCurveNode(upper)), std::vector<OzmAnimCurve*>{olderInner});
}
}  // namespace
