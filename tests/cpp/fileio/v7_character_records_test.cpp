// Character, character pose and control-set plug records of version-7
// files: round trips in both forms, what is left out, the group blocks read
// by name or by position, the pose-node parent rule, and the older
// versions.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <tuple>

#include "animation/character/character.h"
#include "animation/character/character_pose.h"
#include "animation/character/control_set_plug.h"
#include "animation/character/scene_characters.h"
#include "cpp/fileio/ozm_io_test_util.h"
#include "cpp/fileio/v7_record_fixture.h"
#include "fileio/native/codec/ozm_io.h"
#include "fileio/native/v7/reader_ozm7_impl.h"
#include "fileio/native/v7/writer_ozm7_impl.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

using namespace ozmio_test;
using namespace v7_record_test;

namespace {

// Returns the world's scene as file bytes, written by the record writer in the fixed sequence of
// definitions, objects and connections. ReadScene is its counterpart and has to be given the same
// version.
std::string WriteScene(World& world, Form form, int version = 7700)
{
    return WriteFile(form, version, [&](OzmIO& io) {
        OzmStatus status;
        OzmWriterOzm7Impl writer(io, *world.manager, status);
        writer.Begin(world.scene);
        writer.WriteDefinitions(world.scene);
        writer.WriteObjects(world.scene);
        writer.WriteConnections(world.scene);
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    });
}

// Reads definitions, objects and connections into the world's scene; the
// codec reports the file's version.
int ReadScene(const std::string& bytes, World& into, int version = 7700, bool clean = true)
{
    OzmStatus status;
    MemoryStream stream(bytes);
    // The header width depends on the version, so the argument has to match the version the bytes
    // were written with.
    OzmIO io(HeaderWidth(version), status);
    io.SetVersion7Mode(true);
    EXPECT_TRUE(io.OpenProjectOnStream(&stream, nullptr, nullptr, false, true)) << status.GetErrorString();
    OzmReaderOzm7Impl reader(io, *into.manager, status);
    reader.Begin(into.scene);
    // The reads follow the order of the sections in the file. Connections come last because they
    // tie together objects that must already have been created.
    EXPECT_TRUE(reader.ReadDefinitions());
    EXPECT_TRUE(reader.ReadObjects(into.scene));
    EXPECT_TRUE(reader.ReadConnections(into.scene));
    if (clean)
    {
        EXPECT_FALSE(status.Error()) << status.GetErrorString();
    }
    // Work that needs the whole scene runs after all connections are in place. It is given the
    // version found in the file, which decides whether older characters are upgraded.
    reader.FinishScene(into.scene, io.GetFileVersion());
    return io.GetFileVersion();
}

// Counts occurrences, moving on one character after each hit, so overlapping matches count too:
// "aa" is found twice in "aaa".
size_t Count(const std::string& text, const std::string& word)
{
    size_t count = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) ++count;
    return count;
}

// Sets just the node and the template name; the other fields of the link keep their defaults. The
// node may be null for a link that is known by name alone.
OzmCharacterLink LinkWith(OzmNode* node, const char* templateName)
{
    OzmCharacterLink link;
    link.mNode = node;
    link.mTemplateName = templateName;
    return link;
}

// The parameter is the file form, so each of these round trips runs in binary and in ASCII.
class CharacterRecords : public ::testing::TestWithParam<Form>
{};

