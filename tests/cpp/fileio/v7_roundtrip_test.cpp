// Whole version-7 files through the writer and reader drivers: a scene of
// nodes with user properties saved by name and loaded into another manager;
// passwords; files cut short; failed saves that must leave the previous
// file in place.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "base/ozm_types.h"
#include "fileio/io_settings.h"
#include "fileio/native/v7/reader_ozm7.h"
#include "fileio/native/v7/writer_ozm7.h"
#include "fileio/progress.h"
#include "objects/manager.h"
#include "objects/status.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

namespace {
// Owns one manager and the scene created in it, so each test can hold several independent object
// sets side by side. Destroying the manager takes the nodes, properties and settings created
// through it along, which is why the tests never free them one by one.
struct World
{
    World() : manager(OzmManager::Create()), scene(OzmScene::Create(manager, "Scene")) {}
    ~World() { manager->Destroy(); }
    // A copy would share the manager pointer and destroy it a second time.
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Without a parent the node goes under the scene's root node.
    OzmNode* Node(const char* name, OzmNode* parent = nullptr)
    {
        OzmNode* node = OzmNode::Create(scene, name);
        (parent ? parent : scene->GetRootNode())->AddChild(node);
        return node;
    }

    // Declared before scene because members are initialised in declaration order and the scene is
    // created from this manager.
    OzmManager* manager;
    OzmScene* scene;
};

// root
//   arm (translation 1 2 3, user "Weight" 2.5, user "Tag" "left")
//     hand (user "Fingers" 5)
//   leg
void BuildSample(World& world)
{
    OzmNode* arm = world.Node("arm");
    OzmNode* hand = world.Node("hand", arm);
    world.Node("leg");
    OzmDouble3 translation(1.0, 2.0, 3.0);
    // Set takes an untyped address, so the type constant has to match the variable behind it; the
    // same holds for the other Set calls here.
    arm->LclTranslation.Set(&translation, eOzmDouble3);
    double weight = 2.5;
    // The flag goes on through the handle Create returns, and the value is set afterwards by
    // looking the property up by name. ExpectSample checks the flag again after loading, on
    // "Fingers".
    OzmProperty::Create(arm, OzmDoubleDT, "Weight").ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    arm->FindProperty("Weight").Set(&weight, eOzmDouble);
    OzmString tag("left");
    OzmProperty::Create(arm, OzmStringDT, "Tag").ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    arm->FindProperty("Tag").Set(&tag, eOzmString);
    int fingers = 5;
    OzmProperty::Create(hand, OzmIntDT, "Fingers").ModifyFlag(OzmPropertyFlags::eUserDefined, true);
    hand->FindProperty("Fingers").Set(&fingers, eOzmInt);
}

// Writes world's scene to path; the status of the save.
bool Save(World& world, const std::string& path, int mode, OzmStatus& status, OzmIOSettings* settings = nullptr,
          const char* version = "")
{
    // The writer reports into the caller's status, so the reason for a failure can still be read
    // after the writer is gone.
    OzmWriterOzm7 writer(*world.manager, nullptr, mode, 0, status);
    writer.SetIOSettings(settings);
    writer.SetFileExportVersion(OzmString(version));
    if (!writer.FileCreate(path.c_str())) return false;
    bool written = writer.Write(world.scene);
    // FileClose runs even when Write failed, which is why the two results are kept apart: written
    // in one && expression, a failed Write would skip the close. A save counts only if both
    // succeed.
    bool closed = writer.FileClose();
    return written && closed;
}

// Loads path into world's scene. The answer is that of Read; the result of closing is not looked
// at.
bool Load(World& world, const std::string& path, OzmStatus& status, OzmIOSettings* settings = nullptr)
{
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    reader.SetIOSettings(settings);
    if (!reader.FileOpen(path.c_str())) return false;
    bool read = reader.Read(world.scene);
    reader.FileClose();
    return read;
}

// The counterpart of BuildSample: it checks the tree, the values and one flag. A failed ASSERT
// here leaves only this function, so a caller carries on with its next statement.
void ExpectSample(World& world)
{
    OzmNode* root = world.scene->GetRootNode();
    // Only arm and leg count here, since hand hangs under arm.
    ASSERT_EQ(root->GetChildCount(), 2);
    OzmNode* arm = root->FindChild("arm", false);
    ASSERT_NE(arm, nullptr);
    ASSERT_NE(root->FindChild("leg", false), nullptr);
    OzmNode* hand = arm->FindChild("hand", false);
    ASSERT_NE(hand, nullptr);
    OzmDouble3 translation = arm->LclTranslation.Get();
    // The sample's numbers are exact in binary floating point, so strict equality holds for the
    // text form too.
    EXPECT_EQ(translation[0], 1.0);
    EXPECT_EQ(translation[1], 2.0);
    EXPECT_EQ(translation[2], 3.0);
    EXPECT_EQ(OzmPropertyDouble1(arm->FindProperty("Weight")).Get(), 2.5);
    EXPECT_STREQ(OzmPropertyString(arm->FindProperty("Tag")).Get().Buffer(), "left");
    EXPECT_EQ(OzmPropertyInteger1(hand->FindProperty("Fingers")).Get(), 5);
    EXPECT_TRUE(hand->FindProperty("Fingers").GetFlag(OzmPropertyFlags::eUserDefined));
}

// Turns the mode into the test name's suffix, where googletest accepts only letters, digits and
// underscores. The default label serves eEncrypted, the one remaining mode in the list below.
std::string ModeName(const ::testing::TestParamInfo<int>& info)
{
    switch (info.param)
    {
    case OzmWriterOzm7::eASCII:
        return "Ascii";
    case OzmWriterOzm7::eBinary:
        return "Binary";
    default:
        return "Encrypted";
    }
}

// The parameter is the writer's mode, held as a plain int as Save takes it.
class V7RoundTrip : public ::testing::TestWithParam<int>
{};

TEST_P(V7RoundTrip, SceneOfNodesWithUserPropertiesLoadsEqual)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    BuildSample(source);
    OzmStatus saveStatus;
    bool saved = Save(source, path, GetParam(), saveStatus);
    // Only this exact message skips the test; a save that fails for another reason falls through
    // to the assertion below.
    if (!saved && std::strcmp(saveStatus.GetErrorString(), "Text files are not supported yet") == 0)
        GTEST_SKIP() << "the codec has no text form here";
    ASSERT_TRUE(saved) << saveStatus.GetErrorString();

