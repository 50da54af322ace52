/*
 * Implements a NUL-terminated byte string held through a single pointer, which refers either to a
 * block this string owns or to one shared empty buffer. The length is not stored but measured with
 * strlen, so a NUL written into the text shortens it. Assignments and appends go through
 * AssignCopy and AppendCopy, which cope with a source inside the string's own buffer. Substring,
 * concatenation and replace operations build their result in a separate block and install it last,
 * so their inputs stay readable until then. The free functions at the end convert between UTF-8
 * and UTF-16 and count words.
 */
#include "base/ozm_string.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "base/alloc.h"
#include "base/number_text.h"
#include "platform/text_case.h"
#include "platform/utf16.h"

// Strings without storage of their own point here. It is no heap block, so each free or
// reallocation first compares against its address.
char OzmString::sEmpty[1] = {0};

namespace {
size_t TextLength(const char* text)
{
    return text ? std::strlen(text) : 0;
}

// Counts of 2^31 or more are refused by the substring and buffer steps. The
// whole count is compared: a count past 2^32 must not wrap into range.
bool FitsSigned32(size_t n)
{
    return n <= size_t(INT32_MAX);
}
}  // namespace

// --- internal buffer steps -------------------------------------------------

void OzmString::Release()
{
    if (mData && mData != sEmpty) OzmMemFree(mData);
    InitEmpty();
}

// Compared as addresses: the text may belong to any other object.
bool OzmString::InBuffer(const char* text) const
{
    if (!mData || mData == sEmpty || !text) return false;
    uintptr_t begin = reinterpret_cast<uintptr_t>(mData);
    uintptr_t at = reinterpret_cast<uintptr_t>(text);
    // The terminator counts as inside, so a source at the very end of the text is treated as our
    // own too.
    return at >= begin && at <= begin + std::strlen(mData);
}

// Reuses the block when the length stays the same, otherwise reallocates it to count + 1 bytes. A
// count of 0 frees the block without looking at source, which may then be null.
void OzmString::AssignCopy(size_t count, const char* source)
{
    if (count == 0)
    {
        Release();
        return;
    }
    bool owned = mData && mData != sEmpty;
    if (!owned || std::strlen(mData) != count)
    {
        // Copy first when the source lives in our own buffer, which may move.
        if (owned && InBuffer(source))
        {
            // The copy owns nothing yet, so its own AssignCopy allocates afresh and does not come
            // back to this branch. After the swap its destructor frees our old block.
            OzmString copy(source, count);
            Swap(copy);
            return;
        }
        mData = static_cast<char*>(OzmMemRealloc(owned ? mData : nullptr, count + 1));
    }
    // With equal lengths the source can be this very buffer, so the ranges may overlap.
    std::memmove(mData, source, count);
    mData[count] = 0;
}

void OzmString::AppendCopy(size_t count, const char* source)
{
    size_t length = GetLen();
    if (count + length == 0 || count == 0) return;
    bool owned = mData && mData != sEmpty;
    // Reallocation may move the block and leave source dangling, so its offset is kept and applied
    // to the new block; SIZE_MAX marks a foreign source. Appending two bytes from mData + 1 to
    // "abc" has offset 1 and gives "abcbc".
    size_t offset = (owned && InBuffer(source)) ? size_t(source - mData) : SIZE_MAX;
    char* grown = static_cast<char*>(OzmMemRealloc(owned ? mData : nullptr, length + count + 1));
    if (offset != SIZE_MAX) source = grown + offset;
    std::memmove(grown + length, source, count);
    grown[length + count] = 0;
    mData = grown;
}

// Replaces the text by room for count characters of which only the terminator is set; the caller
// must fill them all before the length is measured. A count of 0 succeeds without a block. Because
// the terminator must fit as well, 2,147,483,647 is already refused, and a refusal leaves the
// string empty.
bool OzmString::AllocBuffer(size_t count)
{
    if (count == 0)
    {
        Release();
        return true;
    }
    if (!FitsSigned32(count) || !FitsSigned32(count + 1))
    {
        Release();
        return false;
    }
    char* fresh = static_cast<char*>(OzmMemAlloc(count + 1));
    fresh[count] = 0;
    Release();
    mData = fresh;
    return true;
}

