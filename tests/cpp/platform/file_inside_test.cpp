// Opening a file only inside a folder: what a path names is judged with its
// links and ".." resolved, and only a regular file is ever opened.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/file_inside.h"
#include "support/temp_folder.h"

namespace {
// One path to open and what must come of it. The row's bytes are compared only when result is
// eOzmPlatformInsideOpened, which is why the refused rows leave them empty.
struct InsideCase
{
    const char* id;
    const char* path;  // relative to the test's folder unless absolute
    EOzmPlatformInside result;
    const char* bytes;  // what an opened file holds
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const InsideCase& c)
{
    return out << c.id;
}

// root/secret.txt lies outside root/in, the folder files may come from.
const InsideCase kInsideCases[] = {
    {"Plain", "in/tex.png", eOzmPlatformInsideOpened, "tex"},
    {"Nested", "in/sub/deep.png", eOzmPlatformInsideOpened, "deep"},
    {"DotsThatStayInside", "in/sub/../tex.png", eOzmPlatformInsideOpened, "tex"},
    {"LinkLeadingInside", "in/alias.png", eOzmPlatformInsideOpened, "tex"},
    {"DotsLeadingOut", "in/../secret.txt", eOzmPlatformInsideOutside, ""},
    {"AbsoluteOutside", "/dev/null", eOzmPlatformInsideOutside, ""},
    {"LinkLeadingOut", "in/link.png", eOzmPlatformInsideOutside, ""},
    {"FolderLinkLeadingOut", "in/away/secret.txt", eOzmPlatformInsideOutside, ""},
    {"Pipe", "in/pipe.png", eOzmPlatformInsideNotRegular, ""},
    {"Folder", "in/sub", eOzmPlatformInsideNotRegular, ""},
    {"Missing", "in/missing.png", eOzmPlatformInsideMissing, ""},
};

class PlatformOpenInside : public ::testing::TestWithParam<InsideCase>
{};

TEST_P(PlatformOpenInside, OpensRegularFilesBelowTheFolderOnly)
{
    const InsideCase& c = GetParam();
    TempFolder root;
    ASSERT_EQ(mkdir((root / "in").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root / "in/sub").c_str(), 0755), 0);
    ASSERT_TRUE(WriteBytes(root / "in/tex.png", "tex"));
    ASSERT_TRUE(WriteBytes(root / "in/sub/deep.png", "deep"));
    ASSERT_TRUE(WriteBytes(root / "secret.txt", "secret"));
    // The link's text is relative, so it resolves from in/, the folder that holds the link, and
    // not from the process's working folder.
    ASSERT_EQ(symlink("tex.png", (root / "in/alias.png").c_str()), 0);
    // in/link.png sits in the allowed folder and only its target lies outside, so a check of the
    // path's text alone would let it through.
    ASSERT_EQ(symlink((root / "secret.txt").c_str(), (root / "in/link.png").c_str()), 0);
    ASSERT_EQ(symlink(root.Path().c_str(), (root / "in/away").c_str()), 0);
    // A plain blocking open of a FIFO for reading waits for a writer, and none comes here, so the
    // Pipe row also needs the call to return without waiting.
    ASSERT_EQ(mkfifo((root / "in/pipe.png").c_str(), 0600), 0);

    const std::string path = c.path[0] == '/' ? std::string(c.path) : root / c.path;
    OzmPlatformFileInfo info;
    // Starting from Opened makes a call that never writes result fail in the refused rows.
    EOzmPlatformInside result = eOzmPlatformInsideOpened;
    FILE* file = OzmPlatformOpenRegularFileInside((root / "in").c_str(), path.c_str(), info, result);
    EXPECT_EQ(result, c.result);
    ASSERT_EQ(file != nullptr, c.result == eOzmPlatformInsideOpened);
    if (!file) return;
    // Zero-filled and read one byte short, so the text stays terminated for EXPECT_STREQ.
    char bytes[16] = {};
    EXPECT_EQ(std::fread(bytes, 1, sizeof(bytes) - 1, file), std::strlen(c.bytes));
    EXPECT_STREQ(bytes, c.bytes);
    EXPECT_EQ(info.type, eOzmPlatformRegularFile);
    std::fclose(file);
}

INSTANTIATE_TEST_SUITE_P(Paths, PlatformOpenInside, ::testing::ValuesIn(kInsideCases),
                         [](const ::testing::TestParamInfo<InsideCase>& row) { return std::string(row.param.id); });

TEST(PlatformOpenInside, AFolderThatIsALinkIsTakenAsWhereItLeads)
{
    // The caller's folder may pass through links; what lies below it may not.
    TempFolder root;
    ASSERT_EQ(mkdir((root / "real").c_str(), 0755), 0);
    ASSERT_TRUE(WriteBytes(root / "real/tex.png", "tex"));
    ASSERT_EQ(symlink((root / "real").c_str(), (root / "named").c_str()), 0);
    OzmPlatformFileInfo info;
    // Starts as something other than the expected value, so the call has to write it.
    EOzmPlatformInside result = eOzmPlatformInsideMissing;
    FILE* file =
        OzmPlatformOpenRegularFileInside((root / "named").c_str(), (root / "named/tex.png").c_str(), info, result);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(result, eOzmPlatformInsideOpened);
    std::fclose(file);
}
}  // namespace
