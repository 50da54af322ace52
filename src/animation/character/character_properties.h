#pragma once
// OzmCharacterProperties: the solver set-up of a character as 320 typed
// property members, in creation order, with the enumerations that type the
// enumerated ones and the units of the legacy parameter table. OzmCharacter
// derives from it; the members refer to the character's properties once
// DefineCharacterProperties has run.
//
// The members and their table are generated (character_property_members.inc,
// character_tables.inc) by scripts/gen_character_tables.py.

#include "objects/property.h"

class OzmObject;

struct OzmCharacterProperties
{
    enum EPostureMode
    {
        ePostureBiped = 0,
        ePostureQuadriped = 1,
        ePostureCount = 2
    };

    enum EOffAutoUser
    {
        eParamModeOff = 0,
        eParamModeAuto = 1,
        eParamModeUser = 2
    };

    enum EAutoUser
    {
        eParamModeAuto2 = 0,
        eParamModeUser2 = 1
    };

    enum ERollExtractionMode
    {
        eRelativeRollExtraction = 0,
        eAbsoluteRollExtraction = 1,
        eRollExtractionTypeCount = 2
    };

    enum EFloorPivot
    {
        eFloorPivotAuto = 0,
        eFloorPivotAnkle = 1,
        eFloorPivotToes = 2,
        eFloorPivotCount = 3
    };

    enum EFootContactType
    {
        eFootTypeNormal = 0,
        eFootTypeAnkle = 1,
        eFootTypeToeBase = 2,
        eFootTypeHoof = 3,
        eFootContactModeCount = 4
    };

    enum EHandContactType
    {
        eHandTypeNormal = 0,
        eHandTypeWrist = 1,
        eHandTypeFingerBase = 2,
        eHandTypeHoof = 3,
        eHandContactModeCount = 4
    };

    enum EFingerContactMode
    {
        eFingerContactModeSticky = 0,
        eFingerContactModeSpread = 1,
        eFingerContactModeStickySpread = 2,
        eFingerContactModeCount = 3
    };

    enum EContactBehaviour
    {
        eContactNeverSync = 0,
        eContactSyncOnKey = 1,
        eContactAlwaysSync = 2,
        eContactBehaviorCount = 3
    };

    enum EHipsTranslationMode
    {
        eHipsTranslationWorldRigid = 0,
        eHipsTranslationBodyRigid = 1,
        eHipsTranslationTypeCount = 2
    };

    // Units of the legacy parameter table.
    enum EPropertyUnit
    {
        ePropertyNoUnit = 0,
        ePropertyPercent = 1,
        ePropertySecond = 2,
        ePropertyCentimeter = 3,
        ePropertyDegree = 4,
        ePropertyEnum = 5,
        ePropertyReal = 6
    };

    static constexpr int kPropertyCount = 320;

#include "animation/character/character_property_members.inc"

    // The member of row index (creation order); null outside [0, 320).
    OzmProperty* GetPropertyMember(int index);
};

// Defines the 320 properties on owner (its root property) into members, in
// creation order: an existing property of the name is reused; when force is
// set or the property is new its flag and default are written (an object
// property loses its sources, unless the owner refuses); every property is
// flagged eStatic, and an enumeration gets each of its value names once.
void OzmDefineCharacterProperties(OzmObject& owner, OzmCharacterProperties& members, bool force);

// Row index's property name and value names (null-terminated list, null for
// a property that is not an enumeration); null name outside [0, 320).
const char* OzmCharacterPropertyName(int index);
const char* const* OzmCharacterPropertyEnumNames(int index);
