/*
 * Compiles the generated tables into this translation unit alone and hands out read-only pointers
 * to them. The tables sit in an unnamed namespace, so other code reaches them through the
 * accessors.
 */
#include "animation/character/character_tables.h"

#include <iterator>

#include "animation/character/character_properties.h"

namespace {
using GroupElement = OzmCharacterGroupElement;
using PropertyKind = OzmCharacterPropertyKind;
using PropertyRow = OzmCharacterPropertyRow;
using LegacyRow = OzmCharacterLegacyRow;

#include "animation/character/character_tables.inc"

static_assert(std::size(kGroups) == kOzmCharacterGroupCount);
static_assert(std::size(kPropertyRows) == OzmCharacterProperties::kPropertyCount);
static_assert(std::size(kLegacyRows) == 243);
// Holds only while the struct is nothing but 320 members of OzmProperty's size; a virtual function
// or one more data member would break it.
static_assert(sizeof(OzmCharacterProperties) == OzmCharacterProperties::kPropertyCount * sizeof(OzmProperty));
}  // namespace

const OzmCharacterGroupElement* OzmCharacterGroup(int group, int* count)
{
    const bool valid = group >= 0 && group < kOzmCharacterGroupCount;
    // A bad group also sets count to 0, so a loop over the result ends at once.
    if (count) *count = valid ? kGroupCounts[group] : 0;
    return valid ? kGroups[group] : nullptr;
}

const OzmCharacterPropertyRow* OzmCharacterPropertyRows(int* count)
{
    if (count) *count = int(std::size(kPropertyRows));
    return kPropertyRows;
}

const OzmCharacterLegacyRow* OzmCharacterLegacyRows(int* count)
{
    if (count) *count = int(std::size(kLegacyRows));
    return kLegacyRows;
}
