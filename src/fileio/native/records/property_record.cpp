#include "fileio/native/records/property_record.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/double_tuples.h"
#include "base/ozm_time.h"
#include "base/word_hash.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/codec/ozm_io_record_filter.h"
#include "fileio/native/codec/ozm_io_value_sizes.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/half_float.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"
#include "objects/property_value.h"
#include "objects/status.h"
#include "objects/type_helpers.h"
#include "platform/text_case.h"

namespace {
using Flags = OzmPropertyFlags;

constexpr int kLockedShift = 7;
constexpr int kMutedShift = 11;
constexpr int kMemberBits = 0xF;
// Names and type words longer than this are cut.
constexpr size_t kMaxNameLength = 1022;

char GroupDigit(int group)
{
    return group < 10 ? char('0' + group) : char('a' + group - 10);
}

// The value of the digit after "L" or "M"; 15 for any other character.
int DigitGroup(char c)
{
    if (c >= '1' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'e') return c - 'a' + 10;
    return kMemberBits;
}

bool IsDigitOfGroup(char c)
{
    return (c >= '1' && c <= '9') || (c >= 'a' && c <= 'e');
}

// Value types that carry limits when an animatable user property is
// written, as the format has always written them.
bool AnimatableLimitType(EOzmType type)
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
    case eOzmInt:
    case eOzmDouble:
        return true;
    default:
        return false;
    }
}

// Value types after whose value a reader takes limits of a user property.
bool ReadLimitType(EOzmType type)
{
    return AnimatableLimitType(type) || type == eOzmFloat || type == eOzmBool;
}

template <class T>
T ClampTo(double value)
{
    if (std::isnan(value)) return T(0);
    if (value <= double(std::numeric_limits<T>::lowest())) return std::numeric_limits<T>::lowest();
    if (value >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(value);
}

bool FiniteLimit(bool has, double value)
{
    return has && std::isfinite(value);
}

void WriteLimit(OzmIO& io, EOzmType type, double value)
{
    switch (type)
    {
    case eOzmChar:
        io.WriteValueByte(char(ClampTo<signed char>(value)));
        break;
    case eOzmUChar:
        io.WriteValueUByte(ClampTo<unsigned char>(value));
        break;
    case eOzmShort:
        io.WriteValueShort(ClampTo<short>(value));
        break;
    case eOzmUShort:
        io.WriteValueUShort(ClampTo<unsigned short>(value));
        break;
    case eOzmUInt:
        io.WriteValueUInt(ClampTo<unsigned int>(value));
        break;
    case eOzmLongLong:
        io.WriteValueInt64(ClampTo<OzmInt64>(value));
        break;
    case eOzmULongLong:
        io.WriteValueUInt64(ClampTo<OzmUInt64>(value));
        break;
    case eOzmInt:
        io.WriteValueInt(ClampTo<int>(value));
        break;
    default:
        io.WriteValueDouble(value);
        break;
    }
}

// A binary file holds the 16 bits; the text form saturates a short at 32767,
// so there the number is read wide.
OzmUShort ReadUShort(OzmIO& io)
{
    return io.IsBinary() ? OzmUShort(io.ReadValueShort()) : OzmUShort(io.ReadValueInt());
}

double ReadLimit(OzmIO& io, EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
        return double(static_cast<signed char>(io.ReadValueByte()));
    case eOzmUChar:
        return double(static_cast<unsigned char>(io.ReadValueByte()));
    case eOzmShort:
        return double(io.ReadValueShort());
    case eOzmUShort:
        return double(ReadUShort(io));
    case eOzmUInt:
        return double(io.ReadValueUInt());
    case eOzmLongLong:
        return double(io.ReadValueInt64());
    case eOzmULongLong:
        return double(io.ReadValueUInt64());
    case eOzmInt:
        return double(io.ReadValueInt());
    default:
        return io.ReadValueDouble();
    }
}

void WriteLimits(OzmIO& io, const OzmProperty& property, EOzmType type, bool animatable)
{
    double low = property.GetMinLimit();
    double high = property.GetMaxLimit();
    bool hasLow = FiniteLimit(property.HasMinLimit(), low);
    bool hasHigh = FiniteLimit(property.HasMaxLimit(), high);
    if (!hasLow && !hasHigh)
    {
        if (!animatable || !AnimatableLimitType(type)) return;
        // Without limits the value stands for both; the property is left
        // without limits, as the export found it.
        low = high = property.GetDouble();
        hasLow = hasHigh = true;
    }
    // A limit that is not set goes out as the widest value of the type.
    WriteLimit(io, type, hasLow ? low : -std::numeric_limits<double>::infinity());
    WriteLimit(io, type, hasHigh ? high : std::numeric_limits<double>::infinity());
}

void WriteBlob(OzmIO& io, const OzmBlob& blob)
{
    io.WriteValueInt(blob.Size());
    io.BeginBlockWrite();
    if (blob.Size() > 0)
    {
        io.BeginFieldWrite("BinaryData");
        const char* bytes = static_cast<const char*>(blob.Access());
        OzmInt64 piece = io.GetMaxRawDataSize();
        if (piece <= 0) piece = blob.Size();
        for (OzmInt64 at = 0; at < blob.Size(); at += piece)
            io.WriteValueBinary(bytes + at, std::min<OzmInt64>(piece, blob.Size() - at));
        io.EndFieldWrite();
    }
    io.EndBlockWrite();
}

template <class T>
T GetAs(const OzmProperty& property, EOzmType type)
{
    T value{};
    property.Get(&value, type);
    return value;
}

