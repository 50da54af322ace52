/*
 * Moves a geometry's control points by blend shapes and skins, in place in an array the caller
 * owns. Bind looks up the animation layer and sizes the per-point buffers; ApplyBlendShapes and
 * ApplySkin then work on them, shapes first, because shape offsets are measured from the points
 * passed in. ApplySkin chooses matrices, dual quaternions or a mix, and both kinds run through
 * ForEachEntry, which takes one matrix per cluster from ClusterDeformMatrix and hands the weighted
 * entries to a visitor. The visitor gathers into the buffers and a last loop writes the points. As
 * calls share those buffers, one evaluator cannot serve two threads at once.
 */
#include "animation/control_point_evaluator.h"

#include <cstring>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/anim_layer.h"
#include "animation/anim_stack.h"
#include "base/matrix.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/deformer.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"

namespace {
// A summed rotation no longer than this is left unscaled, so that contributions that cancel out do
// not lead to a division by almost zero.
constexpr double kNormEpsilon = 2.220446049250313e-16;

// Zero in all four parts, unlike the default-constructed quaternion, which the code below uses as
// the identity.
const OzmQuaternion kZeroQuaternion(0.0, 0.0, 0.0, 0.0);

// W = m with all sixteen elements multiplied by w.
OzmAMatrix Weighted(const OzmAMatrix& m, double w)
{
    OzmAMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m[r][c] * w;
    return out;
}

// Overwrites every element after resizing, so binding a second time leaves no values from the
// geometry before.
template <class T>
void Allocate(OzmArray<T>& array, int count, const T& value)
{
    array.Resize(count);
    for (int i = 0; i < count; ++i) array.SetAt(i, value);
}
}  // namespace

// Makes buffers only for what the geometry has, shapes or skins; the Apply methods later compare a
// buffer's size with mCount to see whether it was made.
bool OzmControlPointEvaluator::Bind(OzmNode* node, OzmGeometry* geometry)
{
    // Cleared first, so a failure below leaves the evaluator unbound even when an earlier Bind had
    // succeeded.
    mBound = false;
    if (!node || !geometry || !node->IsConnectedSrcObject(geometry)) return false;
    OzmScene* scene = OzmCast<OzmScene>(node->GetDocument());
    OzmAnimStack* stack = scene ? scene->GetCurrentAnimationStack() : nullptr;
    OzmAnimLayer* layer =
        stack ? static_cast<OzmAnimLayer*>(stack->GetSrcObject(OzmCriteria::ObjectType(OzmAnimLayer::ClassId), 0))
              : nullptr;
    if (!layer) return false;
    mNode = node;
    mGeometry = geometry;
    mLayer = layer;
    mBound = true;
    // A snapshot that all buffers and loops rely on. If the geometry's number of points changes,
    // it has to be bound again.
    mCount = geometry->GetControlPointsCount();
    if (geometry->GetShapeCount() > 0) Allocate(mShapeWork, mCount, OzmVector4());
    if (geometry->GetDeformerCount(OzmDeformer::eSkin) > 0)
    {
        Allocate(mLinearResult, mCount, OzmVector4());
        Allocate(mDualResult, mCount, OzmVector4());
        auto* skin = static_cast<OzmSkin*>(geometry->GetDeformer(0, OzmDeformer::eSkin));
        OzmCluster* lead = skin ? skin->GetCluster(0) : nullptr;
        // Additive clusters multiply their transforms, so each point needs a whole matrix; the
        // other modes add up moved positions and need only a vector.
        if (lead && lead->GetLinkMode() == OzmCluster::eAdditive)
            Allocate(mClusterMatrices, mCount, OzmAMatrix());
        else
            Allocate(mSkinned, mCount, OzmVector4());
        Allocate(mWeightSums, mCount, 0.0);
        Allocate(mAccumulators, mCount, OzmDualQuaternion(kZeroQuaternion, kZeroQuaternion));
    }
    return true;
}