    // Another manager alive next to the one loading must not matter.
    World bystander;
    // The bystander holds the same names as the source and stays alive during the load, so a
    // lookup that strayed into another manager would have something to find.
    BuildSample(bystander);
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    EXPECT_FALSE(loadStatus.Error());
    ExpectSample(target);
}

INSTANTIATE_TEST_SUITE_P(Modes, V7RoundTrip,
                         ::testing::Values(int(OzmWriterOzm7::eBinary), int(OzmWriterOzm7::eASCII),
                                           int(OzmWriterOzm7::eEncrypted)),
                         ModeName);

TEST(V7RoundTripVersions, EachExportVersionLoadsBack)
{
    const char* versions[] = {"OZM201100", "OZM201400", "OZM201600", "OZM201800", "OZM202000", ""};
    for (const char* version : versions)
    {
        // Names the version in failures reported from inside ExpectSample, which would otherwise
        // look alike for each turn of the loop.
        SCOPED_TRACE(version);
        // A new folder for each version, so a load cannot pick up the file of the turn before.
        TempFolder folder;
        std::string path = folder / "scene.ozm";
        World source;
        BuildSample(source);
        OzmStatus status;
        ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status, nullptr, version)) << status.GetErrorString();
        World target;
        OzmStatus loadStatus;
        ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
        ExpectSample(target);
    }
    // The name's year is not the file version: OZM201400 gives 7400, while OZM201600 gives 7500.
    EXPECT_EQ(OzmWriterOzm7::FileVersionFromName("OZM201400"), 7400);
    EXPECT_EQ(OzmWriterOzm7::FileVersionFromName("OZM201600"), 7500);
    EXPECT_EQ(OzmWriterOzm7::FileVersionFromName("OZM201000"), 7700);
    EXPECT_EQ(OzmWriterOzm7::FileVersionFromName(""), 7700);
}

