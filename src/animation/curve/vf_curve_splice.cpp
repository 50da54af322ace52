// Whole-key writes, resampling into another curve and splicing a span of
// keys into a curve.
#include <cmath>
#include <cstring>
#include <utility>

#include "animation/curve/vf_curve.h"

namespace {

using Def = OzmAnimCurveDef;

constexpr OzmUInt32 kCubic = Def::eInterpolationCubic;
constexpr OzmUInt32 kWeightWordThirds = 3333u | (3333u << 16);

bool IsCubic(OzmUInt32 flags)
{
    return (flags & 0xE) == kCubic;
}

bool IsUserOrBreak(OzmUInt32 flags)
{
    OzmUInt32 basic = flags & 0x0F00u;
    return basic == Def::eTangentUser || basic == Def::eTangentBreak;
}

OzmUInt32 WordOf(OzmFloat x)
{
    OzmUInt32 word;
    std::memcpy(&word, &x, sizeof word);
    return word;
}

// Truncation toward zero into int16, saturated; NaN gives 0.
OzmUInt32 StoredShort(OzmFloat x)
{
    OzmInt16 v;
    if (!(x == x))
        v = 0;
    else if (x >= 32767.0f)
        v = 32767;
    else if (x <= -32768.0f)
        v = -32768;
    else
        v = OzmInt16(x);
    return OzmUInt16(v);
}

OzmUInt32 StoredWeight(OzmFloat w)
{
    if (!(w >= 1.0001e-4f))
        w = 1.0001e-4f;  // NaN too
    else if (w > Def::sMAX_WEIGHT)
        w = Def::sMAX_WEIGHT;
    return StoredShort(w * 9999.0f);
}

// The flags of a freshly sampled key.
OzmUInt32 SampleFlags(OzmUInt32 interpolation, OzmUInt32 mode)
{
    OzmUInt32 flags = (interpolation & 0xE) | (mode & 0x7F00u);
    if ((interpolation & 0xE) == kCubic && (mode & Def::eTangentAuto)) flags |= Def::eTangentGenericTimeIndependent;
    return flags;
}

// The kind a sample at t takes from the key at or before it, for
// ResampleToKeepingTangents; *user tells that its slopes come from the curve.
OzmUInt32 KeptKind(const VFCurve& curve, double p, bool* user)
{
    *user = false;
    int j = int(std::floor(p));
    if (p < 0.0 || j > curve.KeyGetCount() - 1) return kCubic | Def::eTangentAuto | Def::eTangentGenericTimeIndependent;
    OzmUInt32 flags = curve.KeyGetFlags(j);
    OzmUInt32 interpolation = flags & 0xE;
    OzmUInt32 mode = flags & 0x0F00u;
    if (interpolation == kCubic)
    {
        mode |= flags & 0x7000u;
        if ((mode & 0x0F00u) == Def::eTangentTCB) mode = (mode & ~0x0F00u) | Def::eTangentAuto;
    }
    *user = IsUserOrBreak(mode);
    return SampleFlags(interpolation, mode);
}

}  // namespace

void VFCurve::WrittenAttr(OzmUInt32 oldFlags, OzmUInt32 interpolation, OzmUInt32 tangentMode, OzmFloat rightSlope,
                          OzmFloat nextLeftSlope, OzmUInt32 weightedMode, OzmFloat rightWeight, OzmFloat nextLeftWeight,
                          OzmFloat rightVelocity, OzmFloat nextLeftVelocity, OzmUInt32& flags, OzmUInt32* data)
{
    flags = oldFlags;
    OzmUInt32 ip = interpolation & 0xE;
    if (!IsCubic(flags) && ip == kCubic) flags &= ~(OzmUInt32(Def::eWeightedAll) | OzmUInt32(Def::eVelocityAll));
    flags &= ~OzmUInt32(0xE | Def::eWeightedAll | Def::eTangentShowBoth | 0x7F00u);
    flags |= ip | (tangentMode & 0x7F00u);
    if (ip == kCubic && (tangentMode & Def::eTangentAuto)) flags |= Def::eTangentGenericTimeIndependent;
    flags |= weightedMode & Def::eWeightedAll;
    data[0] = WordOf(rightSlope);
    data[1] = WordOf(nextLeftSlope);
    data[2] = StoredWeight(rightWeight) | (StoredWeight(nextLeftWeight) << 16);
    data[3] = StoredShort(rightVelocity * 9999.0f) | (StoredShort(nextLeftVelocity * 9999.0f) << 16);
}

