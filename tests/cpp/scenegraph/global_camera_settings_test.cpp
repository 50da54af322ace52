/*
 * Checks how camera settings create, reset, copy, replace and destroy the seven producer cameras,
 * and how a scene carries its own settings along. Most cases run on a fixture holding a scene and
 * a separate settings object for it; a table of expected views drives one shared check, called
 * after creation, after a reset and after a rebuild. Ownership is tested through live-instance
 * counts per class, so a camera, node or switcher that is leaked or made twice shows up as a wrong
 * number. The last case does without the fixture's settings and works on those that scenes make
 * themselves.
 */
#include <gtest/gtest.h>

#include <string>

#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_light_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scene_fixture.h"

namespace {
// The member order matters: members are initialised in declaration order, so the scene is made
// first, then the baseline is read, then the settings add their cameras. A scene makes seven
// cameras of its own, so the baseline already includes them and Cameras() gives 7, not 14, for a
// fresh fixture.
class GlobalCameraSettingsTest : public SceneFixture
{
protected:
    GlobalCameraSettingsTest()
        : mScene(OzmScene::Create(mManager, "scene")),
          mCamerasBefore(OzmCamera::ClassId.GetInstanceRef()),
          mSettings(mScene)
    {
    }

    // Live cameras (exactly of that class) beyond those there were before
    // the settings were made.
    int Cameras() const { return OzmCamera::ClassId.GetInstanceRef() - mCamerasBefore; }
    // Absolute count with no baseline taken off, so callers compare it with a value read earlier
    // or use it for a class with no other live instances.
    static int CountOf(const OzmClassId& classId) { return classId.GetInstanceRef(); }

