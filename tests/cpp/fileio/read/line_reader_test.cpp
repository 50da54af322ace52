// The line reader over memory and over a file read in blocks of every small
// size (a CR LF or a byte order mark split between two reads), and the
// token cutter.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/buffered_disk_file.h"
#include "base/memory_file.h"
#include "fileio/read/line_reader.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"
#include "support/temp_folder.h"

namespace {
// These tests check how text is split into numbered lines and how a line is cut into tokens and
// numbers. A table of inputs is read once from memory and compared with the expected lines; that
// result then serves as the model for reading the same input through a file in blocks of several
// sizes. One helper turns a table row into reader options, another drains a reader into a result
// with its lines, offsets and fault. Further tests cover fault positions, start offsets, disk
// files and allocations, and the last ones the token cutter.
typedef std::vector<std::pair<OzmInt64, std::string>> Lines;

// One row of the table: an input, the options to read it with, and what must come out. A comment
// or continuation character of 0 turns that feature off.
struct LineCase
{
    const char* mName;
    // A string rather than a C string, because one input holds a NUL byte.
    std::string mInput;
    char mComment;
    char mContinuation;
    bool mSkipBlank;
    // Counts a line's bytes without its line end. Continued lines count together, so "ab" joined
    // with "cde" passes a limit of 4, and a comment counts although it is cut off.
    OzmUInt64 mMaxLine;
    Lines mLines;
    // With a fault, the lines before it are still handed out and listed above.
    OzmLineReader::Fault mFault;
};

void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.mName;
}

// The default limit, far longer than the short inputs of this table.
const OzmUInt64 kNoLimit = OzmReadLimits().mMaxLineLength;
const OzmLineReader::Fault kOk = OzmLineReader::eNoFault;

const LineCase kLineCases[] = {
    {"LF", "a\nb\n", 0, 0, false, kNoLimit, {{1, "a"}, {2, "b"}}, kOk},
    {"CR LF", "a\r\nb\r\n", 0, 0, false, kNoLimit, {{1, "a"}, {2, "b"}}, kOk},
    {"lone CR", "a\rb\r\nc", 0, 0, false, kNoLimit, {{1, "a"}, {2, "b"}, {3, "c"}}, kOk},
    {"CR CR LF", "a\r\r\nb", 0, 0, false, kNoLimit, {{1, "a"}, {2, ""}, {3, "b"}}, kOk},
    {"CR at the end", "a\r", 0, 0, false, kNoLimit, {{1, "a"}}, kOk},
    // A CR met well after the line being read, then lines ended each way.
    {"LF lines around lone CRs",
     "ab\ncd\nef\rgh\ni\r\rj\r\nk",
     0,
     0,
     false,
     kNoLimit,
     {{1, "ab"}, {2, "cd"}, {3, "ef"}, {4, "gh"}, {5, "i"}, {6, ""}, {7, "j"}, {8, "k"}},
     kOk},
    {"no end of line", "a\nbc", 0, 0, false, kNoLimit, {{1, "a"}, {2, "bc"}}, kOk},
    {"empty input", "", 0, 0, false, kNoLimit, {}, kOk},
    {"empty lines count", "\n\na\n", 0, 0, false, kNoLimit, {{1, ""}, {2, ""}, {3, "a"}}, kOk},
    {"NUL bytes stay", std::string("a\0b\n", 4), 0, 0, false, kNoLimit, {{1, std::string("a\0b", 3)}}, kOk},
    {"byte order mark",
     "\xEF\xBB\xBF"
     "a\nb",
     0,
     0,
     false,
     kNoLimit,
     {{1, "a"}, {2, "b"}},
     kOk},
    {"mark only at the start",
     "a\n\xEF\xBB\xBF"
     "b",
     0,
     0,
     false,
     kNoLimit,
     {{1, "a"},
      {2, "\xEF\xBB\xBF"
          "b"}},
     kOk},
    {"part of a mark", "\xEF\xBB", 0, 0, false, kNoLimit, {{1, "\xEF\xBB"}}, kOk},
    {"comment", "v 1 # x\n# all\nf", '#', 0, false, kNoLimit, {{1, "v 1 "}, {2, ""}, {3, "f"}}, kOk},
    {"blank lines passed over", "v\n# all\n \t\r\n\nf", '#', 0, true, kNoLimit, {{1, "v"}, {5, "f"}}, kOk},
    {"continuation", "a \\\nb\\\r\nc\nd", 0, '\\', false, kNoLimit, {{1, "a bc"}, {4, "d"}}, kOk},
    {"continuation at the end", "x\na\\", 0, '\\', false, kNoLimit, {{1, "x"}, {2, "a"}}, kOk},
    {"continued blank lines", "\\\n\\\n\nz", 0, '\\', true, kNoLimit, {{4, "z"}}, kOk},
    // A comment ends with its line: its last byte continues nothing.
    {"comment stops a continuation", "a # x \\\nb", '#', '\\', false, kNoLimit, {{1, "a "}, {2, "b"}}, kOk},
    {"continuation into a comment", "a\\\n#c\nb", '#', '\\', false, kNoLimit, {{1, "a"}, {3, "b"}}, kOk},
    {"line at the limit", "abcd\nx", 0, 0, false, 4, {{1, "abcd"}, {2, "x"}}, kOk},
    {"line past the limit", "abc\nabcde\nx", 0, 0, false, 4, {{1, "abc"}}, OzmLineReader::eLineTooLong},
    {"last line past the limit", "abc\nabcde", 0, 0, false, 4, {{1, "abc"}}, OzmLineReader::eLineTooLong},
    {"joined line past the limit", "ab\\\ncde\nx", 0, '\\', false, 4, {}, OzmLineReader::eLineTooLong},
    {"comment past the limit", "ab\n#abcdefgh\nx", '#', 0, false, 4, {{1, "ab"}}, OzmLineReader::eLineTooLong},
};

