/*
 * Keeps trees of typed properties in arrays of entries sorted by id, where a table can sit over a
 * parent table and hold just what it adds or overrides. Lookups walk from the nearest table to the
 * farthest and take definition, value and connection record separately, from the first entry that
 * has the part. A table and its instances draw ids from one shared counter, so an id means the
 * same property along the chain. Inserting or removing entries raises a table's change count,
 * which tells when its cached name index is stale. A table that is destroyed first copies into its
 * instances what they saw through it.
 */
#include "objects/property_table.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#include "base/alloc.h"
#include "base/hook_new.h"
#include "base/symbol_pool.h"
#include "objects/object.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

// ---- OzmPropertyInfo ------------------------------------------------------

OzmPropertyInfo::OzmPropertyInfo()
    : mRefCount(0), mName(nullptr), mLabel(nullptr), mType(eOzmUndefined), mDataTypeTable(nullptr),
      mUserTag(0), mLimits{nullptr, nullptr, nullptr, nullptr}, mLimitType(eOzmUndefined), mUserData(nullptr),
      mEnumList(nullptr)
{}

OzmPropertyInfo::~OzmPropertyInfo()
{
    for (void*& limit : mLimits)
    {
        // The storage was allocated under mLimitType, so it is given back under that type,
        // whatever the definition's type is by now.
        if (limit) OzmTypeDeallocate(mLimitType, limit);
        limit = nullptr;
    }
    OzmHookDelete(mEnumList);
}

// The object starts with a count of zero. The first holder, a table entry or an InfoHold, takes
// the first reference.
OzmPropertyInfo* OzmPropertyInfo::Allocate()
{
    return new OzmPropertyInfo();
}

// The name is interned before the object is allocated, so an exception from interning leaves no
// object behind.
OzmPropertyInfo* OzmPropertyInfo::Create(const char* name, EOzmType type)
{
    const OzmString* handle = OzmSymbolPool::Intern(name);
    OzmPropertyInfo* info = Allocate();
    info->mName = handle;
    info->mType = type;
    return info;
}

// Only the table is stored and mType stays eOzmUndefined. The actual type is found by following
// the table's root, as TypeOf does.
OzmPropertyInfo* OzmPropertyInfo::Create(const char* name, OzmPropertyTable* dataTypeTable)
{
    const OzmString* handle = OzmSymbolPool::Intern(name);
    OzmPropertyInfo* info = Allocate();
    info->mName = handle;
    info->mDataTypeTable = dataTypeTable;
    return info;
}

// Makes the definition and its value in one allocation: the value record is created with extra
// room, and the definition is built inside that room. The two are still counted separately, so
// either may be let go first.
OzmPropertyInfo* OzmPropertyInfo::CreateWithValue(const char* name, OzmPropertyTable* dataTypeTable,
                                                  OzmPropertyValue** value)
{
    const OzmString* handle = OzmSymbolPool::Intern(name);
    void* room = nullptr;
    OzmPropertyValue* record =
        OzmPropertyValue::CreateWithRoom(TypeOf(eOzmUndefined, dataTypeTable), sizeof(OzmPropertyInfo), &room);
    // Built in place in the record's room. mWithValue makes Release run the destructor and hand
    // the room back instead of deleting the object.
    OzmPropertyInfo* info = ::new (room) OzmPropertyInfo();
    info->mWithValue = true;
    info->mName = handle;
    info->mDataTypeTable = dataTypeTable;
    *value = record;
    return info;
}

// Copies just the name and the type, which is what AddProperty needs for the children of a data
// type. Label, limits, enumeration texts, user tag and user data stay behind; CloneDefinition
// takes those along.
OzmPropertyInfo* OzmPropertyInfo::Clone() const
{
    OzmPropertyInfo* info = Allocate();
    info->mName = mName;
    if (mDataTypeTable)
        info->mDataTypeTable = mDataTypeTable;
    else
        info->mType = mType;
    return info;
}

// Copies the whole definition. Limits and the enumeration list get storage of their own, while the
// name and label handles and the user data pointer are shared with the source.
OzmPropertyInfo* OzmPropertyInfo::CloneDefinition() const
{
    OzmPropertyInfo* info = Allocate();
    try
    {
        info->mName = mName;
        info->mLabel = mLabel;
        info->mType = mType;
        info->mDataTypeTable = mDataTypeTable;
        info->mUserTag = mUserTag;
        info->mUserData = mUserData;
        // Set before the first limit is allocated: if a later step throws, the destructor needs
        // this type to free the limits copied so far.
        info->mLimitType = mLimitType;
        for (int i = 0; i < eLimitSlotCount; ++i)
        {
            if (!mLimits[i]) continue;
            info->mLimits[i] = OzmTypeAllocate(mLimitType);
            if (info->mLimits[i]) OzmTypeCopy(info->mLimits[i], mLimitType, mLimits[i], mLimitType);
        }
        if (mEnumList)
        {
            info->mEnumList = OzmHookNew<OzmStringList>();
            info->mEnumList->CopyFrom(*mEnumList);
        }
    }
    catch (...)
    {
        // Nothing has referenced the copy yet, so this takes its count below one and destroys it
        // together with what it already holds.
        info->Release();
        throw;
    }
    return info;
}

// Drops one reference and destroys the definition when none is left. It also disposes of an object
// that was never referenced, since a count of zero falls to -1.
void OzmPropertyInfo::Release()
{
    if (--mRefCount > 0) return;
    if (!mWithValue)
    {
        delete this;
        return;
    }
    // The address is kept for ReleaseRoom, and the destructor runs first, because the limits and
    // the enumeration list have to be freed while the room still exists.
    void* room = this;
    this->~OzmPropertyInfo();
    OzmPropertyValue::ReleaseRoom(room);
}

void OzmPropertyInfo::SetLabel(const char* text)
{
    mLabel = OzmSymbolPool::InternOptional(text);
}

// Resolves a type through data type tables. With table B derived from A, and A's root of type T,
// the first step reads B's root and moves on to A, the second reads T and a null table, and T is
// returned. Without a table the given type is returned unchanged.
EOzmType OzmPropertyInfo::TypeOf(EOzmType type, const OzmPropertyTable* dataTypeTable)
{
    // A derived data type's root refers to its base's table; follow the
    // chain to the table that names a type of its own.
    for (int depth = 0; dataTypeTable && depth < 64; ++depth)
    {
        const OzmPropertyInfo* root = dataTypeTable->GetInfo(0);
        // A table whose root has no definition cannot name a type.
        if (!root) return eOzmUndefined;
        type = root->mType;
        dataTypeTable = root->mDataTypeTable;
    }
    // A table left over here means 64 steps did not reach the end of the chain. The bound also
    // ends the loop if the tables refer to each other in a circle.
    return dataTypeTable ? eOzmUndefined : type;
}