void WriteValue(OzmIO& io, const OzmProperty& property, EOzmType type)
{
    switch (type)
    {
    case eOzmChar:
        io.WriteValueByte(char(GetAs<OzmChar>(property, eOzmChar)));
        break;
    case eOzmUChar:
        io.WriteValueUByte(GetAs<OzmUChar>(property, eOzmUChar));
        break;
    case eOzmShort:
        io.WriteValueShort(GetAs<OzmShort>(property, eOzmShort));
        break;
    case eOzmUShort:
        io.WriteValueUShort(GetAs<OzmUShort>(property, eOzmUShort));
        break;
    case eOzmUInt:
        io.WriteValueUInt(GetAs<OzmUInt>(property, eOzmUInt));
        break;
    case eOzmLongLong:
        io.WriteValueInt64(GetAs<OzmLongLong>(property, eOzmLongLong));
        break;
    case eOzmULongLong:
        io.WriteValueUInt64(GetAs<OzmULongLong>(property, eOzmULongLong));
        break;
    case eOzmHalfFloat:
        io.WriteValueFloat(GetAs<OzmHalfFloat>(property, eOzmHalfFloat).ToFloat());
        break;
    case eOzmBool:
        io.WriteValueInt(GetAs<OzmBool>(property, eOzmBool) ? 1 : 0);
        break;
    case eOzmInt:
    case eOzmEnum:
    case eOzmEnumList:
        io.WriteValueInt(GetAs<int>(property, type == eOzmInt ? eOzmInt : eOzmEnum));
        break;
    case eOzmFloat:
        io.WriteValueFloat(GetAs<float>(property, eOzmFloat));
        break;
    case eOzmDouble:
        io.WriteValueDouble(GetAs<double>(property, eOzmDouble));
        break;
    case eOzmDouble2:
        io.WriteValueDoubles(GetAs<OzmDouble2>(property, eOzmDouble2).mData, 2);
        break;
    case eOzmDouble3:
        io.WriteValueDoubles(GetAs<OzmDouble3>(property, eOzmDouble3).mData, 3);
        break;
    case eOzmDouble4:
        io.WriteValueDoubles(GetAs<OzmDouble4>(property, eOzmDouble4).mData, 4);
        break;
    case eOzmDouble4x4:
        io.WriteValueDoubles(property.GetDouble4x4().Buffer(), 16);
        break;
    case eOzmString:
        io.WriteValueString(GetAs<OzmString>(property, eOzmString).Buffer());
        break;
    case eOzmTime:
        io.WriteValueTime(GetAs<OzmTime>(property, eOzmTime));
        break;
    case eOzmBlob:
        WriteBlob(io, property.GetBlob());
        break;
    case eOzmDistance:
    {
        OzmDistance distance = property.GetDistance();
        io.WriteValueFloat(distance.value());
        io.WriteValueString(distance.unitName().Buffer());
        break;
    }
    case eOzmDateTime:
        io.WriteValueString(GetAs<OzmDateTime>(property, eOzmDateTime).toString().Buffer());
        break;
    default:  // references and anything without a value
        break;
    }
}

// The record's name: parents joined by "|". A property right under the
// root, nearly every one, writes the name its table holds (info, the
// property's own).
// entry: what FindEntry answers for the property.
void WritePropertyName(OzmIO& io, const OzmProperty& property, const OzmPropertyInfo* info,
                       const OzmPropertyTableEntry* entry)
{
    if (info && entry && entry->GetParentId() == 0)
        io.WriteValueString(info->GetName());
    else
        io.WriteValueString(property.GetHierarchicalName().Buffer());
}

bool IsEnumType(EOzmType type)
{
    return type == eOzmEnum || type == eOzmEnumList;
}

bool CarriesNoValue(const OzmDataType& dataType)
{
    return dataType == OzmEventDT || dataType == OzmActionDT || dataType == OzmCompoundDT;
}

void ReadBlob(OzmIO& io, OzmProperty& property, OzmStatus& status)
{
    int size = io.ReadValueInt();
    OzmBlob blob;
    if (size > 0)
    {
        // The pieces must hold the announced size before anything is
        // allocated for it.
        OzmInt64 held = 0;
        bool inBlock = io.BeginBlockRead();
        if (inBlock && io.BeginFieldRead("BinaryData"))
        {
            for (int i = io.GetValueCount(); i > 0; --i)
            {
                OzmInt64 piece = 0;
                if (!io.ReadValueBinary(&piece)) break;
                held += piece;
            }
            io.EndFieldRead();
        }
        if (held < size)
        {
            status.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. The file may be corrupted.");
            if (inBlock) io.EndBlockRead();
            return;
        }
        blob = OzmBlob(size);
        char* target = static_cast<char*>(blob.Modify());
        if (!target)
        {
            status.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. Cannot write data.");
            io.EndBlockRead();
            return;
        }
        io.ClearCurrentBlock();
        OzmInt64 filled = 0;
        if (io.BeginFieldRead("BinaryData"))
        {
            for (int i = io.GetValueCount(); i > 0 && filled < size; --i)
            {
                OzmInt64 piece = 0;
                const void* bytes = io.ReadValueBinary(&piece);
                if (!bytes) break;
                OzmInt64 take = std::min<OzmInt64>(piece, size - filled);
                std::memcpy(target + filled, bytes, size_t(take));
                filled += take;
            }
            io.EndFieldRead();
        }
        io.EndBlockRead();
        if (filled < size)
        {
            status.SetCode(OzmStatus::eFailure, "Error decoding binary data chunk. The file may be corrupted.");
            return;
        }
    }
    property.Set(&blob, eOzmBlob, false);
}

template <class T>
void SetAs(OzmProperty& property, EOzmType type, T value)
{
    property.Set(&value, type, false);
}

// Whether value is the one the property inherits (from its class or the
// object it refers to) without holding one of its own.
// The property is id of table.
template <class T>
bool EqualsInherited(OzmPropertyTable* table, int id, EOzmType type, const T& value)
{
    OzmPropertyTable* holder = nullptr;
    const OzmPropertyValue* current = table ? table->GetValue(id, &holder) : nullptr;
    if (!current || holder == table) return false;
    // A value of the same type compares where it lies.
    if (current->GetType() == type)
    {
        const void* data = current->GetData();
        return data && OzmTypeCompare(type, data, &value);
    }
    T inherited{};
    return current->Get(&inherited, type) && OzmTypeCompare(type, &inherited, &value);
}

// Sets what a record read. A file that writes every property repeats the
// class's values: those leave the property inheriting, as a file of
// templates leaves them, and cost no notification since nothing changes.
struct ValueSetter
{
    OzmProperty& mProperty;
    OzmPropertyTable* mTable;  // the property's, and its id there
    int mId;
    bool mKeepInherited;
    bool& mKept;  // set when the value left the property as it was

    template <class T>
    void operator()(EOzmType type, const T& value) const
    {
        if (mKeepInherited && EqualsInherited(mTable, mId, type, value))
        {
            mKept = true;
            return;
        }
        mProperty.Set(&value, type, false);
    }
};

