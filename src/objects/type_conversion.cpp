/*
 * Converts one typed value into another, choosing the path by the source type. OzmTypeCopy checks
 * a single number against the allowed pairs, reads it into a Number and has WriteNumber store it
 * as the destination type. Tuples, text, times and distances have their own copy functions that
 * switch on the destination, while blobs and date-times are handled in OzmTypeCopy itself. No
 * state is kept between calls, and an unsupported pair is refused before anything is written.
 */
#include "objects/type_conversion.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/number_text.h"
#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"

namespace {

// A numeric source value, read once in its widest form.
struct Number
{
    // Tells which form was read. The writers test it first, because a floating Number carries no
    // integer bits.
    enum EKind
    {
        eSigned,
        eUnsigned,
        eFloating
    };
    EKind mKind;
    // Both integer fields hold the same 64 bits, so a signed -1 has mUnsigned
    // 18446744073709551615. For a floating value both are 0, so Bits has no meaning there.
    int64_t mSigned;
    uint64_t mUnsigned;
    // Filled for each kind, but an integer beyond 2^53 in magnitude may be rounded here. Integer
    // sources therefore reach float and integer destinations through the integer fields.
    double mFloating;

    static Number Signed(int64_t v) { return {eSigned, v, uint64_t(v), double(v)}; }
    static Number Unsigned(uint64_t v) { return {eUnsigned, int64_t(v), v, double(v)}; }
    static Number Floating(double v) { return {eFloating, 0, 0, v}; }
    bool IsFloating() const { return mKind == eFloating; }
    // Converted straight from the integer (unsigned as unsigned), not
    // through a double, so no value is rounded twice.
    float ToFloat() const
    {
        switch (mKind)
        {
        case eSigned:
            return float(mSigned);
        case eUnsigned:
            return float(mUnsigned);
        default:
            return float(mFloating);
        }
    }
    // The integer's bits (sign- or zero-extended by the source).
    uint64_t Bits() const { return mUnsigned; }
};

// Truncation towards zero; values outside the destination's range saturate
// and NaN gives 0, so no conversion has undefined behaviour.
int32_t TruncToInt32(double v)
{
    // Tested first, because NaN fails both range comparisons below and would reach the cast.
    if (std::isnan(v)) return 0;
    // At or beyond a limit the result is that limit: 3e9 gives 2147483647. Inside the range the
    // fraction is dropped, so -2.9 gives -2.
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return int32_t(v);
}

int64_t TruncToInt64(double v)
{
    if (std::isnan(v)) return 0;
    // The literal has no exact double and becomes 2^63, so values from there up saturate, and the
    // largest double below it still fits the cast.
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return int64_t(v);
}

uint64_t TruncToUInt64(double v)
{
    // From 2^63 up the value converts as unsigned; below, through the signed form.
    if (v >= 9223372036854775808.0)
    {
        // This literal rounds to 2^64, the first value the cast below could not hold.
        if (v >= 18446744073709551615.0) return UINT64_MAX;
        return uint64_t(v);
    }
    // Negative values wrap through the signed form: -1.0 becomes -1 and then 18446744073709551615.
    // NaN fails the test above and gives 0 here.
    return uint64_t(TruncToInt64(v));
}

// Integer destinations up to 32 bits: integers keep their low bits, floating
// values are truncated to a signed 32-bit integer first.
uint32_t Low32(const Number& n)
{
    // 300.7 is truncated to 300, of which an 8-bit destination keeps 300 - 256 = 44. A floating
    // 3e9 first saturates at 2147483647, so its low 8 bits are 255.
    return n.IsFloating() ? uint32_t(TruncToInt32(n.mFloating)) : uint32_t(n.Bits());
}

// The type alone decides how many bytes are read, so source must hold a value of just that type.
// Call it for numeric types only, since the default reads whatever is left as a signed 32-bit
// integer.
Number ReadNumber(const void* source, EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
        return Number::Signed(*static_cast<const signed char*>(source));
    case eOzmUChar:
    // Loaded as a byte rather than as a bool, so a stored byte other than 0 or 1 is still a
    // defined read.
    case eOzmBool:
        return Number::Unsigned(*static_cast<const unsigned char*>(source));
    case eOzmShort:
        return Number::Signed(*static_cast<const int16_t*>(source));
    case eOzmUShort:
        return Number::Unsigned(*static_cast<const uint16_t*>(source));
    case eOzmUInt:
        return Number::Unsigned(*static_cast<const uint32_t*>(source));
    case eOzmLongLong:
        return Number::Signed(*static_cast<const int64_t*>(source));
    case eOzmULongLong:
        return Number::Unsigned(*static_cast<const uint64_t*>(source));
    case eOzmHalfFloat:
        return Number::Floating(static_cast<const OzmHalfFloat*>(source)->ToFloat());
    case eOzmFloat:
        return Number::Floating(*static_cast<const float*>(source));
    case eOzmDouble:
        return Number::Floating(*static_cast<const double*>(source));
    default:  // eOzmInt, eOzmEnum, eOzmEnumList
        return Number::Signed(*static_cast<const int32_t*>(source));
    }
}

