// Slopes of VFCurve keys: user slopes, automatic slopes from auto values,
// TCB, clamping, weights and velocities.
#include <cmath>
#include <cstring>

#include "animation/curve/vf_curve_tangents.h"

namespace {

using Def = OzmAnimCurveDef;

// Computes the slope, weight and velocity on both sides of a curve key and writes them back. The
// data of a segment lives with the key at its start: key i holds its own right side and the left
// side of key i+1, so left-side code works on key i-1. A slope word holds a slope or an auto
// value, depending on the tangent modes; getters turn auto values into slopes through the secants
// to the neighbours, and setters use the inverse. TCB keys use the same words for tension,
// continuity and bias, so the key after one needs special cases.
constexpr OzmUInt32 kCubic = Def::eInterpolationCubic;
constexpr OzmUInt32 kLinear = Def::eInterpolationLinear;
constexpr OzmUInt32 kConstant = Def::eInterpolationConstant;
constexpr double kTiny = 2.220446049250313e-16;  // 2^-52

bool IsCubic(OzmUInt32 flags)
{
    return (flags & 0xE) == kCubic;
}

OzmUInt32 Basic(OzmUInt32 flags)
{
    return flags & 0x0F00u;
}

bool IsAutoMode(OzmUInt32 flags)
{
    return Basic(flags) == Def::eTangentAuto || Basic(flags) == Def::eTangentAutoBreak;
}

bool IsUserMode(OzmUInt32 flags)
{
    return Basic(flags) == Def::eTangentUser || Basic(flags) == Def::eTangentBreak;
}

// Reads one of four 16-bit values stored after the first two words: 0 right weight, 1 next left
// weight, 2 right velocity, 3 next left velocity. Values 0 and 1 lie in word 2, where a TCB key
// keeps its bias. No record or no attributes gives 0.
OzmInt16 ShortOf(const VFCurveKeyRecord* r, int half)
{
    OzmInt16 x = 0;
    if (r && r->mAttr) std::memcpy(&x, reinterpret_cast<const char*>(r->mAttr->mData) + 8 + 2 * half, sizeof x);
    return x;
}

// Auto value x to slope, for the side whose own secant is `own` and the
// other side's secant `other`; `ownSteeper` picks the sign of the bend
// beyond +-500.
OzmFloat AutoFormula(OzmFloat x, OzmFloat own, OzmFloat other, bool ownSteeper)
{
    // Linear in x: 100 gives own, -100 gives other, 0 their mean. With own 2 and other 0, x = 50
    // gives 300 / 200 = 1.5.
    OzmFloat slope = ((100.0f - x) * other + (100.0f + x) * own) / 200.0f;
    if (x > 500.0f)
    {
        // The extra term is 0 at x = 500, so the slope stays continuous, and reaches 1000 at x =
        // 1000.
        OzmFloat u = (x - 500.0f) / 500.0f;
        slope += u * u * (ownSteeper ? 1000.0f : -1000.0f);
    }
    else if (x < -500.0f)
    {
        OzmFloat u = (x + 500.0f) / 500.0f;
        slope += u * u * (ownSteeper ? -1000.0f : 1000.0f);
    }
    return slope;
}

// Root of h x^2 + g x + k = 0; without a real root, the parabola's vertex.
double QuadraticRoot(double h, double g, double k, bool larger)
{
    double disc = g * g - 4.0 * h * k;
    if (disc < 0.0) return -g / (2.0 * h);
    double s = std::sqrt(disc);
    double r1 = (-g - s) / (2.0 * h);
    double r2 = (-g + s) / (2.0 * h);
    return larger ? (r1 > r2 ? r1 : r2) : (r1 < r2 ? r1 : r2);
}

// The inverse of the auto formula for a slope e. own/other as in
// AutoFormula; `falls` tells that the slope falls as x rises, so that the
// slope at +500 is the lower end of the range reachable within +-500.
OzmFloat SlopeToAuto(OzmFloat e, OzmFloat own, OzmFloat other, bool falls)
{
    if (std::fabs(e) < 1e-5f) e = 0.0f;
    // AutoFormula at x = 500 and x = -500, the ends of its linear part: (600 own - 400 other) /
    // 200 is 3 own - 2 other.
    OzmFloat atPlus = 3.0f * own - 2.0f * other;
    OzmFloat atMinus = 3.0f * other - 2.0f * own;
    if (std::fabs(atPlus) < 1e-5f) atPlus = 0.0f;
    if (std::fabs(atMinus) < 1e-5f) atMinus = 0.0f;
    bool above = falls ? e < atPlus : e > atPlus;
    bool below = falls ? e > atMinus : e < atMinus;
    double L = own, R = other;
    if (above || below)
    {
        // K is the signed factor of AutoFormula's square term: negative above +500 when the slope
        // falls with x, and reversed below -500.
        double K = (above == falls) ? -1000.0 : 1000.0;
        double h = K / 250000.0;
        double g = (L - R) / 200.0 + (above ? -2.0 : 2.0) * K / 500.0;
        double k = (L + R) / 2.0 + K - e;
        // The parabola can meet e twice; the root beyond +-500 is wanted, the larger one above and
        // the smaller one below.
        return OzmFloat(QuadraticRoot(h, g, k, above));
    }
    // Equal secants make the linear part flat, so x cannot be solved for and the division below
    // would be by nearly zero.
    if (std::fabs(own - other) < 1e-5f) return 0.0f;
    return OzmFloat((200.0 * e - 100.0 * L - 100.0 * R) / (L - R));
}

}  // namespace

