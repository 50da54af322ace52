/*
 * Converts text between UTF-16 and 8-bit encodings (UTF-8, or the C library's encoding under the
 * current LC_CTYPE), formats printf-style text, and implements vuString on top of both. The
 * converters share one shape: a loop feeds a sink that counts output and stores it when a buffer
 * is given, so callers run the same call twice, first to measure and then to fill. The public
 * conversions try a strict pass first and fall back to replacement characters, reporting the
 * difference through the clean flag. The formatter builds 8-bit text, which vuString decodes back
 * to UTF-16. vuString keeps its text in mText and one 8-bit copy in mCopy, tagged by
 * mCopyEncoding.
 */
#include "components/vu/vu_string.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// Stands in for whatever cannot be decoded in the UTF-8 routines and for lone surrogates. The
// local-encoding routines use kVuWideReplacement and kVuNarrowReplacement instead.
constexpr char32_t kUnicodeReplacement = 0xFFFD;

// A negative length means terminated text. A given length is an upper bound, so a zero byte inside
// it still ends the text.
size_t NarrowLength(const char* text, ptrdiff_t length)
{
    return length < 0 ? std::strlen(text) : strnlen(text, static_cast<size_t>(length));
}

// Follows the same rule as NarrowLength, counted in UTF-16 units. With a length given, no unit at
// or past it is read, so the text then needs no terminator.
size_t WideLength(const char16_t* text, ptrdiff_t length)
{
    size_t n = 0;
    if (length < 0)
    {
        while (text[n]) ++n;
        return n;
    }
    while (n < static_cast<size_t>(length) && text[n]) ++n;
    return n;
}

// Appends code point c as UTF-16 to out (when given, within size units
// counting the terminator) and counts the units.
struct WideSink
{
    // Null asks for counting alone; size and overflow then play no part in the result.
    char16_t* out;
    size_t size;
    size_t count = 0;
    bool overflow = false;

    // Splits a code point above 0xFFFF into a surrogate pair. U+1F600 becomes 0xF600 after the
    // subtraction, whose top bits give 0xD83D and whose low ten bits give 0xDE00.
    void Put(char32_t c)
    {
        if (c > 0xFFFF)
        {
            c -= 0x10000;
            Unit(static_cast<char16_t>(0xD800 + (c >> 10)));
            Unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            Unit(static_cast<char16_t>(c));
    }
    // The last slot is held back for the terminator: a buffer of 4 takes 3 units and the fourth
    // sets overflow. Counting goes on regardless, so later units cannot land in the buffer either.
    void Unit(char16_t u)
    {
        if (out)
        {
            if (count + 1 >= size)
                overflow = true;
            else
                out[count] = u;
        }
        ++count;
    }
    // Returns the length without the terminator. Zero stands for both empty text and too small a
    // buffer, so callers compare it with the input length. After an overflow the buffer holds a
    // partial text with no terminator written.
    size_t Finish()
    {
        if (!out) return count;
        if (overflow || count + 1 > size) return 0;
        out[count] = 0;
        return count;
    }
};

// The 8-bit counterpart of WideSink. It takes a whole character's bytes at once, so a character
// that does not fit is left out entirely and never cut in the middle.
struct NarrowSink
{
    char* out;
    size_t size;
    size_t count = 0;
    bool overflow = false;

    void Put(const char* bytes, size_t n)
    {
        if (out)
        {
            // The extra 1 reserves the terminator: three bytes fit a buffer of 4, since 0 + 3 + 1
            // is not above 4.
            if (count + n + 1 > size)
                overflow = true;
            else
                std::memcpy(out + count, bytes, n);
        }
        count += n;
    }
    size_t Finish()
    {
        if (!out) return count;
        if (overflow || count + 1 > size) return 0;
        out[count] = '\0';
        return count;
    }
};

// The next code point of UTF-16 text; a lone surrogate answers false.
bool NextCodePoint(const char16_t* text, size_t n, size_t& i, char32_t& c)
{
    // The index has moved past this unit before any test, so callers' loops advance even on a bad
    // unit.
    char16_t u = text[i++];
    if (u < 0xD800 || u > 0xDFFF)
    {
        c = u;
        return true;
    }
    if (u <= 0xDBFF && i < n && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    {
        // Joins the pair's two ten-bit halves: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 =
        // 0x1F600, and the index moves past the second unit as well.
        c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i++] - 0xDC00);
        return true;
    }
    // The code point is set even on failure. EncodeUtf8 relies on this and writes it out, while
    // EncodeLocal ignores it and substitutes its own replacement byte.
    c = kUnicodeReplacement;
    return false;
}

