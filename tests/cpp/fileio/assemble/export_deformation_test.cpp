// Meshes deformed for export: target shapes by their channel's percentage,
// in-between targets blended, and skins in each link mode. Everything
// works on a copy of the points.

#include <gtest/gtest.h>

#include <vector>

#include "fileio/assemble/export_deformation.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/manager.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

// Holds a scene with one mesh of two points, at x = 0 and x = 1. The tests deform a copy of these
// points, so the mesh can serve afterwards as the unchanged reference.
class ExportDeformation : public ::testing::Test
{
protected:
    ExportDeformation() : mManager(OzmManager::Create()), mScene(OzmScene::Create(mManager, "scene"))
    {
        mMesh = OzmMesh::Create(mScene, "mesh");
        mMesh->InitControlPoints(2);
        mMesh->SetControlPointAt(OzmVector4(0, 0, 0), 0);
        mMesh->SetControlPointAt(OzmVector4(1, 0, 0), 1);
    }
    // Objects are created in the scene, and the scene from the manager, so destroying the manager
    // is the only cleanup; nothing is deleted one by one.
    ~ExportDeformation() override { mManager->Destroy(); }

    // A target shape with both points moved by offset.
    OzmShape* Target(double offset)
    {
        // Target points are whole positions, not differences. They repeat the mesh's x values, so
        // a blend can change y alone.
        OzmShape* shape = OzmShape::Create(mScene, "target");
        shape->InitControlPoints(2);
        shape->SetControlPointAt(OzmVector4(0, offset, 0), 0);
        shape->SetControlPointAt(OzmVector4(1, offset, 0), 1);
        return shape;
    }

    // The first call creates the blend shape and attaches it to the mesh. Later calls reuse it, so
    // a test with several channels has them all on one deformer.
    OzmBlendShapeChannel* Channel(double percent)
    {
        if (!mBlend)
        {
            mBlend = OzmBlendShape::Create(mScene, "blend");
            mMesh->AddDeformer(mBlend);
        }
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "channel");
        mBlend->AddBlendShapeChannel(channel);
        channel->DeformPercent.Set(&percent, eOzmDouble);
        return channel;
    }

    std::vector<OzmVector4> Points() const
    {
        // The 2 must match the number of control points set up in the constructor.
        return std::vector<OzmVector4>(mMesh->GetControlPoints(), mMesh->GetControlPoints() + 2);
    }

    OzmManager* mManager;
    OzmScene* mScene;
    OzmMesh* mMesh;
    OzmBlendShape* mBlend = nullptr;
};

// Rows with fewer than three targets rely on the omitted array elements being zero, which ends the
// weight list. Weights must be given in rising order.
struct BlendCase
{
    const char* id;
    double percent;
    double weights[3];  // 0 ends the list
    double offsets[3];  // each target's offset in y
    double expected;    // the points' offset in y
};

// Below the first weight the blend runs from the mesh itself: 25 of 50 is half of offset 1, so
// 0.5. Between two weights it runs from one target to the next: 75 is halfway from 50 to 100,
// giving 2 between offsets 1 and 3, and 45 is halfway from 30 to 60, giving 1.5. Past the last
// weight the offset stays, so 120 gives 4.
const BlendCase kBlendCases[] = {
    {"HalfOfOneTarget", 50, {100}, {2}, 1},
    {"ZeroLeavesThePoints", 0, {100}, {2}, 0},
    {"FullWeightIsTheTarget", 100, {100}, {2}, 2},
    {"PastTheLastWeightStaysAtTheLastTarget", 150, {100}, {2}, 2},
    {"FirstInBetweenFromTheBase", 25, {50, 100}, {1, 3}, 0.5},
    {"BetweenTwoTargets", 75, {50, 100}, {1, 3}, 2},
    {"AtTheInBetweenWeight", 50, {50, 100}, {1, 3}, 1},
    {"PastThreeTargets", 120, {30, 60, 90}, {1, 2, 4}, 4},
    {"SecondOfThree", 45, {30, 60, 90}, {1, 2, 4}, 1.5},
};

class ExportBlendShapes : public ExportDeformation, public ::testing::WithParamInterface<BlendCase>
{};

TEST_P(ExportBlendShapes, BlendTheTargetsAroundThePercentage)
{
    const BlendCase& row = GetParam();
    OzmBlendShapeChannel* channel = Channel(row.percent);
    // The bound is tested before the weight, so a row that fills all three places does not read
    // past the array.
    for (int t = 0; t < 3 && row.weights[t] > 0; ++t) channel->AddTargetShape(Target(row.offsets[t]), row.weights[t]);
    std::vector<OzmVector4> points = Points();
    OzmApplyBlendShapes(*mMesh, points.data(), 2);
    EXPECT_NEAR(points[0][1], row.expected, 1e-12);
    EXPECT_NEAR(points[1][1], row.expected, 1e-12);
    EXPECT_EQ(points[1][0], 1.0);
    // The mesh itself is untouched.
    EXPECT_EQ(mMesh->GetControlPointAt(0)[1], 0.0);
}

INSTANTIATE_TEST_SUITE_P(Channels, ExportBlendShapes, ::testing::ValuesIn(kBlendCases),
                         [](const ::testing::TestParamInfo<BlendCase>& row) { return std::string(row.param.id); });

