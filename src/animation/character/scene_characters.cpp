/*
 * Counts, fetches, creates and destroys a scene's characters, character poses and control-set
 * plugs through four helpers keyed by class id. The public functions differ only in the class id
 * and the Create call they pass on. Nothing is stored here: an index is looked up afresh among the
 * scene's source objects, so it is good only until those connections change.
 */
#include "animation/character/scene_characters.h"

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "objects/criteria.h"
#include "scenegraph/scene.h"

namespace {
// A null scene counts as empty, which lets Get reject it by its range test alone.
int CountOf(const OzmScene* scene, const OzmClassId& classId)
{
    if (!scene || !classId.IsValid()) return 0;
    return scene->GetSrcObjectCount(OzmCriteria::ObjectType(classId));
}

OzmObject* Get(const OzmScene* scene, const OzmClassId& classId, int index)
{
    if (index < 0 || index >= CountOf(scene, classId)) return nullptr;
    return scene->GetSrcObject(OzmCriteria::ObjectType(classId), index);
}

// The scene must not be null here; the create functions test it before they call.
int Added(OzmScene* scene, const OzmClassId& classId, OzmObject* object)
{
    if (!object) return -1;
    // Connects only what Create has not connected already, so the object does not get a second
    // connection.
    if (!scene->IsConnectedSrcObject(object)) scene->ConnectSrcObject(object);
    // The new object is taken to be the last of its class: with three characters before, the count
    // is now 4 and the index 3.
    return CountOf(scene, classId) - 1;
}

void DestroyAt(OzmScene* scene, const OzmClassId& classId, int index)
{
    if (OzmObject* object = Get(scene, classId, index)) object->Destroy();
}
}  // namespace

int OzmGetCharacterCount(const OzmScene* scene)
{
    return CountOf(scene, OzmCharacter::ClassId);
}

OzmCharacter* OzmGetCharacter(const OzmScene* scene, int index)
{
    // The criteria let through only this class or one derived from it, so the downcast needs no
    // check of its own.
    return static_cast<OzmCharacter*>(Get(scene, OzmCharacter::ClassId, index));
}

int OzmCreateCharacter(OzmScene* scene, const char* name)
{
    // Tested before the return line, whose arguments already dereference the scene.
    if (!scene) return -1;
    return Added(scene, OzmCharacter::ClassId, OzmCharacter::Create(scene->GetManager(), name));
}

void OzmDestroyCharacter(OzmScene* scene, int index)
{
    DestroyAt(scene, OzmCharacter::ClassId, index);
}

int OzmGetCharacterPoseCount(const OzmScene* scene)
{
    return CountOf(scene, OzmCharacterPose::ClassId);
}

OzmCharacterPose* OzmGetCharacterPose(const OzmScene* scene, int index)
{
    return static_cast<OzmCharacterPose*>(Get(scene, OzmCharacterPose::ClassId, index));
}

int OzmCreateCharacterPose(OzmScene* scene, const char* name)
{
    if (!scene) return -1;
    return Added(scene, OzmCharacterPose::ClassId, OzmCharacterPose::Create(scene, name));
}

void OzmDestroyCharacterPose(OzmScene* scene, int index)
{
    DestroyAt(scene, OzmCharacterPose::ClassId, index);
}

int OzmGetControlSetPlugCount(const OzmScene* scene)
{
    return CountOf(scene, OzmControlSetPlug::ClassId);
}

OzmControlSetPlug* OzmGetControlSetPlug(const OzmScene* scene, int index)
{
    return static_cast<OzmControlSetPlug*>(Get(scene, OzmControlSetPlug::ClassId, index));
}

int OzmCreateControlSetPlug(OzmScene* scene, const char* name)
{
    if (!scene) return -1;
    return Added(scene, OzmControlSetPlug::ClassId, OzmControlSetPlug::Create(scene->GetManager(), name));
}

void OzmDestroyControlSetPlug(OzmScene* scene, int index)
{
    DestroyAt(scene, OzmControlSetPlug::ClassId, index);
}
