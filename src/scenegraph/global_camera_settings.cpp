/*
 * Creates, resets, copies and destroys a scene's fixed viewing cameras, and tracks which camera is
 * the default by name. A table pairs each camera member with its node name and drives creation,
 * assignment, name look-up and the membership test. Releasing and restoring defaults list the
 * cameras by hand instead, so a camera added to the table must be added there too. Cameras are
 * reached through watched pointers that can be null, and the code tests for that before copying.
 */
#include "scenegraph/global_camera_settings.h"

#include <cstring>

#include "objects/status.h"
#include "scenegraph/camera_switcher.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

// clang-format off
const OzmGlobalCameraSettings::Slot OzmGlobalCameraSettings::kSlots[7] = {
    {&OzmGlobalCameraSettings::mPerspective, OZMSDK_CAMERA_PERSPECTIVE},
    {&OzmGlobalCameraSettings::mFront, OZMSDK_CAMERA_FRONT},
    {&OzmGlobalCameraSettings::mBack, OZMSDK_CAMERA_BACK},
    {&OzmGlobalCameraSettings::mLeft, OZMSDK_CAMERA_LEFT},
    {&OzmGlobalCameraSettings::mRight, OZMSDK_CAMERA_RIGHT},
    {&OzmGlobalCameraSettings::mTop, OZMSDK_CAMERA_TOP},
    {&OzmGlobalCameraSettings::mBottom, OZMSDK_CAMERA_BOTTOM},
};
// clang-format on

OzmGlobalCameraSettings::OzmGlobalCameraSettings(OzmScene* scene) : mScene(scene)
{
    CreateProducerCameras();
}

OzmGlobalCameraSettings::~OzmGlobalCameraSettings()
{
    DestroyProducerCameras();
}

OzmGlobalCameraSettings& OzmGlobalCameraSettings::operator=(const OzmGlobalCameraSettings& other)
{
    if (this == &other) return *this;
    mDefaultCamera = other.mDefaultCamera;
    mViewingMode = other.mViewingMode;
    // Values are copied into the existing cameras rather than replacing them, so pointers handed
    // out by the getters stay good. A pair with a camera missing on either side is skipped.
    for (const Slot& slot : kSlots)
    {
        OzmCamera* mine = this->*slot.mCamera;
        const OzmCamera* theirs = other.*slot.mCamera;
        if (mine && theirs) mine->CopyFrom(*theirs);
    }
    return *this;
}

void OzmGlobalCameraSettings::DestroyNodeOf(OzmNodeAttribute* attribute)
{
    if (!attribute) return;
    if (OzmNode* node = attribute->GetNode(0)) node->Destroy(false);
}

void OzmGlobalCameraSettings::ReleaseProducerCameras()
{
    // In the order perspective, top, bottom, front, back, right, left.
    for (OzmWatchedPointer<OzmCamera>* camera : {&mPerspective, &mTop, &mBottom, &mFront, &mBack, &mRight, &mLeft})
    {
        // The node is reached through the camera, so it has to be destroyed before the pointer is
        // set to null.
        DestroyNodeOf(*camera);
        *camera = nullptr;
    }
}

// Without a scene or manager no camera is made and the slots stay null, but the default camera
// name and viewing mode are still set at the end. The camera switcher is left as it is.
void OzmGlobalCameraSettings::CreateProducerCameras()
{
    // Cameras made by an earlier call would otherwise stay with the manager
    // with nothing pointing to them.
    ReleaseProducerCameras();
    OzmManager* manager = mScene ? mScene->GetManager() : nullptr;
    if (manager)
    {
        for (const Slot& slot : kSlots)
        {
            OzmCamera* camera = OzmCamera::Create(manager, "");
            this->*slot.mCamera = camera;
            // A camera that could not be made leaves its slot null, and the loop goes on with the
            // next view.
            if (!camera) continue;
            if (OzmNode* node = OzmNode::Create(manager, slot.mName)) node->SetNodeAttribute(camera);
        }
    }
    RestoreDefaultSettings();
}

void OzmGlobalCameraSettings::DestroyProducerCameras()
{
    ReleaseProducerCameras();
    DestroyNodeOf(mCameraSwitcher);
    mCameraSwitcher = nullptr;
}

