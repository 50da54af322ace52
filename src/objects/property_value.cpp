/*
 * Builds, copies, converts and frees reference-counted typed values. Construct or the copy
 * constructor fills the record; Get and Set then work through GetData, which picks the inline slot
 * or the separate storage, and leave conversions to OzmTypeCopy. DecRef leads to Destroy, which
 * tears the value down by its type before the record's memory goes. A record from CreateWithRoom
 * shares one block with a caller's object, and a count at the head of the block decides which
 * release frees it.
 */
#include "objects/property_value.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/double_tuples.h"
#include "objects/blob.h"
#include "objects/date_time.h"
#include "objects/distance.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

namespace {
constexpr size_t kInlineCapacity = 32;

// A block of CreateWithRoom: how many of the record and the room's object
// are alive, the record, then the room.
struct RoomBlockHead
{
    int mAlive;
};
constexpr size_t kRecordOffset = 8;
// The record takes 40 bytes, so the room starts at 8 + 40 = 48, again a multiple of 8.
constexpr size_t kRoomOffset = kRecordOffset + sizeof(OzmPropertyValue);
static_assert(sizeof(RoomBlockHead) <= kRecordOffset && kRoomOffset % 8 == 0, "8-byte aligned parts");

// One part of the block went: the last one frees it.
void ReleaseRoomBlockPart(void* block)
{
    // The count is a plain int, so the two parts must not be released from different threads at
    // the same time.
    if (--static_cast<RoomBlockHead*>(block)->mAlive == 0) OzmMemFree(block);
}

// Types whose value read or written as the same type is a plain copy of
// its bytes (a bool is not: any non-zero byte reads as true).
bool IsPlainCopy(EOzmType type)
{
    // The range test relies on the double types standing in a row in EOzmType; a type inserted
    // among them would be copied as raw bytes too.
    return (type >= eOzmDouble && type <= eOzmDouble4x4) || type == eOzmInt || type == eOzmEnum;
}
}  // namespace

OzmPropertyValue::OzmPropertyValue() : mRefCount(0), mType(eOzmUndefined), mWithRoom(false), mSeparate(nullptr) {}

OzmPropertyValue::OzmPropertyValue(const OzmPropertyValue& other)
    : mRefCount(other.mRefCount), mType(other.mType), mWithRoom(false), mSeparate(nullptr)
{
    if (mType == eOzmReference)
    {
        // A reference is an address owned elsewhere: copied as it is.
        std::memcpy(mInline, other.mInline, sizeof(void*));
        return;
    }
    if (!OzmTypeConstruct(mType, mInline, kInlineCapacity)) return;
    const void* source = other.GetData();
    // A matrix with missing storage gives a null source, and the copy then keeps the value just
    // constructed.
    if (source) OzmTypeCopy(GetData(), mType, source, mType);
}

OzmPropertyValue* OzmPropertyValue::Create(const void* source, EOzmType type)
{
    OzmPropertyValue* value = new OzmPropertyValue();
    try
    {
        value->Construct(type);
        if (source && type != eOzmReference) value->Set(source, type);
    }
    catch (...)
    {
        // Destroy, not a plain delete: the defaulted destructor releases neither the value nor its
        // separate storage.
        value->Destroy();
        throw;
    }
    return value;
}

void OzmPropertyValue::Construct(EOzmType type)
{
    mType = type;
    OzmTypeConstruct(type, mInline, kInlineCapacity);
}

OzmPropertyValue* OzmPropertyValue::CreateWithRoom(EOzmType type, size_t roomBytes, void** room)
{
    char* block = static_cast<char*>(OzmMemAlloc(kRoomOffset + roomBytes));
    // The room counts as alive before anything is built in it, so a caller that gives up on
    // building there must still call ReleaseRoom.
    static_cast<RoomBlockHead*>(static_cast<void*>(block))->mAlive = 2;
    OzmPropertyValue* value = ::new (static_cast<void*>(block + kRecordOffset)) OzmPropertyValue();
    value->mWithRoom = true;
    try
    {
        value->Construct(type);
    }
    catch (...)
    {
        // The block is freed directly because the caller has not received the room yet; one
        // counted release would only bring 2 down to 1 and leak it.
        OzmMemFree(block);
        throw;
    }
    *room = block + kRoomOffset;
    return value;
}

void OzmPropertyValue::ReleaseRoom(void* room)
{
    // room must be the very pointer CreateWithRoom handed out, since the head is found 48 bytes
    // before it.
    ReleaseRoomBlockPart(static_cast<char*>(room) - kRoomOffset);
}

OzmPropertyValue* OzmPropertyValue::Clone() const
{
    return Create(GetData(), mType);
}

void OzmPropertyValue::DecRef()
{
    // A new record has count 0: IncRef makes it 1 and this call destroys it. Without that IncRef
    // the count goes to -1 and nothing is freed.
    if (--mRefCount == 0) Destroy();
}

void OzmPropertyValue::Destroy()
{
    DestroyStorage();
    if (!mWithRoom)
    {
        delete this;
        return;
    }
    // Worked out before the destructor runs, as the record must not be used afterwards. The count
    // lies outside the record, so it can still be read.
    void* block = reinterpret_cast<char*>(this) - kRecordOffset;
    this->~OzmPropertyValue();
    ReleaseRoomBlockPart(block);
}

void OzmPropertyValue::DestroyStorage()
{
    if (!IsInline() && !mSeparate) return;
    OzmTypeDestruct(mType, mInline, kInlineCapacity);
    // With the pointer cleared, a second call for a matrix stops at the test above.
    mSeparate = nullptr;
}

bool OzmPropertyValue::Get(void* destination, EOzmType type) const
{
    const void* data = GetData();
    if (!data) return false;
    if (type == mType && destination && IsPlainCopy(type))
    {
        std::memmove(destination, data, OzmTypeSizeOf(type));
        return true;
    }
    return OzmTypeCopy(destination, type, data, mType);
}

bool OzmPropertyValue::Set(const void* source, EOzmType type)
{
    void* data = GetData();
    if (!data) return false;
    if (type == mType && source && IsPlainCopy(type))
    {
        // memmove, so that source may overlap the record's own storage.
        std::memmove(data, source, OzmTypeSizeOf(type));
        return true;
    }
    return OzmTypeCopy(data, mType, source, type);
}

size_t OzmPropertyValue::GetSizeOf() const
{
    return OzmTypeSizeOf(mType);
}

size_t OzmPropertyValue::GetComponentCount() const
{
    return OzmTypeComponentCount(mType);
}
static_assert(sizeof(OzmPropertyValue) == 40, "count, type and a 32-byte slot");
// IsInline tests for the matrix alone, so any other type larger than 32 bytes would wrongly be
// read from the slot; this stops the build instead.
static_assert(sizeof(OzmDouble4x4) > kInlineCapacity && sizeof(OzmDouble4) <= kInlineCapacity &&
                  sizeof(OzmBlob) <= kInlineCapacity && sizeof(OzmDistance) <= kInlineCapacity &&
                  sizeof(OzmDateTime) <= kInlineCapacity,
              "the matrix is the only value type kept outside the record");
