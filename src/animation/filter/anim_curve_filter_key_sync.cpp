/*
 * Gives a group of curves keys at common times while holding each curve to the shape it had
 * before. The multi-curve Apply of both filters ends in SyncCurves, which clones the curves, opens
 * a modify bracket on the originals and lets SyncWalk step through the key times of the span.
 * Values are read from the clones and keys are written to the originals, so the clones must exist
 * before the walk starts. The need test compares key counts and key times only, so curves with
 * different values can still count as synchronised.
 */
#include "animation/filter/anim_curve_filter_key_sync.h"

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/curve/vf_curve.h"
#include "animation/legacy/vf_curve_node.h"
#include "objects/status.h"

namespace {
// Stands for an unbounded start. SyncWalk tests for this exact value, so it must not be shifted by
// arithmetic first.
constexpr OzmLongLong kMinusInfinity = -0x7FFFFFFFFFFFFFFFLL;

// The text repeats the value of kMaxCurves, so the two have to change together.
const char* const kTooMany = "Curve count is too high. No support above 20 curves";

// The synchronising walk over legacy curves: every key time of any curve
// within [start, stop] gets a key on every curve, valued as the untouched
// copy evaluates there.
void SyncWalk(VFCurve** curves, VFCurve** copies, int count, OzmTime start, OzmTime stop, int* findHints,
              int* insertHints)
{
    // The walk looks for keys strictly later than e, so e begins one tick before the start and a
    // key exactly on the start still counts. An unbounded start stays as it is and selects key 0
    // of each curve below.
    OzmLongLong e = start.Get();
    if (e != kMinusInfinity) e -= 1;
    const OzmLongLong end = stop.Get();
    while (e < end)
    {
        bool found = false;
        OzmLongLong h = 0;
        for (int i = 0; i < count; ++i)
        {
            VFCurve* curve = curves[i];
            const int keys = curve->KeyGetCount();
            if (keys <= 0) continue;
            int index = 0;
            if (e != kMinusInfinity)
            {
                // A time between two keys gives a fractional position, and rounding up selects the
                // later key. With keys at 10, 20 and 30 and e at 14, the position lies between 0
                // and 1, so index 1 and time 20 are taken.
                double position = std::ceil(curve->KeyFind(OzmTime(e), &findHints[i]));
                // Past the last key the index is held at that key. Its time is then not later than
                // e, so the test below drops the curve from this round.
                index = position < 0.0 ? 0 : (position > double(keys - 1) ? keys - 1 : int(position));
            }
            const OzmLongLong t = curve->KeyGetTime(index).Get();
            if (t > e && (!found || t < h))
            {
                h = t;
                found = true;
            }
        }
        // Either no curve has a later key or the nearest one lies beyond the stop, which itself is
        // still included.
        if (!found || h > end) break;
        for (int i = 0; i < count; ++i)
        {
            // The copy is evaluated because the curve itself may already have gained keys in
            // earlier rounds. Copies and curves hold different numbers of keys, hence the separate
            // hints.
            const OzmFloat value = copies[i]->Evaluate(OzmTime(h), &insertHints[i]);
            const int index = curves[i]->KeyInsert(OzmTime(h), &findHints[i]);
            if (index >= 0) curves[i]->KeySetValue(index, value);
        }
        // Leaving here also keeps h + 1 from overflowing when the stop is the largest time.
        if (h >= end) break;
        e = h + 1;
    }
}

// 0 when the curves hold keys at the same times, 1 when their key counts
// differ, 2 when a time differs. Compared block by block.
int KeyDifference(VFCurve* const* curves, int count)
{
    const int keys = curves[0]->KeyGetCount();
    for (int i = 1; i < count; ++i)
    {
        if (curves[i]->KeyGetCount() != keys) return 1;
    }
    for (int k = 0; k < keys;)
    {
        // A record pointer is used only within one block, so each pass covers at most a block and
        // k stays on a block boundary. If a block held 40 keys, 100 keys would be compared as 40,
        // 40 and 20.
        const int end = keys - k < VFCurve::kKeysPerBlock ? keys - k : VFCurve::kKeysPerBlock;
        const VFCurveKeyRecord* first = curves[0]->KeyGetRecord(k);
        for (int i = 1; i < count; ++i)
        {
            const VFCurveKeyRecord* other = curves[i]->KeyGetRecord(k);
            for (int j = 0; j < end; ++j)
            {
                if (other[j].mTime != first[j].mTime) return 2;
            }
        }
        k += end;
    }
    return 0;
}

bool KeysDiffer(VFCurve** curves, int count)
{
    return KeyDifference(curves, count) != 0;
}

// Legacy curves of the given curves (null when one is missing).
bool Engines(OzmAnimCurve** curves, int count, OzmArray<VFCurve*>& engines)
{
    // On false the array may already hold the engines found before the gap, so callers use it only
    // after true.
    for (int i = 0; i < count; ++i)
    {
        VFCurve* engine = curves[i] ? curves[i]->GetVFCurve() : nullptr;
        if (!engine) return false;
        engines.Add(engine);
    }
    return true;
}

// Runs the walk on legacy curves with untouched copies of each; the copies
// are plain engine curves, so curves outside any scene are filtered too.
void SyncCurves(VFCurve** curves, int count, OzmTime start, OzmTime stop)
{
    OzmArray<VFCurve*> copies;
    OzmArray<int> hints;
    int maxKeys = 0;
    for (int i = 0; i < count; ++i)
    {
        // The longest curve sets the buffer size for all. The walk can still end with more keys:
        // curves keyed at 0, 10 and at 5, 15 get four each.
        if (curves[i]->KeyGetCount() > maxKeys) maxKeys = curves[i]->KeyGetCount();
    }
    for (int i = 0; i < count; ++i)
    {
        // Two hints per curve: the first half of the array serves the curves, the second half
        // their copies.
        hints.Add(-1);
        hints.Add(-1);
    }
    try
    {
        for (int i = 0; i < count; ++i)
        {
            curves[i]->ResizeKeyBuffer(maxKeys, false);
            curves[i]->KeyModifyBegin();
            copies.Add(curves[i]->Clone());
        }
        int* h = hints.GetArray();
        SyncWalk(curves, copies.GetArray(), count, start, stop, h, h + count);
    }
    catch (...)
    {
        for (int i = 0; i < copies.GetCount(); ++i) delete copies.GetAt(i);
        for (int i = 0; i < count; ++i)
        {
            // The exception may have come before the later curves were opened, so only curves with
            // an open bracket are closed.
            if (curves[i]->GetModifyDepth() > 0) curves[i]->KeyModifyEnd();
        }
        throw;
    }
    for (int i = 0; i < count; ++i) curves[i]->KeyModifyEnd();
    for (int i = 0; i < copies.GetCount(); ++i) delete copies.GetAt(i);
}
}  // namespace

