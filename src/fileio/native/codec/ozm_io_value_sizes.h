#pragma once
// The bytes a binary value takes with its type code, by code: for the
// fixed-size codes only (0 for strings, raw bytes and arrays, whose size
// the value itself gives).

struct OzmIOFixedValueSizes
{
    unsigned char mOf[256] = {};
    constexpr OzmIOFixedValueSizes()
    {
        mOf['C'] = mOf['Z'] = 2;
        mOf['Y'] = 3;
        mOf['F'] = mOf['I'] = 5;
        mOf['D'] = mOf['L'] = 9;
    }
};
inline constexpr OzmIOFixedValueSizes kOzmIOFixedValueSize{};