// Fails and empties target when start lies past the end; a start exactly at the end succeeds with
// an empty result. The text is copied before the swap, so target may be this string.
bool OzmString::AssignSubstring(OzmString& target, size_t count, size_t start) const
{
    size_t length = GetLen();
    if (start > length || !FitsSigned32(count))
    {
        target.Release();
        return false;
    }
    // For "hello" with start 3 and count 10, 13 exceeds 5, so count becomes 2 and the result is
    // "lo".
    if (start + count > length) count = length - start;
    OzmString result;
    if (!result.AllocBuffer(count))
    {
        target.Release();
        return false;
    }
    if (count) std::memcpy(result.mData, Buffer() + start, count);
    target.Swap(result);
    return true;
}

// Replaces the first match at or after position, then moves position behind the inserted text so
// that a further call does not search it. In "aXbX", replacing "X" by "YY" from 0 finds 1, gives
// "aYYbX" and sets position to 3. Without a match neither text nor position changes.
bool OzmString::FindAndReplaceAt(const char* find, const char* replace, size_t& position)
{
    // No text to find finds nothing; no replacement replaces by nothing.
    if (!find) return false;
    if (!replace) replace = "";
    int found = Find(find, position);
    if (found < 0) return false;
    size_t length = GetLen();
    size_t findLength = std::strlen(find);
    size_t replaceLength = std::strlen(replace);
    OzmString result;
    result.AssignConcat(size_t(found), Buffer(), replaceLength, replace);
    result.AppendCopy(length - found - findLength, Buffer() + found + findLength);
    Swap(result);
    position = size_t(found) + replaceLength;
    return true;
}

// The old block is released only after both parts are copied, so either may lie in this string. A
// part with count 0 is not read.
void OzmString::AssignConcat(size_t countA, const char* a, size_t countB, const char* b)
{
    size_t total = countA + countB;
    if (total == 0)
    {
        Release();
        return;
    }
    char* fresh = static_cast<char*>(OzmMemAlloc(total + 1));
    if (countA) std::memcpy(fresh, a, countA);
    if (countB) std::memcpy(fresh + countA, b, countB);
    fresh[total] = 0;
    Release();
    mData = fresh;
}

// No delimiter set delimits nothing.
bool OzmString::IsDelimiter(char c, const char* delimiters)
{
    // strchr also matches the terminator of the set, so NUL has to be ruled out first.
    return c != 0 && delimiters && std::strchr(delimiters, c) != nullptr;
}

// --- construction and assignment -------------------------------------------

OzmString::OzmString()
{
    InitEmpty();
}

OzmString::OzmString(const char* text)
{
    InitEmpty();
    AssignCopy(TextLength(text), text);
}

// Copies exactly count bytes without looking for a NUL; one among them ends the text as GetLen
// sees it. A null buffer gives an empty string.
OzmString::OzmString(const char* buffer, size_t count)
{
    InitEmpty();
    if (buffer) AssignCopy(count, buffer);
}

OzmString::OzmString(char fill, size_t count)
{
    InitEmpty();
    // A count that AllocBuffer refuses leaves the string empty.
    if (count && AllocBuffer(count)) std::memset(mData, fill, count);
}

OzmString::OzmString(int value)
{
    InitEmpty();
    *this = value;
}

OzmString::OzmString(float value) : OzmString(double(value)) {}

OzmString::OzmString(double value)
{
    InitEmpty();
    *this = value;
}

OzmString::OzmString(const OzmString& other)
{
    InitEmpty();
    AssignCopy(other.GetLen(), other.Buffer());
}

OzmString::OzmString(OzmString&& other) noexcept
{
    mData = other.mData ? other.mData : sEmpty;
    other.InitEmpty();
}

