// Version-5 characters, control sets, constraints and poses: a rig written
// by the version-5 writer comes back as the version-7 road brings it; the
// records as written; older and hostile files (positional links, records
// without names, counts past the records, pose scenes nested too deep).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/constraint_aim.h"
#include "animation/character/constraint_parent.h"
#include "animation/character/control_set.h"
#include "animation/character/control_set_plug.h"
#include "cpp/fileio/native_file_fixture.h"
#include "fileio/exporter.h"
#include "fileio/importer.h"
#include "fileio/io_settings.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/records/character_fields.h"
#include "fileio/native/v5/character_records.h"
#include "fileio/native/v5/writer_ozm5.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/ozm_io_header_info.h"
#include "geometry/cluster.h"
#include "geometry/mesh.h"
#include "geometry/skin.h"
#include "objects/criteria.h"
#include "objects/document_info.h"
#include "objects/manager.h"
#include "objects/simple_objects.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/pose.h"
#include "scenegraph/scene.h"
#include "support/native_text_parser.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::Import;

// Adds a search by character name to the shared test world, from which the tests also use the
// manager, the scene and Node.
struct World : native_test::World
{
    // Goes through the characters in scene order and returns the first with exactly this name, or
    // null. Checks that dereference the result at once rely on the file having made that
    // character.
    OzmCharacter* Character(const char* name) const
    {
        for (int i = 0; i < scene->GetCharacterCount(); ++i)
            if (std::string(scene->GetCharacter(i)->GetName()) == name) return scene->GetCharacter(i);
        return nullptr;
    }
};

// Settings may be left null; the nested pose test passes its own to see what the write does to the
// options.
bool Save5(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    return native_test::Save(world, path, FileKind::eV5, status, settings);
}

// Writes the binary form of version 7, which the rig test uses as the yardstick for version 5.
bool Save7(World& world, const std::string& path, OzmStatus& status)
{
    return native_test::Save(world, path, FileKind::eV7Binary, status);
}

// The node is made in the scene given, which for character poses is the pose's own scene and not
// the world's. Pass a parent from that same scene.
OzmNode* AddNode(OzmScene* scene, OzmNode* parent, const char* name)
{
    OzmNode* node = OzmNode::Create(scene, name);
    parent->AddChild(node);
    return node;
}

// An ASSERT in a helper returns from the helper only, so a failure here marks the test as failed
// while BuildRig goes on. The property must exist already; none is created.
void SetDouble(OzmCharacter& character, const char* name, double value)
{
    OzmProperty property = character.RootProperty.Find(name);
    ASSERT_TRUE(property.IsValid()) << name;
    ASSERT_TRUE(property.Set(&value, eOzmDouble)) << name;
}

// Starts at -1, a value none of the tests expect, so a Get that writes nothing cannot pass for a
// real result.
double GetDouble(const OzmCharacter& character, const char* name)
{
    double value = -1.0;
    character.RootProperty.Find(name).Get(&value, eOzmDouble);
    return value;
}

// The records one call writes, as text of a version-5 file.
native_text::Text WriteRecords(const std::string& path, const std::function<void(OzmIO&)>& write)
{
    // Declared outside the inner block so that it can still be checked once the OzmIO is gone.
    OzmStatus status;
    {
        // The block closes the project and destroys the writer before the file is read back below;
        // reading earlier might meet an unfinished file.
        OzmIO io(OzmIO::BinaryNormal, status);
        OzmIOFileHeaderInfo info;
        info.mFileVersion = 5800;
        EXPECT_TRUE(io.CreateProjectFile(path.c_str(), nullptr, false, false, &info)) << status.GetErrorString();
        // Set before the callback runs, so that the records it writes take the older layout.
        io.SetLegacyLayout(true);
        write(io);
        io.CloseProject();
    }
    EXPECT_FALSE(status.Error()) << status.GetErrorString();
    return native_text::Parse(ReadBytes(path));
}

// A character whose links cover every group, its single links and a link
// known by template name only; parameters that tell rows apart; a control
// set with effectors. Returns the character.
OzmCharacter* BuildRig(World& world)
{
    // The nodes are named after their group members, and the control set part finds one of them by
    // that name, so it has to follow the loop.
    OzmNode* root = world.scene->GetRootNode();
    const int index = world.scene->CreateCharacter("Hero");
    OzmCharacter* hero = world.scene->GetCharacter(index);
    const int groups[] = {
        OzmCharacter::eGroupBase,      OzmCharacter::eGroupAuxiliary, OzmCharacter::eGroupSpine,
        OzmCharacter::eGroupNeck,      OzmCharacter::eGroupRoll,      OzmCharacter::eGroupSpecial,
        OzmCharacter::eGroupLeftHand,  OzmCharacter::eGroupRightHand, OzmCharacter::eGroupLeftFoot,
        OzmCharacter::eGroupRightFoot, OzmCharacter::eGroupProps,     OzmCharacter::eGroupGameModeParent};
    // A running number makes the offsets of each link different, so a link read into the wrong
    // member shows up. The first link gets translation (1, -1, 0.5), rotation 10 in x and scale
    // 1.1 in y; the second gets (2, -2, 0.5), 20 and 1.2.
    double step = 1.0;
    for (int group : groups)
    {
        const int count = OzmCharacter::GetCharacterGroupCount(group);
        // The first and the last member of each group.
        for (int i : {0, count - 1})
        {
            // Turns the group and the position in it into the node id under which a character
            // stores its links.
            const int nodeId = OzmCharacter::GetCharacterGroupElementByIndex(group, i);
            OzmCharacterLink link;
            link.mNode = AddNode(world.scene, root, OzmCharacter::GetCharacterGroupNameByIndex(group, i));
            // Node and template name are the same here; the spare link further down covers a
            // template name without a node.
            link.mTemplateName = OzmCharacter::GetCharacterGroupNameByIndex(group, i);
            link.mOffsetT = OzmVector4(step, -step, 0.5, 0);
            link.mOffsetR = OzmVector4(10 * step, 0, 0, 0);
            link.mOffsetS = OzmVector4(1, 1 + step / 10, 1, 0);
            hero->SetCharacterLink(nodeId, link);
            step += 1.0;
        }
    }
    // These are set by their own ids instead of through a group; eReference, for one, has a
    // REFERENCE record of its own in the file and not a LINK inside a group. They get no template
    // name and keep the default rotation and scale.
    const int singles[] = {OzmCharacter::eReference, OzmCharacter::eLeftFloor, OzmCharacter::eRightFloor,
                           OzmCharacter::eLeftHandFloor, OzmCharacter::eRightHandFloor};
    for (int nodeId : singles)
    {
        const char* name = nullptr;
        OzmCharacter::GetCharacterNodeNameFromNodeId(nodeId, name);
        OzmCharacterLink link;
        // The prefix keeps these nodes from sharing a name with the node of a group member, since
        // lookups go by name.
        link.mNode = AddNode(world.scene, root, (std::string("single_") + name).c_str());
        link.mOffsetT = OzmVector4(0, step, 0, 0);
        hero->SetCharacterLink(nodeId, link);
        step += 1.0;
    }
    // Known by its template name only.
    OzmCharacterLink templated;
    templated.mTemplateName = "spare";
    templated.mOffsetR = OzmVector4(0, 0, 45, 0);
    // The loop took the first and the last member of the group, so member 1 is still free as long
    // as the group has more than two.
    hero->SetCharacterLink(OzmCharacter::GetCharacterGroupElementByIndex(OzmCharacter::eGroupBase, 1), templated);

    // This one property becomes three rows in the file, one for each component; three different
    // numbers reveal a swapped component.
    const OzmDouble3 hips(1.5, -2.0, 3.25);
    hero->RootProperty.Find("HipsTOffset").Set(&hips, eOzmDouble3);
    SetDouble(*hero, "ShoulderCorrection", 0.3);
    // This value and the one above are both written under the row name ShoulderCorrection, so they
    // have to differ for the tests to see which row went where.
    SetDouble(*hero, "RealisticShoulder", 0.7);

    OzmControlSet& controlSet = hero->GetControlSet();
    controlSet.SetType(OzmControlSet::eFkIk);
    controlSet.SetLockTransform(true);
    OzmControlSetLink hipsLink;
    // Finds the node the loop made for the first base member, so the control set and the character
    // link refer to the same node.
    hipsLink.mNode = world.Node(OzmCharacter::GetCharacterGroupNameByIndex(OzmCharacter::eGroupBase, 0));
    hipsLink.mTemplateName = "ctrl_hips";
    controlSet.SetControlSetLink(OzmCharacter::GetCharacterGroupElementByIndex(OzmCharacter::eGroupBase, 0), hipsLink);
    OzmEffector effector;
    effector.mNode = AddNode(world.scene, root, "hips_effector");
    effector.mShow = false;
    effector.mTActive = true;
    effector.mCandidateRActive = true;
    controlSet.SetEffector(OzmEffector::eHips, effector);
    // The effector variable is used again, so the wrist keeps mTActive and mCandidateRActive from
    // the hips and adds mRActive. The rig test relies on mRActive being off for the hips and on
    // for the wrist.
    effector.mNode = AddNode(world.scene, root, "wrist_effector");
    effector.mShow = true;
    effector.mRActive = true;
    controlSet.SetEffector(OzmEffector::eLeftWrist, effector);
    // The ankle gets an auxiliary node but no main effector, so the two have to be stored
    // independently.
    controlSet.SetEffectorAux(OzmEffector::eRightAnkle, AddNode(world.scene, root, "ankle_aux"), OzmEffector::eAux1Set);

    // Created second, so Hero is character 0; the record test expects that index as the follower's
    // input.
    const int follower = world.scene->CreateCharacter("Follower");
    world.scene->GetCharacter(follower)->SetInput(OzmCharacter::eInputCharacter, hero);
    return hero;
}

