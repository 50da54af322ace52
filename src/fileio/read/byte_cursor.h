#pragma once
// Reading binary data: loads of little- and big-endian values, and
// OzmByteCursor, which walks a buffer with every read checked against its
// end. A read that does not fit fails the cursor: it takes nothing, answers
// zero, and every later read does the same, so a reader checks Ok() once
// after a run of reads instead of after each.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/ozm_types.h"

// --- Loads at a known place -----------------------------------------------------

inline void OzmSwapBytes(void* data, int width)
{
    unsigned char* bytes = static_cast<unsigned char*>(data);
    for (int i = 0, j = width - 1; i < j; ++i, --j)
    {
        unsigned char keep = bytes[i];
        bytes[i] = bytes[j];
        bytes[j] = keep;
    }
}

// Reverses the bytes of each of count elements of width bytes, in place.
void OzmSwapElements(void* data, size_t count, int width);

// The unsigned integer of width bytes (1 to 8) at data.
inline OzmUInt64 OzmLoadUnsigned(const unsigned char* data, int width, bool bigEndian)
{
    OzmUInt64 value = 0;
    if (bigEndian)
        for (int i = 0; i < width; ++i) value = (value << 8) | data[i];
    else
        for (int i = width - 1; i >= 0; --i) value = (value << 8) | data[i];
    return value;
}

// A scalar stored in the given byte order, in host order (the host is
// little-endian).
template <class T>
inline T OzmLoad(const unsigned char* data, bool bigEndian)
{
    T value;
    std::memcpy(&value, data, sizeof(T));
    if (bigEndian) OzmSwapBytes(&value, int(sizeof(T)));
    return value;
}

// --- The cursor -------------------------------------------------------------------

class OzmByteCursor
{
public:
    OzmByteCursor() = default;
    // base: the offset of data's first byte in the whole input, so that
    // Offset() names a place a report can point at.
    OzmByteCursor(const void* data, size_t size, bool bigEndian = false, OzmUInt64 base = 0)
        : mData(static_cast<const unsigned char*>(data)), mSize(data ? size : 0), mBase(base), mBigEndian(bigEndian)
    {}

    bool Ok() const { return !mFailed; }
    void Fail() { mFailed = true; }
    bool BigEndian() const { return mBigEndian; }
    void SetBigEndian(bool bigEndian) { mBigEndian = bigEndian; }

    size_t Position() const { return mPosition; }
    size_t Size() const { return mSize; }
    size_t Remaining() const { return mSize - mPosition; }
    bool AtEnd() const { return mPosition == mSize; }
    // The input offset of the position.
    OzmUInt64 Offset() const { return mBase + mPosition; }
    const unsigned char* Data() const { return mData; }

    // Whether n more bytes can be read (a failed cursor reads none).
    bool Has(size_t n) const { return !mFailed && n <= mSize - mPosition; }

    // Moves to position; past the end fails.
    bool Seek(size_t position)
    {
        if (mFailed || position > mSize)
        {
            mFailed = true;
            return false;
        }
        mPosition = position;
        return true;
    }
    bool Skip(size_t n)
    {
        if (!Has(n))
        {
            mFailed = true;
            return false;
        }
        mPosition += n;
        return true;
    }

    // The next n bytes, in place; null, failing the cursor, when fewer
    // remain.
    const unsigned char* Take(size_t n)
    {
        if (!Has(n))
        {
            mFailed = true;
            return nullptr;
        }
        const unsigned char* at = mData + mPosition;
        mPosition += n;
        return at;
    }
    bool Copy(void* out, size_t n)
    {
        if (!Has(n))
        {
            mFailed = true;
            return false;
        }
        if (n) std::memcpy(out, mData + mPosition, n);
        mPosition += n;
        return true;
    }

    uint8_t U8()
    {
        const unsigned char* at = Take(1);
        return at ? *at : 0;
    }
    uint16_t U16() { return Load<uint16_t>(); }
    uint32_t U32() { return Load<uint32_t>(); }
    uint64_t U64() { return Load<uint64_t>(); }
    int8_t I8() { return int8_t(U8()); }
    int16_t I16() { return int16_t(U16()); }
    int32_t I32() { return int32_t(U32()); }
    int64_t I64() { return int64_t(U64()); }
    float F32()
    {
        const uint32_t bits = U32();
        float value;
        std::memcpy(&value, &bits, 4);
        return value;
    }
    double F64()
    {
        const uint64_t bits = U64();
        double value;
        std::memcpy(&value, &bits, 8);
        return value;
    }
    // An unsigned integer of width bytes (1 to 8; any other width fails).
    OzmUInt64 Unsigned(int width)
    {
        switch (width)
        {
        case 1:
            return U8();
        case 2:
            return U16();
        case 4:
            return U32();
        case 8:
            return U64();
        default:
            break;
        }
        if (width < 1 || width > 8)
        {
            mFailed = true;
            return 0;
        }
        const unsigned char* at = Take(size_t(width));
        return at ? OzmLoadUnsigned(at, width, mBigEndian) : 0;
    }

    // Text of exactly n bytes, as it lies (NULs included).
    std::string_view Text(size_t n)
    {
        const unsigned char* at = Take(n);
        return at ? std::string_view(reinterpret_cast<const char*>(at), n) : std::string_view();
    }
    // Text up to a NUL, which is taken too; a text the data ends inside
    // fails.
    std::string_view TextToNul()
    {
        if (mFailed) return std::string_view();
        const void* zero = std::memchr(mData + mPosition, 0, mSize - mPosition);
        if (!zero)
        {
            mFailed = true;
            return std::string_view();
        }
        const size_t length = size_t(static_cast<const unsigned char*>(zero) - (mData + mPosition));
        std::string_view text(reinterpret_cast<const char*>(mData + mPosition), length);
        mPosition += length + 1;
        return text;
    }

    // A cursor over the next n bytes, this one moving past them; a failed
    // cursor (and this one failed) when fewer remain.
    OzmByteCursor Sub(size_t n)
    {
        OzmByteCursor sub(nullptr, 0, mBigEndian, Offset());
        if (!Has(n))
        {
            mFailed = sub.mFailed = true;
            return sub;
        }
        sub.mData = mData + mPosition;
        sub.mSize = n;
        mPosition += n;
        return sub;
    }

private:
    template <class T>
    T Load()
    {
        const unsigned char* at = Take(sizeof(T));
        return at ? OzmLoad<T>(at, mBigEndian) : T(0);
    }

    const unsigned char* mData = nullptr;
    size_t mSize = 0;
    size_t mPosition = 0;
    OzmUInt64 mBase = 0;
    bool mBigEndian = false;
    bool mFailed = false;
};
