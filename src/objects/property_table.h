#pragma once
// Property storage.
//
// Every property lives in an OzmPropertyTable and is addressed by the table
// and a signed 32-bit id (OzmPropertyReference). There are three kinds of
// tables:
//   - a class root table (no parent): the definitions and defaults of one
//     object class's properties;
//   - an instance table (made with a parent): one per object, holding only
//     what differs from the table it is an instance of;
//   - a data-type table (no parent, made by CreateTypeTable): its root
//     property names a data type and gives its value type.
//
// A lookup that fails in a table continues in its parent, the parent's
// parent and so on. A table and all its (direct or indirect) instances draw
// ids from one shared counter, so an id means the same property everywhere
// in the family; ids are never reused. The root property of every table is
// id 0 with parent id -1, and a property's children always have greater ids
// than the property.
//
// Each id a table holds itself has an OzmPropertyTableEntry: its definition
// (OzmPropertyInfo, shared and counted), its value (OzmPropertyValue,
// counted), its connection record and its flags (OzmPropertyFlags: a word
// and the mask of bits held locally). A null info, value or record means
// "taken from the parent chain"; a flag bit outside the mask likewise.
// A table keeps its entries by ascending id in one contiguous array, so a
// lookup reads a cache line or two; a pointer to an entry (or to its flags)
// stays valid until that table adds or removes an entry of its own.
//
// Quick map of the API (ids are -1 when absent, pointers null):
//   building      OzmPropertyTable(parent), CreateInstance, CreateTypeTable,
//                 AddProperty, RemoveProperty, TransferToParent
//   lookup        FindEntry, GetInfo, GetValue, GetConnectionRecord, GetFlags,
//                 GetType, GetOrCreateLocalEntry
//   navigation    GetNextId, GetIdEnd, GetChild, GetSibling,
//                 GetFirstDescendent, GetNextDescendent, IsDescendent
//   names         FindChild, FindHierarchical, BeginCreateOrFind,
//                 EndCreateOrFind
//   inheritance   GetMergedFlags, ModifyFlag, SetFlagInheritType,
//                 GetFlagInheritType, SetValueInheritance,
//                 SetFlagsInheritance, GetValueInheritType, SetValue
//
// A class root table for objects is CreateTypeTable(class name,
// eOzmUndefined): a parentless table whose root carries the name.
//
// Names are interned in the symbol pool (OzmSymbolPool), which must exist
// while tables are built (the manager keeps it).
//
// Every table holds a slot of the handle table (base/handle_table.h) from
// its construction to its destruction: property handles keep that slot,
// never the table's address, so a handle outliving its table reads as
// invalid instead of reaching freed memory.
//
// Nothing here is locked; one thread uses a family of tables at a time.

#include <cstddef>
#include <cstdint>

#include "base/block_allocator.h"
#include "base/handle_table.h"
#include "base/hook_new.h"
#include "base/ozm_array.h"
#include "base/ozm_string.h"
#include "base/ozm_types.h"
#include "base/red_black_tree.h"
#include "base/string_list.h"
#include "objects/property_connection_point.h"
#include "objects/property_flags.h"
#include "objects/property_reference.h"
#include "objects/property_value.h"

class OzmObject;
class OzmPropertyTable;

// The definition of a property, shared by every entry that refers to it.
class OzmPropertyInfo : public OzmHookAllocated
{
public:
    enum
    {
        eMinLimit = 0,
        eMaxLimit = 2,
        eLimitSlotCount = 4
    };

    // A new definition with count 0, named name (interned; null: empty).
    static OzmPropertyInfo* Create(const char* name, EOzmType type);
    // The same, typed by a data type's table.
    static OzmPropertyInfo* Create(const char* name, OzmPropertyTable* dataTypeTable);
    // The same, with a new value record of its type (count 0, the type's
    // default) in *value: the two share one block, so a property declared
    // by name costs one allocation. Each is still released on its own.
    static OzmPropertyInfo* CreateWithValue(const char* name, OzmPropertyTable* dataTypeTable,
                                            OzmPropertyValue** value);

    // A new definition with this name and data-type table or type, and
    // nothing else (no label, limits, tag, user data or enumeration texts).
    OzmPropertyInfo* Clone() const;
    // A new definition with everything this one holds: name, type, label,
    // user tag, user data, limits and enumeration texts.
    OzmPropertyInfo* CloneDefinition() const;