bool VFCurve::KeyWrite(int i, OzmTime time, OzmFloat value, OzmUInt32 interpolation, OzmUInt32 tangentMode,
                       OzmFloat rightSlope, OzmFloat nextLeftSlope, OzmUInt32 weightedMode, OzmFloat rightWeight,
                       OzmFloat nextLeftWeight, OzmFloat rightVelocity, OzmFloat nextLeftVelocity)
{
    // Only a key or the slot after the last, inside the room made: a key
    // further on would leave unwritten keys in between.
    if (i < 0 || i > mKeyCount || !HasRoom(i)) return false;
    OzmUInt32 flags = FlagsAt(i);
    OzmUInt32 data[4];
    WrittenAttr(flags, interpolation, tangentMode, rightSlope, nextLeftSlope, weightedMode, rightWeight, nextLeftWeight,
                rightVelocity, nextLeftVelocity, flags, data);
    if (!KeySetAttr(i, flags, data)) return false;
    Slot(i).mTime = time.Get();
    Slot(i).mValue = value;
    RecordChange(eChangeKeySet, i);
    mCandidateTime = OzmTime::kInfinite;
    return true;
}

void VFCurve::KeySetInterpolationBits(int i, OzmUInt32 interpolation)
{
    const VFCurveKeyAttr* a = AttrAt(i);
    if (!a) return;
    OzmUInt32 ip = interpolation & 0xE;
    if ((a->mFlags & 0xE) == ip) return;
    VFCurveKeyAttr* own = MakeAttrUnique(i);
    if (ip == kCubic)
    {
        own->mData[2] = kWeightWordThirds;
        own->mFlags &= ~(OzmUInt32(Def::eWeightedAll) | OzmUInt32(Def::eVelocityAll));
    }
    own->mFlags = (own->mFlags & ~0xEu) | ip;
    RecordChange(eChangeAttr, i);
}

bool VFCurve::ResampleTo(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, OzmUInt32 interpolation,
                         OzmUInt32 tangentMode, bool addStopKey)
{
    return ResampleInto(destination, start, stop, period, false, interpolation, tangentMode, addStopKey);
}

bool VFCurve::ResampleToKeepingTangents(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period,
                                        bool addStopKey)
{
    return ResampleInto(destination, start, stop, period, true, 0, 0, addStopKey);
}