// Walks the whole range of node ids and not just those the rig sets, so a link that appears where
// none was made fails as well. Nodes are compared by name because the two characters live in
// different scenes.
void ExpectSameLinks(const OzmCharacter& got, const OzmCharacter& want, bool withGameModeParent)
{
    for (int id = 0; id < OzmCharacter::eNodeIdCount; ++id)
    {
        int group = -1, index = -1;
        // The group is looked up only when the flag is false. Links of eGroupGameModeParent are
        // then passed over, because the version-7 file does not bring them back while the
        // version-5 file does.
        if (!withGameModeParent && OzmCharacter::GetCharacterGroupIndexByElement(id, group, index) &&
            group == OzmCharacter::eGroupGameModeParent)
            continue;
        OzmCharacterLink a, b;
        const bool hasA = got.GetCharacterLink(id, &a);
        const bool hasB = want.GetCharacterLink(id, &b);
        SCOPED_TRACE("node id " + std::to_string(id));
        // Both sides must have the link or both must lack it; a mismatch ends this helper, as
        // comparing against a link that was not filled would tell nothing more.
        ASSERT_EQ(hasA, hasB);
        if (!hasA) continue;
        // A link without a node counts as an empty name, so the link known by template only can be
        // compared without reading through a null pointer.
        EXPECT_EQ(std::string(a.mNode ? a.mNode->GetName() : ""), std::string(b.mNode ? b.mNode->GetName() : ""));
        EXPECT_STREQ(a.mTemplateName.Buffer(), b.mTemplateName.Buffer());
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_DOUBLE_EQ(a.mOffsetT[c], b.mOffsetT[c]);
            EXPECT_DOUBLE_EQ(a.mOffsetR[c], b.mOffsetR[c]);
            EXPECT_DOUBLE_EQ(a.mOffsetS[c], b.mOffsetS[c]);
        }
    }
}

// The values of the parameter table's properties. Characters of these
// files always take the whole version upgrade after the read, which
// rewrites the four roll values; those are left out.
void ExpectSameParameters(const OzmCharacter& got, const OzmCharacter& want)
{
    const std::vector<std::string> upgraded = {"LeftLegRoll", "RightLegRoll", "LeftForeArmRoll", "RightForeArmRoll"};
    // The table lists rows, not properties, so a property with several components turns up in
    // several rows and is simply compared more than once.
    for (int row = 0; row < OzmCharacter::GetLegacyParameterCount(); ++row)
    {
        const char *value = nullptr, *mode = nullptr, *name = nullptr;
        OzmCharacter::EPropertyUnit unit{};
        int component = 0;
        OzmCharacter::GetLegacyParameterByIndex(row, value, mode, unit, component, name);
        for (const char* property : {value, mode})
        {
            // A row may lack one of the two names. The null test has to come first, because
            // comparing a std::string with a null pointer is undefined.
            if (!property || std::find(upgraded.begin(), upgraded.end(), property) != upgraded.end()) continue;
            const OzmProperty a = got.RootProperty.Find(property);
            const OzmProperty b = want.RootProperty.Find(property);
            // Both characters must agree on whether the property exists; one that is missing on
            // both sides is accepted.
            ASSERT_EQ(a.IsValid(), b.IsValid()) << property;
            if (a.IsValid())
            {
                EXPECT_TRUE(a.CompareValue(b)) << name << " " << property;
            }
        }
    }
}
}  // namespace

// The rig travels through version 5 as it does through version 7: links of
// every group with models, template names and offsets, parameters by
// component and both rows named "ShoulderCorrection", the input character;
// the control set with its effectors comes back as it was made.
TEST(V5Characters, RigComesBackAsThroughVersion7)
{
    TempFolder folder;
    World world;
    BuildRig(world);
    OzmStatus status;
    const std::string five = folder / "rig5.ozm";
    const std::string seven = folder / "rig7.ozm";
    // The same scene is written twice, so a difference after the reads comes from the two file
    // versions and not from the input.
    ASSERT_TRUE(Save5(world, five, status)) << status.GetErrorString();
    ASSERT_TRUE(Save7(world, seven, status)) << status.GetErrorString();
    World from5, from7;
    ASSERT_TRUE(Import(from5, five, status)) << status.GetErrorString();
    ASSERT_TRUE(Import(from7, seven, status)) << status.GetErrorString();

    for (const char* name : {"Hero", "Follower"})
    {
        SCOPED_TRACE(name);
        OzmCharacter* got = from5.Character(name);
        OzmCharacter* want = from7.Character(name);
        ASSERT_NE(got, nullptr);
        ASSERT_NE(want, nullptr);
        // False leaves out the group that version 7 does not carry; the comparison with the
        // original rig below includes it.
        ExpectSameLinks(*got, *want, false);
        ExpectSameParameters(*got, *want);
    }
    OzmCharacter& hero = *from5.Character("Hero");
    // Links the version-7 road leaves out are kept all the same.
    ExpectSameLinks(hero, *world.Character("Hero"), true);
    OzmDouble3 hips;
    hero.RootProperty.Find("HipsTOffset").Get(&hips, eOzmDouble3);
    EXPECT_DOUBLE_EQ(hips[0], 1.5);
    EXPECT_DOUBLE_EQ(hips[1], -2.0);
    EXPECT_DOUBLE_EQ(hips[2], 3.25);
    EXPECT_DOUBLE_EQ(GetDouble(hero, "ShoulderCorrection"), 0.3);
    EXPECT_DOUBLE_EQ(GetDouble(hero, "RealisticShoulder"), 0.7);
    EXPECT_EQ(from5.Character("Follower")->GetInputType(), OzmCharacter::eInputCharacter);
    // The input has to be the Hero of the scene just read, which shows that the reference in the
    // file was resolved within that scene.
    EXPECT_EQ(from5.Character("Follower")->GetInputObject(), &hero);

    const OzmControlSet& controlSet = hero.GetControlSet();
    EXPECT_EQ(controlSet.GetType(), OzmControlSet::eFkIk);
    EXPECT_TRUE(controlSet.GetLockTransform());
    // BuildRig does not set this lock, so it has to come back off although the transform lock is
    // on.
    EXPECT_FALSE(controlSet.GetLock3DPick());
    OzmControlSetLink link;
    ASSERT_TRUE(controlSet.GetControlSetLink(OzmCharacter::GetCharacterGroupElementByIndex(OzmCharacter::eGroupBase, 0),
                                             &link));
    ASSERT_NE(link.mNode, nullptr);
    EXPECT_STREQ(link.mNode->GetName(), OzmCharacter::GetCharacterGroupNameByIndex(OzmCharacter::eGroupBase, 0));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "ctrl_hips");
    OzmEffector effector;
    ASSERT_TRUE(controlSet.GetEffector(OzmEffector::eHips, &effector));
    EXPECT_STREQ(effector.mNode->GetName(), "hips_effector");
    // Translation and candidate rotation are on while show and rotation are off, so values swapped
    // between an on and an off field fail here.
    EXPECT_FALSE(effector.mShow);
    EXPECT_TRUE(effector.mTActive);
    EXPECT_FALSE(effector.mRActive);
    EXPECT_TRUE(effector.mCandidateRActive);
    ASSERT_TRUE(controlSet.GetEffector(OzmEffector::eLeftWrist, &effector));
    EXPECT_STREQ(effector.mNode->GetName(), "wrist_effector");
    EXPECT_TRUE(effector.mRActive);
    // The right wrist was given nothing, so an effector here would mean that the reader invented
    // or misplaced one.
    EXPECT_FALSE(controlSet.GetEffector(OzmEffector::eRightWrist));
    OzmNode* aux = nullptr;
    // The auxiliary node comes back although the right ankle has no main effector.
    ASSERT_TRUE(controlSet.GetEffectorAux(OzmEffector::eRightAnkle, &aux, OzmEffector::eAux1Set));
    EXPECT_STREQ(aux->GetName(), "ankle_aux");
    // The plug rebuilt from the control set.
    ASSERT_EQ(from5.scene->GetControlSetPlugCount(), 1);
    EXPECT_STREQ(from5.scene->GetControlSetPlug(0)->GetName(), "Hero_Ctrl");
}

