/*
 * Gives curve filters their common state and default behaviour: a time window, a status and the
 * loops that pass arrays and node trees on to the virtual call for a single curve. The key range
 * helpers turn the window into key indices of a given curve. The import rotation pass is separate
 * from any filter object and goes through one function pointer shared by the whole process.
 */
#include "animation/filter/vf_curve_filter.h"

#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_unroll.h"
#include "animation/legacy/vf_curve_node.h"

namespace {
// The rotation filters of this folder until a caller installs another pass.
VFCurveFilter::RotationPass gRotationPass = &VFCurveFilterImportRotationPass;
}  // namespace

VFCurveFilter::VFCurveFilter(const char* name) : mName(name), mStart(-0x7FFFFFFFFFFFFFFFLL), mStop(0x7FFFFFFFFFFFFFFFLL)
{}

VFCurveFilter::~VFCurveFilter() = default;

bool VFCurveFilter::NeedApply(VFCurve*)
{
    return true;
}

bool VFCurveFilter::NeedApply(VFCurve** curves, int count)
{
    // An override for a single curve still sees each curve, but the result stays true even for a
    // null array or a count of zero.
    for (int i = 0; curves && i < count; ++i) NeedApply(curves[i]);
    return true;
}

bool VFCurveFilter::NeedApply(VFCurveNode* node, bool recurse)
{
    if (!node) return false;
    if (recurse)
    {
        // Children are visited before the node's own curve.
        for (int i = 0; i < node->GetCount(); ++i) NeedApply(node->Get(i), true);
    }
    VFCurve* curve = node->GetCurve();
    if (curve) NeedApply(&curve, 1);
    return true;
}

bool VFCurveFilter::Apply(VFCurve** curves, int count)
{
    for (int i = 0; curves && i < count; ++i) Apply(curves[i]);
    return true;
}

void VFCurveFilter::Reset()
{
    mStart = OzmTime(-0x7FFFFFFFFFFFFFFFLL);
    mStop = OzmTime(0x7FFFFFFFFFFFFFFFLL);
    mStatus.Clear();
}

int VFCurveFilter::GetStartKey(VFCurve& curve) const
{
    const int count = curve.KeyGetCount();
    if (count <= 0) return -1;
    OzmTime first = curve.KeyGetTime(0);
    // The search starts no earlier than the first key. A position between two keys is cut to the
    // lower one, so 2.5 gives key 2; -1 is returned only for a curve without keys.
    int index = int(curve.KeyFind(first.Get() > mStart.Get() ? first : mStart));
    return index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
}

int VFCurveFilter::GetStopKey(VFCurve& curve) const
{
    const int count = curve.KeyGetCount();
    if (count <= 0) return -1;
    OzmTime last = curve.KeyGetTime(count - 1);
    // Mirrors GetStartKey with the last key as the upper bound, so a window open at the end gives
    // the last key.
    int index = int(curve.KeyFind(last.Get() < mStop.Get() ? last : mStop));
    return index < 0 ? 0 : (index > count - 1 ? count - 1 : index);
}

bool VFCurveFilter::ApplyImportRotationFilter(VFCurveNode* node, OzmTime start, OzmTime stop)
{
    const int kind = VFCurveSettings::GetRotationFilter();
    // False also means that no pass ran: null node, another setting, or a null pass installed to
    // turn this step off.
    if (!node || (kind != 1 && kind != 2) || !gRotationPass) return false;
    return gRotationPass(kind, node, start, stop);
}

void VFCurveFilter::SetImportRotationPass(RotationPass pass)
{
    gRotationPass = pass;
}
