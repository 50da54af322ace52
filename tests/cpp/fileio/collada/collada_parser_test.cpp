// The Collada grammar without a manager: numbers in any locale, sources
// and their accessors, and mesh geometry with every index checked.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fileio/collada/collada_parser.h"
#include "support/comma_locale.h"

namespace {
// Receives the parser's messages and sorts them by severity, so a test can count them and compare
// their text. Each text is copied into a string, so it does not depend on the caller's buffer
// after the call.
struct Collected : OzmColladaMessages
{
    std::vector<std::string> mErrors, mWarnings, mCorrupt;
    void Error(const char* text) override { mErrors.push_back(text); }
    void Warning(const char* text) override { mWarnings.push_back(text); }
    void Corrupt(const char* text) override { mCorrupt.push_back(text); }
};

// --- Numbers --------------------------------------------------------------------

struct RealCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* mId;
    const char* mText;
    bool mRead;
    double mValue;
    bool mNegative;  // for zeros and infinities: the sign kept
};
const double kInf = std::numeric_limits<double>::infinity();
// Out of range is not a failure: 1e2000 reads as infinity and 1e-2000 as zero, each with the sign
// of its text. The words inf and nan are refused, so an infinity from the reader comes from digits
// that overflowed. The byte above 127 is there because such a byte is negative where char is
// signed.
const RealCase kReals[] = {
    {"exponent", "1.5e3", true, 1500.0, false},
    {"leading_point", "-.5", true, -0.5, true},
    {"plus_sign", "+7", true, 7.0, false},
    {"huge", "1e2000", true, kInf, false},
    {"huge_negative", "-1e2000", true, -kInf, true},
    {"tiny", "1e-2000", true, 0.0, false},
    {"tiny_negative", "-1e-2000", true, 0.0, true},
    {"overflow_in_scaling", "1e400", true, kInf, false},
    {"nearest_double", "0.1", true, 0.1, false},
    {"blanks_first", " \t\n2.25", true, 2.25, false},
    {"word", "abc", false, 0.0, false},
    {"infinity_word", "inf", false, 0.0, false},
    {"nan_word", "-nan", false, 0.0, false},
    {"lone_point", ".", false, 0.0, false},
    {"byte_above_127", "\xC3\xA9", false, 0.0, false},
};

class ColladaReal : public testing::TestWithParam<RealCase>
{};

TEST_P(ColladaReal, ReadsTheNearestDoubleWithItsSign)
{
    const RealCase& c = GetParam();
    // A value that no row expects, so a refused read has to write 0.0 itself to pass the check
    // below.
    double value = -99.0;
    const char* next = OzmColladaReadReal(c.mText, nullptr, value);
    EXPECT_EQ(next != nullptr, c.mRead);
    if (!c.mRead)
    {
        EXPECT_EQ(value, 0.0);
        return;
    }
    EXPECT_EQ(value, c.mValue);
    // 0.0 == -0.0 holds, so the comparison above cannot tell "1e-2000" from "-1e-2000"; only the
    // sign bit does.
    EXPECT_EQ(std::signbit(value), c.mNegative);
}

INSTANTIATE_TEST_SUITE_P(Table, ColladaReal, testing::ValuesIn(kReals),
                         [](const testing::TestParamInfo<RealCase>& row) { return std::string(row.param.mId); });

// An integer past the range is still a well-formed token: the reader returns a next position, sets
// the overflow flag and gives 0. Only text that is no integer, such as "x", returns null. A caller
// must therefore look at both the pointer and the flag.
TEST(ColladaNumbers, IntegersOutsideThirtyTwoBitsAreRefusedNotWrapped)
{
    struct Case
    {
        const char* mText;
        bool mRead;
        bool mOverflow;
        int mValue;
    };
    // Both ends of the range and the first value beyond each. 4294967296 is 2^32 and would wrap to
    // 0, the same value an overflow gives, so for that row the flag alone shows the difference.
    const Case cases[] = {{"2147483647", true, false, 2147483647},
                          {"-2147483648", true, false, INT32_MIN},
                          {"2147483648", true, true, 0},
                          {"4294967296", true, true, 0},
                          {"-2147483649", true, true, 0},
                          {"+5", true, false, 5},
                          {"x", false, false, 0}};
    for (const Case& c : cases)
    {
        // Starts at -1, which no row expects, so the 0 of a refused or overflowing read must have
        // been written by the reader.
        int value = -1;
        bool overflow = false;
        const char* next = OzmColladaReadInt(c.mText, nullptr, value, overflow);
        EXPECT_EQ(next != nullptr, c.mRead) << c.mText;
        EXPECT_EQ(overflow, c.mOverflow) << c.mText;
        EXPECT_EQ(value, c.mValue) << c.mText;
    }
    OzmArray<int> values;
    OzmString why;
    // The same rule through the list reader: 4294967297 would wrap to 1, an index that looks
    // valid, so the list has to fail rather than go on to 3.
    EXPECT_FALSE(OzmColladaReadInts("1 2 4294967297 3", values, why));
    EXPECT_NE(std::string(why.Buffer()).find("outside 32 bits"), std::string::npos);
    values.Clear();
    EXPECT_FALSE(OzmColladaReadInts("1 2x", values, why));
}

// The C library's number functions follow the locale's decimal separator, so under a comma locale
// "1.5" could stop after the 1. The test needs such a locale on the machine and is skipped where
// there is none.
TEST(ColladaNumbers, ReadAlikeUnderACommaLocale)
{
    OzmCommaLocaleScope locale;
    if (!locale.Available()) GTEST_SKIP() << "no locale with a decimal comma";
    OzmArray<double> values;
    OzmString why;
    ASSERT_TRUE(OzmColladaReadReals("1.5 -2.25e1 3", values, -1, why)) << why.Buffer();
    ASSERT_EQ(values.GetCount(), 3);
    EXPECT_EQ(values.GetAt(0), 1.5);
    EXPECT_EQ(values.GetAt(1), -22.5);
    // A comma is no decimal separator in a file.
    values.Clear();
    // Had the comma been taken as the separator, this would read as the single number 1.5 and
    // succeed.
    EXPECT_FALSE(OzmColladaReadReals("1,5", values, -1, why));
}