// ---- Blend shapes -------------------------------------------------------------------

bool OzmControlPointEvaluator::ApplyBlendShapes(OzmVector4* points, OzmTime time)
{
    // The zero count has its own test because an empty work buffer would match it.
    if (!mBound || !points || mShapeWork.GetCount() != mCount || mCount == 0) return false;
    OzmVector4* work = mShapeWork.GetArray();
    // Offsets gather in work while points keeps the positions passed in, so each channel measures
    // from the same base. A coordinate at 10 with two targets at 14 and 20, both at 50 percent,
    // becomes 10 + 2 + 5 = 17; measured from the already moved 12, the second channel would add
    // only 4.
    std::memcpy(static_cast<void*>(work), points, sizeof(OzmVector4) * size_t(mCount));
    for (int b = 0, blends = mGeometry->GetDeformerCount(OzmDeformer::eBlendShape); b < blends; ++b)
    {
        auto* blend = static_cast<OzmBlendShape*>(mGeometry->GetDeformer(b, OzmDeformer::eBlendShape));
        for (int c = 0, channels = blend ? blend->GetBlendShapeChannelCount() : 0; c < channels; ++c)
        {
            OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            if (!channel) continue;
            // The percentage's curve on the layer, found without naming it
            // (a name would be copied on every call).
            OzmAnimCurveNode* percent = channel->DeformPercent.GetCurveNode(mLayer, false);
            OzmAnimCurve* curve = percent ? percent->GetCurve(0) : nullptr;
            if (!curve) continue;
            const double f = double(curve->Evaluate(time));
            // Written as a negation so that a NaN from the curve is skipped along with zero and
            // negative values.
            if (!(f > 0.0)) continue;
            const int targets = channel->GetTargetShapeCount();
            const OzmArray<double>& weights = channel->GetTargetShapeFullWeights();
            // Only targets that also have a full weight are considered, so neither list is read
            // past its end.
            const int known = targets < weights.GetCount() ? targets : weights.GetCount();
            if (known == 0) continue;
            // The first target whose full weight f reaches; above the last
            // full weight the last target keeps its pull, so the shape
            // never snaps back.
            int selected = known - 1;
            // The first match wins, which relies on ascending full weights. With 50 and 100, f =
            // 30 or 50 selects target 0 and f = 80 target 1; f = 120 matches none and keeps the
            // preset last target, 1.
            for (int k = 0; k < known; ++k)
            {
                if (f <= weights.GetAt(k))
                {
                    selected = k;
                    break;
                }
            }
            const OzmShape* target = channel->GetTargetShape(selected);
            if (!target) continue;
            const OzmVector4* to = target->GetControlPoints();
            const int reach = target->GetControlPointsCount() < mCount ? target->GetControlPointsCount() : mCount;
            // The percentage becomes a share of the offset: 30 moves a point 0.3 of the way, and
            // 120 carries it past the target by a fifth.
            const double factor = f * 0.01;
            for (int l = 0; l < reach; ++l)
                for (int k = 0; k < 4; ++k) work[l][k] += (to[l][k] - points[l][k]) * factor;
        }
    }
    std::memcpy(static_cast<void*>(points), work, sizeof(OzmVector4) * size_t(mCount));
    return true;
}

// ---- Skins ----------------------------------------------------------------------------

