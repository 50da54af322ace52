/*
 * Reads and writes the marks that names carry, by editing the text of the name. Both character
 * decoders work alike: they find a mark, check its digits with ReadDigits, swap it through
 * ReplaceMark and scan again from a little before it. A replacement is shorter than the mark it
 * takes out, so the scans end. Duplicate and case marks are cut from the name, and a case mark
 * first changes the letters at the positions its masks give.
 */
#include "fileio/name_marks.h"

#include <bit>
#include <cstring>

namespace {
// Plain ASCII tests rather than the C library's, so the locale cannot change which bytes get
// encoded.
bool IsAsciiAlpha(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsAsciiDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool IsAsciiAlnum(unsigned char c)
{
    return IsAsciiAlpha(c) || IsAsciiDigit(c);
}
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}
char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The value of count digits of the given base at text[at], or -1 when the
// text is shorter or holds another character there.
long ReadDigits(const char* text, size_t length, size_t at, int count, int base)
{
    // Checked before any digit is read, so a mark cut off by the end of the name counts as
    // invalid.
    if (at + size_t(count) > length) return -1;
    long value = 0;
    for (int i = 0; i < count; ++i)
    {
        const int digit =
            base == 10 ? (IsAsciiDigit((unsigned char)text[at + i]) ? text[at + i] - '0' : -1) : HexValue(text[at + i]);
        if (digit < 0) return -1;
        value = value * base + digit;
    }
    return value;
}

// Writes one to four bytes and no terminator, so out needs room for four. For example 0x20AC takes
// the three-byte branch and gives E2 82 AC.
size_t AppendUtf8(char* out, uint32_t code)
{
    if (code < 0x80)
    {
        out[0] = char(code);
        return 1;
    }
    if (code < 0x800)
    {
        out[0] = char(0xC0 | (code >> 6));
        out[1] = char(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000)
    {
        out[0] = char(0xE0 | (code >> 12));
        out[1] = char(0x80 | ((code >> 6) & 0x3F));
        out[2] = char(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = char(0xF0 | (code >> 18));
    out[1] = char(0x80 | ((code >> 12) & 0x3F));
    out[2] = char(0x80 | ((code >> 6) & 0x3F));
    out[3] = char(0x80 | (code & 0x3F));
    return 4;
}

// Reads a possibly signed decimal number, saturating far outside 32 bits so
// a huge mask cannot overflow.
int64_t ReadMaskNumber(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    // Once value reaches 2^40 further digits are passed over without being added. The result stays
    // far above the 32-bit range, so the caller's range check still refuses it.
    for (; i < length && IsAsciiDigit((unsigned char)text[i]); ++i)
        if (value < (int64_t(1) << 40)) value = value * 10 + (text[i] - '0');
    return negative ? -value : value;
}

// Replaces the mark at b with the decoded bytes. Returns the position the
// scan resumes at: a new mark can end in the decoded text, so it starts
// far enough back to see one (text further back is unchanged and was seen).
size_t ReplaceMark(OzmString& name, size_t b, size_t markLength, const char* bytes, size_t count)
{
    OzmString decoded = name.Left(b);
    decoded.Append(bytes, count);
    decoded += name.Mid(b + markLength);
    name = decoded;
    // In "OZMASOZMASC067065" the mark at 5 decodes to "C", which leaves "OZMASC065". With b = 5
    // and a mark of 9 the scan resumes at 0, finds the new mark and decodes it to "A".
    return b > markLength ? b - markLength : 0;
}

bool DecodeBytes(OzmString& name)
{
    const size_t markLength = std::strlen(OzmNameMarks::kByteEncoding);
    bool decodedAny = false;
    size_t from = 0;
    for (;;)
    {
        const int b = name.Find(OzmNameMarks::kByteEncoding, from);
        if (b < 0) return decodedAny;
        const long value = ReadDigits(name.Buffer(), name.GetLen(), size_t(b) + markLength, 3, 10);
        if (value < 1 || value > 255)
        {
            // The refused mark stays as text. Moving on by one byte is needed, or the same mark
            // would be found again without end.
            from = size_t(b) + 1;
            continue;
        }
        const char byte = char(value);
        from = ReplaceMark(name, size_t(b), markLength + 3, &byte, 1);
        decodedAny = true;
    }
}

bool DecodeWide(OzmString& name)
{
    const size_t markLength = std::strlen(OzmNameMarks::kWideEncoding);
    // Six characters of mark and five hex digits, 11 in all; a surrogate pair takes 22.
    const size_t unitLength = markLength + 5;
    bool decodedAny = false;
    size_t from = 0;
    for (;;)
    {
        const int b = name.Find(OzmNameMarks::kWideEncoding, from);
        if (b < 0) return decodedAny;
        const char* text = name.Buffer();
        const size_t length = name.GetLen();
        const long unit = ReadDigits(text, length, size_t(b) + markLength, 5, 16);
        uint32_t code = 0;
        size_t consumed = unitLength;
        if (unit >= 1 && unit <= 0xFFFF && (unit < 0xD800 || unit > 0xDFFF))
            code = uint32_t(unit);
        else if (unit >= 0xD800 && unit <= 0xDBFF &&
                 std::strncmp(text + b + unitLength, OzmNameMarks::kWideEncoding, markLength) == 0)
        {
            // The second half must follow directly. A valid first unit proves that 11 characters
            // are there, so the comparison before this starts at the end of the text at the
            // latest.
            const long low = ReadDigits(text, length, size_t(b) + unitLength + markLength, 5, 16);
            if (low >= 0xDC00 && low <= 0xDFFF)
            {
                // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                code = 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (uint32_t(low) - 0xDC00);
                consumed = 2 * unitLength;
            }
        }
        // Zero can stand for "nothing decoded" because a unit of zero is refused above.
        if (code == 0)
        {
            from = size_t(b) + 1;
            continue;
        }
        char bytes[4];
        const size_t count = AppendUtf8(bytes, code);
        from = ReplaceMark(name, size_t(b), consumed, bytes, count);
        decodedAny = true;
    }
}
}  // namespace

bool EncodeNameBytes(OzmString& name, bool checkFirst, const char* allowed)
{
    if (!allowed) allowed = "";
    const char* text = name.Buffer();
    const size_t length = name.GetLen();
    OzmString encoded;
    bool any = false;
    for (size_t i = 0; i < length; ++i)
    {
        const unsigned char c = (unsigned char)text[i];
        // strchr also matches the terminator of allowed, so without the test for zero a NUL byte
        // would count as allowed.
        const bool isAllowed = c != 0 && std::strchr(allowed, c) != nullptr;
        bool encode;
        // The first byte follows a stricter rule: a digit is encoded unless allowed lists it, and
        // a byte from 0x80 up is encoded even when listed. Later bytes pass when they are ASCII
        // letters, digits or listed.
        if (i == 0 && checkFirst)
            encode = c >= 0x80 || (!IsAsciiAlpha(c) && !isAllowed);
        else
            encode = !isAllowed && (c >= 0x80 || !IsAsciiAlnum(c));
        if (!encode)
        {
            encoded += char(c);
            continue;
        }
        // Three digits with leading zeros, as the decoder reads a fixed width: a space, byte 32,
        // becomes "OZMASC032".
        char code[4] = {char('0' + c / 100), char('0' + c / 10 % 10), char('0' + c % 10), 0};
        encoded += OzmNameMarks::kByteEncoding;
        encoded += code;
        any = true;
    }
    if (any) name = encoded;
    return any;
}

bool DecodeNameCharacters(OzmString& name)
{
    // The mark text alone decides which decoder runs, even when no valid digits follow it.
    // "OZMASCxOZMCHR00041" therefore stays as it is and the answer is false.
    if (name.Find(OzmNameMarks::kByteEncoding) >= 0) return DecodeBytes(name);
    if (name.Find(OzmNameMarks::kWideEncoding) >= 0) return DecodeWide(name);
    return false;
}

// Looks for the "_ncl1_" mark first and for the bracketed number only when there is none.
// "Cube(12)" has its brackets at 4 and 7 with digits between them, and becomes "Cube".
bool RemoveDuplicateMark(OzmString& name)
{
    int c = name.Find(OzmNameMarks::kDuplicateMark);
    const int d = name.Find(OzmNameMarks::kCaseMark);
    if (c < 0)
    {
        const int e = name.ReverseFind(')');
        if (e > 1)
        {
            c = name.ReverseFind('(');
            if (c >= 0)
            {
                if (c > e) return false;
                for (int i = c + 1; i < e; ++i)
                    if (!IsAsciiDigit((unsigned char)name[i])) return false;
            }
        }
    }
    if (c < 0) return false;
    OzmString result = name.Left(size_t(c));
    // A case mark after the cut is put back: "Cube_ncl1_3_ncl2_ul1" becomes "Cube_ncl2_ul1". One
    // before the cut is already in the left part.
    if (c < d) result += name.Mid(size_t(d));
    name = result;
    return true;
}

bool IsMaskWithinLength(uint32_t mask, int length)
{
    if (mask == 0) return true;
    // The position of the highest set bit, counted from 1. Mask 5 has its highest bit at 3, so it
    // fits a name of three bytes but not one of two.
    const int highest = 32 - std::countl_zero(mask);
    return std::popcount(mask) <= length && highest <= length;
}

// Bit i of a mask stands for byte i of the name: "ul" bits turn to lower case, "lu" bits to upper.
// "Cube_ncl2_ul1" has r = 4 and mask 1, and becomes "cube". The mark and all text after it are cut
// even when a mask is refused.
bool DecodeCaseMark(OzmString& name)
{
    const int r = name.Find(OzmNameMarks::kCaseMark);
    if (r < 0) return false;
    const OzmString tail = name.Mid(size_t(r));
    const int ul = tail.Find("ul");
    const int lu = tail.Find("lu");
    bool accepted = true;
    auto readMask = [&](int start, int end) -> uint32_t {
        // An absent mask changes nothing and does not count as refused.
        if (start < 0) return 0;
        // In "ulu" the two letter pairs overlap and the end falls before the start; without this
        // the length would wrap to a huge size_t.
        if (end < start) end = start;
        const int64_t value = ReadMaskNumber(tail.Buffer() + start, size_t(end - start));
        if (value < 1 || value > int64_t(0xFFFFFFFF) || !IsMaskWithinLength(uint32_t(value), r))
        {
            // Only this mask is dropped; the other one still applies, though the final answer is
            // false.
            accepted = false;
            return 0;
        }
        return uint32_t(value);
    };
    const int tailLength = int(tail.GetLen());
    const uint32_t upper = readMask(ul >= 0 ? ul + 2 : -1, lu > ul ? lu : tailLength);
    // The end of the tail will do even when "ul" comes later, since reading stops at the first
    // character that is not a digit.
    const uint32_t lower = readMask(lu >= 0 ? lu + 2 : -1, tailLength);
    OzmString result = name.Left(size_t(r));
    // A mask has 32 bits, so bytes from position 32 on keep their case.
    for (int i = 0; i < 32 && i < r; ++i)
    {
        if (upper & (uint32_t(1) << i)) result[i] = AsciiLower(result[i]);
        if (lower & (uint32_t(1) << i)) result[i] = AsciiUpper(result[i]);
    }
    name = result;
    return accepted;
}

// Does not look for a mark already there, so a second call leaves two; RemoveDuplicateMark cuts
// from the first one found.
bool AppendDuplicateMark(OzmString& name, int n)
{
    name += OzmNameMarks::kDuplicateMark;
    name += n;
    return true;
}

// The result points into name and lives no longer than it does; for null it is a constant empty
// string. "A::B::C" gives "B::C".
const char* StripTypePrefix(const char* name)
{
    if (!name) return "";
    const char* colons = std::strstr(name, "::");
    return colons ? colons + 2 : name;
}

OzmString StripTypePrefix(const OzmString& name)
{
    const int colons = name.Find("::");
    return colons < 0 ? name : name.Mid(size_t(colons) + 2);
}
