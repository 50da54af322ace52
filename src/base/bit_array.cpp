/*
 * Keeps flags packed in a byte buffer that grows as higher bits are set. Set raises the bytes in
 * use through Grow, Test reads only within them, and both searches go through FindFrom, which
 * scans upward from a given bit.
 */
#include "base/bit_array.h"

#include <cstring>

#include "base/alloc.h"

OzmBitArray::OzmBitArray(uint32_t bitCount) : mBuffer(nullptr), mByteCount(0), mCapacity(0)
{
    if (bitCount != 0) Grow(bitCount / 8 + 1);
}

OzmBitArray::~OzmBitArray()
{
    OzmMemFreeIfSet(mBuffer);
    mBuffer = nullptr;
    mByteCount = 0;
    mCapacity = 0;
}

bool OzmBitArray::Test(uint32_t bit) const
{
    uint32_t byte = bit / 8;
    if (!mBuffer || byte >= mByteCount) return false;
    return (mBuffer[byte] >> (bit % 8)) & 1u;
}

void OzmBitArray::Set(uint32_t bit)
{
    uint32_t byte = bit / 8;
    if (byte >= mByteCount) Grow(byte + 1);
    if (mBuffer && byte < mByteCount) mBuffer[byte] |= uint8_t(1u << (bit % 8));
}

void OzmBitArray::Grow(uint32_t byteCount)
{
    // At most 0x20000000 + 3 for any bit index: no overflow.
    uint32_t wanted = byteCount + byteCount % 4;
    if (wanted <= 4) wanted = 4;
    if (wanted <= mByteCount) return;
    if (wanted > mCapacity)
    {
        uint64_t doubled = uint64_t(mCapacity) * 2;
        uint32_t capacity = doubled > wanted ? uint32_t(doubled < 0xFFFFFFFFu ? doubled : 0xFFFFFFFFu) : wanted;
        // Throws with the old buffer intact.
        mBuffer = static_cast<uint8_t*>(OzmMemRealloc(mBuffer, capacity));
        // The added bytes must be zero now: later growth within the capacity only raises
        // mByteCount and clears nothing.
        std::memset(mBuffer + mCapacity, 0, capacity - mCapacity);
        mCapacity = capacity;
    }
    mByteCount = wanted;
}

uint32_t OzmBitArray::FindFrom(uint64_t bit) const
{
    uint64_t end = uint64_t(mByteCount) * 8;
    if (!mBuffer || bit >= end) return kNotFound;
    uint64_t byte = bit / 8;
    // The shift drops the bits below the start, so the trailing zeros count from bit. Byte 0x90
    // searched from bit 5 gives 4, which has 2 trailing zeros: the answer is 7. Zero is tested
    // first because __builtin_ctz is undefined for it.
    unsigned value = mBuffer[byte] >> (bit % 8);
    if (value) return uint32_t(bit + unsigned(__builtin_ctz(value)));
    for (++byte; byte < mByteCount; ++byte)
    {
        if (mBuffer[byte]) return uint32_t(byte * 8 + unsigned(__builtin_ctz(mBuffer[byte])));
    }
    return kNotFound;
}

uint32_t OzmBitArray::FindFirst() const
{
    return FindFrom(0);
}

uint32_t OzmBitArray::FindNext(uint32_t after) const
{
    if (mByteCount == 0 || after == kNotFound) return kNotFound;
    return FindFrom(uint64_t(after) + 1);
}
