/*
 * Converts between float and half by integer work on the bit patterns, with infinities and NaN,
 * normal values and subnormals each taking their own branch.
 */
#include "objects/half_float.h"

#include <bit>

uint16_t OzmHalfFloat::FromFloat(float value)
{
    uint32_t bits = std::bit_cast<uint32_t>(value);
    uint32_t sign = (bits >> 16) & 0x8000u;
    uint32_t exponent = (bits >> 23) & 0xffu;
    uint32_t fraction = bits & 0x7fffffu;

    // 143 is 127 + 16, so magnitudes from 65536 up become infinity here; NaN keeps a nonzero
    // fraction.
    if (exponent >= 143)
    {
        bool nan = exponent == 255 && fraction != 0;
        return uint16_t(sign | 0x7c00u | (nan ? 0x3ffu : 0u));
    }
    // Rebiases by 127 - 15 = 112: 1.0 goes from 127 to 15.
    if (exponent >= 113) return uint16_t(sign | ((exponent - 112) << 10) | (fraction >> 13));

    // Subnormal half (or zero): the float's significand, leading 1 restored,
    // shifted down to units of 2^-24.
    uint32_t shift = 126 - exponent;
    // Zero gives shift 126; shifting 32 bits by 32 or more is undefined, and 24 already leaves
    // nothing.
    uint32_t significand = shift >= 24 ? 0u : (fraction | 0x800000u) >> shift;
    return uint16_t(sign | significand);
}

float OzmHalfFloat::ToFloat() const
{
    uint32_t sign = uint32_t(mBits & 0x8000u) << 16;
    uint32_t exponent = (mBits >> 10) & 0x1fu;
    uint32_t fraction = mBits & 0x3ffu;
    uint32_t bits;

    if (exponent == 31)
    {
        bits = sign | 0x7f800000u | (fraction ? 0x7fffffu : 0u);
    }
    else if (exponent == 0)
    {
        if (fraction == 0)
        {
            bits = sign;
        }
        else
        {
            // Normalise: move the leading 1 of the fraction to the implicit bit.
            int top = 31 - std::countl_zero(fraction);  // 0 to 9
            // Fraction 1 has top 0 and gets exponent 103, which is 2^-24.
            bits = sign | (uint32_t(top + 103) << 23) | ((fraction << (23 - top)) & 0x7fffffu);
        }
    }
    else
    {
        bits = sign | ((exponent + 112) << 23) | (fraction << 13);
    }
    return std::bit_cast<float>(bits);
}
