// Version-6 characters and constraints: the fields as written, read by the
// test's own text parser, and what the reader makes of hand-written records.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_axis.h"
#include "animation/character/constraint_custom.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/constraint_single_chain_ik.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/native/v6/reader_ozm6.h"
#include "fileio/native/v6/writer_ozm6.h"
#include "objects/criteria.h"
#include "objects/manager.h"
#include "objects/object_manager_link.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::World;

// Fixes the file kind to version-6 text, so that the tests can parse what they write and type by
// hand what they read. The layout tests go through Written and Record to single fields. The
// reading tests load a file, saved by this function or put together from kHeader, into a World and
// look at the resulting objects. Each test has a temporary folder and a World of its own.
bool Save(World& world, const std::string& path, OzmStatus& status)
{
    return native_test::Save(world, path, FileKind::eV6Ascii, status);
}

// Uses the same kind as Save, so a file written by one can be handed to the other, as the custom
// constraint test does.
bool Load(World& world, const std::string& path, OzmStatus& status)
{
    return native_test::Load(world, path, FileKind::eV6Ascii, status);
}

using namespace native_text;

// Saves the world as out.ozm and parses the bytes read back. A failed save is only an EXPECT,
// because gtest's ASSERT macros need a function returning void. The test therefore goes on after a
// failure, and callers check the record they get for null.
Text Written(World& world, const TempFolder& folder)
{
    OzmStatus status;
    EXPECT_TRUE(Save(world, folder / "out.ozm", status)) << status.GetErrorString();
    return Parse(ReadBytes(folder / "out.ozm"));
}

// The "Constraint" record of that name.
const Field* Record(const Text& text, const std::string& name)
{
    const Field* objects = text.top.Find("Objects");
    if (!objects) return nullptr;
    // The first value is the full name with its prefix, so callers pass "Constraint::hero" and not
    // "hero". Characters are found here too, since they are written as "Constraint" records. A
    // record without values is passed over before its name is looked at.
    for (const Field* record : objects->All("Constraint"))
        if (!record->values.empty() && record->values[0] == name) return record;
    return nullptr;
}

// Collects the first value of each field of that name. A field without values gives "", so it
// still counts towards the length. A null block gives an empty list, just like a block without
// such fields; callers that need to tell these apart must assert on the block first.
std::vector<std::string> Names(const Field* block, const char* field)
{
    std::vector<std::string> names;
    if (block)
        for (const Field* link : block->All(field)) names.push_back(link->values.empty() ? "" : link->values[0]);
    return names;
}

// The result of the lookup is ignored, so -1 is what remains when the lookup leaves id untouched.
int NodeId(const char* name)
{
    int id = -1;
    OzmCharacter::GetCharacterNodeIdFromNodeName(name, id);
    return id;
}

// REFERENCE holds its link's fields directly, with no LINK around them, as the hand-written record
// in the positional test shows. All five blocks are expected in the file even when nothing is
// linked.
const char* const kFloors[] = {"REFERENCE", "LEFT_FLOOR", "RIGHT_FLOOR", "LEFT_HANDFLOOR", "RIGHT_HANDFLOOR"};
const char* const kGroups[] = {"BASE",     "AUXILIARY", "SPINE",    "NECK",      "ROLL", "SPECIAL",
                               "LEFTHAND", "RIGHTHAND", "LEFTFOOT", "RIGHTFOOT", "PROPS"};

