// Files opened with OzmDiskFile::OpenReplacing: written beside their
// target, which they replace only once committed whole; failures leave the
// target as it was, no stray file behind, and say which path and why.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/buffered_disk_file.h"
#include "base/disk_file.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

namespace {
// Gives the names sorted, because directory_iterator promises no order and the tests compare the
// result with a fixed list. The iterator skips "." and "..", so a stray file is the only thing
// that can make the list longer than expected.
std::vector<std::string> Entries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Asks lstat, not stat, so a symbolic link reports its own type instead of that of the file it
// points to. A path that does not exist gives 0, which fails S_ISREG as well as a permission
// check.
mode_t ModeOf(const std::string& path)
{
    struct stat record;
    return lstat(path.c_str(), &record) == 0 ? record.st_mode : 0;
}

// The plain file and the buffered one the native codec writes through.
class ReplacingFile : public testing::TestWithParam<bool>
{
protected:
    std::unique_ptr<OzmDiskFile> NewFile() const
    {
        if (!GetParam()) return std::make_unique<OzmDiskFile>();
        auto file = std::make_unique<OzmBufferedDiskFile>();
        // A buffer this small fills after little more than one of the 1000-byte pieces written
        // below, so the buffered variant has to write to disk in the middle of a test, not just at
        // its end.
        file->SetBufferSize(1024);
        return file;
    }
    // Must stay declared ahead of mTarget, whose initializer uses it: members are built in the
    // order of their declaration.
    TempFolder mFolder;
    std::string mTarget = mFolder / "out.txt";
};

TEST_P(ReplacingFile, TakesTheTargetsPlaceOnlyWhenCommitted)
{
    ASSERT_TRUE(WriteBytes(mTarget, "previous"));
    // A mode that a newly created file would not get under the common umask of 022 (that gives
    // 0644), so finding 0640 after the commit means it was carried over from the old file.
    ASSERT_EQ(chmod(mTarget.c_str(), 0640), 0);
    auto file = NewFile();
    ASSERT_TRUE(file->OpenReplacing(mTarget.c_str(), 3));
    EXPECT_TRUE(file->IsReplacing());
    EXPECT_STREQ(file->GetFilePath(), mTarget.c_str());
    ASSERT_EQ(file->Write("new content", 11), 11u);
    EXPECT_EQ(ReadBytes(mTarget), "previous") << "untouched until the commit";
    EXPECT_EQ(Entries(mFolder.Path()).size(), 2u) << "the target and the file being written";
    ASSERT_TRUE(file->Commit()) << file->DescribeFailure().Buffer();
    EXPECT_EQ(ReadBytes(mTarget), "new content");
    EXPECT_EQ(ModeOf(mTarget) & 07777, 0640u) << "the replaced file's permissions are kept";
    EXPECT_EQ(Entries(mFolder.Path()), std::vector<std::string>{"out.txt"});
    EXPECT_STREQ(file->DescribeFailure().Buffer(), "");

    // Closed without a commit: the previous file stays, and where there was
    // none, none appears.
    ASSERT_TRUE(file->OpenReplacing(mTarget.c_str(), 4));
    ASSERT_EQ(file->Write("dropped", 7), 7u);
    // Dropping the written bytes is not a failure: Close still returns true here.
    EXPECT_TRUE(file->Close());
    EXPECT_EQ(ReadBytes(mTarget), "new content");
    const std::string fresh = mFolder / "fresh.txt";
    ASSERT_TRUE(file->OpenReplacing(fresh.c_str()));
    file.reset();  // the destructor drops it too
    EXPECT_EQ(Entries(mFolder.Path()), std::vector<std::string>{"out.txt"});
}

TEST_P(ReplacingFile, ALinkAtTheTargetIsReplacedNeverFollowed)
{
    const std::string victim = mFolder / "victim.txt";
    ASSERT_TRUE(WriteBytes(victim, "victim's own"));
    std::filesystem::create_symlink(victim, mTarget);
    const std::string dangling = mFolder / "dangling.txt";
    // This link points to a name that does not exist. Following it would create nowhere.txt, which
    // the listing at the end would show.
    std::filesystem::create_symlink(mFolder / "nowhere.txt", dangling);
    for (const std::string& path : {mTarget, dangling})
    {
        SCOPED_TRACE(path);
        auto file = NewFile();
        ASSERT_TRUE(file->OpenReplacing(path.c_str()));
        ASSERT_EQ(file->Write("written", 7), 7u);
        ASSERT_TRUE(file->Commit()) << file->DescribeFailure().Buffer();
        // ModeOf does not follow links, so this fails if the link itself is still there, even if
        // the content read through it is right.
        EXPECT_TRUE(S_ISREG(ModeOf(path))) << "a file of its own stands in the link's place";
        EXPECT_EQ(ReadBytes(path), "written");
    }
    EXPECT_EQ(ReadBytes(victim), "victim's own");
    EXPECT_EQ(Entries(mFolder.Path()), (std::vector<std::string>{"dangling.txt", "out.txt", "victim.txt"}));
}

// Ten pieces of 1000 bytes fill the limit of 10000 exactly and the eleventh cannot fit. The
// buffered file may accept a few pieces into memory before its write fails, so the test fixes no
// piece at which the loop must stop, only the outcome.
TEST_P(ReplacingFile, AWriteCutShortLeavesThePreviousFileAndSaysWhere)
{
    ASSERT_TRUE(WriteBytes(mTarget, "previous"));
    auto file = NewFile();
    ASSERT_TRUE(file->OpenReplacing(mTarget.c_str()));
    const std::string piece(1000, 'x');
    bool written = true;
    {
        FileSizeLimit limit(10000);
        // The 64 pieces make 64000 bytes, far more than limit and buffer together, so a failure
        // has to show up. The loop ends at the first short write.
        for (int i = 0; i < 64 && written; ++i) written = file->Write(piece.data(), piece.size()) == piece.size();
        // Commits while the limit object is still alive, so bytes waiting in a buffer meet the
        // same limit.
        EXPECT_FALSE(file->Commit()) << "a failed write is never committed";
    }
    EXPECT_EQ(ReadBytes(mTarget), "previous");
    EXPECT_EQ(Entries(mFolder.Path()), std::vector<std::string>{"out.txt"});
    // Names the target, not the file written beside it. Bytes 0 to 9999 fit, so 10000 is the
    // offset of the first one refused, the same with and without a buffer.
    EXPECT_EQ(std::string(file->DescribeFailure().Buffer()), mTarget + ": byte 10000: File too large");
    EXPECT_EQ(file->GetFailureError(), EFBIG);
}

INSTANTIATE_TEST_SUITE_P(Files, ReplacingFile, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "buffered" : "plain"; });

