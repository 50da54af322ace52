/*
 * Writes property records quickly by keeping the part before the value already encoded. Write
 * finds a Shape for the property's name, data type, flags and style, first through the hint for
 * its position and then through a hash table, and Build encodes a new shape's prefix into mBytes.
 * Record copies header and prefix into a run of bytes borrowed from the OzmIO, and the value is
 * encoded behind them. Properties without a fast form go to OzmWritePropertyRecord. Finish must
 * close the run before anything else is written to the same OzmIO.
 */
#include "fileio/native/v6/property_record_cache.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/ozm_string.h"
#include "fileio/native/codec/ozm_io.h"
#include "objects/data_type.h"
#include "objects/object.h"
#include "objects/property.h"
#include "objects/property_table.h"
#include "objects/property_value.h"
#include "objects/type_conversion.h"
#include "platform/text_case.h"

namespace {
using Flags = OzmPropertyFlags;

// One bit for each choice, so that styles compare as one number: a data type word with a node
// attribute mark gives 1 + 4 = 5.
uint8_t StyleBits(const OzmPropertyRecordStyle& style)
{
    return uint8_t((style.mDataTypeWord ? 1 : 0) | (style.mMemberLetters ? 2 : 0) | (style.mNodeAttributeMark ? 4 : 0));
}

// Name and data type are hashed by address, not by content. The style's field name is left out, so
// shapes that differ only there start at the same slot and are told apart by the comparison in
// Find. The upper half of the product is returned because the low bits, which the slot mask keeps,
// would otherwise depend on the low bits of the key alone.
size_t Hash(const void* name, const void* dataType, uint32_t flags, uint8_t styleBits)
{
    const uint64_t key = (uint64_t(reinterpret_cast<uintptr_t>(name)) >> 3) ^
                         (uint64_t(reinterpret_cast<uintptr_t>(dataType)) << 7) ^ (uint64_t(flags) << 3) ^ styleBits;
    return size_t((key * 0x9E3779B97F4A7C15ull) >> 32);
}

// As the limits of a user property are written: a value clamped to an int.
int ClampToInt(double value)
{
    // Converting NaN or an out-of-range double to int is undefined in C++, so these cases are
    // settled first. An infinite limit ends up as the lowest or highest int.
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int>::lowest())) return std::numeric_limits<int>::lowest();
    if (value >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    return int(value);
}

// OzmProperty::GetMinLimit and HasMinLimit (or the maximum's) from the
// definition: whether a finite limit is set, and its value.
bool FiniteLimit(const OzmPropertyInfo& info, int slot, double& limit)
{
    limit = 0.0;
    const void* held = info.GetLimit(slot);
    // The limit is held in a type of its own and converted to double. An infinite one counts as
    // not set, so callers must go by the result and not by the number left in limit.
    if (held) OzmTypeCopy(&limit, eOzmDouble, held, info.GetLimitType());
    return held && std::isfinite(limit);
}

// The stored value read as type into out (size bytes, zeroed by the
// caller), as OzmProperty::Get reads it.
void ReadValue(const OzmPropertyValue* value, EOzmType type, void* out, size_t size)
{
    // A missing value leaves the caller's zeros in place, which is how a refused value comes to be
    // written as zero.
    if (!value) return;
    if (value->GetType() == type)
        std::memcpy(out, value->GetData(), size);
    else
        value->Get(out, type);
}

// A type letter, then the payload as it lies in memory: 5 bytes for an int or float, 9 for a
// double.
void PutTyped(unsigned char* at, char code, const void* payload, size_t width)
{
    at[0] = (unsigned char)code;
    std::memcpy(at + 1, payload, width);
}
}  // namespace

// The slot count must stay a power of two, because size minus one serves as the mask; Grow keeps
// this by doubling. A slot of -1 is empty, any other number is an index into mShapes.
OzmPropertyRecordCache::OzmPropertyRecordCache() : mSlots(256, -1) {}

OzmPropertyRecordCache::~OzmPropertyRecordCache()
{
    // Gives back the reference that Find took on each shape's definition.
    for (Shape& shape : mShapes) const_cast<OzmPropertyInfo*>(shape.mHeld)->Release();
}

// Headers and numbers are copied straight from memory, which fits only a binary file in
// little-endian order. Write does not test this again, so the caller has to ask first.
bool OzmPropertyRecordCache::Applies(OzmIO& io)
{
    return io.IsBinary() && !io.IsBigEndian();
}

