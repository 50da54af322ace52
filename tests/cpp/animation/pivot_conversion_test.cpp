/*
 * Tests the two node calls that bake pivot data into animation: ConvertPivotAnimationRecursive,
 * which goes from the source pivot set to the one given, and ResetPivotsAndConvertAnimation, which
 * empties the pivots and keeps the motion. Each test sets pivot data on a small tree, runs a call
 * at a frame rate and checks where the data went: translations and keys, control points, cluster
 * matrices, the bind pose. Where motion must be kept, positions or transforms are recorded before
 * the call. Input that is refused must leave the node as it was.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "base/matrix.h"
#include "cpp/animation/conversion_fixture.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "scenegraph/pose.h"

namespace {
// The tests put their pivot data in this set and leave the destination at its defaults, so
// converting to kDst means moving to a set without pivots.
const OzmNode::EPivotSet kSrc = OzmNode::eSourcePivot;
const OzmNode::EPivotSet kDst = OzmNode::eDestinationPivot;

OzmDouble3 Value(const OzmProperty& property)
{
    // Read without a time, so this is the property's own value; tests look at keys through the
    // curves.
    OzmDouble3 v(0.0, 0.0, 0.0);
    property.Get(&v, eOzmDouble3);
    return v;
}

OzmTime Frame(int frame)
{
    OzmTime t;
    // The same 30 frames a second that the conversions are given, so samples fall on the frames
    // they bake: Frame(60) is 2 seconds.
    t.SetSecondDouble(frame / 30.0);
    return t;
}

struct PivotConversionTest : ConversionFixture
{
    OzmMesh* AddMesh(OzmNode* node, std::initializer_list<OzmVector4> points)
    {
        OzmMesh* mesh = OzmMesh::Create(mScene, "mesh");
        // Sizes the array first, as the loop below sets points by index.
        mesh->InitControlPoints(int(points.size()));
        int i = 0;
        for (const OzmVector4& p : points) mesh->SetControlPointAt(p, i++);
        node->AddNodeAttribute(mesh);
        return mesh;
    }

    // Every element of a within 1e-6 of b, relative to the larger magnitude.
    static void ExpectSameTransform(const OzmAMatrix& a, const OzmAMatrix& b, const char* what)
    {
        // Starting at 1 makes the tolerance absolute for small matrices. If the largest element of
        // b is 50, each element may differ by 5e-5.
        double scale = 1.0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) scale = std::fmax(scale, std::fabs(b[r][c]));
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a[r][c], b[r][c], 1e-6 * scale) << what << " [" << r << "][" << c << "]";
    }
};

TEST_F(PivotConversionTest, EqualSetsConvertNothingButTheTranslationCurveNodeAppearsInEveryStack)
{
    OzmAnimStack* second = AddStack("second");
    OzmNode* node = AddNode("node");
    Put(node->LclTranslation, OzmDouble3(1.0, 2.0, 3.0));
    // Both sets still have their defaults, so there is nothing to bake. The null stack stands for
    // every stack of the scene, as the checks on both show.
    node->ConvertPivotAnimationRecursive(nullptr, kDst, 30.0);
    ExpectNear(Value(node->LclTranslation), OzmDouble3(1.0, 2.0, 3.0));
    EXPECT_NE(node->LclTranslation.GetCurveNode(mStack), nullptr);
    EXPECT_NE(node->LclTranslation.GetCurveNode(second), nullptr);
    // Nothing to convert: no rotation or scaling curve node was made.
    EXPECT_EQ(node->LclRotation.GetCurveNode(mStack), nullptr);
    EXPECT_EQ(node->LclScaling.GetCurveNode(mStack), nullptr);
}

TEST_F(PivotConversionTest, RotationOffsetShiftsKeysAndStaticValuesInDoublePrecision)
{
    OzmNode* node = AddNode("node");
    // Beyond a float's 24 bits: a shift through a float would lose the .25.
    const double big = 16777217.25;
    // The nearest float is 16777218. The property and the curve node's channel each hold this
    // value and must each be shifted.
    Put(node->LclTranslation, OzmDouble3(0.0, big, 0.0));
    OzmAnimCurveNode* translation = node->LclTranslation.GetCurveNode(mStack, true);
    translation->SetChannelValue(1, big);
    // X has keys and Y only a channel value, so one run covers both ways of storing a translation.
    OzmAnimCurve* x = Keyed(translation, 0, {0.0, 5.0});
    node->SetPivotState(kSrc, OzmNode::ePivotActive);
    node->SetRotationOffset(kSrc, OzmVector4(1.0, 1.0, 0.0, 1.0));

    node->ConvertPivotAnimationRecursive(mStack, kDst, 30.0);

    ASSERT_EQ(x->KeyGetCount(), 2);
    EXPECT_FLOAT_EQ(x->KeyGetValue(0), 1.0f);
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 6.0f);
    // Compared exactly: a double holds 16777218.25 without rounding.
    EXPECT_EQ(translation->GetChannelValue(1, 0.0), big + 1.0);
    const OzmDouble3 lcl = Value(node->LclTranslation);
    // The property's own X value moves from 0 to 1 too, although keys drive that channel.
    EXPECT_EQ(lcl[0], 1.0);
    EXPECT_EQ(lcl[1], big + 1.0);
}

class PivotConversionRefusedTest : public PivotConversionTest, public ::testing::WithParamInterface<double>
{};

TEST_P(PivotConversionRefusedTest, AFrameRateWithoutAPeriodChangesNothing)
{
    OzmNode* node = AddNode("node");
    node->SetPivotState(kSrc, OzmNode::ePivotActive);
    node->SetRotationOffset(kSrc, OzmVector4(1.0, 0.0, 0.0, 1.0));
    node->SetRotationPivot(kSrc, OzmVector4(0.0, 2.0, 0.0, 1.0));
    Put(node->LclTranslation, OzmDouble3(4.0, 5.0, 6.0));

    // Both calls run on the same node before anything is checked, so a change by either would
    // show.
    node->ConvertPivotAnimationRecursive(nullptr, kDst, GetParam());
    node->ResetPivotsAndConvertAnimation(GetParam(), true, false, true);

    // A tolerance of zero: the values must be untouched, not just close.
    ExpectNear(Value(node->LclTranslation), OzmDouble3(4.0, 5.0, 6.0), 0.0);
    // Not even the translation curve node appears, which a valid rate makes even when there is
    // nothing to convert.
    EXPECT_EQ(node->LclTranslation.GetCurveNode(mStack), nullptr);
    ExpectNear(node->GetRotationPivot(kSrc), OzmVector4(0.0, 2.0, 0.0));
    ExpectNear(node->GetRotationOffset(kSrc), OzmVector4(1.0, 0.0, 0.0));
}

std::string RateName(const ::testing::TestParamInfo<double>& param)
{
    // Picked by position, so the names must stay in the order of the rates below, and a new rate
    // needs a name here. At 1e300 frames a second the rate is finite and positive, but a frame is
    // far shorter than one tick.
    static const char* const kNames[] = {"Zero", "Negative", "NaN", "Infinite", "NoTickPeriod"};
    return kNames[param.index];
}

INSTANTIATE_TEST_SUITE_P(Rates, PivotConversionRefusedTest,
                         ::testing::Values(0.0, -30.0, std::numeric_limits<double>::quiet_NaN(),
                                           std::numeric_limits<double>::infinity(), 1e300),
                         RateName);

TEST_F(PivotConversionTest, ANodeInNoSceneIsLeftAlone)
{
    OzmNode* node = OzmNode::Create(mManager, "loose");
    node->SetPivotState(kSrc, OzmNode::ePivotActive);
    node->SetRotationOffset(kSrc, OzmVector4(1.0, 0.0, 0.0, 1.0));
    node->ConvertPivotAnimationRecursive(nullptr, kDst, 30.0);
    node->ResetPivotsAndConvertAnimation(30.0, false, false, false);
    // Had the offset been baked, this would read 1, 0, 0.
    ExpectNear(Value(node->LclTranslation), OzmDouble3(0.0, 0.0, 0.0), 0.0);
    ExpectNear(node->GetRotationOffset(kSrc), OzmVector4(1.0, 0.0, 0.0));
}

TEST_F(PivotConversionTest, SharedGeometryIsBakedOncePerRun)
{
    OzmNode* a = AddNode("a");
    OzmNode* b = AddNode("b");
    OzmMesh* mesh = AddMesh(a, {OzmVector4(0.0, 0.0, 0.0, 1.0), OzmVector4(1.0, 1.0, 1.0, 1.0)});
    // Both nodes now hold the same mesh, and both get the same geometric translation below.
    b->AddNodeAttribute(mesh);
    for (OzmNode* node : {a, b})
    {
        node->SetPivotState(kSrc, OzmNode::ePivotActive);
        node->SetGeometricTranslation(kSrc, OzmVector4(1.0, 0.0, 0.0, 1.0));
    }
    mScene->GetRootNode()->ConvertPivotAnimationRecursive(nullptr, kDst, 30.0);
    // Each point moves by 1 along X, once for the mesh and not once for each node: a second bake
    // would leave 2 and 3 on X here and at the next point.
    ExpectNear(mesh->GetControlPointAt(0), OzmVector4(1.0, 0.0, 0.0));
    ExpectNear(mesh->GetControlPointAt(1), OzmVector4(2.0, 1.0, 1.0));
}

TEST_F(PivotConversionTest, FoldingMovesTheRotationPivotIntoOffsetsAndHandsItsNegativeDown)
{
    OzmNode* parent = AddNode("parent");
    OzmNode* child = AddNode("child", parent);
    OzmNode* grandchild = AddNode("grandchild", child);
    OzmMesh* mesh = AddMesh(child, {OzmVector4(1.0, 2.0, 3.0, 1.0)});
    child->SetRotationPivot(kSrc, OzmVector4(1.0, 2.0, 3.0, 1.0));
    Put(child->LclTranslation, OzmDouble3(10.0, 0.0, 0.0));
    Put(grandchild->LclTranslation, OzmDouble3(0.0, 10.0, 0.0));
    // Has to be taken before the call, which rewrites both translations that lead to this
    // position.
    const OzmVector4 before = GlobalPosition(grandchild);

    parent->ResetPivotsAndConvertAnimation(30.0, false, false, false);

    // The pivot became a rotation offset, baked into the translation; the
    // geometry moved back by it and the grandchild took its negative.
    ExpectNear(Value(child->LclTranslation), OzmDouble3(11.0, 2.0, 3.0));
    // (0, 10, 0) less the pivot (1, 2, 3). Added to the child's (11, 2, 3) it gives (10, 10, 0),
    // the same sum as before, so the grandchild stays in place.
    ExpectNear(Value(grandchild->LclTranslation), OzmDouble3(-1.0, 8.0, -3.0));
    ExpectNear(mesh->GetControlPointAt(0), OzmVector4(0.0, 0.0, 0.0));
    ExpectNear(GlobalPosition(grandchild), before);
    for (OzmNode* node : {parent, child, grandchild})
    {
        ExpectNear(node->GetRotationPivot(kSrc), OzmVector4());
        ExpectNear(node->GetRotationOffset(kSrc), OzmVector4());
        // The shift must end up in the control points and not stay behind as a geometric
        // translation.
        ExpectNear(node->GetGeometricTranslation(kSrc), OzmVector4());
    }
}

TEST_F(PivotConversionTest, FoldingMovesTheClustersAndBindPoseThatPlaceTheNode)
{
    OzmNode* parent = AddNode("parent");
    OzmNode* child = AddNode("child", parent);
    OzmMesh* mesh = AddMesh(child, {OzmVector4(0.0, 0.0, 0.0, 1.0)});
    OzmSkin* skin = OzmSkin::Create(mScene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* own = OzmCluster::Create(mScene, "own");
    // This cluster belongs to the child's own mesh but links to the parent, so it is the mesh
    // side, the transform matrix, that has to move.
    own->SetLink(parent);
    skin->AddCluster(own);
    // A cluster of another geometry that links to the child.
    OzmCluster* linking = OzmCluster::Create(mScene, "linking");
    // Here the child is the link, so the link matrix has to move. The cluster is in no skin, so
    // the child's own mesh does not lead to it.
    linking->SetLink(child);
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    pose->SetIsBindPose(true);
    mScene->AddPose(pose);
    // Entered with the identity, so any translation found afterwards comes from the folding.
    pose->Add(child, OzmMatrix(), false, true);
    child->SetRotationPivot(kSrc, OzmVector4(1.0, 2.0, 3.0, 1.0));

    parent->ResetPivotsAndConvertAnimation(30.0, false, false, false);

    const OzmVector4 v(1.0, 2.0, 3.0);
    OzmAMatrix m;
    ExpectNear(linking->GetTransformLinkMatrix(m).GetT(), v);
    ExpectNear(own->GetTransformMatrix(m).GetT(), v);
    ASSERT_EQ(pose->GetCount(), 1);
    // The translation sits in the last row of the matrix, in columns 0 to 2.
    ExpectNear(OzmVector4(pose->GetMatrix(0)[3][0], pose->GetMatrix(0)[3][1], pose->GetMatrix(0)[3][2]), v);
}

TEST_F(PivotConversionTest, ALimitOnlySetConvertsWithoutItsOrderAndPreRotation)
{
    OzmNode* node = AddNode("node");
    OzmAnimCurveNode* rotation = node->LclRotation.GetCurveNode(mStack, true);
    OzmAnimCurve* x = Keyed(rotation, 0, {0.0, 45.0, 90.0});
    node->SetPivotState(kSrc, OzmNode::ePivotActive);
    // With this set, the order and pre-rotation below serve the limits only and take no part in
    // the node's rotation.
    node->SetUseRotationSpaceForLimitOnly(kSrc, true);
    node->SetRotationOrder(kSrc, eEulerZYX);
    node->SetPreRotation(kSrc, OzmVector4(30.0, 0.0, 0.0, 1.0));
    node->SetRotationActive(true);

    node->ConvertPivotAnimationRecursive(mStack, kDst, 30.0);

    // Nothing separates the sets once the order and pre-rotation are out:
    // the keys stay and the rotation stays active.
    ASSERT_EQ(x->KeyGetCount(), 3);
    // If the pre-rotation of 30 about X counted, baking it in would turn this 45 into 75.
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 45.0f);
    EXPECT_TRUE(node->RotationActive.Get());
}

class PivotResetKeepsMotionTest : public PivotConversionTest, public ::testing::WithParamInterface<bool>
{};

// Converting to the node centre keeps the node's own motion; folding the
// pivot into offsets moves the node's frame by the pivot and keeps its
// children and geometry where they were, so the child is compared.
TEST_P(PivotResetKeepsMotionTest, GlobalTransformsAtSampleTimesAreUnchanged)
{
    // Decides both the reset's mode and which node is watched.
    const bool toNodeCenter = GetParam();
    OzmNode* parent = AddNode("parent");
    OzmNode* node = AddNode("node", parent);
    OzmNode* child = AddNode("child", node);
    Put(parent->LclTranslation, OzmDouble3(1.0, -2.0, 0.5));
    Put(child->LclTranslation, OzmDouble3(0.3, 0.2, -0.1));
    node->SetRotationActive(true);
    node->SetRotationPivot(kSrc, OzmVector4(0.5, 1.0, -1.5, 1.0));
    node->SetScalingPivot(kSrc, OzmVector4(-0.25, 0.75, 0.0, 1.0));
    node->SetRotationOffset(kSrc, OzmVector4(2.0, 0.0, 1.0, 1.0));
    // Pre-rotation, post-rotation and an order other than XYZ cannot be baked by adding a constant
    // to the keys; the angles have to be worked out anew over time.
    node->SetPreRotation(kSrc, OzmVector4(10.0, 20.0, 0.0, 1.0));
    node->SetPostRotation(kSrc, OzmVector4(0.0, -15.0, 5.0, 1.0));
    node->SetRotationOrder(kSrc, eEulerYZX);
    // Comes after all the pivot setters, so the properties carry the values just set.
    node->SyncPropertiesFromPivotData();
    Keyed(node->LclTranslation.GetCurveNode(mStack, true), 0, {0.0, 3.0, 1.0});
    OzmAnimCurveNode* rotation = node->LclRotation.GetCurveNode(mStack, true);
    Keyed(rotation, 0, {0.0, 40.0, 10.0});
    Keyed(rotation, 2, {5.0, -30.0, 60.0});
    OzmAnimCurveNode* scaling = node->LclScaling.GetCurveNode(mStack, true);
    // Only Y is scaled, and unevenly over time, so the scaling pivot and the turning axes affect
    // the child together.
    Keyed(scaling, 1, {1.0, 2.0, 1.5});
    OzmNode* watched = toNodeCenter ? node : child;

    OzmAMatrix before[61];
    // Covers 0 to 2 seconds with both ends, hence 61 matrices.
    for (int f = 0; f <= 60; ++f) before[f] = watched->EvaluateGlobalTransform(Frame(f), kSrc, false, true);

    node->ResetPivotsAndConvertAnimation(30.0, false, toNodeCenter, false);

    ExpectNear(node->GetRotationPivot(kSrc), OzmVector4());
    ExpectNear(node->GetPreRotation(kSrc), OzmVector4());
    // The order went from YZX back to XYZ, so the motion below can match only if the rotation was
    // rewritten for the new order.
    EXPECT_EQ(node->GetRotationOrder(kSrc), eEulerXYZ);
    for (int f = 0; f <= 60; ++f)
        ExpectSameTransform(watched->EvaluateGlobalTransform(Frame(f), kSrc, false, true), before[f],
                            ("frame " + std::to_string(f)).c_str());
}

INSTANTIATE_TEST_SUITE_P(Centres, PivotResetKeepsMotionTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             // Gives the two runs readable names in place of a bare index.
                             return std::string(param.param ? "ToNodeCenter" : "FoldedIntoOffsets");
                         });
}  // namespace