bool VFCurve::ResampleInto(VFCurve& destination, OzmTime start, OzmTime stop, OzmTime period, bool keepTangents,
                           OzmUInt32 interpolation, OzmUInt32 tangentMode, bool addStopKey)
{
    OzmInt64 t0 = start.Get(), t1 = stop.Get(), dt = period.Get();
    if (t0 >= t1 || dt <= 0) return false;
    if (t0 <= -OzmTime::kInfinite || t1 >= OzmTime::kInfinite) return false;
    OzmInt64 span;
    if (__builtin_sub_overflow(t1, t0, &span)) return false;
    OzmInt64 samples = span / dt + 1;
    bool stopKey = addStopKey && span % dt != 0;
    if (samples + (stopKey ? 1 : 0) > kMaxKeyCount) return false;
    if (&destination == this)
    {
        // The keys, with their room, move to a source curve of the same
        // settings instead of being copied there; this curve is then filled
        // from empty room, recorded as the keys' removal as before.
        VFCurve source;
        source.CopyFrom(*this, false);
        BarEarlySharing();
        KeyModifyBegin();
        const int old = mKeyCount;
        SwapRoom(source);
        mCandidateTime = OzmTime::kInfinite;
        if (old > 0)
        {
            RecordChange(eChangeKeysRemoved, 0);
            RecordChange(eChangeKeysRemoved, old - 1);
        }
        const bool done =
            source.ResampleInto(*this, start, stop, period, keepTangents, interpolation, tangentMode, addStopKey);
        if (!done && mKeyCount == 0 && !mBlocks)
        {
            // No room for the samples: the keys come back.
            SwapRoom(source);
        }
        KeyModifyEnd();
        return done;
    }
    const int n = int(samples);
    const int total = n + (stopKey ? 1 : 0);
    destination.KeyModifyBegin();
    // The destination's blocks are reused. The samples are stored straight
    // into their slots; keys written through KeySetAttr (the stop key, every
    // key when keeping tangents) read their slot first, so those are cleared.
    destination.DropKeysKeepingRoom(keepTangents ? 0 : n);
    if (!destination.ResizeKeyBuffer(total, false))
    {
        destination.KeyModifyEnd();
        return false;
    }
    int hint = 0;
    if (!keepTangents)
    {
        // Every sample has the same attribute: one record, shared.
        VFCurveKeyAttr* attr = VFCurveKeyAttrPool::Allocate();
        attr->mFlags = SampleFlags(interpolation, tangentMode);
        attr->mData[2] = kWeightWordThirds;
        attr->mRefCount = n;
        OzmInt64 t = t0;
        for (int b = 0; b * kKeysPerBlock < n; ++b)
        {
            VFCurveKeyRecord* block = destination.mBlocks[b];
            int end = n - b * kKeysPerBlock < kKeysPerBlock ? n - b * kKeysPerBlock : kKeysPerBlock;
            for (int j = 0; j < end; ++j, t += dt) block[j] = VFCurveKeyRecord{t, attr, Evaluate(OzmTime(t), &hint)};
        }
        destination.mKeyCount = n;
        destination.RecordChange(eChangeKeysAdded, 0);
        destination.RecordChange(eChangeKeysAdded, n - 1);
        if (stopKey)
        {
            destination.KeyWrite(n, stop, Evaluate(stop, &hint), interpolation, tangentMode, 0.0f, 0.0f, 0,
                                 Def::sDEFAULT_WEIGHT, Def::sDEFAULT_WEIGHT, 0.0f, 0.0f);
        }
    }
    else
    {
        OzmUInt32 lastFlags = 0;
        VFCurveKeyAttr* shared = nullptr;
        for (int i = 0; i < total; ++i)
        {
            OzmInt64 t = i < n ? t0 + OzmInt64(i) * dt : t1;
            bool user;
            OzmUInt32 flags = KeptKind(*this, KeyFind(OzmTime(t), &hint), &user);
            OzmFloat value = Evaluate(OzmTime(t), &hint);
            OzmFloat right = 0.0f, left = 0.0f;
            if (user)
            {
                right = EvaluateRightDerivative(OzmTime(t), &hint);
                left = EvaluateLeftDerivative(OzmTime(t), &hint);
            }
            if (!user && shared && flags == lastFlags)
            {
                // The same kind as the sample before: its record is shared.
                VFCurveKeyAttrPool::AddRef(shared);
                destination.Slot(i) = VFCurveKeyRecord{t, shared, value};
                destination.mKeyCount = i + 1;
                destination.RecordChange(eChangeKeysAdded, i);
                continue;
            }
            OzmUInt32 data[4] = {WordOf(right), WordOf(left), kWeightWordThirds, 0};
            destination.Slot(i).mTime = t;
            destination.Slot(i).mValue = value;
            destination.KeySetAttr(i, flags, data);
            shared = user ? nullptr : destination.Slot(i).mAttr;
            lastFlags = flags;
            if (user)
            {
                destination.KeySetRightDerivative(i, right);
                destination.KeySetLeftDerivative(i, left);
            }
        }
    }
    destination.KeyModifyEnd();
    return true;
}

