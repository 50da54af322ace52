/*
 * Checks what OzmGeometry adds on top of its points: deformers, the shapes reached through blend
 * shape channels, the pivot, copying and cloning, and the legacy shape names. The fixture has a
 * manager and one geometry but no scene, and AddBlendShape builds the blend shape, channels and
 * targets that most tests work on. Calls that take an OzmStatus are checked for both the returned
 * value and the code, since several failures return the same null or -1.
 */
#include <gtest/gtest.h>

#include "animation/anim_layer.h"
#include "geometry/blend_shape.h"
#include "geometry/geometry.h"
#include "geometry/layer.h"
#include "geometry/shape.h"
#include "objects/manager.h"
#include "scenegraph/clone_map.h"
#include "scenegraph/node.h"

namespace {
// Each test gets a new manager and geometry; the manager is declared first because the geometry is
// created from it.
struct GeometryTest : ::testing::Test
{
    GeometryTest() : mManager(OzmManager::Create()), mGeometry(OzmGeometry::Create(mManager, "g")) {}
    ~GeometryTest() override { mManager->Destroy(); }
    GeometryTest(const GeometryTest&) = delete;
    GeometryTest& operator=(const GeometryTest&) = delete;

    // A blend shape on the geometry with one channel per entry of targets.
    OzmBlendShape* AddBlendShape(std::initializer_list<int> targets)
    {
        // Each number in targets is one channel's count of target shapes, so {2, 1} makes two
        // channels with three shapes in all.
        OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
        for (int count : targets)
        {
            OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "ch");
            blendShape->AddBlendShapeChannel(channel);
            for (int t = 0; t < count; ++t)
            {
                OzmShape* shape = OzmShape::Create(mManager, "target");
                // Targets get as many control points as the geometry has at this moment, so a test
                // that needs points in them must add the geometry's points first.
                shape->InitControlPoints(mGeometry->GetControlPointsCount());
                // Full percentages step by 50: a channel with three targets gets 50, 100 and 150.
                channel->AddTargetShape(shape, 50.0 * (t + 1));
            }
        }
        mGeometry->AddDeformer(blendShape);
        return blendShape;
    }

    OzmManager* mManager;
    OzmGeometry* mGeometry;
};

