/*
 * Reads and writes one node's translation, rotation and scaling limits, selected by kind, and can
 * derive starting values from a node's evaluated pose. Getters go through ReadLimits and setters
 * through Limits; without a node or with an unknown kind, getters return a fallback and setters do
 * nothing. Rotation differs from the other kinds: its default is the source pivot's pre-rotation,
 * not a limit value. SetDefaultsFromNode takes its bone direction from GetBoneAxis, which may
 * consult the geometry hooks, a pointer shared by the whole file.
 */
#include "scenegraph/node_limits_editor.h"

#include <cmath>

#include "base/amatrix.h"
#include "base/ozm_limits.h"
#include "base/quaternion.h"
#include "scenegraph/node.h"
#include "scenegraph/skeleton.h"

namespace {
OzmVector4 Vector(const OzmDouble3& v)
{
    return OzmVector4(v[0], v[1], v[2], 0.0);
}

OzmDouble3 Triple(const OzmVector4& v)
{
    return OzmDouble3(v[0], v[1], v[2]);
}
}  // namespace

OzmLimits* OzmNodeLimitsEditor::Limits(int kind) const
{
    if (!mNode) return nullptr;
    switch (kind)
    {
    case eTranslation:
        return &mNode->GetTranslationLimits();
    case eRotation:
        return &mNode->GetRotationLimits();
    case eScaling:
        return &mNode->GetScalingLimits();
    default:
        return nullptr;
    }
}

const OzmLimits* OzmNodeLimitsEditor::ReadLimits(int kind) const
{
    if (!mNode) return nullptr;
    // The const cast keeps a read on the const accessors; Limits is for callers about to write.
    const OzmTransform& transform = static_cast<const OzmNode*>(mNode)->GetTransform();
    switch (kind)
    {
    case eTranslation:
        return &transform.GetTranslationLimits();
    case eRotation:
        return &transform.GetRotationLimits();
    case eScaling:
        return &transform.GetScalingLimits();
    default:
        return nullptr;
    }
}

bool OzmNodeLimitsEditor::GetAuto(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    // Auto is the inverse of the limits' active flag, and missing limits count as auto.
    return limits ? !limits->GetActive() : true;
}

void OzmNodeLimitsEditor::SetAuto(int kind, bool autoFlag)
{
    OzmLimits* limits = Limits(kind);
    if (!limits) return;
    limits->SetActive(!autoFlag);
    // Manual rotation limits also restrict the rotation space to limits only on the source pivot.
    // Returning to auto leaves that setting as it is. mNode is set here, because Limits gave a
    // result.
    if (kind == eRotation && !autoFlag) mNode->SetUseRotationSpaceForLimitOnly(OzmNode::eSourcePivot, true);
}

bool OzmNodeLimitsEditor::GetEnable(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits && limits->GetAnyMinMaxActive();
}

void OzmNodeLimitsEditor::SetEnable(int kind, bool enable)
{
    const OzmLimits* current = ReadLimits(kind);
    // One active flag already counts as enabled. With only minimum X active, enabling returns here
    // and keeps that partial set, while disabling goes on to clear all six flags.
    if (!current || current->GetAnyMinMaxActive() == enable) return;
    OzmLimits* limits = Limits(kind);
    limits->SetMinActive(enable, enable, enable);
    limits->SetMaxActive(enable, enable, enable);
}

OzmVector4 OzmNodeLimitsEditor::GetDefault(int kind) const
{
    if (kind == eRotation) return mNode ? mNode->GetPreRotation(OzmNode::eSourcePivot) : OzmVector4();
    return GetMin(kind);
}

// Outside rotation a default is a range of one value: (1, 2, 3) becomes both minimum and maximum,
// and GetDefault reads back the minimum.
void OzmNodeLimitsEditor::SetDefault(int kind, const OzmVector4& value)
{
    if (kind == eRotation)
    {
        if (mNode) mNode->SetPreRotation(OzmNode::eSourcePivot, value);
        return;
    }
    SetMin(kind, value);
    SetMax(kind, value);
}

OzmVector4 OzmNodeLimitsEditor::GetMin(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits ? Vector(limits->GetMin()) : OzmVector4();
}

OzmVector4 OzmNodeLimitsEditor::GetMax(int kind) const
{
    const OzmLimits* limits = ReadLimits(kind);
    return limits ? Vector(limits->GetMax()) : OzmVector4();
}

void OzmNodeLimitsEditor::SetMin(int kind, const OzmVector4& value)
{
    if (OzmLimits* limits = Limits(kind)) limits->SetMin(Triple(value));
}

void OzmNodeLimitsEditor::SetMax(int kind, const OzmVector4& value)
{
    if (OzmLimits* limits = Limits(kind)) limits->SetMax(Triple(value));
}

