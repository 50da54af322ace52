// Values and slopes of a VFCurve at any time: extrapolation outside the
// keys, and constant, linear, cubic and weighted cubic segments.
#include <cmath>
#include <cstdint>

#include "animation/curve/vf_curve.h"

namespace {

using Def = OzmAnimCurveDef;
typedef __int128 Wide;

constexpr Wide kInt64Min = INT64_MIN;
constexpr Wide kInt64Max = INT64_MAX;

OzmFloat Lerp(OzmFloat a, OzmFloat b, OzmFloat t)
{
    return a + (b - a) * t;
}

// De Casteljau on four control values: the point, and the two points of the
// last step (whose difference, times 3, is the derivative).
OzmFloat Bezier(OzmFloat p0, OzmFloat p1, OzmFloat p2, OzmFloat p3, OzmFloat t, OzmFloat* q0 = nullptr,
                OzmFloat* q1 = nullptr)
{
    OzmFloat a = Lerp(p0, p1, t), b = Lerp(p1, p2, t), c = Lerp(p2, p3, t);
    OzmFloat d = Lerp(a, b, t), e = Lerp(b, c, t);
    if (q0) *q0 = d;
    if (q1) *q1 = e;
    return Lerp(d, e, t);
}

// Floor and ceiling of a key index without the library calls (this is on
// every evaluation); false for NaN and for values far outside any index.
bool FloorCeil(double x, double* floorX, double* ceilX)
{
    if (!(x > -1e15 && x < 1e15)) return false;
    double t = double(OzmInt64(x));
    double f = t > x ? t - 1.0 : t;
    *floorX = f;
    *ceilX = f == x ? f : f + 1.0;
    return true;
}

double Seconds(Wide ticks)
{
    return double(ticks) / double(OzmTime::kTicksPerSecond);
}

OzmInt64 Saturate(Wide ticks)
{
    return ticks < kInt64Min ? INT64_MIN : (ticks > kInt64Max ? INT64_MAX : OzmInt64(ticks));
}

}  // namespace

OzmFloat VFCurveSolveBezierParameter(OzmFloat x, OzmFloat w1, OzmFloat w2)
{
    auto residual = [=](OzmFloat s) { return Bezier(0.0f, w1, 1.0f - w2, 1.0f, s) - x; };
    OzmFloat sA = 1.0f, eA = 1.0f - x, sB = 0.0f, eB = -x;
    OzmFloat sCur, eCur, sPrev, ePrev;
    if (std::fabs(eA) < std::fabs(eB))
    {
        sCur = sA, eCur = eA, sPrev = sB, ePrev = eB;
    }
    else
    {
        sCur = sB, eCur = eB, sPrev = sA, ePrev = eA;
    }
    OzmFloat s = sCur;
    for (int step = 0; step < 15; ++step)
    {
        s = sCur + (sPrev - sCur) * eCur / (eCur - ePrev);
        OzmFloat e = residual(s);
        if (std::fabs(s - sCur) < 1e-6f || e == 0.0f || e == eCur) break;
        sPrev = sCur, ePrev = eCur;
        sCur = s, eCur = e;
    }
    // X runs from 0 to 1, so the parameter does too; a NaN input gives 0.
    if (!(s >= 0.0f)) return 0.0f;
    return s > 1.0f ? 1.0f : s;
}

