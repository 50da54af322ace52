#pragma once
// What a reader believes of the sizes a file claims. A count read from a
// file is checked against the bytes that remain before anything is
// allocated for it, sizes are multiplied and added without wrapping, and
// nesting is bounded. One set of limits holds for every reader: names,
// strings, arrays, lines and depth.

#include <cstddef>
#include <cstdint>

#include "base/ozm_types.h"

struct OzmReadLimits
{
    // An array holds at most 2^30 elements.
    static constexpr OzmUInt64 kMaxArrayElements = OzmUInt64(1) << 30;

    OzmUInt64 mMaxNameLength = 64 * 1024;
    OzmUInt64 mMaxStringLength = OzmUInt64(1) << 30;
    OzmUInt64 mMaxArrayElements = kMaxArrayElements;
    // The bytes of one array once decoded; arrays handed out with an int
    // count of bytes keep below 2^31.
    OzmUInt64 mMaxArrayBytes = OzmUInt64(1) << 34;
    OzmUInt64 mMaxLineLength = OzmUInt64(64) << 20;
    int mMaxDepth = 256;

    bool NameFits(OzmUInt64 length) const { return length <= mMaxNameLength; }
    bool StringFits(OzmUInt64 length) const { return length <= mMaxStringLength; }
    // count elements of elementSize bytes: within both array limits.
    bool ArrayFits(OzmUInt64 count, OzmUInt64 elementSize) const;
};

// a + b, or UINT64_MAX where that wraps.
inline OzmUInt64 OzmReadAddSaturated(OzmUInt64 a, OzmUInt64 b)
{
    return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// a * b into product; false (product untouched) where that wraps.
inline bool OzmReadMultiply(OzmUInt64 a, OzmUInt64 b, OzmUInt64& product)
{
    if (b != 0 && a > UINT64_MAX / b) return false;
    product = a * b;
    return true;
}

// Whether count items, each taking at least itemBytes of the input, can be
// held by the bytesLeft that remain: a count a file claims is checked so
// before anything is allocated for it. Items of no bytes always fit.
inline bool OzmReadCountFits(OzmUInt64 count, OzmUInt64 itemBytes, OzmUInt64 bytesLeft)
{
    return itemBytes == 0 || count <= bytesLeft / itemBytes;
}

inline bool OzmReadLimits::ArrayFits(OzmUInt64 count, OzmUInt64 elementSize) const
{
    OzmUInt64 bytes = 0;
    return count <= mMaxArrayElements && OzmReadMultiply(count, elementSize, bytes) && bytes <= mMaxArrayBytes;
}

// Bounds how deep a reader nests: Enter before going one level down (false,
// and nothing counted, beyond the limit), Leave when coming back up.
class OzmReadDepth
{
public:
    explicit OzmReadDepth(int maxDepth) : mMax(maxDepth) {}

    bool Enter()
    {
        if (mDepth >= mMax)
        {
            mRefused = true;
            return false;
        }
        ++mDepth;
        return true;
    }
    void Leave()
    {
        if (mDepth > 0) --mDepth;
    }
    int Depth() const { return mDepth; }
    int Max() const { return mMax; }
    // Some Enter was refused.
    bool Refused() const { return mRefused; }

private:
    int mMax;
    int mDepth = 0;
    bool mRefused = false;
};

// Enters depth for a scope; check Entered() before going down.
class OzmReadDepthScope
{
public:
    explicit OzmReadDepthScope(OzmReadDepth& depth) : mDepth(depth), mEntered(depth.Enter()) {}
    ~OzmReadDepthScope()
    {
        if (mEntered) mDepth.Leave();
    }
    OzmReadDepthScope(const OzmReadDepthScope&) = delete;
    OzmReadDepthScope& operator=(const OzmReadDepthScope&) = delete;
    bool Entered() const { return mEntered; }

private:
    OzmReadDepth& mDepth;
    bool mEntered;
};
