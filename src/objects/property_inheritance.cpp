// How values and flags of an instance table become local (override), go
// back to the ancestor's (inherit) or are dropped (deleted), and how the
// first object of a class hands its declarations to the class root table.

#include <cstring>

#include "objects/property_table.h"
#include "objects/type_helpers.h"

namespace {
// Marks bits inherited and also clears them in the word: the merged flags
// OR the word in, so a set bit left behind outside the mask would hide the
// ancestors' value when they change it later.
void MakeBitsInherited(OzmPropertyFlags& flags, uint32_t bits)
{
    uint32_t mask = flags.GetMask() & ~bits;
    uint32_t word = flags.GetFlags() & ~bits;
    OzmPropertyFlags result;
    result.SetFlagsWord(mask, word & mask);  // the remaining local bits
    result.SetFlagsWord(0, word & ~mask);    // other word bits, as they were
    flags = result;
}
}  // namespace

uint32_t OzmPropertyTable::GetMergedFlags(int id) const
{
    // Each table's word over what the tables above it give, for the bits
    // outside its mask: walking up, a bit is settled by the first mask that
    // holds it.
    uint32_t result = 0;
    uint32_t settled = 0;
    for (const OzmPropertyTable* table = this; table; table = table->mParent)
    {
        const OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        if (!entry) continue;
        result |= entry->GetFlags().GetFlags() & ~settled;
        settled |= entry->GetFlags().GetMask();
    }
    return result;
}

OzmPropertyValue* OzmPropertyTable::SetValueInheritance(int id, OzmPropertyFlags::EInheritType mode)
{
    ++mChangeCount;
    OzmPropertyTable* holder = nullptr;
    OzmPropertyValue* value = GetValue(id, &holder);
    if (mode == OzmPropertyFlags::eOverride)
    {
        if (!value) return nullptr;
        if (holder == this) return value;
        OzmPropertyTableEntry* entry = GetOrCreateLocalEntry(id);
        if (!entry) return nullptr;
        entry->SetValue(value->Clone());
        return entry->GetValue();
    }
    if (mode == OzmPropertyFlags::eInherit)
    {
        if (!mParent || !mParent->GetValue(id)) return nullptr;
    }
    if (!value || holder != this) return nullptr;
    OzmPropertyTableEntry* entry = FindOwnEntry(id);
    entry->SetValue(nullptr);
    RemoveOwnEntryIfEmpty(id);
    return nullptr;
}

OzmPropertyFlags* OzmPropertyTable::SetFlagsInheritance(int id, OzmPropertyFlags::EInheritType mode)
{
    ++mChangeCount;
    OzmPropertyTable* holder = nullptr;
    OzmPropertyTableEntry* found = FindEntry(id, &holder);
    if (mode == OzmPropertyFlags::eOverride)
    {
        if (!found) return nullptr;
        if (holder == this) return &found->GetFlags();
        OzmPropertyTableEntry* entry = GetOrCreateLocalEntry(id);
        if (!entry) return nullptr;
        entry->GetFlags() = OzmPropertyFlags::MakeInherited();
        return &entry->GetFlags();
    }
    if (mode == OzmPropertyFlags::eInherit)
    {
        if (!mParent || !mParent->FindEntry(id)) return nullptr;
    }
    if (!found || holder != this) return nullptr;
    found->GetFlags().Reset();
    RemoveOwnEntryIfEmpty(id);
    return nullptr;
}

bool OzmPropertyTable::ModifyFlag(int id, uint32_t bits, bool value)
{
    ++mChangeCount;
    OzmPropertyTable* holder = nullptr;
    OzmPropertyTableEntry* found = FindEntry(id, &holder);
    if (found && holder != this)
    {
        // The flags this table sees already: nothing to override.
        uint32_t seen = GetMergedFlags(id);
        if ((value && (seen & bits) == bits) || (!value && (seen & bits) == 0)) return true;
    }
    else if (found)
    {
        OzmPropertyFlags& flags = found->GetFlags();
        flags.SetFlags(bits, value);
        if (mParent && mParent->FindEntry(id))
        {
            OzmPropertyFlags above(mParent->GetMergedFlags(id));
            if (flags.Equal(above, bits))
            {
                MakeBitsInherited(flags, bits);
                if (flags.GetMask() == 0) SetFlagsInheritance(id, OzmPropertyFlags::eInherit);
            }
        }
        return true;
    }
    OzmPropertyFlags* local = SetFlagsInheritance(id, OzmPropertyFlags::eOverride);
    if (!local) return false;
    local->SetFlags(bits, value);
    return true;
}

bool OzmPropertyTable::SetFlagInheritType(int id, uint32_t bits, OzmPropertyFlags::EInheritType type)
{
    ++mChangeCount;
    if (type == OzmPropertyFlags::eOverride)
    {
        if (!mParent || !mParent->FindEntry(id)) return false;
        OzmPropertyFlags* local = SetFlagsInheritance(id, OzmPropertyFlags::eOverride);
        if (!local) return false;
        local->SetFlagsWord(bits, mParent->GetMergedFlags(id) & bits);
        return true;
    }
    if (type == OzmPropertyFlags::eInherit)
    {
        OzmPropertyTable* holder = nullptr;
        OzmPropertyTableEntry* found = FindEntry(id, &holder);
        if (!found) return false;
        if (holder == this)
        {
            MakeBitsInherited(found->GetFlags(), bits);
            if (found->GetFlags().GetMask() == 0) SetFlagsInheritance(id, OzmPropertyFlags::eInherit);
        }
        return true;
    }
    return false;
}

