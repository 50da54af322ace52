/*
 * Checks the fixed tables behind a character: node ids with their groups, names and versions, the
 * legacy parameter names, and the rows that define the solver properties. The first two are read
 * through static lookups and need no scene; the property tests create characters through the
 * fixture's manager and compare them with the rows. Lookups are tried in both directions and just
 * outside their range, where the outputs must keep what the caller put in. That is why many
 * outputs start with values no table entry would give.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "animation/character/character.h"
#include "animation/character/character_tables.h"
#include "cpp/scenegraph/scene_fixture.h"
#include "objects/data_type.h"

namespace {
using Character = OzmCharacter;

// ---- Node ids and groups ---------------------------------------------------------------

TEST(CharacterGroups, CountsCoverEveryIdButTheReferenceOnce)
{
    // The counts are in the order of the group ids and add up to 240, the size the set must reach
    // at the end.
    const int expected[] = {15, 9, 9, 56, 1, 30, 30, 5, 12, 9, 30, 30, 4};
    std::set<int> seen;
    for (int group = 0; group < Character::eGroupIdCount; ++group)
    {
        EXPECT_EQ(Character::GetCharacterGroupCount(group), expected[group]) << group;
        for (int index = 0; index < Character::GetCharacterGroupCount(group); ++index)
        {
            const int id = Character::GetCharacterGroupElementByIndex(group, index);
            // insert reports false for an id already present, so an id listed in two groups, or
            // twice in one, fails here.
            EXPECT_TRUE(seen.insert(id).second) << id;
            // The lookups both ways agree with the table.
            int g = -1;
            int i = -1;
            // The asserts stop the test when a lookup fails, because g, i, name and back would
            // then hold nothing worth comparing.
            ASSERT_TRUE(Character::GetCharacterGroupIndexByElement(id, g, i)) << id;
            EXPECT_EQ(g, group);
            EXPECT_EQ(i, index);
            const char* name = nullptr;
            ASSERT_TRUE(Character::GetCharacterNodeNameFromNodeId(id, name));
            EXPECT_STREQ(name, Character::GetCharacterGroupNameByIndex(group, index));
            int back = -1;
            // The name leads back to the same id, which also proves that no two grouped nodes
            // share a name.
            ASSERT_TRUE(Character::GetCharacterNodeIdFromNodeName(name, back)) << name;
            EXPECT_EQ(back, id);
        }
    }
    // The ids from 0 to 240 are 241 numbers. With 240 different ids seen, 0 the smallest and 240
    // the largest, exactly one is absent, and that is 67, the reference.
    EXPECT_EQ(seen.size(), 240u);
    EXPECT_EQ(seen.count(67), 0u);
    EXPECT_EQ(*seen.begin(), 0);
    EXPECT_EQ(*seen.rbegin(), 240);
}

// One expected answer per id. Null and -1 stand for a lookup that must fail, so a node can have a
// name and a version and still be in no group, as the reference is.
struct NodeCase
{
    int id;
    const char* name;  // null: no name
    int version;       // -1: no version
    int group;         // -1: in no group
};

TEST(CharacterGroups, NamesVersionsAndGroupsOfChosenIds)
{
    // The enumerator and the node name often differ: eLeftHip is called "LeftUpLeg" and eLeftHand
    // "LeftFingerBase". The name is stored data and cannot be worked out from the enumerator. The
    // last two ids lie just outside the table on either side.
    const NodeCase cases[] = {
        {Character::eLeftHip, "LeftUpLeg", 4000, Character::eGroupBase},
        {Character::eReference, "Reference", 4000, -1},
        {Character::eLeftHand, "LeftFingerBase", 4500, Character::eGroupAuxiliary},
        {Character::eLeftUpLegRoll, "LeftUpLegRollEx", 4600, Character::eGroupRoll},
        {Character::eChest, "Spine1", 4000, Character::eGroupSpine},
        {Character::eLeftThumbD, "LeftHandThumb4", 4500, Character::eGroupLeftHand},
        {Character::eRightExtraFingerD, "RightHandExtraFinger4", 4500, Character::eGroupRightHand},
        {Character::eLeftFootIndexA, "LeftFootIndex1", 4500, Character::eGroupLeftFoot},
        {Character::eRightFootExtraFingerD, "RightFootExtraFinger4", 4500, Character::eGroupRightFoot},
        {Character::eRightHandFloor, "RightHandFloorContact", 4000, Character::eGroupFloorContact},
        {Character::eRightCollarExtra, "RightShoulderExtra", 4500, Character::eGroupAuxiliary},
        {201, "LeafLeftUpLegRoll1", 2016500, Character::eGroupRoll},
        {240, "LeafRightForeArmRoll5", 2016500, Character::eGroupRoll},
        {241, nullptr, -1, -1},
        {-1, nullptr, -1, -1},
    };
    for (const NodeCase& c : cases)
    {
        SCOPED_TRACE(c.id);
        // The output is filled beforehand. For id 241 the lookup returns false and the text must
        // still read "untouched"; the -7 below plays the same part for the numbers.
        const char* name = "untouched";
        EXPECT_EQ(Character::GetCharacterNodeNameFromNodeId(c.id, name), c.name != nullptr);
        EXPECT_STREQ(name, c.name ? c.name : "untouched");
        int version = -7;
        EXPECT_EQ(Character::GetCharacterGroupVersionByElement(c.id, version), c.version >= 0);
        EXPECT_EQ(version, c.version >= 0 ? c.version : -7);
        int group = -7;
        // The index is needed for the call but not compared, since the test above checks it for
        // every grouped id.
        int index = -7;
        EXPECT_EQ(Character::GetCharacterGroupIndexByElement(c.id, group, index), c.group >= 0);
        EXPECT_EQ(group, c.group >= 0 ? c.group : -7);
    }
}

TEST(CharacterGroups, RollGroupOrderAndOutOfRangeArguments)
{
    // The roll group does not follow the ids: 93 comes before 92, and index 16 jumps to 201. An
    // index therefore has to be looked up and not computed from an id.
    EXPECT_EQ(Character::GetCharacterGroupElementByIndex(Character::eGroupRoll, 12), 93);
    EXPECT_EQ(Character::GetCharacterGroupElementByIndex(Character::eGroupRoll, 13), 92);
    EXPECT_EQ(Character::GetCharacterGroupElementByIndex(Character::eGroupRoll, 16), 201);
    // Arguments outside the table give defined answers.
    for (int group : {-1, int(Character::eGroupIdCount)})
    {
        EXPECT_EQ(Character::GetCharacterGroupCount(group), 0);
        EXPECT_EQ(Character::GetCharacterGroupElementByIndex(group, 0), -1);
        EXPECT_EQ(Character::GetCharacterGroupNameByIndex(group, 0), nullptr);
        EXPECT_EQ(Character::GetCharacterGroupVersionByIndex(group, 0), -1);
    }
    // The special group has a single element at index 0, so -1 and 1 are the nearest wrong
    // indexes.
    for (int index : {-1, 1})
    {
        EXPECT_EQ(Character::GetCharacterGroupElementByIndex(Character::eGroupSpecial, index), -1);
        EXPECT_EQ(Character::GetCharacterGroupNameByIndex(Character::eGroupSpecial, index), nullptr);
        EXPECT_EQ(Character::GetCharacterGroupVersionByIndex(Character::eGroupSpecial, index), -1);
    }
}

TEST(CharacterGroups, NameSearches)
{
    int id = -7;
    EXPECT_FALSE(Character::GetCharacterNodeIdFromNodeName("lefthand", id));
    EXPECT_FALSE(Character::GetCharacterNodeIdFromNodeName(nullptr, id));
    // Both failed searches, the second with a null name, must leave the id alone.
    EXPECT_EQ(id, -7);
    // The reference is in no group, so a name search that walked the groups alone would not find
    // it.
    EXPECT_TRUE(Character::GetCharacterNodeIdFromNodeName("Reference", id));
    EXPECT_EQ(id, Character::eReference);

    // The group argument works both ways. With force set, the value going in is the last group
    // searched; on success the group found comes out. Without force the incoming value does not
    // matter, as the first case shows with -1.
    struct Search
    {
        bool force;
        int group;
        bool found;
    };
    // Neck1 lies in group 9: a forced search reaches it only up to there.
    const Search searches[] = {
        {false, -1, true},
        {true, Character::eGroupAuxiliary, false},
        {true, Character::eGroupNeck, true},
        {true, Character::eGroupIdCount, true},
        {true, -1, false},
    };
    for (const Search& s : searches)
    {
        // The call gets a copy, because it may overwrite the group and the expected value in s
        // must stay readable for the checks.
        int group = s.group;
        int index = -7;
        EXPECT_EQ(Character::FindCharacterGroupIndexByName("Neck1", s.force, group, index), s.found) << s.group;
        if (s.found)
        {
            EXPECT_EQ(group, Character::eGroupNeck);
            EXPECT_EQ(index, 0);
        }
        else
        {
            // After a failed search the limit comes back unchanged, so a caller can tell it from a
            // result only by the return value.
            EXPECT_EQ(group, s.group);
            EXPECT_EQ(index, -7);
        }
    }
}

// ---- Legacy parameters -----------------------------------------------------------------

TEST(CharacterLegacyParameters, LookupsByNameAndIndex)
{
    // The valid row indexes are 0 to 242, which is why 243 and -1 are the ones refused further
    // down.
    EXPECT_EQ(Character::GetLegacyParameterCount(), 243);
    // A legacy name maps to a value property, a mode property or both, with null for the one it
    // lacks. The occurrence picks among rows of the same name, counted from 0, and the component
    // tells which coordinate of a vector property is meant.
    struct Case
    {
        const char* legacy;
        int occurrence;
        const char* value;
        const char* mode;
        Character::EPropertyUnit unit;
        int component;
    };
    // ShoulderCorrection appears twice and leads to a different property each time. HipsTOffsetY
    // goes to component 1 of HipsTOffset and ChestTOffsetZ to component 2 of ChestTOffset, while
    // single numbers use 0. AutomaticToes has just a mode, and Orientation has both parts.
    const Case cases[] = {
        {"ShoulderCorrection", 0, "ShoulderCorrection", nullptr, Character::ePropertyPercent, 0},
        {"ShoulderCorrection", 1, "RealisticShoulder", nullptr, Character::ePropertyReal, 0},
        {"HipsTOffsetY", 0, "HipsTOffset", nullptr, Character::ePropertyCentimeter, 1},
        {"ChestTOffsetZ", 0, "ChestTOffset", nullptr, Character::ePropertyCentimeter, 2},
        {"AutomaticToes", 0, nullptr, "FootAutomaticToes", Character::ePropertyNoUnit, 0},
        {"Orientation", 0, "OrientationDamping", "OrientationDampingMode", Character::ePropertySecond, 0},
        {"ReachActorLeftAnkleRotationRotation", 0, "ReachActorLeftAnkleRotation", nullptr, Character::ePropertyPercent,
         0},
        {"LeafRightForeArmRoll5", 0, "LeafRightForeArmRoll5", "LeafRightForeArmRoll5Mode", Character::ePropertyPercent,
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.legacy) + " #" + std::to_string(c.occurrence));
        // No case expects these starting values, so each output has to be written by the call, a
        // missing value or mode as null.
        const char* value = "x";
        const char* mode = "x";
        Character::EPropertyUnit unit = Character::ePropertyDegree;
        int component = -1;
        ASSERT_TRUE(Character::GetLegacyParameterByName(c.legacy, c.occurrence, value, mode, unit, component));
        // Null is turned into empty text first, since a std::string must not be built from a null
        // pointer.
        EXPECT_EQ(value ? std::string(value) : "", c.value ? c.value : "");
        EXPECT_EQ(mode ? std::string(mode) : "", c.mode ? c.mode : "");
        EXPECT_EQ(unit, c.unit);
        EXPECT_EQ(component, c.component);
    }
    // A name no row carries, a third occurrence and a row past the end leave
    // the outputs as they were.
    const char* value = "x";
    const char* mode = "y";
    const char* legacy = "z";
    Character::EPropertyUnit unit = Character::ePropertyDegree;
    int component = -1;
    // This is the form without an occurrence argument.
    EXPECT_FALSE(Character::GetLegacyParameterByName("NoSuchParameter", value, mode, unit, component));
    EXPECT_FALSE(Character::GetLegacyParameterByName("ShoulderCorrection", 2, value, mode, unit, component));
    EXPECT_FALSE(Character::GetLegacyParameterByIndex(243, value, mode, unit, component, legacy));
    EXPECT_FALSE(Character::GetLegacyParameterByIndex(-1, value, mode, unit, component, legacy));
    EXPECT_STREQ(value, "x");
    EXPECT_STREQ(mode, "y");
    EXPECT_STREQ(legacy, "z");
    EXPECT_EQ(unit, Character::ePropertyDegree);
    EXPECT_EQ(component, -1);

    // Row 176 is the second ShoulderCorrection row, so the lookup by index gives the same property
    // as the lookup by name with occurrence 1.
    ASSERT_TRUE(Character::GetLegacyParameterByIndex(176, value, mode, unit, component, legacy));
    EXPECT_STREQ(legacy, "ShoulderCorrection");
    EXPECT_STREQ(value, "RealisticShoulder");
}

// Every row names properties the character defines: a reader can send any
// block somewhere.
TEST(CharacterLegacyParameters, EveryRowNamesCharacterProperties)
{
    // The names are gathered once from the property table, so each of the 243 rows needs just a
    // search in the set.
    std::set<std::string> names;
    for (int i = 0; i < OzmCharacterProperties::kPropertyCount; ++i) names.insert(OzmCharacterPropertyName(i));
    for (int i = 0; i < Character::GetLegacyParameterCount(); ++i)
    {
        const char* value = nullptr;
        const char* mode = nullptr;
        const char* legacy = nullptr;
        Character::EPropertyUnit unit = Character::ePropertyNoUnit;
        int component = 0;
        ASSERT_TRUE(Character::GetLegacyParameterByIndex(i, value, mode, unit, component, legacy));
        // A row may lack one of the two names but not both, or the parameter would have nowhere to
        // go.
        EXPECT_TRUE(value || mode) << i;
        if (value)
        {
            EXPECT_EQ(names.count(value), 1u) << i << " " << value;
        }
        if (mode)
        {
            EXPECT_EQ(names.count(mode), 1u) << i << " " << mode;
        }
    }
}

// ---- Solver properties -----------------------------------------------------------------

using CharacterProperties = SceneFixture;

TEST_F(CharacterProperties, EveryRowIsDefinedWithItsTypeDefaultAndFlags)
{
    OzmCharacter* character = OzmCharacter::Create(mManager, "C");
    ASSERT_NE(character, nullptr);
    int count = 0;
    const OzmCharacterPropertyRow* rows = OzmCharacterPropertyRows(&count);
    // The count is asserted because the loop below reads rows up to it.
    ASSERT_EQ(count, 320);
    // The properties follow the constraint's three, in table order.
    OzmProperty property = character->GetFirstProperty();
    for (int skip = 0; skip < 3; ++skip) property = character->GetNextProperty(property);
    // The property and the row move forward together, so a property missing, added or out of place
    // makes this row and those after it fail by name. When the loop ends, the property stands just
    // after the table, where the last check needs it.
    for (int i = 0; i < count; ++i, property = character->GetNextProperty(property))
    {
        const OzmCharacterPropertyRow& row = rows[i];
        SCOPED_TRACE(row.mName);
        ASSERT_TRUE(property.IsValid());
        EXPECT_EQ(property.GetName(), OzmString(row.mName));
        // The member found by index and the property met on the walk must be the same one;
        // otherwise code using the member would set something else than code using the name.
        EXPECT_EQ(*character->GetPropertyMember(i), property);
        EXPECT_TRUE(property.GetFlag(OzmPropertyFlags::eStatic));
        // Only numbers and vectors can be animatable, and then only when the row's flag says so.
        // For the other kinds the flag must be off whatever the row holds.
        const bool number =
            row.mKind == OzmCharacterPropertyKind::eNumber || row.mKind == OzmCharacterPropertyKind::eVector;
        EXPECT_EQ(property.GetFlag(OzmPropertyFlags::eAnimatable), number && row.mFlag != 0);
        switch (row.mKind)
        {
        case OzmCharacterPropertyKind::eBool:
            EXPECT_EQ(property.GetPropertyDataType(), OzmBoolDT);
            // Defaults are stored as numbers for every kind, so a bool reads as true when the
            // number is not 0, and integers and enums are cast to int.
            EXPECT_EQ(OzmPropertyBool1(property).Get(), row.mDefault[0] != 0);
            break;
        case OzmCharacterPropertyKind::eInteger:
            EXPECT_EQ(property.GetPropertyDataType(), OzmIntDT);
            EXPECT_EQ(OzmPropertyInteger1(property).Get(), int(row.mDefault[0]));
            break;
        case OzmCharacterPropertyKind::eNumber:
            EXPECT_EQ(property.GetPropertyDataType(), OzmDoubleDT);
            EXPECT_EQ(OzmPropertyDouble1(property).Get(), row.mDefault[0]);
            break;
        case OzmCharacterPropertyKind::eVector:
            EXPECT_EQ(property.GetPropertyDataType(), OzmDouble3DT);
            EXPECT_EQ(OzmPropertyDouble3(property).Get()[1], row.mDefault[1]);
            break;
        case OzmCharacterPropertyKind::eEnum:
        {
            EXPECT_EQ(property.GetPropertyDataType(), OzmEnumDT);
            EXPECT_EQ(OzmPropertyEnum(property).Get(), int(row.mDefault[0]));
            // The list of names ends with a null entry, so its length is found by counting up to
            // it.
            int names = 0;
            while (row.mEnumNames[names]) ++names;
            // The counts have to agree before the names are compared one by one, as the loop reads
            // both lists by the same index.
            ASSERT_EQ(property.GetEnumCount(), names);
            for (int n = 0; n < names; ++n) EXPECT_STREQ(property.GetEnumValue(n), row.mEnumNames[n]);
            break;
        }
        case OzmCharacterPropertyKind::eObject:
            EXPECT_EQ(property.GetPropertyDataType(), OzmReferenceObjectDT);
            // A reference has no value to compare: its default is to have nothing connected.
            EXPECT_EQ(property.GetSrcObjectCount(), 0);
            break;
        }
    }
    // Then the 241 link properties.
    EXPECT_EQ(property.GetName(), OzmString("HipsLink"));
}

// Chosen values, flags and names, as the character must carry them.
TEST_F(CharacterProperties, ChosenDefaultsFlagsAndValueNames)
{
    OzmCharacter* c = OzmCharacter::Create(mManager, "C");
    EXPECT_EQ(c->PullIterationCount.Get(), 10);
    EXPECT_EQ(c->ScaleCompensation.Get(), 100);
    EXPECT_EQ(c->ScaleCompensationMode.Get(), OzmCharacter::eParamModeAuto);
    EXPECT_STREQ(c->ScaleCompensationMode.GetEnumValue(1), "Auto");
    // The roll defaults differ between related properties: 60 for the lower leg, 0 for the upper
    // leg, 80 and 40 for the Ex forms. A value copied from a neighbouring row would show up here.
    EXPECT_EQ(c->LeftLegRoll.Get(), 60);
    EXPECT_EQ(c->LeftUpLegRoll.Get(), 0);
    EXPECT_EQ(c->LeftLegRollEx.Get(), 80);
    EXPECT_EQ(c->LeftArmRollEx.Get(), 40);
    // The leaf rolls are reached by name here, which checks FindProperty along with the default.
    EXPECT_EQ(OzmPropertyDouble1(c->FindProperty("LeafRightForeArmRoll5")).Get(), 50);
    EXPECT_TRUE(OzmPropertyBool1(c->FindProperty("LeafRightForeArmRoll5Mode")).Get());
    EXPECT_EQ(c->FootBackToAnkle.Get(), 4.5);
    EXPECT_EQ(c->LeftHandThumbTip.Get(), 0.5);
    EXPECT_EQ(c->QivVersion.Get(), 1.0);
    EXPECT_TRUE(c->Characterize.Get());
    EXPECT_EQ(c->StretchStopArmsAndLegs.Get(), 110);
    EXPECT_EQ(c->CtrlPullLeftHand.Get(), 100);
    EXPECT_EQ(c->CtrlEnforceGravity.Get(), 60);
    EXPECT_EQ(c->CtrlResistLeftKnee.Get(), 50);
    EXPECT_EQ(c->SnSSpineFreedom.Get(), 10);
    EXPECT_EQ(c->AnkleStabilizationFloorProximityMode.Get(), OzmCharacter::eParamModeAuto);
    // The time mode defaults to eParamModeAuto2 while the proximity mode above uses
    // eParamModeAuto, so the two must not be made alike.
    EXPECT_EQ(c->AnkleStabilizationTimeMode.Get(), OzmCharacter::eParamModeAuto2);
    EXPECT_EQ(c->FootFingerContactMode.Get(), OzmCharacter::eFingerContactModeSpread);
    EXPECT_STREQ(c->FootFingerContactMode.GetEnumValue(2), "Sticky & Spread");
    EXPECT_STREQ(c->ContactBehaviour.GetEnumValue(1), "Sync On Key");
    // These flags come on top of the value: SyncMode is hidden, and the two locks are not saved,
    // so a lock does not travel with the file.
    EXPECT_TRUE(c->SyncMode.GetFlag(OzmPropertyFlags::eHidden));
    EXPECT_TRUE(c->LockXForm.GetFlag(OzmPropertyFlags::eNotSavable));
    EXPECT_TRUE(c->LockPick.GetFlag(OzmPropertyFlags::eNotSavable));
    // Animatable is decided row by row and not by the name's family: FootContactSize does not have
    // it, FootContactStiffness does.
    EXPECT_FALSE(c->FootContactSize.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_FALSE(c->RightFootExtraFingerTip.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_TRUE(c->FootContactStiffness.GetFlag(OzmPropertyFlags::eAnimatable));
    EXPECT_TRUE(c->HipsTOffset.GetFlag(OzmPropertyFlags::eAnimatable));
}

TEST_F(CharacterProperties, RedefinitionKeepsValuesUnlessForcedAndAddsNamesOnce)
{
    OzmCharacter* c = OzmCharacter::Create(mManager, "C");
    OzmCharacter* other = OzmCharacter::Create(mManager, "Other");
    // 12.5 is not the default of 60, and the user mode below is not the default Auto, so a value
    // kept and a value reset can be told apart.
    const double roll = 12.5;
    c->LeftLegRoll.Set(&roll, eOzmDouble);
    const int mode = OzmCharacter::eParamModeUser;
    c->ScaleCompensationMode.Set(&mode, eOzmEnum);
    // A connection is the value of a reference property, so it too must survive an unforced
    // definition and go with a forced one.
    ASSERT_TRUE(c->Actor.ConnectSrcObject(other));

    // Running it twice brings out additions that pile up: if each run added its enum names again,
    // the 3 modes would have grown to 9 by now.
    c->DefineProperties(false);
    c->DefineProperties(false);
    EXPECT_EQ(c->LeftLegRoll.Get(), 12.5);
    EXPECT_EQ(c->ScaleCompensationMode.Get(), OzmCharacter::eParamModeUser);
    EXPECT_EQ(c->Actor.GetSrcObjectCount(), 1);
    EXPECT_EQ(c->ScaleCompensationMode.GetEnumCount(), 3);
    EXPECT_EQ(c->FootContactType.GetEnumCount(), 4);
    EXPECT_EQ(c->Posture.GetEnumCount(), 2);

    // Forcing puts every checked property back to its default, 12.5 to 60 and user to Auto, and
    // drops the connection to the other character. The enum names must still not be added again.
    c->DefineProperties(true);
    EXPECT_EQ(c->LeftLegRoll.Get(), 60);
    EXPECT_EQ(c->ScaleCompensationMode.Get(), OzmCharacter::eParamModeAuto);
    EXPECT_EQ(c->Actor.GetSrcObjectCount(), 0);
    EXPECT_EQ(c->ScaleCompensationMode.GetEnumCount(), 3);
    // A character made afterwards sees the same names once.
    OzmCharacter* later = OzmCharacter::Create(mManager, "Later");
    // The earlier definitions ran on another character, so a count above 2 would mean that their
    // enum names had leaked into new ones.
    EXPECT_EQ(later->HipsTranslationMode.GetEnumCount(), 2);
    EXPECT_STREQ(later->HipsTranslationMode.GetEnumValue(1), "Body Rigid");
}
}  // namespace
