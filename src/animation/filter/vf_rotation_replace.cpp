/*
 * Replaces key ranges of rotation channels, measures how directly a pair of Euler triples travels,
 * and looks up a node's three channel curves. A replacement on Euler or quaternion channels has to
 * see them together, so the bare curves are hung for a moment under two temporary rotation nodes
 * and replaced as a tree. Other curves are replaced one by one.
 */
#include "animation/filter/vf_rotation_replace.h"

#include <cmath>

#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/amatrix.h"
#include "base/quaternion.h"
#include "base/vector4.h"

namespace {
const char* const kChannelNames[4] = {"X", "Y", "Z", "W"};

// A rotation node whose leaves borrow the given curves for the time of one
// replacement; the curves are handed back before the node goes.
class BorrowedNode
{
public:
    BorrowedNode(VFCurve** curves, int count, int kind, int order)
        : mNode(VFCurveNode::Create("R", static_cast<VFCurveDataType*>(nullptr), kind, 0))
    {
        // The order is set on source and target alike, so both trees read their Euler channels the
        // same way.
        mNode->SetRotationOrder(order);
        for (int i = 0; i < count; ++i)
        {
            VFCurveNode* leaf = VFCurveNode::Create(kChannelNames[i], static_cast<VFCurveDataType*>(nullptr), 0, 0);
            mNode->Add(leaf);
            leaf->SetCurve(curves[i], false);
        }
    }
    ~BorrowedNode()
    {
        // The leaves let go of the curves first, so that deleting the tree does not touch curves
        // that belong to the caller.
        for (int i = 0; i < mNode->GetCount(); ++i) mNode->Get(i)->SetCurve(nullptr, false);
        delete mNode;
    }
    VFCurveNode& Get() { return *mNode; }

private:
    // A copy would delete the same node a second time.
    BorrowedNode(const BorrowedNode&) = delete;
    BorrowedNode& operator=(const BorrowedNode&) = delete;
    VFCurveNode* mNode;
};
}  // namespace

void VFRotationReplaceKeys(VFCurve** targets, VFCurve** sources, int count, int kind, int order, OzmTime start,
                           OzmTime stop)
{
    // The count has to fit the kind: an Euler kind with 4 curves, for example, falls through to
    // the plain loop, where pairs with a null curve are skipped.
    if ((kind == eRotationKindEuler && count == 3) || (kind == eRotationKindQuaternion && count == 4))
    {
        BorrowedNode target(targets, count, kind, order);
        BorrowedNode source(sources, count, kind, order);
        target.Get().ReplaceKeys(source.Get(), start, stop, false, true, OzmTime(0));
        return;
    }
    for (int i = 0; i < count; ++i)
    {
        if (targets[i] && sources[i]) targets[i]->ReplaceRange(*sources[i], start, stop, false, true, OzmTime(0));
    }
}

double VFRotationPathMeasure(const double* r, const double* v)
{
    const double d2 = (r[0] - v[0]) * (r[0] - v[0]) + (r[1] - v[1]) * (r[1] - v[1]) + (r[2] - v[2]) * (r[2] - v[2]);
    // Guards the division below; the limit is on the squared distance, so it means triples closer
    // than about 1.5e-8 degrees.
    if (d2 <= 2.220446049250313e-16) return 100.0;
    OzmAMatrix mr, mv;
    mr.SetR(OzmVector4(r[0], r[1], r[2]));
    mv.SetR(OzmVector4(v[0], v[1], v[2]));
    const OzmQuaternion q = (mr.Inverse() * mv).GetQ();
    double w = q[3];
    // Rounding may carry the scalar part past 1.
    if (w > 1.0) w = 1.0;
    if (w < -1.0) w = -1.0;
    // The scalar part is the cosine of half the angle. From (0, 0, 0) to (0, 0, 90) it is about
    // 0.707, the angle is 90, and 8100 / 8100 gives 1.
    const double angle = 2.0 * std::acos(w) * 57.29577951308232;
    return angle * angle / d2;
}

bool VFRotationChildCurves(VFCurveNode* node, VFCurve* curves[3])
{
    if (!node) return false;
    static const char* const kNames[3] = {"X", "Y", "Z"};
    for (int c = 0; c < 3; ++c)
    {
        const int index = node->Find(kNames[c]);
        VFCurveNode* child = index >= 0 ? node->Get(index) : nullptr;
        curves[c] = child ? child->GetCurve() : nullptr;
        // On failure the entries found so far are already written, so the array counts only when
        // the result is true.
        if (!curves[c]) return false;
    }
    return true;
}
