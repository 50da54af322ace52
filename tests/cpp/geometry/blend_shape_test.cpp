/*
 * Checks that a channel's target shapes and the full weights stored beside them stay in step when
 * targets are added, removed, reset, copied or cloned. The tests start from the fixture's new
 * manager and empty channel, mark shapes by the x value of one control point, and read the stored
 * weights back as a plain vector. The list of weights may be shorter than the list of targets, so
 * it is checked apart from the getter that answers for a single target. Objects are not destroyed
 * one by one; the fixture destroys the manager at the end.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "objects/manager.h"
#include "scenegraph/clone_map.h"

namespace {
struct BlendShapeTest : ::testing::Test
{
    // The channel is created from mManager, so mManager has to stay declared before mChannel:
    // members are initialised in the order of their declarations, not of this list.
    BlendShapeTest() : mManager(OzmManager::Create()), mChannel(OzmBlendShapeChannel::Create(mManager, "c")) {}
    ~BlendShapeTest() override { mManager->Destroy(); }
    BlendShapeTest(const BlendShapeTest&) = delete;
    BlendShapeTest& operator=(const BlendShapeTest&) = delete;

    // The x value makes a copy recognisable: a shape made with 2.0 must give a copy whose control
    // point 0 equals (2, 0, 0).
    OzmShape* NewShape(const char* name, double x = 0.0)
    {
        OzmShape* shape = OzmShape::Create(mManager, name);
        shape->SetControlPointAt(OzmVector4(x, 0, 0), 0);
        return shape;
    }
    // Returns what is stored and fills in nothing for a target without a weight, so the result can
    // be shorter than the target count.
    std::vector<double> Weights(const OzmBlendShapeChannel* channel) const
    {
        std::vector<double> weights;
        const OzmArray<double>& stored = channel->GetTargetShapeFullWeights();
        for (int i = 0; i < stored.GetCount(); ++i) weights.push_back(stored.GetAt(i));
        return weights;
    }

    OzmManager* mManager;
    OzmBlendShapeChannel* mChannel;
};

TEST_F(BlendShapeTest, FullWeightsStayWithTheirTargets)
{
    OzmShape* a = NewShape("A");
    OzmShape* b = NewShape("B");
    OzmShape* c = NewShape("C");
    EXPECT_FALSE(mChannel->AddTargetShape(nullptr, 30.0));
    EXPECT_TRUE(Weights(mChannel).empty());
    EXPECT_TRUE(mChannel->AddTargetShape(a, 50.0));
    EXPECT_FALSE(mChannel->AddTargetShape(a, 70.0));  // already a target: no second weight
    // B joins from its own side, without a weight; C's weight lands at C's index.
    EXPECT_TRUE(b->SetBlendShapeChannel(mChannel));
    // Only A's 50 is stored so far and C becomes target 2, so the gap at B's index 1 is filled
    // with 100 before the 80 goes in.
    EXPECT_TRUE(mChannel->AddTargetShape(c, 80.0));
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{50.0, 100.0, 80.0}));

    // Removing a target keeps the others' weights with them.
    EXPECT_EQ(mChannel->RemoveTargetShape(a), a);
    EXPECT_EQ(mChannel->RemoveTargetShape(a), nullptr);
    // C moved down from index 2 to 1 and its 80 moved with it: {50, 100, 80} is now {100, 80}.
    EXPECT_EQ(mChannel->GetTargetShapeIndex(c), 1);
    EXPECT_EQ(mChannel->GetTargetShapeFullWeight(1), 80.0);

    // A target past the stored weights reads 100.
    OzmShape* d = NewShape("D");
    d->SetBlendShapeChannel(mChannel);
    EXPECT_EQ(mChannel->GetTargetShapeFullWeight(2), 100.0);
    // Reading D's default stored nothing: three targets, still two weights.
    EXPECT_EQ(Weights(mChannel).size(), 2u);

    mChannel->SetFullWeightsCount(4);
    // Growing the list pads it with 0, not with the default of 100, so D now has a stored 0 at
    // index 2.
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{100.0, 80.0, 0.0, 0.0}));
    // A negative count is ignored and the four weights stay.
    mChannel->SetFullWeightsCount(-1);
    EXPECT_EQ(Weights(mChannel).size(), 4u);
}

TEST_F(BlendShapeTest, ShapeResetAndCopyMoveBetweenChannels)
{
    OzmShape* a = NewShape("A", 1.0);
    OzmShape* b = NewShape("B", 2.0);
    mChannel->AddTargetShape(a, 40.0);
    mChannel->AddTargetShape(b, 90.0);
    EXPECT_EQ(a->GetBlendShapeChannel(), mChannel);

    // Reset leaves the channel, and takes the shape's weight along.
    a->AddControlPointIndex(3);
    // The negative index is dropped, which is why the count below is 1 after two calls.
    a->AddControlPointIndex(-3);
    EXPECT_EQ(a->GetControlPointIndices().GetCount(), 1);
    a->Reset();
    EXPECT_EQ(a->GetBlendShapeChannel(), nullptr);
    EXPECT_EQ(a->GetControlPointIndices().GetCount(), 0);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{90.0}));

    // A copy of a target joins the same channel without a weight; a clone joins none.
    OzmShape* copy = OzmShape::Create(mManager, "copy");
    copy->CopyFrom(*b);
    EXPECT_EQ(copy->GetBlendShapeChannel(), mChannel);
    EXPECT_EQ(copy->GetControlPointAt(0), OzmVector4(2, 0, 0));
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{90.0}));
    auto* clone = static_cast<OzmShape*>(b->Clone(OzmObject::eDeepClone));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetBlendShapeChannel(), nullptr);
    EXPECT_EQ(clone->GetControlPointAt(0), OzmVector4(2, 0, 0));
}

TEST_F(BlendShapeTest, ShapeFlags)
{
    OzmShape* shape = NewShape("S");
    EXPECT_TRUE(shape->IsLegacyStyle());
    // Absolute mode reads false as long as the legacy style is on, even straight after being set;
    // it reads true once the style is switched off.
    shape->SetAbsoluteMode(true);
    EXPECT_FALSE(shape->IsAbsoluteMode());
    shape->SetLegacyStyle(false);
    EXPECT_TRUE(shape->IsAbsoluteMode());
    EXPECT_EQ(shape->GetBaseGeometry(), nullptr);
    EXPECT_EQ(shape->GetAttributeType(), OzmNodeAttribute::eShape);
}

TEST_F(BlendShapeTest, ChannelCopyAndCloneCarryTargetsAndWeights)
{
    OzmShape* a = NewShape("A", 1.0);
    OzmShape* b = NewShape("B", 2.0);
    mChannel->AddTargetShape(a, 50.0);
    mChannel->AddTargetShape(b, 100.0);
    double percent = 30.0;
    // The value goes in through a pointer with a type tag, so the tag has to match the double it
    // points to.
    mChannel->DeformPercent.Set(&percent, eOzmDouble);

    OzmBlendShapeChannel* copy = OzmBlendShapeChannel::Create(mManager, "copy");
    copy->CopyFrom(*mChannel);
    ASSERT_EQ(copy->GetTargetShapeCount(), 2);
    // A channel copy gets target shapes of its own, while their points and weights carry over.
    EXPECT_NE(copy->GetTargetShape(0), a);
    EXPECT_EQ(copy->GetTargetShape(1)->GetControlPointAt(0), OzmVector4(2, 0, 0));
    EXPECT_EQ(Weights(copy), (std::vector<double>{50.0, 100.0}));
    EXPECT_EQ(copy->DeformPercent.Get(), 30.0);
    // The source keeps exactly its own targets.
    ASSERT_EQ(mChannel->GetTargetShapeCount(), 2);
    // Copying a single shape makes the copy join the source's channel, so the duplicated targets
    // must not end up attached here as well.
    EXPECT_EQ(mChannel->GetTargetShape(0), a);
    EXPECT_EQ(Weights(mChannel), (std::vector<double>{50.0, 100.0}));

    OzmCloneMap map;
    auto* clone = static_cast<OzmBlendShapeChannel*>(mChannel->Clone(OzmObject::eDeepClone, nullptr, &map));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(Weights(clone), (std::vector<double>{50.0, 100.0}));
    ASSERT_NE(map.Find(a), nullptr);
    // Cloning the channel cloned its targets too: the map leads from A to the very shape that is
    // the clone's target 0.
    EXPECT_EQ(map.Find(a)->mClone, clone->GetTargetShape(0));
    EXPECT_EQ(map.Find(a)->mSourcePolicy, 2);
    EXPECT_EQ(map.Find(a)->mDestinationPolicy, 1);

    mChannel->Reset();
    EXPECT_EQ(mChannel->GetTargetShapeCount(), 0);
    EXPECT_TRUE(Weights(mChannel).empty());
    EXPECT_EQ(mChannel->DeformPercent.Get(), 0.0);
}

TEST_F(BlendShapeTest, BlendShapeCopyAndPartList)
{
    OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
    EXPECT_TRUE(blendShape->AddBlendShapeChannel(mChannel));
    EXPECT_EQ(mChannel->GetBlendShapeDeformer(), blendShape);
    mChannel->AddTargetShape(NewShape("A"), 60.0);
    OzmBlendShapeChannel* stray = OzmBlendShapeChannel::Create(mManager, "stray");
    EXPECT_EQ(blendShape->RemoveBlendShapeChannel(stray), nullptr);
    // With one channel held, index 1 is past the end and gives null.
    EXPECT_EQ(blendShape->GetBlendShapeChannel(1), nullptr);

    OzmBlendShape* copy = OzmBlendShape::Create(mManager, "copy");
    copy->CopyFrom(*blendShape);
    ASSERT_EQ(copy->GetBlendShapeChannelCount(), 1);
    // Copying goes down the whole chain: the copy holds a new channel, and that channel still has
    // its target's weight of 60.
    EXPECT_NE(copy->GetBlendShapeChannel(0), mChannel);
    EXPECT_EQ(Weights(copy->GetBlendShapeChannel(0)), (std::vector<double>{60.0}));
    EXPECT_EQ(copy->GetTypeFlags().GetStringAt(0), std::string("Deformer"));

    EXPECT_EQ(blendShape->RemoveBlendShapeChannel(mChannel), mChannel);
    EXPECT_EQ(blendShape->GetBlendShapeChannelCount(), 0);
}
}  // namespace
