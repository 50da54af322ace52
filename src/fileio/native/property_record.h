#pragma once
// One property as a record of a native file, shared by the writers of
// versions 6 and 7 and the reader of version 7: name, type word, optional
// data-type word, flag letters, the value by its value type, then the limits
// of a user property or the items of a user enumeration.

#include <cstdint>

#include "base/ozm_string.h"
#include "objects/data_type.h"

class OzmIO;
class OzmObject;
class OzmProperty;
class OzmStatus;

// How a writer spells its property records.
struct OzmPropertyRecordStyle
{
    const char* mFieldName = "P";
    // The data type's name as third value when it differs from the type word.
    bool mDataTypeWord = true;
    // "L" and "M" letters for locked and muted members.
    bool mMemberLetters = true;
    // "N": the property is a node attribute's, written in its node's record.
    bool mNodeAttributeMark = false;
};

// The flag letters of a property ("A", "+", "U", "H", "L"digit, "M"digit,
// "N"), at most kOzmMaxFlagLetters characters and a terminating zero.
constexpr int kOzmMaxFlagLetters = 9;
void OzmPropertyFlagLetters(const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            char (&letters)[kOzmMaxFlagLetters + 1]);
// The same from the property's merged flag word, read once by the caller.
void OzmPropertyFlagLetters(uint32_t mergedFlags, const OzmPropertyRecordStyle& style,
                            char (&letters)[kOzmMaxFlagLetters + 1]);
// The flag bits the letters stand for: eAnimatable, eAnimated, eUserDefined,
// eHidden and the locked and muted member bits.
int OzmPropertyFlagsFromLetters(const char* letters);

// Writes one property record; nothing for an invalid or unsavable property.
// A user property of a type with limits that has none set gets both limits
// set to its value first when it is animatable, as the format has always
// done; a non-animatable one writes limits only when it has them.
void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style);
// The same with the property's merged flag word, which the caller read.
void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            uint32_t mergedFlags);

// The data types of the type words a read meets, so that the few words of
// a file are looked up once each. Holds handles: keep one only while the
// data types stay registered (for one read).
class OzmDataTypeNameCache
{
public:
    // OzmGetDataTypeFromName, remembered.
    OzmDataType Find(const char* name);

private:
    struct Slot
    {
        OzmString mName;
        OzmDataType mType;
        bool mUsed = false;
    };
    static constexpr unsigned kSlots = 64;
    Slot mSlots[kSlots];
};

// Reads the "P" occurrence the codec is in into object: finds or creates
// the property, sets its flags and value, limits and enumeration items.
// Bad blob data sets status; everything else the record lacks is skipped.
// types, when given, answers the data-type names.
void OzmReadPropertyRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types = nullptr);

// The "Properties70" block of the current record into object; true also
// when there is none.
bool OzmReadProperties70(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types = nullptr);
