// Character poses (their own scene, the position queries, reset, clone and
// what a dropped pose scene leaves behind) and the character version
// conversion with its animation.

#include <gtest/gtest.h>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/scene_characters.h"
#include "fileio/native/v7/character_records.h"
#include "objects/class_registry.h"
#include "objects/manager.h"
#include "objects/watched_pointer.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/derived_class.h"

namespace {
// Stand in for the animation stack and layer classes while those are not
// built: the conversion finds them by name.
template <int Tag>
using StandIn = OzmTestDerivedClass<OzmObject, Tag>;
using StackStandIn = StandIn<0>;
using LayerStandIn = StandIn<1>;

// Builds a fresh manager and scene for each test and checks poses and version conversion against
// them. Animation is set up from the outside in: Stack joins the scene, Layer joins a stack and
// the scene, and Curve puts keys on a property's curve node in that layer, which NodeOf finds
// again. The pose tests follow links, nodes and scenes through reset, clone and drop. The
// conversion tests rest on one rule: crossing the legacy limit turns an affected roll value v into
// 100 - v, in the property and in its animation.
struct CharacterPoseTest : ::testing::Test
{
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mScene = OzmScene::Create(mManager, "Scene");
    }
    void TearDown() override { mManager->Destroy(); }

    template <class T>
    OzmObject* Make(const char* className, const char* name)
    {
        OzmClassId id = OzmFindClass(className);
        if (!id.IsValid()) id = T::ClassId = mManager->RegisterClass(className, OzmObject::ClassId, &T::Allocate);
        return id.Create(mManager, name, nullptr);
    }

    OzmObject* Stack(const char* name)
    {
        OzmObject* stack = Make<StackStandIn>("OzmAnimStack", name);
        mScene->ConnectSrcObject(stack);
        return stack;
    }

    OzmObject* Layer(OzmObject* stack, const char* name)
    {
        OzmObject* layer = Make<LayerStandIn>("OzmAnimLayer", name);
        stack->ConnectSrcObject(layer);
        // A layer is a source of its stack and of the scene as well, so it can be reached from
        // either.
        mScene->ConnectSrcObject(layer);
        return layer;
    }

    // A curve on channel of the property's curve node in layer (made once
    // per layer), with keys of the given values.
    OzmAnimCurve* Curve(OzmProperty& property, OzmObject* layer, std::initializer_list<float> values, int channel = 0)
    {
        // The call with true makes the layer's curve node when there is none, so it has to come
        // before NodeOf below. A fresh layer gives an empty curve that takes the keys itself.
        OzmAnimCurve* first = OzmAnimCurveNode::GetPropertyCurve(property, layer, true);
        OzmAnimCurve* curve = first;
        // A first curve that already has keys belongs to an earlier call. In the stack and layer
        // test {10, 75.5} fills the first curve, so the later {1} gets a second curve on the same
        // channel 0.
        if (channel != 0 || first->KeyGetCount() > 0)
        {
            curve = OzmAnimCurve::Create(mScene, "");
            NodeOf(property, layer)->ConnectToChannel(curve, channel);
        }
        OzmInt64 time = 0;
        for (float value : values)
        {
            // The rising time gives each value a key of its own: three values land at 0, 1000 and
            // 2000, and the key order follows the list.
            const int index = curve->KeyAdd(OzmTime(time++ * 1000));
            curve->KeySetValue(index, value);
        }
        return curve;
    }

    static OzmAnimCurveNode* NodeOf(const OzmProperty& property, const OzmObject* layer)
    {
        // A property animated in several layers has several curve nodes among its sources. The
        // wanted one is also a source of the layer, so both connections are tested; null means the
        // property has no node in that layer.
        for (int i = 0; i < property.GetSrcObjectCount(); ++i)
        {
            OzmObject* source = property.GetSrcObject(i);
            if (source->Is(OzmAnimCurveNode::ClassId) && layer->IsConnectedSrcObject(source))
                return static_cast<OzmAnimCurveNode*>(source);
        }
        return nullptr;
    }

    OzmManager* mManager = nullptr;
    OzmScene* mScene = nullptr;
};

double Value(const OzmProperty& property)
{
    double value = 0;
    property.Get(&value, eOzmDouble);
    return value;
}

void SetValue(OzmProperty& property, double value)
{
    property.Set(&value, eOzmDouble);
}

