#pragma once
// One property as a record of a native file, shared by the readers and
// writers of versions 6 and 7: name, type word, optional data-type word,
// flag letters, the value by its value type, then the limits of a user
// property or the items of a user enumeration.

#include <cstdint>
#include <string>

#include "base/handle_table.h"
#include "base/ozm_string.h"
#include "objects/data_type.h"

class OzmIO;
class OzmObject;
class OzmProperty;
class OzmPropertyCursor;
class OzmStatus;

// How a file spells its property records. Version 7 writes "P" records in
// "Properties70" (the defaults); version 6 writes "Property" records in
// "Properties60" without the data-type word and without member letters,
// and in "Properties70" with the data-type word.
struct OzmPropertyRecordStyle
{
    const char* mFieldName = "P";
    // The data type's name as third value when it differs from the type word.
    bool mDataTypeWord = true;
    // "L" and "M" letters for locked and muted members.
    bool mMemberLetters = true;
    // "N": the property is a node attribute's, written in its node's record.
    bool mNodeAttributeMark = false;
    // On reading, a child whose parent the object lacks is made under its
    // whole name, "|" included; otherwise it is passed over.
    bool mOrphanKeepsWholeName = false;
    // On reading, a "~" that ends the enumeration items adds no empty item.
    bool mFinalTildeEndsItems = false;
    // On reading, a value equal to the one the property inherits leaves it
    // inheriting (the dialect writes every property, defaults included).
    bool mKeepInheritedValues = false;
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
// The same for the property a cursor over property's table stands on, with
// what the cursor already found for it.
void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            const OzmPropertyCursor& cursor);

// The value of property as its record writes it, in the encoding of type
// (references, events and the like write nothing).
void OzmWritePropertyValue(OzmIO& io, const OzmProperty& property, EOzmType type);

// The data types of the type words a read meets, so that the few words of
// a file are looked up once each. Holds handles: keep one only while the
// data types stay registered (for one read).
class OzmDataTypeNameCache
{
public:
    OzmDataTypeNameCache();
    ~OzmDataTypeNameCache();
    OzmDataTypeNameCache(const OzmDataTypeNameCache&) = delete;
    OzmDataTypeNameCache& operator=(const OzmDataTypeNameCache&) = delete;

    // OzmGetDataTypeFromName, remembered.
    OzmDataType Find(const char* name);

    // What the records of one class's objects resolved to: the property of
    // the class table that a name, type word and data-type word found, and
    // how its value reads. Files that write every property of every object
    // repeat the same records object after object; each is then looked up
    // once per class. An entry holds while the class table's change count
    // stays and the object sees the same definition.
    struct RecordShape
    {
        std::string mKey;  // name, type word and data-type word, each NUL-ended
        OzmHandleRef mClass{0, 0};
        uint64_t mChanges = 0;
        const void* mInfo = nullptr;
        int mId = -1;
        EOzmType mType = eOzmUndefined;
        bool mNoValue = false;
    };
    // The one slot for hash (its entry may be another key's).
    RecordShape& Shape(uint32_t hash);

