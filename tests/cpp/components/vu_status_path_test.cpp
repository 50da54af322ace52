/*
 * Checks the texts and copying of status objects, then how paths are normalized and split into
 * parts. The status tests build objects from bare codes, from formats and from literal text, and
 * look at the message each ends up with, a null pointer meaning there is none. The path tests run
 * from tables, where each row becomes a GoogleTest case named after its first field. Results are
 * converted with Utf8 so that they compare with plain literals.
 */
#include <gtest/gtest.h>

#include <string>

#include "components/vu/vu_status.h"
#include "vu_test_support.h"

namespace {

TEST(VuStatus, EveryCodeHasItsText)
{
    // The position in the array is the status code, so the order must not change. Code 0 has no
    // message at all, which differs from having an empty one.
    const char* const expected[] = {nullptr,
                                    "Not Implemented",
                                    "File Exists",
                                    "End Of File",
                                    "An I/O problem has occurred",
                                    "No write permission",
                                    "No read permission",
                                    "No Overwrite permission",
                                    "File is not open",
                                    "File is open",
                                    "Resource is not a directory",
                                    "Resource is not a file",
                                    "The path is too long",
                                    "The directory is not empty",
                                    "ErrSyscall",
                                    "The URL is invalid",
                                    "Permission Denied",
                                    "Authentication Failed",
                                    "File does not exist",
                                    "Cannot become the parent of a root directory"};
    // The bound is the last index of the table; a new code needs both a new entry and a higher
    // bound.
    for (int code = 0; code <= 19; ++code)
    {
        vuStatus status(code);
        EXPECT_EQ(status.GetCode(), code);
        if (!expected[code])
        {
            EXPECT_EQ(status.GetMessage(), nullptr) << code;
        }
        else
        {
            ASSERT_NE(status.GetMessage(), nullptr) << code;
            EXPECT_EQ(Utf8(*status.GetMessage()), expected[code]) << code;
        }
    }
    // The codes just outside the table, on either side, give no message.
    EXPECT_EQ(vuStatus(20).GetMessage(), nullptr);
    EXPECT_EQ(vuStatus(-1).GetMessage(), nullptr);
}

TEST(VuStatus, FormatsCopiesAndKeepsOutsideTextLiteral)
{
    // -1 has no text of its own, so the message can only come from the format.
    vuStatus formatted(-1, "Failed to query Owner/Group of %s", "/x");
    ASSERT_NE(formatted.GetMessage(), nullptr);
    EXPECT_EQ(Utf8(*formatted.GetMessage()), "Failed to query Owner/Group of /x");
    // In the wide form %S takes a UTF-16 argument.
    vuStatus wide(4, u"%S:%d", u"w", 3);
    EXPECT_EQ(Utf8(*wide.GetMessage()), "w:3");
    // The cast picks the narrow overload, since a bare nullptr would fit either kind of format
    // pointer. A null format leaves the status without a message, and so does a format whose
    // result is empty.
    EXPECT_EQ(vuStatus(4, static_cast<const char*>(nullptr)).GetMessage(), nullptr);
    EXPECT_EQ(vuStatus(4, "%s", "").GetMessage(), nullptr);

    // Text from outside is a message, not a format.
    vuStatus literal = vuStatus::WithText(4, "100%s %n done");
    EXPECT_EQ(Utf8(*literal.GetMessage()), "100%s %n done");

    vuStatus copy(formatted);
    vuStatus assigned;
    assigned = copy;
    EXPECT_EQ(Utf8(*assigned.GetMessage()), "Failed to query Owner/Group of /x");
    // Equal text at different addresses: assignment copies the message, so each status has its
    // own.
    EXPECT_NE(assigned.GetMessage(), copy.GetMessage());
    vuStatus other(18);
    // Swap exchanges the codes, so the -1 carried over from formatted moves to other, and 18 comes
    // back.
    assigned.Swap(other);
    EXPECT_EQ(assigned.GetCode(), 18);
    EXPECT_EQ(other.GetCode(), -1);
}

struct NormalizeCase
{
    const char* name;
    const char* in;
    const char* out;
};

// GoogleTest finds this operator through the namespace of NormalizeCase and uses it to print a
// row; without it a failure would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& o, const NormalizeCase& c)
{
    return o << c.name;
}

class VuPathNormalize : public ::testing::TestWithParam<NormalizeCase>
{};

TEST_P(VuPathNormalize, Gives)
{
    EXPECT_EQ(Utf8(vuPath(Vu(GetParam().in)).GetPath()), GetParam().out);
}

// A ".." removes the name before it: in "/a/b/c/../../d" the two of them drop c and then b,
// leaving "/a/d". With nothing left to remove, a relative path keeps the "..", while below the
// root it vanishes, so "/../x" becomes "/x". Trailing separators go, except where they form the
// root, as in "/", "C:/" and "//server/".
INSTANTIATE_TEST_SUITE_P(
    Table, VuPathNormalize,
    ::testing::Values(NormalizeCase{"drive_collapse_resolve_trim", "C:/a//b/../c/", "C:/a/c"},
                      NormalizeCase{"backslashes_become_slashes", "C:\\a\\\\b\\..\\c\\", "C:/a/c"},
                      NormalizeCase{"server_root_keeps_separator", "//server/", "//server/"},
                      NormalizeCase{"share_loses_trailing_separator", "//server/share/", "//server/share"},
                      NormalizeCase{"drive_root_stays", "C:/", "C:/"}, NormalizeCase{"root_stays", "/", "/"},
                      NormalizeCase{"dot_then_up", "./../x", "../x"},
                      NormalizeCase{"up_up_stays", "../../x", "../../x"}, NormalizeCase{"name_then_up", "a/../x", "x"},
                      NormalizeCase{"absolute_collapse", "/data//cache///f.xml", "/data/cache/f.xml"},
                      NormalizeCase{"above_root_is_root", "/../x", "/x"},
                      NormalizeCase{"nested_up", "/a/b/c/../../d", "/a/d"}),
    [](const ::testing::TestParamInfo<NormalizeCase>& param) { return std::string(param.param.name); });

// A path with the parts expected from it. An empty string means that the path has no such part.
struct PartsCase
{
    const char* name;
    const char* path;
    const char* drive;
    const char* folder;
    const char* fileName;
    const char* baseName;
    const char* extension;
    bool absolute;
};

std::ostream& operator<<(std::ostream& o, const PartsCase& c)
{
    return o << c.name;
}

class VuPathParts : public ::testing::TestWithParam<PartsCase>
{};

TEST_P(VuPathParts, Parse)
{
    const PartsCase& c = GetParam();
    vuPath path(Vu(c.path));
    EXPECT_EQ(Utf8(path.GetDrive()), c.drive);
    EXPECT_EQ(Utf8(path.GetFolder()), c.folder);
    EXPECT_EQ(Utf8(path.GetFileName()), c.fileName);
    EXPECT_EQ(Utf8(path.GetBaseName()), c.baseName);
    EXPECT_EQ(Utf8(path.GetExtension()), c.extension);
    EXPECT_EQ(path.IsAbsolute(), c.absolute);
}

// The last dot splits the name, so "file.tar.gz" gives "file.tar" and "gz", and ".profile" is all
// extension with an empty base name. In "name." the dot belongs to neither part. "C:x" has a drive
// but no separator after it, so it is not absolute and its folder is just "C:". For "/a" the
// folder keeps the slash, as it is the root.
INSTANTIATE_TEST_SUITE_P(
    Table, VuPathParts,
    ::testing::Values(PartsCase{"drive_file_two_dots", "C:/dir/file.tar.gz", "C:", "C:/dir", "file.tar.gz", "file.tar",
                                "gz", true},
                      PartsCase{"share", "//server/share/dir/f.txt", "//server/share", "//server/share/dir", "f.txt",
                                "f", "txt", true},
                      PartsCase{"share_root_only", "//server/", "//server/", "//server/", "", "", "", true},
                      PartsCase{"dot_profile", ".profile", "", "", ".profile", "", "profile", false},
                      PartsCase{"posix_absolute", "/data/cache/a.xml", "", "/data/cache", "a.xml", "a", "xml", true},
                      PartsCase{"file_in_root", "/a", "", "/", "a", "a", "", true},
                      PartsCase{"no_extension_dot_last", "dir/name.", "", "dir", "name.", "name", "", false},
                      PartsCase{"relative_drive", "C:x", "C:", "C:", "x", "x", "", false}),
    [](const ::testing::TestParamInfo<PartsCase>& param) { return std::string(param.param.name); });

TEST(VuPath, SetDropsParts)
{
    vuPath path(Vu("/a/b.c"));
    // Reading the extension before Set matters: it makes the path work out its parts once, so the
    // next check would catch a leftover "c".
    EXPECT_EQ(Utf8(path.GetExtension()), "c");
    path.Set(Vu("/a/b.d"));
    EXPECT_EQ(Utf8(path.GetExtension()), "d");
    vuPath copy(path);
    EXPECT_EQ(Utf8(copy.GetFileName()), "b.d");
}

}  // namespace
