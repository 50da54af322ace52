// The toolkit's error list, its table of open files and moving a file aside.

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "cpp/fileio/3ds/ftk3ds_fixture.h"
#include "fileio/3ds/3dsftk/ftk3ds.h"
#include "objects/status.h"

using Ftk3dsFilesTest = Ftk3dsTest;

// The list holds 19 codes. The 20th goes to the overflow code instead, but it still counts as
// pending, sets the status and is the last error's text.
TEST_F(Ftk3dsFilesTest, TheTwentiethErrorIsUnlistedYetPendingAndReported)
{
    OzmStatus status;
    Ftk3dsSetStatus(&status);
    // Exactly 19 errors fill the list without touching the overflow code.
    for (int i = 1; i <= 19; ++i) Ftk3dsPushError(i);
    EXPECT_EQ(Ftk3dsOverflowCode(), 0);
    Ftk3dsClearErrors();
    EXPECT_FALSE(Ftk3dsErrorPending());

    for (int i = 0; i < 19; ++i) Ftk3dsPushError(kFtk3dsErrReadingFile);
    // Cleared so that the checks below see what the 20th error alone put into the status.
    status.Clear();
    Ftk3dsPushError(kFtk3dsErrInvalidChunk);
    EXPECT_TRUE(Ftk3dsErrorPending());
    EXPECT_EQ(Ftk3dsErrorCount(), 19);
    EXPECT_EQ(Ftk3dsOverflowCode(), kFtk3dsErrInvalidChunk);
    EXPECT_EQ(status.GetCode(), OzmStatus::eFailure);
    EXPECT_STREQ(status.GetErrorString(), Ftk3dsErrorText(kFtk3dsErrInvalidChunk));
    EXPECT_STREQ(Ftk3dsLastErrorText(), Ftk3dsErrorText(kFtk3dsErrInvalidChunk));

    // One overflowing error is kept by its own code. A second one replaces it with kFtk3dsNErrors,
    // which only says that there were several.
    Ftk3dsPushError(kFtk3dsErrReadingFile);
    EXPECT_EQ(Ftk3dsOverflowCode(), kFtk3dsNErrors);
    // The status is a local of this test, so it must be unregistered before it goes out of scope;
    // TearDown runs too late for that. The next push must leave the text of the 21st error in it.
    Ftk3dsSetStatus(nullptr);
    Ftk3dsPushError(kFtk3dsErrInvalidArg);
    EXPECT_STREQ(status.GetErrorString(), Ftk3dsErrorText(kFtk3dsErrReadingFile)) << "unregistered";

    Ftk3dsClearErrors();
    EXPECT_EQ(Ftk3dsErrorCount(), 0);
    EXPECT_EQ(Ftk3dsOverflowCode(), 0);
    // Code 0 means no error, so pushing it records nothing.
    Ftk3dsPushError(0);
    EXPECT_FALSE(Ftk3dsErrorPending());
}

TEST_F(Ftk3dsFilesTest, ErrorTexts)
{
    EXPECT_STREQ(Ftk3dsErrorText(0), "3DS-NO_FTK_ERRORS: No errors are pending");
    EXPECT_STREQ(Ftk3dsErrorText(22), "3DS-N_ERRORS: More errors were reported then could be recorded.");
    // Codes 20 and 21 have no text although 19 and 22 around them do, so a plain range check on
    // the code would not be enough.
    for (int code : {20, 21, 23, -1}) EXPECT_STREQ(Ftk3dsErrorText(code), "Unknown error code was encountered") << code;
    EXPECT_STREQ(Ftk3dsErrorText(19),
                 "3DS-ERR_TOO_MANY_FILES: The toolkit has reached its maximum open file limit of 252 files.");
}

struct ModeCase
{
    const char* id;
    std::string mode;
    std::vector<int> errors;
};

class Ftk3dsOpenModeTest : public Ftk3dsTest, public ::testing::WithParamInterface<ModeCase>
{};

// The file exists and could be opened for reading, so the refusal comes from the mode alone.
TEST_P(Ftk3dsOpenModeTest, RefusedModes)
{
    const std::string path = Write("abc");
    EXPECT_EQ(Ftk3dsOpenFile(path.c_str(), GetParam().mode.c_str()), nullptr);
    EXPECT_EQ(Errors(), GetParam().errors);
}

// A mode that is too long records two codes: 18, the same one Ftk3dsStringLength gives for a
// string over its limit, and then 10 for the open that failed.
INSTANTIATE_TEST_SUITE_P(Modes, Ftk3dsOpenModeTest,
                         ::testing::Values(ModeCase{"append", "a", {10}},
                                           ModeCase{"thirty_one_characters", std::string(31, 'b'), {18, 10}}),
                         [](const auto& param) { return std::string(param.param.id); });

