// The shell every native reader shares: opening, closing and reopening a
// file, and the same answer from every version when there is no file.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "native_file_fixture.h"
#include "support/temp_folder.h"

namespace {
using native_test::FileKind;
using native_test::World;

// Returns the reader through the shared base class, so one test body serves each version. Any kind
// but eV5 and eV6Binary, eV6Ascii included, falls through to the version 7 reader. The reader
// reports into the caller's status, which therefore has to outlive it; the tests declare the
// status first.
std::unique_ptr<OzmNativeReader> MakeReader(FileKind kind, OzmManager& manager, OzmStatus& status)
{
    if (kind == FileKind::eV5) return std::make_unique<OzmReaderOzm5>(manager, nullptr, 0, status);
    if (kind == FileKind::eV6Binary) return std::make_unique<OzmReaderOzm6>(manager, nullptr, 0, status);
    return std::make_unique<OzmReaderOzm7>(manager, nullptr, 0, status);
}

class NativeReaderShell : public ::testing::TestWithParam<FileKind>
{};

TEST_P(NativeReaderShell, CloseWithoutAFileSaysSo)
{
    World world;
    OzmStatus status;
    std::unique_ptr<OzmNativeReader> reader = MakeReader(GetParam(), *world.manager, status);
    EXPECT_FALSE(reader->IsFileOpen());
    EXPECT_FALSE(reader->FileClose());
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
}

TEST_P(NativeReaderShell, ClosedFileOpensAgainAndReads)
{
    TempFolder folder;
    const std::string path = folder / "scene.ozm";
    World source;
    source.AddNode("marker");
    OzmStatus saveStatus;
    ASSERT_TRUE(native_test::Save(source, path, GetParam(), saveStatus)) << saveStatus.GetErrorString();

    World target;
    OzmStatus status;
    std::unique_ptr<OzmNativeReader> reader = MakeReader(GetParam(), *target.manager, status);
    ASSERT_TRUE(reader->FileOpen(path.c_str())) << status.GetErrorString();
    EXPECT_TRUE(reader->IsFileOpen());
    EXPECT_TRUE(reader->FileClose());
    EXPECT_FALSE(reader->IsFileOpen());
    // A close ends the open state, so a second one fails just as it does on a reader that never
    // had a file.
    EXPECT_FALSE(reader->FileClose());
    EXPECT_STREQ(status.GetErrorString(), "File not opened");

    // Drops the error left by the deliberate second close, so a message printed below belongs to
    // the reopening.
    status.Clear();
    ASSERT_TRUE(reader->FileOpen(path.c_str())) << status.GetErrorString();
    int major = 0, minor = 0, revision = 0;
    reader->GetVersion(major, minor, revision);
    EXPECT_EQ(major, GetParam() == FileKind::eV5 ? 5 : GetParam() == FileKind::eV6Binary ? 6 : 7);
    EXPECT_TRUE(reader->Read(target.scene)) << status.GetErrorString();
    // The node was added only to the source world, which has its own manager, so finding it here
    // shows that the record came from the file.
    EXPECT_NE(target.Node("marker"), nullptr);
    EXPECT_TRUE(reader->FileClose());
}

// The lambda names each case after its kind, giving for example
// Versions/NativeReaderShell.CloseWithoutAFileSaysSo/V6Binary. GoogleTest needs these suffixes to
// be unique and free of punctuation.
INSTANTIATE_TEST_SUITE_P(Versions, NativeReaderShell,
                         ::testing::Values(FileKind::eV5, FileKind::eV6Binary, FileKind::eV7Binary),
                         [](const ::testing::TestParamInfo<FileKind>& param) {
                             return std::string(native_test::FileKindName(param.param));
                         });
}  // namespace
