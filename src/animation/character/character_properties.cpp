/*
 * Defines a character's solver properties from a static table in which each row gives a kind,
 * name, default, flags, enum names and the place of the matching handle.
 * OzmDefineCharacterProperties walks the rows, binds each handle to a property under the owner's
 * root, and writes defaults where the property is new or a reset is forced. The row index is the
 * shared key: the handle, name and enum-name lookups all take it, so the table's order must agree
 * with whatever indices callers use.
 */
#include "animation/character/character_properties.h"

#include <cstring>

#include "animation/character/character_tables.h"
#include "objects/data_type.h"
#include "objects/object.h"

namespace {
// Lets the definition ask the owner of an object property, as the property
// would.
class NotifyingProperty : public OzmProperty
{
public:
    explicit NotifyingProperty(const OzmProperty& property) : OzmProperty(property) {}
    bool Ask(int kind) const { return Notify(kind); }
};

// Row defaults are stored as doubles whatever the kind, so each case converts to the property's
// own type and passes the matching type tag.
void WriteDefault(OzmProperty& property, const OzmCharacterPropertyRow& row)
{
    switch (row.mKind)
    {
    case OzmCharacterPropertyKind::eBool:
    {
        const bool value = row.mDefault[0] != 0.0;
        property.Set(&value, eOzmBool, false);
        break;
    }
    case OzmCharacterPropertyKind::eInteger:
    case OzmCharacterPropertyKind::eEnum:
    {
        // The conversion drops any fraction, so 2.0 becomes 2. Enums share this path because their
        // value is an integer too; only the tag differs.
        const int value = int(row.mDefault[0]);
        property.Set(&value, row.mKind == OzmCharacterPropertyKind::eEnum ? eOzmEnum : eOzmInt, false);
        break;
    }
    case OzmCharacterPropertyKind::eNumber:
        property.Set(&row.mDefault[0], eOzmDouble, false);
        break;
    case OzmCharacterPropertyKind::eVector:
    {
        const OzmDouble3 value(row.mDefault[0], row.mDefault[1], row.mDefault[2]);
        property.Set(&value, eOzmDouble3, false);
        break;
    }
    // An object property holds connections rather than a value; its reset is done by the caller.
    case OzmCharacterPropertyKind::eObject:
        break;
    }
}

// Value names are shared by every character through the class definition;
// they are added when the list lacks them, never twice.
void AddEnumNames(OzmProperty& property, const char* const* names)
{
    // The name list ends with a null pointer, which every table entry with names must keep.
    int count = 0;
    while (names[count]) ++count;
    // Only the first count names have to match, in order. With 3 table names, a list of 5 that
    // starts with those 3 is accepted as it is.
    if (property.GetEnumCount() >= count)
    {
        bool same = true;
        for (int i = 0; i < count && same; ++i)
        {
            const char* present = property.GetEnumValue(i);
            same = present && std::strcmp(present, names[i]) == 0;
        }
        if (same) return;
    }
    for (int i = 0; i < count; ++i) property.AddEnumValue(names[i]);
}
}  // namespace

OzmProperty* OzmCharacterProperties::GetPropertyMember(int index)
{
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    if (index < 0 || index >= count) return nullptr;
    // mMember is a byte offset from the start of this OzmCharacterProperties part, not from the
    // whole character, where another base comes first. An offset of 48 means the handle 48 bytes
    // past this. The table must therefore follow any change to the member layout.
    return reinterpret_cast<OzmProperty*>(reinterpret_cast<char*>(this) + rows[index].mMember);
}

void OzmDefineCharacterProperties(OzmObject& owner, OzmCharacterProperties& members, bool force)
{
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    for (int i = 0; i < count; ++i)
    {
        const OzmCharacterPropertyRow& row = rows[i];
        // Dereferenced without a test because i is below the count of the same table that
        // GetPropertyMember checks.
        OzmProperty& property = *members.GetPropertyMember(i);
        bool found = false;
        // The handle is bound on every call, even when the property already exists; found tells
        // the two cases apart.
        property = OzmProperty::Create(owner.RootProperty, OzmCharacterPropertyDataType(row.mKind), row.mName, "", true,
                                       &found);
        // An existing property keeps its value unless force is set, so defining again does not
        // wipe edited settings.
        if (force || !found)
        {
            if (row.mKind == OzmCharacterPropertyKind::eObject)
            {
                // The owner is asked first, and a refusal leaves the sources connected.
                if (NotifyingProperty(property).Ask(OzmObject::eBeforeSetValue)) property.DisconnectAllSrcObject();
            }
            else
            {
                if (row.mFlag) property.ModifyFlag(OzmPropertyFlags::EFlags(row.mFlag), true);
                WriteDefault(property, row);
            }
        }
        // Set outside the block above so that properties found already present get the flag as
        // well.
        property.ModifyFlag(OzmPropertyFlags::eStatic, true);
        if (row.mEnumNames) AddEnumNames(property, row.mEnumNames);
    }
}

const char* OzmCharacterPropertyName(int index)
{
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    return index >= 0 && index < count ? rows[index].mName : nullptr;
}

const char* const* OzmCharacterPropertyEnumNames(int index)
{
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    return index >= 0 && index < count ? rows[index].mEnumNames : nullptr;
}

const OzmDataType& OzmCharacterPropertyDataType(OzmCharacterPropertyKind kind)
{
    switch (kind)
    {
    case OzmCharacterPropertyKind::eBool:
        return OzmBoolDT;
    case OzmCharacterPropertyKind::eInteger:
        return OzmIntDT;
    case OzmCharacterPropertyKind::eNumber:
        return OzmDoubleDT;
    case OzmCharacterPropertyKind::eVector:
        return OzmDouble3DT;
    case OzmCharacterPropertyKind::eEnum:
        return OzmEnumDT;
    // Leaves the switch for the reference type below, which also serves as the result for a value
    // outside the enumeration.
    case OzmCharacterPropertyKind::eObject:
        break;
    }
    return OzmReferenceObjectDT;
}
