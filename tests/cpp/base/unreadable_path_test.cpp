// Why a path cannot be read, in the system's words, without ever opening
// what is no regular file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "base/unreadable_path.h"
#include "support/temp_folder.h"

namespace {
TEST(OzmWhyUnreadable, TellsTheSystemsReason)
{
    TempFolder folder;
    const std::string file = folder / "a.obj";
    std::ofstream(file) << "v 0 0 0\n";
    const std::string fifo = folder / "pipe.obj";
    // A named pipe is made for the table below because its metadata can be read at once, while its
    // contents cannot.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // An empty reason means the path can be read. The entry that goes on below a regular file
    // fails on the way to its last part, so it gets another reason than a name that is merely
    // missing.
    const struct
    {
        std::string mPath;
        const char* mWhy;
    } cases[] = {
        {file, ""},
        {folder / "missing.obj", "No such file or directory"},
        {folder.Path(), "Is a directory"},
        {file + "/inner.obj", "Not a directory"},
        // Opening a pipe would wait for a writer.
        {fifo, "Not a regular file"},
        {"", "No such file or directory"},
    };
    for (const auto& c : cases) EXPECT_STREQ(OzmWhyUnreadable(c.mPath.c_str()).Buffer(), c.mWhy) << c.mPath;
    // Null gets the same reason as the empty path in the table.
    EXPECT_STREQ(OzmWhyUnreadable(nullptr).Buffer(), "No such file or directory");
}

TEST(OzmWhyUnreadable, TellsAFileNotAllowed)
{
    // Root may read a file whatever its mode bits say, so the refusal expected below could not
    // occur.
    if (geteuid() == 0) GTEST_SKIP() << "every file reads for root: the Python table checks this in a child";
    TempFolder folder;
    const std::string file = folder / "locked.obj";
    std::ofstream(file) << "v 0 0 0\n";
    // Mode 0 takes the right to read even from the owner, who runs this test. Deleting the file
    // later needs rights on its folder, not on the file, so the mode need not be set back.
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    EXPECT_STREQ(OzmWhyUnreadable(file.c_str()).Buffer(), "Permission denied");
}
}  // namespace
