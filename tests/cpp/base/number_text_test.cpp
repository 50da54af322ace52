// Numbers as text: the reading rules (blanks, one sign, where reading
// stops, out of range, inf and nan) and the printed forms, which match the
// C locale's printf. Every table runs again under a decimal-comma locale.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/number_text.h"
#include "support/comma_locale.h"
#include "support/number_list_model.h"
#include "support/param_names.h"

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr ptrdiff_t kNone = -1;

// --- Integers ------------------------------------------------------------------

struct DecimalCase
{
    const char* mText;
    ptrdiff_t mUsed;  // bytes read, or kNone
    bool mNegative;
    bool mOverflow;
    OzmUInt64 mMagnitude;
};

void PrintTo(const DecimalCase& c, std::ostream* os)
{
    *os << c.mText;
}

const DecimalCase kDecimals[] = {
    {"42", 2, false, false, 42},
    {" \t\r\n\v\f-17x", 9, true, false, 17},
    {"+12", 3, false, false, 12},
    {"-0", 2, true, false, 0},
    {"007", 3, false, false, 7},
    {"12.5", 2, false, false, 12},
    {"1,000", 1, false, false, 1},
    {"0x10", 1, false, false, 0},
    {"18446744073709551615", 20, false, false, UINT64_MAX},
    {"18446744073709551616", 20, false, true, UINT64_MAX},
    {"-99999999999999999999999", 24, true, true, UINT64_MAX},
    {"+-1", kNone, false, false, 0},
    {"-+1", kNone, false, false, 0},
    {"--1", kNone, false, false, 0},
    {"+ 1", kNone, false, false, 0},
    {"-", kNone, false, false, 0},
    {"", kNone, false, false, 0},
    {"   ", kNone, false, false, 0},
    {"abc", kNone, false, false, 0},
    {"\xc2\xa0"
     "5",
     kNone, false, false, 0},  // a no-break space is no blank
};

void CheckDecimal(const DecimalCase& c)
{
    OzmDecimal number;
    number.mMagnitude = 99;
    const char* end = OzmNumberReadDecimal(c.mText, nullptr, number);
    if (c.mUsed == kNone)
    {
        EXPECT_EQ(end, nullptr) << c.mText;
        EXPECT_EQ(number.mMagnitude, 0u) << c.mText;
        return;
    }
    ASSERT_NE(end, nullptr) << c.mText;
    EXPECT_EQ(end - c.mText, c.mUsed) << c.mText;
    EXPECT_EQ(number.mNegative, c.mNegative) << c.mText;
    EXPECT_EQ(number.mOverflow, c.mOverflow) << c.mText;
    EXPECT_EQ(number.mMagnitude, c.mMagnitude) << c.mText;
}

class NumberTextDecimals : public testing::TestWithParam<DecimalCase>
{};

TEST_P(NumberTextDecimals, ReadsTheLeadingInteger)
{
    CheckDecimal(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberTextDecimals, testing::ValuesIn(kDecimals), OzmPrintedParamName());

// What a number becomes in a range, under each rule.
struct RangeCase
{
    const char* mText;
    OzmInt64 mLow, mHigh;
    OzmInt64 mClamped;
    bool mFits;
};

void PrintTo(const RangeCase& c, std::ostream* os)
{
    *os << c.mText << " in " << c.mLow << " to " << c.mHigh;
}

const RangeCase kRanges[] = {
    {"127", -128, 127, 127, true},
    {"128", -128, 127, 127, false},
    {"-128", -128, 127, -128, true},
    {"-129", -128, 127, -128, false},
    {"-9223372036854775808", INT64_MIN, INT64_MAX, INT64_MIN, true},
    {"-9223372036854775809", INT64_MIN, INT64_MAX, INT64_MIN, false},
    {"9223372036854775807", INT64_MIN, INT64_MAX, INT64_MAX, true},
    {"9223372036854775808", INT64_MIN, INT64_MAX, INT64_MAX, false},
    {"99999999999999999999", INT64_MIN, INT64_MAX, INT64_MAX, false},
    {"-99999999999999999999", INT64_MIN, INT64_MAX, INT64_MIN, false},
    {"-0", 0, 10, 0, true},
    {"-1", 0, 10, 0, false},
    {"11", 0, 10, 10, false},
    {"5", -10, -1, -1, false},
    {"-11", -10, -1, -10, false},
};

void CheckRange(const RangeCase& c)
{
    OzmDecimal number;
    ASSERT_NE(OzmNumberReadDecimal(c.mText, nullptr, number), nullptr) << c.mText;
    EXPECT_EQ(OzmNumberClamp(number, c.mLow, c.mHigh), c.mClamped) << c.mText;
    OzmInt64 value = 12345;
    EXPECT_EQ(OzmNumberFits(number, c.mLow, c.mHigh, value), c.mFits) << c.mText;
    EXPECT_EQ(value, c.mFits ? c.mClamped : 12345) << c.mText;
}

class NumberTextRanges : public testing::TestWithParam<RangeCase>
{};

TEST_P(NumberTextRanges, ClampOrRefuse)
{
    CheckRange(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberTextRanges, testing::ValuesIn(kRanges), OzmPrintedParamName());

TEST(NumberText, WrapCountsNegativesDownFromTwoToThe64)
{
    const struct
    {
        const char* mText;
        OzmUInt64 mValue;
    } cases[] = {
        {"0", 0},
        {"-1", UINT64_MAX},
        {"-18446744073709551615", 1},
        {"18446744073709551615", UINT64_MAX},
        {"18446744073709551616", UINT64_MAX},
        {"-18446744073709551616", UINT64_MAX},
    };
    for (const auto& c : cases)
    {
        OzmDecimal number;
        ASSERT_NE(OzmNumberReadDecimal(c.mText, nullptr, number), nullptr);
        EXPECT_EQ(OzmNumberWrap(number), c.mValue) << c.mText;
    }
}

// --- Reals -------------------------------------------------------------------------

struct RealCase
{
    std::string mText;
    ptrdiff_t mUsed;  // bytes read, or kNone
    double mValue;    // NaN: any NaN
    bool mOutOfRange;
};

void PrintTo(const RealCase& c, std::ostream* os)
{
    *os << (c.mText.size() > 24 ? c.mText.substr(0, 12) + "_" + std::to_string(c.mText.size()) : c.mText);
}

std::string Repeat(char c, size_t n)
{
    return std::string(n, c);
}

const RealCase kReals[] = {
    {"1.5", 3, 1.5, false},
    {"  -2.25e2xyz", 9, -225.0, false},
    {"+.5", 3, 0.5, false},
    {"5.", 2, 5.0, false},
    {"5e", 1, 5.0, false},
    {"1e+", 1, 1.0, false},
    {"1E3", 3, 1000.0, false},
    {"1,5", 1, 1.0, false},
    {"0x1p3", 1, 0.0, false},
    {"1e-310", 6, 1e-310, false},
    {"4.9e-324", 8, 4.9e-324, false},
    {"2e-324", 6, 0.0, true},
    {"-2e-324", 7, -0.0, true},
    {"1e400", 5, kInf, true},
    {"-1e400", 6, -kInf, true},
    {"10e308", 6, kInf, true},
    {"0.01e310", 8, 1e308, false},
    {"0.1e-323", 8, 0.0, true},
    {"1e99999999999999999999", 22, kInf, true},
    {"1e-99999999999999999999", 23, 0.0, true},
    // Far beyond the range without an exponent: the digits tell the side.
    {"0." + Repeat('0', 350) + "1", 353, 0.0, true},
    {"1" + Repeat('0', 400), 401, kInf, true},
    // A long text is measured only as far as its number.
    {"7.25 " + Repeat('9', 40), 4, 7.25, false},
    {"-" + Repeat('0', 20) + "." + Repeat('0', 400) + "7e20", 426, -0.0, true},
    {"inf", 3, kInf, false},
    {"-Infinity", 9, -kInf, false},
    {"+INF", 4, kInf, false},
    {"infinite", 3, kInf, false},
    {"NaN", 3, NAN, false},
    {"-nan(123)", 9, NAN, false},
    {"+-1", kNone, 0.0, false},
    {"--1", kNone, 0.0, false},
    {"- 1", kNone, 0.0, false},
    {".", kNone, 0.0, false},
    {"e5", kNone, 0.0, false},
    {"", kNone, 0.0, false},
    {"in", kNone, 0.0, false},
};

void CheckReal(const RealCase& c)
{
    const char* text = c.mText.c_str();
    for (bool ranged : {false, true})
    {
        double value = 99.0;
        bool outOfRange = true;
        const char* end = OzmNumberReadReal(text, ranged ? text + c.mText.size() : nullptr, value, &outOfRange);
        if (c.mUsed == kNone)
        {
            EXPECT_EQ(end, nullptr) << text;
            EXPECT_EQ(value, 0.0) << text;
            EXPECT_FALSE(outOfRange) << text;
            continue;
        }
        ASSERT_NE(end, nullptr) << text;
        EXPECT_EQ(end - text, c.mUsed) << text;
        EXPECT_EQ(outOfRange, c.mOutOfRange) << text;
        if (std::isnan(c.mValue))
        {
            EXPECT_TRUE(std::isnan(value)) << text;
            EXPECT_EQ(std::signbit(value), text[0] == '-') << text;
        }
        else
        {
            EXPECT_EQ(value, c.mValue) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.mValue)) << text;
        }
    }
}

