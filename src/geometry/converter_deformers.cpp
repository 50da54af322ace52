// Skins and blend shapes carried from one geometry to another through a
// control-point weighted mapping, or re-sampled through a surface
// evaluator.
#include <cmath>
#include <cstdint>
#include <cstring>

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

namespace {

// Every skin of the destination goes; the source's first skin comes back
// as a deep clone whose clusters are those rebuild(clusters, rebuilt) makes.
template <class Rebuild>
bool ReplaceSkin(OzmGeometry& source, OzmGeometry& destination, Rebuild rebuild)
{
    auto* skin = static_cast<OzmSkin*>(source.GetDeformer(0, OzmDeformer::eSkin));
    while (OzmDeformer* old = destination.GetDeformer(0, OzmDeformer::eSkin))
    {
        old->Destroy();
        if (destination.GetDeformer(0, OzmDeformer::eSkin) == old) return false;
    }
    if (!skin) return true;
    OzmArray<OzmCluster*> clusters;
    for (int c = 0; c < skin->GetClusterCount(); ++c)
        if (OzmCluster* cluster = skin->GetCluster(c)) clusters.Add(cluster);
    OzmArray<OzmCluster*> rebuilt;
    rebuild(clusters, rebuilt);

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
    destination.AddDeformer(copy);
    return true;
}

// A new cluster with the old one's links, user data and matrices.
OzmCluster* StartCluster(OzmManager* manager, const OzmCluster& old, OzmCluster::ELinkMode mode)
{
    OzmCluster* cluster = OzmCluster::Create(manager, "");
    if (!cluster) return nullptr;
    cluster->SetLink(old.GetLink());
    cluster->SetAssociateModel(old.GetAssociateModel());
    cluster->SetUserData(old.GetUserDataId(), old.GetUserDataValue());
    cluster->SetLinkMode(mode == OzmCluster::eNormalize ? OzmCluster::eTotalOne : mode);
    OzmAMatrix matrix;
    cluster->SetTransformMatrix(old.GetTransformMatrix(matrix));
    cluster->SetTransformLinkMatrix(old.GetTransformLinkMatrix(matrix));
    cluster->SetTransformAssociateModelMatrix(old.GetTransformAssociateModelMatrix(matrix));
    return cluster;
}

// The weight divided by the sum, made absolute; 0 for a zero sum.
double NormalizedAbsolute(double weight, double sum)
{
    const double value = sum == 0.0 ? 0.0 : weight / sum;
    return value < 0.0 ? -value : value;
}

// One cluster's relation to a control point: the cluster, the relation's
// position in it and its weight.
struct PointLink
{
    int mCluster;
    int mPosition;
    double mWeight;
};

// One term of a grid point's cluster sums, keyed by cluster then position.
struct Term
{
    uint64_t mKey;
    double mValue;
};

}  // namespace

bool OzmGeometryConverter::TransferSkin(OzmGeometry* source, OzmGeometry* destination, OzmWeightedMapping& mapping)
{
    if (!source || !destination || !mManager || !MappingFits(*source, *destination, mapping)) return false;
    const int sourceCount = source->GetControlPointsCount();
    return ReplaceSkin(*source, *destination,
                       [&](const OzmArray<OzmCluster*>& clusters, OzmArray<OzmCluster*>& rebuilt) {
                           RebuildClusters(clusters, sourceCount, mapping, rebuilt);
                       });
}