namespace {

OzmFloat SecantOf(const VFCurveKeyRecord& a, const VFCurveKeyRecord& b)
{
    OzmFloat dt = OzmFloat(VFCurveTickSpan(a.mTime, b.mTime) * VFCurveKeyStore::kSecondsPerTick);
    // Keys with equal times: a zero-length segment has no slope.
    if (dt == 0.0f) return 0.0f;
    return (b.mValue - a.mValue) / dt;
}

}  // namespace

OzmFloat VFCurveTangentSolver::Secant(int a, int b) const
{
    return SecantOf(Slot(a), Slot(b));
}

// An end key has one neighbour, so its single secant serves for both sides, and a lone key gets 0
// for both. Callers can then use the same formulas at the ends.
void VFCurveTangentSolver::Secants(int i, OzmFloat* left, OzmFloat* right) const
{
    int n = mKeyCount;
    *left = *right = 0.0f;
    if (n < 2) return;
    // Neighbours in the same block are next to the key: one lookup serves
    // all three in most cases.
    const VFCurveKeyRecord* key = &Slot(i);
    int slot = i % kKeysPerBlock;
    bool hasLeft = i > 0, hasRight = i < n - 1;
    if (hasLeft) *left = SecantOf(slot > 0 ? key[-1] : Slot(i - 1), *key);
    if (hasRight) *right = SecantOf(*key, slot < kKeysPerBlock - 1 ? key[1] : Slot(i + 1));
    if (!hasLeft) *left = *right;
    if (!hasRight) *right = *left;
}

// Slope from the previous to the next key, one-sided at the ends. Unlike the mean of the secants
// it weighs them by duration: 1 over 1 s and 4 over 3 s give 13 / 4 = 3.25, not 2.5.
OzmFloat VFCurveTangentSolver::CentralSlope(int i) const
{
    int a = i > 0 ? i - 1 : i;
    int b = i < mKeyCount - 1 ? i + 1 : i;
    if (a == b) return 0.0f;
    return Secant(a, b);
}

// Central slope limited to three times either secant, the bound that keeps a cubic segment
// monotone. Secants 0.5 and 4 over equal times have central slope 2.25, cut to 1.5. End keys get
// 0.
OzmFloat VFCurveTangentSolver::ProgressiveClampSlope(int i) const
{
    if (i <= 0 || i >= mKeyCount - 1) return 0.0f;
    OzmFloat s = CentralSlope(i);
    OzmFloat l, r;
    Secants(i, &l, &r);
    l *= 3.0f;
    r *= 3.0f;
    bool negative = s < 0.0f;
    // Secants of opposite sign mean a peak or a valley, where a sloped tangent would carry the
    // curve past the key's value.
    if ((l < 0.0f) != negative || (r < 0.0f) != negative) return 0.0f;
    if (r < 0.0f)
    {
        if (r > s) s = r;
        if (l > s) s = l;
    }
    else
    {
        if (r < s) s = r;
        if (l < s) s = l;
    }
    return s;
}

// Tells which sides of a clamped auto key are flattened because a neighbour's value is within
// 1e-4. An unbroken key has one tangent line, so a flat side also flattens the other; a broken key
// is judged side by side.
void VFCurveTangentSolver::FlatSides(int i, bool* leftFlat, bool* rightFlat) const
{
    *leftFlat = *rightFlat = false;
    OzmUInt32 flags = FlagsAt(i);
    if (!(flags & Def::eTangentAuto) || !(flags & Def::eTangentGenericClamp)) return;
    bool isBreak = (flags & Def::eTangentGenericBreak) != 0;
    bool prevCubic = i > 0 && IsCubic(FlagsAt(i - 1));
    OzmFloat v = Slot(i).mValue;
    if (prevCubic && std::fabs(v - Slot(i - 1).mValue) <= 1e-4f)
    {
        *leftFlat = true;
        if (!isBreak)
        {
            *rightFlat = true;
            return;
        }
    }
    if (i < mKeyCount - 1 && std::fabs(v - Slot(i + 1).mValue) <= 1e-4f)
    {
        *rightFlat = true;
        if (!isBreak && prevCubic) *leftFlat = true;
    }
}