const OzmPropertyRecordCache::Shape& OzmPropertyRecordCache::Find(const OzmPropertyInfo* info, uint32_t flags,
                                                                  const OzmPropertyRecordStyle& style, int position)
{
    const OzmString* name = info->GetNameHandle();
    const OzmPropertyTable* dataType = info->GetDataTypeTable();
    const uint8_t styleBits = StyleBits(style);
    // The field name is compared by address too: equal text at another address simply makes a
    // second shape.
    const auto same = [&](const Shape& shape) {
        return shape.mName == name && shape.mDataType == dataType && shape.mFlags == flags &&
               shape.mStyleBits == styleBits && shape.mFieldName == style.mFieldName;
    };
    // A negative position means the caller wants no hint.
    if (position >= 0 && size_t(position) >= mHints.size()) mHints.resize(size_t(position) + 1, -1);
    const size_t mask = mSlots.size() - 1;
    // Probing goes on to the next slot and wraps at the end. It stops because at most half of the
    // slots are taken, so an empty one is met sooner or later.
    for (size_t at = Hash(name, dataType, flags, styleBits) & mask;; at = (at + 1) & mask)
    {
        int index = mSlots[at];
        if (index >= 0 && !same(mShapes[size_t(index)])) continue;
        if (index < 0)
        {
            // At the limit nothing more is stored or held; shapes already known are still found.
            if (mShapes.size() >= kMaxShapes) return mSlow;
            // The definition is held so that its name and data type stay
            // for the whole write.
            const_cast<OzmPropertyInfo*>(info)->IncRef();
            Shape shape;
            shape.mName = name;
            shape.mDataType = dataType;
            shape.mFieldName = style.mFieldName;
            shape.mFlags = flags;
            shape.mStyleBits = styleBits;
            shape.mHeld = info;
            Build(shape, style);
            index = int(mShapes.size());
            mSlots[at] = index;
            mShapes.push_back(shape);
            // With 256 slots, the 129th shape makes 258 > 256 and doubles the table. The slot
            // number is stale after that, but the index stays right.
            if (2 * mShapes.size() > mSlots.size()) Grow();
        }
        if (position >= 0) mHints[size_t(position)] = index;
        return mShapes[size_t(index)];
    }
}

void OzmPropertyRecordCache::Grow()
{
    // Only the slots are laid out anew. Shapes keep their indices, so the hints stay valid, and as
    // all shapes differ no comparison is needed to place them.
    OzmHookVector<int> slots(mSlots.size() * 2, -1);
    const size_t mask = slots.size() - 1;
    for (size_t i = 0; i < mShapes.size(); ++i)
    {
        const Shape& shape = mShapes[i];
        size_t at = Hash(shape.mName, shape.mDataType, shape.mFlags, shape.mStyleBits) & mask;
        while (slots[at] >= 0) at = (at + 1) & mask;
        slots[at] = int(i);
    }
    mSlots.swap(slots);
}