double VFCurve::KeyFindExtrapolated(OzmTime time, int* hint)
{
    int n = mKeyCount;
    if (n == 0) return -1.0;
    int& h = hint ? *hint : mFindHint;
    OzmInt64 t = time.Get();
    OzmInt64 first = Slot(0).mTime, last = Slot(n - 1).mTime;
    if (t >= first && t <= last) return KeyFind(time, &h);
    // Tick arithmetic in 128 bits: spans between extreme times overflow 64.
    Wide T0 = first, TN = last, span = TN - T0;
    if (t < first)
    {
        if (mPreMode == eConstant || span <= 0)
        {
            h = 0;
            return 0.0;
        }
        Wide limit = T0 - Wide(OzmUInt32(mPreCount)) * span;
        if (limit < kInt64Min) limit = T0 - ((T0 - kInt64Min) / span - 1) * span;
        if (t <= limit)
        {
            h = 0;
            return 0.0;
        }
        Wide d = Wide(t) - T0;
        Wide repeats = -d / span;
        Wide r = repeats * span + d;
        Wide mapped = t;
        if (mPreMode == eRepetition || mPreMode == eCumulativeRepetition)
            mapped = T0 + span + r;
        else if (mPreMode == eMirrorRepetition)
            mapped = (repeats % 2 == 0) ? T0 - r : T0 + span + r;
        return KeyFind(OzmTime(Saturate(mapped)), &h);
    }
    if (mPostMode == eConstant || span <= 0)
    {
        h = n - 1;
        return n - 1;
    }
    Wide limit = TN + Wide(OzmUInt32(mPostCount)) * span;
    if (limit > kInt64Max) limit = kInt64Max;
    if (Wide(t) >= limit)
    {
        h = n - 1;
        return n - 1;
    }
    Wide d = Wide(t) - TN;
    Wide repeats = d / span;
    Wide r = d - repeats * span;
    Wide mapped = t;
    if (mPostMode == eRepetition || mPostMode == eCumulativeRepetition)
        mapped = T0 + r;
    else if (mPostMode == eMirrorRepetition)
        mapped = (repeats % 2 == 0) ? TN - r : T0 + r;
    return KeyFind(OzmTime(Saturate(mapped)), &h);
}

OzmFloat VFCurve::EvaluateIndex(double index) const
{
    // Stored only when it changes: curves evaluated once may then be read
    // by several threads at a time.
    if (!mReadSinceEdit) mReadSinceEdit = true;
    int n = mKeyCount;
    if (n == 0) return mDefaultValue;
    if (n == 1) return Slot(0).mValue;
    double fc, fd;
    if (!FloorCeil(index, &fc, &fd)) return 0.0f;
    if (fc < 0.0 || fd >= double(n)) return 0.0f;
    int c = int(fc), d = int(fd);
    const VFCurveKeyRecord& p = Slot(c);
    if (c == d) return p.mValue;
    const VFCurveKeyRecord& q = c % kKeysPerBlock < kKeysPerBlock - 1 ? (&p)[1] : Slot(d);
    OzmFloat f = OzmFloat(index - fc);
    OzmUInt32 flags = p.mAttr ? p.mAttr->mFlags : 0;
    switch (flags & 0xE)
    {
    case Def::eInterpolationConstant:
        return (flags & Def::eConstantNext) ? q.mValue : p.mValue;
    case Def::eInterpolationLinear:
        return p.mValue + (q.mValue - p.mValue) * f;
    case Def::eInterpolationCubic:
        break;
    default:
        return 0.0f;
    }
    OzmFloat dt = OzmFloat(VFCurveTickSpan(p.mTime, q.mTime) * kSecondsPerTick);
    OzmFloat rd = KeyGetRightDerivative(c);
    OzmFloat ld = KeyGetLeftDerivative(d);
    if (!(flags & Def::eWeightedAll))
        return Bezier(p.mValue, p.mValue + rd * dt / 3.0f, q.mValue - ld * dt / 3.0f, q.mValue, f);
    OzmFloat w1 = KeyGetRightTangentWeight(c);
    OzmFloat w2 = KeyGetLeftTangentWeight(d);
    OzmFloat s = VFCurveSolveBezierParameter(f, w1, w2);
    return Bezier(p.mValue, p.mValue + rd * dt * w1, q.mValue - ld * dt * w2, q.mValue, s);
}