OzmFloat VFCurveTangentSolver::LeftAutoToSlope(int i, OzmFloat x) const
{
    OzmFloat L, R;
    Secants(i, &L, &R);
    if (std::fabs(x - 100.0f) < 1e-5f) return L;
    if (std::fabs(x + 100.0f) < 1e-5f) return R;
    return AutoFormula(x, L, R, L > R);
}

OzmFloat VFCurveTangentSolver::RightAutoToSlope(int i, OzmFloat x) const
{
    OzmFloat L, R;
    Secants(i, &L, &R);
    // With equal secants the right side counts as steeper, so its slope rises beyond +500 while
    // the left one falls. RightSlopeToAuto (R < L) and LeftSlopeToAuto (L <= R) settle ties the
    // same way and must stay in step.
    bool steeper = std::fabs(L - R) < 1e-5f ? R >= L : R > L;
    return AutoFormula(x, R, L, steeper);
}

OzmFloat VFCurveTangentSolver::LeftSlopeToAuto(int i, OzmFloat slope) const
{
    OzmFloat L, R;
    Secants(i, &L, &R);
    return SlopeToAuto(slope, L, R, L <= R);
}

OzmFloat VFCurveTangentSolver::RightSlopeToAuto(int i, OzmFloat slope) const
{
    OzmFloat L, R;
    Secants(i, &L, &R);
    return SlopeToAuto(slope, R, L, R < L);
}

OzmFloat VFCurveTangentSolver::AutoSlope(int i, OzmUInt32 modeFlags, OzmFloat x, bool leftSide) const
{
    if ((modeFlags & Def::eTangentGenericClampProgressive) == Def::eTangentGenericClampProgressive)
        return ProgressiveClampSlope(i);
    if ((modeFlags & Def::eTangentGenericTimeIndependent) && std::fabs(x) < 0.01f) return CentralSlope(i);
    return leftSide ? LeftAutoToSlope(i, x) : RightAutoToSlope(i, x);
}

// Tension scales the whole slope; continuity and bias shift the weight between the secants, and
// all zero gives their mean. With D0 = 1, D1 = 3 and bias -1 the result is (2 * 3 + 0) / 2 = 3.
OzmFloat VFCurveTangentSolver::TcbRight(int i) const
{
    OzmFloat T = WordAt(i, 0), C = WordAt(i, 1), B = WordAt(i, 2);
    OzmFloat D0, D1;
    Secants(i, &D0, &D1);
    if (i == 0) return (1.0f - B) * (1.0f - C) * D1 * (1.0f - T);
    return (1.0f - T) / 2.0f * ((1.0f - C) * (1.0f - B) * D1 + (1.0f + C) * (1.0f + B) * D0);
}

// The secants are those of key i, but tension, continuity and bias come from holder, which is key
// i-1 when a broken user key follows a TCB key. Continuity has the opposite sign to TcbRight, so
// it can make a corner.
OzmFloat VFCurveTangentSolver::TcbLeft(int i, int holder) const
{
    OzmFloat T = WordAt(holder, 0), C = WordAt(holder, 1), B = WordAt(holder, 2);
    OzmFloat D0, D1;
    Secants(i, &D0, &D1);
    if (i == mKeyCount - 1) return (1.0f + B) * (1.0f - C) * D0 * (1.0f - T);
    return (1.0f - T) / 2.0f * ((1.0f + C) * (1.0f - B) * D1 + (1.0f - C) * (1.0f + B) * D0);
}

OzmFloat VFCurveTangentSolver::KeyGetRightDerivative(int i) const
{
    int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    if (i == n - 1) return n >= 2 ? KeyGetLeftDerivative(i) : 0.0f;
    OzmUInt32 flags = FlagsAt(i);
    switch (flags & 0xE)
    {
    case kLinear:
        return Secant(i, i + 1);
    case kCubic:
        break;
    default:
        return 0.0f;
    }
    switch (Basic(flags))
    {
    case Def::eTangentUser:
    case Def::eTangentBreak:
        return WordAt(i, 0);
    case Def::eTangentAuto:
    case Def::eTangentAutoBreak:
    {
        bool leftFlat, rightFlat;
        FlatSides(i, &leftFlat, &rightFlat);
        if (rightFlat) return 0.0f;
        return AutoSlope(i, flags, WordAt(i, 0), false);
    }
    case Def::eTangentTCB:
        return TcbRight(i);
    default:
        return 0.0f;
    }
}

