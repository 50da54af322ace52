/*
 * Keeps each class in a heap record that ids reach through the handle table, looking it up again
 * on each call, so a destroyed class turns into the invalid-id answers instead of a stale pointer.
 * CreateRecord fills a record, caches its ancestors and only then publishes its handle; Destroy
 * takes these steps back. Is answers from the cached ancestors while the global destroy count
 * matches the one they were built under, and otherwise walks the parent handles.
 */
#include "objects/class_id.h"

#include "base/hook_new.h"
#include "base/ozm_string.h"
#include "objects/define_record.h"
#include "objects/property.h"

struct OzmClassRecord
{
    // Copied into the id that CreateRecord answers, and handed back to the table by Destroy.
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
    // The record and its parents, root first, as they stood at creation:
    // Is answers from it while no class has been destroyed since.
    static constexpr int kChainRoom = 15;
    // Plain addresses that are not checked when used, so they may be read only while mChainAt
    // equals gDestroyCount.
    const OzmClassRecord* mChain[kChainRoom] = {};
    int mDepth = -1;  // index of this record in mChain; -1: too deep, walk
    unsigned mChainAt = 0;
};

namespace {
// Goes up with each destroyed record and so puts every chain built earlier out of use at once.
unsigned gDestroyCount = 0;

// Copies the parent's chain and appends the record. A root gets depth 0 and its child depth 1; a
// child of a class at depth 14 would need index 15, which is past the room, so it keeps depth -1,
// and so do classes derived from it.
void BuildChain(OzmClassRecord& record, const OzmClassRecord* parent)
{
    record.mChainAt = gDestroyCount;
    // A parent whose chain predates a destroyed class may hold a record gone.
    const bool parentKnown = !parent || (parent->mDepth >= 0 && parent->mChainAt == gDestroyCount);
    const int depth = !parentKnown ? -1 : parent ? parent->mDepth + 1 : 0;
    // Leaving mDepth at -1 is enough: Is then takes the walk, which has no depth limit.
    if (depth < 0 || depth >= OzmClassRecord::kChainRoom) return;
    for (int i = 0; i < depth; ++i) record.mChain[i] = parent->mChain[i];
    record.mChain[depth] = &record;
    record.mDepth = depth;
}
}  // namespace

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
        BuildChain(*record, parent.GetRecord());
        // Comes last, so when a step throws no handle names the record yet and deleting it is the
        // whole clean-up.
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
    // Needed before the comparisons: an invalid target is no class's ancestor, not even an invalid
    // id's.
    if (!target) return false;
    const OzmClassRecord* self = GetRecord();
    if (self && self->mDepth >= 0 && target->mDepth >= 0 && self->mChainAt == gDestroyCount &&
        target->mChainAt == gDestroyCount)
        return target->mDepth <= self->mDepth && self->mChain[target->mDepth] == target;
    // Parents are held as handles, so the walk ends at a destroyed parent and classes above it no
    // longer count as ancestors.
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
    // Stops at the first name that is not empty, or at the last live ancestor, whose empty name is
    // then the answer.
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
    // A file-class map compares its ids by the text in the record at that moment, so the name has
    // to be settled before the class enters a map.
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
    // Points into the record itself, so it must not be kept beyond Destroy.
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
    // Const because the count lives in the shared record: the handle stays the same and every copy
    // of the id sees the new count.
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

unsigned OzmClassId::GetDestroyCount()
{
    return gDestroyCount;
}

void OzmClassId::Destroy()
{
    if (OzmClassRecord* record = GetRecord())
    {
        // Raised along with the release, since chains of derived classes still hold this record's
        // address.
        ++gDestroyCount;
        // Must precede the delete: it reads mSelf from the record, and afterwards no copy of the
        // id resolves to freed memory.
        OzmHandleTable::Release(record->mSelf);
        OzmHookDelete(record);
    }
    *this = OzmClassId();
}