bool OzmControlPointEvaluator::ApplySkin(OzmVector4* points, OzmTime time, const OzmAMatrix* global, OzmPose* pose)
{
    if (!mBound || !points) return false;
    auto* skin = static_cast<OzmSkin*>(mGeometry->GetDeformer(0, OzmDeformer::eSkin));
    // Bind sizes mWeightSums when the geometry has a skin, so another size here means it had none
    // then.
    if (!skin || mWeightSums.GetCount() != mCount) return false;
    const OzmAMatrix g = global ? *global : OzmAMatrix();
    switch (skin->GetSkinningType())
    {
    case OzmSkin::eRigid:
    case OzmSkin::eLinear:
        SkinByMatrices(points, time, g, pose);
        break;
    case OzmSkin::eDualQuaternion:
        SkinByDualQuaternions(points, time, g, pose);
        break;
    case OzmSkin::eBlend:
    {
        // Both start from the points given, so what moved them before
        // (blend shapes) is kept.
        OzmVector4* linear = mLinearResult.GetArray();
        OzmVector4* dual = mDualResult.GetArray();
        std::memcpy(static_cast<void*>(linear), points, sizeof(OzmVector4) * size_t(mCount));
        std::memcpy(static_cast<void*>(dual), points, sizeof(OzmVector4) * size_t(mCount));
        // Each pass works in place and so needs its own copy of the points, but both can use
        // mWeightSums in turn, since each clears it before gathering.
        SkinByMatrices(linear, time, g, pose);
        SkinByDualQuaternions(dual, time, g, pose);
        const OzmArray<double>& blend = skin->GetControlPointBlendWeights();
        // Ends at the shorter of the two counts, so the weight list is not read past its end;
        // points beyond it stay as given.
        const int n = blend.GetCount() < mCount ? blend.GetCount() : mCount;
        for (int i = 0; i < n; ++i)
        {
            const double b = blend.GetAt(i);
            // A weight of 0 takes the matrix result and 1 the dual-quaternion one. With b = 0.25,
            // a coordinate at 8 by matrices and 12 by dual quaternions ends at 3 + 6 = 9.
            points[i] = dual[i] * b + linear[i] * (1.0 - b);
        }
        break;
    }
    default:
        break;
    }
    // True says that a skin was found, not that points moved: a skin without a first cluster also
    // ends here with the points as they were.
    return true;
}

// The visitor supplies Begin, called once per linked cluster with its matrix, and Entry, called
// per usable index and weight. It is passed by value, so it must write its results through
// pointers, as Compose, Sum and Visit do; anything kept in its own fields is lost on return.
template <class Visit>
bool OzmControlPointEvaluator::ForEachEntry(OzmTime time, const OzmAMatrix& global, OzmPose* pose, int& mode,
                                            Visit visit)
{
    auto* first = static_cast<OzmSkin*>(mGeometry->GetDeformer(0, OzmDeformer::eSkin));
    OzmCluster* lead = first ? first->GetCluster(0) : nullptr;
    if (!lead) return false;
    // The first cluster's mode decides for the whole pass how the gathered sums are finished,
    // whatever mode later clusters have.
    mode = lead->GetLinkMode();
    for (int s = 0, skins = mGeometry->GetDeformerCount(OzmDeformer::eSkin); s < skins; ++s)
    {
        auto* skin = static_cast<OzmSkin*>(mGeometry->GetDeformer(s, OzmDeformer::eSkin));
        for (int c = 0, clusters = skin ? skin->GetClusterCount() : 0; c < clusters; ++c)
        {
            OzmCluster* cluster = skin->GetCluster(c);
            // Without a link there is no node to follow, so the cluster adds neither a matrix nor
            // any weight.
            if (!cluster || !cluster->GetLink()) continue;
            // Worked out once per cluster, ahead of its entries, because it evaluates node
            // transforms, which would be costly to repeat per point.
            const OzmAMatrix m = ClusterDeformMatrix(time, global, *cluster, pose);
            const int entries = cluster->GetControlPointIndicesCount();
            const int* indices = cluster->GetControlPointIndices().GetArray();
            const double* weights = cluster->GetControlPointWeights().GetArray();
            const int weighted = cluster->GetControlPointWeights().GetCount();
            // Indices and weights are separate lists; the shorter one sets the limit.
            const int n = entries < weighted ? entries : weighted;
            visit.Begin(m);
            for (int j = 0; j < n; ++j)
            {
                const int idx = indices[j];
                const double w = weights[j];
                // The range test keeps writes inside the per-point buffers, which hold mCount
                // elements. Skipping a zero weight also matters to the additive visitors, which
                // would otherwise mark the point as touched.
                if (idx < 0 || idx >= mCount || w == 0.0) continue;
                visit.Entry(idx, w);
            }
        }
    }
    return true;
}

