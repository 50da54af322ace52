/*
 * Reads and sets the limit flags three at a time, and clamps a vector one axis after another by
 * those flags.
 */
#include "base/ozm_limits.h"

void OzmLimits::GetMinActive(bool& x, bool& y, bool& z) const
{
    x = GetMinXActive();
    y = GetMinYActive();
    z = GetMinZActive();
}

void OzmLimits::SetMinActive(bool x, bool y, bool z)
{
    SetMinXActive(x);
    SetMinYActive(y);
    SetMinZActive(z);
}

void OzmLimits::GetMaxActive(bool& x, bool& y, bool& z) const
{
    x = GetMaxXActive();
    y = GetMaxYActive();
    z = GetMaxZActive();
}

void OzmLimits::SetMaxActive(bool x, bool y, bool z)
{
    SetMaxXActive(x);
    SetMaxYActive(y);
    SetMaxZActive(z);
}

OzmDouble3 OzmLimits::Apply(const OzmDouble3& v) const
{
    OzmDouble3 result(v);
    if (!GetAnyMinMaxActive()) return result;
    for (int axis = 0; axis < 3; ++axis)
    {
        // For Z, axis 2, the bits are 0x02 << 2 = 0x08 and 0x10 << 2 = 0x40. With crossed limits
        // the maximum wins, being applied last.
        if (Bit(uint8_t(kMinX << axis)) && result[axis] < mMin[axis]) result[axis] = mMin[axis];
        if (Bit(uint8_t(kMaxX << axis)) && result[axis] > mMax[axis]) result[axis] = mMax[axis];
    }
    return result;
}