TEST(ColladaNumbers, ListsStopAtTheirCountAndReserveNoMoreThanTheTextHolds)
{
    OzmArray<double> values;
    OzmString why;
    // The third number is one past the limit of two, so the read fails instead of dropping it in
    // silence.
    EXPECT_FALSE(OzmColladaReadReals("1 2 3", values, 2, why));
    values.Clear();
    // A count of a billion over four numbers: room for the numbers only.
    ASSERT_TRUE(OzmColladaReadReals("1 2 3 4", values, 1000000000, why));
    EXPECT_EQ(values.GetCount(), 4);
    // The bound leaves the array some slack over the four numbers but rules out a reserve taken
    // from the stated count, which comes from the file and may be far larger than the text.
    EXPECT_LT(values.GetCapacity(), 16);
}

// --- Sources ----------------------------------------------------------------------

bool ReadSource(const std::string& xml, OzmColladaSource& source, OzmString& why)
{
    // Static, so the parsed document outlives the call and lasts until the next one; callers
    // finish with one source before they read another. When the XML itself does not parse, the
    // function returns false without touching why, which lets the tests tell a malformed test text
    // from a refused source.
    static OzmXmlReader reader;
    if (!reader.ParseMemory(xml.data(), xml.size())) return false;
    return OzmColladaReadSource(reader.Root(), source, why);
}

// --- Names ----------------------------------------------------------------------

// Names part at blanks only: control bytes other than blanks and bytes
// above 0x7F belong to the name, whatever its length against the eight
// bytes read at once. Every cut of each text, against a split byte by byte.
TEST(ColladaNames, PartAtBlanksOnlyAtEveryCut)
{
    using namespace std::string_literals;
    // Space and the five codes from tab to carriage return. A byte above 0x7F fails both tests
    // whether char is signed (negative, below tab) or unsigned (above carriage return), so it
    // counts as part of a name.
    const auto isBlank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    // Some literals are split after a hex escape because the escape takes in each hex digit that
    // follows: "\x1f" joined to "end" would swallow the e. The adjacent pieces are joined again
    // after the escapes are read.
    const std::string texts[] = {
        "LINEAR LINEAR BEZIER STEP HERMITE LINEAR"s,
        "  a\tbb\n\nccc\r\vdddd\feeeee  ffffffffffffffff ggggggg hhhhhhhhh "s,
        "joint\x01name\x1f"
        "end a\x7f"
        "b caf\xc3\xa9_root \xff\xfe\x80 x"s,
        "12345678 1234567\x0e so\x10inside 0123456789abcdefghijklmnopqrstuvwxyz"s,
        "\t\t\t\t\t\t\t\t\t\t   name_that_runs_well_past_sixteen_bytes\x02\x03 z"s,
        // Runs of one name, their blanks changing, a longer or shorter name
        // breaking them.
        "LINEAR LINEAR LINEAR  LINEAR  LINEAR\tLINEAR LINEARX LINEAR LINEA LINEAR LINEAR"s,
        "a a a aa a a\n\na\n\na\n\n a a"s,
    };
    // Cutting at each length puts the end of the text inside names, inside runs of blanks and at
    // different distances from an eight-byte step, so the handling of the last few bytes is tested
    // along with the middle.
    for (const std::string& text : texts)
        for (size_t length = 0; length <= text.size(); ++length)
        {
            const std::string cut = text.substr(0, length);
            std::vector<std::string> want;
            // The reference split, one byte at a time: skip a blank, or else run j to the next
            // blank or the end and take what lies between. For "a bb" it gives "a" and "bb"; a
            // text of blanks only gives nothing.
            for (size_t i = 0; i < cut.size();)
            {
                if (isBlank(cut[i]))
                {
                    ++i;
                    continue;
                }
                size_t j = i;
                while (j < cut.size() && !isBlank(cut[j])) ++j;
                want.push_back(cut.substr(i, j - i));
                i = j;
            }
            OzmColladaNames names;
            ASSERT_TRUE(names.Read(cut)) << cut;
            std::vector<std::string> got;
            for (int i = 0; i < names.GetCount(); ++i) got.emplace_back(names.GetAt(i));
            // Compares the whole lists, so a name split in two, two names joined or an extra empty
            // name all show up.
            EXPECT_EQ(got, want) << cut;
            if (want.empty()) continue;
            // Fewer names allowed: refused, with that many kept.
            for (size_t allowed = 0; allowed < want.size(); ++allowed)
            {
                // The same object is read again for each limit, so the count must start over each
                // time. With three names in the cut, limits 0, 1 and 2 each fail and leave 0, 1
                // and 2 names.
                EXPECT_FALSE(names.Read(cut, OzmInt64(allowed))) << cut;
                EXPECT_EQ(names.GetCount(), int(allowed)) << cut;
            }
        }
}

