/*
 * Checks how animation stacks and layers turn keyed curves into node and property values. The
 * fixture builds a scene with one node and one stack; its helpers add layers to the stack and key
 * a property's channels in a layer through a curve node with one curve per channel. The tests then
 * ask the scene's evaluator, which blends the layers in stack order and caches its answers, so
 * edits, flushes and resets between queries matter. Further tests bake several layers into the
 * base layer and compare values before and after, and follow result objects that are refreshed by
 * later evaluations and outlive the evaluator.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_eval_classic.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/property_value.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/evaluation_result.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// One second as a time. Multiples are built from its tick count, as in 10 * kSecond.Get().
const OzmTime kSecond(OzmTime::kTicksPerSecond);

// The overloads pick the property type tag from the C++ type of the argument, so value and tag
// cannot drift apart.
void Put(OzmProperty& property, double v)
{
    property.Set(&v, eOzmDouble);
}
void Put(OzmProperty& property, bool v)
{
    property.Set(&v, eOzmBool);
}
// An int is written as an enum. A number meant for a double property must therefore be spelled as
// a double: 30.0 reaches the overload above, 30 would come here.
void Put(OzmProperty& property, int v)
{
    OzmEnum e = v;
    property.Set(&e, eOzmEnum);
}
void Put(OzmProperty& property, OzmDouble3 v)
{
    property.Set(&v, eOzmDouble3);
}
// Pass an explicit OzmString: a bare literal would select the bool overload, since pointer to bool
// is a built-in conversion and ranks before a user-defined one.
void Put(OzmProperty& property, OzmString v)
{
    property.Set(&v, eOzmString);
}

struct AnimStackTest : SceneFixture
{
    AnimStackTest() : mScene(OzmScene::Create(mManager, "s")), mNode(OzmNode::Create(mScene, "n"))
    {
        mScene->GetRootNode()->AddChild(mNode);
        mStack = OzmAnimStack::Create(mScene, "take");
        mScene->ConnectSrcObject(mStack);
    }

    // Layers blend in the order of these calls, and the first one added is the base. The weight is
    // a percentage, with 100 for full effect.
    OzmAnimLayer* AddLayer(const char* name, int mode = OzmAnimLayer::eBlendAdditive, double weight = 100.0)
    {
        OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, name);
        mStack->AddMember(layer);
        Put(layer->BlendMode, mode);
        Put(layer->Weight, weight);
        return layer;
    }

    // Keys the property's channels in the layer: one value per channel at
    // time 0 and 10 s (the same value unless `end` is given).
    OzmAnimCurveNode* Animate(OzmAnimLayer* layer, OzmProperty& property, std::initializer_list<double> values,
                              double endScale = 1.0)
    {
        // CreateCurveNode makes a new node on each call, so animating the same property twice in
        // one layer would give it two curve nodes.
        OzmAnimCurveNode* node = layer->CreateCurveNode(property);
        int j = 0;
        for (double v : values)
        {
            // The position in the value list is the channel index: {4, 0, 0} keys x at 4 and y and
            // z at 0.
            OzmAnimCurve* curve = node->CreateCurve(node->GetName(), j++);
            // KeyAdd returns the index where the key landed, and the value and interpolation calls
            // that follow depend on it.
            int i = curve->KeyAdd(OzmTime(0));
            curve->KeySetValue(i, float(v));
            curve->KeySetInterpolation(i, OzmAnimCurveDef::eInterpolationLinear);
            i = curve->KeyAdd(OzmTime(10 * kSecond.Get()));
            // The end value is the start value times endScale. {1, 0, 0} with 10 runs x from 1 to
            // 10 and reads 1.9 at 1 s, while the zero channels stay at 0.
            curve->KeySetValue(i, float(v * endScale));
            curve->KeySetInterpolation(i, OzmAnimCurveDef::eInterpolationLinear);
        }
        return node;
    }

    OzmAnimEvaluator* Evaluator() { return mScene->GetAnimationEvaluator(); }

    // Members are initialized in the order they are declared, and mNode is created from mScene, so
    // mScene has to stay first.
    OzmScene* mScene;
    OzmNode* mNode;
    OzmAnimStack* mStack;
};

TEST_F(AnimStackTest, LayerAndStackPropertiesResetToTheirDefaults)
{
    OzmAnimLayer* layer = AddLayer("base");
    Put(layer->Weight, 30.0);
    Put(layer->Color, OzmDouble3(1, 0, 0));
    Put(layer->Mute, true);
    layer->Reset();
    EXPECT_EQ(layer->Weight.Get(), 100.0);
    EXPECT_FALSE(layer->Mute.Get());
    EXPECT_EQ(layer->Color.Get(), OzmDouble3(0.8, 0.8, 0.8));
    // Reset must keep the weight animatable, or CreateCurveNode would refuse it and layer weights
    // could no longer be keyed.
    EXPECT_TRUE(layer->Weight.GetFlag(OzmPropertyFlags::eAnimatable));

    // Moves the span off its default first, so that the check after Reset proves something.
    mStack->SetLocalTimeSpan(OzmTimeSpan(OzmTime(5), OzmTime(9)));
    Put(mStack->Description, OzmString("d"));
    mStack->Reset();
    EXPECT_EQ(mStack->GetLocalTimeSpan(), OzmTimeSpan(OzmTime(0), OzmTime(0)));
    EXPECT_EQ(mStack->Description.Get(), OzmString(""));
    const OzmTimeSpan local(OzmTime(1), OzmTime(2)), reference(OzmTime(3), OzmTime(4));
    // The spans are passed by address and their values are taken over into the stack's properties.
    mStack->Reset("take one", &local, &reference);
    EXPECT_EQ(mStack->Description.Get(), OzmString("take one"));
    EXPECT_EQ(mStack->GetLocalTimeSpan(), local);
    EXPECT_EQ(mStack->GetReferenceTimeSpan(), reference);
}

TEST_F(AnimStackTest, BypassBitsCoverTypesOneToTwentyThree)
{
    OzmAnimLayer* layer = AddLayer("base");
    // The type count is not a type of its own here but stands for all types at once, both for
    // setting and for clearing. Asking about it still answers false.
    layer->SetBlendModeBypass(eOzmTypeCount, true);
    for (int t = 1; t <= 23; ++t) EXPECT_TRUE(layer->GetBlendModeBypass(EOzmType(t))) << t;
    EXPECT_FALSE(layer->GetBlendModeBypass(eOzmTypeCount));
    EXPECT_FALSE(layer->GetBlendModeBypass(eOzmUndefined));
    // 24 bits are set although there are 23 types to ask about, so compare the raw bits with this
    // value and not with one bit per type.
    EXPECT_EQ(layer->GetBlendModeBypassBits(), 0xFFFFFFu);
    layer->SetBlendModeBypass(eOzmDouble3, false);
    EXPECT_FALSE(layer->GetBlendModeBypass(eOzmDouble3));
    // Type 40 is outside the range that has bits; the call must be harmless and leave the bits
    // usable for the clear that follows.
    layer->SetBlendModeBypass(EOzmType(40), true);
    layer->SetBlendModeBypass(eOzmTypeCount, false);
    EXPECT_EQ(layer->GetBlendModeBypassBits(), 0u);
}

TEST_F(AnimStackTest, CreateCurveNodeNeedsAnAnimatablePropertyAndAScene)
{
    OzmAnimLayer* layer = AddLayer("base");
    OzmAnimCurveNode* node = layer->CreateCurveNode(mNode->LclTranslation);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(layer->IsMember(node));
    // Creating the curve node also marks the property as animated, before there is a single curve
    // or key.
    EXPECT_TRUE(mNode->LclTranslation.GetFlag(OzmPropertyFlags::eAnimated));
    // A second call for the same property gives another node and does not look up the first.
    EXPECT_NE(layer->CreateCurveNode(mNode->LclTranslation), node);
    EXPECT_EQ(layer->CreateCurveNode(mNode->InheritType), nullptr);
    // Created in the manager and not in a scene, so it has no scene to put the curve node in and
    // must answer null.
    OzmAnimLayer* loose = OzmAnimLayer::Create(mManager, "loose");
    EXPECT_EQ(loose->CreateCurveNode(mNode->LclTranslation), nullptr);
    OzmProperty invalid;
    EXPECT_EQ(layer->CreateCurveNode(invalid), nullptr);
}

// One way to blend a top layer with x = 2 over a base layer with x = 4, and the x expected from
// it. The weight is a percentage and mName becomes part of the test's name.
struct BlendCase
{
    const char* mName;
    int mMode;
    double mWeight;
    bool mBypass;
    bool mMuted;
    double mExpected;
};

class TranslationBlendTest : public AnimStackTest, public ::testing::WithParamInterface<BlendCase>
{};

TEST_P(TranslationBlendTest, SecondLayerBlendsOverTheBase)
{
    const BlendCase& c = GetParam();
    // Both keys of a curve get the same value, so the time asked for has no influence on the
    // result.
    Animate(AddLayer("base"), mNode->LclTranslation, {4, 0, 0});
    OzmAnimLayer* top = AddLayer("top", c.mMode, c.mWeight);
    Put(top->Mute, c.mMuted);
    // Bypass is set per property type; the translation is a double3.
    if (c.mBypass) top->SetBlendModeBypass(eOzmDouble3, true);
    Animate(top, mNode->LclTranslation, {2, 0, 0});
    const OzmVector4& t = Evaluator()->GetNodeLocalTranslation(mNode, kSecond);
    EXPECT_NEAR(t[0], c.mExpected, 1e-9);
    // The node hangs directly under the root, so its global x must equal its local x. Together
    // with the property value below, three ways through the evaluator have to agree on the blend.
    EXPECT_NEAR(Evaluator()->GetNodeGlobalTransform(mNode, kSecond).GetT()[0], c.mExpected, 1e-9);
    OzmPropertyValue& value = Evaluator()->GetPropertyValue(mNode->LclTranslation, kSecond);
    OzmDouble3 v;
    value.Get(&v, eOzmDouble3);
    EXPECT_NEAR(v[0], c.mExpected, 1e-9);
}

// Additive gives 4 + 2 = 6. Override at 50 drops the base and takes half the top value, 2 * 0.5 =
// 1. Passthrough at 50 mixes both, 4 * 0.5 + 2 * 0.5 = 3. With the bypass set, the additive layer
// is treated as an override, so it gives 1 again. A muted top layer leaves the base value 4.
INSTANTIATE_TEST_SUITE_P(
    Modes, TranslationBlendTest,
    ::testing::Values(BlendCase{"Additive", OzmAnimLayer::eBlendAdditive, 100, false, false, 6},
                      BlendCase{"Override50", OzmAnimLayer::eBlendOverride, 50, false, false, 1},
                      BlendCase{"Passthrough50", OzmAnimLayer::eBlendOverridePassthrough, 50, false, false, 3},
                      BlendCase{"BypassActsAsOverride", OzmAnimLayer::eBlendAdditive, 50, true, false, 1},
                      BlendCase{"MutedIgnored", OzmAnimLayer::eBlendOverride, 100, false, true, 4}),
    [](const auto& param_info) { return std::string(param_info.param.mName); });

TEST_F(AnimStackTest, StaticValuesAtTheInfiniteTimeAndWithoutLayers)
{
    Put(mNode->LclTranslation, OzmDouble3(7, 0, 0));
    OzmAnimLayer* base = AddLayer("base");
    Animate(base, mNode->LclTranslation, {1, 0, 0});
    // With no time given the evaluator uses the infinite time, which means the static value 7 and
    // not the keyed 1.
    EXPECT_EQ(Evaluator()->GetNodeLocalTranslation(mNode)[0], 7.0);
    Put(base->Mute, true);
    // Drops what was cached before the layer was muted. With its one layer muted, the property
    // falls back to its static value even at a finite time.
    Evaluator()->Reset();
    EXPECT_EQ(Evaluator()->GetNodeLocalTranslation(mNode, kSecond)[0], 7.0);
}

TEST_F(AnimStackTest, RotationLayersComposeAsQuaternions)
{
    Animate(AddLayer("base"), mNode->LclRotation, {0, 0, 45});
    Animate(AddLayer("top"), mNode->LclRotation, {0, 0, 45});
    // Two turns about the same axis add up: 45 + 45 = 90.
    EXPECT_NEAR(Evaluator()->GetNodeLocalRotation(mNode, kSecond)[2], 90.0, 1e-9);
}

TEST_F(AnimStackTest, RotationOverridePassthroughBetweenOppositeRotationsIsAUnitRotation)
{
    Animate(AddLayer("base"), mNode->LclRotation, {0, 0, 0});
    // 0 and 360 degrees are the same rotation but opposite quaternions, as the half angle of 180
    // degrees makes w = -1. A plain half-and-half mix of the two has length zero, and normalizing
    // that would give values that are not finite.
    Animate(AddLayer("top", OzmAnimLayer::eBlendOverridePassthrough, 50), mNode->LclRotation, {0, 0, 360});
    const OzmVector4& r = Evaluator()->GetNodeLocalRotation(mNode, kSecond);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isfinite(r[i]));
    const OzmAMatrix& g = Evaluator()->GetNodeGlobalTransform(mNode, kSecond);
    // Finite values alone are not enough: each row of the rotation part must have length 1, which
    // shows that the blend added no scaling.
    for (int row = 0; row < 3; ++row)
    {
        double length = 0;
        for (int c = 0; c < 3; ++c) length += g[row][c] * g[row][c];
        EXPECT_NEAR(length, 1.0, 1e-9);
    }
}

TEST_F(AnimStackTest, ScalingOnlyInALaterLayerKeepsItsValue)
{
    OzmAnimLayer* base = AddLayer("base");
    Animate(base, mNode->LclTranslation, {1, 0, 0});
    // The base layer has no curve node for the scaling, so the second layer is the first to supply
    // one. The keyed values must come out unchanged.
    Animate(AddLayer("top"), mNode->LclScaling, {2, 3, 4});
    const OzmVector4& s = Evaluator()->GetNodeLocalScaling(mNode, kSecond);
    EXPECT_NEAR(s[0], 2.0, 1e-9);
    EXPECT_NEAR(s[1], 3.0, 1e-9);
    EXPECT_NEAR(s[2], 4.0, 1e-9);
}

TEST_F(AnimStackTest, AnimatedLayerWeightScalesTheLayer)
{
    Animate(AddLayer("base"), mNode->LclTranslation, {4, 0, 0});
    OzmAnimLayer* top = AddLayer("top", OzmAnimLayer::eBlendOverride);
    Animate(top, mNode->LclTranslation, {2, 0, 0});
    // Weight 0 at 0 s rising to 100 at 10 s.
    OzmAnimCurveNode* weight = top->CreateCurveNode(top->Weight);
    OzmAnimCurve* curve = weight->CreateCurve(weight->GetName(), 0);
    curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 0.0f);
    curve->KeySetValue(curve->KeyAdd(OzmTime(10 * kSecond.Get())), 100.0f);
    // The first key rules the whole segment up to the second, so one linear key is enough for an
    // even rise.
    curve->KeySetInterpolation(0, OzmAnimCurveDef::eInterpolationLinear);
    // Halfway, the weight is 50, and the override gives 2 * 0.5 = 1.
    EXPECT_NEAR(Evaluator()->GetNodeLocalTranslation(mNode, OzmTime(5 * kSecond.Get()))[0], 1.0, 1e-6);
}

TEST_F(AnimStackTest, EvaluationSeesAnimationChangedAfterAnEarlierQuery)
{
    OzmAnimLayer* base = AddLayer("base");
    OzmAnimEvaluator* evaluator = Evaluator();
    const OzmTime t1(kSecond.Get()), t2(2 * kSecond.Get()), t3(3 * kSecond.Get());
    // Caches an answer while nothing is animated; the queries after it must not go on using that
    // state.
    EXPECT_EQ(evaluator->GetNodeLocalTranslation(mNode, t1)[0], 0.0);
    // A curve node made after the first query.
    OzmAnimCurveNode* node = Animate(base, mNode->LclTranslation, {4, 0, 0});
    EXPECT_NEAR(evaluator->GetNodeLocalTranslation(mNode, t2)[0], 4.0, 1e-6);
    // A second layer, then muted.
    OzmAnimLayer* top = AddLayer("top");
    Animate(top, mNode->LclTranslation, {1, 0, 0});
    // Both layers are additive at full weight: 4 + 1 = 5.
    EXPECT_NEAR(evaluator->GetNodeLocalTranslation(mNode, t3)[0], 5.0, 1e-6);
    Put(top->Mute, true);
    // t3 was answered just before, with the top layer still counting. Flush drops the node's
    // cached answers so that the same time is evaluated again.
    evaluator->Flush(mNode);
    EXPECT_NEAR(evaluator->GetNodeLocalTranslation(mNode, t3)[0], 4.0, 1e-6);
    // A destroyed curve leaves its channel's static value.
    node->SetChannelValue(0, 7.0);
    node->GetCurve(0)->Destroy();
    EXPECT_NEAR(evaluator->GetNodeLocalTranslation(mNode, t1)[0], 7.0, 1e-6);
    // A channel made through the property interface counts at once.
    const int channels = node->GetChannelsCount();
    double values[8] = {};
    EXPECT_EQ(node->EvaluateChannels(values, 8, t1), channels);
    // Adds the channel through the property tree, past the curve node's own calls, so the node
    // must notice a channel that it did not create itself.
    OzmProperty::Create(node->Channels, OzmDoubleDT, "Extra", "", true).Set(&values[0], eOzmDouble);
    EXPECT_EQ(node->GetChannelsCount(), channels + 1);
    EXPECT_EQ(node->EvaluateChannels(values, 8, t1), channels + 1);
    // The result is the number of channels and not the number written. Callers compare it with
    // their buffer size to learn that the buffer was too small.
    EXPECT_EQ(node->EvaluateChannels(values, channels, t1), channels + 1);
}

// Key edits are seen at once, and cost a new evaluation only to the answers
// read from curves (and those composed from them).
TEST_F(AnimStackTest, KeyEditsReEvaluateOnlyAnswersReadFromCurves)
{
    OzmNode* child = OzmNode::Create(mScene, "child");
    mNode->AddChild(child);
    Put(child->LclTranslation, OzmDouble3(1, 0, 0));
    OzmNode* still = OzmNode::Create(mScene, "still");
    mScene->GetRootNode()->AddChild(still);
    OzmAnimCurve* curve = Animate(AddLayer("base"), mNode->LclTranslation, {10, 0, 0})->GetCurve(0);
    // Belongs to the scene but drives no property, so editing it must cost nothing.
    OzmAnimCurve* unread = OzmAnimCurve::Create(mScene, "unread");
    unread->KeyAdd(OzmTime(0));
    OzmAnimEvaluator* evaluator = Evaluator();
    // The serial in a node's record changes when the node is evaluated again, which makes skipped
    // work visible. The record has to exist first, so query() runs before the first use.
    auto serial = [evaluator](OzmNode* node) { return evaluator->GetEvaluationState()->FindNodeRecord(node)->mSerial; };
    // Exactly the time of the second key, so the new value of key 1 can be read without
    // interpolation.
    const OzmTime t(10 * kSecond.Get());
    auto query = [&] {
        for (OzmNode* node : {mNode, child, still}) evaluator->GetNodeGlobalTransform(node, t);
    };
    query();
    const uint64_t before[3] = {serial(mNode), serial(child), serial(still)};
    // Asking again, or editing a curve no answer was read from, evaluates
    // nothing.
    query();
    unread->KeySetValue(0, 3.0f);
    query();
    EXPECT_EQ(serial(mNode), before[0]);
    EXPECT_EQ(serial(child), before[1]);
    EXPECT_EQ(serial(still), before[2]);

    curve->KeyModifyBegin();
    curve->KeySetValue(1, 30.0f);
    curve->KeyModifyEnd();
    EXPECT_NEAR(evaluator->GetNodeGlobalTransform(mNode, t).GetT()[0], 30.0, 1e-5);
    // The child is composed from its parent: 30 plus its own static 1 gives 31. It must be
    // evaluated again although none of its own properties is animated.
    EXPECT_NEAR(evaluator->GetNodeGlobalTransform(child, t).GetT()[0], 31.0, 1e-5);
    EXPECT_NEAR(evaluator->GetNodeGlobalTransform(still, t).GetT()[0], 0.0, 1e-12);
    EXPECT_NE(serial(mNode), before[0]);
    EXPECT_NE(serial(child), before[1]);
    EXPECT_EQ(serial(still), before[2]);
}

// Reading a node's curves is no change of the node: a change would make
// every answer composed from it check its whole parent chain again.
TEST_F(AnimStackTest, EvaluatingFromCurvesChangesNoNode)
{
    OzmNode* child = OzmNode::Create(mScene, "child");
    mNode->AddChild(child);
    // The end scale of 2 makes the rotation differ at each second asked for, so a fresh evaluation
    // is needed each time.
    Animate(AddLayer("base"), mNode->LclRotation, {10, 20, 30}, 2.0);
    Animate(AddLayer("top"), child->LclRotation, {5, 0, 0});
    OzmAnimEvaluator* evaluator = Evaluator();
    // The epoch is one static value for all nodes, while the stamps belong to a node each. Both
    // are taken before the first evaluation.
    const uint64_t epoch = OzmNodePivotData::GetEvaluationEpoch();
    const uint64_t stamps[2] = {mNode->GetPivotData().GetChangeStamp(), child->GetPivotData().GetChangeStamp()};
    for (int second = 1; second <= 3; ++second)
        evaluator->GetNodeGlobalTransform(child, OzmTime(second * kSecond.Get()));
    EXPECT_EQ(OzmNodePivotData::GetEvaluationEpoch(), epoch);
    EXPECT_EQ(mNode->GetPivotData().GetChangeStamp(), stamps[0]);
    EXPECT_EQ(child->GetPivotData().GetChangeStamp(), stamps[1]);
}

TEST_F(AnimStackTest, ValidateTimeClampsIntoTheCurrentStack)
{
    mStack->SetLocalTimeSpan(OzmTimeSpan(OzmTime(10), OzmTime(20)));
    EXPECT_EQ(Evaluator()->ValidateTime(OzmTime(5)), OzmTime(10));
    EXPECT_EQ(Evaluator()->ValidateTime(OzmTime(15)), OzmTime(15));
    EXPECT_EQ(Evaluator()->ValidateTime(OzmTime(25)), OzmTime(20));
    OzmScene* empty = OzmScene::Create(mManager, "empty");
    // Without a stack there is no span to clamp into, and the answer is time 0 whatever was asked.
    EXPECT_EQ(empty->GetAnimationEvaluator()->ValidateTime(OzmTime(15)), OzmTime(0));
}

TEST_F(AnimStackTest, LookAtWithoutADirectionStaysFinite)
{
    OzmNode* target = OzmNode::Create(mScene, "target");
    OzmNode* up = OzmNode::Create(mScene, "up");
    mScene->GetRootNode()->AddChild(target);
    mScene->GetRootNode()->AddChild(up);
    mNode->SetTarget(target);
    Put(mNode->LclTranslation, OzmDouble3(1, 2, 3));
    // Node and target share one position, so the aim direction has length zero and cannot be
    // normalized.
    Put(target->LclTranslation, OzmDouble3(1, 2, 3));
    const OzmAMatrix& same =
        Evaluator()->GetNodeGlobalTransform(mNode, OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot, true);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(same[r][c]));
    // With no direction to aim at, the x axis stays where it was.
    EXPECT_NEAR(same[0][0], 1.0, 1e-12);

    // An up node on the aim line: the default up vector.
    Put(target->LclTranslation, OzmDouble3(5, 2, 3));
    Put(up->LclTranslation, OzmDouble3(9, 2, 3));
    mNode->SetTargetUp(up);
    // The same node was already answered at the infinite time, so the cached transform has to go
    // before the moved target can count.
    Evaluator()->Reset();
    const OzmAMatrix& aimed =
        Evaluator()->GetNodeGlobalTransform(mNode, OZMSDK_TIME_INFINITE, OzmNode::eSourcePivot, true);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(aimed[r][c]));
    // The target lies 4 units along +x, where the x axis points anyway, and the default up vector
    // keeps y upright. Taking the up node, on the same line, would leave no second axis.
    EXPECT_NEAR(aimed[0][0], 1.0, 1e-9);
    EXPECT_NEAR(aimed[1][1], 1.0, 1e-9);
}

TEST_F(AnimStackTest, BakeLayersSamplesIntoTheBaseLayer)
{
    OzmAnimLayer* base = AddLayer("base");
    Animate(base, mNode->LclTranslation, {1, 0, 0}, 3.0);
    // Animated in the base layer alone, so there is nothing to merge and baking must keep this
    // very node.
    OzmAnimCurveNode* onlyBase = Animate(base, mNode->LclScaling, {2, 2, 2});
    Animate(AddLayer("top"), mNode->LclTranslation, {2, 0, 0}, 2.0);
    Animate(AddLayer("third"), mNode->LclTranslation, {1, 1, 1});
    const OzmTime period(5 * kSecond.Get());
    double before[3];
    // Has to be read before baking, which removes the layers. The sums are 1 + 2 + 1 = 4 at 0 s, 2
    // + 3 + 1 = 6 at 5 s and 3 + 4 + 1 = 8 at 10 s.
    for (int i = 0; i < 3; ++i) before[i] = Evaluator()->GetNodeLocalTranslation(mNode, OzmTime(i * period.Get()))[0];

    ASSERT_TRUE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10 * kSecond.Get()), period));
    EXPECT_EQ(mStack->GetLayerCount(), 1);
    EXPECT_EQ(OzmAnimEvalClassic::GetPropertyCurveNode(mNode->LclScaling, base), onlyBase);
    // A property never animated has no sources to look through.
    EXPECT_EQ(OzmAnimEvalClassic::GetPropertyCurveNode(mNode->LclRotation, base), nullptr);
    OzmAnimCurveNode* baked = OzmAnimEvalClassic::GetPropertyCurveNode(mNode->LclTranslation, base);
    ASSERT_NE(baked, nullptr);
    // The three layers had a curve node each on this property. One must be left, or the old values
    // would be blended in again.
    EXPECT_EQ(mNode->LclTranslation.GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId)), 1);
    OzmAnimCurve* curve = baked->GetCurve(0);
    ASSERT_NE(curve, nullptr);
    // A range of 10 s with a period of 5 s is sampled at 0, 5 and 10 s, both ends included.
    ASSERT_EQ(curve->KeyGetCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(curve->KeyGetTime(i), OzmTime(i * period.Get()));
        EXPECT_NEAR(Evaluator()->GetNodeLocalTranslation(mNode, OzmTime(i * period.Get()))[0], before[i], 1e-5);
    }
    // Baking also sets the local span of the stack to the baked range.
    EXPECT_EQ(mStack->GetLocalTimeSpan(), OzmTimeSpan(OzmTime(0), OzmTime(10 * kSecond.Get())));
    // The curves of the old curve nodes went with them: the scene keeps
    // only those of the scaling and of the baked translation.
    EXPECT_EQ(mScene->GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurve::ClassId)), 6);
}

TEST_F(AnimStackTest, BakeLayersWithAnAnimatedWeightLeavesNothingOnTheGoneLayer)
{
    OzmAnimLayer* base = AddLayer("base");
    Animate(base, mNode->LclTranslation, {4, 0, 0});
    OzmAnimLayer* top = AddLayer("top", OzmAnimLayer::eBlendOverride);
    Animate(top, mNode->LclTranslation, {2, 0, 0});
    // Animates a property of the very layer that baking removes, so its curve node must go too and
    // not move into the base.
    Animate(top, top->Weight, {1}, 100.0);
    // The weight goes from 1 to 100 over 10 s: the override gives 2 w.
    const OzmTime period(5 * kSecond.Get());
    ASSERT_TRUE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10 * kSecond.Get()), period));
    EXPECT_EQ(mStack->GetLayerCount(), 1);
    // The one member left is the curve node of the baked translation.
    EXPECT_EQ(base->GetMemberCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId)), 1);
    // The weights at 0, 5 and 10 s are 1, 50.5 and 100 percent, and 2 times each of them gives
    // these values.
    const double expected[] = {0.02, 1.01, 2.0};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(Evaluator()->GetNodeLocalTranslation(mNode, OzmTime(i * period.Get()))[0], expected[i], 1e-5);
}

// A range to bake, in ticks, with the key times expected from a period of 5 ticks.
struct SampleCase
{
    const char* mName;
    OzmLongLong mStart, mStop;
    std::vector<OzmLongLong> mTimes;
};

class BakeSampleTest : public AnimStackTest, public ::testing::WithParamInterface<SampleCase>
{};

TEST_P(BakeSampleTest, SampleTimes)
{
    const SampleCase& c = GetParam();
    // The base layer has no curve node for the translation, so baking has to create one there.
    OzmAnimLayer* base = AddLayer("base");
    Animate(AddLayer("top"), mNode->LclTranslation, {2, 0, 0});
    ASSERT_TRUE(mStack->BakeLayers(Evaluator(), OzmTime(c.mStart), OzmTime(c.mStop), OzmTime(5)));
    OzmAnimCurve* curve = OzmAnimEvalClassic::GetPropertyCurveNode(mNode->LclTranslation, base)->GetCurve(0);
    ASSERT_EQ(curve->KeyGetCount(), int(c.mTimes.size()));
    for (size_t i = 0; i < c.mTimes.size(); ++i) EXPECT_EQ(curve->KeyGetTime(int(i)).Get(), c.mTimes[i]);
}

// Sampling goes on until the stop is reached or passed. A stop of 11 therefore adds a key at 15,
// so that the whole range is covered, and a start at or after the stop still gives one key at the
// start.
INSTANTIATE_TEST_SUITE_P(Spans, BakeSampleTest,
                         ::testing::Values(SampleCase{"Exact", 0, 10, {0, 5, 10}},
                                           SampleCase{"PastStop", 0, 11, {0, 5, 10, 15}},
                                           SampleCase{"StartAfterStop", 20, 10, {20}}),
                         [](const auto& param_info) { return std::string(param_info.param.mName); });

TEST_F(AnimStackTest, BakeLayersRefusesWithoutChangingTheStack)
{
    OzmAnimLayer* base = AddLayer("base");
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10), OzmTime(5)));  // one layer
    AddLayer("top");
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10), OzmTime(5)));  // nothing animated
    OzmAnimCurveNode* node = Animate(base, mNode->LclTranslation, {1, 0, 0});
    Animate(mStack->GetLayer(1), mNode->LclTranslation, {1, 0, 0});
    const OzmTime infinite(OzmTime::kInfinite);
    EXPECT_FALSE(mStack->BakeLayers(nullptr, OzmTime(0), OzmTime(10), OzmTime(5)));
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10), OzmTime(0)));
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(10), OzmTime(-5)));
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), infinite, OzmTime(5)));
    // A period of one tick would need more than 2^40 samples. The call must refuse this before it
    // allocates or removes anything.
    EXPECT_FALSE(mStack->BakeLayers(Evaluator(), OzmTime(0), OzmTime(OzmLongLong(1) << 40), OzmTime(1)));
    EXPECT_EQ(mStack->GetLayerCount(), 2);
    // Finding the same node again shows that no refused call had already begun to replace the base
    // animation.
    EXPECT_EQ(OzmAnimEvalClassic::GetPropertyCurveNode(mNode->LclTranslation, base), node);
}
TEST_F(AnimStackTest, ResultsFollowReEvaluationThenKeepTheirLastValue)
{
    // x goes from 1 to 10 over 10 s.
    Animate(AddLayer("base"), mNode->LclTranslation, {1, 0, 0}, 10.0);
    OzmAnimEvaluator* evaluator = Evaluator();
    const OzmTime t1(kSecond.Get()), t2(9 * kSecond.Get());

    // A followed result is evaluated at once and then attached to the evaluator, which refreshes
    // it whenever the same answer is evaluated again. The caller owns it and deletes it.
    OzmEvaluationResult* global = evaluator->FollowNodeResult(OzmEvaluationResult::eGlobalTransform, mNode, t1);
    OzmEvaluationResult* translation = evaluator->FollowNodeResult(OzmEvaluationResult::eLocalTranslation, mNode, t1);
    OzmEvaluationResult* dropped = evaluator->FollowNodeResult(OzmEvaluationResult::eLocalScaling, mNode, t1);
    OzmEvaluationResult* value = evaluator->FollowPropertyValue(mNode->LclTranslation, t1);
    // 1 + 9 * 0.1 = 1.9 at 1 s. The translation is in row 3 of the matrix.
    EXPECT_NEAR(global->GetMatrix()[3][0], 1.9, 1e-6);
    OzmDouble3 v;
    ASSERT_TRUE(value->GetValue()->Get(&v, eOzmDouble3));
    EXPECT_NEAR(v[0], 1.9, 1e-6);
    // One result going first leaves the others attached.
    delete dropped;

    // Nothing is asked of the results themselves; evaluating the node and the property at 9 s,
    // where x = 1 + 9 * 0.9 = 9.1, brings them up to date. The local translation follows because
    // the global transform is computed from it.
    evaluator->GetNodeGlobalTransform(mNode, t2);
    evaluator->GetPropertyValue(mNode->LclTranslation, t2);
    EXPECT_NEAR(global->GetMatrix()[3][0], 9.1, 1e-6);
    EXPECT_NEAR(translation->GetVector()[0], 9.1, 1e-6);
    ASSERT_TRUE(value->GetValue()->Get(&v, eOzmDouble3));
    EXPECT_NEAR(v[0], 9.1, 1e-6);
    // Writing to a result never reaches the cache.
    global->GetMatrix()[3][0] = -1.0;
    EXPECT_NEAR(evaluator->GetNodeGlobalTransform(mNode, t2)[3][0], 9.1, 1e-6);

    evaluator->Reset();
    EXPECT_FALSE(global->IsAttached());
    EXPECT_FALSE(value->IsAttached());
    evaluator->GetNodeGlobalTransform(mNode, t1);
    // The node was just evaluated at 1 s, where x is 1.9, yet the detached result stays at its
    // last value 9.1.
    EXPECT_NEAR(translation->GetVector()[0], 9.1, 1e-6);

    // Results taken after the reset are let go by the evaluator's end.
    OzmEvaluationResult* late = evaluator->FollowNodeResult(OzmEvaluationResult::eLocalTransform, mNode, t1);
    // The evaluator detaches its remaining results before it goes, so they can still be read and
    // deleted afterwards.
    evaluator->Destroy();
    EXPECT_FALSE(late->IsAttached());
    EXPECT_NEAR(late->GetMatrix()[3][0], 1.9, 1e-6);
    for (OzmEvaluationResult* result : {global, translation, value, late}) delete result;
}
}  // namespace