// Each channel adds its difference from the input points: half of 2 plus all of 1 makes 2. Had the
// second channel started from the first one's result, it would have ended on its own target, at 1.
TEST_F(ExportDeformation, ChannelsAddUpFromTheInputPoints)
{
    Channel(50)->AddTargetShape(Target(2));
    Channel(100)->AddTargetShape(Target(1));
    std::vector<OzmVector4> points = Points();
    OzmApplyBlendShapes(*mMesh, points.data(), 2);
    EXPECT_NEAR(points[0][1], 2.0, 1e-12);
}

// The shape has one point but the call passes two, so the blend must stop at the shape's own
// count. Point 0 gets half of 4, and point 1 keeps its y.
TEST_F(ExportDeformation, AShortTargetMovesOnlyThePointsItHas)
{
    OzmShape* shape = OzmShape::Create(mScene, "short");
    shape->InitControlPoints(1);
    shape->SetControlPointAt(OzmVector4(0, 4, 0), 0);
    Channel(50)->AddTargetShape(shape);
    std::vector<OzmVector4> points = Points();
    OzmApplyBlendShapes(*mMesh, points.data(), 2);
    EXPECT_NEAR(points[0][1], 2.0, 1e-12);
    EXPECT_EQ(points[1][1], 0.0);
}

struct SkinCase
{
    const char* id;
    OzmCluster::ELinkMode mode;
    double weight;
    double expected;  // x of point 0 after a link moved by 4 in x
};

// The link moves by 4. Normalizing divides 0.25 by the sum of 0.25, so the point follows fully.
// With eTotalOne the missing 0.75 stays with the original position: 0.25 * 4 + 0.75 * 0 = 1.
// Additive blends the identity with the link's matrix by 0.25, which also gives 1 for a single
// cluster.
const SkinCase kSkinCases[] = {
    {"NormalizeAllWeightsOne", OzmCluster::eNormalize, 1.0, 4.0},
    {"NormalizeDividesByTheSum", OzmCluster::eNormalize, 0.25, 4.0},
    {"TotalOneKeepsTheRest", OzmCluster::eTotalOne, 0.25, 1.0},
    {"AdditiveBlendsFromTheIdentity", OzmCluster::eAdditive, 0.25, 1.0},
};

class ExportSkins : public ExportDeformation, public ::testing::WithParamInterface<SkinCase>
{};

TEST_P(ExportSkins, MovePointsWithTheirLinks)
{
    OzmNode* bone = OzmNode::Create(mScene, "bone");
    mScene->GetRootNode()->AddChild(bone);
    OzmDouble3 moved(4, 0, 0);
    // The cluster gets no bind matrices in this test, so the bone's whole translation counts as
    // movement.
    bone->LclTranslation.Set(&moved, eOzmDouble3);
    OzmSkin* skin = OzmSkin::Create(mScene, "skin");
    mMesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(mScene, "cluster");
    cluster->SetLink(bone);
    cluster->SetLinkMode(GetParam().mode);
    cluster->AddControlPointIndex(0, GetParam().weight);
    // Indices outside the points are ignored.
    cluster->AddControlPointIndex(7, 1.0);
    cluster->AddControlPointIndex(-1, 1.0);
    skin->AddCluster(cluster);
    std::vector<OzmVector4> points = Points();
    // The mesh's own matrix is the identity, and the function passed in supplies the global matrix
    // of each link.
    OzmApplySkinDeformation(*mMesh, OzmAMatrix(), &OzmEvaluatedGlobalMatrix, points.data(), 2);
    EXPECT_NEAR(points[0][0], GetParam().expected, 1e-9);
    EXPECT_NEAR(points[0][1], 0.0, 1e-9);
    // A point no cluster names stays.
    EXPECT_EQ(points[1][0], 1.0);
    // The fourth component must come through the weighting unchanged.
    EXPECT_EQ(points[0][3], mMesh->GetControlPointAt(0)[3]);
}

INSTANTIATE_TEST_SUITE_P(LinkModes, ExportSkins, ::testing::ValuesIn(kSkinCases),
                         [](const ::testing::TestParamInfo<SkinCase>& row) { return std::string(row.param.id); });

// The parent turns 90 degrees about z and the child steps 1 along x, so the child's origin lands
// at (0, 1, 0). Multiplying child by parent would leave it at (1, 0, 0), so the check on y catches
// a swapped order.
TEST_F(ExportDeformation, TheLocalChainMultipliesParentByChild)
{
    OzmNode* parent = OzmNode::Create(mScene, "parent");
    OzmNode* child = OzmNode::Create(mScene, "child");
    mScene->GetRootNode()->AddChild(parent);
    parent->AddChild(child);
    OzmDouble3 turn(0, 0, 90), step(1, 0, 0);
    parent->LclRotation.Set(&turn, eOzmDouble3);
    child->LclTranslation.Set(&step, eOzmDouble3);
    const OzmVector4 p = OzmLocalChainGlobalMatrix(*child).MultT(OzmVector4(0, 0, 0));
    const OzmVector4 q = OzmEvaluatedGlobalMatrix(*child).MultT(OzmVector4(0, 0, 0));
    // The plain chain of local matrices must agree with the evaluator on each axis; the streamed
    // index names the axis that differs.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], q[i], 1e-12) << i;
    EXPECT_NEAR(p[1], 1.0, 1e-12);
}

}  // namespace