bool OzmAnimCurveFilterKeySync::NeedApply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterKeySync::Apply(OzmAnimCurve*, OzmStatus*)
{
    return true;
}

bool OzmAnimCurveFilterKeySync::NeedApply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (!curves || count < 2) return false;
    if (status) status->Clear();
    for (int i = 0; i < count; ++i)
    {
        if (!curves[i]) return false;
    }
    const int keys = curves[0]->KeyGetCount();
    for (int i = 1; i < count; ++i)
    {
        if (curves[i]->KeyGetCount() != keys)
        {
            // The failure code accompanies a true result here: it tells the caller why the filter
            // is needed.
            if (status) status->SetCode(OzmStatus::eFailure, "Key count is different in the Curves to be filtered");
            return true;
        }
    }
    // With an engine behind every curve, its records are compared directly.
    OzmArray<VFCurve*> engines;
    if (Engines(curves, count, engines))
    {
        if (KeyDifference(engines.GetArray(), count) == 0) return false;
        if (status) status->SetCode(OzmStatus::eFailure, "Keys are not synchronized");
        return true;
    }
    // Without an engine behind each curve, the times are read key by key through the curves
    // themselves. The counts are already known to match, so k is valid for all of them.
    for (int k = 0; k < keys; ++k)
    {
        const OzmLongLong t = curves[0]->KeyGetTime(k).Get();
        for (int i = 1; i < count; ++i)
        {
            if (curves[i]->KeyGetTime(k).Get() != t)
            {
                if (status) status->SetCode(OzmStatus::eFailure, "Keys are not synchronized");
                return true;
            }
        }
    }
    return false;
}

