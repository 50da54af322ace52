/*
 * Pins what OzmTypeCopy does for each pair of 25 type codes, for odd texts and numbers, and under
 * another locale. Sources holds one value per type, Matrix lists the text that each convertible
 * pair should give, and Slot supplies a fresh destination. The main test converts every source
 * into every destination, renders the result with Show and compares it with the table, so a
 * changed source value calls for a changed matrix row. The values are chosen to make truncation,
 * wrap-around and partial writes visible in that text.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"
#include "support/comma_locale.h"

namespace {

// Every type code, eOzmEnumList included, in the order the matrix lists them.
// clang-format off
const EOzmType kAllTypes[] = {
    eOzmUndefined, eOzmChar,    eOzmUChar,   eOzmShort,     eOzmUShort, eOzmUInt,     eOzmLongLong,
    eOzmULongLong, eOzmHalfFloat, eOzmBool,  eOzmInt,       eOzmFloat,  eOzmDouble,   eOzmDouble2,
    eOzmDouble3,   eOzmDouble4, eOzmDouble4x4, eOzmEnum,    eOzmEnumList, eOzmString, eOzmTime,
    eOzmReference, eOzmBlob,    eOzmDistance, eOzmDateTime};

// std::to_chars writes the shortest digits that read back to the same value, whatever the locale,
// and adds no terminator, hence the string built from the end pointer. It picks fixed or exponent
// form by length: 2^64 comes out as 18446744073709551616, 20 characters, as the exponent form
// would need 22.
std::string Shortest(double v)
{
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, result.ptr);
}
// clang-format on

std::string Shortest(float v)
{
    // A separate float version matters: 2.54f prints as 2.54 here, while widened to double it
    // would print as 2.5399999618530273.
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), v);
    return std::string(buffer, result.ptr);
}

// Bytes appear in memory order, so the expected blob texts are those of a little-endian machine:
// the int -7 reads f9ffffff.
std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < size; ++i)
    {
        // Unsigned, so that the shift gives 0 to 15: 0xfd yields 15 and 13, thus "fd". A negative
        // signed char would give an index below zero.
        unsigned char b = static_cast<const unsigned char*>(data)[i];
        text += digits[b >> 4];
        text += digits[b & 15];
    }
    return text;
}

std::string Tuple(const double* d, int count)
{
    std::string text = "(";
    for (int i = 0; i < count; ++i) text += (i ? "," : "") + Shortest(d[i]);
    return text + ")";
}

// A value of the type as text, so that a whole row reads as one table line.
// A blob shows its bytes in hex, or "copy:N" when it holds the N bytes of
// the source value itself, or its text when every byte is printable.
std::string Show(EOzmType type, const void* p, const void* source)
{
    switch (type)
    {
    case eOzmChar:
        return std::to_string(*static_cast<const signed char*>(p));
    case eOzmUChar:
        return std::to_string(*static_cast<const unsigned char*>(p));
    case eOzmShort:
        return std::to_string(*static_cast<const int16_t*>(p));
    case eOzmUShort:
        return std::to_string(*static_cast<const uint16_t*>(p));
    case eOzmUInt:
        return std::to_string(*static_cast<const uint32_t*>(p));
    case eOzmLongLong:
        return std::to_string(*static_cast<const int64_t*>(p));
    case eOzmULongLong:
        return std::to_string(*static_cast<const uint64_t*>(p));
    case eOzmHalfFloat:
        return Shortest(static_cast<const OzmHalfFloat*>(p)->ToFloat());
    case eOzmBool:
        return *static_cast<const bool*>(p) ? "true" : "false";
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        return std::to_string(*static_cast<const int32_t*>(p));
    case eOzmFloat:
        return Shortest(*static_cast<const float*>(p));
    case eOzmDouble:
        return Shortest(*static_cast<const double*>(p));
    case eOzmDouble2:
        return Tuple(static_cast<const double*>(p), 2);
    case eOzmDouble3:
        return Tuple(static_cast<const double*>(p), 3);
    case eOzmDouble4:
        return Tuple(static_cast<const double*>(p), 4);
    case eOzmDouble4x4:
        return Tuple(static_cast<const double*>(p), 16);
    case eOzmString:
        return "\"" + std::string(static_cast<const OzmString*>(p)->Buffer()) + "\"";
    case eOzmTime:
        // The raw tick count carries a "t" to keep it apart from the frame count that a time gives
        // as text.
        return std::to_string(static_cast<const OzmTime*>(p)->Get()) + "t";
    case eOzmBlob:
    {
        const OzmBlob* blob = static_cast<const OzmBlob*>(p);
        size_t size = size_t(blob->Size());
        // Blobs of up to eight bytes skip this and appear in hex, so that the bytes of a scalar
        // can be read in the table: an int gives "[f9ffffff]", not "copy:4". A null source turns
        // the comparison off.
        if (size > 8 && source && std::memcmp(blob->Access(), source, size) == 0) return "copy:" + std::to_string(size);
        bool printable = size > 0;
        for (size_t i = 0; i < size; ++i)
            printable = printable && static_cast<const unsigned char*>(blob->Access())[i] >= 32;
        // Printable here means no byte below 32. The two-byte blob "ab" passes that test as well
        // but is too short, so it shows as "[6162]".
        if (size > 8 && printable) return "'" + std::string(static_cast<const char*>(blob->Access()), size) + "'";
        return "[" + Hex(blob->Access(), size) + "]";
    }
    case eOzmDistance:
    {
        const OzmDistance* d = static_cast<const OzmDistance*>(p);
        return Shortest(d->value()) + " " + d->unitName().Buffer();
    }
    case eOzmDateTime:
        return static_cast<const OzmDateTime*>(p)->toString().Buffer();
    default:
        return "?";
    }
}

// A constructed destination of the type; tuples start as 9s so that a
// partial write shows.
struct Slot
{
    // The buffer is zeroed before the object is constructed in it, so bytes that construction
    // leaves alone have a known value and can be compared later.
    explicit Slot(EOzmType t) : type(t)
    {
        std::memset(buffer, 0, sizeof(buffer));
        OzmTypeConstruct(type, buffer, sizeof(buffer));
        // The range test relies on the tuple codes being neighbours in EOzmType. The 9s are what
        // make "(1,2,3,9)" show that a Double3 fills three of the four components.
        if (type >= eOzmDouble2 && type <= eOzmDouble4x4)
            for (size_t i = 0; i < OzmTypeComponentCount(type); ++i) reinterpret_cast<double*>(buffer)[i] = 9.0;
    }
    ~Slot() { OzmTypeDestruct(type, buffer, sizeof(buffer)); }
    EOzmType type;
    // Sized for the largest tuple, sixteen doubles of 8 bytes, which makes exactly 128. The
    // alignment allows objects to be built in the raw bytes.
    alignas(16) unsigned char buffer[128];
};

// One source value per type.
struct Sources
{
    // Negative, so that widening shows sign extension: 65533 as a 16-bit unsigned value, which is
    // 65536 - 3.
    signed char c = -3;
    // Above 127, so it wraps as a signed char: 200 - 256 = -56.
    unsigned char uc = 200;
    int16_t s = -300;
    // Above the signed 16-bit range but below the half float maximum of 65504, and a multiple of
    // 32, the step of a half at this size, so it survives exactly.
    uint16_t us = 60000;
    // All 32 bits set: -1 as an int, 4294967296 as a float because 24 bits of precision round it
    // up, and infinity as a half.
    uint32_t ui = 4294967295u;
    // The low 32 bits hold 5, so narrowing to 32 bits gives 5, while text and double must give the
    // whole number.
    int64_t ll = 8589934597;  // 2^33 + 5
    // A double has 53 bits of precision, so this rounds up to 2^64; as a signed 64-bit value the
    // same bits are -1.
    uint64_t ull = UINT64_MAX;
    // Exact in ten fraction bits; stored as 0x4100, which gives the blob bytes 00 41.
    OzmHalfFloat half{2.5f};
    bool b = true;
    int32_t i = -7;
    float f = 2.75f;
    // Truncates to -2, where rounding or flooring would give -3. An unsigned target then wraps:
    // 256 - 2 = 254 in eight bits.
    double d = -2.9;
    double d2[2] = {1, 2};
    double d3[3] = {1, 2, 3};
    double d4[4] = {1, 2, 3, 4};
    double m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    int32_t e = 3;
    int32_t el = 4;
    // One text for two uses: it parses as a full date, and number readers take the leading 12 and
    // stop at the slash.
    OzmString text{"12/05/2020 10:30:00.000"};
    // At 141120000 ticks per second; 1.5 * 30 frames gives the text "45".
    OzmTime time{211680000};  // 1.5 s
    void* reference = this;
    OzmBlob blob;
    // One inch, so the numeric destinations read 1 although the stored value is 2.54.
    OzmDistance distance{2.54f, "cm"};
    // Month, day and year come first here; distinct parts make a swapped pair show in "01/02/2000
    // 03:04:05.006".
    OzmDateTime date{1, 2, 2000, 3, 4, 5, 6};
    int undefined = 0;

    Sources() { blob.Assign("ab", 2); }

    const void* Of(EOzmType type) const
    {
        switch (type)
        {
        case eOzmChar:
            return &c;
        case eOzmUChar:
            return &uc;
        case eOzmShort:
            return &s;
        case eOzmUShort:
            return &us;
        case eOzmUInt:
            return &ui;
        case eOzmLongLong:
            return &ll;
        case eOzmULongLong:
            return &ull;
        case eOzmHalfFloat:
            return &half;
        case eOzmBool:
            return &b;
        case eOzmInt:
            return &i;
        case eOzmFloat:
            return &f;
        case eOzmDouble:
            return &d;
        case eOzmDouble2:
            return d2;
        case eOzmDouble3:
            return d3;
        case eOzmDouble4:
            return d4;
        case eOzmDouble4x4:
            return m;
        case eOzmEnum:
            return &e;
        case eOzmEnumList:
            return &el;
        case eOzmString:
            return &text;
        case eOzmTime:
            return &time;
        case eOzmReference:
            return &reference;
        case eOzmBlob:
            return &blob;
        case eOzmDistance:
            return &distance;
        case eOzmDateTime:
            return &date;
        default:
            // Undefined gets a real address too, so a refused conversion is due to the type code
            // and not to a null source.
            return &undefined;
        }
    }
};

typedef std::map<EOzmType, std::string> Row;

// What every source gives for each destination it converts to; a
// destination missing from a row does not convert.
const std::map<EOzmType, Row>& Matrix()
{
    // clang-format off
    static const std::map<EOzmType, Row> matrix = {
        {eOzmChar,
         {{eOzmChar, "-3"}, {eOzmUChar, "253"}, {eOzmShort, "-3"}, {eOzmUShort, "65533"},
          {eOzmUInt, "4294967293"}, {eOzmLongLong, "-3"}, {eOzmULongLong, "18446744073709551613"},
          {eOzmHalfFloat, "-3"}, {eOzmBool, "true"}, {eOzmInt, "-3"}, {eOzmFloat, "-3"}, {eOzmDouble, "-3"},
          {eOzmDouble2, "(-3,-3)"}, {eOzmDouble3, "(-3,-3,-3)"}, {eOzmEnum, "-3"}, {eOzmEnumList, "-3"},
          {eOzmString, "\"-3\""}, {eOzmBlob, "[fd]"}}},
        {eOzmUChar,
         {{eOzmChar, "-56"}, {eOzmUChar, "200"}, {eOzmShort, "200"}, {eOzmUShort, "200"}, {eOzmUInt, "200"},
          {eOzmLongLong, "200"}, {eOzmULongLong, "200"}, {eOzmHalfFloat, "200"}, {eOzmBool, "true"},
          {eOzmInt, "200"}, {eOzmFloat, "200"}, {eOzmDouble, "200"}, {eOzmDouble2, "(200,200)"},
          {eOzmDouble3, "(200,200,200)"}, {eOzmEnum, "200"}, {eOzmEnumList, "200"}, {eOzmString, "\"200\""},
          {eOzmBlob, "[c8]"}}},
        {eOzmBool,
         {{eOzmChar, "1"}, {eOzmUChar, "1"}, {eOzmShort, "1"}, {eOzmUShort, "1"}, {eOzmUInt, "1"},
          {eOzmLongLong, "1"}, {eOzmULongLong, "1"}, {eOzmHalfFloat, "1"}, {eOzmBool, "true"}, {eOzmInt, "1"},
          {eOzmFloat, "1"}, {eOzmDouble, "1"}, {eOzmDouble2, "(1,1)"}, {eOzmDouble3, "(1,1,1)"}, {eOzmEnum, "1"},
          {eOzmEnumList, "1"}, {eOzmString, "\"true\""}, {eOzmBlob, "[01]"}}},
        {eOzmShort,
         {{eOzmShort, "-300"}, {eOzmUShort, "65236"}, {eOzmUInt, "4294966996"}, {eOzmLongLong, "-300"},
          {eOzmULongLong, "18446744073709551316"}, {eOzmHalfFloat, "-300"}, {eOzmBool, "true"}, {eOzmInt, "-300"},
          {eOzmFloat, "-300"}, {eOzmDouble, "-300"}, {eOzmDouble2, "(-300,-300)"},
          {eOzmDouble3, "(-300,-300,-300)"}, {eOzmEnum, "-300"}, {eOzmEnumList, "-300"}, {eOzmString, "\"-300\""},
          {eOzmBlob, "[d4fe]"}}},
        {eOzmUShort,
         {{eOzmUShort, "60000"}, {eOzmUInt, "60000"}, {eOzmLongLong, "60000"}, {eOzmULongLong, "60000"},
          {eOzmHalfFloat, "60000"}, {eOzmBool, "true"}, {eOzmInt, "60000"}, {eOzmFloat, "60000"},
          {eOzmDouble, "60000"}, {eOzmDouble2, "(60000,60000)"}, {eOzmDouble3, "(60000,60000,60000)"},
          {eOzmEnum, "60000"}, {eOzmEnumList, "60000"}, {eOzmString, "\"60000\""}, {eOzmBlob, "[60ea]"}}},
        // The whole unsigned value as text, not its bit pattern as "%d".
        {eOzmUInt,
         {{eOzmUInt, "4294967295"}, {eOzmLongLong, "4294967295"}, {eOzmULongLong, "4294967295"},
          {eOzmHalfFloat, "inf"}, {eOzmBool, "true"}, {eOzmInt, "-1"}, {eOzmFloat, "4294967296"},
          {eOzmDouble, "4294967295"}, {eOzmDouble2, "(4294967295,4294967295)"},
          {eOzmDouble3, "(4294967295,4294967295,4294967295)"}, {eOzmEnum, "-1"}, {eOzmEnumList, "-1"},
          {eOzmString, "\"4294967295\""}, {eOzmBlob, "[ffffffff]"}}},
        // The whole 64-bit value as text, not its low 32 bits.
        {eOzmLongLong,
         {{eOzmUInt, "5"}, {eOzmLongLong, "8589934597"}, {eOzmULongLong, "8589934597"}, {eOzmHalfFloat, "inf"},
          {eOzmBool, "true"}, {eOzmInt, "5"}, {eOzmDouble, "8589934597"}, {eOzmDouble2, "(8589934597,8589934597)"},
          {eOzmDouble3, "(8589934597,8589934597,8589934597)"}, {eOzmEnum, "5"}, {eOzmEnumList, "5"},
          {eOzmString, "\"8589934597\""}, {eOzmBlob, "[0500000002000000]"}}},
        {eOzmULongLong,
         {{eOzmUInt, "4294967295"}, {eOzmLongLong, "-1"}, {eOzmULongLong, "18446744073709551615"},
          {eOzmHalfFloat, "inf"}, {eOzmBool, "true"}, {eOzmInt, "-1"}, {eOzmDouble, "18446744073709551616"},
          {eOzmDouble2, "(18446744073709551616,18446744073709551616)"},
          {eOzmDouble3, "(18446744073709551616,18446744073709551616,18446744073709551616)"}, {eOzmEnum, "-1"},
          {eOzmEnumList, "-1"}, {eOzmString, "\"18446744073709551615\""}, {eOzmBlob, "[ffffffffffffffff]"}}},
        {eOzmHalfFloat,
         {{eOzmHalfFloat, "2.5"}, {eOzmFloat, "2.5"}, {eOzmDouble, "2.5"}, {eOzmDouble2, "(2.5,2.5)"},
          {eOzmDouble3, "(2.5,2.5,2.5)"}, {eOzmString, "\"2.500000\""}, {eOzmBlob, "[0041]"}}},
        {eOzmInt,
         {{eOzmChar, "-7"}, {eOzmUChar, "249"}, {eOzmShort, "-7"}, {eOzmUShort, "65529"}, {eOzmUInt, "4294967289"},
          {eOzmLongLong, "-7"}, {eOzmULongLong, "18446744073709551609"}, {eOzmHalfFloat, "-7"},
          {eOzmBool, "true"}, {eOzmInt, "-7"}, {eOzmFloat, "-7"}, {eOzmDouble, "-7"}, {eOzmDouble2, "(-7,-7)"},
          {eOzmDouble3, "(-7,-7,-7)"}, {eOzmEnum, "-7"}, {eOzmEnumList, "-7"}, {eOzmString, "\"-7\""},
          {eOzmBlob, "[f9ffffff]"}}},
        {eOzmEnum,
         {{eOzmChar, "3"}, {eOzmUChar, "3"}, {eOzmShort, "3"}, {eOzmUShort, "3"}, {eOzmUInt, "3"},
          {eOzmLongLong, "3"}, {eOzmULongLong, "3"}, {eOzmHalfFloat, "3"}, {eOzmBool, "true"}, {eOzmInt, "3"},
          {eOzmFloat, "3"}, {eOzmDouble, "3"}, {eOzmDouble2, "(3,3)"}, {eOzmDouble3, "(3,3,3)"}, {eOzmEnum, "3"},
          {eOzmEnumList, "3"}, {eOzmString, "\"3\""}, {eOzmBlob, "[03000000]"}}},
        {eOzmEnumList,
         {{eOzmChar, "4"}, {eOzmUChar, "4"}, {eOzmShort, "4"}, {eOzmUShort, "4"}, {eOzmUInt, "4"},
          {eOzmLongLong, "4"}, {eOzmULongLong, "4"}, {eOzmHalfFloat, "4"}, {eOzmBool, "true"}, {eOzmInt, "4"},
          {eOzmFloat, "4"}, {eOzmDouble, "4"}, {eOzmDouble2, "(4,4)"}, {eOzmDouble3, "(4,4,4)"}, {eOzmEnum, "4"},
          {eOzmEnumList, "4"}, {eOzmString, "\"4\""}, {eOzmBlob, "[04000000]"}}},
        {eOzmFloat,
         {{eOzmChar, "2"}, {eOzmUChar, "2"}, {eOzmShort, "2"}, {eOzmUShort, "2"}, {eOzmUInt, "2"},
          {eOzmLongLong, "2"}, {eOzmULongLong, "2"}, {eOzmHalfFloat, "2.75"}, {eOzmBool, "true"}, {eOzmInt, "2"},
          {eOzmFloat, "2.75"}, {eOzmDouble, "2.75"}, {eOzmDouble2, "(2.75,2.75)"}, {eOzmDouble3, "(2.75,2.75,2.75)"},
          {eOzmEnum, "2"}, {eOzmEnumList, "2"}, {eOzmString, "\"2.750000\""}, {eOzmBlob, "[00003040]"}}},
        // Truncation towards zero; the half keeps ten fraction bits.
        {eOzmDouble,
         {{eOzmChar, "-2"}, {eOzmUChar, "254"}, {eOzmShort, "-2"}, {eOzmUShort, "65534"}, {eOzmUInt, "4294967294"},
          {eOzmLongLong, "-2"}, {eOzmULongLong, "18446744073709551614"}, {eOzmHalfFloat, "-2.8984375"},
          {eOzmBool, "true"}, {eOzmInt, "-2"}, {eOzmFloat, "-2.9"}, {eOzmDouble, "-2.9"},
          {eOzmDouble2, "(-2.9,-2.9)"}, {eOzmDouble3, "(-2.9,-2.9,-2.9)"}, {eOzmEnum, "-2"}, {eOzmEnumList, "-2"},
          {eOzmString, "\"-2.900000\""}, {eOzmBlob, "[33333333333307c0]"}}},
        {eOzmDouble2,
         {{eOzmDouble, "1"}, {eOzmDouble2, "(1,2)"}, {eOzmString, "\"1.000000,2.000000\""}, {eOzmBlob, "copy:16"}}},
        // Three into four leaves the fourth component alone.
        {eOzmDouble3,
         {{eOzmDouble, "1"}, {eOzmDouble3, "(1,2,3)"}, {eOzmDouble4, "(1,2,3,9)"},
          {eOzmString, "\"1.000000,2.000000,3.000000\""}, {eOzmBlob, "copy:24"}}},
        {eOzmDouble4,
         {{eOzmDouble, "1"}, {eOzmDouble3, "(1,2,3)"}, {eOzmDouble4, "(1,2,3,4)"},
          {eOzmString, "\"1.000000,2.000000,3.000000,4.000000\""}, {eOzmBlob, "copy:32"}}},
        // All sixteen elements as text, not the first row only.
        {eOzmDouble4x4,
         {{eOzmDouble, "1"},
          {eOzmDouble4x4, "(1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16)"},
          {eOzmString, "\"1.000000,2.000000,3.000000,4.000000,5.000000,6.000000,7.000000,8.000000,9.000000,"
                       "10.000000,11.000000,12.000000,13.000000,14.000000,15.000000,16.000000\""},
          {eOzmBlob, "copy:128"}}},
        {eOzmString,
         {{eOzmChar, "12"}, {eOzmUChar, "12"}, {eOzmShort, "12"}, {eOzmUShort, "12"}, {eOzmUInt, "12"},
          {eOzmLongLong, "12"}, {eOzmULongLong, "12"}, {eOzmBool, "false"}, {eOzmInt, "12"}, {eOzmEnum, "12"},
          {eOzmEnumList, "12"}, {eOzmDouble, "12"}, {eOzmString, "\"12/05/2020 10:30:00.000\""},
          {eOzmBlob, "'12/05/2020 10:30:00.000'"}, {eOzmDateTime, "12/05/2020 10:30:00.000"}}},
        // At the default 30 frames per second, counted in frames.
        {eOzmTime,
         {{eOzmDouble, "1.5"}, {eOzmString, "\"45\""}, {eOzmTime, "211680000t"}, {eOzmBlob, "[00fb9d0c00000000]"}}},
        {eOzmBlob, {{eOzmString, "\"<blob>\""}, {eOzmBlob, "[6162]"}}},
        {eOzmDistance,
         {{eOzmHalfFloat, "1"}, {eOzmFloat, "1"}, {eOzmDouble, "1"}, {eOzmString, "\"2.540000 cm\""},
          {eOzmDistance, "2.54 cm"}}},
        {eOzmDateTime,
         {{eOzmString, "\"01/02/2000 03:04:05.006\""}, {eOzmDateTime, "01/02/2000 03:04:05.006"}}},
        {eOzmUndefined, {}},
        {eOzmReference, {}},
    };
    // clang-format on
    return matrix;
}

}  // namespace

// Runs 25 by 25, that is 625, pairs. A pair in the table must succeed with the listed text; a pair
// left out must return false and leave the destination bytes as they were.
TEST(OzmTypeCopy, EveryPairOfTypesConvertsAsTheMatrixSays)
{
    Sources sources;
    // A type added to kAllTypes without a row would make Matrix().at throw below; the count check
    // stops the test first.
    ASSERT_EQ(Matrix().size(), std::size(kAllTypes));
    for (EOzmType from : kAllTypes)
    {
        const Row& row = Matrix().at(from);
        const void* source = sources.Of(from);
        for (EOzmType to : kAllTypes)
        {
            SCOPED_TRACE(testing::Message() << "source type " << int(from) << ", destination type " << int(to));
            // A new destination per pair keeps the result of one conversion from hiding a missing
            // write in the next.
            Slot slot(to);
            auto expected = row.find(to);
            if (expected == row.end())
            {
                // The raw bytes are compared, so for a string or blob this covers the object
                // itself and not memory it points to.
                unsigned char before[sizeof(slot.buffer)];
                std::memcpy(before, slot.buffer, sizeof(before));
                EXPECT_FALSE(OzmTypeCopy(slot.buffer, to, source, from));
                EXPECT_EQ(std::memcmp(before, slot.buffer, sizeof(before)), 0) << "destination touched";
                continue;
            }
            EXPECT_TRUE(OzmTypeCopy(slot.buffer, to, source, from));
            EXPECT_EQ(Show(to, slot.buffer, source), expected->second);
        }
    }
}

TEST(OzmTypeCopy, TextAndNumberEdgeCases)
{
    struct Case
    {
        const char* text;
        EOzmType to;
        std::string expected;
    };
    // Pins lenient reading: a number is taken from the start of the text and the rest is ignored,
    // so "2.5e1x" gives 25 and "abc" gives 0. Integers wrap to the target width: 300 - 256 = 44.
    // For a bool the exact text "true" counts; "TRUE" and "1" give false.
    const Case cases[] = {
        {"TRUE", eOzmBool, "false"},
        {"1", eOzmBool, "false"},
        {"true", eOzmBool, "true"},
        {"abc", eOzmInt, "0"},
        {"-1", eOzmUInt, "4294967295"},
        {"300", eOzmUChar, "44"},
        {"9223372036854775807", eOzmLongLong, "9223372036854775807"},
        {"2.5e1x", eOzmDouble, "25"},
        {"", eOzmDouble, "0"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        OzmString text(c.text);
        Slot slot(c.to);
        // Text with no number in it still counts as converted, so callers cannot use the result to
        // tell "abc" from "0".
        EXPECT_TRUE(OzmTypeCopy(slot.buffer, c.to, &text, eOzmString));
        EXPECT_EQ(Show(c.to, slot.buffer, nullptr), c.expected);
    }

    // A time between two frames is marked by its residual.
    OzmTime halfFrameLater(211680000 + 141120000 / 60);
    // Half a frame is 141120000 / 60 = 2352000 ticks, and 211680000 / 4704000 = 45 whole frames,
    // so the text is the 45 of the frame plus a "*" for the rest.
    OzmString timeText;
    EXPECT_TRUE(OzmTypeCopy(&timeText, eOzmString, &halfFrameLater, eOzmTime));
    EXPECT_STREQ(timeText.Buffer(), "45*");

    // Text that is not a date fails and leaves the date as it was.
    OzmDateTime date(1, 1, 2001, 0, 0, 0);
    // The day is there but the time of day is missing, and a partial text is refused as a whole.
    OzmString notADate("12/05/2020");
    EXPECT_FALSE(OzmTypeCopy(&date, eOzmDateTime, &notADate, eOzmString));
    EXPECT_EQ(date, OzmDateTime(1, 1, 2001, 0, 0, 0));

    double values[] = {2.9, -2.9, 300.0};
    int asInt[] = {2, -2, 300};
    for (int i = 0; i < 3; ++i)
    {
        int result = 0;
        EXPECT_TRUE(OzmTypeCopy(&result, eOzmInt, &values[i], eOzmDouble));
        EXPECT_EQ(result, asInt[i]);
    }
    unsigned char byte = 0;
    EXPECT_TRUE(OzmTypeCopy(&byte, eOzmUChar, &values[2], eOzmDouble));
    EXPECT_EQ(byte, 44);  // the low byte of 300

    // Out-of-range and NaN floating values narrow without undefined results.
    double huge = 1e300, nan = std::nan("");
    // 1e300 is far above the 64-bit range, where a plain cast is undefined in C++; the expected
    // result is the largest value, not a wrapped one.
    int64_t big = 0;
    EXPECT_TRUE(OzmTypeCopy(&big, eOzmLongLong, &huge, eOzmDouble));
    EXPECT_EQ(big, INT64_MAX);
    // NaN is not equal to zero, so it counts as true.
    bool flag = false;
    EXPECT_TRUE(OzmTypeCopy(&flag, eOzmBool, &nan, eOzmDouble));
    EXPECT_TRUE(flag);
    uint64_t high = 0;
    // 2^63 is one more than INT64_MAX, so a route through a signed 64-bit integer would not hold
    // it; the unsigned target must take it in full.
    double twoTo63 = 9223372036854775808.0;
    EXPECT_TRUE(OzmTypeCopy(&high, eOzmULongLong, &twoTo63, eOzmDouble));
    EXPECT_EQ(high, 9223372036854775808ull);

    // Null pointers and unknown codes convert nothing.
    EXPECT_FALSE(OzmTypeCopy(nullptr, eOzmInt, &values[0], eOzmDouble));
    // Starts at 5 so that a write by one of the refused calls below would show.
    int untouched = 5;
    EXPECT_FALSE(OzmTypeCopy(&untouched, eOzmInt, nullptr, eOzmDouble));
    EXPECT_FALSE(OzmTypeCopy(&untouched, eOzmInt, &values[0], EOzmType(99)));
    EXPECT_FALSE(OzmTypeCopy(&untouched, EOzmType(-3), &values[0], eOzmDouble));
    EXPECT_EQ(untouched, 5);
}

// Text and numbers convert with a decimal point in every locale, and text
// is read in decimal only.
TEST(OzmTypeCopy, NumberTextIgnoresTheProcessLocale)
{
    // Reading stops at the x after the leading 0. A strtod, or a strtol with base 0, would take
    // the prefix and give 16.
    OzmString hex("0x10");
    int fromHex = -1;
    EXPECT_TRUE(OzmTypeCopy(&fromHex, eOzmInt, &hex, eOzmString));
    EXPECT_EQ(fromHex, 0);
    double fromHexReal = -1;
    EXPECT_TRUE(OzmTypeCopy(&fromHexReal, eOzmDouble, &hex, eOzmString));
    EXPECT_EQ(fromHexReal, 0.0);

    // The hex checks come before this, as the skip below would otherwise drop them on machines
    // without such a locale.
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    OzmString text("2.5");
    double value = 0;
    // Under a comma locale strtod would stop at the point and return 2.
    EXPECT_TRUE(OzmTypeCopy(&value, eOzmDouble, &text, eOzmString));
    EXPECT_EQ(value, 2.5);
    OzmString written;
    EXPECT_TRUE(OzmTypeCopy(&written, eOzmString, &value, eOzmDouble));
    EXPECT_STREQ(written.Buffer(), "2.500000");
    const double tuple[3] = {0.5, -1.25, 3};
    // The comma separates the components, so a comma as decimal sign would make six numbers of
    // three.
    EXPECT_TRUE(OzmTypeCopy(&written, eOzmString, tuple, eOzmDouble3));
    EXPECT_STREQ(written.Buffer(), "0.500000,-1.250000,3.000000");
}
