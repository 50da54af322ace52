#pragma once
// OzmHeldScene: keeps what a scene held while a reader that empties the
// scene reads into it, so that a read that fails can give it all back.
//
// Holding moves the scene's members aside, into a document of their own,
// with the root node's children, the scene information, the current stack,
// "ActiveAnimStackName" and the light and camera settings; the scene is
// then emptied as OzmScene::Clear empties it (the root node and the
// evaluator stay, as Clear keeps them). Restore, after a failed read,
// empties what the read left and brings the held objects back, the same
// objects in their order. Drop, after a read that succeeded, destroys them
// as emptying the scene would have.

#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "objects/watched_pointer.h"
#include "scenegraph/global_camera_settings.h"
#include "scenegraph/global_light_settings.h"

class OzmDocument;
class OzmNode;
class OzmObject;
class OzmScene;

class OzmHeldScene
{
public:
    explicit OzmHeldScene(OzmScene& scene);
    // Drops what is still held.
    ~OzmHeldScene();
    OzmHeldScene(const OzmHeldScene&) = delete;
    OzmHeldScene& operator=(const OzmHeldScene&) = delete;

    // Each runs once; a later call, or the other one, does nothing.
    void Restore();
    void Drop();

private:
    struct Member
    {
        OzmObject* mObject;
        bool mRoot;  // a source of the scene's "SourceObject" too
        bool mKept;  // stays in the scene (the root node, the evaluator)
    };

    OzmScene& mScene;
    OzmDocument* mHolder = nullptr;
    OzmArray<Member> mMembers;  // in the scene's order
    OzmArray<OzmNode*> mRootChildren;
    OzmWatchedPointer<OzmObject> mCurrentStack;
    OzmString mActiveStackName;
    OzmGlobalLightSettings mLightSettings;
    OzmString mDefaultCamera;
    OzmGlobalCameraSettings::EViewingMode mViewingMode = OzmGlobalCameraSettings::eStandard;
};