// The records as written: the name with its prefix, the input, forced
// members with their offsets twice, the parameter table with both
// "ShoulderCorrection" rows, an empty effector block, and the constraints
// section listing each character once.
TEST(V5Characters, RecordsAsWritten)
{
    TempFolder folder;
    World world;
    BuildRig(world);
    // Leaves nothing to write into the effector blocks, which the checks near the end expect to be
    // present but empty.
    world.scene->GetCharacter(0)->GetControlSet().Reset();
    const native_text::Text text = WriteRecords(folder / "records.ozm", [&](OzmIO& io) {
        OzmWriteCharacters5(io, *world.scene);
        OzmWriteConstraints5(io, *world.scene);
    });
    const std::vector<const native_text::Field*> characters = text.top.All("CHARACTER");
    ASSERT_EQ(characters.size(), 2u);
    const native_text::Field& hero = *characters[0];
    // The writer is expected to use the prefixed name. The later check that it differs from plain
    // Hero keeps this comparison from passing without any prefix.
    const std::string prefix = world.scene->GetCharacter(0)->GetNameWithNameSpacePrefix().Buffer();
    ASSERT_NE(hero.Find("CONSTRAINT"), nullptr);
    EXPECT_EQ(hero.Find("CONSTRAINT")->values, std::vector<std::string>{prefix});
    EXPECT_NE(prefix, "Hero");
    const native_text::Field& follower = *characters[1];
    // Type 1 goes with a character as input, -1 means that no actor is used, and 0 is Hero's place
    // among the characters.
    EXPECT_EQ(follower.Find("INPUTOUTPUTTYPE")->values[0], "1");
    EXPECT_EQ(follower.Find("ACTORINDEX")->values[0], "-1");
    EXPECT_EQ(follower.Find("CHARACTERINDEX")->values[0], "0");

    // The follower has no link: members of version 4000 or less are
    // forced, with the nine default offsets twice; later ones are left out.
    const native_text::Field* spine = follower.Find("AUXILIARY");
    // Despite its name the variable holds the AUXILIARY block.
    ASSERT_NE(spine, nullptr);
    // Counts the members whose version is 4000 or less, which the file lists even though the
    // follower has no link for them.
    int forced = 0;
    const int count = OzmCharacter::GetCharacterGroupCount(OzmCharacter::eGroupAuxiliary);
    for (int i = 0; i < count; ++i)
        if (OzmCharacter::GetCharacterGroupVersionByIndex(OzmCharacter::eGroupAuxiliary, i) <= 4000) ++forced;
    const std::vector<const native_text::Field*> links = spine->All("LINK");
    ASSERT_EQ(int(links.size()), forced);
    // At least one member has to be newer than 4000, or the test could not show that such members
    // are left out.
    ASSERT_LT(forced, count);
    EXPECT_EQ(links[0]->values[0], OzmCharacter::GetCharacterGroupNameByIndex(OzmCharacter::eGroupAuxiliary, 0));
    // Nine offsets written twice make eighteen fields, and the loop checks them by i % 9. Field 9
    // is TOFFSETX again and must be 0; field 15 is SOFFSETX and must be 1, since scales default to
    // 1 and the other offsets to 0.
    ASSERT_EQ(links[0]->block.size(), 18u);
    for (int i = 0; i < 18; ++i)
    {
        const native_text::Field& field = links[0]->block[i];
        static const char* const kNames[] = {"TOFFSETX", "TOFFSETY", "TOFFSETZ", "ROFFSETX", "ROFFSETY",
                                             "ROFFSETZ", "SOFFSETX", "SOFFSETY", "SOFFSETZ"};
        EXPECT_EQ(field.name, kNames[i % 9]);
        EXPECT_EQ(std::stod(field.values[0]), i % 9 >= 6 ? 1.0 : 0.0) << field.name;
    }
    // A set link names its model with the prefix.
    const native_text::Field* base = hero.Find("BASE");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(base->Find("LINK")->Find("MODEL"), nullptr);
    EXPECT_EQ(base->Find("LINK")->Find("MODEL")->values[0],
              std::string("Model::") + OzmCharacter::GetCharacterGroupNameByIndex(OzmCharacter::eGroupBase, 0));

    const native_text::Field* filter = hero.Find("FILTERSET");
    ASSERT_NE(filter, nullptr);
    const std::vector<const native_text::Field*> params = filter->All("PARAM");
    // There are as many PARAM records as table rows, so rows that share a name are not merged.
    EXPECT_EQ(int(params.size()), OzmCharacter::GetLegacyParameterCount());
    std::vector<double> shoulder;
    std::vector<double> hips;
    for (const native_text::Field* param : params)
    {
        const std::string name = param->Find("NAME")->values[0];
        const double value = std::stod(param->Find("VALUE0")->values[0]);
        if (name == "ShoulderCorrection") shoulder.push_back(value);
        // rfind with position 0 matches at the start only, so this picks the rows whose names
        // begin with HipsTOffset, in the order written.
        if (name.rfind("HipsTOffset", 0) == 0) hips.push_back(value);
    }
    // The first ShoulderCorrection row holds that property and the second holds RealisticShoulder.
    // The order matters, because the name alone does not tell the two apart when the file is read.
    EXPECT_EQ(shoulder, (std::vector<double>{0.3, 0.7}));
    EXPECT_EQ(hips, (std::vector<double>{1.5, -2.0, 3.25}));

    const native_text::Field* controls = hero.Find("PW_CONTROLSET");
    ASSERT_NE(controls, nullptr);
    ASSERT_NE(controls->Find("EFFECTOR"), nullptr);
    // The block is there without content, which is not the same as having no block at all.
    EXPECT_TRUE(controls->Find("EFFECTOR")->block.empty());
    ASSERT_NE(controls->Find("EFFECTOR_AUX1"), nullptr);
    EXPECT_TRUE(controls->Find("EFFECTOR_AUX1")->block.empty());

    const native_text::Field* section = text.top.Find("Constraints");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->All("Group").size(), 1u);
    const native_text::Field& group = *section->Find("Group");
    EXPECT_EQ(group.values[0], "Constraint Group");
    const std::vector<const native_text::Field*> constraints = group.All("Constraint");
    ASSERT_EQ(constraints.size(), 2u);
    // The section repeats the prefixed name that the CHARACTER record carries, in the same order
    // of characters.
    EXPECT_EQ(constraints[0]->values[0], prefix);
    for (const native_text::Field* constraint : constraints)
    {
        EXPECT_EQ(constraint->Find("Type")->values[0], "Character");
        EXPECT_EQ(constraint->Find("Description")->values[0], "Character");
    }
}

// The section is left out altogether instead of being written with an empty group.
TEST(V5Characters, NoConstraintsSectionWithoutCharacters)
{
    TempFolder folder;
    World world;
    const native_text::Text text =
        WriteRecords(folder / "none.ozm", [&](OzmIO& io) { OzmWriteConstraints5(io, *world.scene); });
    EXPECT_EQ(text.top.Find("Constraints"), nullptr);
}

namespace {
// Two plain nodes for the records to refer to. A version-5 file without any model is not taken as
// a scene, so the cases could not be read without them.
const char* const kModels = "Model: \"Model::a\" {\n\tVersion: 194\n\tType: \"Null\"\n}\n"
                            "Model: \"Model::b\" {\n\tVersion: 194\n\tType: \"Null\"\n}\n";

// The first line gives the file version, and the models come before the records that name them.
std::string LegacyFile(const std::string& records)
{
    return std::string("; OZM 5.0.0 project file\n") + kModels + records;
}

// The check runs on the imported scene. An ASSERT inside it leaves the lambda only, which is
// enough because Read does nothing after the call.
struct CharacterFileCase
{
    const char* name;
    const char* records;
    std::function<void(const World&)> check;
};

// Turns a position in the base group into the node id that links are stored under, so the cases
// need not know the id numbers.
int BaseId(int index)
{
    return OzmCharacter::GetCharacterGroupElementByIndex(OzmCharacter::eGroupBase, index);
}

// An empty string stands both for no link and for a link without a node; a case that has to tell
// them apart must ask the character itself.
std::string LinkModel(const OzmCharacter& character, int nodeId)
{
    OzmCharacterLink link;
    if (!character.GetCharacterLink(nodeId, &link) || !link.mNode) return "";
    return link.mNode->GetName();
}
}  // namespace

class V5CharacterFiles : public testing::TestWithParam<CharacterFileCase>
{};

// Each case goes through a real file and the normal import. The import has to succeed even if some
// records cannot be used; what they left behind is up to the case's own check.
TEST_P(V5CharacterFiles, Read)
{
    const CharacterFileCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "characters.ozm";
    ASSERT_TRUE(WriteBytes(path, LegacyFile(c.records)));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    c.check(world);
}

