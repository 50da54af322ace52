#pragma once
// OzmChunkWalker: walks binary data made of nested chunks, each an id and
// a length followed by its body, where a body may hold data and then child
// chunks. The layout (widths, byte order, which comes first, whether the
// length counts the header, padding) is the caller's. The walk keeps its
// own stack, so hostile nesting costs no recursion; a chunk that claims
// more than its parent holds, a length shorter than the header it counts,
// and nesting past the depth limit stop the walk with a fault that tells
// where.

#include <cstddef>

#include "base/ozm_types.h"
#include "fileio/read/byte_cursor.h"

struct OzmChunkLayout
{
    int mIdWidth = 2;      // 1 to 8 bytes
    int mLengthWidth = 4;  // 1 to 8 bytes
    bool mBigEndian = false;
    bool mLengthFirst = false;        // the length before the id
    bool mLengthCountsHeader = true;  // the length covers id and length too
    int mAlign = 1;                   // bodies padded to a multiple of this (1, 2, 4 or 8)
    int mMaxDepth = 64;               // levels that may be entered (at most kMaxLevels)
};

struct OzmChunk
{
    OzmUInt64 mId = 0;
    OzmUInt64 mOffset = 0;      // of the header, in the data
    OzmUInt64 mBodyOffset = 0;  // of the body
    OzmUInt64 mBodySize = 0;    // without the padding
    int mDepth = 0;             // 0 for the chunks at the top
};

class OzmChunkWalker
{
public:
    static constexpr int kMaxLevels = 128;

    enum Fault
    {
        eNoFault,
        eCutHeader,          // the data ends inside a header
        eLongerThanParent,   // a chunk claims more bytes than its parent has left
        eLengthBelowHeader,  // a length that counts the header is shorter than it
        eTooDeep,            // Enter past the depth limit
        eBadLayout           // widths or alignment out of their range
    };

    // Walks size bytes at data (not copied: they must outlive the walker).
    OzmChunkWalker(const void* data, size_t size, const OzmChunkLayout& layout);

    // The next chunk of the current level: false at the end of the level or
    // when the walk has failed.
    bool Next(OzmChunk& chunk);
    // Goes into chunk (the one Next gave last), whose children start skip
    // bytes into its body. False, failing the walk, past the depth limit or
    // when skip is more than the body holds.
    bool Enter(const OzmChunk& chunk, OzmUInt64 skip = 0);
    // Back to the level above, just after the chunk entered. False at the
    // top.
    bool Leave();

    // The body of a chunk (its data, children included).
    OzmByteCursor Body(const OzmChunk& chunk) const;

    int Depth() const { return mDepth; }
    bool Ok() const { return mFault == eNoFault; }
    Fault GetFault() const { return mFault; }
    // Where the fault lies: the offset of the chunk or header concerned.
    OzmUInt64 FaultOffset() const { return mFaultOffset; }
    static const char* FaultText(Fault fault);

private:
    struct Level
    {
        OzmUInt64 mNext;  // where the next chunk of the level starts
        OzmUInt64 mEnd;   // where the level ends
    };

    bool Refuse(Fault fault, OzmUInt64 offset);

    const unsigned char* mData;
    OzmUInt64 mSize;
    OzmChunkLayout mLayout;
    Level mLevels[kMaxLevels];
    int mDepth = 0;
    Fault mFault = eNoFault;
    OzmUInt64 mFaultOffset = 0;
};