// Gathers first and writes the points last, since Sum reads the original position again for each
// cluster that affects a point.
void OzmControlPointEvaluator::SkinByMatrices(OzmVector4* points, OzmTime time, const OzmAMatrix& global, OzmPose* pose)
{
    auto* first = static_cast<OzmSkin*>(mGeometry->GetDeformer(0, OzmDeformer::eSkin));
    OzmCluster* lead = first ? first->GetCluster(0) : nullptr;
    if (!lead) return;
    const bool additive = lead->GetLinkMode() == OzmCluster::eAdditive;
    // The buffers were made for the mode the first cluster had at Bind.
    if (additive ? mClusterMatrices.GetCount() != mCount : mSkinned.GetCount() != mCount) return;
    // A sum that is still 0 after the pass marks a point that no cluster moved, and the closing
    // loops leave it alone.
    double* sums = mWeightSums.GetArray();
    std::memset(static_cast<void*>(sums), 0, sizeof(double) * size_t(mCount));
    int mode = lead->GetLinkMode();

    if (additive)
    {
        // Each weighted cluster matrix, with 1 - w on its diagonal,
        // composes onto what the point has.
        OzmAMatrix* matrices = mClusterMatrices.GetArray();
        // Starting from the identity lets the first cluster compose onto "no movement".
        for (int i = 0; i < mCount; ++i) matrices[i] = OzmAMatrix();
        struct Compose
        {
            OzmAMatrix* mMatrices;
            double* mSums;
            OzmAMatrix mM;
            void Begin(const OzmAMatrix& m) { mM = m; }
            void Entry(int idx, double w)
            {
                OzmAMatrix weighted = Weighted(mM, w);
                // Together with the scaling this gives w x M + (1 - w) x identity. For w = 0.25, a
                // diagonal element of 3 becomes 0.75 + 0.75 = 1.5 and a translation of 8 becomes
                // 2, while a last element of 1 stays 1.
                for (int d = 0; d < 4; ++d) weighted[d][d] += 1.0 - w;
                // The new matrix goes on the left and so acts after those already there; the order
                // of the clusters therefore affects the result.
                mMatrices[idx] = weighted * mMatrices[idx];
                // Serves as a mark here, not a total: the closing loop only asks whether it is
                // nonzero.
                mSums[idx] = 1.0;
            }
        };
        if (!ForEachEntry(time, global, pose, mode, Compose{matrices, sums, OzmAMatrix()})) return;
        for (int i = 0; i < mCount; ++i)
            if (sums[i] != 0.0) points[i] = matrices[i].MultT(points[i]);
        return;
    }

    // The weighted sum of the matrices applied to a point is the weighted
    // sum of the point moved by each: summing positions reads and writes a
    // quarter of the bytes a matrix per point would.
    OzmVector4* moved = mSkinned.GetArray();
    std::memset(static_cast<void*>(moved), 0, sizeof(OzmVector4) * size_t(mCount));
    struct Sum
    {
        const OzmVector4* mPoints;
        OzmVector4* mMoved;
        double* mSums;
        OzmAMatrix mM;
        void Begin(const OzmAMatrix& m) { mM = m; }
        void Entry(int idx, double w)
        {
            const OzmVector4& p = mPoints[idx];
            OzmVector4& into = mMoved[idx];
            // Translation sits in row 3 of the matrix and is added in full, so the point is
            // treated as having w = 1 whatever its fourth component holds.
            for (int c = 0; c < 3; ++c) into[c] += w * (p[0] * mM[0][c] + p[1] * mM[1][c] + p[2] * mM[2][c] + mM[3][c]);
            mSums[idx] += w;
        }
    };
    if (!ForEachEntry(time, global, pose, mode, Sum{points, moved, sums, OzmAMatrix()})) return;
    for (int i = 0; i < mCount; ++i)
    {
        const double s = sums[i];
        // Covers points without any weight and points whose weights cancel out, and keeps the
        // division below from meeting a zero.
        if (s == 0.0) continue;
        const OzmVector4 p = points[i];
        OzmVector4 result(moved[i][0], moved[i][1], moved[i][2], p[3]);
        // Take a coordinate at 10 that a single cluster of weight 0.5 carries to 20: moved holds
        // 10 and s is 0.5. eNormalize gives 10 / 0.5 = 20, the full movement; eTotalOne gives 10 +
        // 10 x 0.5 = 15, leaving the missing half of the weight at the old position.
        if (mode == OzmCluster::eNormalize)
            result /= s;
        else if (mode == OzmCluster::eTotalOne)
            result += p * (1.0 - s);
        points[i] = result;
    }
}