// The cases cover what older files may hold: records without names, links given by position,
// indices that point nowhere, and values under another field name. What cannot be placed is passed
// over while the rest of the record is still read.
INSTANTIATE_TEST_SUITE_P(
    Files, V5CharacterFiles,
    testing::Values(
        CharacterFileCase{"unnamed_records_numbered", "CHARACTER:  {\n}\nCHARACTER:  {\n}\nCHARACTER:  {\n}\n",
                          [](const World& world) {
                              // The first unnamed character gets the plain word and the later ones
                              // a number counted from 1, so the three names stay distinct.
                              ASSERT_EQ(world.scene->GetCharacterCount(), 3);
                              EXPECT_STREQ(world.scene->GetCharacter(0)->GetName(), "Character");
                              EXPECT_STREQ(world.scene->GetCharacter(1)->GetName(), "Character1");
                              EXPECT_STREQ(world.scene->GetCharacter(2)->GetName(), "Character2");
                          }},
        CharacterFileCase{"positional_links_in_member_order",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tBASE:  {\n"
                          "\t\tLINK: \"\" {\n\t\t\tMODEL: \"Model::a\"\n\t\t}\n"
                          "\t\tLINK: \"\" {\n\t\t\tMODEL: \"Model::b\"\n\t\t\tTOFFSETY: 7\n\t\t}\n\t}\n}\n",
                          [](const World& world) {
                              const OzmCharacter& c = *world.Character("c");
                              // Neither LINK has a name, so the first goes to member 0 of the base
                              // group and the second to member 1. The 7 of TOFFSETY ends up in
                              // component 1 of the second link.
                              EXPECT_EQ(LinkModel(c, BaseId(0)), "a");
                              EXPECT_EQ(LinkModel(c, BaseId(1)), "b");
                              OzmCharacterLink link;
                              c.GetCharacterLink(BaseId(1), &link);
                              EXPECT_DOUBLE_EQ(link.mOffsetT[1], 7.0);
                          }},
        CharacterFileCase{"named_links_in_any_order",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tBASE:  {\n"
                          "\t\tLINK: \"Reference::LeftUpLeg\" {\n\t\t\tMODEL: \"Model::b\"\n\t\t}\n"
                          "\t\tLINK: \"Hips\" {\n\t\t\tMODEL: \"Model::a\"\n\t\t}\n\t}\n}\n",
                          [](const World& world) {
                              const OzmCharacter& c = *world.Character("c");
                              // The file lists LeftUpLeg before Hips, so here the name decides and
                              // not the position. The Reference:: in front of LeftUpLeg is dropped
                              // before the member is looked up.
                              int id = -1;
                              ASSERT_TRUE(OzmCharacter::GetCharacterNodeIdFromNodeName("Hips", id));
                              EXPECT_EQ(LinkModel(c, id), "a");
                              ASSERT_TRUE(OzmCharacter::GetCharacterNodeIdFromNodeName("LeftUpLeg", id));
                              EXPECT_EQ(LinkModel(c, id), "b");
                          }},
        CharacterFileCase{"rotation_space",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tREFERENCE:  {\n"
                          "\t\tMODEL: \"Model::a\"\n\t\tROTATIONSPACE:  {\n\t\t\tPRE: 10,20,30\n"
                          "\t\t\tPOST: 1,2,3\n\t\t\tAXISLEN: 4.5\n\t\t\tORDER: 2\n\t\t\tYMINENABLE: 1\n"
                          "\t\t\tZMAXENABLE: 1\n\t\t\tMIN: -5,-6,-7\n\t\t\tMAX: 5,6,7\n\t\t}\n\t}\n}\n",
                          [](const World& world) {
                              OzmCharacterLink link;
                              ASSERT_TRUE(world.Character("c")->GetCharacterLink(OzmCharacter::eReference, &link));
                              EXPECT_STREQ(link.mNode ? link.mNode->GetName() : "", "a");
                              // The ROTATIONSPACE block turns this on. The values after it are
                              // taken from different components, so a shifted list of numbers
                              // would be noticed.
                              EXPECT_TRUE(link.mHasRotSpace);
                              EXPECT_DOUBLE_EQ(link.mPreRotation[2], 30.0);
                              EXPECT_DOUBLE_EQ(link.mPostRotation[0], 1.0);
                              EXPECT_DOUBLE_EQ(link.mAxisLen, 4.5);
                              EXPECT_EQ(link.mRotOrder, 2);
                              // Filled by the two calls below. XMINENABLE is not in the file and
                              // has to read as off, while YMINENABLE and ZMAXENABLE are on, so the
                              // flags are kept apart by axis and by end.
                              bool x, y, z;
                              link.mRLimits.GetMinActive(x, y, z);
                              EXPECT_FALSE(x);
                              EXPECT_TRUE(y);
                              link.mRLimits.GetMaxActive(x, y, z);
                              EXPECT_TRUE(z);
                              EXPECT_DOUBLE_EQ(link.mRLimits.GetMin()[1], -6.0);
                              EXPECT_DOUBLE_EQ(link.mRLimits.GetMax()[2], 7.0);
                          }},
        CharacterFileCase{"input_index_in_range",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::first\"\n}\n"
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::second\"\n\tINPUTOUTPUTTYPE: 1\n"
                          "\tCHARACTERINDEX: 0\n}\n",
                          [](const World& world) {
                              // CHARACTERINDEX counts from 0 in the order of the records, so 0 is
                              // the character named first.
                              EXPECT_EQ(world.Character("second")->GetInputObject(), world.Character("first"));
                          }},
        CharacterFileCase{"input_index_past_characters",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::first\"\n\tINPUTOUTPUTTYPE: 1\n"
                          "\tCHARACTERINDEX: 2\n}\n"
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::second\"\n\tINPUTOUTPUTTYPE: 1\n"
                          "\tCHARACTERINDEX: -1\n}\n",
                          [](const World& world) {
                              // With two characters the valid indices are 0 and 1, so 2 is just
                              // past the end and -1 is below the start. Both leave the input
                              // empty, and the characters themselves are still made.
                              EXPECT_EQ(world.Character("first")->GetInputObject(), nullptr);
                              EXPECT_EQ(world.Character("second")->GetInputObject(), nullptr);
                          }},
        CharacterFileCase{"marker_set_input_is_the_plug",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tINPUTOUTPUTTYPE: 2\n"
                          "\tPW_CONTROLSET:  {\n\t\tTYPE: 2\n\t}\n}\n",
                          [](const World& world) {
                              // Input type 2 together with a control set that has a type gives one
                              // plug, and that plug is the character's input.
                              ASSERT_EQ(world.scene->GetControlSetPlugCount(), 1);
                              EXPECT_EQ(world.Character("c")->GetInputObject(), world.scene->GetControlSetPlug(0));
                          }},
        CharacterFileCase{"parameter_value_fallback_and_repeated_names",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tFILTERSET:  {\n"
                          "\t\tPARAM:  {\n\t\t\tNAME: \"HipsTOffsetY\"\n\t\t\tVALUE: 3\n\t\t}\n"
                          "\t\tPARAM:  {\n\t\t\tNAME: \"ShoulderCorrection\"\n\t\t\tVALUE0: 0.25\n\t\t}\n"
                          "\t\tPARAM:  {\n\t\t\tNAME: \"ShoulderCorrection\"\n\t\t\tVALUE0: 0.75\n\t\t}\n"
                          "\t\tPARAM:  {\n\t\t\tNAME: \"ShoulderCorrection\"\n\t\t\tVALUE0: 9\n\t\t}\n"
                          "\t\tPARAM:  {\n\t\t\tNAME: \"NoSuchParameter\"\n\t\t\tVALUE0: 9\n\t\t}\n\t}\n}\n",
                          [](const World& world) {
                              const OzmCharacter& c = *world.Character("c");
                              // The row has VALUE instead of VALUE0 and names a single component,
                              // HipsTOffsetY. Component 1 becomes 3 while component 0 stays 0.
                              OzmDouble3 hips;
                              c.RootProperty.Find("HipsTOffset").Get(&hips, eOzmDouble3);
                              EXPECT_DOUBLE_EQ(hips[1], 3.0);
                              EXPECT_DOUBLE_EQ(hips[0], 0.0);
                              // Repeats of the name are matched in turn: the first goes to
                              // ShoulderCorrection and the second to RealisticShoulder. The third
                              // has no place left, so its 9 must not show up in either.
                              EXPECT_DOUBLE_EQ(GetDouble(c, "ShoulderCorrection"), 0.25);
                              EXPECT_DOUBLE_EQ(GetDouble(c, "RealisticShoulder"), 0.75);
                          }},
        CharacterFileCase{"control_set_skips_what_it_cannot_place",
                          "CHARACTER:  {\n\tCONSTRAINT: \"Character::c\"\n\tPW_CONTROLSET:  {\n"
                          "\t\tLOCK_PICK: 1\n\t\tEFFECTOR:  {\n"
                          "\t\t\tLINK:  {\n\t\t\t\tNAME: \"ElbowEffector\"\n\t\t\t\tMODEL: \"Model::a\"\n\t\t\t}\n"
                          "\t\t\tLINK:  {\n\t\t\t\tNAME: \"HeadEffector\"\n\t\t\t\tMODEL: \"Model::missing\"\n"
                          "\t\t\t\tTACTIVE: 1\n\t\t\t}\n"
                          "\t\t\tLINK:  {\n\t\t\t\tNAME: \"HipsEffector\"\n\t\t\t\tMODEL: \"Model::b\"\n"
                          "\t\t\t\tRACTIVE: 1\n\t\t\t}\n\t\t}\n"
                          "\t\tEFFECTOR_AUX1:  {\n\t\t\tLINK:  {\n\t\t\t\tNAME: \"HeadEffector\"\n"
                          "\t\t\t\tMODEL: \"a\"\n\t\t\t}\n\t\t}\n\t}\n}\n",
                          [](const World& world) {
                              // Two of the three links under EFFECTOR cannot be placed: one is
                              // called ElbowEffector and one names a model that is not in the
                              // file. HipsEffector comes after them and has to be read all the
                              // same.
                              const OzmControlSet& set = world.Character("c")->GetControlSet();
                              // "TYPE" absent keeps the type: no plug either.
                              EXPECT_EQ(set.GetType(), OzmControlSet::eNone);
                              EXPECT_EQ(world.scene->GetControlSetPlugCount(), 0);
                              EXPECT_TRUE(set.GetLock3DPick());
                              // The link sets TACTIVE, but with its model missing no effector is
                              // made at all.
                              EXPECT_FALSE(set.GetEffector(OzmEffector::eHead));
                              OzmEffector effector;
                              ASSERT_TRUE(set.GetEffector(OzmEffector::eHips, &effector));
                              EXPECT_STREQ(effector.mNode->GetName(), "b");
                              EXPECT_TRUE(effector.mRActive);
                              OzmNode* aux = nullptr;
                              // The auxiliary node is found although the file gives its model
                              // without the Model:: prefix and although the head has no main
                              // effector.
                              ASSERT_TRUE(set.GetEffectorAux(OzmEffector::eHead, &aux, OzmEffector::eAux1Set));
                              EXPECT_STREQ(aux->GetName(), "a");
                          }}),
    [](const testing::TestParamInfo<CharacterFileCase>& param) { return std::string(param.param.name); });

// ---- Poses ---------------------------------------------------------------------

namespace {
// Elements 12 to 14 of the sixteen hold the translation; the others stay as the default
// constructor leaves them. The pose tests read the same places back, 13 for y and 14 for z.
OzmMatrix Translation(double x, double y, double z)
{
    OzmMatrix matrix;
    matrix.Buffer()[12] = x;
    matrix.Buffer()[13] = y;
    matrix.Buffer()[14] = z;
    return matrix;
}

// The bind pose is made first, and the record test relies on that order. In the rest pose the hips
// entry is local and the knee entry is not, so a flag read for the wrong entry shows up.
void BuildPoses(World& world)
{
    OzmNode* root = world.scene->GetRootNode();
    OzmNode* hips = AddNode(world.scene, root, "Hips");
    OzmNode* knee = AddNode(world.scene, hips, "Knee");
    OzmPose* bind = OzmPose::Create(world.scene, "bind");
    bind->SetIsBindPose(true);
    bind->Add(hips, Translation(1, 2, 3));
    bind->Add(knee, Translation(0, -4, 0));
    OzmPose* rest = OzmPose::Create(world.scene, "rest");
    rest->SetIsBindPose(false);
    rest->Add(hips, Translation(5, 0, 0), true);
    rest->Add(knee, Translation(0, 0, 6), false);
}

// Returns null if no pose has the name, so the tests assert on the result before they use it.
OzmPose* FindPose(const World& world, const char* name)
{
    for (int i = 0; i < world.scene->GetPoseCount(); ++i)
        if (std::string(world.scene->GetPose(i)->GetName()) == name) return world.scene->GetPose(i);
    return nullptr;
}
}  // namespace

// Entries of a legacy file name their nodes by model name: every entry
// comes back with its matrix and, for the rest pose, its local flag.
TEST(V5Poses, BindAndRestPosesKeepTheirEntries)
{
    TempFolder folder;
    World world;
    BuildPoses(world);
    // The scene info shares the block with the poses.
    OzmDocumentInfo* info = OzmDocumentInfo::Create(world.manager, "");
    info->mTitle = "posed";
    world.scene->SetDocumentInfo(info);
    OzmStatus status;
    const std::string path = folder / "poses.ozm";
    ASSERT_TRUE(Save5(world, path, status)) << status.GetErrorString();
    World back;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    OzmPose* bind = FindPose(back, "bind");
    OzmPose* rest = FindPose(back, "rest");
    ASSERT_NE(bind, nullptr);
    ASSERT_NE(rest, nullptr);
    EXPECT_TRUE(bind->IsBindPose());
    EXPECT_FALSE(rest->IsBindPose());
    ASSERT_EQ(bind->GetCount(), 2);
    ASSERT_EQ(rest->GetCount(), 2);
    // Entries must point to nodes of the scene read back, in the order in which they were added.
    EXPECT_EQ(bind->GetNode(0), back.Node("Hips"));
    EXPECT_EQ(bind->GetNode(1), back.Node("Knee"));
    EXPECT_DOUBLE_EQ(bind->GetMatrix(0).Buffer()[13], 2.0);
    EXPECT_DOUBLE_EQ(bind->GetMatrix(1).Buffer()[13], -4.0);
    EXPECT_TRUE(rest->IsLocalMatrix(0));
    EXPECT_FALSE(rest->IsLocalMatrix(1));
    EXPECT_DOUBLE_EQ(rest->GetMatrix(1).Buffer()[14], 6.0);
    // Poses and scene info share one block in the file, so reading the one must not lose the
    // other.
    ASSERT_NE(back.scene->GetDocumentInfo(), nullptr);
    EXPECT_STREQ(back.scene->GetDocumentInfo()->mTitle.Buffer(), "posed");
}

// Writes the pose records alone and looks at their fields. The round trip above cannot show these,
// since a writer and a reader that share a mistake would still agree.
TEST(V5Poses, RecordsAsWritten)
{
    TempFolder folder;
    World world;
    BuildPoses(world);
    const native_text::Text text =
        WriteRecords(folder / "poses.ozm", [&](OzmIO& io) { OzmWritePoses5(io, *world.scene); });
    const std::vector<const native_text::Field*> poses = text.top.All("Pose");
    ASSERT_EQ(poses.size(), 2u);
    for (const native_text::Field* pose : poses)
    {
        const bool bind = pose->Find("Type")->values[0] == "BindPose";
        SCOPED_TRACE(pose->values[0]);
        EXPECT_EQ(pose->Find("NbPoseNodes")->values[0], "2");
        const std::vector<const native_text::Field*> nodes = pose->All("PoseNode");
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_EQ(nodes[0]->Find("Node")->values[0], "Model::Hips");
        EXPECT_EQ(nodes[0]->Find("Matrix")->values.size(), 16u);
        // Local is written for the first entry of the rest pose, whose flag is set, and left out
        // for the bind pose.
        EXPECT_EQ(nodes[0]->Find("Local") != nullptr, !bind);
    }
    EXPECT_EQ(poses[0]->Find("Type")->values[0], "BindPose");
    EXPECT_EQ(poses[1]->Find("Type")->values[0], "RestPose");
}

namespace {
// The expected number is what the pose should end up with, which may be less than the file claims.
struct PoseFileCase
{
    const char* name;
    const char* entries;  // inside the pose's block
    int expected;
    bool identity;  // the first entry's matrix
};
}  // namespace

class V5PoseFiles : public testing::TestWithParam<PoseFileCase>
{};

// The count never asks for more entries than the record holds; a missing
// matrix is the identity.
TEST_P(V5PoseFiles, Entries)
{
    const PoseFileCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "pose.ozm";
    ASSERT_TRUE(WriteBytes(path, LegacyFile(std::string("SceneGenericPersistence:  {\n\tPose: \"Pose::p\" {\n"
                                                        "\t\tType: \"BindPose\"\n") +
                                            c.entries + "\t}\n}\n")));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    OzmPose* pose = FindPose(world, "p");
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->GetCount(), c.expected);
    // Without entries there is no node or matrix 0 to look at.
    if (c.expected == 0) return;
    EXPECT_EQ(pose->GetNode(0), world.Node("a"));
    const double* m = pose->GetMatrix(0).Buffer();
    // In a flat 4 by 4 matrix the diagonal sits at 0, 5, 10 and 15, the multiples of 5. The case
    // with a matrix writes the numbers 0 to 15, so each element must equal its own index.
    for (int i = 0; i < 16; ++i) EXPECT_DOUBLE_EQ(m[i], c.identity ? (i % 5 == 0 ? 1.0 : 0.0) : double(i)) << i;
}

// The smaller of count and records decides: 3 claimed with two records gives 2, the largest int
// with one record gives 1, and -4 gives none although a record is there. In unknown_node_skipped
// the first record names no known node, so Model::a becomes entry 0.
INSTANTIATE_TEST_SUITE_P(
    Files, V5PoseFiles,
    testing::Values(PoseFileCase{"count_past_records",
                                 "\t\tNbPoseNodes: 3\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n"
                                 "\t\t\tMatrix: 0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15\n\t\t}\n"
                                 "\t\tPoseNode:  {\n\t\t\tNode: \"Model::b\"\n\t\t}\n",
                                 2, false},
                    PoseFileCase{"no_matrix_is_identity",
                                 "\t\tNbPoseNodes: 1\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n\t\t}\n", 1, true},
                    PoseFileCase{"huge_count_one_record",
                                 "\t\tNbPoseNodes: 2147483647\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n\t\t}\n", 1,
                                 true},
                    PoseFileCase{"unknown_node_skipped",
                                 "\t\tNbPoseNodes: 2\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::nobody\"\n\t\t}\n"
                                 "\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n\t\t}\n",
                                 1, true},
                    PoseFileCase{"negative_count",
                                 "\t\tNbPoseNodes: -4\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n\t\t}\n", 0, true}),
    [](const testing::TestParamInfo<PoseFileCase>& param) { return std::string(param.param.name); });

// ---- Character poses -------------------------------------------------------------

namespace {
// Options that the write of a nested scene changes for its own use. The test turns them on
// beforehand, so one that is left off afterwards is noticed.
const char* const kEmbeddedOptions[] = {"Export|AdvOptGrp|Ozm|Model",     "Export|AdvOptGrp|Ozm|Material",
                                        "Export|AdvOptGrp|Ozm|Texture",   "Export|AdvOptGrp|Ozm|Shape",
                                        "Export|AdvOptGrp|Ozm|Gobo",      "Export|AdvOptGrp|Ozm|Pivot",
                                        "Export|AdvOptGrp|Ozm|Animation", "Export|AdvOptGrp|Ozm|Global_Settings"};

// A character pose whose scene holds Hips > Knee and a character linked to both.
OzmCharacterPose* AddCharacterPose(OzmScene* scene, const char* name)
{
    // The nodes have to be made in the pose's own scene and not in the scene passed in. A pose
    // scene can be passed in again, which is how the depth test builds its levels.
    const int index = scene->CreateCharacterPose(name);
    OzmCharacterPose* pose = scene->GetCharacterPose(index);
    OzmScene* poseScene = pose->GetPoseScene();
    OzmNode* hips = AddNode(poseScene, pose->GetRootNode(), "Hips");
    const OzmDouble3 lift(0.0, 95.0, 0.0);
    hips->LclTranslation.Set(&lift, eOzmDouble3);
    OzmNode* knee = AddNode(poseScene, hips, "Knee");
    const OzmDouble3 bend(30.0, 0.0, 0.0);
    knee->LclRotation.Set(&bend, eOzmDouble3);
    OzmCharacter* character = pose->GetCharacter();
    OzmCharacterLink link;
    link.mNode = hips;
    link.mOffsetT = OzmVector4(0, 1, 0, 0);
    character->SetCharacterLink(BaseId(0), link);
    int id = -1;
    OzmCharacter::GetCharacterNodeIdFromNodeName("LeftLeg", id);
    // The link variable is used again, so the knee gets the same translation offset of 1 in y as
    // the hips.
    link.mNode = knee;
    character->SetCharacterLink(id, link);
    return pose;
}

// Looks for the nodes from the root down, which checks the hierarchy, and then compares the link
// nodes by pointer: they have to be the very nodes of the nested scene that was read.
void ExpectPoseScene(const World& world, const char* name)
{
    OzmCharacterPose* pose = nullptr;
    for (int i = 0; i < world.scene->GetCharacterPoseCount(); ++i)
        if (std::string(world.scene->GetCharacterPose(i)->GetName()) == name) pose = world.scene->GetCharacterPose(i);
    ASSERT_NE(pose, nullptr) << name;
    OzmNode* hips = pose->GetRootNode()->FindChild("Hips", false);
    ASSERT_NE(hips, nullptr);
    OzmNode* knee = hips->FindChild("Knee", false);
    ASSERT_NE(knee, nullptr);
    EXPECT_DOUBLE_EQ(hips->LclTranslation.Get()[1], 95.0);
    EXPECT_DOUBLE_EQ(knee->LclRotation.Get()[0], 30.0);
    OzmCharacter* character = pose->GetCharacter();
    ASSERT_NE(character, nullptr);
    OzmCharacterLink link;
    ASSERT_TRUE(character->GetCharacterLink(BaseId(0), &link));
    EXPECT_EQ(link.mNode, hips);
    EXPECT_DOUBLE_EQ(link.mOffsetT[1], 1.0);
    int id = -1;
    OzmCharacter::GetCharacterNodeIdFromNodeName("LeftLeg", id);
    ASSERT_TRUE(character->GetCharacterLink(id, &link));
    EXPECT_EQ(link.mNode, knee);
}
}  // namespace

// The pose's scene travels as a nested version-5 scene; the options the
// nested write switches off get their values back, "EMBEDDED" stays off.
TEST(V5CharacterPoses, NestedSceneComesBack)
{
    TempFolder folder;
    World world;
    // A version-5 file without any model is no scene.
    AddNode(world.scene, world.scene->GetRootNode(), "stage");
    AddCharacterPose(world.scene, "stance");
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "out");
    for (const char* option : kEmbeddedOptions) settings->SetBoolProp(option, true);
    settings->SetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true);
    OzmStatus status;
    const std::string path = folder / "pose.ozm";
    ASSERT_TRUE(Save5(world, path, status, settings)) << status.GetErrorString();
    // Here and in the check below, the second argument is the opposite of the value expected, so a
    // lookup that merely handed it back would fail.
    for (const char* option : kEmbeddedOptions) EXPECT_TRUE(settings->GetBoolProp(option, false)) << option;
    EXPECT_FALSE(settings->GetBoolProp("Export|AdvOptGrp|Ozm|EMBEDDED", true));
    World back;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    ExpectPoseScene(back, "stance");
}

// A version-7 file of a version that still embeds version-5 records.
TEST(V5CharacterPoses, NestedSceneInsideOlderVersion7File)
{
    TempFolder folder;
    World world;
    AddCharacterPose(world.scene, "stance");
    const std::string path = folder / "pose7.ozm";
    OzmExporter* exporter = OzmExporter::Create(world.manager, "");
    ASSERT_TRUE(exporter->Initialize(path.c_str(), 0));
    ASSERT_TRUE(exporter->SetFileExportVersion(OzmString("OZM201200")));
    // The result is kept and checked with EXPECT, so the exporter is destroyed even when the
    // export fails.
    const bool exported = exporter->Export(world.scene);
    EXPECT_TRUE(exported) << exporter->GetStatus().GetErrorString();
    exporter->Destroy();
    World back;
    OzmStatus status;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    ExpectPoseScene(back, "stance");
}

namespace {
// A file whose character pose carries its scene as version-5 records: a
// version-5 file, a version-6 one, or a version-7 one of an export version
// below 7300.
struct PoseFile
{
    const char* name;
    FileKind kind;        // the version-5 and version-6 files
    int writer;           // version 7: the exporter's writer, -1 for none
    const char* version;  // version 7: the export version
};

class V5PoseSkins : public testing::TestWithParam<PoseFile>
{};

constexpr int kPoseIndices[] = {0, 1, 2, 3};
// Quarters are exact in binary, so the weights can be compared with EXPECT_EQ. The four values
// differ, as do the indices, so a lost or swapped pair is noticed.
constexpr double kPoseWeights[] = {0.25, 0.5, 0.75, 1.0};
}  // namespace

// A quad skinned to a bone inside a character pose keeps every index and
// weight of its cluster, its link and link matrix, whatever the file.
TEST_P(V5PoseSkins, KeepEveryIndexAndWeight)
{
    const PoseFile& file = GetParam();
    TempFolder folder;
    World world;
    AddNode(world.scene, world.scene->GetRootNode(), "stage");
    OzmCharacterPose* pose = world.scene->GetCharacterPose(world.scene->CreateCharacterPose("cpose"));
    OzmScene* poseScene = pose->GetPoseScene();
    OzmNode* body = AddNode(poseScene, pose->GetRootNode(), "body");
    OzmMesh* mesh = OzmMesh::Create(poseScene, "bodyMesh");
    body->SetNodeAttribute(mesh);
    mesh->InitControlPoints(4);
    mesh->BeginPolygon();
    for (int i = 0; i < 4; ++i)
    {
        // Integer division and remainder walk round the quad: i = 0, 1, 2, 3 give (0,0), (1,0),
        // (1,1) and (0,1).
        mesh->SetControlPointAt(OzmVector4(i % 3 ? 1 : 0, i / 2, 0, 1), i);
        mesh->AddPolygon(i);
    }
    mesh->EndPolygon();
    OzmSkin* skin = OzmSkin::Create(poseScene, "skin");
    mesh->AddDeformer(skin);
    OzmCluster* cluster = OzmCluster::Create(poseScene, "cl");
    // The bone lives in the pose scene beside the body, so the nested records hold both ends of
    // the link.
    cluster->SetLink(AddNode(poseScene, pose->GetRootNode(), "bone"));
    for (int i = 0; i < 4; ++i) cluster->AddControlPointIndex(kPoseIndices[i], kPoseWeights[i]);
    OzmAMatrix link;
    link.SetT(OzmVector4(3, -2, 5));
    cluster->SetTransformLinkMatrix(link);
    skin->AddCluster(cluster);

    const std::string path = folder / "pose.ozm";
    OzmStatus status;
    // A negative writer selects the shared Save with file.kind. Otherwise the exporter is driven
    // directly, because the export version has to be set between Initialize and Export.
    if (file.writer < 0)
        ASSERT_TRUE(native_test::Save(world, path, file.kind, status)) << status.GetErrorString();
    else
    {
        OzmExporter* exporter = OzmExporter::Create(world.manager, "");
        ASSERT_TRUE(exporter->Initialize(path.c_str(), file.writer));
        ASSERT_TRUE(exporter->SetFileExportVersion(OzmString(file.version)));
        const bool exported = exporter->Export(world.scene);
        EXPECT_TRUE(exported) << exporter->GetStatus().GetErrorString();
        exporter->Destroy();
    }
    World back;
    ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
    // A warning leaves the code at success but puts a text into the status, so both are checked.
    EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
    EXPECT_STREQ(status.GetErrorString(), "");
    ASSERT_EQ(back.scene->GetCharacterPoseCount(), 1);
    OzmNode* readBody = back.scene->GetCharacterPose(0)->GetRootNode()->FindChild("body", false);
    ASSERT_NE(readBody, nullptr);
    ASSERT_NE(readBody->GetMesh(), nullptr);
    // The cast relies on asking for eSkin, which limits the deformers to skins. A null result
    // stays null through the cast and is caught below.
    const auto* readSkin = static_cast<OzmSkin*>(readBody->GetMesh()->GetDeformer(0, OzmDeformer::eSkin));
    ASSERT_NE(readSkin, nullptr);
    ASSERT_EQ(readSkin->GetClusterCount(), 1);
    const OzmCluster* read = readSkin->GetCluster(0);
    ASSERT_EQ(read->GetControlPointIndicesCount(), 4);
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(read->GetControlPointIndices().GetAt(i), kPoseIndices[i]) << i;
        EXPECT_EQ(read->GetControlPointWeights().GetAt(i), kPoseWeights[i]) << i;
    }
    ASSERT_NE(read->GetLink(), nullptr);
    EXPECT_STREQ(read->GetLink()->GetName(), "bone");
    OzmAMatrix readLink;
    read->GetTransformLinkMatrix(readLink);
    EXPECT_EQ(readLink.GetT(), OzmVector4(3, -2, 5));
}

