#pragma once
// Small builders shared by the keyed-curve tests.

#include <cmath>
#include <initializer_list>

#include "animation/curve/vf_curve.h"

inline OzmTime Sec(double seconds)
{
    return OzmTime(std::llround(seconds * double(OzmTime::kTicksPerSecond)));
}

// A key with the given flags, right slope (word 0), next-left slope (word 1)
// and both weights one third.
inline VFCurveKey MakeKey(double seconds, OzmFloat value, OzmUInt32 flags, OzmFloat right = 0.0f,
                          OzmFloat nextLeft = 0.0f)
{
    VFCurveKey key;
    key.mTime = Sec(seconds).Get();
    key.mValue = value;
    key.mFlags = flags;
    key.SetDataFloat(0, right);
    key.SetDataFloat(1, nextLeft);
    key.SetDataShort(0, 3333);
    key.SetDataShort(1, 3333);
    return key;
}

struct TimeValue
{
    double mSeconds;
    OzmFloat mValue;
};

// Keys added at the given times with one flag word.
inline void FillCurve(VFCurve& curve, std::initializer_list<TimeValue> keys, OzmUInt32 flags)
{
    for (const TimeValue& k : keys) curve.KeyAdd(Sec(k.mSeconds), MakeKey(k.mSeconds, k.mValue, flags));
}

constexpr OzmUInt32 kCubic = OzmAnimCurveDef::eInterpolationCubic;
constexpr OzmUInt32 kCubicAuto = kCubic | OzmAnimCurveDef::eTangentAuto;
constexpr OzmUInt32 kCubicUser = kCubic | OzmAnimCurveDef::eTangentUser;
constexpr OzmUInt32 kCubicBreak = kCubic | OzmAnimCurveDef::eTangentBreak;
constexpr OzmUInt32 kCubicTcb = kCubic | OzmAnimCurveDef::eTangentTCB;
constexpr OzmUInt32 kLinear = OzmAnimCurveDef::eInterpolationLinear;
constexpr OzmUInt32 kConstant = OzmAnimCurveDef::eInterpolationConstant;
