/*
 * Converts small scenes from one length unit to another and checks which values change, by what
 * factor, and which stay. The fixture starts in centimetres, so a conversion to metres multiplies
 * lengths by 0.01. In a whole-scene conversion the factor goes into the top-level nodes, whose
 * scaled frames carry their subtrees, while cameras, light properties, clusters, limits and poses
 * have rules of their own. The later tests vary the entry point: conversion options, a named root
 * that takes the factor alone, and the children of one node. Expected transforms are built from
 * the state before the call, so it must be captured before converting.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/matrix.h"
#include "base/system_unit.h"
#include "cpp/animation/conversion_fixture.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "objects/data_type.h"
#include "scenegraph/camera.h"
#include "scenegraph/light.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/pose.h"

namespace {
OzmDouble3 Uniform(double v)
{
    return OzmDouble3(v, v, v);
}

// Puts the scale on the left, so the translation shrinks along with the axes: at 0.01 a
// translation of (100, 200, 300) becomes (1, 2, 3) and each unit axis gets length 0.01. Only the
// diagonal is written, which relies on a new OzmAMatrix being the identity.
OzmAMatrix Scaled(double f, const OzmAMatrix& m)
{
    OzmAMatrix s;
    s[0][0] = s[1][1] = s[2][2] = f;
    return s * m;
}

// Gets the pure scale by running the affine overload on an identity matrix, then multiplies in the
// general matrix type that poses store.
OzmMatrix Scaled(double f, const OzmMatrix& m)
{
    return OzmMatrix(Scaled(f, OzmAMatrix())) * m;
}

struct UnitConversionTest : ConversionFixture
{
    // Pins the source unit, because the factors expected below are the source scale over the
    // target scale: 1 / 100 for centimetres to metres.
    UnitConversionTest() { Settings().SetSystemUnit(OzmSystemUnit::cm); }

    OzmCamera* AddCamera(OzmNode* node, double nearPlane, double farPlane)
    {
        OzmCamera* camera = OzmCamera::Create(mScene, "cam");
        node->SetNodeAttribute(camera);
        Put(camera->NearPlane, nearPlane);
        Put(camera->FarPlane, farPlane);
        return camera;
    }

    // Builds the chain of mesh, skin and cluster that the conversion has to walk from the node.
    // The three bind matrices get the same value so that one expected matrix serves for all of
    // them.
    OzmCluster* AddCluster(OzmNode* node, const OzmAMatrix& bound)
    {
        OzmMesh* mesh = OzmMesh::Create(mScene, "m");
        node->SetNodeAttribute(mesh);
        OzmSkin* skin = OzmSkin::Create(mScene, "skin");
        mesh->AddDeformer(skin);
        OzmCluster* cluster = OzmCluster::Create(mScene, "cluster");
        skin->AddCluster(cluster);
        cluster->SetTransformMatrix(bound);
        cluster->SetTransformLinkMatrix(bound);
        cluster->SetTransformAssociateModelMatrix(bound);
        return cluster;
    }
};

// The top-level node takes the factor twice, in its translation and in its scaling, and its curves
// follow in both keys and slopes. The child keeps its local 10 because the parent's scaling of
// 0.01 already brings it to 0.1 in global space.
TEST_F(UnitConversionTest, CentimetresToMetresScaleTopLevelValuesCurvesAndClipPlanes)
{
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(100, 200, 300));
    Put(top->LclScaling, OzmDouble3(1, 2, 1));
    OzmAnimCurveNode* translation = mLayer->CreateCurveNode(top->LclTranslation);
    // Two keys with a slope of 50: after the conversion the second key is 400 * 0.01 = 4 and the
    // slope 50 * 0.01 = 0.5.
    OzmAnimCurve* tx = Keyed(translation, 0, {100, 400}, 50.0f);
    OzmAnimCurveNode* scaling = mLayer->CreateCurveNode(top->LclScaling);
    OzmAnimCurve* sy = Keyed(scaling, 1, {2, 4}, 1.0f);
    OzmNode* child = AddNode("child", top);
    Put(child->LclTranslation, OzmDouble3(10, 0, 0));
    OzmCamera* camera = AddCamera(child, 10, 1000);

    OzmSystemUnit::m.ConvertScene(mScene);

    ExpectNear(top->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    ExpectNear(top->LclScaling.Get(), OzmDouble3(0.01, 0.02, 0.01));
    EXPECT_EQ(child->LclTranslation.Get(), OzmDouble3(10, 0, 0));
    // The channel values are stored apart from both the property and the keys, so they need a
    // check of their own.
    EXPECT_NEAR(translation->GetChannelValue(0, 0.0), 1.0, 1e-12);
    EXPECT_NEAR(scaling->GetChannelValue(1, 0.0), 0.02, 1e-12);
    EXPECT_FLOAT_EQ(tx->KeyGetValue(1), 4.0f);
    EXPECT_FLOAT_EQ(tx->KeyGetRightDerivative(0), 0.5f);
    EXPECT_FLOAT_EQ(sy->KeyGetValue(1), 0.04f);
    // Clip planes are not part of any transform, so no parent scaling reaches them: they are
    // converted on the camera itself, even though its node is not at the top level.
    EXPECT_NEAR(camera->NearPlane.Get(), 0.1, 1e-12);
    EXPECT_NEAR(camera->FarPlane.Get(), 10.0, 1e-12);
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::m);
    // The unit the scene had before the call is kept as the original one.
    EXPECT_EQ(Settings().GetOriginalSystemUnit(), OzmSystemUnit::cm);
}

// Every node's global transform becomes S(f) * before: the top level keeps
// its frame, scaled, whatever its pivots, offsets, rotation order and pre-
// and post-rotation, and carries its subtree (limits included) along.
TEST_F(UnitConversionTest, GlobalTransformsAreScaledByTheFactor)
{
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(10, -20, 30));
    Put(top->LclRotation, OzmDouble3(10, 20, 30));
    Put(top->LclScaling, OzmDouble3(2, 3, 0.5));
    top->SetRotationActive(true);
    top->SetRotationOrder(OzmNode::eSourcePivot, eEulerZYX);
    top->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(15, -5, 40));
    top->SetPostRotation(OzmNode::eSourcePivot, OzmVector4(-30, 10, 5));
    top->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(5, -1, 2));
    top->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(3, 0.25, -2));
    top->SetScalingPivot(OzmNode::eSourcePivot, OzmVector4(1, 4, 0));
    top->SetScalingOffset(OzmNode::eSourcePivot, OzmVector4(-1, 0, 6));
    OzmNode* child = AddNode("child", top);
    Put(child->LclTranslation, OzmDouble3(4, 5, 6));
    Put(child->LclRotation, OzmDouble3(0, 45, 0));
    // The active Y maximum of 8 lies above the local value of 5. Scaling the limit to 0.08 while
    // the value stays 5 would put the value out of bounds, so a node below the top level has to
    // keep both as they are.
    OzmNode* limited = AddNode("limited", child);
    Put(limited->LclTranslation, OzmDouble3(0, 5, 0));
    limited->GetTranslationLimits().SetMax(OzmDouble3(0, 8, 0));
    limited->GetTranslationLimits().SetMaxActive(false, true, false);
    const bool on = true;
    limited->TranslationActive.Set(&on, eOzmBool);
    OzmNode* plain = AddNode("plain");
    Put(plain->LclTranslation, OzmDouble3(7, 8, 9));

    const double f = 0.01;
    // Taken before the call, as the conversion edits the nodes in place. The list of nodes must
    // have the same order here and in the checking loop, which pairs them by index.
    std::vector<OzmAMatrix> before;
    for (OzmNode* node : {top, child, limited, plain}) before.push_back(Global(node));

    OzmSystemUnit::m.ConvertScene(mScene);

    int i = 0;
    for (OzmNode* node : {top, child, limited, plain})
    {
        SCOPED_TRACE(node->GetName());
        // For the plain node this means a translation of (0.07, 0.08, 0.09) and axes of length
        // 0.01. The tolerance leaves room for the rounding in the long chain of pivots and
        // rotations.
        ExpectNear(Global(node), Scaled(f, before[i++]), 1e-9);
    }
    EXPECT_EQ(limited->GetTranslationLimits().GetMax(), OzmDouble3(0, 8, 0));
}

// Starts from inches as the original unit so that the overwrite with centimetres shows: even a
// conversion with nothing to scale records its source unit. The values are compared exactly, since
// a factor of 1 must leave them untouched.
TEST_F(UnitConversionTest, TheSameUnitChangesNoNodeButRecordsTheUnits)
{
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(1, 2, 3));
    OzmCamera* camera = AddCamera(top, 10, 1000);
    Settings().SetOriginalSystemUnit(OzmSystemUnit::Inch);

    OzmSystemUnit::cm.ConvertScene(mScene);

    EXPECT_EQ(top->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(camera->NearPlane.Get(), 10.0);
    EXPECT_EQ(Settings().GetOriginalSystemUnit(), OzmSystemUnit::cm);
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::cm);
}

TEST_F(UnitConversionTest, NullScenesAndRootsDoNothing)
{
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(1, 2, 3));
    OzmSystemUnit::m.ConvertScene(nullptr);
    OzmSystemUnit::m.ConvertScene(nullptr, top);
    // A null root does not fall back to converting the whole scene: the node and the unit setting
    // both stay as they were.
    OzmSystemUnit::m.ConvertScene(mScene, nullptr);
    OzmSystemUnit::m.ConvertChildren(nullptr, OzmSystemUnit::cm);
    EXPECT_EQ(top->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::cm);
}

// A unit of no length gives no usable factor: the nodes are left as they
// are rather than filled with infinities and NaNs.
TEST_F(UnitConversionTest, AUnitOfNoLengthLeavesTheNodesAlone)
{
    // Carries the name a conversion root needs, so the call below is not turned away for its name
    // before the zero unit matters.
    OzmNode* root = AddNode("Ozm_Root");
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(1, 2, 3));
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(top, global, false);

    // Dividing the centimetre scale by 0 would give an infinite factor, so each of the three entry
    // points is tried with it.
    OzmSystemUnit(0.0).ConvertScene(mScene, root);
    OzmSystemUnit(0.0).ConvertChildren(mScene->GetRootNode(), OzmSystemUnit::cm);
    OzmSystemUnit(0.0).ConvertScene(mScene);

    EXPECT_EQ(top->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(top->LclScaling.Get(), OzmDouble3(1, 1, 1));
    EXPECT_EQ(root->LclScaling.Get(), OzmDouble3(1, 1, 1));
    EXPECT_EQ(pose->GetMatrix(0), global);
}

// The factor is the unit factor raised to the decay power: 10 to the power of 0, 1, 2 and 3 for
// the four decay types.
struct DecayCase
{
    const char* mName;
    OzmLight::EDecayType mDecay;
    double mFactor;  // on the animated intensity, for a unit factor of 10
};

class LightIntensityTest : public UnitConversionTest, public ::testing::WithParamInterface<DecayCase>
{};

// Only the animation of the intensity is converted. With quadratic decay the factor is 100: the
// key goes from 2 to 200, the slope from 0.5 to 50 and the channel value from 50 to 5000.
TEST_P(LightIntensityTest, AnimatedIntensityFollowsTheDecayPower)
{
    OzmNode* node = AddNode("light");
    OzmLight* light = OzmLight::Create(mScene, "l");
    node->SetNodeAttribute(light);
    const OzmEnum decay = GetParam().mDecay;
    light->DecayType.Set(&decay, eOzmEnum);
    Put(light->Intensity, 50.0);
    OzmAnimCurveNode* curveNode = mLayer->CreateCurveNode(light->Intensity);
    curveNode->SetChannelValue(0, 50.0);
    OzmAnimCurve* curve = Keyed(curveNode, 0, {1, 2}, 0.5f);
    // Replaces the fixture's centimetres as the source: one decimetre is ten centimetres, which
    // gives a factor above 1 and tells the decay powers clearly apart.
    Settings().SetSystemUnit(OzmSystemUnit::dm);

    OzmSystemUnit::cm.ConvertScene(mScene);  // a factor of 10

    const double c = GetParam().mFactor;
    EXPECT_FLOAT_EQ(curve->KeyGetValue(1), float(2 * c));
    EXPECT_FLOAT_EQ(curve->KeyGetRightDerivative(0), float(0.5 * c));
    EXPECT_NEAR(curveNode->GetChannelValue(0, 0.0), 50 * c, 1e-9);
    EXPECT_EQ(light->Intensity.Get(), 50.0);  // the static value stays
}

// The generator turns mName into part of the test name, so names must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Decays, LightIntensityTest,
                         ::testing::Values(DecayCase{"None", OzmLight::eNone, 1},
                                           DecayCase{"Linear", OzmLight::eLinear, 10},
                                           DecayCase{"Quadratic", OzmLight::eQuadratic, 100},
                                           DecayCase{"Cubic", OzmLight::eCubic, 1000}),
                         [](const ::testing::TestParamInfo<DecayCase>& p) { return p.param.mName; });

// Each matching property takes the plain length factor of 0.01, whether it holds one number or
// three: 200 becomes 2, 50 becomes 0.5 and the axis (0, 100, 0) becomes (0, 1, 0).
TEST_F(UnitConversionTest, PhotometricLightPropertiesAreRescaledByExactName)
{
    OzmNode* node = AddNode("light");
    OzmLight* light = OzmLight::Create(mScene, "l");
    node->SetNodeAttribute(light);
    OzmProperty illuminance = OzmProperty::Create(light, OzmDoubleDT, "illuminanceAt");
    OzmProperty radius = OzmProperty::Create(light, OzmDoubleDT, "sphere_radius");
    // Differs from the disc_radius used in the options test only by its capital letter, which is
    // enough to keep it from being converted.
    OzmProperty wrongCase = OzmProperty::Create(light, OzmDoubleDT, "Disc_radius");
    OzmProperty axis = OzmProperty::Create(light, OzmDouble3DT, "cylinder_axis");
    Put(illuminance, 200.0);
    Put(radius, 50.0);
    Put(wrongCase, 50.0);
    Put(axis, OzmDouble3(0, 100, 0));

    OzmSystemUnit::m.ConvertScene(mScene);

    EXPECT_NEAR(illuminance.GetDouble(), 2.0, 1e-12);
    EXPECT_NEAR(radius.GetDouble(), 0.5, 1e-12);
    EXPECT_EQ(wrongCase.GetDouble(), 50.0);
    OzmDouble3 v;
    axis.Get(&v, eOzmDouble3);
    ExpectNear(v, OzmDouble3(0, 1, 0));
}

// Cluster matrices are scaled for a skinned node below the top level too, because they hold global
// transforms. In a pose, global entries are scaled at any depth, while local ones are scaled only
// for top-level nodes.
TEST_F(UnitConversionTest, ClustersAndPosesAreScaled)
{
    OzmNode* top = AddNode("top");
    OzmNode* skinned = AddNode("skinned", top);
    const OzmAMatrix bound(OzmVector4(100, 200, 300), OzmVector4(10, 0, 30), OzmVector4(1, 1, 1));
    OzmCluster* cluster = AddCluster(skinned, bound);
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(100, 200, 300), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    const OzmMatrix local(OzmVector4(7, 8, 9), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(skinned, global, false);
    // A local matrix below the top level stays as it is: the scaling of its ancestors already
    // carries the factor, and scaling it again would count it twice.
    pose->Add(AddNode("leaf", skinned), local, true);
    // With no scaled parent above it, a top-level entry must hold the factor itself, although it
    // was added as local.
    pose->Add(top, local, true);

    OzmSystemUnit::m.ConvertScene(mScene);

    OzmAMatrix matrix;
    ExpectNear(cluster->GetTransformMatrix(matrix), Scaled(0.01, bound));
    ExpectNear(cluster->GetTransformLinkMatrix(matrix), Scaled(0.01, bound));
    ExpectNear(cluster->GetTransformAssociateModelMatrix(matrix), Scaled(0.01, bound));
    // Stops the test here if an entry was lost or doubled, as the checks below read by index. The
    // order is not the one of the adds: the untouched leaf comes first, then the converted
    // entries, top before skinned.
    ASSERT_EQ(pose->GetCount(), 3);
    EXPECT_EQ(pose->GetMatrix(0), local);
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->GetNode(1), top);
    ExpectNear(pose->GetMatrix(1), Scaled(0.01, local));
    // The top-level entry also changes kind: it went in as a local matrix and comes out as a
    // global one.
    EXPECT_FALSE(pose->IsLocalMatrix(1));
    EXPECT_EQ(pose->GetNode(2), skinned);
    ExpectNear(pose->GetMatrix(2), Scaled(0.01, global));
}

// A limit is scaled exactly where the value it bounds is scaled. The top node has translation and
// scaling limits converted and its rotation limits, being angles, left alone; an ordinary node
// below it keeps all of its limits.
TEST_F(UnitConversionTest, LimitsFollowTheValuesTheyBound)
{
    OzmNode* top = AddNode("top");
    OzmNodeLimitsEditor editor(top);
    editor.SetMin(OzmNodeLimitsEditor::eTranslation, OzmVector4(-100, 0, 0));
    editor.SetMax(OzmNodeLimitsEditor::eTranslation, OzmVector4(100, 200, 300));
    editor.SetMin(OzmNodeLimitsEditor::eScaling, OzmVector4(1, 1, 1));
    editor.SetMax(OzmNodeLimitsEditor::eScaling, OzmVector4(2, 2, 2));
    editor.SetMax(OzmNodeLimitsEditor::eRotation, OzmVector4(90, 90, 90));
    OzmNode* middle = AddNode("middle", top);
    OzmNode* rrs = AddNode("rrs", middle);
    // A node of this inherit type does not get the factor through its parent's scaling, so its own
    // scaling is converted, and the limit on it must follow: 2 becomes 0.02.
    rrs->SetTransformationInheritType(OzmTransform::eInheritRrs);
    for (OzmNode* node : {middle, rrs})
    {
        OzmNodeLimitsEditor other(node);
        other.SetMax(OzmNodeLimitsEditor::eTranslation, OzmVector4(10, 10, 10));
        other.SetMax(OzmNodeLimitsEditor::eScaling, OzmVector4(2, 2, 2));
    }

    OzmSystemUnit::m.ConvertScene(mScene);

    ExpectNear(editor.GetMin(OzmNodeLimitsEditor::eTranslation), OzmVector4(-1, 0, 0));
    ExpectNear(editor.GetMax(OzmNodeLimitsEditor::eTranslation), OzmVector4(1, 2, 3));
    ExpectNear(editor.GetMin(OzmNodeLimitsEditor::eScaling), OzmVector4(0.01, 0.01, 0.01));
    ExpectNear(editor.GetMax(OzmNodeLimitsEditor::eScaling), OzmVector4(0.02, 0.02, 0.02));
    ExpectNear(editor.GetMax(OzmNodeLimitsEditor::eRotation), OzmVector4(90, 90, 90));
    // New editors on the same nodes read the limits as the conversion left them.
    const OzmNodeLimitsEditor middleLimits(middle), rrsLimits(rrs);
    ExpectNear(middleLimits.GetMax(OzmNodeLimitsEditor::eTranslation), OzmVector4(10, 10, 10));
    ExpectNear(middleLimits.GetMax(OzmNodeLimitsEditor::eScaling), OzmVector4(2, 2, 2));
    // The eInheritRrs node had its scaling converted, not its translation.
    ExpectNear(rrsLimits.GetMax(OzmNodeLimitsEditor::eTranslation), OzmVector4(10, 10, 10));
    ExpectNear(rrsLimits.GetMax(OzmNodeLimitsEditor::eScaling), OzmVector4(0.02, 0.02, 0.02));
}

// Each case pairs the switch for eInheritRrs nodes with a unit multiplier, so that the two effects
// on scaling can be told apart.
struct RrsCase
{
    const char* mName;
    bool mConvertRrsNodes;
    double mMultiplier;
    double mExpectedScaling;  // of the deep eInheritRrs node, from 1, for cm -> this unit
};

class RrsNodeTest : public UnitConversionTest, public ::testing::WithParamInterface<RrsCase>
{};

// The chain alternates inherit types: top and deep are eInheritRrs, middle and plain are not. The
// switch governs only the deep one, while the top node is converted in every case because it is at
// the top level.
TEST_P(RrsNodeTest, DeepRrsNodesScaleOnlyWhenAsked)
{
    OzmNode* top = AddNode("top");
    top->SetTransformationInheritType(OzmTransform::eInheritRrs);
    OzmNode* middle = AddNode("middle", top);
    OzmNode* deep = AddNode("deep", middle);
    deep->SetTransformationInheritType(OzmTransform::eInheritRrs);
    OzmNode* plain = AddNode("plain", deep);
    OzmAnimCurveNode* curveNode = mLayer->CreateCurveNode(deep->LclScaling);
    curveNode->SetChannelValue(0, 1.0);
    OzmAnimCurve* curve = Keyed(curveNode, 0, {1});

    // Starting from the defaults leaves the switch under test as the only difference from an
    // ordinary conversion.
    OzmSystemUnit::ConversionOptions options = OzmSystemUnit::DefaultConversionOptions;
    options.mConvertRrsNodes = GetParam().mConvertRrsNodes;
    OzmSystemUnit(100.0, GetParam().mMultiplier).ConvertScene(mScene, options);

    ExpectNear(deep->LclScaling.Get(), Uniform(GetParam().mExpectedScaling));
    // The multiplier reaches the static scaling but not the animation: with a multiplier of 2 the
    // property becomes 0.02 while the key and the channel value become 0.01.
    const double curveFactor = GetParam().mConvertRrsNodes ? 0.01 : 1.0;
    EXPECT_FLOAT_EQ(curve->KeyGetValue(0), float(curveFactor));
    EXPECT_NEAR(curveNode->GetChannelValue(0, 0.0), curveFactor, 1e-12);
    EXPECT_EQ(middle->LclScaling.Get(), OzmDouble3(1, 1, 1));
    EXPECT_EQ(plain->LclScaling.Get(), OzmDouble3(1, 1, 1));
    ExpectNear(top->LclScaling.Get(), Uniform(0.01 * GetParam().mMultiplier));
}

INSTANTIATE_TEST_SUITE_P(Options, RrsNodeTest,
                         ::testing::Values(RrsCase{"Converted", true, 1.0, 0.01}, RrsCase{"Left", false, 1.0, 1.0},
                                           RrsCase{"WithMultiplier", true, 2.0, 0.02},
                                           RrsCase{"LeftWithMultiplier", false, 2.0, 1.0}),
                         [](const ::testing::TestParamInfo<RrsCase>& p) { return p.param.mName; });

// Limits, clip planes, cluster matrices and light properties each have a switch. The transform of
// the top-level node has none that matters here: its translation still goes from 100 to 1.
TEST_F(UnitConversionTest, OptionsSwitchOffWhatTheyName)
{
    OzmNode* top = AddNode("top");
    Put(top->LclTranslation, OzmDouble3(100, 0, 0));
    top->GetTranslationLimits().SetMax(OzmDouble3(100, 100, 100));
    OzmCamera* camera = AddCamera(AddNode("camera", top), 10, 1000);
    const OzmAMatrix bound(OzmVector4(100, 0, 0), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    OzmCluster* cluster = AddCluster(AddNode("skinned", top), bound);
    OzmLight* light = OzmLight::Create(mScene, "l");
    AddNode("light", top)->SetNodeAttribute(light);
    OzmProperty radius = OzmProperty::Create(light, OzmDoubleDT, "disc_radius");
    Put(radius, 50.0);

    // A default-constructed set of options has these switches off, unlike
    // DefaultConversionOptions, so the two are not interchangeable.
    OzmSystemUnit::m.ConvertScene(mScene, OzmSystemUnit::ConversionOptions());

    ExpectNear(top->LclTranslation.Get(), OzmDouble3(1, 0, 0));
    EXPECT_EQ(top->GetTranslationLimits().GetMax(), OzmDouble3(100, 100, 100));
    EXPECT_EQ(camera->NearPlane.Get(), 10.0);
    OzmAMatrix matrix;
    ExpectNear(cluster->GetTransformMatrix(matrix), bound);
    EXPECT_EQ(radius.GetDouble(), 50.0);
}

// With a root given, the node transforms and limits below it stay untouched and the root's scaling
// alone carries the factor. Clip planes and global pose matrices do not inherit from the root, so
// they are still converted one by one.
TEST_F(UnitConversionTest, AConversionRootTakesTheWholeFactorAsItsScaling)
{
    OzmNode* root = AddNode("Ozm_Root");
    Put(root->LclScaling, OzmDouble3(3, 3, 3));  // replaced, not multiplied
    OzmNode* top = AddNode("top", root);
    Put(top->LclTranslation, OzmDouble3(100, 200, 300));
    top->GetTranslationLimits().SetMax(OzmDouble3(100, 100, 100));
    OzmNode* leaf = AddNode("leaf", top);
    Put(leaf->LclTranslation, OzmDouble3(0, 10, 0));
    OzmCamera* camera = AddCamera(leaf, 10, 1000);
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(100, 200, 300), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(leaf, global, false);
    Settings().SetOriginalSystemUnit(OzmSystemUnit::Inch);
    // The expected global transform must be measured with a root scaling of 1, since the
    // conversion replaces the scaling. The 3 is put back afterwards, so that a conversion which
    // multiplied would give 0.06 and fail.
    Put(root->LclScaling, OzmDouble3(1, 1, 1));
    const OzmAMatrix before = Global(leaf);
    Put(root->LclScaling, OzmDouble3(3, 3, 3));

    // The unit factor of 0.01 times the multiplier of 2 gives the root scaling of 0.02.
    OzmSystemUnit(100.0, 2.0).ConvertScene(mScene, root);

    ExpectNear(root->LclScaling.Get(), OzmDouble3(0.02, 0.02, 0.02));
    EXPECT_EQ(top->LclTranslation.Get(), OzmDouble3(100, 200, 300));
    EXPECT_EQ(top->GetTranslationLimits().GetMax(), OzmDouble3(100, 100, 100));
    // The leaf sat at (100, 210, 300) and ends at (2, 4.2, 6).
    ExpectNear(Global(leaf), Scaled(0.02, before));
    EXPECT_NEAR(camera->NearPlane.Get(), 0.1, 1e-12);
    // The multiplier acts on the root's scaling only: clip planes and poses take the bare 0.01.
    ExpectNear(pose->GetMatrix(0), Scaled(0.01, global));
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::m);
    // Unlike a whole-scene conversion, one through a root leaves the original unit as it was.
    EXPECT_EQ(Settings().GetOriginalSystemUnit(), OzmSystemUnit::Inch);
}

// The name decides whether a node may serve as a conversion root. With any other name the call
// stops before it reaches cameras or settings, and with the right name equal units still leave the
// scaling at 1.
TEST_F(UnitConversionTest, ARootWithoutTheConversionNameOrEqualUnitsDoesNothing)
{
    OzmNode* root = AddNode("Root");
    OzmCamera* camera = AddCamera(AddNode("camera", root), 10, 1000);

    OzmSystemUnit::m.ConvertScene(mScene, root);
    EXPECT_EQ(root->LclScaling.Get(), OzmDouble3(1, 1, 1));
    EXPECT_EQ(camera->NearPlane.Get(), 10.0);
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::cm);

    OzmNode* named = AddNode("Ozm_Root");
    OzmSystemUnit::cm.ConvertScene(mScene, named);
    EXPECT_EQ(named->LclScaling.Get(), OzmDouble3(1, 1, 1));
}

// The children of the given node are treated as the top level: below goes from 100 to 1, while the
// branch itself is not touched. Clip planes deeper down are converted as well.
TEST_F(UnitConversionTest, ConvertChildrenLeavesPosesAndSettingsAlone)
{
    OzmNode* branch = AddNode("branch");
    OzmNode* below = AddNode("below", branch);
    Put(below->LclTranslation, OzmDouble3(100, 0, 0));
    OzmCamera* camera = AddCamera(AddNode("camera", below), 10, 1000);
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(below, global, false);

    // The source unit is passed in because the call works on a node, and the settings are neither
    // the place it records the new unit nor changed by it.
    OzmSystemUnit::m.ConvertChildren(branch, OzmSystemUnit::cm);

    ExpectNear(below->LclTranslation.Get(), OzmDouble3(1, 0, 0));
    EXPECT_EQ(branch->LclTranslation.Get(), OzmDouble3(0, 0, 0));
    EXPECT_NEAR(camera->NearPlane.Get(), 0.1, 1e-12);
    EXPECT_EQ(pose->GetMatrix(0), global);
    EXPECT_EQ(Settings().GetSystemUnit(), OzmSystemUnit::cm);
}
}  // namespace