    OzmScene* mScene;
    int mCamerasBefore;
    OzmGlobalCameraSettings mSettings;
};

// One row per view. The pointer to member lets a loop call a different getter for each row.
struct View
{
    OzmCamera* (OzmGlobalCameraSettings::*mGet)() const;
    // Serves as the expected node name and as the label in failure messages.
    const char* mName;
    OzmCamera::EProjectionType mProjection;
    // Expected on the camera's Position and also on its node's LclTranslation; the two must agree.
    OzmDouble3 mPosition;
    // +Y except for top and bottom. Those sit on the Y axis, where +Y would run parallel to a line
    // of sight through the origin and give no usable up direction, so they expect -Z.
    OzmDouble3 mUp;
};

const View kViews[] = {
    {&OzmGlobalCameraSettings::GetCameraProducerPerspective, OZMSDK_CAMERA_PERSPECTIVE, OzmCamera::ePerspective,
     OzmDouble3(0.0, 75.0, 300.0), OzmDouble3(0.0, 1.0, 0.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerFront, OZMSDK_CAMERA_FRONT, OzmCamera::eOrthogonal,
     OzmDouble3(0.0, 0.0, 10000.0), OzmDouble3(0.0, 1.0, 0.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerBack, OZMSDK_CAMERA_BACK, OzmCamera::eOrthogonal,
     OzmDouble3(0.0, 0.0, -10000.0), OzmDouble3(0.0, 1.0, 0.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerLeft, OZMSDK_CAMERA_LEFT, OzmCamera::eOrthogonal,
     OzmDouble3(-10000.0, 0.0, 0.0), OzmDouble3(0.0, 1.0, 0.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerRight, OZMSDK_CAMERA_RIGHT, OzmCamera::eOrthogonal,
     OzmDouble3(10000.0, 0.0, 0.0), OzmDouble3(0.0, 1.0, 0.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerTop, OZMSDK_CAMERA_TOP, OzmCamera::eOrthogonal,
     OzmDouble3(0.0, 10000.0, 0.0), OzmDouble3(0.0, 0.0, -1.0)},
    {&OzmGlobalCameraSettings::GetCameraProducerBottom, OZMSDK_CAMERA_BOTTOM, OzmCamera::eOrthogonal,
     OzmDouble3(0.0, -10000.0, 0.0), OzmDouble3(0.0, 0.0, -1.0)},
};

// ASSERT_NE returns from this function only, so a missing camera or node skips the rest of the
// table while the calling test goes on.
void ExpectProducerSettings(const OzmGlobalCameraSettings& settings)
{
    for (const View& view : kViews)
    {
        SCOPED_TRACE(view.mName);
        OzmCamera* camera = (settings.*view.mGet)();
        ASSERT_NE(camera, nullptr);
        EXPECT_TRUE(settings.IsProducerCamera(camera));
        // The view's name is held by the node; the camera attribute itself stays unnamed.
        EXPECT_STREQ(camera->GetName(), "");
        EXPECT_EQ(camera->ProjectionType.Get(), view.mProjection);
        EXPECT_EQ(camera->Position.Get(), view.mPosition);
        EXPECT_EQ(camera->UpVector.Get(), view.mUp);
        EXPECT_EQ(camera->FieldOfView.Get(), 40.0);
        // EXPECT_DOUBLE_EQ accepts a difference of up to 4 units in the last place, while the
        // values around it must match exactly.
        EXPECT_DOUBLE_EQ(camera->FocalLength.Get(), 21.354493494969105);
        EXPECT_EQ(camera->NearPlane.Get(), 0.1);
        EXPECT_EQ(camera->FarPlane.Get(), 10000.0);
        OzmNode* node = camera->GetNode(0);
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->GetName(), view.mName);
        EXPECT_EQ(node->GetNodeAttribute(), camera);
        EXPECT_FALSE(node->GetVisibility());
        EXPECT_FALSE(node->Show.Get());
        EXPECT_EQ(node->LclTranslation.Get(), view.mPosition);
    }
}
}  // namespace

TEST_F(GlobalCameraSettingsTest, NewSettingsMakeTheSevenProducerCameras)
{
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_EQ(mSettings.GetDefaultViewingMode(), OzmGlobalCameraSettings::eStandard);
    EXPECT_EQ(mSettings.GetCameraSwitcher(), nullptr);
    ExpectProducerSettings(mSettings);

    // Seven distinct cameras, none of them in the scene's node tree.
    EXPECT_EQ(Cameras(), 7);
    // The producer nodes exist, as the check above reached them through their cameras, yet a
    // search of the scene by name must not find them.
    EXPECT_EQ(mScene->FindNodeByName(OZMSDK_CAMERA_PERSPECTIVE), nullptr);
    EXPECT_EQ(mScene->GetRootNode()->GetChildCount(), 0);
}

TEST_F(GlobalCameraSettingsTest, RestoreDefaultsResetsTheExistingCameras)
{
    // Kept to show that the reset works on the existing camera, so that pointers held by callers
    // stay current across RestoreDefaultSettings.
    OzmCamera* top = mSettings.GetCameraProducerTop();
    const double fieldOfView = 90.0;
    const OzmDouble3 elsewhere(1.0, 2.0, 3.0);
    top->FieldOfView.Set(&fieldOfView, eOzmDouble);
    top->Position.Set(&elsewhere, eOzmDouble3);
    // Visibility belongs to the node, so the reset has to cover node state as well as camera
    // properties.
    top->GetNode(0)->SetVisibility(true);
    mSettings.SetDefaultViewingMode(OzmGlobalCameraSettings::eXRay);
    ASSERT_TRUE(mSettings.SetDefaultCamera(OZMSDK_CAMERA_TOP));

    mSettings.RestoreDefaultSettings();
    EXPECT_EQ(mSettings.GetCameraProducerTop(), top);
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "Producer Perspective");
    EXPECT_EQ(mSettings.GetDefaultViewingMode(), OzmGlobalCameraSettings::eStandard);
    ExpectProducerSettings(mSettings);
    EXPECT_EQ(Cameras(), 7);
}

TEST_F(GlobalCameraSettingsTest, CreatingTheCamerasAgainReplacesTheFormerOnes)
{
    // Read while the seven producer nodes already exist, so each rebuild has to destroy as many
    // nodes as it makes. Two rebuilds that left the old ones behind would give nodes + 14.
    const int nodes = CountOf(OzmNode::ClassId);
    mSettings.CreateProducerCameras();
    mSettings.CreateProducerCameras();
    // The first sets of cameras and nodes are gone, not left to the manager.
    EXPECT_EQ(CountOf(OzmNode::ClassId), nodes);
    EXPECT_EQ(Cameras(), 7);
    ExpectProducerSettings(mSettings);
}

TEST_F(GlobalCameraSettingsTest, DestroyingTheCamerasDestroysTheirNodesAndTheSwitcher)
{
    // Read before the switcher's node is made. With N nodes here there are N + 1 after the next
    // line, so the expected N - 7 means that eight are destroyed: seven camera nodes and the
    // switcher's.
    const int before = CountOf(OzmNode::ClassId);
    OzmNode* switcherNode = OzmNode::Create(mManager, "switcher");
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(mManager, "");
    switcherNode->SetNodeAttribute(switcher);
    mSettings.SetCameraSwitcher(switcher);

    mSettings.DestroyProducerCameras();
    for (const View& view : kViews) EXPECT_EQ((mSettings.*view.mGet)(), nullptr) << view.mName;
    EXPECT_EQ(mSettings.GetCameraSwitcher(), nullptr);
    EXPECT_EQ(Cameras(), 0);
    EXPECT_EQ(CountOf(OzmCameraSwitcher::ClassId), 0);
    EXPECT_EQ(CountOf(OzmNode::ClassId), before - 7);

    // The settings can be used again after the cameras are destroyed: the getters give null until
    // this call fills them.
    mSettings.CreateProducerCameras();
    ExpectProducerSettings(mSettings);
}

TEST_F(GlobalCameraSettingsTest, DefaultCameraTakesKnownNamesOnly)
{
    OzmStatus status;
    EXPECT_TRUE(mSettings.SetDefaultCamera(OZMSDK_CAMERA_SWITCHER, &status));
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "Camera Switcher");
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);

    // Matching is case-sensitive, so this is not taken for "Producer Top", and no scene node has
    // the name yet. The failed call leaves the former default in place.
    EXPECT_FALSE(mSettings.SetDefaultCamera("producer top", &status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "Unable to find specified camera");
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "Camera Switcher");

    // Null and empty names are reported as eInvalidParameter, apart from the eFailure of an
    // unknown name. The cast gives both list elements the type const char*; with a bare nullptr
    // the list's type could not be deduced.
    for (const char* empty : {static_cast<const char*>(nullptr), ""})
    {
        EXPECT_FALSE(mSettings.SetDefaultCamera(empty, &status));
        EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidParameter);
    }
    // The status argument may be left out; the return value alone then tells of the failure.
    EXPECT_FALSE(mSettings.SetDefaultCamera("nowhere"));

