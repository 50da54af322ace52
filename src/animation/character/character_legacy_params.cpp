// The class-level lookups of the legacy parameter table of OzmCharacter:
// how the parameter blocks of version-5 files map onto the properties.
#include <cstring>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"

namespace {
// Hands out the table's own string pointers, not copies, so the caller must not free them. Either
// pointer may be null when the row has no such property.
void Write(const OzmCharacterLegacyRow& row, const char*& valueProperty, const char*& modeProperty,
           OzmCharacter::EPropertyUnit& unit, int& component)
{
    valueProperty = row.mValueProperty;
    modeProperty = row.mModeProperty;
    unit = OzmCharacter::EPropertyUnit(row.mUnit);
    component = row.mComponent;
}
}  // namespace

bool OzmCharacter::GetLegacyParameterByName(const char* name, const char*& valueProperty, const char*& modeProperty,
                                            EPropertyUnit& unit, int& component)
{
    return GetLegacyParameterByName(name, 0, valueProperty, modeProperty, unit, component);
}

bool OzmCharacter::GetLegacyParameterByName(const char* name, int occurrence, const char*& valueProperty,
                                            const char*& modeProperty, EPropertyUnit& unit, int& component)
{
    // A negative occurrence has to be refused here, since the test in the loop would otherwise
    // treat it like 0.
    if (!name || occurrence < 0) return false;
    int count = 0;
    const OzmCharacterLegacyRow* rows = OzmCharacterLegacyRows(&count);
    for (int i = 0; i < count; ++i)
    {
        // The short circuit counts occurrence down on rows with a matching name only. With
        // "ShoulderCorrection" and occurrence 1, the first match sees 1 > 0, lowers it to 0 and is
        // skipped; the second sees 0 > 0 fail and is written.
        if (std::strcmp(rows[i].mLegacyName, name) != 0 || occurrence-- > 0) continue;
        Write(rows[i], valueProperty, modeProperty, unit, component);
        return true;
    }
    return false;
}

bool OzmCharacter::GetLegacyParameterByIndex(int index, const char*& valueProperty, const char*& modeProperty,
                                             EPropertyUnit& unit, int& component, const char*& legacyName)
{
    int count = 0;
    const OzmCharacterLegacyRow* rows = OzmCharacterLegacyRows(&count);
    // The range is checked before anything is written, which keeps the caller's outputs unchanged
    // on failure.
    if (index < 0 || index >= count) return false;
    Write(rows[index], valueProperty, modeProperty, unit, component);
    legacyName = rows[index].mLegacyName;
    return true;
}

int OzmCharacter::GetLegacyParameterCount()
{
    int count = 0;
    // Called for the count alone, so the result follows the table's length.
    OzmCharacterLegacyRow const* rows = OzmCharacterLegacyRows(&count);
    (void)rows;
    return count;
}
