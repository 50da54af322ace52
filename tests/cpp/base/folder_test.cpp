/*
 * Checks folder listing against a small tree holding files, a subfolder and a link to it. A
 * successful Open already stands on the first entry, and Next moves on until it returns false; the
 * List helper walks this way and collects the entries in a map. Open also takes a name pattern and
 * either kind of slash, and fails when nothing matches.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

#include "base/folder.h"
#include "support/temp_folder.h"

namespace {
// name -> (type, extension) of every entry a listing reports.
std::map<std::string, std::pair<OzmFolder::EEntryType, std::string>> List(OzmFolder& folder)
{
    std::map<std::string, std::pair<OzmFolder::EEntryType, std::string>> entries;
    // The body runs before the first Next because Open has already loaded an entry; calling Next
    // first would lose it. Call this helper only after Open has succeeded.
    do {
        std::string name = folder.GetEntryName().Buffer();
        EXPECT_EQ(entries.count(name), 0u) << name << " listed twice";
        entries[name] = {folder.GetEntryType(), folder.GetEntryExtension()};
    } while (folder.Next());
    return entries;
}

class FolderListing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WriteBytes(dir / "a.txt", "a");
        WriteBytes(dir / "archive.tar.gz", "z");
        WriteBytes(dir / "noext", "n");
        std::filesystem::create_directory(dir / "sub.d");
        // The listing is expected to report this link as a folder, so the type must come from what
        // the link points to.
        std::filesystem::create_directory_symlink(dir / "sub.d", dir / "link");
    }
    TempFolder dir;
};

TEST_F(FolderListing, ListsEveryEntryWithTypeAndExtension)
{
    OzmFolder folder;
    EXPECT_FALSE(folder.IsOpen());
    ASSERT_TRUE(folder.Open(dir.Path().c_str()));
    EXPECT_TRUE(folder.IsOpen());
    auto entries = List(folder);
    using E = OzmFolder;
    std::map<std::string, std::pair<OzmFolder::EEntryType, std::string>> expected = {
        {".", {E::eFolderEntry, ""}},         {"..", {E::eFolderEntry, ""}},
        {"a.txt", {E::eRegularEntry, "txt"}}, {"archive.tar.gz", {E::eRegularEntry, "gz"}},
        {"noext", {E::eRegularEntry, ""}},    {"sub.d", {E::eFolderEntry, "d"}},
        {"link", {E::eFolderEntry, ""}},
    };
    EXPECT_EQ(entries, expected);
    EXPECT_TRUE(folder.IsOpen()) << "running out of entries does not close";
    folder.Close();
    EXPECT_FALSE(folder.IsOpen());
    EXPECT_FALSE(folder.Next());
}

TEST_F(FolderListing, PatternSelectsEntries)
{
    OzmFolder folder;
    ASSERT_TRUE(folder.Open((dir.Path() + "\\*.gz").c_str()));
    EXPECT_EQ(List(folder).size(), 1u);
    // The name of the last entry stays readable after Next has returned false.
    EXPECT_STREQ(folder.GetEntryName().Buffer(), "archive.tar.gz");

    // Reopening ends the earlier listing.
    ASSERT_TRUE(folder.Open((dir.Path() + "/sub.d/../*.*").c_str()));
    // The five entries made in SetUp plus "." and "..".
    EXPECT_EQ(List(folder).size(), 7u) << "*.* matches names without a dot too";

    EXPECT_FALSE(folder.Open((dir.Path() + "/*.xlf").c_str())) << "nothing matches";
    EXPECT_FALSE(folder.IsOpen());
}

TEST_F(FolderListing, RelativeAndFailingPaths)
{
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process, so it is put back at the end for the
    // tests that follow.
    ASSERT_EQ(chdir(dir.Path().c_str()), 0);
    OzmFolder folder;
    EXPECT_TRUE(folder.Open("sub.d\\..\\sub.d"));
    // The subfolder is empty, which leaves "." and "..".
    EXPECT_EQ(List(folder).size(), 2u);
    EXPECT_TRUE(folder.Open("*.txt"));
    EXPECT_STREQ(folder.GetEntryName().Buffer(), "a.txt");
    EXPECT_FALSE(folder.Open("missing"));
    EXPECT_FALSE(folder.Open("a.txt")) << "a file is no folder";
    EXPECT_FALSE(folder.Open("/.."));
    EXPECT_FALSE(folder.Open("C:/.."));
    EXPECT_FALSE(folder.Open(nullptr));
    // After a failed Open, name and extension are empty strings, not leftovers of the "*.txt"
    // listing.
    EXPECT_STREQ(folder.GetEntryName().Buffer(), "");
    EXPECT_STREQ(folder.GetEntryExtension(), "");
    ASSERT_EQ(chdir(previous), 0);
}
}  // namespace