class NumberTextReals : public testing::TestWithParam<RealCase>
{};

TEST_P(NumberTextReals, ReadsTheLeadingReal)
{
    CheckReal(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Texts, NumberTextReals, testing::ValuesIn(kReals), OzmPrintedParamName());

TEST(NumberText, ARangeEndsTheNumber)
{
    const char* digits = "12345";
    OzmDecimal number;
    EXPECT_EQ(OzmNumberReadDecimal(digits, digits + 3, number), digits + 3);
    EXPECT_EQ(number.mMagnitude, 123u);
    EXPECT_EQ(OzmNumberReadDecimal(digits, digits, number), nullptr);

    const char* real = "1.25e3";
    double value = 0.0;
    EXPECT_EQ(OzmNumberReadReal(real, real + 3, value), real + 3);
    EXPECT_EQ(value, 1.2);
    EXPECT_EQ(OzmNumberReadReal(real, real + 5, value), real + 4);  // an exponent without digits
    EXPECT_EQ(value, 1.25);
    // A sign at the end of the range is no number.
    const char* sign = "-5";
    EXPECT_EQ(OzmNumberReadReal(sign, sign + 1, value), nullptr);
    EXPECT_EQ(OzmNumberReadDecimal(sign, sign + 1, number), nullptr);
}

// Plain decimals and short exponents are read without from_chars where
// that is exact, their digits eight bytes at a time: every value and end
// must still be from_chars' own, around the limits of that shortcut (2^53,
// 19 digits, 10^22), for ranges that end inside the digits, and over many
// printed reals.
TEST(NumberText, PlainDecimalsReadAsFromChars)
{
    auto expectSameIn = [](const std::string& text, size_t length) {
        double expected = -1.0;
        const std::from_chars_result want = std::from_chars(text.data(), text.data() + length, expected);
        const bool whole = length == text.size();
        for (bool ranged : {false, true})
        {
            if (!ranged && !whole) continue;
            double value = -1.0;
            const char* end = OzmNumberReadReal(text.c_str(), ranged ? text.data() + length : nullptr, value);
            if (want.ec != std::errc())
            {
                EXPECT_EQ(end, nullptr) << text << " within " << length;
                continue;
            }
            ASSERT_EQ(end, want.ptr) << text << " within " << length;
            EXPECT_EQ(std::memcmp(&value, &expected, sizeof value), 0)
                << text << " within " << length << ": " << value << " " << expected;
        }
    };
    auto expectSame = [&](const std::string& text) {
        expectSameIn(text, text.size());
        for (size_t length = 1; length < text.size(); ++length) expectSameIn(text, length);
    };
    for (const char* text :
         {"0.1", "0.3", "0.000000", "123456.789012", "9007199254740992", "9007199254740993", "9007199254740992.5",
          "900719925474099.3", "1234567890123456789", "12345678901234567890", "0.000000000000000001",
          "0.0000000000000000001", "4503599627370497.5", "1.7976931348623157", "2.2250738585072014", "1.5e", "1.5e3",
          "7.", "7.x", "0.5/2", "1_5", "00000000000000000001.5", "99999999999999999.9", "1.5e-3", "2.5E+22",
          "9007199254740993e-5", "1e22", "1e23", "1e-22", "1e-23", "123456.123456e-22", "0.1e099", "1e0005", "3e-",
          "12345678.12345678 9", "0.000000 1.000000",
          // The point taken out of an eight-byte word: the digits after it end inside the word,
          // at its end, or run on; the next number follows.
          "0.750 -0.5", "90.0 90.0", "12.34567 8", "12.345678 9", "-12.3456789012", "1234567.5 1", "1234567. 12",
          "123.e5 1234", "1.5e3 4567",
          // Eight digits and the point fill the word and the byte after it.
          "1.2345678 9", "1234567.8 9", "0.0998334 1", "1.23456789 1", "9999999.9e-3 1", "1234567.8e2 1",
          "1.2345678e 1"})
        expectSame(text);
    std::mt19937_64 random(72);
    std::uniform_real_distribution<double> magnitude(-12.0, 16.0);
    char text[64];
    for (int i = 0; i < 200000; ++i)
    {
        const double value = std::pow(10.0, magnitude(random)) * (random() % 2 ? 1.0 : -1.0);
        std::snprintf(text, sizeof text, random() % 4 ? "%.*f" : "%.*e", int(random() % 19), value);
        // Whole, and cut at some byte.
        const std::string printed(text);
        expectSameIn(printed, printed.size());
        expectSameIn(printed, 1 + random() % printed.size());
    }
}

TEST(NumberText, WholeTextConveniencesAnswerZeroForNoNumber)
{
    EXPECT_EQ(OzmNumberTextToInteger(nullptr), 0);
    EXPECT_EQ(OzmNumberTextToInteger("x1"), 0);
    EXPECT_EQ(OzmNumberTextToInteger(" -70000 apples", SHRT_MIN, SHRT_MAX), SHRT_MIN);
    EXPECT_EQ(OzmNumberTextToReal(nullptr), 0.0);
    EXPECT_EQ(OzmNumberTextToReal("x1"), 0.0);
    EXPECT_EQ(OzmNumberTextToReal("2.5 apples"), 2.5);
}

// --- Printing ----------------------------------------------------------------------

std::string Shortest(double value)
{
    char text[kOzmNumberRoom];
    return std::string(text, size_t(OzmNumberFormatShortest(text, value)));
}

TEST(NumberText, PrintsIntegers)
{
    char text[kOzmNumberRoom];
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatSigned(text, 0))), "0");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatSigned(text, -1))), "-1");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatSigned(text, INT64_MIN))), "-9223372036854775808");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatUnsigned(text, UINT64_MAX))), "18446744073709551615");
}

