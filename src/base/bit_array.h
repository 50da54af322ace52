#pragma once
// OzmBitArray: a growable set of flags addressed by an unsigned 32-bit index.
// Bit i is bit (i mod 8), least significant first, of byte i / 8. The array
// never shrinks and no operation clears a bit; bytes never written are zero.

#include <cstdint>

#include "base/hook_new.h"

class OzmBitArray : public OzmHookAllocated
{
public:
    // What the searches answer when no bit is found.
    static constexpr uint32_t kNotFound = 0xFFFFFFFFu;

    // A non-zero bit count makes room for bitCount / 8 + 1 bytes at once.
    explicit OzmBitArray(uint32_t bitCount = 0);
    virtual ~OzmBitArray();

    // False for a bit beyond the bytes in use.
    bool Test(uint32_t bit) const;
    // Grows the array to hold the bit when needed, then sets it.
    void Set(uint32_t bit);
    // The lowest set bit, else kNotFound.
    uint32_t FindFirst() const;
    // The lowest set bit above after, else kNotFound (also after kNotFound).
    uint32_t FindNext(uint32_t after) const;

    // Raises the bytes in use to at least byteCount: byteCount plus
    // byteCount mod 4, at least 4. Does nothing when they already reach that.
    // Storage is reserved geometrically, so growing bit by bit stays linear.
    void Grow(uint32_t byteCount);

    uint32_t GetByteCount() const { return mByteCount; }

private:
    OzmBitArray(const OzmBitArray&) = delete;
    OzmBitArray& operator=(const OzmBitArray&) = delete;

    // The lowest set bit at or above bit, else kNotFound.
    uint32_t FindFrom(uint64_t bit) const;

    uint8_t* mBuffer;
    uint32_t mByteCount;
    // Bytes allocated; those from mByteCount on are zero.
    uint32_t mCapacity;
};
