/*
 * Implements a property as a light handle, a table reference and an id, whose methods look the
 * table up again on use and let it do the work. Names, labels, limits and enumeration texts come
 * from the property's info, values from its value entry, and both can be inherited from a parent
 * table. Changes to the definition are reported to the table through NoteDefinitionChange, while
 * reads and writes of values first ask the owning object through NotifyOwner. Since an owner's
 * answer can make the table disappear, the value methods go on with the table looked up after it.
 * A handle without a live table gives default answers such as an invalid property, an empty
 * string, zero or false.
 */
#include "objects/property.h"

#include <cstring>

#include "base/string_list.h"
#include "objects/object.h"
#include "objects/property_table.h"
#include "objects/type_conversion.h"
#include "objects/type_helpers.h"

namespace {
const char* const kHierarchySeparator = "|";

// Room for a value of any type, constructed in place (large values are
// held through a pointer in the slot).
class ScratchValue
{
public:
    // The members are initialised in their declaration order, so mSlot exists before
    // OzmTypeConstruct builds the value in it. A failed construction is remembered in
    // mConstructed, which callers must test before using Get.
    explicit ScratchValue(EOzmType type) : mType(type), mConstructed(OzmTypeConstruct(type, mSlot, sizeof(mSlot))) {}
    ~ScratchValue()
    {
        // A value that was not constructed must not be destructed.
        if (mConstructed) OzmTypeDestruct(mType, mSlot, sizeof(mSlot));
    }
    ScratchValue(const ScratchValue&) = delete;
    ScratchValue& operator=(const ScratchValue&) = delete;

    bool IsConstructed() const { return mConstructed; }
    // The value itself, wherever the slot keeps it.
    void* Get()
    {
        // A type of up to 128 bytes lies in the slot itself; for a larger one the slot starts with
        // a pointer to the value, and that pointer is returned.
        return OzmTypeSizeOf(mType) <= sizeof(mSlot) ? static_cast<void*>(mSlot) : *reinterpret_cast<void**>(mSlot);
    }

private:
    EOzmType mType;
    alignas(16) unsigned char mSlot[128];
    bool mConstructed;
};

// The three 32-bit integer-like types are read and written as eOzmInt.
EOzmType ValueAccessType(EOzmType type)
{
    return (type == eOzmEnum || type == eOzmEnumList) ? eOzmInt : type;
}

// Undefined types, references and types without a size have no value bytes to hold in a
// ScratchValue, so CompareValue and CopyValue refuse them.
bool IsComparableType(EOzmType type)
{
    return type != eOzmUndefined && type != eOzmReference && OzmTypeSizeOf(type) > 0;
}
}  // namespace

// ---- Handle ------------------------------------------------------------------

// Objects embed dozens of handles and scripts keep millions: a slot, its
// serial and the id, nothing more.
static_assert(sizeof(OzmProperty) == 12);

// A null table gives id -1 whatever id was passed, so the handle can't carry an id that belongs to
// no table.
OzmProperty::OzmProperty(OzmPropertyTable* table, int id)
    : mTable(table ? table->GetHandle() : OzmHandleRef{0, 0}), mId(table ? id : -1)
{}

// ---- Creation and destruction ----------------------------------------------

OzmProperty OzmProperty::Create(const OzmProperty& parent, const OzmDataType& dataType, const char* name,
                                const char* label, bool checkForDuplicate, bool* wasFound)
{
    // Cleared before the first return, so the caller reads a definite answer on failure too.
    if (wasFound) *wasFound = false;
    OzmPropertyTable* table = parent.LiveTable();
    if (!table || !name) return OzmProperty();
    // Objects declare every property of their class this way: the table,
    // looked up once, serves the search, the addition and the label.
    if (checkForDuplicate)
    {
        // The search goes by exact name and dataType plays no part in it: a property found is
        // returned as it is, and the label passed in is not applied.
        const int found = table->FindChild(parent.mId, name, nullptr, true);
        if (found != -1)
        {
            if (wasFound) *wasFound = true;
            return OzmProperty(parent.mTable, found);
        }
    }
    // Tested after the search, so an existing property can be found even with an invalid data
    // type.
    if (!dataType.Valid()) return OzmProperty();
    return OzmProperty(parent.mTable, table->AddProperty(parent.mId, name, dataType.GetTypeTable(), label));
}

