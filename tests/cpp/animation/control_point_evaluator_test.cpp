/*
 * Exercises OzmControlPointEvaluator, which moves a mesh's control points by blend shapes and by
 * skin clusters. The fixture holds one node with one mesh; a test sets the points, attaches
 * deformers, binds an evaluator to node and mesh, and then passes it a copy of the points that it
 * changes in place. Blend shapes and skinning are separate calls on that copy, so where both are
 * used the blend shapes go first and the skin starts from their result. The parameterised cases
 * hold results worked out by hand from small weights and bone offsets.
 */
#include "animation/control_point_evaluator.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpp/animation/conversion_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"

namespace {
// The percentage key is written at this time and the evaluator is asked for the same time, so the
// curve yields the key's own value and no interpolation between keys enters the expected numbers.
const OzmTime kAt(0);

struct EvaluatorFixture : ConversionFixture
{
    // The node gets no transform of its own, so expected positions depend on the points, targets
    // and bones alone. The mesh must hang on the node before Bind is given the pair.
    EvaluatorFixture()
    {
        mNode = AddNode("body");
        mMesh = OzmMesh::Create(mScene, "mesh");
        mNode->AddNodeAttribute(mMesh);
    }

    // Sizes the control point array first, because the loop then writes by index. Call it before
    // AddChannel, which reads the point count, and before Points.
    void SetPoints(std::initializer_list<OzmVector4> points)
    {
        mMesh->InitControlPoints(int(points.size()));
        int i = 0;
        for (const OzmVector4& p : points) mMesh->SetControlPointAt(p, i++);
    }

    // A channel whose targets put point 0 at x = 10, 20, ... and whose
    // percentage curve holds percent (without withCurve it has none).
    OzmBlendShapeChannel* AddChannel(std::initializer_list<double> fullWeights, double percent, int targetPoints = -1,
                                     bool withCurve = true)
    {
        // Each call adds a new blend shape with a single channel, rather than extending an earlier
        // one.
        OzmBlendShape* blend = OzmBlendShape::Create(mScene, "blend");
        mMesh->AddDeformer(blend);
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mScene, "channel");
        blend->AddBlendShapeChannel(channel);
        // A negative targetPoints gives the target as many points as the mesh has at this moment;
        // a smaller number builds a target that covers just the first points.
        const int points = targetPoints < 0 ? mMesh->GetControlPointsCount() : targetPoints;
        int k = 0;
        for (double weight : fullWeights)
        {
            OzmShape* shape = OzmShape::Create(mScene, ("target" + std::to_string(k)).c_str());
            shape->InitControlPoints(points);
            // Point i of a target has y = i, so a mesh point that also has y = i is moved in x
            // alone. With two targets, point 0 is at x = 10 in the first and x = 20 in the second.
            for (int i = 0; i < points; ++i)
                shape->SetControlPointAt(OzmVector4(10.0 * (k + 1), double(i), 0.0, 1.0), i);
            channel->AddTargetShape(shape, weight);
            ++k;
        }
        if (withCurve)
        {
            // Both indices are fixed at 0, so the key goes to the first channel of the first blend
            // shape. A test that needs two animated channels on one mesh can't get them by calling
            // this twice.
            OzmAnimCurve* curve = mMesh->GetShapeChannel(0, 0, mLayer, true);
            const int key = curve->KeyAdd(kAt);
            curve->KeySetValue(key, float(percent));
        }
        return channel;
    }

    // The bone hangs directly under the scene root, so its local translation is also its offset in
    // the scene, and it isn't rotated.
    OzmNode* AddBone(const char* name, OzmDouble3 translation)
    {
        OzmNode* bone = AddNode(name);
        Put(bone->LclTranslation, translation);
        return bone;
    }

    // Every call attaches a further skin to the mesh; earlier ones stay connected and keep
    // contributing.
    OzmSkin* AddSkin(OzmSkin::EType type)
    {
        OzmSkin* skin = OzmSkin::Create(mScene, "skin");
        skin->SetSkinningType(type);
        mMesh->AddDeformer(skin);
        return skin;
    }

    // Entries are pairs of control point index and weight. No bind matrices are set on the
    // cluster, and the expected values count the bone's whole transform as movement: a bone at (0,
    // 2, 0) with full influence lifts a point by 2.
    OzmCluster* AddCluster(OzmSkin* skin, OzmNode* bone, OzmCluster::ELinkMode mode,
                           std::initializer_list<std::pair<int, double>> entries)
    {
        OzmCluster* cluster = OzmCluster::Create(mScene, "cluster");
        cluster->SetLink(bone);
        cluster->SetLinkMode(mode);
        for (const auto& entry : entries) cluster->AddControlPointIndex(entry.first, entry.second);
        skin->AddCluster(cluster);
        return cluster;
    }

