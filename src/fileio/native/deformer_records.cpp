// Skin, cluster and blend-shape channel records, and clusters kept in the
// older "Link" fields of a geometry record.
#include "fileio/native/geometry_records_impl.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/amatrix.h"
#include "base/color.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/vector2.h"
#include "base/vector4.h"
#include "fileio/native/ozm_io.h"
#include "fileio/native/record_fields.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/geometry_weighted_map.h"
#include "geometry/layer.h"
#include "geometry/layer_container.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/pod_buffer.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/data_type.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "platform/text_case.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "scenegraph/weighted_mapping.h"

namespace OzmGeometryRecords {
namespace {
// Passes the matrix's own buffer to the field writer. ReadMatrixField is the reading counterpart,
// so both sides have to agree on the element order of Buffer().
void WriteMatrixField(OzmIO& io, const char* field, const OzmAMatrix& matrix)
{
    OzmWriteFieldMatrix(io, field, matrix.Buffer());
}

}  // namespace
// Writes the deform accuracy for every export version; the skinning type, indices and blend
// weights follow only when exportVersion is above 2011. ReadSkin takes the fields in the same
// order.
void WriteSkin(OzmIO& io, const OzmSkin& skin, int exportVersion)
{
    io.WriteFieldDouble("Link_DeformAcuracy", skin.GetDeformAccuracy());
    if (exportVersion <= 2011) return;
    // The table is indexed by the type value itself, so slot 0 is an unused filler and the range
    // check below keeps it from being written. A type outside 1 to 3 writes no SkinningType field,
    // and ReadSkin then falls back to eRigid.
    static const char* const kTypes[] = {nullptr, "Linear", "DualQuaternion", "Blend"};
    const int type = skin.GetSkinningType();
    if (type >= 1 && type <= 3) io.WriteFieldString("SkinningType", kTypes[type]);
    const int count = skin.GetControlPointIndicesCount();
    if (count <= 0) return;
    OzmPodBuffer<int> indices;
    indices.Resize(count);
    // The indices are copied into a plain buffer because the array writer takes a pointer and a
    // count.
    for (int i = 0; i < count; ++i) indices.SetAt(i, skin.GetControlPointIndices().GetAt(i));
    io.BeginFieldWrite("Indexes");
    OzmWriteFieldArray(io, count, indices.GetArray());
    io.EndFieldWrite();
    // The weights use the count of the indices, one weight per index, and are written for the
    // blend type alone. ReadSkin applies the same condition before it looks for the field.
    if (type == OzmSkin::eBlend)
    {
        OzmPodBuffer<double> weights;
        weights.Resize(count);
        for (int i = 0; i < count; ++i) weights.SetAt(i, skin.GetControlPointBlendWeights().GetAt(i));
        io.BeginFieldWrite("BlendWeights");
        OzmWriteFieldArray(io, count, weights.GetArray());
        io.EndFieldWrite();
    }
}

// Writes mode, user data, indices with weights, then the matrices. Transform and the associate
// matrix are stored relative to the link matrix, so a reader needs TransformLink to rebuild them;
// the parent matrix is stored as it is.
void WriteCluster(OzmIO& io, const OzmCluster& cluster, bool withAssociateName)
{
    // eNormalize writes no Mode field, since the readers set that mode before they look for one.
    // Any mode other than eNormalize and eAdditive is written as "Total1".
    if (cluster.GetLinkMode() == OzmCluster::eAdditive)
        io.WriteFieldString("Mode", "Additive");
    else if (cluster.GetLinkMode() != OzmCluster::eNormalize)
        io.WriteFieldString("Mode", "Total1");
    // The field holds two strings whose order matters: the readers take the first as the id and
    // the second as the value.
    io.BeginFieldWrite("UserData");
    io.WriteValueString(cluster.GetUserDataId());
    io.WriteValueString(cluster.GetUserDataValue());
    io.EndFieldWrite();
    const int count = cluster.GetControlPointIndicesCount();
    // An empty cluster writes neither field. Otherwise both arrays get the same length, so
    // position i in Indexes belongs to position i in Weights.
    if (count > 0)
    {
        OzmPodBuffer<int> indices;
        OzmPodBuffer<double> weights;
        indices.Resize(count);
        weights.Resize(count);
        for (int i = 0; i < count; ++i)
        {
            indices.SetAt(i, cluster.GetControlPointIndices().GetAt(i));
            weights.SetAt(i, cluster.GetControlPointWeights().GetAt(i));
        }
        io.BeginFieldWrite("Indexes");
        OzmWriteFieldArray(io, count, indices.GetArray());
        io.EndFieldWrite();
        io.BeginFieldWrite("Weights");
        OzmWriteFieldArray(io, count, weights.GetArray());
        io.EndFieldWrite();
    }
    OzmAMatrix transform, link;
    cluster.GetTransformMatrix(transform);
    cluster.GetTransformLinkMatrix(link);
    // The readers multiply by link from the left, which cancels this inverse: link * (inverseLink
    // * transform) gives transform. With pure translations along one axis, transform 5 and link 2
    // are stored as 3 and 2, and read back as 2 + 3 = 5. Swapping the factors would break this
    // once rotations are involved.
    const OzmAMatrix inverseLink = link.Inverse();
    WriteMatrixField(io, "Transform", inverseLink * transform);
    WriteMatrixField(io, "TransformLink", link);
    if (cluster.GetAssociateModel())
    {
        OzmAMatrix associate;
        cluster.GetTransformAssociateModelMatrix(associate);
        io.BeginFieldWrite("AssociateModel");
        // The name is optional and comes before the block. ReadCluster goes straight to the block,
        // while ReadLinkClusters reads a name first.
        if (withAssociateName) io.WriteValueString(cluster.GetAssociateModel()->GetNameWithNameSpacePrefix().Buffer());
        io.BeginBlockWrite();
        WriteMatrixField(io, "Transform", inverseLink * associate);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    // Written only when set, so that the readers can tell an unset parent matrix from one that
    // happens to be identity.
    if (cluster.IsTransformParentSet())
    {
        OzmAMatrix parent;
        cluster.GetTransformParentMatrix(parent);
        WriteMatrixField(io, "TransformParent", parent);
    }
}

void WriteWeightedMap(OzmIO& io, const OzmGeometryWeightedMap& map)
{
    const OzmWeightedMapping* values = map.GetValues();
    // A map without values still writes both counts, as 0, and no IndexMapping fields.
    const int sources = values ? values->GetElementCount(OzmWeightedMapping::eSource) : 0;
    io.WriteFieldInt("SourceCount", sources);
    io.WriteFieldInt("DestinationCount", values ? values->GetElementCount(OzmWeightedMapping::eDestination) : 0);
    for (int i = 0; i < sources; ++i)
    {
        const int relations = values->GetRelationCount(OzmWeightedMapping::eSource, i);
        // Sources without relations are left out, which is why each field starts with its source
        // index. Source 4 with relations to 7 (weight 0.25) and 9 (weight 0.75) gives the values
        // 4, 2, 7, 0.25, 9, 0.75.
        if (relations <= 0) continue;
        io.BeginFieldWrite("IndexMapping");
        io.WriteValueInt(i);
        io.WriteValueInt(relations);
        for (int r = 0; r < relations; ++r)
        {
            const OzmWeightedMapping::Element* relation = values->GetRelation(OzmWeightedMapping::eSource, i, r);
            io.WriteValueInt(relation->mIndex);
            io.WriteValueDouble(relation->mWeight);
        }
        io.EndFieldWrite();
    }
}

// Writes the deform percentage, then one full weight per target shape. A channel without target
// shapes has no FullWeights field, and ReadChannel then leaves the channel's weights alone.
void WriteChannel(OzmIO& io, OzmBlendShapeChannel& channel)
{
    io.WriteFieldDouble("DeformPercent", channel.DeformPercent.Get());
    const int count = channel.GetTargetShapeCount();
    if (count <= 0) return;
    OzmPodBuffer<double> weights;
    weights.Resize(count);
    for (int i = 0; i < count; ++i) weights.SetAt(i, channel.GetTargetShapeFullWeight(i));
    io.BeginFieldWrite("FullWeights");
    OzmWriteFieldArray(io, count, weights.GetArray());
    io.EndFieldWrite();
}

namespace {
// Up to 16 values, missing ones 0; identity when the field is absent.
OzmAMatrix ReadMatrixField(OzmIO& io, const char* field, bool& present)
{
    OzmAMatrix matrix;
    // The flag lets a caller tell an absent field from a stored identity matrix. Each call
    // overwrites it, so it has to be tested before the next read.
    present = OzmReadFieldMatrix(io, field, matrix.Buffer());
    return matrix;
}

}  // namespace
// Restores what WriteSkin wrote. Absent fields are tolerated: each one is skipped or replaced by a
// default, and the field is closed only if it was opened.
void ReadSkin(OzmIO& io, OzmSkin& skin, int version)
{
    if (io.BeginFieldRead("Link_DeformAcuracy"))
    {
        skin.SetDeformAccuracy(io.ReadValueDouble());
        io.EndFieldRead();
    }
    // For these versions the method ends here and leaves the skinning type and indices of the skin
    // as they were.
    if (version <= 100) return;
    OzmSkin::EType type = OzmSkin::eRigid;
    if (io.BeginFieldRead("SkinningType"))
    {
        const char* text = io.ReadValueString();
        static const char* const kTypes[] = {"Linear", "DualQuaternion", "Blend"};
        // The table has no filler entry, so the position is one less than the type value: "Blend"
        // at position 2 becomes type 3. Case is ignored, and an unknown text leaves eRigid in
        // place.
        for (int i = 0; i < 3; ++i)
            if (OzmPlatformCompareNoCase(text, kTypes[i]) == 0) type = OzmSkin::EType(i + 1);
        io.EndFieldRead();
    }
    skin.SetSkinningType(type);
    // Indexes are written for every type, so they are read for every type.
    int count = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = OzmReadFieldArrayInt(io, count);
        // A null result forces the count to 0, so the loop below never reads through the pointer.
        if (!values) count = 0;
        // The count is set before the loop because SetAt fills existing elements in place, through
        // a reference to the skin's own array.
        skin.SetControlPointIWCount(count);
        auto& indices = const_cast<OzmArray<int>&>(skin.GetControlPointIndices());
        for (int i = 0; i < count; ++i) indices.SetAt(i, values[i]);
        io.EndFieldRead();
    }
    if (count > 0 && type == OzmSkin::eBlend && io.BeginFieldRead("BlendWeights"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        auto& weights = const_cast<OzmArray<double>&>(skin.GetControlPointBlendWeights());
        // The index count decides the length. Missing weights become 0 and surplus ones are
        // ignored: with 4 indices and 3 stored weights, the fourth weight is 0.0.
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
}

// Restores a cluster from its own record. The link matrix has to be read before the transform and
// associate matrices can be set, because both are stored relative to it.
void ReadCluster(OzmIO& io, OzmCluster& cluster)
{
    // Set first because the writer leaves the Mode field out for this mode; an unknown text also
    // ends up here.
    cluster.SetLinkMode(OzmCluster::eNormalize);
    if (io.BeginFieldRead("Mode"))
    {
        const char* text = io.ReadValueString();
        if (OzmPlatformCompareNoCase(text, "Additive") == 0)
            cluster.SetLinkMode(OzmCluster::eAdditive);
        else if (OzmPlatformCompareNoCase(text, "Total1") == 0)
            cluster.SetLinkMode(OzmCluster::ELinkMode(2));
        io.EndFieldRead();
    }
    if (io.BeginFieldRead("UserData"))
    {
        char id[1024];
        // The id is copied before the second read, so it does not depend on the first pointer
        // staying valid. Separate statements also fix the order, which two reads in one argument
        // list would not. An id longer than 1023 bytes is cut.
        std::snprintf(id, sizeof(id), "%s", io.ReadValueString());
        cluster.SetUserData(id, io.ReadValueString());
        io.EndFieldRead();
    }
    int count = 0;
    if (io.BeginFieldRead("Indexes"))
    {
        const int* values = OzmReadFieldArrayInt(io, count);
        if (!values) count = 0;
        cluster.SetControlPointIWCount(count);
        auto& indices = const_cast<OzmArray<int>&>(cluster.GetControlPointIndices());
        for (int i = 0; i < count; ++i) indices.SetAt(i, values[i]);
        io.EndFieldRead();
    }
    if (count > 0 && io.BeginFieldRead("Weights"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        auto& weights = const_cast<OzmArray<double>&>(cluster.GetControlPointWeights());
        // Weights are matched to indices by position; positions past the stored weights get 0.0.
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
    // The flag is ignored for the first two matrices, so an absent Transform or TransformLink
    // counts as identity. It is tested for the associate and parent matrices, which stay unset
    // when absent.
    bool present = false;
    const OzmAMatrix transform = ReadMatrixField(io, "Transform", present);
    const OzmAMatrix link = ReadMatrixField(io, "TransformLink", present);
    // Undoes the inverse link factor applied by WriteCluster.
    cluster.SetTransformMatrix(link * transform);
    cluster.SetTransformLinkMatrix(link);
    if (io.BeginFieldRead("AssociateModel"))
    {
        if (io.BeginBlockRead())
        {
            const OzmAMatrix associate = ReadMatrixField(io, "Transform", present);
            if (present) cluster.SetTransformAssociateModelMatrix(link * associate);
            io.EndBlockRead();
        }
        io.EndFieldRead();
    }
    const OzmAMatrix parent = ReadMatrixField(io, "TransformParent", present);
    if (present) cluster.SetTransformParentMatrix(parent);
}

// Sizes the channel's full weights to the stored count and fills them in order. A field whose
// array cannot be read sets the count to 0, whereas an absent field changes nothing.
void ReadChannel(OzmIO& io, OzmBlendShapeChannel& channel)
{
    if (!io.BeginFieldRead("FullWeights")) return;
    int n = 0;
    const double* values = OzmReadFieldArrayDouble(io, n);
    if (!values) n = 0;
    channel.SetFullWeightsCount(n);
    auto& weights = const_cast<OzmArray<double>&>(channel.GetTargetShapeFullWeights());
    for (int i = 0; i < n; ++i) weights.SetAt(i, values[i]);
    io.EndFieldRead();
}

namespace {
// The values of the current field as doubles, at most limit; the count read.
int ReadDoubleValues(OzmIO& io, double* values, int limit)
{
    const int count = io.GetValueCount();
    int taken = 0;
    // Stops at whichever comes first, the end of the field or the room in the buffer, so surplus
    // values stay unread.
    for (; taken < count && taken < limit; ++taken) values[taken] = io.ReadValueDouble();
    return taken;
}

// Returns false and leaves the matrix untouched when the field is absent. A field with fewer than
// 16 values is accepted, and the rest of the matrix becomes 0.
bool ReadLinkMatrix(OzmIO& io, const char* field, OzmAMatrix& matrix)
{
    if (!io.BeginFieldRead(field)) return false;
    double values[16] = {};
    ReadDoubleValues(io, values, 16);
    std::memcpy(matrix.Buffer(), values, sizeof(values));
    io.EndFieldRead();
    return true;
}

}  // namespace
// The older layout: one cluster per "Link" field, its indices and weights
// as plain values; the clusters join the geometry's first skin, or a new
// one when it has none.
void ReadLinkClusters(ReadState& state, OzmGeometry& geometry)
{
    OzmIO& io = state.mIO;
    // Only the first skin is used, even if the geometry has several.
    OzmSkin* skin = geometry.GetDeformerCount(OzmDeformer::eSkin) > 0
                        ? static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin))
                        : nullptr;
    OzmManager* manager = geometry.GetManager();
    OzmObject* container = state.mContainer;
    // Each pass takes the next "Link" field and ends when none is left. Every path through the
    // body has to close the field before the next one is sought.
    while (io.BeginFieldRead("Link"))
    {
        // New objects go into the container when the read state has one, otherwise directly into
        // the manager. The skin created below follows the same rule.
        OzmCluster* cluster = container ? OzmCluster::Create(container, "") : OzmCluster::Create(manager, "");
        if (!cluster)
        {
            io.EndFieldRead();
            continue;
        }
        // Only the name is kept here; OzmBindLinkClusters later looks up the node it refers to.
        cluster->SetLinkName(OzmObject::StripPrefix(io.ReadValueString()));
        if (io.BeginBlockRead())
        {
            cluster->SetLinkMode(OzmCluster::eNormalize);
            if (io.BeginFieldRead("Mode"))
            {
                const char* text = io.ReadValueString();
                if (OzmPlatformCompareNoCase(text, "Additive") == 0)
                    cluster->SetLinkMode(OzmCluster::eAdditive);
                else if (OzmPlatformCompareNoCase(text, "Total1") == 0)
                    cluster->SetLinkMode(OzmCluster::ELinkMode(2));
                io.EndFieldRead();
            }
            if (io.BeginFieldRead("UserData"))
            {
                char id[1024];
                std::snprintf(id, sizeof(id), "%s", io.ReadValueString());
                cluster->SetUserData(id, io.ReadValueString());
                io.EndFieldRead();
            }
            int count = 0;
            // An index naming no control point is dropped with its weight.
            OzmArray<bool> dropped;
            int droppedCount = 0;
            if (io.BeginFieldRead("Indexes"))
            {
                count = io.GetValueCount();
                cluster->SetControlPointIWCount(count);
                // The flags run parallel to the cluster's index array, so that the compaction
                // further down can find the weight that belongs to each bad index.
                dropped.Resize(cluster->GetControlPointIndices().GetCount());
                auto& indices = const_cast<OzmArray<int>&>(cluster->GetControlPointIndices());
                const int points = geometry.GetControlPointsCount();
                for (int i = 0; i < count && i < indices.GetCount(); ++i)
                {
                    const int value = io.ReadValueInt();
                    // Valid indices run from 0 to points - 1: with 8 control points, 7 is kept
                    // while 8 and -1 are marked.
                    dropped.SetAt(i, value < 0 || value >= points);
                    if (dropped.GetAt(i)) ++droppedCount;
                    // A bad index is stored for now, which keeps positions aligned with the
                    // weights still to be read.
                    indices.SetAt(i, value);
                }
                io.EndFieldRead();
            }
            if (count > 0 && io.BeginFieldRead("Weights"))
            {
                auto& weights = const_cast<OzmArray<double>&>(cluster->GetControlPointWeights());
                const int n = io.GetValueCount();
                for (int i = 0; i < count && i < n && i < weights.GetCount(); ++i)
                    weights.SetAt(i, io.ReadValueDouble());
                io.EndFieldRead();
            }
            // Runs after the weights are read, since removing indices earlier would shift them
            // against their weights. The problem is reported once per cluster, however many
            // indices are bad.
            if (droppedCount > 0)
            {
                Report(state, OzmStatus::eIndexOutOfRange,
                       "[Cluster] Bad value in array (Indexes) would cause an out of bounds access");
                auto& indices = const_cast<OzmArray<int>&>(cluster->GetControlPointIndices());
                auto& weights = const_cast<OzmArray<double>&>(cluster->GetControlPointWeights());
                int kept = 0;
                // Moves the kept pairs to the front in place. This works because kept never
                // exceeds i, so no unread entry is overwritten. With 8 points, indices 3, 9, 5 and
                // weights 0.2, 0.3, 0.5 become 3, 5 and 0.2, 0.5, and the count drops to 2.
                for (int i = 0; i < indices.GetCount() && i < weights.GetCount(); ++i)
                {
                    if (i < dropped.GetCount() && dropped.GetAt(i)) continue;
                    indices.SetAt(kept, indices.GetAt(i));
                    weights.SetAt(kept, weights.GetAt(i));
                    ++kept;
                }
                cluster->SetControlPointIWCount(kept);
            }
            OzmAMatrix transform, link;
            // The results are not checked: an absent field leaves its matrix as constructed, and
            // both matrices are set on the cluster either way.
            ReadLinkMatrix(io, "Transform", transform);
            ReadLinkMatrix(io, "TransformLink", link);
            cluster->SetTransformMatrix(link * transform);
            cluster->SetTransformLinkMatrix(link);
            if (io.BeginFieldRead("AssociateModel"))
            {
                // As with the link, the model is remembered by name and bound to a node later.
                cluster->SetAssociateModelName(OzmObject::StripPrefix(io.ReadValueString()));
                if (io.BeginBlockRead())
                {
                    OzmAMatrix associate;
                    // The associate matrix is relative to the link matrix as well, and is set only
                    // when its field exists.
                    if (ReadLinkMatrix(io, "Transform", associate))
                        cluster->SetTransformAssociateModelMatrix(link * associate);
                    io.EndBlockRead();
                }
                io.EndFieldRead();
            }
            OzmAMatrix parent;
            if (ReadLinkMatrix(io, "TransformParent", parent)) cluster->SetTransformParentMatrix(parent);
            io.EndBlockRead();
        }
        io.EndFieldRead();
        // The skin is made on first need, so a geometry without "Link" fields gains none, and
        // later clusters share it. If creation fails, this cluster is not attached and the next
        // field tries again.
        if (!skin)
        {
            skin = container ? OzmSkin::Create(container, "") : OzmSkin::Create(manager, "");
            if (skin) geometry.AddDeformer(skin);
        }
        if (skin) skin->AddCluster(cluster);
    }
}

}  // namespace OzmGeometryRecords

// Turns the names stored by ReadLinkClusters into node connections. It has to run once the scene's
// nodes exist, because a name that finds no node leaves the cluster unbound.
void OzmBindLinkClusters(OzmScene* scene)
{
    if (!scene) return;
    OzmArray<OzmObject*> clusters;
    // Visits the clusters found as sources of the scene's root property.
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(OzmCluster::ClassId), clusters);
    for (int i = 0; i < clusters.GetCount(); ++i)
    {
        auto* cluster = static_cast<OzmCluster*>(clusters.GetAt(i));
        if (!cluster) continue;
        // A link that is already set is kept, and an empty name, whose first character is the
        // terminator, is skipped without a search.
        if (!cluster->GetLink() && *cluster->GetLinkName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetLinkName()))) cluster->SetLink(node);
        // The associate model is handled independently, so a cluster whose link was not found can
        // still get its model.
        if (!cluster->GetAssociateModel() && *cluster->GetAssociateModelName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetAssociateModelName())))
                cluster->SetAssociateModel(node);
    }
}
