#pragma once
// A scene's characters, character poses and control-set plugs: its source
// objects of each class (or a class derived from it), in connection order.
// Index queries give null for an index out of range; the destroy functions
// do nothing then.

class OzmCharacter;
class OzmCharacterPose;
class OzmControlSetPlug;
class OzmScene;

int OzmGetCharacterCount(const OzmScene* scene);
OzmCharacter* OzmGetCharacter(const OzmScene* scene, int index);
// A new character connected to the scene; its index, -1 on failure.
int OzmCreateCharacter(OzmScene* scene, const char* name);
void OzmDestroyCharacter(OzmScene* scene, int index);

int OzmGetCharacterPoseCount(const OzmScene* scene);
OzmCharacterPose* OzmGetCharacterPose(const OzmScene* scene, int index);
int OzmCreateCharacterPose(OzmScene* scene, const char* name);
void OzmDestroyCharacterPose(OzmScene* scene, int index);

int OzmGetControlSetPlugCount(const OzmScene* scene);
OzmControlSetPlug* OzmGetControlSetPlug(const OzmScene* scene, int index);
int OzmCreateControlSetPlug(OzmScene* scene, const char* name);
void OzmDestroyControlSetPlug(OzmScene* scene, int index);
