#pragma once
// OzmGlobalCameraSettings: a scene's producer cameras (the viewer's
// perspective and six orthographic views, each on its own node named after
// the view and kept out of the node tree), the name of the default camera,
// the viewing mode and the scene's camera switcher. A plain class owned by
// its scene; the cameras and their nodes are objects of the scene's manager
// that the settings point to.

#include "base/double_tuples.h"
#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "objects/watched_pointer.h"
#include "scenegraph/camera.h"
#include "scenegraph/camera_names.h"
#include "scenegraph/camera_switcher.h"

class OzmScene;
class OzmStatus;

class OzmGlobalCameraSettings : public OzmHookAllocated
{
public:
    enum EViewingMode : int
    {
        eStandard,
        eXRay,
        eModelsOnly
    };

    // Makes the producer cameras in the scene's manager.
    explicit OzmGlobalCameraSettings(OzmScene* scene);
    // Destroys the producer cameras' nodes and the switcher's.
    ~OzmGlobalCameraSettings();
    OzmGlobalCameraSettings(const OzmGlobalCameraSettings&) = delete;
    // The default camera, the viewing mode and a copy of each producer
    // camera; the switcher is not copied.
    OzmGlobalCameraSettings& operator=(const OzmGlobalCameraSettings& other);

    // New producer cameras on new nodes, at their default settings; the
    // ones made before are destroyed first.
    void CreateProducerCameras();
    // Destroys the nodes of the producer cameras and of the switcher; every
    // camera getter answers null afterwards.
    void DestroyProducerCameras();
    // Default camera "Producer Perspective", standard viewing, each
    // producer camera reset to its view.
    void RestoreDefaultSettings();

    // A producer camera's name, "Camera Switcher", or the name of a node of
    // the scene. Otherwise false with eInvalidParameter (no name) or
    // eFailure, and no change.
    bool SetDefaultCamera(const char* name, OzmStatus* status = nullptr);
    const char* GetDefaultCamera() const { return mDefaultCamera.Buffer(); }
    void SetDefaultViewingMode(EViewingMode mode) { mViewingMode = mode; }
    EViewingMode GetDefaultViewingMode() const { return mViewingMode; }

    OzmCamera* GetCameraProducerPerspective() const { return mPerspective; }
    OzmCamera* GetCameraProducerFront() const { return mFront; }
    OzmCamera* GetCameraProducerBack() const { return mBack; }
    OzmCamera* GetCameraProducerLeft() const { return mLeft; }
    OzmCamera* GetCameraProducerRight() const { return mRight; }
    OzmCamera* GetCameraProducerTop() const { return mTop; }
    OzmCamera* GetCameraProducerBottom() const { return mBottom; }
    // One of the seven; the switcher is not a producer camera.
    bool IsProducerCamera(OzmCamera* camera) const;

    OzmCameraSwitcher* GetCameraSwitcher() const { return mCameraSwitcher; }
    // The node of the switcher held before is destroyed; null is allowed.
    void SetCameraSwitcher(OzmCameraSwitcher* switcher);

    // The producer camera of that name copies camera; with connectSources,
    // the other sources of camera's node are connected to the producer
    // camera's node too. False for an unknown name or a missing camera.
    bool SetProducerCameraFromCamera(const char* name, OzmCamera* camera, bool connectSources);
    // Class values, then the producer settings of a view; the camera's node
    // is hidden and moved to position.
    void ResetProducerCamera(OzmCamera* camera, OzmCamera::EProjectionType projection, const OzmDouble3& position,
                             const OzmDouble3& upVector);

private:
    // The producer camera slots in creation order, with their node names.
    struct Slot
    {
        OzmWatchedPointer<OzmCamera> OzmGlobalCameraSettings::*mCamera;
        const char* mName;
    };
    static const Slot kSlots[7];

    // Destroys the node of attribute (which takes a camera used by no other
    // node with it).
    static void DestroyNodeOf(OzmNodeAttribute* attribute);
    void ReleaseProducerCameras();
    OzmWatchedPointer<OzmCamera>* CameraNamed(const char* name);

    OzmScene* mScene;
    OzmString mDefaultCamera;
    EViewingMode mViewingMode = eStandard;
    OzmWatchedPointer<OzmCamera> mPerspective;
    OzmWatchedPointer<OzmCamera> mFront;
    OzmWatchedPointer<OzmCamera> mBack;
    OzmWatchedPointer<OzmCamera> mLeft;
    OzmWatchedPointer<OzmCamera> mRight;
    OzmWatchedPointer<OzmCamera> mTop;
    OzmWatchedPointer<OzmCamera> mBottom;
    OzmWatchedPointer<OzmCameraSwitcher> mCameraSwitcher;
};