bool OzmAnimCurveFilterKeySync::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (status) status->Clear();
    OzmArray<VFCurve*> engines;
    if (!curves || count < 2 || !Engines(curves, count, engines))
    {
        if (status) status->SetCode(OzmStatus::eFailure, "No key were changed by filter");
        return false;
    }
    SyncCurves(engines.GetArray(), count, mStart, mStop);
    return true;
}

VFCurveFilterKeySync::VFCurveFilterKeySync() : VFCurveFilter("FCurve Key Synchronizer") {}

bool VFCurveFilterKeySync::NeedApply(VFCurve*)
{
    return false;
}

bool VFCurveFilterKeySync::Apply(VFCurve*)
{
    // Unlike the OzmAnimCurve filter, which accepts a single curve and does nothing, this one
    // reports a failure.
    mStatus.SetCode(OzmStatus::eFailure, "No keys were changed by filter");
    return false;
}

bool VFCurveFilterKeySync::NeedApply(VFCurve** curves, int count)
{
    if (!curves || count < 2) return false;
    for (int i = 0; i < count; ++i)
    {
        if (!curves[i]) return false;
    }
    return KeysDiffer(curves, count);
}

bool VFCurveFilterKeySync::Apply(VFCurve** curves, int count)
{
    if (count > kMaxCurves)
    {
        mStatus.SetCode(OzmStatus::eFailure, kTooMany);
        return false;
    }
    bool valid = curves && count >= 2;
    // The loop condition stops at the first null curve and also keeps a null array from being
    // read.
    for (int i = 0; valid && i < count; ++i) valid = curves[i] != nullptr;
    if (!valid)
    {
        mStatus.SetCode(OzmStatus::eFailure, "No key were changed by filter");
        return false;
    }
    SyncCurves(curves, count, mStart, mStop);
    return true;
}

bool VFCurveFilterKeySync::ChildCurves(VFCurveNode* node, VFCurve** curves, int& count)
{
    count = 0;
    if (!node) return false;
    // Callers pass arrays of kMaxCurves entries, so the child count is checked before anything is
    // stored.
    if (node->GetCount() > kMaxCurves)
    {
        mStatus.SetCode(OzmStatus::eFailure, kTooMany);
        return false;
    }
    for (int i = 0; i < node->GetCount(); ++i)
    {
        VFCurveNode* child = node->Get(i);
        // Children without a curve are passed over, so count can end below the number of children.
        // With fewer than two curves left, NeedApply answers false and Apply fails.
        if (child && child->GetCurve()) curves[count++] = child->GetCurve();
    }
    return true;
}

bool VFCurveFilterKeySync::NeedApply(VFCurveNode* node, bool)
{
    VFCurve* curves[kMaxCurves];
    int count = 0;
    return ChildCurves(node, curves, count) && NeedApply(curves, count);
}

bool VFCurveFilterKeySync::Apply(VFCurveNode* node, bool)
{
    // The second parameter is ignored; only the direct children are looked at.
    VFCurve* curves[kMaxCurves];
    int count = 0;
    return ChildCurves(node, curves, count) && Apply(curves, count);
}
