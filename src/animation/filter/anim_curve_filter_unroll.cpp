/*
 * Rewrites the X, Y and Z keys of a rotation so that each triple lies closest to the one before
 * it. Both filters find the key span with KeySpan, then either unroll the curves in place or
 * unroll synchronised copies and replace the original keys from them. UnrollKeys does the walk
 * over the keys, and OzmUnrollSteps carries the reference triple from key to key, so triples must
 * be fed in time order. OzmUnrollKeyValues runs the same steps on plain arrays.
 */
#include "animation/filter/anim_curve_filter_unroll.h"

#include <cmath>
#include <cstdio>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/anim_curve_def.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_gimble_killer.h"
#include "animation/filter/anim_curve_filter_key_sync.h"
#include "animation/filter/vf_rotation_replace.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/euler.h"
#include "base/rotation_order.h"
#include "base/vector4.h"
#include "objects/status.h"

namespace {
const char* const kNotThree = "Number of animation curves is not 3";
const char* const kMissing = "Not enough animation curves found";
const char* const kNoKeys = "No keys";
const char* const kNoKeyToFilter = "No key to be filtered";
const char* const kNoChannelKeys = "At least one of the 3 channels should have one or more animation keys";
const char* const kNotEuler = "Not an Euler rotation node";
const char* const kLegacyRefusal = "Works only on rotation CurveNodes";

void Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
}

// The keys to filter: from the later of start and the earliest first key to
// the earlier of stop and the latest last key. False when no curve has keys.
bool KeySpan(VFCurve** curves, OzmTime start, OzmTime stop, OzmTime& t0, OzmTime& t1)
{
    bool any = false;
    OzmInt64 first = 0, last = 0;
    for (int i = 0; i < 3; ++i)
    {
        const int n = curves[i]->KeyGetCount();
        if (n <= 0) continue;
        const OzmInt64 a = curves[i]->KeyGetTime(0).Get(), b = curves[i]->KeyGetTime(n - 1).Get();
        // The first curve with keys sets both ends, so the zeros above do not count as times.
        if (!any || a < first) first = a;
        if (!any || b > last) last = b;
        any = true;
    }
    // With keys from 10 to 50, a start of 20 and an open stop give 20 to 50. A range that misses
    // the keys leaves t0 after t1, and without keys the two times mean nothing, so callers must
    // test the result first.
    t0 = OzmTime(start.Get() > first ? start.Get() : first);
    t1 = OzmTime(stop.Get() < last ? stop.Get() : last);
    return any;
}

enum class Unrolled
{
    // Reported as a failure by both filters.
    eNoKey,
    // Counts as success, but the copies are dropped and the original curves keep their key as it
    // was.
    eSingleKey,
    eKeys
};

// The slot of curve's key at time t: k itself when it matches, else found
// by time; -1 when the curve has no key there.
int KeyAt(VFCurve& curve, OzmInt64 t, int k, int* hint)
{
    // Synchronised curves mostly share their slots, so this test usually saves the search.
    if (k < curve.KeyGetCount() && curve.KeyGetTime(k).Get() == t) return k;
    const double f = curve.KeyFind(OzmTime(t), hint);
    const int j = int(f);
    // KeyFind answers with a fractional position: 2.0 names key 2, while 2.4 lies between keys 2
    // and 3 and gives -1. The time is compared as well, so that a near match is not taken for the
    // key.
    return f == double(j) && j >= 0 && curve.KeyGetTime(j).Get() == t ? j : -1;
}

