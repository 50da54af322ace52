#include "fileio/obj/obj_chunk_counts.h"

#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "fileio/obj/obj_grammar.h"

namespace {
constexpr size_t kBlock = 64;

// A blank is a byte up to a space: every blank and a few bytes more, which
// bounds the tokens of a line.
bool IsBlank(char c)
{
    return static_cast<unsigned char>(c) <= ' ';
}

// At least the blanks of text.
size_t BlankCount(std::string_view text)
{
    size_t count = 0;
    for (char c : text) count += IsBlank(c) ? 1u : 0u;
    return count;
}

// The set bits of bits: the instruction where the build may use it, else
// a few operations (a library call each line would cost more than the
// line).
int SetBits(uint64_t bits)
{
#if defined(__POPCNT__)
    return std::popcount(bits);
#else
    bits -= (bits >> 1) & 0x5555555555555555ull;
    bits = (bits & 0x3333333333333333ull) + ((bits >> 2) & 0x3333333333333333ull);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0full;
    return int((bits * 0x0101010101010101ull) >> 56);
#endif
}

// One bit a byte of a block of kBlock bytes: its line feeds and blanks;
// whether it holds a CR or a backslash, which only a chunk that is not
// plain does.
bool BlockMasks(const char* block, uint64_t& lineFeeds, uint64_t& blanks)
{
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i space = _mm_set1_epi8(' ');
    const __m128i cr = _mm_set1_epi8('\r');
    const __m128i backslash = _mm_set1_epi8('\\');
    __m128i special = _mm_setzero_si128();
    lineFeeds = blanks = 0;
    for (size_t i = 0; i < kBlock; i += 16)
    {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const auto feeds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
        const auto low = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, space), bytes)));
        special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, backslash)));
        lineFeeds |= uint64_t(feeds) << i;
        blanks |= uint64_t(low) << i;
    }
    return _mm_movemask_epi8(special) != 0;
#else
    lineFeeds = blanks = 0;
    bool special = false;
    for (size_t i = 0; i < kBlock; ++i)
    {
        lineFeeds |= uint64_t(block[i] == '\n') << i;
        blanks |= uint64_t(IsBlank(block[i])) << i;
        special |= block[i] == '\r' || block[i] == '\\';
    }
    return special;
#endif
}

// The bits of a block below bit at (0 to kBlock).
uint64_t Below(size_t at)
{
    return at >= kBlock ? ~uint64_t(0) : (uint64_t(1) << at) - 1;
}

// Counts the line [begin, end), whose blanks blanks() gives (asked of a
// face line only); false when the chunk must be read whole. A plain chunk
// holds no CR and no backslash.
template <bool kPlain, class Blanks>
bool CountLine(const char* begin, const char* end, OzmUInt64 maxLine, OzmObjChunkCounts& counts, const Blanks& blanks)
{
    size_t size = size_t(end - begin);
    size_t cr = 0;
    if (!kPlain && size > 0 && begin[size - 1] == '\r')
    {
        --size;
        cr = 1;
    }
    if (size > maxLine || (!kPlain && size > 0 && begin[size - 1] == '\\'))
    {
        counts.mWhole = true;
        return false;
    }
    // The usual records by their first bytes; a face line's blanks after
    // "f " are those of the line but the one after "f" and a CR.
    if (size >= 2 && begin[0] == 'f' && begin[1] == ' ')
    {
        ++counts.mFaces;
        counts.mCorners += blanks() - cr;
    }
    else if (size >= 2 && begin[0] == 'v' && begin[1] == ' ')
        ++counts.mVertices;
    else if (size >= 3 && begin[0] == 'v' && begin[1] == 't' && begin[2] == ' ')
        ++counts.mUVs;
    else if (size >= 3 && begin[0] == 'v' && begin[1] == 'n' && begin[2] == ' ')
        ++counts.mNormals;
    else
        OzmObjCountRecord(std::string_view(begin, size), counts);
    return true;
}