OzmFloat VFCurve::Evaluate(OzmTime time, int* hint)
{
    if (!mReadSinceEdit) mReadSinceEdit = true;
    int n = mKeyCount;
    if (n == 0) return mDefaultValue;
    OzmInt64 t = time.Get();
    // Inside the keys no extrapolation applies.
    if (t >= Slot(0).mTime && t <= Slot(n - 1).mTime) return EvaluateIndex(KeyFind(time, hint));
    Wide T0 = Slot(0).mTime, TN = Slot(n - 1).mTime, span = TN - T0;
    if (n >= 2 && (mPreMode == eKeepSlope || mPostMode == eKeepSlope))
    {
        // A count of -1 is unlimited; the bound saturates at the extreme times.
        if (t < T0 && mPreMode == eKeepSlope)
        {
            Wide reach = span * Wide(OzmUInt32(mPreCount));
            Wide dt = (mPreCount != -1 && Wide(t) < T0 - reach) ? -reach : Wide(t) - T0;
            return OzmFloat(double(Slot(0).mValue) + Seconds(dt) * double(KeyGetRightDerivative(0)));
        }
        if (t > TN && mPostMode == eKeepSlope)
        {
            Wide reach = span * Wide(OzmUInt32(mPostCount));
            Wide dt = (mPostCount != -1 && Wide(t) > TN + reach) ? reach : Wide(t) - TN;
            return OzmFloat(double(Slot(n - 1).mValue) + Seconds(dt) * double(KeyGetLeftDerivative(n - 1)));
        }
    }
    OzmFloat value = EvaluateIndex(KeyFindExtrapolated(time, hint));
    if (n >= 2 && (mPreMode == eCumulativeRepetition || mPostMode == eCumulativeRepetition))
    {
        OzmFloat step = Slot(n - 1).mValue - Slot(0).mValue;
        if (t < T0 && mPreMode == eCumulativeRepetition)
        {
            Wide f = span > 0 ? (T0 - t) / span + 1 : 1;
            Wide repeats = f < Wide(OzmUInt32(mPreCount)) ? f : Wide(OzmUInt32(mPreCount));
            value -= OzmFloat(double(repeats)) * step;
        }
        else if (t > TN && mPostMode == eCumulativeRepetition)
        {
            Wide f = span > 0 ? (t - TN) / span + 1 : 1;
            Wide repeats = f < Wide(OzmUInt32(mPostCount)) ? f : Wide(OzmUInt32(mPostCount));
            value += OzmFloat(double(repeats)) * step;
        }
    }
    return value;
}

OzmFloat VFCurve::EvaluateSequential(OzmTime time, int* hint, VFCurveCursor& cursor)
{
    int& h = hint ? *hint : mFindHint;
    const OzmInt64 t = time.Get();
    int a = cursor.mSegment;
    if (a < 0 || !(cursor.mStamp == GetEditStamp())) a = -1;
    // Past the segment with the hint at its end (a time on each key does
    // this every call): Evaluate's probe from the hint is the next segment.
    if (a >= 0 && t > cursor.mTo && h == a + 1 && a + 2 < mKeyCount)
    {
        const int b = a + 2;
        const VFCurveKeyRecord* next = b % kKeysPerBlock != 0 ? cursor.mToKey + 1 : &Slot(b);
        if (next->mTime >= t && next->mTime <= cursor.mLast)
        {
            cursor.mSegment = ++a;
            cursor.mFrom = cursor.mTo;
            cursor.mTo = next->mTime;
            cursor.mSpan = VFCurveTickSpan(cursor.mFrom, cursor.mTo);
            cursor.mToKey = next;
        }
    }
    // Inside a rising segment [a, a + 1] with the hint at one of its ends
    // and both ends inside the keys, Evaluate finds the key by one probe
    // from the hint: the index is a plus the fraction, and the hint moves
    // to the end the probe came from (or stays on an exact key).
    if (a >= 0 && t >= cursor.mFrom && t <= cursor.mTo && (h == a || h == a + 1))
    {
        if (!mReadSinceEdit) mReadSinceEdit = true;
        // On the key the index is a + 1 exactly, whose value is the key's.
        if (t == cursor.mTo)
        {
            h = a + 1;
            return cursor.mToKey->mValue;
        }
        const double index = double(a) + VFCurveTickSpan(cursor.mFrom, t) / cursor.mSpan;
        h = t == cursor.mFrom ? a : (h == a ? a + 1 : a);
        return EvaluateIndex(index);
    }
    const OzmFloat value = Evaluate(time, &h);
    cursor.mSegment = -1;
    const int n = mKeyCount;
    if (n < 2 || t < Slot(0).mTime || t > Slot(n - 1).mTime) return value;
    int s = h >= 0 && h < n && Slot(h).mTime > t ? h - 1 : h;
    if (s > n - 2) s = n - 2;
    if (s < 0 || (h != s && h != s + 1)) return value;
    const OzmInt64 from = Slot(s).mTime, to = Slot(s + 1).mTime;
    // Keys set out of order or on one time keep the search.
    if (!(from < to && from <= t && t <= to && from >= Slot(0).mTime && to <= Slot(n - 1).mTime)) return value;
    cursor.mStamp = GetEditStamp();
    cursor.mSegment = s;
    cursor.mFrom = from;
    cursor.mTo = to;
    cursor.mLast = Slot(n - 1).mTime;
    cursor.mSpan = VFCurveTickSpan(from, to);
    cursor.mToKey = &Slot(s + 1);
    return value;
}

