/*
 * Stores functions and their user data in two parallel arrays, where one index names a pair. The
 * embedded-file class remembers two such indices: the setters fill them through Choose, and the
 * Invoke methods look the pair up, cast the function back to its real type and call it with the
 * current context object. An index means something only together with the tables it came from, so
 * copying takes both.
 */
#include "objects/callback.h"

#include "objects/object_manager_link.h"

OzmClassId OzmCallback::ClassId;
OzmClassId OzmEmbeddedFileCallback::ClassId;

// ---- OzmCallback --------------------------------------------------------------

void OzmCallback::TearDown(bool recursive)
{
    mFunctions.Clear();
    mUserData.Clear();
    mContext = nullptr;
    OzmObject::TearDown(recursive);
}

int OzmCallback::AddFunction(OzmCallbackFunc function, void* userData)
{
    // Both arrays grow together, so the index answered for the function also finds its user data.
    mUserData.Add(userData);
    return mFunctions.Add(function);
}

void OzmCallback::SetFunction(int index, OzmCallbackFunc function, void* userData)
{
    mFunctions.SetAt(index, function);
    mUserData.SetAt(index, userData);
}

void OzmCallback::CopyTablesFrom(const OzmCallback& other)
{
    // The user-data pointers are copied, not what they point to: both objects then hand the same
    // data to their functions.
    mFunctions = other.mFunctions;
    mUserData = other.mUserData;
    mContext = other.mContext;
}

// ---- OzmEmbeddedFileCallback ------------------------------------------------------

OzmEmbeddedFileCallback* OzmEmbeddedFileCallback::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmEmbeddedFileCallback*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmEmbeddedFileCallback* OzmEmbeddedFileCallback::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmEmbeddedFileCallback*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmEmbeddedFileCallback::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmEmbeddedFileCallback(manager, name), source);
}

void OzmEmbeddedFileCallback::InitializeFrom(const OzmObject* source)
{
    // Reset before the base call, so that indices set in the course of that call are not
    // overwritten.
    mExtractIndex = -1;
    mEmbedIndex = -1;
    OzmCallback::InitializeFrom(source);
}

OzmObject& OzmEmbeddedFileCallback::CopyFrom(const OzmObject& source)
{
    // Only an object of exactly this class passes, which the static_cast below relies on.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    OzmCallback::CopyFrom(source);
    const OzmEmbeddedFileCallback& other = static_cast<const OzmEmbeddedFileCallback&>(source);
    mExtractIndex = other.mExtractIndex;
    mEmbedIndex = other.mEmbedIndex;
    CopyTablesFrom(other);
    return *this;
}

void OzmEmbeddedFileCallback::Choose(int& index, OzmCallbackFunc function, void* userData)
{
    // A null function overwrites an existing slot but never adds one. Setting embed and then
    // extract on empty tables gives indices 0 and 1; embed set to null keeps index 0 with a null
    // function, and a later embed function reuses slot 0.
    if (index >= 0)
        SetFunction(index, function, userData);
    else if (function)
        index = AddFunction(function, userData);
}

void OzmEmbeddedFileCallback::SetEmbedFunction(OzmEmbedFileFunc function, void* userData)
{
    Choose(mEmbedIndex, reinterpret_cast<OzmCallbackFunc>(function), userData);
}

void OzmEmbeddedFileCallback::SetExtractFunction(OzmExtractFileFunc function, void* userData)
{
    Choose(mExtractIndex, reinterpret_cast<OzmCallbackFunc>(function), userData);
}

int32_t OzmEmbeddedFileCallback::InvokeEmbed(const char* filePath, void** buffer, size_t* size)
{
    // TearDown empties the tables but leaves the indices, so the upper bound matters as much as
    // the -1 test.
    if (mEmbedIndex < 0 || mEmbedIndex >= mFunctions.GetCount()) return 0;
    OzmCallbackFunc function = mFunctions.GetAt(mEmbedIndex);
    if (!function) return 0;
    return reinterpret_cast<OzmEmbedFileFunc>(function)(mUserData.GetAt(mEmbedIndex), mContext, filePath, buffer, size);
}

int32_t OzmEmbeddedFileCallback::InvokeExtract(const char* filePath, const void* data, size_t size)
{
    if (mExtractIndex < 0 || mExtractIndex >= mFunctions.GetCount()) return 0;
    OzmCallbackFunc function = mFunctions.GetAt(mExtractIndex);
    if (!function) return 0;
    return reinterpret_cast<OzmExtractFileFunc>(function)(mUserData.GetAt(mExtractIndex), mContext, filePath, data,
                                                          size);
}