struct Result
{
    Lines mLines;
    // The start of each line in bytes from the beginning of the input, in step with the lines.
    std::vector<OzmUInt64> mOffsets;
    OzmLineReader::Fault mFault;
    // Where a fault stopped the reader: the line it names.
    std::pair<OzmInt64, OzmUInt64> mFaultAt;
    bool mMark;
};

// Drains a reader that is already open, so one function serves memory and files alike.
Result ReadAll(OzmLineReader& reader)
{
    Result result;
    std::string_view line;
    while (reader.Next(line))
    {
        // The view owns no bytes, so the text is copied before the reader moves on.
        result.mLines.emplace_back(reader.LineNumber(), std::string(line));
        result.mOffsets.push_back(reader.LineOffset());
    }
    result.mFault = reader.GetFault();
    // After a fault the reader names the line it stopped at, not the last one handed out. Without
    // a fault the pair keeps its zeros, so that two clean results compare equal.
    if (result.mFault != OzmLineReader::eNoFault) result.mFaultAt = {reader.LineNumber(), reader.LineOffset()};
    result.mMark = reader.HadByteOrderMark();
    return result;
}

OzmLineOptions OptionsOf(const LineCase& c, size_t block)
{
    OzmLineOptions options;
    options.mComment = c.mComment;
    options.mContinuation = c.mContinuation;
    options.mSkipBlankLines = c.mSkipBlank;
    options.mMaxLineLength = c.mMaxLine;
    options.mBlockSize = block;
    return options;
}

class LineReaderCases : public testing::TestWithParam<LineCase>
{};