// One UTF-8 sequence at text[i]; false for an invalid one (i then moves
// past its first byte only).
bool NextUtf8(const unsigned char* text, size_t n, size_t& i, char32_t& c)
{
    unsigned char b = text[i];
    size_t need;
    // The smallest value that deserves a sequence of this length; anything lower is an overlong
    // spelling and is refused below.
    char32_t min;
    if (b < 0x80)
    {
        c = b;
        ++i;
        return true;
    }
    // 0xC0 and 0xC1 are left out because they could start nothing but overlong forms of ASCII.
    // Bytes 0x80 to 0xBF cannot begin a sequence and fall through to the last branch.
    if (b >= 0xC2 && b <= 0xDF)
    {
        need = 1;
        min = 0x80;
        c = b & 0x1F;
    }
    else if (b >= 0xE0 && b <= 0xEF)
    {
        need = 2;
        min = 0x800;
        c = b & 0x0F;
    }
    else if (b >= 0xF0 && b <= 0xF4)
    {
        need = 3;
        min = 0x10000;
        c = b & 0x07;
    }
    else
    {
        ++i;
        return false;
    }
    // The sequence needs the lead byte plus need more, so exactly need remaining bytes is still
    // one short. This check keeps the loop below inside the text.
    if (n - i <= need)
    {
        ++i;
        return false;
    }
    for (size_t k = 1; k <= need; ++k)
    {
        unsigned char t = text[i + k];
        if ((t & 0xC0) != 0x80)
        {
            ++i;
            return false;
        }
        // Each continuation byte adds six bits. For E2 82 AC the value goes 0x2, 0x82, 0x20AC.
        c = (c << 6) | (t & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: E0 80 80 gives 0, below 0x800; ED A0 80
    // gives the surrogate 0xD800; F4 90 80 80 gives 0x110000, past the end of Unicode.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    {
        ++i;
        return false;
    }
    i += need + 1;
    return true;
}

// Strict mode stops at the first invalid sequence and returns 0 with valid cleared. Lenient mode
// writes one replacement per rejected byte and goes on, still clearing valid, so the caller can
// tell the result is not exact.
size_t DecodeUtf8(const char* text, size_t n, bool lenient, char16_t* out, size_t size, bool& valid)
{
    WideSink sink{out, size};
    valid = true;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < n;)
    {
        char32_t c;
        if (!NextUtf8(bytes, n, i, c))
        {
            valid = false;
            if (!lenient) return 0;
            c = kUnicodeReplacement;
        }
        sink.Put(c);
    }
    return sink.Finish();
}

// Local multibyte text through the C library under the thread's LC_CTYPE;
// with lenient, an invalid byte becomes the replacement and decoding goes on.
size_t DecodeLocal(const char* text, size_t n, bool lenient, char16_t* out, size_t size, bool& valid)
{
    WideSink sink{out, size};
    valid = true;
    std::mbstate_t state{};
    for (size_t i = 0; i < n;)
    {
        wchar_t wc = 0;
        size_t used = std::mbrtowc(&wc, text + i, n - i, &state);
        // The second value means the text ended inside a character. As there is no more input to
        // come, it is treated like an invalid one.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2))
        {
            valid = false;
            if (!lenient) return 0;
            // The conversion state is unspecified after a failure, so it starts afresh before the
            // next byte is tried. In a UTF-8 locale a text ending in E2 82 thus yields two
            // replacements, one for each byte.
            state = std::mbstate_t{};
            sink.Unit(kVuWideReplacement);
            ++i;
            continue;
        }
        if (used == 0) break;
        char32_t c = static_cast<char32_t>(wc);
        // Values that UTF-16 cannot represent must not reach the sink, which would make a
        // meaningless pair or a lone surrogate of them.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        {
            valid = false;
            if (!lenient) return 0;
            c = kVuWideReplacement;
        }
        sink.Put(c);
        i += used;
    }
    return sink.Finish();
}

// The reverse of DecodeLocal. With lenient set, a character the locale cannot express becomes a
// single kVuNarrowReplacement byte; without it the result is 0 and valid is cleared.
size_t EncodeLocal(const char16_t* text, size_t n, bool lenient, char* out, size_t size, bool& valid)
{
    NarrowSink sink{out, size};
    valid = true;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (size_t i = 0; i < n;)
    {
        char32_t c;
        // Preset to the failure value, so that a lone surrogate takes the same path as a character
        // wcrtomb refuses.
        size_t made = static_cast<size_t>(-1);
        if (NextCodePoint(text, n, i, c)) made = std::wcrtomb(bytes, static_cast<wchar_t>(c), &state);
        if (made == static_cast<size_t>(-1))
        {
            valid = false;
            if (!lenient) return 0;
            state = std::mbstate_t{};
            bytes[0] = kVuNarrowReplacement;
            made = 1;
        }
        sink.Put(bytes, made);
    }
    return sink.Finish();
}

