/*
 * Checks how a camera manipulator takes charge of a camera. Assigning one remembers its position,
 * rotation and target, then turns its node so that X runs from the interest point to the eye. With
 * Restore set, replacing the camera or destroying the manipulator puts the remembered values back.
 * The tests write properties with Put, assign a camera, and compare the axes of the resulting
 * rotation, read through Frame and Row, with the expected directions.
 */
#include "scenegraph/camera_manipulator.h"

#include <gtest/gtest.h>

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/amatrix.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
// The fourth component is dropped here and left at its default by Read, so ExpectNear compares
// just the first three.
void Put(OzmProperty& property, const OzmVector4& v)
{
    const OzmDouble3 value(v[0], v[1], v[2]);
    property.Set(&value, eOzmDouble3);
}

OzmVector4 Read(const OzmPropertyDouble3& property)
{
    const OzmDouble3 value = property.Get();
    return OzmVector4(value[0], value[1], value[2]);
}

void ExpectNear(const OzmVector4& actual, const OzmVector4& expected, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        // Checked on its own so that a NaN or an infinity, the usual result of normalizing a zero
        // vector, is reported as such.
        EXPECT_TRUE(std::isfinite(actual[i])) << what;
        EXPECT_NEAR(actual[i], expected[i], 1e-9) << what << " component " << i;
    }
}

// The frame a node's rotation stands for, with its post-rotation.
OzmAMatrix Frame(OzmNode* node)
{
    // The product has the post-rotation on the right. To reach a wanted frame F, the manipulator
    // therefore has to write F times the inverse of the post-rotation as the node's rotation.
    OzmAMatrix rotation, post;
    rotation.SetR(Read(node->LclRotation));
    post.SetR(Read(node->PostRotation));
    return rotation * post;
}

// Row 0 is where the rotation takes the X axis, row 1 the Y axis and row 2 the Z axis, which lets
// the tests compare directions instead of angles. Different angles can stand for the same
// rotation.
OzmVector4 Row(const OzmAMatrix& m, int row)
{
    return OzmVector4(m[row][0], m[row][1], m[row][2]);
}

// The rows of a rotation have length 1 and are perpendicular, so the dot product of rows i and j
// is 1 when i equals j and 0 otherwise.
void ExpectRotation(const OzmAMatrix& m)
{
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(Row(m, i).DotProduct(Row(m, j)), i == j ? 1.0 : 0.0, 1e-9) << i << j;
}

// Sets up a scene with an animation stack, a layer for curves and a manipulator that has no camera
// yet; each test adds its own cameras.
struct ManipulatorTest : SceneFixture
{
    ManipulatorTest() : mScene(OzmScene::Create(mManager, "scene"))
    {
        mStack = OzmAnimStack::Create(mScene, "take");
        mLayer = OzmAnimLayer::Create(mScene, "layer");
        mStack->AddMember(mLayer);
        mManipulator = OzmCameraManipulator::Create(mScene, "manipulator");
    }

    // A camera at eye looking at its interest point, below parent (the root
    // when null).
    OzmCamera* AddCamera(const char* name, const OzmVector4& eye, const OzmVector4& interest, OzmNode* parent = nullptr)
    {
        OzmNode* node = OzmNode::Create(mScene, name);
        OzmCamera* camera = OzmCamera::Create(mScene, name);
        node->SetNodeAttribute(camera);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        Put(node->LclTranslation, eye);
        // Deliberately not aimed at the interest point, so that a turned camera can be told from
        // one left alone or put back, which reads (1, 2, 3) again.
        Put(node->LclRotation, OzmVector4(1, 2, 3));
        Put(camera->InterestPosition, interest);
        Put(camera->UpVector, OzmVector4(0, 1, 0));
        return camera;
    }
    // Two keys with different values, 1 at zero and 2 at one second, make the property count as
    // animated. A curve node alone would not do, since one without keys is ignored.
    void Animate(OzmProperty& property)
    {
        OzmAnimCurveNode* node = mLayer->CreateCurveNode(property);
        OzmAnimCurve* curve = node->CreateCurve(node->GetName(), 0);
        curve->KeySetValue(curve->KeyAdd(OzmTime(0)), 1.0f);
        curve->KeySetValue(curve->KeyAdd(OzmTime(OzmTime::kTicksPerSecond)), 2.0f);
    }
    void SetRestore(bool value) { mManipulator->Restore.Set(&value, eOzmBool); }

    OzmScene* mScene;
    OzmAnimStack* mStack;
    OzmAnimLayer* mLayer;
    OzmCameraManipulator* mManipulator;
};

