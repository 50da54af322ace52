#pragma once
// Version-7 records of characters, character poses and control-set plugs,
// and the character side of reading older files and of writing for older
// export versions.

#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "fileio/native/older_file_repairs.h"

class OzmCharacter;
class OzmObject;
class OzmScene;

// The characters of a scene written for an older export version: Prepare
// converts each to a version (0 for export versions up to 201200, the
// older sense of the roll properties), Restore converts each back to the
// version it had, which gives back its values and animation.
class OzmCharacterVersionConversion : public OzmHookAllocated
{
public:
    OzmCharacterVersionConversion() = default;
    ~OzmCharacterVersionConversion() = default;
    OzmCharacterVersionConversion(const OzmCharacterVersionConversion&) = delete;
    OzmCharacterVersionConversion& operator=(const OzmCharacterVersionConversion&) = delete;

    // Every character among the scene's members goes to version.
    void Prepare(OzmScene& scene, int version);
    // Run right after the write, before anything else changes the scene.
    void Restore();

private:
    OzmArray<OzmCharacter*> mCharacters;
    OzmArray<int> mVersions;
};
