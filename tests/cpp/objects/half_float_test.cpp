/*
 * Checks the conversion between 16-bit half floats and 32-bit floats against a second calculation
 * done in double arithmetic. One helper works out the value of a half pattern from its fields,
 * another the pattern expected for a float. All 65536 patterns are converted, and floats are
 * sampled across all their exponents. Fraction bits that do not fit are dropped, never rounded up.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "objects/half_float.h"

namespace {

uint16_t Bits(const OzmHalfFloat& half)
{
    static_assert(sizeof(OzmHalfFloat) == 2);
    uint16_t bits;
    std::memcpy(&bits, &half, 2);
    return bits;
}

OzmHalfFloat FromBits(uint16_t bits)
{
    return std::bit_cast<OzmHalfFloat>(bits);
}

// The value a half pattern stands for, computed from its fields.
double HalfValue(uint16_t bits)
{
    int exponent = (bits >> 10) & 0x1f;
    int fraction = bits & 0x3ff;
    double sign = (bits & 0x8000) ? -1.0 : 1.0;
    if (exponent == 31) return fraction ? std::numeric_limits<double>::quiet_NaN() : sign * INFINITY;
    // Zero and subnormals have no implicit leading 1: pattern 0x0001 is 1 * 2^-24.
    if (exponent == 0) return sign * std::ldexp(fraction, -24);
    // 0x3c00 has exponent 15 and fraction 0, which gives 1024 * 2^-10 = 1.0.
    return sign * std::ldexp(1024 + fraction, exponent - 25);
}

// The half pattern of a float by truncation toward zero, from its value.
uint16_t TruncatedHalf(float value)
{
    // signbit also sees the sign of -0.0, which a comparison with zero would miss.
    uint16_t sign = std::signbit(value) ? 0x8000 : 0;
    double magnitude = std::fabs(double(value));
    if (std::isnan(value)) return sign | 0x7fff;
    if (magnitude >= 65536.0) return sign | 0x7c00;
    // Below 2^-14 the result is subnormal and counts units of 2^-24. The floor stays under 1024,
    // so it cannot spill into the exponent field.
    if (magnitude < std::ldexp(1.0, -14)) return sign | uint16_t(std::floor(magnitude * std::ldexp(1.0, 24)));
    int exponent;
    std::frexp(magnitude, &exponent);  // magnitude in [2^(exponent-1), 2^exponent)
    int halfExponent = exponent - 1 + 15;
    // For 0.333 frexp gives exponent -1, so halfExponent is 13 and units is floor(0.333 * 4096) =
    // 1363; taking off the implicit 1024 leaves fraction 339.
    double units = std::floor(std::ldexp(magnitude, 11 - exponent));  // 1024 to 2047
    if (halfExponent > 30) return sign | 0x7bff;                      // 65504 up to 65536 truncates to the largest half
    return sign | uint16_t(halfExponent << 10) | uint16_t(int(units) - 1024);
}

TEST(HalfFloatTest, EveryPatternToFloat)
{
    int checked = 0;
    // The counter is wider than the pattern because a 16-bit one would wrap at 0xffff and never
    // end the loop.
    for (uint32_t pattern = 0; pattern <= 0xffff; ++pattern)
    {
        uint16_t bits = uint16_t(pattern);
        float value = FromBits(bits).ToFloat();
        double expected = HalfValue(bits);
        uint32_t floatBits = std::bit_cast<uint32_t>(value);
        if (std::isnan(expected))
        {
            // NaN keeps its sign and gets every fraction bit set.
            ASSERT_EQ(floatBits, ((bits & 0x8000u) << 16) | 0x7fffffffu) << std::hex << pattern;
        }
        else
        {
            ASSERT_EQ(double(value), expected) << std::hex << pattern;
            // 0.0 and -0.0 compare equal, so the sign needs its own check.
            ASSERT_EQ(std::signbit(value), (bits & 0x8000) != 0) << std::hex << pattern;
        }
        ++checked;
    }
    EXPECT_EQ(checked, 65536);
}

TEST(HalfFloatTest, EveryPatternRoundTrips)
{
    for (uint32_t pattern = 0; pattern <= 0xffff; ++pattern)
    {
        uint16_t bits = uint16_t(pattern);
        // A zero fraction under the same exponent is infinity, which must come back unchanged,
        // while NaN patterns collapse to one per sign.
        bool nan = (bits & 0x7c00) == 0x7c00 && (bits & 0x3ff) != 0;
        uint16_t expected = nan ? uint16_t((bits & 0x8000) | 0x7fff) : bits;
        ASSERT_EQ(Bits(OzmHalfFloat(FromBits(bits).ToFloat())), expected) << std::hex << pattern;
    }
}

TEST(HalfFloatTest, FloatsTruncateTowardZero)
{
    // Every float exponent, with fraction patterns that reach each rounding case.
    const uint32_t fractions[] = {0, 1, 0x1fff, 0x2000, 0x2001, 0x3fff, 0x400000, 0x7fe000, 0x7fffff, 0x123456};
    // A normal half keeps the top ten of 23 fraction bits, so the low 13 fall away: 0x1fff gives
    // the same half as 0, and 0x2000 is the first to change it.
    for (uint32_t sign = 0; sign < 2; ++sign)
        for (uint32_t exponent = 0; exponent < 256; ++exponent)
            for (uint32_t fraction : fractions)
            {
                uint32_t bits = (sign << 31) | (exponent << 23) | fraction;
                float value = std::bit_cast<float>(bits);
                ASSERT_EQ(Bits(OzmHalfFloat(value)), TruncatedHalf(value)) << std::hex << bits;
            }
}

TEST(HalfFloatTest, KnownValues)
{
    EXPECT_EQ(Bits(OzmHalfFloat()), 0);
    EXPECT_EQ(Bits(OzmHalfFloat(1.0f)), 0x3c00);
    EXPECT_EQ(Bits(OzmHalfFloat(-2.0f)), 0xc000);
    EXPECT_EQ(Bits(OzmHalfFloat(65504.0f)), 0x7bff);
    EXPECT_EQ(Bits(OzmHalfFloat(65535.0f)), 0x7bff);
    EXPECT_EQ(Bits(OzmHalfFloat(65536.0f)), 0x7c00);
    EXPECT_EQ(Bits(OzmHalfFloat(-INFINITY)), 0xfc00);
    EXPECT_EQ(Bits(OzmHalfFloat(std::numeric_limits<float>::quiet_NaN())), 0x7fff);
    EXPECT_EQ(Bits(OzmHalfFloat(std::ldexp(1.0f, -24))), 0x0001);
    EXPECT_EQ(Bits(OzmHalfFloat(std::ldexp(1.0f, -25))), 0x0000);
    EXPECT_EQ(Bits(OzmHalfFloat(-0.0f)), 0x8000);
    EXPECT_EQ(Bits(OzmHalfFloat(1.0f + std::ldexp(1.0f, -11))), 0x3c00);  // truncated, not rounded
    EXPECT_EQ(OzmHalfFloat(0.333f).ToFloat(), 0.332763671875f);           // (1024 + 339) / 4096
}

}  // namespace
