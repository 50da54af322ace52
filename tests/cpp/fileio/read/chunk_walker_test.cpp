// The chunk walker over hand-made trees in four layouts, and the chunks it
// refuses: longer than their parent, shorter than their header, cut, or
// nested past the limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/read/chunk_walker.h"

namespace {
// These tests build chunk trees as byte strings and check how the walker reports or refuses them.
// The helpers write numbers and chunks by the same layout description that the walker reads with,
// so one tree can be encoded in several formats. A shared loop drives the walker through its next,
// enter and leave calls and records each chunk with its depth and body size. The tests compare
// these records, or the fault and the offset at which the walk stopped.
void PutNumber(std::string& out, OzmUInt64 value, int width, bool bigEndian)
{
    for (int i = 0; i < width; ++i)
    {
        // For 0x1234 in two bytes, little endian shifts by 0 then 8 and writes 34 12; big endian
        // shifts by 8 then 0 and writes 12 34.
        const int shift = 8 * (bigEndian ? width - 1 - i : i);
        out += char((value >> shift) & 0xFF);
    }
}

// One chunk of the layout around body; length, when given, replaces the
// true one.
std::string Chunk(const OzmChunkLayout& layout, OzmUInt64 id, const std::string& body, long long length = -1)
{
    const OzmUInt64 header = OzmUInt64(layout.mIdWidth + layout.mLengthWidth);
    // Any length from zero up is written as given, so a test can claim a false zero; only a
    // negative one asks for the true length. With a 6-byte header that counts itself, "abc" is
    // told as 9, otherwise as 3.
    const OzmUInt64 told = length >= 0 ? OzmUInt64(length) : body.size() + (layout.mLengthCountsHeader ? header : 0);
    std::string out;
    if (layout.mLengthFirst) PutNumber(out, told, layout.mLengthWidth, layout.mBigEndian);
    PutNumber(out, id, layout.mIdWidth, layout.mBigEndian);
    if (!layout.mLengthFirst) PutNumber(out, told, layout.mLengthWidth, layout.mBigEndian);
    out += body;
    // Padding depends on the body size alone, not on the header or the told length, and the told
    // length leaves it out. With an alignment of 8, "abc" gets five zero bytes.
    for (size_t size = body.size(); size % size_t(layout.mAlign) != 0; ++size) out += '\0';
    return out;
}

struct Seen
{
    OzmUInt64 mId;
    int mDepth;
    OzmUInt64 mBodySize;
    bool operator==(const Seen& other) const
    {
        return mId == other.mId && mDepth == other.mDepth && mBodySize == other.mBodySize;
    }
};

// gtest finds this by its name and argument type and uses it to print a failed comparison.
void PrintTo(const Seen& seen, std::ostream* os)
{
    *os << "{" << seen.mId << " at " << seen.mDepth << ", " << seen.mBodySize << " bytes}";
}

// Every chunk, depth first; ids below 0x80 hold children (after skip
// bytes of data for ids whose low bit is set).
std::vector<Seen> WalkAll(OzmChunkWalker& walker, OzmUInt64 skip = 0)
{
    std::vector<Seen> seen;
    OzmChunk chunk;
    for (;;)
    {
        if (walker.Next(chunk))
        {
            // Recorded before the chunk is entered, so a chunk that the walker refuses to enter is
            // still in the list.
            seen.push_back({chunk.mId, chunk.mDepth, chunk.mBodySize});
            // Ids from 0x80 up are not entered; the next call to Next then has to pass over their
            // bodies.
            if (chunk.mId < 0x80 && !walker.Enter(chunk, chunk.mId & 1 ? skip : 0)) break;
            continue;
        }
        // Next returns false both at the end of a level and on a fault. Ok tells them apart, and
        // Leave returns false once the top level is done.
        if (!walker.Ok() || !walker.Leave()) break;
    }
    return seen;
}

// The depth limit keeps its default; the nesting test sets it itself.
OzmChunkLayout Layout(int idWidth, int lengthWidth, bool bigEndian, bool lengthFirst, bool countsHeader, int align)
{
    OzmChunkLayout layout;
    layout.mIdWidth = idWidth;
    layout.mLengthWidth = lengthWidth;
    layout.mBigEndian = bigEndian;
    layout.mLengthFirst = lengthFirst;
    layout.mLengthCountsHeader = countsHeader;
    layout.mAlign = align;
    return layout;
}

struct LayoutCase
{
    const char* mName;
    OzmChunkLayout mLayout;
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.mName;
}

class ChunkLayouts : public testing::TestWithParam<LayoutCase>
{};

// The same tree in each layout: two top chunks, the first holding a leaf,
// a chunk with three bytes of data before its one child, and an odd leaf.
TEST_P(ChunkLayouts, WalksTheTreeInOrder)
{
    const OzmChunkLayout& layout = GetParam().mLayout;
    const std::string leaf = Chunk(layout, 0x81, "abc");
    // The id 0x11 is odd and below 0x80, so WalkAll enters this chunk behind its three data bytes
    // "xyz".
    const std::string inner = Chunk(layout, 0x11, "xyz" + Chunk(layout, 0x82, "defg"));
    const std::string data = Chunk(layout, 0x10, leaf + inner + Chunk(layout, 0x83, "h")) + Chunk(layout, 0x84, "");
    OzmChunkWalker walker(data.data(), data.size(), layout);
    const std::vector<Seen> seen = WalkAll(walker, 3);
    // A body size includes the padding of the children but not the chunk's own. Padded to 2 with
    // an 8-byte header, the child takes 12 bytes and this body 15, though 16 are stored.
    const OzmUInt64 innerBody = 3 + Chunk(layout, 0x82, "defg").size();
    const OzmUInt64 topBody = leaf.size() + inner.size() + Chunk(layout, 0x83, "h").size();
    EXPECT_TRUE(walker.Ok()) << OzmChunkWalker::FaultText(walker.GetFault()) << " at " << walker.FaultOffset();
    EXPECT_EQ(seen,
              (std::vector<Seen>{
                  {0x10, 0, topBody}, {0x81, 1, 3}, {0x11, 1, innerBody}, {0x82, 2, 4}, {0x83, 1, 1}, {0x84, 0, 0}}));
}

// The names become part of the test names, where gtest takes only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ChunkLayouts,
    testing::Values(LayoutCase{"id16_length32_little_counts_header", Layout(2, 4, false, false, true, 1)},
                    LayoutCase{"id32_length32_little_padded_to_2", Layout(4, 4, false, false, false, 2)},
                    LayoutCase{"id32_length32_big_padded_to_2", Layout(4, 4, true, false, false, 2)},
                    LayoutCase{"length32_first_big", Layout(4, 4, true, true, false, 1)},
                    LayoutCase{"id8_length64_little_padded_to_8", Layout(1, 8, false, false, true, 8)}),
    [](const testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.mName); });