// The shortest text reads back, and no shorter one would.
TEST(NumberText, ShortestTextReadsBack)
{
    const struct
    {
        double mValue;
        const char* mText;
    } cases[] = {
        {0.1, "0.1"},
        {0.1 + 0.2, "0.30000000000000004"},
        {100.0, "100"},
        {1e21, "1e+21"},
        {1e100, "1e+100"},
        {5e-324, "5e-324"},
        {-DBL_MAX, "-1.7976931348623157e+308"},
        {-0.0, "-0"},
        {kInf, "inf"},
        {-kInf, "-inf"},
        {std::nan(""), "nan"},
        {-std::nan(""), "-nan"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Shortest(c.mValue), c.mText);
        if (!std::isfinite(c.mValue)) continue;
        double back = 0.0;
        EXPECT_NE(OzmNumberReadReal(c.mText, nullptr, back), nullptr);
        EXPECT_EQ(back, c.mValue) << c.mText;
    }
    char text[kOzmNumberRoom];
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatShortest(text, 0.1f))), "0.1");
}

// "%.Ng" and "%.Nf" give what the C locale's printf gives.
TEST(NumberText, GeneralAndFixedMatchPrintfInTheCLocale)
{
    // Around the turns of "%g": fixed below 1e-4 and from 10^digits up,
    // rounding that carries into a new decade (999999.5), exact halves
    // that round to even (0.125, 2.5, 1e6 + 0.5), doubles next to a half
    // (5e-6 and 0.5e-5 sit just above or below it), the ends of the range.
    const double values[] = {0.0,
                             -0.0,
                             0.1,
                             1.0 / 3.0,
                             2.5,
                             -3.5,
                             1e-5,
                             0.5e-5,
                             9.999995e-5,
                             0.0001,
                             0.00009999995,
                             123456789.0,
                             999999.5,
                             999999.4,
                             -999999.5,
                             1e6,
                             1000000.5,
                             1e15,
                             1e16,
                             1e17,
                             1e22,
                             9.9999999999999998e21,
                             1e-17,
                             9.999999999999999e-18,
                             1e300,
                             -1e300,
                             DBL_MAX,
                             -DBL_MAX,
                             DBL_MIN,
                             5e-324,
                             -2.2250738585072009e-308,
                             0.125,
                             1.005,
                             0.15,
                             -12.3456785,
                             kInf,
                             -kInf,
                             std::nan(""),
                             -std::nan("")};
    char mine[kOzmNumberFixedRoom];
    char theirs[kOzmNumberFixedRoom + 8];
    for (double value : values)
    {
        for (int digits : {1, 2, 3, 6, 7, 10, 15, 16, 17})
        {
            std::snprintf(theirs, sizeof theirs, "%.*g", digits, value);
            EXPECT_EQ(std::string(mine, size_t(OzmNumberFormatGeneral(mine, value, digits))), theirs)
                << value << " %." << digits << "g";
        }
        for (int decimals : {0, 2, 6, 8})
        {
            std::snprintf(theirs, sizeof theirs, "%.*f", decimals, value);
            EXPECT_EQ(std::string(mine, size_t(OzmNumberFormatFixed(mine, sizeof mine, value, decimals))), theirs)
                << value << " %." << decimals << "f";
        }
    }
    // Too small a room gives nothing rather than a cut number.
    EXPECT_EQ(OzmNumberFormatFixed(mine, 10, 1e20, 2), 0);
}

