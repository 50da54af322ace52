// Skins and blend shapes carried from one geometry to another through a
// control-point weighted mapping, or re-sampled through a surface
// evaluator.
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/evaluation/surface_evaluator.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/weighted_mapping.h"

namespace {

using Mapping = OzmWeightedMapping;

// The mapping relates exactly the control points of the two geometries.
bool MappingFits(const OzmGeometry& source, const OzmGeometry& destination, const Mapping& mapping)
{
    return mapping.GetElementCount(Mapping::eSource) == source.GetControlPointsCount() &&
           mapping.GetElementCount(Mapping::eDestination) == destination.GetControlPointsCount();
}

// A deep clone of the target with count points and normals by point, every
// fourth component 1.
OzmShape* StartTarget(const OzmShape& target, int count)
{
    OzmObject* clone = target.Clone(OzmObject::eDeepClone);
    if (!clone) return nullptr;
    if (!clone->Is(OzmShape::ClassId))
    {
        clone->Destroy();
        return nullptr;
    }
    auto* shape = static_cast<OzmShape*>(clone);
    shape->InitControlPoints(count);
    shape->InitNormals(0);
    OzmVector4* points = shape->GetControlPoints();
    for (int i = 0; points && i < count; ++i) points[i] = OzmVector4(0.0, 0.0, 0.0, 1.0);
    OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
    if (shape->GetNormals(&normals) && normals && normals->GetCount() > 0)
    {
        void* data = normals->GetLocked(OzmLayerElementArray::eReadWriteLock);
        auto* normal = static_cast<OzmVector4*>(data);
        for (int i = 0; normal && i < normals->GetCount(); ++i) normal[i][3] = 1.0;
        if (data) normals->Release(&data);
    }
    return shape;
}

// The destination's blend shape b and its channel c, made (named like the
// source's) when missing.
OzmBlendShapeChannel* DestinationChannel(OzmManager* manager, OzmGeometry& destination, int b, OzmBlendShape& from,
                                         int c)
{
    auto* shape = static_cast<OzmBlendShape*>(destination.GetDeformer(b, OzmDeformer::eBlendShape));
    if (!shape)
    {
        shape = OzmBlendShape::Create(manager, from.GetName());
        if (!shape) return nullptr;
        destination.AddDeformer(shape);
    }
    if (OzmBlendShapeChannel* channel = shape->GetBlendShapeChannel(c)) return channel;
    OzmBlendShapeChannel* source = from.GetBlendShapeChannel(c);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(manager, source ? source->GetName() : "");
    if (channel) shape->AddBlendShapeChannel(channel);
    return channel;
}

// Calls make(target) for every target shape of the source, in blend-shape,
// channel and target order, and adds what it makes to the destination with
// the target's full weight.
template <class Make>
void ForEachTarget(OzmManager* manager, OzmGeometry& source, OzmGeometry& destination, Make make)
{
    const int shapes = source.GetDeformerCount(OzmDeformer::eBlendShape);
    for (int b = 0; b < shapes; ++b)
    {
        auto* from = static_cast<OzmBlendShape*>(source.GetDeformer(b, OzmDeformer::eBlendShape));
        if (!from) continue;
        for (int c = 0; c < from->GetBlendShapeChannelCount(); ++c)
        {
            OzmBlendShapeChannel* channel = from->GetBlendShapeChannel(c);
            if (!channel || !DestinationChannel(manager, destination, b, *from, c)) continue;
            const OzmArray<double>& fullWeights = channel->GetTargetShapeFullWeights();
            for (int t = 0; t < channel->GetTargetShapeCount(); ++t)
            {
                OzmShape* target = channel->GetTargetShape(t);
                if (!target) continue;
                OzmShape* made = make(*target);
                if (!made) continue;
                const double weight = t < fullWeights.GetCount() ? fullWeights.GetAt(t) : 100.0;
                if (!destination.AddShape(b, c, made, weight)) made->Destroy();
            }
        }
    }
}

}  // namespace

