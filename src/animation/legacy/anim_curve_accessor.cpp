/*
 * Sends each call either to an animation curve object or to a bare legacy curve, depending on
 * which constructor filled the accessor. mModern makes that choice, and GetVFCurve brings both
 * cases down to one engine for the value and copy calls. Key counts and extrapolation are asked of
 * the object itself when there is one.
 */
#include "animation/legacy/anim_curve_accessor.h"

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "objects/property.h"

namespace {
// Leaves of the mirror that hold from borrow to instead.
void SwapLeafCurves(VFCurveNode* node, VFCurve* from, VFCurve* to)
{
    // The whole tree is searched, inner nodes included, because several nodes may hold the same
    // curve.
    if (node->GetCurve() == from) node->SetCurve(to, false);
    for (int i = 0; i < node->GetCount(); ++i) SwapLeafCurves(node->Get(i), from, to);
}
}  // namespace

OzmAnimCurveAccessor::OzmAnimCurveAccessor(OzmObject* object)
{
    // A null object or one of another class leaves both pointers null, and the accessor then
    // behaves like one made from a null curve.
    if (object && object->Is(OzmAnimCurve::ClassId))
    {
        mObject = static_cast<OzmAnimCurve*>(object);
        mModern = true;
    }
}

OzmAnimCurveAccessor::OzmAnimCurveAccessor(VFCurve* curve) : mCurve(curve) {}

VFCurve* OzmAnimCurveAccessor::GetVFCurve() const
{
    return mModern ? mObject->GetVFCurve() : mCurve;
}

void OzmAnimCurveAccessor::SetVFCurve(VFCurve* curve)
{
    // A bare curve has no object that could take over the engine, so the call does nothing there
    // and the caller keeps the curve.
    if (!mModern || !curve) return;
    VFCurve* old = mObject->GetVFCurve();
    if (old == curve) return;
    // Mirrors of the curve nodes the curve drives hold its engine.
    const int count = mObject->GetDstPropertyCount();
    // The mirrors must be switched before the object adopts the new curve, since adopting deletes
    // the old engine and they would be left pointing at it.
    for (int i = 0; i < count; ++i)
    {
        OzmObject* owner = mObject->GetDstProperty(i).GetOzmObject();
        if (!owner || !owner->Is(OzmAnimCurveNode::ClassId)) continue;
        if (VFCurveNode* mirror = static_cast<OzmAnimCurveNode*>(owner)->PeekVFCurveNode())
            SwapLeafCurves(mirror, old, curve);
    }
    // The cast is unchecked, so the object must really be an OzmAnimCurveVFCurve. From here on it
    // owns the curve.
    static_cast<OzmAnimCurveVFCurve*>(mObject)->AdoptVFCurve(curve);
}

float OzmAnimCurveAccessor::GetValue() const
{
    VFCurve* curve = GetVFCurve();
    return curve ? curve->GetValue() : 0.0f;
}

void OzmAnimCurveAccessor::SetValue(double value)
{
    // The value is narrowed to OzmFloat and becomes the curve's default value; no key is written.
    if (VFCurve* curve = GetVFCurve()) curve->SetDefaultValue(OzmFloat(value));
}

int OzmAnimCurveAccessor::KeyGetCount() const
{
    if (mModern) return mObject->KeyGetCount();
    return mCurve ? mCurve->KeyGetCount() : 0;
}

int OzmAnimCurveAccessor::GetPreExtrapolation() const
{
    if (mModern) return int(mObject->GetPreExtrapolation());
    return mCurve ? mCurve->GetPreExtrapolation() : 1;
}

int OzmAnimCurveAccessor::GetPreExtrapolationCount() const
{
    if (mModern) return int(mObject->GetPreExtrapolationCount());
    return mCurve ? mCurve->GetPreExtrapolationCount() : 0;
}

int OzmAnimCurveAccessor::GetPostExtrapolation() const
{
    if (mModern) return int(mObject->GetPostExtrapolation());
    return mCurve ? mCurve->GetPostExtrapolation() : 1;
}

int OzmAnimCurveAccessor::GetPostExtrapolationCount() const
{
    if (mModern) return int(mObject->GetPostExtrapolationCount());
    return mCurve ? mCurve->GetPostExtrapolationCount() : 0;
}

void OzmAnimCurveAccessor::CopyInto(OzmAnimCurve* destination) const
{
    VFCurve* source = GetVFCurve();
    VFCurve* target = destination ? destination->GetVFCurve() : nullptr;
    // The destination keeps its engine object and only the content changes, so mirrors that borrow
    // it stay valid, unlike in SetVFCurve. If either engine is missing, nothing is copied.
    if (source && target) target->CopyFrom(*source, true);
}