    // Returns a copy, so the evaluator's in-place changes never reach the mesh and a later call
    // starts again from the original points.
    std::vector<OzmVector4> Points() const
    {
        std::vector<OzmVector4> points;
        for (int i = 0; i < mMesh->GetControlPointsCount(); ++i) points.push_back(mMesh->GetControlPointAt(i));
        return points;
    }

    OzmNode* mNode;
    OzmMesh* mMesh;
};

struct BlendCase
{
    const char* name;
    int targets;
    // Full weights of the targets in ascending order; the second is ignored when targets is 1.
    double weights[2];
    double percent;
    double x;  // point 0 afterwards, from x = 0
};

class BlendShapeSelection : public EvaluatorFixture, public ::testing::WithParamInterface<BlendCase>
{};

// The percentage first selects a target by its full weight, then pulls the point towards it by
// percent / 100; neighbouring targets aren't mixed. With full weights 50 and 100, 30 selects
// target 0 and gives 10 * 0.3 = 3, while 75 selects target 1 and gives 20 * 0.75 = 15. Exactly 50
// still belongs to target 0 and gives 5. Past the last weight the pull extrapolates, so 120 gives
// 24, but a negative percentage leaves the point alone.
TEST_P(BlendShapeSelection, TheSelectedTargetPullsByThePercentage)
{
    const BlendCase& test = GetParam();
    SetPoints({OzmVector4(0.0, 0.0, 0.0, 1.0)});
    // The length of an initializer_list is fixed where its braces are written, hence one call for
    // each number of targets.
    if (test.targets == 1)
        AddChannel({test.weights[0]}, test.percent);
    else
        AddChannel({test.weights[0], test.weights[1]}, test.percent);
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    ASSERT_TRUE(evaluator.ApplyBlendShapes(points.data(), kAt));
    EXPECT_NEAR(points[0][0], test.x, 1e-5);
}