OzmPropertyFlags::EInheritType OzmPropertyTable::GetFlagInheritType(int id, uint32_t bits, bool chainTest) const
{
    OzmPropertyTable* holder = nullptr;
    OzmPropertyTableEntry* found = FindEntry(id, &holder);
    if (!chainTest)
    {
        if (found && holder == this && !found->GetFlags().IsInherited(bits)) return OzmPropertyFlags::eOverride;
        return OzmPropertyFlags::eInherit;
    }
    // Local at this table, or at two levels of the chain (some table below
    // the declaring one overrides). Each table's own entry counts once.
    bool metLocal = false;
    for (const OzmPropertyTable* table = holder; table; table = table->mParent)
    {
        OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        if (!entry) continue;
        if (!entry->GetFlags().IsInherited(bits))
        {
            if (table == this || metLocal) return OzmPropertyFlags::eOverride;
            metLocal = true;
        }
    }
    return OzmPropertyFlags::eInherit;
}

uint32_t OzmPropertyTable::GetModifiedFlags(int id) const
{
    // The same rule as GetFlagInheritType with chainTest, for every bit at once.
    OzmPropertyTable* holder = nullptr;
    if (!FindEntry(id, &holder)) return 0;
    uint32_t modified = 0;
    uint32_t metLocal = 0;
    for (const OzmPropertyTable* table = holder; table; table = table->mParent)
    {
        const OzmPropertyTableEntry* entry = table->FindOwnEntry(id);
        if (!entry) continue;
        const uint32_t local = entry->GetFlags().GetMask();
        modified |= table == this ? local : local & metLocal;
        metLocal |= local;
    }
    return modified & OzmPropertyFlags::eAllFlags;
}

OzmPropertyFlags::EInheritType OzmPropertyTable::GetValueInheritType(int id, bool chainTest) const
{
    OzmPropertyTable* holder = nullptr;
    OzmPropertyValue* value = GetValue(id, &holder);
    if (value && holder == this) return OzmPropertyFlags::eOverride;
    if (!chainTest || !value || !holder->mParent) return OzmPropertyFlags::eInherit;
    OzmPropertyTable* above = nullptr;
    OzmPropertyTableEntry* entry = holder->mParent->FindEntry(id, &above);
    if (!entry) return OzmPropertyFlags::eInherit;
    if (entry->GetValue()) return OzmPropertyFlags::eOverride;
    if (above->mParent && above->mParent->GetValue(id)) return OzmPropertyFlags::eOverride;
    return OzmPropertyFlags::eInherit;
}

bool OzmPropertyTable::ValueEquals(int id, const void* source, EOzmType type) const
{
    OzmPropertyValue* value = GetValue(id);
    if (!value) return false;
    // Every value type fits in place here.
    alignas(16) unsigned char buffer[128];
    if (!OzmTypeConstruct(type, buffer, sizeof(buffer))) return false;
    bool equal = value->Get(buffer, type) && OzmTypeCompare(type, buffer, source);
    OzmTypeDestruct(type, buffer, sizeof(buffer));
    return equal;
}

bool OzmPropertyTable::SetValue(int id, const void* source, EOzmType sourceType, bool checkEquality)
{
    ++mChangeCount;
    OzmPropertyTable* holder = nullptr;
    OzmPropertyValue* current = GetValue(id, &holder);
    if (checkEquality)
    {
        if (!current || holder == this)
        {
            // Writing what the ancestors hold drops the override.
            if (mParent && mParent->ValueEquals(id, source, sourceType))
            {
                SetValueInheritance(id, OzmPropertyFlags::eInherit);
                return true;
            }
        }
        else if (ValueEquals(id, source, sourceType))
        {
            return false;  // stays inherited
        }
    }

    bool hadOwnValue = current && holder == this;
    // An own value is the override already: only the change is counted.
    OzmPropertyValue* local =
        hadOwnValue ? (++mChangeCount, current) : SetValueInheritance(id, OzmPropertyFlags::eOverride);
    if (!local) return false;
    if (local->Set(source, sourceType)) return true;
    // A write that does not convert leaves no override behind.
    if (!hadOwnValue) SetValueInheritance(id, OzmPropertyFlags::eDeleted);
    return false;
}

void OzmPropertyTable::TransferToParent()
{
    ++mChangeCount;
    OzmPropertyTable* parent = mParent;
    if (!parent) return;
    int end = parent->GetIdEnd();
    if (mEntryCount > 0 && mEntries[mEntryCount - 1].mId + 1 > end) end = mEntries[mEntryCount - 1].mId + 1;

    for (int id = 0; id < end; ++id)
    {
        OzmPropertyTableEntry* mine = FindOwnEntry(id);
        if (!mine) continue;  // nothing of this table's to hand over

        OzmPropertyTable* above = nullptr;
        OzmPropertyTableEntry* aboveEntry = parent->FindEntry(id, &above);
        OzmPropertyTableEntry* target = parent->FindOwnEntry(id);
        if (!target) target = parent->InsertEntry(id, aboveEntry ? aboveEntry->GetParentId() : mine->GetParentId());

        // The parent takes the definition and the value object itself
        // (shared), and the bits this table holds locally.
        if (mine->GetInfo()) target->SetInfo(mine->GetInfo());
        if (mine->GetValue()) target->SetValue(mine->GetValue());
        const OzmPropertyFlags& flags = mine->GetFlags();
        target->GetFlags().SetFlagsWord(flags.GetMask(), flags.GetFlags() & flags.GetMask());

        if (mine->GetInfo() && parent->GetInfo(id)) mine->SetInfo(nullptr);
        if (mine->GetValue() && parent->GetValue(id)) mine->SetValue(nullptr);
        if (flags.GetMask() != 0 || flags.GetFlags() != 0) mine->GetFlags().Reset();
        ++parent->mChangeCount;
        RemoveOwnEntryIfEmpty(id);
    }
}