// Links with nodes, with template names only, with offsets and a rotation
// space come back; links with neither node nor name, or whose node lives in
// another scene, are not written.
TEST_P(CharacterRecords, LinksRoundTrip)
{
    World world;
    OzmCharacter* character = OzmCharacter::Create(world.scene, "Hero");
    OzmCharacterLink hips = LinkWith(world.Node("Pelvis"), "");
    // The vectors differ from each other, so a field that was read into its neighbour would show
    // up in the comparisons below.
    hips.mOffsetT = OzmVector4(1, 2, 3, 1);
    hips.mOffsetR = OzmVector4(0, 90, 0, 1);
    hips.mOffsetS = OzmVector4(2, 2, 2, 1);
    hips.mParentROffset = OzmVector4(4, 5, 6, 1);
    hips.mHasRotSpace = true;
    hips.mPreRotation = OzmVector4(10, 20, 30, 1);
    hips.mPostRotation = OzmVector4(-1, -2, -3, 1);
    hips.mRotOrder = 3;
    hips.mAxisLen = 7.5;
    // The minimum is active on x and z and the maximum on y. The two masks are opposites, so
    // swapping them or shifting an axis would be noticed.
    hips.mRLimits.SetMinActive(true, false, true);
    hips.mRLimits.SetMaxActive(false, true, false);
    hips.mRLimits.SetMin(OzmDouble3(-10, -20, -30));
    hips.mRLimits.SetMax(OzmDouble3(10, 20, 30));
    character->SetCharacterLink(OzmCharacter::eHips, hips);
    character->SetCharacterLink(OzmCharacter::eLeftFloor, LinkWith(nullptr, "FloorL"));
    character->SetCharacterLink(OzmCharacter::eSpine2, LinkWith(nullptr, "Spine2Template"));
    // The second world has to live until the write is done, since the head link points at its
    // node. Being in another scene and without a template name, that link has nothing that could
    // be stored.
    World other;
    character->SetCharacterLink(OzmCharacter::eHead, LinkWith(other.Node("Elsewhere"), ""));
    // A version of 300 is not stored in a 7700 file, and the character reads back with version 0.
    // The end of the test repeats the trip with a version that is stored.
    character->SetVersion(300);

    const std::string bytes = WriteScene(world, GetParam());
    if (GetParam() == Form::eAscii)
    {
        EXPECT_EQ(bytes.find("Version: 300"), std::string::npos);
        // The floor link is written as well, as the read below shows, but not in a field matched
        // by this text. The head link is left out, so hips and spine 2 remain.
        EXPECT_EQ(Count(bytes, "LINK: "), 2u) << "hips and spine 2 only";
    }
    World read(world);
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterCount(read.scene), 1);
    OzmCharacter* back = OzmGetCharacter(read.scene, 0);
    EXPECT_EQ(back->GetVersion(), 0);
    OzmCharacterLink link;
    ASSERT_TRUE(back->GetCharacterLink(OzmCharacter::eHips, &link));
    // The node is checked before its name is used: this link had no template name, so its node can
    // be found again through the connections alone.
    ASSERT_NE(link.mNode, nullptr);
    EXPECT_STREQ(link.mNode->GetName(), "Pelvis");
    EXPECT_EQ(link.mOffsetT, hips.mOffsetT);
    EXPECT_EQ(link.mOffsetR, hips.mOffsetR);
    EXPECT_EQ(link.mOffsetS, hips.mOffsetS);
    EXPECT_EQ(link.mParentROffset, hips.mParentROffset);
    EXPECT_TRUE(link.mHasRotSpace);
    EXPECT_EQ(link.mPreRotation, hips.mPreRotation);
    EXPECT_EQ(link.mPostRotation, hips.mPostRotation);
    EXPECT_EQ(link.mRotOrder, 3);
    EXPECT_DOUBLE_EQ(link.mAxisLen, 7.5);
    bool x, y, z;
    link.mRLimits.GetMinActive(x, y, z);
    EXPECT_TRUE(x && !y && z);
    link.mRLimits.GetMaxActive(x, y, z);
    EXPECT_TRUE(!x && y && !z);
    EXPECT_EQ(link.mRLimits.GetMin(), OzmDouble3(-10, -20, -30));
    EXPECT_EQ(link.mRLimits.GetMax(), OzmDouble3(10, 20, 30));
    ASSERT_TRUE(back->GetCharacterLink(OzmCharacter::eLeftFloor, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "FloorL");
    // The same variable held the hips link, whose rotation space was set, so false here also shows
    // that the getter overwrote the earlier values.
    EXPECT_FALSE(link.mHasRotSpace);
    ASSERT_TRUE(back->GetCharacterLink(OzmCharacter::eSpine2, &link));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "Spine2Template");
    // Head was set but could not be written, and the right floor was not set at all; after the
    // read both look the same, as links that do not exist.
    EXPECT_FALSE(back->GetCharacterLink(OzmCharacter::eHead));
    EXPECT_FALSE(back->GetCharacterLink(OzmCharacter::eRightFloor));

    // A current version is stored and read back.
    character->SetVersion(201650);
    // A fresh world takes the second read, so that character 0 is the one just loaded and not the
    // one from the first trip.
    World again(world);
    const std::string current = WriteScene(world, GetParam());
    if (GetParam() == Form::eAscii)
    {
        EXPECT_NE(current.find("Version: 201650"), std::string::npos);
    }
    ReadScene(current, again);
    EXPECT_EQ(OzmGetCharacter(again.scene, 0)->GetVersion(), 201650);
}

