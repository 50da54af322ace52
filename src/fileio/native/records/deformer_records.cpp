// Skin, cluster and blend-shape channel records, and clusters kept in the
// older "Link" fields of a geometry record.
#include "fileio/native/records/geometry_records_impl.h"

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
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/record_fields.h"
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
// plain: sixteen values of their own, as "Link" fields keep them in every
// file mode; else the file mode's form.
void WriteMatrixField(OzmIO& io, const char* field, const OzmAMatrix& matrix, bool plain = false)
{
    // The codec call is handed the field name, so this path opens and closes no field of its own.
    // The plain path below has to do both around its sixteen values.
    if (!plain) return OzmWriteFieldMatrix(io, field, matrix.Buffer());
    io.BeginFieldWrite(field);
    io.WriteValueRun(16, matrix.Buffer());
    io.EndFieldWrite();
}

}  // namespace
// For export versions up to 2011 the body holds the accuracy alone. Later ones add the type name,
// the control-point indices and, for a blend skin, one weight per index. ReadSkin looks the fields
// up by these same words, so the spelling "Link_DeformAcuracy" has to stay as it is.
void WriteSkin(OzmIO& io, const OzmSkin& skin, int exportVersion)
{
    io.WriteFieldDouble("Link_DeformAcuracy", skin.GetDeformAccuracy());
    if (exportVersion <= 2011) return;
    // The null first slot lets the type's value index the table directly. ReadSkin's table has no
    // such slot and adds 1 instead: type 2 is written as "DualQuaternion", found there at position
    // 1 and turned back into 2. A type outside 1 to 3 writes no name and is read as rigid.
    static const char* const kTypes[] = {nullptr, "Linear", "DualQuaternion", "Blend"};
    const int type = skin.GetSkinningType();
    if (type >= 1 && type <= 3) io.WriteFieldString("SkinningType", kTypes[type]);
    const int count = skin.GetControlPointIndicesCount();
    // Without indices neither array field is written. ReadSkin then keeps its count at 0 and does
    // not look for blend weights either.
    if (count <= 0) return;
    OzmPodBuffer<int> indices;
    indices.Resize(count);
    for (int i = 0; i < count; ++i) indices.SetAt(i, skin.GetControlPointIndices().GetAt(i));
    io.BeginFieldWrite("Indexes");
    OzmWriteFieldArray(io, count, indices.GetArray());
    io.EndFieldWrite();
    // The weights run parallel to "Indexes" and use the same count: weight i belongs to the
    // control point that index i names.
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

// The body of one cluster in either layout. ReadCluster takes back the normal form and
// ReadLinkClusters the linkRecord form; both undo the matrix products made below, so a change to
// what is stored here has to be made in both readers.
void WriteCluster(OzmIO& io, const OzmCluster& cluster, bool linkRecord)
{
    // Normalize is expressed by leaving "Mode" out: both readers set eNormalize before they look
    // for the field. Every mode other than normalize and additive is written as "Total1".
    if (cluster.GetLinkMode() == OzmCluster::eAdditive)
        io.WriteFieldString("Mode", "Additive");
    else if (cluster.GetLinkMode() != OzmCluster::eNormalize)
        io.WriteFieldString("Mode", "Total1");
    io.BeginFieldWrite("UserData");
    io.WriteValueString(cluster.GetUserDataId());
    io.WriteValueString(cluster.GetUserDataValue());
    io.EndFieldWrite();
    const int count = cluster.GetControlPointIndicesCount();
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
        if (linkRecord)
            io.WriteValueRun(count, indices.GetArray());
        else
            OzmWriteFieldArray(io, count, indices.GetArray());
        io.EndFieldWrite();
        io.BeginFieldWrite("Weights");
        if (linkRecord)
            io.WriteValueRun(count, weights.GetArray());
        else
            OzmWriteFieldArray(io, count, weights.GetArray());
        io.EndFieldWrite();
    }
    // The transform is stored relative to the link, as inverse(link) * transform, and the readers
    // multiply by the link again. With plain translations along x, a link at 2 and a transform at
    // 5 store 3, and reading gives 2 + 3 = 5. The link itself is stored unchanged, since the
    // readers need it for this.
    OzmAMatrix transform, link;
    cluster.GetTransformMatrix(transform);
    cluster.GetTransformLinkMatrix(link);
    const OzmAMatrix inverseLink = link.Inverse();
    WriteMatrixField(io, "Transform", inverseLink * transform, linkRecord);
    WriteMatrixField(io, "TransformLink", link, linkRecord);
    if (cluster.GetAssociateModel())
    {
        OzmAMatrix associate;
        cluster.GetTransformAssociateModelMatrix(associate);
        io.BeginFieldWrite("AssociateModel");
        // The name has to come before the block, because ReadLinkClusters reads it as the field's
        // value before it opens the block.
        if (linkRecord) io.WriteValueString(cluster.GetAssociateModel()->GetNameWithNameSpacePrefix().Buffer());
        io.BeginBlockWrite();
        WriteMatrixField(io, "Transform", inverseLink * associate, linkRecord);
        io.EndBlockWrite();
        io.EndFieldWrite();
    }
    // Unlike the other two transforms, the parent matrix is not made relative to the link. It is
    // written and read back as it stands.
    if (cluster.IsTransformParentSet())
    {
        OzmAMatrix parent;
        cluster.GetTransformParentMatrix(parent);
        WriteMatrixField(io, "TransformParent", parent, linkRecord);
    }
}