OzmProperty OzmProperty::Create(OzmObject* object, const OzmDataType& dataType, const char* name, const char* label,
                                bool checkForDuplicate, bool* wasFound)
{
    if (!object)
    {
        if (wasFound) *wasFound = false;
        return OzmProperty();
    }
    return Create(object->RootProperty, dataType, name, label, checkForDuplicate, wasFound);
}

// Copies the definition of source under parent: name, type, label, limits, flags and enumeration
// texts. The value is not copied; CopyValue does that. With checkForDuplicate, a property of the
// same name is returned untouched.
OzmProperty OzmProperty::CreateFrom(const OzmProperty& parent, const OzmProperty& source, bool checkForDuplicate)
{
    if (!parent.IsValid()) return OzmProperty();
    OzmString name = source.GetName();
    if (checkForDuplicate)
    {
        OzmProperty found = parent.Find(name.Buffer(), true);
        if (found.IsValid()) return found;
    }
    OzmProperty created = Create(parent, source.GetPropertyDataType(), name.Buffer(), "", false);
    if (!created.IsValid()) return created;

    // Asked without the fallback to the name, so a source without a label gives a copy without
    // one, rather than one whose label repeats the name.
    created.SetLabel(source.GetLabel(false));
    if (source.HasMinLimit()) created.SetMinLimit(source.GetMinLimit());
    if (source.HasMaxLimit()) created.SetMaxLimit(source.GetMaxLimit());
    static const OzmPropertyFlags::EFlags kCopiedFlags[] = {
        OzmPropertyFlags::eStatic,   OzmPropertyFlags::eAnimatable,  OzmPropertyFlags::eAnimated,
        OzmPropertyFlags::eImported, OzmPropertyFlags::eUserDefined, OzmPropertyFlags::eNotSavable,
        OzmPropertyFlags::eHidden,
    };
    // Cleared flags are written as well as set ones, so the copy doesn't keep a flag that the
    // source lacks.
    for (OzmPropertyFlags::EFlags flag : kCopiedFlags) created.ModifyFlag(flag, source.GetFlag(flag));
    int count = source.GetEnumCount();
    for (int i = 0; i < count; ++i) created.AddEnumValue(source.GetEnumValue(i));
    return created;
}

OzmProperty OzmProperty::CreateFrom(OzmObject* object, const OzmProperty& source, bool checkForDuplicate)
{
    return object ? CreateFrom(object->RootProperty, source, checkForDuplicate) : OzmProperty();
}

// A property is the table's own when the parent table has no entry for its id. One that is also
// found in the parent is inherited, and Destroy refuses to remove it here.
bool OzmProperty::IsOwn(OzmPropertyTable* table) const
{
    OzmPropertyTable* parent = table->GetParent();
    return !parent || !parent->FindEntry(mId);
}

// Disconnects first and removes the entry afterwards. On success this handle is reset, but other
// handles to the same property are not touched.
bool OzmProperty::Destroy()
{
    OzmPropertyTable* table = LiveTable();
    if (!table || !IsOwn(table)) return false;
    DisconnectAllOwn();
    // The owners told of the disconnections may have let the table go.
    OzmPropertyReference reference = GetReference();
    if (!OzmPropertyTable::RemoveProperty(reference)) return false;
    *this = OzmProperty();
    return true;
}

bool OzmProperty::DestroyChildren()
{
    bool all = true;
    OzmProperty child = GetChild();
    while (child.IsValid())
    {
        // The sibling must be fetched first: once the child is destroyed, its handle no longer
        // leads to the next one.
        OzmProperty next = child.GetSibling();
        if (!child.DestroyRecursively()) all = false;
        child = next;
    }
    return all;
}

bool OzmProperty::DestroyRecursively()
{
    OzmPropertyTable* table = LiveTable();
    if (!table || !IsOwn(table)) return false;
    // Children go before their parent, while it still links to them. A child that can't be
    // destroyed makes the result false but doesn't stop the removal of this property.
    bool children = DestroyChildren();
    return Destroy() && children;
}

// ---- Lookup and navigation ---------------------------------------------------

OzmProperty OzmProperty::Find(const char* name, bool caseSensitive) const
{
    OzmPropertyTable* table = LiveTable();
    // A failed lookup keeps the table reference and sets the id to -1, unlike the failures in
    // Create, which return an empty handle.
    if (!table || !name) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->FindChild(mId, name, nullptr, caseSensitive));
}