// Inline poses: the pose nodes with their transforms and hierarchy, and
// the pose character's links on them; a root-only pose writes no count.
TEST_P(CharacterRecords, PosesAndPlugsRoundTrip)
{
    World world;
    const int index = OzmCreateCharacterPose(world.scene, "Stance");
    ASSERT_EQ(index, 0);
    OzmCharacterPose* pose = OzmGetCharacterPose(world.scene, index);
    // A pose carries a scene of its own. Its nodes are created there and not in the world's scene,
    // and the link below refers to those nodes.
    OzmScene* poseScene = pose->GetPoseScene();
    OzmNode* hips = OzmNode::Create(poseScene, "Hips");
    OzmNode* spine = OzmNode::Create(poseScene, "Spine");
    pose->GetRootNode()->AddChild(hips);
    // Spine goes under Hips so that the trip covers a parent that is itself a pose node, besides
    // the one under the pose root.
    hips->AddChild(spine);
    const OzmDouble3 translation(1, 2, 3), rotation(0, 45, 0), scaling(2, 2, 2);
    hips->LclTranslation.Set(&translation, eOzmDouble3);
    spine->LclRotation.Set(&rotation, eOzmDouble3);
    spine->LclScaling.Set(&scaling, eOzmDouble3);
    // In a pose the template names name the pose nodes.
    OzmCharacterLink link = LinkWith(spine, "Spine");
    link.mOffsetT = OzmVector4(5, 6, 7, 1);
    pose->GetCharacter()->SetCharacterLink(OzmCharacter::eSpine2, link);
    // The second pose has nothing but its root, which is why the text holds a single "NbPoseNodes"
    // for two poses.
    OzmCreateCharacterPose(world.scene, "Empty");
    // The create function returns an index, which is passed straight on to the getter to reach the
    // plug.
    OzmControlSetPlug* plug = OzmGetControlSetPlug(world.scene, OzmCreateControlSetPlug(world.scene, "Plug"));
    const bool off = false;
    plug->UseAxis.Set(&off, eOzmBool);

    const std::string bytes = WriteScene(world, GetParam());
    if (GetParam() == Form::eAscii)
    {
        EXPECT_EQ(Count(bytes, "NbPoseNodes"), 1u);
    }
    World read(world);
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterPoseCount(read.scene), 2);
    OzmCharacterPose* back = OzmGetCharacterPose(read.scene, 0);
    EXPECT_STREQ(back->GetName(), "Stance");
    OzmNode* root = back->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1);
    OzmNode* backHips = root->GetChild(0);
    EXPECT_STREQ(backHips->GetName(), "Hips");
    EXPECT_EQ(backHips->LclTranslation.Get(), OzmDouble3(1, 2, 3));
    ASSERT_EQ(backHips->GetChildCount(), 1);
    OzmNode* backSpine = backHips->GetChild(0);
    EXPECT_EQ(backSpine->LclRotation.Get(), OzmDouble3(0, 45, 0));
    EXPECT_EQ(backSpine->LclScaling.Get(), OzmDouble3(2, 2, 2));
    OzmCharacter* character = back->GetCharacter();
    ASSERT_NE(character, nullptr);
    EXPECT_EQ(character->GetVersion(), 0);
    OzmCharacterLink read_link;
    ASSERT_TRUE(character->GetCharacterLink(OzmCharacter::eSpine2, &read_link));
    EXPECT_EQ(read_link.mOffsetT, OzmVector4(5, 6, 7, 1));
    // Comparing pointers shows that the link refers to the node in the pose that was read, not to
    // another node of the same name.
    EXPECT_EQ(read_link.mNode, backSpine);
    OzmAMatrix global;
    // The call succeeds when the link leads to a node. The position itself is compared in the next
    // test.
    EXPECT_TRUE(back->GetGlobalPosition(OzmCharacter::eSpine2, global));
    EXPECT_EQ(OzmGetCharacterPose(read.scene, 1)->GetRootNode()->GetChildCount(), 0);

    ASSERT_EQ(OzmGetControlSetPlugCount(read.scene), 1);
    EXPECT_FALSE(OzmGetControlSetPlug(read.scene, 0)->UseAxis.Get());
}