// Item i starts at offset + i * stride in the array. With offset 1 and stride 3, item 1 starts at
// position 4, so "9 1 2 3 4 5 6" gives 4 5 6 for it and the leading 9 is never read.
TEST(ColladaSource, ReadsItemsThroughCountStrideAndOffset)
{
    struct Case
    {
        const char* mId;
        const char* mXml;
        // Components are the numbers taken from the source for an item; width is how many are
        // written out. Where width is larger, the rest is filled with the value given to Read:
        // three components in a width of four turn 4 5 6 into 4 5 6 1.
        int mComponents, mWidth;
        std::vector<double> mExpected;
    };
    // In the first row the stride is wider than the two components asked for, so the third number
    // of each item is skipped: 1 2 and 4 5. Without an accessor each number of the array is an
    // item of its own, so three numbers give a count of three.
    const Case cases[] = {
        {"two_of_stride_three",
         R"(<source id="s"><float_array count="6">1 2 3 4 5 6</float_array>
            <technique_common><accessor count="2" stride="3"/></technique_common></source>)",
         2,
         2,
         {1, 2, 4, 5}},
        {"filled_to_four",
         R"(<source id="s"><float_array count="6">1 2 3 4 5 6</float_array>
            <technique_common><accessor count="2" stride="3"/></technique_common></source>)",
         3,
         4,
         {1, 2, 3, 1, 4, 5, 6, 1}},
        {"offset_applied",
         R"(<source id="s"><float_array count="7">9 1 2 3 4 5 6</float_array>
            <technique_common><accessor count="2" stride="3" offset="1"/></technique_common></source>)",
         3,
         3,
         {1, 2, 3, 4, 5, 6}},
        {"no_accessor_counts_the_array",
         R"(<source id="s"><float_array count="3">7 8 9</float_array></source>)",
         1,
         1,
         {7, 8, 9}},
    };
    for (const Case& c : cases)
    {
        OzmColladaSource source;
        OzmString why;
        ASSERT_TRUE(ReadSource(c.mXml, source, why)) << c.mId << ": " << why.Buffer();
        std::vector<double> got;
        for (int item = 0; item < source.mCount; ++item)
        {
            // Four slots hold the widest row. Zeroed, so a slot that Read leaves unwritten shows
            // as 0 where the fill value 1 is expected.
            double out[4] = {};
            source.Read(item, c.mComponents, c.mWidth, 1.0, out);
            got.insert(got.end(), out, out + c.mWidth);
        }
        EXPECT_EQ(got, c.mExpected) << c.mId;
    }
}

TEST(ColladaSource, BrokenStructuresAreRefused)
{
    struct Case
    {
        const char* mId;
        const char* mXml;
    };
    // A count from the file must agree with the numbers really there. 4294967299 is 2^32 + 3 and
    // would wrap to 3, exactly the length of its array, so only a range check catches it. The
    // accessor of five items at stride 3 needs 15 numbers and has 3. A number that overflows to
    // infinity is refused here, although the number reader accepts it.
    const Case cases[] = {
        {"array_count_above_numbers", R"(<source><float_array count="2000000000">1 2 3</float_array></source>)"},
        {"more_numbers_than_count", R"(<source><float_array count="2">1 2 3</float_array></source>)"},
        {"stride_zero", R"(<source><float_array count="3">1 2 3</float_array>
            <technique_common><accessor count="1" stride="0"/></technique_common></source>)"},
        {"negative_count", R"(<source><float_array count="3">1 2 3</float_array>
            <technique_common><accessor count="-1" stride="3"/></technique_common></source>)"},
        {"accessor_past_numbers", R"(<source><float_array count="3">1 2 3</float_array>
            <technique_common><accessor count="5" stride="3"/></technique_common></source>)"},
        {"count_beyond_32_bits", R"(<source><float_array count="4294967299">1 2 3</float_array></source>)"},
        {"not_finite", R"(<source><float_array count="3">1 1e999 3</float_array></source>)"},
        {"not_finite_last_negative", R"(<source><float_array count="3">1 2 -1e999</float_array></source>)"},
        {"not_a_number", R"(<source><float_array count="3">1 x 3</float_array></source>)"},
    };
    for (const Case& c : cases)
    {
        OzmColladaSource source;
        OzmString why;
        EXPECT_FALSE(ReadSource(c.mXml, source, why)) << c.mId;
        // A refusal must give a cause. This also catches a row whose XML does not parse, since
        // ReadSource then returns false and leaves the text empty.
        EXPECT_GT(why.GetLen(), 0u) << c.mId;
    }
}

TEST(ColladaSource, AnOverflowAnywhereInTheArrayIsRefused)
{
    // Arrays checked in blocks and a tail: every length around a block,
    // the overflow (either sign) at every place, and none.
    for (int count = 1; count <= 26; ++count)
        for (int bad = -1; bad < count; ++bad)
        {
            // bad is the place of the overflow, or -1 for none; odd places overflow to minus
            // infinity and even ones to plus. For count 3 and bad 1 the text is "0.5 -1e999 2.5 ".
            std::string numbers;
            for (int i = 0; i < count; ++i)
                numbers += i != bad ? std::to_string(i) + ".5 " : (i % 2 ? "-1e999 " : "1e999 ");
            // The count attribute matches the numbers written, so nothing but the overflow can
            // cause a refusal.
            const std::string xml =
                "<source><float_array count=\"" + std::to_string(count) + "\">" + numbers + "</float_array></source>";
            OzmColladaSource source;
            OzmString why;
            EXPECT_EQ(ReadSource(xml, source, why), bad < 0) << count << " " << bad;
            if (bad >= 0)
            {
                // The exact cause is compared, so a refusal for another reason, such as a wrong
                // count at a block's edge, does not pass.
                EXPECT_STREQ(why.Buffer(), "a number that is not finite") << count << " " << bad;
            }
        }
}

// --- Meshes -----------------------------------------------------------------------

const char kPositions[] = R"(
  <source id="p"><float_array count="15">0 0 0 1 0 0 1 1 0 0 1 0 2 2 2</float_array>
    <technique_common><accessor count="5" stride="3"/></technique_common></source>
  <source id="n"><float_array count="18">0 0 1 0 0 1 0 0 1 0 0 1 0 0 1 0 0 1</float_array>
    <technique_common><accessor count="6" stride="3"/></technique_common></source>
  <source id="t"><float_array count="8">0 0 1 0 1 1 0 1</float_array>
    <technique_common><accessor count="4" stride="2"/></technique_common></source>
  <vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
)";

// A parsed mesh together with what it came from. Members are destroyed in reverse order, so the
// reader, declared first, outlives the mesh data read from it. mOk starts false, so a document
// that never reached the mesh parser does not count as a success.
struct Parsed
{
    OzmXmlReader mReader;
    OzmColladaMeshData mData;
    Collected mMessages;
    bool mOk = false;
};