bool OzmGeometryConverter::TransferSkin(OzmGeometry* source, OzmGeometry* destination, OzmWeightedMapping& mapping)
{
    if (!source || !destination || !mManager || !MappingFits(*source, *destination, mapping)) return false;
    auto* skin = static_cast<OzmSkin*>(source->GetDeformer(0, OzmDeformer::eSkin));
    while (OzmDeformer* old = destination->GetDeformer(0, OzmDeformer::eSkin))
    {
        old->Destroy();
        if (destination->GetDeformer(0, OzmDeformer::eSkin) == old) return false;
    }
    if (!skin) return true;
    OzmArray<OzmCluster*> clusters;
    for (int c = 0; c < skin->GetClusterCount(); ++c)
        if (OzmCluster* cluster = skin->GetCluster(c)) clusters.Add(cluster);
    OzmArray<OzmCluster*> rebuilt;
    RebuildClusters(clusters, source->GetControlPointsCount(), mapping, rebuilt);

    OzmObject* clone = skin->Clone(OzmObject::eDeepClone);
    if (!clone || !clone->Is(OzmSkin::ClassId))
    {
        if (clone) clone->Destroy();
        for (int c = 0; c < rebuilt.GetCount(); ++c) rebuilt.GetAt(c)->Destroy();
        return false;
    }
    auto* copy = static_cast<OzmSkin*>(clone);
    // The clone's own clusters give way to the rebuilt ones; those it
    // cloned are ours to destroy.
    while (OzmCluster* cluster = copy->GetCluster(0))
    {
        copy->RemoveCluster(cluster);
        if (clusters.Find(cluster) < 0) cluster->Destroy();
        if (copy->GetCluster(0) == cluster) break;
    }
    for (int c = 0; c < rebuilt.GetCount(); ++c) copy->AddCluster(rebuilt.GetAt(c));
    destination->AddDeformer(copy);
    return true;
}

void OzmGeometryConverter::RebuildClusters(const OzmArray<OzmCluster*>& clusters, int sourceCount,
                                           OzmWeightedMapping& mapping, OzmArray<OzmCluster*>& result)
{
    result.Clear();
    if (clusters.GetCount() == 0 || !mManager) return;
    const OzmCluster::ELinkMode mode = clusters.GetAt(0)->GetLinkMode();
    mapping.Normalize(Mapping::eDestination, true);
    // Cluster i to source point j; indices outside the source are dropped
    // by the mapping itself.
    Mapping byCluster(clusters.GetCount(), sourceCount);
    for (int i = 0; i < clusters.GetCount(); ++i)
    {
        const OzmArray<int>& indices = clusters.GetAt(i)->GetControlPointIndices();
        const OzmArray<double>& weights = clusters.GetAt(i)->GetControlPointWeights();
        const int count = indices.GetCount() < weights.GetCount() ? indices.GetCount() : weights.GetCount();
        for (int k = 0; k < count; ++k) byCluster.Add(i, indices.GetAt(k), weights.GetAt(k));
    }
    if (mode == OzmCluster::eNormalize) byCluster.Normalize(Mapping::eDestination, true);

    // One sum per destination point, reused by every cluster and zeroed as
    // it is read.
    const int destinationCount = mapping.GetElementCount(Mapping::eDestination);
    OzmArray<double> sums;
    sums.Resize(destinationCount > 0 ? destinationCount : 0);
    double* sum = sums.GetArray();
    for (int d = 0; d < destinationCount; ++d) sum[d] = 0.0;
    for (int i = 0; i < clusters.GetCount(); ++i)
    {
        const OzmCluster* old = clusters.GetAt(i);
        OzmCluster* cluster = OzmCluster::Create(mManager, "");
        if (!cluster) continue;
        cluster->SetLink(old->GetLink());
        cluster->SetAssociateModel(old->GetAssociateModel());
        cluster->SetUserData(old->GetUserDataId(), old->GetUserDataValue());
        cluster->SetLinkMode(mode == OzmCluster::eNormalize ? OzmCluster::eTotalOne : mode);
        OzmAMatrix matrix;
        cluster->SetTransformMatrix(old->GetTransformMatrix(matrix));
        cluster->SetTransformLinkMatrix(old->GetTransformLinkMatrix(matrix));
        cluster->SetTransformAssociateModelMatrix(old->GetTransformAssociateModelMatrix(matrix));
        // Absolute products summed per destination point.
        bool any = false;
        for (int r = 0, relations = byCluster.GetRelationCount(Mapping::eSource, i); r < relations; ++r)
        {
            const Mapping::Element* toPoint = byCluster.GetRelation(Mapping::eSource, i, r);
            for (int s = 0, count = mapping.GetRelationCount(Mapping::eSource, toPoint->mIndex); s < count; ++s)
            {
                const Mapping::Element* toDestination = mapping.GetRelation(Mapping::eSource, toPoint->mIndex, s);
                const double product = toPoint->mWeight * toDestination->mWeight;
                sum[toDestination->mIndex] += product < 0.0 ? -product : product;
                any = true;
            }
        }
        for (int d = 0; any && d < destinationCount; ++d)
            if (sum[d] != 0.0)
            {
                cluster->AddControlPointIndex(d, sum[d]);
                sum[d] = 0.0;
            }
        result.Add(cluster);
    }
}

