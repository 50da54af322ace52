#include "objects/class_id.h"

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "objects/property.h"

struct OzmClassRecord
{
    OzmString mName;
    OzmClassRecord* mParent = nullptr;
    OzmObjectAllocateFunc mAllocate = nullptr;
    OzmString mFileTypeName;
    OzmString mFileSubTypeName;
    OzmString mObjectTypePrefix;
    // Invalid until the first object of the class is initialised.
    OzmProperty mRootProperty;
    int mInstanceCount = 0;
};

OzmClassId OzmClassId::CreateRecord(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                                    const char* fileTypeName, const char* fileSubTypeName)
{
    OzmClassRecord* record = OzmHookNew<OzmClassRecord>();
    try
    {
        record->mName = name ? name : "";
        record->mParent = parent.mRecord;
        record->mAllocate = allocate;
        record->mFileTypeName = fileTypeName ? fileTypeName : "";
        record->mFileSubTypeName = fileSubTypeName ? fileSubTypeName : "";
    }
    catch (...)
    {
        OzmHookDelete(record);
        throw;
    }
    return OzmClassId(record);
}

const char* OzmClassId::GetName() const
{
    return mRecord ? mRecord->mName.Buffer() : "";
}

OzmClassId OzmClassId::GetParent() const
{
    return OzmClassId(mRecord ? mRecord->mParent : nullptr);
}

bool OzmClassId::Is(const OzmClassId& other) const
{
    for (const OzmClassRecord* record = mRecord; record; record = record->mParent)
        if (record == other.mRecord) return true;
    return false;
}

OzmObject* OzmClassId::Create(OzmManager* manager, const char* name, const OzmObject* source) const
{
    if (!mRecord || !mRecord->mAllocate) return nullptr;
    return mRecord->mAllocate(manager, name, source);
}

const char* OzmClassId::GetOzmFileTypeName(bool askParent) const
{
    if (!mRecord) return "";
    const OzmClassRecord* record = mRecord;
    if (askParent)
        while (record->mFileTypeName.IsEmpty() && record->mParent) record = record->mParent;
    return record->mFileTypeName.Buffer();
}

const char* OzmClassId::GetOzmFileSubTypeName() const
{
    return mRecord ? mRecord->mFileSubTypeName.Buffer() : "";
}

bool OzmClassId::SetOzmFileTypeName(const char* name)
{
    if (!mRecord) return false;
    mRecord->mFileTypeName = name ? name : "";
    return true;
}

bool OzmClassId::SetOzmFileSubTypeName(const char* name)
{
    if (!mRecord) return false;
    mRecord->mFileSubTypeName = name ? name : "";
    return true;
}

const char* OzmClassId::GetObjectTypePrefix() const
{
    if (!mRecord) return "";
    const OzmClassRecord* record = mRecord;
    while (record->mObjectTypePrefix.IsEmpty() && record->mParent) record = record->mParent;
    return record->mObjectTypePrefix.Buffer();
}

void OzmClassId::SetObjectTypePrefix(const char* prefix)
{
    if (mRecord) mRecord->mObjectTypePrefix = prefix ? prefix : "";
}

bool OzmClassId::SetAllocator(OzmObjectAllocateFunc allocate)
{
    if (!mRecord) return false;
    mRecord->mAllocate = allocate;
    return true;
}

OzmProperty* OzmClassId::GetRootClassDefaultProperty() const
{
    return mRecord ? &mRecord->mRootProperty : nullptr;
}

int OzmClassId::ClassInstanceIncRef() const
{
    return mRecord ? ++mRecord->mInstanceCount : 0;
}

int OzmClassId::ClassInstanceDecRef() const
{
    return mRecord ? --mRecord->mInstanceCount : 0;
}

int OzmClassId::GetInstanceRef() const
{
    return mRecord ? mRecord->mInstanceCount : 0;
}

void OzmClassId::Destroy()
{
    OzmHookDelete(mRecord);
    mRecord = nullptr;
}
