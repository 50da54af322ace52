// A property's curve nodes and curves per layer, found through the layer,
// the stack or the scene's current stack, and what answers without them.

#include <gtest/gtest.h>

#include <string>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "cpp/animation/anim_scene_fixture.h"
#include "objects/data_type.h"
#include "objects/property_animation_hooks.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Puts one node under the scene root and gives the scene one stack with two layers. The
// constructor adds "take" before any test adds a stack of its own, and the tests that pass no
// stack rely on it being the scene's first.
struct PropertyAnimationTest : AnimSceneFixture
{
    // The node is made in the initializer list, so the base fixture must already have set up
    // mScene in its own constructor.
    PropertyAnimationTest() : mNode(OzmNode::Create(mScene, "node"))
    {
        mScene->GetRootNode()->AddChild(mNode);
        mStack = AddStack("take");
        mLayer = AddLayer(mStack, "base");
        mUpper = AddLayer(mStack, "upper");
    }

    // Counts the curve nodes connected to the property as sources. The tests use it after a
    // refusal to show that nothing was left connected, and after several creating calls to show
    // that they shared one node.
    static int NodeCount(const OzmProperty& property)
    {
        return property.GetSrcObjectCount(OzmCriteria::ObjectType(OzmAnimCurveNode::ClassId));
    }

    OzmNode* mNode;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
    OzmAnimLayer* mUpper;
};

TEST_F(PropertyAnimationTest, LayerFormFindsOrMakesTheNodeOfThatLayer)
{
    OzmProperty& translation = mNode->LclTranslation;
    // Looking without the create argument has no side effect: no node is connected and the
    // eAnimated flag stays off.
    EXPECT_EQ(translation.GetCurveNode(mLayer), nullptr);
    EXPECT_EQ(NodeCount(translation), 0);
    EXPECT_FALSE(translation.GetFlag(OzmPropertyFlags::eAnimated));

    OzmAnimCurveNode* node = translation.GetCurveNode(mLayer, true);
    ASSERT_NE(node, nullptr);
    // The new node is a source of both the layer and the property, which ties it to this one pair.
    // Making it also raises the eAnimated flag that was off above.
    EXPECT_TRUE(mLayer->IsConnectedSrcObject(node));
    EXPECT_TRUE(translation.IsConnectedSrcObject(node));
    EXPECT_TRUE(translation.GetFlag(OzmPropertyFlags::eAnimated));
    EXPECT_EQ(node->GetChannelsCount(), 3);
    EXPECT_EQ(translation.GetCurveNode(mLayer), node);
    // Asking to create when a node exists hands back the existing one, so repeated calls cannot
    // stack up nodes in a layer.
    EXPECT_EQ(translation.GetCurveNode(mLayer, true), node);
    // Each layer has its own node.
    EXPECT_EQ(translation.GetCurveNode(mUpper), nullptr);
    OzmAnimCurveNode* upper = translation.CreateCurveNode(mUpper);
    ASSERT_NE(upper, nullptr);
    EXPECT_NE(upper, node);
    EXPECT_EQ(translation.GetCurveNode(mUpper), upper);
    EXPECT_EQ(translation.GetCurveNode(mLayer), node);
}