TEST_F(Ftk3dsFilesTest, AStaleErrorRefusesAnOpen)
{
    const std::string path = Write("abc");
    Ftk3dsPushError(kFtk3dsErrReadingFile);
    EXPECT_EQ(Ftk3dsOpenFile(path.c_str(), "rb"), nullptr);
    // The stale 13 stays in the list and the refused open adds its 10 behind it. Callers must
    // clear old errors before they open a file.
    EXPECT_EQ(Errors(), (std::vector<int>{13, 10}));
}

TEST_F(Ftk3dsFilesTest, TheSamePathTwiceIsOneRecordAndFreedSlotsAreReused)
{
    const std::string a = Write("a", "a.3ds"), b = Write("b", "b.3ds"), c = Write("c", "c.3ds");
    Ftk3dsFile* first = Ftk3dsOpenFile(a.c_str(), "rb");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Ftk3dsOpenFile(a.c_str(), "rb"), first);
    Ftk3dsFile* second = Ftk3dsOpenFile(b.c_str(), "rb");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->fileSlot, 0);
    EXPECT_EQ(second->fileSlot, 1) << "the repeated open took no slot";
    EXPECT_EQ(Ftk3dsFindOpenFile(a.c_str()), first);

    // The path was opened twice, yet one close frees the record: repeated opens are not counted.
    Ftk3dsCloseFile(first);
    EXPECT_FALSE(Ftk3dsIsFileSlotValid(0));
    Ftk3dsFile* third = Ftk3dsOpenFile(c.c_str(), "rb");
    ASSERT_NE(third, nullptr);
    // The new file takes the freed slot 0, not slot 2 after the one still in use.
    EXPECT_EQ(third->fileSlot, 0);
    EXPECT_EQ(Ftk3dsFileAtSlot(0), third);
    EXPECT_FALSE(Ftk3dsIsFileSlotValid(kFtk3dsNoSlot));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(Ftk3dsFilesTest, CloseAllClosesEveryFileWithAnErrorPending)
{
    const std::string a = Write("a", "a.3ds"), b = Write("b", "b.3ds");
    ASSERT_NE(Ftk3dsOpenFile(a.c_str(), "rb"), nullptr);
    ASSERT_NE(Ftk3dsOpenFile(b.c_str(), "rb"), nullptr);
    // A pending error makes an open fail, but it must not keep files from being closed.
    Ftk3dsPushError(kFtk3dsErrReadingFile);
    Ftk3dsCloseAllFiles();
    EXPECT_EQ(Ftk3dsFileAtSlot(0), nullptr);
    EXPECT_EQ(Ftk3dsFileAtSlot(1), nullptr);
    EXPECT_EQ(Ftk3dsCurrentFile(), nullptr);
    EXPECT_EQ(Ftk3dsFindOpenFile(a.c_str()), nullptr);
}