// The segment before key i belongs to key i-1, whose interpolation decides first. If both keys are
// cubic, key i's tangent mode tells how to read the left value stored in key i-1; if key i is
// linear or constant, key i-1's mode does.
OzmFloat VFCurveTangentSolver::KeyGetLeftDerivative(int i) const
{
    int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    // With two or more keys, key 0 is not the last one, so this call does not come back here.
    if (i == 0) return n >= 2 ? KeyGetRightDerivative(0) : 0.0f;
    OzmUInt32 prev = FlagsAt(i - 1), key = FlagsAt(i);
    switch (prev & 0xE)
    {
    case kConstant:
        return 0.0f;
    case kLinear:
        return Secant(i - 1, i);
    case kCubic:
        break;
    default:
        return 0.0f;
    }
    // A TCB key keeps its continuity in word 1, so no left value is stored there and other data
    // has to stand in.
    bool prevTcb = Basic(prev) == Def::eTangentTCB;
    bool last = i == n - 1;
    if (IsCubic(key))
    {
        switch (Basic(key))
        {
        case Def::eTangentAuto:
        case Def::eTangentAutoBreak:
        {
            bool leftFlat, rightFlat;
            FlatSides(i, &leftFlat, &rightFlat);
            if (leftFlat) return 0.0f;
            OzmFloat x = WordAt(i - 1, 1);
            // Negating the right auto value gives the left side the same slope, which keeps an
            // unbroken tangent straight: with secants 1 and 3, right auto 50 and left auto -50
            // both give 2.5. A broken key takes 100, its own left secant.
            if (prevTcb) x = (key & Def::eTangentGenericBreak) ? 100.0f : (last ? 0.0f : -WordAt(i, 0));
            return AutoSlope(i, key, x, true);
        }
        case Def::eTangentTCB:
            return TcbLeft(i, i);
        case Def::eTangentUser:
            // Word 0 is the right slope, which an unbroken user key shares with its left side.
            if (prevTcb) return last ? 0.0f : WordAt(i, 0);
            return WordAt(i - 1, 1);
        case Def::eTangentBreak:
            if (prevTcb) return TcbLeft(i, i - 1);
            return WordAt(i - 1, 1);
        default:
            return 0.0f;
        }
    }
    if ((key & 0xE) == kLinear || (key & 0xE) == kConstant)
    {
        switch (Basic(prev))
        {
        case Def::eTangentAuto:
        case Def::eTangentAutoBreak:
            return AutoSlope(i, prev, WordAt(i - 1, 1), true);
        case Def::eTangentTCB:
            // The last key must not ask for its right slope: KeyGetRightDerivative would call back
            // here without end.
            return (key & 0xE) == kLinear && !last ? KeyGetRightDerivative(i) : 0.0f;
        case Def::eTangentUser:
        case Def::eTangentBreak:
            return WordAt(i - 1, 1);
        default:
            return 0.0f;
        }
    }
    return 0.0f;
}

// Returns the stored value for auto keys, otherwise the one worked out from the key's present
// slope. With flatCheck, a side flattened by clamping reports the auto value that matches slope 0
// instead of the stored one.
OzmFloat VFCurveTangentSolver::KeyGetRightAuto(int i, bool flatCheck) const
{
    if (i < 0 || i >= mKeyCount) return 0.0f;
    OzmUInt32 flags = FlagsAt(i);
    if (IsCubic(flags) && IsAutoMode(flags))
    {
        if (flatCheck)
        {
            bool leftFlat, rightFlat;
            FlatSides(i, &leftFlat, &rightFlat);
            if (rightFlat) return RightSlopeToAuto(i, KeyGetRightDerivative(i));
        }
        return WordAt(i, 0);
    }
    if (i == mKeyCount - 1) return 0.0f;
    return RightSlopeToAuto(i, KeyGetRightDerivative(i));
}

OzmFloat VFCurveTangentSolver::KeyGetLeftAuto(int i, bool flatCheck) const
{
    if (i < 0 || i >= mKeyCount) return 0.0f;
    OzmUInt32 key = FlagsAt(i);
    bool keyAuto = IsCubic(key) && IsAutoMode(key);
    if (i == 0) return keyAuto ? WordAt(0, 0) : 0.0f;
    OzmUInt32 prev = FlagsAt(i - 1);
    if ((prev & 0xE) == kConstant) return 0.0f;
    // A linear segment arrives along its own secant, which is auto value 100.
    if ((prev & 0xE) == kLinear) return 100.0f;
    bool leftFlat = false, rightFlat = false;
    if (keyAuto && flatCheck) FlatSides(i, &leftFlat, &rightFlat);
    if (!keyAuto || leftFlat) return LeftSlopeToAuto(i, KeyGetLeftDerivative(i));
    if (IsCubic(prev) && Basic(prev) == Def::eTangentTCB)
        return (key & Def::eTangentGenericBreak) ? 100.0f : -WordAt(i, 0);
    return WordAt(i - 1, 1);
}

bool VFCurveTangentSolver::KeyIsLeftTangentWeighted(int i) const
{
    if (i <= 0 || i >= mKeyCount) return false;
    return (FlagsAt(i - 1) & Def::eWeightedNextLeft) != 0;
}

bool VFCurveTangentSolver::KeyIsRightTangentWeighted(int i) const
{
    if (i < 0 || i >= mKeyCount - 1) return false;
    OzmUInt32 flags = FlagsAt(i);
    if (!IsCubic(flags) || !(flags & 0x0D00u)) return false;
    return (flags & Def::eWeightedRight) != 0;
}