// A pose link is written when its node is a pose node, also without a
// template name, and reads back on that node; a link with neither a pose
// node nor a name is left out.
TEST_P(CharacterRecords, PoseLinksWithoutTemplateNamesKeepTheirNodes)
{
    World world;
    OzmCharacterPose* pose = OzmGetCharacterPose(world.scene, OzmCreateCharacterPose(world.scene, "Stance"));
    OzmScene* poseScene = pose->GetPoseScene();
    OzmNode* hips = OzmNode::Create(poseScene, "PoseHips");
    OzmNode* head = OzmNode::Create(poseScene, "PoseHead");
    pose->GetRootNode()->AddChild(hips);
    hips->AddChild(head);
    const OzmDouble3 lifted(0, 90, 0);
    hips->LclTranslation.Set(&lifted, eOzmDouble3);
    OzmCharacter* character = pose->GetCharacter();
    // This link can be recognized by its node alone, while the head link below has both a node and
    // a template name that differs from the node's name.
    OzmCharacterLink unnamed = LinkWith(hips, "");
    unnamed.mOffsetT = OzmVector4(1, 2, 3, 1);
    character->SetCharacterLink(OzmCharacter::eHips, unnamed);
    character->SetCharacterLink(OzmCharacter::eHead, LinkWith(head, "HeadTemplate"));
    World other;
    // The node is outside the pose and there is no template name, so this is the link that must be
    // missing after the read.
    character->SetCharacterLink(OzmCharacter::eChest, LinkWith(other.Node("Elsewhere"), ""));

    const std::string bytes = WriteScene(world, GetParam());
    if (GetParam() == Form::eAscii)
    {
        EXPECT_EQ(Count(bytes, "LINK: "), 2u) << "hips and head only";
    }
    World read(world);
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterPoseCount(read.scene), 1);
    OzmCharacterPose* back = OzmGetCharacterPose(read.scene, 0);
    OzmNode* backHips = back->GetRootNode()->GetChild(0);
    ASSERT_NE(backHips, nullptr);
    OzmNode* backHead = backHips->GetChild(0);
    ASSERT_NE(backHead, nullptr);
    OzmCharacter* backCharacter = back->GetCharacter();
    ASSERT_NE(backCharacter, nullptr);
    OzmCharacterLink link;
    ASSERT_TRUE(backCharacter->GetCharacterLink(OzmCharacter::eHips, &link));
    EXPECT_EQ(link.mNode, backHips);
    // The name stays empty: the reader finds the node without turning the node's name into a
    // template name.
    EXPECT_TRUE(link.mTemplateName.IsEmpty());
    EXPECT_EQ(link.mOffsetT, OzmVector4(1, 2, 3, 1));
    ASSERT_TRUE(backCharacter->GetCharacterLink(OzmCharacter::eHead, &link));
    EXPECT_EQ(link.mNode, backHead);
    EXPECT_STREQ(link.mTemplateName.Buffer(), "HeadTemplate");
    EXPECT_FALSE(backCharacter->GetCharacterLink(OzmCharacter::eChest));
    OzmAMatrix global;
    ASSERT_TRUE(back->GetGlobalPosition(OzmCharacter::eHips, global));
    // Hips sits directly under the pose root, so its global translation equals its local one, (0,
    // 90, 0). The link's offset of (1, 2, 3) is not added.
    EXPECT_EQ(global.GetT(), OzmVector4(0, 90, 0, 1));
}