OzmString::~OzmString()
{
    Release();
}

OzmString& OzmString::operator=(const OzmString& other)
{
    if (this != &other) AssignCopy(other.GetLen(), other.Buffer());
    return *this;
}

OzmString& OzmString::operator=(OzmString&& other) noexcept
{
    if (this != &other)
    {
        // Releasing first means the swap hands other an empty string and not our old text.
        Release();
        Swap(other);
    }
    return *this;
}

OzmString& OzmString::operator=(const char* text)
{
    AssignCopy(TextLength(text), text);
    return *this;
}

OzmString& OzmString::operator=(char c)
{
    AssignCopy(1, &c);
    return *this;
}

OzmString& OzmString::operator=(int value)
{
    // A 32-bit int takes at most 11 characters, as in -2147483648, plus the terminator.
    char scratch[20];
    int written = std::snprintf(scratch, sizeof scratch, "%d", value);
    AssignCopy(size_t(written), scratch);
    return *this;
}

OzmString& OzmString::operator=(float value)
{
    return *this = double(value);
}

OzmString& OzmString::operator=(double value)
{
    // "%f" in every locale.
    char scratch[kOzmNumberFixedRoom];
    int written = OzmNumberFormatFixed(scratch, sizeof scratch, value, 6);
    // A longer result is cut to its first 49 characters, not rejected.
    if (written > 49) written = 49;  // outside the supported range
    AssignCopy(size_t(written), scratch);
    return *this;
}

void OzmString::Swap(OzmString& other) noexcept
{
    char* mine = mData;
    mData = other.mData;
    other.mData = mine;
}

OzmString& OzmString::Clear()
{
    Release();
    return *this;
}

// --- access and comparison -------------------------------------------------

size_t OzmString::GetLen() const
{
    return mData ? std::strlen(mData) : 0;
}

// An index outside the text yields a per-thread dummy that is reset to 0 on each such call, so a
// write through it neither reaches the shared empty buffer nor shows up in a later out-of-range
// read.
char& OzmString::operator[](int index)
{
    if (index >= 0 && size_t(index) < GetLen()) return mData[index];
    static thread_local char scratch;
    scratch = 0;
    return scratch;
}

char OzmString::GetCharAt(int index) const
{
    return (index >= 0 && size_t(index) < GetLen()) ? mData[index] : 0;
}

