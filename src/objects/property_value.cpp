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

// Types whose value read or written as the same type is a plain copy of
// its bytes (a bool is not: any non-zero byte reads as true).
bool IsPlainCopy(EOzmType type)
{
    return (type >= eOzmDouble && type <= eOzmDouble4x4) || type == eOzmInt || type == eOzmEnum;
}
}  // namespace

OzmPropertyValue::OzmPropertyValue() : mRefCount(0), mType(eOzmUndefined), mSeparate(nullptr) {}

OzmPropertyValue::OzmPropertyValue(const OzmPropertyValue& other)
    : mRefCount(other.mRefCount), mType(other.mType), mSeparate(nullptr)
{
    if (mType == eOzmReference)
    {
        // A reference is an address owned elsewhere: copied as it is.
        std::memcpy(mInline, other.mInline, sizeof(void*));
        return;
    }
    if (!OzmTypeConstruct(mType, mInline, kInlineCapacity)) return;
    const void* source = other.GetData();
    if (source) OzmTypeCopy(GetData(), mType, source, mType);
}

OzmPropertyValue* OzmPropertyValue::Create(const void* source, EOzmType type)
{
    OzmPropertyValue* value = new OzmPropertyValue();
    value->mType = type;
    try
    {
        OzmTypeConstruct(type, value->mInline, kInlineCapacity);
        if (source && type != eOzmReference) value->Set(source, type);
    }
    catch (...)
    {
        value->Destroy();
        throw;
    }
    return value;
}

OzmPropertyValue* OzmPropertyValue::Clone() const
{
    return Create(GetData(), mType);
}

void OzmPropertyValue::DecRef()
{
    if (--mRefCount == 0) Destroy();
}

void OzmPropertyValue::Destroy()
{
    DestroyStorage();
    delete this;
}

void OzmPropertyValue::DestroyStorage()
{
    if (!IsInline() && !mSeparate) return;
    OzmTypeDestruct(mType, mInline, kInlineCapacity);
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
static_assert(sizeof(OzmDouble4x4) > kInlineCapacity && sizeof(OzmDouble4) <= kInlineCapacity &&
                  sizeof(OzmBlob) <= kInlineCapacity && sizeof(OzmDistance) <= kInlineCapacity &&
                  sizeof(OzmDateTime) <= kInlineCapacity,
              "the matrix is the only value type kept outside the record");
