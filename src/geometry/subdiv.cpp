/*
 * Implements a subdivision surface as an array of mesh pointers, one slot per level, with the
 * first and last slots mirrored in two fields for direct access. InitLevels has to run with a
 * positive count before a level mesh can be set, since the setters write into slots and don't add
 * them.
 */
#include "geometry/subdiv.h"

#include "objects/object_manager_link.h"

OzmClassId OzmSubDiv::ClassId;

OzmSubDiv* OzmSubDiv::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSubDiv*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSubDiv* OzmSubDiv::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSubDiv*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSubDiv::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSubDiv(manager, name), source);
}

void OzmSubDiv::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    ResetLevels();
}

void OzmSubDiv::ResetLevels()
{
    mLevelMeshes.Clear();
    mBaseMesh = nullptr;
    mFinestMesh = nullptr;
    mCurrentLevel = -1;
    mLevelCount = 0;
    mFirstParameter = 0;
    mSecondParameter = 3;
    mSmoothness = 3;
}

void OzmSubDiv::InitLevels(int levelCount, int firstParameter, int secondParameter)
{
    if (levelCount < 0) return;
    mLevelCount = levelCount;
    mFirstParameter = firstParameter;
    mSecondParameter = secondParameter;
    // Resize zero-fills the slots it adds: every new level starts null.
    mLevelMeshes.Resize(levelCount);
    // The mirrors are re-read from the resized array: with 3 levels they come from slots 0 and 2,
    // with none both become null.
    mBaseMesh = levelCount > 0 ? mLevelMeshes.GetAt(0) : nullptr;
    mFinestMesh = levelCount > 0 ? mLevelMeshes.GetAt(levelCount - 1) : nullptr;
}

void OzmSubDiv::SetFirstLevelMesh(OzmMesh* mesh)
{
    if (mLevelMeshes.GetCapacity() < 1) return;
    mLevelMeshes.SetAt(0, mesh);
    // Read back from the slot, so the mirror and the array hold the same pointer.
    mBaseMesh = mLevelMeshes.GetAt(0);
}

void OzmSubDiv::SetLastLevelMesh(OzmMesh* mesh)
{
    // With 4 levels this is slot 3; with none it is -1 and the call does nothing.
    const int last = mLevelCount - 1;
    if (last < 0 || last >= mLevelMeshes.GetCapacity()) return;
    mLevelMeshes.SetAt(last, mesh);
    mFinestMesh = mLevelMeshes.GetAt(last);
}

OzmMesh* OzmSubDiv::GetLevelMesh(int level) const
{
    if (level < 0 || level >= mLevelMeshes.GetCount()) return nullptr;
    return mLevelMeshes.GetAt(level);
}
