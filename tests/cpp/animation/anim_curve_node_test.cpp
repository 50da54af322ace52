/*
 * Exercises curve nodes, the objects that carry an animated property's channels, and the curves
 * connected to those channels. The tests cover making nodes from properties, finding channels and
 * child nodes, connecting and evaluating curves, and building the engine-side mirror that borrows
 * the channels' curves. Later ones follow curve nodes into their surroundings: blend-shape
 * channels in a layer, the scene evaluator's cached values, and the graph cloner. Many tests ask a
 * question, change the channels or connections, and ask again, because lookups, views and mirrors
 * made earlier must not outlive what they were built from.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "objects/data_type.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/evaluation_state.h"
#include "scenegraph/graph_cloner.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// Gives each test a scene with one node in it, whose transform properties serve as sources for
// typed curve nodes.
struct AnimCurveNodeTest : SceneFixture
{
    AnimCurveNodeTest() : mScene(OzmScene::Create(mManager, "s")), mNode(OzmNode::Create(mScene, "n"))
    {
        mScene->ConnectSrcObject(mNode);
    }

    // A node "N" in the scene with channels X, Y, Z of values 1, 2, 3.
    OzmAnimCurveNode* MakeXYZ()
    {
        OzmAnimCurveNode* node = OzmAnimCurveNode::Create(mScene, "N");
        node->AddChannel("X", 1.0);
        node->AddChannel("Y", 2.0);
        node->AddChannel("Z", 3.0);
        return node;
    }

    // Takes key times in ticks, not seconds. Linear keys make values between them easy to work out
    // by hand.
    OzmAnimCurve* CurveWithKeys(std::initializer_list<std::pair<OzmInt64, float>> keys)
    {
        OzmAnimCurve* curve = OzmAnimCurve::Create(mScene, "");
        for (const auto& [time, value] : keys)
        {
            // The index returned by KeyAdd is the one to use for the following calls, since a
            // key's place depends on its time and not on the order of the list.
            int i = curve->KeyAdd(OzmTime(time));
            curve->KeySetValue(i, value);
            curve->KeySetInterpolation(i, OzmAnimCurveDef::eInterpolationLinear);
        }
        return curve;
    }

    // Must stay declared before mNode: members are initialised in declaration order, and the node
    // is created in this scene.
    OzmScene* mScene;
    OzmNode* mNode;
};

// Copies the name into a std::string so that names can be joined and compared by content.
std::string Name(const OzmAnimCurveNode* node, int i)
{
    return node->GetChannelName(i).Buffer();
}
}  // namespace

TEST_F(AnimCurveNodeTest, TypedNodeFromTranslationMatrixAndBool)
{
    const double t[3] = {1.0, 2.0, 3.0};
    mNode->LclTranslation.Set(t, eOzmDouble3);
    // The new node takes its name, channel names and starting values from the property, and is
    // connected to the scene passed in.
    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(mNode->LclTranslation, mScene);
    ASSERT_NE(node, nullptr);
    EXPECT_STREQ(node->GetName(), "T");
    EXPECT_EQ(node->GetTransformKind(), 1);
    EXPECT_EQ(node->GetChannelLayout(), 3);
    ASSERT_EQ(node->GetChannelsCount(), 3);
    EXPECT_EQ(Name(node, 0) + Name(node, 1) + Name(node, 2), "XYZ");
    EXPECT_EQ(node->GetChannelValue("Z", 0.0), 3.0);
    EXPECT_TRUE(node->GetChannel(1).GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_TRUE(mScene->IsConnectedSrcObject(node));

    OzmProperty matrix = OzmProperty::Create(mNode, OzmDouble4x4DT, "M");
    double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    matrix.Set(identity, eOzmDouble4x4);
    OzmAnimCurveNode* m = OzmAnimCurveNode::CreateTypedCurveNode(matrix, mScene);
    ASSERT_EQ(m->GetChannelsCount(), 16);
    // The sixteen matrix channels are named by single hexadecimal digits, so F is element 15.
    std::string names;
    for (int i = 0; i < 16; ++i) names += Name(m, i);
    EXPECT_EQ(names, "0123456789ABCDEF");
    // The fallback of -1 is no element of the identity matrix, so a channel that was not found
    // cannot pass for one. Elements 0 and 15 are on the diagonal, and element 1 is off it.
    EXPECT_EQ(m->GetChannelValue("0", -1.0), 1.0);
    EXPECT_EQ(m->GetChannelValue("F", -1.0), 1.0);
    EXPECT_EQ(m->GetChannelValue("1", -1.0), 0.0);

    OzmProperty flag = OzmProperty::Create(mNode, OzmBoolDT, "Visible Flag");
    const bool on = true;
    flag.Set(&on, eOzmBool);
    OzmAnimCurveNode* b = OzmAnimCurveNode::CreateTypedCurveNode(flag, mScene);
    ASSERT_EQ(b->GetChannelsCount(), 1);
    // A property with a single value has one channel, which takes the property's own name. It also
    // keeps the bool type, while its value can still be read as the number 1.
    EXPECT_EQ(Name(b, 0), "Visible Flag");
    EXPECT_TRUE(b->GetChannel(0).GetPropertyDataType().Is(OzmBoolDT));
    EXPECT_EQ(b->GetChannelValue(0, 0.0), 1.0);

    // Both a scene and a valid property are needed; without either one the result is null.
    EXPECT_EQ(OzmAnimCurveNode::CreateTypedCurveNode(flag, nullptr), nullptr);
    EXPECT_EQ(OzmAnimCurveNode::CreateTypedCurveNode(OzmProperty(), mScene), nullptr);
}

TEST_F(AnimCurveNodeTest, ChannelsByNameAndIndex)
{
    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(mNode->LclTranslation, mScene);
    EXPECT_TRUE(node->AddChannel("Extra", 1.5));
    // Names are unique and not empty. The refused duplicate leaves the first value, 1.5, in place.
    EXPECT_FALSE(node->AddChannel("Extra", 2.5));
    EXPECT_FALSE(node->AddChannel("", 2.5));
    EXPECT_EQ(node->GetChannelValue("Extra", 0.0), 1.5);
    EXPECT_TRUE(node->AddChannel("Label", OzmString("text")));
    EXPECT_STREQ(node->GetChannelValue("Label", OzmString("none")).Buffer(), "text");
    EXPECT_STREQ(node->GetChannelValue("Missing", OzmString("none")).Buffer(), "none");
    // An index past the last channel gives back the caller's fallback.
    EXPECT_EQ(node->GetChannelValue(9, 7.5), 7.5);

    // An empty or null name means channel 0 here, whereas an unknown name gives -1.
    EXPECT_EQ(node->GetChannelIndex(""), 0);
    EXPECT_EQ(node->GetChannelIndex(nullptr), 0);
    EXPECT_EQ(node->GetChannelIndex("Q"), -1);
    EXPECT_EQ(node->GetChannelIndex("Extra"), 3);
    // A negative index is taken as channel 0. By name the rules differ from GetChannelIndex: an
    // empty string gives an invalid property, and only null stands for channel 0.
    EXPECT_EQ(node->GetChannel(-4), node->GetChannel(0));
    EXPECT_FALSE(node->GetChannel("").IsValid());
    // The cast picks the overload taking a name, because a plain null could also be read as
    // another argument type.
    EXPECT_EQ(node->GetChannel(static_cast<const char*>(nullptr)), node->GetChannel(0));
    node->SetChannelValue(static_cast<const char*>(nullptr), 3.0);
    EXPECT_EQ(node->GetChannelValue(0, 0.0), 3.0);

    node->ResetChannels();
    // On a typed node the reset removes Extra and Label but leaves the three channels of its
    // layout. The plain node below has no such layout and loses all of its channels.
    ASSERT_EQ(node->GetChannelsCount(), 3);
    EXPECT_EQ(Name(node, 3), "");
    EXPECT_EQ(Name(node, -1), "");

    // A count asked before the channels go is not kept after.
    OzmAnimCurveNode* plain = MakeXYZ();
    ASSERT_EQ(plain->GetChannelsCount(), 3);
    plain->ResetChannels();
    EXPECT_EQ(plain->GetChannelsCount(), 0);
}

// Lookups made before the channels change answer for the channels after
// it, past the first sixteen as well.
TEST_F(AnimCurveNodeTest, ChannelLookupsFollowChannelsAddedAndRemoved)
{
    OzmAnimCurveNode* node = MakeXYZ();
    // These first lookups are made on purpose, so that anything remembered from them would show up
    // as a wrong answer after the additions.
    ASSERT_EQ(node->GetChannelIndex("Z"), 2);
    ASSERT_EQ(Name(node, 1), "Y");
    // Twenty more channels make 23. C0 follows Z at index 3, so a channel numbered n sits at index
    // n + 3: C12 at 15, the last of the first sixteen, and C19 at 22.
    for (int i = 0; i < 20; ++i) node->AddChannel(("C" + std::to_string(i)).c_str(), double(i));
    EXPECT_EQ(node->GetChannelIndex("C12"), 15);
    EXPECT_EQ(node->GetChannelIndex("C19"), 22);
    EXPECT_EQ(Name(node, 15), "C12");
    EXPECT_EQ(Name(node, 22), "C19");
    EXPECT_FALSE(node->GetChannel(23).IsValid());

    // Removing index 1 moves each later channel down by one. Z goes from 2 to 1, and C13 crosses
    // from 16 to 15, into the first sixteen.
    ASSERT_TRUE(node->GetChannel("Y").Destroy());
    EXPECT_EQ(node->GetChannelIndex("Y"), -1);
    EXPECT_EQ(node->GetChannelIndex("Z"), 1);
    EXPECT_EQ(Name(node, 1), "Z");
    EXPECT_EQ(Name(node, 15), "C13");
    EXPECT_FALSE(node->GetChannel(22).IsValid());
    // The value has to follow the channel too: index 1 now reads Z's 3 and not Y's 2.
    EXPECT_EQ(node->GetChannelValue(1, 0.0), 3.0);

    // A node that starts with more than sixteen answers the same way.
    OzmAnimCurveNode* matrix = OzmAnimCurveNode::Create(mScene, "M");
    for (int i = 0; i < 18; ++i) matrix->AddChannel(("M" + std::to_string(i)).c_str(), double(i));
    EXPECT_EQ(matrix->GetChannelIndex("M17"), 17);
    EXPECT_EQ(Name(matrix, 16), "M16");
    EXPECT_EQ(matrix->GetChannelValue(17, 0.0), 17.0);
}

TEST_F(AnimCurveNodeTest, FindMatchesOwnPrefixThenChildrenExactly)
{
    OzmAnimCurveNode* t = OzmAnimCurveNode::Create(mScene, "T");
    // The node's own name only has to be the start of the name sought, so T answers to TX. The
    // long property name for translation also leads to T.
    EXPECT_EQ(t->Find("Lcl Translation"), t);
    EXPECT_EQ(t->Find("TX"), t);
    EXPECT_EQ(t->Find(""), nullptr);
    EXPECT_EQ(t->Find(nullptr), nullptr);

    OzmAnimCurveNode* parent = OzmAnimCurveNode::Create(mScene, "Parent");
    OzmAnimCurveNode* child = OzmAnimCurveNode::Create(mScene, "Child");
    OzmAnimCurveNode* grandChild = OzmAnimCurveNode::Create(mScene, "R");
    parent->ConnectSrcObject(child);
    child->ConnectSrcObject(grandChild);
    // The search goes down more than one level: the long rotation name reaches R through Child.
    EXPECT_EQ(parent->Find("Lcl Rotation"), grandChild);
    EXPECT_EQ(parent->Find("Child"), child);
    // A child needs its full name, so the first letters of Child find nothing.
    EXPECT_EQ(parent->Find("Chi"), nullptr);
    EXPECT_TRUE(parent->IsComposite());
    EXPECT_FALSE(grandChild->IsComposite());

    OzmAnimCurveNode* unnamed = OzmAnimCurveNode::Create(mScene, "");
    // An empty name is the start of any name, so an unnamed node answers to whatever non-empty
    // text is sought.
    EXPECT_EQ(unnamed->Find("anything"), unnamed);
}

TEST_F(AnimCurveNodeTest, CurvesOnChannels)
{
    OzmAnimCurveNode* node = MakeXYZ();
    OzmAnimCurve* c1 = OzmAnimCurve::Create(mScene, "c1");
    OzmAnimCurve* c2 = OzmAnimCurve::Create(mScene, "c2");
    EXPECT_TRUE(node->ConnectToChannel(c1, "X"));
    // The last argument puts the new curve in front, so c2 becomes curve 0 of the channel and c1
    // moves to 1.
    EXPECT_TRUE(node->ConnectToChannel(c2, 0, true));
    EXPECT_EQ(node->GetCurve(0, 0), c2);
    EXPECT_EQ(node->GetCurve(0, 1), c1);
    EXPECT_EQ(node->GetCurve(0, 2), nullptr);
    EXPECT_EQ(node->GetCurveCount(0), 2);
    // The name argument does not change the count, even when it matches nothing.
    EXPECT_EQ(node->GetCurveCount(0, "nothing such"), 2);
    EXPECT_EQ(node->GetCurveCount(7), 0);
    EXPECT_FALSE(node->ConnectToChannel(nullptr, 0));
    // An unknown channel name is refused and does not fall back to channel 0. Likewise index 3 is
    // just past the last of the three channels.
    EXPECT_FALSE(node->ConnectToChannel(c1, "Q"));
    EXPECT_FALSE(node->DisconnectFromChannel(c1, 3));
    EXPECT_TRUE(node->DisconnectFromChannel(c1, 0));
    EXPECT_EQ(node->GetCurveCount(0), 1);

    // A new curve takes the channel's value as its default.
    OzmAnimCurve* made = node->CreateCurve("N", "Y");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(node->GetCurve(1), made);
    EXPECT_EQ(made->GetVFCurve()->GetValue(), 2.0f);
    EXPECT_TRUE(mScene->IsConnectedSrcObject(made));
    // CreateCurve needs an existing channel and the node's own name as its first argument. An
    // empty or different name gives null even where the channel is valid.
    EXPECT_EQ(node->CreateCurve("N", 5), nullptr);
    EXPECT_EQ(node->CreateCurve("", 0), nullptr);
    EXPECT_EQ(node->CreateCurve("Other", 0), nullptr);

    // Outside a scene there is nowhere to make a curve.
    OzmAnimCurveNode* loose = OzmAnimCurveNode::Create(mManager, "L");
    loose->AddChannel("X", 1.0);
    EXPECT_EQ(loose->CreateCurve("L", 0), nullptr);
}

// The curve a channel evaluates is its first source that is a curve, past
// objects of other classes and plain properties, whether or not a filtered
// view of the channel's sources exists yet: the same one GetCurve(channel)
// gives.
TEST_F(AnimCurveNodeTest, ChannelCurveIsTheFirstCurveSource)
{
    // The kinds of source a channel can be given in the table below, in the order they are
    // connected.
    enum Source
    {
        eObject,
        eProperty,
        eCurve
    };
    const struct
    {
        std::vector<Source> sources;
        int expected;  // index in sources of the curve found, -1 for none
    } cases[] = {
        {{}, -1},
        {{eObject, eProperty}, -1},
        {{eCurve}, 0},
        {{eObject, eCurve}, 1},
        {{eProperty, eObject, eCurve, eCurve}, 2},
    };
    for (const auto& c : cases)
    {
        OzmAnimCurveNode* node = MakeXYZ();
        // Its only purpose is to lend a channel that can act as a plain property source.
        OzmAnimCurveNode* other = MakeXYZ();
        OzmProperty channel = node->GetChannel(1);
        std::vector<OzmObject*> made;
        for (Source source : c.sources)
        {
            OzmObject* object = nullptr;
            if (source == eObject) object = OzmObject::Create(mManager, "plain");
            if (source == eCurve) object = OzmAnimCurve::Create(mScene, "");
            if (object)
                channel.ConnectSrcObject(object);
            else
                channel.ConnectSrcProperty(other->GetChannel(0));
            // A property source is stored as null so that positions here stay equal to positions
            // in the case's list; the expected index is used on both.
            made.push_back(object);
        }
        OzmAnimCurve* expected = c.expected < 0 ? nullptr : static_cast<OzmAnimCurve*>(made[size_t(c.expected)]);
        // Asked first without a view, then again once GetCurve made one.
        for (int pass = 0; pass < 2; ++pass)
        {
            SCOPED_TRACE(std::to_string(c.sources.size()) + " sources, pass " + std::to_string(pass));
            // The order of these two calls matters in the first pass, since GetCurve makes the
            // view that the other call must be able to do without.
            EXPECT_EQ(node->SetChannelValueAndGetCurve(1, 2.0), expected);
            EXPECT_EQ(node->GetCurve(1), expected);
        }
        // Keys on a later curve do not animate the channel; on the first they do.
        for (size_t i = 0; i < made.size(); ++i)
            if (c.sources[i] == eCurve && made[i] != expected) static_cast<OzmAnimCurve*>(made[i])->KeyAdd(OzmTime(5));
        EXPECT_FALSE(node->IsAnimated());
        if (expected)
        {
            expected->KeyAdd(OzmTime(5));
            EXPECT_TRUE(node->IsAnimated());
        }
    }
}

TEST_F(AnimCurveNodeTest, AnimatedStateAndInterval)
{
    OzmAnimCurveNode* node = MakeXYZ();
    OzmAnimCurve* curve = OzmAnimCurve::Create(mScene, "");
    node->ConnectToChannel(curve, 1);
    // A connected curve without keys does not animate the channel; the first key does.
    EXPECT_FALSE(node->IsAnimated());
    curve->KeyAdd(OzmTime(10));
    EXPECT_TRUE(node->IsAnimated());

    OzmTimeSpan span(OzmTime(0), OzmTime(0));
    // A single key has no length, so there is no interval yet, although the node already counts as
    // animated.
    EXPECT_FALSE(node->GetAnimationInterval(span));
    curve->KeyAdd(OzmTime(20));
    // The span passed in is widened, not replaced. The keys cover 10 to 20, and joined with the
    // initial 0 to 0 this gives 0 to 20.
    EXPECT_TRUE(node->GetAnimationInterval(span));
    EXPECT_EQ(span.GetStart().Get(), 0);
    EXPECT_EQ(span.GetStop().Get(), 20);

    OzmAnimCurveNode* composite = OzmAnimCurveNode::Create(mScene, "C");
    composite->ConnectSrcObject(node);
    // A node that only holds other curve nodes is animated through them just when the recursive
    // flag is set. The interval query below looks into them without a flag and widens 15 to 16
    // down to a start of 10.
    EXPECT_FALSE(composite->IsAnimated());
    EXPECT_TRUE(composite->IsAnimated(true));
    OzmTimeSpan wide(OzmTime(15), OzmTime(16));
    EXPECT_TRUE(composite->GetAnimationInterval(wide));
    EXPECT_EQ(wide.GetStart().Get(), 10);
}

TEST_F(AnimCurveNodeTest, EvaluateChannelsReadsCurvesOrStaticValues)
{
    OzmAnimCurveNode* node = MakeXYZ();
    // Channel 1 rises from 0 to 10 over one second, so halfway it reads 5. The other two have no
    // curve and give their stored 1 and 3.
    node->ConnectToChannel(CurveWithKeys({{0, 0.0f}, {OzmTime::kTicksPerSecond, 10.0f}}), 1);
    double values[3] = {};
    node->EvaluateChannels(values, OzmTime(OzmTime::kTicksPerSecond / 2));
    EXPECT_EQ(values[0], 1.0);
    EXPECT_NEAR(values[1], 5.0, 1e-5);
    EXPECT_EQ(values[2], 3.0);
    // The static form wants the exact channel count and a node; two slots for three channels are
    // refused.
    EXPECT_FALSE(OzmAnimCurveNode::EvaluateChannels(node, values, 2, OzmTime(0)));
    EXPECT_FALSE(OzmAnimCurveNode::EvaluateChannels(nullptr, values, 3, OzmTime(0)));
    EXPECT_TRUE(OzmAnimCurveNode::EvaluateChannels(node, values, 3, OzmTime(0)));
    // A value out of range is turned down and the earlier setting, 0, is kept.
    EXPECT_FALSE(node->SetQuaternionInterpolate(5));
    EXPECT_EQ(node->GetQuaternionInterpolate(), 0);
}

TEST_F(AnimCurveNodeTest, MirrorBorrowsChannelCurvesAndOwnsTheRest)
{
    OzmAnimCurveNode* node = MakeXYZ();
    OzmAnimCurve* x = CurveWithKeys({{0, 1.0f}});
    node->ConnectToChannel(x, 0);
    VFCurveNode* mirror = node->GetVFCurveNode();
    ASSERT_NE(mirror, nullptr);
    ASSERT_EQ(mirror->GetCount(), 3);
    // The mirror points at the very engine curve of x rather than a copy, so x keeps ownership. A
    // channel without a curve gets one that belongs to the mirror and carries the channel's value.
    EXPECT_EQ(mirror->Get(0)->GetCurve(), x->GetVFCurve());
    VFCurve* made = mirror->Get(1)->GetCurve();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetValue(), 2.0f);

    // Rebuilt from scratch on the next call, twice; released, the channel
    // curve keeps its engine curve.
    EXPECT_EQ(node->GetVFCurveNode(), mirror);
    EXPECT_EQ(node->GetVFCurveNode(), mirror);
    EXPECT_EQ(mirror->Get(0)->GetCurve(), x->GetVFCurve());
    node->ReleaseVFCurveNode();
    // With true the call only reports a mirror that already exists, so it gives null after the
    // release. Without the argument it builds one.
    EXPECT_EQ(node->GetVFCurveNode(true), nullptr);
    ASSERT_NE(x->GetVFCurve(), nullptr);
    EXPECT_EQ(x->GetVFCurve()->KeyGetCount(), 1);

    // A disowned curve is the caller's to delete.
    mirror = node->GetVFCurveNode();
    VFCurve* taken = mirror->Get(2)->GetCurve();
    // Ownership of this curve passes out of the mirror, so the release that follows must not
    // delete it. Indexes 7 and -1 match no channel and have no effect.
    node->DisownMirrorCurve(2);
    node->DisownMirrorCurve(7);
    node->DisownMirrorCurve(-1);
    node->ReleaseVFCurveNode();
    // Reading the value after the release shows that the curve outlived the mirror. It has to be
    // deleted here, since nothing else owns it now.
    EXPECT_EQ(taken->GetValue(), 3.0f);
    delete taken;
}

// The mirror never reaches a curve that is gone: destroying a channel's
// curve drops it, and removing channels after a build is safe.
TEST_F(AnimCurveNodeTest, MirrorSurvivesCurveDestructionAndChannelRemoval)
{
    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(mNode->LclRotation, mScene);
    // With this mode set, EvaluateChannels works through the mirror, which is why one exists
    // afterwards without having been asked for.
    ASSERT_TRUE(node->SetQuaternionInterpolate(1));
    OzmAnimCurve* x = CurveWithKeys({{0, 0.0f}, {OzmTime::kTicksPerSecond, 90.0f}});
    OzmAnimCurve* y = CurveWithKeys({{0, 10.0f}, {OzmTime::kTicksPerSecond, 20.0f}});
    node->ConnectToChannel(x, 0);
    node->ConnectToChannel(y, 1);
    double values[3] = {};
    node->EvaluateChannels(values, OzmTime(OzmTime::kTicksPerSecond));
    EXPECT_NEAR(values[0], 90.0, 1e-3);
    ASSERT_NE(node->GetVFCurveNode(true), nullptr);

    // Destroying a borrowed curve has to drop the whole mirror, as it would otherwise keep a
    // pointer to freed memory. The next evaluation gives 0 for channel 0, its stored value, and
    // still reads 20 from y.
    x->Destroy();
    EXPECT_EQ(node->GetVFCurveNode(true), nullptr);
    node->EvaluateChannels(values, OzmTime(OzmTime::kTicksPerSecond));
    EXPECT_NEAR(values[0], 0.0, 1e-3);
    EXPECT_NEAR(values[1], 20.0, 1e-3);

    // The mirror is built for three channels, built again for four, and then dropped when the
    // reset takes the extra channel away.
    node->GetVFCurveNode();
    node->AddChannel("Extra", 1.0);
    node->GetVFCurveNode();
    node->ResetChannels();
    EXPECT_EQ(node->GetVFCurveNode(true), nullptr);
    node->GetVFCurveNode();
    // Here the borrowed curve goes first and the release comes second, so the release must cope
    // with a mirror that is already gone.
    y->Destroy();
    node->ReleaseVFCurveNode();
    node->Destroy();
}

TEST_F(AnimCurveNodeTest, CopyFromTakesLayoutChannelsAndInterpolation)
{
    OzmAnimCurveNode* typed = OzmAnimCurveNode::CreateTypedCurveNode(mNode->LclScaling, mScene);
    typed->SetQuaternionInterpolate(3);
    // The target starts with no channels and no layout, so everything read from it below must have
    // come from the copy.
    OzmAnimCurveNode* copy = OzmAnimCurveNode::Create(mScene, "copy");
    copy->CopyFrom(*typed);
    EXPECT_EQ(copy->GetChannelLayout(), 3);
    EXPECT_EQ(copy->GetQuaternionInterpolate(), 3);
    EXPECT_EQ(copy->GetChannelsCount(), 3);
    EXPECT_EQ(copy->GetChannelValue("X", 0.0), 1.0);
}

// A blend-shape channel's percentage curve lives on a curve node that is a
// source of both the "DeformPercent" property and the layer.
TEST_F(AnimCurveNodeTest, ShapeChannelCurveInALayer)
{
    OzmGeometry* geometry = OzmGeometry::Create(mScene, "g");
    OzmBlendShape* blendShape = OzmBlendShape::Create(mScene, "bs");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "ch");
    // The channel is reached through the whole chain of geometry, blend shape and channel, so each
    // link has to be connected before GetShapeChannel can find it by its indexes 0 and 0.
    blendShape->AddBlendShapeChannel(channel);
    geometry->AddDeformer(blendShape);
    const double percent = 25.0;
    channel->DeformPercent.Set(&percent, eOzmDouble);
    OzmAnimLayer* layer = OzmAnimLayer::Create(mScene, "layer");
    OzmAnimLayer* otherLayer = OzmAnimLayer::Create(mScene, "other");

    OzmStatus status;
    // Having no curve yet is not an error: without the create flag the result is null, but the
    // status stays a success.
    EXPECT_EQ(geometry->GetShapeChannel(0, 0, layer, false, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    OzmAnimCurve* made = geometry->GetShapeChannel(0, 0, layer, true, &status);
    auto* curve = dynamic_cast<OzmAnimCurve*>(made);
    ASSERT_NE(curve, nullptr);
    // A created curve starts from the property's present value, 25, so making it does not change
    // the shape.
    EXPECT_EQ(curve->GetVFCurve()->GetValue(), 25.0f);
    // A second request finds the curve just made. In another layer there is still none, since each
    // curve belongs to one layer.
    EXPECT_EQ(geometry->GetShapeChannel(0, 0, layer, false), made);
    EXPECT_EQ(geometry->GetShapeChannel(0, 0, otherLayer, false), nullptr);
    // The blend shape has one channel, so index 1 is out of range, and the create flag does not
    // make up for that.
    EXPECT_EQ(geometry->GetShapeChannel(0, 1, layer, true, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
}

// Connecting a curve node to a property, or taking it away, makes the
// scene evaluator's cached value of that property out of date.
TEST_F(AnimCurveNodeTest, ConnectionChangesFlushTheAnimatedProperty)
{
    OzmAnimEvaluator* evaluator = mScene->GetAnimationEvaluator();
    ASSERT_NE(evaluator, nullptr);
    OzmProperty property = OzmProperty::Create(mNode, OzmDoubleDT, "Amount");
    OzmEvaluationState* state = evaluator->GetEvaluationState();
    // Evaluates the property to fill its record and then reports whether the record counts as
    // current; the value itself is not needed.
    auto cached = [&] {
        evaluator->GetPropertyValue(property);
        return state->IsUpToDate(*state->GetPropertyRecord(property));
    };
    // Looks at the record without evaluating. Using the other lambda here would refresh the value
    // and hide the flush being tested.
    auto upToDate = [&] { return state->IsUpToDate(*state->GetPropertyRecord(property)); };

    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(property, mScene);
    ASSERT_TRUE(cached());
    property.ConnectSrcObject(node);
    EXPECT_FALSE(upToDate());
    // The value is cached again before each change, so that every flush is seen on its own and not
    // left over from the one before.
    ASSERT_TRUE(cached());
    property.DisconnectSrcObject(node);
    EXPECT_FALSE(upToDate());
    ASSERT_TRUE(cached());
    // The same link made from the node's side must flush as well as one made from the property's
    // side.
    node->ConnectDstProperty(property);
    EXPECT_FALSE(upToDate());
}

// A connection looks for cached values only while some state holds one:
// the states' records count together, so one state resetting or going
// leaves the records of another in place to flush.
TEST_F(AnimCurveNodeTest, FlushFollowsTheRecordsOfEveryState)
{
    OzmEvaluationState* state = mScene->GetAnimationEvaluator()->GetEvaluationState();
    OzmProperty property = OzmProperty::Create(mNode, OzmDoubleDT, "Amount");
    OzmAnimCurveNode* node = OzmAnimCurveNode::CreateTypedCurveNode(property, mScene);
    // Marks the record as current by hand, connects the node, and reports whether that made the
    // record out of date. The record is fetched anew on each call because the state may have been
    // reset in between, and the node is disconnected at the end so that the next call makes a real
    // new connection.
    auto flushedByConnecting = [&] {
        OzmPropertyEvaluationRecord* record = state->GetPropertyRecord(property);
        state->MarkUpToDate(*record);
        property.ConnectSrcObject(node);
        const bool flushed = !state->IsUpToDate(*record);
        property.DisconnectSrcObject(node);
        return flushed;
    };

    auto* other = new OzmEvaluationState;
    other->GetPropertyRecord(property);
    EXPECT_TRUE(flushedByConnecting());
    // Resetting the second state takes away its own record only; the scene's state still holds
    // one, so connecting must go on flushing.
    other->Reset();
    EXPECT_TRUE(flushedByConnecting());
    other->GetPropertyRecord(property);
    // This time the state goes while it still holds a record, which must be taken off the common
    // count just as a reset does.
    delete other;
    EXPECT_TRUE(flushedByConnecting());
    state->Reset();
    other = new OzmEvaluationState;
    other->GetPropertyRecord(property);
    other->Reset();
    // Both states have been reset by now, so no record is left anywhere. The check is static and
    // counts over all states, so one held by any other state would make it fail.
    EXPECT_FALSE(OzmEvaluationState::AnyPropertyRecords());
    // The helper fetches a record again, which must be enough to turn flushing back on after the
    // count had dropped to none.
    EXPECT_TRUE(flushedByConnecting());
    delete other;
}

// Cloned outside its document, a curve node brings its layer and stack;
// without those classes they are null keys.
TEST_F(AnimCurveNodeTest, GraphClonerTakesCurveNodeLayers)
{
    // Both objects are created in the manager and not in a scene, so the node has no layer or
    // stack around it.
    OzmObject* owner = OzmObject::Create(mManager, "owner");
    OzmAnimCurveNode* node = OzmAnimCurveNode::Create(mManager, "cn");
    owner->ConnectSrcObject(node);
    const OzmCriteria everything = OzmCriteria::ObjectType(OzmObject::ClassId);

    OzmCloneMap elsewhere;
    OzmGraphCloner cloner;
    cloner.AddWithSources(elsewhere, owner, OzmCloneRecord(), everything, 255);
    EXPECT_NE(elsewhere.Find(node), nullptr);
    // The map holds an entry under a null key, standing for the layer and stack that could not be
    // found.
    EXPECT_NE(elsewhere.Find(nullptr), nullptr);

    OzmCloneMap same;
    OzmGraphCloner sameDocument;
    // After this check the cloner treats the copy as staying in the same document. The node is
    // still taken, but nothing is added for its layer and stack, so no null key appears.
    sameDocument.CheckDocument(owner, nullptr);
    sameDocument.AddWithSources(same, owner, OzmCloneRecord(), everything, 255);
    EXPECT_NE(same.Find(node), nullptr);
    EXPECT_EQ(same.Find(nullptr), nullptr);
}
