/*
 * Stores binding entries in separately allocated blocks and reaches them through an index of
 * addresses, so growing the list moves the index and never an entry. Adding and copying both go
 * through Reserve for room, then either assign over a slot that already holds an entry or
 * construct one in raw memory. Two counters keep this apart: mCount is the visible length,
 * mConstructed the number of slots that need a destructor, and mCount <= mConstructed <= mCapacity
 * holds throughout. The derived table adds only its string properties and creation through the
 * manager.
 */
#include "geometry/shading/binding_table.h"

#include <cstring>
#include <new>

#include "base/alloc.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmBindingTableBase::ClassId;
OzmClassId OzmBindingTable::ClassId;

const char* OzmBindingTable::sTargetName = "TargetName";
const char* OzmBindingTable::sTargetType = "TargetType";
const char* OzmBindingTable::sDescRelativeURL = "DescRelativeURL";
const char* OzmBindingTable::sDescAbsoluteURL = "DescAbsoluteURL";
const char* OzmBindingTable::sDescTAG = "DescTAG";
const char* OzmBindingTable::sCodeRelativeURL = "CodeRelativeURL";
const char* OzmBindingTable::sCodeAbsoluteURL = "CodeAbsoluteURL";
const char* OzmBindingTable::sCodeTAG = "CodeTAG";
const char* OzmBindingTable::sDefaultTargetName = "";
const char* OzmBindingTable::sDefaultTargetType = "";
const char* OzmBindingTable::sDefaultDescRelativeURL = "";
const char* OzmBindingTable::sDefaultDescAbsoluteURL = "";
const char* OzmBindingTable::sDefaultDescTAG = "shader";
const char* OzmBindingTable::sDefaultCodeRelativeURL = "";
const char* OzmBindingTable::sDefaultCodeAbsoluteURL = "";
const char* OzmBindingTable::sDefaultCodeTAG = "shader";

// ---- OzmBindingTableBase ------------------------------------------------------------

OzmBindingTableBase* OzmBindingTableBase::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmBindingTableBase*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

namespace {
// One pointer for the whole process, shared by the tables of every manager; null means nobody is
// told.
OzmBindingEntryReleasedHook sEntryReleasedHook = nullptr;
}  // namespace

void OzmSetBindingEntryReleasedHook(OzmBindingEntryReleasedHook hook)
{
    sEntryReleasedHook = hook;
}

OzmBindingTableBase::~OzmBindingTableBase()
{
    // Runs to mConstructed, not mCount: slots left behind by a shrinking copy still hold entries
    // with strings to release. With 5 constructed and 2 counted, all 5 are reported and destroyed.
    // The blocks are raw memory, so destructors must be called by hand before the blocks are
    // freed.
    for (size_t i = 0; i < mConstructed; ++i)
    {
        if (sEntryReleasedHook) sEntryReleasedHook(mIndex[i]);
        mIndex[i]->~OzmBindingTableEntry();
    }
    for (size_t i = 0; i < mBlockCount; ++i) OzmMemFree(mBlocks[i]);
    OzmMemFree(mBlocks);
    OzmMemFree(mIndex);
}

// Never shrinks, and constructs nothing: new slots stay raw until AddNewEntry or CopyFrom fills
// them. Going from 4 to 6 allocates one block of two slots, and index positions 4 and 5 point into
// it.
void OzmBindingTableBase::Reserve(size_t capacity)
{
    if (capacity <= mCapacity) return;
    const size_t added = capacity - mCapacity;
    // The index and the block list are grown first, so a failed allocation
    // leaves the list as it was.
    auto* index = static_cast<OzmBindingTableEntry**>(
        OzmMemRealloc(mIndex, OzmMemCheckedSize(capacity, sizeof(OzmBindingTableEntry*))));
    // Stored at once, because the reallocation may have released the old index; mCapacity keeps
    // its old value until the new slots are in place.
    mIndex = index;
    mBlocks = static_cast<void**>(OzmMemRealloc(mBlocks, OzmMemCheckedSize(mBlockCount + 1, sizeof(void*))));
    void* block = OzmMemAlloc(OzmMemCheckedSize(added, sizeof(OzmBindingTableEntry)));
    mBlocks[mBlockCount++] = block;
    auto* slots = static_cast<OzmBindingTableEntry*>(block);
    for (size_t i = 0; i < added; ++i) mIndex[mCapacity + i] = slots + i;
    mCapacity = capacity;
}

OzmBindingTableEntry& OzmBindingTableBase::AddNewEntry()
{
    if (mCount + 1 > mCapacity)
    {
        // At capacity 4 this gives 6. At 0 or 1 the half rounds down to nothing, so the count + 1
        // below takes over and guarantees room for one more.
        const size_t grown = mCapacity + mCapacity / 2;
        Reserve(grown > mCount + 1 ? grown : mCount + 1);
    }
    OzmBindingTableEntry* slot = mIndex[mCount];
    // A slot below mConstructed already holds an entry, left by a copy that shortened the list. It
    // is assigned over, since constructing on top of it would lose its strings without releasing
    // them.
    if (mCount < mConstructed)
        *slot = OzmBindingTableEntry();
    else
    {
        ::new (slot) OzmBindingTableEntry();
        ++mConstructed;
    }
    ++mCount;
    return *slot;
}

