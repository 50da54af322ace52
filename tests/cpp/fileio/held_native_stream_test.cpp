// The stream the native reader entry hands on: kept bytes come back without
// reading the stream, every other byte is the stream's own, and moves the
// stream refuses are still refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/user_stream.h"
#include "fileio/native/codec/held_native_stream.h"

namespace {
// Bytes in memory; seeks past the end are refused, opening rewinds, and
// every read is logged as (offset, size asked).
class LoggingStream : public OzmUserStream
{
public:
    explicit LoggingStream(std::string bytes) : mBytes(std::move(bytes)) {}

    EState GetState() override { return eOpen; }
    bool Open(void*) override
    {
        mPosition = 0;
        return true;
    }
    bool Close() override { return true; }
    bool Discard() override { return true; }
    size_t Write(const void*, size_t) override { return 0; }
    size_t Read(void* buffer, size_t size) override
    {
        reads.emplace_back(mPosition, size);
        const size_t taken = std::min(size, mBytes.size() - mPosition);
        std::memcpy(buffer, mBytes.data() + mPosition, taken);
        mPosition += taken;
        return taken;
    }
    int GetReaderID() const override { return -1; }
    int GetWriterID() const override { return -1; }
    int Seek(const OzmInt64& offset, const int& origin) override
    {
        const OzmInt64 base = origin == SEEK_SET   ? 0
                              : origin == SEEK_CUR ? OzmInt64(mPosition)
                                                   : OzmInt64(mBytes.size());
        const OzmInt64 target = base + offset;
        if (target < 0 || target > OzmInt64(mBytes.size())) return -1;
        mPosition = size_t(target);
        return 0;
    }
    OzmInt64 GetPosition() const override { return OzmInt64(mPosition); }
    void SetPosition(OzmInt64 position) override { mPosition = size_t(position); }
    int GetError() const override { return 0; }
    void ClearError() override {}

    std::vector<std::pair<size_t, size_t>> reads;

private:
    std::string mBytes;
    size_t mPosition = 0;
};

const std::string kBytes = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string ReadAt(OzmHeldNativeStream& held, OzmInt64 offset, size_t size)
{
    std::string out(size, '\0');
    if (held.Seek(offset, SEEK_SET) != 0) return "<refused>";
    out.resize(held.Read(out.data(), size));
    return out;
}

TEST(HeldNativeStream, KeptBytesAreReadOnceAndJoinTheStreamsOwn)
{
    LoggingStream stream(kBytes);
    OzmHeldNativeStream held(&stream);
    ASSERT_TRUE(held.Open(nullptr));
    ASSERT_EQ(held.Seek(0, SEEK_END), 0);
    EXPECT_EQ(held.GetPosition(), OzmInt64(kBytes.size()));
    EXPECT_EQ(ReadAt(held, 0, 4), "0123");
    EXPECT_EQ(ReadAt(held, 30, 6), "uvwxyz");
    stream.reads.clear();

    // Read again, around and between the kept runs, after closing and
    // opening the stream as a second open does.
    ASSERT_TRUE(held.Close());
    ASSERT_TRUE(held.Open(nullptr));
    held.StopKeeping();
    struct Step
    {
        OzmInt64 offset;
        size_t size;
        const char* bytes;
        std::vector<std::pair<size_t, size_t>> streamReads;
    };
    const Step steps[] = {
        {0, 4, "0123", {}},
        {2, 2, "23", {}},
        {31, 5, "vwxyz", {}},
        // Kept bytes first, the rest from the stream where they end.
        {2, 6, "234567", {{4, 4}}},
        // Not kept after StopKeeping: read from the stream again.
        {4, 2, "45", {{4, 2}}},
        // Past the end: the stream's short read.
        {34, 8, "yz", {{36, 6}}},
    };
    for (const Step& step : steps)
    {
        stream.reads.clear();
        EXPECT_EQ(ReadAt(held, step.offset, step.size), step.bytes) << step.offset;
        EXPECT_EQ(stream.reads, step.streamReads) << step.offset;
    }
}

TEST(HeldNativeStream, MovesOutsideTheMeasuredStreamAreTheStreams)
{
    LoggingStream stream(kBytes);
    OzmHeldNativeStream held(&stream);
    ASSERT_TRUE(held.Open(nullptr));
    // Before the end is known, and after: refused alike.
    EXPECT_NE(held.Seek(-1, SEEK_SET), 0);
    EXPECT_NE(held.Seek(100, SEEK_SET), 0);
    ASSERT_EQ(held.Seek(0, SEEK_END), 0);
    EXPECT_NE(held.Seek(-1, SEEK_SET), 0);
    EXPECT_NE(held.Seek(1, SEEK_END), 0);
    EXPECT_EQ(held.Seek(-2, SEEK_END), 0);
    EXPECT_EQ(held.GetPosition(), OzmInt64(kBytes.size() - 2));
    ASSERT_EQ(held.Seek(-10, SEEK_CUR), 0);
    std::string out(3, '\0');
    ASSERT_EQ(held.Read(out.data(), 3), 3u);
    EXPECT_EQ(out, "opq");
    EXPECT_EQ(held.GetPosition(), OzmInt64(kBytes.size() - 9));
}
}  // namespace