void* OzmPropertyInfo::GetLimit(int slot) const
{
    if (slot < 0 || slot >= eLimitSlotCount) return nullptr;
    return mLimits[slot];
}

// Returns the slot's storage, allocating it on first use. Null comes back for a slot out of range,
// for a type that gets no storage, and when the definition's type has changed since another slot
// was filled.
void* OzmPropertyInfo::GetOrCreateLimit(int slot)
{
    if (slot < 0 || slot >= eLimitSlotCount) return nullptr;
    if (mLimits[slot]) return mLimits[slot];
    EOzmType type = GetType();
    // Every slot of one definition holds the same type.
    for (void* limit : mLimits)
        if (limit && type != mLimitType) return nullptr;
    void* storage = OzmTypeAllocate(type);
    if (!storage) return nullptr;
    // Recorded only once the allocation has worked, so a failed call leaves the existing limits
    // and their type as they were.
    mLimitType = type;
    mLimits[slot] = storage;
    return storage;
}

OzmStringList* OzmPropertyInfo::GetOrCreateEnumList()
{
    if (!mEnumList) mEnumList = OzmHookNew<OzmStringList>();
    return mEnumList;
}

// ---- OzmPropertyTableEntry ------------------------------------------------

void OzmPropertyTableEntry::Clear(int id, int parentId)
{
    // The pointers are overwritten, not released. InsertEntry calls this on a slot whose old bytes
    // were either never set or have just been moved to the next slot, and that moved copy now owns
    // the references.
    mInfo = nullptr;
    mValue = nullptr;
    mRecord = nullptr;
    mParentId = parentId;
    mId = id;
    mFlags = OzmPropertyFlags::MakeInherited();
}

void OzmPropertyTableEntry::Release()
{
    // SetInfo, SetValue and SetConnectionRecord with null, without the calls:
    // a table that goes releases every entry.
    if (mInfo) mInfo->Release();
    mInfo = nullptr;
    if (mValue) mValue->DecRef();
    mValue = nullptr;
    if (mRecord) mRecord->DecRef();
    mRecord = nullptr;
}

bool OzmPropertyTableEntry::IsEmpty() const
{
    // Flags count as content: an override that holds no part but decides a single flag bit has a
    // nonzero mask and must stay.
    return !mInfo && !mValue && !mRecord && mFlags.GetMask() == 0;
}

// Takes the new reference before dropping the old one, so setting the definition the entry already
// holds cannot destroy it in between.
void OzmPropertyTableEntry::SetInfo(OzmPropertyInfo* info)
{
    if (info) info->IncRef();
    if (mInfo) mInfo->Release();
    mInfo = info;
}

void OzmPropertyTableEntry::SetValue(OzmPropertyValue* value)
{
    // Same order as in SetInfo: the value may be the one already held.
    if (value) value->IncRef();
    if (mValue) mValue->DecRef();
    mValue = value;
}

void OzmPropertyTableEntry::SetConnectionRecord(OzmPropertyConnectionPoint* record)
{
    // Taken first here as well, since dropping a record's last reference also drops its
    // connections.
    if (record) record->IncRef();
    if (mRecord) mRecord->DecRef();
    mRecord = record;
}

// InsertEntry moves entries with memcpy, memmove and realloc, and RemoveOwnEntry copies one out.
// None of this touches a reference count, so the references simply travel with the bytes.
static_assert(std::is_trivially_copyable_v<OzmPropertyTableEntry>, "entries move as plain bytes");

// ---- OzmPropertyTable: construction --------------------------------------

namespace {
// Keeps a new counted object alive while it is handed to entries, and drops
// the creator's reference afterwards (or on an exception).
template <class T, void (T::*Drop)()>
class Hold
{
public:
    // Null is accepted and held as null, so a caller can pass on a value or record that does not
    // exist.
    explicit Hold(T* object) : mObject(object)
    {
        if (mObject) mObject->IncRef();
    }
    ~Hold()
    {
        // If an entry took the object, its own reference keeps it alive past this point. If an
        // exception came first, this is the last reference and the object goes.
        if (mObject) (mObject->*Drop)();
    }
    // A copy would drop the single reference a second time.
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    T* Get() const { return mObject; }

private:
    T* mObject;
};
typedef Hold<OzmPropertyInfo, &OzmPropertyInfo::Release> InfoHold;
typedef Hold<OzmPropertyValue, &OzmPropertyValue::DecRef> ValueHold;
typedef Hold<OzmPropertyConnectionPoint, &OzmPropertyConnectionPoint::DecRef> RecordHold;
}  // namespace

// A table with a parent starts empty and sees everything through that parent. A table without one
// creates the id counter and its own root property.
OzmPropertyTable::OzmPropertyTable(OzmPropertyTable* parent)
    : mEntries(mLocalEntries), mEntryCount(0), mEntryCapacity(kLocalEntries), mParent(parent), mOwner(nullptr),
      mBracketCount(0), mSharedNames(nullptr), mIdCounter(nullptr), mSelf(OzmHandleTable::Acquire(this))
{
    if (parent)
    {
        // The instance shares the parent's counter, so properties added to either get ids that the
        // other does not use.
        parent->LinkInstance(this);
        mIdCounter = parent->mIdCounter;
        ++mIdCounter->mRefCount;
        return;
    }
    try
    {
        mIdCounter = static_cast<IdCounter*>(OzmMemAlloc(sizeof(IdCounter)));
        mIdCounter->mRefCount = 1;
        mIdCounter->mNextId = 0;
        // The counter starts at 0, so this first property gets id 0. Its parent id of -1 marks it
        // as a root.
        AddProperty(-1, "", eOzmUndefined);
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so entries, array,
        // counter and handle are given back here by hand.
        for (int i = 0; i < mEntryCount; ++i) mEntries[i].Release();
        if (mEntries != mLocalEntries) OzmMemFree(mEntries);
        OzmMemFreeIfSet(mIdCounter);
        OzmHandleTable::Release(mSelf);
        throw;
    }
}

