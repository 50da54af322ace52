#include "fileio/held_scene.h"

#include <unordered_set>

#include "objects/document.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "scenegraph/anim_evaluator.h"
#include "scenegraph/global_settings.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmHeldScene::OzmHeldScene(OzmScene& scene) : mScene(scene), mLightSettings(scene.GlobalLightSettings())
{
    mHolder = OzmDocument::Create(scene.GetManager(), "");
    if (!mHolder) return;
    // Asked first: the getter settles on a stack by name when none was set.
    mCurrentStack = scene.GetCurrentAnimationStackObject();
    mActiveStackName = scene.ActiveAnimStackName.Get();
    mDefaultCamera = scene.GlobalCameraSettings().GetDefaultCamera();
    mViewingMode = scene.GlobalCameraSettings().GetDefaultViewingMode();
    OzmNode* root = scene.GetRootNode();
    OzmObject* evaluator = scene.GetAnimationEvaluator();
    const int count = scene.GetSrcObjectCount();
    mMembers.Reserve(count);
    for (int i = 0; i < count; ++i)
    {
        OzmObject* member = scene.GetSrcObject(i);
        mMembers.Add({member, scene.IsRootMember(member), member == root || member == evaluator});
    }
    if (root)
    {
        for (int i = 0; i < root->GetChildCount(); ++i) mRootChildren.Add(root->GetChild(i));
        for (int i = mRootChildren.GetCount() - 1; i >= 0; --i) root->RemoveChild(mRootChildren.GetAt(i));
    }
    // From the last: a list gives up its end without moving the rest.
    for (int i = count - 1; i >= 0; --i)
    {
        const Member& member = mMembers.GetAt(i);
        if (member.mKept) continue;
        if (member.mRoot) scene.SourceObject.DisconnectSrcObject(member.mObject);
        scene.DisconnectSrcObject(member.mObject);
        mHolder->ConnectSrcObject(member.mObject);
    }
    if (OzmDocumentInfo* info = scene.GetDocumentInfo()) mHolder->SetDocumentInfo(info);
    // What the scene's own emptying leaves: new global settings, defaults.
    scene.Clear();
}

OzmHeldScene::~OzmHeldScene()
{
    Drop();
}

void OzmHeldScene::Drop()
{
    if (!mHolder) return;
    while (mHolder->GetSrcObjectCount() > 0) mHolder->GetSrcObject(mHolder->GetSrcObjectCount() - 1)->Destroy(true);
    mHolder->Destroy();
    mHolder = nullptr;
}

void OzmHeldScene::Restore()
{
    if (!mHolder) return;
    OzmScene& scene = mScene;
    // What the failed read left goes, and the settings made for it.
    scene.Clear();
    OzmObject* root = scene.GetRootNode();
    OzmObject* evaluator = scene.GetAnimationEvaluator();
    for (int i = scene.GetSrcObjectCount() - 1; i >= 0; --i)
    {
        OzmObject* member = scene.GetSrcObject(i);
        if (member == root || member == evaluator)
            scene.DisconnectSrcObject(member);
        else
            member->Destroy(true);
    }
    // An object destroyed while held (by whatever road) left the holder,
    // which has the others from the last: its list ends with the first.
    OzmArray<OzmObject*> held;
    held.Reserve(mHolder->GetSrcObjectCount());
    for (int i = mHolder->GetSrcObjectCount() - 1; i >= 0; --i) held.Add(mHolder->GetSrcObject(i));
    std::unordered_set<const OzmObject*> back;
    int next = 0;
    for (int i = 0; i < mMembers.GetCount(); ++i)
    {
        const Member& member = mMembers.GetAt(i);
        if (!member.mKept)
        {
            if (next >= held.GetCount() || held.GetAt(next) != member.mObject) continue;
            ++next;
            mHolder->DisconnectSrcObject(member.mObject);
        }
        else if (member.mObject != root && member.mObject != evaluator)
            continue;
        scene.ConnectSrcObject(member.mObject);
        if (member.mRoot) scene.SourceObject.ConnectSrcObject(member.mObject);
        back.insert(member.mObject);
    }
    // A root node or evaluator the read replaced stays.
    for (OzmObject* kept : {root, evaluator})
        if (kept && !back.count(kept)) scene.ConnectSrcObject(kept);
    if (OzmNode* rootNode = scene.GetRootNode())
        for (int i = 0; i < mRootChildren.GetCount(); ++i)
            if (back.count(mRootChildren.GetAt(i))) rootNode->AddChild(mRootChildren.GetAt(i));
    scene.SetDocumentInfo(mHolder->GetDocumentInfo());
    scene.ActiveAnimStackName.Set(&mActiveStackName, eOzmString);
    scene.GlobalLightSettings() = mLightSettings;
    scene.GlobalCameraSettings().SetDefaultCamera(mDefaultCamera.Buffer());
    scene.GlobalCameraSettings().SetDefaultViewingMode(mViewingMode);
    if (mCurrentStack && back.count(mCurrentStack.Get())) scene.SetCurrentAnimationStackObject(mCurrentStack);
    mHolder->Destroy();
    mHolder = nullptr;
}