int OzmString::Compare(const char* text) const
{
    int result = std::strcmp(Buffer(), text ? text : "");  // strcmp compares unsigned bytes
    // Only the sign is kept, since strcmp promises no particular magnitude.
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int OzmString::CompareNoCase(const char* text) const
{
    return OzmPlatformCompareNoCase(Buffer(), text ? text : "");
}

// --- concatenation ---------------------------------------------------------

OzmString& OzmString::operator+=(const OzmString& other)
{
    AppendCopy(other.GetLen(), other.Buffer());
    return *this;
}

OzmString& OzmString::operator+=(char c)
{
    // Appending NUL changes nothing; the count of 0 makes AppendCopy return early.
    AppendCopy(c ? 1 : 0, &c);
    return *this;
}

OzmString& OzmString::operator+=(int value)
{
    return *this += OzmString(value);
}

OzmString& OzmString::operator+=(const char* text)
{
    if (text) AppendCopy(std::strlen(text), text);
    return *this;
}

OzmString& OzmString::Append(const char* text, size_t count)
{
    if (!text || count == 0) return *this;
    // strnlen stops at count or at a NUL, whichever comes first, so text needs no terminator
    // within count bytes.
    AppendCopy(strnlen(text, count), text);
    return *this;
}

// A null text empties the string, whereas Append leaves it as it was.
OzmString& OzmString::Copy(const char* text, size_t count)
{
    if (!text)
    {
        Release();
        return *this;
    }
    AssignCopy(strnlen(text, count), text);
    return *this;
}

OzmString operator+(const OzmString& a, const OzmString& b)
{
    OzmString result;
    result.AssignConcat(a.GetLen(), a.Buffer(), b.GetLen(), b.Buffer());
    return result;
}

OzmString operator+(const OzmString& a, char c)
{
    OzmString result;
    result.AssignConcat(a.GetLen(), a.Buffer(), c ? 1 : 0, &c);
    return result;
}

OzmString operator+(const OzmString& a, int value)
{
    return a + OzmString(value);
}

OzmString operator+(const OzmString& a, const char* text)
{
    if (!text) return a;
    OzmString result;
    result.AssignConcat(a.GetLen(), a.Buffer(), std::strlen(text), text);
    return result;
}

OzmString operator+(const char* text, const OzmString& b)
{
    if (!text) return b;
    OzmString result;
    result.AssignConcat(std::strlen(text), text, b.GetLen(), b.Buffer());
    return result;
}

// --- substrings ------------------------------------------------------------

OzmString OzmString::Left(size_t count) const
{
    OzmString result;
    // A count beyond the length gives the whole text, but one above INT32_MAX gives an empty
    // string, because AssignSubstring refuses it.
    AssignSubstring(result, count, 0);
    return result;
}

OzmString OzmString::Right(size_t count) const
{
    size_t length = GetLen();
    OzmString result;
    // The last 2 characters of "hello" start at 5 - 2 = 3. The test keeps the unsigned subtraction
    // from wrapping when count exceeds the length.
    AssignSubstring(result, count, count > length ? 0 : length - count);
    return result;
}

OzmString OzmString::Mid(size_t start, size_t count) const
{
    OzmString result;
    AssignSubstring(result, count, start);
    return result;
}

OzmString OzmString::Mid(size_t start) const
{
    size_t length = GetLen();
    // A start past the end would make length - start wrap to a huge count; it passes 0 and ends as
    // an empty string.
    return Mid(start, start > length ? 0 : length - start);
}

// --- search and replace ----------------------------------------------------

int OzmString::Find(char c, size_t start) const
{
    size_t length = GetLen();
    // Clamping puts a start past the end on the terminator, so the search does not read beyond the
    // buffer.
    if (start > length) start = length;
    // Searching for NUL finds the terminator and so answers the length.
    const char* found = std::strchr(Buffer() + start, c);
    return found ? int(found - Buffer()) : -1;
}

int OzmString::Find(const char* text, size_t start) const
{
    // Null answers 0, just like a match at the start, which is why FindAndReplaceAt tests for null
    // before calling this.
    if (!text) return 0;
    size_t length = GetLen();
    if (start > length) start = length;
    const char* found = std::strstr(Buffer() + start, text);
    return found ? int(found - Buffer()) : -1;
}

int OzmString::FindOneOf(const char* characters, size_t start) const
{
    if (!characters) return -1;
    size_t length = GetLen();
    if (start > length) start = length;
    // Unlike strchr, strpbrk does not match the terminator, so an empty set finds nothing.
    const char* found = std::strpbrk(Buffer() + start, characters);
    return found ? int(found - Buffer()) : -1;
}

int OzmString::ReverseFind(char c) const
{
    const char* found = std::strrchr(Buffer(), c);
    return found ? int(found - Buffer()) : -1;
}

// Replaces one match at most. start is a by-value copy, so the position advanced by
// FindAndReplaceAt is dropped.
bool OzmString::FindAndReplace(const char* find, const char* replace, size_t start)
{
    return FindAndReplaceAt(find, replace, start);
}

bool OzmString::ReplaceAll(char find, char replace)
{
    bool replaced = false;
    if (IsEmpty() || find == 0) return false;
    // The pointer advances before the next test, so a NUL just stored does not end the loop; the
    // original terminator does.
    for (char* p = mData; *p; ++p)
    {
        if (*p == find)
        {
            *p = replace;
            replaced = true;
        }
    }
    // A replacement by NUL shortens the text: keep the buffer exactly sized.
    if (replaced && replace == 0)
    {
        // Replacing X by NUL in "aXbXc" leaves "a", which is copied into a two-byte block.
        OzmString shorter(mData, std::strlen(mData));
        Swap(shorter);
    }
    return replaced;
}

// The same result as repeating FindAndReplaceAt from 0, each step going on
// after the text it inserted: the search never looks into an inserted text,
// so every match is one of the original text, taken left to right without
// overlap. One pass counts them, one builds the result; find and replace may
// lie in this string's buffer, which stays untouched until the end.
bool OzmString::ReplaceAll(const char* find, const char* replace)
{
    // An empty find would match again at the same place each time, and the counting loop would not
    // end.
    if (!find || !*find) return false;
    if (!replace) replace = "";
    const char* text = Buffer();
    const char* end = text + GetLen();
    size_t findLength = std::strlen(find);
    auto next = [end, find, findLength](const char* from) -> const char* {
        // memchr is bounded by end and strstr by the terminator, so from may equal end after a
        // match at the very end of the text; both then find nothing.
        if (findLength == 1) return static_cast<const char*>(std::memchr(from, find[0], size_t(end - from)));
        return std::strstr(from, find);
    };
    size_t matches = 0;
    for (const char* at = next(text); at; at = next(at + findLength)) ++matches;
    if (matches == 0) return false;
    size_t length = size_t(end - text);
    size_t replaceLength = std::strlen(replace);
    // Replacing "," by "--" in "a,b,c" has 2 matches: 5 - 2 = 3 characters are kept, 4 are
    // inserted, and the total of 7 fits "a--b--c".
    size_t kept = length - matches * findLength;  // matches never overlap
    size_t inserted = OzmMemCheckedSize(matches, replaceLength);
    // Equality is refused too, because the allocation below adds one byte for the terminator and
    // would wrap to 0.
    if (inserted >= SIZE_MAX - kept) throw std::bad_alloc();
    size_t total = inserted + kept;
    OzmString result;
    // The total is 0 when matches cover the whole text and nothing is inserted; result then stays
    // empty without a block.
    if (total)
    {
        result.mData = static_cast<char*>(OzmMemAlloc(total + 1));
        char* out = result.mData;
        const char* from = text;
        for (const char* at = next(from); at; at = next(from))
        {
            std::memcpy(out, from, size_t(at - from));
            out += at - from;
            std::memcpy(out, replace, replaceLength);
            out += replaceLength;
            from = at + findLength;
        }
        std::memcpy(out, from, size_t(end - from));
        out[end - from] = 0;
    }
    Swap(result);
    return true;
}

// --- case, padding, tokens -------------------------------------------------

OzmString OzmString::Upper() const
{
    OzmString result(*this);
    // Converts byte by byte under the current C locale. The cast keeps bytes above 127 from
    // reaching toupper as negative values, which it does not accept.
    if (!result.IsEmpty())
        for (char* p = result.mData; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    return result;
}

OzmString OzmString::Lower() const
{
    OzmString result(*this);
    if (!result.IsEmpty())
        for (char* p = result.mData; *p; ++p) *p = char(std::tolower(static_cast<unsigned char>(*p)));
    return result;
}

// Cuts the text to count characters, then fills up to count. eLeft puts the fill before the text,
// eRight after it, and eBoth splits it with the odd character behind: "abc" to 6 has 3 missing, 1
// before and 2 after. With a NUL fill or an unknown type the text is only cut.
OzmString OzmString::Pad(EPaddingType type, size_t count, char fill) const
{
    OzmString result = Left(count);
    // Left returned at most count characters, so this cannot wrap.
    size_t missing = count - result.GetLen();
    if (missing == 0 || fill == 0) return result;
    size_t before = 0;
    switch (type)
    {
    case eRight:
        before = 0;
        break;
    case eLeft:
        before = missing;
        break;
    case eBoth:
        before = missing / 2;
        break;
    default:
        return result;
    }
    OzmString padded;
    if (!padded.AllocBuffer(count)) return padded;
    std::memset(padded.mData, fill, before);
    std::memcpy(padded.mData + before, result.Buffer(), result.GetLen());
    std::memset(padded.mData + before + result.GetLen(), fill, missing - before);
    return padded;
}

OzmString OzmString::UnPad(EPaddingType type, char remove) const
{
    // A remove of 0 stands for whitespace as isspace defines it.
    auto strippable = [remove](char c) {
        return remove == 0 ? std::isspace(static_cast<unsigned char>(c)) != 0 : c == remove;
    };
    const char* begin = Buffer();
    const char* end = begin + GetLen();
    // Strips the end unless only the left side is asked for, then the start unless only the right
    // side is. When everything is strippable the pointers meet and the result is empty.
    if (type != eLeft)
        while (end > begin && strippable(end[-1])) --end;
    if (type != eRight)
        while (begin < end && strippable(*begin)) ++begin;
    return OzmString(begin, size_t(end - begin));
}

int OzmString::GetTokenCount(const char* delimiters) const
{
    int count = 0;
    bool inToken = false;
    for (const char* p = Buffer(); *p; ++p)
    {
        bool delimiter = IsDelimiter(*p, delimiters);
        // Counts the first character of each run of non-delimiters, so adjacent, leading and
        // trailing delimiters make no empty tokens: ",a,,b," has 2. With null delimiters a
        // non-empty text is one token.
        if (!delimiter && !inToken) ++count;
        inToken = !delimiter;
    }
    return count;
}

OzmString OzmString::GetToken(int index, const char* delimiters) const
{
    // This check is also what ends the loop below, which has no condition of its own: a valid
    // index is sure to meet its run.
    if (index < 0 || index >= GetTokenCount(delimiters)) return OzmString();
    // One pass over the runs counted by GetTokenCount; no scratch copy needed.
    const char* p = Buffer();
    for (int run = 0;; ++run)
    {
        while (*p && IsDelimiter(*p, delimiters)) ++p;
        const char* start = p;
        while (*p && !IsDelimiter(*p, delimiters)) ++p;
        if (run == index) return OzmString(start, size_t(p - start));
    }
}

// --- free functions --------------------------------------------------------

void OzmConvertUtf8ToWide(const char* text, char16_t** wide, size_t* count)
{
    if (!wide) return;
    *wide = nullptr;
    if (!text) return;
    // UTF-8 never needs more UTF-16 units than it has bytes, so the byte length plus a terminator
    // is enough. count receives this room, not the converted length. The caller owns the block;
    // for null text count stays untouched.
    size_t units = std::strlen(text) + 1;
    if (count) *count = units;
    *wide = static_cast<char16_t*>(OzmMemCalloc(OzmMemCheckedSize(units, sizeof(char16_t)), 1));
    OzmUtf8ToUtf16(text, *wide, units);
}

void OzmConvertWideToUtf8(const char16_t* wide, char** text, size_t* size)
{
    if (!text) return;
    *text = nullptr;
    if (!wide) return;
    // Eight bytes per unit exceed the three UTF-8 needs at most. Two units give (2 + 1) * 8 = 24,
    // and size receives that room, not the text length.
    size_t bytes = OzmMemCheckedSize(OzmUtf16Length(wide) + 1, 8);
    if (size) *size = bytes;
    *text = static_cast<char*>(OzmMemCalloc(bytes, 1));
    OzmUtf16ToUtf8(wide, *text, bytes);
}

int OzmCountWords(const char* text, size_t length, char separator)
{
    if (!text || !*text) return 0;
    size_t i = 0;
    while (i < length && text[i] == separator) ++i;
    if (i == length) return 0;
    int words = 0;
    char last = 0;
    for (; i < length && text[i]; ++i)
    {
        // A word is counted at the separator that ends it, and further separators in a row add
        // nothing. "a  b c" counts a and b here.
        if (text[i] == separator && last != separator) ++words;
        last = text[i];
    }
    // The last word has no separator behind it, so it is added here, making 3 for that text.
    if (last != separator) ++words;
    return words;
}
