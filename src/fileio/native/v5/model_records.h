#pragma once
// What the version-5 "Model" records and take records both need: the names
// user properties and attribute channels go by in a node's record and take
// entry, and the value types of a record's "Properties" block. The records
// live in reader_ozm5_impl.h and model_writer.h.

#include "base/ozm_string.h"
#include "objects/property.h"

class OzmNode;

// The property name without one trailing " (Type)" of the user property
// types ("Bool", "Number", "Color", "Integer", "Vector"), tried in that order.
OzmString OzmDecorateUserPropertyName(const char* name);

// The attribute property whose channels a node's take entry carries beside
// the node's own, with its name in the node's "AnimatedProperty" list: a
// light's "Color" ("mLightColor"), a camera's "BackgroundColor"
// ("mBackColorProperty"); invalid for other attributes.
OzmProperty OzmTakeAttributeProperty(OzmNode& node, const char** listName = nullptr);

// The types a "Properties" block carries a value for; asked for every
// property the block reads or writes.
inline bool OzmIsBlockValueType(EOzmType type)
{
    switch (type)
    {
    case eOzmBool:
    case eOzmInt:
    case eOzmFloat:
    case eOzmDouble:
    case eOzmDouble3:
    case eOzmDouble4:
    case eOzmDouble4x4:
    case eOzmEnum:
    case eOzmString:
    case eOzmTime:
    case eOzmDistance:
        return true;
    default:
        return false;
    }
}