// "%.Ng" against printf over random doubles: any bit pattern (denormals,
// every exponent), and decimals a half away from N digits, whose doubles
// lie within an ulp of the tie the rounding must settle.
TEST(NumberText, GeneralMatchesPrintfOverRandomDoubles)
{
    std::mt19937_64 random(2026);
    char mine[kOzmNumberRoom];
    char theirs[kOzmNumberRoom + 8];
    auto check = [&](double value, int digits) {
        std::snprintf(theirs, sizeof theirs, "%.*g", digits, value);
        const std::string text(mine, size_t(OzmNumberFormatGeneral(mine, value, digits)));
        if (text == theirs) return true;
        ADD_FAILURE() << "%." << digits << "g of " << std::hexfloat << value << ": " << text << " not " << theirs;
        return false;
    };
    for (int i = 0; i < 200000; ++i)
    {
        const double value = std::bit_cast<double>(random());
        if (!check(value, 1 + int(random() % 17))) return;
    }
    for (int i = 0; i < 200000; ++i)
    {
        const int digits = 1 + int(random() % 15);
        // digits of a number, then a 5, scaled to a random decade.
        char tie[48];
        const long long leading = (long long)(random() % 900000000000000ULL) + 100000000000000LL;
        const int decade = int(random() % 60) - 30;
        std::snprintf(tie, sizeof tie, "%.*s5e%d", digits, std::to_string(leading).c_str(), decade);
        double value = 0.0;
        std::from_chars(tie, tie + std::strlen(tie), value);
        if (i % 2) value = -value;
        if (!check(value, digits)) return;
        if (!check(std::nextafter(value, 0.0), digits)) return;
        if (!check(std::nextafter(value, value * 2), digits)) return;
    }
}

// The six-digit form against printf: random doubles, the short decimals
// and noise that files hold, each decade's edges and ties, a step either
// side of each.
TEST(NumberText, SixDigitGeneralMatchesPrintf)
{
    std::mt19937_64 random(77);
    char mine[kOzmNumberRoom];
    char theirs[kOzmNumberRoom + 8];
    auto check = [&](double value) {
        for (const double v : {value, std::nextafter(value, 0.0), std::nextafter(value, value * 2)})
        {
            std::snprintf(theirs, sizeof theirs, "%g", v);
            const std::string text(mine, size_t(OzmNumberFormatGeneral6(mine, v)));
            if (text == theirs) continue;
            ADD_FAILURE() << "%g of " << std::hexfloat << v << ": " << text << " not " << theirs;
            return false;
        }
        return true;
    };
    for (const double edge :
         {0.0, -0.0, 1e-4,        1e-3,     0.01,     0.1,     1.0, 10.0,   100.0,     1e3,          1e4,
          1e5, 1e6,  9.999995e-5, 9.999995, 99999.95, 99999.5, 0.5, 2.5e-4, 1.0000005, std::nan(""), HUGE_VAL})
        if (!check(edge) || !check(-edge)) return;
    for (int i = 0; i < 300000; ++i)
    {
        const int kind = int(random() % 4);
        double value = 0.0;
        if (kind == 0) value = std::bit_cast<double>(random());
        if (kind == 1)
        {
            // A short decimal: up to seven digits, up to six decimals.
            char text[32];
            std::snprintf(text, sizeof text, "%llde-%d", (long long)(random() % 10000000), int(random() % 7));
            std::from_chars(text, text + std::strlen(text), value);
        }
        if (kind == 2) value = std::ldexp(double(random() >> 11), -53) * std::pow(10.0, int(random() % 12) - 5);
        if (kind == 3)
        {
            // Six digits then a 5: a tie in decimal, near one in binary.
            char text[32];
            std::snprintf(text, sizeof text, "%lld5e%d", (long long)(random() % 900000) + 100000,
                          int(random() % 12) - 12);
            std::from_chars(text, text + std::strlen(text), value);
        }
        if (random() % 2) value = -value;
        if (!check(value)) return;
    }
}

TEST(NumberText, ExactDigitsFallBackToTheShortestText)
{
    const struct
    {
        double mValue;
        int mDigits;
        const char* mText;
    } doubles[] = {
        {0.1, 15, "0.1"},  {0.1 + 0.2, 15, "0.30000000000000004"}, {1234567.0, 6, "1234567"}, {-2.5, 15, "-2.5"},
        {kInf, 15, "inf"},
    };
    char text[kOzmNumberRoom];
    for (const auto& c : doubles)
        EXPECT_EQ(std::string(text, size_t(OzmNumberFormatExact(text, c.mValue, c.mDigits))), c.mText) << c.mText;
    // A float is read back as a float.
    const struct
    {
        float mValue;
        const char* mText;
    } floats[] = {
        {0.1f, "0.1"},
        {16777216.0f, "16777216"},
        {FLT_MAX, "3.4028235e+38"},
        {1.17549435e-38f, "1.1754944e-38"},
    };
    for (const auto& c : floats)
        EXPECT_EQ(std::string(text, size_t(OzmNumberFormatExact(text, c.mValue, 7))), c.mText) << c.mText;
}

TEST(NumberText, TrimmedDecimalsOrTheShortestText)
{
    const struct
    {
        float mValue;
        const char* mText;
    } cases[] = {
        {1.5f, "1.5"},
        {2.0f, "2"},
        {0.1f, "0.1"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1e-7f, "1e-07"},
        {0.0000015f, "1.5e-06"},
        {16777216.0f, "16777216"},
        {FLT_MAX, "340282346638528859811704183484516925440"},
        {std::numeric_limits<float>::infinity(), "inf"},
    };
    char text[kOzmNumberRoom];
    for (const auto& c : cases)
        EXPECT_EQ(std::string(text, size_t(OzmNumberFormatTrimmed(text, c.mValue, 6))), c.mText) << c.mText;
}

// --- Lists -------------------------------------------------------------------------

// The list readers answer what the one-number readers give a number at a
// time (support/number_list_model.h), for every way a list may be cut: each
// text is read with every end inside it, under each set of rules and with
// rooms from none to plenty.
const bool* CommaAndSpace()
{
    static const bool* table = [] {
        static bool bytes[256] = {};
        bytes[size_t(',')] = bytes[size_t(' ')] = true;
        return bytes;
    }();
    return table;
}

// The motion readers' separators: blanks, but not all of them.
const bool* LineBlanks()
{
    static const bool* table = [] {
        static bool bytes[256] = {};
        for (char c : {' ', '\t', '\r', '\n'}) bytes[size_t(c)] = true;
        return bytes;
    }();
    return table;
}

// A separator a number may start with: the list stops at none of them.
const bool* Dashes()
{
    static const bool* table = [] {
        static bool bytes[256] = {};
        for (char c : {' ', '-'}) bytes[size_t(c)] = true;
        return bytes;
    }();
    return table;
}