OzmProperty OzmProperty::Find(const char* name, const OzmDataType& dataType, bool caseSensitive) const
{
    OzmPropertyTable* table = LiveTable();
    if (!table || !name) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->FindChild(mId, name, dataType.GetTypeTable(), caseSensitive));
}

OzmProperty OzmProperty::FindHierarchical(const char* path, bool caseSensitive) const
{
    OzmPropertyTable* table = LiveTable();
    if (!table || !path) return OzmProperty(mTable, -1);
    // The path is split at the same separator that GetHierarchicalName writes, so a path below
    // this property could be "Size|Width".
    return OzmProperty(mTable, table->FindHierarchical(mId, path, nullptr, caseSensitive, kHierarchySeparator));
}

OzmProperty OzmProperty::FindHierarchical(const char* path, const OzmDataType& dataType, bool caseSensitive) const
{
    OzmPropertyTable* table = LiveTable();
    if (!table || !path) return OzmProperty(mTable, -1);
    return OzmProperty(mTable,
                       table->FindHierarchical(mId, path, dataType.GetTypeTable(), caseSensitive, kHierarchySeparator));
}

OzmProperty OzmProperty::GetParent() const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmProperty(mTable, -1);
    OzmPropertyTableEntry* entry = table->FindEntry(mId);
    return OzmProperty(mTable, entry ? entry->GetParentId() : -1);
}

OzmProperty OzmProperty::GetChild() const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->GetChild(mId));
}

OzmProperty OzmProperty::GetSibling() const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->GetSibling(mId));
}

OzmProperty OzmProperty::GetFirstDescendent() const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->GetFirstDescendent(mId));
}

// Continues a walk started with GetFirstDescendent. This handle stays the top of the walk, and
// descendent is the property reached last.
OzmProperty OzmProperty::GetNextDescendent(const OzmProperty& descendent) const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmProperty(mTable, -1);
    return OzmProperty(mTable, table->GetNextDescendent(mId, descendent.GetId()));
}

bool OzmProperty::IsChildOf(const OzmProperty& parent) const
{
    OzmPropertyTable* table = LiveTable();
    // Ids have a meaning within one table, so handles of different tables are not compared by id.
    if (!table || parent.GetTable() != table) return false;
    OzmPropertyTableEntry* entry = table->FindEntry(mId);
    return (entry ? entry->GetParentId() : -1) == parent.mId;
}

bool OzmProperty::IsDescendentOf(const OzmProperty& ancestor) const
{
    OzmPropertyTable* table = LiveTable();
    if (!table || ancestor.GetTable() != table) return false;
    return table->IsDescendent(mId, ancestor.mId);
}

// Brackets a run of creations or searches on this property's table. The calls are meant as a pair
// with EndCreateOrFindProperty.
void OzmProperty::BeginCreateOrFindProperty()
{
    if (OzmPropertyTable* table = GetTable()) table->BeginCreateOrFind();
}

void OzmProperty::EndCreateOrFindProperty()
{
    if (OzmPropertyTable* table = GetTable()) table->EndCreateOrFind();
}

// ---- Definition --------------------------------------------------------------

OzmPropertyInfo* OzmProperty::GetInfo() const
{
    OzmPropertyTable* table = LiveTable();
    return table ? table->GetInfo(mId) : nullptr;
}

void OzmProperty::NoteDefinitionChange() const
{
    if (OzmPropertyTable* table = LiveTable()) table->NoteDefinitionChange(mId);
}

OzmString OzmProperty::GetName() const
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return OzmString();
    // Id 0 is the root, which goes by the name of the object that owns the table. A root without
    // an owner falls through to its info.
    if (mId == 0 && table->GetOwner()) return OzmString(table->GetOwner()->GetName());
    OzmPropertyInfo* info = table->GetInfo(mId);
    return OzmString(info ? info->GetName() : "");
}

// Builds the path by recursion and leaves the root out: "Width" under "Size" under the root gives
// "Size|Width", and "Size" gives just "Size".
OzmString OzmProperty::GetHierarchicalName() const
{
    OzmProperty parent = GetParent();
    if (!parent.IsValid() || parent.IsRoot()) return GetName();
    OzmString name = parent.GetHierarchicalName();
    name += kHierarchySeparator;
    name += GetName();
    return name;
}

