#pragma once
// OzmControlPointEvaluator: where the control points of a deformed geometry
// are at a time. Blend shapes move the points towards their target shapes
// by the channels' animated percentages (read from the first layer of the
// scene's current stack); then the geometry's skins move them with their
// link nodes' animated transforms, by matrices, dual quaternions or a
// per-point blend of both. A plain object, created on the stack, bound once
// to a node and one of its geometries, applied any number of times: every
// per-point buffer is made by Bind, so applying allocates nothing.

#include "base/amatrix.h"
#include "base/ozm_array.h"
#include "base/ozm_time.h"
#include "base/quaternion.h"
#include "base/vector4.h"

class OzmAnimLayer;
class OzmCluster;
class OzmGeometry;
class OzmNode;
class OzmPose;

class OzmControlPointEvaluator
{
public:
    OzmControlPointEvaluator() = default;
    virtual ~OzmControlPointEvaluator() = default;
    OzmControlPointEvaluator(const OzmControlPointEvaluator&) = delete;
    OzmControlPointEvaluator& operator=(const OzmControlPointEvaluator&) = delete;

    // False (and unbound) for a null node or geometry, a geometry that is
    // not a source of the node, a node in no scene, or a scene whose
    // current stack is missing or has no layer.
    bool Bind(OzmNode* node, OzmGeometry* geometry);
    bool IsBound() const { return mBound; }

    // points holds the geometry's control-point count (at Bind) of points,
    // moved in place. A channel adds (target - point) x f / 100 of the
    // target that its percentage f selects: target 0 for 0 < f <= the first
    // full weight, target k for a percentage above full weight k - 1 up to
    // full weight k, the last target above the last full weight; a channel
    // without a curve on the layer adds nothing. A target with fewer points
    // moves only the points it has. False when unbound, for null points, or
    // when the geometry had no target shapes at Bind (points untouched).
    bool ApplyBlendShapes(OzmVector4* points, OzmTime time);
    // The first skin's skinning type over the clusters of every skin of
    // the geometry, with the link nodes at time (or as pose holds them);
    // global is the geometry's global placement (the identity for null).
    // False when unbound, for null points or without a skin.
    bool ApplySkin(OzmVector4* points, OzmTime time, const OzmAMatrix* global = nullptr, OzmPose* pose = nullptr);

private:
    // The matrix that moves the geometry's points with the cluster's link.
    OzmAMatrix ClusterDeformMatrix(OzmTime time, const OzmAMatrix& global, OzmCluster& cluster, OzmPose* pose) const;
    void SkinByMatrices(OzmVector4* points, OzmTime time, const OzmAMatrix& global, OzmPose* pose);
    void SkinByDualQuaternions(OzmVector4* points, OzmTime time, const OzmAMatrix& global, OzmPose* pose);
    // Calls visit(matrix, index, weight) for every weighted entry of every
    // linked cluster of every skin, in order; false when the first skin
    // has no cluster. mode receives the first cluster's link mode.
    template <class Visit>
    bool ForEachEntry(OzmTime time, const OzmAMatrix& global, OzmPose* pose, int& mode, Visit visit);

    static OzmAMatrix NodeGlobalMatrix(OzmNode* node, OzmTime time, OzmPose* pose, const OzmAMatrix* parentGlobal);
    static OzmAMatrix PoseEntryMatrix(OzmPose* pose, int index);
    static OzmAMatrix GeometricMatrix(const OzmNode* node);

    bool mBound = false;
    OzmNode* mNode = nullptr;
    OzmGeometry* mGeometry = nullptr;
    OzmAnimLayer* mLayer = nullptr;
    int mCount = 0;
    OzmArray<OzmVector4> mShapeWork;
    OzmArray<OzmVector4> mLinearResult;
    OzmArray<OzmVector4> mDualResult;
    // Per point: the weighted sum of the cluster-moved positions (linear
    // modes), or of the cluster matrices composed (eAdditive, the mode of
    // the first cluster at Bind).
    OzmArray<OzmVector4> mSkinned;
    OzmArray<OzmAMatrix> mClusterMatrices;
    OzmArray<double> mWeightSums;
    OzmArray<OzmDualQuaternion> mAccumulators;
};

// The box (x, y and z; w 0) of geometry's control points deformed at time
// on node: blend shapes when it has targets, then its skins. False, and the
// box untouched, when the geometry has neither or the evaluator cannot be
// bound. skinned tells that a skin placed the points, which are then in
// global coordinates already.
bool OzmDeformedControlPointBox(OzmNode* node, OzmGeometry* geometry, OzmTime time, OzmVector4& min, OzmVector4& max,
                                bool& skinned);