// In the version-7 rows writer 0 goes with the binary names and 1 with the ASCII ones; kind is
// filled in there too, but the test does not use it once a writer is given.
INSTANTIATE_TEST_SUITE_P(Files, V5PoseSkins,
                         testing::Values(PoseFile{"V5Binary", FileKind::eV5, -1, ""},
                                         PoseFile{"V6Binary", FileKind::eV6Binary, -1, ""},
                                         PoseFile{"V6Ascii", FileKind::eV6Ascii, -1, ""},
                                         PoseFile{"V7Binary201100", FileKind::eV7Binary, 0, "OZM201100"},
                                         PoseFile{"V7Ascii201100", FileKind::eV7Ascii, 1, "OZM201100"},
                                         PoseFile{"V7Binary201200", FileKind::eV7Binary, 0, "OZM201200"},
                                         PoseFile{"V7Ascii201200", FileKind::eV7Ascii, 1, "OZM201200"}),
                         [](const testing::TestParamInfo<PoseFile>& param) { return std::string(param.param.name); });

namespace {
// A legacy file whose scene holds a character pose nested depth levels deep.
std::string NestedPoseFile(int depth)
{
    // Built from the inside out: each round wraps the text so far in a pose whose PoseScene holds
    // it, so depth 2 is a pose in a pose around the leaf scene. Each level brings a model of its
    // own, without which it would not count as a scene.
    std::string scene = "Model: \"Model::leaf\" {\n\tVersion: 194\n\tType: \"Null\"\n}\n";
    for (int level = 0; level < depth; ++level)
        scene = "Model: \"Model::m\" {\n\tVersion: 194\n\tType: \"Null\"\n}\n"
                "SceneGenericPersistence:  {\n\tPose: \"Pose::p\" {\n\t\tType: \"CharacterPose\"\n"
                "\t\tPoseScene:  {\n" +
                scene + "\t\t}\n\t}\n}\n";
    return "; OZM 5.0.0 project file\n" + scene;
}

// Follows the first character pose of each scene until a scene has none, so it measures a single
// path. The scenes built for these tests have just one pose on each level.
int PoseDepth(const OzmScene* scene)
{
    int depth = 0;
    while (scene && scene->GetCharacterPoseCount() > 0)
    {
        scene = scene->GetCharacterPose(0)->GetPoseScene();
        ++depth;
    }
    return depth;
}
}  // namespace