OzmString OzmProperty::GetLabel(bool returnNameIfEmpty) const
{
    OzmPropertyInfo* info = GetInfo();
    const OzmString* label = info ? info->GetLabelHandle() : nullptr;
    if (label && !label->IsEmpty()) return *label;
    // An invalid property gets an empty string even when the name was asked for as a fallback.
    return returnNameIfEmpty && IsValid() ? GetName() : OzmString();
}

void OzmProperty::SetLabel(const OzmString& label)
{
    OzmPropertyInfo* info = GetInfo();
    if (!info) return;
    const OzmString* before = info->GetLabelHandle();
    info->SetLabel(label.Buffer());
    // Compares the addresses of the stored label and not the texts, so a change is noted when the
    // info holds a different label object than before.
    if (info->GetLabelHandle() != before) NoteDefinitionChange();
}

OzmDataType OzmProperty::GetPropertyDataType() const
{
    OzmPropertyInfo* info = GetInfo();
    return info && info->GetDataTypeTable() ? OzmDataType(info->GetDataTypeTable(), 0) : OzmDataType();
}

OzmObject* OzmProperty::GetOzmObject() const
{
    OzmPropertyTable* table = GetTable();
    return table ? table->GetOwner() : nullptr;
}

int OzmProperty::GetUserTag() const
{
    OzmPropertyInfo* info = GetInfo();
    return info ? info->GetUserTag() : 0;
}

void OzmProperty::SetUserTag(int tag)
{
    OzmPropertyInfo* info = GetInfo();
    // Setting the tag already held returns early, so the table is not told of a change that didn't
    // happen.
    if (!info || info->GetUserTag() == tag) return;
    info->SetUserTag(tag);
    NoteDefinitionChange();
}

void* OzmProperty::GetUserDataPtr() const
{
    OzmPropertyInfo* info = GetInfo();
    return info ? info->GetUserData() : nullptr;
}

void OzmProperty::SetUserDataPtr(void* data)
{
    OzmPropertyInfo* info = GetInfo();
    if (!info || info->GetUserData() == data) return;
    info->SetUserData(data);
    NoteDefinitionChange();
}

// ---- Enumeration texts ---------------------------------------------------------

bool OzmProperty::IsEnumType() const
{
    OzmPropertyInfo* info = GetInfo();
    EOzmType type = info ? info->GetType() : eOzmUndefined;
    return type == eOzmEnum || type == eOzmEnumList;
}

// Returns the new index, or -1 when nothing was added. An eOzmEnum refuses a text it already has,
// while an eOzmEnumList accepts repeats: adding "A" twice gives 0 and -1 for the first, 0 and 1
// for the second when both start empty.
int OzmProperty::AddEnumValue(const char* text)
{
    if (!text || !IsEnumType()) return -1;
    OzmPropertyInfo* info = GetInfo();
    OzmStringList* list = info->GetOrCreateEnumList();
    if (info->GetType() == eOzmEnum && list->Find(text) >= 0) return -1;
    const int index = list->Add(text);
    NoteDefinitionChange();
    return index;
}

void OzmProperty::InsertEnumValue(int index, const char* text)
{
    if (!text || !IsEnumType()) return;
    OzmPropertyInfo* info = GetInfo();
    OzmStringList* list = info->GetOrCreateEnumList();
    if (info->GetType() == eOzmEnum && list->Find(text) >= 0) return;
    list->InsertAt(index, text);
    NoteDefinitionChange();
}

void OzmProperty::SetEnumValue(int index, const char* text)
{
    if (!text || !IsEnumType()) return;
    OzmPropertyInfo* info = GetInfo();
    OzmStringList* list = info->GetOrCreateEnumList();
    // For an eOzmEnum the search covers the whole list, including the entry at index, so writing
    // the text already there changes nothing and notes no change.
    if (info->GetType() == eOzmEnum && list->Find(text) >= 0) return;
    list->SetStringAt(index, text);
    NoteDefinitionChange();
}

void OzmProperty::RemoveEnumValue(int index)
{
    if (!IsEnumType()) return;
    OzmStringList* list = GetInfo()->GetOrCreateEnumList();
    if (index < 0 || index >= list->GetCount()) return;
    list->RemoveAt(index);
    NoteDefinitionChange();
}