TEST_F(Ftk3dsFilesTest, WritingAFileOpenForReadingMovesItAsideInItsFolder)
{
    const std::string path = Write("0123456789");
    Ftk3dsFile* reader = Ftk3dsOpenFile(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    Ftk3dsSetCurrentFile(reader);
    // Seek works on the current file, so the reader is made current first. Offset 4 is the
    // position that has to survive the move.
    Ftk3dsSeek(4);
    Ftk3dsFile* writer = Ftk3dsOpenFile(path.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(Errors().empty());
    ASSERT_NE(std::string(reader->path), path);
    EXPECT_EQ(std::filesystem::path(reader->path).parent_path(), std::filesystem::path(path).parent_path());
    EXPECT_TRUE(reader->removeOnClose);

    // Reading goes on in the copy, where it was.
    Ftk3dsSetCurrentFile(reader);
    // The bytes are the digits in order, so offset 4 reads '4'. A copy reopened at its start would
    // give '0'.
    EXPECT_EQ(Ftk3dsReadByte(), '4');
    // The path is copied because the record is not to be used after the close.
    const std::string aside = reader->path;
    Ftk3dsCloseFile(reader);
    EXPECT_FALSE(std::filesystem::exists(aside));
    // Only the copy is removed on close. The original path now belongs to the writer and stays.
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Ftk3dsFilesTest, AFailedMoveAsideLeavesTheUsersFileInPlace)
{
    // A folder path too long for the name of the copy.
    std::string folder = mFolder.Path();
    // Each level adds a slash and 200 characters, 603 in all. Every single name stays short enough
    // for the file system while the whole path grows. The folders are made one by one because
    // create_directory makes only the last level.
    for (int i = 0; i < 3; ++i)
    {
        folder += "/" + std::string(200, char('a' + i));
        std::filesystem::create_directory(folder);
    }
    const std::string path = folder + "/in.3ds";
    WriteBytes(path, "0123456789");
    Ftk3dsFile* reader = Ftk3dsOpenFile(path.c_str(), "rb");
    ASSERT_NE(reader, nullptr);
    Ftk3dsMoveFileAside(reader);
    EXPECT_EQ(Errors(), (std::vector<int>{kFtk3dsErrOpeningFile}));
    EXPECT_EQ(std::string(reader->path), path);
    EXPECT_FALSE(reader->removeOnClose);
    EXPECT_EQ(ReadBytes(path), "0123456789");
    // The only entry left in the folder is in.3ds itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1) << "no copy left behind";
}

TEST_F(Ftk3dsFilesTest, PrimitivesReadLittleEndianAndShortReadsRecordThirteen)
{
    ChunkBuilder3ds b;
    b.U8(7).U16(0x1234).U32(0xA1B2C3D4).F32(2.5f).Str("name").U16(1).U16(2).U16(3).U16(4);
    Ftk3dsFile* file = Open(b.Take());
    Ftk3dsSetCurrentFile(file);
    EXPECT_EQ(Ftk3dsReadByte(), 7);
    EXPECT_EQ(Ftk3dsReadWord(), 0x1234);
    EXPECT_EQ(Ftk3dsReadDword(), 0xA1B2C3D4u);
    EXPECT_EQ(Ftk3dsReadFloat(), 2.5f);
    char* name = nullptr;
    Ftk3dsReadString(&name, 63);
    EXPECT_STREQ(name, "name");
    Ftk3dsMemFree(name);
    Ftk3dsFace face;
    // A face is four words, three corners and the flag. These are the last eight bytes of the
    // file.
    Ftk3dsReadFace(&face);
    EXPECT_EQ(face.v1, 1);
    EXPECT_EQ(face.flag, 4);
    EXPECT_TRUE(Errors().empty());
    // Nothing is left to read, so the result is 0. A caller can tell that from a stored zero only
    // by the error list.
    EXPECT_EQ(Ftk3dsReadDword(), 0u);
    EXPECT_EQ(Errors(), (std::vector<int>{13}));
}

TEST_F(Ftk3dsFilesTest, NameLimits)
{
    // 63 characters and the terminator are read whole; a 64th character
    // without terminator is refused.
    ChunkBuilder3ds b;
    b.Str(std::string(63, 'x')).Bytes(std::string(64, 'y'));
    Ftk3dsSetCurrentFile(Open(b.Take()));
    char* name = nullptr;
    Ftk3dsReadString(&name, 63);
    EXPECT_EQ(std::string(name), std::string(63, 'x'));
    Ftk3dsMemFree(name);
    name = nullptr;
    // name is null before the call and must still be null afterwards, so a refused name leaves
    // nothing to free.
    Ftk3dsReadString(&name, 63);
    EXPECT_EQ(name, nullptr);
    EXPECT_EQ(Errors(), (std::vector<int>{13}));
    Ftk3dsClearErrors();
    // A string over the limit gives length 0 with error 18, not a length cut to 3.
    EXPECT_EQ(Ftk3dsStringLength("abcd", 3), 0u);
    EXPECT_EQ(Errors(), (std::vector<int>{18}));
}

// A plain TEST, because the fixture's own mLock would still be held by this thread at the join,
// and the other thread could then never finish.
TEST(Ftk3dsLockTest, AnotherThreadWaitsForTheWholeHold)
{
    std::atomic<bool> entered{false};
    // Declared outside the block so that the join comes after both locks are released. Joining
    // inside it would wait forever.
    std::thread other;
    {
        Ftk3dsLock lock;
        Ftk3dsLock again;  // the holder may take it again, as nested work does
        other = std::thread([&] {
            Ftk3dsLock theirs;
            entered = true;
        });
        // This gives the other thread time to reach the lock. If it starts late the check passes
        // anyway, so the test can miss a broken lock but does not fail a working one.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(entered);
    }
    other.join();
    EXPECT_TRUE(entered);
}

TEST_F(Ftk3dsFilesTest, TheTableHoldsTwoHundredFiftyTwoFiles)
{
    // Each file has its own name, since opening the same path again would return the existing
    // record and fill no slot.
    for (int i = 0; i < kFtk3dsMaxFiles; ++i)
        ASSERT_NE(Ftk3dsOpenFile(Write("x", "f" + std::to_string(i)).c_str(), "rb"), nullptr) << i;
    EXPECT_TRUE(Errors().empty());
    // One more opens all the same, without a slot, and records error 19.
    Ftk3dsFile* extra = Ftk3dsOpenFile(Write("x", "extra").c_str(), "rb");
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(extra->fileSlot, kFtk3dsNoSlot);
    EXPECT_EQ(Errors(), (std::vector<int>{kFtk3dsErrTooManyFiles}));
    Ftk3dsCloseFile(extra);
    EXPECT_NE(Ftk3dsFileAtSlot(0), nullptr) << "closing a file without slot frees none";
}
