#include "objects/class_id.h"

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "objects/define_record.h"
#include "objects/property.h"

struct OzmClassRecord
{
    OzmHandleRef mSelf = {0, 0};
    OzmString mName;
    OzmClassId mParent;
    OzmObjectAllocateFunc mAllocate = nullptr;
    OzmString mFileTypeName;
    OzmString mFileSubTypeName;
    OzmString mObjectTypePrefix;
    // Invalid until the first object of the class is initialised.
    OzmProperty mRootProperty;
    // What objects of the class take from their DefineProperties.
    OzmDefineRecord mDefineRecord;
    int mInstanceCount = 0;
};

OzmClassId OzmClassId::CreateRecord(const char* name, const OzmClassId& parent, OzmObjectAllocateFunc allocate,
                                    const char* fileTypeName, const char* fileSubTypeName)
{
    OzmClassRecord* record = OzmHookNew<OzmClassRecord>();
    try
    {
        record->mName = name ? name : "";
        record->mParent = parent;
        record->mAllocate = allocate;
        record->mFileTypeName = fileTypeName ? fileTypeName : "";
        record->mFileSubTypeName = fileSubTypeName ? fileSubTypeName : "";
        record->mSelf = OzmHandleTable::Acquire(record);
    }
    catch (...)
    {
        OzmHookDelete(record);
        throw;
    }
    OzmClassId id;
    id.mRef = record->mSelf;
    return id;
}

const char* OzmClassId::GetName() const
{
    const OzmClassRecord* record = GetRecord();
    return record ? record->mName.Buffer() : "";
}

OzmClassId OzmClassId::GetParent() const
{
    const OzmClassRecord* record = GetRecord();
    return record ? record->mParent : OzmClassId();
}

bool OzmClassId::Is(const OzmClassId& other) const
{
    const OzmClassRecord* target = other.GetRecord();
    if (!target) return false;
    for (const OzmClassRecord* record = GetRecord(); record; record = record->mParent.GetRecord())
        if (record == target) return true;
    return false;
}

OzmObject* OzmClassId::Create(OzmManager* manager, const char* name, const OzmObject* source) const
{
    const OzmClassRecord* record = GetRecord();
    if (!record || !record->mAllocate) return nullptr;
    return record->mAllocate(manager, name, source);
}

const char* OzmClassId::GetOzmFileTypeName(bool askParent) const
{
    const OzmClassRecord* record = GetRecord();
    if (!record) return "";
    if (askParent)
        while (record->mFileTypeName.IsEmpty())
        {
            const OzmClassRecord* parent = record->mParent.GetRecord();
            if (!parent) break;
            record = parent;
        }
    return record->mFileTypeName.Buffer();
}

const char* OzmClassId::GetOzmFileSubTypeName() const
{
    const OzmClassRecord* record = GetRecord();
    return record ? record->mFileSubTypeName.Buffer() : "";
}

bool OzmClassId::SetOzmFileTypeName(const char* name)
{
    OzmClassRecord* record = GetRecord();
    if (!record) return false;
    record->mFileTypeName = name ? name : "";
    return true;
}

bool OzmClassId::SetOzmFileSubTypeName(const char* name)
{
    OzmClassRecord* record = GetRecord();
    if (!record) return false;
    record->mFileSubTypeName = name ? name : "";
    return true;
}

const char* OzmClassId::GetObjectTypePrefix() const
{
    const OzmClassRecord* record = GetRecord();
    if (!record) return "";
    while (record->mObjectTypePrefix.IsEmpty())
    {
        const OzmClassRecord* parent = record->mParent.GetRecord();
        if (!parent) break;
        record = parent;
    }
    return record->mObjectTypePrefix.Buffer();
}

void OzmClassId::SetObjectTypePrefix(const char* prefix)
{
    if (OzmClassRecord* record = GetRecord()) record->mObjectTypePrefix = prefix ? prefix : "";
}

bool OzmClassId::SetAllocator(OzmObjectAllocateFunc allocate)
{
    OzmClassRecord* record = GetRecord();
    if (!record) return false;
    record->mAllocate = allocate;
    return true;
}

OzmProperty* OzmClassId::GetRootClassDefaultProperty() const
{
    OzmClassRecord* record = GetRecord();
    return record ? &record->mRootProperty : nullptr;
}

OzmDefineRecord* OzmClassId::GetDefineRecord() const
{
    OzmClassRecord* record = GetRecord();
    return record ? &record->mDefineRecord : nullptr;
}

int OzmClassId::ClassInstanceIncRef() const
{
    OzmClassRecord* record = GetRecord();
    return record ? ++record->mInstanceCount : 0;
}

int OzmClassId::ClassInstanceDecRef() const
{
    OzmClassRecord* record = GetRecord();
    return record ? --record->mInstanceCount : 0;
}

int OzmClassId::GetInstanceRef() const
{
    const OzmClassRecord* record = GetRecord();
    return record ? record->mInstanceCount : 0;
}

namespace {
unsigned gDestroyCount = 0;
}

unsigned OzmClassId::GetDestroyCount()
{
    return gDestroyCount;
}

void OzmClassId::Destroy()
{
    if (OzmClassRecord* record = GetRecord())
    {
        ++gDestroyCount;
        OzmHandleTable::Release(record->mSelf);
        OzmHookDelete(record);
    }
    *this = OzmClassId();
}
