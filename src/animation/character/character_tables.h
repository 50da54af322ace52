#pragma once
// The static tables of OzmCharacter, generated from their row rules by
// scripts/gen_character_tables.py into character_tables.inc: the node-id
// groups, the solver properties and the legacy parameters.

#include <cstddef>
#include <cstdint>

class OzmDataType;

struct OzmCharacterGroupElement
{
    int mNodeId;
    const char* mName;
    int mVersion;
};

enum class OzmCharacterPropertyKind : uint8_t
{
    eBool,
    eInteger,
    eNumber,
    eVector,
    eEnum,
    eObject
};

struct OzmCharacterPropertyRow
{
    const char* mName;
    OzmCharacterPropertyKind mKind;
    int mFlag;  // an OzmPropertyFlags::EFlags beside eStatic, or 0
    double mDefault[3];
    const char* const* mEnumNames;  // null-terminated; null when not an enumeration
    size_t mMember;                 // offset in OzmCharacterProperties
};

struct OzmCharacterLegacyRow
{
    const char* mLegacyName;
    const char* mModeProperty;   // null when the parameter has no mode property
    const char* mValueProperty;  // null when it has no value property
    int mComponent;
    int mUnit;  // OzmCharacterProperties::EPropertyUnit
};

constexpr int kOzmCharacterGroupCount = 13;

// The elements of group 0 to 12 and their count; null (count 0) otherwise.
const OzmCharacterGroupElement* OzmCharacterGroup(int group, int* count);
const OzmCharacterPropertyRow* OzmCharacterPropertyRows(int* count);
// The data type a property row of that kind is created with.
const OzmDataType& OzmCharacterPropertyDataType(OzmCharacterPropertyKind kind);
const OzmCharacterLegacyRow* OzmCharacterLegacyRows(int* count);