int OzmProperty::GetEnumCount() const
{
    OzmPropertyInfo* info = GetInfo();
    OzmStringList* list = info ? info->GetEnumList() : nullptr;
    return list ? list->GetCount() : 0;
}

// Has two failure answers: an empty string when the property has no info, and null when it is not
// an enumeration, has no list or the index is outside it. Callers must be ready for both.
const char* OzmProperty::GetEnumValue(int index) const
{
    OzmPropertyInfo* info = GetInfo();
    if (!info) return "";
    OzmStringList* list = info->GetEnumList();
    if (!IsEnumType() || !list || index < 0 || index >= list->GetCount()) return nullptr;
    return list->GetStringAt(index);
}

// ---- Limits ------------------------------------------------------------------

bool OzmProperty::HasMinLimit() const
{
    OzmPropertyInfo* info = GetInfo();
    return info && info->GetLimit(OzmPropertyInfo::eMinLimit);
}

bool OzmProperty::HasMaxLimit() const
{
    OzmPropertyInfo* info = GetInfo();
    return info && info->GetLimit(OzmPropertyInfo::eMaxLimit);
}

// Converts the limit from its stored type to double. An unset limit also reads as 0.0, so use
// HasMinLimit or HasMaxLimit to tell it from a real zero.
double OzmProperty::GetLimit(int slot) const
{
    double limit = 0.0;
    OzmPropertyInfo* info = GetInfo();
    if (void* value = info ? info->GetLimit(slot) : nullptr)
        OzmTypeCopy(&limit, eOzmDouble, value, info->GetLimitType());
    return limit;
}

double OzmProperty::GetMinLimit() const
{
    return GetLimit(OzmPropertyInfo::eMinLimit);
}

double OzmProperty::GetMaxLimit() const
{
    return GetLimit(OzmPropertyInfo::eMaxLimit);
}

// Lists the types whose limits can't be given as one double. A property without info falls into
// the default case and answers true, which is why SetLimit tests the info again.
bool OzmProperty::SupportSetLimitAsDouble() const
{
    OzmPropertyInfo* info = GetInfo();
    switch (info ? info->GetType() : eOzmUndefined)
    {
    case eOzmDouble4:
    case eOzmDouble4x4:
    case eOzmString:
    case eOzmTime:
    case eOzmReference:
    case eOzmBlob:
    case eOzmDistance:
    case eOzmDateTime:
        return false;
    default:
        return true;
    }
}

bool OzmProperty::SetLimit(int slot, double limit)
{
    if (!SupportSetLimitAsDouble()) return false;
    OzmPropertyInfo* info = GetInfo();
    if (!info) return false;
    // Classes declare their limits for every object: writing the limit a
    // slot holds already changes nothing.
    unsigned char before[32];
    const void* held = info->GetLimit(slot);
    const size_t size = held ? OzmTypeSizeOf(info->GetLimitType()) : 0;
    // The old bytes are copied before GetOrCreateLimit, since the new limit may be written over
    // them in the same storage.
    if (held && size <= sizeof(before)) std::memcpy(before, held, size);
    void* value = info->GetOrCreateLimit(slot);
    if (!value) return false;
    const bool copied = OzmTypeCopy(value, info->GetLimitType(), &limit, eOzmDouble);
    // A change is noted when the slot was empty, when the limit is too large for the 32-byte copy,
    // or when the bytes differ. Writing 5.0 over a stored 5.0 notes nothing.
    if (!held || size > sizeof(before) || std::memcmp(before, value, size) != 0) NoteDefinitionChange();
    return copied;
}

bool OzmProperty::SetMinLimit(double limit)
{
    return SetLimit(OzmPropertyInfo::eMinLimit, limit);
}

bool OzmProperty::SetMaxLimit(double limit)
{
    return SetLimit(OzmPropertyInfo::eMaxLimit, limit);
}

bool OzmProperty::SetLimits(double min, double max)
{
    // Both calls are made before the results are combined, so a failure of the minimum doesn't
    // keep the maximum from being set.
    bool minSet = SetMinLimit(min);
    bool maxSet = SetMaxLimit(max);
    return minSet && maxSet;
}

// ---- Flags ---------------------------------------------------------------------

bool OzmProperty::GetFlag(OzmPropertyFlags::EFlags flag) const
{
    OzmPropertyTable* table = LiveTable();
    // Uses the merged flags, so the answer can come from a parent table and not just from this
    // one.
    return table && (table->GetMergedFlags(mId) & uint32_t(flag)) != 0;
}