// Puts the primitives behind a shared set of sources: five points (0 to 4), six normals (0 to 5)
// and four UVs (0 to 3). These sizes decide which indices in the tests are in range. A fatal check
// here leaves only this helper, not the test that called it, so callers test mOk themselves. The
// id "g" turns up again in the messages they compare.
void ParseMesh(Parsed& parsed, const std::string& primitives, std::vector<const char*> symbols = {})
{
    const std::string xml = std::string("<mesh>") + kPositions + primitives + "</mesh>";
    ASSERT_TRUE(parsed.mReader.ParseMemory(xml.data(), xml.size())) << parsed.mReader.ErrorText();
    // The order of the symbols matters: a polygon's material is the position of its symbol in this
    // array.
    OzmArray<const char*> bound;
    for (const char* symbol : symbols) bound.Add(symbol);
    parsed.mOk = OzmColladaParseMesh(parsed.mReader.Root(), "g", bound, parsed.mData, parsed.mMessages);
}

// The corners of one polygon as point indices. Corners lie in one flat array; the polygon's start
// and its size cut out its part.
std::vector<int> Polygon(const OzmColladaMeshData& data, int polygon)
{
    const int begin = data.mPolygonStarts.GetAt(polygon);
    return std::vector<int>(data.mCorners.GetArray() + begin,
                            data.mCorners.GetArray() + begin + data.PolygonSize(polygon));
}

std::vector<int> Ints(const OzmArray<int>& array)
{
    return std::vector<int>(array.GetArray(), array.GetArray() + array.GetCount());
}

// Finds a layer by kind and set number together, since one kind may appear in several sets.
// Returns null when there is none.
const OzmColladaLayerData* Layer(const OzmColladaMeshData& data, EOzmColladaLayerKind kind, int layer)
{
    for (int i = 0; i < data.mLayers.GetCount(); ++i)
        if (data.mLayers.GetAt(i)->mKind == kind && data.mLayers.GetAt(i)->mLayer == layer)
            return data.mLayers.GetAt(i);
    return nullptr;
}

TEST(ColladaMesh, TrianglesTakeCornersAndNormalsByOffset)
{
    Parsed parsed;
    // The highest offset is 1, so the integers are taken in pairs of point and normal: (0,0) (1,1)
    // (2,2) for the first triangle and (2,3) (1,4) (3,5) for the second. The points make corners 0
    // 1 2 and 2 1 3, the normals run from 0 to 5.
    ParseMesh(parsed, R"(<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="NORMAL" source="#n" offset="1"/><p>0 0 1 1 2 2 2 3 1 4 3 5</p></triangles>)");
    ASSERT_TRUE(parsed.mOk);
    ASSERT_EQ(parsed.mData.PolygonCount(), 2);
    EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Polygon(parsed.mData, 1), (std::vector<int>{2, 1, 3}));
    const OzmColladaLayerData* normals = Layer(parsed.mData, eOzmColladaNormal, 0);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(Ints(normals->mIndices), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // Counts the normals in the source (18 numbers at stride 3), not the indices that use them;
    // here both happen to be six.
    EXPECT_EQ(normals->ItemCount(), 6);
}

TEST(ColladaMesh, OffsetsSetsAndPolygonKinds)
{
    {
        // One offset for both: each integer is the point and the normal.
        Parsed parsed;
        ParseMesh(parsed, R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <input semantic="NORMAL" source="#n" offset="0"/><p>3 1 2</p></triangles>)");
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{3, 1, 2}));
        EXPECT_EQ(Ints(Layer(parsed.mData, eOzmColladaNormal, 0)->mIndices), (std::vector<int>{3, 1, 2}));
    }
    {
        // The vertex second in each tuple; an input without offset reads 0.
        Parsed parsed;
        // The pairs are (5,0) (4,1) (3,2), normal first. Were the vertex assumed to come first,
        // the corners would be 5 4 3, and 5 is past the last point.
        ParseMesh(parsed, R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="1"/>
            <input semantic="NORMAL" source="#n"/><p>5 0 4 1 3 2</p></triangles>)");
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Ints(Layer(parsed.mData, eOzmColladaNormal, 0)->mIndices), (std::vector<int>{5, 4, 3}));
    }
    {
        // A TEXCOORD of set 1 fills layer 1.
        Parsed parsed;
        // The vcount of 4 and 3 splits seven pairs: the first four make polygon 0, the other three
        // polygon 1. The second polygon uses point 4 with UV 3, so a mix-up of the two index lists
        // would show.
        ParseMesh(parsed, R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <input semantic="TEXCOORD" source="#t" offset="1" set="1"/><vcount>4 3</vcount>
            <p>0 0 1 1 2 2 3 3 0 0 2 2 4 3</p></polylist>)");
        ASSERT_TRUE(parsed.mOk);
        // Only set 1 is used, yet the count is 2: it reaches up to the highest set in use, and
        // layer 0 is counted although it has no UVs.
        EXPECT_EQ(parsed.mData.mLayerCount, 2);
        ASSERT_EQ(parsed.mData.PolygonCount(), 2);
        EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(Polygon(parsed.mData, 1), (std::vector<int>{0, 2, 4}));
        const OzmColladaLayerData* uvs = Layer(parsed.mData, eOzmColladaUV, 1);
        ASSERT_NE(uvs, nullptr);
        EXPECT_EQ(Ints(uvs->mIndices), (std::vector<int>{0, 1, 2, 3, 0, 2, 3}));
        EXPECT_EQ(uvs->mWidth, 2);
    }
    {
        // <polygons>: each <p> one polygon; a shorter list after a longer
        // one keeps nothing of it.
        Parsed parsed;
        // Here the size of a polygon is the number of corners in its own list, with no vcount to
        // give it: four and then three.
        ParseMesh(parsed, R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 3</p><p>1 2 4</p></polygons>)");
        ASSERT_TRUE(parsed.mOk);
        ASSERT_EQ(parsed.mData.PolygonCount(), 2);
        EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2, 3}));
        EXPECT_EQ(Polygon(parsed.mData, 1), (std::vector<int>{1, 2, 4}));
    }
}