// Forced automatic tangents for a flipped key whose slopes were set by
// hand: they would no longer fit the mirrored value.
void ForceAuto(VFCurve& curve, int k)
{
    if (curve.KeyGetInterpolation(k) != OzmAnimCurveDef::eInterpolationCubic) return;
    const OzmUInt32 mode = curve.KeyGetTangentMode(k, true);
    // The whole mode must equal one of these two values; a mode with further flags set is left
    // alone.
    if (mode != OzmAnimCurveDef::eTangentUser && mode != OzmAnimCurveDef::eTangentBreak) return;
    const OzmFloat third = OzmFloat(1.0 / 3.0);
    // Time and value are written back unchanged; what changes is the tangent mode, with slopes at
    // zero and weights at one third.
    curve.KeyWrite(k, curve.KeyGetTime(k), curve.KeyGetValue(k), OzmAnimCurveDef::eInterpolationCubic,
                   OzmAnimCurveDef::eTangentAuto | OzmAnimCurveDef::eTangentGenericClampProgressive, 0.0f, 0.0f,
                   OzmAnimCurveDef::eWeightedNone, third, third, 0.0f, 0.0f);
    // The left side lives in the previous key's record.
    if (k > 0) curve.KeySetDataFloat(k - 1, 1, 0.0f);
}

// Gives the keys of work (synchronised copies) from t0 to t1 the triples
// closest to their predecessors.
Unrolled UnrollKeys(VFCurve** work, OzmTime t0, OzmTime t1, const OzmRotationOrder& order, bool forceAuto,
                    bool testForPath, double tolerance)
{
    // The curves are expected to share their key times, so the first one supplies the key indices
    // and times for all three.
    VFCurve& first = *work[0];
    // Truncation takes the key at or before the time: a position of 2.4 starts the walk at key 2.
    const int k0 = int(std::trunc(first.KeyFind(t0)));
    const int k1 = int(std::trunc(first.KeyFind(t1)));
    if (k0 < 0) return Unrolled::eNoKey;
    // One search hint per curve, since each curve is searched on its own.
    int hints[3] = {0, 0, 0};
    int slots[3];
    OzmVector4 c;
    auto read = [&](int k) {
        const OzmInt64 t = first.KeyGetTime(k).Get();
        for (int i = 0; i < 3; ++i)
        {
            // A curve without a key at this time adds its evaluated value, because the nearest
            // triple can only be chosen from all three angles.
            slots[i] = KeyAt(*work[i], t, k, &hints[i]);
            c[i] = slots[i] >= 0 ? double(work[i]->KeyGetValue(slots[i]))
                                 : double(work[i]->Evaluate(OzmTime(t), &hints[i]));
        }
    };
    OzmUnrollSteps steps(order.GetOrder(), testForPath, tolerance);
    if (k0 > 0)
    {
        // A walk that starts inside the curve takes its first key as its own reference, so that
        // key is not pulled towards zero and away from the keys before it.
        read(k0);
        steps.SetReference(c);
    }
    // Values change in place: no modification bracket, whose closing would
    // walk every attribute record of the range.
    for (int k = k0; k <= k1; ++k)
    {
        read(k);
        OzmVector4 v;
        // The reference lives in steps, so the keys must be visited in rising order. With Y and Z
        // at zero, X values of 170 and then -170 become 170 and 190.
        const bool flipped = steps.Next(c, v);
        for (int i = 0; i < 3; ++i)
        {
            // The evaluated value served the comparison only; no key is added here.
            if (slots[i] < 0) continue;
            work[i]->KeySetValue(slots[i], OzmFloat(v[i]));
            if (forceAuto && flipped) ForceAuto(*work[i], slots[i]);
        }
    }
    return k1 == k0 ? Unrolled::eSingleKey : Unrolled::eKeys;
}

// Over the whole of three curves already keyed at the same times, more than
// one key each, the unrolled copies would replace every key as they are:
// the keys are unrolled in place instead.
bool UnrollsInPlace(VFCurve** curves, OzmTime start, OzmTime stop)
{
    // These two values stand for an open start and an open stop; a limited span has to go through
    // the copies.
    if (start.Get() != -0x7FFFFFFFFFFFFFFFLL || stop.Get() != 0x7FFFFFFFFFFFFFFFLL) return false;
    const int n = curves[0]->KeyGetCount();
    // A lone key must not be unrolled in place: compared with zero, 370 would become 10, whereas
    // the path through the copies leaves a single key alone.
    if (n < 2 || curves[1]->KeyGetCount() != n || curves[2]->KeyGetCount() != n) return false;
    for (int k = 0; k < n; ++k)
    {
        const OzmInt64 t = curves[0]->KeyGetTime(k).Get();
        if (curves[1]->KeyGetTime(k).Get() != t || curves[2]->KeyGetTime(k).Get() != t) return false;
    }
    return true;
}