INSTANTIATE_TEST_SUITE_P(Forms, CharacterRecords, ::testing::Values(Form::eBinary, Form::eAscii), FormName);

// A file whose "Objects" hold one record written by body.
std::string HandWritten(int version, const char* type, const std::function<void(OzmIO&)>& body)
{
    // Writes by hand a small ASCII file with a definitions section announcing one object of the
    // given type and an objects section around the body. The body is called while the "Objects"
    // block is open and has to close every field and block it opens. There is no connections
    // section, so links in such files depend on names or positions.
    return WriteFile(Form::eAscii, version, [&](OzmIO& io) {
        io.BeginFieldWrite("Definitions");
        io.BeginBlockWrite();
        io.BeginFieldWrite("ObjectType");
        io.WriteValueString(type);
        io.BeginBlockWrite();
        io.WriteFieldInt("Count", 1);
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.BeginFieldWrite("Objects");
        io.BeginBlockWrite();
        body(io);
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
}

// Writes a link with a single x offset and leaves out the other fields, which lets the caller see
// both the value read and the defaults for what is missing.
void Link(OzmIO& io, const char* name, double offsetX)
{
    io.BeginFieldWrite("LINK");
    io.WriteValueString(name);
    io.BeginBlockWrite();
    io.WriteFieldDouble("TOFFSETX", offsetX);
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// One group block to be read, with the links it holds in file order and the node ids they should
// end up on.
struct GroupCase
{
    const char* name;
    const char* block;
    std::vector<std::pair<const char*, double>> links;
    // Node ids expected to hold a link, with the x offset read.
    std::vector<std::pair<int, double>> expected;
    // Node ids whose x offset must still be 0 after the read. The links in the cases use offsets
    // other than 0, so a 0 means that nothing was read into that id.
    std::vector<int> absent;
};

class CharacterGroupBlocks : public ::testing::TestWithParam<GroupCase>
{};

TEST_P(CharacterGroupBlocks, ReadsLinksByNameOrPosition)
{
    const GroupCase& c = GetParam();
    const std::string bytes = HandWritten(7700, "Constraint", [&](OzmIO& io) {
        io.BeginFieldWrite("Constraint");
        // A record starts with its id, then "Class::Name", then the subtype, which here makes the
        // constraint a character.
        io.WriteValueInt64(10);
        io.WriteValueString("Constraint::Hero");
        io.WriteValueString("Character");
        io.BeginBlockWrite();
        io.WriteFieldInt("Version", 201650);
        // The block's name picks the group that its links are expected to belong to, yet a name
        // from another group is also found: "Hips" inside "SPINE" reaches the hips. After that
        // match the search covers less, so a following "Spine1" is skipped. An unknown name has no
        // such effect: after "Nothing", "Spine1" still reaches the chest.
        io.BeginFieldWrite(c.block);
        io.BeginBlockWrite();
        for (const auto& [name, x] : c.links) Link(io, name, x);
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World read;
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterCount(read.scene), 1);
    OzmCharacter* character = OzmGetCharacter(read.scene, 0);
    for (const auto& [id, x] : c.expected)
    {
        // The links in these files have neither a node nor a stored template name, so the slot is
        // read directly and the x offset tells which link landed there. With two unnamed links in
        // "BASE", offset 1 belongs to the hips and offset 2 to the left hip, following their
        // order.
        const OzmCharacterLink* link = character->GetCharacterLinkPtr(id);
        EXPECT_DOUBLE_EQ(link->mOffsetT[0], x) << "node id " << id;
        EXPECT_DOUBLE_EQ(link->mOffsetS[0], 1.0) << "a missing SOFFSETX is 1";
    }
    for (int id : c.absent) EXPECT_DOUBLE_EQ(character->GetCharacterLinkPtr(id)->mOffsetT[0], 0.0) << id;
}

// Base: Hips, LeftUpLeg (LeftHip), LeftLeg (LeftKnee)...; spine: Spine1 (Chest)...
INSTANTIATE_TEST_SUITE_P(
    Cases, CharacterGroupBlocks,
    ::testing::Values(
        GroupCase{"NamesOutOfOrder",
                  "BASE",
                  {{"LeftLeg", 2}, {"Hips", 1}},
                  {{OzmCharacter::eLeftKnee, 2}, {OzmCharacter::eHips, 1}},
                  {OzmCharacter::eLeftHip}},
        GroupCase{"PrefixedNames", "BASE", {{"Model::LeftLeg", 2}}, {{OzmCharacter::eLeftKnee, 2}}, {}},
        GroupCase{"EmptyNamesByPosition",
                  "BASE",
                  {{"", 1}, {"", 2}},
                  {{OzmCharacter::eHips, 1}, {OzmCharacter::eLeftHip, 2}},
                  {OzmCharacter::eLeftKnee}},
        GroupCase{"EarlierGroupNarrowsTheSearch",
                  "SPINE",
                  {{"Hips", 1}, {"Spine1", 9}},
                  {{OzmCharacter::eHips, 1}},
                  {OzmCharacter::eChest}},
        GroupCase{"UnknownNameSkipped", "SPINE", {{"Nothing", 5}, {"Spine1", 9}}, {{OzmCharacter::eChest, 9}}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& param) { return std::string(param.param.name); });

// Writes one pose node with its name, the name of its parent and a local translation. The varying
// x value identifies the node later, which matters when two nodes share a name.
void PoseNode(OzmIO& io, const char* node, const char* parent, double x)
{
    io.BeginFieldWrite("PoseNode");
    io.BeginBlockWrite();
    io.WriteFieldString("Node", node);
    io.WriteFieldString("Parent", parent);
    io.BeginFieldWrite("P");
    io.WriteValueString("Lcl Translation");
    io.WriteValueString("Lcl Translation");
    io.WriteValueString("");
    // These are the property's flags; after the read they show up as eAnimated on the node's
    // translation.
    io.WriteValueString("A+");
    io.WriteValueDouble(x);
    io.WriteValueDouble(0);
    io.WriteValueDouble(0);
    io.EndFieldWrite();
    io.EndBlockWrite();
    io.EndFieldWrite();
}

// Wraps the nodes in one character pose record. The count is written as given and is not compared
// with what the callback writes, so a test can announce more nodes than there are.
std::string PoseFile(int version, int count, const std::function<void(OzmIO&)>& nodes)
{
    return HandWritten(version, "Pose", [&](OzmIO& io) {
        io.BeginFieldWrite("Pose");
        io.WriteValueInt64(20);
        io.WriteValueString("Pose::Stance");
        io.WriteValueString("CharacterPose");
        io.BeginBlockWrite();
        io.BeginFieldWrite("PoseScene");
        io.BeginBlockWrite();
        io.WriteFieldInt("NbPoseNodes", count);
        nodes(io);
        io.EndBlockWrite();
        io.EndFieldWrite();
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
}

// A parent that names the node itself or no earlier node is the pose
// root; an earlier node of the name is the latest one; the count from the
// file only bounds the loop.
TEST(CharacterPoseRecords, PoseNodeParents)
{
    // The count promises a billion nodes while five follow, so the read has to end with the
    // records and must not reserve or create nodes by the number.
    const std::string bytes = PoseFile(7700, 1000000000, [](OzmIO& io) {
        PoseNode(io, "A", "RootNode", 1);
        // No earlier node is called "Self" when this one is read, so it goes to the pose root and
        // does not become its own parent.
        PoseNode(io, "Self", "Self", 2);
        PoseNode(io, "Orphan", "Missing", 3);
        // Here the parent's name does match an earlier node, the first "A", so the second "A"
        // becomes its child although the two names are equal.
        PoseNode(io, "A", "A", 4);
        // Two nodes are called "A" by now; the later one wins, which puts "Child" three levels
        // below the root.
        PoseNode(io, "Child", "A", 5);
    });
    World read;
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterPoseCount(read.scene), 1);
    OzmNode* root = OzmGetCharacterPose(read.scene, 0)->GetRootNode();
    // The root's children are the first "A", "Self" and "Orphan", in file order; the other two
    // nodes sit below the first "A".
    ASSERT_EQ(root->GetChildCount(), 3);
    EXPECT_STREQ(root->GetChild(1)->GetName(), "Self");
    EXPECT_STREQ(root->GetChild(2)->GetName(), "Orphan");
    OzmNode* first = root->GetChild(0);
    ASSERT_EQ(first->GetChildCount(), 1);
    OzmNode* second = first->GetChild(0);
    // Both nodes are called "A", so the x offset of 4 is what shows that this is the second one.
    EXPECT_EQ(second->LclTranslation.Get(), OzmDouble3(4, 0, 0));
    EXPECT_TRUE(second->LclTranslation.GetFlag(OzmPropertyFlags::eAnimated));
    ASSERT_EQ(second->GetChildCount(), 1);
    EXPECT_EQ(second->GetChild(0)->LclTranslation.Get(), OzmDouble3(5, 0, 0));
}

// A pose link is on the pose node its "NODE" names; without one (files of
// other writers) on the pose node its template name names.
TEST(CharacterPoseRecords, PoseLinksFindTheirNodes)
{
    const std::string bytes = PoseFile(7700, 2, [](OzmIO& io) {
        PoseNode(io, "A", "RootNode", 1);
        PoseNode(io, "B", "RootNode", 2);
        // The links follow the pose nodes in the same block, so the nodes they name have been read
        // before them.
        io.BeginFieldWrite("BASE");
        io.BeginBlockWrite();
        // Both links carry the template name "A", and just the second has a "NODE", so any
        // difference between the two results comes from that field.
        for (const auto& [element, name, node] : {std::tuple{"Hips", "A", ""}, std::tuple{"LeftUpLeg", "A", "B"}})
        {
            io.BeginFieldWrite("LINK");
            io.WriteValueString(element);
            io.BeginBlockWrite();
            io.WriteFieldString("NAME", name);
            // The first character is tested, so an empty string leaves the field out altogether
            // instead of writing an empty one.
            if (*node) io.WriteFieldString("NODE", node);
            io.EndBlockWrite();
            io.EndFieldWrite();
        }
        io.EndBlockWrite();
        io.EndFieldWrite();
    });
    World read;
    ReadScene(bytes, read);
    ASSERT_EQ(OzmGetCharacterPoseCount(read.scene), 1);
    OzmCharacterPose* pose = OzmGetCharacterPose(read.scene, 0);
    OzmNode* root = pose->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 2);
    OzmCharacterLink link;
    ASSERT_TRUE(pose->GetCharacter()->GetCharacterLink(OzmCharacter::eHips, &link));
    EXPECT_EQ(link.mNode, root->GetChild(0));
    ASSERT_TRUE(pose->GetCharacter()->GetCharacterLink(OzmCharacter::eLeftHip, &link));
    // "NODE" takes precedence: the template name would lead to "A", child 0, but the link is on
    // "B", child 1. The template name is still kept as it was stored.
    EXPECT_EQ(link.mNode, root->GetChild(1));
    EXPECT_STREQ(link.mTemplateName.Buffer(), "A");
}

// Poses of files below 7300 embed their scene as version-5 records: the
// nodes come back with their transforms, in both forms, and the embedded
// road leaves the codec's layout flag as it was.
TEST(CharacterPoseRecords, EmbeddedPoseScenesComeBack)
{
    for (Form form : {Form::eBinary, Form::eAscii})
    {
        // Names the form in any failure message, since both forms run through the same lines.
        SCOPED_TRACE(form == Form::eBinary ? "binary" : "ascii");
        World world;
        OzmCharacterPose* pose = OzmGetCharacterPose(world.scene, OzmCreateCharacterPose(world.scene, "Stance"));
        ASSERT_NE(pose, nullptr);
        OzmNode* hips = OzmNode::Create(pose->GetPoseScene(), "Hips");
        pose->GetRootNode()->AddChild(hips);
        OzmNode* knee = OzmNode::Create(pose->GetPoseScene(), "Knee");
        // Two levels are used so that the hierarchy has to survive as well as the transforms.
        hips->AddChild(knee);
        const OzmDouble3 offset(0.0, -40.5, 2.0);
        knee->LclTranslation.Set(&offset, eOzmDouble3);
        // Version 7200 lies below the 7300 limit, which selects the embedded scene instead of the
        // inline pose nodes.
        const std::string bytes = WriteScene(world, form, 7200);
        EXPECT_NE(bytes.find("PoseScene"), std::string::npos);

        World read;
        // The version is repeated because ReadScene takes the header width from its argument,
        // before the file itself has been opened.
        ReadScene(bytes, read, 7200);
        ASSERT_EQ(OzmGetCharacterPoseCount(read.scene), 1);
        OzmCharacterPose* back = OzmGetCharacterPose(read.scene, 0);
        OzmNode* root = back->GetRootNode();
        ASSERT_EQ(root->GetChildCount(), 1);
        OzmNode* readHips = root->GetChild(0);
        EXPECT_STREQ(readHips->GetName(), "Hips");
        ASSERT_EQ(readHips->GetChildCount(), 1);
        const OzmDouble3 value = readHips->GetChild(0)->LclTranslation.Get();
        EXPECT_DOUBLE_EQ(value[1], -40.5);
        EXPECT_DOUBLE_EQ(value[2], 2.0);
    }
}

// Characters of files up to 7200 are upgraded after the read: a stored
// version below 460 inverts the roll properties.
TEST(CharacterRecordsVersions, OlderFilesUpgradeTheirCharacters)
{
    // The two versions lie on either side of the limit: 7200 is the last one to be upgraded, and
    // 7300 must leave the roll alone.
    for (int version : {7200, 7300})
    {
        World world;
        OzmCharacter* character = OzmCharacter::Create(world.scene, "Hero");
        double roll = 60;
        character->LeftLegRoll.Set(&roll, eOzmDouble);
        // 300 is below 460, so the 7200 file meets both conditions for the inversion, its own
        // version and the character's.
        character->SetVersion(300);
        World read(world);
        ReadScene(WriteScene(world, Form::eBinary, version), read, version);
        OzmCharacter* back = OzmGetCharacter(read.scene, 0);
        // The roll is a percentage-like value that is mirrored around 50: 60 becomes 100 - 60 = 40
        // when upgraded and stays 60 otherwise.
        EXPECT_DOUBLE_EQ(back->LeftLegRoll.Get(), version <= 7200 ? 40.0 : 60.0) << version;
        // An upgraded character carries the current version, 201650, afterwards. In the 7300 file
        // the 300 is not stored, so the character reads back with 0.
        EXPECT_EQ(back->GetVersion(), version <= 7200 ? 201650 : 0) << version;
    }
}
}  // namespace
