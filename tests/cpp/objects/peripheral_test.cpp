/*
 * Moves object content out to storage and back, first through a peripheral that stores nothing,
 * then through a bare temporary-file stream, then through the peripheral that keeps content in
 * such a file. The file-based tests share a fixture that redirects temporary files to a folder of
 * their own, so counting its files shows what was created and deleted. Two small object types
 * serve as subjects: one adds no content handling, the other writes and reads a single int.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/path_utils.h"
#include "objects/object.h"
#include "objects/peripheral.h"
#include "support/temp_folder.h"

namespace {
// A free-standing object, as a peripheral sees one.
class PlainObject : public OzmObject
{
public:
    PlainObject() : OzmObject(nullptr, "object") {}
};

// An object whose content is one int.
class IntContentObject : public OzmObject
{
public:
    IntContentObject() : OzmObject(nullptr, "content") {}
    bool WriteContentTo(OzmUserStream& stream) const override
    {
        // A short write counts as a failure, so true means that all bytes of the int went out.
        return stream.Write(&mValue, sizeof(mValue)) == sizeof(mValue);
    }
    bool ReadContentFrom(OzmUserStream& stream) override
    {
        return stream.Read(&mValue, sizeof(mValue)) == sizeof(mValue);
    }
    int mValue = 0;
};
}  // namespace

namespace {
// Points the system's temporary folder at a fresh folder for one test.
class OzmTempFileTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test creates files outside
    // mFolder.
    void SetUp() override { ASSERT_TRUE(OzmSetSystemTempPath(mFolder.Path().c_str())); }
    // Runs while mFolder still exists, because fixture members are destroyed only after TearDown.
    void TearDown() override { OzmSetSystemTempPath(nullptr); }

    int FileCount() const
    {
        int count = 0;
        // The bool adds 1 for a regular file and 0 for a folder or other entry.
        for (const auto& entry : std::filesystem::directory_iterator(mFolder.Path())) count += entry.is_regular_file();
        return count;
    }

    TempFolder mFolder;
};
}  // namespace

TEST(OzmNullPeripheral, UnloadsEverythingAndLoadsNothing)
{
    OzmNullPeripheral peripheral;
    PlainObject object;
    EXPECT_TRUE(peripheral.UnloadContentOf(&object));
    EXPECT_FALSE(peripheral.LoadContentOf(&object));
    EXPECT_TRUE(peripheral.CanUnloadContentOf(&object));
    EXPECT_FALSE(peripheral.CanUnloadContentOf(nullptr));
    EXPECT_FALSE(peripheral.CanLoadContentOf(&object));
}

TEST_F(OzmTempFileTest, StreamMakesAPrivateUnpredictableFile)
{
    OzmTempFileStream stream;
    EXPECT_EQ(stream.GetState(), OzmUserStream::eEmpty);
    // No file exists before Open, so the write reports zero bytes.
    EXPECT_EQ(stream.Write("x", 1), 0u);
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.GetState(), OzmUserStream::eOpen);

    const std::string path = stream.GetPath().Buffer();
    const std::filesystem::path file(path);
    EXPECT_EQ(file.parent_path(), std::filesystem::path(mFolder.Path()));
    // With a start position of 0, rfind can match only at index 0, which makes this a prefix test.
    EXPECT_EQ(file.filename().string().rfind("tolp", 0), 0u);
    EXPECT_GT(file.filename().string().size(), 4u);
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits; 0600 lets the owner read and write and gives group and
    // others nothing.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A second open keeps the same file.
    EXPECT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(std::string(stream.GetPath().Buffer()), path);

    EXPECT_EQ(stream.Write("abcdef", 6), 6u);
    EXPECT_EQ(stream.GetPosition(), 6);
    // Seek returns 0 on success. Origin 0 counts from the start, so offset 2 in "abcdef" makes the
    // next two bytes "cd".
    EXPECT_EQ(stream.Seek(2, 0), 0);
    char bytes[3] = {};
    EXPECT_EQ(stream.Read(bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "cd");
    // Origin 2 counts from the end: one back from 6 is 5. The unknown origin 3 below must fail and
    // leave that position alone.
    EXPECT_EQ(stream.Seek(-1, 2), 0);
    EXPECT_EQ(stream.GetPosition(), 5);
    EXPECT_NE(stream.Seek(0, 3), 0);
    EXPECT_EQ(stream.GetPosition(), 5);

    EXPECT_TRUE(stream.Discard());
    EXPECT_EQ(stream.GetState(), OzmUserStream::eClosed);
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_TRUE(stream.Open(nullptr));
    EXPECT_EQ(stream.GetState(), OzmUserStream::eOpen);
    EXPECT_NE(std::string(stream.GetPath().Buffer()), path);
}

TEST_F(OzmTempFileTest, PeripheralGivesBackOnlyWhatItStored)
{
    PlainObject object;
    std::string firstFile;
    {
        OzmTempFilePeripheral peripheral;
        EXPECT_FALSE(peripheral.LoadContentOf(nullptr));
        EXPECT_FALSE(peripheral.UnloadContentOf(nullptr));
        // Nothing was stored for this object, so the load fails, yet the peripheral already has
        // its file on disk.
        EXPECT_FALSE(peripheral.LoadContentOf(&object));
        firstFile = peripheral.GetFilePath().Buffer();
        EXPECT_TRUE(std::filesystem::exists(firstFile));

        // An object without off-loadable content stores nothing.
        EXPECT_FALSE(peripheral.UnloadContentOf(&object));
        EXPECT_FALSE(peripheral.LoadContentOf(&object));

        // Content that is not loaded cannot be unloaded.
        object.SetObjectFlags(OzmObject::eContentLoaded, false);
        EXPECT_FALSE(peripheral.UnloadContentOf(&object));

        // Reset starts a new file and deletes the old one.
        peripheral.Reset();
        EXPECT_FALSE(std::filesystem::exists(firstFile));
        EXPECT_EQ(FileCount(), 1);
        EXPECT_FALSE(peripheral.LoadContentOf(&object));
    }
    // Destruction deletes the file it used.
    EXPECT_EQ(FileCount(), 0);
}

TEST_F(OzmTempFileTest, PeripheralStoresWhatObjectsWriteAndGivesBackTheNewestCopy)
{
    IntContentObject object, other;
    OzmTempFilePeripheral peripheral;
    object.mValue = 7;
    other.mValue = 9;
    ASSERT_TRUE(peripheral.UnloadContentOf(&object));
    ASSERT_TRUE(peripheral.UnloadContentOf(&other));
    object.mValue = 8;
    ASSERT_TRUE(peripheral.UnloadContentOf(&object));  // the first copy goes stale

    // Clearing both ints in memory means the 8 and the 9 checked below can only come from the
    // file.
    object.mValue = other.mValue = 0;
    EXPECT_TRUE(peripheral.LoadContentOf(&object));
    EXPECT_EQ(object.mValue, 8);
    EXPECT_TRUE(peripheral.LoadContentOf(&other));
    EXPECT_EQ(other.mValue, 9);
}