// Temporary animation curves made through the manager, destroyed on every
// path.
class TempAnimCurves
{
public:
    TempAnimCurves() = default;
    ~TempAnimCurves()
    {
        for (OzmAnimCurve* curve : mCurves)
        {
            // The curves came from OzmAnimCurve::Create, so they are given back with Destroy
            // rather than delete.
            if (curve) curve->Destroy();
        }
    }
    // Returns the slot itself so that the caller can store a new curve in it. The object owns what
    // is stored, so a filled slot should not be overwritten.
    OzmAnimCurve*& operator[](int i) { return mCurves[i]; }
    OzmAnimCurve** Get() { return mCurves; }

private:
    // A copy would hold the same pointers, and both destructors would destroy the same curves.
    TempAnimCurves(const TempAnimCurves&) = delete;
    TempAnimCurves& operator=(const TempAnimCurves&) = delete;
    // Null slots let the destructor run after a creation that stopped halfway.
    OzmAnimCurve* mCurves[3] = {nullptr, nullptr, nullptr};
};

// Engine copies of three curves, deleted on every path.
class TempCopies
{
public:
    explicit TempCopies(VFCurve** curves)
    {
        // The clones belong to this object; Get lends them out without giving up ownership.
        for (int i = 0; i < 3; ++i) mCurves[i] = curves[i]->Clone();
    }
    ~TempCopies()
    {
        for (VFCurve* curve : mCurves) delete curve;
    }
    VFCurve** Get() { return mCurves; }

private:
    TempCopies(const TempCopies&) = delete;
    TempCopies& operator=(const TempCopies&) = delete;
    VFCurve* mCurves[3] = {nullptr, nullptr, nullptr};
};
}  // namespace

// ---------------------------------------------------------------------------
// OzmUnrollSteps

OzmUnrollSteps::OzmUnrollSteps(int rotationOrder)
    : OzmUnrollSteps(rotationOrder, VFCurveSettings::GetUnrollFlag(), VFCurveSettings::GetUnrollPrecision())
{}

// The middle axis is computed from mOrder, so mOrder must stay declared before mMiddleAxis in the
// class. The zero reference makes the first triple settle closest to zero.
OzmUnrollSteps::OzmUnrollSteps(int rotationOrder, bool testForPath, double tolerance)
    : mOrder(rotationOrder), mMiddleAxis(OzmEulerOrderAxes(mOrder.GetOrder()).j), mReference(0.0, 0.0, 0.0),
      mTolerance(tolerance), mTestForPath(testForPath)
{}

bool OzmUnrollSteps::Next(const OzmVector4& value, OzmVector4& unrolled)
{
    unrolled = OzmVector4();
    const bool flipped = mOrder.V2VRef(unrolled, value, mReference);
    if (!mTestForPath)
    {
        mReference = unrolled;
    }
    else
    {
        // The reference moves only when the path to the key is long enough.
        const double a[3] = {mReference[0], mReference[1], mReference[2]};
        const double b[3] = {unrolled[0], unrolled[1], unrolled[2]};
        // Short steps are measured from the same old reference until together they reach the
        // tolerance, so slow drift is not lost.
        if (VFRotationPathMeasure(a, b) >= mTolerance) mReference = unrolled;
    }
    return flipped;
}

