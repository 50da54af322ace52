// Skins and blend shapes carried from one geometry to another through a
// control-point weighted mapping, or re-sampled through a surface
// evaluator.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/converter.h"
#include "geometry/evaluation/grid_shares.h"
#include "geometry/evaluation/lanes.h"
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

// totals[q] = the sum of shares[16 q + k[t]] for t < count in order, for
// q < pairs; the terms unrolled for the counts a neighbourhood of 4 x 4
// usually meets a cluster in.
template <int count>
void SumUnitTerms(const int* k, const OzmLanes* shares, int pairs, OzmLanes* totals)
{
    int terms[count];
    for (int t = 0; t < count; ++t) terms[t] = k[t];
    for (int q = 0; q < pairs; ++q)
    {
        const OzmLanes* share = shares + 16 * q;
        OzmLanes total = share[terms[0]];
        for (int t = 1; t < count; ++t) total += share[terms[t]];
        totals[q] = total;
    }
}

using UnitSums = void (*)(const int*, const OzmLanes*, int, OzmLanes*);
constexpr UnitSums kUnitSums[10] = {nullptr,         SumUnitTerms<1>, SumUnitTerms<2>, SumUnitTerms<3>,
                                    SumUnitTerms<4>, SumUnitTerms<5>, SumUnitTerms<6>, SumUnitTerms<7>,
                                    SumUnitTerms<8>, SumUnitTerms<9>};

// Each rebuilt cluster's new relations go straight into it: the cluster is
// extended by the most it can receive, written in place and cut down to
// those written at the end. A null cluster's relations go to a scratch run
// and are dropped.
class ClusterWriter
{
public:
    // bounds: per cluster the most relations it can receive.
    ClusterWriter(OzmCluster* const* clusters, const int* bounds, int count) : mClusters(clusters), mCount(count)
    {
        mIndexArray.Resize(count);
        mWeightArray.Resize(count);
        mSizeArray.Resize(count);
        mHeldArray.Resize(count);
        mIndices = mIndexArray.GetArray();
        mWeights = mWeightArray.GetArray();
        mSizes = mSizeArray.GetArray();
        int* held = mHeldArray.GetArray();
        int scratch = 0;
        for (int c = 0; c < count; ++c)
        {
            mSizes[c] = 0;
            held[c] = clusters[c] ? clusters[c]->GetControlPointIndicesCount() : -1;
            if (held[c] < 0 || !clusters[c]->ExtendControlPoints(bounds[c], mIndices[c], mWeights[c]))
            {
                held[c] = -1;
                if (bounds[c] > scratch) scratch = bounds[c];
            }
        }
        if (scratch > 0)
        {
            mScratchIndices.Resize(scratch);
            mScratchWeights.Resize(scratch);
        }
        for (int c = 0; c < count; ++c)
            if (held[c] < 0)
            {
                mIndices[c] = mScratchIndices.GetArray();
                mWeights[c] = mScratchWeights.GetArray();
            }
    }

    // A zero weight relates nothing.
    void Relate(int c, int g, double weight)
    {
        if (weight == 0.0) return;
        const int at = mSizes[c]++;
        mIndices[c][at] = g;
        mWeights[c][at] = weight;
    }

    // Relate(c, g + 2 q, totals[q][0]) then Relate(c, g + 2 q + 1,
    // totals[q][1]) for q < pairs. Each grid point is written where it
    // would go and kept unless its weight is 0: the cluster has room for
    // every grid point of the spans it meets.
    void RelateRun(int c, int g, const OzmLanes* totals, int pairs)
    {
        int at = mSizes[c];
        int* index = mIndices[c];
        double* weight = mWeights[c];
        // Usually no weight is 0 and the run goes in whole.
        bool whole = true;
        for (int q = 0; q < pairs; ++q) whole &= (totals[q][0] != 0.0) & (totals[q][1] != 0.0);
        if (whole)
        {
            for (int q = 0; q < pairs; ++q)
            {
                index[at + 2 * q] = g + 2 * q;
                index[at + 2 * q + 1] = g + 2 * q + 1;
                OzmStoreLanes(weight + at + 2 * q, totals[q]);
            }
            mSizes[c] = at + 2 * pairs;
            return;
        }
        for (int q = 0; q < pairs; ++q, g += 2)
        {
            const OzmLanes total = totals[q];
            index[at] = g;
            weight[at] = total[0];
            at += total[0] != 0.0;
            index[at] = g + 1;
            weight[at] = total[1];
            at += total[1] != 0.0;
        }
        mSizes[c] = at;
    }

