#pragma once
// Version-6 files write every property of every object: the same records,
// object after object, with only their values changing. The cache encodes
// a record's fixed part (field name, property name, type words, flag
// letters) once per name, data type, flag word and style, and writes each
// record as that prefix and the encoded values in one step. Records it
// does not cover (children, enumerations of user properties, rare value
// types, text and big-endian files) go through OzmWritePropertyRecord; the
// bytes are those OzmWritePropertyRecord writes.

#include <cstdint>
#include <vector>

#include "base/alloc.h"
#include "base/hook_vector.h"
#include "base/ozm_types.h"
#include "fileio/native/records/property_record.h"

class OzmIO;
class OzmObject;
class OzmProperty;
class OzmPropertyCursor;
class OzmPropertyInfo;
class OzmPropertyTable;
class OzmPropertyValue;
class OzmString;

class OzmPropertyRecordCache
{
public:
    OzmPropertyRecordCache();
    // Lets go of the definitions the cache held.
    ~OzmPropertyRecordCache();
    OzmPropertyRecordCache(const OzmPropertyRecordCache&) = delete;
    OzmPropertyRecordCache& operator=(const OzmPropertyRecordCache&) = delete;

    // Whether io takes the encoded records (a little-endian binary file).
    static bool Applies(OzmIO& io);

    // OzmWritePropertyRecord(io, property, style, cursor) for io that
    // Applies. owner: the object told before a value is read (the owner
    // of property's table when initialised, else null). position: the
    // record's place in its table's records; objects of a class repeat the
    // same records in the same places, which are then found at once.
    void Write(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
               const OzmPropertyCursor& cursor, OzmObject* owner, int position);
    // Hands the records written since the last call over to io; call it
    // before io is used otherwise.
    void Finish(OzmIO& io);

private:
    // How a record's value is encoded.
    enum ValueKind : uint8_t
    {
        eSlow,     // not covered: the usual path
        eNone,     // no value (references, events and the like)
        eInt,      // 'I' from an int, an enumeration or a bool
        eFloat,    // 'F'
        eDoubles,  // mDoubles times 'D'
        eText      // 'S'
    };
    // The limits after the value of a user property.
    enum LimitKind : uint8_t
    {
        eNoLimits,
        eIntLimits,    // two 'I'
        eDoubleLimits  // two 'D'
    };
    struct Shape
    {
        // The key: the definition's name and data type, the merged flags
        // and the style. The first definition met is held, which keeps
        // the name and data type alive for the whole write.
        const OzmString* mName = nullptr;
        const OzmPropertyTable* mDataType = nullptr;
        const char* mFieldName = nullptr;
        uint32_t mFlags = 0;
        uint8_t mStyleBits = 0;
        const OzmPropertyInfo* mHeld = nullptr;

        ValueKind mKind = eSlow;
        LimitKind mLimits = eNoLimits;
        // Without limits of its own the value stands for both.
        bool mValueForLimits = false;
        uint8_t mDoubles = 0;
        EOzmType mType = eOzmUndefined;  // the type the value is read as
        uint8_t mValueSize = 0;          // bytes of a value of fixed size
        uint8_t mValueCount = 0;         // values of a value of fixed size
        int mPrefixCount = 0;
        uint32_t mPrefixAt = 0;  // in mBytes
        uint32_t mPrefixSize = 0;
        uint32_t mFieldNameLength = 0;
    };
    // Past this many shapes, records of new shapes take the usual path.
    static constexpr size_t kMaxShapes = 4096;

    const Shape& Find(const OzmPropertyInfo* info, uint32_t flags, const OzmPropertyRecordStyle& style, int position);
    void Build(Shape& shape, const OzmPropertyRecordStyle& style);
    void Grow();
    void WriteText(OzmIO& io, const Shape& shape, const unsigned char* prefix, const OzmPropertyValue* value);
    // Room for a record of shape with size bytes of count values in the
    // open run (started when needed): its header, name and prefix are
    // written, the answer is where its values go. Null when io takes no
    // run; the caller then writes the record the usual way.
    unsigned char* Record(OzmIO& io, const Shape& shape, size_t size, int count);

    OzmHookVector<Shape> mShapes;
    OzmHookVector<int> mSlots;  // index into mShapes, -1 empty; a power of two long
    OzmHookVector<unsigned char> mBytes;
    OzmHookVector<int> mHints;  // by position: the shape last written there, -1 none
    Shape mSlow;                // the shape of records the cache does not cover
    // The open run of records in io's write buffer.
    unsigned char* mRun = nullptr;
    size_t mRunRoom = 0;
    size_t mRunUsed = 0;
    OzmUInt64 mRunPosition = 0;
    int mHeaderWidth = 0;
};
