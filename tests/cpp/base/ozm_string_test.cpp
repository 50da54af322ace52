/*
 * Tests the string class and the UTF-8 and UTF-16 conversion functions, mainly by comparing
 * resulting text. Two tables drive many small cases: one states the expected text literally, the
 * other runs an operation twice, once with an argument pointing into the string's own buffer and
 * once with a separate copy, and demands equal results. Other tests watch what text alone cannot
 * show, such as shared empty buffers, allocation counts, return values and independence from the
 * locale. Buffers produced by the conversion functions belong to the caller and are released with
 * OzmMemFree.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/alloc.h"
#include "base/ozm_string.h"
#include "support/comma_locale.h"
#include "support/counting_hooks.h"

namespace {
// One row of the table below. Rows build their string inside the function, so no state passes from
// one case to the next.
struct TextCase
{
    // Doubles as the generated test name, so it has to be unique and made of letters, digits and
    // underscores.
    const char* name;
    // Returns the string by value, also for operations that change it in place; those rows run the
    // call first and then hand back the changed object.
    std::function<OzmString()> run;
    // A few results need a word. Padding "ab" to 7 on both sides adds 5 characters, 2 before and 3
    // after. Padding to a length below the text's own cuts it. Tokens are the non-empty runs
    // between delimiters, counted from 0, so token 1 of ",,a,,b," is "b". Replacing "a" by "aa" in
    // "aba" gives "aabaa", because inserted text is not searched again.
    const char* expected;
};

// Rows with counts near 2^31 and 2^32 look for narrowing to 32 bits. A count of 2^32 + 1 cut down
// that way would be 1, and Mid(1, count) would return "b"; the empty string is expected. A merely
// large count such as 10 is clamped to the text.
class StringResults : public ::testing::TestWithParam<TextCase>
{};

TEST_P(StringResults, GivesExpectedText)
{
    const TextCase& c = GetParam();
    // The temporary string lives until the comparison is done, so the pointer from Buffer stays
    // valid for it.
    EXPECT_STREQ(c.run().Buffer(), c.expected) << c.name;
}

// Each case states one rule of the string operations on a small input.
INSTANTIATE_TEST_SUITE_P(
    Operations, StringResults,
    // clang-format off
    ::testing::Values(
        TextCase{"append_zero_count_keeps", [] { OzmString s("xyz"); return s.Append("abc", 0); }, "xyz"},
        TextCase{"append_null_keeps", [] { OzmString s("xyz"); return s.Append(nullptr, 5); }, "xyz"},
        TextCase{"append_count", [] { OzmString s("x"); return s.Append("abcdef", 3); }, "xabc"},
        TextCase{"append_stops_at_nul", [] { OzmString s("x"); return s.Append("ab", 10); }, "xab"},
        TextCase{"copy_count", [] { OzmString s("q"); return s.Copy("abcdef", 3); }, "abc"},
        TextCase{"copy_short_text", [] { OzmString s("q"); return s.Copy("ab", 10); }, "ab"},
        TextCase{"copy_zero_count_empties", [] { OzmString s("q"); return s.Copy("ab", 0); }, ""},
        TextCase{"copy_null_empties", [] { OzmString s("q"); return s.Copy(nullptr, 3); }, ""},
        TextCase{"mid_at_end", [] { return OzmString("abc").Mid(3, 2); }, ""},
        TextCase{"mid_past_end", [] { return OzmString("abc").Mid(4, 1); }, ""},
        TextCase{"mid_clamps_count", [] { return OzmString("abcdef").Mid(2, 100); }, "cdef"},
        TextCase{"mid_to_end", [] { return OzmString("abcdef").Mid(4); }, "ef"},
        TextCase{"right_longer_than_text", [] { return OzmString("abc").Right(5); }, "abc"},
        TextCase{"right", [] { return OzmString("abcd").Right(2); }, "cd"},
        TextCase{"left_zero", [] { return OzmString("abc").Left(0); }, ""},
        TextCase{"left_count_past_length", [] { return OzmString("abc").Left(10); }, "abc"},
        TextCase{"left_count_negative_as_int32", [] { return OzmString("abc").Left(size_t(1) << 31); }, ""},
        TextCase{"mid_count_past_2_to_32", [] { return OzmString("abc").Mid(1, (size_t(1) << 32) + 1); }, ""},
        TextCase{"fill_count_past_2_to_32", [] { return OzmString('z', (size_t(1) << 32) + 2); }, ""},
        TextCase{"pad_both_odd_goes_last", [] { return OzmString("ab").Pad(OzmString::eBoth, 7, '*'); }, "**ab***"},
        TextCase{"pad_truncates", [] { return OzmString("abcd").Pad(OzmString::eLeft, 2, '*'); }, "ab"},
        TextCase{"pad_right_blanks", [] { return OzmString("ab").Pad(OzmString::eRight, 5); }, "ab   "},
        TextCase{"pad_left", [] { return OzmString("ab").Pad(OzmString::eLeft, 4, '-'); }, "--ab"},
        TextCase{"unpad_both_whitespace", [] { return OzmString(" \t ab \n").UnPad(OzmString::eBoth); }, "ab"},
        TextCase{"unpad_left_char", [] { return OzmString("xxaxx").UnPad(OzmString::eLeft, 'x'); }, "axx"},
        TextCase{"unpad_right_all", [] { return OzmString("xxxx").UnPad(OzmString::eRight, 'x'); }, ""},
        TextCase{"token_1", [] { return OzmString(",,a,,b,").GetToken(1, ","); }, "b"},
        TextCase{"token_past_count", [] { return OzmString(",,a,,b,").GetToken(2, ","); }, ""},
        TextCase{"token_negative", [] { return OzmString(",,a,,b,").GetToken(-1, ","); }, ""},
        TextCase{"token_several_delimiters", [] { return OzmString("a b;c").GetToken(2, " ;"); }, "c"},
        TextCase{"replace_all_does_not_rescan", [] { OzmString s("aba"); s.ReplaceAll("a", "aa"); return s; }, "aabaa"},
        TextCase{"find_and_replace_with_empty", [] { OzmString s("abc"); s.FindAndReplace("b", "", 0); return s; }, "ac"},
        TextCase{"find_and_replace_from_start", [] { OzmString s("abab"); s.FindAndReplace("ab", "X", 1); return s; }, "abX"},
        TextCase{"find_and_replace_null_find", [] { OzmString s("abc"); s.FindAndReplace(nullptr, "x"); return s; }, "abc"},
        TextCase{"find_and_replace_null_replacement", [] { OzmString s("abc"); s.FindAndReplace("b", nullptr); return s; }, "ac"},
        TextCase{"replace_all_null_replacement", [] { OzmString s("abab"); s.ReplaceAll("b", nullptr); return s; }, "aa"},
        TextCase{"token_null_delimiters", [] { return OzmString("a,b").GetToken(0, nullptr); }, "a,b"},
        TextCase{"replace_all_chars", [] { OzmString s("a.b.c"); s.ReplaceAll('.', '/'); return s; }, "a/b/c"},
        TextCase{"upper", [] { return OzmString("aBc1").Upper(); }, "ABC1"},
        TextCase{"lower", [] { return OzmString("AbC1").Lower(); }, "abc1"},
        TextCase{"from_int", [] { return OzmString(-42); }, "-42"},
        TextCase{"from_float", [] { return OzmString(1.5f); }, "1.500000"},
        TextCase{"from_fill", [] { return OzmString('z', 3); }, "zzz"},
        TextCase{"concat_text_left", [] { return "ab" + OzmString("cd"); }, "abcd"},
        TextCase{"concat_null_text", [] { return OzmString("cd") + static_cast<const char*>(nullptr); }, "cd"},
        TextCase{"concat_int", [] { return OzmString("n") + 7; }, "n7"},
        TextCase{"self_append", [] { OzmString s("ab"); s += s; return s; }, "abab"},
        TextCase{"self_append_tail", [] { OzmString s("abcd"); s.Append(s.Buffer() + 2, 2); return s; }, "abcdcd"},
        TextCase{"self_assign_tail", [] { OzmString s("abcd"); s = s.Buffer() + 1; return s; }, "bcd"}),
    [](const ::testing::TestParamInfo<TextCase>& test) { return std::string(test.param.name); });

// Compares buffer addresses, not contents: whichever way an empty string comes about, it points at
// the same storage, and Clear returns to that storage too.
TEST(OzmString, EmptyStringsShareOneBuffer)
{
    OzmString a, b(nullptr), c("x", 0), d('x', 0), e("");
    for (const OzmString* s : {&b, &c, &d, &e}) EXPECT_EQ(s->Buffer(), a.Buffer());
    OzmString s("abc");
    EXPECT_EQ(s.Clear().Buffer(), a.Buffer());
    EXPECT_TRUE(s.IsEmpty());
}

// Counts of 2^31 or more give the empty string without asking for memory,
// also when the count lies past 2^32.
TEST(OzmString, HugeCountsAllocateNothing)
{
    // Created before the counting object, so the block for its text is no part of the count
    // checked at the end.
    OzmString s("ab");
    OzmCountingHooks counting;
    // The middle value would turn into a harmless-looking 5 if cut to 32 bits, and the last one
    // would wrap to 0 if one were added for the terminator.
    for (size_t count : {size_t(1) << 31, (size_t(1) << 32) + 5, SIZE_MAX})
    {
        EXPECT_TRUE(s.Pad(OzmString::eRight, count, '*').IsEmpty()) << count;
        EXPECT_TRUE(OzmString('x', count).IsEmpty()) << count;
    }
    // clang-format on
    EXPECT_EQ(OzmCountingHooks::Blocks(), 0);
}

// The result is exactly -1, 0 or 1. The byte E9 is 233 unsigned and sorts after 'z' (122); read as
// a signed char it would be negative and sort first. Null compares as the empty string.
TEST(OzmString, ComparisonUsesUnsignedBytes)
{
    EXPECT_EQ(OzmString("a").Compare("b"), -1);
    EXPECT_EQ(OzmString("b").Compare("a"), 1);
    EXPECT_EQ(OzmString("\xE9").Compare("z"), 1);
    EXPECT_EQ(OzmString().Compare(nullptr), 0);
    EXPECT_EQ(OzmString("abc").CompareNoCase("ABC"), 0);
    EXPECT_TRUE(OzmString("a") < OzmString("b"));
    EXPECT_TRUE(OzmString() == static_cast<const char*>(nullptr));
}

TEST(OzmString, SearchPositions)
{
    OzmString s("abc");
    // The terminator counts as a findable character, so searching for it yields the length.
    EXPECT_EQ(s.Find('\0'), 3);
    EXPECT_EQ(s.Find('b', 10), -1);
    // Null acts as an empty text here and matches at 0, whereas FindOneOf treats it as a set
    // without characters and finds nothing.
    EXPECT_EQ(s.Find(static_cast<const char*>(nullptr)), 0);
    EXPECT_EQ(s.Find("bc"), 1);
    EXPECT_EQ(s.FindOneOf(nullptr), -1);
    // The position belongs to the first character of the string that is in the set; 'x' does not
    // occur, so 'c' at 2 is the answer.
    EXPECT_EQ(s.FindOneOf("xc"), 2);
    EXPECT_EQ(OzmString("abca").ReverseFind('a'), 3);
    EXPECT_EQ(OzmString("abca").Find('a', 1), 3);
}

// The return value says whether anything was replaced. The final text also shows that the three
// refused calls left the string alone, since "axyzc" can only come from an untouched "abc".
TEST(OzmString, ReplaceAllRules)
{
    OzmString s("abc");
    EXPECT_FALSE(s.ReplaceAll("", "x"));
    EXPECT_FALSE(s.ReplaceAll(nullptr, "x"));
    EXPECT_FALSE(s.ReplaceAll("z", "x"));
    EXPECT_TRUE(s.ReplaceAll("b", "xyz"));
    EXPECT_STREQ(s.Buffer(), "axyzc");
}

TEST(OzmString, TokensAndWords)
{
    EXPECT_EQ(OzmString(",,a,,b,").GetTokenCount(","), 2);
    EXPECT_EQ(OzmString().GetTokenCount(","), 0);
    EXPECT_EQ(OzmString(",,,").GetTokenCount(","), 0);
    // Without delimiters nothing can split the text, so all of it is one token.
    EXPECT_EQ(OzmString("a,b").GetTokenCount(nullptr), 1);
    // The second argument is the number of characters to look at. A word is a run between
    // separators, so leading and trailing blanks add none.
    EXPECT_EQ(OzmCountWords("a b c", 5, ' '), 3);
    EXPECT_EQ(OzmCountWords("a b ", 4, ' '), 2);
    EXPECT_EQ(OzmCountWords(" a", 2, ' '), 1);
    EXPECT_EQ(OzmCountWords("  ", 2, ' '), 0);
    EXPECT_EQ(OzmCountWords(nullptr, 3, ' '), 0);
}

// Reading outside the text gives 0, and writing there must not reach memory that other strings
// use.
TEST(OzmString, IndexingOutOfRangeReadsZeroAndProtectsSharedBuffer)
{
    OzmString s("abc");
    EXPECT_EQ(s[1], 'b');
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(s[-1], 0);
    s[7] = 'x';  // lands in scratch, not in any shared storage
    OzmString empty;
    // Empty strings share one buffer, so a write that landed in it would make each of them read
    // "y"; the fresh strings below would reveal that.
    empty[0] = 'y';
    EXPECT_TRUE(OzmString().IsEmpty());
    EXPECT_EQ(OzmString().GetLen(), 0u);
    EXPECT_EQ(s.GetCharAt(5), 0);
}

TEST(OzmString, CopiesAreIndependent)
{
    OzmString a("abc");
    OzmString b(a);
    // Writing through one copy must leave the other as it was, whether or not they shared storage
    // until now.
    b[0] = 'X';
    EXPECT_STREQ(a.Buffer(), "abc");
    OzmString c = std::move(b);
    EXPECT_STREQ(c.Buffer(), "Xbc");
    // The moved-from string is promised to be empty, not just valid in some unspecified state.
    EXPECT_TRUE(b.IsEmpty());
    a.Swap(c);
    EXPECT_STREQ(a.Buffer(), "Xbc");
    EXPECT_STREQ(c.Buffer(), "abc");
}

TEST(StringConversion, Utf8AndUtf16RoundTrip)
{
    const char* text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x99\x82";  // a, e-acute, euro, emoji
    char16_t* wide = nullptr;
    size_t count = 0;
    OzmConvertUtf8ToWide(text, &wide, &count);
    // The count is the size of the buffer in units, taken from the byte length of the input: 10
    // bytes and a terminator make 11. The text itself needs only 5 units, as the emoji takes a
    // surrogate pair.
    EXPECT_EQ(count, std::strlen(text) + 1);
    std::u16string expected = u"a\u00E9\u20AC\U0001F642";
    EXPECT_EQ(std::u16string(wide), expected);

    char* back = nullptr;
    size_t size = 0;
    OzmConvertWideToUtf8(wide, &back, &size);
    EXPECT_STREQ(back, text);
    // Sized at eight bytes for each UTF-16 unit with the terminator included, here 8 * 6 = 48,
    // although the text fills only 11 of them.
    EXPECT_EQ(size, 8 * (expected.size() + 1));
    OzmMemFree(wide);
    OzmMemFree(back);
}

TEST(StringConversion, EmptyNullAndMalformedInput)
{
    // Starts from a non-null value that is never dereferenced, so the check proves that null input
    // overwrites the output pointer.
    char16_t* wide = reinterpret_cast<char16_t*>(1);
    OzmConvertUtf8ToWide(nullptr, &wide);
    EXPECT_EQ(wide, nullptr);

    size_t count = 0;
    // Unlike null, an empty text yields a real block holding just the terminator, which the caller
    // has to free.
    OzmConvertUtf8ToWide("", &wide, &count);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(wide[0], 0);
    OzmMemFree(wide);

    char* text = nullptr;
    size_t size = 0;
    OzmConvertWideToUtf8(u"", &text, &size);
    EXPECT_EQ(size, 8u);
    EXPECT_STREQ(text, "");
    OzmMemFree(text);

    // The literal is split because the 'b' would otherwise be taken as another hex digit of the
    // escape.
    OzmConvertUtf8ToWide("a\xFF"
                         "b\xC3",
                         &wide);  // stray and truncated bytes
    // Each bad byte becomes one U+FFFD, and the 'b' after the stray byte survives.
    EXPECT_EQ(std::u16string(wide), u"a\uFFFDb\uFFFD");
    OzmMemFree(wide);

    // D800 opens a surrogate pair that 'y' does not complete. It is replaced by EF BF BD, the
    // UTF-8 form of U+FFFD, and 'y' must not be swallowed with it.
    const char16_t lone[] = {u'x', 0xD800, u'y', 0};
    OzmConvertWideToUtf8(lone, &text);
    EXPECT_STREQ(text, "x\xEF\xBF\xBDy");
    OzmMemFree(text);
}
}  // namespace

namespace {
// One operation taking a text; answers what it returned and what the string
// became, so an aliased and a private argument can be compared.
struct AliasCase
{
    const char* name;
    size_t offset;  // where the argument starts inside "abab-cdcd-abab"
    std::function<std::string(OzmString&, const char*)> run;
};

// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const AliasCase& c, std::ostream* out)
{
    *out << c.name;
}

// Joins return value and text, so one comparison covers both; operations without a result of
// interest pass 0.
std::string Show(const OzmString& s, long long result)
{
    return std::to_string(result) + "|" + s.Buffer();
}

class TextInOwnBuffer : public ::testing::TestWithParam<AliasCase>
{};

// The expected value comes from the class itself, run on a separate copy of the argument. The test
// therefore proves only that aliasing makes no difference; whether the result is right is the
// business of the literal table above.
TEST_P(TextInOwnBuffer, GivesTheResultOfAPrivateCopy)
{
    const AliasCase& c = GetParam();
    const char* base = "abab-cdcd-abab";
    OzmString aliased(base);
    // The pointer is taken before the operation runs, so an operation that moves or rewrites the
    // buffer too early would read changed or released text.
    std::string got = c.run(aliased, aliased.Buffer() + c.offset);
    OzmString separate(base);
    std::string copy(base + c.offset);
    std::string expected = c.run(separate, copy.c_str());
    EXPECT_EQ(got, expected);
}

// In "abab-cdcd-abab" offset 12 gives "ab", 10 gives "abab" and 5 gives "cdcd-abab". The row
// replace_all_both aliases both arguments: from offset 4, text + 5 is "-abab" and text is
// "-cdcd-abab".
INSTANTIATE_TEST_SUITE_P(
    Operations, TextInOwnBuffer,
    // clang-format off
    ::testing::Values(
        AliasCase{"assign_tail", 5, [](OzmString& s, const char* text) { s = text; return Show(s, 0); }},
        AliasCase{"assign_whole", 0, [](OzmString& s, const char* text) { s = text; return Show(s, 0); }},
        AliasCase{"copy_part", 2, [](OzmString& s, const char* text) { s.Copy(text, 4); return Show(s, 0); }},
        AliasCase{"copy_whole", 0, [](OzmString& s, const char* text) { s.Copy(text, 100); return Show(s, 0); }},
        AliasCase{"append_part", 3, [](OzmString& s, const char* text) { s.Append(text, 5); return Show(s, 0); }},
        AliasCase{"append_whole", 0, [](OzmString& s, const char* text) { s.Append(text, 100); return Show(s, 0); }},
        AliasCase{"plus_assign_text", 4, [](OzmString& s, const char* text) { s += text; return Show(s, 0); }},
        AliasCase{"plus_text_right", 9, [](OzmString& s, const char* text) { return Show(s + text, 0); }},
        AliasCase{"plus_text_left", 9, [](OzmString& s, const char* text) { return Show(text + s, 0); }},
        AliasCase{"find_and_replace_find", 12,
                  [](OzmString& s, const char* text) { return Show(s, s.FindAndReplace(text, "X", 1)); }},
        AliasCase{"find_and_replace_replacement", 5,
                  [](OzmString& s, const char* text) { return Show(s, s.FindAndReplace("ab", text)); }},
        AliasCase{"replace_all_find_tail", 12, [](OzmString& s, const char* text) { return Show(s, s.ReplaceAll(text, "")); }},
        AliasCase{"replace_all_find_whole", 0, [](OzmString& s, const char* text) { return Show(s, s.ReplaceAll(text, "Z")); }},
        AliasCase{"replace_all_replacement", 10,
                  [](OzmString& s, const char* text) { return Show(s, s.ReplaceAll("b", text)); }},
        AliasCase{"replace_all_both", 4, [](OzmString& s, const char* text) { return Show(s, s.ReplaceAll(text + 5, text)); }},
        AliasCase{"find", 10, [](OzmString& s, const char* text) { return Show(s, s.Find(text, 1)); }},
        AliasCase{"find_one_of", 5, [](OzmString& s, const char* text) { return Show(s, s.FindOneOf(text)); }},
        AliasCase{"compare", 5, [](OzmString& s, const char* text) { return Show(s, s.Compare(text)); }},
        AliasCase{"compare_no_case", 0, [](OzmString& s, const char* text) { return Show(s, s.CompareNoCase(text)); }},
        AliasCase{"token_count", 8, [](OzmString& s, const char* text) { return Show(s, s.GetTokenCount(text)); }},
        AliasCase{"token", 4, [](OzmString& s, const char* text) { return Show(s.GetToken(1, text), 0); }}),
    [](const ::testing::TestParamInfo<AliasCase>& test) { return std::string(test.param.name); });

TEST(OzmString, ItselfAsTheOtherString)
{
    OzmString s("ab");
    s += s;
    EXPECT_STREQ(s.Buffer(), "abab");
    s = s;
    EXPECT_STREQ(s.Buffer(), "abab");
    s.Swap(s);
    EXPECT_STREQ(s.Buffer(), "abab");
    EXPECT_STREQ((s + s).Buffer(), "abababab");
    // The search text is the second "ab" of "abab", which the call itself removes; both matches
    // must go nevertheless.
    EXPECT_TRUE(s.ReplaceAll(s.Buffer() + 2, ""));
    EXPECT_STREQ(s.Buffer(), "");
}

// ReplaceAll agrees with a plain left-to-right rewrite of the original text.
TEST(OzmString, ReplaceAllOverLongTextMatchesOnePassRewrite)
{
    // The pairs cover results that shrink, grow or lose the match altogether, and replacements
    // that contain the search text.
    struct Case
    {
        const char* find;
        const char* replace;
    } const cases[] = {{"ab", "X"}, {"a", "aa"}, {"aa", "a"}, {"abc", ""}, {"c", "cc"}, {"bca", "-bca-"}};
    // clang-format on
    std::string original;
    // Mixes "abc", "ab" and "a" so that runs like "aa" and matches across pieces such as "bca"
    // occur.
    for (int i = 0; i < 20000; ++i) original += (i % 7 == 0) ? "abc" : (i % 3 ? "a" : "ab");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.find);
        std::string expected;
        size_t from = 0;
        size_t findLength = std::strlen(c.find);
        for (size_t at = original.find(c.find); at != std::string::npos; at = original.find(c.find, from))
        {
            expected.append(original, from, at - from).append(c.replace);
            // Continues behind the match, so matches never overlap and inserted text is not
            // searched: "aaa" with "aa" to "a" gives "aa".
            from = at + findLength;
        }
        expected.append(original, from, std::string::npos);
        OzmString s(original.c_str());
        EXPECT_EQ(s.ReplaceAll(c.find, c.replace), original.find(c.find) != std::string::npos);
        EXPECT_EQ(std::string(s.Buffer()), expected);
        // Checked separately because the comparison above stops at the first zero byte and would
        // miss a wrong stored length.
        EXPECT_EQ(s.GetLen(), expected.size());
    }
}

TEST(OzmString, ReplaceAllTakesOneAllocation)
{
    OzmString s(std::string(100000, 'a').c_str());
    OzmCountingHooks hooks;
    EXPECT_TRUE(s.ReplaceAll("a", "bc"));
    // Adds both counters, so one new block or one growth is equally fine, but a growth per match
    // would show.
    EXPECT_EQ(OzmCountingHooks::Blocks() + OzmCountingHooks::Grows(), 1);
    EXPECT_EQ(s.GetLen(), 200000u);
}

}  // namespace

TEST(OzmString, NumbersAreWrittenWithAPointInEveryLocale)
{
    // Must be active before the numbers are formatted, since printf-style output follows the
    // process locale.
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    EXPECT_STREQ(OzmString(2.5).Buffer(), "2.500000");
    OzmString text;
    // Assignment from a number is checked as well as construction from one.
    text = -0.25f;
    EXPECT_STREQ(text.Buffer(), "-0.250000");
}