    // Every extended cluster keeps the relations written.
    void Finish()
    {
        const int* held = mHeldArray.GetArray();
        for (int c = 0; c < mCount; ++c)
            if (held[c] >= 0) mClusters[c]->SetControlPointIWCount(held[c] + mSizes[c]);
    }

private:
    OzmCluster* const* mClusters;
    int mCount;
    OzmArray<int*> mIndexArray;
    OzmArray<double*> mWeightArray;
    OzmArray<int> mSizeArray, mHeldArray;
    OzmArray<int> mScratchIndices;
    OzmArray<double> mScratchWeights;
    int** mIndices;
    double** mWeights;
    int* mSizes;
};

// One direction's grid samples as the evaluator gives them, and the runs of
// consecutive samples that share their neighbourhood offsets (a span each).
class DirectionSamples
{
public:
    bool Load(const OzmSurfaceEvaluator& evaluator, bool isU)
    {
        const int count = evaluator.GetGridSampleCount(isU);
        if (count <= 0) return false;
        mOffsetArray.Resize(4 * count);
        mBasisArray.Resize(4 * count);
        mRunStartArray.Resize(count + 1);
        int* offset = mOffsetArray.GetArray();
        int* start = mRunStartArray.GetArray();
        mRunCount = 0;
        for (int s = 0; s < count; ++s)
        {
            if (!evaluator.GetGridSample(isU, s, offset + 4 * s, mBasisArray.GetArray() + 4 * s)) return false;
            if (s == 0 || std::memcmp(offset + 4 * s, offset + 4 * (s - 1), 4 * sizeof(int)) != 0)
                start[mRunCount++] = s;
        }
        start[mRunCount] = count;
        return true;
    }

    int RunCount() const { return mRunCount; }
    int RunStart(int r) const { return mRunStartArray.GetArray()[r]; }
    int RunLength(int r) const { return RunStart(r + 1) - RunStart(r); }
    const int* Offsets(int s) const { return mOffsetArray.GetArray() + 4 * s; }
    const double* Basis(int s) const { return mBasisArray.GetArray() + 4 * s; }

private:
    OzmArray<int> mOffsetArray;
    OzmArray<double> mBasisArray;
    OzmArray<int> mRunStartArray;
    int mRunCount = 0;
};

// The control points of the neighbourhood of U run u and V run v, in the
// evaluator's order (V offset major).
void Neighbourhood(const DirectionSamples& us, int u, const DirectionSamples& vs, int v, int index[16])
{
    const int* uOffset = us.Offsets(us.RunStart(u));
    const int* vOffset = vs.Offsets(vs.RunStart(v));
    for (int kv = 0; kv < 4; ++kv)
        for (int ku = 0; ku < 4; ++ku) index[4 * kv + ku] = vOffset[kv] + uOffset[ku];
}

// Grid points of one span share their 16 neighbours, so the walk over the
// neighbours' cluster relations is made once per neighbourhood: a plan
// holds, per cluster met, its terms (neighbour, magnitude of the relation
// weight) in the order the walk meets them. The plans of one row of spans
// live together, so that the grid is composed row by row and every cluster
// receives its grid points in order. With a plan a grid point's sums take
// the walk's additions in the walk's order, but also the terms of its zero
// weights: each adds +0 (a finite relation weight times a normalised 0),
// which leaves the sum as skipping it would. A plan whose clusters meet
// their relations out of order, or with a weight that is not finite, is not
// usable.
class RowPlans
{
public:
    // plans: the most plans of a row; terms: the most terms of a row's
    // plans; most: the most relations of one control point.
    RowPlans(int clusterCount, int plans, int terms, int most)
    {
        const int single = 16 * most > 0 ? 16 * most : 1;
        const int room = terms > 0 ? terms : 1;
        mWalkKArray.Resize(single);
        mWalkSlotArray.Resize(single);
        mNextArray.Resize(single);
        mWalkWeightArray.Resize(single);
        mPlanSlotArray.Resize(plans + 1);
        mUsableArray.Resize(plans > 0 ? plans : 1);
        mSlotArray.Resize(room);
        mTermKArray.Resize(room);
        mTermWeightArray.Resize(room);
        for (OzmArray<int>* array : {&mStampArray, &mClusterSlotArray, &mLastArray})
            array->Resize(clusterCount > 0 ? clusterCount : 1);
        for (int c = 0; c < clusterCount; ++c) mStampArray.GetArray()[c] = -1;
        mPlanSlots = mPlanSlotArray.GetArray();
        mSlots = mSlotArray.GetArray();
        mTermK = mTermKArray.GetArray();
        mTermWeight = mTermWeightArray.GetArray();
        Clear();
    }