// Has no strict mode: a lone surrogate is written as the three bytes of U+FFFD, and valid reports
// that this happened.
size_t EncodeUtf8(const char16_t* text, size_t n, char* out, size_t size, bool& valid)
{
    NarrowSink sink{out, size};
    valid = true;
    for (size_t i = 0; i < n;)
    {
        char32_t c;
        if (!NextCodePoint(text, n, i, c)) valid = false;
        char bytes[4];
        size_t made;
        if (c < 0x80)
        {
            bytes[0] = static_cast<char>(c);
            made = 1;
        }
        else if (c < 0x800)
        {
            // The lead byte carries the length mark and the top bits, the following bytes six bits
            // each: U+00E9 gives 0xC0 | 3 and 0x80 | 0x29, which is C3 A9.
            bytes[0] = static_cast<char>(0xC0 | (c >> 6));
            bytes[1] = static_cast<char>(0x80 | (c & 0x3F));
            made = 2;
        }
        else if (c < 0x10000)
        {
            bytes[0] = static_cast<char>(0xE0 | (c >> 12));
            bytes[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | (c & 0x3F));
            made = 3;
        }
        else
        {
            bytes[0] = static_cast<char>(0xF0 | (c >> 18));
            bytes[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<char>(0x80 | (c & 0x3F));
            made = 4;
        }
        sink.Put(bytes, made);
    }
    return sink.Finish();
}

// The clean flag is optional throughout, so writes to it go through here.
void SetClean(bool* clean, bool value)
{
    if (clean) *clean = value;
}

// Wide text as 8-bit text in one encoding, for the formatter.
bool WideArgument(const char16_t* text, size_t n, bool local, vuNarrowText& out)
{
    bool valid = true;
    size_t need = local ? EncodeLocal(text, n, true, nullptr, 0, valid) : EncodeUtf8(text, n, nullptr, 0, valid);
    // The sink insists on room for a terminator, hence one byte more than measured; the later
    // resize drops it again. Empty text measures 0 and succeeds with an empty result.
    out.assign(need + 1, '\0');
    size_t made = local ? EncodeLocal(text, n, true, out.data(), out.size(), valid)
                        : EncodeUtf8(text, n, out.data(), out.size(), valid);
    out.resize(made);
    return made == need;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
// Prints one value through the C library, measuring first. The type T must match what spec asks
// for, as the non-literal format keeps the compiler from checking it.
template <class T>
bool AppendOne(vuNarrowText& out, const char* spec, T value)
{
    int need = std::snprintf(nullptr, 0, spec, value);
    if (need < 0) return false;
    size_t at = out.size();
    // snprintf writes a terminator too, so the text grows by one byte more than needed and is then
    // cut back, leaving out ready for the next piece.
    out.resize(at + static_cast<size_t>(need) + 1);
    std::snprintf(out.data() + at, static_cast<size_t>(need) + 1, spec, value);
    out.resize(at + static_cast<size_t>(need));
    return true;
}
#pragma GCC diagnostic pop

// printf's conversions one at a time, so that "%S" and "%C" can take
// char16_t arguments (converted to 8-bit text: local or UTF-8) and every
// other conversion keeps the C library's meaning. "%n" is refused.
bool FormatDriver(vuNarrowText& out, const char* format, va_list arguments, bool localWide)
{
    out.clear();
    if (!format) return false;
    // Holds one conversion rebuilt from the format, with "*" already replaced by its number. Flags
    // stop below index 40, literal digits below 48 and modifiers below 56, which leaves room for
    // the conversion letter and the terminator; a longer specification makes the whole format
    // fail.
    char spec[64];
    for (const char* p = format; *p;)
    {
        if (*p != '%')
        {
            const char* q = std::strchr(p, '%');
            size_t n = q ? static_cast<size_t>(q - p) : std::strlen(p);
            out.append(p, n);
            p += n;
            continue;
        }
        if (p[1] == '%')
        {
            out.push_back('%');
            p += 2;
            continue;
        }
        size_t s = 0;
        spec[s++] = '%';
        ++p;
        while (*p && std::strchr("-+ #0'", *p))
        {
            if (s + 1 >= 40) return false;
            spec[s++] = *p++;
        }
        // Copies a width or precision into spec. A "*" takes its int from the argument list at
        // this point, before the value itself, which is the order printf prescribes.
        auto number = [&](bool precision) -> bool {
            if (*p == '*')
            {
                ++p;
                int value = va_arg(arguments, int);
                if (precision && value < 0)
                {
                    s -= 1;  // a negative precision counts as none: drop the '.'
                    return true;
                }
                // A negative width needs no special case: "%*d" with -5 becomes "%-5d", which is
                // left alignment in a field of 5.
                int made = std::snprintf(spec + s, sizeof(spec) - s - 8, "%d", value);
                if (made < 0 || static_cast<size_t>(made) >= sizeof(spec) - s - 8) return false;
                s += static_cast<size_t>(made);
                return true;
            }
            while (*p >= '0' && *p <= '9')
            {
                if (s + 1 >= 48) return false;
                spec[s++] = *p++;
            }
            return true;
        };
        if (!number(false)) return false;
        int precision = -1;
        if (*p == '.')
        {
            spec[s++] = *p++;
            size_t digitsAt = s;
            if (!number(true)) return false;
            // After a dropped negative precision s lies one below digitsAt, so precision stays -1,
            // meaning none. A bare "." leaves s equal to digitsAt and counts as 0.
            if (s >= digitsAt)
            {
                precision = 0;
                // The bound ends the reading before another digit could overflow the int.
                for (size_t k = digitsAt; k < s && precision < 100000000; ++k)
                    precision = precision * 10 + (spec[k] - '0');
            }
        }
        size_t modifierAt = s;
        while (*p && std::strchr("hlLqjzt", *p))
        {
            if (s + 1 >= 56) return false;
            spec[s++] = *p++;
        }
        spec[s] = '\0';
        // A view into spec, so it must be compared before anything overwrites those bytes. The
        // conversion letter is appended after it and leaves it intact.
        std::string_view modifier(spec + modifierAt, s - modifierAt);
        char conversion = *p;
        if (!conversion) return false;
        ++p;
        bool ok = true;
        switch (conversion)
        {
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        {
            spec[s++] = conversion;
            spec[s] = '\0';
            // The argument must be fetched with the type the caller passed, or every later
            // argument would be read wrongly. Short and char values arrive promoted to int and the
            // C library narrows them again: "%hhu" with 300 prints 44.
            bool isSigned = conversion == 'd' || conversion == 'i';
            if (modifier == "l")
                ok = isSigned ? AppendOne(out, spec, va_arg(arguments, long))
                              : AppendOne(out, spec, va_arg(arguments, unsigned long));
            else if (modifier == "ll" || modifier == "q" || modifier == "j")
                ok = isSigned ? AppendOne(out, spec, va_arg(arguments, long long))
                              : AppendOne(out, spec, va_arg(arguments, unsigned long long));
            else if (modifier == "z" || modifier == "t")
                ok = isSigned ? AppendOne(out, spec, va_arg(arguments, ptrdiff_t))
                              : AppendOne(out, spec, va_arg(arguments, size_t));
            else if (modifier.empty() || modifier == "h" || modifier == "hh")
                ok = isSigned ? AppendOne(out, spec, va_arg(arguments, int))
                              : AppendOne(out, spec, va_arg(arguments, unsigned int));
            else
                ok = false;
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            spec[s++] = conversion;
            spec[s] = '\0';
            if (modifier == "L")
                ok = AppendOne(out, spec, va_arg(arguments, long double));
            else if (modifier.empty() || modifier == "l")
                ok = AppendOne(out, spec, va_arg(arguments, double));
            else
                ok = false;
            break;
        case 'p':
            spec[s++] = conversion;
            spec[s] = '\0';
            ok = modifier.empty() && AppendOne(out, spec, va_arg(arguments, void*));
            break;
        case 'c':
        case 's':
            spec[s++] = conversion;
            spec[s] = '\0';
            if (conversion == 'c')
                ok = (modifier.empty() || modifier == "l") &&
                     (modifier.empty() ? AppendOne(out, spec, va_arg(arguments, int))
                                       : AppendOne(out, spec, static_cast<wint_t>(va_arg(arguments, wint_t))));
            else if (modifier == "l")
                ok = AppendOne(out, spec, va_arg(arguments, const wchar_t*));
            else if (modifier.empty())
            {
                const char* text = va_arg(arguments, const char*);
                // Null text is replaced here, so the result does not depend on how the C library
                // prints a null pointer. The bytes go in unconverted; under a wide format they are
                // later decoded as UTF-8.
                ok = AppendOne(out, spec, text ? text : "(null)");
            }
            else
                ok = false;
            break;
        case 'C':
        case 'S':
        {
            if (!modifier.empty()) return false;
            vuNarrowText converted;
            if (conversion == 'C')
            {
                char16_t c = static_cast<char16_t>(va_arg(arguments, int));
                WideArgument(&c, 1, localWide, converted);
                s = modifierAt;
                if (precision >= 0)
                {
                    // a precision means nothing to a character: drop it
                    char* dot = std::strchr(spec, '.');
                    if (dot) s = static_cast<size_t>(dot - spec);
                }
            }
            else
            {
                const char16_t* text = va_arg(arguments, const char16_t*);
                if (!text) text = u"(null)";
                // A precision of -1 reads up to the terminator. Any other value bounds the
                // reading, so the argument may then be unterminated.
                size_t n = WideLength(text, precision);
                // The precision counts characters, never splitting a pair.
                if (precision >= 0 && n > 0 && n == static_cast<size_t>(precision) && text[n - 1] >= 0xD800 &&
                    text[n - 1] <= 0xDBFF)
                    --n;
                WideArgument(text, n, localWide, converted);
                // The precision has already been applied to the UTF-16 units and must leave the
                // specification, since snprintf would count it again in bytes and might cut a
                // character. For "%-6.3S" with "abcdef", three units are converted and "%-6s" pads
                // them to "abc" and three spaces.
                char* dot = std::strchr(spec, '.');
                s = dot ? static_cast<size_t>(dot - spec) : modifierAt;
            }
            spec[s++] = 's';
            spec[s] = '\0';
            ok = AppendOne(out, spec, converted.c_str());
            break;
        }
        default:
            return false;  // "%n" and unknown conversions
        }
        if (!ok) return false;
    }
    return true;
}

int Fit(size_t length, size_t size)
{
    // Size zero is tested first because size - 1 would wrap around to a huge number. The INT_MAX
    // test protects the cast below.
    if (size == 0 || length >= size - 1 || length > static_cast<size_t>(INT_MAX)) return -1;
    return static_cast<int>(length);
}

}  // namespace

// --- Conversions ---------------------------------------------------------------

size_t vuMbToWide(const char* text, ptrdiff_t length, char16_t* out, size_t size, bool* clean)
{
    // The flag starts false, so each early return reports failure without setting it again.
    SetClean(clean, false);
    if (!text) return 0;
    size_t n = NarrowLength(text, length);
    bool valid = true;
    size_t made = DecodeLocal(text, n, false, out, size, valid);
    if (!valid)
    {
        // One invalid byte sends the whole text through the lossy conversion. The clean flag stays
        // false even though usable text is returned.
        made = vuMbToWideLossy(text, static_cast<ptrdiff_t>(n), out, size);
        return made;
    }
    // A result of 0 for non-empty input means the buffer was too small, which does not count as
    // clean.
    SetClean(clean, made > 0 || n == 0);
    return made;
}

size_t vuMbToWideLossy(const char* text, ptrdiff_t length, char16_t* out, size_t size)
{
    if (!text) return 0;
    size_t n = NarrowLength(text, length);
    bool valid = true;
    size_t made = DecodeLocal(text, n, true, out, size, valid);
    // Clears the buffer behind the terminator as well, so size must not exceed what out really
    // holds.
    if (out && made > 0)
        for (size_t i = made + 1; i < size; ++i) out[i] = 0;
    return made;
}

size_t vuWideToMb(const char16_t* text, ptrdiff_t length, char* out, size_t size, bool* clean)
{
    SetClean(clean, false);
    if (!text) return 0;
    size_t n = WideLength(text, length);
    bool valid = true;
    size_t made = EncodeLocal(text, n, false, out, size, valid);
    // The fallback works unit by unit, so characters that take several bytes in the locale are
    // replaced too, including those the strict pass could have converted.
    if (!valid) return vuWideToMbLossy(text, static_cast<ptrdiff_t>(n), out, size);
    SetClean(clean, made > 0 || n == 0);
    return made;
}

size_t vuWideToMbLossy(const char16_t* text, ptrdiff_t length, char* out, size_t size)
{
    if (!text) return 0;
    size_t n = WideLength(text, length);
    // The measured length equals what the filling pass returns, as one unit makes one byte.
    // Callers can therefore size a buffer from it, adding one for the terminator.
    if (!out) return n;
    if (size < n + 1) return 0;
    for (size_t i = 0; i < n; ++i)
    {
        // wctob answers EOF for a character that is not a single byte in the locale. Surrogates
        // are looked up as U+FFFD one at a time, so a pair takes two output bytes.
        int byte = std::wctob(static_cast<wint_t>(text[i] >= 0xD800 && text[i] <= 0xDFFF ? 0xFFFD : text[i]));
        out[i] = byte == EOF ? kVuNarrowReplacement : static_cast<char>(byte);
    }
    out[n] = '\0';
    return n;
}

size_t vuUtf8BomLength(const char* text, ptrdiff_t length)
{
    if (!text || (length >= 0 && length < 3)) return 0;
    // The comparisons stop at the first mismatch, so with a negative length a text shorter than
    // three bytes is not read past its terminator.
    return text[0] == '\xEF' && text[1] == '\xBB' && text[2] == '\xBF' ? 3 : 0;
}

size_t vuUtf8ToWide(const char* text, ptrdiff_t length, char16_t* out, size_t size, bool keepMark, bool* clean)
{
    SetClean(clean, false);
    if (!text) return 0;
    size_t n = NarrowLength(text, length);
    if (!keepMark)
    {
        // The mark is cut off before decoding and is not counted in the result. Text made of the
        // mark alone becomes empty and still counts as clean.
        size_t mark = vuUtf8BomLength(text, static_cast<ptrdiff_t>(n));
        text += mark;
        n -= mark;
    }
    bool valid = true;
    size_t made = DecodeUtf8(text, n, false, out, size, valid);
    if (!valid) return DecodeUtf8(text, n, true, out, size, valid);
    if (made == 0 && n > 0) return 0;  // no room
    SetClean(clean, true);
    return made;
}

size_t vuWideToUtf8(const char16_t* text, ptrdiff_t length, char* out, size_t size, bool* clean)
{
    SetClean(clean, false);
    if (!text) return 0;
    size_t n = WideLength(text, length);
    bool valid = true;
    size_t made = EncodeUtf8(text, n, out, size, valid);
    if (made == 0 && n > 0) return 0;
    // Lone surrogates do not stop the conversion; the text comes back with replacements and the
    // flag false.
    SetClean(clean, valid);
    return made;
}

// --- Formatting ------------------------------------------------------------------

bool vuFormatNarrowText(vuNarrowText& out, const char* format, va_list arguments)
{
    va_list copy;
    // The driver consumes the copy, which leaves the caller's argument list where it was.
    va_copy(copy, arguments);
    bool ok = FormatDriver(out, format, copy, true);
    va_end(copy);
    // A refused conversion may come after text already produced; clearing it keeps a partial
    // result from the caller.
    if (!ok) out.clear();
    return ok;
}

bool vuFormatWideText(vuNarrowText& out, const char16_t* format, va_list arguments)
{
    out.clear();
    if (!format) return false;
    vuNarrowText narrowFormat;
    // Bytes of a multibyte UTF-8 character are 0x80 or above, so none can be mistaken for "%" when
    // the driver scans the format byte by byte.
    if (!WideArgument(format, WideLength(format, -1), false, narrowFormat)) return false;
    va_list copy;
    va_copy(copy, arguments);
    // With localWide false, "%S" and "%C" arguments are turned into UTF-8 like the format itself,
    // so the output can be decoded as UTF-8 afterwards.
    bool ok = FormatDriver(out, narrowFormat.c_str(), copy, false);
    va_end(copy);
    if (!ok) out.clear();
    return ok;
}

// Returns the length without the terminator, or -1. The text is built aside first, so the buffer
// is left untouched on failure.
int vuFormatNarrow(char* buffer, size_t size, const char* format, va_list arguments)
{
    vuNarrowText text;
    if (!buffer || !vuFormatNarrowText(text, format, arguments)) return -1;
    int fit = Fit(text.size(), size);
    if (fit >= 0) std::memcpy(buffer, text.c_str(), text.size() + 1);
    return fit;
}

int vuFormatWide(char16_t* buffer, size_t size, const char16_t* format, va_list arguments)
{
    vuNarrowText text;
    if (!buffer || !vuFormatWideText(text, format, arguments)) return -1;
    bool valid = true;
    // The room is checked in UTF-16 units, not in the bytes of the UTF-8 text: "é" takes two bytes
    // there but one unit in the buffer.
    size_t units = DecodeUtf8(text.data(), text.size(), true, nullptr, 0, valid);
    int fit = Fit(units, size);
    if (fit >= 0) DecodeUtf8(text.data(), text.size(), true, buffer, size, valid);
    return fit;
}

// --- vuString --------------------------------------------------------------------

vuString::vuString(const char* text, int encoding, bool* clean)
{
    assign(text, encoding, clean);
}

vuString::vuString(std::string_view text, int encoding, bool* clean)
{
    // The size travels with the text, so the view needs no terminator; a zero byte inside it still
    // ends the conversion.
    AssignNarrow(text.data(), text.size(), encoding, clean);
}

vuString::vuString(const char16_t* text)
{
    if (text) mText.assign(text);
}

vuString::vuString(char16_t c) : mText(1, c) {}

vuString& vuString::operator=(const vuString& other)
{
    if (this != &other)
    {
        mText = other.mText;
        // The 8-bit copy goes along with its encoding tag. Copying one without the other would let
        // asChar return text that does not belong to this string.
        mCopy = other.mCopy;
        mCopyEncoding = other.mCopyEncoding;
    }
    return *this;
}

void vuString::assign(const char* text, int encoding, bool* clean)
{
    // Null is accepted as empty text and reported as clean.
    if (!text)
    {
        mText.clear();
        mCopy.clear();
        Changed();
        SetClean(clean, true);
        return;
    }
    AssignNarrow(text, std::strlen(text), encoding, clean);
}

void vuString::AssignNarrow(const char* text, size_t size, int encoding, bool* clean)
{
    Changed();
    mText.clear();
    SetClean(clean, true);
    if (!text || size == 0) return;
    ptrdiff_t length = static_cast<ptrdiff_t>(size);
    bool counted = false;
    size_t need = encoding == kVuEncodingUtf8 ? vuUtf8ToWide(text, length, nullptr, 0, false, &counted)
                                              : vuMbToWide(text, length, nullptr, 0, &counted);
    // Nothing to store: the text was empty, started with a zero byte or held a byte order mark
    // alone. The measuring pass already knows whether that was clean.
    if (need == 0)
    {
        SetClean(clean, counted);
        return;
    }
    // The buffer comes from the heap whatever the size.
    mText.resize(need + 1);
    bool converted = false;
    size_t made = encoding == kVuEncodingUtf8
                      ? vuUtf8ToWide(text, length, mText.data(), mText.size(), false, &converted)
                      : vuMbToWide(text, length, mText.data(), mText.size(), &converted);
    // Drops the slot reserved for the terminator, so the string's size equals the converted
    // length.
    mText.resize(made);
    SetClean(clean, converted && made == need);
}

// Returns the 8-bit form, converting when mCopy is not already in this encoding. The pointer leads
// into mCopy, so it must not be kept across a change of the string or a request for the other
// encoding.
const char* vuString::asChar(int encoding, bool* clean)
{
    // An unknown encoding converts nothing and returns whatever mCopy holds at the moment, with
    // clean false.
    if (encoding != kVuEncodingLocal && encoding != kVuEncodingUtf8)
    {
        SetClean(clean, false);
        return mCopy.c_str();
    }
    // This shortcut trusts the tag alone, which is why the editing methods call Changed() after
    // touching mText; a tag left standing would bring back the old text.
    if (mCopyEncoding == encoding)
    {
        SetClean(clean, true);
        return mCopy.c_str();
    }
    mCopy.clear();
    if (mText.empty())
    {
        mCopyEncoding = encoding;
        SetClean(clean, true);
        return mCopy.c_str();
    }
    ptrdiff_t length = static_cast<ptrdiff_t>(mText.size());
    bool counted = false;
    size_t need = encoding == kVuEncodingUtf8 ? vuWideToUtf8(mText.data(), length, nullptr, 0, &counted)
                                              : vuWideToMb(mText.data(), length, nullptr, 0, &counted);
    bool converted = false;
    size_t made = 0;
    if (need > 0)
    {
        mCopy.resize(need + 1);
        made = encoding == kVuEncodingUtf8 ? vuWideToUtf8(mText.data(), length, mCopy.data(), mCopy.size(), &converted)
                                           : vuWideToMb(mText.data(), length, mCopy.data(), mCopy.size(), &converted);
    }
    mCopy.resize(made);
    // A lossy result is returned but not tagged, so the next request converts again and reports
    // the loss again instead of passing it off as an exact copy.
    mCopyEncoding = converted && made > 0 ? encoding : kVuEncodingNone;
    SetClean(clean, mCopyEncoding == encoding);
    return mCopy.c_str();
}

size_t vuString::utf8Size()
{
    // Called for its effect on mCopy; the size returned includes the terminator. It replaces a
    // local copy, so an earlier asChar pointer is no longer usable.
    asChar(kVuEncodingUtf8);
    return mCopy.size() + 1;
}

// Orders by UTF-16 unit values, without regard to locale or case: "Z" comes before "a". When one
// text is the beginning of the other, the shorter comes first, so "ab" against "abc" gives -1.
int vuString::compare(const vuString& other) const
{
    size_t n = mText.size() < other.mText.size() ? mText.size() : other.mText.size();
    for (size_t i = 0; i < n; ++i)
    {
        if (mText[i] != other.mText[i]) return mText[i] < other.mText[i] ? -1 : 1;
    }
    if (mText.size() == other.mText.size()) return 0;
    return mText.size() < other.mText.size() ? -1 : 1;
}

vuString& vuString::append(const vuString& other)
{
    mText.append(other.mText);
    Changed();
    return *this;
}

vuString& vuString::append(const char16_t* text)
{
    if (text) mText.append(text);
    Changed();
    return *this;
}

vuString& vuString::append(char16_t c)
{
    mText.push_back(c);
    Changed();
    return *this;
}

vuString vuString::operator+(const vuString& other) const
{
    vuString sum(*this);
    sum.append(other);
    return sum;
}

bool vuString::insert(size_t position, const vuString& other)
{
    mText.insert(position, other.mText);
    Changed();
    return true;
}

bool vuString::erase(size_t position, size_t count)
{
    // Both paths answer true, so the result does not tell whether anything was removed. The
    // position is passed on unchecked when there is text.
    if (mText.empty()) return true;
    mText.erase(position, count);
    Changed();
    return true;
}

bool vuString::replace(size_t position, size_t count, char16_t c)
{
    // Puts a single c in place of the whole range: position 1 and count 3 in "a---b" with "-"
    // gives "a-b".
    mText.replace(position, count, 1, c);
    Changed();
    return true;
}

void vuString::replaceChar(char16_t from, char16_t to)
{
    for (char16_t& unit : mText)
    {
        if (unit == from) unit = to;
    }
    Changed();
}

void vuString::replaceChar(char from, char to)
{
    // The cast keeps bytes above 0x7F from arriving as negative values, where 0xFF would look like
    // EOF. A byte that is no character of its own in the locale leaves the string unchanged.
    wint_t wideFrom = std::btowc(static_cast<unsigned char>(from));
    wint_t wideTo = std::btowc(static_cast<unsigned char>(to));
    if (wideFrom == WEOF || wideTo == WEOF || wideFrom > 0xFFFF || wideTo > 0xFFFF) return;
    replaceChar(static_cast<char16_t>(wideFrom), static_cast<char16_t>(wideTo));
}

void vuString::stripLeading(char16_t c)
{
    size_t n = 0;
    while (n < mText.size() && mText[n] == c) ++n;
    mText.erase(0, n);
    Changed();
}

int vuString::find(const vuString& pattern, int start) const
{
    // An empty pattern counts as not found instead of matching at the start position.
    if (mText.empty() || pattern.mText.empty() || start < 0) return -1;
    size_t at = mText.find(pattern.mText, static_cast<size_t>(start));
    return at == vuWideText::npos || at > INT_MAX ? -1 : static_cast<int>(at);
}

int vuString::find(char16_t c, int start) const
{
    return find(vuString(c), start);
}

int vuString::rfind(const vuString& pattern, int start) const
{
    // The size test must come before the subtraction below, which would wrap for a pattern longer
    // than the text.
    if (mText.empty() || pattern.mText.empty() || start < 0 || pattern.mText.size() > mText.size()) return -1;
    size_t last = mText.size() - pattern.mText.size();
    // The start is the highest index at which a match may begin: looking for "/" in "a/b/c" gives
    // 1 from start 2 and 3 from start 3. A larger start is brought down to the last possible
    // place.
    size_t from = static_cast<size_t>(start) < last ? static_cast<size_t>(start) : last;
    size_t at = mText.rfind(pattern.mText, from);
    return at == vuWideText::npos || at > INT_MAX ? -1 : static_cast<int>(at);
}

int vuString::rfind(char16_t c, int start) const
{
    return rfind(vuString(c), start);
}

bool vuString::substring(vuString& result, size_t position, int count) const
{
    // The part is cut out before result is touched, so result may be this same string. A negative
    // count takes everything from position on.
    vuWideText part = mText.substr(position, count < 0 ? vuWideText::npos : static_cast<size_t>(count));
    result.mText.swap(part);
    result.Changed();
    return true;
}

int vuString::format(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int length = vformat(format, arguments);
    va_end(arguments);
    return length;
}

int vuString::vformat(const char* format, va_list arguments)
{
    vuNarrowText text;
    // The output is built apart from the string, so a failure leaves the old value in place, and
    // an argument may point into this string's own asChar() text.
    if (!vuFormatNarrowText(text, format, arguments)) return -1;
    // The encoding must match what the formatter produced: local here, UTF-8 in the overload with
    // a wide format.
    vuString made(std::string_view(text.data(), text.size()), kVuEncodingLocal);
    if (made.length() > INT_MAX) return -1;
    *this = std::move(made);
    return static_cast<int>(mText.size());
}

int vuString::vformat(const char16_t* format, va_list arguments)
{
    vuNarrowText text;
    if (!vuFormatWideText(text, format, arguments)) return -1;
    vuString made(std::string_view(text.data(), text.size()), kVuEncodingUtf8);
    if (made.length() > INT_MAX) return -1;
    *this = std::move(made);
    return static_cast<int>(mText.size());
}

// --- Path helpers ------------------------------------------------------------------

void vuString::collapseSeparators(char16_t separator)
{
    // From index 1, so that a leading pair (a share path) survives.
    size_t from = mText.size() > 1 ? 1 : 0;
    // Compacts in place, with out as the write position, which never runs ahead of i. The unit at
    // index 0 is not compared, so "//server//x" becomes "//server/x" and "///a" becomes "//a".
    size_t out = from;
    for (size_t i = from; i < mText.size(); ++i)
    {
        if (mText[i] == separator && out > 0 && mText[out - 1] == separator && out - 1 >= from) continue;
        mText[out++] = mText[i];
    }
    mText.resize(out);
    Changed();
}

void vuString::trimTrailingSeparators(char16_t separator)
{
    size_t n = mText.size();
    // Without its separator "C:/" would become "C:", which no longer names the root.
    if (n == 3 && mText[1] == u':' && mText[2] == separator) return;  // a drive root
    if (n >= 2 && mText[0] == separator && mText[1] == separator)
    {
        // Looks behind the leading pair. A single separator there, as in "//server/", is kept;
        // "//server/share/" has two and goes on to lose the last. This expects doubled separators
        // to be collapsed beforehand.
        size_t firstAfter = mText.find(separator, 2);
        if (firstAfter != vuWideText::npos && firstAfter == mText.rfind(separator)) return;  // a server root
    }
    while (mText.size() > 1 && mText.back() == separator) mText.pop_back();
    Changed();
}

void vuString::resolveParentSegments(char16_t separator)
{
    // The pattern needs a separator on both sides, so names such as "a..b" are not touched, and
    // neither is a ".." at the very end of the path.
    const char16_t up[4] = {separator, u'.', u'.', separator};
    const vuWideText pattern(up, 4);
    for (;;)
    {
        size_t at = mText.find(pattern);
        if (at == vuWideText::npos) break;
        // Works from the leftmost match, and each rewrite shortens the text, so the loop ends.
        // "a/b/../c" splits into "a/b" and "c" and becomes "a/c"; "/a/../../b" becomes "/../b" and
        // then "/b". With head "..", there is no name to cancel and the loop stops.
        vuWideText head = mText.substr(0, at);
        vuWideText tail = mText.substr(at + 4);
        size_t last = head.rfind(separator);
        if (last != vuWideText::npos)
            mText = head.substr(0, last + 1) + tail;
        else if (head == u"..")
            break;
        else if (head == u".")
            mText = vuWideText(u"..") + separator + tail;
        else if (head.empty())
            mText = separator + tail;  // above the root is the root
        else
            mText = tail;
    }
    Changed();
}
