/*
 * Computes where the control points of a mesh end up under its blend shapes and its skin, changing
 * in place an array the caller passes in. OzmApplyBlendShapes adds weighted offsets towards target
 * shapes. OzmApplySkinDeformation gathers one matrix per point from the clusters, then moves each
 * point by its matrix. It gets the global matrices of links through a function the caller
 * supplies; the first two functions here compute such matrices, one by evaluation and one from
 * local values alone.
 */
#include "fileio/assemble/export_deformation.h"

#include <vector>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/geometry.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"

OzmAMatrix OzmEvaluatedGlobalMatrix(const OzmNode& node)
{
    return const_cast<OzmNode&>(node).EvaluateGlobalTransform();
}

OzmAMatrix OzmLocalChainGlobalMatrix(const OzmNode& node)
{
    // Climbs from the node to the root and puts each parent on the left, so a child of the root
    // gives root * child. Only the three Lcl values enter the result.
    OzmAMatrix result;
    for (const OzmNode* at = &node; at; at = at->GetParent())
    {
        OzmAMatrix local;
        local.SetTRS(OzmVector4(at->LclTranslation.Get()), OzmVector4(at->LclRotation.Get()),
                     OzmVector4(at->LclScaling.Get()));
        result = local * result;
    }
    return result;
}

void OzmMatrixAdd(OzmAMatrix& a, const OzmAMatrix& b)
{
    double* to = a.Buffer();
    const double* from = b.Buffer();
    for (int i = 0; i < 16; ++i) to[i] += from[i];
}

void OzmMatrixAddToDiagonal(OzmAMatrix& m, double x)
{
    // After a matrix was scaled by w, adding 1 - w here blends it with the identity: w = 0.25
    // gives a quarter of the transform and three quarters of no change.
    for (int i = 0; i < 4; ++i) m[i][i] += x;
}

void OzmMatrixScale(OzmAMatrix& m, double x)
{
    double* data = m.Buffer();
    for (int i = 0; i < 16; ++i) data[i] *= x;
}

namespace {
// points[j] += (target[j] - base[j]) * weight, for the points target has.
void AddOffset(const OzmShape* target, const OzmVector4* base, OzmVector4* points, int count, double weight)
{
    if (!target || weight == 0.0) return;
    const OzmVector4* shape = target->GetControlPoints();
    // A target with fewer points than the mesh moves only the leading ones.
    const int n = target->GetControlPointsCount() < count ? target->GetControlPointsCount() : count;
    for (int j = 0; j < n; ++j)
        for (int k = 0; k < 3; ++k) points[j][k] += (shape[j][k] - base[j][k]) * weight;
}
}  // namespace

void OzmApplyBlendShapes(const OzmGeometry& geometry, OzmVector4* points, int count)
{
    const int deformers = geometry.GetDeformerCount(OzmDeformer::eBlendShape);
    if (deformers == 0 || count <= 0) return;
    // Offsets are measured from this copy and not from the points as they change, so channels add
    // up independently of each other.
    const std::vector<OzmVector4> base(points, points + count);
    for (int d = 0; d < deformers; ++d)
    {
        const OzmBlendShape* blend = static_cast<OzmBlendShape*>(geometry.GetDeformer(d, OzmDeformer::eBlendShape));
        if (!blend) continue;
        for (int c = 0; c < blend->GetBlendShapeChannelCount(); ++c)
        {
            const OzmBlendShapeChannel* channel = blend->GetBlendShapeChannel(c);
            if (!channel) continue;
            const int targets = channel->GetTargetShapeCount();
            const OzmArray<double>& weights = channel->GetTargetShapeFullWeights();
            // A target counts only if it has a full weight as well.
            const int known = targets < weights.GetCount() ? targets : weights.GetCount();
            const double x = channel->DeformPercent.Get();
            // Written as a negated test so that NaN is skipped along with zero and negative
            // percentages.
            if (known == 0 || !(x > 0.0)) continue;
            if (x <= weights.GetAt(0))
            {
                // Between rest and the first target the offset grows in proportion: with a first
                // full weight of 50, a percentage of 25 adds half of it.
                const double q = weights.GetAt(0);
                AddOffset(channel->GetTargetShape(0), base.data(), points, count, q > 0.0 ? x / q : 1.0);
                continue;
            }
            // Looks for the two full weights around x, which relies on them being in ascending
            // order. With weights 50 and 100 and x = 75, i stays 0 and t is 0.5, so each target
            // gives half its offset; x = 100 gives t = 1, the second target whole.
            int i = 0;
            while (i + 1 < known && x > weights.GetAt(i + 1)) ++i;
            if (i + 1 >= known)
            {
                // Past the last full weight: the last target whole.
                AddOffset(channel->GetTargetShape(known - 1), base.data(), points, count, 1.0);
                continue;
            }
            const double span = weights.GetAt(i + 1) - weights.GetAt(i);
            const double t = span > 0.0 ? (x - weights.GetAt(i)) / span : 1.0;
            AddOffset(channel->GetTargetShape(i), base.data(), points, count, 1.0 - t);
            AddOffset(channel->GetTargetShape(i + 1), base.data(), points, count, t);
        }
    }
}