OzmPropertyTable::~OzmPropertyTable()
{
    // Handles of this table read as invalid from here on.
    OzmHandleTable::Release(mSelf);

    // Instances first take what they see through this table.
    while (mFirstInstance)
    {
        OzmPropertyTable* instance = mFirstInstance;
        // DetachInstance reads through the instance's parent link, so it has to run while this
        // table's entries are still in place. UnlinkInstance then moves mFirstInstance on, which
        // is what ends the loop.
        DetachInstance(instance);
        UnlinkInstance(instance);
    }

    // Released in id order: releasing a record drops its connections, which
    // their other ends see.
    for (int i = 0; i < mEntryCount; ++i) mEntries[i].Release();
    mEntryCount = 0;
    if (mEntries != mLocalEntries) OzmMemFree(mEntries);
    mEntries = mLocalEntries;
    mEntryCapacity = kLocalEntries;

    if (mParent) mParent->UnlinkInstance(this);
    mParent = nullptr;

    // The counter belongs to the whole family of tables. Detached instances keep using it and go
    // on receiving unused ids, and the last table to go frees it.
    if (--mIdCounter->mRefCount <= 0) OzmMemFree(mIdCounter);
    mIdCounter = nullptr;

    mNames.Free();
    mClassNames.Free();
    mSharedNames = nullptr;
    mBracketCount = 0;
}

// New instances go to the head, so the list runs from the newest to the oldest.
void OzmPropertyTable::LinkInstance(OzmPropertyTable* instance)
{
    instance->mPrevInstance = nullptr;
    instance->mNextInstance = mFirstInstance;
    if (mFirstInstance) mFirstInstance->mPrevInstance = instance;
    mFirstInstance = instance;
    ++mInstanceCount;
}

// Without a previous instance this one is the head, so the head moves on instead. The links are
// cleared afterwards so that none points back into the list.
void OzmPropertyTable::UnlinkInstance(OzmPropertyTable* instance)
{
    if (instance->mPrevInstance)
        instance->mPrevInstance->mNextInstance = instance->mNextInstance;
    else
        mFirstInstance = instance->mNextInstance;
    if (instance->mNextInstance) instance->mNextInstance->mPrevInstance = instance->mPrevInstance;
    instance->mPrevInstance = instance->mNextInstance = nullptr;
    --mInstanceCount;
}

// Makes an instance independent by giving it its own copy of the definitions and values it so far
// saw through the chain, then cuts the parent link. The link must stay until the loop is done, as
// the lookups on the instance go through it.
void OzmPropertyTable::DetachInstance(OzmPropertyTable* instance)
{
    // Covers this table and its ancestors. A larger id is held by the instance itself and needs no
    // copying.
    int end = GetIdEnd();
    for (int id = 0; id < end; ++id)
    {
        OzmPropertyTableEntry* found = instance->FindEntry(id);
        if (!found) continue;
        // Creates an empty entry if the instance only inherits the property. Parts the instance
        // already overrides are left alone by the tests that follow.
        OzmPropertyTableEntry* own = instance->GetOrCreateLocalEntry(id);
        if (!own->GetInfo())
        {
            OzmPropertyInfo* info = instance->GetInfo(id);
            // The whole definition: the instance keeps its labels, limits
            // and enumeration texts once the definition holder is gone.
            if (info) own->SetInfo(info->CloneDefinition());
        }
        if (!own->GetValue())
        {
            OzmPropertyValue* value = instance->GetValue(id);
            if (value) own->SetValue(value->Clone());
        }
        if (FindEntry(id))
        {
            // Bits the instance decides itself win, and the others come from this table's chain.
            // The result is written for all flags, since there is no parent left to ask.
            uint32_t merged = own->GetFlags().GetMergedFlags(GetMergedFlags(id));
            own->GetFlags().SetFlagsWord(OzmPropertyFlags::eAllFlags, merged & OzmPropertyFlags::eAllFlags);
        }
    }
    instance->mParent = nullptr;
    ++instance->mChangeCount;
    if (instance->mSharedNames)
    {
        // An open bracket indexes everything the instance now holds itself.
        instance->mSharedNames = nullptr;
        // BeginCreateOrFind returns at once while the count is not zero. With the parent gone, it
        // then takes the path that indexes the instance's whole table.
        instance->mBracketCount = 0;
        instance->BeginCreateOrFind();
    }
}

// An instance covers the table as a whole, whatever id the reference names, and the result refers
// to the root, id 0. A null table gives the invalid reference.
OzmPropertyReference OzmPropertyTable::CreateInstance(const OzmPropertyReference& reference)
{
    if (!reference.mTable) return OzmPropertyReference();
    return OzmPropertyReference(new OzmPropertyTable(reference.mTable), 0);
}

// The constructor has already made an unnamed root of undefined type; its definition and value are
// replaced here. RemoveProperty on the returned reference deletes the table.
OzmPropertyReference OzmPropertyTable::CreateTypeTable(const char* name, EOzmType type)
{
    OzmPropertyTable* table = new OzmPropertyTable(nullptr);
    try
    {
        OzmPropertyTableEntry* root = table->FindOwnEntry(0);
        root->SetInfo(OzmPropertyInfo::Create(name, type));
        root->SetValue(OzmPropertyValue::Create(nullptr, type));
    }
    catch (...)
    {
        delete table;
        throw;
    }
    return OzmPropertyReference(table, 0);
}

OzmPropertyReference OzmPropertyTable::CreateTypeTable(const char* name, const OzmPropertyReference& baseDataType)
{
    if (!baseDataType.mTable) return OzmPropertyReference();
    OzmPropertyTable* table = new OzmPropertyTable(nullptr);
    try
    {
        OzmPropertyTableEntry* root = table->FindOwnEntry(0);
        // The root names the base table instead of a type, so the value below is created with the
        // type GetType resolves through that table.
        OzmPropertyInfo* info = OzmPropertyInfo::Create(name, baseDataType.mTable);
        root->SetInfo(info);
        root->SetValue(OzmPropertyValue::Create(nullptr, info->GetType()));
    }
    catch (...)
    {
        delete table;
        throw;
    }
    return OzmPropertyReference(table, 0);
}

// Id 0 stands for the table, so the whole table is deleted. For other ids the entry is removed
// from the nearest table holding it: if that is an override, the ancestor's entry shows through
// again. The reference is invalidated only on success.
bool OzmPropertyTable::RemoveProperty(OzmPropertyReference& reference)
{
    OzmPropertyTable* table = reference.mTable;
    if (!table) return false;
    if (reference.mId == 0)
    {
        delete table;
        reference.Invalidate();
        return true;
    }
    OzmPropertyTable* holder = nullptr;
    if (!table->FindEntry(reference.mId, &holder)) return false;
    holder->RemoveOwnEntry(reference.mId);
    reference.Invalidate();
    return true;
}