    void Clear()
    {
        mPlanCount = 0;
        mSlotCount = 0;
        mTermCount = 0;
        mPlanSlots[0] = 0;
    }

    bool IsUsable(int p) const { return mUsableArray.GetArray()[p] != 0; }

    // The next plan, of the neighbourhood index, over the control points'
    // relations (link[first[p]] to link[first[p + 1]] for point p).
    void Add(const int index[16], const PointLink* link, const int* first)
    {
        ++mNumber;
        bool usable = true;
        int* stamp = mStampArray.GetArray();
        int* clusterSlot = mClusterSlotArray.GetArray();
        int* last = mLastArray.GetArray();
        int* walkK = mWalkKArray.GetArray();
        int* walkSlot = mWalkSlotArray.GetArray();
        double* walkWeight = mWalkWeightArray.GetArray();
        Slot* slots = mSlots + mSlotCount;
        int slotCount = 0;
        int walked = 0;
        // The terms in walk order with their cluster's slot...
        for (int k = 0; k < 16; ++k)
            for (const PointLink *l = link + first[index[k]], *end = link + first[index[k] + 1]; l < end; ++l)
            {
                const int c = l->mCluster;
                if (stamp[c] != mNumber)
                {
                    stamp[c] = mNumber;
                    clusterSlot[c] = slotCount;
                    slots[slotCount++] = Slot{c, 0, 0, true};
                }
                else if (l->mPosition < last[c])
                {
                    usable = false;
                }
                last[c] = l->mPosition;
                if (!std::isfinite(l->mWeight)) usable = false;
                walkK[walked] = k;
                walkSlot[walked] = clusterSlot[c];
                walkWeight[walked++] = l->mWeight;
                ++slots[clusterSlot[c]].mCount;
            }
        // ...then grouped by slot, each group in walk order; a slot whose
        // weights are all of magnitude 1 multiplies nothing.
        int* next = mNextArray.GetArray();
        for (int t = 0, at = mTermCount; t < slotCount; at += slots[t++].mCount)
        {
            slots[t].mFirst = at;
            next[t] = at;
        }
        for (int t = 0; t < walked; ++t)
        {
            const int at = next[walkSlot[t]]++;
            mTermK[at] = walkK[t];
            mTermWeight[at] = std::fabs(walkWeight[t]);
            if (mTermWeight[at] != 1.0) slots[walkSlot[t]].mUnit = false;
        }
        mUsableArray.GetArray()[mPlanCount] = usable ? 1 : 0;
        mSlotCount += slotCount;
        mTermCount += walked;
        mPlanSlots[++mPlanCount] = mSlotCount;
    }

    // Relates grid point g to every cluster of plan p with the sum of its
    // terms, given the magnitudes of the grid point's weights divided by
    // their finite sum. A rounded product's magnitude is the product of the
    // magnitudes, so the signs go before the products; 0 plus the first
    // product is that product.
    void Relate(int p, int g, const double share[16], ClusterWriter& writer) const
    {
        EachTotal(p, share, [&](int cluster, double total) { writer.Relate(cluster, g, total); });
    }