// Byte count for the raw copy into a blob. It must agree with the width ReadNumber reads for the
// same type.
size_t NumericSize(EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
    case eOzmUChar:
    case eOzmBool:
        return 1;
    case eOzmShort:
    case eOzmUShort:
    case eOzmHalfFloat:
        return 2;
    case eOzmLongLong:
    case eOzmULongLong:
    case eOzmDouble:
        return 8;
    default:
        return 4;
    }
}

// Which numeric sources reach which destinations (numbers, text, blob).
bool NumericPairSupported(EOzmType source, EOzmType destination)
{
    if (destination == eOzmString || destination == eOzmBlob) return true;
    // One number can fill two or three components, but not four or a matrix, for which WriteNumber
    // has no case.
    bool toNumber = OzmTypeIsNumeric(destination) || destination == eOzmDouble2 || destination == eOzmDouble3;
    if (!toNumber) return false;
    bool to8 = destination == eOzmChar || destination == eOzmUChar;
    bool to16 = destination == eOzmShort || destination == eOzmUShort;
    // The limits depend on the source type, not on the value: a short 300 to an unsigned char is
    // refused, while an int 300 passes and is cut to 44.
    switch (source)
    {
    case eOzmShort:
        return !to8;
    case eOzmUShort:
        return !to8 && destination != eOzmShort;
    case eOzmUInt:
        return !to8 && !to16;
    case eOzmLongLong:
    case eOzmULongLong:
        // 64-bit integers may still go to 32-bit integers, half float and double, though not to
        // float.
        return !to8 && !to16 && destination != eOzmFloat;
    case eOzmHalfFloat:
        return destination == eOzmHalfFloat || destination == eOzmFloat || destination == eOzmDouble ||
               destination == eOzmDouble2 || destination == eOzmDouble3;
    default:  // 8-bit types, bool, the 32-bit integers, float, double
        return true;
    }
}

// "%f", whatever the locale.
void AppendFixed(OzmString& text, double value)
{
    char buffer[kOzmNumberFixedRoom];
    // Six decimals, so 0.5 gives "0.500000". The formatter's return value is the length that gets
    // appended.
    text.Append(buffer, size_t(OzmNumberFormatFixed(buffer, sizeof(buffer), value, 6)));
}

OzmString FloatText(double value)
{
    OzmString text;
    AppendFixed(text, value);
    return text;
}

