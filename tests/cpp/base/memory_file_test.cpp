/*
 * Checks files that live in memory: a writer that grows its own buffer and a reader that works on
 * a buffer owned by the caller. The writer tests follow data from Write and Print through Seek and
 * read-back to GetMemory, which gives the buffer to the caller, or to Close, which frees it. The
 * reader tests open a buffer, read it to its end and check what is refused. Seeking and text
 * reading run from tables, where each row becomes a test of its own.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/memory_file.h"
#include "support/counting_hooks.h"
#include "support/param_names.h"

namespace {
// Takes the writer's data and frees the handed-over buffer.
std::string TakeMemory(OzmMemoryFileWriter& writer)
{
    void* buffer = nullptr;
    // Starts at a size no test expects, so a GetMemory that leaves it unset cannot pass for an
    // empty result.
    size_t size = 99;
    EXPECT_TRUE(writer.GetMemory(&buffer, &size));
    // The bytes are copied by explicit size, so a NUL inside the data would not shorten them, and
    // the copy has to come before the free.
    std::string bytes(static_cast<const char*>(buffer), size);
    OzmMemFreeIfSet(buffer);
    return bytes;
}

// ---------------------------------------------------------------- writer

TEST(MemoryFileWriter, WritesAddUpAndTheBufferIsHandedOver)
{
    OzmMemoryFileWriter writer;
    EXPECT_TRUE(writer.IsOpen());
    EXPECT_EQ(writer.GetMode(), 4);
    EXPECT_EQ(writer.Write("0123456789", 10), 10u);
    EXPECT_EQ(writer.Write("abcde", 5), 5u);
    EXPECT_EQ(writer.GetSize(), 15);
    EXPECT_EQ(writer.Tell(), 15);
    EXPECT_TRUE(writer.EndOfFile());
    EXPECT_EQ(TakeMemory(writer), "0123456789abcde");

    // Handed over: the writer starts again empty, still open.
    EXPECT_EQ(writer.GetSize(), 0);
    EXPECT_TRUE(writer.IsOpen());
    // Both outputs start with a wrong value, which proves that the empty writer really stores null
    // and 0 and still reports success.
    void* buffer = &writer;
    size_t size = 7;
    EXPECT_TRUE(writer.GetMemory(&buffer, &size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(writer.GetMemory(nullptr, &size));
}

TEST(MemoryFileWriter, SeekOverwritesThenExtendsAndReadsBack)
{
    OzmMemoryFileWriter writer;
    writer.Write("hello world", 11);
    ASSERT_EQ(writer.Seek(6), 0);
    writer.Write("W", 1);
    EXPECT_EQ(writer.GetSize(), 11) << "an overwrite inside the data does not grow it";
    // Two back from the end of 11 bytes is position 9, the "l" of "World". Four bytes written
    // there replace "ld" and add two more, giving 13, and " 42" then brings the size to 16.
    ASSERT_EQ(writer.Seek(-2, SEEK_END), 0);
    writer.Write("LD!!", 4);
    EXPECT_EQ(writer.GetSize(), 13);
    EXPECT_TRUE(writer.Print(" %d", 42));
    EXPECT_EQ(writer.GetSize(), 16);

    char line[32];
    writer.Seek(0);
    ASSERT_NE(writer.ReadString(line, sizeof line), nullptr);
    EXPECT_STREQ(line, "hello WorLD!! 42");
    EXPECT_EQ(writer.ReadString(line, sizeof line), nullptr) << "at the end";
    EXPECT_EQ(TakeMemory(writer), "hello WorLD!! 42");
}

TEST(MemoryFileWriter, ManySmallWritesGrowTheBufferRarely)
{
    // Declared ahead of the writer so that the hooks outlive it and still count the free made when
    // it closes.
    OzmCountingHooks hooks;
    {
        OzmMemoryFileWriter writer;
        for (int i = 0; i < 100000; ++i) ASSERT_EQ(writer.Write("x", 1), 1u);
        EXPECT_EQ(writer.GetSize(), 100000);
        // Doubling from a single byte passes 100000 after 17 steps (131072), so the limit leaves
        // room for growth by a factor but not by a fixed small step.
        EXPECT_LT(OzmCountingHooks::Grows(), 20) << "growth must not be per write";
    }
    // Checked outside the inner block because the writer's destructor has to run first.
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks()) << "closing frees what was not handed over";
}

TEST(MemoryFileWriter, ClosingForgetsAndEndsWriting)
{
    OzmCountingHooks hooks;
    OzmMemoryFileWriter writer;
    writer.Write("abc", 3);
    EXPECT_TRUE(writer.Close());
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks());
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_EQ(writer.GetSize(), 0);
    // A closed writer does not open itself again on the next write, unlike one whose buffer was
    // handed over, which stays open.
    EXPECT_EQ(writer.Write("d", 1), 0u);
    EXPECT_FALSE(writer.Print("x"));
    void* buffer = &writer;
    size_t size = 5;
    // Here GetMemory fails, yet it still clears both outputs, so the caller is not left with a
    // stale pointer.
    EXPECT_FALSE(writer.GetMemory(&buffer, &size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
}

// ---------------------------------------------------------------- reader

TEST(MemoryFileReader, ReadsTheCallersBufferInPlace)
{
    OzmMemoryFileReader reader;
    EXPECT_FALSE(reader.Open(nullptr, 4));
    EXPECT_FALSE(reader.IsOpen());

    char data[] = "abcdef";
    ASSERT_TRUE(reader.Open(data, 6));
    EXPECT_EQ(reader.GetMode(), 1);
    EXPECT_EQ(reader.GetSize(), 6);
    data[1] = 'B';  // not copied: the reader sees the change
    // Zero-filled because Read stores bytes without a closing NUL; the string comparison after the
    // first four bytes relies on the zeros behind them.
    char got[8] = {};
    EXPECT_EQ(reader.Read(got, 4), 4u);
    EXPECT_STREQ(got, "aBcd");
    EXPECT_FALSE(reader.EndOfFile());
    EXPECT_EQ(reader.Read(got, 8), 2u) << "fewer bytes than asked at the end";
    EXPECT_TRUE(reader.EndOfFile());
    EXPECT_EQ(reader.Read(got, 8), 0u);

    EXPECT_EQ(reader.Write("x", 1), 0u);
    EXPECT_FALSE(reader.Print("x"));
    EXPECT_FALSE(reader.Truncate(1));
    EXPECT_EQ(reader.GetError(), 0) << "no C-runtime file to ask";
    reader.ClearError();

    // Through the file object's interface neither a path nor a stream opens.
    OzmDiskFile& file = reader;
    EXPECT_FALSE(file.Open("/nonexistent-path-never-opened", 1));
    EXPECT_FALSE(file.OpenOnStream(nullptr, nullptr));

    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_EQ(reader.Read(got, 1), 0u);
    EXPECT_EQ(reader.GetSize(), 0);
    EXPECT_EQ(reader.Seek(0), -1);

    // A length of 0 is accepted with a real pointer, while the null pointer at the top of the test
    // is refused despite its length of 4.
    ASSERT_TRUE(reader.Open(data, 0)) << "an empty buffer is a file too";
    EXPECT_TRUE(reader.EndOfFile());
    EXPECT_EQ(reader.ReadString(got, sizeof got), nullptr);
}

// One seek: the reader is first put at start, then moved by offset from origin. result is what
// Seek returns and position what Tell gives afterwards.
struct SeekCase
{
    const char* name;
    OzmInt64 start;
    OzmInt64 offset;
    int origin;
    int result;
    OzmInt64 position;
};

std::ostream& operator<<(std::ostream& out, const SeekCase& c)
{
    return out << c.name;
}

class MemoryFileSeek : public ::testing::TestWithParam<SeekCase>
{};

TEST_P(MemoryFileSeek, ClampsToTheData)
{
    const SeekCase& c = GetParam();
    OzmMemoryFileReader reader;
    ASSERT_TRUE(reader.Open("0123456789", 10));
    ASSERT_EQ(reader.Seek(c.start), 0);
    // A target outside the data is no error: from 5, an offset of -6 aims at -1, and Seek returns
    // 0 with the position at 0.
    EXPECT_EQ(reader.Seek(c.offset, c.origin), c.result);
    EXPECT_EQ(reader.Tell(), c.position);
}

// The INT64_MAX row would overflow if the offset were simply added to position 5, so the clamp has
// to come before the sum. An unknown origin gives -1 and leaves the position at 5.
const SeekCase kSeekCases[] = {
    {"from the start", 5, 3, SEEK_SET, 0, 3},
    {"forward from the position", 5, 3, SEEK_CUR, 0, 8},
    {"back from the position", 5, -3, SEEK_CUR, 0, 2},
    {"back from the end", 5, -4, SEEK_END, 0, 6},
    {"before the start", 5, -6, SEEK_CUR, 0, 0},
    {"past the end", 5, 6, SEEK_CUR, 0, 10},
    {"far past the end", 5, INT64_MAX, SEEK_CUR, 0, 10},
    {"far before the start", 5, INT64_MIN, SEEK_END, 0, 0},
    {"unknown origin", 5, 1, 7, -1, 5},
};

// The row names contain spaces, which gtest does not accept in test names, so they pass through
// OzmParamName.
INSTANTIATE_TEST_SUITE_P(Origins, MemoryFileSeek, ::testing::ValuesIn(kSeekCases),
                         [](const auto& p) { return OzmParamName(p.index, p.param.name); });

struct TextStep
{
    // Room in bytes including the closing NUL, so 4 yields at most three characters.
    int size;
    bool word;
    std::optional<std::string> expected;  // nullopt: the read gives null
};

struct TextCase
{
    const char* name;
    std::string content;
    // The steps share one reader, so each read continues where the one before it stopped.
    std::vector<TextStep> steps;
};

std::ostream& operator<<(std::ostream& out, const TextCase& c)
{
    return out << c.name;
}

class MemoryFileText : public ::testing::TestWithParam<TextCase>
{};

TEST_P(MemoryFileText, ReadsLinesAndWordsAsADiskFileDoes)
{
    const TextCase& c = GetParam();
    OzmMemoryFileReader reader;
    ASSERT_TRUE(reader.Open(c.content.data(), c.content.size()));
    for (size_t i = 0; i < c.steps.size(); ++i)
    {
        const TextStep& step = c.steps[i];
        char buffer[32];
        // Filled with a non-zero byte so that the NUL has to come from ReadString; a zeroed buffer
        // would hide a missing one.
        std::memset(buffer, 'z', sizeof buffer);
        char* got = reader.ReadString(buffer, step.size, step.word);
        if (!step.expected)
        {
            EXPECT_EQ(got, nullptr) << "step " << i;
            continue;
        }
        ASSERT_EQ(got, buffer) << "step " << i;
        EXPECT_EQ(std::string(got), *step.expected) << "step " << i;
    }
}

// In the split case, size 4 takes "ab" and the CR, so the LF left behind is read as a line of its
// own before "c". In word mode the cut works alike: "abcdef" gives "abc", then "def".
const TextCase kTextCases[] = {
    {"line ends are kept",
     "a\nb\r\nc\rd",
     {{32, false, "a\n"}, {32, false, "b\r\n"}, {32, false, "c\r"}, {32, false, "d"}, {32, false, std::nullopt}}},
    {"a long line is cut", "abcdef\n", {{4, false, "abc"}, {32, false, "def\n"}, {32, false, std::nullopt}}},
    {"CR LF split by the size", "ab\r\nc", {{4, false, "ab\r"}, {32, false, "\n"}, {32, false, "c"}}},
    {"size one stores the NUL only", "ab", {{1, false, ""}, {32, false, "ab"}}},
    {"words skip white space",
     "  one\ttwo\n\n three ",
     {{32, true, "one"}, {32, true, "two"}, {32, true, "three"}, {32, true, std::nullopt}}},
    {"a long word is cut", "abcdef gh", {{4, true, "abc"}, {32, true, "def"}, {32, true, "gh"}}},
    {"empty", "", {{32, false, std::nullopt}, {32, true, std::nullopt}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, MemoryFileText, ::testing::ValuesIn(kTextCases),
                         [](const auto& p) { return OzmParamName(p.index, p.param.name); });
}  // namespace
