// Value conversion from outside text (and bytes taken as numbers): every
// destination type takes any text, integers come back from their own text,
// and a date read from text prints and reads back to the same value.

#include <cstring>
#include <string>

#include "base/ozm_string.h"
#include "base/ozm_time.h"
#include "fuzz_input.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/type_conversion.h"

namespace {
// One constructed value of every type, so any destination is valid.
struct Slots
{
    uint64_t mInteger = 0;
    double mTuple[16] = {};
    OzmString mString;
    OzmTime mTime;
    OzmBlob mBlob;
    OzmDistance mDistance;
    OzmDateTime mDateTime;
    OzmHalfFloat mHalf;

    void* For(EOzmType type)
    {
        switch (type)
        {
        case eOzmString:
            return &mString;
        case eOzmTime:
            return &mTime;
        case eOzmBlob:
            return &mBlob;
        case eOzmDistance:
            return &mDistance;
        case eOzmDateTime:
            return &mDateTime;
        case eOzmHalfFloat:
            return &mHalf;
        case eOzmDouble:
        case eOzmDouble2:
        case eOzmDouble3:
        case eOzmDouble4:
        case eOzmDouble4x4:
            return mTuple;
        default:
            return &mInteger;
        }
    }
};

// Every type code, and a few that name no type.
// clang-format off
const EOzmType kTypes[] = {
    eOzmUndefined, eOzmChar, eOzmUChar, eOzmShort, eOzmUShort, eOzmUInt, eOzmLongLong, eOzmULongLong,
    eOzmHalfFloat, eOzmBool, eOzmInt, eOzmFloat, eOzmDouble, eOzmDouble2, eOzmDouble3, eOzmDouble4,
    eOzmDouble4x4, eOzmEnum, eOzmEnumList, eOzmString, eOzmTime, eOzmReference, eOzmBlob, eOzmDistance,
    eOzmDateTime, eOzmTypeCount, EOzmType(-1), EOzmType(100)};

void CheckIntegerText(uint64_t bits)
{
    // Each integer type and bool prints in full and reads its text back.
    const EOzmType integers[] = {eOzmChar, eOzmUChar, eOzmShort, eOzmUShort, eOzmUInt, eOzmLongLong,
                                 eOzmULongLong, eOzmBool, eOzmInt, eOzmEnum};
    for (EOzmType type : integers)
    {
        uint64_t value = bits;
        if (type == eOzmBool) value = bits & 1;
        OzmString text;
        if (!OzmTypeCopy(&text, eOzmString, &value, type)) continue;
        uint64_t back = ~value;
        OZM_FUZZ_CHECK(OzmTypeCopy(&back, type, &text, eOzmString), text.Buffer());
        size_t width = type == eOzmChar || type == eOzmUChar || type == eOzmBool ? 1
                       : type == eOzmShort || type == eOzmUShort               ? 2
                       : type == eOzmLongLong || type == eOzmULongLong         ? 8
                                                                               : 4;
        OZM_FUZZ_CHECK(std::memcmp(&back, &value, width) == 0, text.Buffer());
    }
}
// clang-format on

void CheckDateText(const char* text)
{
    OzmDateTime date;
    if (!date.fromString(text))
    {
        OZM_FUZZ_CHECK(date == OzmDateTime(), text);
        return;
    }
    OZM_FUZZ_CHECK(date.isValid(), text);
    OzmString printed = date.toString();
    OzmDateTime back;
    OZM_FUZZ_CHECK(back.fromString(printed) && back == date, printed.Buffer());
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    OzmFuzzInput in(data, size);
    const uint64_t bits = in.TakeBits(8);
    const std::string text = in.TakeRest();
    // Text keeps its NULs here: an OzmString stops at the first one.
    const OzmString source(text.c_str());

    Slots slots;
    for (EOzmType type : kTypes)
    {
        void* destination = slots.For(type);
        OzmTypeCopy(destination, type, &source, eOzmString);
        // And the value just written goes on to every type.
        for (EOzmType next : kTypes)
        {
            Slots other;
            OzmTypeCopy(other.For(next), next, destination, type);
        }
    }

    CheckIntegerText(bits);
    CheckDateText(text.c_str());
    OzmDistance distance(float(bits & 0xFFFF), text.c_str());
    OzmString distanceText;
    OzmTypeCopy(&distanceText, eOzmString, &distance, eOzmDistance);
    return 0;
}
