/*
 * Converts small Y-up scenes to a Z-up system and compares the result with a conversion matrix M
 * computed separately. Top-level nodes take the change in their local values and their subtrees
 * follow by inheritance, while cameras, clusters and global pose matrices hold values of their own
 * and need M wherever they hang. The change can also go into the rotation of a specially named
 * root, which then leaves the nodes below it as they were. The scene's axis setting names the
 * system the data starts in, so the fixture sets it before anything is converted. Other tests hold
 * down the calls that must change nothing.
 */
#include <gtest/gtest.h>

#include "animation/anim_eval_classic.h"
#include "base/axis_system.h"
#include "base/matrix.h"
#include "cpp/animation/conversion_fixture.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "scenegraph/camera.h"
#include "scenegraph/node_limits_editor.h"
#include "scenegraph/pose.h"

namespace {
// VaskoYUp (Y up, front +Z) to Dexmo (Z up, front -Y): (x, y, z) -> (x, -z, y).
OzmAMatrix YUpToDexmo()
{
    OzmAMatrix m;
    // Called on the target system with the source as argument. The result sends (1, 2, 3) to (1,
    // -3, 2), the numbers that recur in the tests below.
    OzmAxisSystem::Dexmo.ComputeConversionMatrix(OzmAxisSystem::VaskoYUp, m);
    return m;
}

struct AxisConversionTest : ConversionFixture
{
    // Scene conversion reads its starting system from this setting, so without it the expected
    // values would not hold.
    AxisConversionTest() { Settings().SetAxisSystem(OzmAxisSystem::VaskoYUp); }

    OzmAnimCurveNode* AnimateTranslation(OzmNode* node, OzmAnimLayer* layer = nullptr)
    {
        return (layer ? layer : mLayer)->CreateCurveNode(node->LclTranslation);
    }
};

TEST_F(AxisConversionTest, TopLevelTranslationAndItsCurvesAreRemappedAxisByAxis)
{
    OzmNode* node = AddNode("top");
    Put(node->LclTranslation, OzmDouble3(1, 2, 3));
    OzmAnimCurveNode* curveNode = AnimateTranslation(node);
    OzmAnimCurve* x = Keyed(curveNode, 0, {1, 4});
    // Y and Z get different slopes, so the checks can tell whose tangents were negated and whose
    // were only moved.
    OzmAnimCurve* y = Keyed(curveNode, 1, {2, 5}, 0.25f);
    OzmAnimCurve* z = Keyed(curveNode, 2, {3, 6}, 0.75f);

    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    // New X is the old 1, new Y is minus the old Z, -3, and new Z is the old Y, 2. The curve
    // node's channel values must follow in the same way, or property and animation would disagree.
    EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, -3, 2));
    EXPECT_EQ(curveNode->GetChannelValue(0, 0.0), 1.0);
    EXPECT_EQ(curveNode->GetChannelValue(1, 0.0), -3.0);
    EXPECT_EQ(curveNode->GetChannelValue(2, 0.0), 2.0);
    // The curve objects themselves change channel, so pointers held elsewhere stay valid. A count
    // of 1 on both swapped channels shows that the old connections were removed.
    EXPECT_EQ(curveNode->GetCurve(0), x);
    EXPECT_EQ(curveNode->GetCurve(1), z);
    EXPECT_EQ(curveNode->GetCurve(2), y);
    EXPECT_EQ(curveNode->GetCurveCount(1), 1);
    EXPECT_EQ(curveNode->GetCurveCount(2), 1);
    // The old Z curve now on Y is negated, keys and tangents; the old Y
    // curve keeps its sign.
    EXPECT_FLOAT_EQ(z->KeyGetValue(0), -3.0f);
    EXPECT_FLOAT_EQ(z->KeyGetValue(1), -6.0f);
    EXPECT_FLOAT_EQ(z->KeyGetRightDerivative(0), -0.75f);
    EXPECT_FLOAT_EQ(y->KeyGetValue(1), 5.0f);
    EXPECT_FLOAT_EQ(y->KeyGetRightDerivative(0), 0.25f);
    EXPECT_FLOAT_EQ(x->KeyGetValue(1), 4.0f);
    EXPECT_EQ(Settings().GetAxisSystem(), OzmAxisSystem::Dexmo);
}