// Linear search shared by both lookups. Duplicate names are allowed, and the earliest entry hides
// later ones.
OzmBindingTableEntry* OzmBindingTableBase::FindEntry(const char* name, bool bySource) const
{
    if (!name) return nullptr;
    for (size_t i = 0; i < mCount; ++i)
    {
        OzmBindingTableEntry* entry = mIndex[i];
        if (std::strcmp(bySource ? entry->GetSource() : entry->GetDestination(), name) == 0) return entry;
    }
    return nullptr;
}

OzmBindingTableEntry* OzmBindingTableBase::GetEntryForSource(const char* name) const
{
    return FindEntry(name, true);
}

OzmBindingTableEntry* OzmBindingTableBase::GetEntryForDestination(const char* name) const
{
    return FindEntry(name, false);
}

OzmObject& OzmBindingTableBase::CopyFrom(const OzmObject& source)
{
    // The classes must match exactly, so a table takes nothing from an operator although both
    // share this base. The check also makes the cast below valid.
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmBindingTableBase&>(source);
    OzmObject::CopyFrom(source);
    // Done before any entry is written, so each index below other.mCount has a slot here.
    Reserve(other.mCapacity);
    // Entries are overwritten in place; slots past the new count keep a
    // default entry, so an entry handed out earlier stays readable.
    for (size_t i = 0; i < other.mCount; ++i)
    {
        if (i < mConstructed)
            *mIndex[i] = *other.mIndex[i];
        else
        {
            ::new (mIndex[i]) OzmBindingTableEntry(*other.mIndex[i]);
            ++mConstructed;
        }
        // User data belongs to whoever set it on the source.
        mIndex[i]->SetUserDataPtr(nullptr);
    }
    // Clears what the old list had beyond the new length. Copying 2 entries over 5 resets slots 2
    // to 4, while mConstructed stays 5 so they are reused or destroyed later.
    for (size_t i = other.mCount; i < mCount; ++i) *mIndex[i] = OzmBindingTableEntry();
    mCount = other.mCount;
    return *this;
}

// ---- OzmBindingTable ------------------------------------------------------------------

namespace {
template <class C>
C* CreateIn(OzmManager* manager, const OzmClassId& classId, const char* name, OzmObject* container)
{
    if (!manager) return nullptr;
    return static_cast<C*>(OzmManagerCreateObject(manager, classId, name, container, nullptr));
}
}  // namespace

OzmBindingTable* OzmBindingTable::Create(OzmManager* manager, const char* name)
{
    return CreateIn<OzmBindingTable>(manager, ClassId, name, nullptr);
}

OzmBindingTable* OzmBindingTable::Create(OzmObject* container, const char* name)
{
    if (!container) return nullptr;
    return CreateIn<OzmBindingTable>(container->GetManager(), ClassId, name, container);
}

OzmObject* OzmBindingTable::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmBindingTable(manager, name), source);
}

// The base properties come first. The four URL properties hold plain strings but are defined with
// the data type OzmXRefUrlDT, unlike the names and tags.
void OzmBindingTable::DefineProperties(bool force)
{
    OzmBindingTableBase::DefineProperties(force);
    OzmDefineProperty(TargetName, RootProperty, OzmStringDT, sTargetName, OzmString(sDefaultTargetName), eOzmString,
                      force);
    OzmDefineProperty(TargetType, RootProperty, OzmStringDT, sTargetType, OzmString(sDefaultTargetType), eOzmString,
                      force);
    OzmDefineProperty(CodeAbsoluteURL, RootProperty, OzmXRefUrlDT, sCodeAbsoluteURL, OzmString(sDefaultCodeAbsoluteURL),
                      eOzmString, force);
    OzmDefineProperty(CodeRelativeURL, RootProperty, OzmXRefUrlDT, sCodeRelativeURL, OzmString(sDefaultCodeRelativeURL),
                      eOzmString, force);
    OzmDefineProperty(CodeTAG, RootProperty, OzmStringDT, sCodeTAG, OzmString(sDefaultCodeTAG), eOzmString, force);
    OzmDefineProperty(DescAbsoluteURL, RootProperty, OzmXRefUrlDT, sDescAbsoluteURL, OzmString(sDefaultDescAbsoluteURL),
                      eOzmString, force);
    OzmDefineProperty(DescRelativeURL, RootProperty, OzmXRefUrlDT, sDescRelativeURL, OzmString(sDefaultDescRelativeURL),
                      eOzmString, force);
    OzmDefineProperty(DescTAG, RootProperty, OzmStringDT, sDescTAG, OzmString(sDefaultDescTAG), eOzmString, force);
}
