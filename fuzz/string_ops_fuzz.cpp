// String operations run as a small program over two strings: hostile counts
// and positions, texts taken from the input or from a string's own buffer,
// and the results checked against what each operation promises.

#include <algorithm>
#include <cstring>
#include <string>

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "fuzz_input.h"

namespace {
// Two strings start from the input's first two texts, then each step reads an opcode that picks
// one of them and an operation, whose arguments come from the bytes that follow. Where a result
// can be predicted, a std::string copy taken before the call supplies the expected text; other
// operations are simply run. The strings carry over from step to step, so later operations meet
// whatever contents earlier ones left. This first limit holds down padding and fill counts that
// would otherwise ask for large real allocations.
constexpr size_t kLargeAllocation = 1u << 16;
// Longer strings are cut after each step: results grow with the product of
// two lengths (a replacement for every byte), so this keeps any one result
// near 16 MiB.
constexpr size_t kLongestString = 1u << 12;

// A text for an operation: null, fresh from the input, or a pointer into one
// of the strings' own buffers.
struct TextArgument
{
    std::string mOwned;
    // Borrowed from mOwned or from one of the strings under test, so it holds only until that
    // buffer changes.
    const char* mText;
};

// Bits 0 and 1 of the kind byte choose the source, and bit 2 chooses the string for a borrowed
// pointer. Kind 7 gives 7 % 4 = 3 and (7 >> 2) & 1 = 1, a pointer into strings[1].
TextArgument TakeTextArgument(OzmFuzzInput& in, OzmString* strings)
{
    TextArgument argument;
    uint8_t kind = in.TakeByte();
    switch (kind % 4)
    {
    case 0:
        argument.mText = nullptr;
        break;
    case 1:
    case 2:
        argument.mOwned = in.TakeText();
        argument.mText = argument.mOwned.c_str();
        break;
    default:
    {
        const OzmString& own = strings[(kind >> 2) & 1];
        // The offset may equal the length and so point at the terminator, an empty text: with
        // length 5, byte 17 gives 17 % 6 = 5. An empty string takes no byte from the input.
        size_t offset = own.GetLen() ? in.TakeByte() % (own.GetLen() + 1) : 0;
        argument.mText = own.Buffer() + offset;
        break;
    }
    }
    return argument;
}

// Well-formed UTF-8: shortest forms, no surrogates, nothing past U+10FFFF.
bool IsUtf8(const char* text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p)
    {
        unsigned c = *p;
        int more = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        if (more < 0) return false;
        // The mask keeps the payload bits of the lead byte. For C3 A9, more is 1 and the mask
        // 0x1F, leaving 3; the next byte then gives 3 << 6 | 0x29 = 0xE9.
        unsigned code = more == 0 ? c : c & (0x3F >> more);
        for (int i = 1; i <= more; ++i)
        {
            // A sequence cut off by the end of the text fails here too, since the terminator is no
            // continuation byte, so the scan never passes it.
            if ((p[i] & 0xC0) != 0x80) return false;
            code = code << 6 | (p[i] & 0x3F);
        }
        static const unsigned kMinimum[] = {0, 0x80, 0x800, 0x10000};
        // The minimum refuses overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte form
        // must reach.
        if (code < kMinimum[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        p += more + 1;
    }
    return true;
}

// A start past the end or a count above INT32_MAX must give an empty result. A start equal to the
// length is allowed and also gives empty text, and a count past the end is clipped by substr. The
// early return also keeps substr from throwing on a bad start.
void CheckSubstring(const OzmString& result, const std::string& before, size_t start, size_t count)
{
    if (start > before.size() || count > size_t(INT32_MAX))
    {
        OZM_FUZZ_CHECK(result.IsEmpty(), before.c_str());
        return;
    }
    std::string expected = before.substr(start, count);
    OZM_FUZZ_CHECK(expected == result.Buffer(), before.c_str());
}

// Bit 0 of the opcode picks the string and the rest picks the case: opcode 9 works on strings[1]
// with case 4.
void Step(OzmFuzzInput& in, OzmString* strings)
{
    const uint8_t op = in.TakeByte();
    OzmString& s = strings[op & 1];
    const std::string before = s.Buffer();
    const size_t length = before.size();
    switch ((op >> 1) % 24)
    {
    case 0:
    {
        TextArgument text = TakeTextArgument(in, strings);
        // Copied before the assignment, because the text may lie in the very buffer being
        // replaced.
        std::string expected = text.mText ? text.mText : "";
        s = text.mText;
        OZM_FUZZ_CHECK(expected == s.Buffer(), "assign");
        break;
    }
    case 1:
    {
        TextArgument text = TakeTextArgument(in, strings);
        size_t count = in.TakeCount(length);
        std::string expected = before;
        // The count may exceed the text, so strnlen stops the expected part at the terminator.
        if (text.mText) expected.append(text.mText, strnlen(text.mText, count));
        s.Append(text.mText, count);
        OZM_FUZZ_CHECK(expected == s.Buffer(), "append");
        break;
    }
    case 2:
    {
        TextArgument text = TakeTextArgument(in, strings);
        size_t count = in.TakeCount(length);
        std::string expected = text.mText ? std::string(text.mText, strnlen(text.mText, count)) : "";
        s.Copy(text.mText, count);
        OZM_FUZZ_CHECK(expected == s.Buffer(), "copy");
        break;
    }
    case 3:
    {
        size_t count = in.TakeCount(length);
        CheckSubstring(s.Left(count), before, 0, count);
        break;
    }
    case 4:
    {
        size_t count = in.TakeCount(length);
        // With length 5, a count of 2 starts at 3; a count of 9 starts at 0, as the subtraction
        // would wrap.
        CheckSubstring(s.Right(count), before, count > length ? 0 : length - count, count);
        break;
    }
    case 5:
    {
        size_t start = in.TakeCount(length);
        size_t count = in.TakeCount(length);
        CheckSubstring(s.Mid(start, count), before, start, count);
        break;
    }
    case 6:
    {
        size_t start = in.TakeCount(length);
        CheckSubstring(s.Mid(start), before, start, start > length ? 0 : length - start);
        break;
    }
    case 7:
    {
        char c = char(in.TakeByte());
        size_t start = in.TakeCount(length);
        int found = s.Find(c, start);
        // A result equal to the length is accepted, since the terminator sits there and matches a
        // search for a zero byte.
        OZM_FUZZ_CHECK(found < 0 || (size_t(found) <= length && s[found] == c), "find char");
        s.ReverseFind(c);
        break;
    }
    case 8:
    {
        TextArgument text = TakeTextArgument(in, strings);
        size_t start = in.TakeCount(length);
        int found = s.Find(text.mText, start);
        if (text.mText && found >= 0)
            OZM_FUZZ_CHECK(before.compare(size_t(found), std::strlen(text.mText), text.mText) == 0, "find text");
        s.FindOneOf(text.mText, start);
        break;
    }
    case 9:
    {
        TextArgument find = TakeTextArgument(in, strings);
        TextArgument replace = TakeTextArgument(in, strings);
        s.FindAndReplace(find.mText, replace.mText, in.TakeCount(length));
        break;
    }
    case 10:
    {
        char find = char(in.TakeByte());
        char replace = char(in.TakeByte());
        s.ReplaceAll(find, replace);
        // A zero byte would match the terminator, and replacing a character by itself leaves it in
        // place, so neither case is checked.
        if (find != 0 && find != replace) OZM_FUZZ_CHECK(s.Find(find) < 0, "replace all chars");
        break;
    }
    case 11:
    {
        TextArgument find = TakeTextArgument(in, strings);
        TextArgument replace = TakeTextArgument(in, strings);
        s.ReplaceAll(find.mText, replace.mText);
        break;
    }
    case 12:
    {
        OZM_FUZZ_CHECK(s.Upper().GetLen() == length && s.Lower().GetLen() == length, "case");
        break;
    }
    case 13:
    {
        auto type = OzmString::EPaddingType(in.TakeByte() % 4);
        size_t count = in.TakeCount(length);
        char fill = char(in.TakeByte());
        // Counts the string could really hold would only measure the allocator.
        if (count > kLargeAllocation && count <= size_t(INT32_MAX)) count = kLargeAllocation;
        OzmString padded = s.Pad(type, count, fill);
        if (count <= kLargeAllocation && count >= length && fill != 0 && type != 3)
            OZM_FUZZ_CHECK(padded.GetLen() == count, "pad");
        // A count no longer than the text must cut it as Left does, whatever the type and fill.
        if (count <= length) OZM_FUZZ_CHECK(padded == s.Left(count), "pad shorter");
        break;
    }
    case 14:
    {
        OzmString unpadded = s.UnPad(OzmString::EPaddingType(in.TakeByte() % 4), char(in.TakeByte()));
        // Stripping may only shorten the text at its ends, so what remains must occur unbroken in
        // the original.
        OZM_FUZZ_CHECK(before.find(unpadded.Buffer()) != std::string::npos, "unpad");
        break;
    }
    case 15:
    {
        TextArgument delimiters = TakeTextArgument(in, strings);
        int count = s.GetTokenCount(delimiters.mText);
        int index = int(in.TakeBits(4));
        OzmString token = s.GetToken(index, delimiters.mText);
        // Exactly one side may be true: an index within the count must give a non-empty token, and
        // one outside it, negative ones included, an empty token.
        OZM_FUZZ_CHECK((index >= 0 && index < count) != token.IsEmpty(), "token");
        break;
    }
    case 16:
    {
        TextArgument text = TakeTextArgument(in, strings);
        std::string expected = before + (text.mText ? text.mText : "");
        s += text.mText;
        OZM_FUZZ_CHECK(expected == s.Buffer(), "+= text");
        break;
    }
    case 17:
    {
        // Always the other string; appending a string to itself is reached through case 16 with a
        // borrowed pointer.
        OzmString& other = strings[(op & 1) ^ 1];
        std::string expected = before + other.Buffer();
        s += other;
        OZM_FUZZ_CHECK(expected == s.Buffer(), "+= string");
        break;
    }
    case 18:
    {
        TextArgument text = TakeTextArgument(in, strings);
        std::string t = text.mText ? text.mText : "";
        OZM_FUZZ_CHECK((s + text.mText) == (before + t).c_str(), "+ text");
        OZM_FUZZ_CHECK((text.mText + s) == (t + before).c_str(), "text +");
        // At most one longer, not exactly, because the byte may be zero.
        OZM_FUZZ_CHECK((s + char(in.TakeByte())).GetLen() <= length + 1, "+ char");
        s += int(in.TakeBits(4));
        break;
    }
    case 19:
    {
        size_t count = in.TakeCount(length);
        // The buffer form copies count bytes: only counts the text holds.
        OzmString part(s.Buffer(), std::min(count, length));
        OZM_FUZZ_CHECK(before.compare(0, part.GetLen(), part.Buffer()) == 0, "buffer constructor");
        size_t fillCount = in.TakeCount(length);
        if (fillCount > kLargeAllocation) fillCount = kLargeAllocation;
        // Setting the low bit keeps the fill non-zero, so the length must equal the count.
        OzmString filled(char(in.TakeByte() | 1), fillCount);
        OZM_FUZZ_CHECK(filled.GetLen() == fillCount, "fill constructor");
        break;
    }
    case 20:
    {
        int index = int(in.TakeBits(4));
        char c = s.GetCharAt(index);
        OZM_FUZZ_CHECK(c == (index >= 0 && size_t(index) < length ? before[size_t(index)] : 0), "char at");
        // A zero written here could end the text early, so the low bit is set; the length must
        // then survive a write at any index, in range or not.
        s[index] = char(in.TakeByte() | 1);
        OZM_FUZZ_CHECK(s.GetLen() == length, "index write");
        break;
    }
    case 21:
    {
        TextArgument text = TakeTextArgument(in, strings);
        s.Compare(text.mText);
        s.CompareNoCase(text.mText);
        OzmCountWords(text.mText, in.TakeCount(length), char(in.TakeByte()));
        break;
    }
    case 22:
    {
        char16_t* wide = nullptr;
        size_t units = 0;
        OzmConvertUtf8ToWide(s.Buffer(), &wide, &units);
        char* back = nullptr;
        OzmConvertWideToUtf8(wide, &back, nullptr);
        // Only well-formed text is held to an exact round trip; malformed text just has to pass
        // through both conversions.
        if (IsUtf8(s.Buffer())) OZM_FUZZ_CHECK(std::strcmp(back, s.Buffer()) == 0, "UTF-16 round trip");
        OzmMemFree(wide);
        OzmMemFree(back);
        break;
    }
    default:
        strings[0].Swap(strings[1]);
        break;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096) return 0;
    OzmFuzzInput in(data, size);
    // Braced initialisers run left to right, so the first text in the input becomes strings[0].
    OzmString strings[2] = {OzmString(in.TakeText().c_str()), OzmString(in.TakeText().c_str())};
    for (int steps = 0; steps < 64 && !in.AtEnd(); ++steps)
    {
        Step(in, strings);
        // Both strings are checked, since a swap may have moved a long text into the one not
        // picked.
        for (OzmString& s : strings)
            if (s.GetLen() > kLongestString) s = s.Left(kLongestString);
    }
    return 0;
}