// Eight levels read; a ninth fails the whole read, not the stack.
TEST(V5CharacterPoses, NestingDepthIsBoundedOnRead)
{
    TempFolder folder;
    // The limit itself, one more, and a depth far past it; the last would take thousands of nested
    // reads if the bound were checked too late.
    for (int depth : {kOzmPoseSceneDepthLimit, kOzmPoseSceneDepthLimit + 1, 5000})
    {
        SCOPED_TRACE(depth);
        const std::string path = folder / ("nested" + std::to_string(depth) + ".ozm");
        ASSERT_TRUE(WriteBytes(path, NestedPoseFile(depth)));
        World world;
        OzmStatus status;
        // Kept instead of asserted, since success is right for the first depth and failure for the
        // other two.
        const bool read = Import(world, path, status);
        if (depth <= kOzmPoseSceneDepthLimit)
        {
            ASSERT_TRUE(read) << status.GetErrorString();
            EXPECT_EQ(PoseDepth(world.scene), depth);
        }
        else
        {
            EXPECT_FALSE(read);
            // Going too deep fails the whole file, unlike a pose scene that merely cannot be read,
            // which costs its own pose and leaves a warning.
            EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile) << status.GetErrorString();
        }
    }
}

// A pose scene that cannot be read drops its pose only, and says so; with
// the character option off character poses are passed over.
TEST(V5CharacterPoses, UnreadablePoseSceneDropsThePoseOnly)
{
    TempFolder folder;
    const std::string path = folder / "broken.ozm";
    ASSERT_TRUE(WriteBytes(path, LegacyFile("SceneGenericPersistence:  {\n"
                                            "\tPose: \"Pose::empty\" {\n\t\tType: \"CharacterPose\"\n"
                                            "\t\tPoseScene:  {\n\t\t}\n\t}\n"
                                            "\tPose: \"Pose::fine\" {\n\t\tType: \"CharacterPose\"\n"
                                            "\t\tPoseScene:  {\n" +
                                            std::string(kModels) +
                                            "\t\t}\n\t}\n"
                                            "\tPose: \"Pose::bind\" {\n\t\tType: \"BindPose\"\n"
                                            "\t\tNbPoseNodes: 1\n\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n"
                                            "\t\t}\n\t}\n}\n")));
    // The first round reads character poses and the second has them switched off. The pose called
    // empty has no model in its scene and cannot be read, while fine holds the two shared models.
    for (bool characters : {true, false})
    {
        SCOPED_TRACE(characters);
        World world;
        OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "in");
        settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Character", characters);
        OzmStatus status;
        ASSERT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
        ASSERT_EQ(world.scene->GetCharacterPoseCount(), characters ? 1 : 0);
        // The pose left out is told as a warning.
        EXPECT_EQ(status.GetCode(), OzmStatus::eSuccess);
        // rfind with position 0 gives 0 if the text starts with this message and npos otherwise.
        // With the option off character poses are passed over, so there must be no such warning.
        EXPECT_EQ(std::string(status.GetErrorString()).rfind("The scene of a character pose could not be read", 0),
                  characters ? 0u : std::string::npos)
            << status.GetErrorString();
        if (characters)
        {
            EXPECT_STREQ(world.scene->GetCharacterPose(0)->GetName(), "fine");
        }
        // The bind pose comes after both character poses in the file, so it shows that reading
        // goes on past them in either round.
        ASSERT_NE(FindPose(world, "bind"), nullptr);
        EXPECT_EQ(FindPose(world, "bind")->GetCount(), 1);
    }
}

