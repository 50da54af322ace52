#pragma once
// OzmSubDiv: a subdivision surface given as one mesh per level. The level
// meshes belong to the scene, not to this object: it only points at them
// (the base mesh is level 0, the finest mesh the last level).

#include "base/ozm_array.h"
#include "geometry/geometry.h"

class OzmMesh;

class OzmSubDiv : public OzmGeometry
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSubDiv* Create(OzmManager* manager, const char* name);
    static OzmSubDiv* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void InitializeFrom(const OzmObject* source) override;
    OzmNodeAttribute::EType GetAttributeType() const override { return OzmNodeAttribute::eSubDiv; }

    // Stores the three values and gives the level array exactly levelCount
    // null slots (none frees it); a negative count leaves everything as is.
    void InitLevels(int levelCount, int firstParameter, int secondParameter);
    // Slot 0, when the array has room for it.
    void SetFirstLevelMesh(OzmMesh* mesh);
    // Slot level count - 1, when that slot is within the array's room.
    void SetLastLevelMesh(OzmMesh* mesh);

    OzmMesh* GetBaseMesh() const { return mBaseMesh; }
    OzmMesh* GetFinestMesh() const { return mFinestMesh; }
    // Null outside the array.
    OzmMesh* GetLevelMesh(int level) const;

    int GetLevelCount() const { return mLevelCount; }
    int GetCurrentLevel() const { return mCurrentLevel; }
    void SetCurrentLevel(int level) { mCurrentLevel = level; }
    int GetSmoothness() const { return mSmoothness; }
    void SetSmoothness(int value) { mSmoothness = value; }
    int GetFirstParameter() const { return mFirstParameter; }
    int GetSecondParameter() const { return mSecondParameter; }

protected:
    OzmSubDiv(OzmManager* manager, const char* name) : OzmGeometry(manager, name) {}
    ~OzmSubDiv() override = default;

private:
    void ResetLevels();

    OzmArray<OzmMesh*> mLevelMeshes;
    OzmMesh* mBaseMesh = nullptr;
    OzmMesh* mFinestMesh = nullptr;
    int mCurrentLevel = -1;
    int mLevelCount = 0;
    int mFirstParameter = 0;
    int mSecondParameter = 3;
    int mSmoothness = 3;
};
