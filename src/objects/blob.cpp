/*
 * Keeps three members in step: an empty blob has null, null and 0, any other has a buffer, a count
 * and a positive size. Copying adds to the count and Clear takes from it. Assign with data, and
 * Modify on a shared buffer, move this blob to a buffer of its own.
 */
#include "objects/blob.h"

#include <cstring>

#include "base/alloc.h"

OzmBlob::OzmBlob(int size) : mRefCount(nullptr), mData(nullptr), mSize(0)
{
    if (size <= 0) return;
    mData = OzmMemAlloc(size_t(size));
    try
    {
        mRefCount = static_cast<int*>(OzmMemAlloc(sizeof(int)));
    }
    catch (...)
    {
        // The destructor does not run for a constructor that throws, so the bytes are freed here.
        OzmMemFree(mData);
        mData = nullptr;
        throw;
    }
    *mRefCount = 1;
    mSize = size;
}

OzmBlob::OzmBlob(const OzmBlob& other) : mRefCount(other.mRefCount), mData(other.mData), mSize(other.mSize)
{
    if (mRefCount) ++*mRefCount;
}

OzmBlob& OzmBlob::operator=(const OzmBlob& other)
{
    // On self-assignment the Clear below would empty other too, before its members are read.
    if (this == &other || (mRefCount == other.mRefCount && mData == other.mData)) return *this;
    Clear();
    mRefCount = other.mRefCount;
    mData = other.mData;
    mSize = other.mSize;
    if (mRefCount) ++*mRefCount;
    return *this;
}

void OzmBlob::Assign(const void* data, int size)
{
    if (size <= 0 || !data)
    {
        Clear();
        return;
    }
    // Copy before releasing: data may be this blob's own buffer.
    OzmBlob copy(size);
    std::memcpy(copy.mData, data, size_t(size));
    Clear();
    mRefCount = copy.mRefCount;
    mData = copy.mData;
    mSize = copy.mSize;
    // Emptied so that its destructor releases nothing; the count stays 1 and belongs to this blob.
    copy.mRefCount = nullptr;
    copy.mData = nullptr;
    copy.mSize = 0;
}

void* OzmBlob::Modify()
{
    if (mRefCount && *mRefCount > 1) Assign(mData, mSize);
    return mData;
}

void OzmBlob::Clear()
{
    if (mRefCount && --*mRefCount == 0)
    {
        OzmMemFree(mData);
        OzmMemFree(mRefCount);
    }
    mRefCount = nullptr;
    mData = nullptr;
    mSize = 0;
}

bool OzmBlob::operator==(const OzmBlob& other) const
{
    if (mSize != other.mSize) return false;
    return mSize == 0 || mData == other.mData || std::memcmp(mData, other.mData, size_t(mSize)) == 0;
}