TEST_F(PropertyAnimationTest, LayerFormRefusals)
{
    OzmProperty invalid;
    EXPECT_EQ(invalid.GetCurveNode(mLayer, true), nullptr);
    // The cast picks the layer overload. A bare nullptr would fit the layer and the stack form
    // equally well and would not compile.
    EXPECT_EQ(mNode->LclTranslation.GetCurveNode(static_cast<OzmAnimLayer*>(nullptr), true), nullptr);
    EXPECT_EQ(mNode->LclTranslation.CreateCurveNode(nullptr), nullptr);

    // A property that cannot be animated gets no node.
    OzmProperty plain = OzmProperty::Create(mNode, OzmDoubleDT, "plain");
    // Asserted first, so that the null answers below come from the property not being animatable
    // and not from a failed creation.
    ASSERT_TRUE(plain.IsValid());
    EXPECT_EQ(plain.GetCurveNode(mLayer, true), nullptr);
    EXPECT_EQ(plain.GetCurve(mLayer, true), nullptr);

    // A layer outside a scene makes none.
    OzmAnimLayer* loose = OzmAnimLayer::Create(mManager, "loose");
    // The property is animatable and has a scene here, so the refusal can only come from the
    // layer, which was created on the manager.
    EXPECT_EQ(mNode->LclTranslation.GetCurveNode(loose, true), nullptr);

    // A property without owner (one of a data type's table) is never
    // given a node it could not find again.
    OzmDataType type = OzmDataType::Create("OwnerlessAnimation", eOzmUndefined);
    // The parent is the root of the type's own property table, so the new property hangs below no
    // object.
    OzmProperty ownerless = OzmProperty::Create(OzmProperty(type.GetTypeTable(), 0), OzmDoubleDT, "v");
    // The flag is set by hand to rule out the refusal tested with "plain" above. What remains is
    // the missing owner, which the next line asserts.
    ownerless.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    ASSERT_EQ(ownerless.GetOzmObject(), nullptr);
    EXPECT_EQ(ownerless.GetCurveNode(mLayer, true), nullptr);
    EXPECT_EQ(ownerless.GetCurve(mLayer, "v", nullptr, true), nullptr);
    EXPECT_EQ(NodeCount(ownerless), 0);
    // The layer is checked as well as the property, because a node connected to the layer alone
    // would stay behind unseen. All refusals in this test that were given mLayer are covered by
    // this count.
    EXPECT_EQ(mLayer->GetMemberCount(), 0);
    // The type goes last, after the final check on the property whose parent lies in its table.
    type.Destroy();
}