// ---- Entries ---------------------------------------------------------------

OzmPropertyTableEntry* OzmPropertyTable::InsertEntry(int id, int parentId)
{
    // The id must not be in this table yet. Pointers to entries taken earlier are no longer valid
    // after this call, as the array may be reallocated or its entries shifted.
    ++mChangeCount;
    // An id fresh from the counter is larger than the ones stored here, so it lands at the end and
    // nothing has to move.
    const int at = LowerBound(id);
    if (mEntryCount == mEntryCapacity)
    {
        const int capacity = mEntryCapacity > INT_MAX / 2 ? INT_MAX : mEntryCapacity * 2;
        const size_t bytes = OzmMemCheckedSize(size_t(capacity), sizeof(OzmPropertyTableEntry));
        if (mEntries == mLocalEntries)
        {
            // The local array is part of the table object and cannot be reallocated. It is full at
            // this point, so copying all of its bytes copies live entries only.
            void* block = OzmMemAlloc(bytes);
            std::memcpy(block, static_cast<void*>(mLocalEntries), sizeof(mLocalEntries));
            mEntries = static_cast<OzmPropertyTableEntry*>(block);
        }
        else
        {
            mEntries = static_cast<OzmPropertyTableEntry*>(OzmMemRealloc(mEntries, bytes));
        }
        // Changed only after the larger block exists, so an exception from the allocation leaves
        // array and capacity matching.
        mEntryCapacity = capacity;
    }
    // Only an override of an older property moves the entries after it.
    if (at < mEntryCount)
        std::memmove(static_cast<void*>(mEntries + at + 1), mEntries + at,
                     size_t(mEntryCount - at) * sizeof(OzmPropertyTableEntry));
    ++mEntryCount;
    mEntries[at].Clear(id, parentId);
    return &mEntries[at];
}

void OzmPropertyTable::RemoveOwnEntry(int id)
{
    // Counted even if the id turns out not to be here, which costs no more than building the name
    // index again.
    ++mChangeCount;
    const int at = LowerBound(id);
    if (at >= mEntryCount || mEntries[at].mId != id) return;
    // Out of the array first, then released: the table is consistent when
    // the last reference to a connection record drops its connections.
    OzmPropertyTableEntry removed = mEntries[at];
    // With five entries and at = 2, the 5 - 2 - 1 = 2 entries behind it move down. For the last
    // entry the size is zero.
    std::memmove(static_cast<void*>(mEntries + at), mEntries + at + 1,
                 size_t(mEntryCount - at - 1) * sizeof(OzmPropertyTableEntry));
    --mEntryCount;
    removed.Release();
}

void OzmPropertyTable::RemoveOwnEntryIfEmpty(int id)
{
    // An override with nothing left in it reads the same as no override, so the entry can go once
    // its parts are cleared.
    OzmPropertyTableEntry* entry = FindOwnEntry(id);
    if (entry && entry->IsEmpty()) RemoveOwnEntry(id);
}

namespace {
// FNV-1a over the name, then the parent id.
uint32_t NameHash(int parentId, const char* name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* at = reinterpret_cast<const unsigned char*>(name); *at; ++at)
        hash = (hash ^ *at) * 16777619u;
    hash = (hash ^ uint32_t(parentId)) * 16777619u;
    // Folds the high bits into the low ones, since the index picks a slot by the low bits alone.
    return hash ^ (hash >> 15);
}
}  // namespace

// Probes one slot after the other and returns the matching slot or, failing that, the free one
// where the name would go. This needs a slot count that is a power of two, for the mask, and at
// least one free slot, or the loop would not end.
OzmPropertyTable::NameSlot* OzmPropertyTable::NameIndex::Find(int parentId, const char* name, uint32_t hash) const
{
    const uint32_t mask = uint32_t(mSlotCount - 1);
    for (uint32_t at = hash & mask;; at = (at + 1) & mask)
    {
        NameSlot* slot = &mSlots[at];
        if (slot->mId == -1) return slot;
        // The cheap comparisons come first. Interned names usually match by pointer, so strcmp
        // runs mainly for text from elsewhere.
        if (slot->mHash == hash && slot->mParentId == parentId &&
            (slot->mName == name || std::strcmp(slot->mName, name) == 0))
            return slot;
    }
}

int OzmPropertyTable::NameIndex::Lookup(int parentId, const char* name, uint32_t hash) const
{
    // An index without slots has nothing to probe. A miss ends on a free slot, whose id is the -1
    // to return.
    return mSlotCount > 0 ? Find(parentId, name, hash)->mId : -1;
}

void OzmPropertyTable::NameIndex::Free()
{
    OzmMemFree(mSlots);
    mSlots = nullptr;
    // Zero slots also mean that the index has not been built, which GetClassNameIndex and
    // FindChild test for.
    mSlotCount = 0;
    mCount = 0;
}

void OzmPropertyTable::NameIndex::Reserve(int count)
{
    // Grows to at least twice the number of names: 8 names fit in 16 slots, while 9 need 18 and
    // get 32. An index that is already large enough is left as it is.
    int slots = 16;
    while (slots < INT_MAX / 4 && slots < count * 2) slots *= 2;
    if (slots <= mSlotCount) return;
    NameSlot* block = static_cast<NameSlot*>(OzmMemAlloc(OzmMemCheckedSize(size_t(slots), sizeof(NameSlot))));
    // Free slots are marked with -1 because 0 is a real id, that of the root.
    for (int i = 0; i < slots; ++i) block[i].mId = -1;
    // The names indexed so far move over.
    NameSlot* old = mSlots;
    const int oldCount = mSlotCount;
    // Find works on the members, so the new block has to be in place before the old names are
    // entered. The hash kept in the slot saves computing it again.
    mSlots = block;
    mSlotCount = slots;
    for (int i = 0; i < oldCount; ++i)
        if (old[i].mId != -1) *Find(old[i].mParentId, old[i].mName, old[i].mHash) = old[i];
    OzmMemFree(old);
}