    // A record, by its encoded values, that changed nothing on an object of
    // a class (or, marked, on the attribute of one): it found a property of
    // the class the object held nothing of its own for, with the flags and
    // value the object inherited. Files
    // that write every property repeat such records object after object;
    // each is then passed over on the sight of its bytes. An entry holds
    // while the class table and the object table's parent keep their
    // change counts, for an object that holds nothing of its own for the
    // property either.
    struct QuietRecord
    {
        std::string mBytes;          // the encoded values
        int mCount = -1;             // how many
        bool mPlain = false;         // no arrays among them
        uint32_t mGeneration = 0;    // counts the records the slot took
        bool mDataTypeWord = false;  // the dialect they were read in
        bool mMarked = false;        // an attribute's record ("N")
        OzmHandleRef mClass{0, 0};
        uint64_t mClassChanges = 0;
        OzmHandleRef mParent{0, 0};
        uint64_t mParentChanges = 0;
        int mId = -1;
    };
    // The one slot for hash (its entry may be another record's).
    QuietRecord& Quiet(uint32_t hash);
    // The slot the record at position of a table found last; null when
    // none. Objects of a class repeat their records in the same places,
    // so the record there is most often the same again.
    QuietRecord* QuietAt(int position) const
    {
        return position >= 0 && position < kQuietHints ? mQuietHints[position] : nullptr;
    }
    void SetQuietAt(int position, QuietRecord* slot)
    {
        if (position >= 0 && position < kQuietHints) mQuietHints[position] = slot;
    }
    // Whether the quiet lookup of the record at position is passed over: a
    // place whose records were read and changed something several times in
    // a row (a value that differs from object to object) is looked up only
    // now and then. Either way the record reads as it should.
    bool SkipsQuietLookup(int position)
    {
        if (position < 0 || position >= kQuietHints || mLoud[position] < kLoudAfter) return false;
        return (++mLoudTurn & 7) != 0;
    }
    // The record at position, looked up, proved quiet or not.
    void NoteQuiet(int position, bool quiet)
    {
        if (position < 0 || position >= kQuietHints) return;
        uint8_t& loud = mLoud[position];
        loud = quiet ? 0 : uint8_t(loud < kLoudAfter ? loud + 1 : loud);
    }
    // The generation of the slot a block load tagged the record at position
    // with: while the slot keeps it, the slot still holds that record.
    uint32_t& TagGeneration(int position) { return mTagGenerations[position]; }
    // A name that a class's table names no property by, while that table
    // keeps its change count: files write an attribute's properties in its
    // node's record, so each name the node lacks is looked for on the
    // attribute, object after object.
    struct AbsentName
    {
        std::string mKey;  // the record's: name, type word and data-type word, each NUL-ended
        OzmHandleRef mClass{0, 0};
        uint64_t mChanges = 0;
    };
    // The one slot for hash (its entry may be another record's).
    AbsentName& Absent(uint32_t hash);
    // The records of tables of objects of one class kept for runs of them
    // to be recognised in the next such table (made on first use).
    struct RecordMemo;
    RecordMemo& Memo(const void* key);

private:
    struct Slot
    {
        OzmString mName;
        OzmDataType mType;
        bool mUsed = false;
    };
    static constexpr unsigned kSlots = 64;
    Slot mSlots[kSlots];
    static constexpr unsigned kShapes = 2048;
    RecordShape* mShapes = nullptr;  // made on first use
    static constexpr unsigned kQuiet = 4096;
    QuietRecord* mQuiet = nullptr;  // made on first use
    static constexpr int kQuietHints = 256;
    QuietRecord* mQuietHints[kQuietHints] = {};
    uint32_t mTagGenerations[kQuietHints] = {};
    static constexpr uint8_t kLoudAfter = 4;
    uint8_t mLoud[kQuietHints] = {};
    unsigned mLoudTurn = 0;
    static constexpr unsigned kAbsent = 256;
    AbsentName* mAbsent = nullptr;  // made on first use
    static constexpr int kMemos = 4;
    RecordMemo* mMemos = nullptr;
    int mMemoTurn = 0;
};

// The version-6 style of a table: "Properties70" (with data-type words)
// or "Properties60".
OzmPropertyRecordStyle OzmVersion6PropertyStyle(bool properties70);

// Where a read puts the properties a record marks "N" (a node attribute's,
// written in its node's record).
struct OzmPropertyReadTarget
{
    // The attribute that takes them, and that is searched for a property
    // the object lacks; null: the object takes them.
    OzmObject* mAttribute = nullptr;
    // They are passed over (plug-in parameters).
    bool mSkipMarked = false;
};

// Reads the property record the codec is in into object: finds or creates
// the property, sets its flags and value, limits and enumeration items.
// Bad blob data sets status; everything else the record lacks is skipped.
// types, when given, answers the data-type names; style.mDataTypeWord says
// whether the record carries the data-type word.
void OzmReadPropertyRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types = nullptr);
void OzmReadPropertyRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types,
                           const OzmPropertyRecordStyle& style, const OzmPropertyReadTarget& target);

// The "Properties70" block of the current record into object; true also
// when there is none.
bool OzmReadProperties70(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types = nullptr);

// The property table of the current record in either dialect:
// "Properties70" ("P" records, else "Property" records with data-type
// words), else "Properties60". False when the record has neither.
bool OzmReadPropertyTable(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types = nullptr,
                          const OzmPropertyReadTarget& target = {});