// True when the value read left the property as it was.
bool ReadValue(OzmIO& io, OzmProperty& property, OzmPropertyTable* table, int id, EOzmType type, OzmStatus& status,
               bool keepInherited)
{
    bool kept = false;
    const ValueSetter set{property, table, id, keepInherited, kept};
    switch (type)
    {
    case eOzmChar:
        set(eOzmChar, OzmChar(io.ReadValueByte()));
        return kept;
    case eOzmUChar:
        set(eOzmUChar, OzmUChar(io.ReadValueByte()));
        return kept;
    case eOzmShort:
        set(eOzmShort, OzmShort(io.ReadValueShort()));
        return kept;
    case eOzmUShort:
        set(eOzmUShort, ReadUShort(io));
        return kept;
    case eOzmUInt:
        set(eOzmUInt, OzmUInt(io.ReadValueUInt()));
        return kept;
    case eOzmLongLong:
        set(eOzmLongLong, OzmLongLong(io.ReadValueInt64()));
        return kept;
    case eOzmULongLong:
        set(eOzmULongLong, OzmULongLong(io.ReadValueUInt64()));
        return kept;
    case eOzmHalfFloat:
        SetAs(property, eOzmHalfFloat, OzmHalfFloat(io.ReadValueFloat()));
        return kept;
    case eOzmBool:
        set(eOzmBool, OzmBool(io.ReadValueInt() != 0));
        return kept;
    case eOzmInt:
        set(eOzmInt, io.ReadValueInt());
        return kept;
    case eOzmEnum:
    case eOzmEnumList:
        set(eOzmEnum, io.ReadValueInt());
        return kept;
    case eOzmFloat:
        set(eOzmFloat, io.ReadValueFloat());
        return kept;
    case eOzmDouble:
        set(eOzmDouble, io.ReadValueDouble());
        return kept;
    case eOzmDouble2:
    {
        OzmDouble2 value;
        io.ReadValueDoubles(value.mData, 2);
        set(eOzmDouble2, value);
        return kept;
    }
    case eOzmDouble3:
    {
        OzmDouble3 value;
        io.ReadValueDoubles(value.mData, 3);
        set(eOzmDouble3, value);
        return kept;
    }
    case eOzmDouble4:
    {
        OzmDouble4 value;
        io.ReadValueDoubles(value.mData, 4);
        set(eOzmDouble4, value);
        return kept;
    }
    case eOzmString:
        set(eOzmString, OzmString(io.ReadValueString()));
        return kept;
    case eOzmTime:
        set(eOzmTime, io.ReadValueTime());
        return kept;
    default:
        break;
    }

    switch (type)
    {
    case eOzmDouble4x4:
    {
        OzmDouble4x4 value;
        io.ReadValueDoubles(value.Buffer(), 16);
        SetAs(property, eOzmDouble4x4, value);
        break;
    }
    case eOzmBlob:
        ReadBlob(io, property, status);
        break;
    case eOzmDistance:
    {
        float value = io.ReadValueFloat();
        SetAs(property, eOzmDistance, OzmDistance(value, io.ReadValueString()));
        break;
    }
    case eOzmDateTime:
    {
        const char* text = io.ReadValueString();
        OzmDateTime when;
        if (text && *text && when.fromString(text)) SetAs(property, eOzmDateTime, when);
        break;
    }
    default:  // references and the like: the record holds no value for them
        return true;
    }
    return kept;
}

// Replaces the enumeration items by the "~"-separated items of text.
void ReadEnumItems(OzmProperty& property, const char* text, bool finalTildeEndsItems)
{
    while (property.GetEnumCount() > 0) property.RemoveEnumValue(property.GetEnumCount() - 1);
    OzmString items(text ? text : "");
    char* at = items.Buffer();
    if (!at || !*at) return;
    for (;;)
    {
        char* end = std::strchr(at, '~');
        if (end) *end = '\0';
        if (!*at && !end && finalTildeEndsItems) break;
        property.AddEnumValue(at);
        if (!end) break;
        at = end + 1;
    }
}

// Sets the flags the letters give where the property differs; true when
// it had them all.
bool ApplyFlags(OzmProperty& property, const OzmPropertyTable* table, int id, int wanted)
{
    static const Flags::EFlags kSingle[] = {Flags::eAnimatable, Flags::eUserDefined, Flags::eAnimated, Flags::eHidden};
    // Changing one flag leaves the others as they were read here.
    const int merged = int(table->GetMergedFlags(id));
    constexpr int kRead = Flags::eAnimatable | Flags::eUserDefined | Flags::eAnimated | Flags::eHidden |
                          Flags::eLockedAll | Flags::eMutedAll;
    if (((merged ^ wanted) & kRead) == 0) return true;
    for (Flags::EFlags flag : kSingle)
        if (((merged & flag) != 0) != ((wanted & flag) != 0)) property.ModifyFlag(flag, (wanted & flag) != 0);
    for (int mask : {int(Flags::eLockedAll), int(Flags::eMutedAll)})
    {
        const int current = merged & mask;
        if (current == (wanted & mask)) continue;
        for (int bit = 0; bit < Flags::eFlagCount; ++bit)
            if (mask & (1 << bit)) property.ModifyFlag(Flags::EFlags(1 << bit), (wanted & (1 << bit)) != 0);
    }
    return false;
}
}  // namespace

void OzmWritePropertyValue(OzmIO& io, const OzmProperty& property, EOzmType type)
{
    WriteValue(io, property, type);
}

void OzmPropertyFlagLetters(const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            char (&letters)[kOzmMaxFlagLetters + 1])
{
    const uint32_t flags = property.IsValid() ? property.GetTable()->GetMergedFlags(property.GetId()) : 0;
    OzmPropertyFlagLetters(flags, style, letters);
}

void OzmPropertyFlagLetters(uint32_t mergedFlags, const OzmPropertyRecordStyle& style,
                            char (&letters)[kOzmMaxFlagLetters + 1])
{
    auto has = [mergedFlags](uint32_t flag) { return (mergedFlags & flag) != 0; };
    int n = 0;
    if (has(Flags::eAnimatable))
    {
        letters[n++] = 'A';
        if (has(Flags::eAnimated)) letters[n++] = '+';
    }
    if (has(Flags::eUserDefined)) letters[n++] = 'U';
    if (has(Flags::eHidden)) letters[n++] = 'H';
    if (style.mMemberLetters)
    {
        const struct
        {
            char mLetter;
            int mShift;
        } groups[] = {{'L', kLockedShift}, {'M', kMutedShift}};
        for (const auto& group : groups)
        {
            const int bits = int(mergedFlags >> group.mShift) & kMemberBits;
            if (!bits) continue;
            letters[n++] = group.mLetter;
            if (bits != kMemberBits) letters[n++] = GroupDigit(bits);
        }
    }
    if (style.mNodeAttributeMark) letters[n++] = 'N';
    letters[n] = '\0';
}

int OzmPropertyFlagsFromLetters(const char* letters)
{
    int flags = 0;
    for (const char* at = letters ? letters : ""; *at; ++at)
    {
        switch (*at)
        {
        case 'A':
            flags |= Flags::eAnimatable;
            break;
        case '+':
            flags |= Flags::eAnimated;
            break;
        case 'U':
            flags |= Flags::eUserDefined;
            break;
        case 'H':
            flags |= Flags::eHidden;
            break;
        case 'L':
        case 'M':
        {
            int shift = *at == 'L' ? kLockedShift : kMutedShift;
            int group = DigitGroup(at[1]);
            if (IsDigitOfGroup(at[1])) ++at;
            flags |= group << shift;
            break;
        }
        default:
            break;
        }
    }
    return flags;
}

void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style)
{
    if (!property.IsValid()) return;
    OzmWritePropertyRecord(io, property, style, property.GetTable()->GetMergedFlags(property.GetId()));
}