bool OzmUnrollSteps::Next(float* values)
{
    const double x = values[0], y = values[1], z = values[2];
    const int order = mOrder.GetOrder();
    // The usual step of an Euler order: every angle non-zero, of moderate
    // size and within 45 degrees of the reference, the middle one clear of
    // gimbal lock. The nearest triple is then the values as they are, and
    // they become the reference, without the search.
    if (!mTestForPath && order != eSphericXYZ && std::fabs(x - mReference[0]) <= 45.0 &&
        std::fabs(y - mReference[1]) <= 45.0 && std::fabs(z - mReference[2]) <= 45.0 && x != 0.0 && y != 0.0 &&
        z != 0.0 && std::fabs(x) <= 1e6 && std::fabs(y) <= 1e6 && std::fabs(z) <= 1e6)
    {
        const double middle = std::fabs(values[mMiddleAxis]);
        // A middle angle of 89.9995 is only 0.0005 from 90 and goes to the full search, while 60
        // passes.
        if (middle < 180.0 && std::fabs(middle - 90.0) > 1e-3)
        {
            // The flipped triple turns both outer angles by 180 degrees, so it lands at least 135
            // from a reference within 45, and a whole turn lands at least 315 away. Neither can
            // beat the values as they are.
            mReference = OzmVector4(x, y, z);
            return false;
        }
    }
    OzmVector4 unrolled;
    const bool flipped = Next(OzmVector4(double(values[0]), double(values[1]), double(values[2])), unrolled);
    // The keys get rounded floats, while the reference set by the other Next keeps its double
    // precision.
    for (int axis = 0; axis < 3; ++axis) values[axis] = OzmFloat(unrolled[axis]);
    return flipped;
}

void OzmUnrollKeyValues(float* x, float* y, float* z, size_t count, int rotationOrder)
{
    // Matches the filter, which leaves a single key unchanged instead of bringing it close to
    // zero.
    if (count < 2) return;
    OzmUnrollSteps steps(rotationOrder);
    for (size_t k = 0; k < count; ++k)
    {
        float values[3] = {x[k], y[k], z[k]};
        steps.Next(values);
        x[k] = values[0];
        y[k] = values[1];
        z[k] = values[2];
    }
}

// ---------------------------------------------------------------------------
// OzmAnimCurveFilterUnroll

OzmAnimCurveFilterUnroll::OzmAnimCurveFilterUnroll()
{
    Reset();
}

void OzmAnimCurveFilterUnroll::Reset()
{
    OzmAnimCurveFilter::Reset();
    // The global settings are copied at this moment; later changes to them reach an existing
    // filter at its next Reset.
    mQualityTolerance = VFCurveSettings::GetUnrollPrecision();
    mTestForPath = VFCurveSettings::GetUnrollFlag();
    mForceAutoTangents = false;
    mRotationOrder = 0;
    // While this is false, NodeCurves takes the order from the node; SetRotationOrder sets it.
    mRotationOrderGiven = false;
    mRotationKind = 0;
}

bool OzmAnimCurveFilterUnroll::NeedApply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterUnroll::NeedApply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterUnroll::NeedApply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

// The equivalent triples mix all three angles, so one curve alone gives nothing to choose from.
bool OzmAnimCurveFilterUnroll::Apply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterUnroll::Apply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterUnroll::Apply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

// Tests the count alone; Apply checks the pointers and the keys.
bool OzmAnimCurveFilterUnroll::NeedApply(OzmAnimCurve**, int count, OzmStatus* status)
{
    if (count == 3) return true;
    if (status) status->SetCode(OzmStatus::eFailure);
    return false;
}

// Shared by NeedApply and Apply on a node, so both refuse on the same grounds. It also stores the
// rotation kind and order that the array form uses afterwards, which means that NeedApply changes
// the filter's state too.
bool OzmAnimCurveFilterUnroll::NodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves, OzmStatus* status)
{
    if (!node || !node->IsAnimated(false))
    {
        Fail(status, kNoChannelKeys);
        return false;
    }
    // A mirror someone else already holds stays; one made here goes again.
    const bool held = node->GetVFCurveNode(true) != nullptr;
    VFCurveNode* mirror = node->GetVFCurveNode();
    if (!mirror) return false;
    mRotationKind = mirror->GetLayerType();
    const bool euler = mRotationKind == eRotationKindEuler;
    if (euler && !mRotationOrderGiven) mRotationOrder = mirror->GetRotationOrder();
    // Kind and order have to be read before this, as the mirror may be gone afterwards.
    if (!held) node->ReleaseVFCurveNode();
    if (!euler)
    {
        Fail(status, kNotEuler);
        return false;
    }
    const int channels = node->GetChannelsCount();
    for (int channel = 0; channel < channels; ++channel)
    {
        // Channels without a curve are skipped, so a node with just two animated channels fails
        // the count below.
        if (node->GetCurveCount(channel) <= 0) continue;
        if (OzmAnimCurve* curve = node->GetCurve(channel, 0)) curves.Add(curve);
    }
    if (curves.GetCount() != 3)
    {
        Fail(status, kNotThree);
        return false;
    }
    return true;
}