// Targets sit at x = 10 (target 0) and x = 20 (target 1).
// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, BlendShapeSelection, ::testing::Values(
    BlendCase{"OneTargetHalfWay", 1, {100.0, 0.0}, 50.0, 5.0},
    BlendCase{"OneTargetAtFullWeight", 1, {100.0, 0.0}, 100.0, 10.0},
    BlendCase{"OneTargetBeyondFullWeight", 1, {100.0, 0.0}, 150.0, 15.0},
    BlendCase{"ZeroPercent", 1, {100.0, 0.0}, 0.0, 0.0},
    BlendCase{"NegativePercent", 1, {100.0, 0.0}, -10.0, 0.0},
    BlendCase{"InBetweenBelowFirstWeight", 2, {50.0, 100.0}, 30.0, 3.0},
    BlendCase{"InBetweenAtFirstWeight", 2, {50.0, 100.0}, 50.0, 5.0},
    BlendCase{"InBetweenSecondInterval", 2, {50.0, 100.0}, 75.0, 15.0},
    BlendCase{"InBetweenAtLastWeight", 2, {50.0, 100.0}, 100.0, 20.0},
    BlendCase{"InBetweenBeyondLastWeight", 2, {50.0, 100.0}, 120.0, 24.0}),
    [](const ::testing::TestParamInfo<BlendCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST_F(EvaluatorFixture, BlendShapesWithoutACurveOrWithoutTargetsLeaveThePoints)
{
    SetPoints({OzmVector4(0.0, 0.0, 0.0, 1.0)});
    OzmControlPointEvaluator bare;
    ASSERT_TRUE(bare.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    // With no blend shape on the mesh Bind still succeeds, and the false result reports that there
    // was nothing to apply.
    EXPECT_FALSE(bare.ApplyBlendShapes(points.data(), kAt));
    EXPECT_EQ(points[0][0], 0.0);

    OzmBlendShapeChannel* channel = AddChannel({100.0}, 0.0, -1, false);
    // The property says 100 percent but the channel has no curve. The point staying at 0 shows
    // that the pull comes from the curve and not from this property, even though the call returns
    // true because a channel exists.
    double percent = 100.0;
    channel->DeformPercent.Set(&percent, eOzmDouble);
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    EXPECT_TRUE(evaluator.ApplyBlendShapes(points.data(), kAt));
    EXPECT_EQ(points[0][0], 0.0);
}

// The target holds one point for a mesh of two. Point 1 has y = 7, a value no target here
// contains, so a read past the target's end would show up as a changed position.
TEST_F(EvaluatorFixture, AShortTargetMovesOnlyThePointsItHas)
{
    SetPoints({OzmVector4(0.0, 0.0, 0.0, 1.0), OzmVector4(0.0, 7.0, 0.0, 1.0)});
    AddChannel({100.0}, 100.0, 1);
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    ASSERT_TRUE(evaluator.ApplyBlendShapes(points.data(), kAt));
    ExpectNear(points[0], OzmVector4(10.0, 0.0, 0.0), 1e-5);
    ExpectNear(points[1], OzmVector4(0.0, 7.0, 0.0));
}

TEST_F(EvaluatorFixture, BindNeedsAStackWithALayer)
{
    SetPoints({OzmVector4(0.0, 0.0, 0.0, 1.0)});
    AddSkin(OzmSkin::eLinear);
    OzmControlPointEvaluator evaluator;
    EXPECT_FALSE(evaluator.Bind(mNode, nullptr));
    // The order separates the two failures: destroying the layer first leaves a stack without
    // layers, and destroying the stack afterwards leaves none. The fixture's pointers to them must
    // not be used after this.
    mLayer->Destroy();
    EXPECT_FALSE(evaluator.Bind(mNode, mMesh));
    mStack->Destroy();
    EXPECT_FALSE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    // A skin is attached, so the false result comes from the failed Bind.
    EXPECT_FALSE(evaluator.ApplySkin(points.data(), kAt));
}

// One cluster, one bone: the rows differ in skinning type, link mode and weight.
struct SkinCase
{
    const char* name;
    OzmSkin::EType type;
    OzmCluster::ELinkMode mode;
    double weight;
    OzmVector4 expected;  // of the point (1, 0, 0) with a bone at (0, 2, 0)
};

class SkinModes : public EvaluatorFixture, public ::testing::WithParamInterface<SkinCase>
{};

// With a lift of 2, eNormalize divides by the total weight, so 0.5 / 0.5 gives the full 2.
// eTotalOne uses the weight as it is and leaves the rest to the resting point: 0.25 * 2 = 0.5.
// eAdditive scales the bone's movement: 0.5 * 2 = 1. Linear and dual quaternion rows agree because
// a pure translation blends the same way in both.
TEST_P(SkinModes, OneClusterMovesThePointByItsMode)
{
    const SkinCase& test = GetParam();
    SetPoints({OzmVector4(1.0, 0.0, 0.0, 1.0), OzmVector4(5.0, 5.0, 5.0, 1.0)});
    OzmSkin* skin = AddSkin(test.type);
    // Point 1 has no weight; index 7 is past the points.
    AddCluster(skin, AddBone("bone", OzmDouble3(0.0, 2.0, 0.0)), test.mode, {{0, test.weight}, {7, 1.0}});
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    // The vector has two elements, so the cluster's index 7 must be skipped and not written
    // through the pointer.
    ASSERT_TRUE(evaluator.ApplySkin(points.data(), kAt));
    ExpectNear(points[0], test.expected);
    ExpectNear(points[1], OzmVector4(5.0, 5.0, 5.0));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SkinModes, ::testing::Values(
    SkinCase{"LinearNormalize", OzmSkin::eLinear, OzmCluster::eNormalize, 0.5, OzmVector4(1.0, 2.0, 0.0)},
    SkinCase{"LinearTotalOne", OzmSkin::eLinear, OzmCluster::eTotalOne, 0.25, OzmVector4(1.0, 0.5, 0.0)},
    SkinCase{"RigidAdditive", OzmSkin::eRigid, OzmCluster::eAdditive, 0.5, OzmVector4(1.0, 1.0, 0.0)},
    SkinCase{"DualQuaternionNormalize", OzmSkin::eDualQuaternion, OzmCluster::eNormalize, 0.5, OzmVector4(1.0, 2.0, 0.0)},
    SkinCase{"DualQuaternionTotalOne", OzmSkin::eDualQuaternion, OzmCluster::eTotalOne, 0.25, OzmVector4(1.0, 0.5, 0.0)},
    SkinCase{"DualQuaternionAdditive", OzmSkin::eDualQuaternion, OzmCluster::eAdditive, 0.5, OzmVector4(1.0, 1.0, 0.0)}),
    [](const ::testing::TestParamInfo<SkinCase>& param) { return std::string(param.param.name); });
// clang-format on

struct SkinsCase
{
    const char* name;
    OzmSkin::EType type;
    OzmCluster::ELinkMode mode;
    double weight;
    // Puts the second cluster in a skin of its own; otherwise both clusters share the first skin.
    bool twoSkins;
    OzmVector4 expected;  // of (1, 0, 0) with bones at (0, 2, 0) and (0, 0, 2)
};

class SeveralClusters : public EvaluatorFixture, public ::testing::WithParamInterface<SkinsCase>
{};

// Under eNormalize the weights are summed over both skins: 0.5 + 0.5 = 1, so each bone gives half
// of its offset of 2 and the point lands at (1, 1, 1). Normalising each skin by itself would give
// every bone full influence. Under eAdditive with weight 1 the movements are applied one after the
// other, which gives (1, 2, 2).
TEST_P(SeveralClusters, EveryClusterOfEverySkinContributes)
{
    const SkinsCase& test = GetParam();
    SetPoints({OzmVector4(1.0, 0.0, 0.0, 1.0)});
    OzmSkin* first = AddSkin(test.type);
    OzmSkin* second = test.twoSkins ? AddSkin(test.type) : first;
    AddCluster(first, AddBone("a", OzmDouble3(0.0, 2.0, 0.0)), test.mode, {{0, test.weight}});
    AddCluster(second, AddBone("b", OzmDouble3(0.0, 0.0, 2.0)), test.mode, {{0, test.weight}});
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    ASSERT_TRUE(evaluator.ApplySkin(points.data(), kAt));
    ExpectNear(points[0], test.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, SeveralClusters, ::testing::Values(
    SkinsCase{"LinearAcrossSkins", OzmSkin::eLinear, OzmCluster::eNormalize, 0.5, true, OzmVector4(1.0, 1.0, 1.0)},
    SkinsCase{"DualQuaternionAcrossSkins", OzmSkin::eDualQuaternion, OzmCluster::eNormalize, 0.5, true, OzmVector4(1.0, 1.0, 1.0)},
    SkinsCase{"LinearAdditiveComposes", OzmSkin::eLinear, OzmCluster::eAdditive, 1.0, false, OzmVector4(1.0, 2.0, 2.0)},
    SkinsCase{"DualQuaternionAdditiveComposes", OzmSkin::eDualQuaternion, OzmCluster::eAdditive, 1.0, false, OzmVector4(1.0, 2.0, 2.0)}),
    [](const ::testing::TestParamInfo<SkinsCase>& param) { return std::string(param.param.name); });
// clang-format on

TEST_F(EvaluatorFixture, BlendSkinningKeepsTheBlendShapesAppliedBefore)
{
    SetPoints({OzmVector4(0.0, 0.0, 0.0, 1.0), OzmVector4(0.0, 1.0, 0.0, 1.0)});
    AddChannel({100.0}, 50.0);
    OzmSkin* skin = AddSkin(OzmSkin::eBlend);
    // These weights belong to the skin, not to a cluster: for each point they mix the two skinning
    // kinds, 1 being fully dual quaternion and 0 fully linear.
    skin->AddControlPointIndex(0, 1.0);
    skin->AddControlPointIndex(1, 0.0);
    AddCluster(skin, AddBone("bone", OzmDouble3(0.0, 2.0, 0.0)), OzmCluster::eNormalize, {{0, 1.0}, {1, 1.0}});
    OzmControlPointEvaluator evaluator;
    ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
    std::vector<OzmVector4> points = Points();
    // At 50 percent both points move to x = 5. Skinning then has to read them from the same
    // vector; had it started from the mesh, x would be back at 0.
    ASSERT_TRUE(evaluator.ApplyBlendShapes(points.data(), kAt));
    ASSERT_TRUE(evaluator.ApplySkin(points.data(), kAt));
    // The dual-quaternion result for point 0, the linear one for point 1;
    // both from the blended points (x = 5).
    ExpectNear(points[0], OzmVector4(5.0, 2.0, 0.0), 1e-5);
    ExpectNear(points[1], OzmVector4(5.0, 3.0, 0.0), 1e-5);
}

// A quarter turn about z carries (1, 0, 0) to (0, 1, 0), which checks the rotation part that the
// translated bones above leave out.
TEST_F(EvaluatorFixture, ARotatedJointTurnsThePointWithBothSkinningKinds)
{
    SetPoints({OzmVector4(1.0, 0.0, 0.0, 1.0)});
    OzmNode* bone = AddNode("bone");
    Put(bone->LclRotation, OzmDouble3(0.0, 0.0, 90.0));
    for (OzmSkin::EType type : {OzmSkin::eLinear, OzmSkin::eDualQuaternion})
    {
        // Removes the skin of the previous pass, so the new one is the sole influence; the bone is
        // kept and linked again.
        mMesh->DisconnectAllSrcObject(OzmCriteria::ObjectType(OzmSkin::ClassId));
        AddCluster(AddSkin(type), bone, OzmCluster::eNormalize, {{0, 1.0}});
        OzmControlPointEvaluator evaluator;
        ASSERT_TRUE(evaluator.Bind(mNode, mMesh));
        std::vector<OzmVector4> points = Points();
        ASSERT_TRUE(evaluator.ApplySkin(points.data(), kAt));
        ExpectNear(points[0], OzmVector4(0.0, 1.0, 0.0), 1e-9);
    }
}
}  // namespace
