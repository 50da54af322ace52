/*
 * Checks OzmIOStream on top of disk files and memory files: size and position, the mode it takes
 * from an attached file, and the transfer of a memory writer's buffer to the caller. The streams
 * start closed and get their file through Open or AttachFile.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/alloc.h"
#include "base/memory_file.h"
#include "fileio/native/codec/io_stream.h"
#include "support/counting_hooks.h"
#include "support/temp_folder.h"

namespace {
class BottomStreamSize : public ::testing::TestWithParam<bool>
{};

TEST_P(BottomStreamSize, IsTheFilesEvenWhenBufferedAndKeepsThePosition)
{
    TempFolder folder;
    std::string path = folder / "data";
    WriteBytes(path, std::string(5000, 'q'));
    OzmIOStream stream(0, nullptr, OzmIOStream::eClosed, false);
    EXPECT_EQ(stream.GetSize(), 0) << "no file";
    ASSERT_TRUE(stream.Open(path.c_str(), 1, true, GetParam() ? 1 : 0));
    char got[10];
    ASSERT_EQ(stream.Read(got, 10), 10u);
    // A buffered stream may have fetched far more than ten bytes by now, so the size and the
    // position must not be taken from what is in the buffer. Asking for the size must not move the
    // position either.
    EXPECT_EQ(stream.GetSize(), 5000);
    EXPECT_EQ(stream.Tell(), 10);
    EXPECT_EQ(stream.Read(got, 10), 10u);
    EXPECT_TRUE(stream.Close());
    EXPECT_EQ(stream.GetSize(), 0);
}

INSTANTIATE_TEST_SUITE_P(File, BottomStreamSize, ::testing::Bool(),
                         [](const auto& p) { return std::string(p.param ? "Buffered" : "Plain"); });

TEST(BottomStream, MemoryFilesAttachInTheirModes)
{
    OzmMemoryFileReader reader;
    OzmMemoryFileWriter writer;
    OzmIOStream stream(0, nullptr, OzmIOStream::eClosed, false);
    stream.AttachFile(&writer);
    EXPECT_EQ(stream.GetMode(), OzmIOStream::eReadWrite) << "a memory writer reads back what it holds";
    stream.AttachFile(&reader);
    EXPECT_EQ(stream.GetMode(), OzmIOStream::eClosed) << "a reader not yet open";
    ASSERT_TRUE(reader.Open("abc", 3));
    // The mode is taken when a file is attached, so a reader opened since then is attached again.
    stream.AttachFile(&reader);
    EXPECT_EQ(stream.GetMode(), OzmIOStream::eRead);
    EXPECT_EQ(stream.GetError(), 0);
    stream.ClearError();
    char got[4] = {};
    // Four bytes are asked for and three exist; the zeroed array then ends the string.
    EXPECT_EQ(stream.Read(got, 4), 3u);
    EXPECT_STREQ(got, "abc");
}

TEST(BottomStream, HandsOverTheMemoryWritersBufferToTheCaller)
{
    // Installed before the first allocation. The inner block ends before the counts are compared,
    // so the destructors have run by then.
    OzmCountingHooks hooks;
    {
        OzmMemoryFileWriter writer;
        OzmIOStream stream(0, nullptr, OzmIOStream::eClosed, false);
        stream.AttachFile(&writer);
        EXPECT_TRUE(stream.Print("%s=%d;", "count", 15));
        EXPECT_EQ(stream.Write("tail", 4), 4u);

        void* buffer = nullptr;
        size_t size = 0;
        ASSERT_TRUE(stream.HandOverMemory(&buffer, &size));
        EXPECT_EQ(std::string(static_cast<const char*>(buffer), size), "count=15;tail");
        EXPECT_EQ(writer.GetSize(), 0) << "the writer let go of it";
        EXPECT_TRUE(stream.Close());
        EXPECT_FALSE(writer.IsOpen()) << "closing the stream closes its file";
        OzmMemFree(buffer);  // the caller's to free
    }
    EXPECT_EQ(OzmCountingHooks::Frees(), OzmCountingHooks::Blocks()) << "nothing leaks, nothing is freed twice";

    TempFolder folder;
    OzmIOStream onDisk(0, nullptr, OzmIOStream::eClosed, false);
    ASSERT_TRUE(onDisk.Open((folder / "x").c_str(), 3, true, 0));
    int marker;
    // Both start with other values, so the checks show that a refused call clears them.
    void* buffer = &marker;
    size_t size = 8;
    EXPECT_FALSE(onDisk.HandOverMemory(&buffer, &size));
    EXPECT_EQ(buffer, nullptr);
    EXPECT_EQ(size, 0u);
}
}  // namespace