// Write and read share one limit, so the writer does not produce a file that is too deep to be
// read back: at the limit both directions work, and one level more already fails in the write.
TEST(V5CharacterPoses, NestingDepthIsBoundedOnWrite)
{
    TempFolder folder;
    for (int depth : {kOzmPoseSceneDepthLimit, kOzmPoseSceneDepthLimit + 1})
    {
        SCOPED_TRACE(depth);
        World world;
        AddNode(world.scene, world.scene->GetRootNode(), "stage");
        OzmScene* scene = world.scene;
        // Each round puts a pose into the scene of the one before, so the variable ends at the
        // innermost scene. The outer stage node is there because the file needs a model; the inner
        // scenes have Hips and Knee.
        for (int level = 0; level < depth; ++level) scene = AddCharacterPose(scene, "p")->GetPoseScene();
        OzmStatus status;
        const std::string path = folder / ("nested" + std::to_string(depth) + ".ozm");
        const bool written = Save5(world, path, status);
        if (depth <= kOzmPoseSceneDepthLimit)
        {
            ASSERT_TRUE(written) << status.GetErrorString();
            World back;
            ASSERT_TRUE(Import(back, path, status)) << status.GetErrorString();
            EXPECT_EQ(PoseDepth(back.scene), depth);
        }
        else
        {
            EXPECT_FALSE(written);
            EXPECT_EQ(status.GetCode(), OzmStatus::eInvalidFile) << status.GetErrorString();
        }
    }
}

// ---- Constraint objects of the 5.8 layout -------------------------------------------

namespace {
// The sub-type and the block go into the constraint record as they are; constraintOption is the
// import setting for constraints.
struct ConstraintCase
{
    const char* name;
    const char* subType;
    const char* block;
    bool constraintOption;
    std::function<void(const World&)> check;
};

// One model, one constraint and one bind pose in the layout where objects stand under Objects and
// are tied together by the keys used in Connections. The pose follows the constraint, so it also
// shows that a constraint that makes nothing does not stop the read.
std::string ObjectsFile(const ConstraintCase& c)
{
    return std::string("; OZM 5.8.0 project file\n"
                       "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n"
                       "\tObjectType: \"Constraint\" {\n\t\tCount: 1\n\t}\n"
                       "\tObjectType: \"Pose\" {\n\t\tCount: 1\n\t}\n}\n"
                       "Objects:  {\n\tModel: \"Model::a\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
                       "\tConstraint: \"Constraint::k\", \"") +
           c.subType + "\" {\n" + c.block +
           "\t}\n\tPose: \"Pose::bp\", \"BindPose\" {\n\t\tNbPoseNodes: 1\n"
           "\t\tPoseNode:  {\n\t\t\tNode: \"Model::a\"\n\t\t}\n\t}\n}\n"
           "Connections:  {\n\tConnect: \"OO\", \"Model::a\", \"Model::Scene\"\n}\n";
}

// Counts objects connected to the scene as sources; one that was made but not connected would not
// be seen.
int CountOf(const World& world, const OzmClassId& id)
{
    return world.scene->GetSrcObjectCount(OzmCriteria::ObjectType(id));
}

// The older parent block: "Version" 101 with the offsets of a first source.
const char* const kParent101 = "\t\tVersion: 101\n\t\tOffset: 1,2,3,4,5,6,0,0,0\n";
}  // namespace

class V5ConstraintObjects : public testing::TestWithParam<ConstraintCase>
{};

// The pose is checked first and has to be there in each case, whatever became of the constraint;
// the case's own check then looks at the constraint.
TEST_P(V5ConstraintObjects, Read)
{
    const ConstraintCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "objects.ozm";
    ASSERT_TRUE(WriteBytes(path, ObjectsFile(c)));
    World world;
    OzmIOSettings* settings = OzmIOSettings::Create(world.manager, "in");
    // Set for true as well as false, so that no case depends on the default.
    settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Ozm|Constraint", c.constraintOption);
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status, settings)) << status.GetErrorString();
    // The bind pose object names its node by key.
    OzmPose* pose = FindPose(world, "bp");
    ASSERT_NE(pose, nullptr);
    ASSERT_EQ(pose->GetCount(), 1);
    EXPECT_EQ(pose->GetNode(0), world.Node("a"));
    c.check(world);
}

// Upper and lower case count in the sub-type: Aim makes a constraint and aim makes none. With the
// option off Aim makes none either. Sub-type Character gives a character of the scene that takes
// the constraint's name k.
INSTANTIATE_TEST_SUITE_P(
    Files, V5ConstraintObjects,
    testing::Values(ConstraintCase{"aim_made", "Aim", "", true,
                                   [](const World& world) { EXPECT_EQ(CountOf(world, OzmConstraintAim::ClassId), 1); }},
                    ConstraintCase{"lower_case_aim_not_made", "aim", "", true,
                                   [](const World& world) {
                                       EXPECT_EQ(CountOf(world, OzmConstraintAim::ClassId), 0);
                                       EXPECT_EQ(CountOf(world, OzmConstraint::ClassId), 0);
                                   }},
                    ConstraintCase{"constraint_option_off", "Aim", "", false,
                                   [](const World& world) { EXPECT_EQ(CountOf(world, OzmConstraint::ClassId), 0); }},
                    ConstraintCase{"character_object", "Character", "", true,
                                   [](const World& world) {
                                       ASSERT_EQ(world.scene->GetCharacterCount(), 1);
                                       EXPECT_STREQ(world.scene->GetCharacter(0)->GetName(), "k");
                                   }},
                    ConstraintCase{
                        "parent_version_101", "Parent-Child", kParent101, true,
                        [](const World& world) { EXPECT_EQ(CountOf(world, OzmConstraintParent::ClassId), 1); }}),
    [](const testing::TestParamInfo<ConstraintCase>& param) { return std::string(param.param.name); });