void OzmPropertyTable::NameIndex::Insert(int parentId, const char* name, int id)
{
    // Keeps the index at most half full, which guarantees Find a free slot: in 16 slots the ninth
    // name gives 18 > 16 and triggers growth.
    if ((mCount + 1) * 2 > mSlotCount) Reserve(mCount + 1);
    const uint32_t hash = NameHash(parentId, name);
    NameSlot* slot = Find(parentId, name, hash);
    // The first id for a parent and name stays. Callers insert in ascending id order, so a lookup
    // gives the lowest id, the same one a walk over the children meets first.
    if (slot->mId != -1) return;
    *slot = NameSlot{name, hash, parentId, id};
    ++mCount;
}

void OzmPropertyTable::IndexName(int parentId, const OzmPropertyInfo* info, int id)
{
    if (info) mNames.Insert(parentId, info->GetName(), id);
}

// Returns an index of the definitions this table holds itself, without its parent's. It is built
// on demand and reused until the change count moves.
const OzmPropertyTable::NameIndex& OzmPropertyTable::GetClassNameIndex() const
{
    if (mClassNames.mSlotCount > 0 && mClassNamesChanges == mChangeCount) return mClassNames;
    mClassNames.Free();
    // Even for a table without entries this allocates slots, so the index counts as built
    // afterwards.
    mClassNames.Reserve(mEntryCount);
    for (int i = 0; i < mEntryCount; ++i)
        if (const OzmPropertyInfo* info = mEntries[i].GetInfo())
            mClassNames.Insert(mEntries[i].GetParentId(), info->GetName(), mEntries[i].mId);
    mClassNamesChanges = mChangeCount;
    return mClassNames;
}

int OzmPropertyTable::AddProperty(int parentId, OzmPropertyInfo* info, OzmPropertyValue* value,
                                  OzmPropertyConnectionPoint* record, bool instantiate)
{
    // INT_MAX itself is not handed out, so GetIdEnd can add one to the largest id without
    // overflow. Once the ids are used up, the property is refused with -1.
    if (mIdCounter->mNextId == INT_MAX) return -1;
    int id = mIdCounter->mNextId++;
    // The pointer holds only until the next insertion, so the entry is completed before the
    // children are added below.
    OzmPropertyTableEntry* entry = InsertEntry(id, parentId);
    entry->SetInfo(info);
    entry->SetValue(value);
    entry->SetConnectionRecord(record);
    // A new property holds every flag itself, all clear.
    entry->mFlags.SetFlags(OzmPropertyFlags::eAllFlags, false);
    // Keeps an open bracket's index current, so the new property is found by name at once.
    if (HasNameIndex()) IndexName(parentId, info, id);

    // Only a property with a data type table has children to create.
    OzmPropertyTable* type = instantiate && info ? info->GetDataTypeTable() : nullptr;
    if (!type) return id;
    // The data type's children become children of the new property, each
    // with its own definition, a copy of the value and, where the type's
    // child has a connection record, a fresh record of its own.
    for (int child = type->GetChild(0); child != -1; child = type->GetSibling(child))
    {
        // Takes just the direct children of the type's root. Deeper levels come from the recursive
        // call, where a child's own definition names a data type table.
        OzmPropertyInfo* childInfo = type->GetInfo(child);
        if (!childInfo) continue;
        OzmPropertyValue* childValue = type->GetValue(child);
        InfoHold newInfo(childInfo->Clone());
        ValueHold newValue(childValue ? childValue->Clone() : nullptr);
        // The record is created with the id that the AddProperty call below will hand out, so no
        // other id may be drawn in between.
        RecordHold newRecord(
            type->GetConnectionRecord(child) ? OzmPropertyConnectionPoint::Create(this, mIdCounter->mNextId) : nullptr);
        AddProperty(id, newInfo.Get(), newValue.Get(), newRecord.Get(), true);
    }
    return id;
}

int OzmPropertyTable::AddProperty(int parentId, const char* name, OzmPropertyTable* dataTypeTable, const char* label)
{
    OzmPropertyValue* record = nullptr;
    InfoHold info(OzmPropertyInfo::CreateWithValue(name, dataTypeTable, &record));
    ValueHold value(record);
    // Set before the definition reaches an entry; without a label it stays null.
    if (label) info.Get()->SetLabel(label);
    return AddProperty(parentId, info.Get(), value.Get(), nullptr, true);
}

int OzmPropertyTable::AddProperty(int parentId, const char* name, EOzmType type)
{
    InfoHold info(OzmPropertyInfo::Create(name, type));
    ValueHold value(OzmPropertyValue::Create(nullptr, type));
    // A plain type has no children to create, so instantiation is turned off.
    return AddProperty(parentId, info.Get(), value.Get(), nullptr, false);
}

// ---- Lookup ----------------------------------------------------------------

OzmPropertyTableEntry* OzmPropertyTable::FindEntry(int id, OzmPropertyTable** holder) const
{
    // The nearest entry for the id wins, even if it is an override with few parts of its own. Code
    // that needs a certain part uses GetInfo, GetValue or GetConnectionRecord, which look past
    // entries lacking it.
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        if (OzmPropertyTableEntry* entry = table->FindOwnEntry(id))
        {
            if (holder) *holder = const_cast<OzmPropertyTable*>(table);
            return entry;
        }
    }
    if (holder) *holder = nullptr;
    return nullptr;
}

OzmPropertyInfo* OzmPropertyTable::GetInfo(int id, OzmPropertyTable** holder) const
{
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        // An override that sets only a value or a flag must not hide the ancestor's definition, so
        // the search goes on past it. The holder tells the caller which table the definition lives
        // in.
        if (entry && entry->GetInfo())
        {
            if (holder) *holder = const_cast<OzmPropertyTable*>(table);
            return entry->GetInfo();
        }
    }
    if (holder) *holder = nullptr;
    return nullptr;
}

OzmPropertyValue* OzmPropertyTable::GetValue(int id, OzmPropertyTable** holder) const
{
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        // An instance sees its ancestor's value until its own entry gets one.
        if (entry && entry->GetValue())
        {
            if (holder) *holder = const_cast<OzmPropertyTable*>(table);
            return entry->GetValue();
        }
    }
    if (holder) *holder = nullptr;
    return nullptr;
}

OzmPropertyConnectionPoint* OzmPropertyTable::GetConnectionRecord(int id, OzmPropertyTable** holder) const
{
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        if (entry && entry->GetConnectionRecord())
        {
            if (holder) *holder = const_cast<OzmPropertyTable*>(table);
            return entry->GetConnectionRecord();
        }
    }
    if (holder) *holder = nullptr;
    return nullptr;
}

