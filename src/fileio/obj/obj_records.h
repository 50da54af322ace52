#pragma once
// The record grammar OBJ and MTL files share: a keyword and its remainder
// per line, numbers read as "%lf" reads them (in any locale), face corners
// as "v", "v/vt", "v/vt/vn" or "v//vn".

#include <string>
#include <string_view>
#include <unordered_set>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/digit_words.h"

class OzmRenamingStrategyNumber;

// A space, tab, CR, vertical tab or form feed: a line's end (LF) is none.
inline bool OzmObjIsBlank(char c)
{
    // One compare and one bit test.
    constexpr unsigned long long kBlanks = 1ull << ' ' | 1ull << '\t' | 1ull << '\r' | 1ull << '\v' | 1ull << '\f';
    const unsigned byte = static_cast<unsigned char>(c);
    return byte <= ' ' && (kBlanks >> byte & 1u);
}

// Cuts a line into its keyword (leading blanks and tabs skipped, up to the
// next blank or tab) and the rest, blanks trimmed at both ends. Inline: it
// runs once a line.
inline void OzmObjSplitRecord(std::string_view line, std::string_view& keyword, std::string_view& rest)
{
    const char* p = line.data();
    const char* end = p + line.size();
    while (p != end && OzmObjIsBlank(*p)) ++p;
    const char* word = p;
    while (p != end && !OzmObjIsBlank(*p)) ++p;
    keyword = std::string_view(word, size_t(p - word));
    while (p != end && OzmObjIsBlank(*p)) ++p;
    while (end != p && OzmObjIsBlank(end[-1])) --end;
    rest = std::string_view(p, size_t(end - p));
}
// text up to its first blank or tab.
std::string_view OzmObjFirstWord(std::string_view text);
// Up to max reals, one after another, as successive "%lf" conversions read
// them: the count read before the first that fails. A line's numbers may
// be read on past its end up to readable (the end of the text it lies in).
int OzmObjReadReals(std::string_view text, double* values, int max, const char* readable = nullptr);

// The numbers of one face corner as written (1-based, negative from the
// end, 0 for a part not given).
struct OzmObjCorner
{
    int mVertex = 0;
    int mUV = 0;
    int mNormal = 0;
};
// False for a corner that cannot be one: more than three parts, or no
// vertex number.
bool OzmObjParseCorner(std::string_view token, OzmObjCorner& corner);
enum class OzmObjScan
{
    eEnd,     // only blanks left, or a comment
    eCorner,  // a corner, in corner
    eBad      // a token that is no corner
};
// The next corner of a face line at or after at, which moves past it.
OzmObjScan OzmObjScanCorner(const char*& at, const char* end, OzmObjCorner& corner);

// The layout of a face's corners: "v", "v/vt", "v/vt/vn" or "v//vn". A
// face's first corner tells it; its other corners are read in that layout
// in one pass over their bytes, and a corner that does not follow it
// exactly goes through OzmObjScanCorner.
enum class OzmObjForm
{
    eV,
    eVT,
    eVTN,
    eVN
};
// The form of the token at at (no blanks before it).
OzmObjForm OzmObjFormOf(const char* at, const char* end);

// A sign and one to nine digits (no overflow) followed by stop, or by a
// blank or the end when stop is 0; at moves past stop.
inline bool OzmObjReadIndex(const char*& at, const char* end, char stop, int& value)
{
    const char* p = at;
    bool negative = false;
    if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
    const char* digits = p;
    unsigned number = 0;  // wraps past nine digits, which are refused
    // Indices of up to seven digits followed by more of the line are read
    // as one word.
    OzmUInt64 word = 0;
    int count = 8;
    if (kOzmDigitWords && end - p >= 8 && (count = OzmDigitWordCount(word = OzmDigitWordAt(p))) < 8)
    {
        if (count > 0) number = unsigned(OzmDigitWordValue(word, count));
        p += count;
    }
    else
        for (unsigned d; p < end && (d = unsigned(*p) - '0') < 10u; ++p) number = number * 10u + d;
    const long length = long(p - digits);
    if (length == 0 || length > 9) return false;
    if (stop)
    {
        if (p >= end || *p != stop) return false;
        ++p;
    }
    else if (p < end && !OzmObjIsBlank(*p))
        return false;
    value = negative ? -int(number) : int(number);
    at = p;
    return true;
}

