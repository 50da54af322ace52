// Shape-keeping key creation from the candidate value.
#include <cmath>
#include <cstring>

#include "animation/curve/vf_curve.h"

namespace {

using Def = OzmAnimCurveDef;

// Turns the candidate into a key while holding the slopes around it, and replaces a span of one
// curve with keys of another. Both work in the same order: they read the slopes of the old curve,
// change the keys, then write those slopes back, because a change of neighbours alters automatic
// slopes and a key's left side lives in the record before it. The three public range calls fill a
// RangeEdit and share one routine, which removes the old span, copies the source's records,
// adjusts their values and repairs the joins. That routine also commits candidates when it has to
// make boundary keys.
constexpr OzmUInt32 kCubic = Def::eInterpolationCubic;
constexpr OzmUInt32 kWeightWordThirds = 3333u | (3333u << 16);

// Compares the whole interpolation field, so 0x2108 passes: its bits within 0xE are 0x8.
bool IsCubic(OzmUInt32 flags)
{
    return (flags & 0xE) == kCubic;
}

// Drops the modifiers: 0x2100 gives 0x100, plain automatic.
OzmUInt32 Basic(OzmUInt32 flags)
{
    return flags & 0x0F00u;
}

// True for 0x400 and 0xC00. Automatic break, 0x900, fails although it shares the break bit, since
// its slopes are not given by the user.
bool IsUserOrBreak(OzmUInt32 flags)
{
    return Basic(flags) == Def::eTangentUser || Basic(flags) == Def::eTangentBreak;
}

// Copies the bits unchanged, as data words hold floats in integer form.
OzmUInt32 WordOf(OzmFloat x)
{
    OzmUInt32 word;
    std::memcpy(&word, &x, sizeof word);
    return word;
}

// Tangent-mode bits of mode, with time independence added for automatic
// slopes on a cubic key.
OzmUInt32 ModeBits(OzmUInt32 interpolation, OzmUInt32 mode)
{
    OzmUInt32 bits = mode & 0x7F00u;
    // On a constant key bit 0x100 means eConstantNext, so the cubic test is needed. A cubic 0x100
    // becomes 0x2100, and automatic break 0x900 becomes 0x2900.
    if ((interpolation & kCubic) && (mode & Def::eTangentAuto)) bits |= Def::eTangentGenericTimeIndependent;
    return bits;
}

// The key a new candidate becomes before its neighbours are fitted.
VFCurveKey BuildCandidateKey(OzmInt64 time, OzmFloat value, OzmUInt32 interpolation, OzmUInt32 mode,
                             OzmUInt32 continuity)
{
    bool flat = continuity == VFCurve::eContinuityFlat;
    bool corner = continuity == VFCurve::eContinuityCorner;
    VFCurveKey key;
    key.mTime = time;
    key.mValue = value;
    key.mData[2] = kWeightWordThirds;
    OzmUInt32 i = interpolation & 0xE;
    if (i == kCubic && Basic(mode) == Def::eTangentTCB)
    {
        // TCB keys store shape parameters instead of slopes: flat is tension 1, corner is
        // continuity -1, smooth leaves both at 0.
        key.mFlags = kCubic | Def::eTangentTCB;
        key.SetDataFloat(0, flat ? 1.0f : 0.0f);
        key.SetDataFloat(1, corner ? -1.0f : 0.0f);
        // Bias is a float filling word 2, so it replaces the weights put there above.
        key.SetDataFloat(2, 0.0f);
        return key;
    }
    if (i == kCubic && Basic(mode) == Def::eTangentAuto)
    {
        OzmUInt32 m = mode | Def::eTangentGenericTimeIndependent;
        if (flat || corner)
        {
            // Flat and corner keys are broken, and word 0 gets the auto value 100 that
            // CommitCandidate also gives both sides.
            m |= Def::eTangentGenericBreak;
            key.SetDataFloat(0, 100.0f);
        }
        key.mFlags = kCubic | (m & 0x7F00u);
        return key;
    }
    // Takes the remaining kinds: constant, linear, and cubic with user or broken tangents.
    key.mFlags = i | ModeBits(i, mode);
    return key;
}

}  // namespace

