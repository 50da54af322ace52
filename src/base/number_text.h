#pragma once
// Numbers as text, the same in every locale. Every reader and writer of the
// SDK spells and reads numbers through these, so one set of rules holds:
//
// Reading
// - Blanks (space, tab, CR, LF, VT, FF) before the number are skipped.
// - One sign, '+' or '-', may lead. "+-1", "--1" and "+ 1" hold no number.
// - Integers are decimal digits: no base prefix, no digit grouping.
// - Reals are digits with an optional '.' and fraction (".5" and "5." read)
//   and an optional exponent ('e' or 'E', a sign, digits); an exponent
//   without digits is left unread ("5e" reads 5). "inf", "infinity" and
//   "nan" in any case read as infinity and NaN, with the sign ("nan(...)"
//   too). Hexadecimal reals are not read: "0x1p3" reads 0, up to the 'x'.
// - Reading stops at the first byte that cannot continue the number and
//   tells where, so a caller decides what may follow.
// - Out of range: an integer saturates and says so, and the caller picks
//   what it becomes (clamped, refused, wrapped: the helpers below). A real
//   beyond the largest double reads as infinity, one too small to round to
//   the smallest denormal as zero, both with the sign, and says so; a
//   denormal reads as itself.
//
// Printing gives the forms of the C locale's printf: integers in decimal;
// reals in the shortest text that reads back as the same value, in a
// number of significant digits ("%.Ng") or of decimals ("%.Nf"); infinity
// as "inf" or "-inf", NaN as "nan" ("-nan" with its sign bit set).
//
// Text ranges are [text, end); a null end means text runs to its NUL.

#include <cstddef>
#include <cstdint>

#include "base/ozm_types.h"

// --- Reading -----------------------------------------------------------------

// A decimal integer as read: its sign and magnitude. Past 64 bits the
// magnitude holds UINT64_MAX and overflow is set.
struct OzmDecimal
{
    bool mNegative = false;
    bool mOverflow = false;
    OzmUInt64 mMagnitude = 0;
};

// The integer at the start of text: the first byte after it, or null (and
// number zero) when there is none.
const char* OzmNumberReadDecimal(const char* text, const char* end, OzmDecimal& number);

// What an integer that was read becomes in [low, high]:
// the nearest bound when it lies beyond them (strtol's rule).
OzmInt64 OzmNumberClamp(const OzmDecimal& number, OzmInt64 low, OzmInt64 high);
// false when it lies beyond them (value untouched).
bool OzmNumberFits(const OzmDecimal& number, OzmInt64 low, OzmInt64 high, OzmInt64& value);
// strtoull's rule: a negative number counts down from 2^64 ("-1" is
// UINT64_MAX); past 64 bits, UINT64_MAX.
OzmUInt64 OzmNumberWrap(const OzmDecimal& number);

// The real at the start of text: the first byte after it, or null (value
// zero) when there is none. outOfRange, when given, tells that the value
// became infinity or zero because it lay beyond the range of a double.
const char* OzmNumberReadReal(const char* text, const char* end, double& value, bool* outOfRange = nullptr);

// Whole-text conveniences with the C runtime's answers where text holds no
// number (0) and whatever follows the number ignored.
// strtoll into [low, high]:
OzmInt64 OzmNumberTextToInteger(const char* text, OzmInt64 low = INT64_MIN, OzmInt64 high = INT64_MAX);
// strtod, without the locale and without hexadecimal reals:
inline double OzmNumberTextToReal(const char* text)
{
    double value = 0.0;
    OzmNumberReadReal(text, nullptr, value);
    return value;
}

// --- Reading lists -------------------------------------------------------------

// Many numbers in a row (coordinates, indices, channel values) read in one
// loop, each by the rules above, into a caller's buffer: no allocation and
// no call per number. Between numbers go separators; from where they end
// the next number is read, its own blanks skipped.
struct OzmNumberListRules
{
    // 256 entries, true for a separator byte; null: the blanks.
    const bool* mSeparators = nullptr;
    // Each number must end at a separator or at the end of the text
    // ("1 2x" then stops at "2x").
    bool mSeparated = true;
    // Reals must start (after blanks and a sign) with a digit, or a point
    // and a digit: the spellings of inf and nan are not numbers.
    bool mDigitsFirst = false;
    // Reals: the text may be read on past end up to here, where it holds
    // blanks up to a line feed (a line's numbers within its text): the
    // last numbers of a short line are then read a word at a time too.
    const char* mReadable = nullptr;
};

struct OzmNumberList
{
    enum EStop
    {
        eEnd,         // only separators were left
        eFull,        // room numbers were read and more text follows
        eNotANumber,  // at mAt stands no number (or one the rules refuse)
        eOutOfRange,  // integers: the number at mAt lies outside 32 bits
    };
    EStop mStop = eEnd;
    // Where reading stopped: after the separators that follow the last
    // number read; end when the text is used up.
    const char* mAt = nullptr;
    int mCount = 0;  // numbers written
    // Reals: some number read as infinity or zero because it lay beyond
    // the range of a double (it is kept, as the one-number reader keeps it).
    bool mOutOfRange = false;
};

// Reads up to room numbers of [text, end) into out (end is never null here).
OzmNumberList OzmNumberReadReals(const char* text, const char* end, double* out, int room,
                                 const OzmNumberListRules& rules = {});
// Decimal integers within 32 bits, the same way.
OzmNumberList OzmNumberReadInts(const char* text, const char* end, int* out, int room,
                                const OzmNumberListRules& rules = {});

// --- Printing ------------------------------------------------------------------

// Each writes into out and answers the length, with no terminating NUL;
// 0 when out is too small. kOzmNumberRoom holds any integer and any real
// with up to 17 significant digits.
constexpr int kOzmNumberRoom = 48;
// "%.Nf" of the largest double: 309 digits, a sign, a point, N decimals.
constexpr size_t kOzmNumberFixedRoom = 320;

int OzmNumberFormatSigned(char* out, OzmInt64 value);
int OzmNumberFormatUnsigned(char* out, OzmUInt64 value);
// The shortest text that reads back as value.
int OzmNumberFormatShortest(char* out, double value);
int OzmNumberFormatShortest(char* out, float value);
// "%.Ng": digits significant digits (1 to 17), trailing zeros dropped.
int OzmNumberFormatGeneral(char* out, double value, int digits);
// "%g" (six digits), the same text, with a short way for magnitudes from
// 1e-4 to 1e5 (fixed notation): the bulk of angles and lengths in files.
int OzmNumberFormatGeneral6(char* out, double value);
// digits significant digits when those read back as value, else the
// shortest text.
int OzmNumberFormatExact(char* out, double value, int digits);
int OzmNumberFormatExact(char* out, float value, int digits);
// "%.Nf" into room bytes (kOzmNumberFixedRoom holds any double with up to
// 8 decimals).
int OzmNumberFormatFixed(char* out, size_t room, double value, int decimals);
// decimals in fixed notation with trailing zeros and then the point
// dropped (1.5, 2) when that reads back as value, else the shortest text.
int OzmNumberFormatTrimmed(char* out, float value, int decimals);