    // A node of the scene is accepted by its exact name.
    OzmNode* shot = OzmNode::Create(mManager, "producer top");
    mScene->GetRootNode()->AddChild(shot);
    mScene->AddNode(shot);
    // The same string failed above; the difference is that the scene now has a node with this
    // name.
    EXPECT_TRUE(mSettings.SetDefaultCamera("producer top", &status));
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "producer top");
    EXPECT_TRUE(mSettings.SetDefaultCamera(OZMSDK_CAMERA_BOTTOM));
}

TEST_F(GlobalCameraSettingsTest, OnlyTheSevenAreProducerCameras)
{
    EXPECT_TRUE(mSettings.IsProducerCamera(mSettings.GetCameraProducerTop()));
    // This camera has the same class and manager as the producer cameras, so neither is enough to
    // count as one.
    EXPECT_FALSE(mSettings.IsProducerCamera(OzmCamera::Create(mManager, "mine")));
    EXPECT_FALSE(mSettings.IsProducerCamera(nullptr));
}

TEST_F(GlobalCameraSettingsTest, SwitcherReplacementDestroysTheFormerSwitchersNode)
{
    OzmNode* firstNode = OzmNode::Create(mManager, "first");
    OzmCameraSwitcher* first = OzmCameraSwitcher::Create(mManager, "");
    firstNode->SetNodeAttribute(first);
    mSettings.SetCameraSwitcher(first);
    // Includes firstNode. If setting the same switcher again were treated as a replacement, the
    // count would drop by one.
    const int nodes = CountOf(OzmNode::ClassId);
    // Setting the same switcher again keeps it.
    mSettings.SetCameraSwitcher(first);
    EXPECT_EQ(CountOf(OzmNode::ClassId), nodes);
    EXPECT_EQ(first->GetNode(0), firstNode);

    // This switcher gets no node, so the count falls to nodes - 1 when the former switcher's node
    // goes, with no new node to hide the change.
    OzmCameraSwitcher* second = OzmCameraSwitcher::Create(mManager, "");
    mSettings.SetCameraSwitcher(second);
    EXPECT_EQ(mSettings.GetCameraSwitcher(), second);
    EXPECT_EQ(CountOf(OzmNode::ClassId), nodes - 1);
    EXPECT_EQ(CountOf(OzmCameraSwitcher::ClassId), 1);
    mSettings.SetCameraSwitcher(nullptr);
    EXPECT_EQ(mSettings.GetCameraSwitcher(), nullptr);
}