TEST_F(AxisConversionTest, TranslationLimitsFollowTheirAxesWithNegatedAxesSwappingBounds)
{
    OzmNode* node = AddNode("top");
    OzmLimits& limits = node->GetTranslationLimits();
    limits.SetMin(OzmDouble3(-1, 0, 5));
    limits.SetMax(OzmDouble3(1, 10, 6));
    limits.SetMinActive(true, false, true);
    limits.SetMaxActive(false, true, false);
    OzmNode* child = AddNode("child", node);
    child->GetTranslationLimits().SetMin(OzmDouble3(-1, 0, 5));

    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    const OzmNodeLimitsEditor editor(node);
    // New Y is minus old Z, so the range 5 to 6 becomes -6 to -5: the old maximum supplies the new
    // minimum. New Z takes the old Y range of 0 to 10 unchanged.
    ExpectNear(editor.GetMin(OzmNodeLimitsEditor::eTranslation), OzmVector4(-1, -6, 0));
    ExpectNear(editor.GetMax(OzmNodeLimitsEditor::eTranslation), OzmVector4(1, -5, 10));
    bool x, y, z;
    node->GetTranslationLimits().GetMinActive(x, y, z);
    // The active flags travel with their axis but stay on their own side: the Y minimum is active
    // because the old Z minimum was, even though its value comes from the old maximum.
    EXPECT_EQ((std::vector<bool>{x, y, z}), (std::vector<bool>{true, true, false}));
    node->GetTranslationLimits().GetMaxActive(x, y, z);
    EXPECT_EQ((std::vector<bool>{x, y, z}), (std::vector<bool>{false, false, true}));
    // Only the top-level nodes take the change.
    EXPECT_EQ(child->GetTranslationLimits().GetMin(), OzmDouble3(-1, 0, 5));
}

// Every node's global transform becomes M * before: the top level takes the
// rotation in its pre-rotation and rotation offset, and carries its subtree.
TEST_F(AxisConversionTest, GlobalTransformsBecomeTheConversionMatrixTimesBefore)
{
    OzmNode* pivoted = AddNode("pivoted");
    Put(pivoted->LclTranslation, OzmDouble3(1, 2, 3));
    Put(pivoted->LclRotation, OzmDouble3(10, 20, 30));
    // Makes the pre-rotation part of the node's transform, so the conversion has to be combined
    // with the (15, -5, 40) already there.
    pivoted->SetRotationActive(true);
    pivoted->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(15, -5, 40));
    pivoted->SetRotationPivot(OzmNode::eSourcePivot, OzmVector4(0.5, -1, 2));
    pivoted->SetRotationOffset(OzmNode::eSourcePivot, OzmVector4(3, 0.25, -2));
    pivoted->SetScalingPivot(OzmNode::eSourcePivot, OzmVector4(1, 1, 0));
    Put(pivoted->LclScaling, OzmDouble3(2, 2, 2));
    OzmNode* child = AddNode("child", pivoted);
    Put(child->LclTranslation, OzmDouble3(4, 5, 6));
    Put(child->LclRotation, OzmDouble3(0, 45, 0));
    // Rotation not active: its pre-rotation does not take part, and the
    // conversion starts it from zero.
    OzmNode* inactive = AddNode("inactive");
    Put(inactive->LclTranslation, OzmDouble3(-1, 0, 7));
    inactive->SetPreRotation(OzmNode::eSourcePivot, OzmVector4(90, 0, 0));
    inactive->SetRotationOrder(OzmNode::eSourcePivot, eEulerZYX);
    ASSERT_FALSE(inactive->GetRotationActive());

    const OzmAMatrix m = YUpToDexmo();
    std::vector<OzmAMatrix> before;
    // Taken for all nodes before converting, and in the same order as the comparing loop, which
    // pairs them by index.
    for (OzmNode* node : {pivoted, child, inactive}) before.push_back(Global(node));

    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    int i = 0;
    for (OzmNode* node : {pivoted, child, inactive})
    {
        SCOPED_TRACE(node->GetName());
        ExpectNear(Global(node), m * before[i++]);
    }
    EXPECT_TRUE(inactive->GetRotationActive());
    EXPECT_EQ(inactive->GetRotationOrder(OzmNode::eSourcePivot), eEulerXYZ);
    // M is a quarter turn about X. Had the unused pre-rotation of 90 been combined with it, the
    // result would be 180.
    ExpectNear(inactive->GetPreRotation(OzmNode::eSourcePivot), OzmVector4(90, 0, 0));
    // The child keeps its local values; it reaches M times its old global transform through the
    // parent alone, and converting it too would apply M twice.
    EXPECT_EQ(child->LclTranslation.Get(), OzmDouble3(4, 5, 6));
    // The pivot keeps its coordinates although M would send it to (0.5, -2, -1). The rotation
    // offset has to make up that difference.
    ExpectNear(pivoted->GetRotationPivot(OzmNode::eSourcePivot), OzmVector4(0.5, -1, 2));
}

