/*
 * Walks nested chunks with an explicit stack of byte ranges, one Level for each depth. Next parses
 * a header at the current level and moves that level past the chunk before handing it out; Enter
 * pushes the chunk's body as a new level, and Leave pops back to where the parent already stands.
 * The first fault stops Next and Enter for good.
 */
#include "fileio/read/chunk_walker.h"

OzmChunkWalker::OzmChunkWalker(const void* data, size_t size, const OzmChunkLayout& layout)
    : mData(static_cast<const unsigned char*>(data)), mSize(data ? size : 0), mLayout(layout)
{
    mLevels[0] = {0, mSize};
    const int align = layout.mAlign;
    // The bit test admits powers of two only: 4 & 3 is 0, but 6 & 5 is 4 and is refused.
    if (layout.mIdWidth < 1 || layout.mIdWidth > 8 || layout.mLengthWidth < 1 || layout.mLengthWidth > 8 || align < 1 ||
        align > 8 || (align & (align - 1)) != 0)
        Refuse(eBadLayout, 0);
    if (mLayout.mMaxDepth < 0) mLayout.mMaxDepth = 0;
    // Level 0 is the top, so 128 slots leave room for 127 entries; Enter relies on this to stay
    // inside mLevels.
    if (mLayout.mMaxDepth > kMaxLevels - 1) mLayout.mMaxDepth = kMaxLevels - 1;
}

bool OzmChunkWalker::Refuse(Fault fault, OzmUInt64 offset)
{
    // The first fault is kept, so the offset names where the walk broke.
    if (mFault == eNoFault)
    {
        mFault = fault;
        mFaultOffset = offset;
    }
    return false;
}

bool OzmChunkWalker::Next(OzmChunk& chunk)
{
    if (mFault != eNoFault) return false;
    Level& level = mLevels[mDepth];
    if (level.mNext >= level.mEnd) return false;
    const OzmUInt64 start = level.mNext;
    const OzmUInt64 left = level.mEnd - start;
    const OzmUInt64 headerSize = OzmUInt64(mLayout.mIdWidth + mLayout.mLengthWidth);
    if (left < headerSize) return Refuse(eCutHeader, start);

    OzmByteCursor header(mData + start, size_t(headerSize), mLayout.mBigEndian, start);
    OzmUInt64 id, length;
    if (mLayout.mLengthFirst)
    {
        length = header.Unsigned(mLayout.mLengthWidth);
        id = header.Unsigned(mLayout.mIdWidth);
    }
    else
    {
        id = header.Unsigned(mLayout.mIdWidth);
        length = header.Unsigned(mLayout.mLengthWidth);
    }
    OzmUInt64 bodySize = length;
    if (mLayout.mLengthCountsHeader)
    {
        // With a 2 byte id and a 4 byte length, a length of 10 means a body of 4. Below 6 the
        // subtraction would wrap.
        if (length < headerSize) return Refuse(eLengthBelowHeader, start);
        bodySize = length - headerSize;
    }
    // Compared by subtraction, since a huge length added to the offset could wrap and pass.
    if (bodySize > left - headerSize) return Refuse(eLongerThanParent, start);

    const OzmUInt64 bodyOffset = start + headerSize;
    // The padding after an odd body may be missing at the end of the level.
    const OzmUInt64 align = OzmUInt64(mLayout.mAlign);
    // With an alignment of 4, a body of 5 gives (4 - 1) % 4 = 3 bytes of padding; a body of 8
    // gives 4 % 4 = 0.
    const OzmUInt64 pad = (align - bodySize % align) % align;
    const OzmUInt64 after = bodyOffset + bodySize;
    level.mNext = pad > level.mEnd - after ? level.mEnd : after + pad;

    chunk.mId = id;
    chunk.mOffset = start;
    chunk.mBodyOffset = bodyOffset;
    chunk.mBodySize = bodySize;
    chunk.mDepth = mDepth;
    return true;
}

bool OzmChunkWalker::Enter(const OzmChunk& chunk, OzmUInt64 skip)
{
    if (mFault != eNoFault) return false;
    const Level& level = mLevels[mDepth];
    // Only a chunk of this level, inside it, leads down.
    if (chunk.mDepth != mDepth || chunk.mBodyOffset > level.mEnd || chunk.mBodySize > level.mEnd - chunk.mBodyOffset)
        return Refuse(eLongerThanParent, chunk.mOffset);
    // A skip equal to the body size is allowed and gives an empty level, where Next returns false
    // at once.
    if (skip > chunk.mBodySize) return Refuse(eLongerThanParent, chunk.mOffset);
    if (mDepth >= mLayout.mMaxDepth) return Refuse(eTooDeep, chunk.mOffset);
    ++mDepth;
    mLevels[mDepth] = {chunk.mBodyOffset + skip, chunk.mBodyOffset + chunk.mBodySize};
    return true;
}

bool OzmChunkWalker::Leave()
{
    if (mDepth == 0) return false;
    --mDepth;
    return true;
}

OzmByteCursor OzmChunkWalker::Body(const OzmChunk& chunk) const
{
    // Checked against the whole data, not the current level, so a chunk's body can still be read
    // after Enter or Leave.
    if (chunk.mBodyOffset > mSize || chunk.mBodySize > mSize - chunk.mBodyOffset)
    {
        OzmByteCursor none;
        none.Fail();
        return none;
    }
    return OzmByteCursor(mData + chunk.mBodyOffset, size_t(chunk.mBodySize), mLayout.mBigEndian, chunk.mBodyOffset);
}

const char* OzmChunkWalker::FaultText(Fault fault)
{
    switch (fault)
    {
    case eNoFault:
        return "no fault";
    case eCutHeader:
        return "the data ends inside a chunk header";
    case eLongerThanParent:
        return "a chunk claims more bytes than its parent holds";
    case eLengthBelowHeader:
        return "a chunk's length is shorter than its header";
    case eTooDeep:
        return "chunks nest deeper than the limit";
    case eBadLayout:
        return "the chunk layout is not valid";
    }
    return "unknown fault";
}
