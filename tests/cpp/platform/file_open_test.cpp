/*
 * Checks what OzmPlatformOpenFile returns and leaves on disk for fopen-style modes. Each parameter
 * row may first prepare a file, then opens it, writes three bytes and compares the content, and
 * for an existing file the inode, with what was there before. A separate test covers opens that
 * must give null.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/file_system.h"
#include "support/temp_folder.h"

namespace {
// Opening for writing keeps fopen's meaning whatever the file held before:
// the file is (re)made empty, written from the start, and stays the same
// file (an existing one is not replaced by another).
struct OpenCase
{
    const char* name;
    const char* mode;
    // When false, before is not used and the open itself has to create the file.
    bool exists;
    const char* before;
};

std::ostream& operator<<(std::ostream& out, const OpenCase& c)
{
    return out << c.name;
}

class PlatformOpenFile : public ::testing::TestWithParam<OpenCase>
{};

TEST_P(PlatformOpenFile, WritesFromAnEmptyFile)
{
    const OpenCase& c = GetParam();
    TempFolder folder;
    const std::string path = folder / "file.bin";
    struct stat old = {};
    if (c.exists)
    {
        ASSERT_TRUE(WriteBytes(path, c.before));
        ASSERT_EQ(stat(path.c_str(), &old), 0);
    }
    FILE* file = OzmPlatformOpenFile(path.c_str(), c.mode);
    ASSERT_NE(file, nullptr) << c.mode;
    EXPECT_EQ(std::ftell(file), 0);
    ASSERT_EQ(std::fwrite("abc", 1, 3, file), 3u);
    if (std::strchr(c.mode, '+'))
    {
        // An update mode reads back what it wrote, and nothing of before.
        char back[8] = {};
        // C requires a positioning call between writing and reading on an update stream.
        std::rewind(file);
        // Asks for 8 bytes and must get 3: had "0123456789" not been cut, the file would hold
        // "abc3456789" and fill the buffer.
        EXPECT_EQ(std::fread(back, 1, sizeof(back), file), 3u);
        EXPECT_STREQ(back, "abc");
    }
    // Closing flushes the buffered bytes, so it comes before the file is read by its path.
    ASSERT_EQ(std::fclose(file), 0);
    EXPECT_EQ(ReadBytes(path), "abc");
    struct stat now = {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    if (c.exists)
    {
        // The same inode means the file was emptied in place; a temporary file renamed over it
        // would show another.
        EXPECT_EQ(now.st_ino, old.st_ino);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PlatformOpenFile,
    ::testing::Values(OpenCase{"new_file", "wb", false, ""}, OpenCase{"empty_file", "wb", true, ""},
                      OpenCase{"longer_file", "wb", true, "0123456789"}, OpenCase{"update_new", "w+b", false, ""},
                      OpenCase{"update_empty", "w+b", true, ""}, OpenCase{"update_longer", "w+b", true, "0123456789"},
                      OpenCase{"text_longer", "w", true, "0123456789"}),
    [](const ::testing::TestParamInfo<OpenCase>& param) { return std::string(param.param.name); });

TEST(PlatformOpenFile, RefusesWhatCannotBeWritten)
{
    TempFolder folder;
    EXPECT_EQ(OzmPlatformOpenFile((folder / "missing/file.bin").c_str(), "wb"), nullptr);
    EXPECT_EQ(OzmPlatformOpenFile(folder.Path().c_str(), "wb"), nullptr);
    EXPECT_EQ(OzmPlatformOpenFile((folder / "missing.bin").c_str(), "rb"), nullptr);
    ASSERT_TRUE(WriteBytes(folder / "kept.bin", "kept"));
    // The x asks for exclusive creation, so an existing file makes the open fail, and it must fail
    // before anything is truncated.
    EXPECT_EQ(OzmPlatformOpenFile((folder / "kept.bin").c_str(), "wbx"), nullptr);
    EXPECT_EQ(ReadBytes(folder / "kept.bin"), "kept");
}
}  // namespace