TEST_F(AxisConversionTest, CamerasClustersAndPosesOfTheWholeSubtreeAreTransformed)
{
    OzmNode* top = AddNode("top");
    // The camera and mesh hang below the top level on purpose: their nodes keep their local
    // transforms, yet the data attached to them must still change.
    OzmNode* cameraNode = AddNode("camera", top);
    OzmCamera* camera = OzmCamera::Create(mScene, "cam");
    cameraNode->SetNodeAttribute(camera);
    Put(camera->Position, OzmDouble3(1, 2, 3));
    Put(camera->UpVector, OzmDouble3(0, 1, 0));
    Put(camera->InterestPosition, OzmDouble3(4, 5, 6));

    OzmNode* meshNode = AddNode("mesh", top);
    OzmMesh* mesh = OzmMesh::Create(mScene, "m");
    meshNode->SetNodeAttribute(mesh);
    OzmSkin* skin = OzmSkin::Create(mScene, "skin");
    // A negative index would mean that the skin was not attached, and the clusters could then not
    // be reached through the mesh.
    ASSERT_GE(mesh->AddDeformer(skin), 0);
    OzmCluster* cluster = OzmCluster::Create(mScene, "cluster");
    skin->AddCluster(cluster);
    const OzmAMatrix bound(OzmVector4(1, 2, 3), OzmVector4(10, 0, 30), OzmVector4(1, 1, 1));
    cluster->SetTransformMatrix(bound);
    cluster->SetTransformLinkMatrix(bound);
    cluster->SetTransformAssociateModelMatrix(bound);

    OzmPose* pose = OzmPose::Create(mScene, "bind");
    pose->SetIsBindPose(true);
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    const OzmMatrix local(OzmVector4(7, 8, 9), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(meshNode, global, false);
    pose->Add(cameraNode, local, true);  // below a top-level node: stays
    pose->Add(top, local, true);         // top level: local and global agree

    const OzmAMatrix m = YUpToDexmo();
    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    EXPECT_EQ(camera->Position.Get(), OzmDouble3(1, -3, 2));
    // The up vector is a direction and gets the same axis change: (0, 1, 0) becomes (0, 0, 1).
    EXPECT_EQ(camera->UpVector.Get(), OzmDouble3(0, 0, 1));
    EXPECT_EQ(camera->InterestPosition.Get(), OzmDouble3(4, -6, 5));
    OzmAMatrix matrix;
    ExpectNear(cluster->GetTransformMatrix(matrix), m * bound);
    ExpectNear(cluster->GetTransformLinkMatrix(matrix), m * bound);
    ExpectNear(cluster->GetTransformAssociateModelMatrix(matrix), m * bound);

    // Converted entries are stored again at the end, the last one first.
    ASSERT_EQ(pose->GetCount(), 3);
    // The entries start as mesh, camera, top. Working from the back, top is taken out and
    // appended, the camera stays, then the mesh is appended, which gives camera, top, mesh. Code
    // that remembers pose indices across a conversion would find other nodes there.
    EXPECT_EQ(pose->GetNode(0), cameraNode);
    EXPECT_EQ(pose->GetMatrix(0), local);
    EXPECT_TRUE(pose->IsLocalMatrix(0));
    EXPECT_EQ(pose->GetNode(1), top);
    ExpectNear(pose->GetMatrix(1), OzmMatrix(m) * local);
    // The entry for the top node went in as local and comes back marked global.
    EXPECT_FALSE(pose->IsLocalMatrix(1));
    EXPECT_EQ(pose->GetNode(2), meshNode);
    ExpectNear(pose->GetMatrix(2), OzmMatrix(m) * global);
    EXPECT_FALSE(pose->IsLocalMatrix(2));
}

TEST_F(AxisConversionTest, TheSameSystemChangesAndWritesNothing)
{
    OzmNode* node = AddNode("top");
    Put(node->LclTranslation, OzmDouble3(1, 2, 3));
    OzmCamera* camera = OzmCamera::Create(mScene, "cam");
    node->SetNodeAttribute(camera);
    Put(camera->Position, OzmDouble3(1, 2, 3));
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(node, global, false);
    // Not read back by GetAxisSystem: a write of the system would mend it.
    const int strayCoordAxis = 2;
    Settings().CoordAxis.Set(&strayCoordAxis, eOzmInt);

    // OpenGL and VaskoYUp describe the same axes, so all three entry points must stop early. The
    // second call passes a root with an accepted name, so it is the equal systems and not the name
    // that hold it back.
    OzmAxisSystem::OpenGL.ConvertScene(mScene);
    OzmAxisSystem::OpenGL.ConvertScene(mScene, AddNode("Ozm_Root"));
    OzmAxisSystem::VaskoYUp.ConvertChildren(mScene->GetRootNode(), OzmAxisSystem::OpenGL);

    EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(camera->Position.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(pose->GetMatrix(0), global);
    EXPECT_EQ(Settings().CoordAxis.Get(), strayCoordAxis);
}

TEST_F(AxisConversionTest, NullScenesAndRootsDoNothing)
{
    OzmNode* node = AddNode("top");
    Put(node->LclTranslation, OzmDouble3(1, 2, 3));
    OzmAxisSystem::Dexmo.ConvertScene(nullptr);
    OzmAxisSystem::Dexmo.ConvertScene(nullptr, node);
    OzmAxisSystem::Dexmo.ConvertScene(mScene, nullptr);
    OzmAxisSystem::Dexmo.ConvertChildren(nullptr, OzmAxisSystem::VaskoYUp);
    EXPECT_EQ(node->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    // The setting must stay as well: recording a new system without converting the data would make
    // the next conversion start from the wrong one.
    EXPECT_EQ(Settings().GetAxisSystem(), OzmAxisSystem::VaskoYUp);
}

TEST_F(AxisConversionTest, ARootWithoutTheConversionNameDoesNothing)
{
    // This name lacks the "Ozm_Root" that the accepted roots carry. The refusal is complete:
    // neither the root's rotation, the camera below it nor the axis setting changes.
    OzmNode* root = AddNode("SceneRoot");
    OzmCamera* camera = OzmCamera::Create(mScene, "cam");
    AddNode("camera", root)->SetNodeAttribute(camera);
    Put(camera->Position, OzmDouble3(1, 2, 3));

    OzmAxisSystem::Dexmo.ConvertScene(mScene, root);

    EXPECT_EQ(root->LclRotation.Get(), OzmDouble3(0, 0, 0));
    EXPECT_EQ(camera->Position.Get(), OzmDouble3(1, 2, 3));
    EXPECT_EQ(Settings().GetAxisSystem(), OzmAxisSystem::VaskoYUp);
}

TEST_F(AxisConversionTest, AConversionRootTakesTheWholeChangeAsItsRotation)
{
    OzmNode* root = AddNode("Scene_Ozm_Root");
    OzmNode* top = AddNode("top", root);
    Put(top->LclTranslation, OzmDouble3(1, 2, 3));
    Put(top->LclRotation, OzmDouble3(0, 30, 0));
    OzmNode* leaf = AddNode("leaf", top);
    Put(leaf->LclTranslation, OzmDouble3(0, 1, 0));
    OzmCamera* camera = OzmCamera::Create(mScene, "cam");
    leaf->SetNodeAttribute(camera);
    Put(camera->Position, OzmDouble3(1, 2, 3));
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(leaf, global, false);
    Put(root->LclRotation, OzmDouble3(5, 5, 5));  // replaced, not composed

    const OzmAMatrix m = YUpToDexmo();
    // The reference is measured with the root unrotated, and (5, 5, 5) is then put back. As the
    // conversion overwrites that rotation, the leaf must land on M times this reference, with no
    // trace of the 5s.
    Put(root->LclRotation, OzmDouble3(0, 0, 0));
    const OzmAMatrix before = Global(leaf);
    Put(root->LclRotation, OzmDouble3(5, 5, 5));

    OzmAxisSystem::Dexmo.ConvertScene(mScene, root);

    ExpectNear(root->LclRotation.Get(), OzmDouble3(m.GetR()[0], m.GetR()[1], m.GetR()[2]));
    // The nodes under the root keep their local values, since the root's rotation already carries
    // them all.
    EXPECT_EQ(top->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    ExpectNear(Global(leaf), m * before);
    // Camera and pose data do not inherit the root's rotation, so M is applied to them directly
    // here too.
    EXPECT_EQ(camera->Position.Get(), OzmDouble3(1, -3, 2));
    ExpectNear(pose->GetMatrix(0), OzmMatrix(m) * global);
    EXPECT_EQ(Settings().GetAxisSystem(), OzmAxisSystem::Dexmo);
}

TEST_F(AxisConversionTest, ConvertChildrenLeavesPosesAndSettingsAlone)
{
    OzmNode* branch = AddNode("branch");
    OzmNode* below = AddNode("below", branch);
    Put(below->LclTranslation, OzmDouble3(1, 2, 3));
    OzmPose* pose = OzmPose::Create(mScene, "bind");
    const OzmMatrix global(OzmVector4(1, 2, 3), OzmVector4(0, 0, 0), OzmVector4(1, 1, 1));
    pose->Add(below, global, false);

    // The source system is passed in by the caller instead of being read from the scene.
    OzmAxisSystem::Dexmo.ConvertChildren(branch, OzmAxisSystem::VaskoYUp);

    EXPECT_EQ(below->LclTranslation.Get(), OzmDouble3(1, -3, 2));
    // The given node only marks where to begin: its children are converted and it stays as it was.
    EXPECT_EQ(branch->LclTranslation.Get(), OzmDouble3(0, 0, 0));
    EXPECT_EQ(pose->GetMatrix(0), global);
    EXPECT_EQ(Settings().GetAxisSystem(), OzmAxisSystem::VaskoYUp);
}

// Every stack's curve node is converted, each once: also when two stacks
// share a name, and when two nodes share one curve node.
TEST_F(AxisConversionTest, EachCurveNodeIsConvertedOnce)
{
    OzmNode* a = AddNode("a");
    OzmNode* b = AddNode("b");
    OzmAnimCurveNode* shared = AnimateTranslation(a);
    // Both translation properties now lead to one curve node, so a walk over the nodes meets it
    // twice.
    b->LclTranslation.ConnectSrcObject(shared);
    OzmAnimCurve* sharedY = Keyed(shared, 1, {2});
    OzmAnimStack* twin = AddStack("take");
    OzmAnimCurveNode* second = AnimateTranslation(a, twin->GetLayer(0));
    OzmAnimCurve* secondY = Keyed(second, 1, {2});

    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    // One pass moves the Y curve to Z with its value 2. A second would bring it back to Y as -2,
    // so channel and sign together show that it was converted once.
    EXPECT_EQ(shared->GetCurve(2), sharedY);
    EXPECT_EQ(shared->GetCurve(1), nullptr);
    EXPECT_EQ(second->GetCurve(2), secondY);
    EXPECT_FLOAT_EQ(sharedY->KeyGetValue(0), 2.0f);
}

// A channel that holds further curves keeps the moved curve as the one that
// drives it.
TEST_F(AxisConversionTest, AMovedCurveDrivesAChannelThatHoldsOtherCurves)
{
    OzmNode* node = AddNode("top");
    OzmAnimCurveNode* curveNode = AnimateTranslation(node);
    Keyed(curveNode, 1, {1});
    // Connected after the first curve, so it sits at index 1 on Y and does not drive the channel.
    OzmAnimCurve* spare = Keyed(curveNode, 1, {100});
    OzmAnimCurve* z = Keyed(curveNode, 2, {3});

    OzmAxisSystem::Dexmo.ConvertScene(mScene);

    // The former Y driver has left for channel 2. The old Z curve must take index 0 ahead of the
    // spare; if it were appended, the spare's 100 would start driving Y.
    EXPECT_EQ(curveNode->GetCurve(1, 0), z);
    EXPECT_EQ(curveNode->GetCurve(1, 1), spare);
}
}  // namespace