bool OzmGeometryConverter::TransferBlendShapes(OzmGeometry* source, OzmGeometry* destination,
                                               const OzmWeightedMapping& mapping)
{
    if (!source || !destination || !mManager || !MappingFits(*source, *destination, mapping)) return false;
    const int count = destination->GetControlPointsCount();
    ForEachTarget(mManager, *source, *destination, [&](OzmShape& target) -> OzmShape* {
        const int held = target.GetControlPointsCount();
        const OzmVector4* from = target.GetControlPoints();
        // Copied first: the clone's points are rewritten below.
        OzmArray<OzmVector4> snapshot;
        snapshot.Resize(held);
        for (int i = 0; i < held; ++i) snapshot.SetAt(i, from[i]);
        OzmShape* shape = StartTarget(target, count);
        if (!shape) return nullptr;
        OzmVector4* points = shape->GetControlPoints();
        for (int l = 0; points && l < count; ++l)
        {
            double x = 0.0, y = 0.0, z = 0.0;
            for (int r = 0, relations = mapping.GetRelationCount(Mapping::eDestination, l); r < relations; ++r)
            {
                const Mapping::Element* relation = mapping.GetRelation(Mapping::eDestination, l, r);
                // A target holding fewer points than the source gives
                // nothing for the ones it lacks.
                if (relation->mIndex >= held) continue;
                const OzmVector4& p = snapshot.GetArray()[relation->mIndex];
                x += p[0] * relation->mWeight;
                y += p[1] * relation->mWeight;
                z += p[2] * relation->mWeight;
            }
            points[l] = OzmVector4(x, y, z, 1.0);
        }
        return shape;
    });
    return true;
}

bool OzmGeometryConverter::TransferBlendShapesEvaluated(OzmGeometry* source, OzmMesh* destination,
                                                        OzmSurfaceEvaluator& evaluator, int uCount, int vCount)
{
    if (!source || !destination || !mManager) return false;
    const int total = uCount * vCount;
    ForEachTarget(mManager, *source, *destination, [&](OzmShape& target) -> OzmShape* {
        // A target that does not hold the whole grid cannot be sampled.
        if (target.GetControlPointsCount() < total) return nullptr;
        evaluator.SetControlPoints(target.GetControlPoints(), uCount, vCount);
        const int count = int(evaluator.GetUPointCount() * evaluator.GetVPointCount());
        OzmShape* shape = StartTarget(target, count);
        if (!shape) return nullptr;
        OzmLayerElementArrayTemplate<OzmVector4>* normals = nullptr;
        void* data = nullptr;
        if (shape->GetNormals(&normals) && normals) data = normals->GetLocked(OzmLayerElementArray::eReadWriteLock);
        evaluator.SetPointArray(shape->GetControlPoints());
        evaluator.SetNormalArray(static_cast<OzmVector4*>(data));
        const bool evaluated = data && evaluator.Evaluate(nullptr);
        if (data) normals->Release(&data);
        if (!evaluated)
        {
            shape->Destroy();
            return nullptr;
        }
        return shape;
    });
    return true;
}