bool OzmGeometryConverter::TransferSkinEvaluated(OzmGeometry* source, OzmMesh* destination,
                                                 const OzmSurfaceEvaluator& evaluator)
{
    if (!source || !destination || !mManager) return false;
    const int sourceCount = source->GetControlPointsCount();
    const int gridCount = destination->GetControlPointsCount();
    int probe[16];
    double probeWeights[16];
    if (gridCount <= 0 || !evaluator.GetGridPointWeights(gridCount - 1, probe, probeWeights) ||
        evaluator.GetGridPointWeights(gridCount, probe, probeWeights))
        return false;
    return ReplaceSkin(
        *source, *destination, [&](const OzmArray<OzmCluster*>& clusters, OzmArray<OzmCluster*>& result) {
            // The sums RebuildClusters takes over the full mapping, in the same
            // order: per grid point, its neighbourhood normalised (absolute),
            // then per cluster the products over the cluster's relations in
            // order, each relation over the grid point's matching neighbours.
            result.Clear();
            if (clusters.GetCount() == 0 || sourceCount <= 0) return;
            const OzmCluster::ELinkMode mode = clusters.GetAt(0)->GetLinkMode();
            // Per control point its cluster relations, by cluster then position.
            OzmArray<int> firsts;
            firsts.Resize(sourceCount + 1);
            int* first = firsts.GetArray();
            for (int p = 0; p <= sourceCount; ++p) first[p] = 0;
            auto related = [&](const OzmCluster* cluster) {
                const int indices = cluster->GetControlPointIndices().GetCount();
                const int weights = cluster->GetControlPointWeights().GetCount();
                return indices < weights ? indices : weights;
            };
            for (int i = 0; i < clusters.GetCount(); ++i)
            {
                const int* index = clusters.GetAt(i)->GetControlPointIndices().GetArray();
                for (int k = 0, count = related(clusters.GetAt(i)); k < count; ++k)
                    if (index[k] >= 0 && index[k] < sourceCount) ++first[index[k] + 1];
            }
            for (int p = 0; p < sourceCount; ++p) first[p + 1] += first[p];
            OzmArray<PointLink> links;
            links.Resize(first[sourceCount]);
            {
                OzmArray<int> nexts;
                nexts.Resize(sourceCount);
                int* next = nexts.GetArray();
                for (int p = 0; p < sourceCount; ++p) next[p] = first[p];
                for (int i = 0; i < clusters.GetCount(); ++i)
                {
                    const int* index = clusters.GetAt(i)->GetControlPointIndices().GetArray();
                    const double* weight = clusters.GetAt(i)->GetControlPointWeights().GetArray();
                    for (int k = 0, count = related(clusters.GetAt(i)); k < count; ++k)
                        if (index[k] >= 0 && index[k] < sourceCount)
                            links.GetArray()[next[index[k]]++] = PointLink{i, k, weight[k]};
                }
            }
            PointLink* link = links.GetArray();
            if (mode == OzmCluster::eNormalize)
                for (int p = 0; p < sourceCount; ++p)
                {
                    double sum = 0.0;
                    for (int l = first[p]; l < first[p + 1]; ++l) sum += std::fabs(link[l].mWeight);
                    for (int l = first[p]; l < first[p + 1]; ++l)
                        link[l].mWeight = NormalizedAbsolute(link[l].mWeight, sum);
                }

            const int clusterCount = clusters.GetCount();
            OzmArray<OzmCluster*> mades;
            mades.Resize(clusterCount);
            OzmCluster** made = mades.GetArray();
            for (int i = 0; i < clusterCount; ++i) made[i] = StartCluster(mManager, *clusters.GetAt(i), mode);
            // Room for the most terms one grid point can have, made once.
            int most = 0;
            for (int p = 0; p < sourceCount; ++p)
                if (first[p + 1] - first[p] > most) most = first[p + 1] - first[p];
            OzmArray<Term> terms;
            terms.Resize(16 * most > 0 ? 16 * most : 1);
            Term* term = terms.GetArray();
            // Per cluster: the grid point whose sum it holds, the sum, the
            // position of its last relation met; the clusters met.
            OzmArray<int> stamps, lasts, toucheds;
            OzmArray<double> clusterSums;
            stamps.Resize(clusterCount);
            lasts.Resize(clusterCount);
            toucheds.Resize(clusterCount);
            clusterSums.Resize(clusterCount);
            int* stamp = stamps.GetArray();
            int* last = lasts.GetArray();
            int* touched = toucheds.GetArray();
            double* sums = clusterSums.GetArray();
            for (int c = 0; c < clusterCount; ++c) stamp[c] = -1;
            // Each cluster's new relations wait in a short run of its own and
            // reach the cluster a run at a time.
            constexpr int kRun = 128;
            OzmArray<int> runIndices, runCounts;
            OzmArray<double> runWeights;
            runIndices.Resize(kRun * clusterCount);
            runWeights.Resize(kRun * clusterCount);
            runCounts.Resize(clusterCount);
            int* runIndex = runIndices.GetArray();
            double* runWeight = runWeights.GetArray();
            int* runCount = runCounts.GetArray();
            for (int c = 0; c < clusterCount; ++c) runCount[c] = 0;
            auto flush = [&](int c) {
                if (made[c]) made[c]->AddControlPoints(runIndex + kRun * c, runWeight + kRun * c, runCount[c]);
                runCount[c] = 0;
            };
            auto relate = [made, runIndex, runWeight, runCount, &flush](int c, int g, double weight) {
                if (weight == 0.0 || !made[c]) return;
                const int n = runCount[c];
                runIndex[kRun * c + n] = g;
                runWeight[kRun * c + n] = weight;
                runCount[c] = n + 1;
                if (n + 1 == kRun) flush(c);
            };
            // Grid points of one span share their neighbourhood, so the walk
            // over its cluster relations is made once per neighbourhood: the
            // plan holds, per cluster met, its terms (neighbour, relation
            // weight) in the order its sum takes them. A zero weight's terms
            // then add +0 (a finite relation weight times a normalised 0),
            // which leaves every sum as skipping them would. A plan whose
            // clusters meet their relations out of order or with a weight
            // that is not finite, and a grid point whose weight sum is not
            // finite, take the walk below instead.
            const int planTerms = 16 * most > 0 ? 16 * most : 1;
            OzmArray<int> planKs, planTermKs, planTermSlots, planFirsts, planNexts, planClusters, planStamps,
                clusterSlots;
            OzmArray<double> planWeights, planTermWeights;
            planKs.Resize(planTerms);
            planTermKs.Resize(planTerms);
            planNexts.Resize(planTerms);
            planWeights.Resize(planTerms);
            planTermSlots.Resize(planTerms);
            planTermWeights.Resize(planTerms);
            planClusters.Resize(planTerms);
            planFirsts.Resize(planTerms + 1);
            planStamps.Resize(clusterCount);
            clusterSlots.Resize(clusterCount);
            int* planK = planKs.GetArray();
            double* planWeight = planWeights.GetArray();
            int* termK = planTermKs.GetArray();
            int* termSlot = planTermSlots.GetArray();
            int* planNext = planNexts.GetArray();
            double* termWeight = planTermWeights.GetArray();
            int* planCluster = planClusters.GetArray();
            int* planFirst = planFirsts.GetArray();
            int* planStamp = planStamps.GetArray();
            int* clusterSlot = clusterSlots.GetArray();
            for (int c = 0; c < clusterCount; ++c) planStamp[c] = -1;
            int planIndex[16];
            int planNumber = -1, planClusterCount = 0;
            bool planUsable = false;
            auto makePlan = [&](const int index[16]) {
                ++planNumber;
                int walked = 0;
                planClusterCount = 0;
                planUsable = true;
                // The terms in walk order with their cluster's slot, then
                // grouped by slot, each group in walk order.
                for (int k = 0; k < 16; ++k)
                {
                    planIndex[k] = index[k];
                    for (const PointLink *l = link + first[index[k]], *end = link + first[index[k] + 1]; l < end; ++l)
                    {
                        const int c = l->mCluster;
                        if (planStamp[c] != planNumber)
                        {
                            planStamp[c] = planNumber;
                            clusterSlot[c] = planClusterCount;
                            planCluster[planClusterCount++] = c;
                            planFirst[planClusterCount] = 0;
                        }
                        else if (l->mPosition < last[c])
                        {
                            planUsable = false;
                        }
                        last[c] = l->mPosition;
                        if (!std::isfinite(l->mWeight)) planUsable = false;
                        termSlot[walked] = clusterSlot[c];
                        termWeight[walked] = l->mWeight;
                        termK[walked++] = k;
                        ++planFirst[clusterSlot[c] + 1];
                    }
                }
                planFirst[0] = 0;
                for (int t = 0; t < planClusterCount; ++t) planFirst[t + 1] += planFirst[t];
                for (int t = 0; t < planClusterCount; ++t) planNext[t] = planFirst[t];
                for (int t = 0; t < walked; ++t)
                {
                    const int at = planNext[termSlot[t]]++;
                    planK[at] = termK[t];
                    planWeight[at] = termWeight[t];
                }
            };
            for (int g = 0; g < gridCount; ++g)
            {
                int index[16];
                double weight[16];
                if (!evaluator.GetGridPointWeights(g, index, weight)) continue;
                // Zero weights are not related; NaN ones are. A zero adds
                // nothing to the sum.
                double sum = 0.0;
                for (int k = 0; k < 16; ++k) sum += std::fabs(weight[k]);
                // All zero: nothing is related.
                if (sum == 0.0) continue;
                if (planNumber < 0 || std::memcmp(index, planIndex, sizeof(planIndex)) != 0) makePlan(index);
                if (planUsable && std::isfinite(sum))
                {
                    // Signs do not change the magnitude of a rounded
                    // product: the absolute value is taken once, of it.
                    double normalized[16];
                    for (int k = 0; k < 16; ++k) normalized[k] = weight[k] / sum;
                    for (int t = 0; t < planClusterCount; ++t)
                    {
                        double total = 0.0;
                        for (int e = planFirst[t]; e < planFirst[t + 1]; ++e)
                            total += std::fabs(planWeight[e] * normalized[planK[e]]);
                        relate(planCluster[t], g, total);
                    }
                    continue;
                }
                // The walk itself: usually every cluster meets its relations
                // in order and the sums run per cluster as the terms come; a
                // cluster met out of order sends the grid point through a
                // stable sort.
                int touchedCount = 0;
                bool inOrder = true;
                for (int k = 0; k < 16; ++k)
                {
                    if (weight[k] == 0) continue;
                    const double normalized = NormalizedAbsolute(weight[k], sum);
                    for (const PointLink *l = link + first[index[k]], *end = link + first[index[k] + 1]; l < end; ++l)
                    {
                        const int c = l->mCluster;
                        if (stamp[c] != g)
                        {
                            stamp[c] = g;
                            sums[c] = 0.0;
                            touched[touchedCount++] = c;
                        }
                        else if (l->mPosition < last[c])
                        {
                            inOrder = false;
                        }
                        last[c] = l->mPosition;
                        const double product = l->mWeight * normalized;
                        sums[c] += product < 0.0 ? -product : product;
                    }
                }
                if (inOrder)
                {
                    for (int t = 0; t < touchedCount; ++t) relate(touched[t], g, sums[touched[t]]);
                    continue;
                }
                int count = 0;
                for (int k = 0; k < 16; ++k)
                {
                    if (weight[k] == 0) continue;
                    const double normalized = NormalizedAbsolute(weight[k], sum);
                    for (int l = first[index[k]]; l < first[index[k] + 1]; ++l)
                    {
                        const double product = link[l].mWeight * normalized;
                        term[count++] = Term{(uint64_t(uint32_t(link[l].mCluster)) << 32) | uint32_t(link[l].mPosition),
                                             product < 0.0 ? -product : product};
                    }
                }
                // Stable, so a control point met twice keeps its neighbourhood
                // order.
                for (int t = 1; t < count; ++t)
                {
                    const Term moved = term[t];
                    int u = t;
                    for (; u > 0 && term[u - 1].mKey > moved.mKey; --u) term[u] = term[u - 1];
                    term[u] = moved;
                }
                for (int t = 0; t < count;)
                {
                    const int cluster = int(term[t].mKey >> 32);
                    double total = 0.0;
                    for (; t < count && int(term[t].mKey >> 32) == cluster; ++t) total += term[t].mValue;
                    relate(cluster, g, total);
                }
            }
            for (int c = 0; c < clusterCount; ++c) flush(c);
            for (int c = 0; c < clusterCount; ++c)
                if (made[c]) result.Add(made[c]);
        });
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
        OzmCluster* cluster = StartCluster(mManager, *clusters.GetAt(i), mode);
        if (!cluster) continue;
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