// Needs the source type beside the Number, which no longer tells a bool from a byte or a 32-bit
// integer from a 64-bit one.
OzmString NumberText(const Number& n, EOzmType type)
{
    char buffer[32];
    switch (type)
    {
    case eOzmBool:
        return OzmString(n.Bits() != 0 ? "true" : "false");
    case eOzmHalfFloat:
    case eOzmFloat:
    case eOzmDouble:
        return FloatText(n.mFloating);
    case eOzmUInt:
        std::snprintf(buffer, sizeof(buffer), "%" PRIu32, uint32_t(n.Bits()));
        break;
    case eOzmLongLong:
        std::snprintf(buffer, sizeof(buffer), "%" PRId64, n.mSigned);
        break;
    case eOzmULongLong:
        std::snprintf(buffer, sizeof(buffer), "%" PRIu64, n.mUnsigned);
        break;
    default:  // 8-, 16- and 32-bit integers and enumerations
        // The low 32 bits bring the sign back: a char -5 was extended to 64 bits and reads as -5
        // again. Unsigned 8- and 16-bit values have no high bits set and stay positive.
        std::snprintf(buffer, sizeof(buffer), "%" PRId32, int32_t(n.Bits()));
        break;
    }
    return OzmString(buffer);
}

// The value comes from n, while sourceType and source serve the text and blob cases. The pair must
// have passed NumericPairSupported first, because this switch would also write pairs that are
// refused there.
bool WriteNumber(void* destination, EOzmType type, const Number& n, EOzmType sourceType, const void* source)
{
    switch (type)
    {
    case eOzmChar:
    case eOzmUChar:
        *static_cast<uint8_t*>(destination) = uint8_t(Low32(n));
        return true;
    case eOzmShort:
    case eOzmUShort:
        *static_cast<uint16_t*>(destination) = uint16_t(Low32(n));
        return true;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        *static_cast<int32_t*>(destination) = int32_t(Low32(n));
        return true;
    // Truncated through 64 bits instead of Low32, so 3000000000.0 stays 3000000000 rather than
    // saturating at 2147483647. -1.0 wraps to 4294967295.
    case eOzmUInt:
        *static_cast<uint32_t*>(destination) =
            n.IsFloating() ? uint32_t(uint64_t(TruncToInt64(n.mFloating))) : uint32_t(n.Bits());
        return true;
    case eOzmLongLong:
        *static_cast<int64_t*>(destination) = n.IsFloating() ? TruncToInt64(n.mFloating) : int64_t(n.Bits());
        return true;
    case eOzmULongLong:
        *static_cast<uint64_t*>(destination) = n.IsFloating() ? TruncToUInt64(n.mFloating) : n.Bits();
        return true;
    case eOzmHalfFloat:
        *static_cast<OzmHalfFloat*>(destination) = OzmHalfFloat(n.ToFloat());
        return true;
    case eOzmBool:
        // NaN compares unequal to 0, so it gives true.
        *static_cast<bool*>(destination) = n.IsFloating() ? n.mFloating != 0.0 : n.Bits() != 0;
        return true;
    case eOzmFloat:
        *static_cast<float*>(destination) = n.ToFloat();
        return true;
    case eOzmDouble:
        *static_cast<double*>(destination) = n.mFloating;
        return true;
    case eOzmDouble2:
    case eOzmDouble3:
    {
        // The same number fills each component: 2 becomes (2, 2) or (2, 2, 2).
        double* d = static_cast<double*>(destination);
        int count = type == eOzmDouble2 ? 2 : 3;
        for (int i = 0; i < count; ++i) d[i] = n.mFloating;
        return true;
    }
    case eOzmString:
        *static_cast<OzmString*>(destination) = NumberText(n, sourceType);
        return true;
    // Takes the source's own bytes in the machine's order, not the widened Number: a short gives 2
    // bytes, a double 8.
    case eOzmBlob:
        static_cast<OzmBlob*>(destination)->Assign(source, int(NumericSize(sourceType)));
        return true;
    default:
        return false;
    }
}

int TupleCount(EOzmType type)
{
    switch (type)
    {
    case eOzmDouble2:
        return 2;
    case eOzmDouble3:
        return 3;
    case eOzmDouble4:
        return 4;
    case eOzmDouble4x4:
        return 16;
    default:
        return 0;
    }
}