TEST(V7RoundTripPassword, RightPasswordLoadsAndWrongOneIsRefused)
{
    TempFolder folder;
    std::string path = folder / "secret.ozm";
    World source;
    BuildSample(source);
    OzmIOSettings* out = OzmIOSettings::Create(source.manager, "out");
    // The export side needs both the password and its enable switch; the import side below sets
    // just the password.
    out->SetStringProp("Export|AdvOptGrp|Ozm|Password", OzmString("s3cret"));
    out->SetBoolProp("Export|AdvOptGrp|Ozm|Password_Enable", true);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eEncrypted, status, out)) << status.GetErrorString();
    // The password must not stand readable in the file's bytes.
    EXPECT_EQ(ReadBytes(path).find("s3cret"), std::string::npos);

    struct Case
    {
        const char* password;
        bool loads;
    };
    for (const Case& c : {Case{"s3cret", true}, Case{"wrong", false}, Case{"", false}})
    {
        SCOPED_TRACE(c.password);
        // Each attempt gets its own manager and scene, so nothing from the successful load can
        // help a later one.
        World target;
        OzmIOSettings* in = OzmIOSettings::Create(target.manager, "in");
        in->SetStringProp("Import|AdvOptGrp|FileFormat|Ozm|Password", OzmString(c.password));
        OzmStatus loadStatus;
        EXPECT_EQ(Load(target, path, loadStatus, in), c.loads);
        if (c.loads)
        {
            ExpectSample(target);
        }
        else
        {
            // The refusal has a code of its own, so a caller can tell a password problem from a
            // damaged file.
            EXPECT_EQ(loadStatus.GetCode(), OzmStatus::ePasswordError);
            EXPECT_STREQ(loadStatus.GetErrorString(), "Wrong password");
        }
    }
}

// Every cut of a small file either fails to open or fails to read: none
// imports as a success.
TEST(V7RoundTripCorrupt, FileCutAnywhereNeverLoadsAsSuccess)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    BuildSample(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    std::string bytes = ReadBytes(path);
    ASSERT_GT(bytes.size(), 64u);
    std::string cutPath = folder / "cut.ozm";
    // Steps by one byte through the first 200 lengths and close to the end, by 31 between. For a
    // file of 1000 bytes the lengths run 0 to 200 one by one, then 231, 262 and so on to 820,
    // where 820 + 200 passes 1000, and from there one by one to 999. The whole file is left out,
    // since it would load.
    for (size_t length = 0; length < bytes.size(); length += (length < 200 || length + 200 > bytes.size() ? 1 : 31))
    {
        SCOPED_TRACE(length);
        WriteBytes(cutPath, bytes.substr(0, length));
        World target;
        OzmStatus loadStatus;
        bool loaded = Load(target, cutPath, loadStatus);
        EXPECT_FALSE(loaded);
        // A refusal must also leave an error in the status; returning false alone is not enough.
        EXPECT_TRUE(loadStatus.Error());
    }
}

// Inverts one byte at a time, at offsets 0, 29, 58 and so on. A load may succeed or fail, because
// some bytes carry plain values; what counts is that it returns and that its answer agrees with
// its status.
TEST(V7RoundTripCorrupt, FlippedBytesDoNotCrash)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    BuildSample(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    std::string bytes = ReadBytes(path);
    std::string flippedPath = folder / "flipped.ozm";
    for (size_t at = 0; at < bytes.size(); at += 29)
    {
        // Starts from the intact bytes each time, so damage does not add up from one load to the
        // next.
        std::string flipped = bytes;
        // Exclusive or with 0xFF inverts all eight bits, so the byte is certain to change.
        flipped[at] = char(flipped[at] ^ 0xFF);
        WriteBytes(flippedPath, flipped);
        World target;
        OzmStatus loadStatus;
        bool loaded = Load(target, flippedPath, loadStatus);
        // A read that says it succeeded leaves no error behind.
        if (loaded)
        {
            EXPECT_FALSE(loadStatus.Error()) << at;
        }
    }
}

