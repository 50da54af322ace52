/*
 * Checks path text handling and the file system helpers built on it, under Linux rules. Pure text
 * cases sit in one parameter table, where each entry holds a call and the text it must give, and a
 * separate loop checks that relative paths join back to their target. The file system tests share
 * a fixture that moves the process into a fresh folder, so short relative names in the calls and
 * absolute names in the checks mean the same entries. The current folder, the temporary folder
 * setting and TMPDIR belong to the process, so the order of steps within a test matters. Refused
 * calls are followed by checks that the disk is unchanged.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_utils.h"
#include "base/path_utils.h"
#include "support/temp_folder.h"

namespace {
namespace fs = std::filesystem;
using P = OzmPathUtils;

// ---------------------------------------------------------------- text rules
// Paths from Windows files use '\'; drive and "\\" paths are foreign and kept.

struct PathCase
{
    // Becomes part of the generated test name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    // Holds the call back until the test body runs, so a failure is reported under the name of its
    // own case and not while the table is being built.
    std::function<OzmString()> run;
    // Compared as a C string: "" here demands a real empty text, because EXPECT_STREQ treats a
    // null pointer as different from "".
    const char* expected;
};

// GoogleTest picks this up when it prints a parameter; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const PathCase& c)
{
    return out << c.name;
}

class PathText : public ::testing::TestWithParam<PathCase>
{};

TEST_P(PathText, GivesExpectedText)
{
    // The string returned by run() is a temporary that lives until the comparison is done, so its
    // buffer is still valid there.
    EXPECT_STREQ(GetParam().run().Buffer(), GetParam().expected);
}

// Turns a yes/no answer into text so that IsRelative fits the same table as the functions that
// return paths.
OzmString Flag(bool value)
{
    return value ? "true" : "false";
}

// Cleaning "a/../../b" lets the first ".." cancel "a" and keeps the second, giving "../b"; a
// rooted path that climbs too far, "/a/../..", gives "" instead. The step from "/" to "/x:" must
// be "./x:", since a bare "x:" would read as a drive. For the same reason Clean keeps the dot in
// "./c:/x/../y". Drive and network paths compare without case, local ones with it. The last
// argument names each test after its entry.
INSTANTIATE_TEST_SUITE_P(
    LinuxPolicy, PathText,
    // clang-format off
    ::testing::Values(
        PathCase{"is_relative_plain", [] { return Flag(P::IsRelative("a/b")); }, "true"},
        PathCase{"is_relative_empty", [] { return Flag(P::IsRelative("")); }, "true"},
        PathCase{"is_relative_null", [] { return Flag(P::IsRelative(nullptr)); }, "false"},
        PathCase{"is_relative_rooted", [] { return Flag(P::IsRelative("/x")); }, "false"},
        PathCase{"is_relative_rooted_backslash", [] { return Flag(P::IsRelative("\\x")); }, "false"},
        PathCase{"is_relative_drive", [] { return Flag(P::IsRelative("c:/x")); }, "false"},
        PathCase{"is_relative_drive_no_separator", [] { return Flag(P::IsRelative("C:x")); }, "false"},
        PathCase{"is_relative_network", [] { return Flag(P::IsRelative("\\\\srv\\share")); }, "false"},

        PathCase{"clean_dots", [] { return P::Clean("a/./b/../c/"); }, "a/c"},
        PathCase{"clean_backslashes", [] { return P::Clean("a\\b\\..\\c"); }, "a/c"},
        PathCase{"clean_leading_dot", [] { return P::Clean("./x"); }, "x"},
        PathCase{"clean_rooted_stays_rooted", [] { return P::Clean("/x//y/"); }, "/x/y"},
        PathCase{"clean_double_slash_is_local", [] { return P::Clean("//srv/share/x"); }, "/srv/share/x"},
        PathCase{"clean_relative_keeps_climbs", [] { return P::Clean("a/../../b"); }, "../b"},
        PathCase{"clean_root", [] { return P::Clean("/"); }, "/"},
        PathCase{"clean_above_root", [] { return P::Clean("/a/../.."); }, ""},
        PathCase{"clean_to_nothing", [] { return P::Clean("a/.."); }, ""},
        PathCase{"clean_drive_kept", [] { return P::Clean("C:\\a\\..\\b"); }, "C:\\a\\..\\b"},
        PathCase{"clean_drive_above_root_kept", [] { return P::Clean("C:/.."); }, "C:/.."},
        PathCase{"clean_network_kept", [] { return P::Clean("\\\\srv\\share\\x"); }, "\\\\srv\\share\\x"},
        PathCase{"clean_null", [] { return P::Clean(nullptr); }, ""},
        PathCase{"clean_keeps_dot_before_drive_like_name", [] { return P::Clean("./c:/x/../y"); }, "./c:/y"},

        PathCase{"bind_empty_root", [] { return P::Bind("", "x", false); }, "x"},
        PathCase{"bind_empty_root_clean", [] { return P::Bind("", "x"); }, "x"},
        PathCase{"bind_adds_separator", [] { return P::Bind("a", "b", false); }, "a/b"},
        PathCase{"bind_root_with_separator", [] { return P::Bind("a/", "b", false); }, "a/b"},
        PathCase{"bind_root_with_backslash", [] { return P::Bind("a\\", "b", false); }, "a\\b"},
        PathCase{"bind_cleans", [] { return P::Bind("/r/a", "..\\b\\.\\c"); }, "/r/b/c"},
        PathCase{"bind_drive_file", [] { return P::Bind("x", "c:/y", false); }, "c:/y"},
        PathCase{"bind_rooted_file", [] { return P::Bind("x", "/y/../z"); }, "/z"},
        PathCase{"bind_network_file", [] { return P::Bind("/r", "\\\\srv\\s\\f"); }, "\\\\srv\\s\\f"},

        PathCase{"folder_none", [] { return P::GetFolderName("file"); }, ""},
        PathCase{"folder_plain", [] { return P::GetFolderName("a/b.txt"); }, "a"},
        PathCase{"folder_backslash", [] { return P::GetFolderName("a/b\\c.txt"); }, "a/b"},
        PathCase{"folder_at_root", [] { return P::GetFolderName("/x"); }, "/"},
        PathCase{"folder_trailing_separator", [] { return P::GetFolderName("a/b/"); }, "a/b"},
        PathCase{"folder_drive", [] { return P::GetFolderName("C:\\dir\\tex.png"); }, "C:\\dir"},

        PathCase{"file_name", [] { return P::GetFileName("C:\\dir\\tex.png"); }, "tex.png"},
        PathCase{"file_name_no_extension", [] { return P::GetFileName("a/b.c.d", false); }, "b.c"},
        PathCase{"file_name_drive_no_extension", [] { return P::GetFileName("c:/a/b.txt", false); }, "b"},
        PathCase{"file_name_whole", [] { return P::GetFileName("name"); }, "name"},
        PathCase{"file_name_trailing_separator", [] { return P::GetFileName("a/"); }, ""},

        PathCase{"extension_in_folder_only", [] { return P::GetExtensionName("a.b/c"); }, ""},
        PathCase{"extension_case_kept", [] { return P::GetExtensionName("a\\b.TXT"); }, "TXT"},
        PathCase{"extension_last", [] { return P::GetExtensionName("x.tar.gz"); }, "gz"},

        PathCase{"change_last_extension", [] { return P::ChangeExtension("a.txt.txt", ".ozm"); }, "a.txt.ozm"},
        PathCase{"change_dotted_folder", [] { return P::ChangeExtension("sub.txt/b.txt", ".ozm"); }, "sub.txt/b.ozm"},
        PathCase{"change_appends", [] { return P::ChangeExtension("dir.d\\b", ".ozm"); }, "dir.d\\b.ozm"},

        PathCase{"relative_sibling", [] { return P::GetRelativePath("/a/b/", "/a/c/f.txt"); }, "../c/f.txt"},
        PathCase{"relative_same_folder", [] { return P::GetRelativePath("/a/b/", "/a/b/f.txt"); }, "f.txt"},
        PathCase{"relative_base_is_file", [] { return P::GetRelativePath("/a/b/s.ozm", "/a/b/c/f.txt"); }, "c/f.txt"},
        PathCase{"relative_case_matters_here", [] { return P::GetRelativePath("/a/B/", "/a/b/f.txt"); }, "../b/f.txt"},
        PathCase{"relative_dots_applied", [] { return P::GetRelativePath("/a/x/../b/", "/a/./c/f.txt"); }, "../c/f.txt"},
        PathCase{"relative_drive", [] { return P::GetRelativePath("C:\\a\\b\\", "C:\\a\\c\\f.txt"); }, "../c/f.txt"},
        PathCase{"relative_drive_ignores_case", [] { return P::GetRelativePath("C:\\A\\b\\", "c:/a/C/f.txt"); }, "../C/f.txt"},
        PathCase{"relative_other_drive", [] { return P::GetRelativePath("C:\\a\\", "D:\\x\\f.txt"); }, "D:\\x\\f.txt"},
        PathCase{"relative_local_to_foreign", [] { return P::GetRelativePath("/a/", "C:\\x\\f.txt"); }, "C:\\x\\f.txt"},
        PathCase{"relative_foreign_to_local", [] { return P::GetRelativePath("C:\\a\\", "/x/./f.txt"); }, "/x/f.txt"},
        PathCase{"relative_network", [] { return P::GetRelativePath("\\\\srv\\share\\a\\", "\\\\SRV\\share\\b\\f.txt"); },
                 "../b/f.txt"},
        PathCase{"relative_other_share", [] { return P::GetRelativePath("\\\\srv\\one\\", "\\\\srv\\two\\f.txt"); },
                 "\\\\srv\\two\\f.txt"},
        PathCase{"relative_drive_like_name", [] { return P::GetRelativePath("/", "/x:"); }, "./x:"},
        PathCase{"relative_drive_like_folder", [] { return P::GetRelativePath("/base/", "/base/c:/f.txt"); },
                 "./c:/f.txt"},

        PathCase{"relative_file_sibling", [] { return P::GetRelativeFilePath("/a/b/", "/a/c/f.txt"); }, "../c/f.txt"},
        PathCase{"relative_file_same_folder", [] { return P::GetRelativeFilePath("/a/b/", "/a/b/f.txt"); }, "f.txt"},
        PathCase{"relative_file_drive", [] { return P::GetRelativeFilePath("C:\\a\\b\\", "C:\\a\\c\\f.txt"); },
                 "../c/f.txt"},
        PathCase{"relative_file_foreign_kept", [] { return P::GetRelativeFilePath("/a/", "C:\\x\\f.txt"); },
                 "C:\\x\\f.txt"},
        PathCase{"relative_file_local_from_foreign", [] { return P::GetRelativeFilePath("C:\\a\\", "/x/f.txt"); },
                 "/x/f.txt"},
        PathCase{"relative_file_drive_like_folder", [] { return P::GetRelativeFilePath("/", "/x:/f.txt"); },
                 "./x:/f.txt"}),
    [](const ::testing::TestParamInfo<PathCase>& test) { return std::string(test.param.name); });

// A relative answer is one IsRelative accepts and Bind turns back into the
// target, whatever the names look like.
TEST(RelativePath, BindsBackToTheTarget)
{
    // Each base ends with a separator, since otherwise its last part would count as a file and the
    // answer would start from the parent folder. The names with a colon are the risky ones: cut
    // down to "x:" they would no longer be relative.
    const std::pair<const char*, const char*> cases[] = {
        {"/", "/x:"},          {"/base/", "/base/c:/f.txt"}, {"/a/b/", "/a/c:/f.txt"},
        {"/a/b/", "/a/c/f.txt"}, {"/a/", "/a/z:"},            {"/a/b/", "/a/b/x:y"},
    };
    // clang-format on
    for (const auto& [base, target] : cases)
    {
        OzmString relative = P::GetRelativePath(base, target);
        EXPECT_TRUE(P::IsRelative(relative)) << base << " " << target << " -> " << relative.Buffer();
        // For base "/" and target "/x:" the answer "./x:" is joined to "/./x:", and Bind then
        // cleans that to "/x:". The target is cleaned too, so both sides have the same form.
        EXPECT_STREQ(P::Bind(base, relative).Buffer(), P::Clean(target).Buffer()) << base << " " << target;
        OzmString file = P::GetRelativeFilePath(base, target);
        // This alone does not prove the answer is relative: Bind drops the base when the file is
        // rooted, so a full path would pass as well.
        EXPECT_STREQ(P::Bind(base, file).Buffer(), P::Clean(target).Buffer()) << base << " " << target;
    }
}

// ---------------------------------------------------------------- file system

// Runs each test inside a fresh folder that is also the current folder.
class PathFolders : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before chdir, because TearDown needs the folder the process started in. The
        // size works because previous is an array and not a pointer.
        ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
        ASSERT_EQ(chdir(dir.Path().c_str()), 0);
        // The system reports the current folder with links resolved, so expected paths are built
        // from the resolved name; dir.Path() may differ if a link lies on the way.
        real = fs::canonical(dir.Path()).string();
    }
    // Runs before the members are destroyed, so the process has left the folder by the time dir
    // goes away.
    void TearDown() override
    {
        ASSERT_EQ(chdir(previous), 0);
        // The setting outlives the fixture object, and a test that changed it must not pass its
        // folder on to the next one.
        OzmSetSystemTempPath(nullptr);
    }
    // Plain joining without any cleaning, so the expected text is exactly what the test spells
    // out.
    std::string Here(const std::string& name) const { return real + "/" + name; }

    TempFolder dir;
    std::string real;
    char previous[PATH_MAX];
};

TEST_F(PathFolders, ResolveAndCurrentFolder)
{
    OzmString cwd;
    OzmGetCurrentWorkPath(cwd);
    EXPECT_EQ(std::string(cwd.Buffer()), real);
    // There is no folder "x" here, so the ".." must be applied to the text; asking the file system
    // for "x/.." would fail.
    EXPECT_EQ(std::string(P::Resolve("x/../y\\z").Buffer()), Here("y/z"));
    EXPECT_EQ(std::string(P::Resolve("").Buffer()), real);
    EXPECT_STREQ(P::Resolve("/a/./b").Buffer(), "/a/b");
    EXPECT_STREQ(P::Resolve("C:\\x").Buffer(), "C:\\x") << "never resolved against our root";
    // If the folder is /tmp/abc, the base counts as file "abc" in /tmp. The target is first
    // resolved to /tmp/abc/sub/f.txt, and the way from /tmp is "abc/sub/f.txt".
    EXPECT_EQ(std::string(P::GetRelativeFilePath(real.c_str(), "sub/f.txt").Buffer()),
              fs::path(real).filename().string() + "/sub/f.txt")
        << "a base without a final separator is a file in its parent folder";
    EXPECT_EQ(std::string(P::GetRelativeFilePath((real + "/").c_str(), "f.txt").Buffer()), "f.txt");

    fs::create_directory(dir / "sub");
    // Both the backslash and the final dot have to be worked out before the folder is entered, as
    // Linux would take "sub\." for a single name.
    OzmSetCurrentWorkPath("sub\\.");
    OzmGetCurrentWorkPath(cwd);
    EXPECT_EQ(std::string(cwd.Buffer()), Here("sub"));
    OzmSetCurrentWorkPath("missing");  // ignored
    OzmSetCurrentWorkPath("C:\\");     // foreign: ignored
    OzmSetCurrentWorkPath(nullptr);
    OzmGetCurrentWorkPath(cwd);
    EXPECT_EQ(std::string(cwd.Buffer()), Here("sub"));
}

TEST_F(PathFolders, ResolveFallsBackToTheTemporaryFolder)
{
    fs::create_directory(dir / "gone");
    // The process has to be inside the folder before it is removed; Linux allows that, and from
    // then on the current folder has no path.
    ASSERT_EQ(chdir("gone"), 0);
    fs::remove(dir / "gone");
    // Starts with some text, so that an empty result proves the call cleared the string and did
    // not just leave it alone.
    OzmString cwd("x");
    OzmGetCurrentWorkPath(cwd);
    EXPECT_STREQ(cwd.Buffer(), "") << "the current folder no longer exists";
    // The folder need not exist, since Resolve works on text here: it joins "/scratch" and "a/./b"
    // and cleans the result.
    ASSERT_TRUE(OzmSetSystemTempPath("/scratch"));
    EXPECT_STREQ(P::Resolve("a/./b").Buffer(), "/scratch/a/b");
}

TEST_F(PathFolders, CreateAndExist)
{
    EXPECT_TRUE(P::Exist("."));
    // "t" is created further down, so this passes only if the dots are applied before the disk is
    // asked. The result is the current folder, while a path that is empty from the start is
    // refused.
    EXPECT_TRUE(P::Exist("t/.."));
    EXPECT_FALSE(P::Exist(""));
    // Missing parents are made on the way, and the backslash separates folders rather than
    // becoming part of a name.
    EXPECT_TRUE(P::Create("t\\a/b/c"));
    EXPECT_TRUE(fs::is_directory(dir / "t/a/b/c"));
    EXPECT_TRUE(P::Exist("t/a/./b/c/"));
    EXPECT_TRUE(P::Create("t/a")) << "already there";
    EXPECT_FALSE(P::Create(""));
    EXPECT_FALSE(P::Create(nullptr));

    WriteBytes(dir / "file", "x");
    EXPECT_TRUE(P::Create("file")) << "an existing file counts as existing";
    // Exist asks for a folder, unlike Create, which is content with anything already under that
    // name.
    EXPECT_FALSE(P::Exist("file"));
    EXPECT_FALSE(P::Create("file/below")) << "cannot go below a file";

    EXPECT_FALSE(P::Create("C:\\made"));
    EXPECT_FALSE(P::Exist("C:\\"));
    EXPECT_FALSE(P::Exist("missing"));
    EXPECT_TRUE(fs::is_empty(dir / "t/a/b/c"));
    // The two entries are "t" and "file". A backslash is a legal character in a Linux name, so a
    // foreign path taken as local would show up here as a third entry.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2)
        << "nothing made for the foreign paths";
}

TEST_F(PathFolders, DeleteNeverFollowsLinks)
{
    // Outside the tree: a folder and a file that links inside point to.
    fs::create_directories(dir / "outside/keep");
    WriteBytes(dir / "outside/keep/file", "keep");
    WriteBytes(dir / "outside/file", "keep");

    fs::create_directories(dir / "tree/a/b");
    WriteBytes(dir / "tree/top", "1");
    WriteBytes(dir / "tree/a/b/deep", "2");
    fs::create_directory_symlink(dir / "outside/keep", dir / "tree/a/folder-link");
    fs::create_symlink(dir / "outside/file", dir / "tree/a/b/file-link");
    fs::create_directory_symlink(dir / "outside", dir / "top-link");

    EXPECT_FALSE(P::Delete("top-link")) << "a link is no folder";
    // With a final separator the system follows a link even in calls that normally look at the
    // link itself, so the separator must be dropped before the check.
    EXPECT_FALSE(P::Delete("top-link/")) << "not even with a final separator";
    EXPECT_FALSE(P::Delete("tree/top")) << "a file";
    EXPECT_FALSE(P::Delete("x")) << "too short";
    EXPECT_FALSE(P::Delete(std::string(1001, 'a').c_str()));
    EXPECT_FALSE(P::Delete("C:\\tree"));
    EXPECT_FALSE(P::Delete(nullptr));
    // The refused calls must not have removed part of the tree before giving up.
    EXPECT_TRUE(fs::exists(dir / "tree/top"));

    // The tree holds one link to a folder and, deeper down, one to a file. Both links have to go
    // for the tree to disappear, while what they point to has to stay.
    EXPECT_TRUE(P::Delete("tree\\"));
    EXPECT_FALSE(fs::exists(dir / "tree"));
    EXPECT_EQ(ReadBytes(dir / "outside/keep/file"), "keep");
    EXPECT_EQ(ReadBytes(dir / "outside/file"), "keep");
    EXPECT_FALSE(P::Delete("tree"));
}

// The link points into another temporary folder (a level down, so that even
// its ".." stays inside): nothing there may change.
TEST_F(PathFolders, DeleteNeverGoesThroughALink)
{
    TempFolder outside;
    fs::create_directories(outside / "target/sub");
    // Reached by "d/link/../d" when the file system applies the dots: link leads to target, ".."
    // to its parent, then "d" to this folder. Applied to the text, the same path would be "d/d".
    fs::create_directories(outside / "d");
    WriteBytes(outside / "target/file", "keep");
    WriteBytes(outside / "target/sub/file", "keep");
    WriteBytes(outside / "d/file", "keep");
    fs::create_directories(dir / "d/own");
    WriteBytes(dir / "d/own/file", "x");
    fs::create_directory_symlink(outside / "target", dir / "d/link");

    // Both readings of the dots must be refused. "d/link/.." is the outside folder to the file
    // system but plain "d" as text, and deleting either would lose files checked below.
    for (const char* path :
         {"d/link/.", "d/link/./", "d/link/sub", "d/link/sub/..", "d/link/..", "d/link/../d", "d\\link\\sub"})
    {
        EXPECT_FALSE(P::Delete(path)) << path;
        // The same paths from the root, so the check for links cannot depend on starting at the
        // current folder.
        EXPECT_FALSE(P::Delete((real + "/" + path).c_str())) << path;
    }
    EXPECT_EQ(ReadBytes(outside / "target/file"), "keep");
    EXPECT_EQ(ReadBytes(outside / "target/sub/file"), "keep");
    EXPECT_EQ(ReadBytes(outside / "d/file"), "keep");
    // fs::exists follows the link, so this shows that both the link and its target are still
    // there.
    EXPECT_TRUE(fs::exists(dir / "d/link"));
    EXPECT_EQ(ReadBytes(dir / "d/own/file"), "x");
}

// A folder named through "." or ".." has no name left to remove it by:
// refused before anything inside is emptied.
TEST_F(PathFolders, DeleteRefusesPathsEndingInDots)
{
    fs::create_directories(dir / "d/own/inner");
    WriteBytes(dir / "d/own/file", "x");
    // "d/.." would name the current folder of the test itself, and "d/own/inner/.." the folder
    // that holds the file checked next.
    for (const char* path : {"d/own/.", "d/own/./", "d/own/inner/..", "d/own/inner/../", "d/.."})
        EXPECT_FALSE(P::Delete(path)) << path;
    EXPECT_EQ(ReadBytes(dir / "d/own/file"), "x");
    EXPECT_TRUE(fs::is_directory(dir / "d/own/inner"));

    // Dots on the way are applied as the file system does.
    EXPECT_TRUE(P::Delete("d/own/inner/../../own/./inner"));
    EXPECT_FALSE(fs::exists(dir / "d/own/inner"));
    EXPECT_TRUE(P::Delete((real + "/./d/../d/own").c_str()));
    EXPECT_FALSE(fs::exists(dir / "d/own"));
}

TEST_F(PathFolders, IsEmpty)
{
    // A missing folder counts as empty, so a true answer does not prove that the folder exists.
    EXPECT_TRUE(P::IsEmpty("missing"));
    fs::create_directories(dir / "e/sub");
    EXPECT_TRUE(P::IsEmpty("e/sub"));
    EXPECT_FALSE(P::IsEmpty("e")) << "a subfolder";
    WriteBytes(dir / "e/sub/f", "x");
    EXPECT_FALSE(P::IsEmpty("e/sub"));
    EXPECT_FALSE(P::IsEmpty((real + "\\e\\sub").c_str()));
}

TEST_F(PathFolders, GenerateFileNameMakesAFileOfOurOwn)
{
    OzmString first = P::GenerateFileName(real.c_str(), "tolp");
    OzmString second = P::GenerateFileName(real.c_str(), "tolp");
    ASSERT_FALSE(first.IsEmpty());
    // Same folder and prefix both times: since the first file is already on disk, the second call
    // must find another name.
    EXPECT_NE(first, second);
    for (const OzmString* name : {&first, &second})
    {
        std::string path = name->Buffer();
        // rfind with position 0 can match just at the start, so this is a test for the beginning
        // of the path.
        EXPECT_EQ(path.rfind(Here("tolp"), 0), 0u) << path;
        EXPECT_GE(path.size(), Here("tolp").size() + 6) << "random part";
        // lstat describes the entry itself, so a link to a regular file would not pass the check
        // below.
        struct stat record;
        ASSERT_EQ(lstat(path.c_str(), &record), 0) << "created, so nobody else can take the name";
        EXPECT_TRUE(S_ISREG(record.st_mode));
        // The mask drops the file type and keeps the permission bits: read and write for the
        // owner, nothing for others.
        EXPECT_EQ(record.st_mode & 0777, 0600u);
    }

    // Without a usable folder the temporary folder is used.
    fs::create_directory(dir / "tmp");
    ASSERT_TRUE(OzmSetSystemTempPath(Here("tmp").c_str()));
    // An empty, a missing and a foreign folder all lead to the same fallback, so a caller who
    // needs the file in a given folder must check the returned path.
    for (const char* folder : {"", "missing", "C:\\temp"})
    {
        std::string path = P::GenerateFileName(folder, "p").Buffer();
        EXPECT_EQ(path.rfind(Here("tmp/p"), 0), 0u) << folder << " -> " << path;
    }
    EXPECT_EQ(std::string(P::GenerateFileName(nullptr, nullptr).Buffer()).rfind(Here("tmp/"), 0), 0u);
}

TEST_F(PathFolders, GenerateFileNameRefusesAPrefixWithAFolder)
{
    fs::create_directory(dir / "box");
    // Joined to the folder, "../escaped-" would place the file next to "box". Any separator in the
    // prefix, of either kind, gives an empty name and no file.
    for (const char* prefix : {"../escaped-", "..\\escaped-", "sub/p", "/abs"})
        EXPECT_STREQ(P::GenerateFileName(Here("box").c_str(), prefix).Buffer(), "") << prefix;
    EXPECT_TRUE(fs::is_empty(dir / "box"));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1) << "nothing beside box";
}

TEST_F(PathFolders, TemporaryFolderSetting)
{
    OzmString path;
    // Set while no folder of our own is set, because a folder given to OzmSetSystemTempPath takes
    // priority over the variable.
    ASSERT_EQ(setenv("TMPDIR", real.c_str(), 1), 0);
    OzmGetSystemTempPath(path);
    EXPECT_EQ(std::string(path.Buffer()), real + "/") << "the system's folder ends with a separator";

    EXPECT_TRUE(OzmSetSystemTempPath("/elsewhere"));
    OzmGetSystemTempPath(path);
    EXPECT_STREQ(path.Buffer(), "/elsewhere") << "the setting is given back as it was set";

    // The two lengths lie on either side of the limit: 259 characters are taken, 260 are refused
    // and leave the earlier setting in force.
    std::string longest(259, 'a'), tooLong(260, 'a');
    EXPECT_FALSE(OzmSetSystemTempPath(tooLong.c_str()));
    OzmGetSystemTempPath(path);
    EXPECT_STREQ(path.Buffer(), "/elsewhere");
    EXPECT_TRUE(OzmSetSystemTempPath(longest.c_str()));
    OzmGetSystemTempPath(path);
    EXPECT_EQ(std::string(path.Buffer()), longest);

    // An empty text removes the setting, so TMPDIR counts again; once that is gone too, "/tmp/" is
    // the last resort.
    EXPECT_TRUE(OzmSetSystemTempPath(""));
    OzmGetSystemTempPath(path);
    EXPECT_EQ(std::string(path.Buffer()), real + "/");
    ASSERT_EQ(unsetenv("TMPDIR"), 0);
    OzmGetSystemTempPath(path);
    EXPECT_STREQ(path.Buffer(), "/tmp/");
}

TEST(ApplicationDirectory, IsTheExecutablesFolder)
{
    OzmString path;
    OzmGetApplicationDirectory(path);
    // On Linux this link names the running program, which gives the expected folder without
    // relying on the current folder or the command line.
    std::string expected = fs::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(std::string(path.Buffer()), expected);
}

// ---------------------------------------------------------------- file helpers

TEST_F(PathFolders, FileFunctions)
{
    WriteBytes(dir / "f", "12345");
    fs::create_directory(dir / "d");
    EXPECT_TRUE(OzmFileExists("f"));
    EXPECT_TRUE(OzmFileExists("d")) << "folders too";
    EXPECT_FALSE(OzmFileExists("missing"));
    EXPECT_FALSE(OzmFileExists("C:\\f"));
    EXPECT_TRUE(OzmFileOrFolderExists(".\\d"));
    EXPECT_EQ(OzmFileGetSize("f"), 5);
    // Size and time have no separate error value: 0 also stands for a missing file, so callers who
    // care must ask OzmFileExists.
    EXPECT_EQ(OzmFileGetSize("missing"), 0);
    EXPECT_EQ(OzmFileGetTime("missing"), 0);

    // Beyond 2038: the time is not cut to 32 bits.
    const long later = 4102444800L;  // 2100-01-01
    EXPECT_TRUE(OzmFileSetTime("d/../f", later));
    // Cut to a signed 32-bit number, 4102444800 would come back as -192522496.
    EXPECT_EQ(OzmFileGetTime("f"), later);
    EXPECT_FALSE(OzmFileSetTime("missing", later));

    EXPECT_FALSE(OzmFileDelete("d")) << "files only";
    // The second delete fails because the first one removed the file, so a false answer can also
    // mean that nothing was there.
    EXPECT_TRUE(OzmFileDelete("f"));
    EXPECT_FALSE(OzmFileDelete("f"));
}

TEST_F(PathFolders, FileCopy)
{
    // 3145745 bytes, an odd count, so copying in blocks of any larger power of two ends with a
    // partly filled block.
    std::string big(3 * 0x100000 + 17, 0);
    // The pattern repeats every 251 bytes, which does not divide a power-of-two block, so a block
    // that is swapped, repeated or skipped changes the content.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 131 % 251);
    WriteBytes(dir / "big", big);
    EXPECT_TRUE(OzmFileCopy("copy", "big"));
    EXPECT_EQ(ReadBytes(dir / "copy"), big);

    WriteBytes(dir / "empty", "");
    // The target comes first, the source second. The target still holds over 3 MB from the copy
    // before, so it must be cut to zero length even though no byte is written.
    EXPECT_TRUE(OzmFileCopy("copy", "empty"));
    EXPECT_EQ(ReadBytes(dir / "copy"), "");

    EXPECT_FALSE(OzmFileCopy("copy2", "missing"));
    // The source has to be opened before the target is created, or a failed copy would leave an
    // empty file behind.
    EXPECT_FALSE(fs::exists(dir / "copy2"));
    // Opening the target for writing would empty the source before it is read. Comparing names is
    // not enough, as "./big" and the link "alias" both lead to the same file.
    EXPECT_FALSE(OzmFileCopy("big", "./big")) << "onto itself";
    fs::create_symlink(dir / "big", dir / "alias");
    EXPECT_FALSE(OzmFileCopy("alias", "big")) << "onto itself through a link";
    EXPECT_EQ(ReadBytes(dir / "big"), big);

    // On Linux each write to this device fails as if the disk were full, so the copy must report
    // write errors and not just failures to open.
    EXPECT_FALSE(OzmFileCopy("/dev/full", "big")) << "nothing reached the target";
    EXPECT_FALSE(OzmFileCopy("copy", ".")) << "a folder has no bytes to copy";
}

TEST(NarrowToInt, KeepsWhatFits)
{
    EXPECT_EQ(OzmNarrowToInt(123), 123);
    EXPECT_EQ(OzmNarrowToInt(-2147483648LL), INT_MIN);
    EXPECT_EQ(OzmNarrowToInt(2147483647LL), INT_MAX);
    // One past either end gives 0, neither the nearest limit nor a wrapped value, which for
    // 2147483648 would be INT_MIN. A result of 0 can therefore mean that the number did not fit.
    EXPECT_EQ(OzmNarrowToInt(2147483648LL), 0);
    EXPECT_EQ(OzmNarrowToInt(-2147483649LL), 0);
}
}  // namespace