    // Relate for grid points g to g + 2 pairs - 1 (at most kMostPairs
    // pairs), the shares of g + 2 q and g + 2 q + 1 in the lanes of
    // shares[16 q ...]: cluster by cluster, each cluster still getting its
    // grid points in order and each lane's total Relate's operations in
    // Relate's order.
    static constexpr int kMostPairs = kOzmShareMostPairs;
    void RelatePairs(int p, int g, const OzmLanes* shares, int pairs, ClusterWriter& writer) const
    {
        OzmLanes totals[kMostPairs];
        for (const Slot *slot = mSlots + mPlanSlots[p], *end = mSlots + mPlanSlots[p + 1]; slot < end; ++slot)
        {
            const int* k = mTermK + slot->mFirst;
            if (slot->mUnit && slot->mCount <= 9)
            {
                kUnitSums[slot->mCount](k, shares, pairs, totals);
            }
            else if (slot->mUnit)
            {
                for (int q = 0; q < pairs; ++q) totals[q] = shares[16 * q + k[0]];
                for (int t = 1; t < slot->mCount; ++t)
                    for (int q = 0; q < pairs; ++q) totals[q] += shares[16 * q + k[t]];
            }
            else
            {
                const double* weight = mTermWeight + slot->mFirst;
                for (int q = 0; q < pairs; ++q) totals[q] = weight[0] * shares[16 * q + k[0]];
                for (int t = 1; t < slot->mCount; ++t)
                    for (int q = 0; q < pairs; ++q) totals[q] += weight[t] * shares[16 * q + k[t]];
            }
            writer.RelateRun(slot->mCluster, g, totals, pairs);
        }
    }

    // Each cluster of point p's plan with its total of the shares (a double,
    // or one per lane), summed in the plan's order.
    template <class V, class Take>
    void EachTotal(int p, const V share[16], Take&& take) const
    {
        for (const Slot *slot = mSlots + mPlanSlots[p], *end = mSlots + mPlanSlots[p + 1]; slot < end; ++slot)
        {
            const int* k = mTermK + slot->mFirst;
            const int* kEnd = k + slot->mCount;
            V total;
            if (slot->mUnit)
            {
                total = share[*k];
                while (++k < kEnd) total += share[*k];
            }
            else
            {
                const double* weight = mTermWeight + slot->mFirst;
                total = *weight * share[*k];
                while (++k < kEnd) total += *++weight * share[*k];
            }
            take(slot->mCluster, total);
        }
    }

private:
    // A cluster met by a plan: its terms from mFirst on.
    struct Slot
    {
        int mCluster;
        int mFirst;
        int mCount;
        bool mUnit;
    };

    int mNumber = -1;
    int mPlanCount = 0;
    int mSlotCount = 0;
    int mTermCount = 0;
    // Per plan its first slot and whether it is usable; the slots; per term
    // its neighbour and weight magnitude.
    OzmArray<int> mPlanSlotArray, mUsableArray, mTermKArray;
    OzmArray<Slot> mSlotArray;
    OzmArray<double> mTermWeightArray;
    int* mPlanSlots;
    Slot* mSlots;
    int* mTermK;
    double* mTermWeight;
    // One plan's terms in walk order while it is made.
    OzmArray<int> mWalkKArray, mWalkSlotArray, mNextArray;
    OzmArray<double> mWalkWeightArray;
    // Per cluster: the plan that last met it, its slot there, its last
    // relation's position.
    OzmArray<int> mStampArray, mClusterSlotArray, mLastArray;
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
    DirectionSamples us, vs;
    if (!us.Load(evaluator, true) || !vs.Load(evaluator, false)) return false;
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
            int most = 0;
            for (int p = 0; p < sourceCount; ++p)
                if (first[p + 1] - first[p] > most) most = first[p + 1] - first[p];