TEST_F(ManipulatorTest, StaticCameraIsRememberedAndTurnedToItsInterest)
{
    EXPECT_FALSE(mManipulator->GetObjectFlags(OzmObject::eSavable));
    OzmCamera* camera = AddCamera("cam", OzmVector4(0, 0, 10), OzmVector4(0, 0, 0));
    OzmNode* node = camera->GetNode();
    // The rotation is remembered before the camera is turned, so (1, 2, 3) is expected below
    // although the node no longer has it.
    ASSERT_TRUE(mManipulator->SetCamera(camera));
    EXPECT_EQ(mManipulator->GetCamera(), camera);
    ExpectNear(mManipulator->GetRememberedPosition(), OzmVector4(0, 0, 10), "position");
    ExpectNear(mManipulator->GetRememberedRotation(), OzmVector4(1, 2, 3), "rotation");
    ExpectNear(mManipulator->GetRememberedTarget(), OzmVector4(0, 0, 0), "target");
    // X runs from the interest to the eye, Y stays up.
    ExpectNear(Row(Frame(node), 0), OzmVector4(0, 0, 1), "x");
    ExpectNear(Row(Frame(node), 1), OzmVector4(0, 1, 0), "y");

    // A target node wins over the interest point; a post-rotation is
    // taken out of the rotation written.
    OzmNode* target = OzmNode::Create(mScene, "target");
    mScene->GetRootNode()->AddChild(target);
    // The eye is at (0, 0, 10), so X from the target to the eye is (-10, 0, 0), or (-1, 0, 0) at
    // unit length. The interest point at the origin would give (0, 0, 1) instead.
    Put(target->LclTranslation, OzmVector4(10, 0, 10));
    node->SetTarget(target);
    Put(node->PostRotation, OzmVector4(0, 90, 0));
    // The target and the post-rotation were set after the camera was assigned, so the aim is asked
    // for again.
    mManipulator->AimAtTarget();
    ExpectNear(Row(Frame(node), 0), OzmVector4(-1, 0, 0), "x towards the target node");
    ExpectNear(Row(Frame(node), 1), OzmVector4(0, 1, 0), "y");
}

TEST_F(ManipulatorTest, CameraConnectedToThePropertyIsTakenInChargeToo)
{
    OzmCamera* camera = AddCamera("cam", OzmVector4(0, 0, -10), OzmVector4(0, 0, 0));
    // Connecting the property goes past SetCamera, so the manipulator has to react to the
    // connection itself and still remember the rotation before it turns the node.
    ASSERT_TRUE(mManipulator->Camera.ConnectSrcObject(camera));
    EXPECT_EQ(mManipulator->GetCamera(), camera);
    ExpectNear(Row(Frame(camera->GetNode()), 0), OzmVector4(0, 0, -1), "x");
    ExpectNear(mManipulator->GetRememberedRotation(), OzmVector4(1, 2, 3), "rotation");
}

TEST_F(ManipulatorTest, CameraWithAnimatedPlacementIsRefused)
{
    OzmNode* rig = OzmNode::Create(mScene, "rig");
    mScene->GetRootNode()->AddChild(rig);
    struct
    {
        const char* mWhat;
        OzmCamera* mCamera;
        OzmProperty mAnimated;
    } cases[] = {
        {"roll", AddCamera("rolling", OzmVector4(0, 0, 5), OzmVector4()), OzmProperty()},
        {"node rotation", AddCamera("turning", OzmVector4(0, 0, 5), OzmVector4()), OzmProperty()},
        {"parent translation", AddCamera("carried", OzmVector4(0, 0, 5), OzmVector4(), rig), OzmProperty()},
    };
    // Filled in afterwards because the properties belong to cameras that the array's own
    // initializer creates.
    cases[0].mAnimated = cases[0].mCamera->Roll;
    cases[1].mAnimated = cases[1].mCamera->GetNode()->LclRotation;
    // Nothing on the camera or its node is animated here. The moving parent alone must lead to the
    // refusal.
    cases[2].mAnimated = rig->LclTranslation;
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        Animate(c.mAnimated);
        EXPECT_FALSE(mManipulator->SetCamera(c.mCamera));
        // Both ways of assigning have to refuse, and neither may leave a camera in charge or turn
        // its node.
        EXPECT_FALSE(mManipulator->Camera.ConnectSrcObject(c.mCamera));
        EXPECT_EQ(mManipulator->GetCamera(), nullptr);
        ExpectNear(Read(c.mCamera->GetNode()->LclRotation), OzmVector4(1, 2, 3), "untouched");
    }
}