std::vector<std::pair<const char*, OzmNumberListRules>> ListRules()
{
    OzmNumberListRules loose;
    loose.mSeparated = false;
    OzmNumberListRules digits;
    digits.mDigitsFirst = true;
    OzmNumberListRules commas;
    commas.mSeparators = CommaAndSpace();
    OzmNumberListRules commasLoose = commas;
    commasLoose.mSeparated = false;
    OzmNumberListRules lines;
    lines.mSeparators = LineBlanks();
    lines.mSeparated = false;
    OzmNumberListRules dashes;
    dashes.mSeparators = Dashes();
    return {{"blanks", {}},
            {"loose", loose},
            {"digits first", digits},
            {"commas", commas},
            {"commas loose", commasLoose},
            {"line blanks", lines},
            {"dashes", dashes}};
}

bool SameReal(double a, double b)
{
    return std::bit_cast<OzmUInt64>(a) == std::bit_cast<OzmUInt64>(b) || (std::isnan(a) && std::isnan(b));
}

void ExpectSameList(const OzmNumberList& got, const OzmNumberList& want, const std::string& what)
{
    EXPECT_EQ(got.mStop, want.mStop) << what;
    EXPECT_EQ(got.mAt, want.mAt) << what;
    EXPECT_EQ(got.mCount, want.mCount) << what;
    EXPECT_EQ(got.mOutOfRange, want.mOutOfRange) << what;
}

void CheckListAgainstModel(const std::string& text)
{
    std::vector<double> reals(text.size() + 1), wantReals(text.size() + 1);
    std::vector<int> ints(text.size() + 1), wantInts(text.size() + 1);
    // A buffer of the text's size alone: under the address sanitizer, a read
    // past the text's end is caught.
    const std::vector<char> exact(text.begin(), text.end());
    for (const auto& [name, rules] : ListRules())
    {
        const OzmNumberListModel model{rules};
        for (size_t length = 0; length <= text.size(); ++length)
        {
            const char* begin = text.empty() ? text.data() : exact.data();
            const char* end = begin + length;
            for (int room : {0, 1, 2, 3, 5, int(text.size()) + 1})
            {
                const std::string what = "\"" + text.substr(0, length) + "\" " + name + " room " + std::to_string(room);
                const OzmNumberList wantReal = model.Reals(begin, end, wantReals.data(), room);
                const OzmNumberList gotReal = OzmNumberReadReals(begin, end, reals.data(), room, rules);
                ExpectSameList(gotReal, wantReal, "reals " + what);
                for (int i = 0; i < wantReal.mCount && i < gotReal.mCount; ++i)
                    EXPECT_TRUE(SameReal(reals[size_t(i)], wantReals[size_t(i)])) << what << " number " << i;
                const OzmNumberList wantInt = model.Ints(begin, end, wantInts.data(), room);
                const OzmNumberList gotInt = OzmNumberReadInts(begin, end, ints.data(), room, rules);
                ExpectSameList(gotInt, wantInt, "ints " + what);
                for (int i = 0; i < wantInt.mCount && i < gotInt.mCount; ++i)
                    EXPECT_EQ(ints[size_t(i)], wantInts[size_t(i)]) << what << " number " << i;
            }
        }
    }
}

const char* const kLists[] = {
    "1 2 3",
    " \t0.125 -2.5e3\n+.5 5. 7\r\n",
    "12345678 123456789 1234567 00000001 -2147483648 2147483647 2147483648",
    "0.1234567 12.345678 1.5e-3 1e22 1e23 9007199254740993 3.14159265358979323846",
    "1 2x 3",
    "1,2, 3 ,,4",
    "1e400 -1e400 2e-324 4.9e-324",
    "inf -Infinity nan +INF .5 -.5 . -",
    "+-1 --2 - 3",
    "99999999999999999999 -99999999999999999999 0x10",
    "5e 1e+ 1E3 7.25e-2",
    "1\v2\f3",
};

TEST(NumberText, ListsReadAsOneNumberAtATime)
{
    for (const char* text : kLists) CheckListAgainstModel(text);
    for (const RealCase& c : kReals)
        if (c.mText.size() < 64) CheckListAgainstModel(c.mText);
    for (const DecimalCase& c : kDecimals) CheckListAgainstModel(c.mText);
}

TEST(NumberText, ListsOfRandomTokensReadAsOneNumberAtATime)
{
    std::mt19937 random(20261217);
    const std::string bytes = "0123456789012345678901234567890123456789....++--eEx  \t,";
    std::uniform_int_distribution<size_t> pick(0, bytes.size() - 1);
    std::uniform_int_distribution<size_t> length(1, 40);
    for (int round = 0; round < 300; ++round)
    {
        std::string text(length(random), ' ');
        for (char& c : text) c = bytes[pick(random)];
        CheckListAgainstModel(text);
    }
}

// Lists read a plain decimal of up to eight digits from the words at its
// start and find the next from the first byte at or below ' ' in the
// sixteen bytes there, when that byte is a separator: texts where the two
// may disagree (a control byte or bytes above 0xF9 after the digits, a
// second point or sign, nine digits and more, tokens that fill the sixteen
// bytes, a blank that is no separator, lone digits before blanks and
// before other bytes, runs of lone digits read four at a time and broken
// by a byte that is no digit or no single space, nine to fourteen digits
// with a point and fifteen bytes, integers of up to seven digits and
// more), each with room after it
// for the sixteen bytes, at every cut.
TEST(NumberText, BlankListsOfPlainDecimalsReadAsOneNumberAtATime)
{
    using namespace std::string_literals;
    const std::string tail = " 1 -2 0.5 7 ";
    const std::string texts[] = {
        "0.995004 -0.0998334 0 -0 1 0.5 12345678 1234567.8 12345678.9 0.1234567 "s,
        "1.2345678 9 1.23456789 9 12.345678 99 -1234567.5 -0.00000001 00000000.5 "s,
        "1\x01 2 1.5\x02 -3\x1f 4"s,
        "1\0 2 1.5\0 3"s,
        "1\xfa 2 1.5\xff 3 12\xfb\xfb 4 0.5\x80 5"s,
        "1.2.3 1-2 -1-2 --1 -+1 +1 -.5 -5. .5 5. 5.e1 1e5 1E+5 2e-3"s,
        "123456789012345 1234567890123456 1234567890.123456 123456789.0123456 1.23456789012345"s,
        "-1234567.8 -12345678 -0.00000 0.00000000 00000000 -00000000.0 99999999.9"s,
        "7                  8\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t9\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n1"s,
        "inf -nan 0x10 1_0 1,5 1;5 1:5 1/5 9:"s,
        "0 1 9 -0 -1 +1 0\t5\n6\r0x 1. 2e3 3\x01 4\xfa 7- 8, 9.5 0 00 01 10 0"s,
        "0.5\v 2 0.25\f 3 -7\v8 12.5\f\f9 1,2 0.5, 3 ,4"s,
        "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1 9 8 7 6 5 4 3 2 1 0 "s,
        "0 1 2 3x 4 5 6 7\t8 9 0 1  2 3 4 5,6 7 8 9 0 1 2 / 3 4 5 6: 7 8 9 0\n1 2 3 4.5 6 7 8 9e1 "s,
        "0 1 2 -3 4 5 6 +7 8 9 0 .1 2 3 4 1\x01 2 3 4 5\xb9 6 7 8 9 \x30 0 0 0\x80"
        "0 0 0 0 "s,
        "1 2 3 : 4 5 ; 6 7 8 9 ( 0 ? 1 2 3 4 ! 5 6 7 8 * 9 0 1 2 "s,
        "0.00999983 -0.0998334 1.23456789012 -1.2345678901234 1.2345678901234 -1.234567890123 9.99999999999999 "s,
        "0.123456789x 1 0.1234567.89 1 0.12345678e5 1 -0.123456789\x01 1 12345678.12 1 1.2345678901234567 "s,
        "1234567 7654321 0 00 0000000 12345678 1 -1 +1 2147483647 2147483648 1234567x 1\t2\n3 45,6 7\x01 8 "s,
        "0.000000000 -0.0000000000 9007199.2547409 0.12345678\v 1 0.123456789\f 1 0.123456789, 1 0.1234567891 "s,
    };
    for (const std::string& text : texts) CheckListAgainstModel(text + tail);
}