TEST(V7RoundTripSafeSave, FailedOrCancelledSaveLeavesPreviousFile)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    BuildSample(source);
    OzmStatus status;
    ASSERT_TRUE(Save(source, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    // The file as the good save left it; both failed saves below are compared with it.
    const std::string before = ReadBytes(path);

    {
        // No document to write.
        OzmStatus failed;
        // The writer lives in an inner block, so its destructor has also run before the file is
        // compared.
        OzmWriterOzm7 writer(*source.manager, nullptr, OzmWriterOzm7::eBinary, 0, failed);
        ASSERT_TRUE(writer.FileCreate(path.c_str())) << failed.GetErrorString();
        EXPECT_FALSE(writer.Write(nullptr));
        EXPECT_STREQ(failed.GetErrorString(), "Invalid document handle");
        // After a failed Write the close must fail too, so that a caller who checks only the close
        // still learns of it.
        EXPECT_FALSE(writer.FileClose());
    }
    EXPECT_EQ(ReadBytes(path), before);

    {
        OzmStatus cancelled;
        OzmProgress progress;
        // Cancelled before the save starts, so the outcome does not depend on timing.
        progress.Cancel();
        OzmWriterOzm7 writer(*source.manager, nullptr, OzmWriterOzm7::eBinary, 0, cancelled);
        // Creating the file still succeeds, as the handler is attached only afterwards; the cancel
        // takes effect in Write.
        ASSERT_TRUE(writer.FileCreate(path.c_str()));
        writer.SetProgressHandler(&progress);
        EXPECT_FALSE(writer.Write(source.scene));
        EXPECT_FALSE(writer.FileClose());
    }
    EXPECT_EQ(ReadBytes(path), before);

    // A later save of another scene replaces the file.
    World other;
    other.Node("only");
    ASSERT_TRUE(Save(other, path, OzmWriterOzm7::eBinary, status)) << status.GetErrorString();
    // Shows that a good save does change the file; without this, a writer that never replaced
    // anything would pass the comparisons above.
    EXPECT_NE(ReadBytes(path), before);
    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    EXPECT_NE(target.scene->GetRootNode()->FindChild("only", false), nullptr);
}

TEST(V7RoundTripErrors, OperationsWithoutAFile)
{
    World world;
    OzmStatus status;
    OzmReaderOzm7 reader(*world.manager, nullptr, 0, status);
    EXPECT_FALSE(reader.FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    // Cleared between calls, so each message checked comes from the call just before it.
    status.Clear();
    EXPECT_FALSE(reader.Read(world.scene));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    status.Clear();
    // The reader has no file here either, yet the message is about the document: that check comes
    // before the one for an open file.
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");

    OzmStatus writeStatus;
    OzmWriterOzm7 writer(*world.manager, nullptr, OzmWriterOzm7::eBinary, 0, writeStatus);
    EXPECT_FALSE(writer.Write(world.scene));
    // Write and FileClose word the same missing file differently, "File not created" against "File
    // not opened".
    EXPECT_STREQ(writeStatus.GetErrorString(), "File not created");
    writeStatus.Clear();
    EXPECT_FALSE(writer.FileClose());
    EXPECT_STREQ(writeStatus.GetErrorString(), "File not opened");
}
}  // namespace

TEST(V7RoundTripClassFlags, AMemberLockedByTheClassIsWrittenForEveryObjectAndLoadsBack)
{
    TempFolder folder;
    std::string path = folder / "scene.ozm";
    World source;
    OzmNode* arm = source.Node("arm");
    source.Node("leg");
    // This is the property of the class, reached through arm but not arm's own, so the flag set on
    // it applies to leg as well.
    OzmProperty freeze = arm->GetClassRootProperty().Find("Freeze");
    ASSERT_TRUE(freeze.IsValid());
    freeze.ModifyFlag(OzmPropertyFlags::eLockedMember0, true);
    OzmStatus saveStatus;
    bool saved = Save(source, path, OzmWriterOzm7::eBinary, saveStatus);
    // Taken back before the assertion can leave the function and before the load, so the flag
    // found at the end has to come from the file.
    freeze.ModifyFlag(OzmPropertyFlags::eLockedMember0, false);
    ASSERT_TRUE(saved) << saveStatus.GetErrorString();

    // The class template once, then each node's record.
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int records = 0;
    // Counts the name's occurrences in the raw bytes, resuming one byte after each hit.
    for (size_t at = bytes.find("Freeze"); at != std::string::npos; at = bytes.find("Freeze", at + 1)) ++records;
    // One in the template plus one each for arm and leg.
    EXPECT_EQ(records, 3);

    World target;
    OzmStatus loadStatus;
    ASSERT_TRUE(Load(target, path, loadStatus)) << loadStatus.GetErrorString();
    OzmNode* leg = target.scene->GetRootNode()->FindChild("leg", false);
    ASSERT_NE(leg, nullptr);
    // Checked on leg, which the test never flagged itself.
    EXPECT_TRUE(leg->Freeze.GetFlag(OzmPropertyFlags::eLockedMember0));
}
