/*
 * Rewrites the three curves of a rotation, with a fourth carried along for the quaternion kind, so
 * that each key follows closely from the one before. The working Apply forms check their input,
 * optionally synchronise the keys, and hand engine curves to KillFlips, which returns null or a
 * message. KillFlips overwrites keys in place through InPlaceKeys where it can, and builds new
 * keys in TempCurves once one must be inserted. The object filter also remembers the kind and
 * order found on a node, and its curve-array form relies on them.
 */
#include "animation/filter/anim_curve_filter_gimble_killer.h"

#include <cmath>

#include "animation/anim_curve.h"
#include "animation/anim_curve_node.h"
#include "animation/curve/vf_curve.h"
#include "animation/filter/anim_curve_filter_key_sync.h"
#include "animation/filter/vf_rotation_replace.h"
#include "animation/legacy/vf_curve_node.h"
#include "base/amatrix.h"
#include "base/quaternion.h"
#include "base/vector4.h"
#include "objects/status.h"

namespace {
// Successive triples stop getting in-betweens once their squared distance
// is below this, or once a key closer than kMinStep seconds would be needed.
constexpr double kMaxDistance2 = 75.0;
constexpr double kMinStep = 0.0008333333333333334;
// Both bounds are compared for exact equality with the filter's span in KillFlips; a span that
// merely covers all the keys does not count as unbounded.
constexpr OzmInt64 kUnboundedStart = -0x7FFFFFFFFFFFFFFFLL;
constexpr OzmInt64 kUnboundedStop = 0x7FFFFFFFFFFFFFFFLL;

const char* const kNotEnough = "Not enough animation curves";
const char* const kNoKeys = "No keys";
const char* const kNotRotation = "Not a Rotation node";
const char* const kNotAnimated = "Not all channels are animated";
const char* const kNotSynchronized = "Keys are not synchronized";
const char* const kNeed3 = "Need 3 VFCurve to apply a gimble killer filter";

void Fail(OzmStatus* status, const char* text)
{
    if (status) status->SetCode(OzmStatus::eFailure, text);
}

// The result is squared, so it compares with kMaxDistance2 without a root. Triples that differ by
// 5 in each component give exactly 75, which already counts as too far.
double Distance2(const OzmVector4& a, const OzmVector4& b)
{
    const double x = a[0] - b[0], y = a[1] - b[1], z = a[2] - b[2];
    return x * x + y * y + z * z;
}

double Seconds(OzmInt64 from, OzmInt64 to)
{
    return VFCurveTickSpan(from, to) * VFCurve::kSecondsPerTick;
}

// The temporary curves of one application, deleted on every path.
class TempCurves
{
public:
    // The count may not exceed 4, the size of the pointer array.
    explicit TempCurves(int count) : mCount(count) {}
    ~TempCurves()
    {
        // Slots not yet filled are null, and deleting null does nothing, so an early return is
        // fine at any point.
        for (int i = 0; i < mCount; ++i) delete mCurves[i];
    }
    // Returns a reference to the slot, so that a newly created curve can be stored through it and
    // is owned from then on.
    VFCurve*& operator[](int i) { return mCurves[i]; }
    VFCurve** Get() { return mCurves; }

private:
    TempCurves(const TempCurves&) = delete;
    TempCurves& operator=(const TempCurves&) = delete;
    VFCurve* mCurves[4] = {nullptr, nullptr, nullptr, nullptr};
    int mCount;
};

// Whether keys 0 to n - 1 of every curve lie at the first curve's times,
// compared block by block.
bool SameKeyTimes(VFCurve** curves, int count, int n)
{
    for (int k = 0; k < n;)
    {
        // A record pointer is only followed to the end of its block. Since k starts at 0 and
        // advances by whole blocks, each lookup lands on a block's first key. The curves must have
        // at least n keys, which the caller checks beforehand.
        const int end = n - k < VFCurve::kKeysPerBlock ? n - k : VFCurve::kKeysPerBlock;
        const VFCurveKeyRecord* first = curves[0]->KeyGetRecord(k);
        for (int i = 1; i < count; ++i)
        {
            const VFCurveKeyRecord* other = curves[i]->KeyGetRecord(k);
            for (int j = 0; j < end; ++j)
            {
                if (other[j].mTime != first[j].mTime) return false;
            }
        }
        k += end;
    }
    return true;
}

// Rewrites keys of the curves in place, each taking the engine's default key
// record (as an appended key would) and a value of the triple; times stay.
// The references given back and taken are settled, and the change
// recorded, when it goes.
class InPlaceKeys
{
public:
    InPlaceKeys(VFCurve** curves, int count) : mCurves(curves), mCount(count) {}
    ~InPlaceKeys()
    {
        for (int i = 0; i < mCount; ++i)
        {
            VFCurveKeyAttrPool::Unref(mRun[i], mRunCount[i]);
            if (mWritten > 0)
            {
                // The first and the last rewritten key are reported, not each key between them.
                // With a single key written they are the same, so it is reported once.
                mCurves[i]->RecordChange(VFCurve::eChangeKeySet, 0);
                if (mWritten > 1) mCurves[i]->RecordChange(VFCurve::eChangeKeySet, mWritten - 1);
                mCurves[i]->ClearCandidate();
            }
        }
        // Write() has already pointed these records at the default; their references are added
        // here in one call, one for each record that was switched.
        VFCurveKeyAttrPool::AddRef(VFCurveKeyAttrPool::GetDefault(), mDefaultRefs);
    }