// A double takes the first component alone, while text and blob take them all. Otherwise the
// shapes must match, except between three and four components, so a Double2 into a Double3 returns
// false with nothing written.
bool CopyTuple(void* destination, EOzmType destinationType, const double* source, EOzmType sourceType)
{
    int count = TupleCount(sourceType);
    double* d = static_cast<double*>(destination);
    switch (destinationType)
    {
    case eOzmDouble:
        *d = source[0];
        return true;
    case eOzmString:
    {
        // Built apart and assigned once complete: (1, 2) gives "1.000000,2.000000".
        OzmString text;
        for (int i = 0; i < count; ++i)
        {
            if (i > 0) text += ',';
            AppendFixed(text, source[i]);
        }
        *static_cast<OzmString*>(destination) = text;
        return true;
    }
    case eOzmBlob:
        static_cast<OzmBlob*>(destination)->Assign(source, int(size_t(count) * sizeof(double)));
        return true;
    default:
        break;
    }
    if (destinationType == sourceType)
    {
        // memmove rather than memcpy, since source and destination may be the same value.
        std::memmove(d, source, size_t(count) * sizeof(double));
        return true;
    }
    // Three into four keeps the fourth component; four into three drops it.
    if ((sourceType == eOzmDouble3 && destinationType == eOzmDouble4) ||
        (sourceType == eOzmDouble4 && destinationType == eOzmDouble3))
    {
        std::memmove(d, source, 3 * sizeof(double));
        return true;
    }
    return false;
}

// strtoull's reading: a negative number counts down from 2^64.
OzmUInt64 TextToUnsigned(const char* text)
{
    // "-1" gives 18446744073709551615, of which a 32-bit destination keeps 4294967295. Text the
    // reader refuses gives 0.
    OzmDecimal number;
    return OzmNumberReadDecimal(text, nullptr, number) ? OzmNumberWrap(number) : 0;
}

// Integers are read whole and then keep their low bits, so "300" into a byte gives 44. The numeric
// cases return true even for text that holds no number. eOzmHalfFloat and eOzmFloat have no case
// here, so text reaches double but not them.
bool CopyFromString(void* destination, EOzmType type, const OzmString& source)
{
    const char* text = source.Buffer();
    switch (type)
    {
    case eOzmChar:
    case eOzmUChar:
        *static_cast<uint8_t*>(destination) = uint8_t(int(OzmNumberTextToInteger(text)));
        return true;
    case eOzmShort:
    case eOzmUShort:
        *static_cast<uint16_t*>(destination) = uint16_t(int(OzmNumberTextToInteger(text)));
        return true;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        *static_cast<int32_t*>(destination) = int32_t(OzmNumberTextToInteger(text));
        return true;
    case eOzmUInt:
        *static_cast<uint32_t*>(destination) = uint32_t(TextToUnsigned(text));
        return true;
    case eOzmLongLong:
        *static_cast<int64_t*>(destination) = int64_t(OzmNumberTextToInteger(text));
        return true;
    case eOzmULongLong:
        *static_cast<uint64_t*>(destination) = uint64_t(TextToUnsigned(text));
        return true;
    case eOzmDouble:
        *static_cast<double*>(destination) = OzmNumberTextToReal(text);
        return true;
    // Any other text, "TRUE" and "1" included, stores false and still counts as converted.
    case eOzmBool:
        *static_cast<bool*>(destination) = std::strcmp(text, "true") == 0;
        return true;
    case eOzmString:
        *static_cast<OzmString*>(destination) = source;
        return true;
    case eOzmBlob:
        static_cast<OzmBlob*>(destination)->Assign(text, int(source.GetLen()));
        return true;
    case eOzmDateTime:
        // The one case here whose result depends on the text itself.
        return static_cast<OzmDateTime*>(destination)->fromString(text);
    default:
        return false;
    }
}

// As a number a time is available only as a double in seconds; integers and float return false. A
// blob receives the 8 bytes of the tick count.
bool CopyFromTime(void* destination, EOzmType type, const OzmTime& source)
{
    switch (type)
    {
    case eOzmDouble:
        *static_cast<double*>(destination) = source.GetSecondDouble();
        return true;
    case eOzmString:
    {
        char buffer[128];
        source.GetTimeString(buffer, sizeof(buffer), OzmTime::eResidual, OzmTime::eDefaultMode,
                             OzmTime::eDefaultProtocol);
        *static_cast<OzmString*>(destination) = buffer;
        return true;
    }
    case eOzmTime:
        *static_cast<OzmTime*>(destination) = source;
        return true;
    case eOzmBlob:
    {
        int64_t ticks = source.Get();
        static_cast<OzmBlob*>(destination)->Assign(&ticks, int(sizeof(ticks)));
        return true;
    }
    default:
        return false;
    }
}