// The table holds no offsets or fault positions, so the files are compared with the memory result,
// whose lines and fault were checked against the table first.
TEST_P(LineReaderCases, MemoryAndEveryBlockSizeAgree)
{
    const LineCase& c = GetParam();
    OzmLineReader memory(OptionsOf(c, 4));
    memory.Open(c.mInput.data(), c.mInput.size());
    const Result expected = ReadAll(memory);
    EXPECT_EQ(expected.mLines, c.mLines);
    EXPECT_EQ(expected.mFault, c.mFault);
    // A shorter input compares unequal, so two bytes of a mark do not count as one.
    EXPECT_EQ(expected.mMark, c.mInput.compare(0, 3, "\xEF\xBB\xBF") == 0);

    // The small sizes move the block ends across the inputs: in "a\r\nb\r\n", five bytes end
    // between the second CR and its LF. The largest block takes any input of the table whole.
    for (size_t block : {4, 5, 6, 7, 16, 65536})
    {
        OzmMemoryFileReader file;
        ASSERT_TRUE(file.Open(c.mInput.data(), c.mInput.size()));
        OzmLineReader reader(OptionsOf(c, block));
        reader.Open(file);
        const Result got = ReadAll(reader);
        EXPECT_EQ(got.mLines, expected.mLines) << "block " << block;
        EXPECT_EQ(got.mOffsets, expected.mOffsets) << "block " << block;
        EXPECT_EQ(got.mFault, expected.mFault) << "block " << block;
        EXPECT_EQ(got.mFaultAt, expected.mFaultAt) << "block " << block;
        EXPECT_EQ(got.mMark, expected.mMark) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, LineReaderCases, testing::ValuesIn(kLineCases), OzmPrintedParamName());

// A line past the limit is named by its own number and offset, whether it
// is cut by the limit, by the end of the input or by a read block.
TEST(OzmLineReader, ALineTooLongIsNamedAtItsStart)
{
    struct Case
    {
        const char* mInput;
        char mContinuation;
        std::pair<OzmInt64, OzmUInt64> mAt;
    };
    const Case cases[] = {
        {"abc\nabcdefgh\nx", 0, {2, 4}},
        {"abc\nabcdefgh", 0, {2, 4}},
        {"a\n\nabcdefgh", 0, {3, 3}},
        {"ab\\\nabcdefgh\nx", '\\', {1, 0}},
    };
    for (const Case& c : cases)
    {
        const std::string input = c.mInput;
        // The long part has eight bytes, so blocks of 4 and 5 cannot hold it, while the largest
        // takes the whole input at once.
        for (size_t block : {4, 5, 65536})
        {
            OzmMemoryFileReader file;
            ASSERT_TRUE(file.Open(input.data(), input.size()));
            OzmLineOptions options;
            options.mContinuation = c.mContinuation;
            options.mMaxLineLength = 4;
            options.mBlockSize = block;
            OzmLineReader reader(options);
            reader.Open(file);
            const Result got = ReadAll(reader);
            EXPECT_EQ(got.mFault, OzmLineReader::eLineTooLong) << c.mInput << " block " << block;
            EXPECT_EQ(got.mFaultAt, c.mAt) << c.mInput << " block " << block;
        }
    }
}

TEST(OzmLineReader, OffsetsPointAtTheLineStarts)
{
    const std::string text = "\xEF\xBB\xBF"
                             "ab\r\ncd\ref\n\ngh";
    OzmLineReader reader;
    reader.Open(text.data(), text.size());
    const Result got = ReadAll(reader);
    ASSERT_EQ(got.mOffsets.size(), 5u);
    // These lines have no comment or continuation, so the text found at each offset must equal the
    // line itself.
    for (size_t i = 0; i < got.mLines.size(); ++i)
        EXPECT_EQ(text.substr(size_t(got.mOffsets[i]), got.mLines[i].second.size()), got.mLines[i].second);
    // The mark counts in the offsets, so the first line starts at 3. The CR LF after "ab" takes
    // two bytes, which puts "cd" at 7, and the empty line at 13 has only its LF before "gh" at 14.
    EXPECT_EQ(got.mOffsets, (std::vector<OzmUInt64>{3, 7, 10, 13, 14}));
}

TEST(OzmLineReader, ReadsAFileOnDiskFromItsPosition)
{
    TempFolder folder;
    const std::string path = folder / "lines.txt";
    WriteBytes(path, "skip\nfirst\r\nsecond");
    OzmBufferedDiskFile file;
    ASSERT_TRUE(file.Open(path.c_str(), 1));
    char head[5];
    ASSERT_EQ(file.Read(head, 5), 5u);
    OzmLineReader reader;
    reader.Open(file);
    const Result got = ReadAll(reader);
    EXPECT_EQ(got.mLines, (Lines{{1, "first"}, {2, "second"}}));
    EXPECT_EQ(got.mFault, OzmLineReader::eNoFault);
}

// Lines handed out cost no allocation: memory needs none, a file one block
// (and none again when the reader is opened once more).
TEST(OzmLineReader, NoAllocationPerLine)
{
    std::string text;
    // Each turn writes two input lines that join into one, so every line handed out has to go
    // through the joining buffer and have a comment cut off.
    for (int i = 0; i < 20000; ++i) text += "v 1.5 2.5 \\\n  3.5 # comment\r\n";
    OzmLineOptions options;
    options.mComment = '#';
    options.mContinuation = '\\';
    OzmLineReader reader(options);
    OzmMemoryFileReader file;
    ASSERT_TRUE(file.Open(text.data(), text.size()));
    {
        // Starts after the file is open, so that opening it is not counted. The strings and
        // vectors filled by ReadAll must not count either, or the bound of 2 could not hold.
        OzmCountingHooks hooks;
        reader.Open(text.data(), text.size());
        EXPECT_EQ(ReadAll(reader).mLines.size(), 20000u);
        reader.Open(file);
        // Taken after the reader is opened on the file but before it reads a line, so all 20000
        // lines from the file must come without a further allocation.
        const long long afterMemory = hooks.Blocks() + hooks.Grows();
        EXPECT_EQ(ReadAll(reader).mLines.size(), 20000u);
        EXPECT_LE(afterMemory, 2);  // the joined line's buffer, the file's block
        EXPECT_EQ(hooks.Blocks() + hooks.Grows(), afterMemory);
    }
}

// --- Tokens ---------------------------------------------------------------------

TEST(OzmLineTokens, CutsAtBlanksAndTheGivenSeparators)
{
    const struct
    {
        const char* mText;
        // Added to space and tab, which separate in any case. A run of separators cuts only once,
        // so "a,b,,c" gives three tokens.
        const char* mSeparators;
        std::vector<std::string> mTokens;
    } cases[] = {
        {"  f 1/2/3\t4//6  ", "", {"f", "1/2/3", "4//6"}},
        {"a,b,,c", ",", {"a", "b", "c"}},
        {"", "", {}},
        {" \t ", "", {}},
        {"x\r", "", {"x\r"}},  // a CR is no blank: lines come without their end
    };
    for (const auto& c : cases)
    {
        OzmLineTokens tokens(c.mText, c.mSeparators);
        std::vector<std::string> got;
        std::string_view token;
        while (tokens.Next(token)) got.emplace_back(token);
        EXPECT_EQ(got, c.mTokens) << c.mText;
        // Trailing blanks must not leave the cutter short of the end.
        EXPECT_TRUE(tokens.AtEnd());
    }
}

TEST(OzmLineTokens, FieldsKeepTheEmptyOnes)
{
    const struct
    {
        const char* mText;
        // One field more than there are separators: "7/" ends with an empty field, and an empty
        // text still has one.
        std::vector<std::string> mFields;
    } cases[] = {
        {"1/2/3", {"1", "2", "3"}},
        {"4//6", {"4", "", "6"}},
        {"7/", {"7", ""}},
        {"", {""}},
    };
    for (const auto& c : cases)
    {
        OzmLineTokens fields(c.mText);
        std::vector<std::string> got;
        std::string_view field;
        while (fields.NextField('/', field)) got.emplace_back(field);
        EXPECT_EQ(got, c.mFields) << c.mText;
    }
}

TEST(OzmLineTokens, RestIsWhatFollowsTrimmed)
{
    OzmLineTokens tokens("usemtl  my material  \t");
    std::string_view token;
    ASSERT_TRUE(tokens.Next(token));
    EXPECT_EQ(token, "usemtl");
    // The blanks on both sides go, while the one inside the name stays.
    EXPECT_EQ(tokens.Rest(), "my material");
}

TEST(OzmLineTokens, WholeTokensAsNumbers)
{
    const struct
    {
        const char* mToken;
        // Whether the whole token reads as a real. Leading blanks, trailing letters and a sign
        // without digits all make it fail.
        bool mReal;
        double mValue;
        // Stricter than the real: "1e3" is a whole number in value but not in form, and 2147483648
        // is one past the upper bound given below.
        bool mInteger;
        OzmInt64 mWhole;
    } cases[] = {
        {"1.5", true, 1.5, false, 0},
        {"-12", true, -12.0, true, -12},
        {"+7", true, 7.0, true, 7},
        {"1e3", true, 1000.0, false, 0},
        {"2147483648", true, 2147483648.0, false, 0},  // past an int
        {"1.5x", false, 0, false, 0},
        {" 1", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
    };
    for (const auto& c : cases)
    {
        // Both results start at -1, which no token in the table stands for, to show that a failed
        // conversion leaves them unchanged.
        double value = -1.0;
        OzmInt64 whole = -1;
        EXPECT_EQ(OzmTokenToReal(c.mToken, value), c.mReal) << c.mToken;
        EXPECT_EQ(value, c.mReal ? c.mValue : -1.0) << c.mToken;
        // The caller gives the range, and a value outside it is refused rather than clamped.
        EXPECT_EQ(OzmTokenToInteger(c.mToken, INT32_MIN, INT32_MAX, whole), c.mInteger) << c.mToken;
        EXPECT_EQ(whole, c.mInteger ? c.mWhole : -1) << c.mToken;
    }
    // A view ends the number, whatever follows it in memory.
    const char* text = "125";
    OzmInt64 whole = 0;
    // The view covers "12" only. Reading on to the NUL would give 125, which is also outside the
    // range.
    EXPECT_TRUE(OzmTokenToInteger(std::string_view(text, 2), 0, 100, whole));
    EXPECT_EQ(whole, 12);
}
}  // namespace