    // Key k, the keys before it already written.
    void Write(int k, const OzmVector4& v)
    {
        VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
        for (int i = 0; i < mCount && i < 3; ++i)
        {
            VFCurveKeyRecord* record = mCurves[i]->KeyGetRecord(k);
            record->mValue = OzmFloat(v[i]);
            VFCurveKeyAttr* attr = record->mAttr;
            // A record that already uses the default keeps the reference it has, so nothing is
            // counted for it.
            if (attr == def) continue;
            record->mAttr = def;
            ++mDefaultRefs;
            // Consecutive keys that share an attribute record form a run, released in one call
            // when the record changes. For keys with attributes A, A, B, meeting B releases A
            // twice, and the destructor releases B once.
            if (attr != mRun[i])
            {
                VFCurveKeyAttrPool::Unref(mRun[i], mRunCount[i]);
                mRun[i] = attr;
                mRunCount[i] = 0;
            }
            ++mRunCount[i];
        }
        // The destructor takes this as the number of keys written from key 0 on, which holds only
        // if keys are written in order without gaps.
        mWritten = k + 1;
    }

private:
    InPlaceKeys(const InPlaceKeys&) = delete;
    InPlaceKeys& operator=(const InPlaceKeys&) = delete;
    VFCurve** mCurves;
    int mCount;
    int mWritten = 0;
    int mDefaultRefs = 0;
    VFCurveKeyAttr* mRun[3] = {nullptr, nullptr, nullptr};
    int mRunCount[3] = {0, 0, 0};
};

// The filter over synchronised legacy curves from key s on; the keys of the
// span [start, stop] are then replaced. Null on success, else the message.
const char* KillFlips(VFCurve** curves, int count, int s, const OzmRotationOrder& order, int kind, OzmTime start,
                      OzmTime stop)
{
    VFCurve& first = *curves[0];
    const int n = first.KeyGetCount();
    if (s < 0 || s >= n) return kNoKeys;
    // Every key read must exist, at the first curve's time; checked as the
    // keys are read, before the curves are touched.
    for (int i = 1; i < count; ++i)
    {
        // A curve may have more keys than the first one; that only rules out rewriting in place,
        // further down.
        if (curves[i]->KeyGetCount() < n) return kNotSynchronized;
    }

    // Over the whole curves the replacement takes every key as it is. With
    // as many keys in each curve, they are rewritten in place for as long as
    // none needs in-betweens.
    const bool whole =
        start.Get() == kUnboundedStart && stop.Get() == kUnboundedStop && s == 0 && kind != eRotationKindQuaternion;
    bool inPlace = whole && count == 3;
    for (int i = 1; inPlace && i < count; ++i) inPlace = curves[i]->KeyGetCount() == n;
    // Rewriting in place changes the caller's curves as it goes, so every time is compared before
    // the first write. The route through temporaries can check each key as it comes, because it
    // may still stop without having changed anything.
    if (inPlace && !SameKeyTimes(curves, count, n)) return kNotSynchronized;

    // Key d of every curve: false when one is not at the first curve's time.
    OzmInt64 t = 0;
    OzmVector4 key;
    double fourth = 0.0;
    // Loads t, key and, with four curves, fourth. After a false return these are only partly
    // updated and must not be used.
    auto read = [&](int d) {
        const VFCurveKeyRecord* record = curves[0]->KeyGetRecord(d);
        t = record->mTime;
        key[0] = record->mValue;
        for (int i = 1; i < count; ++i)
        {
            record = curves[i]->KeyGetRecord(d);
            if (record->mTime != t) return false;
            if (i < 3)
                key[i] = record->mValue;
            else
                fourth = record->mValue;
        }
        return true;
    };

    if (!read(s)) return kNotSynchronized;
    // p and tp are the last triple written and its time, the reference for the next key. Key s has
    // no predecessor here, so its values are taken unchanged.
    OzmVector4 p = key;
    OzmInt64 tp = t;
    int d = s + 1;
    if (inPlace)
    {
        // The scope matters: leaving this block settles the attribute references and records the
        // change before the rewritten keys are read again below.
        InPlaceKeys keys(curves, count);
        keys.Write(0, p);
        for (; d < n; ++d)
        {
            // The result can be ignored, since SameKeyTimes has already compared every key.
            read(d);
            OzmVector4 c;
            order.V2VRef(c, key, p);
            // A key far from the one before, with room for in-betweens.
            if (Distance2(c, p) >= kMaxDistance2 && Seconds(tp, t) >= 2.0 * kMinStep) break;
            keys.Write(d, c);
            p = c;
            tp = t;
        }
        // After a break, d is the first key not yet rewritten. The loop over the temporaries reads
        // it again and carries on from the same p and tp.
        if (d == n) return nullptr;
    }

    TempCurves temps(count);
    // Enough as long as no in-between is added; write() enlarges the buffers when one is.
    int capacity = n - s;
    for (int i = 0; i < count; ++i)
    {
        temps[i] = VFCurveCreate();
        temps[i]->CopyFrom(*curves[i], false);
        temps[i]->ResizeKeyBuffer(capacity, true);
    }
    // Every key written is cubic with automatic, time-independent tangents,
    // slopes 0 and weights one third: the engine's default key record, which
    // appended keys share.
    auto write = [&](OzmInt64 time, const OzmVector4& v, double fourthValue) {
        // The temporaries receive keys in step, so checking the first is enough. Growth is half
        // the capacity but at least 250 keys: 100 becomes 350, and 1000 becomes 1500.
        if (temps[0]->KeyGetCount() >= capacity)
        {
            capacity += capacity / 2 > 250 ? capacity / 2 : 250;
            for (int i = 0; i < count; ++i) temps[i]->ResizeKeyBuffer(capacity, false);
        }
        for (int i = 0; i < count; ++i) temps[i]->KeyAppend(OzmTime(time), OzmFloat(i < 3 ? v[i] : fourthValue));
    };
    if (inPlace)
    {
        // The keys already rewritten in place, as they now are.
        for (int k = 0; k < d; ++k)
        {
            // In-place work implies s is 0 and d is below n, so these keys fit the initial
            // capacity of n.
            for (int i = 0; i < count; ++i)
            {
                const VFCurveKeyRecord* record = curves[i]->KeyGetRecord(k);
                temps[i]->KeyAppend(OzmTime(record->mTime), record->mValue);
            }
        }
    }
    else
    {
        write(tp, p, fourth);
    }
    int hint = 0;
    for (; d < n; ++d)
    {
        // Giving up here leaves the source curves as they were, because only temporaries have been
        // written. After in-place work the times are known to match, so this cannot fail.
        if (!read(d)) return kNotSynchronized;
        OzmVector4 c;
        order.V2VRef(c, key, p);
        // The key's rotation, made only when in-betweens need it.
        OzmAMatrix m;
        bool haveM = false;
        // In-betweens need room for a key at least kMinStep from both ends.
        while (Distance2(c, p) >= kMaxDistance2 && Seconds(tp, t) >= 2.0 * kMinStep)
        {
            if (!haveM)
            {
                order.V2M(m, key);
                haveM = true;
            }
            OzmAMatrix mp;
            order.V2M(mp, p);
            // The rotation that leads from p to the key, expressed in p's frame: mp times q gives
            // m again. That is why the partial rotation is multiplied onto mp from the right
            // further down.
            OzmQuaternion q = (mp.Inverse() * m).GetQ();
            // The shorter way round.
            if (q[3] < 0.0) q = OzmQuaternion(-q[0], -q[1], -q[2], -q[3]);
            double a = 0.5;
            OzmVector4 candidate;
            OzmInt64 w = tp;
            for (;;)
            {
                // A blend of the identity (0, 0, 0, 1) and q, normalised below. For 90 degrees
                // about X, a = 0.5 gives (0.354, 0, 0, 0.854), which normalises to (0.383, 0, 0,
                // 0.924), a turn of 45 degrees. With q[3] made non-negative and a at most 0.5, the
                // last component stays at 0.5 or more, so the length cannot be zero.
                OzmQuaternion qa(a * q[0], a * q[1], a * q[2], a * q[3] + 1.0 - a);
                qa.Normalize();
                OzmAMatrix r;
                r.SetQ(qa);
                order.M2V(candidate, mp * r);
                order.V2VRef(candidate, candidate, p);
                // The key's time uses the same fraction as its rotation: over 1000 ticks, a = 0.25
                // places it 250 ticks after tp.
                w = tp + OzmInt64(std::llround(a * VFCurveTickSpan(tp, t)));
                if (Distance2(candidate, p) < kMaxDistance2) break;
                // The halved time is tested before a is halved, so the current candidate is kept,
                // even if still too far from p, when the next would come too early. With 0.004 s
                // to the key, the tries are at 0.002 and 0.001 s; 0.0005 s is below the minimum.
                const OzmInt64 halved = tp + OzmInt64(std::llround(0.5 * a * VFCurveTickSpan(tp, t)));
                if (Seconds(tp, halved) < kMinStep) break;
                a *= 0.5;
            }
            // The fourth curve has no part in the triple, so its value is read from the source
            // curve at the new time.
            write(w, candidate, count > 3 ? double(curves[3]->Evaluate(OzmTime(w), &hint)) : 0.0);
            p = candidate;
            tp = w;
            // The target is expressed again relative to the inserted key, because the loop's
            // distance test now measures from there.
            order.V2VRef(c, c, p);
        }
        // The source key itself is written at its own time, whether or not in-betweens precede it.
        write(t, c, fourth);
        p = c;
        tp = t;
    }
    if (whole)
    {
        // The temporaries hold the complete result, so the keys are exchanged instead of spliced
        // in; the old ones go when temps is destroyed.
        for (int i = 0; i < count; ++i) curves[i]->SwapKeys(*temps[i]);
        return nullptr;
    }
    // The walk goes on to the last key even past stop, so the span has to be passed along to limit
    // what is replaced.
    VFRotationReplaceKeys(curves, temps.Get(), count, kind, order.GetOrder(), start, stop);
    return nullptr;
}
}  // namespace