// A curve node without keys does not animate: the camera is taken, and the
// curve node follows the rotation written.
TEST_F(ManipulatorTest, CurveNodeOfAStaticCameraFollowsTheWrites)
{
    OzmCamera* camera = AddCamera("cam", OzmVector4(0, 0, 10), OzmVector4());
    OzmNode* node = camera->GetNode();
    OzmAnimCurveNode* curves = mLayer->CreateCurveNode(node->LclRotation);
    ASSERT_NE(curves, nullptr);
    ASSERT_TRUE(mManipulator->SetCamera(camera));
    // Read after the assignment, so this is the rotation the manipulator wrote and not the (1, 2,
    // 3) from before.
    const OzmVector4 rotation = Read(node->LclRotation);
    for (int channel = 0; channel < 3; ++channel)
        EXPECT_DOUBLE_EQ(curves->GetChannelValue(channel, -1.0), rotation[channel]) << channel;
}

TEST_F(ManipulatorTest, RestorePutsTheReplacedCameraBackAsItWasAssigned)
{
    for (bool restore : {true, false})
    {
        SCOPED_TRACE(restore);
        SetRestore(restore);
        OzmCamera* a = AddCamera("a", OzmVector4(0, 0, 10), OzmVector4(0, 0, 0));
        OzmCamera* b = AddCamera("b", OzmVector4(5, 0, 0), OzmVector4(0, 0, 0));
        ASSERT_TRUE(mManipulator->SetCamera(a));
        // Kept because without Restore the replaced camera must stay as the manipulator turned it.
        const OzmVector4 aimed = Read(a->GetNode()->LclRotation);
        // Moved meanwhile: what goes back is what was there when assigned.
        Put(a->GetNode()->LclTranslation, OzmVector4(7, 7, 7));
        Put(a->InterestPosition, OzmVector4(1, 1, 1));
        // Assigning b lets go of a. With Restore, a goes back to (0, 0, 10); without it, a stays
        // at (7, 7, 7).
        ASSERT_TRUE(mManipulator->SetCamera(b));
        if (restore)
        {
            ExpectNear(Read(a->GetNode()->LclTranslation), OzmVector4(0, 0, 10), "position");
            ExpectNear(Read(a->GetNode()->LclRotation), OzmVector4(1, 2, 3), "rotation");
            ExpectNear(Read(a->InterestPosition), OzmVector4(0, 0, 0), "interest");
        }
        else
        {
            ExpectNear(Read(a->GetNode()->LclTranslation), OzmVector4(7, 7, 7), "position");
            ExpectNear(Read(a->GetNode()->LclRotation), aimed, "rotation");
        }
        ExpectNear(Row(Frame(b->GetNode()), 0), OzmVector4(1, 0, 0), "b aimed");
        // Lets go of b, so the next round starts without a camera and its first assignment
        // replaces nothing.
        ASSERT_TRUE(mManipulator->SetCamera(nullptr));
    }
}

TEST_F(ManipulatorTest, TearDownWithRestorePutsTheCameraBack)
{
    SetRestore(true);
    OzmCamera* camera = AddCamera("cam", OzmVector4(0, 0, 10), OzmVector4());
    ASSERT_TRUE(mManipulator->SetCamera(camera));
    // The camera is still assigned at this point, so the teardown itself has to put the rotation
    // back.
    mManipulator->Destroy();
    ExpectNear(Read(camera->GetNode()->LclRotation), OzmVector4(1, 2, 3), "rotation");
}

// Degenerate views still give a rotation: an up vector along the view, none
// at all, and an interest point on the eye.
TEST_F(ManipulatorTest, DegenerateViewsStillGiveARotation)
{
    struct
    {
        const char* mWhat;
        // mX is the expected X axis, the eye minus the interest point at unit length: (0, 4, 0)
        // gives (0, 1, 0). In the last row that difference is zero, and X falls back to (1, 0, 0).
        OzmVector4 mEye, mInterest, mUp, mX;
    } cases[] = {
        {"up along the view", OzmVector4(0, 0, 10), OzmVector4(), OzmVector4(0, 0, 1), OzmVector4(0, 0, 1)},
        {"up against the view", OzmVector4(0, 4, 0), OzmVector4(), OzmVector4(0, -2, 0), OzmVector4(0, 1, 0)},
        {"no up", OzmVector4(3, 0, 0), OzmVector4(), OzmVector4(0, 0, 0), OzmVector4(1, 0, 0)},
        {"eye on the interest", OzmVector4(1, 2, 3), OzmVector4(1, 2, 3), OzmVector4(0, 1, 0), OzmVector4(1, 0, 0)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mWhat);
        OzmCamera* camera = AddCamera(c.mWhat, c.mEye, c.mInterest);
        Put(camera->UpVector, c.mUp);
        ASSERT_TRUE(mManipulator->SetCamera(camera));
        const OzmAMatrix frame = Frame(camera->GetNode());
        ExpectNear(Row(frame, 0), c.mX, "x");
        // The view fixes X alone. Without a usable up vector Y and Z may turn freely about it, so
        // they are only required to complete a proper set of axes.
        ExpectRotation(frame);
    }
}
}  // namespace