OzmPropertyFlags* OzmPropertyTable::GetFlags(int id) const
{
    // These are the nearest entry's flags, not merged with the ancestors'. The pointer leads into
    // the entry array and is good only until entries are inserted or removed.
    OzmPropertyTableEntry* entry = FindEntry(id);
    return entry ? &entry->GetFlags() : nullptr;
}

EOzmType OzmPropertyTable::GetType(int id) const
{
    OzmPropertyInfo* info = GetInfo(id);
    return info ? info->GetType() : eOzmUndefined;
}

OzmPropertyTableEntry* OzmPropertyTable::GetOrCreateLocalEntry(int id, bool remove)
{
    if (remove)
    {
        // The removal concerns this table only; ancestors keep their entries for the id.
        RemoveOwnEntry(id);
        return nullptr;
    }
    OzmPropertyTable* holder = nullptr;
    OzmPropertyTableEntry* found = FindEntry(id, &holder);
    // An id unknown to the whole chain gets no entry; new ids come from AddProperty alone.
    if (!found) return nullptr;
    if (holder == this) return found;
    // The new override starts without parts and with inherited flags, so the property reads as
    // before until something is set. It repeats the parent id so that navigation sees the same
    // tree.
    return InsertEntry(id, found->GetParentId());
}

// ---- Navigation ------------------------------------------------------------

int OzmPropertyTable::GetNextId(int id, OzmPropertyTableEntry** entry, OzmPropertyTable** holder) const
{
    // Ids -1 and 0 both start above 0, so the root is not reported. If this table holds 3 and 7
    // and its parent 1, 3 and 5, the calls yield 1, 3 (the parent's entry), 5, 7 and finally -1.
    int after = id < 0 ? 0 : id;
    int best = -1;
    OzmPropertyTableEntry* bestEntry = nullptr;
    const OzmPropertyTable* bestTable = nullptr;
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        // Smallest id above after in this table.
        const int at = after == INT_MAX ? table->mEntryCount : table->LowerBound(after + 1);
        if (at >= table->mEntryCount) continue;
        OzmPropertyTableEntry* candidate = &table->mEntries[at];
        // On a tie the ancestor, seen later, wins.
        if (best == -1 || candidate->mId <= best)
        {
            best = candidate->mId;
            bestEntry = candidate;
            bestTable = table;
        }
    }
    if (entry) *entry = bestEntry;
    if (holder) *holder = const_cast<OzmPropertyTable*>(bestTable);
    return best;
}

int OzmPropertyTable::GetIdEnd() const
{
    // The result is one past the largest id, and 0 if the chain has no entries. As entries are
    // sorted, the last one of a table is enough: ids 0, 1 and 7 give 8.
    int end = 0;
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        if (table->mEntryCount > 0 && table->mEntries[table->mEntryCount - 1].mId + 1 > end)
            end = table->mEntries[table->mEntryCount - 1].mId + 1;
    }
    return end;
}

// Scans upwards from the id itself, which relies on a child being created after its parent and so
// having a larger id. The first hit is the oldest child.
int OzmPropertyTable::GetChild(int id) const
{
    if (id == -1) return -1;
    OzmPropertyTableEntry* entry = nullptr;
    for (int next = GetNextId(id, &entry); next != -1; next = GetNextId(next, &entry))
        if (entry->GetParentId() == id) return next;
    return -1;
}

int OzmPropertyTable::GetSibling(int id) const
{
    if (id == -1) return -1;
    OzmPropertyTableEntry* self = FindEntry(id);
    // Roots have no siblings, though several entries may have the parent id -1.
    if (!self || self->GetParentId() == -1) return -1;
    int parentId = self->GetParentId();
    OzmPropertyTableEntry* entry = nullptr;
    // Searching only above the id yields the later siblings, so GetChild followed by GetSibling
    // visits the children in id order.
    for (int next = GetNextId(id, &entry); next != -1; next = GetNextId(next, &entry))
        if (entry->GetParentId() == parentId) return next;
    return -1;
}

int OzmPropertyTable::GetFirstDescendent(int id) const
{
    if (id == -1) return -1;
    return GetNextDescendent(id, id);
}

// Visits descendants by ascending id, not branch by branch. Passing the last result back in as the
// id continues the walk.
int OzmPropertyTable::GetNextDescendent(int ancestorId, int id) const
{
    OzmPropertyTableEntry* entry = nullptr;
    for (int next = GetNextId(id, &entry); next != -1; next = GetNextId(next, &entry))
    {
        if (entry->GetParentId() == -1) continue;  // another root
        // For an ancestor below 1 any property that is not a root counts, which saves climbing the
        // parents.
        if (ancestorId < 1 || IsDescendent(next, ancestorId)) return next;
    }
    return -1;
}

bool OzmPropertyTable::IsDescendent(int id, int ancestorId) const
{
    // Climbs from parent to parent, starting above the property, so a property is not its own
    // descendent. For an ancestor below 1 the answer is true without looking at the id.
    if (ancestorId < 1) return true;
    OzmPropertyTableEntry* entry = FindEntry(id);
    while (entry)
    {
        int parentId = entry->GetParentId();
        if (parentId == ancestorId) return true;
        if (parentId == -1) return false;
        entry = FindEntry(parentId);
    }
    return false;
}

// ---- Cursor ----------------------------------------------------------------

OzmPropertyCursor::OzmPropertyCursor(const OzmPropertyTable* table) : mLevels(mLocalLevels)
{
    // Each level keeps a raw range into a table's array, nearest table first. Entries of the chain
    // must not be inserted or removed while the cursor is in use.
    int depth = 0;
    for (const OzmPropertyTable* at = table; at; at = at->mParent) ++depth;
    if (depth > kLocalLevels) mLevels = new Level[depth];
    for (const OzmPropertyTable* at = table; at; at = at->mParent)
        mLevels[mLevelCount++] = Level{at->mEntries, at->mEntries + at->mEntryCount};
}

OzmPropertyCursor::~OzmPropertyCursor()
{
    if (mLevels != mLocalLevels) delete[] mLevels;
}

