/*
 * Checks how folder queries report a buffer that is too small and that a temporary file's name is
 * written into the caller's template. Sizes count the terminator, so the tests work right at that
 * limit.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/system_folders.h"
#include "support/temp_folder.h"

namespace {
// Callers grow their buffer until the text fits: a short buffer must say so,
// never hand back a cut path.
TEST(SystemFolders, ShortBuffersAskForMore)
{
    char expected[PATH_MAX];
    ASSERT_NE(getcwd(expected, sizeof expected), nullptr);
    size_t length = std::strlen(expected);
    std::string buffer(length + 1, '#');
    // One byte short of the need: the text would fit but its terminator would not.
    EXPECT_EQ(OzmPlatformGetCurrentFolder(buffer.data(), length), eOzmPlatformBufferTooSmall);
    ASSERT_EQ(OzmPlatformGetCurrentFolder(buffer.data(), length + 1), eOzmPlatformFilled);
    EXPECT_STREQ(buffer.c_str(), expected);

    // Two bytes hold one character and the terminator, enough for "/" alone.
    char small[2];
    EXPECT_EQ(OzmPlatformGetExecutableFolder(small, sizeof small), eOzmPlatformBufferTooSmall);
    char folder[PATH_MAX + 1];
    ASSERT_EQ(OzmPlatformGetExecutableFolder(folder, sizeof folder), eOzmPlatformFilled);
    EXPECT_EQ(folder[0], '/');
    EXPECT_EQ(folder[std::strlen(folder) - 1], '/');
}

TEST(SystemFolders, TempFileReplacesTheTemplate)
{
    TempFolder dir;
    // The name is filled in place, so the template has to be a writable buffer.
    std::string pattern = dir / "pXXXXXX";
    ASSERT_TRUE(OzmPlatformCreateTempFile(pattern.data()));
    EXPECT_EQ(pattern.find("XXXXXX"), std::string::npos);
    EXPECT_EQ(ReadBytes(pattern), "");
    std::string missing = dir / "no/pXXXXXX";
    EXPECT_FALSE(OzmPlatformCreateTempFile(missing.data()));
}
}  // namespace
