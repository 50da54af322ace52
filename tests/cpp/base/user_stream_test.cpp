/*
 * Attaches a disk file object to a stream held in memory and checks that opening, reading,
 * writing, seeking and closing reach that stream. The tests call the file, then look at the
 * stream's own data, state, error and close count to see what arrived. A stream must outlive the
 * file attached to it unless the file was closed or opened elsewhere first, since the file's
 * destructor closes a stream that is still open.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "base/buffered_disk_file.h"
#include "base/disk_file.h"
#include "base/user_stream.h"
#include "support/memory_user_stream.h"

namespace {
using MemoryStream = OzmTestMemoryStream;

TEST(FileOnUserStream, OpensThroughTheStream)
{
    OzmDiskFile file;
    // A null stream is turned down before anything is attached, so the file does not enter stream
    // mode.
    EXPECT_FALSE(file.OpenOnStream(nullptr, nullptr));
    EXPECT_FALSE(file.IsStreamMode());

    MemoryStream refusing;
    refusing.refuseOpen = true;
    int token = 0;
    // When the stream itself refuses, it has already been given the token and stays attached.
    // Stream mode therefore does not imply an open file; IsOpen has to be asked separately.
    EXPECT_FALSE(file.OpenOnStream(&refusing, &token));
    EXPECT_EQ(refusing.openedWith, &token);
    EXPECT_TRUE(file.IsStreamMode());
    EXPECT_FALSE(file.IsOpen());

    MemoryStream stream;
    ASSERT_TRUE(file.OpenOnStream(&stream, &token));
    EXPECT_EQ(stream.GetState(), OzmUserStream::eOpen);
    stream.failClose = true;
    // A failing close still ends the connection: the next Close succeeds without calling the
    // stream, so the count stays at 1.
    EXPECT_FALSE(file.Close()) << "the stream's close decides";
    EXPECT_EQ(stream.closes, 1);
    EXPECT_TRUE(file.Close()) << "already closed";
    EXPECT_EQ(stream.closes, 1);
}

TEST(FileOnUserStream, DataGoesThroughTheStream)
{
    MemoryStream stream;
    OzmDiskFile file;
    ASSERT_TRUE(file.OpenOnStream(&stream, nullptr));
    EXPECT_EQ(file.Write("0123456789", 10), 10u);
    // Position 2 is the third byte, so the X replaces the 2 and leaves the position at 3.
    EXPECT_EQ(file.Seek(2), 0);
    EXPECT_EQ(file.Write("X", 1), 1u);
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.GetSize(), 10);
    // Asking for the size must not move the position, or the read below would not start at byte 3
    // and return the remaining 7 of the 16 bytes asked for.
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(stream.data, "01X3456789");

    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 7u);
    EXPECT_EQ(std::string(buffer, 7), "3456789");
    // A position before the start fails and leaves an error on the stream, which ClearError on the
    // file then resets.
    EXPECT_NE(file.Seek(-1), 0);
    EXPECT_NE(file.GetError(), 0);
    file.ClearError();
    EXPECT_EQ(stream.error, 0);

    // Operations that need a runtime file are not available on a stream.
    EXPECT_FALSE(file.Print("%s", "x"));
    EXPECT_FALSE(file.Truncate(1));
    EXPECT_FALSE(file.EndOfFile());
    EXPECT_TRUE(file.Close());
}

TEST(FileOnUserStream, DefaultStringReadsOneByteAtATime)
{
    MemoryStream stream("ab cd\r\nef\n\tg");
    MemoryStream lines("ab\r\n");  // declared before the file, which closes it when destroyed
    OzmDiskFile file;
    ASSERT_TRUE(file.OpenOnStream(&stream, nullptr));
    char buffer[16];
    // With true as the last argument a word is read, and the separator that ends it is consumed
    // but not returned. With false a line is read and its end is kept.
    EXPECT_STREQ(file.ReadString(buffer, 16, true), "ab");
    EXPECT_STREQ(file.ReadString(buffer, 16, true), "cd") << "the blank was consumed";
    EXPECT_STREQ(file.ReadString(buffer, 16, false), "\n") << "the CR ended the word";
    // A size of 3 holds two characters and the terminator, so the newline stays in the stream for
    // the next call.
    EXPECT_STREQ(file.ReadString(buffer, 3, false), "ef");
    EXPECT_STREQ(file.ReadString(buffer, 16, false), "\n");
    EXPECT_STREQ(file.ReadString(buffer, 16, true), "") << "a leading tab gives an empty word";
    EXPECT_STREQ(file.ReadString(buffer, 16, true), "g");
    EXPECT_EQ(file.ReadString(buffer, 16, true), nullptr);

    ASSERT_TRUE(file.OpenOnStream(&lines, nullptr));
    // With the last argument left out the CR ends the line and is kept, so a CR LF pair comes back
    // in two reads.
    EXPECT_STREQ(file.ReadString(buffer, 16), "ab\r");
    EXPECT_STREQ(file.ReadString(buffer, 16), "\n");
    EXPECT_EQ(file.ReadString(buffer, 16), nullptr);
}

TEST(FileOnUserStream, ShortWritesAreReported)
{
    // The stream takes 4 bytes in all. Three go in with the first write, so the second has room
    // for one of its three and reports 1.
    MemoryStream stream("", 4);
    OzmBufferedDiskFile file;  // a buffered file on a stream moves data straight through
    ASSERT_TRUE(file.OpenOnStream(&stream, nullptr));
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(file.Write("def", 3), 1u);
    EXPECT_NE(file.GetError(), 0);
    EXPECT_EQ(stream.data, "abcd");
    EXPECT_TRUE(file.Close());

    // Writing after the stream was closed reaches nothing.
    EXPECT_EQ(stream.Write("x", 1), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
}

TEST(FileOnUserStream, OpeningAPathLeavesStreamMode)
{
    MemoryStream stream;
    OzmDiskFile file;
    ASSERT_TRUE(file.OpenOnStream(&stream, nullptr));
    ASSERT_TRUE(file.Open("/dev/null", 3));
    EXPECT_EQ(stream.GetState(), OzmUserStream::eClosed) << "the stream was closed first";
    EXPECT_FALSE(file.IsStreamMode());
    // The count now comes from the device; the stream's data, still empty below, shows that
    // nothing went the former way.
    EXPECT_EQ(file.Write("abc", 3), 3u);
    EXPECT_EQ(stream.data, "");
    EXPECT_TRUE(file.Close());
}
}  // namespace
