/*
 * Checks the functions that write, read and remove the marks by which a name carries encoded
 * characters, a duplicate number or a change of letter case. Tables of cases drive most of the
 * tests: each input is put in an OzmString, the function changes it in place, and both the text
 * and the bool answer are compared. Malformed marks fill much of the tables because they are
 * treated differently: a bad character mark stays in the name, while a bad case mark is cut off.
 */
#include <gtest/gtest.h>

#include <string>

#include "fileio/name_marks.h"

namespace {
struct MarkCase
{
    const char* id;
    const char* input;
    const char* expected;
    // The meaning follows the function under test. For character and duplicate marks it tells
    // whether the name changed; for case marks it can be false although the mark was removed.
    bool result;
};

// gtest needs these names to be unique within a suite, so an id must not occur twice in one table.
std::string CaseName(const testing::TestParamInfo<MarkCase>& info)
{
    return info.param.id;
}

class DecodeNameCharactersTest : public testing::TestWithParam<MarkCase>
{};

TEST_P(DecodeNameCharactersTest, DecodesOnlyWellFormedMarks)
{
    OzmString name(GetParam().input);
    EXPECT_EQ(DecodeNameCharacters(name), GetParam().result);
    EXPECT_STREQ(name.Buffer(), GetParam().expected);
    // No decoding ever leaves a NUL inside the name.
    EXPECT_EQ(name.GetLen(), std::string(name.Buffer()).size());
}

// A byte mark is OZMASC and three decimal digits, 001 to 255; a wide mark is OZMCHR and five hex
// digits for one UTF-16 unit, written out as UTF-8. In decoded_forms_mark, 067 gives C, which
// completes OZMASC065, and that gives A. In wide_pair, D83D and DE00 join to 0x10000 + 0x3D *
// 0x400 + 0x200 = 0x1F600; a surrogate without its partner stays as text. In byte_wins_over_wide,
// the wide mark stays because a byte mark was decoded in the same call.
INSTANTIATE_TEST_SUITE_P(
    Marks, DecodeNameCharactersTest,
    testing::Values(MarkCase{"plain", "Cube", "Cube", false}, MarkCase{"byte", "aOZMASC032b", "a b", true},
                    MarkCase{"byte_at_end", "aOZMASC045", "a-", true},
                    MarkCase{"two_bytes", "OZMASC049xOZMASC032", "1x ", true},
                    MarkCase{"truncated_byte", "aOZMASC03", "aOZMASC03", false},
                    MarkCase{"bare_byte_mark", "OZMASC", "OZMASC", false},
                    MarkCase{"zero_byte_kept", "OZMASC000", "OZMASC000", false},
                    MarkCase{"byte_over_255_kept", "OZMASC256x", "OZMASC256x", false},
                    MarkCase{"byte_sign_kept", "OZMASC-12", "OZMASC-12", false},
                    MarkCase{"bad_mark_then_good", "OZMASC9xOZMASC065", "OZMASC9xA", true},
                    // Decoded text that forms a new mark is decoded again.
                    MarkCase{"decoded_forms_mark", "OZMASOZMASC067065", "A", true},
                    MarkCase{"byte_wins_over_wide", "OZMASC065OZMCHR00042", "AOZMCHR00042", true},
                    MarkCase{"wide_ascii", "xOZMCHR00041", "xA", true},
                    MarkCase{"wide_lower_hex", "OZMCHR000e9", "\xc3\xa9", true},
                    MarkCase{"wide_three_bytes", "OZMCHR020AC", "\xe2\x82\xac", true},
                    MarkCase{"wide_pair", "OZMCHR0D83DOZMCHR0DE00!", "\xf0\x9f\x98\x80!", true},
                    MarkCase{"wide_lone_high", "OZMCHR0D83Dx", "OZMCHR0D83Dx", false},
                    MarkCase{"wide_lone_low", "OZMCHR0DE00", "OZMCHR0DE00", false},
                    MarkCase{"wide_high_high", "OZMCHR0D83DOZMCHR0D83D", "OZMCHR0D83DOZMCHR0D83D", false},
                    MarkCase{"wide_zero_kept", "OZMCHR00000", "OZMCHR00000", false},
                    MarkCase{"wide_over_ffff_kept", "OZMCHR10000", "OZMCHR10000", false},
                    MarkCase{"wide_truncated", "OZMCHR004", "OZMCHR004", false},
                    MarkCase{"wide_hex_prefix_kept", "OZMCHR0x041", "OZMCHR0x041", false}),
    CaseName);

struct EncodeCase
{
    const char* id;
    const char* input;
    // Turns on the stricter rule for the first character, which then must not be a digit: "1a"
    // passes unchanged when this is false.
    bool checkFirst;
    const char* expected;
    bool result;
};

class EncodeNameBytesTest : public testing::TestWithParam<EncodeCase>
{};

TEST_P(EncodeNameBytesTest, EncodesWhatTheTargetForbids)
{
    OzmString name(GetParam().input);
    // The last argument lists the characters allowed besides letters and digits.
    EXPECT_EQ(EncodeNameBytes(name, GetParam().checkFirst, "-_."), GetParam().result);
    EXPECT_STREQ(name.Buffer(), GetParam().expected);
    // An encoded name must decode back to its input. Unchanged names are left out, since decoding
    // would find no mark in them and answer false.
    if (GetParam().result)
    {
        EXPECT_TRUE(DecodeNameCharacters(name));
        EXPECT_STREQ(name.Buffer(), GetParam().input);
    }
}

// Encoding goes byte by byte, so the two UTF-8 bytes C3 A9 become the two marks 195 and 169. In "1
// a" the digit is encoded (049) only because it comes first and is checked; the 9 in "a-b_c.d9"
// stays.
INSTANTIATE_TEST_SUITE_P(Marks, EncodeNameBytesTest,
                         testing::Values(EncodeCase{"legal", "a-b_c.d9", true, "a-b_c.d9", false},
                                         EncodeCase{"digit_first_and_blank", "1 a", true, "OZMASC049OZMASC032a", true},
                                         EncodeCase{"digit_first_unchecked", "1a", false, "1a", false},
                                         EncodeCase{"allowed_first", "_a", true, "_a", false},
                                         EncodeCase{"utf8_bytes", "a\xc3\xa9", false, "aOZMASC195OZMASC169", true},
                                         EncodeCase{"colon", "ns:a", false, "nsOZMASC058a", true}),
                         [](const testing::TestParamInfo<EncodeCase>& param) { return std::string(param.param.id); });

class RemoveDuplicateMarkTest : public testing::TestWithParam<MarkCase>
{};

TEST_P(RemoveDuplicateMarkTest, RemovesTheMark)
{
    OzmString name(GetParam().input);
    EXPECT_EQ(RemoveDuplicateMark(name), GetParam().result);
    EXPECT_STREQ(name.Buffer(), GetParam().expected);
}

// Removing "_ncl1_2" must leave a case mark behind it in place for DecodeCaseMark to read. The
// older form, a number in parentheses, goes only if it is all digits, so "(1a)" stays; the last
// two cases have a closing parenthesis with no opening one before it.
INSTANTIATE_TEST_SUITE_P(Marks, RemoveDuplicateMarkTest,
                         testing::Values(MarkCase{"none", "Cube", "Cube", false},
                                         MarkCase{"mark", "Cube_ncl1_3", "Cube", true},
                                         MarkCase{"keeps_case_mark", "Cube_ncl1_2_ncl2_lu14", "Cube_ncl2_lu14", true},
                                         MarkCase{"parenthesised_number", "Cube(12)", "Cube", true},
                                         MarkCase{"parenthesised_letter", "Cube(1a)", "Cube(1a)", false},
                                         MarkCase{"close_before_open", "ab)c(", "ab)c(", false},
                                         MarkCase{"short_close", "a)", "a)", false}),
                         CaseName);

class DecodeCaseMarkTest : public testing::TestWithParam<MarkCase>
{};

// The mark is cut off in every case that has one, even when the mask is rejected, so a false
// answer does not mean that the name is unchanged.
TEST_P(DecodeCaseMarkTest, RestoresCaseOrRejectsTheMask)
{
    OzmString name(GetParam().input);
    EXPECT_EQ(DecodeCaseMark(name), GetParam().result);
    EXPECT_STREQ(name.Buffer(), GetParam().expected);
}

// Bit 0 stands for the first character; "lu" raises and "ul" lowers the characters whose bits are
// set. "ul1lu2" lowers C and raises u, giving cUbe. Mask 16 is binary 10000 and points past the
// four characters of Cube, so it is refused, as are zero, negative and overflowing numbers. In
// overlapping_keys "ul" has no number after it, which makes the answer false, yet "lu1" still
// raises the a.
INSTANTIATE_TEST_SUITE_P(Marks, DecodeCaseMarkTest,
                         testing::Values(MarkCase{"none", "Cube", "Cube", false},
                                         MarkCase{"upper_mask", "Cube_ncl2_lu14", "CUBE", true},
                                         MarkCase{"lower_mask", "CUBE_ncl2_ul15", "cube", true},
                                         MarkCase{"both", "Cube_ncl2_ul1lu2", "cUbe", true},
                                         MarkCase{"bare_mark", "Cube_ncl2_", "Cube", true},
                                         MarkCase{"zero", "Cube_ncl2_lu0", "Cube", false},
                                         MarkCase{"negative", "Cube_ncl2_lu-2", "Cube", false},
                                         MarkCase{"past_prefix", "Cube_ncl2_lu16", "Cube", false},
                                         MarkCase{"huge", "Cube_ncl2_ul99999999999999999999999", "Cube", false},
                                         MarkCase{"overlapping_keys", "ab_ncl2_ulu1", "Ab", false}),
                         CaseName);

// A mask fits if its highest set bit lies below the length: 0b10000 has bit 4 set and needs five
// characters. Length 32 is the edge to keep in mind, since shifting a 32-bit value by 32 is
// undefined in C++.
TEST(NameMarks, MaskWithinLength)
{
    EXPECT_TRUE(IsMaskWithinLength(0, 0));
    EXPECT_TRUE(IsMaskWithinLength(0b1111, 4));
    EXPECT_FALSE(IsMaskWithinLength(0b10000, 4));
    EXPECT_TRUE(IsMaskWithinLength(0x80000000u, 32));
    EXPECT_FALSE(IsMaskWithinLength(0x80000000u, 31));
}

TEST(NameMarks, AppendDuplicateMarkAndStripTypePrefix)
{
    OzmString name("Cube");
    EXPECT_TRUE(AppendDuplicateMark(name, 12));
    EXPECT_STREQ(name.Buffer(), "Cube_ncl1_12");

    EXPECT_STREQ(StripTypePrefix("Cube"), "Cube");
    // The cut is made at the first "::", so later ones stay in the name; a single colon, as in
    // "a:b", is no separator.
    EXPECT_STREQ(StripTypePrefix("Model::a::b"), "a::b");
    EXPECT_STREQ(StripTypePrefix("::x"), "x");
    // The cast gives the null a pointer type, so the const char* form is called; it answers with
    // an empty string, not null.
    EXPECT_STREQ(StripTypePrefix(static_cast<const char*>(nullptr)), "");
    EXPECT_STREQ(StripTypePrefix(OzmString("Model::a::b")).Buffer(), "a::b");
    EXPECT_STREQ(StripTypePrefix(OzmString("a:b")).Buffer(), "a:b");
}
}  // namespace