TEST(OzmChunkWalker, BodiesAndPlaces)
{
    const OzmChunkLayout layout = Layout(2, 4, false, false, true, 1);
    const std::string data = Chunk(layout, 7, "AB") + Chunk(layout, 8, "CDE");
    OzmChunkWalker walker(data.data(), data.size(), layout);
    OzmChunk first, second;
    ASSERT_TRUE(walker.Next(first));
    ASSERT_TRUE(walker.Next(second));
    // The first chunk takes 6 header bytes and 2 body bytes, so the second starts at 8 and its
    // body at 14.
    EXPECT_EQ(second.mOffset, 8u);
    EXPECT_EQ(second.mBodyOffset, 14u);
    OzmByteCursor body = walker.Body(second);
    // The body's cursor counts offsets from the start of the whole data, not from the body.
    EXPECT_EQ(body.Offset(), 14u);
    EXPECT_EQ(body.Text(3), "CDE");
    EXPECT_FALSE(walker.Next(first));
    EXPECT_TRUE(walker.Ok());
    // The walk is at the top level, so there is nothing to leave, and that is not a fault.
    EXPECT_FALSE(walker.Leave());
}

// The last pad byte may be missing where the data or the parent ends.
TEST(OzmChunkWalker, AMissingLastPadIsNoFault)
{
    const OzmChunkLayout layout = Layout(4, 4, false, false, false, 2);
    std::string data = Chunk(layout, 1, "odd");
    // Leaves 11 bytes: header 8 and body 3. The padded end would be 12, one past the data, and
    // must count as the end rather than as a cut header.
    data.pop_back();
    OzmChunkWalker walker(data.data(), data.size(), layout);
    OzmChunk chunk;
    ASSERT_TRUE(walker.Next(chunk));
    EXPECT_EQ(chunk.mBodySize, 3u);
    EXPECT_FALSE(walker.Next(chunk));
    EXPECT_TRUE(walker.Ok());
}

