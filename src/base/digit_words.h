#pragma once
// Runs of decimal digits read eight bytes at a time: the text's bytes as
// one little-endian word (the first byte lowest), tested and summed at
// once instead of a loop step, a compare and a branch per digit.

#include <bit>
#include <cstring>

#include "base/ozm_types.h"

// Whether words can be read this way: on a big-endian machine, callers
// read digit by digit.
constexpr bool kOzmDigitWords = std::endian::native == std::endian::little;

// The eight bytes at p.
inline OzmUInt64 OzmDigitWordAt(const char* p)
{
    OzmUInt64 word = 0;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// How many of the bytes of word, from the lowest, are digits: a byte is
// one when its high half is 3 and stays 3 with 6 added. A carry reaches
// only the bytes after a non-digit, which are not counted.
inline int OzmDigitWordCount(OzmUInt64 word)
{
    constexpr OzmUInt64 kHigh = 0xF0F0F0F0F0F0F0F0, kThrees = 0x3030303030303030;
    const OzmUInt64 notDigit = ((word & kHigh) ^ kThrees) | (((word + 0x0606060606060606) & kHigh) ^ kThrees);
    return notDigit ? std::countr_zero(notDigit) / 8 : 8;
}

// The value of eight digits, one a byte (0 to 9, the first lowest): pairs,
// fours and the eight summed.
inline OzmUInt64 OzmDigitWordSum(OzmUInt64 digits)
{
    digits = digits * 10 + (digits >> 8);
    constexpr OzmUInt64 kPairs = 0x000000FF000000FF;
    return ((digits & kPairs) * 0x000F424000000064 + ((digits >> 16) & kPairs) * 0x0000271000000001) >> 32;
}

// The value of the first count bytes of word (1 to 8, all digits). They
// move to the top bytes, zeros before them.
inline OzmUInt64 OzmDigitWordValue(OzmUInt64 word, int count)
{
    return OzmDigitWordSum((word - 0x3030303030303030) << (8 * (8 - count)));
}

// The bytes of word less '0', by an exclusive or: digits become 0 to 9,
// and no byte borrows from the next.
inline OzmUInt64 OzmDigitWordValues(OzmUInt64 word)
{
    return word ^ 0x3030303030303030;
}

// The high bit of each byte of values (OzmDigitWordValues) above 9, a byte
// that was no digit: adding 0x76 sets it. Exact up to the first byte that
// was 0x80 or more: only such a byte carries into the next.
inline OzmUInt64 OzmDigitWordOthers(OzmUInt64 values)
{
    return (values | (values + 0x7676767676767676)) & 0x8080808080808080;
}

// The high bits of the bytes of word at or below ' ' (the controls and the
// space), exact up to the first of them: a borrow only marks bytes after
// it. Zero when there is none.
inline OzmUInt64 OzmDigitWordLowBytes(OzmUInt64 word)
{
    constexpr OzmUInt64 kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
    return (word - 0x21 * kOnes) & ~word & kHighs;
}