// Follows the same gather-then-write order as SkinByMatrices, but blends rotation and translation
// as one dual quaternion per point instead of summing moved positions.
void OzmControlPointEvaluator::SkinByDualQuaternions(OzmVector4* points, OzmTime time, const OzmAMatrix& global,
                                                     OzmPose* pose)
{
    OzmDualQuaternion* accumulators = mAccumulators.GetArray();
    double* sums = mWeightSums.GetArray();
    std::memset(static_cast<void*>(sums), 0, sizeof(double) * size_t(mCount));
    auto* first = static_cast<OzmSkin*>(mGeometry->GetDeformer(0, OzmDeformer::eSkin));
    OzmCluster* lead = first ? first->GetCluster(0) : nullptr;
    if (!lead) return;
    const bool additive = lead->GetLinkMode() == OzmCluster::eAdditive;
    // Additive clusters compose onto the identity; the others sum from zero.
    const OzmDualQuaternion start = additive ? OzmDualQuaternion(OzmQuaternion(), kZeroQuaternion)
                                             : OzmDualQuaternion(kZeroQuaternion, kZeroQuaternion);
    for (int i = 0; i < mCount; ++i) accumulators[i] = start;
    struct Visit
    {
        OzmDualQuaternion* mAccumulators;
        double* mSums;
        bool mAdditive;
        OzmDualQuaternion mD;
        void Begin(const OzmAMatrix& m)
        {
            // Only rotation and translation are read from the matrix, so scaling in a cluster's
            // transform does not reach the points by this path.
            const OzmQuaternion q = m.GetQ();
            mD = OzmDualQuaternion(q, m.GetT());
        }
        void Entry(int idx, double w)
        {
            OzmDualQuaternion& into = mAccumulators[idx];
            if (mAdditive)
            {
                // This cluster's share blended with the identity, the
                // shorter way round, then composed onto what is there.
                OzmDualQuaternion d = mD;
                // A dual quaternion and its negative describe the same movement, so the flip
                // changes only the path the blend with the identity takes.
                if (d.GetReal()[3] < 0.0) d = d * -1.0;
                OzmDualQuaternion blended = d * w;
                blended += OzmDualQuaternion(OzmQuaternion() * (1.0 - w), kZeroQuaternion);
                // A weighted blend is in general no longer of unit length; composed as it is, its
                // length would carry over into each later product.
                blended.Normalize();
                into = blended * into;
                mSums[idx] = 1.0;
                return;
            }
            // Because q and -q are the same rotation, the sign has to be matched to the running
            // sum. If the sum holds 0.5 q and the next cluster brings -q at weight 0.5, their dot
            // product is negative and subtracting gives q; adding would cancel both to zero.
            const OzmDualQuaternion dw = mD * w;
            // The first contribution to a point starts its sum, whichever
            // skin or cluster it comes from.
            if (mSums[idx] == 0.0)
                into = dw;
            else if (into.GetReal().DotProduct(mD.GetReal()) >= 0.0)
                into += dw;
            else
                into -= dw;
            mSums[idx] += w;
        }
    };
    int mode = lead->GetLinkMode();
    if (!ForEachEntry(time, global, pose, mode,
                      Visit{accumulators, sums, additive, OzmDualQuaternion(kZeroQuaternion, kZeroQuaternion)}))
        return;

    for (int i = 0; i < mCount; ++i)
    {
        const double s = sums[i];
        if (s == 0.0) continue;
        OzmDualQuaternion d = accumulators[i];
        const double length = d.GetReal().Length();
        // Both halves are scaled by the same factor, which keeps the translation in step with the
        // rotation it is stored against.
        if (length > kNormEpsilon) d = d * (1.0 / length);
        const OzmVector4 p = points[i];
        // Normalising the sum already spread the weights over a full
        // transform: eNormalize needs nothing more, and eTotalOne keeps
        // 1 - s of the point where it was, as the matrix skinning does.
        OzmVector4 moved = d.Deform(p);
        // With s = 0.5, a coordinate at 10 that the blended transform takes to 20 ends at 10 + 5 =
        // 15.
        if (mode == OzmCluster::eTotalOne) moved = moved * s + p * (1.0 - s);
        points[i] = moved;
    }
}