// Each early return comes before the first byte goes into mBytes, so a shape left to the usual
// path takes no room there.
void OzmPropertyRecordCache::Build(Shape& shape, const OzmPropertyRecordStyle& style)
{
    const OzmPropertyInfo* info = shape.mHeld;
    const char* fieldName = style.mFieldName ? style.mFieldName : "";
    shape.mFieldNameLength = uint32_t(std::strlen(fieldName));
    // A quoted field name is written without its quotes: the usual path.
    if (fieldName[0] == '"' || shape.mFieldNameLength > 255) return;

    // What OzmWritePropertyRecord writes before the value.
    const OzmDataType dataType = info->GetDataTypeTable() ? OzmDataType(info->GetDataTypeTable(), 0) : OzmDataType();
    const EOzmType type = dataType.GetType();
    const bool animatable = (shape.mFlags & Flags::eAnimatable) != 0;
    const char* typeWord = animatable ? dataType.GetName() : OzmGetDataTypeNameForIO(dataType);
    const char* dataTypeName = dataType.GetName();
    if (!typeWord || !dataTypeName) return;
    char letters[kOzmMaxFlagLetters + 1];
    OzmPropertyFlagLetters(shape.mFlags, style, letters);
    const char* words[4] = {info->GetName(), typeWord, nullptr, letters};
    // Null leaves the word out, while an empty string is written as an empty word. The data type's
    // name is spelled out only when it differs from the type word in more than case.
    if (style.mDataTypeWord) words[2] = OzmPlatformCompareNoCase(dataTypeName, typeWord) != 0 ? dataTypeName : "";

    switch (type)
    {
    case eOzmBool:
    case eOzmInt:
        shape.mKind = eInt;
        shape.mType = type;
        break;
    case eOzmEnum:
    case eOzmEnumList:
        // Both kinds are read as eOzmEnum and written as one int.
        shape.mKind = eInt;
        shape.mType = eOzmEnum;
        break;
    case eOzmFloat:
        shape.mKind = eFloat;
        shape.mType = type;
        break;
    case eOzmDouble:
    case eOzmDouble2:
    case eOzmDouble3:
    case eOzmDouble4:
        shape.mKind = eDoubles;
        shape.mType = type;
        // Relies on the four double types having consecutive values: eOzmDouble3 gives 3 numbers
        // in 27 bytes.
        shape.mDoubles = uint8_t(type - eOzmDouble + 1);
        shape.mValueSize = uint8_t(9 * shape.mDoubles);
        shape.mValueCount = shape.mDoubles;
        break;
    case eOzmString:
        shape.mKind = eText;
        shape.mType = type;
        break;
    case eOzmUndefined:
    case eOzmReference:
        // No value follows: size and count are not set here, and the record ends with its prefix.
        shape.mKind = eNone;
        break;
    default:  // written by the usual path
        return;
    }
    if (shape.mKind == eInt || shape.mKind == eFloat)
    {
        shape.mValueSize = 5;
        shape.mValueCount = 1;
    }
    // A user property's limits follow its value; enumeration items take
    // the usual path.
    if (shape.mFlags & Flags::eUserDefined)
    {
        // Only int and double properties may let their value stand in for missing limits, and only
        // when animatable; a float without limits gets none.
        switch (type)
        {
        case eOzmEnum:
        case eOzmEnumList:
            shape.mKind = eSlow;
            return;
        case eOzmInt:
            shape.mLimits = eIntLimits;
            shape.mValueForLimits = animatable;
            break;
        case eOzmDouble:
            shape.mLimits = eDoubleLimits;
            shape.mValueForLimits = animatable;
            break;
        case eOzmFloat:
            shape.mLimits = eDoubleLimits;
            break;
        default:
            break;
        }
    }

    // The field's name first, as a record holds it: the whole record
    // after its header is then one piece.
    mBytes.push_back((unsigned char)shape.mFieldNameLength);
    mBytes.insert(mBytes.end(), fieldName, fieldName + shape.mFieldNameLength);
    // Kept as an offset, since mBytes may move as later shapes add to it. Record counts back from
    // here over the name and its length byte.
    shape.mPrefixAt = uint32_t(mBytes.size());
    for (const char* word : words)
    {
        if (!word) continue;
        const size_t length = std::strlen(word);
        const size_t at = mBytes.size();
        // An encoded string takes five bytes more than its text.
        mBytes.resize(at + 5 + length);
        OzmIO::EncodeStringValue(word, length, mBytes.data() + at);
        ++shape.mPrefixCount;
    }
    shape.mPrefixSize = uint32_t(mBytes.size() - shape.mPrefixAt);
}

namespace {
// The value of a fixed-size kind encoded at out. Inlined, as Record is:
// both run once per record, and their calls cost as much as their work.
template <class Shape>
[[gnu::always_inline]] inline void EncodeValue(const Shape& shape, const OzmPropertyValue* value, unsigned char* out)
{
    if (shape.mDoubles)
    {
        // Starts at zero, so a missing value still fills the whole size announced in the header.
        double numbers[4] = {};
        ReadValue(value, shape.mType, numbers, sizeof(double) * shape.mDoubles);
        for (int i = 0; i < shape.mDoubles; ++i) PutTyped(out + 9 * i, 'D', numbers + i, 8);
    }
    else if (shape.mType == eOzmFloat)
    {
        float number = 0.0f;
        ReadValue(value, eOzmFloat, &number, sizeof(number));
        PutTyped(out, 'F', &number, 4);
    }
    else if (shape.mType == eOzmBool)
    {
        OzmBool truth = false;
        ReadValue(value, eOzmBool, &truth, sizeof(truth));
        // A truth value has no letter of its own here; it is written as the int 0 or 1.
        const int number = truth ? 1 : 0;
        PutTyped(out, 'I', &number, 4);
    }
    else if (shape.mValueSize)  // an int or an enumeration
    {
        int number = 0;
        ReadValue(value, shape.mType, &number, sizeof(number));
        PutTyped(out, 'I', &number, 4);
    }
}

bool Ask(OzmObject* owner, const OzmProperty& property)
{
    // The event takes a property it may change, so it gets a copy of the constant one.
    OzmProperty self(property);
    return owner->OnPropertyEvent(OzmObject::eBeforeGetValue, self);
}
}  // namespace