bool VFCurve::CommitCandidate(int* hint, OzmUInt32 interpolation, OzmUInt32 tangentMode, OzmUInt32 continuity,
                              bool keepTangents, OzmTime time, double tolerance)
{
    // An infinite time means the candidate keeps its own; another time moves it there with its
    // value unchanged.
    if (time.Get() != OzmTime::kInfinite) mCandidateTime = time.Get();
    if (!HasCandidate()) return false;
    // Copied because KeyAdd resets the stored candidate time to infinite.
    const OzmInt64 ct = mCandidateTime;
    const OzmFloat cv = mCandidateValue;
    const OzmUInt32 I = interpolation & 0xE;
    const OzmUInt32 M = tangentMode;
    const bool flatOrCorner = continuity == eContinuityFlat || continuity == eContinuityCorner;
    const bool insertMode = continuity == eContinuityInsert;
    const VFCurveKey built = BuildCandidateKey(ct, cv, I, M, continuity);
    int& h = hint ? *hint : mFindHint;

    KeyModifyBegin();
    // The first key has no neighbours to fit, so the built key goes in as it is.
    if (mKeyCount == 0)
    {
        int k = KeyAdd(OzmTime(ct), built, &h);
        KeyModifyEnd();
        return k >= 0;
    }

    // A tolerance of half a segment or more would put prev after next.
    if (!(tolerance >= 0.0)) tolerance = 0.0;
    if (tolerance > 0.49) tolerance = 0.49;
    double p = KeyFind(OzmTime(ct), &mFindHint);
    // The tolerance widens a key's reach. At position 2.3 with 0.4, floor(2.7) and ceil(1.9) are
    // both 2, so key 2 is changed; with 0 they are 2 and 3, and a key goes between.
    int lo = int(std::floor(p + tolerance));
    int hi = int(std::ceil(p - tolerance));
    const bool onKey = lo == hi;
    // Insert mode splits a segment, so a position on a key is refused. Early exits still close the
    // modification opened above.
    if (onKey && insertMode)
    {
        KeyModifyEnd();
        return false;
    }
    int prev = onKey ? lo - 1 : lo;
    int next = onKey ? lo + 1 : hi;
    const int oldCount = mKeyCount;
    const bool hasPrev = prev >= 0 && prev < oldCount;
    const bool hasNext = next >= 0 && next < oldCount;

    // The sides are read now because adding the key changes what the neighbours' tangents are
    // computed from.
    OzmAnimCurveTangentInfo prevLeft, prevRight, nextLeft, nextRight, keyLeft, keyRight;
    if (hasPrev)
    {
        prevLeft = KeyGetLeftDerivativeInfo(prev);
        // The last key has no segment to its right, so its left side stands in for both.
        prevRight = hasNext ? KeyGetRightDerivativeInfo(prev) : prevLeft;
    }
    if (hasNext)
    {
        nextRight = KeyGetRightDerivativeInfo(next);
        // Mirrored for the first key, where the right side stands in.
        nextLeft = hasPrev ? KeyGetLeftDerivativeInfo(next) : nextRight;
    }

    int k;
    if (onKey)
    {
        k = lo;
        keyLeft = KeyGetLeftDerivativeInfo(k);
        keyRight = KeyGetRightDerivativeInfo(k);
        // Here the key keeps its flags and only value and time change; otherwise it also takes on
        // the requested interpolation and tangent mode.
        if (!keepTangents)
        {
            KeySetValue(k, cv);
            KeySetTime(k, OzmTime(ct));
        }
        else
        {
            Slot(k).mTime = ct;
            Slot(k).mValue = cv;
            RecordChange(eChangeKeySet, k);
            if (I == kCubic && Basic(M) == Def::eTangentTCB)
            {
                KeySetAttr(k, built.mFlags, built.mData);
            }
            else
            {
                OzmUInt32 flags = FlagsAt(k);
                // A key that was not cubic loses its velocity bits on becoming cubic, while one
                // that already was keeps them.
                if (I == kCubic && !IsCubic(flags))
                    flags &= ~(OzmUInt32(Def::eWeightedAll) | OzmUInt32(Def::eVelocityAll));
                // Clears interpolation, tangent mode, weighting and tangent visibility. Bits
                // outside the mask, such as the selection bit 0x00010000, survive.
                flags &= ~OzmUInt32(0xE | 0x7F00u | Def::eWeightedAll | Def::eTangentShowBoth);
                flags |= I | ModeBits(I, M);
                // The slopes are zeroed only for the moment: both sides were read above and are
                // written back below.
                OzmUInt32 data[4] = {0, 0, kWeightWordThirds, 0};
                KeySetAttr(k, flags, data);
            }
        }
        h = k;
    }
    else
    {
        // Taken before the key exists, so it is the slope of the old curve at that time. Both
        // sides of the new key get it.
        OzmFloat s = EvaluateLeftDerivative(OzmTime(ct));
        k = KeyAdd(OzmTime(ct), built, &h);
        // KeyAdd fails when the curve is full.
        if (k < 0)
        {
            KeyModifyEnd();
            return false;
        }
        keyLeft = OzmAnimCurveTangentInfo{};
        keyRight = OzmAnimCurveTangentInfo{};
        keyLeft.mDerivative = keyRight.mDerivative = s;
    }
    // From here prev and next are indices in the curve as it now is.
    if (!onKey)
    {
        // The new key pushed its right neighbour up by one: added between keys 1 and 2 it is key
        // 2, with neighbours 1 and 3.
        prev = hasPrev ? k - 1 : -1;
        next = hasNext ? k + 1 : -1;
    }

    if (flatOrCorner)
    {
        // Flat and corner both replace the slopes read or evaluated above with 0.
        keyLeft.mDerivative = keyRight.mDerivative = 0.0f;
        keyLeft.mAuto = keyRight.mAuto = 100.0f;
        if (I == kCubic)
        {
            bool flat = continuity == eContinuityFlat;
            if (M & Def::eTangentAuto)
            {
                KeySetTangentModeBits(k, M | Def::eTangentGenericBreak, false);
            }
            else if (Basic(M) == Def::eTangentUser || Basic(M) == Def::eTangentBreak)
            {
                KeySetTangentModeBits(k, Def::eTangentUser, false);
            }
            else if (Basic(M) == Def::eTangentTCB)
            {
                KeySetTangentModeBits(k, Def::eTangentTCB, false);
                // Set here as well because an existing key whose tangents were not rebuilt has not
                // received the words of the built key.
                KeySetDataFloat(k, 0, flat ? 1.0f : 0.0f);
                KeySetDataFloat(k, 1, flat ? 0.0f : -1.0f);
                KeySetDataFloat(k, 2, 0.0f);
            }
        }
    }

    KeySetLeftDerivativeInfo(k, keyLeft, false);
    KeySetRightDerivativeInfo(k, keyRight, false);
    // The next key's left side used to be in the previous key's record and now belongs in the new
    // key's, so it has to be written again.
    if (!onKey && hasNext) KeySetLeftDerivativeInfo(next, nextLeft, false);
    if (!onKey && mKeyCount >= 2)
    {
        // The key went in after the former last key, which now has a segment on its right. It
        // leaves with the slope it arrived with: 2 on the left gives 2 on the right.
        if (hasPrev && !hasNext)
        {
            OzmUInt32 m2 = Basic(FlagsAt(prev));
            // Forced for user tangents, and for automatic ones whose auto value is not zero.
            bool force = (m2 & Def::eTangentUser) || ((m2 & Def::eTangentAuto) && prevLeft.mAuto != 0.0f);
            KeySetRightDerivativeInfo(prev, prevRight, force);
            if (m2 == Def::eTangentAutoBreak) KeySetRightAuto(prev, 100.0f);
            // Without the break bit both sides share one slope, so the left side gets the same
            // values.
            if (force && !(m2 & Def::eTangentGenericBreak)) KeySetLeftDerivativeInfo(prev, prevRight, force);
        }
        else if (hasNext && !hasPrev)
        {
            OzmUInt32 m2 = Basic(FlagsAt(next));
            bool force = (m2 & Def::eTangentUser) || ((m2 & Def::eTangentAuto) && nextRight.mAuto != 0.0f);
            KeySetLeftDerivativeInfo(next, nextLeft, force);
            if (m2 == Def::eTangentAutoBreak) KeySetLeftAuto(next, 100.0f);
            if (force && !(m2 & Def::eTangentGenericBreak)) KeySetRightDerivativeInfo(next, nextLeft, force);
        }
    }

    if (insertMode && hasPrev && hasNext)
    {
        bool split = false;
        OzmUInt32 prevFlags = FlagsAt(prev);
        // The exact split needs slopes on both keys, so TCB is left out, and it runs only if one
        // of the two keys has a weighted side.
        if (I == kCubic && Basic(M) != Def::eTangentTCB && IsCubic(prevFlags) && Basic(prevFlags) != Def::eTangentTCB &&
            ((prevFlags | FlagsAt(k)) & Def::eWeightedAll))
        {
            // Exact split of the weighted segment by de Casteljau on its
            // time polygon 0, w1, 1 - w2, 1.
            KeySetWeightedModeBits(prev, Def::eWeightedAll, Def::eWeightedAll);
            KeySetWeightedModeBits(k, Def::eWeightedAll, Def::eWeightedAll);
            // The fraction of the segment before the new key, so 4.25 gives 0.25.
            double u = p - std::floor(p);
            double w1 = prevRight.mWeight, w2 = nextLeft.mWeight;
            double t = VFCurveSolveBezierParameter(OzmFloat(u), OzmFloat(w1), OzmFloat(w2));
            // With both weights 0.5 and u = 0.5, t is 0.5. Then a, b, c are 0.25, 0.5, 0.75, d and
            // e are 0.375 and 0.625, and m is 0.5, the new key's place.
            double a = t * w1, b = w1 + t * (1.0 - w2 - w1), c = 1.0 - (1.0 - t) * w2;
            double d = a + t * (b - a), e = b + t * (c - b);
            double m = d + t * (e - d);
            // The ends are excluded since u and 1 - u are divisors below.
            if (u > 0.0 && u < 1.0)
            {
                // Each part is stretched back to length 1 by its own share of the segment. The
                // example gives 0.5 and 0.25 on the left, 0.25 and 0.5 on the right.
                prevRight.mWeight = OzmFloat(a / u);
                keyLeft.mWeight = OzmFloat((m - d) / u);
                keyRight.mWeight = OzmFloat((e - m) / (1.0 - u));
                nextLeft.mWeight = OzmFloat((1.0 - c) / (1.0 - u));
                prevRight.mWeighted = keyLeft.mWeighted = keyRight.mWeighted = nextLeft.mWeighted = true;
                split = true;
            }
        }
        // An automatic key stores auto values, so the slopes are converted, which has to wait
        // until both neighbours are in place.
        if ((M & Def::eTangentAuto) && (I & kCubic))
        {
            keyLeft.mAuto = LeftSlopeToAuto(k, keyLeft.mDerivative);
            keyRight.mAuto = RightSlopeToAuto(k, keyRight.mDerivative);
        }
        KeySetLeftDerivativeInfo(k, keyLeft, false);
        KeySetRightDerivativeInfo(k, keyRight, false);
        // The previous key now has a nearer neighbour, which would bend its automatic slopes. New
        // auto values are computed that give the slopes it had before.
        if (IsCubic(prevFlags) && (prevFlags & Def::eTangentAuto))
        {
            prevLeft.mAuto = LeftSlopeToAuto(prev, prevLeft.mDerivative);
            prevRight.mAuto = RightSlopeToAuto(prev, prevRight.mDerivative);
            KeySetLeftDerivativeInfo(prev, prevLeft, false);
            KeySetRightDerivativeInfo(prev, prevRight, false);
        }
        else if (split)
        {
            KeySetRightDerivativeInfo(prev, prevRight, false);
        }
        // The same for the next key, whose left side faces the split.
        OzmUInt32 nextFlags = FlagsAt(next);
        if (IsCubic(nextFlags) && (nextFlags & Def::eTangentAuto))
        {
            nextLeft.mAuto = LeftSlopeToAuto(next, nextLeft.mDerivative);
            nextRight.mAuto = RightSlopeToAuto(next, nextRight.mDerivative);
            KeySetLeftDerivativeInfo(next, nextLeft, false);
            KeySetRightDerivativeInfo(next, nextRight, false);
        }
        else if (split)
        {
            KeySetLeftDerivativeInfo(next, nextLeft, false);
        }
        // TCB keys cannot hold slopes, so for each of the three keys that is one, tension,
        // continuity and bias are solved from the slopes wanted on its two sides.
        struct Side
        {
            int mKey;
            OzmFloat mLeft, mRight;
        } tcb[3] = {{prev, prevLeft.mDerivative, prevRight.mDerivative},
                    {next, nextLeft.mDerivative, nextRight.mDerivative},
                    {k, keyLeft.mDerivative, keyRight.mDerivative}};
        for (const Side& side : tcb)
        {
            OzmUInt32 flags = FlagsAt(side.mKey);
            if (IsCubic(flags) && Basic(flags) == Def::eTangentTCB)
                SolveTcbFromSlopes(side.mKey, side.mLeft, side.mRight);
        }
    }
    KeyModifyEnd();
    return true;
}