// Merges the sorted arrays of the chain and stops at one property per call, with definition, value
// and merged flags already resolved. Id 0 and other roots are passed over. At the end it returns
// false with an id of -1 and null parts.
bool OzmPropertyCursor::Next()
{
    // An object's table over its class's: the common chain, stepped without
    // the loops over levels.
    if (mLevelCount == 2)
    {
        Level& nearLevel = mLevels[0];
        Level& farLevel = mLevels[1];
        for (;;)
        {
            // The entries are remembered before the levels move on, as they are still compared
            // after the step.
            OzmPropertyTableEntry* const nearEntry = nearLevel.mAt != nearLevel.mEnd ? nearLevel.mAt : nullptr;
            OzmPropertyTableEntry* const farEntry = farLevel.mAt != farLevel.mEnd ? farLevel.mAt : nullptr;
            OzmPropertyTableEntry* farthest;
            if (nearEntry && (!farEntry || nearEntry->mId < farEntry->mId))
            {
                ++nearLevel.mAt;
                farthest = nearEntry;
                mInfo = nearEntry->mInfo;
                mValue = nearEntry->mValue;
                mMergedFlags = nearEntry->mFlags.GetFlags();
            }
            else if (farEntry && (!nearEntry || farEntry->mId < nearEntry->mId))
            {
                ++farLevel.mAt;
                farthest = farEntry;
                mInfo = farEntry->mInfo;
                mValue = farEntry->mValue;
                mMergedFlags = farEntry->mFlags.GetFlags();
            }
            else if (nearEntry)
            {
                // Both tables hold the id, so both move past it; otherwise the class's entry would
                // come up again as a property of its own.
                ++nearLevel.mAt;
                ++farLevel.mAt;
                farthest = farEntry;
                mInfo = nearEntry->mInfo ? nearEntry->mInfo : farEntry->mInfo;
                mValue = nearEntry->mValue ? nearEntry->mValue : farEntry->mValue;
                // The class supplies only the bits the instance does not decide. With near flags 1
                // and mask 3 over far flags 6, the result is 1 | (6 & ~3) = 5: bit 2 stays clear
                // because the instance says so.
                mMergedFlags =
                    nearEntry->mFlags.GetFlags() | (farEntry->mFlags.GetFlags() & ~nearEntry->mFlags.GetMask());
            }
            else
            {
                mId = -1;
                mEntry = nullptr;
                mInfo = nullptr;
                mValue = nullptr;
                mMergedFlags = 0;
                return false;
            }
            mId = farthest->mId;
            // The cursor reports the nearest entry for the id, while the parent test below reads
            // the farthest one.
            mEntry = nearEntry && nearEntry->mId == mId ? nearEntry : farEntry;
            if (mId != 0 && farthest->mParentId != -1) return true;
        }
    }
    for (;;)
    {
        // The smallest id any table holds next; the entry of the farthest
        // table holding it decides whether it is another root, as GetNextId
        // hands out the ancestor's on a tie.
        int next = -1;
        const OzmPropertyTableEntry* farthest = nullptr;
        for (int i = 0; i < mLevelCount; ++i)
        {
            const Level& level = mLevels[i];
            // Using <= lets a later, farther table take over on equal ids.
            if (level.mAt != level.mEnd && (next == -1 || level.mAt->mId <= next))
            {
                next = level.mAt->mId;
                farthest = level.mAt;
            }
        }
        mId = next;
        mEntry = nullptr;
        mInfo = nullptr;
        mValue = nullptr;
        mMergedFlags = 0;
        if (next == -1) return false;
        // Nearest table first, as the lookups along the chain read them;
        // each table holding the id moves past it.
        uint32_t settled = 0;
        for (int i = 0; i < mLevelCount; ++i)
        {
            Level& level = mLevels[i];
            if (level.mAt == level.mEnd || level.mAt->mId != next) continue;
            OzmPropertyTableEntry* entry = level.mAt++;
            if (!mEntry) mEntry = entry;
            if (!mInfo) mInfo = entry->mInfo;
            if (!mValue) mValue = entry->mValue;
            // A nearer table's decision stands: settled collects the bits decided so far, clear
            // ones included, and farther tables add only to the rest.
            mMergedFlags |= entry->mFlags.GetFlags() & ~settled;
            settled |= entry->mFlags.GetMask();
        }
        if (next != 0 && farthest->mParentId != -1) return true;
    }
}

// ---- Names -----------------------------------------------------------------

namespace {
// Folds just the letters A to Z, independent of the locale. Other bytes, such as those of accented
// letters, have to match exactly.
bool EqualNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b)
    {
        unsigned char x = static_cast<unsigned char>(*a);
        unsigned char y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
        // The bytes are equal here, so a zero means that both strings end together.
        if (x == 0) return true;
    }
}
}  // namespace

// Finds a child by name in up to three ways: through the index of an open bracket, through the
// class's ready index, or by walking the children. With several matches the lowest id is returned.
// A data type table restricts the match to properties of that type, and a null name is looked up
// as the empty one.
int OzmPropertyTable::FindChild(int parentId, const char* name, OzmPropertyTable* dataTypeTable,
                                bool caseSensitive) const
{
    if (!name) name = "";
    if (HasNameIndex())
    {
        const uint32_t hash = NameHash(parentId, name);
        int id = mNames.Lookup(parentId, name, hash);
        if (mSharedNames)
        {
            // The first id of the name, whichever index holds it.
            const int shared = mSharedNames->GetClassNameIndex().Lookup(parentId, name, hash);
            if (shared != -1 && (id == -1 || shared < id)) id = shared;
        }
        if (id == -1) return -1;
        if (!dataTypeTable) return id;
        OzmPropertyInfo* info = GetInfo(id);
        // The index knows only the first child of a name. If that one has another data type, a
        // later namesake may still fit, so the search continues below.
        if (info && info->GetDataTypeTable() == dataTypeTable) return id;
    }

    const OzmString* handle = OzmSymbolPool::Find(name);
    if (caseSensitive && handle && parentId != -1 && mParent && !mParent->mParent &&
        mParent->mClassNames.mSlotCount > 0 && mParent->mClassNamesChanges == mParent->mChangeCount)
    {
        // An instance of a class root whose name index is up to date (made
        // when objects of the class are created; a lookup allocates
        // nothing): that index and the few entries of the instance's own
        // answer what the walk below would, unless the instance redefines a
        // class property or a namesake of another type may follow.
        int found = -1;
        bool walk = false;
        for (int i = 0; i < mEntryCount && found == -1; ++i)
        {
            const OzmPropertyTableEntry& own = mEntries[i];
            const OzmPropertyInfo* info = own.GetInfo();
            // An override without a definition cannot change the name or type, so instances that
            // only set values keep the short path.
            if (!info) continue;
            if (mParent->FindOwnEntry(own.mId))
            {
                walk = true;
                break;
            }
            if (own.GetParentId() == parentId && info->GetNameHandle() == handle &&
                (!dataTypeTable || info->GetDataTypeTable() == dataTypeTable))
                found = own.mId;
        }
        if (!walk)
        {
            const int inClass =
                mParent->mClassNames.Lookup(parentId, handle->Buffer(), NameHash(parentId, handle->Buffer()));
            // The lower id wins, as it would in the walk: 12 found here and 5 in the class gives
            // 5. If the class lacks the name, the instance's own result stands, which may be -1.
            if (inClass == -1 || (found != -1 && found < inClass)) return found;
            const OzmPropertyInfo* info = mParent->GetInfo(inClass);
            if (!dataTypeTable || (info && info->GetDataTypeTable() == dataTypeTable)) return inClass;
        }
    }
    for (int child = GetChild(parentId); child != -1; child = GetSibling(child))
    {
        OzmPropertyInfo* info = GetInfo(child);
        if (!info) continue;
        if (dataTypeTable && info->GetDataTypeTable() != dataTypeTable) continue;
        bool match;
        // Interned names are equal exactly when their handles are. Text is compared only if one
        // side has no handle.
        if (caseSensitive)
            match = handle && info->GetNameHandle() ? info->GetNameHandle() == handle
                                                    : std::strcmp(info->GetName(), name) == 0;
        else
            match = EqualNoCase(info->GetName(), name);
        if (match) return child;
    }
    return -1;
}