namespace {
// One record from what the chain holds for the property: its merged flags,
// definition and entry.
void WriteRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style, uint32_t mergedFlags,
                 const OzmPropertyInfo* info, const OzmPropertyTableEntry* entry)
{
    if (mergedFlags & Flags::eNotSavable) return;
    OzmDataType dataType = info && info->GetDataTypeTable() ? OzmDataType(info->GetDataTypeTable(), 0) : OzmDataType();
    EOzmType type = dataType.GetType();
    bool animatable = (mergedFlags & Flags::eAnimatable) != 0;
    const char* typeWord = animatable ? dataType.GetName() : OzmGetDataTypeNameForIO(dataType);

    io.BeginFieldWrite(style.mFieldName);
    WritePropertyName(io, property, info, entry);
    io.WriteValueString(typeWord);
    if (style.mDataTypeWord)
        io.WriteValueString(OzmPlatformCompareNoCase(dataType.GetName(), typeWord) != 0 ? dataType.GetName() : "");
    char letters[kOzmMaxFlagLetters + 1];
    OzmPropertyFlagLetters(mergedFlags, style, letters);
    io.WriteValueString(letters);
    WriteValue(io, property, type);
    if (mergedFlags & Flags::eUserDefined)
    {
        if (IsEnumType(type))
        {
            OzmString items;
            for (int i = 0; i < property.GetEnumCount(); ++i)
            {
                if (i) items += "~";
                items += property.GetEnumValue(i);
            }
            io.WriteValueString(items.Buffer());
        }
        else if (ReadLimitType(type) && type != eOzmBool)
            WriteLimits(io, property, type, animatable);
    }
    io.EndFieldWrite();
}

}  // namespace

void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            uint32_t mergedFlags)
{
    if (!property.IsValid()) return;
    // The definition and entry are looked up once for the whole record.
    const OzmPropertyTable* table = property.GetTable();
    const OzmPropertyInfo* info = table ? table->GetInfo(property.GetId()) : nullptr;
    const OzmPropertyTableEntry* entry = table && info ? table->FindEntry(property.GetId()) : nullptr;
    WriteRecord(io, property, style, mergedFlags, info, entry);
}

void OzmWritePropertyRecord(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
                            const OzmPropertyCursor& cursor)
{
    if (!property.IsValid()) return;
    WriteRecord(io, property, style, cursor.GetMergedFlags(), cursor.GetInfo(), cursor.GetEntry());
}

OzmDataTypeNameCache::OzmDataTypeNameCache() = default;

// Kept records of a class's tables (see OzmIORecordMemo), with what each
// was found to change nothing under.
struct OzmDataTypeNameCache::RecordMemo
{
    const void* mKey = nullptr;  // the class's table the objects inherit from
    OzmIORecordMemo mRecords;
    bool mDataTypeWord = false;
    OzmHandleRef mClass{0, 0};
    uint64_t mClassChanges = 0;
    OzmHandleRef mParent{0, 0};
    uint64_t mParentChanges = 0;
    // The property of each kept record, by place (-1 none), and the place
    // of each property's record by id (-1 none, -2 several).
    std::vector<int, OzmHookAllocator<int>> mIds;
    std::vector<int, OzmHookAllocator<int>> mPlaceOfId;
    int mFirstId = 0;  // the smallest id kept
};

OzmDataTypeNameCache::~OzmDataTypeNameCache()
{
    delete[] mShapes;
    delete[] mQuiet;
    delete[] mAbsent;
    delete[] mMemos;
}

OzmDataTypeNameCache::AbsentName& OzmDataTypeNameCache::Absent(uint32_t hash)
{
    if (!mAbsent) mAbsent = new AbsentName[kAbsent];
    return mAbsent[hash % kAbsent];
}

OzmDataTypeNameCache::RecordMemo& OzmDataTypeNameCache::Memo(const void* key)
{
    if (!mMemos) mMemos = new RecordMemo[kMemos];
    for (int i = 0; i < kMemos; ++i)
        if (mMemos[i].mKey == key) return mMemos[i];
    RecordMemo& memo = mMemos[mMemoTurn];
    mMemoTurn = (mMemoTurn + 1) % kMemos;
    memo.mKey = key;
    memo.mRecords.mRecords.clear();
    memo.mIds.clear();
    memo.mPlaceOfId.clear();
    return memo;
}

OzmDataTypeNameCache::RecordShape& OzmDataTypeNameCache::Shape(uint32_t hash)
{
    if (!mShapes) mShapes = new RecordShape[kShapes];
    return mShapes[hash % kShapes];
}

OzmDataTypeNameCache::QuietRecord& OzmDataTypeNameCache::Quiet(uint32_t hash)
{
    if (!mQuiet) mQuiet = new QuietRecord[kQuiet];
    return mQuiet[hash % kQuiet];
}

OzmDataType OzmDataTypeNameCache::Find(const char* name)
{
    if (!name) name = "";
    uint32_t hash = 2166136261u;
    for (const char* at = name; *at; ++at) hash = (hash ^ uint8_t(*at)) * 16777619u;
    Slot& slot = mSlots[hash % kSlots];
    if (slot.mUsed && std::strcmp(slot.mName.Buffer(), name) == 0) return slot.mType;
    slot.mName = name;
    slot.mType = OzmGetDataTypeFromName(name);
    slot.mUsed = true;
    return slot.mType;
}

OzmPropertyRecordStyle OzmVersion6PropertyStyle(bool properties70)
{
    OzmPropertyRecordStyle style;
    style.mFieldName = "Property";
    style.mDataTypeWord = properties70;
    style.mMemberLetters = false;
    style.mOrphanKeepsWholeName = true;
    style.mFinalTildeEndsItems = true;
    style.mKeepInheritedValues = true;
    return style;
}

namespace {
uint32_t HashBytes(const void* bytes, size_t length)
{
    // Keys are short and looked up per record.
    return uint32_t(OzmHashWords(bytes, length) >> 32);
}

bool SameHandle(const OzmHandleRef& a, const OzmHandleRef& b)
{
    return a.mIndex == b.mIndex && a.mSerial == b.mSerial;
}

// Whether table holds nothing of its own for id.
bool HoldsNothingOf(const OzmPropertyTable* table, int id)
{
    return !table->HoldsOwnEntry(id);
}

// Whether count values of the codes a property record holds, and no
// array, begin bytes (size of them).
bool PlainValues(const unsigned char* bytes, size_t size, int count)
{
    size_t at = 0;
    for (int i = 0; i < count; ++i)
    {
        if (at >= size) return false;
        size_t width = kOzmIOFixedValueSize.mOf[bytes[at]];
        if (width == 0)
        {
            if ((bytes[at] != 'S' && bytes[at] != 'R') || size - at < 5) return false;
            uint32_t length;
            std::memcpy(&length, bytes + at + 1, 4);
            width = 5 + size_t(length);
        }
        if (size - at < width) return false;
        at += width;
    }
    return true;
}

// What a record that may prove quiet is checked against: its encoded
// values, and the table of the object that would take it (the object's,
// or for a marked record the attribute's) with the class table that names
// its properties and the table it inherits from.
struct QuietCheck
{
    const unsigned char* mBytes = nullptr;
    size_t mSize = 0;
    int mCount = 0;
    OzmDataTypeNameCache::QuietRecord* mSlot = nullptr;