OzmFloat VFCurveTangentSolver::KeyGetLeftTangentWeight(int i) const
{
    if (!KeyIsLeftTangentWeighted(i)) return Def::sDEFAULT_WEIGHT;
    // Weights are stored in units of 1/9999, so 3333 reads as one third.
    return OzmFloat(ShortOf(KeyGetRecord(i - 1), 1)) / 9999.0f;
}

OzmFloat VFCurveTangentSolver::KeyGetRightTangentWeight(int i) const
{
    if (!KeyIsRightTangentWeighted(i)) return Def::sDEFAULT_WEIGHT;
    return OzmFloat(ShortOf(KeyGetRecord(i), 0)) / 9999.0f;
}

bool VFCurveTangentSolver::KeyHasLeftTangentVelocity(int i) const
{
    if (i <= 0 || i >= mKeyCount) return false;
    return (FlagsAt(i - 1) & Def::eVelocityNextLeft) != 0;
}

bool VFCurveTangentSolver::KeyHasRightTangentVelocity(int i) const
{
    if (i < 0 || i >= mKeyCount - 1) return false;
    OzmUInt32 flags = FlagsAt(i);
    if (!IsCubic(flags) || !(flags & 0x0D00u)) return false;
    return (flags & Def::eVelocityRight) != 0;
}

OzmFloat VFCurveTangentSolver::KeyGetLeftTangentVelocity(int i) const
{
    if (!KeyHasLeftTangentVelocity(i)) return 0.0f;
    return OzmFloat(ShortOf(KeyGetRecord(i - 1), 3)) / 9999.0f;
}

OzmFloat VFCurveTangentSolver::KeyGetRightTangentVelocity(int i) const
{
    if (!KeyHasRightTangentVelocity(i)) return 0.0f;
    return OzmFloat(ShortOf(KeyGetRecord(i), 2)) / 9999.0f;
}

// The auto value is asked for without the flat check, so for an auto key clamped flat mAuto stays
// unflattened while mDerivative is 0.
OzmAnimCurveTangentInfo VFCurveTangentSolver::KeyGetLeftDerivativeInfo(int i) const
{
    OzmAnimCurveTangentInfo info;
    info.mDerivative = KeyGetLeftDerivative(i);
    info.mWeight = KeyGetLeftTangentWeight(i);
    info.mVelocity = KeyGetLeftTangentVelocity(i);
    info.mAuto = KeyGetLeftAuto(i, false);
    info.mWeighted = KeyIsLeftTangentWeighted(i);
    info.mHasVelocity = KeyHasLeftTangentVelocity(i);
    return info;
}

OzmAnimCurveTangentInfo VFCurveTangentSolver::KeyGetRightDerivativeInfo(int i) const
{
    OzmAnimCurveTangentInfo info;
    info.mDerivative = KeyGetRightDerivative(i);
    info.mWeight = KeyGetRightTangentWeight(i);
    info.mVelocity = KeyGetRightTangentVelocity(i);
    info.mAuto = KeyGetRightAuto(i, false);
    info.mWeighted = KeyIsRightTangentWeighted(i);
    info.mHasVelocity = KeyHasRightTangentVelocity(i);
    return info;
}

bool VFCurveTangentSolver::KeyIsPureAuto(int i) const
{
    OzmUInt32 flags = FlagsAt(i);
    if (!IsCubic(flags) || !(flags & Def::eTangentAuto)) return false;
    return KeyGetLeftAuto(i, false) == 0.0f && KeyGetRightAuto(i, false) == 0.0f;
}

// Value of the Bezier control point one third of the segment before the key; tangent weights are
// not applied. Value 10, slope 6 and a 0.5 s segment give 10 - 1 = 9.
OzmFloat VFCurveTangentSolver::KeyGetLeftBezierValue(int i) const
{
    int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    OzmFloat v = Slot(i).mValue;
    if (n == 1 || i == 0) return v;
    OzmUInt32 interpolation = FlagsAt(i - 1) & 0xE;
    if (interpolation == kConstant) return v;
    if (interpolation != kLinear && interpolation != kCubic) return 0.0f;
    return v - KeyGetLeftDerivative(i) * OzmFloat(SegmentSeconds(i - 1, i)) / 3.0f;
}

OzmFloat VFCurveTangentSolver::KeyGetRightBezierValue(int i) const
{
    int n = mKeyCount;
    if (i < 0 || i >= n) return 0.0f;
    OzmFloat v = Slot(i).mValue;
    if (n == 1 || i == n - 1) return v;
    OzmUInt32 interpolation = FlagsAt(i) & 0xE;
    if (interpolation == kConstant) return v;
    if (interpolation != kLinear && interpolation != kCubic) return 0.0f;
    return v + KeyGetRightDerivative(i) * OzmFloat(SegmentSeconds(i, i + 1)) / 3.0f;
}