TEST(ColladaMesh, LayersOfLaterPrimitivesStayInStepWithTheCorners)
{
    // The first primitive has no UVs, the second has; the first one's
    // corners take UV 0, so every corner has exactly one index.
    Parsed parsed;
    ParseMesh(parsed, R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>
        <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="TEXCOORD" source="#t" offset="1"/><p>0 3 2 2 3 1</p></triangles>)");
    ASSERT_TRUE(parsed.mOk);
    const OzmColladaLayerData* uvs = Layer(parsed.mData, eOzmColladaUV, 0);
    ASSERT_NE(uvs, nullptr);
    // Three zeros stand for the first triangle. The second one's pairs (0,3) (2,2) (3,1) add 3 2
    // 1. Without the zeros its UVs would be taken for the first triangle's corners.
    EXPECT_EQ(Ints(uvs->mIndices), (std::vector<int>{0, 0, 0, 3, 2, 1}));
}

TEST(ColladaMesh, MaterialsBySymbol)
{
    // Three triangles, each with its own symbol. The text is parsed once with two symbols bound
    // and once with none, so only the bindings differ. The inputs give no offset, which reads as
    // 0.
    const std::string two =
        R"(<triangles count="1" material="a"><input semantic="VERTEX" source="#v"/><p>0 1 2</p></triangles>
        <triangles count="1" material="b"><input semantic="VERTEX" source="#v"/><p>0 2 3</p></triangles>
        <triangles count="1" material="zz"><input semantic="VERTEX" source="#v"/><p>1 2 3</p></triangles>)";
    {
        Parsed parsed;
        ParseMesh(parsed, two, {"a", "b"});
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(parsed.mData.mMaterialMapping, OzmColladaMeshData::eByPolygon);
        // Symbol "a" is bound at position 0 and "b" at 1. "zz" is not bound, so its polygon gets
        // -1 and keeps its place in the list, which holds one entry per polygon.
        EXPECT_EQ(Ints(parsed.mData.mPolygonMaterials), (std::vector<int>{0, 1, -1}));
    }
    {
        Parsed parsed;
        ParseMesh(parsed,
                  R"(<triangles count="1" material="a"><input semantic="VERTEX" source="#v"/><p>0 1 2</p></triangles>)",
                  {"a"});
        ASSERT_TRUE(parsed.mOk);
        // With one material for the whole mesh no list by polygon is needed; the single index is
        // kept on its own.
        EXPECT_EQ(parsed.mData.mMaterialMapping, OzmColladaMeshData::eAllSame);
        EXPECT_EQ(parsed.mData.mAllSameMaterial, 0);
    }
    {
        Parsed parsed;
        ParseMesh(parsed, two);
        ASSERT_TRUE(parsed.mOk);
        // The primitives still name their symbols, but nothing is bound to them, so the mesh has
        // no materials rather than a list of -1.
        EXPECT_EQ(parsed.mData.mMaterialMapping, OzmColladaMeshData::eNoMaterials);
    }
}