// OzmObjCountChunk from p on, into counts of its own: the text's bytes
// could alias a caller's. Counting as plain stops at the first CR or
// backslash, clearing plain.
template <bool kPlain>
OzmObjChunkCounts CountLines(const char* p, const char* end, OzmUInt64 maxLine, bool& plain)
{
    OzmObjChunkCounts counts;
    // Line feeds and blanks come a block at a time as bits, so that a line
    // costs its own few bytes and a face line's blanks cost no pass: they
    // are its bits in the block of its line feed and those counted in the
    // blocks before.
    const char* line = p;
    size_t openBlanks = 0;  // of the line at line, in the blocks before
    for (const char* block = p; block < end; block += kBlock)
    {
        uint64_t lineFeeds, blanks;
        const size_t size = size_t(end - block);
        bool special;
        if (size >= kBlock)
            special = BlockMasks(block, lineFeeds, blanks);
        else
        {
            // The last bytes, after which nothing is a line feed or blank.
            char tail[kBlock];
            std::memset(tail, 'x', kBlock);
            std::memcpy(tail, block, size);
            special = BlockMasks(tail, lineFeeds, blanks);
        }
        if (kPlain && special)
        {
            plain = false;
            return counts;
        }
        for (; lineFeeds; lineFeeds &= lineFeeds - 1)
        {
            const auto at = size_t(std::countr_zero(lineFeeds));
            const uint64_t own = blanks & ~Below(line > block ? size_t(line - block) : 0);
            ++counts.mLineEnds;
            if (!CountLine<kPlain>(line, block + at, maxLine, counts,
                                   [&] { return openBlanks + size_t(SetBits(own & Below(at))); }))
                return counts;
            line = block + at + 1;
            openBlanks = 0;
        }
        openBlanks += size_t(SetBits(blanks & ~Below(line > block ? size_t(line - block) : 0)));
    }
    if (line < end) CountLine<kPlain>(line, end, maxLine, counts, [&] { return openBlanks; });
    return counts;
}
}  // namespace

void OzmObjCountRecord(std::string_view line, OzmObjChunkCounts& counts)
{
    const char* c = line.data();
    const size_t n = line.size();
    // The usual records by their first bytes; the rest as the grammar cuts
    // them.
    if (n >= 2 && c[0] == 'v' && c[1] == ' ')
        ++counts.mVertices;
    else if (n >= 3 && c[0] == 'v' && c[1] == 't' && c[2] == ' ')
        ++counts.mUVs;
    else if (n >= 3 && c[0] == 'v' && c[1] == 'n' && c[2] == ' ')
        ++counts.mNormals;
    else if (n >= 2 && c[0] == 'f' && c[1] == ' ')
    {
        // A corner is a token: no more of them than blanks and one (as
        // many as there are on a line of single blanks).
        ++counts.mFaces;
        counts.mCorners += BlankCount(line.substr(2)) + 1;
    }
    else
    {
        std::string_view keyword, rest;
        OzmObjSplitRecord(line, keyword, rest);
        if (keyword.empty() || keyword[0] == '#') return;
        if (keyword == "v")
            ++counts.mVertices;
        else if (keyword == "vt")
            ++counts.mUVs;
        else if (keyword == "vn")
            ++counts.mNormals;
        else if (keyword == "f")
        {
            ++counts.mFaces;
            counts.mCorners += BlankCount(rest) + 1;
        }
        else if (keyword == "curv" || keyword == "curv2" || keyword == "surf")
            counts.mWhole = true;
        else if (keyword != "vp" && keyword != "o" && keyword != "mg" && keyword != "bmat" && keyword != "step" &&
                 keyword != "cstype" && keyword != "deg")
            ++counts.mEvents;
    }
}

void OzmObjCountChunk(std::string_view text, bool first, OzmUInt64 maxLine, OzmObjChunkCounts& counts)
{
    const char* p = text.data();
    const char* end = p + text.size();
    if (first && text.size() >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    // Most chunks hold no CR and no backslash: counted as plain in one
    // pass, the others looked through first.
    bool plain = true;
    counts = CountLines<true>(p, end, maxLine, plain);
    if (plain) return;
    plain = true;
    for (const char* cr = static_cast<const char*>(std::memchr(p, '\r', size_t(end - p))); cr;
         cr = static_cast<const char*>(std::memchr(cr + 1, '\r', size_t(end - cr - 1))))
    {
        if (cr + 1 == end || cr[1] != '\n')
        {
            counts.mWhole = true;
            return;
        }
        plain = false;
    }
    plain = plain && !std::memchr(p, '\\', size_t(end - p));
    counts = plain ? CountLines<true>(p, end, maxLine, plain) : CountLines<false>(p, end, maxLine, plain);
}