TEST_F(GlobalCameraSettingsTest, ProducerCameraCopiesAGivenCamera)
{
    OzmNode* node = OzmNode::Create(mManager, "shot");
    OzmCamera* camera = OzmCamera::Create(mManager, "lens");
    node->SetNodeAttribute(camera);
    // A child is a source object of its parent node, which gives the node a connection besides its
    // camera that can be copied or left out.
    OzmNode* child = OzmNode::Create(mManager, "child");
    node->AddChild(child);
    const double fieldOfView = 60.0;
    camera->FieldOfView.Set(&fieldOfView, eOzmDouble);

    EXPECT_FALSE(mSettings.SetProducerCameraFromCamera("Producer Nowhere", camera, false));
    EXPECT_FALSE(mSettings.SetProducerCameraFromCamera("", camera, false));
    EXPECT_FALSE(mSettings.SetProducerCameraFromCamera(OZMSDK_CAMERA_TOP, nullptr, false));

    OzmCamera* top = mSettings.GetCameraProducerTop();
    OzmNode* topNode = top->GetNode(0);
    // Values are written into the existing producer camera, which keeps its identity: same object,
    // same node, and an empty name although the source is called "lens". With false, the source
    // node's connections are left behind.
    ASSERT_TRUE(mSettings.SetProducerCameraFromCamera(OZMSDK_CAMERA_TOP, camera, false));
    EXPECT_EQ(mSettings.GetCameraProducerTop(), top);
    EXPECT_EQ(top->FieldOfView.Get(), 60.0);
    EXPECT_STREQ(top->GetName(), "");
    EXPECT_EQ(top->GetNode(0), topNode);
    EXPECT_STREQ(topNode->GetName(), "Producer Top");
    EXPECT_FALSE(topNode->IsConnectedSrcObject(child));

    // With the sources: the node's other sources, not the camera itself.
    ASSERT_TRUE(mSettings.SetProducerCameraFromCamera(OZMSDK_CAMERA_FRONT, camera, true));
    OzmNode* frontNode = mSettings.GetCameraProducerFront()->GetNode(0);
    EXPECT_TRUE(frontNode->IsConnectedSrcObject(child));
    EXPECT_FALSE(frontNode->IsConnectedSrcObject(camera));
    // The front node must still give its own camera as its attribute, not the one copied from.
    EXPECT_EQ(frontNode->GetNodeAttribute(), mSettings.GetCameraProducerFront());
}