bool OzmAnimCurveFilterUnroll::NeedApply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (status) status->Clear();
    OzmArray<OzmAnimCurve*> curves;
    return NodeCurves(node, curves, status);
}

bool OzmAnimCurveFilterUnroll::Apply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (status) status->Clear();
    OzmArray<OzmAnimCurve*> curves;
    if (!NodeCurves(node, curves, status)) return false;
    // The status reports what NodeCurves refuses; a failure in the array form shows in the return
    // value.
    return Apply(curves.GetArray(), curves.GetCount(), nullptr);
}

bool OzmAnimCurveFilterUnroll::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (status) status->Clear();
    if (!curves || count != 3)
    {
        Fail(status, kNotThree);
        return false;
    }
    VFCurve* engines[3];
    for (int i = 0; i < 3; ++i)
    {
        engines[i] = curves[i] ? curves[i]->GetVFCurve() : nullptr;
        if (!engines[i])
        {
            Fail(status, kMissing);
            return false;
        }
    }
    OzmTime t0, t1;
    if (!KeySpan(engines, mStart, mStop, t0, t1))
    {
        Fail(status, kNoKeys);
        return false;
    }
    const OzmRotationOrder order(mRotationOrder);
    // Tested before any copy is made, so curves already in step need no temporary curves.
    if (UnrollsInPlace(engines, mStart, mStop))
    {
        UnrollKeys(engines, t0, t1, order, mForceAutoTangents, mTestForPath, mQualityTolerance);
        return true;
    }
    // Full copies made through the curves' manager: curves outside any
    // scene are filtered too.
    TempAnimCurves temps;
    VFCurve* work[3];
    for (int i = 0; i < 3; ++i)
    {
        char name[16];
        std::snprintf(name, sizeof(name), "tmp%d", i);
        temps[i] = OzmAnimCurve::Create(curves[0]->GetManager(), name);
        // Leaving here destroys the curves made so far through temps.
        if (!temps[i]) return false;
        temps[i]->CopyFrom(*curves[i], true);
        work[i] = temps[i]->GetVFCurve();
        if (!work[i]) return false;
    }
    OzmAnimCurveFilterKeySync sync;
    sync.SetStartTime(mStart);
    sync.SetStopTime(mStop);
    // UnrollKeys walks by the first curve's keys, so the copies are brought to common key times
    // beforehand. The originals stay as they are until the replacement below.
    if (sync.NeedApply(temps.Get(), 3)) sync.Apply(temps.Get(), 3);
    const Unrolled result = UnrollKeys(work, t0, t1, order, mForceAutoTangents, mTestForPath, mQualityTolerance);
    if (result == Unrolled::eNoKey)
    {
        Fail(status, kNoKeyToFilter);
        return false;
    }
    if (result == Unrolled::eKeys)
    {
        // The kind is the one the last node call left, or 0 after Reset; anything but Euler is
        // passed on as eRotationKindCurves.
        const int kind = mRotationKind == eRotationKindEuler ? int(eRotationKindEuler) : int(eRotationKindCurves);
        VFRotationReplaceKeys(engines, work, 3, kind, mRotationOrder, mStart, mStop);
    }
    return true;
}

// ---------------------------------------------------------------------------
// VFCurveFilterUnroll

VFCurveFilterUnroll::VFCurveFilterUnroll() : VFCurveFilter("Unroll Filter")
{
    Reset();
}

