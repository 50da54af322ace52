/*
 * Tests two directory helpers against the real file system: the check for the root folder, and the
 * listing with a name pattern. The root check runs through a table of spellings and then through
 * links; the listing is opened, read until no entry is left, and closed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/directory.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;

// The guard the tree delete runs before touching anything: every spelling
// of the root is seen as the root. Only read here, never deleted.
struct RootCase
{
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    const char* path;
    bool isRoot;
};

// gtest prints parameters through this operator; without it a failure would show the raw bytes of
// the struct.
std::ostream& operator<<(std::ostream& out, const RootCase& c)
{
    return out << c.name;
}

class FileSystemRoot : public ::testing::TestWithParam<RootCase>
{};

TEST_P(FileSystemRoot, IsRecognisedWhateverTheSpelling)
{
    EXPECT_EQ(OzmPlatformIsFileSystemRoot(GetParam().path), GetParam().isRoot) << GetParam().path;
}

// The folders named on the way must exist: "/tmp/.." is the root, but "/no-such-folder/.." is not,
// although its text reduces to "/". The climbing path works because ".." at the root stays there.
INSTANTIATE_TEST_SUITE_P(
    Spellings, FileSystemRoot,
    ::testing::Values(RootCase{"slash", "/", true}, RootCase{"slashes", "///", true}, RootCase{"dot", "/.", true},
                      RootCase{"dot_slash", "/./", true}, RootCase{"dot_dot", "/..", true},
                      RootCase{"double_slash_dot", "//.", true}, RootCase{"up_from_tmp", "/tmp/..", true},
                      RootCase{"up_from_tmp_slash", "/tmp/../", true},
                      RootCase{"through_dots", "/tmp/./../usr/..", true},
                      RootCase{"climbing_relative", "../../../../../../../../../../../../../../../../..", true},
                      RootCase{"tmp", "/tmp", false}, RootCase{"tmp_dot", "/tmp/.", false},
                      RootCase{"missing", "/no-such-folder/..", false}, RootCase{"empty", "", false}),
    [](const ::testing::TestParamInfo<RootCase>& test) { return std::string(test.param.name); });

TEST(FileSystemRootGuard, DoesNotFollowLinks)
{
    TempFolder dir;
    fs::create_directory_symlink("/", dir / "root-link");
    EXPECT_FALSE(OzmPlatformIsFileSystemRoot((dir / "root-link").c_str()));
    // Neither "/." nor "/tmp/.." after the link changes the answer, although the system would
    // follow both to the root.
    EXPECT_FALSE(OzmPlatformIsFileSystemRoot((dir / "root-link/.").c_str()));
    EXPECT_FALSE(OzmPlatformIsFileSystemRoot((dir / "root-link/tmp/..").c_str()));
}

TEST(DirectoryListing, ReadsMatchingEntries)
{
    TempFolder dir;
    fs::create_directory(dir / "sub.xlf");
    WriteBytes(dir / "a.xlf", "x");
    WriteBytes(dir / "b.txt", "x");
    fs::create_directory_symlink(dir / "sub.xlf", dir / "link.xlf");

    OzmPlatformDirectory* listing = OzmPlatformOpenDirectory(dir.Path().c_str());
    ASSERT_NE(listing, nullptr);
    // Sorted by name, since a directory gives its entries in no fixed order. The link is expected
    // as a folder because its target is one.
    std::map<std::string, bool> seen;
    OzmPlatformDirectoryEntry entry;
    while (OzmPlatformReadDirectory(listing, "*.xlf", entry)) seen[entry.name] = entry.isFolder;
    OzmPlatformCloseDirectory(listing);
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"a.xlf", false}, {"link.xlf", true}, {"sub.xlf", true}}));

    EXPECT_EQ(OzmPlatformOpenDirectory((dir / "missing").c_str()), nullptr);
    // A regular file can't be listed and gives null just like a missing path.
    EXPECT_EQ(OzmPlatformOpenDirectory((dir / "a.xlf").c_str()), nullptr);
}
}  // namespace