    void IncRef() { ++mRefCount; }
    // Drops one reference; the last one frees the definition.
    void Release();
    int GetRefCount() const { return mRefCount; }

    // Interned handles: equal texts have equal handles.
    const OzmString* GetNameHandle() const { return mName; }
    const char* GetName() const { return mName ? mName->Buffer() : ""; }
    // Null when there is no label.
    const OzmString* GetLabelHandle() const { return mLabel; }
    // The label becomes the interned text; null clears it.
    void SetLabel(const char* text);

    // The value type: the root type of the data-type table when there is
    // one (following derived data types down to their base), else the
    // definition's own type.
    EOzmType GetType() const { return mDataTypeTable ? TypeOf(mType, mDataTypeTable) : mType; }
    OzmPropertyTable* GetDataTypeTable() const { return mDataTypeTable; }

    int GetUserTag() const { return mUserTag; }
    void SetUserTag(int tag) { mUserTag = tag; }
    void* GetUserData() const { return mUserData; }
    void SetUserData(void* data) { mUserData = data; }

    // Limit slot storage, holding a value of the property's type; null when
    // unset or for a slot outside [0, eLimitSlotCount).
    void* GetLimit(int slot) const;
    // The slot's storage, made (default value of the type) when missing;
    // null for a type without a size or a slot out of range.
    void* GetOrCreateLimit(int slot);
    EOzmType GetLimitType() const { return mLimitType; }

    // The enumeration texts; null until first made.
    OzmStringList* GetEnumList() const { return mEnumList; }
    OzmStringList* GetOrCreateEnumList();

private:
    // The value type of a definition of type and data-type table.
    static EOzmType TypeOf(EOzmType type, const OzmPropertyTable* dataTypeTable);
    static OzmPropertyInfo* Allocate();
    OzmPropertyInfo();
    ~OzmPropertyInfo();
    OzmPropertyInfo(const OzmPropertyInfo&) = delete;
    OzmPropertyInfo& operator=(const OzmPropertyInfo&) = delete;

    int mRefCount;
    bool mWithValue = false;  // in the block of a value (CreateWithValue)
    const OzmString* mName;
    const OzmString* mLabel;
    EOzmType mType;
    OzmPropertyTable* mDataTypeTable;
    int mUserTag;
    void* mLimits[eLimitSlotCount];
    EOzmType mLimitType;  // the type the limit slots were made in
    void* mUserData;
    OzmStringList* mEnumList;
};

// One id held by one table, kept in the table's array of entries.
class OzmPropertyTableEntry
{
public:
    // No info, value or record, and no local flag bit.
    bool IsEmpty() const;

    int GetId() const { return mId; }
    int GetParentId() const { return mParentId; }
    OzmPropertyInfo* GetInfo() const { return mInfo; }
    OzmPropertyValue* GetValue() const { return mValue; }
    OzmPropertyConnectionPoint* GetConnectionRecord() const { return mRecord; }
    OzmPropertyFlags& GetFlags() { return mFlags; }
    const OzmPropertyFlags& GetFlags() const { return mFlags; }

    // Each setter counts the new object and releases the one held before;
    // null leaves the field inherited.
    void SetInfo(OzmPropertyInfo* info);
    void SetValue(OzmPropertyValue* value);
    void SetConnectionRecord(OzmPropertyConnectionPoint* record);

private:
    friend class OzmPropertyTable;
    friend class OzmPropertyCursor;

    // Made and moved only by its table, as plain bytes.
    OzmPropertyTableEntry() = default;
    // An entry holding nothing: every field and flag bit inherited.
    void Clear(int id, int parentId);
    // Releases info, value and record.
    void Release();

    OzmPropertyInfo* mInfo;
    OzmPropertyValue* mValue;
    OzmPropertyConnectionPoint* mRecord;
    int mParentId;
    int mId;
    OzmPropertyFlags mFlags;
};

// Every property below the root of a table's chain, in the order
// GetFirstDescendent(0) / GetNextDescendent(0, id) give them, with what the
// chain holds for each: the tables' sorted entry arrays are walked side by
// side once, so a step costs no search. The tables must not change while a
// cursor walks them.
class OzmPropertyCursor
{
public:
    explicit OzmPropertyCursor(const OzmPropertyTable* table);
    ~OzmPropertyCursor();
    OzmPropertyCursor(const OzmPropertyCursor&) = delete;
    OzmPropertyCursor& operator=(const OzmPropertyCursor&) = delete;