void OzmPropertyRecordCache::Finish(OzmIO& io)
{
    // Does nothing without an open run, so it may be called at any time. Only the bytes really
    // used are handed over.
    if (!mRun) return;
    io.EndEncodedRecords(mRunUsed);
    mRun = nullptr;
    mRunUsed = 0;
}

[[gnu::always_inline]] inline unsigned char* OzmPropertyRecordCache::Record(OzmIO& io, const Shape& shape, size_t size,
                                                                            int count)
{
    // Asked once and then kept, so one cache must not serve files with different header widths.
    if (!mHeaderWidth) mHeaderWidth = io.FieldWidthForRecords();
    const size_t head = size_t(3 * mHeaderWidth);
    const size_t body = 1 + shape.mFieldNameLength + shape.mPrefixSize;
    // With 4-byte header fields, a one-letter field name, a 40-byte prefix and an int value, this
    // is 12 + (1 + 1 + 40) + 5 = 59 bytes.
    const size_t total = head + body + size;
    // The used part never exceeds the room, so the subtraction cannot wrap.
    if (!mRun || total > mRunRoom - mRunUsed)
    {
        // The old run is closed even when no new one can be had, so that the caller may go on with
        // the usual calls.
        Finish(io);
        mRun = io.BeginEncodedRecords(total, mRunRoom, mRunPosition);
        if (!mRun) return nullptr;
    }
    unsigned char* at = mRun + mRunUsed;
    const OzmUInt64 end = mRunPosition + mRunUsed + total;
    // Covers the words and the value but neither header nor field name: 45 in the example of 59
    // bytes. The end, in contrast, is a position in the whole file.
    const uint64_t length = shape.mPrefixSize + size;
    const uint64_t values = uint64_t(shape.mPrefixCount + count);
    if (mHeaderWidth == 4)
    {
        const uint32_t fields[3] = {uint32_t(end), uint32_t(values), uint32_t(length)};
        std::memcpy(at, fields, sizeof(fields));
    }
    else
    {
        const uint64_t fields[3] = {end, values, length};
        std::memcpy(at, fields, sizeof(fields));
    }
    std::memcpy(at + head, mBytes.data() + shape.mPrefixAt - 1 - shape.mFieldNameLength, body);
    mRunUsed += total;
    // The bytes from here on are already counted as used, so the caller must fill exactly size of
    // them.
    return at + head + body;
}

