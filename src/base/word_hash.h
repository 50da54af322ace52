#pragma once
// A hash of short byte strings (names, record keys) eight bytes at a time:
// FNV-1a over 64-bit words, the last word overlapping the one before, then
// the high bits mixed down. caseBits is OR'ed into every byte first (0x20
// in each byte hashes a letter's two ASCII cases alike).

#include <cstddef>
#include <cstdint>
#include <cstring>

inline uint64_t OzmHashWords(const void* bytes, size_t length, uint64_t seed = 14695981039346656037ull,
                             uint64_t caseBits = 0)
{
    constexpr uint64_t kPrime = 1099511628211ull;
    const char* text = static_cast<const char*>(bytes);
    uint64_t hash = seed;
    size_t i = 0;
    for (; i + 8 <= length; i += 8)
    {
        uint64_t word;
        std::memcpy(&word, text + i, 8);
        hash = (hash ^ (word | caseBits)) * kPrime;
    }
    if (i < length && length >= 8)
    {
        uint64_t word;
        std::memcpy(&word, text + length - 8, 8);
        hash = (hash ^ (word | caseBits)) * kPrime;
    }
    else
        for (; i < length; ++i) hash = (hash ^ (uint8_t(text[i]) | uint8_t(caseBits))) * kPrime;
    // The multiplications carry low bits up only: mix the high ones down.
    hash ^= hash >> 32;
    return hash * 0x9E3779B97F4A7C15ull;
}