TEST(V6CharacterLayout, UnboundCharacterWritesItsFlagsAndEmptyBlocks)
{
    TempFolder folder;
    World world;
    OzmCharacter* character = OzmCharacter::Create(world.scene, "hero");
    // One flag on and one off, so that they cannot be mixed up unnoticed: LOCK_PICK must come out
    // as 1 and CHARACTERIZE as 0. LOCK_XFORM is set nowhere here and shows its default, 0.
    const bool locked = true;
    character->LockPick.Set(&locked, eOzmBool);
    const bool characterized = false;
    character->Characterize.Set(&characterized, eOzmBool);
    // A template name alone is written, a node of no scene is not.
    OzmCharacterLink named;
    named.mTemplateName = "hipsTemplate";
    ASSERT_TRUE(character->SetCharacterLink(OzmCharacter::eHips, named));
    const Text text = Written(world, folder);
    const Field* record = Record(text, "Constraint::hero");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->values[1], "Character");
    EXPECT_EQ(record->Find("Type")->values[0], "Character");
    EXPECT_EQ(record->Find("MultiLayer")->values[0], "0");
    EXPECT_EQ(record->Find("CHARACTERIZE")->values[0], "0");
    EXPECT_EQ(record->Find("LOCK_XFORM")->values[0], "0");
    EXPECT_EQ(record->Find("LOCK_PICK")->values[0], "1");
    for (const char* floor : kFloors)
    {
        const Field* block = record->Find(floor);
        ASSERT_NE(block, nullptr) << floor;
        // Both halves are needed: the field must have a block, and that block must hold nothing.
        EXPECT_TRUE(block->hasBlock && block->block.empty()) << floor;
    }
    for (const char* group : kGroups)
    {
        const Field* block = record->Find(group);
        ASSERT_NE(block, nullptr) << group;
        // BASE must list the hips set above and nothing else. The other groups must be present but
        // without a LINK.
        EXPECT_EQ(Names(block, "LINK"),
                  std::string(group) == "BASE" ? std::vector<std::string>{"Hips"} : std::vector<std::string>{})
            << group;
    }
    const Field* hips = record->Find("BASE")->Find("LINK");
    EXPECT_EQ(hips->Find("NAME")->values[0], "hipsTemplate");
    // Defaults of a link: offsets 0, scaling 1, no rotation space.
    EXPECT_EQ(hips->Find("TOFFSETX")->values[0], "0");
    EXPECT_EQ(hips->Find("SOFFSETZ")->values[0], "1");
    EXPECT_EQ(hips->Find("ROTATIONSPACE"), nullptr);
}

TEST(V6CharacterLayout, LinksWithOffsetsAndRotationSpaceLeafRollsLeftOut)
{
    TempFolder folder;
    World world;
    OzmCharacter* character = OzmCharacter::Create(world.scene, "hero");
    OzmCharacterLink link;
    link.mNode = world.AddNode("head");
    link.mOffsetT = OzmVector4(1, 2, 3);
    // Asks for the ROTATIONSPACE block. The hips link of the previous test leaves this alone and
    // gets no such block.
    link.mHasRotSpace = true;
    link.mPreRotation = OzmVector4(10, 20, 30);
    // The Y minimum is switched off between two active ones, so the file must show a separate flag
    // per axis: XMINENABLE 1, YMINENABLE 0. The MIN values are still written for all three axes,
    // including the -6 of the inactive Y.
    link.mRLimits.SetMinActive(true, false, true);
    link.mRLimits.SetMin(OzmDouble3(-5, -6, -7));
    link.mRLimits.SetMax(OzmDouble3(5, 6, 7));
    ASSERT_TRUE(character->SetCharacterLink(OzmCharacter::eHead, link));
    // A leaf roll can be linked in memory but must not reach the file. The check that follows
    // makes sure the name is known, since a link missing under an unknown name would prove
    // nothing.
    const int leafRoll = NodeId("LeafLeftArmRoll2");
    ASSERT_GE(leafRoll, 0);
    OzmCharacterLink leaf;
    leaf.mNode = world.AddNode("leaf");
    ASSERT_TRUE(character->SetCharacterLink(leafRoll, leaf));
    const int roll = NodeId("LeftArmRollEx");
    OzmCharacterLink rollLink;
    rollLink.mNode = world.AddNode("roll");
    ASSERT_TRUE(character->SetCharacterLink(roll, rollLink));

    const Text text = Written(world, folder);
    const Field* record = Record(text, "Constraint::hero");
    ASSERT_NE(record, nullptr);
    // LeftArmRollEx shows that the group itself is written, so the missing leaf roll is down to
    // the leaf and not to an empty ROLL block.
    EXPECT_EQ(Names(record->Find("ROLL"), "LINK"), std::vector<std::string>{"LeftArmRollEx"});
    const Field* head = record->Find("BASE")->Find("LINK");
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->values[0], "Head");
    // This link has a node but was given no template name, so NAME is left out altogether instead
    // of being written empty.
    EXPECT_EQ(head->Find("NAME"), nullptr);
    // The second component of mOffsetT: (1, 2, 3) gives 2 for Y.
    EXPECT_EQ(head->Find("TOFFSETY")->values[0], "2");
    const Field* space = head->Find("ROTATIONSPACE");
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->Find("PRE")->values, (std::vector<std::string>{"10", "20", "30"}));
    EXPECT_EQ(space->Find("XMINENABLE")->values[0], "1");
    EXPECT_EQ(space->Find("YMINENABLE")->values[0], "0");
    EXPECT_EQ(space->Find("MIN")->values, (std::vector<std::string>{"-5", "-6", "-7"}));
    EXPECT_EQ(space->Find("MAX")->values, (std::vector<std::string>{"5", "6", "7"}));
}