// What cannot be replaced is refused at the open, naming the path and the
// reason, and nothing is made.
struct RefusedCase
{
    // Becomes part of the test's name, where googletest accepts just letters, digits and
    // underscores.
    const char* id;
    const char* path;  // under the test's folder
    const char* reason;
};
// The reasons are compared word for word. They are the system's error texts, except the one for
// the pipe, which no errno value describes.
const RefusedCase kRefusedCases[] = {
    {"folder", "folder", "Is a directory"},
    {"name_ending_in_a_separator", "folder/", "Is a directory"},
    {"missing_folder", "missing/out.txt", "No such file or directory"},
    {"pipe", "pipe", "not a regular file"},
    {"folder_that_is_a_file", "plain/out.txt", "Not a directory"},
};

class RefusedTarget : public testing::TestWithParam<RefusedCase>
{};

TEST_P(RefusedTarget, NamesThePathAndTheReason)
{
    TempFolder folder;
    std::filesystem::create_directory(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    ASSERT_TRUE(WriteBytes(folder / "plain", "plain"));
    // Taken after the setup, so any difference later comes from the refused open. Entries looks at
    // the top level alone, which is why the inner folder is checked for emptiness separately.
    const std::vector<std::string> before = Entries(folder.Path());
    const std::string path = folder / GetParam().path;
    // Declared after the folder and so destroyed before it: the last open below is never
    // committed, and its file is dropped while the folder still exists.
    OzmDiskFile file;
    EXPECT_FALSE(file.OpenReplacing(path.c_str()));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(std::string(file.DescribeFailure().Buffer()), path + ": " + GetParam().reason);
    EXPECT_EQ(Entries(folder.Path()), before);
    EXPECT_TRUE(std::filesystem::is_empty(folder / "folder"));
    // Another open starts afresh.
    ASSERT_TRUE(file.OpenReplacing((folder / "fine.txt").c_str()));
    EXPECT_STREQ(file.DescribeFailure().Buffer(), "");
}

INSTANTIATE_TEST_SUITE_P(Targets, RefusedTarget, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& param) { return param.param.id; });

// A copy that must never replace anything: an entry that took the name
// meanwhile wins, whatever it is.
TEST(ReplacingFileKeepingEntries, AnEntryMadeMeanwhileIsKept)
{
    TempFolder folder;
    const std::string target = folder / "copy.png";
    OzmDiskFile file;
    ASSERT_TRUE(file.OpenReplacing(target.c_str(), 3, true, false));
    ASSERT_EQ(file.Write("copy", 4), 4u);
    // The entry appears between open and commit, so a check made at the open cannot notice it. The
    // commit itself has to refuse the taken name.
    ASSERT_TRUE(WriteBytes(target, "theirs"));
    EXPECT_FALSE(file.Commit());
    EXPECT_EQ(file.GetFailureError(), EEXIST);
    EXPECT_EQ(ReadBytes(target), "theirs");
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"copy.png"});

    // With the name free again, the same open and commit go through, which shows that the entry
    // caused the refusal and not the way the file was opened.
    std::filesystem::remove(target);
    ASSERT_TRUE(file.OpenReplacing(target.c_str(), 3, true, false));
    ASSERT_EQ(file.Write("copy", 4), 4u);
    EXPECT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(target), "copy");
}
}  // namespace
