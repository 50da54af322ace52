// The chunk walker: any bytes in any layout are walked to their end or to
// a fault without reading outside them; every chunk lies inside its parent
// after the one before it, no level goes past the limit, and a fault names
// a place inside the data.
//
// Input: a byte each for the id width, the length width, the flags (byte
// order, length first, length counting the header, alignment) and the
// depth limit, a byte of data to skip in bodies entered, then the data.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fileio/read/chunk_walker.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    OzmFuzzInput in(data, size);
    OzmChunkLayout layout;
    layout.mIdWidth = in.TakeByte() % 9;  // 0 is refused
    layout.mLengthWidth = 1 + in.TakeByte() % 8;
    const uint8_t flags = in.TakeByte();
    layout.mBigEndian = flags & 1;
    layout.mLengthFirst = flags & 2;
    layout.mLengthCountsHeader = flags & 4;
    layout.mAlign = 1 << ((flags >> 3) & 3);
    layout.mMaxDepth = in.TakeByte() % 40;
    const uint8_t skip = in.TakeByte() % 4;
    const std::string bytes = in.TakeRest();
    std::unique_ptr<unsigned char[]> copy(new unsigned char[bytes.size() ? bytes.size() : 1]);
    std::memcpy(copy.get(), bytes.data(), bytes.size());

    OzmChunkWalker walker(copy.get(), bytes.size(), layout);
    const OzmUInt64 header = OzmUInt64(layout.mIdWidth + layout.mLengthWidth);
    // The span of each level entered, and where its last chunk ended.
    struct Level
    {
        OzmUInt64 mStart, mEnd, mAfter;
    };
    std::vector<Level> levels{{0, bytes.size(), 0}};
    size_t chunks = 0;
    OzmChunk chunk;
    for (;;)
    {
        if (walker.Next(chunk))
        {
            Level& level = levels.back();
            OZM_FUZZ_CHECK(++chunks <= bytes.size(), "more chunks than bytes");
            OZM_FUZZ_CHECK(chunk.mDepth == walker.Depth() && size_t(chunk.mDepth) + 1 == levels.size(), "depth");
            OZM_FUZZ_CHECK(chunk.mOffset >= level.mAfter && chunk.mBodyOffset == chunk.mOffset + header, "place");
            OZM_FUZZ_CHECK(chunk.mBodyOffset <= level.mEnd && chunk.mBodySize <= level.mEnd - chunk.mBodyOffset,
                           "a chunk outside its parent");
            level.mAfter = chunk.mBodyOffset + chunk.mBodySize;
            OzmByteCursor body = walker.Body(chunk);
            OZM_FUZZ_CHECK(body.Ok() && body.Size() == chunk.mBodySize, "body");
            if (body.Size()) OZM_FUZZ_CHECK(std::memcmp(body.Data(), copy.get() + chunk.mBodyOffset, 1) == 0, "body");
            const OzmUInt64 into = skip < chunk.mBodySize ? skip : 0;
            if (walker.Enter(chunk, into))
            {
                OZM_FUZZ_CHECK(walker.Depth() <= layout.mMaxDepth, "past the depth limit");
                levels.push_back(
                    {chunk.mBodyOffset + into, chunk.mBodyOffset + chunk.mBodySize, chunk.mBodyOffset + into});
            }
            else
            {
                OZM_FUZZ_CHECK(walker.GetFault() == OzmChunkWalker::eTooDeep, "an entry refused for no depth");
                break;
            }
            continue;
        }
        if (!walker.Ok() || !walker.Leave()) break;
        levels.pop_back();
    }
    if (!walker.Ok()) OZM_FUZZ_CHECK(walker.FaultOffset() <= bytes.size(), "a fault outside the data");
    OZM_FUZZ_CHECK(walker.Depth() <= layout.mMaxDepth || layout.mMaxDepth < 0, "depth");
    return 0;
}