    // Finds the record's slot; false when the record cannot be remembered.
    // The slot of the record's place comes first: when it holds these
    // bytes, no hash is needed (a record that changes nothing may be
    // passed over whichever slot tells so).
    bool Begin(OzmIO& io, const OzmObject& object, OzmDataTypeNameCache& types, int position)
    {
        const OzmPropertyTable* table = object.RootProperty.GetTable();
        const OzmPropertyTable* parent = table ? table->GetParent() : nullptr;
        if (!parent) return false;
        mBytes = io.PeekEncodedValues(mSize, mCount);
        if (!mBytes) return false;
        OzmDataTypeNameCache::QuietRecord* hinted = types.QuietAt(position);
        if (hinted && hinted->mId != -1 && hinted->mBytes.size() == mSize &&
            std::memcmp(hinted->mBytes.data(), mBytes, mSize) == 0)
        {
            mSlot = hinted;
            return true;
        }
        mSlot = &types.Quiet(HashBytes(mBytes, mSize) ^ uint32_t(reinterpret_cast<uintptr_t>(parent) >> 4));
        types.SetQuietAt(position, mSlot);
        return true;
    }
    // Whether the slot holds this record as one that changes nothing on
    // the object or attribute that takes it.
    bool Holds(bool dataTypeWord, const OzmObject& object, const OzmPropertyReadTarget& target) const
    {
        const OzmDataTypeNameCache::QuietRecord& slot = *mSlot;
        if (slot.mId == -1 || slot.mDataTypeWord != dataTypeWord || slot.mBytes.size() != mSize ||
            std::memcmp(slot.mBytes.data(), mBytes, mSize) != 0)
            return false;
        // A marked record the read passes over is passed over all the same.
        if (slot.mMarked && target.mSkipMarked) return true;
        const OzmObject* owner = slot.mMarked ? target.mAttribute : &object;
        return HoldsOn(owner ? owner->RootProperty.GetTable() : nullptr);
    }
    // The rest of Holds once the slot's bytes and dialect matched: whether
    // table, the one of the object or attribute that takes the record,
    // inherits the property as the slot's object did.
    bool HoldsOn(const OzmPropertyTable* table) const
    {
        const OzmDataTypeNameCache::QuietRecord& slot = *mSlot;
        const OzmPropertyTable* names = table ? table->GetNameSource() : nullptr;
        const OzmPropertyTable* parent = table ? table->GetParent() : nullptr;
        return names && parent && SameHandle(slot.mClass, names->GetHandle()) &&
               slot.mClassChanges == names->GetChangeCount() && SameHandle(slot.mParent, parent->GetHandle()) &&
               slot.mParentChanges == parent->GetChangeCount() && HoldsNothingOf(table, slot.mId);
    }
    // Remembers the record as one that changed nothing on the owner of
    // table (id there), when that table can tell; false when it cannot.
    bool Remember(bool dataTypeWord, bool marked, const OzmPropertyTable* table, int id, bool bigEndian) const
    {
        const OzmPropertyTable* names = table->GetNameSource();
        const OzmPropertyTable* parent = table->GetParent();
        if (!names || !parent || !HoldsNothingOf(table, id)) return false;
        OzmDataTypeNameCache::QuietRecord& slot = *mSlot;
        slot.mBytes.assign(reinterpret_cast<const char*>(mBytes), mSize);
        ++slot.mGeneration;
        slot.mCount = mCount;
        // Little-endian lengths: a big-endian list is never plain.
        slot.mPlain = !bigEndian && PlainValues(mBytes, mSize, mCount);
        slot.mDataTypeWord = dataTypeWord;
        slot.mMarked = marked;
        slot.mClass = names->GetHandle();
        slot.mClassChanges = names->GetChangeCount();
        slot.mParent = parent->GetHandle();
        slot.mParentChanges = parent->GetChangeCount();
        slot.mId = id;
        return true;
    }
};

// The name, type word and data-type word of a record, read one after the
// other into one buffer that is also the record cache's key.
struct ShapeKey
{
    char mText[3 * (kMaxNameLength + 1)];
    size_t mLength = 0;

    // The next word from the codec; where it starts.
    const char* Read(OzmIO& io)
    {
        char* word = mText + mLength;
        mLength += io.ReadValueString(word, kMaxNameLength + 1) + 1;
        return word;
    }
    // The same from a view of the record's list.
    const char* Take(const OzmIO::StringView& view)
    {
        char* word = mText + mLength;
        const size_t length = std::min(view.mLength, kMaxNameLength);
        std::memcpy(word, view.mText, length);
        word[length] = '\0';
        mLength += length + 1;
        return word;
    }
    const char* Empty()
    {
        char* word = mText + mLength;
        *word = '\0';
        ++mLength;
        return word;
    }
    uint32_t Hash() const { return HashBytes(mText, mLength); }
    bool Equals(const std::string& other) const
    {
        return other.size() == mLength && std::memcmp(other.data(), mText, mLength) == 0;
    }
};

// The property named name of an attribute, for an unmarked record its node
// lacked. An attribute that names its properties by its class's table
// alone lacks a name that table lacked before (a user property of the
// node, mostly): that is looked up once per class. Kept apart from the
// record's read, whose other steps run for every record.
// The record's whole key stands for its name there: the key's hash is
// already made, and a name is absent whatever the type words with it.
[[gnu::noinline]] OzmProperty FindOnAttribute(OzmObject& attribute, const char* name, OzmDataTypeNameCache* types,
                                              const ShapeKey& key, uint32_t keyHash)
{
    const OzmPropertyTable* table = attribute.RootProperty.GetTable();
    const OzmPropertyTable* names = types && table ? table->GetNameSource() : nullptr;
    if (!names) return attribute.RootProperty.FindHierarchical(name);
    OzmDataTypeNameCache::AbsentName& absent =
        types->Absent(keyHash ^ uint32_t(reinterpret_cast<uintptr_t>(names) >> 4));
    if (SameHandle(absent.mClass, names->GetHandle()) && absent.mChanges == names->GetChangeCount() &&
        key.Equals(absent.mKey))
        return OzmProperty();
    OzmProperty property = attribute.RootProperty.FindHierarchical(name);
    if (!property.IsValid())
    {
        absent.mKey.assign(key.mText, key.mLength);
        absent.mClass = names->GetHandle();
        absent.mChanges = names->GetChangeCount();
    }
    return property;
}

// The whole lookup of a record's property: its data type from the words,
// the property found on owner (or, for an unmarked record, on the
// attribute) or made; false when the record names none. A property the
// class table alone found fills shape when one is given.
bool FindRecordProperty(OzmObject*& owner, bool marked, const char* name, const char* typeWord,
                        const char* dataTypeWord, OzmDataTypeNameCache* types, const OzmPropertyRecordStyle& style,
                        const OzmPropertyReadTarget& target, OzmProperty& property, EOzmType& type, bool& noValue,
                        OzmDataTypeNameCache::RecordShape* shape, const OzmPropertyTable* classTable,
                        const ShapeKey& key, uint32_t keyHash)
{
    auto lookUp = [types](const char* word) { return types ? types->Find(word) : OzmGetDataTypeFromName(word); };
    OzmDataType dataType;
    if (*dataTypeWord) dataType = lookUp(dataTypeWord);
    if (!dataType.Valid()) dataType = lookUp(typeWord);
    if (!dataType.Valid() || !*name) return false;

    property = owner->RootProperty.FindHierarchical(name);
    const bool found = property.IsValid();
    if (!property.IsValid() && !marked && target.mAttribute)
    {
        // Older files write an attribute's properties unmarked in its node.
        property = FindOnAttribute(*target.mAttribute, name, types, key, keyHash);
        if (property.IsValid()) owner = target.mAttribute;
    }
    if (!property.IsValid())
    {
        if (const char* split = std::strrchr(name, '|'))
        {
            const OzmString parentPath(name, split - name);
            OzmProperty parent = owner->RootProperty.FindHierarchical(parentPath.Buffer());
            if (parent.IsValid() && split[1])
                property = OzmProperty::Create(parent, dataType, split + 1);
            else if (style.mOrphanKeepsWholeName)
                property = OzmProperty::Create(owner, dataType, name);
        }
        else
            property = OzmProperty::Create(owner, dataType, name);
        if (!property.IsValid()) return false;
        property.ModifyFlag(Flags::eImported, true);
    }
    const OzmDataType propertyType = property.GetPropertyDataType();
    noValue = CarriesNoValue(dataType) || CarriesNoValue(propertyType);
    type = propertyType.GetType();
    if (found && shape)
    {
        shape->mKey.assign(key.mText, key.mLength);
        shape->mClass = classTable->GetHandle();
        shape->mChanges = classTable->GetChangeCount();
        shape->mInfo = property.GetTable()->GetInfo(property.GetId());
        shape->mId = property.GetId();
        shape->mType = type;
        shape->mNoValue = noValue;
    }
    return true;
}
}  // namespace

void OzmReadPropertyRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types)
{
    OzmReadPropertyRecord(io, object, status, types, OzmPropertyRecordStyle(), OzmPropertyReadTarget());
}

namespace {
// The whole read of a record; quiet, when given, takes the record if it
// proves to change nothing (true then). Kept apart so that a record passed
// over does not pay for this one's large frame.
[[gnu::noinline]] bool ReadWholeRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types,
                                       const OzmPropertyRecordStyle& style, const OzmPropertyReadTarget& target,
                                       const QuietCheck* quiet)
{
    const bool mayBeQuiet = quiet != nullptr;
    ShapeKey key;
    const char* name;
    const char* typeWord;
    const char* dataTypeWord;
    char letters[kMaxNameLength + 1];
    // The words straight from a binary record when they are plain strings.
    OzmIO::StringView views[4];
    const int words = style.mDataTypeWord ? 4 : 3;
    if (io.ReadValueStringViews(views, words))
    {
        name = key.Take(views[0]);
        typeWord = key.Take(views[1]);
        dataTypeWord = words == 4 ? key.Take(views[2]) : key.Empty();
        const OzmIO::StringView& flagView = views[words - 1];
        const size_t length = std::min(flagView.mLength, kMaxNameLength);
        std::memcpy(letters, flagView.mText, length);
        letters[length] = '\0';
    }
    else
    {
        name = key.Read(io);
        typeWord = key.Read(io);
        dataTypeWord = style.mDataTypeWord ? key.Read(io) : key.Empty();
        io.ReadValueString(letters, sizeof(letters));
    }

    const bool marked = std::strchr(letters, 'N') != nullptr;
    if (marked && target.mSkipMarked) return false;
    OzmObject* owner = marked && target.mAttribute ? target.mAttribute : &object;

    // A record an object of the same class had before finds its property
    // through the record cache; any other goes the whole way and, when the
    // class table alone answered, fills the cache.
    OzmPropertyTable* table = owner->RootProperty.GetTable();
    const OzmPropertyTable* classTable = types && table ? table->GetNameSource() : nullptr;
    OzmDataTypeNameCache::RecordShape* shape = nullptr;
    OzmProperty property;
    OzmPropertyTable* propertyTable = nullptr;  // the property's, and its id there
    int id = -1;
    EOzmType type = eOzmUndefined;
    bool noValue = false;
    uint32_t keyHash = 0;
    if (classTable)
    {
        keyHash = key.Hash();
        shape = &types->Shape(keyHash ^ uint32_t(reinterpret_cast<uintptr_t>(classTable) >> 4));
        const OzmHandleRef& handle = classTable->GetHandle();
        if (shape->mId != -1 && shape->mClass.mIndex == handle.mIndex && shape->mClass.mSerial == handle.mSerial &&
            shape->mChanges == classTable->GetChangeCount() && key.Equals(shape->mKey) &&
            table->GetInfo(shape->mId) == shape->mInfo)
        {
            property = OzmProperty(table, shape->mId);
            propertyTable = table;
            id = shape->mId;
            type = shape->mType;
            noValue = shape->mNoValue;
            shape = nullptr;
        }
    }
    if (!propertyTable)
    {
        if (!FindRecordProperty(owner, marked, name, typeWord, dataTypeWord, types, style, target, property, type,
                                noValue, shape, classTable, key, classTable ? keyHash : key.Hash()))
            return false;
        propertyTable = property.GetTable();
        id = property.GetId();
    }

    int flags = OzmPropertyFlagsFromLetters(letters);
    const bool flagsKept = ApplyFlags(property, propertyTable, id, flags);
    const bool valueKept =
        noValue || ReadValue(io, property, propertyTable, id, type, status, style.mKeepInheritedValues);
    // The same record then finds the same property on the next object only
    // where the property's table is its owner's own.
    const bool remembered = mayBeQuiet && flagsKept && valueKept && !(flags & Flags::eUserDefined) &&
                            owner == (marked ? target.mAttribute : &object) &&
                            propertyTable == owner->RootProperty.GetTable() &&
                            quiet->Remember(style.mDataTypeWord, marked, propertyTable, id, io.IsBigEndian());
    if (noValue || !(flags & Flags::eUserDefined)) return remembered;
    if (IsEnumType(type))
    {
        int value = 0;
        property.Get(&value, eOzmEnum);
        ReadEnumItems(property, io.ReadValueString(), style.mFinalTildeEndsItems);
        property.Set(&value, eOzmEnum, false);
    }
    else if (ReadLimitType(type) && io.GetRemainingValueCount() >= 2)
    {
        // Limits are taken only where the record holds them.
        double low = ReadLimit(io, type);
        double high = ReadLimit(io, type);
        if (std::isfinite(low)) property.SetMinLimit(low);
        if (std::isfinite(high)) property.SetMaxLimit(high);
    }
    return false;
}

}  // namespace