void OzmGlobalCameraSettings::RestoreDefaultSettings()
{
    mDefaultCamera = OZMSDK_CAMERA_PERSPECTIVE;
    mViewingMode = eStandard;
    const OzmDouble3 up(0.0, 1.0, 0.0);
    // The top and bottom cameras sit on the Y axis, where an up vector along Y would be parallel
    // to the line towards the origin and fix no orientation. They use negative Z instead.
    const OzmDouble3 back(0.0, 0.0, -1.0);
    // Distance of the orthographic cameras from the origin, each along its own axis: the left one
    // stands at (-10000, 0, 0), the top one at (0, 10000, 0). Under orthographic projection
    // distance does not change the apparent size.
    const double far = 10000.0;
    ResetProducerCamera(mPerspective, OzmCamera::ePerspective, OzmDouble3(0.0, 75.0, 300.0), up);
    ResetProducerCamera(mFront, OzmCamera::eOrthogonal, OzmDouble3(0.0, 0.0, far), up);
    ResetProducerCamera(mBack, OzmCamera::eOrthogonal, OzmDouble3(0.0, 0.0, -far), up);
    ResetProducerCamera(mLeft, OzmCamera::eOrthogonal, OzmDouble3(-far, 0.0, 0.0), up);
    ResetProducerCamera(mRight, OzmCamera::eOrthogonal, OzmDouble3(far, 0.0, 0.0), up);
    ResetProducerCamera(mTop, OzmCamera::eOrthogonal, OzmDouble3(0.0, far, 0.0), back);
    ResetProducerCamera(mBottom, OzmCamera::eOrthogonal, OzmDouble3(0.0, -far, 0.0), back);
}

void OzmGlobalCameraSettings::ResetProducerCamera(OzmCamera* camera, OzmCamera::EProjectionType projection,
                                                  const OzmDouble3& position, const OzmDouble3& upVector)
{
    OzmResetProducerCamera(camera, projection, position, upVector);
}

bool OzmGlobalCameraSettings::SetDefaultCamera(const char* name, OzmStatus* status)
{
    if (status) status->Clear();
    if (!name || !*name)
    {
        if (status) status->SetCode(OzmStatus::eInvalidParameter);
        return false;
    }
    // The fixed names are tried first, and the scene is searched only when none matches. Without a
    // scene, just the switcher and the seven producer names can be accepted.
    bool known = std::strcmp(name, OZMSDK_CAMERA_SWITCHER) == 0;
    for (const Slot& slot : kSlots) known = known || std::strcmp(name, slot.mName) == 0;
    if (!known && mScene) known = mScene->FindSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), name, 0) != nullptr;
    if (!known)
    {
        if (status) status->SetCode(OzmStatus::eFailure, "Unable to find specified camera");
        return false;
    }
    // Only the name is kept, so a node that is later renamed or destroyed does not update this
    // setting.
    mDefaultCamera = name;
    return true;
}

bool OzmGlobalCameraSettings::IsProducerCamera(OzmCamera* camera) const
{
    // An empty slot would compare equal to null, so null has to be refused before the loop.
    if (!camera) return false;
    for (const Slot& slot : kSlots)
        if (this->*slot.mCamera == camera) return true;
    return false;
}

void OzmGlobalCameraSettings::SetCameraSwitcher(OzmCameraSwitcher* switcher)
{
    // Setting the same switcher again must not destroy its node, hence the comparison.
    if (mCameraSwitcher && mCameraSwitcher != switcher) DestroyNodeOf(mCameraSwitcher);
    mCameraSwitcher = switcher;
}

// Returns the slot itself, which can hold a null camera even for a known name, so the caller
// checks both. The name must not be null.
OzmWatchedPointer<OzmCamera>* OzmGlobalCameraSettings::CameraNamed(const char* name)
{
    for (const Slot& slot : kSlots)
        if (std::strcmp(name, slot.mName) == 0) return &(this->*slot.mCamera);
    return nullptr;
}

bool OzmGlobalCameraSettings::SetProducerCameraFromCamera(const char* name, OzmCamera* camera, bool connectSources)
{
    if (!name || !*name || !camera) return false;
    OzmWatchedPointer<OzmCamera>* slot = CameraNamed(name);
    OzmCamera* producer = slot ? slot->Get() : nullptr;
    if (!producer) return false;
    // The producer camera takes the values, not the name.
    const OzmString producerName(producer->GetName());
    // CopyFrom may overwrite the name, so it was saved in a string of its own and is put back
    // right after.
    producer->CopyFrom(*camera);
    producer->SetName(producerName.Buffer());
    OzmNode* from = camera->GetNode(0);
    OzmNode* to = producer->GetNode(0);
    // A producer camera without node has nowhere to take the sources.
    if (!connectSources || !from || !to) return true;
    for (int i = 0; i < from->GetSrcObjectCount(); ++i)
    {
        OzmObject* source = from->GetSrcObject(i);
        // The source camera is itself among its node's sources; connecting it would hang it on the
        // producer's node beside the producer camera.
        if (source && source != camera) to->ConnectSrcObject(source);
    }
    return true;
}