// Resolves a path segment by segment: with "|" as separator, "a|b" finds a below the parent and
// then b below a. The data type table applies to the last segment only. With null separators the
// whole path is one name.
int OzmPropertyTable::FindHierarchical(int parentId, const char* path, OzmPropertyTable* dataTypeTable,
                                       bool caseSensitive, const char* separators) const
{
    if (!path) path = "";
    for (;;)
    {
        // The length up to the first separator or the end; a terminator at that place means this
        // is the last segment.
        size_t split = separators ? std::strcspn(path, separators) : std::strlen(path);
        if (path[split] == 0) return FindChild(parentId, path, dataTypeTable, caseSensitive);
        // The segment is looked up without copying when it is short.
        char local[256];
        OzmString longSegment;
        const char* segment;
        // Up to 255 characters fit along with the terminator.
        if (split < sizeof(local))
        {
            std::memcpy(local, path, split);
            local[split] = 0;
            segment = local;
        }
        else
        {
            longSegment = OzmString(path, split);
            segment = longSegment.Buffer();
        }
        parentId = FindChild(parentId, segment, nullptr, caseSensitive);
        if (parentId == -1) return -1;
        // Skips the segment and its one separator. Two separators in a row therefore leave an
        // empty segment, which is looked up as an empty name.
        path += split + 1;
    }
}

// Opens a bracket in which lookups by name use an index instead of walking the children, and which
// AddProperty keeps up to date. EndCreateOrFind closes it.
void OzmPropertyTable::BeginCreateOrFind()
{
    if (mBracketCount != 0) return;
    mNames.Free();
    mBracketCount = 1;
    // Works only if the parent has no parent itself, because the class index covers just that
    // table's own entries. Longer chains are indexed in full below.
    if (mParent && !mParent->mParent)
    {
        // The parent's names are indexed once for all its instances; this
        // table adds the ids the parent does not hold.
        mSharedNames = mParent;
        mParent->GetClassNameIndex();
        for (int i = 0; i < mEntryCount; ++i)
        {
            const OzmPropertyTableEntry& entry = mEntries[i];
            if (entry.GetInfo() && !mParent->FindOwnEntry(entry.mId))
                IndexName(entry.GetParentId(), entry.GetInfo(), entry.mId);
        }
        return;
    }
    // The id end is an upper bound for the number of properties, so the index does not have to
    // grow while it is filled.
    mNames.Reserve(GetIdEnd());
    // The root as GetNextId would report it: the farthest ancestor's entry.
    OzmPropertyTableEntry* root = nullptr;
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
        if (OzmPropertyTableEntry* own = table->FindOwnEntry(0)) root = own;
    // GetNextId starts above 0, so the root is entered separately. It goes first to keep the ids
    // ascending.
    if (root && root->GetInfo()) IndexName(root->GetParentId(), root->GetInfo(), 0);
    OzmPropertyTableEntry* entry = nullptr;
    for (int id = GetNextId(0, &entry); id != -1; id = GetNextId(id, &entry))
        if (entry->GetInfo()) IndexName(entry->GetParentId(), entry->GetInfo(), id);
}

// A call without an open bracket does nothing. Only this table's names are freed; the parent's
// index stays cached for its next instance.
void OzmPropertyTable::EndCreateOrFind()
{
    if (mBracketCount == 0) return;
    if (--mBracketCount != 0) return;
    mNames.Free();
    mSharedNames = nullptr;
}

// ---- Other -----------------------------------------------------------------

void OzmPropertyTable::NoteDefinitionChange(int id)
{
    // For definitions altered in place, where no entry is inserted or removed. The count rises in
    // the table that holds the definition, which may be an ancestor, because that table's name
    // index is the stale one.
    OzmPropertyTable* holder = nullptr;
    if (GetInfo(id, &holder)) ++holder->mChangeCount;
}

void OzmPropertyTable::GetReferencingObjects(OzmArray<OzmObject*>& objects) const
{
    // Appends the owners of direct instances; instances of those instances are not followed.
    if (mInstanceCount == 0) return;
    // Callers get the owners in creation order, so the same scene always
    // answers the same way.
    std::vector<OzmObject*, OzmHookAllocator<OzmObject*>> owners;
    owners.reserve(size_t(mInstanceCount));
    for (const OzmPropertyTable* instance = mFirstInstance; instance; instance = instance->mNextInstance)
        owners.push_back(instance->mOwner);
    // The list runs newest first, so it is sorted by unique id. An instance without an owner
    // contributes a null, which sorts as id 0.
    std::sort(owners.begin(), owners.end(), [](const OzmObject* a, const OzmObject* b) {
        return (a ? a->GetUniqueID() : 0) < (b ? b->GetUniqueID() : 0);
    });
    // Existing elements stay: with 2 in the array and 3 owners it grows to 5, and positions 2 to 4
    // are filled.
    int index = objects.GetCount();
    objects.Resize(index + int(owners.size()), true);
    for (OzmObject* owner : owners) objects.SetAt(index++, owner);
}