TEST_F(PropertyAnimationTest, StackFormUsesTheStacksFirstLayer)
{
    OzmProperty& rotation = mNode->LclRotation;
    OzmAnimStack* other = AddStack("other");
    OzmAnimLayer* otherBase = AddLayer(other, "otherBase");

    // "other" is the second stack of the scene, so a node found in its layer shows that the
    // argument was followed and not the default.
    OzmAnimCurveNode* node = rotation.GetCurveNode(other, true);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(otherBase->IsConnectedSrcObject(node));
    EXPECT_EQ(rotation.GetCurveNode(other), node);
    // No stack: the scene's first stack.
    EXPECT_EQ(rotation.GetCurveNode(static_cast<OzmAnimStack*>(nullptr)), nullptr);
    // The property already has a node in otherBase, yet the lookup above found none, because it
    // searched the base layer of "take". Creating therefore makes a second node, in mLayer.
    OzmAnimCurveNode* first = rotation.GetCurveNode(static_cast<OzmAnimStack*>(nullptr), true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(mLayer->IsConnectedSrcObject(first));
    EXPECT_EQ(rotation.GetCurveNode(mStack), first);

    // A stack without layers has no node to give.
    OzmAnimStack* empty = AddStack("empty");
    EXPECT_EQ(rotation.GetCurveNode(empty, true), nullptr);
}

TEST_F(PropertyAnimationTest, PropertyOfALayerIsAnimatedInThatLayer)
{
    // The layer's own weight lives in the layer itself, whatever the stack.
    OzmAnimCurveNode* node = mUpper->Weight.GetCurveNode(mStack, true);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(mUpper->IsConnectedSrcObject(node));
    EXPECT_FALSE(mLayer->IsConnectedSrcObject(node));
    EXPECT_EQ(mUpper->Weight.GetCurveNode(), node);
    EXPECT_EQ(mUpper->Weight.GetCurveNode(static_cast<OzmAnimStack*>(nullptr)), node);
}

TEST_F(PropertyAnimationTest, OwnerOutsideAScene)
{
    OzmNode* loose = OzmNode::Create(mManager, "loose");
    // Even an explicit stack from a real scene does not help, since the node was created on the
    // manager and belongs to no scene.
    EXPECT_EQ(loose->LclTranslation.GetCurveNode(mStack, true), nullptr);
    EXPECT_EQ(loose->LclTranslation.GetCurveNode(true), nullptr);
    EXPECT_EQ(NodeCount(loose->LclTranslation), 0);

    // A scene without stacks offers no layer either.
    OzmScene* bare = OzmScene::Create(mManager, "bare");
    OzmNode* inBare = OzmNode::Create(bare, "inBare");
    EXPECT_EQ(inBare->LclTranslation.GetCurveNode(static_cast<OzmAnimStack*>(nullptr), true), nullptr);
    EXPECT_EQ(inBare->LclTranslation.GetCurveNode(true), nullptr);
}

TEST_F(PropertyAnimationTest, PlainFormFollowsTheCurrentStack)
{
    OzmAnimStack* second = AddStack("second");
    OzmAnimLayer* secondBase = AddLayer(second, "secondBase");
    OzmProperty& scaling = mNode->LclScaling;

    // Two stacks, none named current: the first.
    OzmAnimCurveNode* first = scaling.GetCurveNode(true);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(mLayer->IsConnectedSrcObject(first));

    mScene->SetCurrentAnimationStack(second);
    // The node made before the switch belongs to mLayer, which is not in the current stack, so the
    // plain lookup misses it.
    EXPECT_EQ(scaling.GetCurveNode(), nullptr);
    OzmAnimCurveNode* made = scaling.GetCurveNode(true);
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(secondBase->IsConnectedSrcObject(made));
    // Naming the layer reaches the first node again, whichever stack is current.
    EXPECT_EQ(scaling.GetCurveNode(mLayer), first);
}

TEST_F(PropertyAnimationTest, CurveOfAChannel)
{
    OzmProperty& translation = mNode->LclTranslation;
    // Without create nothing is made on the way.
    EXPECT_EQ(translation.GetCurve(mLayer, "Y"), nullptr);
    EXPECT_EQ(NodeCount(translation), 0);

    // Creating a curve also creates the node that holds it, but fills just the named channel: "Y"
    // is index 1, and index 0 stays empty.
    OzmAnimCurve* y = translation.GetCurve(mLayer, "Y", true);
    ASSERT_NE(y, nullptr);
    OzmAnimCurveNode* node = translation.GetCurveNode(mLayer);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetCurve(1), y);
    EXPECT_EQ(node->GetCurve(0), nullptr);
    EXPECT_EQ(translation.GetCurve(mLayer, "Y"), y);
    // The form with two names takes the curve node's name first and the channel second. The node
    // carries the property's name, "Lcl Translation".
    EXPECT_EQ(translation.GetCurve(mLayer, "Lcl Translation", "Y"), y);
    // The curve starts at the channel's value.
    const double value[3] = {4.0, 5.0, 6.0};
    OzmProperty& scaling = mNode->LclScaling;
    // The value must be set before the curve is made, because the check below expects the new
    // curve to evaluate to it. For "Z" that is the third component, 6.
    scaling.Set(value, eOzmDouble3);
    OzmAnimCurve* z = scaling.GetCurve(mLayer, "Z", true);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->Evaluate(OzmTime(0)), 6.0f);

    // One lookup by node name and channel name on the translation node made above, with the
    // channel index expected to hold the curve.
    struct Case
    {
        const char* mNodeName;
        const char* mChannel;
        int mChannelIndex;  // -1: no curve
    };
    const Case cases[] = {
        {"Lcl Translation", nullptr, 0},  // no channel name: the first channel
        {"Lcl Translation", "", 0},
        {"Lcl Translation", "Z", 2},
        {"Lcl Translation", "W", -1},  // not a channel of a three-component node
        {"Lcl Translation", "y", -1},  // channel names compare exactly
        {"", "X", -1},
        {nullptr, "X", -1},
    };
    for (const Case& c : cases)
    {
        // The names are checked for null first, because building a std::string from a null pointer
        // is undefined.
        SCOPED_TRACE(std::string(c.mNodeName ? c.mNodeName : "(null)") + " / " + (c.mChannel ? c.mChannel : "(null)"));
        // Creation is allowed in all rows, so a row that expects -1 shows a name being refused and
        // not merely a curve that has not been made yet. The first row fills channel 0, and the
        // second must then find that same curve.
        OzmAnimCurve* curve = translation.GetCurve(mLayer, c.mNodeName, c.mChannel, true);
        if (c.mChannelIndex < 0)
        {
            EXPECT_EQ(curve, nullptr);
            continue;
        }
        ASSERT_NE(curve, nullptr);
        EXPECT_EQ(node->GetCurve(c.mChannelIndex), curve);
        EXPECT_EQ(translation.GetCurve(mLayer, c.mNodeName, c.mChannel), curve);
    }
    // The rows with a wrong or missing node name did not make a second node under that name.
    EXPECT_EQ(NodeCount(translation), 1);
    EXPECT_EQ(translation.GetCurve(nullptr, "X", true), nullptr);
    EXPECT_EQ(OzmProperty().GetCurve(mLayer, "X", true), nullptr);
}

