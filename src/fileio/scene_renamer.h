#pragma once
// OzmSceneRenamer: renames a whole scene for a source/target pair of
// applications, configuring an OzmRenamingStrategy from a table of modes.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "base/name_arena.h"
#include "base/ozm_string.h"

class OzmObject;
class OzmScene;

class OzmSceneRenamer
{
public:
    enum ERenamingMode
    {
        eNone,
        eVASKO_TO_OZM5,
        eVASKO_TO_OZM_PW75,
        eVASKO_TO_OZM_PW70,
        eOZMPW75_TO_OZMPW70,
        eOZM_TO_OZM,
        eVASKO_TO_OZM,
        eOZM_TO_VASKO,
        eLW_TO_OZM,
        eOZM_TO_LW,
        eKRT_TO_OZM,
        eOZM_TO_KRT,
        eDEXMO_TO_OZM,
        eOZM_TO_DEXMO,
        ePW_TO_OZM,
        eOZM_TO_PW,
        eDAE_TO_OZM,
        eOZM_TO_DAE
    };

    explicit OzmSceneRenamer(OzmScene* scene) : mScene(scene) {}
    OzmSceneRenamer(const OzmSceneRenamer&) = default;
    OzmSceneRenamer& operator=(const OzmSceneRenamer&) = default;
    virtual ~OzmSceneRenamer() = default;

    // Modes without renaming (and values outside the enumeration), or a
    // renamer without a scene, leave every name alone.
    void RenameFor(int mode);

private:
    OzmScene* mScene;
};

// The names and name spaces of a scene's objects, taken before a writer
// renames them for its file and given back afterwards, so the caller's
// scene leaves the write as it came. Objects destroyed in between are
// skipped; objects made in between keep what they were given.
class OzmKeptNames
{
public:
    explicit OzmKeptNames(OzmScene* scene);
    OzmKeptNames(const OzmKeptNames&) = delete;
    OzmKeptNames& operator=(const OzmKeptNames&) = delete;
    ~OzmKeptNames() { Restore(); }

    // Gives every kept object still in the scene its names back; only once.
    void Restore();

private:
    struct Kept
    {
        const OzmObject* mObject;  // null once given back
        int64_t mId;               // tells it from an object made later at its address
        const char* mName;         // in mNames
        const char* mNameSpace;
    };
    void GiveBack(OzmObject* object, Kept& kept);

    OzmScene* mScene;
    // In the scene's source order, which a write seldom changes: each is
    // found at its own place, and by the map only when the order moved.
    std::vector<Kept> mKept;
    OzmNameArena mNames;  // the names kept, without a block for each
    std::unordered_map<const OzmObject*, size_t> mPlaces;
};
