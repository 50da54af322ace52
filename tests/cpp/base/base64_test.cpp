/*
 * Checks base64 encoding and decoding on known pairs in both directions, on buffers that are
 * missing or too small, and on malformed text. Results follow one convention: the number of
 * characters or bytes produced, 0 when there is nothing to convert, and -1 for a refusal. The two
 * parameterised suites take their rows from tables, and a PrintTo overload gives GoogleTest
 * readable text for each kind of row.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "base/base64.h"
#include "support/param_names.h"

namespace {
// Both texts are measured with strlen, so a row cannot hold a zero byte; EncodesBytesAfterANul
// covers that input.
struct Vector
{
    const char* mPlain;
    const char* mEncoded;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Vector.
void PrintTo(const Vector& v, std::ostream* os)
{
    *os << '"' << v.mPlain << '"';
}

// The test vectors of RFC 4648, section 10, and bytes that use the last
// two letters of the alphabet.
const Vector kVectors[] = {
    {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},          {"foob", "Zm9vYg=="},
    {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "+/+/"}, {"\xff\xff", "//8="},
};

class Base64Vectors : public testing::TestWithParam<Vector>
{};

TEST_P(Base64Vectors, EncodeAndDecodeRoundTrip)
{
    const Vector& v = GetParam();
    const int32_t count = int32_t(std::strlen(v.mPlain));
    // Starts with old text to show that encoding replaces the content and does not append to it.
    OzmString encoded("stale");
    EXPECT_EQ(OzmBase64Encode(v.mPlain, count, encoded), int32_t(std::strlen(v.mEncoded)));
    EXPECT_STREQ(encoded.Buffer(), v.mEncoded);

    // Three bytes of room per four letters, pads included: "Zg==" gets 3 although only 1 byte
    // comes out. The returned count, not the vector's size, says how much is valid.
    std::vector<char> decoded(std::strlen(v.mEncoded) * 3 / 4, '#');
    EXPECT_EQ(OzmBase64DecodeString(v.mEncoded, decoded.data(), int32_t(decoded.size())), count);
    EXPECT_EQ(std::string(decoded.data(), size_t(count)), v.mPlain);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors, testing::ValuesIn(kVectors), OzmPrintedParamName());

TEST(Base64, EncodeBufferSizesAndRefusals)
{
    char out[16];
    std::memset(out, '#', sizeof(out));
    // No terminating NUL is written.
    EXPECT_EQ(OzmBase64EncodeBuffer("f", 1, out, 4), 4);
    // The fifth character is still the filler, which proves that nothing was written after the
    // four letters.
    EXPECT_EQ(std::string(out, 5), "Zg==#");

    EXPECT_EQ(OzmBase64EncodeBuffer(nullptr, 0, out, 16), 0);
    // A null source is refused only when the count asks for bytes from it; a count of zero or less
    // means nothing to encode.
    EXPECT_EQ(OzmBase64EncodeBuffer(nullptr, 3, out, 16), -1);
    EXPECT_EQ(OzmBase64EncodeBuffer("abc", 0, out, 16), 0);
    EXPECT_EQ(OzmBase64EncodeBuffer("abc", -2, out, 16), 0);
    EXPECT_EQ(OzmBase64EncodeBuffer("a", 1, out, 3), -1);
    // Six bytes need (4 * 6 + 8) / 3 = 10 characters of room.
    EXPECT_EQ(OzmBase64EncodeBuffer("abcdef", 6, out, 9), -1);
    // The room demanded can exceed what is written: 8 characters come out, yet 9 is refused and 10
    // accepted.
    EXPECT_EQ(OzmBase64EncodeBuffer("abcdef", 6, out, 10), 8);
    EXPECT_EQ(OzmBase64EncodeBuffer("abc", 3, nullptr, 16), -1);
}

TEST(Base64, EncodeOfNothing)
{
    OzmString out("stale");
    EXPECT_EQ(OzmBase64Encode(nullptr, 0, out), 0);
    EXPECT_TRUE(out.IsEmpty());

    out = "stale";
    // Only the return value is checked after a refusal; what out then holds is left open.
    EXPECT_EQ(OzmBase64Encode(nullptr, 1, out), -1);
    out = "stale";
    EXPECT_EQ(OzmBase64Encode("x", 0, out), 0);
    EXPECT_TRUE(out.IsEmpty());
}

TEST(Base64, EncodesBytesAfterANul)
{
    const char bytes[] = {'a', '\0', 'b'};
    OzmString out;
    EXPECT_EQ(OzmBase64Encode(bytes, 3, out), 4);
    // The count sets the length, so the zero byte is encoded as data: 61 00 62 in hex splits into
    // 24, 16, 1 and 34, which are Y, Q, B and i.
    EXPECT_STREQ(out.Buffer(), "YQBi");
}

// A marker that cannot clash with the row passing a real negative length, -4.
constexpr int32_t kWhole = INT32_MIN;

struct Malformed
{
    const char* mText;
    int32_t mLength;  // kWhole: the text's length
    // Room reported to the decoder; it may not exceed the 16 bytes of the test's buffer.
    int32_t mRoom;
    int32_t mExpected;
};

void PrintTo(const Malformed& m, std::ostream* os)
{
    *os << '"' << m.mText << "\" length ";
    if (m.mLength == kWhole)
        *os << "whole";
    else
        *os << m.mLength;
    *os << " room " << m.mRoom;
}

class Base64Malformed : public testing::TestWithParam<Malformed>
{};

TEST_P(Base64Malformed, IsRefusedOrCut)
{
    const Malformed& m = GetParam();
    unsigned char out[16] = {};
    const int32_t length = m.mLength == kWhole ? int32_t(std::strlen(m.mText)) : m.mLength;
    EXPECT_EQ(OzmBase64Decode(m.mText, length, out, m.mRoom), m.mExpected) << m.mText;
}

// The rows with a bad character are 4 or 8 characters long, so it is the character that gets
// refused and not the length.
INSTANTIATE_TEST_SUITE_P(Cases, Base64Malformed,
                         testing::Values(Malformed{"Zm9vY", kWhole, 16, -1},      // not a multiple of 4
                                         Malformed{"Zm 9", kWhole, 16, -1},       // blank
                                         Malformed{"Zm9\nYmFy", kWhole, 16, -1},  // line break
                                         Malformed{"Zm9-", kWhole, 16, -1},       // URL-safe letter
                                         Malformed{"Zm\x80v", kWhole, 16, -1},    // high byte
                                         Malformed{"Zm9vYmFy", kWhole, 5, -1},    // destination too small
                                         Malformed{"Zm9v", 0, 16, 0},             // nothing to decode
                                         Malformed{"Zm9v", -4, 16, 0}, Malformed{"Zg==", kWhole, 16, 1},  // two pads
                                         Malformed{"Zm8=", kWhole, 16, 2},                                // one pad
                                         Malformed{"Zg==Zm9v", kWhole, 16, 1}),  // decoding stops at "="
                         OzmPrintedParamName());

TEST(Base64, DecodeKeepsBytesBeforeABadCharacter)
{
    unsigned char out[8] = {};
    // The first group of four is decoded before the bad one is met, so out already holds "foo"
    // although the call as a whole reports -1.
    EXPECT_EQ(OzmBase64Decode("Zm9v!mFy", 8, out, 8), -1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 3), "foo");
}

TEST(Base64, DecodeRefusesNullPointers)
{
    unsigned char out[4];
    EXPECT_EQ(OzmBase64Decode(nullptr, 4, out, 4), -1);
    EXPECT_EQ(OzmBase64Decode("Zm9v", 4, nullptr, 4), -1);
    // Null text counts as empty here and gives 0, whereas OzmBase64Decode above answers -1.
    EXPECT_EQ(OzmBase64DecodeString(nullptr, out, 4), 0);
}

TEST(Base64, AlphabetIsTheStandardOne)
{
    EXPECT_STREQ(OzmBase64Alphabet().Buffer(), "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
}
}  // namespace
