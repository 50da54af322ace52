/*
 * Checks what a reader base class does around its virtual calls, through a small subclass that
 * records each name it is opened by and what the file held. File objects and in-memory streams go
 * in; the recorded names, a flag set on destruction and the temporary folder then show which file
 * was read, who owned it and what was left behind. Other tests cover render settings, duplicate
 * node names, and parameters and scene notices for plug-ins. The fixture points the system
 * temporary path at a folder of its own, so the tests can inspect everything written there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/disk_file.h"
#include "base/file_utils.h"
#include "base/path_utils.h"
#include "base/user_stream.h"
#include "fileio/io_plugin_registry.h"
#include "fileio/reader.h"
#include "fileio/writer.h"
#include "objects/manager.h"
#include "objects/object.h"
#include "objects/status.h"
#include "objects/user_notification.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"
#include "support/temp_folder.h"

// Default visibility keeps both names exportable under a hidden-symbols build, so that a library
// loaded at run time can bind to them. The plug-in test resets each one just before the calls it
// measures.
__attribute__((visibility("default"))) int gOzmTestPluginNotices = 0;
__attribute__((visibility("default"))) OzmObject* gOzmTestPluginParameters = nullptr;

namespace {
// The manager is released through its own Destroy(), so a plain unique_ptr with delete would not
// do.
struct ManagerDeleter
{
    void operator()(OzmManager* manager) const { manager->Destroy(); }
};
using ManagerPtr = std::unique_ptr<OzmManager, ManagerDeleter>;

// Records every name it is opened by, with what the file held then.
class RecordingReader : public OzmReader
{
public:
    RecordingReader(OzmManager& manager, OzmStatus& status) : OzmReader(manager, 0, status) {}
    using OzmReader::FileOpen;
    // The content is read during the call because a temporary copy may be deleted before the test
    // regains control, as happens when accept is false. A refused name is recorded too.
    bool FileOpen(const char* name) override
    {
        opened.push_back(name);
        content = ReadBytes(name);
        return accept;
    }
    bool FileClose() override { return true; }
    bool IsFileOpen() override { return false; }
    bool GetReadOptions(bool) override { return true; }
    bool Read(OzmDocument*) override { return true; }
    void PluginReadParameters(OzmObject& parameters) override { parametersName = parameters.GetName(); }

    std::vector<std::string> opened;
    std::string content;
    std::string parametersName;
    bool accept = true;
};

// A read-only stream over a string. Opening and closing change the state but not the position, so
// reading goes on from wherever it stood.
class MemoryStream : public OzmUserStream
{
public:
    explicit MemoryStream(std::string bytes) : mData(std::move(bytes)) {}
    EState GetState() override { return mState; }
    bool Open(void*) override
    {
        mState = eOpen;
        return true;
    }
    bool Close() override
    {
        mState = eClosed;
        return true;
    }
    bool Discard() override { return Close(); }
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* buffer, size_t size) override
    {
        // A short count marks the end: with 5 bytes and the position at 3, asking for 4 gives 2,
        // and the next call gives 0.
        const size_t count = std::min(size, mData.size() - mPosition);
        mData.copy(static_cast<char*>(buffer), count, mPosition);
        mPosition += count;
        ++reads;
        return count;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        // Only seeking from the start is supported; other origins fail and leave the position
        // alone.
        if (origin != SEEK_SET) return -1;
        mPosition = size_t(offset);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    int reads = 0;

private:
    std::string mData;
    size_t mPosition = 0;
    EState mState = eEmpty;
};

// A file object that tells when it is destroyed.
class WatchedFile : public OzmDiskFile
{
public:
    // The flag belongs to the test and must outlive this object, since the destructor writes to
    // it.
    explicit WatchedFile(bool* destroyed) : mDestroyed(destroyed) {}
    ~WatchedFile() override { *mDestroyed = true; }

private:
    bool* mDestroyed;
};

class OzmReaderTest : public ::testing::Test
{
protected:
    // TearDown undoes this before the members are destroyed, so the global path never names a
    // folder already gone. The manager, declared after the folder, is destroyed before it.
    void SetUp() override { ASSERT_TRUE(OzmSetSystemTempPath(mFolder.Path().c_str())); }
    void TearDown() override { OzmSetSystemTempPath(nullptr); }

    TempFolder mFolder;
    ManagerPtr mManager{OzmManager::Create()};
    OzmStatus mStatus;
};

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    // The i / 251 term keeps the bytes from repeating every 256, so a block copied twice or out of
    // order shows up. Without it, bytes 0 and 32768 would both be 0; with it, byte 32768 is 130,
    // from 32768 / 251.
    for (size_t i = 0; i < size; ++i) bytes[i] = char(i * 7 + i / 251);
    return bytes;
}
}  // namespace

TEST_F(OzmReaderTest, FileObjectWithAPathIsOpenedByThatPath)
{
    RecordingReader reader(*mManager, mStatus);
    // The cast selects the file-object overload. Null is refused before the name-only open is
    // reached.
    EXPECT_FALSE(reader.FileOpen(static_cast<OzmDiskFile*>(nullptr)));
    EXPECT_TRUE(reader.opened.empty());

    const std::string path = mFolder / "scene.ozm";
    WriteBytes(path, "on disk");
    bool destroyed = false;
    WatchedFile* file = new WatchedFile(&destroyed);
    ASSERT_TRUE(file->Open(path.c_str(), 1));
    EXPECT_TRUE(reader.FileOpen(file));
    // FileOpen takes ownership: the file object is gone when the call returns and must not be used
    // or deleted here.
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(reader.opened, std::vector<std::string>{path});
    EXPECT_TRUE(reader.GetTemporaryCopyPath().IsEmpty());
}

TEST_F(OzmReaderTest, StreamContentIsReadFromAWholeTemporaryCopyThatGoesWithTheReader)
{
    // Empty, small, and 65636 bytes: an empty stream must still open, on an empty copy.
    for (size_t size : {size_t(0), size_t(5), size_t(32768 * 2 + 100)})
    {
        SCOPED_TRACE(size);
        const std::string bytes = Pattern(size);
        // The stream lives on the stack, so destroying the file object must not delete it.
        MemoryStream stream(bytes);
        bool destroyed = false;
        WatchedFile* file = new WatchedFile(&destroyed);
        ASSERT_TRUE(file->OpenOnStream(&stream, nullptr));
        std::string copy;
        {
            RecordingReader reader(*mManager, mStatus);
            ASSERT_TRUE(reader.FileOpen(file));
            EXPECT_TRUE(destroyed);
            ASSERT_EQ(reader.opened.size(), 1u);
            // Kept outside the inner scope, because the path is needed after the reader is
            // destroyed to see that the copy went with it.
            copy = reader.opened[0];
            EXPECT_EQ(copy, reader.GetTemporaryCopyPath().Buffer());
            // A fresh, unpredictable name in the temporary folder.
            EXPECT_EQ(copy.rfind(mFolder / "kozmreader", 0), 0u) << copy;
            EXPECT_GT(copy.size(), (mFolder / "kozmreader").size());
            EXPECT_EQ(reader.content, bytes);
            EXPECT_TRUE(OzmFileExists(copy.c_str()));
        }
        EXPECT_FALSE(OzmFileExists(copy.c_str()));
    }
}

TEST_F(OzmReaderTest, TemporaryCopyIsRemovedWhenTheOpenFailsOrTheReaderOpensAgain)
{
    RecordingReader reader(*mManager, mStatus);
    MemoryStream first("first");
    OzmDiskFile* file = new OzmDiskFile;
    ASSERT_TRUE(file->OpenOnStream(&first, nullptr));
    ASSERT_TRUE(reader.FileOpen(file));
    const std::string firstCopy = reader.opened.back();

    MemoryStream second("second");
    file = new OzmDiskFile;
    ASSERT_TRUE(file->OpenOnStream(&second, nullptr));
    // From here the name-only open refuses, which must remove the second copy at once; the first
    // goes because the reader opens again.
    reader.accept = false;
    EXPECT_FALSE(reader.FileOpen(file));
    const std::string secondCopy = reader.opened.back();
    EXPECT_EQ(reader.content, "second");
    EXPECT_NE(firstCopy, secondCopy);
    EXPECT_FALSE(OzmFileExists(firstCopy.c_str()));
    EXPECT_FALSE(OzmFileExists(secondCopy.c_str()));
    EXPECT_TRUE(reader.GetTemporaryCopyPath().IsEmpty());
    // Looks at the whole folder, so leftovers under other names would fail the test as well.
    EXPECT_TRUE(OzmPathUtils::IsEmpty(mFolder.Path().c_str()));
}

TEST_F(OzmReaderTest, StreamThatCannotBeCopiedFailsToOpen)
{
    // No temporary folder to copy into.
    ASSERT_TRUE(OzmSetSystemTempPath((mFolder / "missing").c_str()));
    RecordingReader reader(*mManager, mStatus);
    MemoryStream stream("content");
    bool destroyed = false;
    WatchedFile* file = new WatchedFile(&destroyed);
    ASSERT_TRUE(file->OpenOnStream(&stream, nullptr));
    EXPECT_FALSE(reader.FileOpen(file));
    // Ownership passes even when the open fails, so a caller has nothing to clean up on either
    // path.
    EXPECT_TRUE(destroyed);
    EXPECT_TRUE(reader.opened.empty());
    EXPECT_TRUE(reader.GetTemporaryCopyPath().IsEmpty());
}

TEST_F(OzmReaderTest, NameAndFlagsOpenForwardsToTheNameOnlyOpen)
{
    RecordingReader reader(*mManager, mStatus);
    const std::string path = mFolder / "flags.ozm";
    WriteBytes(path, "x");
    EXPECT_TRUE(reader.FileOpen(path.c_str(), OzmReader::eParseForStatistics));
    EXPECT_EQ(reader.opened, std::vector<std::string>{path});
    EXPECT_FALSE(reader.FileOpen(static_cast<OzmUserStream*>(nullptr), nullptr));
}

TEST_F(OzmReaderTest, FirstRenderResolutionWins)
{
    RecordingReader reader(*mManager, mStatus);
    OzmString camera("camera"), mode("mode");
    double width = -1.0, height = -1.0;
    // With nothing set, the call returns false and leaves the caller's values as they were.
    EXPECT_FALSE(reader.GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "camera");
    EXPECT_EQ(width, -1.0);

    reader.SetDefaultRenderResolution("Producer Perspective", "Fixed Resolution", 640.0, 480.0);
    reader.SetDefaultRenderResolution("Other", "Other", 1.0, 2.0);
    ASSERT_TRUE(reader.GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_STREQ(camera.Buffer(), "Producer Perspective");
    EXPECT_STREQ(mode.Buffer(), "Fixed Resolution");
    EXPECT_EQ(width, 640.0);
    EXPECT_EQ(height, 480.0);

    // A copied reader carries the resolution along and reports to the same status object, not to a
    // copy of it.
    RecordingReader copy(reader);
    ASSERT_TRUE(copy.GetDefaultRenderResolution(camera, mode, width, height));
    EXPECT_EQ(&copy.GetStatus(), &mStatus);
}

TEST_F(OzmReaderTest, DuplicateNodeNamesAreListedOncePerName)
{
    OzmScene* scene = OzmScene::Create(mManager.get(), "scene");
    OzmNode* root = scene->GetRootNode();
    auto add = [&](OzmNode* parent, const char* name) {
        OzmNode* node = OzmNode::Create(scene, name);
        parent->AddChild(node);
        return node;
    };
    OzmNode* arm = add(root, "Arm");
    add(arm, "Hand");
    add(root, "Leg");
    RecordingReader reader(*mManager, mStatus);
    OzmString text("before");
    // True means that no name occurs twice, and the text is then left untouched.
    EXPECT_TRUE(reader.ListDuplicateNodeNames(root, text));
    EXPECT_STREQ(text.Buffer(), "before");

    add(arm, "Leg");
    add(root, "Hand");
    add(root, "Hand");
    EXPECT_FALSE(reader.ListDuplicateNodeNames(root, text));
    // Depth first: Arm, Hand, Leg (under Arm), Leg, Hand, Hand.
    EXPECT_STREQ(text.Buffer(), "before\n    Hand\n    Leg");
}

TEST_F(OzmReaderTest, ParametersOfAMissingPluginAreNotedOnce)
{
    RecordingReader reader(*mManager, mStatus);
    reader.ReadPluginParameters("Nowhere", "2.0");  // no notification: nothing happens

    // The reader is never handed this object; the two share only the manager.
    OzmUserNotification* notification = OzmUserNotification::Create(mManager.get(), "", "");
    reader.ReadPluginParameters("Nowhere", "2.0");
    reader.ReadPluginParameters("Nowhere", "2.0");
    const OzmAccumulatorEntry* entry = notification->GetEntry(OzmUserNotification::eFileIONotify);
    EXPECT_STREQ(entry->GetName().Buffer(), "Reading or writing file.");  // the standard entry stays
    ASSERT_EQ(entry->GetDetailCount(), 1);
    EXPECT_STREQ(entry->GetDetail(0).Buffer(),
                 "The OZM plug-in cannot locate OZM plug-in extension Nowhere version 2.0 that is associated with "
                 "this file. The import process will continue without it, which may cause unexpected results.");
    // The repeat still counts as a detail, though only the first call stored a text.
    EXPECT_EQ(notification->GetNbDetails(), 2);

    // Without the standard entries the reader makes its own.
    notification->ClearAccumulator();
    reader.ReadPluginParameters("Nowhere", "2.0");
    // Fetched again because clearing the accumulator drops the entries, so the earlier pointer
    // must not be used.
    entry = notification->GetEntry(OzmUserNotification::eFileIONotify);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->GetName().Buffer(), "Missing OZM Plug-in Extension");
    EXPECT_STREQ(entry->GetDescription().Buffer(),
                 "An OZM extension plug-in used during the import process is missing.");
    EXPECT_EQ(entry->GetDetailLevel(), 2);
    EXPECT_EQ(entry->GetDetailCount(), 1);
}

TEST_F(OzmReaderTest, LoadedPluginsReadTheirParametersAndHearOfTheScene)
{
    ASSERT_TRUE(mManager->LoadPlugin(OZM_TEST_PLUGIN));
    RecordingReader reader(*mManager, mStatus);
    // Reset after loading, so a non-null value below can only come from the parameter call.
    gOzmTestPluginParameters = nullptr;
    reader.ReadPluginParameters("TestPlugin", "1.0");
    EXPECT_EQ(reader.parametersName, "TestPlugin Parameters");
    EXPECT_NE(gOzmTestPluginParameters, nullptr);
    // Cleared so that the name left by the matching version cannot hide a wrong match on 1.1.
    reader.parametersName.clear();
    reader.ReadPluginParameters("TestPlugin", "1.1");  // another version: not this plug-in
    EXPECT_EQ(reader.parametersName, "");

    OzmScene* scene = OzmScene::Create(mManager.get(), "scene");
    // Zeroed after the plug-in is loaded and the scene created, so the total covers just the three
    // notices below, the one with a null scene included.
    gOzmTestPluginNotices = 0;
    reader.NotifyPluginsReadBegin(scene);
    reader.NotifyPluginsReadEnd(scene);
    reader.NotifyPluginsReadEnd(nullptr);
    EXPECT_EQ(gOzmTestPluginNotices, 11);
}