// Numeric destinations take internalValue, while text takes value, a space and the unit name, so
// the two need not show the same number. Integers and blobs return false.
bool CopyFromDistance(void* destination, EOzmType type, const OzmDistance& source)
{
    switch (type)
    {
    case eOzmHalfFloat:
        *static_cast<OzmHalfFloat*>(destination) = OzmHalfFloat(source.internalValue());
        return true;
    case eOzmFloat:
        *static_cast<float*>(destination) = source.internalValue();
        return true;
    case eOzmDouble:
        *static_cast<double*>(destination) = double(source.internalValue());
        return true;
    case eOzmString:
    {
        OzmString text = FloatText(source.value());
        text += ' ';
        text += source.unitName();
        *static_cast<OzmString*>(destination) = text;
        return true;
    }
    case eOzmDistance:
        *static_cast<OzmDistance*>(destination) = source;
        return true;
    default:
        return false;
    }
}

}  // namespace

bool OzmTypeCopy(void* destination, EOzmType destinationType, const void* source, EOzmType sourceType)
{
    // Tested once here, because the helpers above dereference both pointers without a test of
    // their own.
    if (!destination || !source) return false;
    if (OzmTypeIsNumeric(sourceType))
    {
        // Must come before WriteNumber, so that a refused pair leaves the destination untouched.
        if (!NumericPairSupported(sourceType, destinationType)) return false;
        return WriteNumber(destination, destinationType, ReadNumber(source, sourceType), sourceType, source);
    }
    switch (sourceType)
    {
    case eOzmDouble2:
    case eOzmDouble3:
    case eOzmDouble4:
    case eOzmDouble4x4:
        return CopyTuple(destination, destinationType, static_cast<const double*>(source), sourceType);
    case eOzmString:
        return CopyFromString(destination, destinationType, *static_cast<const OzmString*>(source));
    case eOzmTime:
        return CopyFromTime(destination, destinationType, *static_cast<const OzmTime*>(source));
    case eOzmBlob:
        // Text receives a fixed placeholder instead of the bytes, so the blob cannot be restored
        // from it.
        if (destinationType == eOzmString)
        {
            *static_cast<OzmString*>(destination) = "<blob>";
            return true;
        }
        if (destinationType == eOzmBlob)
        {
            *static_cast<OzmBlob*>(destination) = *static_cast<const OzmBlob*>(source);
            return true;
        }
        return false;
    case eOzmDistance:
        return CopyFromDistance(destination, destinationType, *static_cast<const OzmDistance*>(source));
    case eOzmDateTime:
        if (destinationType == eOzmString)
        {
            *static_cast<OzmString*>(destination) = static_cast<const OzmDateTime*>(source)->toString();
            return true;
        }
        if (destinationType == eOzmDateTime)
        {
            *static_cast<OzmDateTime*>(destination) = *static_cast<const OzmDateTime*>(source);
            return true;
        }
        return false;
    default:  // eOzmUndefined, eOzmReference, unknown codes
        return false;
    }
}

// Decides which sources take the Number path in OzmTypeCopy. A type added here also needs its case
// in ReadNumber and NumericSize, unless it is a signed 32-bit value, which their defaults cover.
bool OzmTypeIsNumeric(EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
    case eOzmUChar:
    case eOzmShort:
    case eOzmUShort:
    case eOzmUInt:
    case eOzmLongLong:
    case eOzmULongLong:
    case eOzmHalfFloat:
    case eOzmBool:
    case eOzmInt:
    case eOzmFloat:
    case eOzmDouble:
    case eOzmEnum:
    case eOzmEnumList:
        return true;
    default:
        return false;
    }
}