TEST_F(PropertyAnimationTest, ScriptFormsNameTheNodeAfterTheProperty)
{
    OzmProperty visibility = mNode->Visibility;
    // This overload takes no names. It makes the node, named after the property, and puts the
    // curve on its first channel.
    OzmAnimCurve* curve = visibility.GetCurve(mLayer, true);
    ASSERT_NE(curve, nullptr);
    OzmAnimCurveNode* node = visibility.GetCurveNode(mLayer);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "Visibility");
    EXPECT_EQ(node->GetCurve(0), curve);
    EXPECT_EQ(visibility.GetCurve(mLayer), curve);
    // The string is a channel name here, as "Y" was for the translation, so the single channel
    // also bears the property's name.
    EXPECT_EQ(visibility.GetCurve(mLayer, "Visibility", true), curve);
}

TEST_F(PropertyAnimationTest, IsAnimatedNeedsKeysInTheLayer)
{
    OzmProperty& translation = mNode->LclTranslation;
    EXPECT_FALSE(translation.IsAnimated());
    OzmAnimCurve* curve = translation.GetCurve(mLayer, "X", true);
    ASSERT_NE(curve, nullptr);
    // A curve without keys does not animate.
    EXPECT_FALSE(translation.IsAnimated(mLayer));
    // KeyAdd returns the index of the new key, which KeySetValue then takes. This one key is all
    // that turns the answers below to true.
    curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 1.0f);
    EXPECT_TRUE(translation.IsAnimated(mLayer));
    EXPECT_TRUE(translation.IsAnimated());
    EXPECT_FALSE(translation.IsAnimated(mUpper));
    // The plain form looks in the current stack only.
    OzmAnimStack* second = AddStack("second");
    AddLayer(second, "secondBase");
    // The key in mLayer is untouched. The plain answer changes because the search moved to a stack
    // whose layer holds nothing for this property.
    mScene->SetCurrentAnimationStack(second);
    EXPECT_FALSE(translation.IsAnimated());
}

TEST_F(PropertyAnimationTest, WithoutTheHooksNothingAnswers)
{
    OzmProperty& translation = mNode->LclTranslation;
    OzmAnimCurve* curve = translation.GetCurve(mLayer, "X", true);
    ASSERT_NE(curve, nullptr);
    curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 1.0f);

    // The hooks are shared by the whole process, so the pointer is kept here and put back before
    // the test ends.
    const OzmPropertyAnimationHooks* hooks = OzmGetPropertyAnimationHooks();
    ASSERT_NE(hooks, nullptr);
    // Until the hooks are restored the checks are EXPECT and not ASSERT. A failed ASSERT would
    // return at once and leave later tests in the process without hooks.
    OzmSetPropertyAnimationHooks(nullptr);
    EXPECT_EQ(translation.CreateCurveNode(mUpper), nullptr);
    EXPECT_EQ(translation.GetCurveNode(mLayer, true), nullptr);
    EXPECT_EQ(translation.GetCurveNode(mStack, true), nullptr);
    EXPECT_EQ(translation.GetCurveNode(true), nullptr);
    EXPECT_EQ(translation.GetCurve(mLayer, "X", true), nullptr);
    EXPECT_EQ(translation.GetCurve(mLayer, true), nullptr);
    EXPECT_FALSE(translation.IsAnimated(mLayer));
    OzmSetPropertyAnimationHooks(hooks);

    // The curve and its node lived on while the hooks were away. The count of 1 shows that the
    // refused CreateCurveNode for mUpper connected nothing.
    EXPECT_EQ(translation.GetCurve(mLayer, "X"), curve);
    EXPECT_EQ(NodeCount(translation), 1);
}
}  // namespace