// ---------------------------------------------------------------------------
// Range replacement

struct VFCurve::RangeEdit
{
    // The kind decides which fields are read: eOffsets the offsets and mirror switches, eScaled
    // the two scales, ePlain none.
    enum EKind
    {
        ePlain,
        eOffsets,
        eScaled
    } mKind = ePlain;
    OzmFloat mRangeOffset = 0.0f;
    OzmFloat mRestOffset = 0.0f;
    bool mMirrorRange = false;
    bool mMirrorRest = false;
    OzmFloat mStartScale = 1.0f;
    OzmFloat mStopScale = 1.0f;
};

namespace {

// Addition overflows only when both terms have the same sign, so the sign of b tells which
// infinity to return. An infinite time moved by a positive offset stays infinite instead of
// wrapping round.
OzmInt64 SaturatedAdd(OzmInt64 a, OzmInt64 b)
{
    OzmInt64 r;
    if (!__builtin_add_overflow(a, b, &r)) return r;
    return b > 0 ? OzmTime::kInfinite : -OzmTime::kInfinite;
}

}  // namespace

void VFCurve::ReplaceRange(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                           OzmTime offset)
{
    ReplaceRangeWith(source, start, stop, exactRange, boundaryKeys, offset, RangeEdit{});
}

void VFCurve::ReplaceRangeWithOffsets(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat rangeOffset,
                                      OzmFloat restOffset, bool mirrorRange, bool mirrorRest, bool exactRange,
                                      bool boundaryKeys, OzmTime offset)
{
    RangeEdit edit;
    edit.mKind = RangeEdit::eOffsets;
    edit.mRangeOffset = rangeOffset;
    edit.mRestOffset = restOffset;
    edit.mMirrorRange = mirrorRange;
    edit.mMirrorRest = mirrorRest;
    ReplaceRangeWith(source, start, stop, exactRange, boundaryKeys, offset, edit);
}