OzmVector4 OzmNodeLimitsEditor::GetPostRotation() const
{
    return mNode ? mNode->GetPostRotation(OzmNode::eSourcePivot) : OzmVector4();
}

void OzmNodeLimitsEditor::SetPostRotation(const OzmVector4& value)
{
    if (mNode) mNode->SetPostRotation(OzmNode::eSourcePivot, value);
}

void OzmNodeLimitsEditor::SetEulerOrSpheric(bool euler)
{
    // Choosing Euler writes XYZ order, replacing whichever Euler order the node had.
    if (mNode) mNode->SetRotationOrder(OzmNode::eSourcePivot, euler ? eEulerXYZ : eSphericXYZ);
}

bool OzmNodeLimitsEditor::IsSpheric() const
{
    return mNode && mNode->GetRotationOrder(OzmNode::eSourcePivot) == eSphericXYZ;
}

// ---- Defaults from the node's pose ----------------------------------------------

namespace {
// Null until hooks are installed. Only the pointer is kept, so the hooks structure must outlive
// its use here.
const OzmNodeLimitsGeometryHooks* sGeometryHooks = nullptr;

// The longest vector met so far; a later one of equal length does not win.
struct Longest
{
    void Offer(const OzmVector4& v, double length)
    {
        if (length > mLength)
        {
            mVector = v;
            mLength = length;
        }
    }
    bool Positive() const { return mLength > 0.0; }

    OzmVector4 mVector;
    // Starting below zero lets a first vector of length 0 be stored, yet Positive() still reports
    // that it gives no direction.
    double mLength = -1.0;
};

// The first three rows of m, each divided by its length; no translation.
OzmAMatrix RotationOf(const OzmAMatrix& m)
{
    // Dividing out the row lengths removes scale, so the products and inverses in
    // SetDefaultsFromNode deal with rotation alone.
    OzmAMatrix r;
    for (int row = 0; row < 3; ++row)
    {
        OzmVector4 axis = m.GetRow(row);
        axis[3] = 0.0;
        axis.Normalize();
        for (int c = 0; c < 4; ++c) r[row][c] = axis[c];
    }
    return r;
}

// The rotation turning unit direction from onto unit direction to; a half
// turn about an axis across from when the two point apart.
OzmAMatrix TurnOnto(const OzmVector4& from, const OzmVector4& to)
{
    OzmVector4 axis = from.CrossProduct(to);
    // The cross product with this w is an unnormalised quaternion for the turn. From X to Y the
    // axis is (0, 0, 1) and w is 1; normalising gives 0.707 for both, a quarter turn about Z.
    double w = from.DotProduct(to) + from.Length() * to.Length();
    // For opposite directions both w and the cross product vanish. The replacement reference is X,
    // or Y when from lies mostly along X, because crossing near-parallel vectors would again give
    // almost nothing.
    if (w <= 1e-12)
    {
        // Opposite: any axis at right angles to from will do.
        axis =
            std::fabs(from[0]) < 0.9 ? from.CrossProduct(OzmVector4(1, 0, 0)) : from.CrossProduct(OzmVector4(0, 1, 0));
        w = 0.0;
    }
    OzmQuaternion q(axis[0], axis[1], axis[2], w);
    q.Normalize();
    OzmAMatrix turn;
    turn.SetQOnly(q);
    return turn;
}

void SetRow(OzmAMatrix& m, int row, const OzmVector4& v)
{
    m[row] = OzmDouble4(v[0], v[1], v[2], 0.0);
}
}  // namespace

void OzmSetNodeLimitsGeometryHooks(const OzmNodeLimitsGeometryHooks* hooks)
{
    sGeometryHooks = hooks;
}

// Finds the bone direction in the node's local space from the longest child offset, preferring
// children of the node's own kind. The fallbacks are, in order, the longest offset of all
// children, the geometry hook's control point, and a vector with zero x, y and z meaning no
// direction.
OzmVector4 OzmNodeLimitsEditor::GetBoneAxis(OzmNode* node)
{
    if (!node) return OzmVector4(0, 0, 0, 1);
    Longest all, bare, markers, bones, roots;
    for (int i = 0, count = node->GetChildCount(); i < count; ++i)
    {
        OzmNode* child = node->GetChild(i);
        if (!child) continue;
        const OzmVector4 t = child->EvaluateLocalTranslation(OZMSDK_TIME_INFINITE);
        const double length = t.Length();
        // Each child counts here, including kinds such as meshes that enter none of the narrower
        // groups.
        all.Offer(t, length);
        if (!child->GetNodeAttribute())
            bare.Offer(t, length);
        else if (child->GetMarker())
            markers.Offer(t, length);
        else if (const OzmSkeleton* skeleton = child->GetSkeleton())
            (skeleton->GetSkeletonType() == OzmSkeleton::eRoot ? roots : bones).Offer(t, length);
    }
    // A root looks to root children and other skeletons to non-root ones. A limb with a limb child
    // 5 away and a mesh child 9 away therefore gets the limb's offset, though it is shorter.
    const OzmSkeleton* skeleton = node->GetSkeleton();
    const Longest* fitting = nullptr;
    if (skeleton)
        fitting = skeleton->GetSkeletonType() == OzmSkeleton::eRoot ? &roots : &bones;
    else if (!node->GetNodeAttribute())
        fitting = &bare;
    else if (node->GetMarker())
        fitting = &markers;
    if (fitting && fitting->Positive()) return fitting->mVector;
    if (all.Positive()) return all.mVector;
    OzmVector4 point;
    if (sGeometryHooks && sGeometryHooks->mLongestControlPoint(*node, point)) return point;
    return OzmVector4(0, 0, 0, 1);
}