TEST_F(CharacterPoseTest, PoseHoldsItsOwnCharacter)
{
    // A character in the outer scene gives the pose's character something to be confused with. The
    // count of 1 below shows that making the pose adds no character to this scene.
    OzmCreateCharacter(mScene, "Hero");
    OzmCharacterPose* pose = OzmGetCharacterPose(mScene, OzmCreateCharacterPose(mScene, "Stance"));
    ASSERT_NE(pose, nullptr);
    OzmCharacter* character = pose->GetCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_STREQ(character->GetName(), "PoseCharacter");
    EXPECT_NE(character, OzmGetCharacter(mScene, 0));
    EXPECT_EQ(character->GetDocument(), pose->GetPoseScene());
    EXPECT_EQ(OzmGetCharacterCount(mScene), 1);

    // Offsets of a link; an id without link leaves the matrix alone.
    OzmCharacterLink link;
    link.mTemplateName = "Hips";
    link.mOffsetT = OzmVector4(1, 2, 3, 1);
    link.mOffsetR = OzmVector4(0, 90, 0, 1);
    character->SetCharacterLink(OzmCharacter::eHips, link);
    OzmAMatrix expected;
    // The link gets a translation and a rotation but no scale, so the expected matrix has scale 1
    // on each axis.
    expected.SetTRS(link.mOffsetT, link.mOffsetR, OzmVector4(1, 1, 1, 1));
    OzmAMatrix matrix;
    ASSERT_TRUE(pose->GetOffset(OzmCharacter::eHips, matrix));
    EXPECT_EQ(matrix, expected);
    OzmAMatrix untouched;
    // The 9s are a mark: a failing query that wrote to its output would no longer compare equal.
    untouched.SetT(OzmVector4(9, 9, 9, 1));
    OzmAMatrix copy = untouched;
    EXPECT_FALSE(pose->GetOffset(OzmCharacter::eHead, copy));
    EXPECT_EQ(copy, untouched);
    // The link ids end at 240, so 241 is the first one out of range and is refused just as an id
    // without a link is.
    EXPECT_FALSE(pose->GetOffset(241, copy));
    // A link holding only a template name has no node to evaluate.
    EXPECT_FALSE(pose->GetGlobalPosition(OzmCharacter::eHips, copy));
    OzmVector4 t, r, s;
    EXPECT_FALSE(pose->GetLocalPosition(OzmCharacter::eHips, t, r, s));

    OzmNode* node = OzmNode::Create(pose->GetPoseScene(), "Hips");
    // The node joins the pose scene's own tree, because positions are evaluated from there.
    pose->GetRootNode()->AddChild(node);
    const OzmDouble3 translation(4, 5, 6);
    node->LclTranslation.Set(&translation, eOzmDouble3);
    link.mNode = node;
    character->SetCharacterLink(OzmCharacter::eHips, link);
    ASSERT_TRUE(pose->GetGlobalPosition(OzmCharacter::eHips, matrix));
    // The link still carries the offsets from above, yet the result equals the node's plain global
    // transform: GetGlobalPosition does not mix them in, and GetOffset reports them separately.
    EXPECT_EQ(matrix, node->EvaluateGlobalTransform());
    ASSERT_TRUE(pose->GetLocalPosition(OzmCharacter::eHips, t, r, s));
    EXPECT_EQ(t, OzmVector4(4, 5, 6, 1));

    // Reset leaves one character and nothing added before.
    pose->Reset();
    EXPECT_EQ(OzmGetCharacterCount(pose->GetPoseScene()), 1);
    EXPECT_EQ(pose->GetRootNode()->GetChildCount(), 0);
    // The character is asked for again, since the pointer taken before Reset may no longer be the
    // pose's character.
    EXPECT_FALSE(pose->GetCharacter()->GetCharacterLink(OzmCharacter::eHips));
}

// A deep clone owns a copy of the pose scene that outlives the source.
TEST_F(CharacterPoseTest, DeepCloneKeepsItsSceneWhenTheSourceGoes)
{
    OzmCharacterPose* pose = OzmCharacterPose::Create(mScene, "Stance");
    OzmNode* node = OzmNode::Create(pose->GetPoseScene(), "Hips");
    pose->GetRootNode()->AddChild(node);
    OzmCharacterLink link;
    link.mNode = node;
    link.mOffsetT = OzmVector4(1, 2, 3, 1);
    pose->GetCharacter()->SetCharacterLink(OzmCharacter::eHips, link);

    OzmObject* made = pose->Clone(OzmObject::eDeepClone, mScene, nullptr);
    ASSERT_NE(made, nullptr);
    // The clone comes back as a plain object, so its class is checked before the static_cast
    // relies on it.
    ASSERT_TRUE(made->Is(OzmCharacterPose::ClassId));
    auto* clone = static_cast<OzmCharacterPose*>(made);
    ASSERT_NE(clone->GetPoseScene(), nullptr);
    EXPECT_NE(clone->GetPoseScene(), pose->GetPoseScene());
    // The source goes first, so each check below has to be met from the clone's own scene.
    pose->Destroy();
    ASSERT_NE(clone->GetCharacter(), nullptr);
    ASSERT_NE(clone->GetRootNode(), nullptr);
    ASSERT_EQ(clone->GetRootNode()->GetChildCount(), 1);
    OzmAMatrix matrix;
    // The link has to be copied along with the node: a clone that took the tree but not the links
    // would fail here.
    EXPECT_TRUE(clone->GetOffset(OzmCharacter::eHips, matrix));
}