void VFCurve::ReplaceRangeScaled(VFCurve& source, OzmTime start, OzmTime stop, OzmFloat startScale, OzmFloat stopScale,
                                 bool exactRange, bool boundaryKeys, OzmTime offset)
{
    RangeEdit edit;
    edit.mKind = RangeEdit::eScaled;
    edit.mStartScale = startScale;
    edit.mStopScale = stopScale;
    ReplaceRangeWith(source, start, stop, exactRange, boundaryKeys, offset, edit);
}

// Moves the keys after the range straight to their final place. With 10 keys, replacing 3 to 6 by
// 6 slots leaves 12: old key 7 lands in slot 9, and 3 to 8 are open. The slots come back blank, so
// the caller must fill them and report them as added.
bool VFCurve::ReplaceKeysWithSlots(int start, int end, int n)
{
    if (start < 0) start = 0;
    if (end > mKeyCount - 1) end = mKeyCount - 1;
    const int removed = end - start + 1;
    // Removing one key or all of them takes other paths; the next key's
    // left tangent below is set on copies standing in two of the new slots.
    if (removed < 2 || removed == mKeyCount || n < 2) return false;
    BarEarlySharing();
    const int remaining = mKeyCount - removed;
    // Comparing against the difference avoids an overflow in remaining + n.
    if (n > kMaxKeyCount - remaining) return false;
    const int newCount = remaining + n;
    // The removal alone would give back the blocks strictly between start's
    // block and end + 1's; the room made after it only grows.
    int gap = (end + 1) / kKeysPerBlock - start / kKeysPerBlock - 1;
    if (gap < 0) gap = 0;
    int keptLast = mLastBlock - gap;
    int neededLast = (newCount - 1) / kKeysPerBlock;
    int finalLast = keptLast > neededLast ? keptLast : neededLast;
    // Room is made before any key is touched, so a failure leaves the keys as they were and the
    // caller can still remove and add in two steps.
    if (!ResizeKeyBuffer(newCount, false)) return false;

    OzmAnimCurveTangentInfo info;
    const int tail = mKeyCount - (end + 1);
    // Key end's record holds this side and is released on the next line.
    if (tail > 0) info = KeyGetLeftDerivativeInfo(end + 1);
    for (int k = start; k <= end; ++k) VFCurveKeyAttrPool::Unref(Slot(k).mAttr);
    MoveKeys(start + n, end + 1, tail);
    if (tail > 0)
    {
        // As after the removal alone: the keys that followed the range stand
        // right after key start - 1 while its left tangent is set.
        Slot(start) = Slot(start + n);
        if (tail > 1) Slot(start + 1) = Slot(start + n + 1);
        // The smaller count makes the tangent call see the curve without the range.
        mKeyCount = remaining;
        KeySetLeftDerivativeInfo(start, info, false);
        // The lasting keys are those in the moved slots, so they take the record pointers as the
        // call left them on the copies.
        Slot(start + n).mAttr = Slot(start).mAttr;
        if (tail > 1) Slot(start + n + 1).mAttr = Slot(start + 1).mAttr;
    }
    // Blanked without releasing anything: the references now belong to the moved keys.
    for (int i = start; i < start + n; ++i) Slot(i) = VFCurveKeyRecord{};
    // Blocks beyond both what the removal would keep and what the new count needs are given back.
    for (int b = finalLast + 1; b <= mLastBlock; ++b)
    {
        ReleaseBlock(mBlocks[b]);
        mBlocks[b] = nullptr;
    }
    mLastBlock = finalLast;
    for (int k = newCount; k < (mLastBlock + 1) * kKeysPerBlock; ++k) Slot(k) = VFCurveKeyRecord{};
    mKeyCount = newCount;
    RecordChange(eChangeKeysRemoved, start);
    RecordChange(eChangeKeysRemoved, end);
    mCandidateTime = OzmTime::kInfinite;
    return true;
}