            // One pass over the neighbourhoods first: a cluster gets at most
            // one relation per grid point of a span whose neighbourhood it
            // meets, so that many are made room for and the relations never
            // move; and the room the plans of one row of spans need.
            const int uRuns = us.RunCount();
            const int vRuns = vs.RunCount();
            OzmArray<int> stamps, lasts, toucheds;
            OzmArray<double> clusterSums;
            OzmArray<long long> bounds;
            for (OzmArray<int>* array : {&stamps, &lasts, &toucheds}) array->Resize(clusterCount);
            clusterSums.Resize(clusterCount);
            bounds.Resize(clusterCount);
            int* stamp = stamps.GetArray();
            int* last = lasts.GetArray();
            int* touched = toucheds.GetArray();
            double* sums = clusterSums.GetArray();
            long long* bound = bounds.GetArray();
            for (int c = 0; c < clusterCount; ++c)
            {
                stamp[c] = -1;
                bound[c] = 0;
            }
            long long rowTerms = 0;
            int number = 0;
            for (int v = 0; v < vRuns; ++v)
            {
                long long terms = 0;
                for (int u = 0; u < uRuns; ++u, ++number)
                {
                    int index[16];
                    Neighbourhood(us, u, vs, v, index);
                    const long long points = (long long)us.RunLength(u) * vs.RunLength(v);
                    for (int k = 0; k < 16; ++k)
                    {
                        terms += first[index[k] + 1] - first[index[k]];
                        for (int l = first[index[k]]; l < first[index[k] + 1]; ++l)
                            if (stamp[link[l].mCluster] != number)
                            {
                                stamp[link[l].mCluster] = number;
                                bound[link[l].mCluster] += points;
                            }
                    }
                }
                if (terms > rowTerms) rowTerms = terms;
            }
            if (rowTerms > INT_MAX) throw std::bad_alloc();
            OzmArray<int> limits;
            limits.Resize(clusterCount);
            for (int c = 0; c < clusterCount; ++c)
            {
                stamp[c] = -1;
                limits.GetArray()[c] = int(bound[c] < gridCount ? bound[c] : gridCount);
            }

