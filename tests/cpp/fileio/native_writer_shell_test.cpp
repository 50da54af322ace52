// The shell the native writers of versions 5, 6 and 7 share: creating and
// closing a file, what a close keeps, and the same answers from each.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "native_file_fixture.h"
#include "support/temp_folder.h"

namespace {
using native_test::World;

// The tests read the message of a failed call from the status handed in here, so they declare the
// world and the status before the writer, which is then destroyed first. Any version other than 5
// and 6 gets the version 7 writer.
std::unique_ptr<OzmNativeWriter> MakeWriter(int version, OzmManager& manager, OzmStatus& status)
{
    if (version == 5) return std::make_unique<OzmWriterOzm5>(manager, nullptr, 0, status);
    if (version == 6) return std::make_unique<OzmWriterOzm6>(manager, nullptr, OzmNativeWriter::eBinary, 3, status);
    return std::make_unique<OzmWriterOzm7>(manager, nullptr, OzmNativeWriter::eBinary, 0, status);
}

class NativeWriterShell : public ::testing::TestWithParam<int>
{};

TEST_P(NativeWriterShell, NoFileWithoutANameOrAStream)
{
    World world;
    OzmStatus status;
    std::unique_ptr<OzmNativeWriter> writer = MakeWriter(GetParam(), *world.manager, status);
    // The casts choose the overload, first the one for a path and then the one for a stream.
    EXPECT_FALSE(writer->FileCreate(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(writer->FileCreate(static_cast<OzmUserStream*>(nullptr), nullptr));
    EXPECT_FALSE(writer->IsFileOpen());
    // With neither create accepted there is nothing to close, and that must count as a failure
    // with its own message, not pass as a close with no work to do.
    EXPECT_FALSE(writer->FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

TEST_P(NativeWriterShell, FileClosedUnwrittenHasItsHeaderAndLoadsEmpty)
{
    TempFolder folder;
    const std::string path = folder / "empty.ozm";
    World world;
    OzmStatus status;
    std::unique_ptr<OzmNativeWriter> writer = MakeWriter(GetParam(), *world.manager, status);
    ASSERT_TRUE(writer->FileCreate(path.c_str())) << status.GetErrorString();
    EXPECT_TRUE(writer->IsFileOpen());
    EXPECT_TRUE(writer->FileClose()) << status.GetErrorString();
    EXPECT_FALSE(writer->IsFileOpen());
    ASSERT_TRUE(std::filesystem::exists(path));

    // The header tells the writer's version.
    World opened;
    OzmImporter* importer = OzmImporter::Create(opened.manager, "");
    // Initialize is enough to learn the version, with no Import. That lets this part run for
    // version 5 too, before the early return below.
    EXPECT_TRUE(importer->Initialize(path.c_str(), -1)) << importer->GetStatus().GetErrorString();
    int major = 0, minor = 0, revision = 0;
    importer->GetFileVersion(major, minor, revision);
    importer->Destroy();
    EXPECT_EQ(major, GetParam());
    // The version-5 reader wants the scene's records, which only a write
    // gives: it refuses the file.
    if (GetParam() == 5) return;

    World target;
    // A node already in the target gives the count below its meaning: zero children shows that
    // importing the empty file cleared the scene, where an empty target would pass even if the
    // import did nothing.
    target.AddNode("before");
    OzmStatus loadStatus;
    ASSERT_TRUE(native_test::Import(target, path, loadStatus)) << loadStatus.GetErrorString();
    EXPECT_EQ(target.scene->GetRootNode()->GetChildCount(), 0);
}

TEST_P(NativeWriterShell, FailedWriteLeavesThePreviousFile)
{
    TempFolder folder;
    const std::string path = folder / "kept.ozm";
    ASSERT_TRUE(WriteBytes(path, "previous"));
    World world;
    OzmStatus status;
    std::unique_ptr<OzmNativeWriter> writer = MakeWriter(GetParam(), *world.manager, status);
    ASSERT_TRUE(writer->FileCreate(path.c_str())) << status.GetErrorString();
    // A null scene makes the write fail after the file was created, so the close that follows has
    // a failed write behind it. It must return false and leave the eight bytes of "previous" at
    // the path, neither truncated nor replaced by a lone header.
    EXPECT_FALSE(writer->Write(nullptr));
    EXPECT_FALSE(writer->FileClose());
    EXPECT_EQ(ReadBytes(path), "previous");
}

INSTANTIATE_TEST_SUITE_P(Versions, NativeWriterShell, ::testing::Values(5, 6, 7),
                         [](const ::testing::TestParamInfo<int>& param) { return "V" + std::to_string(param.param); });
}  // namespace