void OzmPropertyRecordCache::Write(OzmIO& io, const OzmProperty& property, const OzmPropertyRecordStyle& style,
                                   const OzmPropertyCursor& cursor, OzmObject* owner, int position)
{
    const uint32_t flags = cursor.GetMergedFlags();
    const OzmPropertyInfo* info = cursor.GetInfo();
    const OzmPropertyTableEntry* entry = cursor.GetEntry();
    // Children write their whole names: the usual path.
    if ((flags & Flags::eNotSavable) || !info || !entry || entry->GetParentId() != 0)
    {
        // The run is closed first, or this record would be written while earlier ones are still
        // pending.
        Finish(io);
        OzmWritePropertyRecord(io, property, style, cursor);
        return;
    }
    // Most often the shape written at this place last time.
    const Shape* hinted = nullptr;
    // A negative position turns into a huge number here and fails the test.
    if (size_t(position) < mHints.size() && mHints[size_t(position)] >= 0)
    {
        hinted = &mShapes[size_t(mHints[size_t(position)])];
        // Another object may have a different property at the same place, so the hint is checked
        // against the same five parts Find compares.
        if (hinted->mName != info->GetNameHandle() || hinted->mDataType != info->GetDataTypeTable() ||
            hinted->mFlags != flags || hinted->mFieldName != style.mFieldName || hinted->mStyleBits != StyleBits(style))
            hinted = nullptr;
    }
    const Shape& shape = hinted ? *hinted : Find(info, flags, style, position);
    if (shape.mKind == eSlow)
    {
        Finish(io);
        OzmWritePropertyRecord(io, property, style, cursor);
        return;
    }

    // The value is read as OzmProperty::Get reads it: the owner is asked
    // first, and a refusal or a missing value writes zero.
    const OzmPropertyValue* value = cursor.GetValue();
    if (owner && shape.mKind != eNone && !Ask(owner, property)) value = nullptr;
    // Points into mBytes, which only Build extends, so it holds until the next new shape.
    const unsigned char* prefix = mBytes.data() + shape.mPrefixAt;
    if (shape.mKind == eText)
    {
        WriteText(io, shape, prefix, value);
        return;
    }
    // Room for the largest case, four doubles and two double limits.
    unsigned char local[4 * 9 + 2 * 9];
    size_t size = shape.mValueSize;
    int count = shape.mValueCount;
    if (shape.mLimits != eNoLimits)
    {
        // OzmWritePropertyRecord's limits: a limit not set is the widest
        // value; with neither set, an animatable property's value stands
        // for both (read as a double, the owner asked again).
        EncodeValue(shape, value, local);
        // A user int of 7 with a minimum of 0 and no maximum is followed by 0 and 2147483647:
        // three values in 15 bytes.
        double low = 0.0, high = 0.0;
        bool hasLow = FiniteLimit(*info, OzmPropertyInfo::eMinLimit, low);
        bool hasHigh = FiniteLimit(*info, OzmPropertyInfo::eMaxLimit, high);
        if (!hasLow && !hasHigh && shape.mValueForLimits)
        {
            const OzmPropertyValue* again = cursor.GetValue();
            if (owner && !Ask(owner, property)) again = nullptr;
            // An animatable value of 3 gives the limits 3 and 3; a refused or missing one gives 0
            // and 0.
            ReadValue(again, eOzmDouble, &low, sizeof(low));
            high = low;
            hasLow = hasHigh = true;
        }
        if (hasLow || hasHigh)
        {
            const double limits[2] = {hasLow ? low : -std::numeric_limits<double>::infinity(),
                                      hasHigh ? high : std::numeric_limits<double>::infinity()};
            for (double limit : limits)
            {
                if (shape.mLimits == eIntLimits)
                {
                    const int number = ClampToInt(limit);
                    PutTyped(local + size, 'I', &number, 4);
                    size += 5;
                }
                else
                {
                    PutTyped(local + size, 'D', &limit, 8);
                    size += 9;
                }
            }
            count += 2;
        }
        // The header needs the final size, which is known only now; that is why value and limits
        // were gathered in local first.
        if (unsigned char* at = Record(io, shape, size, count))
        {
            std::memcpy(at, local, size);
            return;
        }
    }
    else if (unsigned char* at = Record(io, shape, size, count))
    {
        // The size is fixed, so the value goes straight into the run without a copy in between.
        EncodeValue(shape, value, at);
        return;
    }
    else
        EncodeValue(shape, value, local);
    // No room left in the write buffer (or a field still open): the same
    // values through the usual calls.
    io.BeginFieldWrite(shape.mFieldName);
    io.WriteEncodedValues(prefix, shape.mPrefixSize, shape.mPrefixCount);
    // A record without a value has size 0 and ends after its prefix.
    if (size) io.WriteEncodedValues(local, size, count);
    io.EndFieldWrite();
}

void OzmPropertyRecordCache::WriteText(OzmIO& io, const Shape& shape, const unsigned char* prefix,
                                       const OzmPropertyValue* value)
{
    // A string value is used where it lies; another type is converted into this local, which must
    // live until the text is written. A missing value leaves it empty and writes an empty string.
    OzmString converted;
    const char* text;
    if (value && value->GetType() == eOzmString)
        text = static_cast<const OzmString*>(value->GetData())->Buffer();
    else
    {
        if (value) value->Get(&converted, eOzmString);
        text = converted.Buffer();
    }
    // The text ends at its first zero byte, whatever length the string itself has.
    const size_t length = std::strlen(text);
    if (unsigned char* at = Record(io, shape, 5 + length, 1))
    {
        OzmIO::EncodeStringValue(text, length, at);
        return;
    }
    // Reached when Record could get no run for the text; it has closed the previous one, so these
    // calls follow in order.
    io.BeginFieldWrite(shape.mFieldName);
    io.WriteEncodedValues(prefix, shape.mPrefixSize, shape.mPrefixCount);
    io.WriteValueString(text);
    io.EndFieldWrite();
}