TEST(V6ConstraintLayout, SubTypeWordsOfEveryKind)
{
    TempFolder folder;
    World world;
    OzmConstraintPosition::Create(world.scene, "position");
    OzmConstraintRotation::Create(world.scene, "rotation");
    OzmConstraintScale::Create(world.scene, "scale");
    OzmConstraintParent::Create(world.scene, "parent");
    OzmConstraintSingleChainIK::Create(world.scene, "ik");
    OzmConstraintAim::Create(world.scene, "aim");
    OzmManagerCreateObject(world.manager, OzmConstraintCustom::ClassId, "custom", world.scene, nullptr);
    const Text text = Written(world, folder);
    // Pairs each record name with its sub-type word. The word stands twice in a record, as the
    // second value of the "Constraint" line and in the "Type" field, and the loop checks both.
    const struct
    {
        const char* mName;
        const char* mWord;
    } kinds[] = {{"Constraint::position", "Position From Positions"},
                 {"Constraint::rotation", "Rotation From Rotations"},
                 {"Constraint::scale", "Scale From Scales"},
                 {"Constraint::parent", "Parent-Child"},
                 {"Constraint::ik", "Single Chain IK"},
                 {"Constraint::aim", "Aim"},
                 {"Constraint::custom", "Custom"}};
    for (const auto& kind : kinds)
    {
        const Field* record = Record(text, kind.mName);
        ASSERT_NE(record, nullptr) << kind.mName;
        EXPECT_EQ(record->values[1], kind.mWord);
        EXPECT_EQ(record->Find("Type")->values[0], kind.mWord);
        EXPECT_NE(record->Find("Properties60"), nullptr);
        // Only a parent constraint with a source has offsets of its own.
        EXPECT_EQ(record->Find("Version"), nullptr) << kind.mName;
        EXPECT_EQ(record->Find("Offset"), nullptr) << kind.mName;
    }
}

// A custom constraint comes back as one, with the base's properties.
TEST(V6ConstraintReading, CustomConstraintComesBackAsItsClass)
{
    TempFolder folder;
    World world;
    // The cast may come before the null check, because a static_cast of a null pointer is null and
    // the ASSERT still catches a failed creation.
    auto* custom = static_cast<OzmConstraintCustom*>(
        OzmManagerCreateObject(world.manager, OzmConstraintCustom::ClassId, "custom", world.scene, nullptr));
    ASSERT_NE(custom, nullptr);
    const double weight = 40.0;
    custom->Weight.Set(&weight, eOzmDouble);
    OzmStatus status;
    ASSERT_TRUE(Save(world, folder / "out.ozm", status)) << status.GetErrorString();
    // Reading goes into a second World: in the first one Find could return the original object,
    // and the test would pass without anything having been read.
    World read;
    ASSERT_TRUE(Load(read, folder / "out.ozm", status)) << status.GetErrorString();
    OzmConstraintCustom* back = read.Find<OzmConstraintCustom>();
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->GetName(), "custom");
    EXPECT_EQ(back->GetConstraintType(), OzmConstraint::eCustom);
    EXPECT_EQ(back->Weight.Get(), 40.0);
}