// Lists read a decimal of up to eight bytes after its sign from one word,
// its point and end from one mask: each token first in a list (where
// whatever it holds is looked at under every set of rules), then all of
// them in one row. Points first, last and at every byte; signs, leading
// zeros; the end at every byte, at the ninth and past it; separators of
// each kind; bytes that are no digit, at and above 0x80 among them, after
// the point and after the digits; one or two digits more after the eight
// bytes.
TEST(NumberText, DecimalsOfOneWordReadAsOneNumberAtATime)
{
    using namespace std::string_literals;
    const std::string tail = " 0.5 1 -2.25 7 0.125 3 ";
    // The tokens, each ended by '|'.
    const std::string tokens =
        "1.5|12.25|123.125|1234.5|12345.6|123456.7|1234567.8|1234567.|1.234567|12.34567|0.607646|"
        "-0.794208|-123456.7|0.6076461|-0.6076461|12345678.|.5|5.|-.5|-5.|.|-.|- 0.5|+0.5|-+0.5|--0.5|"
        "-0.0|-0.000000|00.5|000000.1|0.000001|1.0000000|12.3456789|9.9999999|0.5x5|1.2\0013|0.1.2|1.5e|"
        "1.5e2|1.5E-2|0.5\xff|0.5-|1..5|0.\2655|0.\3005|1.\x80|1\xb0.5|1.5\xb0|0.5\xfa|0.5:1|0.5;1|0.5/1|"
        "9:9.5|0.9:9|.9:|1.5\0002|0.5,0.25|0.5, 0.25|0.606060\v0.5|0.707070\f1|0.5\t1.5|0.5\n1.5|"
        "0.5  1.5|0.5\r\n1|1.5\t|-0.5-|0.5 |1.5e5 |0.0333333|-0.0333333|0.00999983|-0.00999983|"
        "1234567.89|-1234567.89|0.123456789|0.607646x|0.0333333x|0.00999983x|0.0333333:|0.1234567\260|"
        "1.23456789e1|0.12345678.|1.0000000-|0.0333333\t|0.00999983,|9999999.99|0.99999999|"s;
    std::string row;
    for (size_t at = 0, bar = 0; (bar = tokens.find('|', at)) != std::string::npos; at = bar + 1)
    {
        const std::string token = tokens.substr(at, bar - at);
        CheckListAgainstModel(token + tail);
        row += token + " ";
    }
    CheckListAgainstModel(row + tail);
}

// Blank-parted integers are found 64 bytes at a time, from where each
// starts and ends, and read each from the word at its start, up to the
// first byte that is neither blank nor digit: lists long enough for that,
// with such a byte near the start, in the middle and past the first 64
// bytes (a sign, a point, a letter, a comma, a control byte, bytes at and
// above 0x80), integers of one to ten digits (nine and more are beyond a
// word), blank runs and integers across the 64th byte, and random lists of
// digits, blanks and a few other bytes.
TEST(NumberText, BlankListsOfIntegersReadAsOneNumberAtATime)
{
    using namespace std::string_literals;
    const std::string tail = " 12 345 6789 0 1 23456 7 89 ";
    const std::string lines[] = {
        "318 318 318 1 1 1 1 1 1 318 318 318 319 319 319 1 1 1 319 319 319 2 2 2 2 2 2 319 319 320"s,
        "12345678 87654321 00000001 99999999 1 22 333 4444 55555 666666 7777777 88888888 123456789 9"s,
        "1234567890 2147483647 2147483648 00000000000000000000042 -7 +8 9 10 11 12 13 14 15 16 17 18"s,
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 -30 31 32 33"s,
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 3.1 32 33"s,
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 32x 33"s,
        "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31,32 33"s,
        "5 1\x01 2 3\x1f 4 5\x80 6 7\xff 8 9\xb9 0 1\xfa 2 3\x7f 4 5/ 6 7: 8 9\0 0 1 2 3 4 5 6 7 8 9 0 1 2"s,
        "7\t\n\v\f\r 8                                                                 9 10 11 12 13"s,
        "123 456 789 012 345 678 901 234 567 890 123 456 789 012 345 678 1234567890123456789 4 5 6"s,
        "1 22 333 4444 55555 666666 7777777 88888888 999999999 1 22 333 4444 55555 666666 7777777 8"s,
    };
    for (const std::string& line : lines)
        for (size_t shift : {0, 1, 5}) CheckListAgainstModel(std::string(shift, '1') + " " + line + tail);

    std::mt19937 random(20261218);
    const std::string bytes = "0123456789012345678901234567890123456789          \t\n-+.x\x01\xc3";
    std::uniform_int_distribution<size_t> pick(0, bytes.size() - 1);
    std::uniform_int_distribution<size_t> length(70, 160);
    std::uniform_int_distribution<int> odd(0, 5);
    for (int round = 0; round < 60; ++round)
    {
        std::string text(length(random), ' ');
        // Most lists hold digits and blanks alone.
        const size_t choices = odd(random) == 0 ? bytes.size() : bytes.size() - 6;
        for (char& c : text) c = bytes[pick(random) % choices];
        CheckListAgainstModel(text);
    }
}