void OzmApplySkinDeformation(const OzmGeometry& geometry, const OzmAMatrix& meshGlobal, OzmGlobalMatrixFunc global,
                             OzmVector4* points, int count)
{
    const OzmSkin* skin = static_cast<OzmSkin*>(geometry.GetDeformer(0, OzmDeformer::eSkin));
    if (!skin || skin->GetClusterCount() == 0 || count <= 0) return;
    const OzmCluster* first = skin->GetCluster(0);
    // The first cluster's mode is used for the whole skin, whatever the others say.
    const OzmCluster::ELinkMode mode = first ? first->GetLinkMode() : OzmCluster::eNormalize;
    // Sums must start from zero, while the additive mode multiplies and must start from the
    // identity, which a new OzmAMatrix is.
    OzmAMatrix zero;
    OzmMatrixScale(zero, 0.0);
    std::vector<OzmAMatrix> sums(size_t(count), mode == OzmCluster::eAdditive ? OzmAMatrix() : zero);
    std::vector<double> weightSums(size_t(count), 0.0);
    for (int c = 0; c < skin->GetClusterCount(); ++c)
    {
        const OzmCluster* cluster = skin->GetCluster(c);
        if (!cluster || !cluster->GetLink()) continue;
        OzmAMatrix transform, mesh = meshGlobal;
        cluster->GetTransformMatrix(transform);
        if (mode == OzmCluster::eAdditive && cluster->GetAssociateModel())
        {
            cluster->GetTransformAssociateModelMatrix(transform);
            mesh = global(*cluster->GetAssociateModel());
        }
        OzmAMatrix linkBind;
        cluster->GetTransformLinkMatrix(linkBind);
        const OzmAMatrix link = global(*cluster->GetLink());
        // Multiplied out, this is mesh^-1 * link * linkBind^-1 * transform: from the mesh at bind
        // time to the world, into the link's space, out again by the link's present place and back
        // into the mesh. If neither has moved since binding, it is the identity.
        const OzmAMatrix deform = (link.Inverse() * mesh).Inverse() * (linkBind.Inverse() * transform);
        const OzmArray<int>& indices = cluster->GetControlPointIndices();
        const OzmArray<double>& weights = cluster->GetControlPointWeights();
        const int n = indices.GetCount() < weights.GetCount() ? indices.GetCount() : weights.GetCount();
        for (int i = 0; i < n; ++i)
        {
            const int k = indices.GetAt(i);
            const double w = weights.GetAt(i);
            if (k < 0 || k >= count || w == 0.0) continue;
            OzmAMatrix weighted = deform;
            OzmMatrixScale(weighted, w);
            if (mode == OzmCluster::eAdditive)
            {
                OzmMatrixAddToDiagonal(weighted, 1.0 - w);
                // Each cluster multiplies on the left of those before it, so in this mode the
                // order of clusters matters.
                sums[size_t(k)] = weighted * sums[size_t(k)];
                // Marks the point as touched and is not a total, so the last loop neither skips
                // nor rescales it.
                weightSums[size_t(k)] = 1.0;
            }
            else
            {
                OzmMatrixAdd(sums[size_t(k)], weighted);
                weightSums[size_t(k)] += w;
            }
        }
    }
    for (int k = 0; k < count; ++k)
    {
        const double s = weightSums[size_t(k)];
        // Points without any weight stay where they are, which also avoids a division by zero
        // below.
        if (s == 0.0) continue;
        const OzmVector4 p = points[k];
        OzmVector4 moved = sums[size_t(k)].MultT(p);
        // eTotalOne fills up missing weight with the unmoved point: a sum of 0.75 adds a quarter
        // of p. eNormalize divides by the sum, so weights 1 and 3 act as 0.25 and 0.75. The
        // additive result is complete as it is.
        if (mode == OzmCluster::eTotalOne)
            for (int i = 0; i < 3; ++i) moved[i] += (1.0 - s) * p[i];
        else if (mode == OzmCluster::eNormalize)
            for (int i = 0; i < 3; ++i) moved[i] /= s;
        moved[3] = p[3];
        points[k] = moved;
    }
}