TEST(ColladaMesh, LinesJoinSegmentsThatShareAnEnd)
{
    Parsed parsed;
    ParseMesh(parsed, R"(<lines count="3"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 1 2 3 4</p></lines>
        <linestrips count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p><p>3 4</p></linestrips>)");
    ASSERT_TRUE(parsed.mOk);
    EXPECT_EQ(Ints(parsed.mData.mLines.mIndices), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Ints(parsed.mData.mLines.mEndPoints), (std::vector<int>{2, 4}));
    EXPECT_EQ(Ints(parsed.mData.mLineStrips.mIndices), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(Ints(parsed.mData.mLineStrips.mEndPoints), (std::vector<int>{2, 4}));
    // Lines and strips alone do not count as primitives; the flag stays false for a mesh without
    // polygons.
    EXPECT_FALSE(parsed.mData.mHasPrimitives);
}

struct FaultCase
{
    const char* mId;
    const char* mPrimitives;
};
// Indices sit just past the shared sources: 5 for the points, 6 for the normals. 4294967298 would
// wrap to 2 and make a valid triangle. The vcount "-1 4" adds up to 3, the number of corners, so a
// check of the sum alone would let it through. The source "flat" has no accessor, so its items are
// single numbers, too few for a normal. Five integers cannot be split into pairs, nor four corners
// into triangles.
const FaultCase kFaults[] = {
    {"point_index_past_the_end",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 5</p></triangles>)"},
    {"negative_point_index",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 -1 2</p></triangles>)"},
    {"point_index_beyond_32_bits",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 4294967298</p></triangles>)"},
    {"normal_index_past_its_source",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="NORMAL" source="#n" offset="1"/><p>0 0 1 1 2 6</p></triangles>)"},
    {"uv_index_negative",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="TEXCOORD" source="#t" offset="1"/><p>0 0 1 -3 2 2</p></triangles>)"},
    {"vcount_beyond_the_corners",
     R"(<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/><vcount>7</vcount><p>0 1 2</p></polylist>)"},
    {"vcount_negative",
     R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/><vcount>-1 4</vcount><p>0 1 2</p></polylist>)"},
    {"corners_without_vcount",
     R"(<polylist count="1"><input semantic="VERTEX" source="#v" offset="0"/><vcount>3</vcount><p>0 1 2 3 4 0</p></polylist>)"},
    {"count_above_the_polygons",
     R"(<triangles count="1000000000"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></triangles>)"},
    {"partial_tuple",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="NORMAL" source="#n" offset="1"/><p>0 0 1 1 2</p></triangles>)"},
    {"partial_triangle",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 3</p></triangles>)"},
    {"negative_set",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="TEXCOORD" source="#t" offset="0" set="-1"/><p>0 1 2</p></triangles>)"},
    {"negative_offset",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="-2"/><p>0 1 2</p></triangles>)"},
    {"stride_below_the_components",
     R"(<source id="flat"><float_array count="6">1 2 3 4 5 6</float_array></source>
        <triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="NORMAL" source="#flat" offset="0"/><p>0 1 2</p></triangles>)"},
    {"line_index_past_the_end",
     R"(<lines count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 9</p></lines>)"},
    {"line_without_its_end",
     R"(<lines count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p></lines>)"},
    {"linestrip_index_negative",
     R"(<linestrips count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 -7</p></linestrips>)"},
    {"junk_in_p",
     R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 two</p></triangles>)"},
};

class ColladaMeshFault : public testing::TestWithParam<FaultCase>
{};

// One check for the whole table: the parse fails, exactly one corrupt message is given, and
// whatever was stored before the fault is still in range. The arrays may well be empty, in which
// case the loops check nothing.
TEST_P(ColladaMeshFault, IsRefusedAsCorruptWithNoBadIndexKept)
{
    Parsed parsed;
    ParseMesh(parsed, GetParam().mPrimitives);
    EXPECT_FALSE(parsed.mOk);
    ASSERT_EQ(parsed.mMessages.mCorrupt.size(), 1u);
    // rfind with position 0 can match only at the start, so 0 means that the message begins with
    // the geometry's id.
    EXPECT_EQ(parsed.mMessages.mCorrupt[0].rfind("Geometry \"g\": ", 0), 0u) << parsed.mMessages.mCorrupt[0];
    for (int i = 0; i < parsed.mData.mCorners.GetCount(); ++i)
    {
        EXPECT_GE(parsed.mData.mCorners.GetAt(i), 0);
        // The upper bound is the mesh's own point count, so code that later uses a kept corner as
        // an index cannot run past the points.
        EXPECT_LT(parsed.mData.mCorners.GetAt(i), parsed.mData.PointCount());
    }
    for (int l = 0; l < parsed.mData.mLayers.GetCount(); ++l)
    {
        const OzmColladaLayerData* layer = parsed.mData.mLayers.GetAt(l);
        for (int i = 0; i < layer->mIndices.GetCount(); ++i)
        {
            EXPECT_GE(layer->mIndices.GetAt(i), 0);
            // Each layer is held to the size of its own source, which may differ from the number
            // of points.
            EXPECT_LT(layer->mIndices.GetAt(i), layer->ItemCount());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ColladaMeshFault, testing::ValuesIn(kFaults),
                         [](const testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.mId); });

TEST(ColladaMesh, VerticesFaultsAndSkippedPrimitivesAreTold)
{
    {
        // <tristrips>, <trifans> and <ph> are skipped with a warning each.
        Parsed parsed;
        // The plain <p> next to the <ph> must still be read, so one polygon is left. The mesh as a
        // whole succeeds: a skipped element costs a warning, not the geometry.
        ParseMesh(parsed,
                  R"(<tristrips count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 3</p></tristrips>
            <trifans count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 3</p></trifans>
            <polygons count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <ph><p>0 1 2 3</p><h>4</h></ph><p>0 1 2</p></polygons>)");
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(parsed.mData.PolygonCount(), 1);
        // Fatal, because the three lines below index the warnings. They come in document order,
        // and each names its element.
        ASSERT_EQ(parsed.mMessages.mWarnings.size(), 3u);
        EXPECT_NE(parsed.mMessages.mWarnings[0].find("<tristrips>"), std::string::npos);
        EXPECT_NE(parsed.mMessages.mWarnings[1].find("<trifans>"), std::string::npos);
        EXPECT_NE(parsed.mMessages.mWarnings[2].find("<ph>"), std::string::npos);
    }
    {
        // No VERTEX input: an error, the mesh not kept, nothing corrupt.
        Parsed parsed;
        ParseMesh(parsed,
                  R"(<triangles count="1"><input semantic="NORMAL" source="#n" offset="0"/><p>0 1 2</p></triangles>)");
        EXPECT_FALSE(parsed.mOk);
        // Missing input and broken data are told through different channels: this mesh fails with
        // one error and no corrupt message.
        EXPECT_TRUE(parsed.mMessages.mCorrupt.empty());
        ASSERT_EQ(parsed.mMessages.mErrors.size(), 1u);
        EXPECT_EQ(parsed.mMessages.mErrors[0], "No vertices defined in mesh g");
    }
    {
        // A position source whose array holds more items than its count.
        const std::string xml = R"(<mesh><source id="p"><float_array count="9">0 0 0 1 0 0 1 1 0</float_array>
            <technique_common><accessor count="2" stride="3"/></technique_common></source>
            <vertices id="v"><input semantic="POSITION" source="#p"/></vertices></mesh>)";
        OzmXmlReader reader;
        ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size()));
        OzmColladaMeshData data;
        Collected messages;
        EXPECT_FALSE(OzmColladaParseMesh(reader.Root(), "g", OzmArray<const char*>(), data, messages));
        EXPECT_EQ(messages.mCorrupt.size(), 1u);
    }
}
}  // namespace

// --- Nodes ----------------------------------------------------------------------