// Long random lists of reals, as files hold them and worse: runs of lone
// digits (matrices) broken at every place, signs, decimals of one to
// seventeen digits with the point anywhere, exponents, leading and
// trailing points, long runs of mixed blanks and bytes that are no number.
// Each list is read at every room, and cut at every byte with plenty of
// room, as the one-number reader reads it a number at a time; and as a
// line read on past its end, with blanks and the next line after it.
TEST(NumberText, RandomRealListsReadAsOneNumberAtATime)
{
    std::mt19937 random(20261218);
    auto below = [&random](unsigned n) { return unsigned(random() % n); };
    auto digits = [&](std::string& text, unsigned count) {
        for (unsigned k = 0; k < count; ++k) text += char('0' + below(10));
    };
    const char* const blanks[] = {" ",
                                  " ",
                                  " ",
                                  " ",
                                  "  ",
                                  "\t",
                                  "\n",
                                  " \r\n",
                                  "\t\t\t\t\t\t\t\t\t",
                                  "                                    ",
                                  "\n\n\n \t \n",
                                  "\v",
                                  "\f"};
    const char* const odd[] = {"x",     "\x01",  "\xff", ",",   "inf", "-nan", "+",   "-",    ".", "..5",
                               "1.2.3", "0x1p3", "5e",   "1e+", "--1", "+-2",  "1-2", "\x80", "9:"};
    auto token = [&](std::string& text) {
        switch (below(12))
        {
        case 0:
        case 1:
        case 2:
            // A run of lone digits, each with one space after it but the last.
            for (unsigned k = 0, n = 1 + below(12); k < n; ++k)
            {
                if (k) text += ' ';
                digits(text, 1);
            }
            return;
        case 3:
            text += below(2) ? "-" : "+";
            digits(text, 1);
            return;
        case 4:
        case 5:
        case 6:
        case 7:
        {
            // A decimal of 1 to 17 digits, the point anywhere or nowhere.
            if (below(3) == 0) text += '-';
            const unsigned count = 1 + below(17), point = below(count + 2);
            for (unsigned k = 0; k < count; ++k)
            {
                if (k == point) text += '.';
                digits(text, 1);
            }
            if (point == count) text += '.';
            return;
        }
        case 8:
        {
            if (below(2)) text += '-';
            digits(text, 1 + below(4));
            if (below(2))
            {
                text += '.';
                digits(text, below(8));
            }
            text += below(2) ? 'e' : 'E';
            if (below(2)) text += below(2) ? '-' : '+';
            digits(text, below(4));
            return;
        }
        case 9:
            text += below(2) ? "-." : ".";
            digits(text, 1 + below(9));
            return;
        case 10:
            text += odd[below(std::size(odd))];
            return;
        default:
            text += "0.99995 -0.00999983 0 0.501 0.0333333 1.03333 0 1 0 0 1 0 0 0 0 1";
            return;
        }
    };

    OzmNumberListRules pastRules;
    pastRules.mSeparated = false;
    std::vector<double> got, want;
    for (int round = 0; round < 120; ++round)
    {
        std::string text;
        // Mostly lists the readers take whole; one in three with other bytes.
        const bool clean = below(3) != 0;
        for (unsigned k = 0, n = 4 + below(40); k < n; ++k)
        {
            if (k) text += blanks[below(std::size(blanks))];
            if (clean)
            {
                const size_t at = text.size();
                token(text);
                if (text.find_first_not_of("0123456789.- \t\n\r\v\f", at) != std::string::npos) text.resize(at, ' ');
            }
            else
                token(text);
        }
        if (below(2)) text += blanks[below(std::size(blanks))];
        const std::vector<char> exact(text.begin(), text.end());
        const char* begin = exact.data();
        const int most = int(text.size()) + 1;
        got.assign(size_t(most), 0.0);
        want.assign(size_t(most), 0.0);
        auto check = [&](const char* end, int room, const OzmNumberListRules& rules, const std::string& what) {
            const OzmNumberList wantList = OzmNumberListModel{rules}.Reals(begin, end, want.data(), room);
            const OzmNumberList gotList = OzmNumberReadReals(begin, end, got.data(), room, rules);
            ExpectSameList(gotList, wantList, what);
            for (int i = 0; i < wantList.mCount && i < gotList.mCount; ++i)
                ASSERT_TRUE(SameReal(got[size_t(i)], want[size_t(i)])) << what << " number " << i;
        };
        for (const auto& [name, rules] : ListRules())
        {
            for (int room = 0; room <= most; ++room)
                check(begin + text.size(), room, rules,
                      std::string(name) + " room " + std::to_string(room) + ": " + text);
            for (size_t cut = 0; cut < text.size(); ++cut)
                check(begin + cut, most, rules, std::string(name) + " cut " + std::to_string(cut) + ": " + text);
        }

        // The same list as a line: blanks and a line feed after its end,
        // then numbers of the next line, which are never taken.
        const std::string line = text + blanks[below(4)] + "\n1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 0.5 7\n";
        const std::vector<char> lineBytes(line.begin(), line.end());
        begin = lineBytes.data();
        OzmNumberListRules past = pastRules;
        past.mReadable = begin + line.size();
        for (int room : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, most})
            check(begin + text.size(), room, past, "line room " + std::to_string(room) + ": " + text);
    }
}