bool OzmProperty::ModifyFlag(OzmPropertyFlags::EFlags flag, bool value)
{
    OzmPropertyTable* table = LiveTable();
    return table && table->ModifyFlag(mId, uint32_t(flag), value);
}

OzmPropertyFlags::EInheritType OzmProperty::GetFlagInheritType(OzmPropertyFlags::EFlags flag) const
{
    OzmPropertyTable* table = LiveTable();
    return table ? table->GetFlagInheritType(mId, uint32_t(flag), false) : OzmPropertyFlags::eInherit;
}

bool OzmProperty::SetFlagInheritType(OzmPropertyFlags::EFlags flag, OzmPropertyFlags::EInheritType type)
{
    OzmPropertyTable* table = LiveTable();
    return table && table->SetFlagInheritType(mId, uint32_t(flag), type);
}

bool OzmProperty::ModifiedFlag(OzmPropertyFlags::EFlags flag) const
{
    OzmPropertyTable* table = LiveTable();
    return table && table->GetFlagInheritType(mId, uint32_t(flag), true) == OzmPropertyFlags::eOverride;
}

// ---- Values --------------------------------------------------------------------

bool OzmProperty::Notify(int kind) const
{
    OzmPropertyTable* table = GetTable();
    return NotifyOwner(table, kind);
}

// Asks the owner to agree to the event. Without an owner, or before the owner is initialised,
// there is nobody to ask and the answer is true, even for a null table, so callers test the table
// themselves. The reference parameter is how the caller receives the table looked up afterwards.
bool OzmProperty::NotifyOwner(OzmPropertyTable*& table, int kind) const
{
    OzmObject* owner = table ? table->GetOwner() : nullptr;
    if (!owner || !owner->GetObjectFlags(OzmObject::eInitialized)) return true;
    // The owner is given a copy, so whatever it does to that handle leaves this one unchanged.
    OzmProperty self(*this);
    const bool agreed = owner->OnPropertyEvent(OzmObject::EPropertyEvent(kind), self);
    // The owner's answer may have let the table go.
    table = GetTable();
    return agreed;
}

bool OzmProperty::Get(void* buffer, EOzmType type) const
{
    OzmPropertyTable* table = GetTable();
    // The order matters: NotifyOwner refreshes table, and the null test after it sees the
    // refreshed pointer.
    if (!NotifyOwner(table, OzmObject::eBeforeGetValue) || !table || mId == -1) return false;
    OzmPropertyValue* value = table->GetValue(mId);
    return value && value->Get(buffer, type);
}

// Asks the owner, writes the value and tells the owner. The last answer becomes the result, so
// false after eAfterSetValue comes with a value that is already stored.
bool OzmProperty::Set(const void* buffer, EOzmType type, bool checkValueEquality)
{
    OzmPropertyTable* table = GetTable();
    if (!NotifyOwner(table, OzmObject::eBeforeSetValue) || !table || mId == -1) return false;
    if (checkValueEquality)
    {
        // A value equal to the inherited one leaves the property inheriting;
        // the value asked for is the property's value, so the write succeeded.
        OzmPropertyTable* holder = nullptr;
        OzmPropertyValue* current = table->GetValue(mId, &holder);
        // A holder other than this table means that the value is inherited. If the parent holds 5
        // and 5 is written, the method returns here without an override and without
        // eAfterSetValue; writing 7 goes on to SetValue.
        if (current && holder != table)
        {
            // The inherited value is read in the caller's type, so that it can be compared
            // directly with the buffer.
            ScratchValue inherited(type);
            if (inherited.IsConstructed() && current->Get(inherited.Get(), type) &&
                OzmTypeCompare(type, inherited.Get(), buffer))
                return true;
        }
    }
    if (!table->SetValue(mId, buffer, type, checkValueEquality)) return false;
    return NotifyOwner(table, OzmObject::eAfterSetValue);
}

OzmPropertyFlags::EInheritType OzmProperty::GetValueInheritType() const
{
    OzmPropertyTable* table = LiveTable();
    return table ? table->GetValueInheritType(mId, false) : OzmPropertyFlags::eInherit;
}