// ---------------------------------------------------------------------------
// OzmAnimCurveFilterGimbleKiller

OzmAnimCurveFilterGimbleKiller::OzmAnimCurveFilterGimbleKiller()
{
    Reset();
}

void OzmAnimCurveFilterGimbleKiller::Reset()
{
    OzmAnimCurveFilter::Reset();
    mApplyKeySync = true;
    mRotationKind = 0;
}

bool OzmAnimCurveFilterGimbleKiller::NeedApply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::NeedApply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::NeedApply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::Apply(OzmAnimCurve*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::Apply(OzmObject*, OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::Apply(OzmAnimStack*, OzmStatus*)
{
    return false;
}

bool OzmAnimCurveFilterGimbleKiller::NeedApply(OzmAnimCurve**, int count, OzmStatus*)
{
    // Judges by the count alone; pointers and keys are examined in Apply.
    return count == 3;
}

// Besides filling curves, this stores the node's rotation kind and, for a rotation, its order in
// the filter. The curve-array form of Apply reads both afterwards, so a mere NeedApply on a node
// also changes what that form expects.
bool OzmAnimCurveFilterGimbleKiller::NodeCurves(OzmAnimCurveNode* node, OzmArray<OzmAnimCurve*>& curves,
                                                OzmStatus* status)
{
    if (!node || !node->IsAnimated(false))
    {
        Fail(status, kNotAnimated);
        return false;
    }
    // A mirror someone else already holds stays; one made here goes again.
    const bool held = node->GetVFCurveNode(true) != nullptr;
    VFCurveNode* mirror = node->GetVFCurveNode();
    if (!mirror) return false;
    mRotationKind = mirror->GetLayerType();
    const bool rotation = mRotationKind == eRotationKindEuler || mRotationKind == eRotationKindQuaternion;
    // The order has to be read before the mirror is released on the next line; the release itself
    // comes before the kind check so that the failing path gives the mirror back too.
    if (rotation) mRotationOrder = OzmRotationOrder(mirror->GetRotationOrder());
    if (!held) node->ReleaseVFCurveNode();
    if (!rotation)
    {
        Fail(status, kNotRotation);
        return false;
    }
    const int channels = node->GetChannelsCount();
    for (int channel = 0; channel < channels; ++channel)
    {
        // Channels without a curve are skipped here and show up as a wrong total in the count
        // check below.
        if (node->GetCurveCount(channel) <= 0) continue;
        if (OzmAnimCurve* curve = node->GetCurve(channel, 0)) curves.Add(curve);
    }
    if (curves.GetCount() != (mRotationKind == eRotationKindQuaternion ? 4 : 3))
    {
        Fail(status, kNotEnough);
        return false;
    }
    return true;
}

bool OzmAnimCurveFilterGimbleKiller::NeedApply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (status) status->Clear();
    OzmArray<OzmAnimCurve*> curves;
    return NodeCurves(node, curves, status);
}

bool OzmAnimCurveFilterGimbleKiller::Apply(OzmAnimCurveNode* node, OzmStatus* status)
{
    if (status) status->Clear();
    OzmArray<OzmAnimCurve*> curves;
    if (!NodeCurves(node, curves, status)) return false;
    return Apply(curves.GetArray(), curves.GetCount(), nullptr);
}

bool OzmAnimCurveFilterGimbleKiller::Apply(OzmAnimCurve** curves, int count, OzmStatus* status)
{
    if (status) status->Clear();
    // The kind left by the last node call or by Reset() decides how many curves are expected.
    const int needed = mRotationKind == eRotationKindQuaternion ? 4 : 3;
    if (!curves || count != needed)
    {
        Fail(status, kNotEnough);
        return false;
    }
    // Borrowed pointers: the engine curves stay with their OzmAnimCurve objects.
    VFCurve* engines[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int i = 0; i < count; ++i)
    {
        engines[i] = curves[i] ? curves[i]->GetVFCurve() : nullptr;
        if (!engines[i])
        {
            Fail(status, kNotEnough);
            return false;
        }
    }
    if (engines[0]->KeyGetCount() <= 0)
    {
        Fail(status, kNoKeys);
        return false;
    }
    // KillFlips refuses curves whose key times differ, so with this switched off the caller must
    // supply matching keys. It has to run before GetStartKey below, since synchronising can change
    // key indices.
    if (mApplyKeySync)
    {
        OzmAnimCurveFilterKeySync sync;
        sync.SetStartTime(mStart);
        sync.SetStopTime(mStop);
        if (sync.NeedApply(curves, count)) sync.Apply(curves, count);
    }
    // Any other kind is passed on as plain curves, so a curve array can be filtered without a node
    // having been seen.
    const int kind = mRotationKind == eRotationKindEuler || mRotationKind == eRotationKindQuaternion
                         ? mRotationKind
                         : int(eRotationKindCurves);
    const char* failure = KillFlips(engines, count, GetStartKey(*curves[0]), mRotationOrder, kind, mStart, mStop);
    if (failure)
    {
        Fail(status, failure);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// VFCurveFilterGimbleKiller

VFCurveFilterGimbleKiller::VFCurveFilterGimbleKiller() : VFCurveFilter("Gimble Killer")
{
    Reset();
}

void VFCurveFilterGimbleKiller::Reset()
{
    VFCurveFilter::Reset();
    mApplyKeySync = true;
}

bool VFCurveFilterGimbleKiller::Apply(VFCurve*)
{
    mStatus.SetCode(OzmStatus::eFailure, kNeed3);
    return false;
}

bool VFCurveFilterGimbleKiller::Apply(VFCurve** curves, int count)
{
    if (!curves || count != 3 || !curves[0] || !curves[1] || !curves[2])
    {
        mStatus.SetCode(OzmStatus::eFailure, kNeed3);
        return false;
    }
    // Bare curves carry no rotation order, so order 0 is used; the node form passes the node's
    // own.
    return Run(curves, 0);
}

bool VFCurveFilterGimbleKiller::Apply(VFCurveNode* node, bool)
{
    if (!node) return false;
    if (node->GetCount() != 3)
    {
        mStatus.SetCode(OzmStatus::eFailure, "CurveNode does not have 3 childs");
        return false;
    }
    VFCurve* curves[3];
    if (node->GetLayerType() != VFCurveNode::eLayerRotation || !VFRotationChildCurves(node, curves))
    {
        mStatus.SetCode(OzmStatus::eFailure, kNotRotation);
        return false;
    }
    return Run(curves, node->GetRotationOrder());
}

// Follows the same steps as the object filter, but the kind is fixed to Euler and there are three
// curves, so an unbounded span can be rewritten in place. Synchronising again comes before the
// start key is looked up.
bool VFCurveFilterGimbleKiller::Run(VFCurve** curves, int order)
{
    if (curves[0]->KeyGetCount() <= 0)
    {
        mStatus.SetCode(OzmStatus::eFailure, kNoKeys);
        return false;
    }
    if (mApplyKeySync)
    {
        VFCurveFilterKeySync sync;
        sync.SetStartTime(mStart);
        sync.SetStopTime(mStop);
        if (sync.NeedApply(curves, 3)) sync.Apply(curves, 3);
    }
    const char* failure =
        KillFlips(curves, 3, GetStartKey(*curves[0]), OzmRotationOrder(order), eRotationKindEuler, mStart, mStop);
    if (failure)
    {
        mStatus.SetCode(OzmStatus::eFailure, failure);
        return false;
    }
    return true;
}
