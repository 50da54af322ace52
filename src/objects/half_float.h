#pragma once
// OzmHalfFloat: a 16-bit IEEE 754 binary16 value (sign, 5-bit exponent with
// bias 15, 10-bit fraction). Conversion from float truncates toward zero;
// magnitudes of 65536 and more become infinity.

#include <cstdint>

class OzmHalfFloat
{
public:
    OzmHalfFloat() : mBits(0) {}
    OzmHalfFloat(float value) : mBits(FromFloat(value)) {}

    float ToFloat() const;

private:
    static uint16_t FromFloat(float value);

    uint16_t mBits;
};
