#pragma once
// OzmCharacterPose: a character in a reference pose. The pose owns a scene of
// its own (the pose scene) holding a character named "PoseCharacter" and the
// nodes it is characterised on, and answers per character node id the
// link's offset transform and the node's global and local transforms.
//
// Everything connected to the pose scene dies with the pose, and with any
// pose scene the pose drops (CopyFrom, CopyPoseScene), so no character of a
// dropped scene is left holding back-references on its nodes.

#include "base/amatrix.h"
#include "base/vector4.h"
#include "objects/object.h"
#include "objects/watched_pointer.h"

class OzmCharacter;
class OzmNode;
class OzmScene;

class OzmCharacterPose : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmCharacterPose* Create(OzmManager* manager, const char* name);
    // Null for a null container or one without manager.
    static OzmCharacterPose* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object-level copy; the pose then keeps no scene (Clone supplies
    // one).
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A deep clone owns a deep clone of the pose scene; other kinds are the
    // object's clone.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;

    // The pose scene's first character; null without one.
    OzmCharacter* GetCharacter() const;
    // Null without a pose scene.
    OzmNode* GetRootNode() const;
    OzmScene* GetPoseScene() const { return mPoseScene.Get(); }

    // The offset transform of the id's link. False without a character, or
    // when it has no link for the id; matrix is then unchanged.
    bool GetOffset(int nodeId, OzmAMatrix& matrix) const;
    // The link node's global transform at the infinite time; false as for
    // GetOffset and for a link without node.
    bool GetGlobalPosition(int nodeId, OzmAMatrix& matrix) const;
    bool GetLocalPosition(int nodeId, OzmVector4& translation, OzmVector4& rotation, OzmVector4& scaling) const;

    // Clears the pose scene (a pose without one gets a new scene) and
    // creates "PoseCharacter" in it.
    void Reset();
    // The pose scene is destroyed with what it holds and replaced by a clone
    // of scene (none for a null scene or a clone that is not a scene).
    void CopyPoseScene(const OzmScene* scene, ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet);

protected:
    OzmCharacterPose(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    void InitializeFrom(const OzmObject* source) override;
    void TearDown(bool recursive) override;

private:
    // Destroys every member of the pose scene and the scene itself.
    void DropPoseScene();
    // Watched: a scene destroyed by another road (the manager's end) is
    // never reached again.
    OzmWatchedPointer<OzmScene> mPoseScene;
};