TEST(V6ConstraintLayout, ParentWritesTheOffsetsOfItsFirstSourceOnly)
{
    TempFolder folder;
    World world;
    OzmConstraintParent* parent = OzmConstraintParent::Create(world.scene, "parent");
    OzmNode* first = world.AddNode("first");
    OzmNode* second = world.AddNode("second");
    parent->SetConstrainedObject(world.AddNode("child"));
    parent->AddConstraintSource(first);
    parent->AddConstraintSource(second);
    // The numbers differ throughout, so a swap of rotation and translation, or of the two sources,
    // would show in the Offset field.
    parent->SetRotationOffset(first, OzmVector4(1, 2, 3));
    parent->SetTranslationOffset(first, OzmVector4(4, 5, 6));
    parent->SetRotationOffset(second, OzmVector4(7, 8, 9));
    const Text text = Written(world, folder);
    const Field* record = Record(text, "Constraint::parent");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->Find("Version")->values[0], "101");
    // Rotation of the first source, then its translation, then three zeros. The 7, 8, 9 of the
    // second source must not turn up here.
    EXPECT_EQ(record->Find("Offset")->values, (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "0", "0", "0"}));
    // The constrained object is a destination of the reference in the file.
    bool reversed = false;
    // Looks for a "PO" line with four values that has the constraint in second place and the child
    // in fourth. The third value is not checked. One match among the lines is enough, whatever its
    // position.
    for (const Field* connect : text.top.Find("Connections")->All("Connect"))
        reversed = reversed || (connect->values.size() == 4 && connect->values[0] == "PO" &&
                                connect->values[1] == "Constraint::parent" && connect->values[3] == "Model::child");
    EXPECT_TRUE(reversed);
}

// ---- Reading ------------------------------------------------------------------------

const char kHeader[] = R"(; OZM 6.1.0 project file
OZMHeaderExtension:  {
	OZMHeaderVersion: 1003
	OZMVersion: 6100
}
Definitions:  {
	ObjectType: "Constraint" {
	}
}
)";

// Wraps the given blocks in a character record named "hero" and loads it. The text passed in must
// bring its own tabs and line ends, since it is pasted in as it stands. A failed load is only an
// EXPECT, so callers assert on the returned pointer.
OzmCharacter* ReadCharacter(World& world, const TempFolder& folder, const std::string& groups)
{
    // No Connections section is written, so no nodes are linked through the file. The template
    // names read from NAME are what the tests recognise a link by.
    const std::string body = std::string(kHeader) +
                             "Objects:  {\n\tConstraint: \"Constraint::hero\", \"Character\" {\n" + groups + "\t}\n}\n";
    WriteBytes(folder / "in.ozm", body);
    OzmStatus status;
    EXPECT_TRUE(Load(world, folder / "in.ozm", status)) << status.GetErrorString();
    return world.Find<OzmCharacter>();
}

TEST(V6CharacterReading, NamedLinksFindLowerGroupsOnly)
{
    TempFolder folder;
    World world;
    // All four links stand in the NECK block, whatever group their names belong to. The
    // "Character::" prefix must not keep "Head" from being matched, and the name "Unknown" must
    // not make the load fail.
    OzmCharacter* character = ReadCharacter(world, folder, R"(		NECK:  {
			LINK: "Neck1" {
				NAME: "n1"
			}
			LINK: "Character::Head" {
				NAME: "h"
			}
			LINK: "LeftFootThumb1" {
				NAME: "toe"
			}
			LINK: "Unknown" {
				NAME: "u"
			}
		}
)");
    ASSERT_NE(character, nullptr);
    OzmCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eNeck1, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "n1");
    // A base-group member after a neck member: found all the same.
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eHead, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "h");
    // The left-foot group lies above the neck's.
    const OzmCharacterLink* toe = character->GetCharacterLinkPtr(NodeId("LeftFootThumb1"));
    // The pointer must be valid although nothing was read into this link. Its empty template name
    // then shows that "toe" was dropped.
    ASSERT_NE(toe, nullptr);
    EXPECT_TRUE(toe->mTemplateName.IsEmpty());
}

