#pragma once
// OzmSkin: the skinning deformer of a geometry. Its clusters (sources, in
// connection order) hold the influences; the skin holds how they combine
// and an optional blend weight per control point for the blended type.

#include "base/ozm_array.h"
#include "geometry/deformer.h"

class OzmCluster;

class OzmSkin : public OzmDeformer
{
public:
    enum EType : int
    {
        eRigid,
        eLinear,
        eDualQuaternion,
        eBlend
    };

    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmSkin* Create(OzmManager* manager, const char* name);
    static OzmSkin* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    // The object part, the settings and blend weights, then (unless copied
    // for a clone) a new copy of every source cluster after this skin's own.
    OzmObject& CopyFrom(const OzmObject& source) override;
    // A deep clone carries deep clones of the clusters, recorded in the map.
    OzmObject* Clone(ECloneType cloneType = eDeepClone, OzmObject* container = nullptr,
                     OzmCloneSet* cloneSet = nullptr) const override;
    void CompactMemory() override;
    void InitializeFrom(const OzmObject* source) override;
    OzmStringList GetTypeFlags() const override;
    EDeformerType GetDeformerType() const override { return eSkin; }

    OzmGeometry* GetGeometry() const { return GetGeometryLink(); }
    bool SetGeometry(OzmGeometry* geometry) { return SetGeometryLink(geometry); }

    bool AddCluster(OzmCluster* cluster);
    // The cluster when it was one of this skin's, else null.
    OzmCluster* RemoveCluster(OzmCluster* cluster);
    int GetClusterCount() const;
    OzmCluster* GetCluster(int index) const;

    // Stored as given; only the file formats read it.
    double GetDeformAccuracy() const { return mDeformAccuracy; }
    void SetDeformAccuracy(double accuracy) { mDeformAccuracy = accuracy; }
    EType GetSkinningType() const { return mSkinningType; }
    void SetSkinningType(EType type) { mSkinningType = type; }

    // A negative index is ignored; the weight is clamped to 0..1.
    void AddControlPointIndex(int index, double blendWeight = 0.0);
    int GetControlPointIndicesCount() const { return mIndices.GetCount(); }
    // Parallel arrays: weight i belongs to index i.
    const OzmArray<int>& GetControlPointIndices() const { return mIndices; }
    const OzmArray<double>& GetControlPointBlendWeights() const { return mBlendWeights; }
    // Both arrays get exactly count entries, new ones 0; 0 frees them and a
    // negative count changes nothing.
    void SetControlPointIWCount(int count);

protected:
    OzmSkin(OzmManager* manager, const char* name) : OzmDeformer(manager, name) {}

private:
    double mDeformAccuracy = 50.0;
    EType mSkinningType = eRigid;
    OzmArray<int> mIndices;
    OzmArray<double> mBlendWeights;
};