// ---- Matrices ---------------------------------------------------------------------------

OzmAMatrix OzmControlPointEvaluator::ClusterDeformMatrix(OzmTime time, const OzmAMatrix& global, OzmCluster& cluster,
                                                         OzmPose* pose) const
{
    OzmAMatrix transform;
    cluster.GetTransformMatrix(transform);
    // Where the geometry stood when it was bound, its geometric offset included; both formulas
    // below start from it.
    const OzmAMatrix r = transform * GeometricMatrix(mGeometry->GetNode(0));
    OzmNode* link = cluster.GetLink();
    OzmNode* associate = cluster.GetAssociateModel();
    // This asks the cluster's own mode, not the first cluster's. An additive cluster without an
    // associate model falls through to the ordinary formula.
    if (cluster.GetLinkMode() == OzmCluster::eAdditive && associate)
    {
        OzmAMatrix associateMatrix, linkMatrix;
        cluster.GetTransformAssociateModelMatrix(associateMatrix);
        cluster.GetTransformLinkMatrix(linkMatrix);
        const OzmAMatrix a = associateMatrix * GeometricMatrix(associate);
        const OzmAMatrix aCurrent = NodeGlobalMatrix(associate, time, pose, nullptr);
        const OzmAMatrix l = linkMatrix * GeometricMatrix(link);
        const OzmAMatrix lCurrent = NodeGlobalMatrix(link, time, pose, nullptr);
        // The link's movement relative to the associate model. With both still at their bind
        // placement the product reduces to the inverse of r times r, and nothing moves. For plain
        // shifts along one axis, a link gone from 5 to 9 and an associate gone from 1 to 3 move
        // the point by 4 - 2 = 2. The global argument plays no part in this branch.
        return r.Inverse() * a * aCurrent.Inverse() * lCurrent * l.Inverse() * r;
    }
    OzmAMatrix l;
    cluster.GetTransformLinkMatrix(l);
    const OzmAMatrix lCurrent = NodeGlobalMatrix(link, time, pose, nullptr);
    // Read from the right: r places the point as it was bound, the inverse of l expresses it
    // relative to the link, lCurrent puts it where the link is now, and the inverse of global
    // brings it into the geometry's space. With shifts only, a geometry bound at 2, a link gone
    // from 5 to 9 and an identity global, a point at 0 lands at 2 - 5 + 9 = 6.
    return global.Inverse() * lCurrent * l.Inverse() * r;
}