// A pose scene dropped by CopyFrom or CopyPoseScene takes its members with
// it: no character of it stays behind holding back-references on nodes.
TEST_F(CharacterPoseTest, DroppedPoseSceneTakesItsMembers)
{
    // Road 0 drops the pose scene through CopyFrom, road 1 through CopyPoseScene. Both must clean
    // up alike, so they share the checks at the end.
    for (int road = 0; road < 2; ++road)
    {
        OzmCharacterPose* pose = OzmCharacterPose::Create(mScene, "Stance");
        // A watched pointer turns null when its object is destroyed, which lets the test ask about
        // the scene and character after they are gone.
        OzmWatchedPointer<OzmScene> dropped;
        dropped = pose->GetPoseScene();
        OzmWatchedPointer<OzmCharacter> character;
        character = pose->GetCharacter();
        // A node outside the pose scene, linked by the pose's character.
        OzmNode* node = OzmNode::Create(mScene, "Hips");
        OzmCharacterLink link;
        link.mNode = node;
        character->SetCharacterLink(OzmCharacter::eHips, link);
        // The node counts the characters linked to it. It lives in the outer scene and survives
        // the drop, so a count still at 1 afterwards would reveal a link left behind.
        ASSERT_EQ(node->GetCharacterLinkCount(), 1);
        if (road == 0)
        {
            // This pose is made on the manager and not in a scene, and has no pose scene to give;
            // copying it therefore leaves the target without scene and character.
            OzmCharacterPose* other = OzmCharacterPose::Create(mManager, "Other");
            pose->CopyFrom(*other);
            EXPECT_EQ(pose->GetPoseScene(), nullptr);
            EXPECT_EQ(pose->GetCharacter(), nullptr);
            other->Destroy();
        }
        else
        {
            OzmScene* source = OzmScene::Create(mManager, "Source");
            // The old pose scene is replaced by a copy of the source, so here the pose ends with a
            // scene again, but not with the old one.
            pose->CopyPoseScene(source, OzmObject::eDeepClone, nullptr, nullptr);
            EXPECT_NE(pose->GetPoseScene(), nullptr);
            source->Destroy();
        }
        EXPECT_EQ(dropped.Get(), nullptr) << road;
        EXPECT_EQ(character.Get(), nullptr) << road;
        EXPECT_EQ(node->GetCharacterLinkCount(), 0) << road;
        // The outer scene lives through both rounds, so each round removes what it put there.
        pose->Destroy();
        node->Destroy();
    }
}

// Versions: the upgrade of a legacy character, the conversion that inverts
// only across 460, and the animation of every stack and layer.
TEST_F(CharacterPoseTest, UpgradeAndConversion)
{
    OzmCharacter* character = OzmGetCharacter(mScene, OzmCreateCharacter(mScene, "Hero"));
    SetValue(character->LeftLegRoll, 60);
    character->SetVersion(300);
    EXPECT_TRUE(character->IsLegacyVersion());
    character->UpgradeVersion();
    // 300 lies below 460, so the upgrade inverts: 100 - 60 = 40. The second upgrade starts from
    // 201650 and must not turn 40 back into 60.
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);
    EXPECT_EQ(character->GetVersion(), 201650);
    character->UpgradeVersion();
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);

    // 500 is already past 460, so this upgrade moves the version number and leaves the value at
    // 40.
    character->SetVersion(500);
    character->UpgradeVersion();
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);
    EXPECT_EQ(character->GetVersion(), 201650);

    // Between current versions nothing changes.
    character->ConvertToVersion(500);
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);
    EXPECT_EQ(character->GetVersion(), 500);

    SetValue(character->LeftLegRoll, 60);
    SetValue(character->LeftForeArmRoll, 0);
    SetValue(character->LeftUpLegRoll, 30);
    character->ConvertToVersion(0);
    EXPECT_TRUE(character->IsLegacyVersion());
    // Going from 500 to 0 crosses the limit: 60 becomes 40 and 0 becomes 100. LeftUpLegRoll is not
    // among the inverted properties and stays at 30.
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);
    EXPECT_DOUBLE_EQ(Value(character->LeftForeArmRoll), 100);
    EXPECT_DOUBLE_EQ(Value(character->LeftUpLegRoll), 30);
    // Legacy to legacy changes nothing; back to current restores.
    character->ConvertToVersion(100);
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 40);
    character->ConvertToVersion(201650);
    // Crossing back applies the same step again, 100 - 40 = 60 and 100 - 100 = 0, so a round trip
    // loses nothing.
    EXPECT_DOUBLE_EQ(Value(character->LeftLegRoll), 60);
    EXPECT_DOUBLE_EQ(Value(character->LeftForeArmRoll), 0);

    OzmProperty invalid;
    EXPECT_FALSE(character->InvertProperty(invalid));
}