TEST(OzmChunkWalker, RefusesChunksThatDoNotFit)
{
    const OzmChunkLayout layout = Layout(2, 4, false, false, true, 1);
    // A sound chunk of 8 bytes. Placed in front of a bad one, it moves the expected fault offset
    // to 8.
    const std::string good = Chunk(layout, 0x89, "zz");
    // In the first case the child starts at 14 and claims 10 bytes where its parent has 9 left.
    // The chunk after the parent supplies further data, so only a check against the parent catches
    // it. A zero length would never move the walk on. The 0xFFFFFFFF case must not wrap: added to
    // its offset 6 in 32 bits, it would give 5.
    const struct
    {
        const char* mName;
        std::string mData;
        OzmChunkWalker::Fault mFault;
        // Where the refused chunk begins, counted from the start of the data, also for a nested
        // one.
        OzmUInt64 mOffset;
    } cases[] = {
        {"child longer than its parent", Chunk(layout, 0x10, good + Chunk(layout, 0x81, "abc", 6 + 4)) + good,
         OzmChunkWalker::eLongerThanParent, 6 + 8},
        {"top chunk longer than the data", good + Chunk(layout, 0x81, "abc", 1000), OzmChunkWalker::eLongerThanParent,
         8},
        {"length below its header", good + Chunk(layout, 0x81, "", 5), OzmChunkWalker::eLengthBelowHeader, 8},
        {"zero length", Chunk(layout, 0x81, "", 0), OzmChunkWalker::eLengthBelowHeader, 0},
        {"cut header", good + std::string("\x81\x00\x07", 3), OzmChunkWalker::eCutHeader, 8},
        {"child claiming 4 GiB", Chunk(layout, 0x10, Chunk(layout, 0x81, "a", 0xFFFFFFFF)),
         OzmChunkWalker::eLongerThanParent, 6},
    };
    for (const auto& c : cases)
    {
        OzmChunkWalker walker(c.mData.data(), c.mData.size(), layout);
        // The list is ignored; the walk only has to run into the fault.
        WalkAll(walker);
        EXPECT_EQ(walker.GetFault(), c.mFault) << c.mName;
        EXPECT_EQ(walker.FaultOffset(), c.mOffset) << c.mName;
        // The walk stays stopped.
        OzmChunk chunk;
        EXPECT_FALSE(walker.Next(chunk)) << c.mName;
    }
}

TEST(OzmChunkWalker, NestingStopsAtTheLimit)
{
    OzmChunkLayout layout = Layout(2, 4, false, false, true, 1);
    std::string data = Chunk(layout, 0x80, "");
    // Each turn puts one 6-byte header in front, so the chunk at depth d starts at 6 * d, and
    // eleven chunks lie at depths 0 to 10.
    for (int i = 0; i < 10; ++i) data = Chunk(layout, 0x10, data);
    for (int limit : {3, 10})
    {
        layout.mMaxDepth = limit;
        OzmChunkWalker walker(data.data(), data.size(), layout);
        const std::vector<Seen> seen = WalkAll(walker);
        // The leaf at depth 10 is never entered, so a limit of 10 is just enough.
        if (limit == 10)
        {
            EXPECT_TRUE(walker.Ok());
            EXPECT_EQ(seen.size(), 11u);
            continue;
        }
        EXPECT_EQ(walker.GetFault(), OzmChunkWalker::eTooDeep);
        // With a limit of 3, the chunks at depths 0 to 3 are seen and entering the fourth fails.
        // The walker stays at depth 3 and names that chunk's offset, 18.
        EXPECT_EQ(seen.size(), size_t(limit + 1));
        EXPECT_EQ(walker.Depth(), limit);
        EXPECT_EQ(walker.FaultOffset(), OzmUInt64(6 * limit));
    }
}

TEST(OzmChunkWalker, RefusesBadLayoutsAndSkipsPastABody)
{
    // The three bad values are an id width of 0, a length width of 9 and an alignment of 3.
    for (const OzmChunkLayout& layout : {Layout(0, 4, false, false, true, 1), Layout(2, 9, false, false, true, 1),
                                         Layout(2, 4, false, false, true, 3)})
    {
        // Sixteen bytes hold a whole header in each layout, so the fault cannot be a cut one. The
        // zeros would read as a length below the header, so the layout has to be judged first.
        const std::string data(16, '\0');
        OzmChunkWalker walker(data.data(), data.size(), layout);
        OzmChunk chunk;
        EXPECT_FALSE(walker.Next(chunk));
        EXPECT_EQ(walker.GetFault(), OzmChunkWalker::eBadLayout);
    }
    const OzmChunkLayout layout = Layout(2, 4, false, false, true, 1);
    const std::string data = Chunk(layout, 0x11, "ab");
    OzmChunkWalker walker(data.data(), data.size(), layout);
    OzmChunk chunk;
    ASSERT_TRUE(walker.Next(chunk));
    // The body has two bytes, so skipping three before the first child overruns it and stops the
    // walker with a fault.
    EXPECT_FALSE(walker.Enter(chunk, 3));
    EXPECT_EQ(walker.GetFault(), OzmChunkWalker::eLongerThanParent);
}
}  // namespace
