/*
 * Runs two tables of small cases against vuString and then checks the free conversion functions
 * directly. In the first table a case runs under its own thread locale, writes what it saw as one
 * line of text, and that line is compared with the expected one. The second table calls an edit at
 * a given position and checks whether it threw, what it answered and what was left behind. The
 * small helpers turn text into hex code units or UTF-8 and give the va_list entry points a
 * variadic front.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

#include "components/vu/vu_string.h"
#include "vu_test_support.h"

namespace {

// Each case runs under its own LC_CTYPE and spells what it saw as text, so
// the table reads as what is expected.
struct StringCase
{
    // Also becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    const char* ctype;
    std::function<std::string()> run;
    std::string expected;
};

// gtest prints a parameter through this operator when a case fails. The std::function member has
// no readable form, so the name stands for the whole case.
std::ostream& operator<<(std::ostream& out, const StringCase& c)
{
    return out << c.name;
}

// Writes the code units as four-digit hex with blanks between, so a mark or half of a surrogate
// pair shows up that printed text would hide. A separator, four digits and the terminator take 6
// of the 8 bytes in unit.
std::string Units(const vuString& text)
{
    std::string out;
    char unit[8];
    for (size_t i = 0; i < text.length(); ++i)
    {
        std::snprintf(unit, sizeof(unit), "%s%04X", i ? " " : "", static_cast<unsigned>(text.charAt(i)));
        out += unit;
    }
    return out;
}

std::string Formatted(vuString& text, int length)
{
    return std::to_string(length) + ":" + Utf8(text);
}

// vuFormatNarrow takes a va_list, so this wrapper collects the arguments. The result is held in n
// because va_end has to run before the return.
int FormatNarrow(char* buffer, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = vuFormatNarrow(buffer, size, format, arguments);
    va_end(arguments);
    return n;
}

int WideFormat(vuString& text, const char16_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = text.vformat(format, arguments);
    va_end(arguments);
    return n;
}

const StringCase kCases[] = {
    {"utf8_mark_skipped", "C.UTF-8",
     [] {
         // The flag starts as the opposite of what is expected, here and in the cases below, so a
         // constructor that leaves it unset fails the case.
         bool clean = false;
         // The literal is split because a hex escape takes every hex digit that follows, and
         // "\xBFA" would be read as one escape.
         vuString s("\xEF\xBB\xBF"
                    "A",
                    kVuEncodingUtf8, &clean);
         return Units(s) + (clean ? " clean" : " unclean");
     },
     "0041 clean"},
    {"local_mark_kept", "C.UTF-8",
     [] {
         bool clean = false;
         vuString s("\xEF\xBB\xBF"
                    "A",
                    kVuEncodingLocal, &clean);
         return Units(s) + (clean ? " clean" : " unclean");
     },
     "FEFF 0041 clean"},
    {"utf8_stray_ff_replaced_unclean", "C.UTF-8",
     [] {
         bool clean = true;
         vuString s("a\xFF"
                    "b",
                    kVuEncodingUtf8, &clean);
         return Units(s) + (clean ? " clean" : " unclean");
     },
     "0061 FFFD 0062 unclean"},
    {"local_invalid_byte_question_mark", "C",
     [] {
         bool clean = true;
         // The byte FF is not valid text in either encoding, but the replacement differs: a
         // question mark (003F) here, FFFD in the UTF-8 case above.
         vuString s("a\xFF"
                    "b",
                    kVuEncodingLocal, &clean);
         return Units(s) + (clean ? " clean" : " unclean");
     },
     "0061 003F 0062 unclean"},
    {"null_and_empty_text_clean", "C",
     [] {
         bool nullClean = false, emptyClean = false;
         // The cast gives the null a character type, so overload resolution has a narrow text to
         // choose by.
         vuString a(static_cast<const char*>(nullptr), kVuEncodingUtf8, &nullClean);
         vuString b("", kVuEncodingLocal, &emptyClean);
         return std::to_string(a.length() + b.length()) + (nullClean && emptyClean ? " clean" : " unclean");
     },
     "0 clean"},
    {"local_copy_lossy_then_utf8_real", "C",
     [] {
         vuString s(u"x\u00E9");
         bool first = true, second = true;
         // The "C" locale cannot spell U+00E9, so the local copy is "x?" and unclean. Asking again
         // must report the loss again and not pass the stored copy off as exact. The UTF-8 request
         // afterwards must come from the wide text, since the accent is already gone from the
         // local copy.
         std::string a = s.asChar(kVuEncodingLocal, &first);
         int afterFirst = s.copyEncoding();
         std::string b = s.asChar(kVuEncodingLocal, &second);
         std::string c = s.asUTF8();
         return a + (first ? " clean " : " unclean ") + std::to_string(afterFirst) + " " + b +
                (second ? " clean " : " unclean ") + c + " " + std::to_string(s.copyEncoding());
     },
     "x? unclean 3 x? unclean x\u00E9 1"},
    {"surrogate_pair_round_trip", "C.UTF-8",
     [] {
         vuString s(u"\U0001F600");
         // U+1F600 is two UTF-16 units but four UTF-8 bytes, so the 5 from utf8Size includes the
         // terminator.
         return Units(s) + " " + s.asChar(kVuEncodingLocal) + " " + std::to_string(s.utf8Size());
     },
     "D83D DE00 \U0001F600 5"},
    {"compare_code_unit_order", "C",
     [] {
         // Order goes by unit value and not by language rules: "B" (0042) sorts before "a" (0061),
         // and U+00E9 after "z" (007A). A text that is a prefix of the other sorts first.
         return std::to_string(Vu("ab").compare(Vu("abc"))) + " " + std::to_string(Vu("B").compare(Vu("a"))) + " " +
                std::to_string(Vu("abc").compare(Vu("ab"))) + " " + std::to_string(Vu("\xC3\xA9").compare(Vu("z"))) +
                " " + std::to_string(Vu("q").compare(Vu("q")));
     },
     "-1 -1 1 1 0"},
    {"empty_patterns_not_found", "C",
     [] {
         vuString s = Vu("abcabc");
         vuString empty;
         // An empty pattern is not found, unlike std::string, where find would answer 0. "bc"
         // stands at 1 and 4: searching forward from 2 gives 4, backward from 100 gives 4, and
         // backward from 3 gives 1.
         return std::to_string(s.find(empty)) + " " + std::to_string(s.rfind(empty, 10)) + " " +
                std::to_string(empty.find(Vu("a"))) + " " + std::to_string(s.find(Vu("bc"), 2)) + " " +
                std::to_string(s.rfind(Vu("bc"), 100)) + " " + std::to_string(s.rfind(Vu("bc"), 3)) + " " +
                std::to_string(s.find(u'z'));
     },
     "-1 -1 -1 4 4 1 -1"},
    {"erase_clips_count", "C",
     [] {
         vuString s = Vu("abcde");
         bool ok = s.erase(3, 10);
         return Utf8(s) + (ok ? " ok" : " refused");
     },
     "abc ok"},
    {"substring_middle", "C",
     [] {
         vuString s = Vu("abcde");
         vuString mid;
         // The last argument is a count: three units from position 1 are "bcd", while an end
         // position of 3 would give "bc".
         s.substring(mid, 1, 3);
         return Utf8(mid);
     },
     "bcd"},
    {"insert_replace_strip", "C",
     [] {
         vuString s = Vu("//a/b");
         s.stripLeading(u'/');
         s.insert(0, Vu("x"));
         // The text is "xa/b" by now. Only three units follow position 1, so the count of 5 is
         // clipped and "a/b" becomes a single "!".
         s.replace(1, 5, u'!');
         vuString path = Vu("a/b/c");
         path.replaceChar('/', '\\');
         return Utf8(s) + " " + Utf8(path);
     },
     "x! a\\b\\c"},
    {"format_255_characters", "C",
     [] {
         vuString s;
         std::string text(255, 'q');
         int n = s.format("%s", text.c_str());
         return std::to_string(n) + " " + std::to_string(s.length());
     },
     "255 255"},
    {"format_larger_than_a_mebibyte", "C",
     [] {
         vuString s;
         std::string text(3 << 20, 'w');
         int n = s.format("<%s>", text.c_str());
         // The last character is tested as well as the count, because a result cut short could
         // still report the full length of 3145728 + 2.
         return std::to_string(n) + " " + std::to_string(s.charAt(s.lastIndex()) == u'>');
     },
     std::to_string((3 << 20) + 2) + " 1"},
    {"format_to_empty_text_succeeds", "C",
     [] {
         vuString s = Vu("before");
         // An empty result is a success with count 0 and must replace the old text. The bar added
         // below makes the empty text visible.
         int n = s.format("%s", "");
         return Formatted(s, n) + "|";
     },
     "0:|"},
    {"format_error_leaves_text", "C",
     [] {
         vuString s = Vu("before");
         int n = s.format("%y");
         int written = 0;
         // Both an unknown conversion and %n make the call fail with -1. The text is looked at
         // after both calls, so neither may have changed it.
         int m = s.format("%d%n", 5, &written);
         return Formatted(s, n) + " " + std::to_string(m);
     },
     "-1:before -1"},
    {"format_wide_arguments", "C.UTF-8",
     [] {
         vuString s;
         // The count is in characters and not UTF-8 bytes: 3 + 1 + 4 + 4 + 5 + 2 and five bars
         // make 24, where the bytes would be 27. The value 0.125 lies exactly between two results
         // and rounds to the even digit, 0.12.
         int n = s.format("%S|%C|%-4d|%.2f|%5s|%.2S", u"\u00E9t\u00E9", u'\u00FC', 7, 0.125, "ab", u"xyz");
         return Formatted(s, n);
     },
     "24:\u00E9t\u00E9|\u00FC|7   |0.12|   ab|xy"},
    {"star_width_and_precision", "C",
     [] {
         vuString s;
         // A negative precision counts as none given, so 0.5 prints with six decimals. A negative
         // width means left-aligned, so -3 pads the 1 on its right.
         int n = s.format("%*d|%-*s|%.*f|%.*s|%*d", 4, 7, 3, "a", -1, 0.5, 2, "abc", -3, 1);
         return Formatted(s, n);
     },
     "24:   7|a  |0.500000|ab|1  "},
    {"wide_format", "C",
     [] {
         vuString s;
         int n = WideFormat(s, u"%S=%d %s \u4E2D", u"\u00E9", 42, "n");
         return Formatted(s, n);
     },
     "8:\u00E9=42 n \u4E2D"},
    {"narrow_buffer_fit_rule", "C",
     [] {
         char buffer[10];
         // Nine characters would fill the buffer without a spare position.
         int tooLong = FormatNarrow(buffer, sizeof(buffer), "%s", "123456789");
         // Eight characters, the terminator and the spare position make up exactly the ten bytes
         // of the buffer.
         int fits = FormatNarrow(buffer, sizeof(buffer), "%s", "12345678");
         return std::to_string(tooLong) + " " + std::to_string(fits) + " " + buffer;
     },
     "-1 8 12345678"},
};

class VuStringCases : public ::testing::TestWithParam<StringCase>
{};

TEST_P(VuStringCases, Behaves)
{
    ThreadCType ctype(GetParam().ctype);
    // ThreadCType falls back to the global locale when the named one is not installed. Stopping
    // here keeps a case from being judged under the wrong locale.
    ASSERT_TRUE(ctype.Ok()) << GetParam().ctype;
    EXPECT_EQ(GetParam().run(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, VuStringCases, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StringCase>& param) {
                             return std::string(param.param.name);
                         });

// Positions up to the length are taken; one past it throws
// std::out_of_range and leaves the text, its 8-bit copy and substring's
// result as they were. An empty text is left alone by erase anywhere.
struct PositionCase
{
    const char* name;
    const char* text;
    std::function<bool(vuString& text, vuString& result)> run;
    bool throws;
    const char* expectedText;
    // An empty string here means that substring must have emptied its result, while null skips the
    // check.
    const char* expectedResult;  // substring's result; null for the others
};

std::ostream& operator<<(std::ostream& out, const PositionCase& c)
{
    return out << c.name;
}

const PositionCase kPositionCases[] = {
    {"insert_at_length", "hello", [](vuString& s, vuString&) { return s.insert(5, Vu("!")); }, false, "hello!",
     nullptr},
    {"insert_past_length", "hello", [](vuString& s, vuString&) { return s.insert(6, Vu("!")); }, true, "hello",
     nullptr},
    {"insert_past_empty", "", [](vuString& s, vuString&) { return s.insert(1, Vu("!")); }, true, "", nullptr},
    {"erase_at_length", "hello", [](vuString& s, vuString&) { return s.erase(5, 1); }, false, "hello", nullptr},
    {"erase_past_length", "hello", [](vuString& s, vuString&) { return s.erase(6, 1); }, true, "hello", nullptr},
    {"erase_empty_anywhere", "", [](vuString& s, vuString&) { return s.erase(5, 1); }, false, "", nullptr},
    {"replace_at_length", "hello", [](vuString& s, vuString&) { return s.replace(5, 1, u'!'); }, false, "hello!",
     nullptr},
    {"replace_past_length", "hello", [](vuString& s, vuString&) { return s.replace(6, 1, u'!'); }, true, "hello",
     nullptr},
    {"substring_at_length", "hello", [](vuString& s, vuString& r) { return s.substring(r, 5); }, false, "hello", ""},
    {"substring_past_length", "hello", [](vuString& s, vuString& r) { return s.substring(r, 6); }, true, "hello",
     "untouched"},
    {"substring_past_length_counted", "hello", [](vuString& s, vuString& r) { return s.substring(r, 6, 1); }, true,
     "hello", "untouched"},
};

class VuStringPositions : public ::testing::TestWithParam<PositionCase>
{};

TEST_P(VuStringPositions, PastTheLengthThrows)
{
    const PositionCase& c = GetParam();
    vuString text = Vu(c.text);
    text.asUTF8();  // a current copy, which a refused change must keep
    // A marker value: if it is still there after a throw, substring did not touch its result
    // before checking the position.
    vuString result = Vu("untouched");
    bool threw = false;
    bool answered = false;
    try
    {
        answered = c.run(text, result);
    }
    catch (const std::out_of_range&)
    {
        threw = true;
    }
    EXPECT_EQ(threw, c.throws);
    // A call that throws leaves answered at false, and one that returns must return true, so a
    // silent refusal fails here too.
    EXPECT_EQ(answered, !c.throws);
    // A refused change keeps the text and its current copy.
    if (c.throws)
    {
        EXPECT_EQ(text.copyEncoding(), kVuEncodingUtf8);
    }
    EXPECT_EQ(Utf8(text), c.expectedText);
    if (c.expectedResult)
    {
        EXPECT_EQ(Utf8(result), c.expectedResult);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, VuStringPositions, ::testing::ValuesIn(kPositionCases),
                         [](const ::testing::TestParamInfo<PositionCase>& param) {
                             return std::string(param.param.name);
                         });

// The free conversions answer the size needed without a buffer, refuse a
// buffer without room for the terminator and fail on null text.
TEST(VuConversions, CountThenFillAndRefuseShortBuffers)
{
    ThreadCType ctype("C.UTF-8");
    bool clean = false;
    EXPECT_EQ(vuUtf8ToWide("h\xC3\xA9", -1, nullptr, 0, false, &clean), 2u);
    EXPECT_TRUE(clean);
    char16_t wide[3];
    // Two units would fit the text but not its terminator. The call answers 0 and clears the flag
    // instead of filling the buffer without an end.
    EXPECT_EQ(vuUtf8ToWide("h\xC3\xA9", -1, wide, 2, false, &clean), 0u);
    EXPECT_FALSE(clean);
    EXPECT_EQ(vuUtf8ToWide("h\xC3\xA9", -1, wide, 3, false, &clean), 2u);
    EXPECT_EQ(wide[1], u'\u00E9');
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(vuUtf8ToWide(nullptr, -1, nullptr, 0, false, &clean), 0u);
    EXPECT_FALSE(clean);
    // With the fifth argument true the byte order mark is kept, so the count is one unit for it
    // and one for the x.
    EXPECT_EQ(vuUtf8ToWide("\xEF\xBB\xBFx", -1, nullptr, 0, true, &clean), 2u);

    char narrow[4];
    EXPECT_EQ(vuWideToUtf8(u"\u00E9", -1, narrow, 2, &clean), 0u);
    EXPECT_EQ(vuWideToUtf8(u"\u00E9", -1, narrow, 3, &clean), 2u);
    EXPECT_TRUE(clean);
    // A lone surrogate cannot be spelled in UTF-8.
    EXPECT_EQ(vuWideToUtf8(u"\xD800", 1, nullptr, 0, &clean), 3u);
    // The call still answers a size of three bytes, so only the flag tells the caller that
    // something was lost.
    EXPECT_FALSE(clean);
    EXPECT_EQ(vuUtf8BomLength("\xEF\xBB", 2), 0u);
    EXPECT_EQ(vuUtf8BomLength("\xEF\xBB\xBF", -1), 3u);
}

}  // namespace
