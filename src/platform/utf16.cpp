/*
 * Converts text between UTF-8 and UTF-16 into buffers of fixed size owned by the caller. Both
 * directions go one code point at a time: decode it, put U+FFFD in place of malformed input, count
 * the units it needs, and stop before one that would leave no room for the terminator. Long text
 * is therefore cut between code points, never inside one. The result counts the units written
 * without the terminator and does not tell whether the text was cut.
 */
#include "platform/utf16.h"

#include <cstdint>

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Decodes one code point; advances text past what it consumed.
char32_t DecodeUtf8(const unsigned char*& text)
{
    unsigned char lead = *text++;
    if (lead < 0x80) return lead;
    int extra;
    char32_t cp;
    // 0xC0 and 0xC1 could only begin overlong forms of ASCII, so they fall through to the
    // replacement.
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        extra = 1;
        cp = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        extra = 2;
        cp = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        extra = 3;
        cp = lead & 0x07;
    }
    else
    {
        return kReplacement;
    }
    for (int i = 0; i < extra; ++i)
    {
        // The terminating zero fails this test too, so a sequence cut off by the end of the text
        // is not read past it.
        if ((*text & 0xC0) != 0x80) return kReplacement;  // leaves the bad byte for the next round
        cp = (cp << 6) | (*text++ & 0x3F);
    }
    // Example: E0 80 AF decodes to 0x2F, which is below 0x800 and so rejected. Two-byte forms need
    // no test, as their lead starts at 0xC2.
    bool overlong = (extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    return cp;
}
}  // namespace

size_t OzmUtf8ToUtf16(const char* text, char16_t* out, size_t capacity)
{
    if (!out || capacity == 0) return 0;
    size_t written = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    while (*p)
    {
        char32_t cp = DecodeUtf8(p);
        size_t units = cp >= 0x10000 ? 2 : 1;
        // Keeps one unit for the terminator: a surrogate pair fits a capacity of 3 (0 + 2 < 3) but
        // not of 2.
        if (written + units >= capacity) break;
        if (units == 2)
        {
            // U+1F600 leaves 0xF600, which splits into 0xD83D and 0xDE00.
            cp -= 0x10000;
            out[written++] = char16_t(0xD800 + (cp >> 10));
            out[written++] = char16_t(0xDC00 + (cp & 0x3FF));
        }
        else
        {
            out[written++] = char16_t(cp);
        }
    }
    out[written] = 0;
    return written;
}

size_t OzmUtf16ToUtf8(const char16_t* wide, char* out, size_t capacity)
{
    if (!out || capacity == 0) return 0;
    size_t written = 0;
    const char16_t* p = wide ? wide : u"";
    while (*p)
    {
        char32_t cp = *p++;
        // Looking at the next unit is within bounds: at the end of the text it is the terminator,
        // which is no low surrogate.
        if (cp >= 0xD800 && cp <= 0xDBFF && *p >= 0xDC00 && *p <= 0xDFFF)
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(*p++) - 0xDC00);
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = kReplacement;  // unpaired surrogate
        unsigned char bytes[4];
        size_t n;
        if (cp < 0x80)
        {
            bytes[0] = uint8_t(cp);
            n = 1;
        }
        else if (cp < 0x800)
        {
            // U+00E9 becomes C3 A9: the top bits give 3, the low six 0x29.
            bytes[0] = uint8_t(0xC0 | (cp >> 6));
            bytes[1] = uint8_t(0x80 | (cp & 0x3F));
            n = 2;
        }
        else if (cp < 0x10000)
        {
            bytes[0] = uint8_t(0xE0 | (cp >> 12));
            bytes[1] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            bytes[2] = uint8_t(0x80 | (cp & 0x3F));
            n = 3;
        }
        else
        {
            bytes[0] = uint8_t(0xF0 | (cp >> 18));
            bytes[1] = uint8_t(0x80 | ((cp >> 12) & 0x3F));
            bytes[2] = uint8_t(0x80 | ((cp >> 6) & 0x3F));
            bytes[3] = uint8_t(0x80 | (cp & 0x3F));
            n = 4;
        }
        if (written + n >= capacity) break;
        for (size_t i = 0; i < n; ++i) out[written++] = char(bytes[i]);
    }
    out[written] = 0;
    return written;
}

size_t OzmUtf16Length(const char16_t* wide)
{
    size_t n = 0;
    if (wide)
        while (wide[n]) ++n;
    return n;
}