// ---------------------------------------------------------------------------
// Setting slopes and auto values

void VFCurveTangentSolver::KeySetRightDerivative(int i, OzmFloat slope)
{
    ClearCandidate();
    if (i < 0 || i >= mKeyCount - 1) return;
    OzmUInt32 flags = FlagsAt(i);
    if (!IsCubic(flags)) return;
    // An auto key must store an auto value, or the getter would run the slope through the auto
    // formula.
    if (IsAutoMode(flags))
        KeySetDataValue(i, Def::eRightSlope, RightSlopeToAuto(i, slope));
    else if (IsUserMode(flags))
        KeySetDataValue(i, Def::eRightSlope, slope);
}

void VFCurveTangentSolver::KeySetLeftDerivative(int i, OzmFloat slope)
{
    ClearCandidate();
    // i may equal the key count: the last key then takes a left slope for a key that does not
    // exist yet.
    if (i < 1 || i > mKeyCount) return;
    KeyModifyBegin();
    OzmUInt32 prev = FlagsAt(i - 1);
    bool keyExists = i < mKeyCount;
    OzmUInt32 key = keyExists ? FlagsAt(i) : 0;
    bool keyCubic = keyExists && IsCubic(key);
    bool keyUser = keyCubic && (key & Def::eTangentUser);
    OzmUInt32 interpolation = prev & 0xE;
    if (interpolation == kConstant || interpolation == kLinear)
    {
        KeySetDataValue(i - 1, Def::eNextLeftSlope, slope);
    }
    else if (interpolation == kCubic && IsAutoMode(prev))
    {
        // KeyGetLeftDerivative reads word 1 as a slope when key i is a user key, and as an auto
        // value when key i is auto or not cubic, so the form written has to match.
        bool plain = !keyExists || keyUser;
        KeySetDataValue(i - 1, Def::eNextLeftSlope, plain ? slope : LeftSlopeToAuto(i, slope));
    }
    else if (interpolation == kCubic && IsUserMode(prev))
    {
        // Differs from the auto case when key i is not cubic: the getter then goes by key i-1's
        // user mode and expects a slope.
        bool plain = !keyExists || keyUser || !keyCubic;
        KeySetDataValue(i - 1, Def::eNextLeftSlope, plain ? slope : LeftSlopeToAuto(i, slope));
    }
    if (keyCubic && Basic(key) == Def::eTangentUser) KeySetRightDerivative(i, slope);
    KeyModifyEnd();
}

