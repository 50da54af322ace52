#include "objects/property_value.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

namespace {
constexpr size_t kInlineCapacity = 8;
}

OzmPropertyValue::OzmPropertyValue() : mRefCount(0), mType(eOzmUndefined), mSeparate(nullptr) {}

OzmPropertyValue::OzmPropertyValue(const OzmPropertyValue& other)
    : mRefCount(other.mRefCount), mType(other.mType), mSeparate(nullptr)
{
    if (mType == eOzmReference)
    {
        // A reference is an address owned elsewhere: copied as it is.
        std::memcpy(mInline, other.mInline, sizeof(mInline));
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

bool OzmPropertyValue::IsInline() const
{
    return OzmTypeSizeOf(mType) <= kInlineCapacity;
}

const void* OzmPropertyValue::GetData() const
{
    return IsInline() ? static_cast<const void*>(mInline) : mSeparate;
}

void* OzmPropertyValue::GetData()
{
    return IsInline() ? static_cast<void*>(mInline) : mSeparate;
}

bool OzmPropertyValue::Get(void* destination, EOzmType type) const
{
    const void* data = GetData();
    if (!data) return false;
    return OzmTypeCopy(destination, type, data, mType);
}

bool OzmPropertyValue::Set(const void* source, EOzmType type)
{
    void* data = GetData();
    if (!data) return false;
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
static_assert(sizeof(OzmPropertyValue) == 16, "count, type and an 8-byte slot");