// Long lists of printed reals, as exporters write them: each number is
// from_chars' value of its text.
TEST(NumberText, BlankListsOfPrintedRealsMatchFromChars)
{
    std::mt19937_64 random(1217);
    std::uniform_real_distribution<double> magnitude(-9.0, 9.0);
    const char* const blanks[] = {" ", " ", " ", "  ", "\n", "\t", " \r\n"};
    std::string text;
    std::vector<std::pair<size_t, size_t>> tokens;
    char number[64];
    for (int i = 0; i < 40000; ++i)
    {
        const double value = std::pow(10.0, magnitude(random)) * (random() % 2 ? 1.0 : -1.0);
        int length = 0;
        switch (random() % 5)
        {
        case 0:
            length = OzmNumberFormatGeneral6(number, value);
            break;
        case 1:
            length = std::snprintf(number, sizeof number, "%.*f", int(random() % 10), value);
            break;
        case 2:
            length = std::snprintf(number, sizeof number, "%.9g", value);
            break;
        case 3:
            length = std::snprintf(number, sizeof number, "%.17g", value);
            break;
        default:
            length = std::snprintf(number, sizeof number, "%d", int(value));
            break;
        }
        tokens.emplace_back(text.size(), size_t(length));
        text.append(number, size_t(length));
        text += blanks[random() % 7];
    }
    OzmNumberListRules digits;
    digits.mDigitsFirst = true;
    std::vector<double> values(tokens.size() + 1);
    for (const OzmNumberListRules& rules : {OzmNumberListRules{}, digits})
    {
        const OzmNumberList list =
            OzmNumberReadReals(text.data(), text.data() + text.size(), values.data(), int(values.size()), rules);
        ASSERT_EQ(list.mStop, OzmNumberList::eEnd);
        ASSERT_EQ(list.mCount, int(tokens.size()));
        for (size_t i = 0; i < tokens.size(); ++i)
        {
            const char* token = text.data() + tokens[i].first;
            double expected = 0.0;
            std::from_chars(token, token + tokens[i].second, expected);
            ASSERT_TRUE(SameReal(values[i], expected)) << std::string(token, tokens[i].second);
        }
    }
}

// The model checked by hand where it matters most to callers.
// A line's numbers read with the text after its end let in (blanks, its
// line feed and the next line's numbers) read as within the line alone:
// none of the next line is taken, and no number stops elsewhere.
TEST(NumberText, LinesReadOnPastTheirEndAsWithin)
{
    const char* const lines[] = {
        "0.010000 0.020000 0.043000",
        "0.000000 0.000000 1.000000",
        "0.5 0.25",
        "1 2 3",
        "0 0 0 1",
        "1 0 0 0 0 1",
        "-0.995004 1.5e-3 7",
        "1.5x 2",
        "12345678.9 0.00999983 1.23456789012",
        "123456789012345678901234 5",
        "1",
        "-.5",
        "",
        "nan 1 2",
        "0 0 0 0 0 0 0 0 0 0 0 0",
    };
    for (const char* line : lines)
        for (const char* after : {"", " ", "\t \r", "   \t\t   \r\r \t"})
        {
            const std::string text = std::string(line) + after + "\n5 6 7 8 9.5 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8\n";
            const char* begin = text.data();
            const char* end = begin + std::strlen(line);
            OzmNumberListRules within;
            within.mSeparated = false;
            OzmNumberListRules past = within;
            past.mReadable = begin + text.size();
            for (int room = 0; room <= 6; ++room)
            {
                double want[6] = {}, got[6] = {};
                const std::string what =
                    "\"" + std::string(line) + "\" then \"" + after + "\" room " + std::to_string(room);
                const OzmNumberList wantList = OzmNumberReadReals(begin, end, want, room, within);
                const OzmNumberList gotList = OzmNumberReadReals(begin, end, got, room, past);
                ExpectSameList(gotList, wantList, what);
                for (int i = 0; i < wantList.mCount && i < gotList.mCount; ++i)
                    EXPECT_TRUE(SameReal(got[i], want[i])) << what << " number " << i;
            }
        }
}

TEST(NumberText, ListsStopWhereCallersLookForTheCause)
{
    double reals[4] = {};
    int ints[4] = {};
    const std::string text = "1 2x 3";
    OzmNumberList list = OzmNumberReadReals(text.data(), text.data() + text.size(), reals, 4);
    EXPECT_EQ(list.mStop, OzmNumberList::eNotANumber);
    EXPECT_EQ(list.mCount, 1);
    EXPECT_EQ(list.mAt, text.data() + 2);

    const std::string wide = "7 -2147483648 2147483648";
    list = OzmNumberReadInts(wide.data(), wide.data() + wide.size(), ints, 4);
    EXPECT_EQ(list.mStop, OzmNumberList::eOutOfRange);
    EXPECT_EQ(list.mCount, 2);
    EXPECT_EQ(ints[1], INT_MIN);
    EXPECT_EQ(list.mAt, wide.data() + 14);

    const std::string full = "1 2 3 ";
    list = OzmNumberReadReals(full.data(), full.data() + full.size(), reals, 2);
    EXPECT_EQ(list.mStop, OzmNumberList::eFull);
    EXPECT_EQ(list.mAt, full.data() + 4);
    list = OzmNumberReadReals(full.data(), full.data() + full.size(), reals, 3);
    EXPECT_EQ(list.mStop, OzmNumberList::eEnd);
    EXPECT_EQ(list.mAt, full.data() + full.size());

    const std::string far = "1e400 2";
    list = OzmNumberReadReals(far.data(), far.data() + far.size(), reals, 4);
    EXPECT_EQ(list.mStop, OzmNumberList::eEnd);
    EXPECT_TRUE(list.mOutOfRange);
    EXPECT_EQ(reals[0], kInf);

    OzmNumberListRules digits;
    digits.mDigitsFirst = true;
    const std::string words = "1 inf";
    list = OzmNumberReadReals(words.data(), words.data() + words.size(), reals, 4, digits);
    EXPECT_EQ(list.mStop, OzmNumberList::eNotANumber);
    EXPECT_EQ(list.mCount, 1);
}

// --- Every table again, with a decimal comma in the process locale -------------

TEST(NumberText, TheProcessLocaleChangesNothing)
{
    OzmCommaLocaleScope comma;
    if (!comma.Available()) GTEST_SKIP() << "no locale with a decimal comma installed";
    char probe[8];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
    for (const DecimalCase& c : kDecimals) CheckDecimal(c);
    for (const RangeCase& c : kRanges) CheckRange(c);
    for (const RealCase& c : kReals) CheckReal(c);
    for (const char* list : kLists) CheckListAgainstModel(list);
    char text[kOzmNumberFixedRoom];
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatGeneral(text, 1.5, 6))), "1.5");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatFixed(text, sizeof text, 1.5, 6))), "1.500000");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatExact(text, 0.25, 15))), "0.25");
    EXPECT_EQ(std::string(text, size_t(OzmNumberFormatTrimmed(text, 2.5f, 6))), "2.5");
    EXPECT_EQ(Shortest(-1.25e-7), "-1.25e-07");
}
}  // namespace
