/*
 * Implements the skinning deformer: cluster membership, per-control-point blend weights, and
 * copying or cloning with the clusters included. Clusters are held as source connections and found
 * through one shared filter, while indices and weights sit in two arrays that change together.
 * Copying and deep cloning bring the clusters over by different routes, and a flag on the object
 * keeps the two from both running.
 */
#include "geometry/skin.h"

#include "geometry/cluster.h"
#include "objects/object_manager_link.h"

OzmClassId OzmSkin::ClassId;

namespace {
// Counting and indexed lookup share this filter, so an index below GetClusterCount() refers to a
// cluster even when objects of other classes are connected as sources.
OzmCriteria Clusters()
{
    return OzmCriteria::ObjectType(OzmCluster::ClassId);
}

// Exactly count entries (new ones 0); the storage is exactly count too.
template <class T>
void SetExactCount(OzmArray<T>& array, int count)
{
    const int old = array.GetCount();
    array.Resize(count);
    for (int i = old; i < count; ++i) array.SetAt(i, T());
}

template <class T>
void Trim(OzmArray<T>& array)
{
    array.Resize(array.GetCount());
}
}  // namespace

OzmSkin* OzmSkin::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmSkin*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmSkin* OzmSkin::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmSkin*>(OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmSkin::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmSkin(manager, name), source);
}

void OzmSkin::InitializeFrom(const OzmObject* source)
{
    OzmDeformer::InitializeFrom(source);
    mSkinningType = eRigid;
    mDeformAccuracy = 50.0;
}

OzmStringList OzmSkin::GetTypeFlags() const
{
    OzmStringList flags;
    flags.Add("Deformer");
    return flags;
}

void OzmSkin::CompactMemory()
{
    Trim(mIndices);
    Trim(mBlendWeights);
}

bool OzmSkin::AddCluster(OzmCluster* cluster)
{
    return cluster && ConnectSrcObject(cluster);
}

OzmCluster* OzmSkin::RemoveCluster(OzmCluster* cluster)
{
    // Tested first so that a cluster of another skin answers null. Null also comes back when the
    // disconnect itself fails.
    if (!cluster || !IsConnectedSrcObject(cluster)) return nullptr;
    return DisconnectSrcObject(cluster) ? cluster : nullptr;
}

int OzmSkin::GetClusterCount() const
{
    return GetSrcObjectCount(Clusters());
}

OzmCluster* OzmSkin::GetCluster(int index) const
{
    return static_cast<OzmCluster*>(GetSrcObject(Clusters(), index));
}

void OzmSkin::AddControlPointIndex(int index, double blendWeight)
{
    if (index < 0) return;
    // A weight of -0.3 is stored as 0, 1.7 as 1, and 0.4 as it is.
    const double weight = blendWeight <= 0.0 ? 0.0 : blendWeight >= 1.0 ? 1.0 : blendWeight;
    // Both arrays grow in the same call, which keeps entry i of one paired with entry i of the
    // other.
    mIndices.Add(index);
    mBlendWeights.Add(weight);
}

void OzmSkin::SetControlPointIWCount(int count)
{
    if (count < 0) return;
    SetExactCount(mIndices, count);
    SetExactCount(mBlendWeights, count);
}

OzmObject& OzmSkin::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmSkin&>(source);
    OzmDeformer::CopyFrom(source);
    mDeformAccuracy = other.mDeformAccuracy;
    mSkinningType = other.mSkinningType;
    mIndices = other.mIndices;
    mBlendWeights = other.mBlendWeights;
    // Clone adds the clusters itself, so this path must stop before the loop or the clone would
    // receive them twice.
    if (GetObjectFlags(EObjectFlag(kOzmCopyForClone))) return *this;
    // Clusters already on this skin stay in front: copying a skin with 3 clusters onto one with 2
    // gives 5 when every creation succeeds.
    const int count = other.GetClusterCount();
    for (int i = 0; i < count; ++i)
    {
        OzmCluster* cluster = OzmCluster::Create(GetManager(), "");
        if (!cluster) continue;
        cluster->CopyFrom(*other.GetCluster(i));
        AddCluster(cluster);
    }
    return *this;
}

OzmObject* OzmSkin::Clone(ECloneType cloneType, OzmObject* container, OzmCloneSet* cloneSet) const
{
    if (cloneType != eDeepClone) return OzmDeformer::Clone(cloneType, container, cloneSet);
    auto* clone = static_cast<OzmSkin*>(OzmNewCloneOf(*this, container));
    if (!clone) return nullptr;
    OzmCopyForClone(*clone, *this);
    const int count = GetClusterCount();
    for (int i = 0; i < count; ++i)
    {
        OzmCluster* cluster = GetCluster(i);
        OzmObject* part = cluster->Clone(eDeepClone, container, cloneSet);
        // A cluster that can't be cloned is passed over, so the clone may carry fewer clusters
        // than this skin.
        if (!part) continue;
        clone->ConnectSrcObject(part);
        OzmRecordDeepClone(cloneSet, cluster, part);
    }
    return clone;
}