// Every child in document order with its kind; transforms keep their sid
// and numbers, where the text runs short (or holds a word) the identity's;
// instances keep their url whole, the nested node is read as a child.
TEST(ColladaNode, ChildrenInDocumentOrderWithIdentityWhereNumbersAreMissing)
{
    // Each transform but the nested one lacks numbers in its own way: a word in the middle, a list
    // too short, no text at all. The nested <node> sits between two instances, so the order of the
    // items shows whether children and other elements are kept in one sequence. <frobnicate>
    // stands for an element that the reader does not know.
    const std::string xml = R"(<node id="n1" name="Arm" sid="arm" layer="L1" type="JOINT">
        <translate sid="translate">1 inf 3</translate>
        <rotate sid="rotateY">0 1</rotate>
        <scale/>
        <matrix>2 0 0 5</matrix>
        <instance_geometry url="other.dae#g1"><bind_material/></instance_geometry>
        <node id="n2"><translate>9 9 9</translate></node>
        <instance_node url="#lib"/>
        <perspective/>
        <extra/>
        <frobnicate/>
      </node>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaNodeData data;
    OzmColladaParseNode(reader.Root(), data);

    EXPECT_STREQ(data.mId.Buffer(), "n1");
    EXPECT_STREQ(data.mName.Buffer(), "Arm");
    EXPECT_STREQ(data.mSid.Buffer(), "arm");
    EXPECT_STREQ(data.mLayer.Buffer(), "L1");
    EXPECT_TRUE(data.mJoint);

    using Item = OzmColladaNodeItem;
    // One kind per child, in the order of the text. The nested node and the unknown element take
    // up places too, so an item's position equals its position among the children.
    const std::vector<Item::EKind> kinds = {
        Item::eTranslate, Item::eRotate,       Item::eScale,       Item::eMatrix, Item::eInstanceGeometry,
        Item::eNode,      Item::eInstanceNode, Item::ePerspective, Item::eExtra,  Item::eUnknown};
    ASSERT_EQ(data.mItems.size(), kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(data.mItems[i].mKind, kinds[i]) << "item " << i;

    EXPECT_STREQ(data.mItems[0].mSid.Buffer(), "translate");
    // Reading stops at inf: the 1 is kept, and the 3 behind the word is not used. The other two
    // places keep the identity's 0.
    EXPECT_EQ(std::vector<double>(data.mItems[0].mValues, data.mItems[0].mValues + 3), (std::vector<double>{1, 0, 0}));
    EXPECT_STREQ(data.mItems[1].mSid.Buffer(), "rotateY");
    EXPECT_EQ(std::vector<double>(data.mItems[1].mValues, data.mItems[1].mValues + 4),
              (std::vector<double>{0, 1, 0, 0}));
    // For a scale the identity is 1 in each place, so an empty <scale/> changes nothing instead of
    // flattening the node to zero.
    EXPECT_EQ(std::vector<double>(data.mItems[2].mValues, data.mItems[2].mValues + 3), (std::vector<double>{1, 1, 1}));
    // Four numbers fill the first row; the other three rows come from the identity matrix, which
    // puts 1 at positions 5, 10 and 15.
    EXPECT_EQ(std::vector<double>(data.mItems[3].mValues, data.mItems[3].mValues + 16),
              (std::vector<double>{2, 0, 0, 5, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}));
    EXPECT_STREQ(data.mItems[4].mUrl.Buffer(), "other.dae#g1");
    EXPECT_STREQ(data.mItems[6].mUrl.Buffer(), "#lib");
    // An unknown element keeps its tag name, so it can be named in a message.
    EXPECT_STREQ(data.mItems[9].mName.Buffer(), "frobnicate");
    // A <bind_material> without a technique binds nothing.
    EXPECT_FALSE(data.mItems[4].mBindsMaterials);
    ASSERT_EQ(data.mChildren.size(), 1u);
    // An item of kind eNode holds no data of its own, only an index into mChildren. Here it is 0,
    // as n2 is the only nested node.
    EXPECT_EQ(data.mItems[5].mChild, 0);
    EXPECT_STREQ(data.mChildren[0].mId.Buffer(), "n2");
    ASSERT_EQ(data.mChildren[0].mItems.size(), 1u);
    EXPECT_EQ(data.mChildren[0].mItems[0].mValues[2], 9.0);

    // A node read again starts empty.
    OzmColladaParseNode(reader.Root().FirstChild("node"), data);
    EXPECT_STREQ(data.mId.Buffer(), "n2");
    EXPECT_FALSE(data.mJoint);
    EXPECT_TRUE(data.mName.IsEmpty());
    ASSERT_EQ(data.mItems.size(), 1u);
    EXPECT_EQ(data.mItems[0].mValues[2], 9.0);
}

// Instances keep the materials they bind (common technique first, else
// any), an <extra> keeps what its profile says, and nodes nested deeper
// than asked keep their attributes only.
TEST(ColladaNode, BindingsExtrasAndDepth)
{
    // In the first instance the profile technique stands before the common one, so taking
    // whichever comes first would bind "ignored". The second instance has only a profile
    // technique.
    const std::string xml = R"(<node id="top">
        <instance_geometry url="#g"><bind_material>
          <technique profile="X"><instance_material symbol="ignored" target="#no"/></technique>
          <technique_common><instance_material symbol="s1" target="#m1"/>
            <instance_material symbol="s2" target="m2"/></technique_common></bind_material></instance_geometry>
        <instance_controller url="#c"><bind_material><technique profile="X">
          <instance_material symbol="s3" target="#m3"/></technique></bind_material></instance_controller>
        <extra>
          <technique profile="FCOLLADA"><visibility>0.5</visibility><flag/></technique>
          <technique profile="KRT"><KR_Visibility><bool sid="other">TRUE</bool><bool sid="visibility">FALSE</bool>
            <bool sid="visibility">TRUE</bool></KR_Visibility>
            <KR_Visibility><bool sid="visibility">maybe</bool></KR_Visibility><KR_Other/></technique>
          <technique profile="OZM"><target>#aim</target><target>#</target><other/></technique>
          <technique profile="ELSE"><anything/></technique>
        </extra>
        <node id="d2"><node id="d3"><translate>1 2 3</translate><node id="d4"/></node></node>
      </node>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaNodeData data;
    // The depth limit is 2, with the node read as depth 1: its child d2 is read in full and d3 is
    // not.
    OzmColladaParseNode(reader.Root(), data, 2);
    ASSERT_EQ(data.mItems.size(), 4u);

    // Writes each binding as symbol=target. The targets come without their leading #, and "m2",
    // which had none, is left as it was.
    auto bindings = [](const OzmColladaNodeItem& item) {
        std::vector<std::string> out;
        for (const OzmColladaBinding& b : item.mBindings)
            out.push_back(std::string(b.mSymbol.Buffer()) + "=" + b.mTarget.Buffer());
        return out;
    };
    EXPECT_TRUE(data.mItems[0].mBindsMaterials);
    EXPECT_EQ(bindings(data.mItems[0]), (std::vector<std::string>{"s1=m1", "s2=m2"}));
    EXPECT_TRUE(data.mItems[1].mBindsMaterials);
    // Without a common technique the one of profile X is used, so s3 is bound here although X was
    // passed over in the first instance.
    EXPECT_EQ(bindings(data.mItems[1]), (std::vector<std::string>{"s3=m3"}));

    // Each technique as "profile: item item ...", unknown profiles marked.
    std::vector<std::string> techniques;
    for (const OzmColladaTechnique& technique : data.mItems[2].mTechniques)
    {
        // A technique with an unknown profile stays in the list, marked as such, instead of
        // vanishing.
        std::string text = std::string(technique.mProfile.Buffer()) + (technique.mKnown ? ":" : " unknown:");
        for (const OzmColladaExtraItem& item : technique.mItems)
        {
            if (item.mKind == OzmColladaExtraItem::eVisibility)
                text += " visibility " + testing::PrintToString(item.mValue);
            if (item.mKind == OzmColladaExtraItem::eTarget) text += std::string(" target ") + item.mText.Buffer();
            if (item.mKind == OzmColladaExtraItem::eUnsupported)
                text += std::string(" unsupported ") + item.mText.Buffer();
        }
        techniques.push_back(text);
    }
    // In KRT the bool with sid "other" is passed over, the first one with sid "visibility" gives 0
    // and the TRUE after it adds nothing; "maybe" is no truth value and leaves no item. In OZM
    // "#aim" becomes "aim", and a lone "#" names no target and is dropped. Elements not known to a
    // known profile are listed by name, while the content of an unknown profile is not listed.
    EXPECT_EQ(techniques, (std::vector<std::string>{"FCOLLADA: visibility 0.5 unsupported flag",
                                                    "KRT: visibility 0 unsupported KR_Other",
                                                    "OZM: target aim unsupported other", "ELSE unknown:"}));

    // Depth 1 is the node read; d3 at depth 3 is cut.
    ASSERT_EQ(data.mChildren.size(), 1u);
    // A reference into data, valid only until data is parsed again or its children change.
    const OzmColladaNodeData& d2 = data.mChildren[0];
    EXPECT_FALSE(d2.mCut);
    ASSERT_EQ(d2.mChildren.size(), 1u);
    EXPECT_STREQ(d2.mChildren[0].mId.Buffer(), "d3");
    // The cut node keeps its id, so it can still be named, but its translate and its child d4 are
    // not read. The flag tells it from a node that is really empty.
    EXPECT_TRUE(d2.mChildren[0].mCut);
    EXPECT_TRUE(d2.mChildren[0].mItems.empty());
    EXPECT_TRUE(d2.mChildren[0].mChildren.empty());
}

// --- Cameras and lights ---------------------------------------------------------

// Projections and light kinds keep their parameters in order with sid and
// numbers; only the first VASKO technique of a light counts, and a camera
// without <technique_common> says which element is missing.
TEST(ColladaCameraLight, ParametersInOrderWithTheirNumbers)
{
    // The texts carry small traps: a second number behind the field of view, a word in place of a
    // number, a colour with two of its three numbers, and a second VASKO technique with another
    // value.
    const std::string xml = R"(<library>
        <camera id="c" name="Cam"><optics>
          <technique_common><perspective><xfov sid="xfov">45 9</xfov><znear>x</znear></perspective></technique_common>
          <technique profile="A"><vertical_aperture>2.54</vertical_aperture></technique>
          <technique profile="B"><lens_squeeze>1.5</lens_squeeze></technique>
        </optics></camera>
        <camera id="bare"><optics/></camera>
        <light id="l"><technique_common>
            <spot><color sid="color">0.5 0.25</color><falloff_angle sid="fa">30</falloff_angle></spot>
          </technique_common>
          <technique profile="OTHER"><intensity>7</intensity></technique>
          <technique profile="VASKO"><intensity sid="i">2</intensity></technique>
          <technique profile="VASKO"><intensity>3</intensity></technique>
        </light>
      </library>)";
    OzmXmlReader reader;
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    // Refers to the document held by the reader, which has to outlive it.
    const OzmXmlElement root = reader.Root();

    OzmColladaCameraData camera;
    OzmColladaParseCamera(root.FirstChild("camera"), camera);
    EXPECT_STREQ(camera.mName.Buffer(), "Cam");
    ASSERT_TRUE(camera.mHasCommon);
    ASSERT_EQ(camera.mProjections.size(), 1u);
    ASSERT_TRUE(camera.mProjections[0].Is("perspective"));
    const std::vector<OzmColladaParam>& params = camera.mProjections[0].mParams;
    ASSERT_EQ(params.size(), 2u);
    EXPECT_STREQ(params[0].mSid.Buffer(), "xfov");
    EXPECT_EQ(params[0].mValues[0], 45.0);
    // Further numbers of a parameter are kept as well, although a field of view needs only one.
    EXPECT_EQ(params[0].mValues[1], 9.0);
    // The word "x" gives 0, and the parameter itself stays in the list.
    EXPECT_EQ(params[1].mValues[0], 0.0);
    // Parameters from the techniques of profiles A and B end up in one list in document order,
    // unlike a light, where only one technique counts.
    ASSERT_EQ(camera.mTechniqueParams.size(), 2u);
    EXPECT_TRUE(camera.mTechniqueParams[1].Is("lens_squeeze"));

    // Read into the same object, so the projection of the first camera must be gone. The two flags
    // tell an empty <optics> from a missing one.
    OzmColladaParseCamera(root.FirstChild("camera").Next("camera"), camera);
    EXPECT_STREQ(camera.mId.Buffer(), "bare");
    EXPECT_TRUE(camera.mHasOptics);
    EXPECT_FALSE(camera.mHasCommon);
    EXPECT_TRUE(camera.mProjections.empty());

    OzmColladaLightData light;
    OzmColladaParseLight(root.FirstChild("light"), light);
    ASSERT_EQ(light.mKinds.size(), 1u);
    ASSERT_EQ(light.mKinds[0].mParams.size(), 2u);
    // The third colour number is missing and reads as 0.
    EXPECT_EQ(std::vector<double>(light.mKinds[0].mParams[0].mValues, light.mKinds[0].mParams[0].mValues + 3),
              (std::vector<double>{0.5, 0.25, 0.0}));
    EXPECT_STREQ(light.mKinds[0].mParams[1].mSid.Buffer(), "fa");
    // One entry with the value 2: the 7 belongs to another profile, and the 3 to a second VASKO
    // technique that is not read.
    ASSERT_EQ(light.mVaskoParams.size(), 1u);
    EXPECT_STREQ(light.mVaskoParams[0].mSid.Buffer(), "i");
    EXPECT_EQ(light.mVaskoParams[0].mValues[0], 2.0);
}