OzmFloat VFCurve::SegmentSlope(double x, bool left) const
{
    int n = mKeyCount;
    double fc, fd;
    if (!FloorCeil(x, &fc, &fd) || fc < 0.0 || fd > double(n - 1)) return 0.0f;
    int c = int(fc), d = int(fd);
    if (c == d) return left ? KeyGetLeftDerivative(c) : KeyGetRightDerivative(c);
    const VFCurveKeyRecord& p = Slot(c);
    const VFCurveKeyRecord& q = c % kKeysPerBlock < kKeysPerBlock - 1 ? (&p)[1] : Slot(d);
    OzmUInt32 flags = p.mAttr ? p.mAttr->mFlags : 0;
    OzmFloat dt = OzmFloat(VFCurveTickSpan(p.mTime, q.mTime) * kSecondsPerTick);
    if (dt == 0.0f) return 0.0f;
    OzmFloat f = OzmFloat(x - fc);
    switch (flags & 0xE)
    {
    case Def::eInterpolationLinear:
        return (q.mValue - p.mValue) / dt;
    case Def::eInterpolationCubic:
        break;
    default:
        return 0.0f;
    }
    OzmFloat rd = KeyGetRightDerivative(c);
    OzmFloat ld = KeyGetLeftDerivative(d);
    if (!(flags & Def::eWeightedAll))
    {
        OzmFloat p1 = p.mValue + rd * dt / 3.0f, p2 = q.mValue - ld * dt / 3.0f;
        OzmFloat a = Lerp(p1 - p.mValue, p2 - p1, f), b = Lerp(p2 - p1, q.mValue - p2, f);
        return 3.0f * Lerp(a, b, f) / dt;
    }
    OzmFloat w1 = KeyGetRightTangentWeight(c);
    OzmFloat w2 = KeyGetLeftTangentWeight(d);
    OzmFloat s = VFCurveSolveBezierParameter(f, w1, w2);
    OzmFloat v0, v1, x0, x1;
    Bezier(p.mValue, p.mValue + rd * dt * w1, q.mValue - ld * dt * w2, q.mValue, s, &v0, &v1);
    Bezier(0.0f, w1, 1.0f - w2, 1.0f, s, &x0, &x1);
    OzmFloat denominator = (x1 - x0) * dt;
    return denominator == 0.0f ? 0.0f : (v1 - v0) / denominator;
}

OzmFloat VFCurve::EvaluateLeftDerivative(OzmTime time, int* hint)
{
    mReadSinceEdit = true;
    if (mKeyCount < 2) return 0.0f;
    return SegmentSlope(KeyFind(time, hint), true);
}

OzmFloat VFCurve::EvaluateRightDerivative(OzmTime time, int* hint)
{
    mReadSinceEdit = true;
    if (mKeyCount < 2) return 0.0f;
    return SegmentSlope(KeyFind(time, hint), false);
}
