#pragma once
// The declaration step every scene-graph class uses for each of its
// properties: find or create the property under the root with an empty
// label; when forced or new, set its flags and write its default (with the
// equality check off); in every case flag it eStatic.

#include "objects/property.h"

template <class T>
bool OzmDefineProperty(OzmProperty& property, const OzmProperty& root, const OzmDataType& dataType, const char* name,
                       const T& value, EOzmType type, bool force, int flags = OzmPropertyFlags::eNone)
{
    bool found = false;
    property = OzmProperty::Create(root, dataType, name, "", true, &found);
    const bool write = force || !found;
    if (write)
    {
        if (flags != OzmPropertyFlags::eNone) property.ModifyFlag(OzmPropertyFlags::EFlags(flags), true);
        property.Set(&value, type, false);
    }
    property.ModifyFlag(OzmPropertyFlags::eStatic, true);
    return write;
}

// Writes value unless the property already holds an equal one.
template <class T>
void OzmSetIfChanged(OzmProperty& property, const T& value, EOzmType type)
{
    T current{};
    if (property.Get(&current, type) && current == value) return;
    property.Set(&value, type);
}