namespace {
// position: the record's place among its table's records, -1 unknown. The
// slot that holds the record when it changed nothing; else null.
const OzmDataTypeNameCache::QuietRecord* ReadRecordAt(OzmIO& io, OzmObject& object, OzmStatus& status,
                                                      OzmDataTypeNameCache* types, const OzmPropertyRecordStyle& style,
                                                      const OzmPropertyReadTarget& target, int position)
{
    // A dialect that writes every property repeats the records that change
    // nothing on a new object: one seen before for the class is passed over.
    QuietCheck quiet;
    const bool mayBeQuiet = style.mKeepInheritedValues && types && !types->SkipsQuietLookup(position) &&
                            quiet.Begin(io, object, *types, position);
    if (mayBeQuiet && quiet.Holds(style.mDataTypeWord, object, target))
    {
        types->NoteQuiet(position, true);
        return quiet.mSlot;
    }
    const bool remembered = ReadWholeRecord(io, object, status, types, style, target, mayBeQuiet ? &quiet : nullptr);
    if (mayBeQuiet) types->NoteQuiet(position, remembered);
    return remembered ? quiet.mSlot : nullptr;
}
}  // namespace

void OzmReadPropertyRecord(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types,
                           const OzmPropertyRecordStyle& style, const OzmPropertyReadTarget& target)
{
    ReadRecordAt(io, object, status, types, style, target, -1);
}

bool OzmReadProperties70(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types)
{
    if (!io.BeginFieldRead("Properties70")) return true;
    if (!io.BeginBlockRead())
    {
        io.EndFieldRead();
        return true;
    }
    object.RootProperty.BeginCreateOrFindProperty();
    for (bool more = io.BeginFieldRead("P"); more; more = io.BeginFieldReadAgain())
    {
        OzmReadPropertyRecord(io, object, status, types);
        io.EndFieldRead();
    }
    object.RootProperty.EndCreateOrFindProperty();
    io.EndBlockRead();
    io.EndFieldRead();
    return true;
}

namespace {
using RecordMemo = OzmDataTypeNameCache::RecordMemo;

// The places of a table's records the memo keeps at most.
constexpr int kMemoPlaces = 256;

// What passing over the tagged records of a table asks about, and what it
// found: the property each record that changed nothing found, by place.
struct QuietPass
{
    // Each place is written before it is read: mIds needs no clearing.
    QuietPass(OzmDataTypeNameCache& types, const OzmPropertyRecordStyle& style, const OzmPropertyReadTarget& target,
              const OzmPropertyTable* objectTable, const OzmPropertyTable* attributeTable, RecordMemo* memo)
        : mTypes(types), mStyle(style), mTarget(target), mObjectTable(objectTable), mAttributeTable(attributeTable),
          mMemo(memo)
    {}

    OzmDataTypeNameCache& mTypes;
    const OzmPropertyRecordStyle& mStyle;
    const OzmPropertyReadTarget& mTarget;
    // The tables of the object and of the attribute, resolved once.
    const OzmPropertyTable* mObjectTable;
    const OzmPropertyTable* mAttributeTable;
    RecordMemo* mMemo;

    int mIds[kMemoPlaces];
    // A record changed nothing outside the memo's runs: the memo is kept anew.
    bool mFresh = false;
    // What the records found were quiet under: the first one's.
    bool mAgreed = false;
    OzmHandleRef mClass{0, 0};
    uint64_t mClassChanges = 0;
    OzmHandleRef mParent{0, 0};
    uint64_t mParentChanges = 0;