TEST(V6CharacterReading, PositionalLinksDefaultsAndLimits)
{
    TempFolder folder;
    World world;
    // Links with an empty name are matched by position: the first goes to eNeck1 as "p0" and the
    // ninth to eNeck9 as "p8". The extra link at the end has no member to go to and must not fail
    // the load.
    std::string links = "\t\tNECK:  {\n";
    // One more than the neck group has members.
    for (int i = 0; i < OzmCharacter::GetCharacterGroupCount(OzmCharacter::eGroupNeck) + 1; ++i)
        links += "\t\t\tLINK: \"\" {\n\t\t\t\tNAME: \"p" + std::to_string(i) + "\"\n\t\t\t}\n";
    links += R"(		}
		REFERENCE:  {
			NAME: "ref"
			TOFFSETY: 4
			ROTATIONSPACE:  {
				MIN: 1,2,3
			}
		}
)";
    OzmCharacter* character = ReadCharacter(world, folder, links);
    ASSERT_NE(character, nullptr);
    OzmCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eNeck1, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "p0");
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eNeck9, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "p8");
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eReference, &link));
    // Only TOFFSETY was given. The missing X offset reads as 0 and the missing X scaling as 1,
    // which agrees with the defaults the writer puts out for a bare link.
    EXPECT_EQ(link.mOffsetT[0], 0.0);
    EXPECT_EQ(link.mOffsetT[1], 4.0);
    EXPECT_EQ(link.mOffsetS[0], 1.0);
    // The ROTATIONSPACE block turns this on; the record has no separate flag for it.
    EXPECT_TRUE(link.mHasRotSpace);
    EXPECT_EQ(link.mRLimits.GetMin(), OzmDouble3(1, 2, 3));
    // The record has no MAX, so the maximum takes the values of MIN, (1, 2, 3), and not zeros.
    EXPECT_EQ(link.mRLimits.GetMax(), OzmDouble3(1, 2, 3));
}

TEST(V6ConstraintReading, OffsetsAreReadForParentConstraintsOfVersion101Only)
{
    TempFolder folder;
    World world;
    // The three records carry the same Offset line, so only type and version can make the
    // difference. The first is a parent constraint of version 101, the second has version 100, and
    // the third has the right version but is an aim constraint.
    const std::string body = std::string(kHeader) + R"(Objects:  {
	Constraint: "Constraint::parent", "Parent-Child" {
		Properties60:  {
			Property: "src.Offset R", "Vector", "A",0,0,0
			Property: "src.Offset T", "Vector", "A",0,0,0
		}
		Version: 101
		Offset: 1,2,3,4,5,6,7,8,9
	}
	Constraint: "Constraint::old", "Parent-Child" {
		Properties60:  {
			Property: "src.Offset R", "Vector", "A",9,9,9
		}
		Version: 100
		Offset: 1,2,3,4,5,6,7,8,9
	}
	Constraint: "Constraint::aim", "Aim" {
		Properties60:  {
			Property: "src.Offset R", "Vector", "A",0,0,0
		}
		Version: 101
		Offset: 1,2,3,4,5,6,7,8,9
	}
}
)";
    WriteBytes(folder / "in.ozm", body);
    OzmStatus status;
    ASSERT_TRUE(Load(world, folder / "in.ozm", status)) << status.GetErrorString();
    // Reads a property as three doubles from the first object of the scene with that name, given
    // without the "Constraint::" prefix. If there is none, ADD_FAILURE marks the test as failed
    // without leaving it, so the remaining comparisons still run on a default value.
    auto offset = [&](const char* name, const char* property) {
        for (int i = 0; i < world.scene->GetSrcObjectCount(); ++i)
        {
            OzmObject* object = world.scene->GetSrcObject(i);
            if (std::string(object->GetName()) != name) continue;
            OzmDouble3 value;
            object->RootProperty.Find(property).Get(&value, eOzmDouble3);
            return value;
        }
        ADD_FAILURE() << name;
        return OzmDouble3();
    };
    EXPECT_EQ(offset("parent", "src.Offset R"), OzmDouble3(1, 2, 3));
    EXPECT_EQ(offset("parent", "src.Offset T"), OzmDouble3(4, 5, 6));
    // The property starts at 9, 9, 9 and not at zeros, so that being left alone can be told from
    // being reset to zero or being overwritten with 1, 2, 3.
    EXPECT_EQ(offset("old", "src.Offset R"), OzmDouble3(9, 9, 9));
    EXPECT_EQ(offset("aim", "src.Offset R"), OzmDouble3(0, 0, 0));
}
}  // namespace
