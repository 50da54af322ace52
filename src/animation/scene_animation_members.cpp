// OzmScene's queries that name classes of this layer: the current stack
// typed, and the characters, character poses and control-set plugs (kept
// by animation/character/scene_characters, which the readers also use).

#include "animation/anim_stack.h"
#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "animation/character/scene_characters.h"
#include "scenegraph/scene.h"

// ---- Current animation stack ---------------------------------------------------------------

OzmAnimStack* OzmScene::GetCurrentAnimationStack()
{
    // The cache holds stacks only: the object form refuses anything else.
    return static_cast<OzmAnimStack*>(GetCurrentAnimationStackObject());
}

void OzmScene::SetCurrentAnimationStack(OzmAnimStack* stack)
{
    SetCurrentAnimationStackObject(stack);
}

// ---- Characters, character poses and control-set plugs -------------------------------------

int OzmScene::GetCharacterCount() const
{
    return OzmGetCharacterCount(this);
}

OzmCharacter* OzmScene::GetCharacter(int index) const
{
    return OzmGetCharacter(this, index);
}

int OzmScene::CreateCharacter(const char* name)
{
    return OzmCreateCharacter(this, name);
}

void OzmScene::DestroyCharacter(int index)
{
    OzmDestroyCharacter(this, index);
}

int OzmScene::GetCharacterPoseCount() const
{
    return OzmGetCharacterPoseCount(this);
}

OzmCharacterPose* OzmScene::GetCharacterPose(int index) const
{
    return OzmGetCharacterPose(this, index);
}

int OzmScene::CreateCharacterPose(const char* name)
{
    return OzmCreateCharacterPose(this, name);
}

void OzmScene::DestroyCharacterPose(int index)
{
    OzmDestroyCharacterPose(this, index);
}

int OzmScene::GetControlSetPlugCount() const
{
    return OzmGetControlSetPlugCount(this);
}

OzmControlSetPlug* OzmScene::GetControlSetPlug(int index) const
{
    return OzmGetControlSetPlug(this, index);
}

int OzmScene::CreateControlSetPlug(const char* name)
{
    return OzmCreateControlSetPlug(this, name);
}

void OzmScene::DestroyControlSetPlug(int index)
{
    OzmDestroyControlSetPlug(this, index);
}