    // Moves to the next property; false (and id -1) past the last.
    bool Next();

    int GetId() const { return mId; }
    // What FindEntry, GetInfo, GetValue and GetMergedFlags answer for the id.
    OzmPropertyTableEntry* GetEntry() const { return mEntry; }
    OzmPropertyInfo* GetInfo() const { return mInfo; }
    OzmPropertyValue* GetValue() const { return mValue; }
    uint32_t GetMergedFlags() const { return mMergedFlags; }

private:
    // One table of the chain: its next entry not yet handed out.
    struct Level
    {
        OzmPropertyTableEntry* mAt;
        OzmPropertyTableEntry* mEnd;
    };
    static constexpr int kLocalLevels = 6;

    Level mLocalLevels[kLocalLevels];
    Level* mLevels;  // mLocalLevels, or a block for a deeper chain
    int mLevelCount = 0;
    int mId = -1;
    OzmPropertyTableEntry* mEntry = nullptr;
    OzmPropertyInfo* mInfo = nullptr;
    OzmPropertyValue* mValue = nullptr;
    uint32_t mMergedFlags = 0;
};

class OzmPropertyTable : public OzmHookAllocated
{
public:
    // RemoveProperty of a root deletes its table, so tables are always made
    // with new (or through the Create functions below).

    // With a parent: an instance of it, holding nothing yet and sharing its
    // id counter. Without: a root table whose root property (id 0) has an
    // empty name and type eOzmUndefined.
    explicit OzmPropertyTable(OzmPropertyTable* parent = nullptr);
    // Instances of this table become self-contained first: each takes its
    // own copy of every definition, value and merged flag word it saw
    // through this table, and loses its parent. Connection records are not
    // copied.
    ~OzmPropertyTable();
    OzmPropertyTable(const OzmPropertyTable&) = delete;
    OzmPropertyTable& operator=(const OzmPropertyTable&) = delete;

    // ---- Building --------------------------------------------------------

    // A new instance of reference's table; answers (new table, 0), or the
    // invalid reference when reference has no table.
    static OzmPropertyReference CreateInstance(const OzmPropertyReference& reference);
    // A parentless table whose root property is named name and has type
    // (and a value of that type); answers (table, 0).
    static OzmPropertyReference CreateTypeTable(const char* name, EOzmType type);
    // The same, typed by a base data type's table (reference (table, 0)), so
    // it reports the base's value type; invalid when base has no table.
    static OzmPropertyReference CreateTypeTable(const char* name, const OzmPropertyReference& baseDataType);
    // Removes the property from the nearest table of the chain that holds
    // it (for an ancestor's property: from every instance of that ancestor);
    // id 0 deletes the whole table. Children are not touched. reference is
    // made invalid; false when nothing was removed.
    static bool RemoveProperty(OzmPropertyReference& reference);

    // Adds a property under parentId and answers its id (-1 only when the
    // family has used every id). Counts info, value and record. With
    // instantiate, an info typed by a data-type table brings copies of that
    // table's child properties along, to any depth.
    int AddProperty(int parentId, OzmPropertyInfo* info, OzmPropertyValue* value, OzmPropertyConnectionPoint* record,
                    bool instantiate);
    // A new definition named name, typed by the data-type table (its
    // children instantiated), with a default value of its type and the
    // label, when one is given.
    int AddProperty(int parentId, const char* name, OzmPropertyTable* dataTypeTable, const char* label = nullptr);
    // A new definition named name of type, with a default value.
    int AddProperty(int parentId, const char* name, EOzmType type);

    // Moves the declarations held by this table into its parent: the parent
    // takes each definition, value object and local flags, and this table
    // keeps only entries that carry a connection record.
    void TransferToParent();

    // ---- Lookup along the chain -----------------------------------------