TEST_F(CharacterPoseTest, InversionReachesEveryStackAndLayer)
{
    OzmCharacter* character = OzmGetCharacter(mScene, OzmCreateCharacter(mScene, "Hero"));
    OzmObject* stackA = Stack("A");
    OzmObject* stackB = Stack("B");
    // Two stacks, one of them with two layers, so a conversion that stopped at the first stack or
    // the first layer would miss a curve.
    OzmObject* layers[] = {Layer(stackA, "A1"), Layer(stackA, "A2"), Layer(stackB, "B1")};
    OzmAnimCurve* curves[3];
    for (int i = 0; i < 3; ++i) curves[i] = Curve(character->RightLegRoll, layers[i], {10.0f, 75.5f});
    OzmAnimCurve* second = Curve(character->RightLegRoll, layers[0], {1.0f});
    // Channel 1 of the same node and the curve of another property below are controls: the
    // inversion has to pass them by.
    OzmAnimCurve* otherChannel = Curve(character->RightLegRoll, layers[0], {10.0f}, 1);
    OzmAnimCurve* otherProperty = Curve(character->LeftUpLegRoll, layers[0], {10.0f});
    OzmAnimCurveNode* node = NodeOf(character->RightLegRoll, layers[0]);
    ASSERT_NE(node, nullptr);
    // The channel's own value is stored apart from the keys and needs its own inversion, 100 - 20
    // = 80. It can be set only now, as Curve makes the node.
    node->SetChannelValue(0, 20.0);

    character->ConvertToVersion(0);
    for (OzmAnimCurve* curve : curves)
    {
        ASSERT_EQ(curve->KeyGetCount(), 2);
        EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 90.0f);
        EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 24.5f);
    }
    EXPECT_FLOAT_EQ(second->KeyGetValue(0), 99.0f);
    EXPECT_FLOAT_EQ(otherChannel->KeyGetValue(0), 10.0f);
    EXPECT_FLOAT_EQ(otherProperty->KeyGetValue(0), 10.0f);
    EXPECT_DOUBLE_EQ(node->GetChannelValue(0, 0.0), 80.0);

    // The conversion of a scene's characters for an older file, and back.
    OzmCharacterVersionConversion conversion;
    // Back at the current version the keys are 10 and 75.5 again, so Prepare starts from
    // unconverted data.
    character->ConvertToVersion(201650);
    conversion.Prepare(*mScene, 0);
    EXPECT_FLOAT_EQ(curves[2]->KeyGetValue(0), 90.0f);
    EXPECT_EQ(character->GetVersion(), 0);
    // Restore must bring back both the curves and the version that Prepare found, so that writing
    // an older file does not change the scene.
    conversion.Restore();
    EXPECT_FLOAT_EQ(curves[2]->KeyGetValue(0), 10.0f);
    EXPECT_EQ(character->GetVersion(), 201650);
}

// Outside a scene only the values change; a bool is negated.
TEST_F(CharacterPoseTest, InversionOutsideASceneAndOfBooleans)
{
    OzmCharacter* loose = OzmCharacter::Create(mManager, "Loose");
    SetValue(loose->RightForeArmRoll, 25);
    loose->ConvertToVersion(0);
    EXPECT_DOUBLE_EQ(Value(loose->RightForeArmRoll), 75);

    OzmCharacter* character = OzmGetCharacter(mScene, OzmCreateCharacter(mScene, "Hero"));
    OzmProperty flag = OzmProperty::Create(character->RootProperty, OzmBoolDT, "Flag", "");
    // The flag is made animatable before Curve asks for a curve node on it.
    flag.ModifyFlag(OzmPropertyFlags::eAnimatable, true);
    const bool on = true;
    flag.Set(&on, eOzmBool);
    OzmAnimCurve* curve = Curve(flag, Layer(Stack("S"), "L"), {0.0f, 1.0f, 0.5f});
    EXPECT_TRUE(character->InvertProperty(flag));
    // Starting from true makes the check count: a Get that wrote nothing would fail it.
    bool value = true;
    flag.Get(&value, eOzmBool);
    EXPECT_FALSE(value);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), 0.0f);
    // Any key other than 0 counts as true and becomes 0. The key 0.5 shows that this is a negation
    // and not 1 - v, which would give 0.5.
    EXPECT_FLOAT_EQ(curve->KeyGetValue(2), 0.0f);
}
}  // namespace