// The corner at at when it is written exactly in Form (no blanks before
// it, a vertex other than 0): what OzmObjScanCorner would read, at moved
// past it. False leaves at and corner as they were.
template <OzmObjForm Form>
inline bool OzmObjReadCornerOf(const char*& at, const char* end, OzmObjCorner& corner)
{
    const char* p = at;
    int vertex = 0, uv = 0, normal = 0;
    if constexpr (Form == OzmObjForm::eV)
    {
        if (!OzmObjReadIndex(p, end, 0, vertex)) return false;
    }
    else if constexpr (Form == OzmObjForm::eVT)
    {
        if (!OzmObjReadIndex(p, end, '/', vertex) || !OzmObjReadIndex(p, end, 0, uv)) return false;
    }
    else if constexpr (Form == OzmObjForm::eVTN)
    {
        if (!OzmObjReadIndex(p, end, '/', vertex) || !OzmObjReadIndex(p, end, '/', uv) ||
            !OzmObjReadIndex(p, end, 0, normal))
            return false;
    }
    else
    {
        if (!OzmObjReadIndex(p, end, '/', vertex) || p >= end || *p++ != '/' || !OzmObjReadIndex(p, end, 0, normal))
            return false;
    }
    if (vertex == 0) return false;
    corner.mVertex = vertex;
    corner.mUV = uv;
    corner.mNormal = normal;
    at = p;
    return true;
}

// OzmObjReadCornerOf<Form> for the common corner of unsigned parts of one
// to eight digits, from bit masks of the 32 bytes at at instead of a
// branch per byte, which the caller lets it read (they may run past end).
// False, at and corner left, for any other corner: the caller then reads
// it as before.
template <OzmObjForm Form>
inline bool OzmObjReadCornerWide(const char*& at, const char* end, OzmObjCorner& corner)
{
#if defined(__SSE2__)
    if constexpr (kOzmDigitWords)
    {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16));
        const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), slash = _mm_set1_epi8('/');
        const __m128i lowDigits = _mm_sub_epi8(low, zero), highDigits = _mm_sub_epi8(high, zero);
        const auto digits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(lowDigits, nine), lowDigits))) |
                            unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(highDigits, nine), highDigits)))
                                << 16;
        const auto slashes = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(low, slash))) |
                             unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(high, slash))) << 16;
        // The token: digits and slashes up to the first other byte, or to
        // the line's end, which a blank or the end must follow.
        const size_t left = size_t(end - at);
        const unsigned inLine = left >= 32 ? ~0u : (1u << left) - 1;
        const auto size = unsigned(std::countr_zero(~((digits | slashes) & inLine)));
        if (size >= 32 || (size < left && !OzmObjIsBlank(at[size]))) return false;
        unsigned cuts = slashes & ((1u << size) - 1);
        const auto first = unsigned(std::countr_zero(cuts));  // 32 when none
        cuts &= cuts - 1;
        const auto second = unsigned(std::countr_zero(cuts));
        cuts &= cuts - 1;
        // Each part one to eight digits.
        auto part = [&](unsigned from, unsigned to, int& value) {
            if (to - from - 1 >= 8u) return false;
            value = int(OzmDigitWordValue(OzmDigitWordAt(at + from), int(to - from)));
            return true;
        };
        int vertex = 0, uv = 0, normal = 0;
        if constexpr (Form == OzmObjForm::eV)
        {
            if (first != 32 || !part(0, size, vertex)) return false;
        }
        else if constexpr (Form == OzmObjForm::eVT)
        {
            if (first == 32 || second != 32 || !part(0, first, vertex) || !part(first + 1, size, uv)) return false;
        }
        else if constexpr (Form == OzmObjForm::eVTN)
        {
            if (second == 32 || cuts != 0 || !part(0, first, vertex) || !part(first + 1, second, uv) ||
                !part(second + 1, size, normal))
                return false;
        }
        else
        {
            if (second != first + 1 || cuts != 0 || !part(0, first, vertex) || !part(second + 1, size, normal))
                return false;
        }
        if (vertex == 0) return false;
        corner.mVertex = vertex;
        corner.mUV = uv;
        corner.mNormal = normal;
        at += size;
        return true;
    }
#endif
    (void)at;
    (void)end;
    (void)corner;
    return false;
}

// The next run of characters between blanks and tabs at or after
// position, which moves past it: false when only blanks are left.
bool OzmObjNextToken(std::string_view text, size_t& position, std::string_view& token);
// n resolved against the count of its kind read so far: 0-based, or -1.
inline int OzmObjResolveIndex(int n, int count)
{
    if (n >= 1 && n <= count) return n - 1;
    if (n < 0 && n >= -count) return count + n;
    return -1;
}

// base numbered by numbering until it is none of taken, which then holds
// it. The numbering alone would hand out "A1" for a second "A" when an "A1"
// of the file or scene was met first.
std::string OzmObjUniqueName(OzmRenamingStrategyNumber& numbering, std::unordered_set<std::string>& taken,
                             const std::string& base);
