#include "base/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/digit_words.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {
bool IsBlank(char c)
{
    // One bit each for tab, LF, VT, FF, CR (9 to 13) and space.
    constexpr OzmUInt64 kBlanks = (OzmUInt64(1) << ' ') | (OzmUInt64(0x1F) << '\t');
    const unsigned byte = static_cast<unsigned char>(c);
    return byte <= ' ' && ((kBlanks >> byte) & 1) != 0;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A null end stands for the text's NUL: no byte compares equal to it, and
// the NUL itself is neither a blank, a sign nor a digit.
const char* SkipBlanks(const char* p, const char* end)
{
    while (p != end && IsBlank(*p)) ++p;
    return p;
}

// The bytes a real (its inf and nan spellings included) may be made of:
// from_chars needs an end, and a NUL-terminated text is not measured past
// its number.
constexpr std::array<bool, 256> MakeRealBytes()
{
    std::array<bool, 256> table{};
    for (int c = '0'; c <= '9'; ++c) table[size_t(c)] = true;
    for (int c = 'a'; c <= 'z'; ++c) table[size_t(c)] = true;
    for (int c = 'A'; c <= 'Z'; ++c) table[size_t(c)] = true;
    for (unsigned char c : {'.', '+', '-', '_', '(', ')'}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kRealBytes = MakeRealBytes();

// For a real that from_chars found out of range over [p, stop): whether
// it lies above the range (true) or below it. Its first non-zero digit
// stands at 10^position; with the exponent added, a value at or above 10^0
// can only be too large, one below it only too small.
[[gnu::cold, gnu::noinline]] bool AboveRange(const char* p, const char* stop)
{
    OzmInt64 integerDigits = 0;
    const char* q = p;
    for (; q != stop && IsDigit(*q); ++q) ++integerDigits;
    if (q != stop && *q == '.')
        for (++q; q != stop && IsDigit(*q); ++q)
        {}
    OzmInt64 position = 0, index = 0;
    for (const char* r = p; r != q; ++r)
    {
        if (*r == '.') continue;
        if (*r != '0')
        {
            position = integerDigits - 1 - index;
            break;
        }
        ++index;
    }
    // Saturated far beyond any position a text can give.
    constexpr OzmInt64 kFar = OzmInt64(1) << 58;
    OzmInt64 exponent = 0;
    if (q != stop && (*q == 'e' || *q == 'E'))
    {
        ++q;
        bool negative = false;
        if (q != stop && (*q == '+' || *q == '-')) negative = *q++ == '-';
        for (; q != stop && IsDigit(*q); ++q)
            if (exponent < kFar) exponent = exponent * 10 + (*q - '0');
        if (negative) exponent = -exponent;
    }
    return position + exponent >= 0;
}

int Written(char* out, std::to_chars_result result)
{
    return result.ec == std::errc() ? int(result.ptr - out) : 0;
}

template <class T>
bool ReadsBack(const char* text, int length, T value)
{
    T back{};
    auto result = std::from_chars(text, text + length, back);
    return result.ec == std::errc() && result.ptr == text + length && back == value;
}

// Drops the trailing zeros of a fixed text, then a trailing point.
int TrimFixed(const char* text, int length)
{
    if (!std::memchr(text, '.', size_t(length))) return length;
    while (length > 0 && text[length - 1] == '0') --length;
    if (length > 0 && text[length - 1] == '.') --length;
    return length;
}

int ClampDigits(int digits)
{
    return digits < 1 ? 1 : digits > 17 ? 17 : digits;
}
}  // namespace

// --- Reading -----------------------------------------------------------------

namespace {
// The integer reading, with end null for a NUL-terminated text (the NUL is
// neither blank, sign nor digit) or a real end.
template <bool kBounded>
const char* ReadDecimal(const char* p, const char* end, OzmDecimal& number)
{
    auto more = [end](const char* at) { return !kBounded || at != end; };
    while (more(p) && IsBlank(*p)) ++p;
    bool negative = false;
    if (more(p) && (*p == '+' || *p == '-')) negative = *p++ == '-';
    if (!more(p) || !IsDigit(*p)) return nullptr;
    OzmUInt64 magnitude = 0;
    bool overflow = false;
    for (; more(p) && IsDigit(*p); ++p)
    {
        const unsigned digit = unsigned(*p - '0');
        if (magnitude > (UINT64_MAX - digit) / 10)
        {
            overflow = true;
            magnitude = UINT64_MAX;
            for (++p; more(p) && IsDigit(*p);) ++p;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    number.mNegative = negative;
    number.mOverflow = overflow;
    number.mMagnitude = magnitude;
    return p;
}
}  // namespace

const char* OzmNumberReadDecimal(const char* text, const char* end, OzmDecimal& number)
{
    number = OzmDecimal();
    if (!text) return nullptr;
    return end ? ReadDecimal<true>(text, end, number) : ReadDecimal<false>(text, nullptr, number);
}

namespace {
// -1, 0 or 1 as number lies below, at or above bound.
int Compare(const OzmDecimal& number, OzmInt64 bound)
{
    // "-0" is 0.
    const bool negative = number.mNegative && number.mMagnitude != 0;
    if (negative != (bound < 0)) return negative ? -1 : 1;
    const OzmUInt64 boundMagnitude = bound < 0 ? OzmUInt64(0) - OzmUInt64(bound) : OzmUInt64(bound);
    const int order = number.mMagnitude > boundMagnitude ? 1 : number.mMagnitude < boundMagnitude ? -1 : 0;
    return negative ? -order : order;
}

// The value of a number known to lie within the range of OzmInt64.
OzmInt64 ValueOf(const OzmDecimal& number)
{
    return number.mNegative ? OzmInt64(OzmUInt64(0) - number.mMagnitude) : OzmInt64(number.mMagnitude);
}
}  // namespace

OzmInt64 OzmNumberClamp(const OzmDecimal& number, OzmInt64 low, OzmInt64 high)
{
    if (Compare(number, low) < 0) return low;
    if (Compare(number, high) > 0) return high;
    return ValueOf(number);
}

bool OzmNumberFits(const OzmDecimal& number, OzmInt64 low, OzmInt64 high, OzmInt64& value)
{
    if (Compare(number, low) < 0 || Compare(number, high) > 0) return false;
    value = ValueOf(number);
    return true;
}

OzmUInt64 OzmNumberWrap(const OzmDecimal& number)
{
    if (number.mOverflow) return UINT64_MAX;
    return number.mNegative ? OzmUInt64(0) - number.mMagnitude : number.mMagnitude;
}

namespace {
// Powers of ten a double holds exactly.
constexpr double kExactTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// Each of the first nine twice, the second time negative: a quotient's
// sign comes with its divisor.
constexpr std::array<double, 18> MakeSignedTens()
{
    std::array<double, 18> tens{};
    for (size_t k = 0; k < 9; ++k)
    {
        tens[2 * k] = kExactTens[k];
        tens[2 * k + 1] = -kExactTens[k];
    }
    return tens;
}
constexpr std::array<double, 18> kSignedTens = MakeSignedTens();

constexpr OzmUInt64 kTens[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The digits at q added to mantissa (which wraps past 19 digits: the
// caller counts them) and their count to count: the byte after them.
inline const char* ReadDigits(const char* q, const char* end, OzmUInt64& mantissa, OzmInt64& count)
{
    const char* from = q;
    for (; q != end && IsDigit(*q); ++q) mantissa = mantissa * 10 + OzmUInt64(*q - '0');
    count += q - from;
    return q;
}

// ReadDigits for the run of digits after a point, mostly several: with
// the text from first to end (a real end) eight bytes long at least, the
// first eight are read as one word, those short of end as the eight that
// end at end, shifted down. Only a longer run goes on digit by digit.
inline const char* ReadFraction(const char* q, const char* first, const char* end, OzmUInt64& mantissa, OzmInt64& count)
{
    if (!kOzmDigitWords || !end || end - first < 8 || q == end) return ReadDigits(q, end, mantissa, count);
    const ptrdiff_t left = end - q;
    const OzmUInt64 word = left >= 8 ? OzmDigitWordAt(q) : OzmDigitWordAt(end - 8) >> (8 * (8 - left));
    const int n = OzmDigitWordCount(word);
    if (n == 0) return q;
    mantissa = mantissa * kTens[n] + OzmDigitWordValue(word, n);
    count += n;
    q += n;
    return n < 8 ? q : ReadDigits(q, end, mantissa, count);
}

// The digits of a number that starts in the eight bytes at p: with the
// point taken out of the word, one count and one sum read "0.750" or
// "12.3456" whole. The bytes read, mantissa and decimals set; 0 when the
// word does not settle it (eight integer digits), -1 when there is no
// number ReadShortReal reads (no digit first, none after the point). After
// eight digits and a point, more may follow; the text holds nine bytes
// from p.
inline int ReadShortWord(const char* p, OzmUInt64& mantissa, OzmInt64& decimals)
{
    const OzmUInt64 word = OzmDigitWordAt(p);
    const int integer = OzmDigitWordCount(word);
    if (integer == 0) return -1;
    if (integer == 8) return 0;
    if (char(word >> (8 * integer)) != '.')
    {
        mantissa = OzmDigitWordValue(word, integer);
        decimals = 0;
        return integer;
    }
    const OzmUInt64 low = (OzmUInt64(1) << (8 * integer)) - 1;
    const OzmUInt64 joined = (word & low) | (OzmDigitWordAt(p + 1) & ~low);
    const int all = OzmDigitWordCount(joined);
    if (all == integer) return -1;
    mantissa = OzmDigitWordValue(joined, all);
    decimals = all - integer;
    return all + 1;
}

// Most reals in files are short decimals ("0.125000", "1.5e-3"). Their
// digits as an integer, multiplied or divided by a power of ten, round once
// from exact operands when the integer holds in 53 bits and the power is at
// most 10^22: the correctly rounded value from_chars gives, found without
// it. Null when the text needs from_chars (no digit before the point, none
// after it, too many digits, a larger power). The number starts at p; the
// text, at first.
[[gnu::always_inline]] inline const char* ReadShortReal(const char* p, const char* first, const char* end,
                                                        double& value)
{
    OzmUInt64 mantissa = 0;
    OzmInt64 digits = 0;
    OzmInt64 decimals = 0;
    const char* q = nullptr;
    if (const int length = kOzmDigitWords && end && end - p >= 9 ? ReadShortWord(p, mantissa, decimals) : 0)
    {
        if (length < 0) return nullptr;
        q = p + length;
        // Eight digits and a point: the word is used up. (Fewer digits need
        // no count.)
        if (length == 9 && q != end && IsDigit(*q))
        {
            digits = 8 - decimals;
            q = ReadDigits(q, end, mantissa, decimals);
        }
    }
    else
    {
        q = ReadDigits(p, end, mantissa, digits);
        if (digits == 0) return nullptr;
        if (q != end && *q == '.')
        {
            q = ReadFraction(q + 1, first, end, mantissa, decimals);
            if (decimals == 0) return nullptr;
        }
    }
    // Up to 19 digits the integer cannot have wrapped.
    if (digits + decimals > 19 || mantissa > (OzmUInt64(1) << 53)) return nullptr;
    OzmInt64 power = -decimals;
    if (q != end && (*q == 'e' || *q == 'E'))
    {
        // An exponent without digits is not part of the number.
        const char* e = q + 1;
        bool negative = false;
        if (e != end && (*e == '+' || *e == '-')) negative = *e++ == '-';
        OzmInt64 exponent = 0;
        const char* digitsStart = e;
        // Three digits and more are beyond this path's powers anyway.
        for (; e != end && IsDigit(*e) && e - digitsStart < 3; ++e) exponent = exponent * 10 + (*e - '0');
        if (e != digitsStart)
        {
            if (e != end && IsDigit(*e)) return nullptr;
            power += negative ? -exponent : exponent;
            q = e;
        }
    }
    if (power < -22 || power > 22) return nullptr;
    value = power < 0 ? double(mantissa) / kExactTens[-power] : double(mantissa) * kExactTens[power];
    return q;
}
}  // namespace

namespace {
// The real at p (after its blanks and sign) through from_chars, for what
// ReadShortReal leaves. Apart, so that the short path saves few registers.
[[gnu::noinline]] const char* ReadLongReal(const char* p, const char* end, double& value, bool* outOfRange)
{
    const char* stop = end;
    if (!stop)
    {
        // A short text is measured at once; a longer one only as far as its
        // number goes.
        constexpr size_t kShort = 32;
        const size_t length = strnlen(p, kShort);
        stop = p + length;
        if (length == kShort)
            for (stop = p; kRealBytes[static_cast<unsigned char>(*stop)];) ++stop;
    }
    const std::from_chars_result result = std::from_chars(p, stop, value);
    if (result.ec == std::errc::result_out_of_range)
    {
        value = AboveRange(p, result.ptr) ? std::numeric_limits<double>::infinity() : 0.0;
        if (outOfRange) *outOfRange = true;
    }
    else if (result.ec != std::errc())
    {
        value = 0.0;
        return nullptr;
    }
    return result.ptr;
}
}  // namespace

namespace {
// The real after the blanks at p, as OzmNumberReadReal reads it; the text
// starts at first.
[[gnu::always_inline]] inline const char* ReadRealAt(const char* first, const char* p, const char* end, double& value,
                                                     bool* outOfRange)
{
    p = SkipBlanks(p, end);
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    // from_chars takes a minus of its own: a second sign is no number.
    if (p == end || *p == '+' || *p == '-') return nullptr;
    double read = 0.0;
    const char* after = ReadShortReal(p, first, end, read);
    if (!after)
    {
        after = ReadLongReal(p, end, read, outOfRange);
        if (!after) return nullptr;
    }
    value = negative ? -read : read;
    return after;
}
}  // namespace

const char* OzmNumberReadReal(const char* text, const char* end, double& value, bool* outOfRange)
{
    value = 0.0;
    if (outOfRange) *outOfRange = false;
    if (!text) return nullptr;
    return ReadRealAt(text, text, end, value, outOfRange);
}

// --- Reading lists -------------------------------------------------------------

namespace {
// The blanks as a table: one load per byte in the list loops.
constexpr std::array<bool, 256> MakeBlankBytes()
{
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = true;
    return table;
}
constexpr std::array<bool, 256> kBlankBytes = MakeBlankBytes();

// kPlainSkips: whether a separator is never the first byte of a number
// PlainStep reads (no sign, no digit), so that the run loop need not test
// for one before each step: the step finds no number there.
struct BlankSeparators
{
    static constexpr bool kPlainSkips = true;
    // Whether ReadIntBlock may find them a block at a time.
    static constexpr bool kBlocks = true;
    bool operator()(char c) const { return kBlankBytes[static_cast<unsigned char>(c)]; }
};

struct TableSeparators
{
    static constexpr bool kPlainSkips = false;
    static constexpr bool kBlocks = false;
    const bool* mTable;
    bool operator()(char c) const { return mTable[static_cast<unsigned char>(c)]; }
};

// The number at p into value: the byte after it, or null with why set.
// Reals, as ReadRealAt reads them, the blanks and sign looked at once:
struct RealItem
{
    const char* mFirst;
    bool mDigitsFirst;
    bool mOutOfRange = false;
    bool mLast = false;  // of the number last read, kept or not

    // p is short of end.
    [[gnu::always_inline]] const char* Read(const char* p, const char* end, double& value, OzmNumberList::EStop& why)
    {
        why = OzmNumberList::eNotANumber;
        if (kBlankBytes[static_cast<unsigned char>(*p)]) p = SkipBlanks(p, end);
        bool negative = false;
        if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
        if (p == end) return nullptr;
        if (mDigitsFirst)
        {
            // A digit, or a point and a digit: no spelling of inf or nan.
            if (!IsDigit(*p) && !(*p == '.' && p + 1 != end && IsDigit(p[1]))) return nullptr;
        }
        else if (*p == '+' || *p == '-')
            return nullptr;
        mLast = false;
        double read = 0.0;
        const char* after = ReadShortReal(p, mFirst, end, read);
        if (!after)
        {
            after = ReadLongReal(p, end, read, &mLast);
            if (!after) return nullptr;
        }
        value = negative ? -read : read;
        return after;
    }
    void Kept() { mOutOfRange |= mLast; }
};

// Integers within 32 bits: up to seven digits without a sign or blank
// before them (the bulk of indices) read as one word.
struct IntItem
{
    [[gnu::always_inline]] const char* Read(const char* p, const char* end, int& value, OzmNumberList::EStop& why)
    {
        why = OzmNumberList::eNotANumber;
        if (kOzmDigitWords && end - p >= 8)
        {
            const OzmUInt64 word = OzmDigitWordAt(p);
            const int n = OzmDigitWordCount(word);
            if (n > 0 && n < 8)
            {
                value = int(OzmDigitWordValue(word, n));
                return p + n;
            }
        }
        OzmDecimal number;
        const char* after = ReadDecimal<true>(p, end, number);
        if (!after) return nullptr;
        OzmInt64 wide = 0;
        if (!OzmNumberFits(number, INT32_MIN, INT32_MAX, wide))
        {
            why = OzmNumberList::eOutOfRange;
            return after;
        }
        value = int(wide);
        return after;
    }
    void Kept() {}
};

// The first byte at or below ' ' in the sixteen bytes at p, 16 when none,
// found with no byte looked at alone.
inline int LowByteAt(const char* p)
{
    const OzmUInt64 a = OzmDigitWordLowBytes(OzmDigitWordAt(p)), b = OzmDigitWordLowBytes(OzmDigitWordAt(p + 8));
    return (a ? std::countr_zero(a) : 64 + std::countr_zero(b)) >> 3;
}

// Lists parted by blanks hold mostly plain decimals of up to eight digits
// ("0.995004", "-12", "1"), read here with ReadShortWord, and a few of up
// to fourteen with a point, with one word more. Where the next
// one starts is found apart, from the first byte at or below ' ', so that
// it does not wait for the digits: the loop goes on while this number is
// still being summed. Null when the number is anything else or does not
// end at that byte, or the byte is no separator (the loop steps over it):
// the caller reads it the usual way, with the same value for these. The
// text holds 16 bytes from p.
template <class Separator>
[[gnu::always_inline]] inline const char* ReadPlainReal(const char* p, double& value, Separator isSeparator)
{
    const int low = LowByteAt(p);
    const char* stop = p + low;
    const bool negative = *p == '-';
    const char* q = p + negative;
    OzmUInt64 mantissa = 0;
    OzmInt64 decimals = 0;
    const int length = ReadShortWord(q, mantissa, decimals);
    if (length <= 0) return nullptr;
    if (q + length != stop) [[unlikely]]
    {
        // Eight digits and a point fill the word ("0.00999983"): the rest,
        // up to six digits, is read from the word that ends at stop. At 14
        // digits the integer stays below 2^53.
        const ptrdiff_t more = stop - (q + length);
        if (length != 9 || more <= 0 || low == 16) return nullptr;
        const OzmUInt64 word = OzmDigitWordAt(stop - 8) >> (8 * (8 - more));
        if (OzmDigitWordCount(word) != more) return nullptr;
        mantissa = mantissa * kTens[more] + OzmDigitWordValue(word, int(more));
        decimals += more;
    }
    if (!isSeparator(*stop)) return nullptr;
    // Signed, for the one-instruction conversion.
    const double magnitude = double(OzmInt64(mantissa)) / kExactTens[decimals];
    value = std::bit_cast<double>(std::bit_cast<OzmUInt64>(magnitude) | (OzmUInt64(negative) << 63));
    return stop;
}

// ReadWordDecimal's number when the eight bytes at q, a point among them,
// are followed by one or two digits more ("0.0333333", "0.00999983"): the
// first eight digits from the word at q + 1 below the point's place (the
// point at point - 7 taken out), the ninth from the byte after. Null for
// anything else.
template <class Separator>
[[gnu::noinline]] const char* ReadTenByteDecimal(const char* q, OzmUInt64 values, int point, bool negative,
                                                 double& value, Separator isSeparator)
{
    if (!IsDigit(q[8])) return nullptr;
    const int end = IsDigit(q[9]) ? 10 : 9;
    if (!isSeparator(q[end])) return nullptr;
    const OzmUInt64 above = ~OzmUInt64(0) << (point - 7);
    const OzmUInt64 digits = (values & ~above) | (OzmDigitWordValues(OzmDigitWordAt(q + 1)) & above);
    OzmUInt64 mantissa = OzmDigitWordSum(digits);
    if (end == 10) mantissa = mantissa * 10 + OzmUInt64(q[9] - '0');
    value = double(OzmInt64(mantissa)) / kSignedTens[2 * (end - (point >> 3) - 1) + negative];
    return q + end;
}

// ReadWordDecimal's number when the eight bytes at q, a digit (of value
// integer) and a point and six digits, are followed by one or two digits
// more ("0.0333333", "0.00999983"): the fraction read whole from the word
// where it starts. Null for anything else.
template <class Separator>
inline const char* ReadLongFraction(const char* q, OzmUInt64 integer, bool negative, double& value,
                                    Separator isSeparator)
{
    const OzmUInt64 fraction = OzmDigitWordValues(OzmDigitWordAt(q + 2));
    const OzmUInt64 others = OzmDigitWordOthers(fraction);
    // Six digits at least.
    const int count = others ? std::countr_zero(others) >> 3 : 8;
    const char* stop = q + 2 + count;
    if (!isSeparator(*stop)) return nullptr;
    const OzmUInt64 mantissa = integer * kTens[count] + OzmDigitWordSum(fraction << (8 * (8 - count)));
    value = double(OzmInt64(mantissa)) / kSignedTens[2 * count + negative];
    return stop;
}

// The bulk of the plain decimals: an optional minus, one to seven digits,
// a point and digits, up to eight bytes after the minus, and a separator.
// The point and the end are the lowest two bytes of one mask of the bytes
// that are no digits (the point carries into none); the digits, with the
// point taken out, are summed as one word. Null for anything else, left to
// ReadPlainReal. The text holds 16 bytes from p.
template <class Separator>
[[gnu::always_inline]] inline const char* ReadWordDecimal(const char* p, double& value, Separator isSeparator)
{
    // The word after the minus: one load waits for the sign, fewer steps
    // than two words and a pick between them.
    const bool negative = *p == '-';
    const char* q = p + negative;
    const OzmUInt64 word = OzmDigitWordAt(q);
    const OzmUInt64 values = OzmDigitWordValues(word);
    const OzmUInt64 others = OzmDigitWordOthers(values);
    if ((word & 0xFFFF) == ('.' << 8 | '0')) [[likely]]
    {
        // "0.": the point is known, and the fraction's digits summed in
        // place are the mantissa (the zero and the point add nothing).
        const OzmUInt64 after = others & (others - 1);
        const int end = after ? std::countr_zero(after) >> 3 : 8;
        const char* stop = q + end;
        if (!isSeparator(*stop)) [[unlikely]]
            return end == 8 ? ReadLongFraction(q, 0, negative, value, isSeparator) : nullptr;
        const OzmUInt64 mantissa = OzmDigitWordSum((values & ~OzmUInt64(0xFFFF)) << (8 * (8 - end)));
        value = double(OzmInt64(mantissa)) / kSignedTens[2 * (end - 2) + negative];
        return stop;
    }
    if ((word & 0xFF00) == ('.' << 8) && (others & 0x80) == 0)
    {
        // Another digit and the point ("3.25"): it moves up over the point.
        const OzmUInt64 after = others & (others - 1);
        const int end = after ? std::countr_zero(after) >> 3 : 8;
        const char* stop = q + end;
        if (!isSeparator(*stop)) [[unlikely]]
            return end == 8 ? ReadLongFraction(q, values & 0xFF, negative, value, isSeparator) : nullptr;
        const OzmUInt64 digits = (values & ~OzmUInt64(0xFFFF)) | ((values & 0xFF) << 8);
        const OzmUInt64 mantissa = OzmDigitWordSum(digits << (8 * (8 - end)));
        value = double(OzmInt64(mantissa)) / kSignedTens[2 * (end - 2) + negative];
        return stop;
    }
    // The point's high bit, of byte 1 to 7.
    const int point = std::countr_zero(others);
    if (unsigned(point - 15) > 48u || char(values >> (point - 7)) != ('.' ^ '0')) return nullptr;
    // The byte after the digits, 8 when they fill the word; none may
    // follow the point ("5.").
    const OzmUInt64 rest = others & (others - 1);
    const int end = rest ? std::countr_zero(rest) >> 3 : 8;
    const int decimals = end - (point >> 3) - 1;
    const char* stop = q + end;
    if (!isSeparator(*stop)) [[unlikely]]
        return end == 8 ? ReadTenByteDecimal(q, values, point, negative, value, isSeparator) : nullptr;
    // The fraction moves down over the point; the end - 1 digits, to the
    // top bytes.
    const OzmUInt64 above = ~OzmUInt64(0) << (point - 7);
    const OzmUInt64 digits = (values & ~above) | ((values >> 8) & above);
    const OzmUInt64 mantissa = OzmDigitWordSum(digits << (8 * (9 - end)));
    // Signed, for the one-instruction conversion; the sign in the divisor.
    value = double(OzmInt64(mantissa)) / kSignedTens[2 * decimals + negative];
    return stop;
}

// Four lone digits, each followed by one space, in the eight bytes at p:
// their values in the low byte of each 16-bit lane, or 0 when the bytes
// are anything else (a lane holds at least the space then).
inline OzmUInt64 LoneDigitsAt(const char* p)
{
    constexpr OzmUInt64 kDigitLanes = 0x00FF00FF00FF00FF, kZeros = 0x0030003000300030;
    const OzmUInt64 word = OzmDigitWordAt(p);
    if ((word & ~kDigitLanes) != 0x2000200020002000) return 0;
    // A lane is a digit when it is at most 9 once '0' is taken away: no
    // high bit before or after 0x76 is added (lanes never carry over).
    const OzmUInt64 values = (word & kDigitLanes) ^ kZeros;
    if (((values + 0x0076007600760076) | values) & 0x0080008000800080) return 0;
    return values | 0x2000200020002000;
}

// The values of LoneDigitsAt, as doubles into out: four of first, then
// four of second when kEight.
template <bool kEight>
inline void StoreLoneDigits(OzmUInt64 first, OzmUInt64 second, double* out)
{
#if defined(__SSE2__)
    const __m128i lanes = _mm_and_si128(_mm_set_epi64x(OzmInt64(second), OzmInt64(first)), _mm_set1_epi16(0xFF));
    const __m128i low = _mm_unpacklo_epi16(lanes, _mm_setzero_si128());
    _mm_storeu_pd(out, _mm_cvtepi32_pd(low));
    _mm_storeu_pd(out + 2, _mm_cvtepi32_pd(_mm_shuffle_epi32(low, 0xEE)));
    if constexpr (kEight)
    {
        const __m128i high = _mm_unpackhi_epi16(lanes, _mm_setzero_si128());
        _mm_storeu_pd(out + 4, _mm_cvtepi32_pd(high));
        _mm_storeu_pd(out + 6, _mm_cvtepi32_pd(_mm_shuffle_epi32(high, 0xEE)));
    }
#else
    for (int k = 0; k < 4; ++k) out[k] = double(int(first >> (16 * k)) & 0xFF);
    if constexpr (kEight)
        for (int k = 0; k < 4; ++k) out[4 + k] = double(int(second >> (16 * k)) & 0xFF);
#endif
}

// One step of ReadRun over reals: a lone digit ("0", "1": most of a
// transform matrix) needs no word, and mostly more of them follow ("0 0 0
// 1 "), read four or eight at once; else a plain decimal. Where the next number
// starts, with o past those written (full at most); null when p holds none
// of these.
template <class Separator>
[[gnu::always_inline]] inline const char* PlainStep(const char* p, double*& o, double* full, Separator isSeparator)
{
    if (kBlankBytes[static_cast<unsigned char>(p[1])] && isSeparator(p[1]) && IsDigit(p[0]))
    {
        if (full - o >= 4 && isSeparator(' '))
            if (const OzmUInt64 digits = LoneDigitsAt(p))
            {
                // Runs go on mostly: eight at once. Blanks alone part the
                // numbers there, so the digits need no test for being
                // separators.
                if constexpr (Separator::kPlainSkips)
                    if (full - o >= 8)
                        if (const OzmUInt64 more = LoneDigitsAt(p + 8))
                        {
                            StoreLoneDigits<true>(digits, more, o);
                            o += 8;
                            return p + 16;
                        }
                StoreLoneDigits<false>(digits, 0, o);
                o += 4;
                return p + 8;
            }
        *o++ = double(p[0] - '0');
        return p + 2;
    }
    const char* next = ReadWordDecimal(p, *o, isSeparator);
    if (!next) next = ReadPlainReal(p, *o, isSeparator);
    if (!next) return nullptr;
    ++o;
    // Past the blank it ends at.
    return next + 1;
}

// Over integers: up to seven digits without a sign (the bulk of indices),
// from one word.
template <class Separator>
[[gnu::always_inline]] inline const char* PlainStep(const char* p, int*& o, int*, Separator isSeparator)
{
    const OzmUInt64 word = OzmDigitWordAt(p);
    const int digits = OzmDigitWordCount(word);
    if (digits == 0 || digits == 8 || !isSeparator(p[digits])) return nullptr;
    *o++ = int(OzmDigitWordValue(word, digits));
    return p + digits + 1;
}

// The numbers PlainStep reads at p, each with one separator after it,
// while they last and the text holds 16 bytes from where one starts (up to
// last): in a loop of their own, without the checks the other numbers
// need. Where the next number starts, p when none was read; count is below
// room. Counted, the loop stops when room is used up; else it keeps to
// where room is left for one more at two bytes a number, which ends a
// short list's run at its first number.
template <bool kCounted, class T, class Separator>
[[gnu::always_inline]] inline const char* ReadRun(const char* p, const char* last, T* out, int& count, int room,
                                                  Separator isSeparator)
{
    T* o = out + count;
    T* const full = out + room;
    if (!kCounted)
    {
        const ptrdiff_t left = room - count;
        if (last - p >= 2 * left) last = p + 2 * (left - 1);
    }
    while (p <= last && (!kCounted || o != full) && (Separator::kPlainSkips || !isSeparator(*p)))
    {
        const char* next = PlainStep(p, o, full, isSeparator);
        if (!next) break;
        p = next;
    }
    count = int(o - out);
    return p;
}

// --- Integers in blocks ---
// Where each integer of a blank-parted list starts and ends is found for
// 64 bytes at once, from masks of their blanks and digits: the integers are
// then read side by side, none waiting for the one before to tell where it
// ends.

// Bytes a block.
constexpr int kBlock = 64;

// The bytes of a block as two masks, one bit a byte, the first lowest:
// the blanks, and the bytes that are neither blanks nor digits.
struct BlockBits
{
    OzmUInt64 mBlanks = 0;
    OzmUInt64 mOthers = 0;
};

#if defined(__SSE2__)
constexpr bool kIntBlocks = kOzmDigitWords;

inline BlockBits BlockBitsAt(const char* p)
{
    BlockBits bits;
    for (int k = 0; k < kBlock / 16; ++k)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        // Tab to CR are 9 to 13: at most 4 once 9 is taken away, unsigned;
        // the digits at most 9 once '0' is.
        const __m128i controls = _mm_sub_epi8(bytes, _mm_set1_epi8(9));
        const __m128i isControl = _mm_cmpeq_epi8(_mm_min_epu8(controls, _mm_set1_epi8(4)), controls);
        const __m128i isBlank = _mm_or_si128(isControl, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')));
        const __m128i digits = _mm_sub_epi8(bytes, _mm_set1_epi8('0'));
        const __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(digits, _mm_set1_epi8(9)), digits);
        bits.mBlanks |= OzmUInt64(unsigned(_mm_movemask_epi8(isBlank))) << (16 * k);
        bits.mOthers |= OzmUInt64(unsigned(_mm_movemask_epi8(_mm_or_si128(isBlank, isDigit))) ^ 0xFFFF) << (16 * k);
    }
    return bits;
}
#else
constexpr bool kIntBlocks = false;
inline BlockBits BlockBitsAt(const char*)
{
    return {};
}
#endif

// The integers that end in the block at p before its first byte that is
// neither blank nor digit, each of up to eight digits (a number starts at
// p), read into out after count while room lasts: where the next number
// starts, or the blanks before it; p when the first is none of these. The
// text holds kBlock + 8 bytes from p.
[[gnu::always_inline]] inline const char* ReadIntBlock(const char* p, int* out, int& count, int room)
{
    const auto [blanks, others] = BlockBitsAt(p);
    const OzmUInt64 filled = ~blanks;
    OzmUInt64 starts = filled & ((blanks << 1) | 1);
    // The blank after each number.
    OzmUInt64 ends = blanks & (filled << 1) & ((others & (0 - others)) - 1);
    int* o = out + count;
    // Near the end of the room, only the numbers it holds.
    if (room - count < kBlock)
    {
        OzmUInt64 kept = 0;
        for (int left = room - count; left > 0 && ends != 0; --left, ends &= ends - 1) kept |= ends & (0 - ends);
        ends = kept;
    }
    for (; ends != 0; ++o)
    {
        // Each end has its start before it.
        const int start = std::countr_zero(starts);
        const int length = std::countr_zero(ends) - start;
        if (length > 8) break;
        *o = int(OzmDigitWordSum((OzmDigitWordAt(p + start) - 0x3030303030303030) << (64 - 8 * length)));
        starts &= starts - 1;
        ends &= ends - 1;
    }
    count = int(o - out);
    return starts ? p + std::countr_zero(starts) : p + kBlock;
}

// kPastEnd: the text may be read up to readable, past end.
template <bool kPastEnd, class T, class Item, class Separator>
OzmNumberList ReadList(const char* p, const char* end, const char* readable, T* out, int room, bool separated,
                       Item& item, Separator isSeparator)
{
    OzmNumberList list;
    int count = 0;
    for (;;)
    {
        while (p != end && isSeparator(*p)) ++p;
        if (p == end) break;
        if (count >= room)
        {
            list.mStop = OzmNumberList::eFull;
            break;
        }
        if constexpr (kIntBlocks && Separator::kBlocks && std::is_same_v<T, int>)
            if (end - p >= kBlock + 8)
                if (const char* next = ReadIntBlock(p, out, count, room); next != p)
                {
                    p = next;
                    continue;
                }
        if constexpr (kPastEnd)
        {
            // A line's numbers, read in one run while room lasts.
            if (readable - p >= 16)
                if (const char* next =
                        ReadRun<true>(p, std::min(readable - 16, end - 1), out, count, room, isSeparator);
                    next != p)
                {
                    // Past the blank after the last number, which may be end.
                    p = std::min(next, end);
                    continue;
                }
        }
        else if (kOzmDigitWords && end - p >= 16)
            if (const char* next = ReadRun<false>(p, end - 16, out, count, room, isSeparator); next != p)
            {
                p = next;
                continue;
            }
        T value{};
        OzmNumberList::EStop why = OzmNumberList::eNotANumber;
        const char* next = item.Read(p, end, value, why);
        if (!next || (separated && next != end && !isSeparator(*next)))
        {
            list.mStop = OzmNumberList::eNotANumber;
            break;
        }
        if (why == OzmNumberList::eOutOfRange)
        {
            list.mStop = why;
            break;
        }
        out[count++] = value;
        item.Kept();
        p = next;
    }
    list.mAt = p;
    list.mCount = count;
    return list;
}

template <class T, class Item>
OzmNumberList ReadListWith(const char* text, const char* end, T* out, int room, const OzmNumberListRules& rules,
                           Item& item)
{
    if (!text || !end) return OzmNumberList{OzmNumberList::eEnd, end, 0, false};
    if (rules.mSeparators)
        return ReadList<false>(text, end, end, out, room, rules.mSeparated, item, TableSeparators{rules.mSeparators});
    if constexpr (kOzmDigitWords && std::is_same_v<T, double>)
        if (rules.mReadable > end)
            return ReadList<true>(text, end, rules.mReadable, out, room, rules.mSeparated, item, BlankSeparators{});
    return ReadList<false>(text, end, end, out, room, rules.mSeparated, item, BlankSeparators{});
}
}  // namespace

OzmNumberList OzmNumberReadReals(const char* text, const char* end, double* out, int room,
                                 const OzmNumberListRules& rules)
{
    RealItem item{text, rules.mDigitsFirst};
    OzmNumberList list = ReadListWith(text, end, out, room, rules, item);
    list.mOutOfRange = item.mOutOfRange;
    return list;
}

OzmNumberList OzmNumberReadInts(const char* text, const char* end, int* out, int room, const OzmNumberListRules& rules)
{
    IntItem item;
    return ReadListWith(text, end, out, room, rules, item);
}

OzmInt64 OzmNumberTextToInteger(const char* text, OzmInt64 low, OzmInt64 high)
{
    OzmDecimal number;
    if (!OzmNumberReadDecimal(text, nullptr, number)) return 0;
    return OzmNumberClamp(number, low, high);
}

// --- Printing ------------------------------------------------------------------

int OzmNumberFormatSigned(char* out, OzmInt64 value)
{
    return Written(out, std::to_chars(out, out + kOzmNumberRoom, value));
}

int OzmNumberFormatUnsigned(char* out, OzmUInt64 value)
{
    return Written(out, std::to_chars(out, out + kOzmNumberRoom, value));
}

int OzmNumberFormatShortest(char* out, double value)
{
    return Written(out, std::to_chars(out, out + kOzmNumberRoom, value));
}

int OzmNumberFormatShortest(char* out, float value)
{
    return Written(out, std::to_chars(out, out + kOzmNumberRoom, value));
}

namespace {

constexpr char kDigitPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                               "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                               "8081828384858687888990919293949596979899";

// The count digits of value, zeros leading, two at a time from the last.
void WriteDigits(char* out, std::uint32_t value, int count)
{
    for (; count >= 2; count -= 2, value /= 100) std::memcpy(out + count - 2, kDigitPairs + 2 * (value % 100), 2);
    if (count == 1) out[0] = char('0' + value);
}

// "%.Ng" of value for up to 15 digits, the common case without to_chars'
// exact arithmetic: |value| times (or over) an exact power of ten, rounded
// once, holds the digits as an integer below 2^50 and a fraction. 0 when
// value is outside [1e-17, 1e22) or the fraction is a half.
int FormatGeneralShort(char* out, double value, int digits)
{
    const double magnitude = std::fabs(value);
    if (!(magnitude >= 1e-17 && magnitude < 1e22)) return 0;
    // The decimal exponent, from the binary one: never above the true one,
    // then raised while the digits overflow.
    const int binary = int((std::bit_cast<OzmUInt64>(magnitude) >> 52) & 0x7FF) - 1023;
    int exponent = ((binary * 1233) >> 12) - (binary < 0 ? 1 : 0);
    const double top = kExactTens[digits];
    double scaled = 0.0;
    for (;;)
    {
        const int shift = digits - 1 - exponent;
        if (unsigned(shift + 22) > 44) return 0;
        scaled = shift >= 0 ? magnitude * kExactTens[shift] : magnitude / kExactTens[-shift];
        if (scaled < top) break;
        ++exponent;
    }
    OzmUInt64 whole = OzmUInt64(scaled);
    const double fraction = scaled - double(whole);
    // Rounding keeps the order with a half, which a double holds: only a
    // product that became the half itself may come from either side (or be
    // a tie, which rounds to even).
    if (fraction == 0.5) return 0;
    if (fraction > 0.5 && ++whole == OzmUInt64(top))
    {
        whole /= 10;
        ++exponent;
    }
    if (double(whole) < kExactTens[digits - 1]) return 0;
    // The bytes past the digits are spare, so that they move in fixed-size
    // copies (out holds kOzmNumberRoom bytes).
    char text[32] = {};
    if (digits <= 9)
        WriteDigits(text, std::uint32_t(whole), digits);
    else
    {
        WriteDigits(text, std::uint32_t(whole / 100000000), digits - 8);
        WriteDigits(text + digits - 8, std::uint32_t(whole % 100000000), 8);
    }
    int significant = digits;
    while (significant > 1 && text[significant - 1] == '0') --significant;

    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (exponent < -4 || exponent >= digits)
    {
        p[0] = text[0];
        p[1] = '.';
        std::memcpy(p + 2, text + 1, 16);
        p += significant > 1 ? significant + 1 : 1;
        *p++ = 'e';
        *p++ = exponent < 0 ? '-' : '+';
        const int power = exponent < 0 ? -exponent : exponent;
        std::memcpy(p, kDigitPairs + 2 * power, 2);
        p += 2;
    }
    else if (exponent < 0)
    {
        // 0.000 and then the digits over the zeros past the first -exponent.
        std::memcpy(p, "0.000", 5);
        p += 1 - exponent;
        std::memcpy(p, text, 16);
        p += significant;
    }
    else
    {
        const int integer = exponent + 1;
        std::memcpy(p, text, 16);
        if (significant > integer)
        {
            p[integer] = '.';
            std::memcpy(p + integer + 1, text + integer, 16);
            p += significant + 1;
        }
        else
            p += integer;
    }
    return int(p - out);
}
}  // namespace

int OzmNumberFormatGeneral(char* out, double value, int digits)
{
    digits = ClampDigits(digits);
    if (value == 0.0)
    {
        char* p = out;
        if (std::signbit(value)) *p++ = '-';
        *p++ = '0';
        return int(p - out);
    }
    if (digits <= 15)
        if (const int length = FormatGeneralShort(out, value, digits)) return length;
    return Written(out, std::to_chars(out, out + kOzmNumberRoom, value, std::chars_format::general, digits));
}

int OzmNumberFormatGeneral6(char* out, double value)
{
    const double magnitude = std::fabs(value);
    // The doubles nearest 10^-1 to 10^-4 lie above them: each comparison
    // tells the decade exactly. NaN and the rest take the general way.
    if (!(magnitude >= 1e-4 && magnitude < 1e5)) return OzmNumberFormatGeneral(out, value, 6);
    int exponent = 0;
    if (magnitude >= 1.0)
        exponent = magnitude >= 100.0 ? (magnitude >= 1e4 ? 4 : magnitude >= 1e3 ? 3 : 2) : magnitude >= 10.0 ? 1 : 0;
    else
        exponent = magnitude >= 0.01 ? (magnitude >= 0.1 ? -1 : -2) : magnitude >= 1e-3 ? -3 : -4;
    // Six digits and a fraction, from one rounded product (as
    // FormatGeneralShort, whose reasoning holds: a half is left to it).
    const double scaled = magnitude * kExactTens[5 - exponent];
    std::uint32_t whole = std::uint32_t(scaled);
    const double fraction = scaled - double(whole);
    if (fraction == 0.5) return OzmNumberFormatGeneral(out, value, 6);
    if (fraction > 0.5 && ++whole == 1000000)
    {
        whole = 100000;
        ++exponent;
    }
    // Room past the six digits: the copies below move eight bytes from any
    // of them.
    char digits[16] = {};
    WriteDigits(digits, whole, 6);
    int significant = 6;
    for (std::uint32_t w = whole; w % 10 == 0; w /= 10) --significant;
    char* p = out;
    if (std::signbit(value)) *p++ = '-';
    if (exponent < 0)
    {
        std::memcpy(p, "0.0000", 6);
        p += 1 - exponent;
        std::memcpy(p, digits, 8);
        return int(p + significant - out);
    }
    const int integer = exponent + 1;
    std::memcpy(p, digits, 8);
    if (significant <= integer) return int(p + integer - out);
    p[integer] = '.';
    std::memcpy(p + integer + 1, digits + integer, 8);
    return int(p + significant + 1 - out);
}

int OzmNumberFormatExact(char* out, double value, int digits)
{
    const int length = OzmNumberFormatGeneral(out, value, digits);
    if (length > 0 && ReadsBack(out, length, value)) return length;
    return OzmNumberFormatShortest(out, value);
}

int OzmNumberFormatExact(char* out, float value, int digits)
{
    const int length =
        Written(out, std::to_chars(out, out + kOzmNumberRoom, value, std::chars_format::general, ClampDigits(digits)));
    if (length > 0 && ReadsBack(out, length, value)) return length;
    return OzmNumberFormatShortest(out, value);
}

int OzmNumberFormatFixed(char* out, size_t room, double value, int decimals)
{
    if (decimals < 0) decimals = 0;
    return Written(out, std::to_chars(out, out + room, value, std::chars_format::fixed, decimals));
}

int OzmNumberFormatTrimmed(char* out, float value, int decimals)
{
    // Fixed notation of large floats needs up to 39 digits before the point.
    char fixed[80];
    if (std::isfinite(value) && decimals >= 0 && decimals <= 30)
    {
        auto result = std::to_chars(fixed, fixed + sizeof(fixed), double(value), std::chars_format::fixed, decimals);
        if (result.ec == std::errc())
        {
            int length = TrimFixed(fixed, int(result.ptr - fixed));
            if (length == 2 && fixed[0] == '-' && fixed[1] == '0' && !std::signbit(value)) length = 1;
            if (length <= kOzmNumberRoom && ReadsBack(fixed, length, value))
            {
                std::memcpy(out, fixed, size_t(length));
                return length;
            }
        }
    }
    return OzmNumberFormatShortest(out, value);
}