// The pose has priority over the animation: a node it lists takes its matrix from there, and other
// nodes are evaluated at time.
OzmAMatrix OzmControlPointEvaluator::NodeGlobalMatrix(OzmNode* node, OzmTime time, OzmPose* pose,
                                                      const OzmAMatrix* parentGlobal)
{
    if (!node) return OzmAMatrix();
    const int i = pose ? pose->Find(node) : -1;
    if (i >= 0)
    {
        // Entries of a bind pose are used as global matrices whatever their local flag says; only
        // in other poses does a local entry need its parent.
        if (!pose->IsBindPose() && pose->IsLocalMatrix(i))
        {
            // The parent is resolved by the same rules, so the climb ends at a global entry, at a
            // node the pose does not list, or above the root, where the identity remains.
            OzmAMatrix parent;
            if (parentGlobal)
                parent = *parentGlobal;
            else if (OzmNode* up = node->GetParent())
                parent = NodeGlobalMatrix(up, time, pose, nullptr);
            return parent * PoseEntryMatrix(pose, i);
        }
        return PoseEntryMatrix(pose, i);
    }
    return node->EvaluateGlobalTransform(time, OzmNode::eSourcePivot, false, false);
}

// Copies the sixteen elements as they stand; nothing is decomposed or normalised on the way.
OzmAMatrix OzmControlPointEvaluator::PoseEntryMatrix(OzmPose* pose, int index)
{
    const OzmMatrix& m = pose->GetMatrix(index);
    OzmAMatrix out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out[r][c] = m[r][c];
    return out;
}

// Callers multiply this on the right of a node's matrix, so the offset acts on the points before
// the node's own transform. A null node gives the identity and hence no offset.
OzmAMatrix OzmControlPointEvaluator::GeometricMatrix(const OzmNode* node)
{
    if (!node) return OzmAMatrix();
    return OzmAMatrix(node->GetGeometricTranslation(OzmNode::eSourcePivot),
                      node->GetGeometricRotation(OzmNode::eSourcePivot),
                      node->GetGeometricScaling(OzmNode::eSourcePivot));
}

bool OzmDeformedControlPointBox(OzmNode* node, OzmGeometry* geometry, OzmTime time, OzmVector4& min, OzmVector4& max,
                                bool& skinned)
{
    // Set ahead of the first return, so the caller gets a defined value on failure too.
    skinned = false;
    if (!geometry) return false;
    const bool shapes = geometry->GetShapeCount() > 0;
    const bool skins = geometry->GetDeformerCount(OzmDeformer::eSkin) > 0;
    const int count = geometry->GetControlPointsCount();
    // Also ensures that points[0], the seed of the box, exists.
    if ((!shapes && !skins) || count == 0) return false;
    OzmControlPointEvaluator evaluator;
    if (!evaluator.Bind(node, geometry)) return false;
    OzmArray<OzmVector4> work;
    work.Resize(count);
    OzmVector4* points = work.GetArray();
    // The evaluator moves points in place, so it is given a copy and the geometry's own points
    // stay as they are.
    std::memcpy(static_cast<void*>(points), geometry->GetControlPoints(), sizeof(OzmVector4) * size_t(count));
    if (shapes) evaluator.ApplyBlendShapes(points, time);
    if (skins) skinned = evaluator.ApplySkin(points, time);
    // Seeding with the first point instead of zero keeps the origin out of the box: points at 3
    // and 7 give 3 to 7, not 0 to 7.
    OzmVector4 low = points[0], high = points[0];
    for (int i = 1; i < count; ++i)
        for (int c = 0; c < 3; ++c)
        {
            if (points[i][c] < low[c]) low[c] = points[i][c];
            if (points[i][c] > high[c]) high[c] = points[i][c];
        }
    min = OzmVector4(low[0], low[1], low[2], 0.0);
    max = OzmVector4(high[0], high[1], high[2], 0.0);
    return true;
}