            // The walk itself, for a grid point no plan serves (its plan is
            // not usable, or a weight is not finite): usually every cluster
            // meets its relations in order and the sums run per cluster as
            // the terms come; a cluster met out of order sends the grid point
            // through a stable sort.
            OzmArray<Term> terms;
            terms.Resize(16 * most > 0 ? 16 * most : 1);
            Term* term = terms.GetArray();
            ClusterWriter writer(made, limits.GetArray(), clusterCount);
            auto walk = [&](int g) {
                int index[16];
                double weight[16];
                if (!evaluator.GetGridPointWeights(g, index, weight)) return;
                // Zero weights are not related; NaN ones are.
                double sum = 0.0;
                for (int k = 0; k < 16; ++k) sum += std::fabs(weight[k]);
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
                    for (int t = 0; t < touchedCount; ++t) writer.Relate(touched[t], g, sums[touched[t]]);
                    return;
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
                    writer.Relate(cluster, g, total);
                }
            };

            // Row by row of spans: the row's plans (and the factors of their
            // neighbours), then its grid points in order.
            const double* factors = evaluator.GetGridWeightFactors();
            const int pu = us.RunStart(uRuns);
            RowPlans plans(clusterCount, uRuns, int(rowTerms), most);
            // A weight's magnitude is the product of the magnitudes (the
            // rounding does not look at signs): the bases and factors are
            // taken absolute once, the bases spread over the 16 neighbours
            // (U repeated, V each four times).
            // For blocks of grid points the U bases by U offset, samples in
            // order (past the last sample zeros, never used).
            OzmArray<double> rowFactors, spreadUs, columnUs;
            if (factors) rowFactors.Resize(16 * uRuns);
            double* factor = rowFactors.GetArray();
            spreadUs.Resize(16 * pu);
            double* spreadU = spreadUs.GetArray();
            for (int a = 0; a < pu; ++a)
                for (int k = 0; k < 16; ++k) spreadU[16 * a + k] = std::fabs(us.Basis(a)[k % 4]);
            const int column = pu + 4;
            columnUs.Resize(4 * column);
            double* columnU = columnUs.GetArray();
            for (int i = 0; i < 4; ++i)
                for (int a = 0; a < column; ++a) columnU[i * column + a] = a < pu ? std::fabs(us.Basis(a)[i]) : 0.0;
            // The shares of a block of pairs come from one call: through
            // the fused path where every magnitude keeps the weights and
            // their sums within its bounds (each of the three factors 0 or
            // within [2^-250, 2^30] keeps a weight 0 or within [2^-751,
            // 2^91], and a sum of 16 below 2^96).
            auto fits = [](double magnitude) {
                return magnitude == 0.0 || (magnitude >= 0x1p-250 && magnitude <= 0x1p30);
            };
            static_assert(0x1p-751 >= kOzmShareLeast && 0x1p96 <= kOzmShareMost);
            bool basesFit = OzmFusedShares();
            for (int a = 0; basesFit && a < pu; ++a)
                for (int k = 0; k < 4; ++k) basesFit = basesFit && fits(std::fabs(us.Basis(a)[k]));
            for (int b = 0; basesFit && b < vs.RunStart(vRuns); ++b)
                for (int k = 0; k < 4; ++k) basesFit = basesFit && fits(std::fabs(vs.Basis(b)[k]));
            constexpr int kBlockPairs = kOzmShareMostPairs;
            OzmLanes blockShares[16 * kBlockPairs];
            OzmLanes blockSums[kBlockPairs];
            bool served[kBlockPairs];
            for (int v = 0; v < vRuns; ++v)
            {
                plans.Clear();
                bool fused = basesFit;
                for (int u = 0; u < uRuns; ++u)
                {
                    int index[16];
                    Neighbourhood(us, u, vs, v, index);
                    plans.Add(index, link, first);
                    if (factors)
                        for (int k = 0; k < 16; ++k)
                        {
                            factor[16 * u + k] = std::fabs(factors[index[k]]);
                            fused = fused && fits(factor[16 * u + k]);
                        }
                }
                for (int b = vs.RunStart(v); b < vs.RunStart(v + 1); ++b)
                {
                    double spreadV[16];
                    for (int k = 0; k < 16; ++k) spreadV[k] = std::fabs(vs.Basis(b)[k / 4]);
                    int g = b * pu;
                    for (int u = 0; u < uRuns; ++u)
                    {
                        const bool usable = plans.IsUsable(u);
                        const double* f = factors ? factor + 16 * u : nullptr;
                        // One grid point: its weight magnitudes, in the
                        // evaluator's order and arithmetic (U basis x V
                        // basis, then times the factor), and their sum.
                        auto one = [&](int sample, int point) {
                            const double* su = spreadU + 16 * sample;
                            OzmLanes pairs[8];
                            for (int j = 0; j < 8; ++j)
                            {
                                pairs[j] = OzmLoadLanes(su + 2 * j) * OzmLoadLanes(spreadV + 2 * j);
                                if (factors) pairs[j] *= OzmLoadLanes(f + 2 * j);
                            }
                            double sum = 0.0;
                            for (int j = 0; j < 8; ++j)
                            {
                                sum += pairs[j][0];
                                sum += pairs[j][1];
                            }
                            // All zero: nothing is related.
                            if (sum == 0.0) return;
                            if (!usable || !std::isfinite(sum))
                            {
                                walk(point);
                                return;
                            }
                            double share[16];
                            for (int j = 0; j < 8; ++j) OzmStoreLanes(share + 2 * j, pairs[j] / sum);
                            plans.Relate(u, point, share, writer);
                        };
                        const int end = us.RunStart(u + 1);
                        int a = us.RunStart(u);
                        // Two grid points of the run at a time, one per lane,
                        // each lane in one's order; a pair the plan does not
                        // serve goes point by point. The shares of a block
                        // of pairs come first (their sums overlap), then the
                        // block's relations cluster by cluster.
                        while (usable && a + 1 < end)
                        {
                            const int pairs = (end - a) / 2 < kBlockPairs ? (end - a) / 2 : kBlockPairs;
                            const OzmShareBlock block{
                                {columnU + a, columnU + column + a, columnU + 2 * column + a, columnU + 3 * column + a},
                                spreadV,
                                f,
                                pairs};
                            OzmComputeShares(block, blockShares, blockSums, fused);
                            for (int p = 0; p < pairs; ++p)
                            {
                                const OzmLanes sum = blockSums[p];
                                served[p] =
                                    sum[0] != 0.0 && sum[1] != 0.0 && std::isfinite(sum[0]) && std::isfinite(sum[1]);
                            }
                            // The served pairs in runs, each unserved one
                            // point by point between them.
                            for (int p = 0; p < pairs;)
                            {
                                int q = p;
                                while (q < pairs && served[q]) ++q;
                                if (q > p) plans.RelatePairs(u, g, blockShares + 16 * p, q - p, writer);
                                a += 2 * (q - p);
                                g += 2 * (q - p);
                                if (q < pairs)
                                {
                                    one(a, g);
                                    one(a + 1, g + 1);
                                    a += 2;
                                    g += 2;
                                    ++q;
                                }
                                p = q;
                            }
                        }
                        for (; a < end; ++a, ++g) one(a, g);
                    }
                }
            }
            writer.Finish();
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