bool OzmProperty::SetValueInheritType(OzmPropertyFlags::EInheritType type)
{
    OzmPropertyTable* table = LiveTable();
    if (!table) return false;
    switch (type)
    {
    case OzmPropertyFlags::eOverride:
        return table->SetValueInheritance(mId, type) != nullptr;
    case OzmPropertyFlags::eInherit:
        // Inheriting needs a parent table with a value for this id. Without one the request is
        // refused and the current state kept.
        if (!table->GetParent() || !table->GetParent()->GetValue(mId)) return false;
        table->SetValueInheritance(mId, type);
        return true;
    default:
        return false;
    }
}

bool OzmProperty::Modified() const
{
    OzmPropertyTable* table = LiveTable();
    return table && table->GetValueInheritType(mId, true) == OzmPropertyFlags::eOverride;
}

bool OzmProperty::HasDefaultValue(const OzmProperty& property)
{
    // An invalid property counts as default. This also ends the recursion below when the
    // referenced object has no such property.
    if (!property.IsValid() || !property.Modified()) return true;
    // Modified here while GetValueInheritType reports an override means a value of the property's
    // own. Without an owning object there is no referenced object to ask either.
    if (property.GetValueInheritType() == OzmPropertyFlags::eOverride || !property.GetOzmObject()) return false;
    // A reference clone's table is an instance of the table of the object
    // it refers to: ask that object's property of the same name.
    OzmPropertyTable* referenced = property.GetTable()->GetParent();
    if (referenced && referenced->GetOwner())
        return HasDefaultValue(OzmProperty(referenced, 0).FindHierarchical(property.GetName().Buffer(), true));
    return true;
}

bool OzmProperty::CompareValue(const OzmProperty& other) const
{
    OzmPropertyInfo* info = GetInfo();
    EOzmType type = ValueAccessType(info ? info->GetType() : eOzmUndefined);
    if (!IsComparableType(type)) return false;
    // Both values are read in this property's type, so the other one may be stored differently as
    // long as it converts. Reading goes through Get, which asks both owners and gives false if one
    // declines.
    ScratchValue mine(type), theirs(type);
    if (!mine.IsConstructed() || !theirs.IsConstructed()) return false;
    if (!Get(mine.Get(), type) || !other.Get(theirs.Get(), type)) return false;
    return OzmTypeCompare(type, mine.Get(), theirs.Get());
}

bool OzmProperty::CopyValue(const OzmProperty& source)
{
    OzmPropertyInfo* info = GetInfo();
    OzmPropertyInfo* sourceInfo = source.GetInfo();
    // The declared types must match before enumerations are turned into integers, so an eOzmEnum
    // is not copied to an eOzmInt although both are read as integers.
    if (!info || !sourceInfo || info->GetType() != sourceInfo->GetType()) return false;
    EOzmType type = ValueAccessType(info->GetType());
    if (!IsComparableType(type)) return false;
    ScratchValue value(type);
    if (!value.IsConstructed() || !source.Get(value.Get(), type)) return false;
    // Equality is checked, so copying a value equal to the inherited one leaves this property
    // inheriting.
    return Set(value.Get(), type, true);
}

// The result of Get is dropped here and in the getters below: a failed read is expected to show as
// the initial value, so call Get directly to tell a failure from a real zero.
double OzmProperty::GetDouble() const
{
    double value = 0.0;
    Get(&value, eOzmDouble);
    return value;
}

float OzmProperty::GetFloat() const
{
    float value = 0.0f;
    Get(&value, eOzmFloat);
    return value;
}

OzmBlob OzmProperty::GetBlob() const
{
    OzmBlob value;
    Get(&value, eOzmBlob);
    return value;
}

OzmDistance OzmProperty::GetDistance() const
{
    OzmDistance value;
    Get(&value, eOzmDistance);
    return value;
}

OzmDouble4x4 OzmProperty::GetDouble4x4() const
{
    OzmDouble4x4 value;
    // The matrix is handed over through its buffer, where the other getters pass the address of
    // the value itself.
    Get(value.Buffer(), eOzmDouble4x4);
    return value;
}

// Orders by table first and by id within one table, which lets handles serve as keys in sorted
// containers. In the same table, id 3 comes before id 7; names and values play no part.
bool OzmProperty::operator<(const OzmProperty& other) const
{
    const OzmPropertyReference mine = GetReference(), theirs = other.GetReference();
    if (mine.mTable != theirs.mTable) return mine.mTable < theirs.mTable;
    return mine.mId < theirs.mId;
}