    // The first entry for id in this table or an ancestor; holder receives
    // the table that holds it. What these lookups answer may belong to an
    // ancestor and be seen by all its instances: change values through
    // SetValue and flags through ModifyFlag / SetFlagInheritType, which
    // make them local first.
    OzmPropertyTableEntry* FindEntry(int id, OzmPropertyTable** holder = nullptr) const;
    // Whether this table itself holds an entry for id (its parents not asked).
    bool HoldsOwnEntry(int id) const { return FindOwnEntry(id) != nullptr; }
    // The first non-null field along the chain; holder receives its table.
    OzmPropertyInfo* GetInfo(int id, OzmPropertyTable** holder = nullptr) const;
    OzmPropertyValue* GetValue(int id, OzmPropertyTable** holder = nullptr) const;
    OzmPropertyConnectionPoint* GetConnectionRecord(int id, OzmPropertyTable** holder = nullptr) const;
    // The record of this table's own entry for id, null when it has none.
    OzmPropertyConnectionPoint* GetOwnConnectionRecord(int id) const
    {
        const OzmPropertyTableEntry* entry = FindOwnEntry(id);
        return entry ? entry->GetConnectionRecord() : nullptr;
    }
    // The flags of the entry FindEntry finds (not merged); null when none.
    OzmPropertyFlags* GetFlags(int id) const;
    // The value type of the info found for id; eOzmUndefined when none.
    EOzmType GetType(int id) const;
    // Start bringing the table's own fields and first entries, or the
    // value found for id, into the cache, so that reads about to come wait
    // for their memory together rather than one after the other.
    void Prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 64);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 128);
        __builtin_prefetch(reinterpret_cast<const char*>(this) + 192);
    }
    void PrefetchValue(int id) const
    {
        if (const OzmPropertyValue* value = GetValue(id)) __builtin_prefetch(value);
    }

    // This table's own entry for id. Without remove: the own entry, else a
    // new empty one (parent id from the entry found up the chain), else null
    // when no table of the chain holds id. With remove: destroys the own
    // entry if any and answers null.
    OzmPropertyTableEntry* GetOrCreateLocalEntry(int id, bool remove = false);

    // ---- Navigation (ascending ids over this table and its ancestors) ----

    // The smallest id above id (above 0 for -1); -1 when none. entry and
    // holder receive the entry seen with it (an ancestor's when both hold it).
    int GetNextId(int id, OzmPropertyTableEntry** entry = nullptr, OzmPropertyTable** holder = nullptr) const;
    // The smallest id above id that this table holds itself; -1 when none.
    int GetNextOwnId(int id) const
    {
        if (id == INT32_MAX) return -1;
        const int at = id < 0 ? 0 : LowerBound(id + 1);
        return at < mEntryCount ? mEntries[at].mId : -1;
    }
    // This table's own entries, in ascending id order (GetEntryCount of
    // them); valid until the table next changes.
    const OzmPropertyTableEntry* GetOwnEntries() const { return mEntries; }
    // One more than the greatest id held along the chain; 0 when none.
    int GetIdEnd() const;
    int GetChild(int id) const;
    int GetSibling(int id) const;
    int GetFirstDescendent(int id) const;
    int GetNextDescendent(int ancestorId, int id) const;
    // True when ancestorId is below 1 or lies on id's chain of parent ids.
    bool IsDescendent(int id, int ancestorId) const;

    // ---- Names -----------------------------------------------------------

    // The child of parentId named name (and, when dataTypeTable is given,
    // of that data type). While a create-or-find bracket is open the name
    // index answers, matching exactly; otherwise the children are walked,
    // matching exactly or ignoring ASCII case.
    int FindChild(int parentId, const char* name, OzmPropertyTable* dataTypeTable, bool caseSensitive) const;
    // The descendant at path, whose segments are split at any character of
    // separators (a null separator string: path is one name). Only the last
    // segment is tested against dataTypeTable.
    int FindHierarchical(int parentId, const char* path, OzmPropertyTable* dataTypeTable, bool caseSensitive,
                         const char* separators) const;
    // Opens the create-or-find bracket: indexes every named property by
    // (parent id, name) until EndCreateOrFind, so repeated find-or-create
    // runs in logarithmic time. Brackets do not nest.
    void BeginCreateOrFind();
    // Closes an open bracket and empties the index; nothing when closed.
    void EndCreateOrFind();
    bool IsCreateOrFindOpen() const { return mBracketCount != 0; }
    int GetNameIndexCount() const { return mNames.mCount + (mSharedNames ? mSharedNames->mClassNames.mCount : 0); }
    // While a bracket is open on an instance of a parentless table and the
    // instance defines no property of its own: that table, whose class name
    // index alone then answers FindChild and FindHierarchical without a
    // data-type table (so a caller may keep their answers while the class
    // table's change count stays). Null otherwise.
    const OzmPropertyTable* GetNameSource() const
    {
        return mSharedNames && mNames.mCount == 0 ? mSharedNames : nullptr;
    }

    // ---- Inheritance -----------------------------------------------------

    // The flag word of id as seen from this table: each table's local bits
    // over those of the tables above it.
    uint32_t GetMergedFlags(int id) const;
    // Sets (value true) or clears the bits; an override is made only where
    // the merged flags seen from above differ, and dropped again once they
    // agree. False when no table of the chain holds id.
    bool ModifyFlag(int id, uint32_t bits, bool value);
    // eOverride: copy the parent's merged bits into local bits. eInherit:
    // make the bits inherited. False for other types, for an id that no
    // table holds, and for eOverride without a parent.
    bool SetFlagInheritType(int id, uint32_t bits, OzmPropertyFlags::EInheritType type);
    // eOverride when some bit is local here. With chainTest: eOverride when
    // a bit is local here, or local at two levels of the chain.
    OzmPropertyFlags::EInheritType GetFlagInheritType(int id, uint32_t bits, bool chainTest) const;
    // The flag bits for which GetFlagInheritType(id, bit, true) answers
    // eOverride, found in one walk of the chain.
    uint32_t GetModifiedFlags(int id) const;
    // eOverride when this table holds the value. With chainTest: also when
    // the table holding it overrides a value held further up.
    OzmPropertyFlags::EInheritType GetValueInheritType(int id, bool chainTest) const;
    // eOverride: this table's own value (a copy of the inherited one made
    // when needed); eInherit/eDeleted: drop the own value (eInherit only
    // when an ancestor holds one), answering null.
    OzmPropertyValue* SetValueInheritance(int id, OzmPropertyFlags::EInheritType mode);
    // The same for the flags: eOverride gives own flags (all bits still
    // inherited when new); eInherit/eDeleted reset them.
    OzmPropertyFlags* SetFlagsInheritance(int id, OzmPropertyFlags::EInheritType mode);
    // Writes source (of sourceType) into id's value, converting. With the
    // equality check, a value equal to the inherited one is not stored: an
    // override is dropped (true) or not made (false). A write that cannot be
    // converted answers false and leaves the property as it was.
    bool SetValue(int id, const void* source, EOzmType sourceType, bool checkEquality);

    // ---- Other -----------------------------------------------------------

    OzmPropertyTable* GetParent() const { return mParent; }
    // The table's slot in the handle table; stale once the table is gone.
    const OzmHandleRef& GetHandle() const { return mSelf; }
    // The object whose properties these are; null for class root and
    // data-type tables. Set once by the object that owns the table.
    OzmObject* GetOwner() const { return mOwner; }
    void SetOwner(OzmObject* owner) { mOwner = owner; }
    // Number of ids this table holds itself.
    int GetEntryCount() const { return mEntryCount; }
    // The id the family hands out next.
    int GetNextFreeId() const { return mIdCounter->mNextId; }
    int GetInstanceCount() const { return mInstanceCount; }
    // Grows whenever an entry, value or flag of this table, or a definition
    // it holds, changes, so a result worked out from the table can tell that
    // it is stale.
    uint64_t GetChangeCount() const { return mChangeCount; }
    // Counts a change of id's definition (label, limits, enumeration texts,
    // user tag or data) in the table of the chain that holds it.
    void NoteDefinitionChange(int id);
    // Appends the owner of every instance of this table.
    void GetReferencingObjects(OzmArray<OzmObject*>& objects) const;