void VFCurveFilterUnroll::Reset()
{
    VFCurveFilter::Reset();
    mQualityTolerance = VFCurveSettings::GetUnrollPrecision();
    mTestForPath = VFCurveSettings::GetUnrollFlag();
    mRotationOrder = 0;
}

bool VFCurveFilterUnroll::Apply(VFCurve*)
{
    mStatus.SetCode(OzmStatus::eFailure, kLegacyRefusal);
    return false;
}

// Uses the rotation order set on the filter, as bare curves carry none.
bool VFCurveFilterUnroll::Apply(VFCurve** curves, int count)
{
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2])
    {
        mStatus.SetCode(OzmStatus::eFailure, kLegacyRefusal);
        return false;
    }
    int total = 0;
    for (int i = 0; i < 3; ++i) total += curves[i]->KeyGetCount();
    if (total == 0)
    {
        mStatus.SetCode(OzmStatus::eFailure, kNoKeyToFilter);
        return false;
    }
    return Run(curves);
}

bool VFCurveFilterUnroll::Apply(VFCurveNode* node, bool)
{
    // The channels are taken by name, as the gimbal killer takes them.
    VFCurve* curves[3];
    // The null test comes first because the later tests read the node; the last one also fills
    // curves.
    if (!node || node->GetLayerType() != VFCurveNode::eLayerRotation || !VFRotationChildCurves(node, curves))
    {
        mStatus.SetCode(OzmStatus::eFailure, kLegacyRefusal);
        return false;
    }
    // The node's order replaces one set by hand, unlike in OzmAnimCurveFilterUnroll, where a given
    // order is kept.
    mRotationOrder = node->GetRotationOrder();
    if (node->GetCount() != 3)
    {
        mStatus.SetCode(OzmStatus::eFailure, kLegacyRefusal);
        return false;
    }
    if (node->KeyCount(false) <= 0)
    {
        mStatus.SetCode(OzmStatus::eFailure, kNoKeyToFilter);
        return false;
    }
    return Run(curves);
}

bool VFCurveFilterUnroll::Run(VFCurve** curves)
{
    OzmTime t0, t1;
    if (!KeySpan(curves, mStart, mStop, t0, t1))
    {
        mStatus.SetCode(OzmStatus::eFailure, kNoKeyToFilter);
        return false;
    }
    if (UnrollsInPlace(curves, mStart, mStop))
    {
        UnrollKeys(curves, t0, t1, OzmRotationOrder(mRotationOrder), false, mTestForPath, mQualityTolerance);
        return true;
    }
    // The clones take the changes, so a run that finds no key leaves the caller's curves
    // untouched.
    TempCopies work(curves);
    VFCurveFilterKeySync sync;
    sync.SetStartTime(mStart);
    sync.SetStopTime(mStop);
    if (sync.NeedApply(work.Get(), 3)) sync.Apply(work.Get(), 3);
    const Unrolled result =
        UnrollKeys(work.Get(), t0, t1, OzmRotationOrder(mRotationOrder), false, mTestForPath, mQualityTolerance);
    if (result == Unrolled::eNoKey)
    {
        mStatus.SetCode(OzmStatus::eFailure, kNoKeyToFilter);
        return false;
    }
    // A single key skips the replacement and still counts as success.
    if (result == Unrolled::eKeys)
        VFRotationReplaceKeys(curves, work.Get(), 3, eRotationKindEuler, mRotationOrder, mStart, mStop);
    return true;
}

// Builds a new filter per call, so the default settings apply and the rotation order comes from
// the node. Any other kind returns false and leaves the node alone.
bool VFCurveFilterImportRotationPass(int kind, VFCurveNode* node, OzmTime start, OzmTime stop)
{
    if (kind == 1)
    {
        VFCurveFilterGimbleKiller filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        return filter.Apply(node, true);
    }
    if (kind == 2)
    {
        VFCurveFilterUnroll filter;
        filter.SetStartTime(start);
        filter.SetStopTime(stop);
        return filter.Apply(node, true);
    }
    return false;
}