TEST_F(GeometryTest, DeformersAreAddedFoundAndRemoved)
{
    OzmDeformer* skin = OzmDeformer::Create(mManager, "skin");
    OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
    OzmDeformer* third = OzmDeformer::Create(mManager, "third");
    // AddDeformer returns the index of the new deformer, or -1 when there is nothing to add.
    EXPECT_EQ(mGeometry->AddDeformer(nullptr), -1);
    EXPECT_EQ(mGeometry->AddDeformer(skin), 0);
    EXPECT_EQ(mGeometry->AddDeformer(blendShape), 1);
    EXPECT_EQ(mGeometry->AddDeformer(third), 2);
    EXPECT_EQ(blendShape->GetGeometry(), mGeometry);
    EXPECT_EQ(mGeometry->GetDeformerCount(OzmDeformer::eBlendShape), 1);

    OzmStatus status;
    // With a type given, the index counts only deformers of that type: the blend shape is number 1
    // in the whole list but number 0 here.
    EXPECT_EQ(mGeometry->GetDeformer(0, OzmDeformer::eBlendShape, &status), blendShape);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    // The two lookups fail differently: a missing deformer of a type gives eFailure with a
    // message, an index past the whole list gives eIndexOutOfRange.
    EXPECT_EQ(mGeometry->GetDeformer(1, OzmDeformer::eBlendShape, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "Cannot retrieve deformer");
    EXPECT_EQ(mGeometry->GetDeformer(3, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);

    // Removal hands back the deformer without destroying it, closes the gap so that the third one
    // moves to index 1, and clears the link back to the geometry.
    EXPECT_EQ(mGeometry->RemoveDeformer(1), blendShape);
    EXPECT_EQ(mGeometry->GetDeformerCount(), 2);
    EXPECT_EQ(mGeometry->GetDeformer(1), third);
    EXPECT_EQ(blendShape->GetGeometry(), nullptr);
    EXPECT_STREQ(blendShape->GetName(), "bs");  // still alive

    // The geometry link from the blend shape's side.
    OzmGeometry* other = OzmGeometry::Create(mManager, "other");
    EXPECT_TRUE(blendShape->SetGeometry(mGeometry));
    // A blend shape belongs to one geometry at a time. Setting another one takes it off the first,
    // whose count goes from 3 back to 2.
    EXPECT_TRUE(blendShape->SetGeometry(other));
    EXPECT_EQ(mGeometry->GetDeformerCount(), 2);
    EXPECT_TRUE(blendShape->SetGeometry(nullptr));
    EXPECT_EQ(other->GetDeformerCount(), 0);
}

TEST_F(GeometryTest, ShapesAreCountedAndReachedThroughTheChannels)
{
    AddBlendShape({2, 1});
    AddBlendShape({3});
    // Two plus one shapes in the first blend shape and three in the second make 6.
    EXPECT_EQ(mGeometry->GetShapeCount(), 6);

    OzmStatus status;
    EXPECT_EQ(mGeometry->GetShapeCount(1, 0, &status), 3);
    // The first blend shape has channels 0 and 1 only. The count answers -1, so a bad index can't
    // be mistaken for a channel with no shapes.
    EXPECT_EQ(mGeometry->GetShapeCount(0, 2, &status), -1);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_NE(mGeometry->GetShape(0, 0, 1), nullptr);
    EXPECT_EQ(mGeometry->GetShape(0, 0, 2, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);

    OzmShape* extra = OzmShape::Create(mManager, "extra");
    // A null shape is reported as a bad parameter although the indices are valid; below, a valid
    // shape with a bad blend shape index gives eIndexOutOfRange.
    EXPECT_FALSE(mGeometry->AddShape(0, 0, nullptr, 100.0, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
    EXPECT_FALSE(mGeometry->AddShape(2, 0, extra, 100.0, &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_TRUE(mGeometry->AddShape(0, 1, extra, 75.0, &status));
    EXPECT_EQ(mGeometry->GetShapeCount(), 7);
    EXPECT_EQ(extra->GetBaseGeometry(), mGeometry);

    // Percentages, with bad indices answering 0 and changing nothing.
    mGeometry->SetDefaultShape(0, 1, 40.0);
    EXPECT_EQ(mGeometry->GetDefaultShape(0, 1), 40.0);
    mGeometry->SetDefaultShape(-1, 0, 10.0);
    mGeometry->SetDefaultShape(0, 5, 10.0);
    EXPECT_EQ(mGeometry->GetDefaultShape(5, 0), 0.0);
    // Channel 0 still reads 0, so the two calls with bad indices didn't fall through to the first
    // channel.
    EXPECT_EQ(mGeometry->GetDefaultShape(0, 0), 0.0);
    EXPECT_EQ(mGeometry->GetDefaultShape(nullptr), 0.0);

    // Outside a scene no curve can be made: null, the status cleared.
    OzmAnimLayer* layer = OzmAnimLayer::Create(mManager, "layer");
    EXPECT_EQ(mGeometry->GetShapeChannel(0, 0, layer, true, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    // A missing layer is an error, unlike the call above, where the layer is there but no curve
    // can be made; both return null, and only the status tells them apart.
    EXPECT_EQ(mGeometry->GetShapeChannel(0, 0, nullptr, true, &status), nullptr);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);

    mGeometry->ClearShape();
    EXPECT_EQ(mGeometry->GetShapeCount(), 0);
}

TEST_F(GeometryTest, ApplyPivotMovesPointsAndTargetsButNotNormals)
{
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3, 1), 0);
    mGeometry->SetControlPointAt(OzmVector4(0, 0, 0, 1), 1);
    mGeometry->InitNormals();
    // The normal is set before the pivot is applied so that the test can see it come through
    // unchanged.
    mGeometry->GetElementNormal()->GetDirectArray().SetAt(0, OzmVector4(0, 0, 1, 0));
    // The blend shape is added after the points, which gives its target two points as well.
    OzmBlendShape* blendShape = AddBlendShape({1});
    OzmShape* target = blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
    target->SetControlPointAt(OzmVector4(5, 5, 5, 1), 0);

    OzmAMatrix pivot;
    // GetPivot fills the matrix passed in and returns it; a geometry whose pivot was never set
    // answers with the identity.
    EXPECT_TRUE(mGeometry->GetPivot(pivot).IsIdentity());
    mGeometry->ApplyPivot();
    EXPECT_EQ(mGeometry->GetControlPointAt(0), OzmVector4(1, 2, 3, 1));

    pivot.SetT(OzmVector4(10, 0, 0));
    mGeometry->SetPivot(pivot);
    // A move of 10 along x takes 1 to 11 and 0 to 10 in the geometry, and 5 to 15 in the target.
    // Targets hold whole positions, so leaving them behind would distort the blended shape.
    mGeometry->ApplyPivot();
    EXPECT_EQ(mGeometry->GetControlPointAt(0), OzmVector4(11, 2, 3, 1));
    EXPECT_EQ(mGeometry->GetControlPointAt(1), OzmVector4(10, 0, 0, 1));
    EXPECT_EQ(target->GetControlPointAt(0), OzmVector4(15, 5, 5, 1));
    EXPECT_EQ(mGeometry->GetElementNormal()->GetDirectArray().GetAt(0), OzmVector4(0, 0, 1, 0));
    OzmAMatrix kept;
    // Applying the pivot doesn't reset it: the same translation is still stored afterwards.
    EXPECT_EQ(mGeometry->GetPivot(kept), pivot);
}

TEST_F(GeometryTest, CopyAndDeepCloneCarryTheBlendShapes)
{
    mGeometry->InitControlPoints(2);
    AddBlendShape({2});
    OzmGeometry* copy = OzmGeometry::Create(mManager, "copy");
    // A deformer is already there, so the count of 1 after the copy proves that CopyFrom replaces
    // the old list.
    copy->AddDeformer(OzmDeformer::Create(mManager, "old"));
    copy->CopyFrom(*mGeometry);
    ASSERT_EQ(copy->GetDeformerCount(), 1);
    // The copy gets its own blend shape and target shapes; sharing them would take them away from
    // the source, which is checked to keep both.
    EXPECT_NE(copy->GetDeformer(0), mGeometry->GetDeformer(0));
    EXPECT_EQ(copy->GetShapeCount(), 2);
    EXPECT_NE(copy->GetShape(0, 0, 0), mGeometry->GetShape(0, 0, 0));
    EXPECT_EQ(mGeometry->GetShapeCount(), 2);
    // Neither had a pivot: the copy has none either.
    OzmAMatrix pivot;
    EXPECT_TRUE(copy->GetPivot(pivot).IsIdentity());

    OzmCloneMap map;
    // The map collects a record for each object the deep clone duplicates, so a source object can
    // be traced to its clone, down to the target shapes.
    auto* clone = static_cast<OzmGeometry*>(mGeometry->Clone(OzmObject::eDeepClone, nullptr, &map));
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetControlPointsCount(), 2);
    ASSERT_EQ(clone->GetDeformerCount(), 1);
    EXPECT_EQ(clone->GetShapeCount(), 2);
    OzmCloneRecord* record = map.Find(mGeometry->GetDeformer(0));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->mClone, clone->GetDeformer(0));
    EXPECT_NE(map.Find(mGeometry->GetShape(0, 0, 1)), nullptr);
    EXPECT_EQ(mGeometry->GetDeformerCount(), 1);
}

TEST_F(GeometryTest, LegacyShapeNamesOnAPlainGeometry)
{
    AddBlendShape({1, 1});
    // Without a node nothing is renamed.
    mGeometry->BeginLegacyShapeNames("Take 001");
    EXPECT_STREQ(mGeometry->GetShape(0, 0, 0)->GetName(), "target");

    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(mGeometry);
    mGeometry->BeginLegacyShapeNames("");
    EXPECT_STREQ(mGeometry->GetShape(0, 0, 0)->GetName(), "target");
    // Both targets were called "target", so the numbers come from the channel's position, starting
    // at 01, and not from the names.
    mGeometry->BeginLegacyShapeNames("Take 001");
    EXPECT_STREQ(mGeometry->GetShape(0, 0, 0)->GetName(), "Shape 01");
    EXPECT_STREQ(mGeometry->GetShape(0, 1, 0)->GetName(), "Shape 02");
    EXPECT_STREQ(mGeometry->GetLegacyChannelName(0), "Shape 01 (Shape)");
    EXPECT_STREQ(mGeometry->GetLegacyChannelName(1), "Shape 02 (Shape)");
    // After clearing, no legacy channel name is kept, and asking for one gives null.
    mGeometry->ClearLegacyShapeNames();
    EXPECT_EQ(mGeometry->GetLegacyChannelName(0), nullptr);

    EXPECT_FALSE(mGeometry->EnsureAnimatableDoubleProperty(nullptr));
    EXPECT_TRUE(mGeometry->EnsureAnimatableDoubleProperty("Shape 01"));
    OzmProperty weight = mGeometry->FindProperty("Shape 01");
    ASSERT_TRUE(weight.IsValid());
    EXPECT_TRUE(weight.GetFlag(OzmPropertyFlags::eAnimatable));
    // Asking again for a property that already exists also succeeds, so callers needn't check for
    // it first.
    EXPECT_TRUE(mGeometry->EnsureAnimatableDoubleProperty("Shape 01"));
}
}  // namespace