// Fills only the kinds whose limits are inactive, and leaves a node without a parent alone because
// the rotation frame is measured against the parent.
void OzmNodeLimitsEditor::SetDefaultsFromNode(OzmNode* node)
{
    if (!node || !node->GetParent()) return;
    const OzmTransform& transform = static_cast<const OzmNode*>(node)->GetTransform();
    const bool translationFree = !transform.GetTranslationLimits().GetActive();
    const bool rotationFree = !transform.GetRotationLimits().GetActive();
    const bool scalingFree = !transform.GetScalingLimits().GetActive();
    if (!translationFree && !rotationFree && !scalingFree) return;

    // Copies: the evaluator's records move as other nodes are evaluated.
    const OzmAMatrix parentGlobal = node->GetParent()->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE);
    const OzmAMatrix global = node->EvaluateGlobalTransform(OZMSDK_TIME_INFINITE);
    // Limits are written through an editor bound to the given node, which need not be mNode.
    OzmNodeLimitsEditor on(node);

    if (translationFree)
    {
        const OzmVector4 t = node->EvaluateLocalTranslation(OZMSDK_TIME_INFINITE);
        // Minimum and maximum both take the present translation; the active flag is not touched.
        on.SetMin(eTranslation, t);
        on.SetMax(eTranslation, t);
    }
    if (rotationFree)
    {
        const OzmVector4 bone = GetBoneAxis(node);
        const double g = bone.Length();
        OzmVector4 offset = global.GetT() - parentGlobal.GetT();
        offset[3] = 0.0;
        const double d = offset.Length();
        const OzmAMatrix r = RotationOf(global);
        const OzmAMatrix s = RotationOf(parentGlobal);
        // Without a bone direction this stays the node's own rotation, so the post-rotation below
        // comes out as identity.
        OzmAMatrix frame = r;
        if (g > 0.0)
        {
            // Takes the unit bone direction from the node's local space to global space, where the
            // offset is measured.
            OzmVector4 a = r.MultT(bone / g);
            a[3] = 0.0;
            a.Normalize();
            // The bone lies in the plane of a and the offset: X along the
            // bone, Z across that plane, Y completing a right-handed frame.
            OzmVector4 across;
            if (d > 0.0)
            {
                // With the bone along X and the offset along Y, across is Z and up is Z cross X,
                // which is Y.
                across = a.CrossProduct(offset / d);
                across[3] = 0.0;
            }
            // The length is the sine of the angle between bone and offset, so it is near zero when
            // they are parallel or opposed and span no plane.
            if (across.Length() > 1e-6)
            {
                across.Normalize();
                OzmVector4 up = across.CrossProduct(a);
                up[3] = 0.0;
                up.Normalize();
                SetRow(frame, 0, a);
                SetRow(frame, 1, up);
                SetRow(frame, 2, across);
            }
            else
            {
                OzmVector4 x = r.GetRow(0);
                x[3] = 0.0;
                // Turns the node's rotation just enough to bring its X axis onto the bone.
                frame = TurnOnto(x, a) * r;
            }
        }
        // Pre-rotation is the frame seen from the parent, post-rotation the frame seen from the
        // node. Pre-rotation times the inverse of post-rotation cancels the frame and leaves the
        // node's present rotation relative to its parent.
        node->SetPreRotation(OzmNode::eSourcePivot, (s.Inverse() * frame).GetR());
        node->SetPostRotation(OzmNode::eSourcePivot, (r.Inverse() * frame).GetR());
        // A node without a bone direction keeps the unit axis.
        mAxisLength = g > 0.0 ? g : 1.0;
        // A node sitting at its parent's origin has no offset and gets the spheric order.
        node->SetRotationOrder(OzmNode::eSourcePivot, d > 0.0 ? eEulerXYZ : eSphericXYZ);
    }
    if (scalingFree)
    {
        // As with translation, the present local scale becomes both ends of the range.
        const OzmVector4 scale = node->EvaluateLocalScaling(OZMSDK_TIME_INFINITE);
        on.SetMin(eScaling, scale);
        on.SetMax(eScaling, scale);
    }
}
