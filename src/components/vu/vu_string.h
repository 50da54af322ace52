#pragma once
// vuString: the component library's text, UTF-16 code units with an 8-bit
// copy made on demand in the thread's locale encoding (LC_CTYPE) or in
// UTF-8 and kept until the text changes. Free functions beside it convert
// 8-bit text to wide text and back and format printf-style.
//
// Wide formats go through UTF-8: "%s"/"%c" take 8-bit arguments and
// "%S"/"%C" take char16_t ones, in narrow and wide formats alike.
//
// A position past the end throws std::out_of_range from insert, erase,
// replace and substring, and leaves the text (and substring's result)
// unchanged; the calls that return answer true otherwise.

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

#include "base/alloc.h"

using vuWideText = std::basic_string<char16_t, std::char_traits<char16_t>, OzmHookAllocator<char16_t>>;
using vuNarrowText = std::basic_string<char, std::char_traits<char>, OzmHookAllocator<char>>;

enum
{
    kVuEncodingLocal = 0,
    kVuEncodingUtf8 = 1,
    kVuEncodingNone = 3  // no valid 8-bit copy
};

// The narrow and the wide replacement characters of the lossy conversions.
constexpr char kVuNarrowReplacement = '?';
constexpr char16_t kVuWideReplacement = u'?';

class vuString
{
public:
    vuString() = default;
    vuString(const char* text, int encoding, bool* clean = nullptr);
    vuString(std::string_view text, int encoding, bool* clean = nullptr);
    vuString(const char16_t* text);
    explicit vuString(char16_t c);
    vuString(const vuString&) = default;
    vuString(vuString&&) noexcept = default;
    vuString& operator=(const vuString& other);
    vuString& operator=(vuString&&) noexcept = default;
    ~vuString() = default;

    size_t length() const { return mText.size(); }
    size_t lastIndex() const { return mText.empty() ? 0 : mText.size() - 1; }
    char16_t charAt(size_t index) const { return mText[index]; }
    const char16_t* asWChar() const { return mText.c_str(); }
    const vuWideText& text() const { return mText; }

    // The 8-bit copy in the encoding asked for; clean tells whether every
    // character converted exactly.
    const char* asChar(int encoding, bool* clean = nullptr);
    const char* asUTF8() { return asChar(kVuEncodingUtf8); }
    // Bytes of the UTF-8 copy with its terminator.
    size_t utf8Size();
    int copyEncoding() const { return mCopyEncoding; }

    // -1, 0 or 1 in code-unit order; no locale, no case folding.
    int compare(const vuString& other) const;
    bool operator==(const vuString& other) const { return compare(other) == 0; }
    bool operator!=(const vuString& other) const { return compare(other) != 0; }

    void assign(const char* text, int encoding, bool* clean = nullptr);
    vuString& append(const vuString& other);
    vuString& append(const char16_t* text);
    vuString& append(char16_t c);
    vuString operator+(const vuString& other) const;
    bool insert(size_t position, const vuString& other);
    bool prepend(const vuString& other) { return insert(0, other); }
    // Removes at most count units from position (clipped to the end); an
    // empty text is left alone at any position.
    bool erase(size_t position, size_t count);
    bool replace(size_t position, size_t count, char16_t c);
    void replaceChar(char16_t from, char16_t to);
    // Each byte converted with the C library's single-character conversion.
    void replaceChar(char from, char to);
    void stripLeading(char16_t c);

    // -1 when not found, for an empty text and for an empty pattern.
    int find(const vuString& pattern, int start = 0) const;
    int find(char16_t c, int start = 0) const;
    int rfind(const vuString& pattern, int start) const;
    int rfind(char16_t c, int start) const;
    // count -1 takes the rest.
    bool substring(vuString& result, size_t position, int count = -1) const;

    // The new length, or -1 when formatting failed (the text is unchanged).
    int format(const char* format, ...);
    int vformat(const char* format, va_list arguments);
    int vformat(const char16_t* format, va_list arguments);

    // Path helpers of vuPath, over one separator.
    void collapseSeparators(char16_t separator);
    void trimTrailingSeparators(char16_t separator);
    void resolveParentSegments(char16_t separator);

private:
    void Changed() { mCopyEncoding = kVuEncodingNone; }
    void AssignNarrow(const char* text, size_t size, int encoding, bool* clean);

    vuWideText mText;
    vuNarrowText mCopy;
    int mCopyEncoding = kVuEncodingNone;
};

// Conversions answer the units converted (or needed when out is null), not
// counting the terminator, and 0 on failure; clean, when given, tells
// whether every character converted exactly. A length of -1 reads to the
// text's terminator. A buffer given must hold the result and a terminator.
size_t vuMbToWide(const char* text, ptrdiff_t length, char16_t* out, size_t size, bool* clean = nullptr);
size_t vuMbToWideLossy(const char* text, ptrdiff_t length, char16_t* out, size_t size);
size_t vuWideToMb(const char16_t* text, ptrdiff_t length, char* out, size_t size, bool* clean = nullptr);
size_t vuWideToMbLossy(const char16_t* text, ptrdiff_t length, char* out, size_t size);
size_t vuUtf8ToWide(const char* text, ptrdiff_t length, char16_t* out, size_t size, bool keepMark = false,
                    bool* clean = nullptr);
size_t vuWideToUtf8(const char16_t* text, ptrdiff_t length, char* out, size_t size, bool* clean = nullptr);
size_t vuUtf8BomLength(const char* text, ptrdiff_t length);

// printf-style into buffer: the characters written, or -1 unless the result
// fits with one position to spare beside its terminator.
int vuFormatNarrow(char* buffer, size_t size, const char* format, va_list arguments);
int vuFormatWide(char16_t* buffer, size_t size, const char16_t* format, va_list arguments);

// The whole formatted text as UTF-8 on the heap; false when the format or
// an argument cannot be formatted.
bool vuFormatNarrowText(vuNarrowText& out, const char* format, va_list arguments);
bool vuFormatWideText(vuNarrowText& out, const char16_t* format, va_list arguments);