TEST_F(GlobalCameraSettingsTest, AssignmentCopiesNamesModeAndCameras)
{
    OzmScene* otherScene = OzmScene::Create(mManager, "other");
    OzmGlobalCameraSettings other(otherScene);
    const double farPlane = 55.0;
    other.GetCameraProducerLeft()->FarPlane.Set(&farPlane, eOzmDouble);
    other.SetDefaultViewingMode(OzmGlobalCameraSettings::eModelsOnly);
    ASSERT_TRUE(other.SetDefaultCamera(OZMSDK_CAMERA_LEFT));
    OzmCameraSwitcher* switcher = OzmCameraSwitcher::Create(mManager, "");
    other.SetCameraSwitcher(switcher);

    // Assignment writes values into the target's own cameras, so this pointer must still be
    // current afterwards and differ from the source's left camera.
    OzmCamera* left = mSettings.GetCameraProducerLeft();
    mSettings = other;
    EXPECT_EQ(mSettings.GetCameraProducerLeft(), left);
    EXPECT_EQ(left->FarPlane.Get(), 55.0);
    EXPECT_NE(left, other.GetCameraProducerLeft());
    EXPECT_STREQ(mSettings.GetDefaultCamera(), "Producer Left");
    EXPECT_EQ(mSettings.GetDefaultViewingMode(), OzmGlobalCameraSettings::eModelsOnly);
    // The switcher is not copied. Settings destroy the switcher they hold when it is replaced, so
    // one held by both objects would have two owners.
    EXPECT_EQ(mSettings.GetCameraSwitcher(), nullptr);
}

using SceneSettingsTest = SceneFixture;

// A scene makes its own camera and light settings, with the seven producer
// cameras; copying, clearing and destroying the scene carry them along.
TEST_F(SceneSettingsTest, ASceneCopiesClearsAndDestroysItsCameraAndLightSettings)
{
    // Read before the scenes are made, so the last check can show that both took all their nodes
    // with them.
    const int nodes0 = OzmNode::ClassId.GetInstanceRef();
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    EXPECT_EQ(OzmCamera::ClassId.GetInstanceRef(), 7);
    // Seven producer nodes plus the scene's root node.
    EXPECT_EQ(OzmNode::ClassId.GetInstanceRef(), nodes0 + 8);
    OzmCamera* top = scene->GlobalCameraSettings().GetCameraProducerTop();
    ASSERT_NE(top, nullptr);
    const double fov = 80.0;
    top->FieldOfView.Set(&fov, eOzmDouble);
    scene->GlobalLightSettings().SetFogEnable(true);
    scene->GlobalLightSettings().AddShadowPlane(OzmGlobalLightSettings::ShadowPlane());

    OzmScene* other = OzmScene::Create(mManager, "other");
    other->CopyFrom(*scene);
    EXPECT_EQ(other->GlobalCameraSettings().GetCameraProducerTop()->FieldOfView.Get(), 80.0);
    EXPECT_TRUE(other->GlobalLightSettings().GetFogEnable());
    EXPECT_EQ(other->GlobalLightSettings().GetShadowPlaneCount(), 1);

    scene->Clear();
    // Clear resets in place: the same top camera comes back, with its field of view returned from
    // 80 to 40.
    EXPECT_EQ(scene->GlobalCameraSettings().GetCameraProducerTop(), top);
    EXPECT_EQ(top->FieldOfView.Get(), 40.0);
    EXPECT_FALSE(scene->GlobalLightSettings().GetFogEnable());
    // Two live scenes with seven cameras each. Destroying them one at a time brings the count to 7
    // and then 0, so neither scene takes the other's cameras along.
    EXPECT_EQ(OzmCamera::ClassId.GetInstanceRef(), 14);

    other->Destroy();
    EXPECT_EQ(OzmCamera::ClassId.GetInstanceRef(), 7);
    scene->Destroy();
    EXPECT_EQ(OzmCamera::ClassId.GetInstanceRef(), 0);
    EXPECT_EQ(OzmNode::ClassId.GetInstanceRef(), nodes0);
}