private:
    friend class OzmPropertyCursor;
    friend class OzmPropertyConnectionPoint;

    struct IdCounter
    {
        int mRefCount;
        int mNextId;
    };

    // A create-or-find name index: (parent id, name) -> the first id, in an
    // open-addressed hash table, so filling it allocates no block per name.
    struct NameSlot
    {
        const char* mName;
        uint32_t mHash;
        int mParentId;
        int mId;  // -1: empty
    };
    struct NameIndex
    {
        NameSlot* mSlots = nullptr;
        int mSlotCount = 0;  // a power of two, or 0 when there is no index
        int mCount = 0;
        // The slot of (parentId, name): its entry, or the empty slot where it goes.
        NameSlot* Find(int parentId, const char* name, uint32_t hash) const;
        // Inserts unless present.
        void Insert(int parentId, const char* name, int id);
        // Room for count names, keeping those held.
        void Reserve(int count);
        void Free();
        // The id of (parentId, name); -1 when absent.
        int Lookup(int parentId, const char* name, uint32_t hash) const;
    };

    // Own entry only (no chain).
    OzmPropertyTableEntry* FindOwnEntry(int id) const
    {
        // A table holding every id from 0 up (a class root) finds its
        // entry at the index of the id.
        if (unsigned(id) < unsigned(mEntryCount) && mEntries[id].mId == id) return &mEntries[id];
        const int at = LowerBound(id);
        return at < mEntryCount && mEntries[at].mId == id ? &mEntries[at] : nullptr;
    }
    // The index of the first own entry whose id is not below id (the count
    // when none); the halving does not branch on the ids, which would be
    // mispredicted half of the time.
    int LowerBound(int id) const
    {
        if (mEntryCount == 0) return 0;
        const OzmPropertyTableEntry* base = mEntries;
        int count = mEntryCount;
        while (count > 1)
        {
            const int half = count >> 1;
            base = base[half - 1].mId < id ? base + half : base;
            count -= half;
        }
        return int(base - mEntries) + (base->mId < id ? 1 : 0);
    }
    // A new empty own entry for id (which the table must not hold yet).
    OzmPropertyTableEntry* InsertEntry(int id, int parentId);
    void RemoveOwnEntry(int id);
    void RemoveOwnEntryIfEmpty(int id);
    // Inserts (parentId, name) -> id unless present.
    void IndexName(int parentId, const OzmPropertyInfo* info, int id);
    // The names of every property of this parentless table, kept between
    // brackets for its instances and made again once the table changed.
    const NameIndex& GetClassNameIndex() const;
    bool HasNameIndex() const { return mNames.mCount > 0 || mSharedNames; }
    // Copies what instance sees through this table into its own entries.
    void DetachInstance(OzmPropertyTable* instance);
    void LinkInstance(OzmPropertyTable* instance);
    void UnlinkInstance(OzmPropertyTable* instance);
    // Reads id's value converted to type into a temporary and compares it
    // with source; false when there is no value or it does not convert.
    bool ValueEquals(int id, const void* source, EOzmType type) const;

    // The first entries live in the table itself: an object's table mostly
    // holds a handful (its root and a few overridden values), read right
    // after the table's own fields, without another block to fetch.
    static constexpr int kLocalEntries = 4;

    // What a lookup along the chain reads comes first. Ids are handed out
    // in ascending order, so declaring a property appends to the entries.
    OzmPropertyTableEntry* mEntries;  // mLocalEntries, or a block of its own
    int mEntryCount;
    int mEntryCapacity;
    OzmPropertyTable* mParent;
    OzmObject* mOwner;
    OzmPropertyTableEntry mLocalEntries[kLocalEntries];
    // The instances of this table, newest first, linked through their own
    // fields: an object's table joins and leaves its class's list in
    // constant time, without a block of its own.
    OzmPropertyTable* mFirstInstance = nullptr;
    OzmPropertyTable* mPrevInstance = nullptr;
    OzmPropertyTable* mNextInstance = nullptr;
    int mInstanceCount = 0;
    int mBracketCount;
    // The open bracket's names: all of them, or, for an instance of a
    // parentless table, those of its own ids beside the parent's class index.
    NameIndex mNames;
    const OzmPropertyTable* mSharedNames;
    mutable NameIndex mClassNames;
    mutable uint64_t mClassNamesChanges = 0;
    IdCounter* mIdCounter;
    uint64_t mChangeCount = 0;
    // Read when a handle is made, not by lookups: kept out of their lines.
    OzmHandleRef mSelf;
    // Room for the root property's connection record, used while
    // mRootRecordUsed, and the block the records of other properties are
    // being made in (OzmPropertyConnectionPoint::Create).
    bool mRootRecordUsed = false;
    void* mSharedRecords = nullptr;
    alignas(OzmPropertyConnectionPoint) unsigned char mRootRecord[sizeof(OzmPropertyConnectionPoint)];
};
