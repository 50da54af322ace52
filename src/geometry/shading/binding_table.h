#pragma once
// Binding tables. OzmBindingTableBase holds an ordered list of entries
// (binding_table_entry.h), shared by tables and binding operators;
// OzmBindingTable adds the target it binds and where the shader's code and
// description are. A table belongs to an implementation by being one of its
// source objects.
//
// Entries never move once made: the list grows by adding blocks and keeps
// an index of entry addresses, so an entry handed out stays where it is
// until its table is destroyed, whatever is added afterwards. The reported
// capacity grows as a contiguous list would, to max(count + 1, capacity
// * 3 / 2): 1, 2, 3, 4, 6, 9, ...

#include <cstddef>

#include "geometry/shading/binding_table_entry.h"
#include "objects/object.h"

class OzmBindingTableBase : public OzmObject
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    // The class registers no allocate function: always null.
    static OzmBindingTableBase* Create(OzmManager* manager, const char* name);

    // The object part, then this list replaced by copies of the source's
    // entries without their user data; the capacity becomes at least the
    // source's. Nothing for itself or an object of another class.
    OzmObject& CopyFrom(const OzmObject& source) override;

    // A new default entry at the end.
    OzmBindingTableEntry& AddNewEntry();
    size_t GetEntryCount() const { return mCount; }
    size_t GetEntryCapacity() const { return mCapacity; }
    // index must be below GetEntryCount().
    OzmBindingTableEntry& GetEntry(size_t index) { return *mIndex[index]; }
    const OzmBindingTableEntry& GetEntry(size_t index) const { return *mIndex[index]; }
    // The first entry, in list order, whose source (destination) equals
    // name byte for byte; null when none does or name is null.
    OzmBindingTableEntry* GetEntryForSource(const char* name) const;
    OzmBindingTableEntry* GetEntryForDestination(const char* name) const;

protected:
    OzmBindingTableBase(OzmManager* manager, const char* name) : OzmObject(manager, name) {}
    ~OzmBindingTableBase() override;

private:
    // Room for at least capacity entries, the new slots in one new block.
    void Reserve(size_t capacity);
    OzmBindingTableEntry* FindEntry(const char* name, bool bySource) const;

    // Entry addresses by position, capacity long (only this index moves).
    OzmBindingTableEntry** mIndex = nullptr;
    // The blocks the slots lie in, in the order they were added.
    void** mBlocks = nullptr;
    size_t mBlockCount = 0;
    size_t mCount = 0;
    size_t mCapacity = 0;
    // Slots holding a constructed entry (at least mCount: a copy that
    // shrinks the list keeps the slots behind it constructed, so an entry
    // handed out earlier still reads as an entry).
    size_t mConstructed = 0;
};

// Told about every entry of a table just before it is destroyed with the
// table, while one is installed (the Python module detaches the entries it
// handed out; a class deriving from the table there is gone already when
// the object-destroyed hook runs). Process-wide; null removes it.
using OzmBindingEntryReleasedHook = void (*)(const OzmBindingTableEntry* entry);
void OzmSetBindingEntryReleasedHook(OzmBindingEntryReleasedHook hook);

class OzmBindingTable : public OzmBindingTableBase
{
public:
    static OzmClassId ClassId;
    OzmClassId GetClassId() const override { return ClassId; }

    static OzmBindingTable* Create(OzmManager* manager, const char* name);
    static OzmBindingTable* Create(OzmObject* container, const char* name);
    static OzmObject* Allocate(OzmManager* manager, const char* name, const OzmObject* source);

    void DefineProperties(bool force) override;

    // The property names and defaults, read whenever the properties are
    // defined (a script may replace them).
    static const char* sTargetName;
    static const char* sTargetType;
    static const char* sDescRelativeURL;
    static const char* sDescAbsoluteURL;
    static const char* sDescTAG;
    static const char* sCodeRelativeURL;
    static const char* sCodeAbsoluteURL;
    static const char* sCodeTAG;
    static const char* sDefaultTargetName;
    static const char* sDefaultTargetType;
    static const char* sDefaultDescRelativeURL;
    static const char* sDefaultDescAbsoluteURL;
    static const char* sDefaultDescTAG;
    static const char* sDefaultCodeRelativeURL;
    static const char* sDefaultCodeAbsoluteURL;
    static const char* sDefaultCodeTAG;

    OzmPropertyString TargetName;
    OzmPropertyString TargetType;
    OzmPropertyString DescRelativeURL;
    OzmPropertyString DescAbsoluteURL;
    OzmPropertyString DescTAG;
    OzmPropertyString CodeRelativeURL;
    OzmPropertyString CodeAbsoluteURL;
    OzmPropertyString CodeTAG;

protected:
    OzmBindingTable(OzmManager* manager, const char* name) : OzmBindingTableBase(manager, name) {}
};
