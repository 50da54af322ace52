/*
 * Tests the plain and the buffered disk file through the same interface: opening, line and word
 * reads, seeks mixed with reads and writes, formatted printing and failures. The mode number given
 * to Open selects reading (1 and 2), writing (3 and 4) or appending (5). Written bytes may stay in
 * memory for a while, so contents are compared on disk after Close or a reopen, and an error may
 * surface later than the write that caused it. Text reads are described by tables of steps, which
 * RunSteps carries out in order on one open file.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "base/buffered_disk_file.h"
#include "base/disk_file.h"
#include "base/file_utils.h"
#include "support/temp_folder.h"

namespace {
// Lets one test body run on both classes through the base pointer. A bufferSize of 0 keeps the
// default, and the plain file ignores the argument.
std::unique_ptr<OzmDiskFile> MakeFile(bool buffered, OzmUInt64 bufferSize = 0)
{
    if (!buffered) return std::make_unique<OzmDiskFile>();
    auto file = std::make_unique<OzmBufferedDiskFile>();
    if (bufferSize) file->SetBufferSize(bufferSize);
    return file;
}

// ---------------------------------------------------------------- opening

TEST(DiskFileOpen, RefusesMissingFoldersBadModesAndForeignPaths)
{
    TempFolder dir;
    OzmDiskFile file;
    EXPECT_TRUE(file.Close()) << "closing a closed file";
    // Reading never creates the file, so a missing one is an error.
    EXPECT_FALSE(file.Open((dir / "missing").c_str(), 1));
    EXPECT_FALSE(file.Open(dir.Path().c_str(), 3)) << "a folder";
    EXPECT_FALSE(file.Open((dir / "x").c_str(), 6));
    EXPECT_FALSE(file.Open((dir / "x").c_str(), 0));
    EXPECT_FALSE(file.Open(nullptr, 3));
    // A drive path names nothing here: no file named "C:..." appears.
    std::string foreign = "C:" + dir.Path() + "/x";
    EXPECT_FALSE(file.Open(foreign.c_str(), 3));
    EXPECT_FALSE(file.IsOpen());
    // After failed opens the path reads as an empty string, the same as after Close below.
    EXPECT_STREQ(file.GetFilePath(), "");

    ASSERT_TRUE(file.Open((dir / "x").c_str(), 3));
    EXPECT_STREQ(file.GetFilePath(), (dir / "x").c_str());
    EXPECT_TRUE(file.Close());
    EXPECT_STREQ(file.GetFilePath(), "");
}

TEST(DiskFileOpen, BackslashesAreSeparators)
{
    TempFolder dir;
    std::string windowsStyle = dir.Path() + "\\out.txt";
    OzmDiskFile file;
    ASSERT_TRUE(file.Open(windowsStyle.c_str(), 3));
    EXPECT_EQ(file.Write("hi", 2), 2u);
    EXPECT_TRUE(file.Close());
    // The backslash has become a folder separator: the file is out.txt inside the folder, not one
    // with a backslash in its name.
    EXPECT_EQ(ReadBytes(dir / "out.txt"), "hi");
}

TEST(DiskFileOpen, AppendModeAndReopenWritesOutTheFirstFile)
{
    // Declared before the file and therefore destroyed after it, which matters here because the
    // file is still open on b when the test ends.
    TempFolder dir;
    WriteBytes(dir / "a", "12");
    OzmDiskFile file;
    ASSERT_TRUE(file.Open((dir / "a").c_str(), 5));
    file.Write("34", 2);
    // Opening another file must not lose what the first one still buffers.
    ASSERT_TRUE(file.Open((dir / "b").c_str(), 3));
    EXPECT_EQ(ReadBytes(dir / "a"), "1234");
    EXPECT_STREQ(file.GetFilePath(), (dir / "b").c_str());
}

TEST(DiskFileOpen, BufferSizeIsFixedAtOpen)
{
    TempFolder dir;
    OzmBufferedDiskFile file;
    EXPECT_EQ(file.GetBufferSize(), 8192u);
    file.SetBufferSize(100000000);
    ASSERT_TRUE(file.Open((dir / "big").c_str(), 3));
    // The request for 100000000 bytes is capped at 33554432, which is 32 MiB.
    EXPECT_EQ(file.GetBufferSize(), 33554432u);
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(OzmFileGetSize((dir / "big").c_str()), 0) << "held in the buffer";
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir / "big"), "abc");

    // A size of 0 asks for the default again, as the check after the next Open shows.
    file.SetBufferSize(0);
    ASSERT_TRUE(file.Open((dir / "big").c_str(), 1));
    EXPECT_EQ(file.GetBufferSize(), 8192u);
    EXPECT_FALSE(file.Open((dir / "big").c_str(), 5)) << "append is not a buffered mode";
}

// ---------------------------------------------------------------- text reads

struct ReadStep
{
    // Counts the terminating NUL, so size 4 yields at most three characters. "ab\r\n" read with
    // size 4 gives "ab\r", and the LF is left to be a line of its own.
    int size;
    bool word;
    // An empty string is not the same as null: a line read of size 1 gives "" and size 0 gives
    // null. Neither consumes anything, so the next step still reads "ab".
    std::optional<std::string> expected;  // nullopt: the read gives null
};

struct TextCase
{
    const char* name;
    std::string content;
    std::vector<ReadStep> steps;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

// Each step goes on where the one before stopped, so a step that takes too much or too little also
// fails the steps after it.
void RunSteps(OzmDiskFile& file, const TextCase& c)
{
    char buffer[64];
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const ReadStep& step = c.steps[i];
        // Filled anew before each read, so a missing terminator would show up as trailing z
        // characters.
        std::memset(buffer, 'z', sizeof buffer);
        char* got = file.ReadString(buffer, step.size, step.word);
        if (!step.expected)
        {
            EXPECT_EQ(got, nullptr) << c.name << " step " << i;
        }
        else
        {
            // ReadString must return the caller's own buffer. ASSERT is needed since building a
            // std::string from null on the next line is not allowed; it leaves RunSteps only, not
            // the calling test.
            ASSERT_EQ(got, buffer) << c.name << " step " << i;
            EXPECT_EQ(std::string(got), *step.expected) << c.name << " step " << i;
        }
    }
}

// The read expected at the end of the file. It has to stand before the tables that copy it,
// because globals in one source file are initialised in order.
const ReadStep kNull{16, false, std::nullopt};

// Line reads keep CR, LF and CR LF; these hold for both file classes.
// clang-format off
const TextCase kLineCases[] = {
    {"crlf_no_room_for_lf", "ab\r\n", {{4, false, "ab\r"}, {4, false, "\n"}, kNull}},
    {"crlf_with_room", "ab\r\n", {{5, false, "ab\r\n"}, kNull}},
    {"lone_cr_ends_line", "ab\rcd", {{16, false, "ab\r"}, {16, false, "cd"}, kNull}},
    {"lf_lines", "x\ny\n", {{16, false, "x\n"}, {16, false, "y\n"}, kNull}},
    {"cr_cr_lf", "\r\r\n", {{16, false, "\r"}, {16, false, "\r\n"}, kNull}},
    {"line_longer_than_buffer", "abcdef\n", {{4, false, "abc"}, {4, false, "def"}, {4, false, "\n"}, kNull}},
    {"size_one_gives_empty", "ab", {{1, false, ""}, {16, false, "ab"}, kNull}},
    {"size_zero_gives_null", "ab", {{0, false, std::nullopt}, {16, false, "ab"}}},
    {"empty_file", "", {kNull}},
};
// clang-format on

// Word reads of the plain file skip any white space before the word.
// clang-format off
const TextCase kPlainWordCases[] = {
    {"word_leaves_blank_unread", "  xy z", {{8, true, "xy"}, {8, false, " z"}, kNull}},
    {"words_across_lines", "ab\r\n\tcd\n", {{8, true, "ab"}, {8, true, "cd"}, {8, true, std::nullopt}}},
    {"word_filling_buffer_continues", "abcdef", {{4, true, "abc"}, {4, true, "def"}, {4, true, std::nullopt}}},
    {"only_white_space", " \n\t ", {{8, true, std::nullopt}}},
    {"word_size_one", "ab", {{1, true, std::nullopt}, {8, true, "ab"}}},
};
// clang-format on

// Word reads of the buffered file skip only CR and LF before the word.
const TextCase kBufferedWordCases[] = {
    {"word_after_line_end", "\r\nxy z", {{8, true, "xy"}, {8, true, " z"}, {8, true, std::nullopt}}},
    {"word_stops_at_tab", "ab\tcd", {{8, true, "ab"}, {8, false, "\tcd"}}},
    {"word_filling_buffer_continues", "abcdef", {{4, true, "abc"}, {4, true, "def"}, {4, true, std::nullopt}}},
};

class PlainTextReads : public ::testing::TestWithParam<TextCase>
{};

TEST_P(PlainTextReads, ReadsAsExpected)
{
    TempFolder dir;
    WriteBytes(dir / "t", GetParam().content);
    OzmDiskFile file;
    ASSERT_TRUE(file.Open((dir / "t").c_str(), 1, false));
    RunSteps(file, GetParam());
}

// The row's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique within its table.
std::string PlainName(const ::testing::TestParamInfo<TextCase>& info)
{
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Lines, PlainTextReads, ::testing::ValuesIn(kLineCases), PlainName);
INSTANTIATE_TEST_SUITE_P(Words, PlainTextReads, ::testing::ValuesIn(kPlainWordCases), PlainName);

// Each case runs with buffers so small that a CR LF pair or a word straddles
// two refills, and with the default.
class BufferedTextReads : public ::testing::TestWithParam<std::tuple<TextCase, int>>
{};

TEST_P(BufferedTextReads, ReadsAsExpected)
{
    const auto& [textCase, bufferSize] = GetParam();
    TempFolder dir;
    WriteBytes(dir / "t", textCase.content);
    OzmBufferedDiskFile file;
    // Set before Open, because the size is fixed once the file is open.
    file.SetBufferSize(OzmUInt64(bufferSize));
    ASSERT_TRUE(file.Open((dir / "t").c_str(), 1));
    RunSteps(file, textCase);
}

std::string BufferedName(const ::testing::TestParamInfo<std::tuple<TextCase, int>>& info)
{
    // The size is appended to keep names apart, since each row runs once per buffer size:
    // lf_lines_buffer1, lf_lines_buffer3 and so on.
    return std::string(std::get<0>(info.param).name) + "_buffer" + std::to_string(std::get<1>(info.param));
}

// Nine rows times three sizes give 27 tests. Size 3 splits "ab\r\n" between CR and LF, and size 1
// needs a refill for every byte.
INSTANTIATE_TEST_SUITE_P(Lines, BufferedTextReads,
                         ::testing::Combine(::testing::ValuesIn(kLineCases), ::testing::Values(1, 3, 8192)),
                         BufferedName);
// Words need their own table here: a blank before a word is kept, so "xy z" gives "xy" and then "
// z", where the plain file would skip the blank.
INSTANTIATE_TEST_SUITE_P(Words, BufferedTextReads,
                         ::testing::Combine(::testing::ValuesIn(kBufferedWordCases), ::testing::Values(1, 3, 8192)),
                         BufferedName);

// ---------------------------------------------------------------- binary data

std::string Pattern(size_t size)
{
    std::string data(size, 0);
    // Neighbouring bytes differ and the pattern repeats only after 26, so data shifted by 1 to 25
    // places does not match.
    for (size_t i = 0; i < size; ++i) data[i] = char('A' + i % 26);
    return data;
}

TEST(BufferedDiskFile, ReadsLargerThanTheBufferKeepOrder)
{
    TempFolder dir;
    std::string data = Pattern(100);
    WriteBytes(dir / "d", data);
    OzmBufferedDiskFile file;
    file.SetBufferSize(16);
    ASSERT_TRUE(file.Open((dir / "d").c_str(), 1));

    char buffer[128];
    // 5 from a fresh buffer, then 11 buffered and 39 read directly.
    ASSERT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), data.substr(0, 5));
    ASSERT_EQ(file.Read(buffer, 50), 50u);
    EXPECT_EQ(std::string(buffer, 50), data.substr(5, 50));
    // Tell reports the position the caller has reached, 5 + 50, whatever has been read ahead into
    // the buffer.
    EXPECT_EQ(file.Tell(), 55);
    ASSERT_EQ(file.Read(buffer, 10), 10u);
    EXPECT_EQ(std::string(buffer, 10), data.substr(55, 10));
    // Back into the bytes still buffered, then past the end.
    EXPECT_EQ(file.Seek(60), 0);
    EXPECT_EQ(file.Tell(), 60);
    EXPECT_FALSE(file.EndOfFile());
    // Asks for more than is left: 100 - 60 = 40 bytes arrive, and this short read is what makes
    // EndOfFile true.
    ASSERT_EQ(file.Read(buffer, 100), 40u);
    EXPECT_EQ(std::string(buffer, 40), data.substr(60));
    EXPECT_TRUE(file.EndOfFile());
    EXPECT_EQ(file.Read(buffer, 1), 0u);
    // Far back: the buffer is dropped and the file read again.
    EXPECT_EQ(file.Seek(-97, SEEK_CUR), 0);
    // The position was 100, so seeking by -97 leads to 3. The seek also has to undo the end of
    // file state, or this read would give nothing.
    ASSERT_EQ(file.Read(buffer, 3), 3u);
    EXPECT_EQ(std::string(buffer, 3), data.substr(3, 3));
    EXPECT_EQ(file.Seek(-2, SEEK_END), 0);
    ASSERT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), data.substr(98));
    EXPECT_EQ(file.Write("x", 1), 0u) << "a file opened for reading takes no writes";
}

TEST(BufferedDiskFile, WriteSeekWrite)
{
    TempFolder dir;
    {
        OzmBufferedDiskFile file;
        ASSERT_TRUE(file.Open((dir / "w").c_str(), 3));
        EXPECT_EQ(file.Write("0123456789", 10), 10u);
        EXPECT_EQ(file.Seek(2), 0);
        EXPECT_EQ(file.Write("X", 1), 1u);
        EXPECT_EQ(file.Tell(), 3);
        // The position is 3 but ten bytes were written. Close must write them all; stopping at the
        // position would leave just "01X".
        EXPECT_TRUE(file.Close());
    }
    EXPECT_EQ(ReadBytes(dir / "w"), "01X3456789");

    // With a 4-byte buffer the seeks cross written-out data both ways.
    OzmBufferedDiskFile file;
    file.SetBufferSize(4);
    ASSERT_TRUE(file.Open((dir / "w").c_str(), 4));
    // Written one byte at a time so that the 4-byte buffer fills and empties along the way,
    // leaving earlier bytes on disk before the first seek.
    for (char c : std::string("0123456789")) ASSERT_EQ(file.Write(&c, 1), 1u);
    EXPECT_EQ(file.Seek(2), 0);
    EXPECT_EQ(file.Write("X", 1), 1u);
    EXPECT_EQ(file.Seek(8), 0);
    EXPECT_EQ(file.Write("Y", 1), 1u);
    // The end is at 10, so Z goes to offset 9 and the position returns to 10; the seek by -4 then
    // leads to 6, where W is written.
    EXPECT_EQ(file.Seek(-1, SEEK_END), 0);
    EXPECT_EQ(file.Write("Z", 1), 1u);
    EXPECT_EQ(file.Tell(), 10);
    EXPECT_EQ(file.Seek(-4, SEEK_CUR), 0);
    EXPECT_EQ(file.Write("W", 1), 1u);
    EXPECT_EQ(file.Write(Pattern(9).c_str(), 9), 9u) << "longer than the buffer";
    EXPECT_TRUE(file.Close());
    // The nine bytes start at 7, right after W, and so cover Y at 8 and Z at 9. The X at 2 and the
    // W at 6 remain, and the file grows to 16 bytes.
    EXPECT_EQ(ReadBytes(dir / "w"), "01X345W" + Pattern(9));
}

TEST(DiskFile, WriteSeekWriteTruncateAndSize)
{
    TempFolder dir;
    OzmDiskFile file;
    ASSERT_TRUE(file.Open((dir / "w").c_str(), 4));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    EXPECT_EQ(file.Seek(2), 0);
    EXPECT_EQ(file.Write("X", 1), 1u);
    // The size must include bytes not yet written out, and finding it must not move the position,
    // which is 3 after the X.
    EXPECT_EQ(file.GetSize(), 10);
    EXPECT_EQ(file.Tell(), 3) << "GetSize keeps the position";
    // The cut must apply after the bytes still in the runtime's buffer.
    EXPECT_TRUE(file.Truncate(4));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadBytes(dir / "w"), "01X3");
}

// ---------------------------------------------------------------- formatting

TEST(DiskFile, PrintTakesOutsideTextOnlyAsAnArgument)
{
    TempFolder dir;
    // Text full of conversions: used as the format itself it would ask for arguments that are not
    // there. Passed for %s it must come out unchanged.
    const std::string outside = "100% %s %n %x";
    std::string longText = Pattern(40000);
    for (bool buffered : {false, true})
    {
        auto file = MakeFile(buffered);
        ASSERT_TRUE(file->Open((dir / "p").c_str(), 3));
        EXPECT_TRUE(file->Print("[%s] %d\n", outside.c_str(), 7));
        // Longer than any fixed formatting buffer: nothing may be cut off.
        EXPECT_TRUE(file->Print("%s", longText.c_str()));
        EXPECT_TRUE(file->Close());
        EXPECT_EQ(ReadBytes(dir / "p"), "[" + outside + "] 7\n" + longText) << "buffered " << buffered;
    }
    OzmDiskFile closed;
    EXPECT_FALSE(closed.Print("%s", "x"));
}

// ---------------------------------------------------------------- failures

TEST(DiskFileFailure, FullDeviceIsReportedByWriteOrClose)
{
    OzmDiskFile plain;
    // This Linux device opens normally but fails writes for lack of space, so errors appear only
    // when bytes really leave the buffer.
    ASSERT_TRUE(plain.Open("/dev/full", 3));
    plain.Write("abc", 3);  // may sit in the runtime's buffer
    EXPECT_FALSE(plain.Close()) << "the bytes never reached the file";

    OzmBufferedDiskFile small;
    small.SetBufferSize(16);
    ASSERT_TRUE(small.Open("/dev/full", 3));
    EXPECT_EQ(small.Write("0123456789", 10), 10u) << "still in the buffer";
    // Ten bytes are held already and ten more exceed 16, so the buffer has to be written out
    // first. That fails, and none of the new bytes are accepted.
    EXPECT_EQ(small.Write("0123456789", 10), 0u) << "the buffer could not be written out";
    EXPECT_NE(small.GetError(), 0);
    EXPECT_EQ(small.Write("0", 1), 0u) << "once failed, later writes fail too";
    EXPECT_FALSE(small.Close());

    // Opening again clears the earlier failure: the write after it is accepted and fails only at
    // Close.
    ASSERT_TRUE(small.Open("/dev/full", 3));
    EXPECT_EQ(small.Write("abc", 3), 3u);
    EXPECT_FALSE(small.Close()) << "the last bytes are written out at close";

    ASSERT_TRUE(small.Open("/dev/full", 3));
    EXPECT_EQ(small.Write("abc", 3), 3u);
    EXPECT_NE(small.Seek(100), 0) << "a seek outside the buffer writes it out first";
    EXPECT_FALSE(small.Close());

    std::string big = Pattern(100);
    ASSERT_TRUE(small.Open("/dev/full", 3));
    // 100 bytes are longer than the 16-byte buffer and go straight to the device, so the failure
    // shows at once and not at Close.
    EXPECT_EQ(small.Write(big.data(), big.size()), 0u) << "written directly";
    EXPECT_FALSE(small.Print("%s", "x"));
    EXPECT_FALSE(small.Close());
}

TEST(DiskFileFailure, ReadOnlyTargetTakesNoBytes)
{
    TempFolder dir;
    WriteBytes(dir / "r", "keep");
    OzmDiskFile plain;
    ASSERT_TRUE(plain.Open((dir / "r").c_str(), 1));
    // The refusal shows twice, as a count of 0 and as an error code that stays until ClearError.
    EXPECT_EQ(plain.Write("xx", 2), 0u);
    EXPECT_NE(plain.GetError(), 0);
    plain.ClearError();
    EXPECT_EQ(plain.GetError(), 0);
    EXPECT_TRUE(plain.Close());

    OzmBufferedDiskFile buffered;
    ASSERT_TRUE(buffered.Open((dir / "r").c_str(), 2));
    EXPECT_EQ(buffered.Write("xx", 2), 0u);
    EXPECT_FALSE(buffered.Print("%s", "xx"));
    EXPECT_FALSE(buffered.Truncate(0));
    EXPECT_EQ(buffered.GetSize(), 0);
    EXPECT_TRUE(buffered.Close());
    // None of the refused calls, Truncate(0) included, may have changed the file.
    EXPECT_EQ(ReadBytes(dir / "r"), "keep");
}

TEST(DiskFileFailure, ClosedFileGivesNeutralResults)
{
    for (bool buffered : {false, true})
    {
        auto file = MakeFile(buffered);
        char buffer[8] = "x";
        // 0 is also what a successful Seek returns, so the result does not tell a caller that the
        // file is closed.
        EXPECT_EQ(file->Seek(3), 0);
        EXPECT_EQ(file->Tell(), 0);
        EXPECT_EQ(file->Read(buffer, 8), 0u);
        EXPECT_EQ(file->Write("a", 1), 0u);
        EXPECT_EQ(file->ReadString(buffer, 8), nullptr);
        EXPECT_FALSE(file->Truncate(0));
        EXPECT_FALSE(file->EndOfFile());
        EXPECT_EQ(file->GetSize(), 0);
        EXPECT_EQ(file->GetError(), 0);
        EXPECT_TRUE(file->Close());
    }
}
}  // namespace