// Generic nodes and control-set plugs of the 5.8 layout are made and kept
// under their keys: the connections link the plug's rig to the models and
// hand the plug to the character as its input. A plug of another sub-type
// makes nothing.
TEST(V5ObjectsLayout, GenericNodesAndControlSetPlugsAreMadeAndConnected)
{
    TempFolder folder;
    const std::string path = folder / "plugs.ozm";
    ASSERT_TRUE(WriteBytes(path, "; OZM 5.8.0 project file\n"
                                 "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t}\n"
                                 "\tObjectType: \"GenericNode\" {\n\t}\n\tObjectType: \"ControlSetPlug\" {\n\t}\n"
                                 "\tObjectType: \"Constraint\" {\n\t}\n}\n"
                                 "Objects:  {\n\tModel: \"Model::Hips\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
                                 "\tModel: \"Model::Hand\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
                                 "\tGenericNode: \"GenericNode::g\", \"\" {\n\t\tVersion: 100\n\t}\n"
                                 "\tControlSetPlug: \"ControlSetPlug::rig\", \"ControlSetPlug\" {\n"
                                 "\t\tVersion: 100\n\t\tProperties:  {\n\t\t\tVersion: 100\n\t\t}\n\t}\n"
                                 "\tControlSetPlug: \"ControlSetPlug::odd\", \"Other\" {\n\t\tVersion: 100\n\t}\n"
                                 "\tConstraint: \"Constraint::k\", \"Character\" {\n\t}\n}\n"
                                 "Connections:  {\n\tConnect: \"OO\", \"Model::Hips\", \"Model::Scene\"\n"
                                 "\tConnect: \"OO\", \"Model::Hand\", \"Model::Hips\"\n"
                                 "\tConnect: \"OP\", \"Model::Hips\", \"ControlSetPlug::rig\", \"Hips\"\n"
                                 "\tConnect: \"OP\", \"Model::Hand\", \"ControlSetPlug::rig\", \"LeftWristEffector\"\n"
                                 "\tConnect: \"OO\", \"Model::Hand\", \"GenericNode::g\"\n"
                                 "\tConnect: \"OO\", \"ControlSetPlug::rig\", \"Constraint::k\"\n}\n"));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    OzmNode* hips = world.Node("Hips");
    OzmNode* hand = world.Node("Hand");
    ASSERT_NE(hips, nullptr);
    ASSERT_NE(hand, nullptr);

    ASSERT_EQ(world.scene->GetGenericNodeCount(), 1);
    OzmGenericNode* generic = world.scene->GetGenericNode(0);
    EXPECT_STREQ(generic->GetName(), "g");
    // The connection from Hand to GenericNode::g makes the node a source of the generic node,
    // which was found by its key.
    EXPECT_EQ(generic->GetSrcObject(OzmCriteria::ObjectType(OzmNode::ClassId), 0), hand);

    // The file holds two ControlSetPlug records; the one with sub-type Other must be missing here.
    ASSERT_EQ(world.scene->GetControlSetPlugCount(), 1);
    OzmControlSetPlug* plug = world.scene->GetControlSetPlug(0);
    EXPECT_STREQ(plug->GetName(), "rig");
    OzmCharacter* character = world.Character("k");
    ASSERT_NE(character, nullptr);
    // The connection from the plug to Constraint::k makes it the character's input; the character
    // itself comes from a constraint record of sub-type Character.
    EXPECT_EQ(character->GetInputObject(), plug);
    OzmControlSetLink link;
    // The file connects the models to named properties of the plug. Hips ends up as a control set
    // link and LeftWristEffector as an effector, and both are read here through the character.
    ASSERT_TRUE(character->GetControlSet().GetControlSetLink(OzmCharacter::eHips, &link));
    EXPECT_EQ(link.mNode, hips);
    OzmEffector effector;
    ASSERT_TRUE(character->GetControlSet().GetEffector(OzmEffector::eLeftWrist, &effector));
    EXPECT_EQ(effector.mNode, hand);
}

// ---- The older parent-child offset --------------------------------------------------

namespace {
// Rotation and translation are what the first source should end up with. firstSource stands last
// and has a default, so the rows can leave it out.
struct ParentOffsetCase
{
    const char* name;
    const char* block;
    int sources;  // "b" then "c" connected as sources, in that order
    OzmVector4 rotation;
    OzmVector4 translation;
    // The first source's name in the file; the read names it "b".
    const char* firstSource = "b";
};

// GoogleTest finds this through the namespace of its argument and prints the case by name; without
// it the raw bytes of the struct would be shown.
void PrintTo(const ParentOffsetCase& c, std::ostream* out)
{
    *out << c.name;
}

// The constraint record comes before the connections, so no source is known while it is read. With
// sources 2 the text connects b and then c; with 0 it connects the constrained object a and no
// source at all.
std::string ParentFile(const ParentOffsetCase& c)
{
    std::string text = "; OZM 5.8.0 project file\n"
                       "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t}\n"
                       "\tObjectType: \"Constraint\" {\n\t}\n}\n"
                       "Objects:  {\n";
    for (const char* model : {"a", c.firstSource, "c"})
        text += std::string("\tModel: \"Model::") + model + "\", \"Null\" {\n\t\tVersion: 232\n\t}\n";
    text += std::string("\tConstraint: \"Constraint::k\", \"Parent-Child\" {\n") + c.block + "\t}\n}\n";
    text += "Connections:  {\n";
    for (const char* model : {"a", c.firstSource, "c"})
        text += std::string("\tConnect: \"OO\", \"Model::") + model + "\", \"Model::Scene\"\n";
    text += "\tConnect: \"OP\", \"Model::a\", \"Constraint::k\", \"Constrained object (Child)\"\n";
    // The order here is the order in which the sources are connected, which decides who is first
    // and gets the offset.
    const char* const sources[] = {c.firstSource, "c"};
    for (int i = 0; i < c.sources; ++i)
        text +=
            std::string("\tConnect: \"OP\", \"Model::") + sources[i] + "\", \"Constraint::k\", \"Source (Parent)\"\n";
    return text + "}\n";
}
}  // namespace

class V5ParentOffset : public testing::TestWithParam<ParentOffsetCase>
{};

// The offset is read with the constraint but its source comes with the
// connections, after the objects: the first source gets it then.
TEST_P(V5ParentOffset, GoesToTheFirstSource)
{
    const ParentOffsetCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "parent.ozm";
    ASSERT_TRUE(WriteBytes(path, ParentFile(c)));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    // Checked before the object at index 0 is fetched and cast, so that there is one to read.
    ASSERT_EQ(CountOf(world, OzmConstraintParent::ClassId), 1);
    auto* parent = static_cast<OzmConstraintParent*>(
        world.scene->GetSrcObject(OzmCriteria::ObjectType(OzmConstraintParent::ClassId), 0));
    ASSERT_EQ(parent->GetConstraintSourceCount(), c.sources);
    EXPECT_EQ(parent->GetConstrainedObject(), world.Node("a"));
    // The case no_source ends here: the older offset has no source to go to, and the import has
    // succeeded all the same.
    if (c.sources == 0) return;
    OzmNode* first = world.Node("b");
    ASSERT_EQ(parent->GetConstraintSource(0), first);
    EXPECT_EQ(parent->GetRotationOffset(first), c.rotation);
    EXPECT_EQ(parent->GetTranslationOffset(first), c.translation);
    // The file gives no weight for the source, and 100 is what it must have after the offset was
    // handed over.
    EXPECT_DOUBLE_EQ(parent->GetSourceWeight(first), 100.0);
    // A source without an offset has zeros and a last component of 1. The second source must still
    // have that and not share the first one's values.
    const OzmVector4 none(0.0, 0.0, 0.0, 1.0);
    if (c.sources > 1)
    {
        EXPECT_EQ(parent->GetRotationOffset(world.Node("c")), none);
        EXPECT_EQ(parent->GetTranslationOffset(world.Node("c")), none);
    }
}

// The numbers of Offset split into threes: 1,2,3 is the rotation and 4,5,6 the translation. With
// Version 100 the same line is ignored, and with three numbers the offset is dropped as a whole
// instead of giving just a rotation.
INSTANTIATE_TEST_SUITE_P(
    Files, V5ParentOffset,
    testing::Values(
        ParentOffsetCase{"version_101_one_source", kParent101, 1, OzmVector4(1, 2, 3, 1), OzmVector4(4, 5, 6, 1)},
        ParentOffsetCase{"version_101_first_of_two_sources", kParent101, 2, OzmVector4(1, 2, 3, 1),
                         OzmVector4(4, 5, 6, 1)},
        ParentOffsetCase{"version_100_has_no_older_offset", "\t\tVersion: 100\n\t\tOffset: 1,2,3,4,5,6,0,0,0\n", 1,
                         OzmVector4(0, 0, 0, 1), OzmVector4(0, 0, 0, 1)},
        ParentOffsetCase{"short_offset_ignored", "\t\tVersion: 101\n\t\tOffset: 1,2,3\n", 1, OzmVector4(0, 0, 0, 1),
                         OzmVector4(0, 0, 0, 1)},
        ParentOffsetCase{"no_source", kParent101, 0, OzmVector4(0, 0, 0, 1), OzmVector4(0, 0, 0, 1)},
        // The read takes the clash mark off the name, and the offset follows.
        ParentOffsetCase{"clash_marked_source", kParent101, 1, OzmVector4(1, 2, 3, 1), OzmVector4(4, 5, 6, 1),
                         "b_ncl1_1"}),
    [](const testing::TestParamInfo<ParentOffsetCase>& param) { return std::string(param.param.name); });

// A character pose object of the 5.8 layout nests its scene in "PoseScene".
TEST(V5CharacterPoses, PoseObjectOfObjectsLayout)
{
    TempFolder folder;
    const std::string path = folder / "pose_object.ozm";
    // The outer records use the 5.8 layout with the type on the record line, while the nested
    // Model keeps the older form with a Type field, so one file mixes both forms.
    ASSERT_TRUE(WriteBytes(path, "; OZM 5.8.0 project file\n"
                                 "Definitions:  {\n\tVersion: 100\n\tObjectType: \"Model\" {\n\t\tCount: 1\n\t}\n"
                                 "\tObjectType: \"Pose\" {\n\t\tCount: 1\n\t}\n}\n"
                                 "Objects:  {\n\tModel: \"Model::a\", \"Null\" {\n\t\tVersion: 232\n\t}\n"
                                 "\tPose: \"Pose::stance\", \"CharacterPose\" {\n\t\tPoseScene:  {\n"
                                 "\t\t\tModel: \"Model::Hips\" {\n\t\t\t\tVersion: 194\n\t\t\t\tType: \"Null\"\n"
                                 "\t\t\t}\n\t\t}\n\t}\n"
                                 "\tPose: \"Pose::broken\", \"CharacterPose\" {\n\t\tPoseScene:  {\n\t\t}\n\t}\n}\n"
                                 "Connections:  {\n\tConnect: \"OO\", \"Model::a\", \"Model::Scene\"\n}\n"));
    World world;
    OzmStatus status;
    ASSERT_TRUE(Import(world, path, status)) << status.GetErrorString();
    // Two pose objects are in the file, but the scene of broken is empty, so just stance is made
    // and the import still succeeds.
    ASSERT_EQ(world.scene->GetCharacterPoseCount(), 1);
    OzmCharacterPose* pose = world.scene->GetCharacterPose(0);
    EXPECT_STREQ(pose->GetName(), "stance");
    EXPECT_NE(pose->GetRootNode()->FindChild("Hips", false), nullptr);
}