bool VFCurve::Splice(VFCurve& span, VFCurve& result)
{
    if (&result == this || &result == &span)
    {
        // Built aside: the result's keys are read while it is filled.
        VFCurve built;
        if (!Splice(span, built)) return false;
        result.CopyFrom(built, true);
        return true;
    }
    VFCurve& f = *this;
    VFCurve& s = span;
    const int fn = f.mKeyCount, sn = s.mKeyCount;
    if (fn == 0)
    {
        if (sn > 0) result.CopyFrom(s, true);
        return true;
    }
    if (sn == 0)
    {
        result.CopyFrom(f, true);
        return true;
    }
    OzmInt64 sFirst = s.Slot(0).mTime, sLast = s.Slot(sn - 1).mTime;
    if (sFirst <= f.Slot(0).mTime && sLast >= f.Slot(fn - 1).mTime)
    {
        result.CopyFrom(s, true);
        return true;
    }
    int h = int(std::ceil(f.KeyFind(OzmTime(sFirst))));
    int m = int(std::floor(f.KeyFind(OzmTime(sLast))));
    if (h < 0) h = 0;
    if (m > fn - 1) m = fn - 1;
    // Span keys out of order could put its last key before its first.
    if (m + 1 < h) return false;
    long long tail = fn - 1 - m;
    long long total = h + (long long)sn + tail;
    if (total > kMaxKeyCount) return false;
    // The result's blocks are reused. Its old keys are let go run by run just
    // before their slots are written, and, when this is the outermost
    // bracket, the merge of equal attributes that closing it would run over
    // the whole result follows the copy while the records are still in the
    // cache. A pair of keys is compared only once the join edits on both are
    // done, in the same order as after the copy.
    const int old = result.mKeyCount;
    const bool merge = result.mModifyDepth == 0 && (result.mOptions & 2u) && total > result.mMergeThreshold;
    result.KeyModifyBegin();
    // Every old key of the result goes.
    result.ForgetEarlyShares();
    if (!result.ResizeKeyBuffer(int(total), false))
    {
        result.DropKeysKeepingRoom(int(total));
        result.KeyModifyEnd();
        return false;
    }
    if (old > 0)
    {
        result.RecordChange(eChangeKeysRemoved, 0);
        result.RecordChange(eChangeKeysRemoved, old - 1);
    }
    result.mKeyCount = int(total);
    result.mCandidateTime = OzmTime::kInfinite;
    VFCurveKeyAttr* def = VFCurveKeyAttrPool::GetDefault();
    int oldDefaults = 0;
    auto release = [&](int from, int to) {
        while (from < to)
        {
            VFCurveKeyRecord* records = &result.Slot(from);
            int run = kKeysPerBlock - from % kKeysPerBlock;
            if (run > to - from) run = to - from;
            for (int k = 0; k < run; ++k)
            {
                VFCurveKeyAttr* a = records[k].mAttr;
                if (a == def)
                    ++oldDefaults;
                else
                    VFCurveKeyAttrPool::Unref(a);
            }
            from += run;
        }
    };
    int nextPair = 0;
    auto mergeTo = [&](int k) {
        if (merge && k >= nextPair)
        {
            result.ShareEqualKeyAttrs(nextPair, k);
            nextPair = k + 1;
        }
    };
    auto copy = [&](int at, const VFCurve& from, int fromFirst, int n, int pairLimit) {
        constexpr int kChunk = 4 * kKeysPerBlock;
        for (int done = 0; done < n; done += kChunk)
        {
            int c = n - done < kChunk ? n - done : kChunk;
            int a = at + done;
            release(a, a + c < old ? a + c : old);
            result.CopyRecordsFrom(a, from, fromFirst + done, c);
            mergeTo(a + c - 2 < pairLimit ? a + c - 2 : pairLimit);
        }
    };
    const int last = h + sn - 1;
    copy(0, f, 0, h, h - 3);
    if (h - 1 >= 0 && h < fn)
    {
        OzmUInt32 flags = f.FlagsAt(h - 1);
        if (IsCubic(flags) && IsUserOrBreak(flags))
            result.KeySetDataValue(h - 1, Def::eNextLeftSlope, f.EvaluateRightDerivative(OzmTime(sFirst)));
    }
    copy(h, s, 0, sn, last - 2);
    if (m >= 0 && m < fn - 1)
    {
        OzmUInt32 flags = f.FlagsAt(m);
        if (IsCubic(flags) && IsUserOrBreak(flags))
        {
            result.KeySetInterpolationBits(last, kCubic);
            result.KeySetTangentModeBits(last, Def::eTangentBreak, false);
            result.KeySetDataValue(last, Def::eRightSlope, f.EvaluateLeftDerivative(OzmTime(sLast)));
            result.KeySetDataValue(last, Def::eNextLeftSlope, f.KeyGetDataValue(m, Def::eNextLeftSlope));
        }
    }
    copy(h + sn, f, m + 1, int(tail), int(total) - 2);
    mergeTo(int(total) - 2);
    release(int(total), old);
    for (int k = int(total); k < old; ++k) result.Slot(k) = VFCurveKeyRecord{};
    VFCurveKeyAttrPool::AddRef(def, result.mPendingDefaultRefs - oldDefaults);
    result.mPendingDefaultRefs = 0;
    result.RecordChange(eChangeKeysAdded, 0);
    result.RecordChange(eChangeKeysAdded, int(total) - 1);
    if (merge)
    {
        // Merged above: closing the bracket only resets the record.
        result.mChangeFlags = 0;
        result.mChangeFirst = result.mChangeLast = -1;
        result.mChangeCount = 0;
    }
    result.KeyModifyEnd();
    return true;
}
