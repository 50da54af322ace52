#pragma once
// OzmFuzzInput: reads a fuzzer's bytes as a small program. Taking past the
// end yields zeros and empty texts, so every input is a valid program.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class OzmFuzzInput
{
public:
    OzmFuzzInput(const uint8_t* data, size_t size) : mData(data), mSize(size), mPos(0) {}

    bool AtEnd() const { return mPos >= mSize; }
    size_t Remaining() const { return mSize - mPos; }

    uint8_t TakeByte() { return AtEnd() ? 0 : mData[mPos++]; }

    uint64_t TakeBits(int bytes)
    {
        uint64_t value = 0;
        for (int i = 0; i < bytes; ++i) value |= uint64_t(TakeByte()) << (8 * i);
        return value;
    }

    // A text running to the next NUL or the end, without the NUL.
    std::string TakeText()
    {
        std::string text;
        while (!AtEnd())
        {
            char c = char(mData[mPos++]);
            if (c == 0) break;
            text += c;
        }
        return text;
    }

    // The bytes not taken yet.
    std::string TakeRest()
    {
        std::string rest(reinterpret_cast<const char*>(mData + mPos), Remaining());
        mPos = mSize;
        return rest;
    }

    // A count a hostile caller might pass: small ones near the text's
    // length, and the values around the 32-bit and 64-bit limits.
    size_t TakeCount(size_t length)
    {
        static const size_t kLimits[] = {size_t(INT32_MAX),      size_t(INT32_MAX) + 1,  size_t(UINT32_MAX),
                                         size_t(UINT32_MAX) + 1, size_t(UINT32_MAX) + 2, SIZE_MAX / 2,
                                         SIZE_MAX / 2 + 1,       SIZE_MAX - 1,           SIZE_MAX};
        uint8_t choice = TakeByte();
        if (choice < 0xC0) return choice & 0x3F;
        if (choice < 0xE0) return length + (choice & 7) - 4;  // around the length, wrapping below 0
        return kLimits[(choice - 0xE0) % (sizeof(kLimits) / sizeof(kLimits[0]))];
    }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos;
};

// Stops the run with a report that a fuzzer and the replay test both show.
[[noreturn]] inline void OzmFuzzFail(const char* what, const char* detail)
{
    std::fprintf(stderr, "invariant broken: %s [%s]\n", what, detail);
    std::abort();
}

#define OZM_FUZZ_CHECK(condition, detail)                                                                              \
    do {                                                                                                               \
        if (!(condition)) OzmFuzzFail(#condition, detail);                                                             \
    } while (0)
