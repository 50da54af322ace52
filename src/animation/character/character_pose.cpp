/*
 * Keeps a character and its skeleton in a private scene and answers transform queries from it.
 * InitializeFrom makes the scene and Reset fills it with one new character; a query then copies
 * that character's link for a node id and reads the link's offsets or evaluates its node. The
 * scene is held through a watched pointer and taken down by DropPoseScene, which teardown and both
 * copy paths use. CopyFrom leaves a pose without a scene, so a deep clone must call CopyPoseScene
 * after it.
 */
#include "animation/character/character_pose.h"

#include "animation/character/character.h"
#include "animation/character/scene_characters.h"
#include "objects/object_manager_link.h"
#include "scenegraph/clone_map.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

OzmClassId OzmCharacterPose::ClassId;

namespace {
const char kPoseCharacterName[] = "PoseCharacter";
}  // namespace

OzmCharacterPose* OzmCharacterPose::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmCharacterPose*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmCharacterPose* OzmCharacterPose::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmCharacterPose*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmCharacterPose::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmCharacterPose(manager, name), source);
}

void OzmCharacterPose::InitializeFrom(const OzmObject* source)
{
    OzmObject::InitializeFrom(source);
    // Without a manager no scene can be made; Reset makes the same check and then returns early.
    if (GetManager()) mPoseScene = OzmScene::Create(GetManager(), "");
    Reset();
}

void OzmCharacterPose::DropPoseScene()
{
    // The member is cleared before anything is destroyed, so code that asks for the pose scene
    // during the destruction gets null instead of a half-emptied scene.
    OzmScene* scene = mPoseScene.Get();
    mPoseScene = nullptr;
    if (!scene) return;
    // The members first: a character destroyed with its scene's nodes still
    // alive takes its back-references off them.
    OzmWatchedPointer<OzmScene> watched;
    // Destroying a member could take the scene with it, so the scene is watched and tested again
    // before each use. The loop rereads index 0 and the count on every pass, and so depends on
    // Destroy disconnecting the object from the scene.
    watched = scene;
    while (watched && watched->GetSrcObjectCount() > 0) watched->GetSrcObject(0)->Destroy();
    if (watched) watched->Destroy();
}

void OzmCharacterPose::TearDown(bool recursive)
{
    // Must come before the base teardown, while this object can still reach its scene.
    DropPoseScene();
    OzmObject::TearDown(recursive);
}

void OzmCharacterPose::Reset()
{
    // Restores a scene after CopyFrom or a CopyPoseScene that ended without one.
    if (!mPoseScene && GetManager()) mPoseScene = OzmScene::Create(GetManager(), "");
    OzmScene* scene = mPoseScene.Get();
    if (!scene) return;
    // Emptied first so that the new character becomes index 0, the one GetCharacter returns.
    scene->Clear();
    OzmCreateCharacter(scene, kPoseCharacterName);
}

OzmCharacter* OzmCharacterPose::GetCharacter() const
{
    return OzmGetCharacter(mPoseScene.Get(), 0);
}

OzmNode* OzmCharacterPose::GetRootNode() const
{
    return mPoseScene ? mPoseScene->GetRootNode() : nullptr;
}

bool OzmCharacterPose::GetOffset(int nodeId, OzmAMatrix& matrix) const
{
    const OzmCharacter* character = GetCharacter();
    OzmCharacterLink link;
    // A link that has only a template name also counts here, so an offset can be returned for an
    // id without a node.
    if (!character || !character->GetCharacterLink(nodeId, &link)) return false;
    matrix.SetTRS(link.mOffsetT, link.mOffsetR, link.mOffsetS);
    return true;
}

bool OzmCharacterPose::GetGlobalPosition(int nodeId, OzmAMatrix& matrix) const
{
    const OzmCharacter* character = GetCharacter();
    OzmCharacterLink link;
    // GetCharacterLink also succeeds for a link with a template name and no node, hence the
    // separate node test before evaluating.
    if (!character || !character->GetCharacterLink(nodeId, &link) || !link.mNode) return false;
    matrix = link.mNode->EvaluateGlobalTransform();
    return true;
}

bool OzmCharacterPose::GetLocalPosition(int nodeId, OzmVector4& translation, OzmVector4& rotation,
                                        OzmVector4& scaling) const
{
    const OzmCharacter* character = GetCharacter();
    OzmCharacterLink link;
    // All tests come before the first assignment: either all three outputs are set or none is.
    if (!character || !character->GetCharacterLink(nodeId, &link) || !link.mNode) return false;
    translation = link.mNode->EvaluateLocalTranslation();
    rotation = link.mNode->EvaluateLocalRotation();
    scaling = link.mNode->EvaluateLocalScaling();
    return true;
}

void OzmCharacterPose::CopyPoseScene(const OzmScene* scene, ECloneType cloneType, OzmObject* container,
                                     OzmCloneSet* cloneSet)
{
    // The old scene goes first whatever happens next, so a null scene or a failed clone leaves the
    // pose without one.
    DropPoseScene();
    if (!scene) return;
    OzmObject* clone = scene->Clone(cloneType, container, cloneSet);
    // The type is checked before the cast; a clone of another class is destroyed because nobody
    // else would own it.
    if (clone && clone->Is(OzmScene::ClassId))
        mPoseScene = static_cast<OzmScene*>(clone);
    else if (clone)
        clone->Destroy();
}

OzmObject& OzmCharacterPose::CopyFrom(const OzmObject& source)
{
    // Copying onto itself must stop here, since the drop below would destroy the pose's own scene.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmObject::CopyFrom(source);
    DropPoseScene();
    return *this;
}

OzmObject* OzmCharacterPose::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    if (cloneType != eDeepClone) return OzmObject::Clone(cloneType, container, cloneSet);
    // Gives null both for no clone set and for a set of another type; the clone is then made
    // without a record.
    OzmCloneMap* map = dynamic_cast<OzmCloneMap*>(cloneSet);
    OzmCloneRecord* record = map ? map->Find(this) : nullptr;
    // A pose already cloned in this operation returns that clone, so repeated requests agree on
    // one object.
    if (record && record->mClone && record->mClone->Is(ClassId)) return record->mClone;
    OzmObject* made =
        GetManager() ? OzmManagerCreateObject(GetManager(), GetClassId(), GetName(), container, nullptr) : nullptr;
    if (!made || !made->Is(ClassId))
    {
        if (made) made->Destroy();
        return nullptr;
    }
    OzmCharacterPose* clone = static_cast<OzmCharacterPose*>(made);
    clone->CopyFrom(*this);
    // Recorded before the scene is cloned, so a later lookup in the same set finds this clone.
    if (record) record->mClone = clone;
    // Neither the caller's container nor its clone set is passed on: the new scene belongs to the
    // cloned pose alone.
    clone->CopyPoseScene(mPoseScene.Get(), eDeepClone, nullptr, nullptr);
    return clone;
}
