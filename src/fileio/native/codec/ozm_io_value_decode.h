#pragma once
// How the codec decodes one binary value from its type code and payload:
// the reads that parse values in place (key lists, small blocks) use the
// same functions, so they answer exactly as the codec's own reads.

#include <cmath>
#include <cstddef>
#include <cstring>

#include "fileio/read/byte_cursor.h"

// Only denormals are flushed; the smallest normal numbers are kept.
inline float OzmIOCleanFloat(float value)
{
    return std::fpclassify(value) == FP_SUBNORMAL ? 0.0f : value;
}

inline double OzmIOCleanDouble(double value)
{
    return std::fpclassify(value) == FP_SUBNORMAL ? 0.0 : value;
}

// A real value stored as 'D' or 'F' (0 for any other code), read as a float
// or as a double.
inline float OzmIODecodeFloat(char code, const unsigned char* payload, bool bigEndian)
{
    if (code == 'F') return OzmIOCleanFloat(OzmLoad<float>(payload, bigEndian));
    if (code == 'D') return OzmIOCleanFloat(float(OzmLoad<double>(payload, bigEndian)));
    return 0.0f;
}

inline double OzmIODecodeDouble(char code, const unsigned char* payload, bool bigEndian)
{
    if (code == 'D') return OzmIOCleanDouble(OzmLoad<double>(payload, bigEndian));
    if (code == 'F') return double(OzmIOCleanFloat(OzmLoad<float>(payload, bigEndian)));
    return 0.0;
}

// A stored string's text: "Name", or "Class::Name" for Name, 0x00, 0x01,
// Class (any other 0x00 ends it), as its first part and the part after
// "::" when there is one.
struct OzmIOStoredString
{
    const char* mFirst = "";
    size_t mFirstLength = 0;
    const char* mSecond = nullptr;  // after "::" when set
    size_t mSecondLength = 0;
};

inline OzmIOStoredString OzmIOSplitStoredString(const char* text, size_t stored)
{
    const char* zero = static_cast<const char*>(std::memchr(text, 0, stored));
    if (zero && size_t(zero - text) + 1 < stored && zero[1] == 1)
    {
        const size_t nameLength = size_t(zero - text);
        const char* klass = zero + 2;
        size_t classLength = stored - nameLength - 2;
        const char* classEnd = static_cast<const char*>(std::memchr(klass, 0, classLength));
        if (classEnd) classLength = size_t(classEnd - klass);
        return OzmIOStoredString{klass, classLength, text, nameLength};
    }
    return OzmIOStoredString{text, zero ? size_t(zero - text) : stored, nullptr, 0};
}