// Auto keys store the value as it is. User keys store the slope it gives now, which will not
// follow later moves of the neighbours. On the last key just the auto case writes.
void VFCurveTangentSolver::KeySetRightAuto(int i, OzmFloat autoValue)
{
    if (i < 0 || i >= mKeyCount) return;
    KeyModifyBegin();
    OzmUInt32 flags = FlagsAt(i);
    if (IsCubic(flags) && IsAutoMode(flags))
        KeySetDataValue(i, Def::eRightSlope, autoValue);
    else if (i < mKeyCount - 1 && IsCubic(flags) && IsUserMode(flags))
        KeySetDataValue(i, Def::eRightSlope, RightAutoToSlope(i, autoValue));
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetLeftAuto(int i, OzmFloat autoValue)
{
    if (i < 1 || i > mKeyCount) return;
    KeyModifyBegin();
    OzmUInt32 prev = FlagsAt(i - 1);
    bool keyExists = i < mKeyCount;
    OzmUInt32 key = keyExists ? FlagsAt(i) : 0;
    bool keyCubic = keyExists && IsCubic(key);
    OzmUInt32 interpolation = prev & 0xE;
    if (interpolation == kConstant || interpolation == kLinear)
    {
        KeySetDataValue(i - 1, Def::eNextLeftSlope, autoValue);
    }
    else if (interpolation == kCubic && (IsAutoMode(prev) || IsUserMode(prev)))
    {
        // Kept as an auto value where the getter will read one: key i is auto, or is not cubic and
        // follows an auto key. Otherwise it is turned into a slope first.
        bool plain = !keyExists || (keyCubic && (key & Def::eTangentAuto)) || (IsAutoMode(prev) && !keyCubic);
        KeySetDataValue(i - 1, Def::eNextLeftSlope, plain ? autoValue : LeftAutoToSlope(i, autoValue));
    }
    if (keyCubic && Basic(key) == Def::eTangentUser) KeySetRightAuto(i, autoValue);
    KeyModifyEnd();
}

// ---------------------------------------------------------------------------
// Weights and velocities

void VFCurveTangentSolver::StoreAdjustedWeight(int i, int half, int slopeWord, OzmFloat weight)
{
    // Small weights are stored coarsely; the slope is scaled so that slope
    // times weight stays what was asked for.
    VFCurveKeyAttr* a = MakeAttrUnique(i);
    // The negated test also catches NaN, which a plain > would let through to the integer
    // conversion.
    if (!(weight <= Def::sMAX_WEIGHT)) weight = Def::sMAX_WEIGHT;
    OzmFloat scaled = weight * 9999.0f;
    // At least 1, so the division below is never by zero. Weight 0.00015 scales to 1.49985 and is
    // stored as 1, and the slope is multiplied by 1.49985.
    OzmInt16 stored = scaled >= 1.0f ? OzmInt16(scaled) : OzmInt16(1);
    if (weight < 0.010001f)
    {
        OzmFloat slope;
        std::memcpy(&slope, &a->mData[slopeWord], sizeof slope);
        slope *= scaled / OzmFloat(stored);
        std::memcpy(&a->mData[slopeWord], &slope, sizeof slope);
    }
    std::memcpy(reinterpret_cast<char*>(a->mData) + 8 + 2 * half, &stored, sizeof stored);
    // The bytes were written directly, not through KeySetDataValue, so the change is recorded
    // here.
    RecordChange(eChangeAttr, i);
}

void VFCurveTangentSolver::KeySetRightTangentWeight(int i, OzmFloat weight, bool adjust)
{
    if (i < 0 || i >= mKeyCount - 1) return;
    OzmUInt32 flags = FlagsAt(i);
    // The weights share their bytes with the bias of a TCB key, so writing one would damage it.
    if (!IsCubic(flags) || Basic(flags) == Def::eTangentTCB) return;
    KeyModifyBegin();
    KeySetWeightedModeBits(i, Def::eWeightedRight, Def::eWeightedRight);
    if (adjust)
        StoreAdjustedWeight(i, 0, 0, weight);
    else
        KeySetDataValue(i, Def::eRightWeight, weight);
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetLeftTangentWeight(int i, OzmFloat weight, bool adjust)
{
    if (i < 1 || i > mKeyCount) return;
    OzmUInt32 prev = FlagsAt(i - 1);
    if (!IsCubic(prev) || Basic(prev) == Def::eTangentTCB) return;
    KeyModifyBegin();
    // The left weight of key i and its flag belong to key i-1, hence the shifted index and, below,
    // half 1 with slope word 1.
    KeySetWeightedModeBits(i - 1, Def::eWeightedNextLeft, Def::eWeightedNextLeft);
    if (adjust)
        StoreAdjustedWeight(i - 1, 1, 1, weight);
    else
        KeySetDataValue(i - 1, Def::eNextLeftWeight, weight);
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetRightTangentWeightedMode(int i, bool on)
{
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(FlagsAt(i))) return;
    KeySetWeightedModeBits(i, on ? OzmUInt32(Def::eWeightedRight) : 0u, Def::eWeightedRight);
}

void VFCurveTangentSolver::KeySetLeftTangentWeightedMode(int i, bool on)
{
    if (i < 1 || i > mKeyCount || !IsCubic(FlagsAt(i - 1))) return;
    KeySetWeightedModeBits(i - 1, on ? OzmUInt32(Def::eWeightedNextLeft) : 0u, Def::eWeightedNextLeft);
}

void VFCurveTangentSolver::KeySetRightTangentVelocity(int i, OzmFloat velocity)
{
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(FlagsAt(i))) return;
    KeyModifyBegin();
    KeySetVelocityModeBits(i, Def::eVelocityRight, Def::eVelocityRight);
    KeySetDataValue(i, Def::eRightVelocity, velocity);
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetLeftTangentVelocity(int i, OzmFloat velocity)
{
    if (i < 1 || i > mKeyCount) return;
    OzmUInt32 prev = FlagsAt(i - 1);
    if (!IsCubic(prev) || Basic(prev) == Def::eTangentTCB) return;
    KeyModifyBegin();
    KeySetVelocityModeBits(i - 1, Def::eVelocityNextLeft, Def::eVelocityNextLeft);
    KeySetDataValue(i - 1, Def::eNextLeftVelocity, velocity);
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetRightTangentVelocityMode(int i, bool on)
{
    if (i < 0 || i >= mKeyCount - 1 || !IsCubic(FlagsAt(i))) return;
    KeySetVelocityModeBits(i, on ? OzmUInt32(Def::eVelocityRight) : 0u, Def::eVelocityRight);
}

void VFCurveTangentSolver::KeySetLeftTangentVelocityMode(int i, bool on)
{
    if (i < 1 || i > mKeyCount || !IsCubic(FlagsAt(i - 1))) return;
    KeySetVelocityModeBits(i - 1, on ? OzmUInt32(Def::eVelocityNextLeft) : 0u, Def::eVelocityNextLeft);
}

void VFCurveTangentSolver::KeySetLeftDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative)
{
    if (i < 1 || i >= mKeyCount || (FlagsAt(i) & Def::eTangentTCB)) return;
    KeyModifyBegin();
    // The weight and velocity setters switch their mode on, so the mode calls must come after them
    // to bring in the flags of info.
    KeySetLeftTangentWeight(i, info.mWeight, false);
    KeySetLeftTangentWeightedMode(i, info.mWeighted);
    KeySetLeftTangentVelocity(i, info.mVelocity);
    KeySetLeftTangentVelocityMode(i, info.mHasVelocity);
    OzmUInt32 key = FlagsAt(i), prev = FlagsAt(i - 1);
    // Chooses as the getter does: key i's mode if it is cubic, else that of key i-1.
    bool byAuto = IsCubic(key) ? (key & Def::eTangentAuto) != 0 : IsCubic(prev) && (prev & Def::eTangentAuto);
    if (!forceDerivative && byAuto)
        KeySetLeftAuto(i, info.mAuto);
    else
        KeySetLeftDerivative(i, info.mDerivative);
    KeyModifyEnd();
}

void VFCurveTangentSolver::KeySetRightDerivativeInfo(int i, const OzmAnimCurveTangentInfo& info, bool forceDerivative)
{
    if (i < 0 || i >= mKeyCount) return;
    OzmUInt32 flags = FlagsAt(i);
    if (flags & Def::eTangentTCB) return;
    KeyModifyBegin();
    if (i < mKeyCount - 1)
    {
        KeySetRightTangentWeight(i, info.mWeight, false);
        KeySetRightTangentWeightedMode(i, info.mWeighted);
        KeySetRightTangentVelocity(i, info.mVelocity);
        KeySetRightTangentVelocityMode(i, info.mHasVelocity);
        if (forceDerivative || !IsCubic(flags) || !(flags & Def::eTangentAuto))
            KeySetRightDerivative(i, info.mDerivative);
        else
            KeySetRightAuto(i, info.mAuto);
    }
    else if (IsCubic(flags) && (flags & Def::eTangentAuto))
    {
        // The last key has no right segment to shape, yet an auto key keeps its value here, and
        // KeyGetRightAuto reads it back.
        KeySetDataValue(i, Def::eRightSlope, info.mAuto);
    }
    KeyModifyEnd();
}

// Works from the two slopes back to tension, continuity and bias. Two slopes cannot fix three
// unknowns, so when the secants differ the present tension is taken as given and the other two are
// solved.
void VFCurveTangentSolver::SolveTcbFromSlopes(int i, OzmFloat leftSlope, OzmFloat rightSlope)
{
    double Ls = leftSlope, Rs = rightSlope;
    double d0 = 0.0, d1 = 0.0;
    if (i > 0) d0 = Secant(i - 1, i);
    if (i < mKeyCount - 1) d1 = Secant(i, i + 1);
    // TcbRight gives the first key's secant full weight where the equations below give it half, so
    // the slope is halved to match. The last key is treated likewise for TcbLeft.
    if (i == 0)
    {
        Ls = 0.0;
        Rs /= 2.0;
    }
    if (i == mKeyCount - 1)
    {
        Ls /= 2.0;
        Rs = 0.0;
    }
    double T = WordAt(i, 0), C, B;
    if (std::fabs(d1 - d0) >= kTiny)
    {
        // A tension near 1 would make the divisions by 1 - T blow up, so it is reset to 0.
        if (std::fabs(1.0 - T) < 0.01) T = 0.0;
        // Adding the two TCB formulas cancels continuity: Ls + Rs = (1 - T)(d0 + d1 + B (d0 -
        // d1)). With T = 0, secants 1 and 3 and both slopes 3, B = (6 - 4) / -2 = -1.
        B = ((Ls + Rs) / (1.0 - T) - (d1 + d0)) / (d0 - d1);
        // What is left of the right slope's equation once B is known; with the same numbers 6 - 3
        // - 1 - 2 = 0, so no corner.
        C = (2.0 * Rs / (1.0 - T) - d1 - d0) - B * (d0 - d1);
        double divisor = (d1 + d0) * B + (d0 - d1);
        if (std::fabs(C) > kTiny && divisor != 0.0) C /= divisor;
    }
    else if (std::fabs(Rs - Ls) >= kTiny)
    {
        C = (Ls + Rs) / (Rs - Ls);
        B = 1.0;
        // Without a spread of secants the tension cannot be solved: kept.
        double divisor = (d1 + d0) * (1.0 - C);
        if (divisor != 0.0) T = (divisor - Ls) / divisor;
    }
    else
    {
        T = C = B = 0.0;
    }
    OzmFloat t = OzmFloat(T), c = OzmFloat(C), b = OzmFloat(B);
    // Extreme slopes may still overflow a float: the key keeps its values.
    if (!std::isfinite(t) || !std::isfinite(c) || !std::isfinite(b)) return;
    // Written after the test of all three, so a rejected result leaves no mix of old and new
    // values. The words are in the order TcbRight reads them.
    KeySetDataFloat(i, 0, t);
    KeySetDataFloat(i, 1, c);
    KeySetDataFloat(i, 2, b);
}