// Measures the joins, finds the source keys to copy, empties the span here and fills it, then
// repairs the slopes at both ends and applies the rest offset. s and e are times in the source, ds
// and de the span in this curve. If no key was added, boundary keys can mark the span instead.
void VFCurve::ReplaceRangeWith(VFCurve& source, OzmTime start, OzmTime stop, bool exactRange, bool boundaryKeys,
                               OzmTime offset, const RangeEdit& edit)
{
    if (mKeyCount == 0 && source.mKeyCount == 0) return;
    if (&source == this)
    {
        // The source's keys must survive the removal below.
        VFCurve copy;
        copy.CopyFrom(*this, true);
        ReplaceRangeWith(copy, start, stop, exactRange, boundaryKeys, offset, edit);
        return;
    }
    KeyModifyBegin();
    const bool startFinite = start.Get() != -OzmTime::kInfinite;
    const bool stopFinite = stop.Get() != OzmTime::kInfinite;
    const int sourceCount = source.mKeyCount;
    OzmInt64 s = start.Get(), e = stop.Get();
    OzmInt64 ds = s, de = e;
    if (sourceCount > 0)
    {
        // An open end is replaced by the source's first or last key time, so the span to clear has
        // real bounds.
        if (!startFinite) s = source.Slot(0).mTime;
        if (!stopFinite) e = source.Slot(sourceCount - 1).mTime;
        ds = SaturatedAdd(s, offset.Get());
        de = SaturatedAdd(e, offset.Get());
    }

    int f = -1;
    if (sourceCount > 0)
    {
        int sourceHint = 0;
        double pf = source.KeyFind(OzmTime(s), &sourceHint);
        int fi = int(std::ceil(pf));
        if (fi >= 0 && fi < sourceCount) f = fi;
        if (edit.mKind == RangeEdit::eScaled)
        {
            // The scale runs between key times, so the start moves to the first copied key and the
            // end to the first key at or after the stop, or the last key.
            if (f >= 0) s = source.Slot(f).mTime;
            double pl = source.KeyFind(OzmTime(e), &sourceHint);
            int li = int(std::ceil(pl));
            e = source.Slot(li >= 0 && li < sourceCount ? li : sourceCount - 1).mTime;
        }
        else if (!exactRange)
        {
            int l = int(std::floor(source.KeyFind(OzmTime(e), &sourceHint)));
            if (l > sourceCount - 1) l = sourceCount - 1;
            // Narrows the source span to the keys inside it: keys at 10, 20 and 30 with a span of
            // 5 to 25 give 10 to 20. ds and de were computed earlier, so clearing still covers the
            // wider span.
            if (f >= 0) s = source.Slot(f).mTime;
            if (l >= 0) e = source.Slot(l).mTime;
        }
    }

    // The source keys from f up to the stop.
    int added = 0, first = -1;
    OzmInt64 firstTime = 0;
    if (f >= 0)
    {
        int end = f;
        while (end < sourceCount && source.Slot(end).mTime <= e) ++end;
        added = end - f;
        firstTime = SaturatedAdd(source.Slot(f).mTime, offset.Get());
    }

    int k0 = 0;
    OzmFloat slopeIn = 0.0f, slopeOut = 0.0f;
    bool opened = false;
    if (mKeyCount > 0)
    {
        k0 = int(std::ceil(KeyFind(OzmTime(ds))));
        if (k0 < 0) k0 = 0;
        // Measured before the removal, since the keys that shape these slopes may be about to go.
        slopeIn = EvaluateLeftDerivative(OzmTime(ds));
        slopeOut = EvaluateRightDerivative(OzmTime(de));
        int r0, r1;
        // One tick wider and exclusive is the same as inclusive: 100 to 200 becomes everything
        // between 99 and 201.
        KeyTimeRangeIndices(OzmTime(SaturatedAdd(ds, -1)), OzmTime(SaturatedAdd(de, 1)), false, &r0, &r1);
        if (r0 < 0) r0 = 0;
        if (r1 > mKeyCount - 1) r1 = mKeyCount - 1;
        // Where the added keys go right where the removed ones were, the
        // keys after them move once.
        if (added > 0 && r0 <= r1 && (r0 == 0 || Slot(r0 - 1).mTime < firstTime) &&
            (r1 + 1 == mKeyCount || Slot(r1 + 1).mTime >= firstTime))
        {
            opened = ReplaceKeysWithSlots(r0, r1, added);
            if (opened) first = r0;
        }
        if (!opened) KeyRemove(r0, r1);
    }

    // Added in one run: the span is empty now, so they all go where the
    // first one goes.
    if (f >= 0)
    {
        if (added > 0)
        {
            // The span is already empty here, so one search places the whole run.
            if (!opened) first = mKeyCount > 0 ? LastKeyBefore(firstTime, true) + 1 : 0;
            if (!opened && !OpenSlots(first, added))
            {
                added = 0;
            }
            else
            {
                CopyRecordsFrom(first, source, f, added);
                double span = VFCurveTickSpan(s, e);
                for (int j = 0; j < added; ++j)
                {
                    VFCurveKeyRecord& r = Slot(first + j);
                    // Copied keys still carry the source's time, which the scale below needs, so
                    // it is saved before the offset is applied.
                    OzmInt64 sourceTime = r.mTime;
                    r.mTime = SaturatedAdd(sourceTime, offset.Get());
                    if (edit.mKind == RangeEdit::eScaled)
                    {
                        // A span narrowed to one instant takes the start scale.
                        double x = span > 0.0 ? VFCurveTickSpan(s, sourceTime) / span : 0.0;
                        // Linear between the scales: from 1 to 3, a key halfway through the span
                        // is multiplied by 2.
                        r.mValue *= OzmFloat((1.0 - x) * edit.mStartScale + x * edit.mStopScale);
                    }
                    else if (edit.mKind == RangeEdit::eOffsets && std::fabs(edit.mRangeOffset) > 1e-6f)
                    {
                        if (!edit.mMirrorRange)
                        {
                            r.mValue = edit.mRangeOffset + r.mValue;
                        }
                        else
                        {
                            r.mValue = edit.mRangeOffset - r.mValue;
                            // Mirroring turns rising into falling, so stored slopes change sign.
                            // Automatic tangents are not touched here, and the record is made
                            // unique because it is shared with the source.
                            if (r.mAttr && IsUserOrBreak(r.mAttr->mFlags))
                            {
                                VFCurveKeyAttr* a = MakeAttrUnique(first + j);
                                a->mData[0] = WordOf(-KeyGetDataFloat(first + j, 0));
                                a->mData[1] = WordOf(-KeyGetDataFloat(first + j, 1));
                            }
                        }
                    }
                }
                if (edit.mKind == RangeEdit::eOffsets && edit.mMirrorRange && std::fabs(edit.mRangeOffset) > 1e-6f &&
                    first > 0 && IsUserOrBreak(FlagsAt(first - 1)))
                {
                    // The left slope of the first copied key is kept in the key before the span,
                    // which the loop did not reach.
                    KeySetDataValue(first - 1, Def::eNextLeftSlope, -KeyGetDataFloat(first - 1, 1));
                }
                RecordChange(eChangeKeysAdded, first);
                RecordChange(eChangeKeysAdded, first + added - 1);
                mCandidateTime = OzmTime::kInfinite;
            }
        }
    }
    const int last = added > 0 ? first + added - 1 : -1;

    if (startFinite && mKeyCount > 0)
    {
        if (edit.mKind == RangeEdit::eScaled)
        {
            int target = LastKeyBefore(ds, true) + 1;
            if (target < mKeyCount) KeySetLeftDerivative(target, slopeIn);
        }
        else if (k0 < mKeyCount)
        {
            // k0 was found before the replacement, so its meaning is checked again. If that key
            // lies before the span, the next one is the target; if it is the first key inside the
            // span, it is the target itself; otherwise no slope is set.
            int target = -1;
            if (Slot(k0).mTime < ds)
                target = k0 + 1;
            else if (Slot(k0).mTime <= de && (k0 == 0 || Slot(k0 - 1).mTime < ds))
                target = k0;
            // The bit test also accepts the broken user and automatic modes, while TCB keys are
            // passed over.
            if (target >= 0 && target < mKeyCount && (FlagsAt(target) & (Def::eTangentUser | Def::eTangentAuto)))
                KeySetLeftDerivative(target, slopeIn);
        }
    }
    // The last copied key leaves with the slope this curve had at the end of the span.
    if (stopFinite && last >= 0 && (FlagsAt(last) & (Def::eTangentUser | Def::eTangentAuto)))
        KeySetRightDerivative(last, slopeOut);

    // Keys after the copied run follow the rest offset: with 360, a value of 10 becomes 370, or
    // 350 when mirrored.
    if (edit.mKind == RangeEdit::eOffsets && last >= 0 && std::fabs(edit.mRestOffset) > 1e-6f)
    {
        for (int i = last + 1; i < mKeyCount; ++i)
        {
            VFCurveKeyRecord& r = Slot(i);
            if (!edit.mMirrorRest)
            {
                r.mValue = edit.mRestOffset + r.mValue;
            }
            else
            {
                r.mValue = edit.mRestOffset - r.mValue;
                if (IsUserOrBreak(FlagsAt(i)))
                {
                    VFCurveKeyAttr* a = MakeAttrUnique(i);
                    a->mData[0] = WordOf(-KeyGetDataFloat(i, 0));
                    a->mData[1] = WordOf(-KeyGetDataFloat(i, 1));
                }
            }
            RecordChange(eChangeValue, i);
        }
        // Word 1 of the last copied key is the left slope of the first mirrored key, so it changes
        // sign with it.
        if (edit.mMirrorRest && last + 1 < mKeyCount && IsUserOrBreak(FlagsAt(last)))
            KeySetDataValue(last, Def::eNextLeftSlope, -KeyGetDataFloat(last, 1));
    }

    if (added == 0 && boundaryKeys && edit.mKind != RangeEdit::eScaled)
    {
        // A flat step at the source's default value, the curve kept outside.
        const OzmUInt32 user = Def::eTangentUser;
        auto commitAt = [&](OzmInt64 t, OzmFloat value) {
            SetCandidate(OzmTime(t), value);
            CommitCandidate(nullptr, kCubic, user, eContinuitySmooth, true, OzmTime(OzmTime::kInfinite), 0.0);
        };
        // Keys one tick outside the span pin the curve's present values there, so the step between
        // them does not disturb the rest. They are made before the level keys, while the curve can
        // still be sampled undisturbed by the step.
        if (startFinite && ds > -OzmTime::kInfinite + 1) commitAt(ds - 1, Evaluate(OzmTime(ds - 1)));
        if (stopFinite && de < OzmTime::kInfinite - 1) commitAt(de + 1, Evaluate(OzmTime(de + 1)));
        OzmFloat level = source.GetValue();
        if (startFinite) commitAt(ds, level);
        if (stopFinite) commitAt(de, level);
        for (OzmInt64 t : {ds, de})
        {
            if ((t == ds && !startFinite) || (t == de && !stopFinite)) continue;
            // Searched again for each end, since every commit may have shifted the indices.
            double p = KeyFind(OzmTime(t));
            int i = int(p);
            if (p < 0 || p != double(i) || Slot(i).mTime != t) continue;
            KeySetDataValue(i, Def::eRightSlope, 0.0f);
            // The left slope of key i is stored in the key before it, and key 0 has none.
            if (i > 0) KeySetDataValue(i - 1, Def::eNextLeftSlope, 0.0f);
        }
    }
    KeyModifyEnd();
}