void WriteWeightedMap(OzmIO& io, const OzmGeometryWeightedMap& map)
{
    // A map without values writes both counts as 0. The loop below then runs zero times, so the
    // null pointer is not used.
    const OzmWeightedMapping* values = map.GetValues();
    const int sources = values ? values->GetElementCount(OzmWeightedMapping::eSource) : 0;
    io.WriteFieldInt("SourceCount", sources);
    io.WriteFieldInt("DestinationCount", values ? values->GetElementCount(OzmWeightedMapping::eDestination) : 0);
    for (int i = 0; i < sources; ++i)
    {
        const int relations = values->GetRelationCount(OzmWeightedMapping::eSource, i);
        // Sources without relations leave no record, so the position of an "IndexMapping" says
        // nothing about its source. That is why each one begins with the source index. Source 3
        // with relations to 7 (weight 0.25) and 9 (weight 0.75) gives 3, 2, 7, 0.25, 9, 0.75.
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

// The percentage is written for every channel. "FullWeights" holds one value per target shape, in
// target order, and is left out when the channel has no targets.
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
    present = OzmReadFieldMatrix(io, field, matrix.Buffer());
    return matrix;
}

}  // namespace
// Versions up to 100 end after the accuracy, and the skin keeps the type it already had. Later
// versions always set a type, which is rigid when the field is missing or holds an unknown word.
void ReadSkin(OzmIO& io, OzmSkin& skin, int version)
{
    if (io.BeginFieldRead("Link_DeformAcuracy"))
    {
        skin.SetDeformAccuracy(io.ReadValueDouble());
        io.EndFieldRead();
    }
    if (version <= 100) return;
    OzmSkin::EType type = OzmSkin::eRigid;
    if (io.BeginFieldRead("SkinningType"))
    {
        const char* text = io.ReadValueString();
        static const char* const kTypes[] = {"Linear", "DualQuaternion", "Blend"};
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
        if (!values) count = 0;
        // The count has to be set before the loops, which store by position, both here and for the
        // blend weights. The getters hand out const arrays, hence the casts.
        skin.SetControlPointIWCount(count);
        auto& indices = const_cast<OzmArray<int>&>(skin.GetControlPointIndices());
        for (int i = 0; i < count; ++i) indices.SetAt(i, values[i]);
        io.EndFieldRead();
    }
    // The order of the conditions matters: the field is opened only when its values will be used,
    // so the matching EndFieldRead inside the block is enough.
    if (count > 0 && type == OzmSkin::eBlend && io.BeginFieldRead("BlendWeights"))
    {
        int n = 0;
        const double* values = OzmReadFieldArrayDouble(io, n);
        if (!values) n = 0;
        auto& weights = const_cast<OzmArray<double>&>(skin.GetControlPointBlendWeights());
        // The index count decides the length. Four indices with two weights give w0, w1, 0, 0, and
        // surplus weights are ignored.
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
}

void ReadCluster(OzmIO& io, OzmCluster& cluster)
{
    // Set first because the writer leaves "Mode" out for this case. An unknown word also leaves it
    // in place.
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
        // The id is copied out before the next ReadValueString, so it does not depend on the first
        // pointer staying valid. Text beyond 1023 characters is cut.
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
        // As with the skin's blend weights, the weights are fitted to the index count: missing
        // ones become 0 and surplus ones are dropped.
        for (int i = 0; i < count; ++i) weights.SetAt(i, i < n ? values[i] : 0.0);
        io.EndFieldRead();
    }
    bool present = false;
    const OzmAMatrix transform = ReadMatrixField(io, "Transform", present);
    const OzmAMatrix link = ReadMatrixField(io, "TransformLink", present);
    // Undoes the writer's inverse(link) * transform, so the link has to stay on the left. If
    // "TransformLink" is absent the link is the identity and the stored transform is taken as it
    // is.
    cluster.SetTransformMatrix(link * transform);
    cluster.SetTransformLinkMatrix(link);
    // Only the matrix is taken from this block. It is relative to the link like the main
    // transform, and is set only when its field is there, so an absent one does not overwrite the
    // cluster's value with an identity.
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

// A missing "FullWeights" leaves the channel untouched, while a field without readable values sets
// its weight count to 0.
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
// Up to 16 values, missing ones 0; false when the field is absent.
bool ReadLinkMatrix(OzmIO& io, const char* field, OzmAMatrix& matrix)
{
    // On an absent field the matrix is left alone, so callers get whatever they passed in.
    // ReadLinkClusters passes freshly constructed matrices and tests the result only where a
    // missing field must not set anything.
    if (!io.BeginFieldRead(field)) return false;
    int count = 0;
    const double* read = OzmReadFieldValuesDouble(io, count);
    if (!read) count = 0;
    double* values = matrix.Buffer();
    for (int i = 0; i < 16; ++i) values[i] = i < count ? read[i] : 0.0;
    io.EndFieldRead();
    return true;
}

// The index of a "Link" naming no control point is kept as read: the
// record never fails, and the scene check that follows the read decides.
void ReportIndexPastPoints(ReadState& state, const OzmCluster& cluster, int index, int points)
{
    // Two ints need at most 11 characters each, so the buffer holds the whole phrase. The link
    // name can be of any length and is therefore appended to the OzmString instead.
    char detail[96];
    std::snprintf(detail, sizeof(detail), "\" names point %d of %d", index, points);
    OzmString text("[Cluster] Bad value in array (Indexes) would cause an out of bounds access: link \"");
    text += cluster.GetLinkName();
    text += detail;
    state.mStatus.AddWarning(text.Buffer());
}

}  // namespace
// The older layout: one cluster per "Link" field, its indices, weights and
// matrices as plain values; the clusters join the geometry's first skin,
// or a new one when it has none.
void ReadLinkClusters(ReadState& state, OzmGeometry& geometry)
{
    // Each "Link" field is read completely, then its cluster joins the skin. Only names are stored
    // for the link and the associate model; OzmBindLinkClusters turns them into nodes later.
    OzmIO& io = state.mIO;
    OzmSkin* skin = geometry.GetDeformerCount(OzmDeformer::eSkin) > 0
                        ? static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin))
                        : nullptr;
    OzmManager* manager = geometry.GetManager();
    OzmObject* container = state.mContainer;
    const int points = geometry.GetControlPointsCount();
    while (io.BeginFieldRead("Link"))
    {
        OzmCluster* cluster = container ? OzmCluster::Create(container, "") : OzmCluster::Create(manager, "");
        if (!cluster)
        {
            // The field is closed before moving on, so that the loop can reach the next "Link".
            io.EndFieldRead();
            continue;
        }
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
            if (io.BeginFieldRead("Indexes"))
            {
                const int* values = OzmReadFieldValuesInt(io, count);
                if (!values) count = 0;
                cluster->SetControlPointIWCount(count);
                auto& indices = const_cast<OzmArray<int>&>(cluster->GetControlPointIndices());
                int first = -1;
                for (int i = 0; i < count; ++i)
                {
                    indices.SetAt(i, values[i]);
                    // Only the first index outside 0 to points - 1 is remembered, which gives at
                    // most one warning per cluster. With 8 points and the values 3, 8, -1, all
                    // three are stored and the warning names point 8.
                    if (first < 0 && (values[i] < 0 || values[i] >= points)) first = i;
                }
                if (first >= 0) ReportIndexPastPoints(state, *cluster, values[first], points);
                io.EndFieldRead();
            }
            if (count > 0 && io.BeginFieldRead("Weights"))
            {
                int n = 0;
                const double* values = OzmReadFieldValuesDouble(io, n);
                if (!values) n = 0;
                auto& weights = const_cast<OzmArray<double>&>(cluster->GetControlPointWeights());
                // Stops at the shorter of the two arrays. Entries past the end of the weights stay
                // as SetControlPointIWCount left them.
                for (int i = 0; i < count && i < n; ++i) weights.SetAt(i, values[i]);
                io.EndFieldRead();
            }
            OzmAMatrix transform, link;
            ReadLinkMatrix(io, "Transform", transform);
            ReadLinkMatrix(io, "TransformLink", link);
            cluster->SetTransformMatrix(link * transform);
            cluster->SetTransformLinkMatrix(link);
            if (io.BeginFieldRead("AssociateModel"))
            {
                cluster->SetAssociateModelName(OzmObject::StripPrefix(io.ReadValueString()));
                if (io.BeginBlockRead())
                {
                    OzmAMatrix associate;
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
        // The skin is made only once a cluster exists, so a geometry without "Link" fields gains
        // no deformer. Later clusters reuse it. A cluster whose field had no block still joins,
        // with just its link name.
        if (!skin)
        {
            skin = container ? OzmSkin::Create(container, "") : OzmSkin::Create(manager, "");
            if (skin) geometry.AddDeformer(skin);
        }
        if (skin) skin->AddCluster(cluster);
    }
}

}  // namespace OzmGeometryRecords

// Works by name lookup, so the nodes must already be in the scene when it is called. A name that
// finds no node leaves the cluster unconnected, without a message.
void OzmBindLinkClusters(OzmScene* scene)
{
    if (!scene) return;
    OzmArray<OzmObject*> clusters;
    OzmCollectSrcObjects(scene->RootProperty, OzmCriteria::ObjectType(OzmCluster::ClassId), clusters);
    for (int i = 0; i < clusters.GetCount(); ++i)
    {
        auto* cluster = static_cast<OzmCluster*>(clusters.GetAt(i));
        if (!cluster) continue;
        // A link that is already set is kept, and an empty name is not looked up. The associate
        // model below follows the same rule.
        if (!cluster->GetLink() && *cluster->GetLinkName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetLinkName()))) cluster->SetLink(node);
        if (!cluster->GetAssociateModel() && *cluster->GetAssociateModelName())
            if (OzmNode* node = scene->FindNodeByName(OzmString(cluster->GetAssociateModelName())))
                cluster->SetAssociateModel(node);
    }
}