    void Agree(const OzmHandleRef& names, uint64_t nameChanges, const OzmHandleRef& parent, uint64_t parentChanges)
    {
        mAgreed = true;
        mClass = names;
        mClassChanges = nameChanges;
        mParent = parent;
        mParentChanges = parentChanges;
    }
    // The record at position found id quiet under the class and parent
    // tables given (id -1: it changed something or is not kept).
    void Found(int position, int id, const OzmHandleRef& names, uint64_t nameChanges, const OzmHandleRef& parent,
               uint64_t parentChanges)
    {
        if (id >= 0 && !mAgreed)
            Agree(names, nameChanges, parent, parentChanges);
        else if (id >= 0 && !(SameHandle(mClass, names) && mClassChanges == nameChanges &&
                              SameHandle(mParent, parent) && mParentChanges == parentChanges))
            id = -1;
        if (position < kMemoPlaces) mIds[position] = id;
    }
    // The memo's run of count records from position passed.
    void FoundRun(int position, int count)
    {
        const RecordMemo& memo = *mMemo;
        if (!mAgreed || (SameHandle(mClass, memo.mClass) && mClassChanges == memo.mClassChanges &&
                         SameHandle(mParent, memo.mParent) && mParentChanges == memo.mParentChanges))
        {
            if (position < kMemoPlaces)
                std::memcpy(mIds + position, memo.mIds.data() + position,
                            sizeof(int) * size_t(std::min(count, kMemoPlaces - position)));
            if (!mAgreed) Agree(memo.mClass, memo.mClassChanges, memo.mParent, memo.mParentChanges);
            return;
        }
        for (int i = position; i < position + count; ++i) Found(i, -1, {0, 0}, 0, {0, 0}, 0);
    }
    void FoundSlot(int position, const OzmDataTypeNameCache::QuietRecord* slot)
    {
        // Only an unmarked record's property is the object's.
        if (!slot || slot->mMarked)
            Found(position, -1, {0, 0}, 0, {0, 0}, 0);
        else
        {
            Found(position, slot->mId, slot->mClass, slot->mClassChanges, slot->mParent, slot->mParentChanges);
            mFresh = true;
        }
    }
};

// Whether a record the load tagged still changes nothing: the slot it was
// tagged with may have taken another record since.
bool StillQuiet(void* context, const void* tag, const unsigned char* list, size_t size, int position)
{
    QuietPass& pass = *static_cast<QuietPass*>(context);
    if (!pass.mStyle.mKeepInheritedValues) return false;
    QuietCheck quiet;
    quiet.mBytes = list;
    quiet.mSize = size;
    quiet.mSlot = static_cast<OzmDataTypeNameCache::QuietRecord*>(const_cast<void*>(tag));
    const OzmDataTypeNameCache::QuietRecord& slot = *quiet.mSlot;
    // While the slot keeps the generation it had at the load, it holds
    // these bytes.
    if (slot.mId == -1 || slot.mDataTypeWord != pass.mStyle.mDataTypeWord ||
        (slot.mGeneration != pass.mTypes.TagGeneration(position) &&
         (slot.mBytes.size() != size || std::memcmp(slot.mBytes.data(), list, size) != 0)))
        return false;
    const bool holds = (slot.mMarked && pass.mTarget.mSkipMarked) ||
                       quiet.HoldsOn(slot.mMarked ? pass.mAttributeTable : pass.mObjectTable);
    if (holds) pass.FoundSlot(position, &slot);
    return holds;
}

// Whether a run of count records from position, equal to those the memo
// kept there, still changes nothing on the object: the class and parent
// tables are as they were, and the object holds none of the run's
// properties itself (an earlier record of its table may have set one).
bool RunStillQuiet(void* context, int position, int count)
{
    QuietPass& pass = *static_cast<QuietPass*>(context);
    const RecordMemo* memo = pass.mMemo;
    const OzmPropertyTable* table = pass.mObjectTable;
    if (!memo || !table || !pass.mStyle.mKeepInheritedValues || memo->mDataTypeWord != pass.mStyle.mDataTypeWord ||
        size_t(position) + size_t(count) > memo->mIds.size())
        return false;
    const OzmPropertyTable* names = table->GetNameSource();
    const OzmPropertyTable* parent = table->GetParent();
    if (!names || !parent || !SameHandle(memo->mClass, names->GetHandle()) ||
        memo->mClassChanges != names->GetChangeCount() || !SameHandle(memo->mParent, parent->GetHandle()) ||
        memo->mParentChanges != parent->GetChangeCount())
        return false;
    const int ids = int(memo->mPlaceOfId.size());
    // The table's own entries in one walk: they are few and sorted by id.
    const OzmPropertyTableEntry* entries = table->GetOwnEntries();
    const int own = table->GetEntryCount();
    for (int i = 0; i < own; ++i)
    {
        const int id = entries[i].GetId();
        if (id < memo->mFirstId) continue;
        if (id >= ids) break;
        const int place = memo->mPlaceOfId[size_t(id)];
        if (place == -2 || (place >= position && place < position + count)) return false;
    }
    pass.FoundRun(position, count);
    return true;
}

// Keeps the records of the table block the codec is in that changed
// nothing, as the reading found them, for the next table of the class.
void KeepQuietRecords(OzmIO& io, const OzmIORecordFilter& filter, QuietPass& pass, int records)
{
    RecordMemo& memo = *pass.mMemo;
    const int places = std::min(records, kMemoPlaces);
    bool keep[kMemoPlaces];
    for (int i = 0; i < places; ++i) keep[i] = pass.mAgreed && pass.mIds[i] >= 0;
    OzmKeepRecords(io, filter, keep, places, memo.mRecords);
    memo.mDataTypeWord = pass.mStyle.mDataTypeWord;
    memo.mClass = pass.mClass;
    memo.mClassChanges = pass.mClassChanges;
    memo.mParent = pass.mParent;
    memo.mParentChanges = pass.mParentChanges;
    const int kept = int(memo.mRecords.mRecords.size());
    memo.mIds.assign(size_t(kept), -1);
    memo.mPlaceOfId.clear();
    memo.mFirstId = INT_MAX;
    for (int i = 0; i < kept; ++i)
    {
        if (memo.mRecords.mRecords[size_t(i)].mSize == 0) continue;
        const int id = pass.mIds[i];
        memo.mIds[size_t(i)] = id;
        if (size_t(id) >= memo.mPlaceOfId.size()) memo.mPlaceOfId.resize(size_t(id) + 1, -1);
        int& place = memo.mPlaceOfId[size_t(id)];
        place = place == -1 ? i : -2;
        memo.mFirstId = std::min(memo.mFirstId, id);
    }
}

// Reads every record named recordName of the table block the codec is in.
// Records the load tagged are passed over while they still change nothing;
// one that does is measured and read. The answer: how many records there were.
int ReadTableRecords(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types,
                     const OzmPropertyRecordStyle& style, const OzmPropertyReadTarget& target, QuietPass* pass)
{
    if (!io.BeginFieldRead(style.mFieldName)) return 0;
    int position = 0;
    for (;;)
    {
        const unsigned char* list;
        size_t size;
        int count;
        const void* tag = OzmCurrentRecordTag(io, list, size, count);
        // Only a tagged record starts records to pass over.
        if (pass && tag)
        {
            int passed = 0;
            const bool more = OzmPassTaggedRecords(io, StillQuiet, RunStillQuiet, pass, position, passed);
            position += passed;
            if (!more) return position;
            tag = OzmCurrentRecordTag(io, list, size, count);
        }
        const OzmDataTypeNameCache::QuietRecord* quiet = nullptr;
        if (!tag || OzmCompleteCurrentRecord(io))
            quiet = ReadRecordAt(io, object, status, types, style, target, position);
        if (pass) pass->FoundSlot(position, quiet);
        io.EndFieldRead();
        ++position;
        if (!io.BeginFieldReadAgain()) return position;
    }
}

// The load's filter: a record whose place held the same plain values last
// time is tagged with that place's slot.
const void* KnownRecord(void* context, int index, const unsigned char* list, OzmUInt64 length, OzmUInt64 count)
{
    const OzmDataTypeNameCache::QuietRecord* slot = static_cast<OzmDataTypeNameCache*>(context)->QuietAt(index);
    if (!slot || slot->mId == -1 || !slot->mPlain || OzmUInt64(slot->mCount) != count ||
        slot->mBytes.size() != length || std::memcmp(slot->mBytes.data(), list, size_t(length)) != 0)
        return nullptr;
    static_cast<OzmDataTypeNameCache*>(context)->TagGeneration(index) = slot->mGeneration;
    return slot;
}
}  // namespace

bool OzmReadPropertyTable(OzmIO& io, OzmObject& object, OzmStatus& status, OzmDataTypeNameCache* types,
                          const OzmPropertyReadTarget& target)
{
    const bool properties70 = io.BeginFieldRead("Properties70");
    if (!properties70 && !io.BeginFieldRead("Properties60")) return false;
    OzmIORecordFilter filter;
    filter.mName = "Property";
    filter.mNameLength = 8;
    filter.mCheck = KnownRecord;
    filter.mContext = types;
    // Objects of a class repeat their tables: runs of the records the last
    // table of the class kept are recognised whole. Little-endian binary
    // files only, whose plain values the kept records are.
    const OzmPropertyTable* table = object.RootProperty.GetTable();
    const OzmPropertyTable* parent = table ? table->GetParent() : nullptr;
    RecordMemo* memo = types && parent && io.IsBinary() && !io.IsBigEndian() ? &types->Memo(parent) : nullptr;
    filter.mMemo = memo ? &memo->mRecords : nullptr;
    if (!(types ? OzmBeginFilteredBlockRead(io, filter) : io.BeginBlockRead()))
    {
        io.EndFieldRead();
        return true;
    }
    object.RootProperty.BeginCreateOrFindProperty();
    if (OzmObject* attribute = target.mAttribute) attribute->RootProperty.BeginCreateOrFindProperty();
    const OzmPropertyRecordStyle style = properties70 && io.GetFieldInstanceCount("P") > 0
                                             ? OzmPropertyRecordStyle()
                                             : OzmVersion6PropertyStyle(properties70);
    if (types)
    {
        // Made in place: an optional would clear its places' ids first.
        QuietPass pass(*types, style, target, object.RootProperty.GetTable(),
                       target.mAttribute ? target.mAttribute->RootProperty.GetTable() : nullptr, memo);
        const int records = ReadTableRecords(io, object, status, types, style, target, &pass);
        if (memo && pass.mFresh && style.mKeepInheritedValues) KeepQuietRecords(io, filter, pass, records);
    }
    else
        ReadTableRecords(io, object, status, types, style, target, nullptr);
    if (OzmObject* attribute = target.mAttribute) attribute->RootProperty.EndCreateOrFindProperty();
    object.RootProperty.EndCreateOrFindProperty();
    io.EndBlockRead();
    io.EndFieldRead();
    return true;
}
