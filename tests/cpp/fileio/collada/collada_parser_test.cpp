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
    const char* mId;
    const char* mText;
    bool mRead;
    double mValue;
    bool mNegative;  // for zeros and infinities: the sign kept
};
const double kInf = std::numeric_limits<double>::infinity();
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
    double value = -99.0;
    const char* next = OzmColladaReadReal(c.mText, nullptr, value);
    EXPECT_EQ(next != nullptr, c.mRead);
    if (!c.mRead)
    {
        EXPECT_EQ(value, 0.0);
        return;
    }
    EXPECT_EQ(value, c.mValue);
    EXPECT_EQ(std::signbit(value), c.mNegative);
}

INSTANTIATE_TEST_SUITE_P(Table, ColladaReal, testing::ValuesIn(kReals),
                         [](const testing::TestParamInfo<RealCase>& row) { return std::string(row.param.mId); });

TEST(ColladaNumbers, IntegersOutsideThirtyTwoBitsAreRefusedNotWrapped)
{
    struct Case
    {
        const char* mText;
        bool mRead;
        bool mOverflow;
        int mValue;
    };
    const Case cases[] = {{"2147483647", true, false, 2147483647},
                          {"-2147483648", true, false, INT32_MIN},
                          {"2147483648", true, true, 0},
                          {"4294967296", true, true, 0},
                          {"-2147483649", true, true, 0},
                          {"+5", true, false, 5},
                          {"x", false, false, 0}};
    for (const Case& c : cases)
    {
        int value = -1;
        bool overflow = false;
        const char* next = OzmColladaReadInt(c.mText, nullptr, value, overflow);
        EXPECT_EQ(next != nullptr, c.mRead) << c.mText;
        EXPECT_EQ(overflow, c.mOverflow) << c.mText;
        EXPECT_EQ(value, c.mValue) << c.mText;
    }
    OzmArray<int> values;
    OzmString why;
    EXPECT_FALSE(OzmColladaReadInts("1 2 4294967297 3", values, why));
    EXPECT_NE(std::string(why.Buffer()).find("outside 32 bits"), std::string::npos);
    values.Clear();
    EXPECT_FALSE(OzmColladaReadInts("1 2x", values, why));
}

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
    EXPECT_FALSE(OzmColladaReadReals("1,5", values, -1, why));
}

TEST(ColladaNumbers, ListsStopAtTheirCountAndReserveNoMoreThanTheTextHolds)
{
    OzmArray<double> values;
    OzmString why;
    EXPECT_FALSE(OzmColladaReadReals("1 2 3", values, 2, why));
    values.Clear();
    // A count of a billion over four numbers: room for the numbers only.
    ASSERT_TRUE(OzmColladaReadReals("1 2 3 4", values, 1000000000, why));
    EXPECT_EQ(values.GetCount(), 4);
    EXPECT_LT(values.GetCapacity(), 16);
}

// --- Sources ----------------------------------------------------------------------

bool ReadSource(const std::string& xml, OzmColladaSource& source, OzmString& why)
{
    static OzmXmlReader reader;
    if (!reader.ParseMemory(xml.data(), xml.size())) return false;
    return OzmColladaReadSource(reader.Root(), source, why);
}

TEST(ColladaSource, ReadsItemsThroughCountStrideAndOffset)
{
    struct Case
    {
        const char* mId;
        const char* mXml;
        int mComponents, mWidth;
        std::vector<double> mExpected;
    };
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
        {"not_a_number", R"(<source><float_array count="3">1 x 3</float_array></source>)"},
    };
    for (const Case& c : cases)
    {
        OzmColladaSource source;
        OzmString why;
        EXPECT_FALSE(ReadSource(c.mXml, source, why)) << c.mId;
        EXPECT_GT(why.GetLen(), 0u) << c.mId;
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

struct Parsed
{
    OzmXmlReader mReader;
    OzmColladaMeshData mData;
    Collected mMessages;
    bool mOk = false;
};

void ParseMesh(Parsed& parsed, const std::string& primitives, std::vector<const char*> symbols = {})
{
    const std::string xml = std::string("<mesh>") + kPositions + primitives + "</mesh>";
    ASSERT_TRUE(parsed.mReader.ParseMemory(xml.data(), xml.size())) << parsed.mReader.ErrorText();
    OzmArray<const char*> bound;
    for (const char* symbol : symbols) bound.Add(symbol);
    parsed.mOk = OzmColladaParseMesh(parsed.mReader.Root(), "g", bound, parsed.mData, parsed.mMessages);
}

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
    ParseMesh(parsed, R"(<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/>
        <input semantic="NORMAL" source="#n" offset="1"/><p>0 0 1 1 2 2 2 3 1 4 3 5</p></triangles>)");
    ASSERT_TRUE(parsed.mOk);
    ASSERT_EQ(parsed.mData.PolygonCount(), 2);
    EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Polygon(parsed.mData, 1), (std::vector<int>{2, 1, 3}));
    const OzmColladaLayerData* normals = Layer(parsed.mData, eOzmColladaNormal, 0);
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(Ints(normals->mIndices), (std::vector<int>{0, 1, 2, 3, 4, 5}));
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
        ParseMesh(parsed, R"(<triangles count="1"><input semantic="VERTEX" source="#v" offset="1"/>
            <input semantic="NORMAL" source="#n"/><p>5 0 4 1 3 2</p></triangles>)");
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(Polygon(parsed.mData, 0), (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(Ints(Layer(parsed.mData, eOzmColladaNormal, 0)->mIndices), (std::vector<int>{5, 4, 3}));
    }
    {
        // A TEXCOORD of set 1 fills layer 1.
        Parsed parsed;
        ParseMesh(parsed, R"(<polylist count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <input semantic="TEXCOORD" source="#t" offset="1" set="1"/><vcount>4 3</vcount>
            <p>0 0 1 1 2 2 3 3 0 0 2 2 4 3</p></polylist>)");
        ASSERT_TRUE(parsed.mOk);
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
        // <polygons>: each <p> one polygon.
        Parsed parsed;
        ParseMesh(parsed, R"(<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/>
            <p>0 1 2 3</p><p>1 2 4</p></polygons>)");
        ASSERT_TRUE(parsed.mOk);
        ASSERT_EQ(parsed.mData.PolygonCount(), 2);
        EXPECT_EQ(parsed.mData.PolygonSize(0), 4);
        EXPECT_EQ(parsed.mData.PolygonSize(1), 3);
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
    EXPECT_EQ(Ints(uvs->mIndices), (std::vector<int>{0, 0, 0, 3, 2, 1}));
}

TEST(ColladaMesh, MaterialsBySymbol)
{
    const std::string two =
        R"(<triangles count="1" material="a"><input semantic="VERTEX" source="#v"/><p>0 1 2</p></triangles>
        <triangles count="1" material="b"><input semantic="VERTEX" source="#v"/><p>0 2 3</p></triangles>
        <triangles count="1" material="zz"><input semantic="VERTEX" source="#v"/><p>1 2 3</p></triangles>)";
    {
        Parsed parsed;
        ParseMesh(parsed, two, {"a", "b"});
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(parsed.mData.mMaterialMapping, OzmColladaMeshData::eByPolygon);
        EXPECT_EQ(Ints(parsed.mData.mPolygonMaterials), (std::vector<int>{0, 1, -1}));
    }
    {
        Parsed parsed;
        ParseMesh(parsed,
                  R"(<triangles count="1" material="a"><input semantic="VERTEX" source="#v"/><p>0 1 2</p></triangles>)",
                  {"a"});
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(parsed.mData.mMaterialMapping, OzmColladaMeshData::eAllSame);
        EXPECT_EQ(parsed.mData.mAllSameMaterial, 0);
    }
    {
        Parsed parsed;
        ParseMesh(parsed, two);
        ASSERT_TRUE(parsed.mOk);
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
    EXPECT_FALSE(parsed.mData.mHasPrimitives);
}

struct FaultCase
{
    const char* mId;
    const char* mPrimitives;
};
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

TEST_P(ColladaMeshFault, IsRefusedAsCorruptWithNoBadIndexKept)
{
    Parsed parsed;
    ParseMesh(parsed, GetParam().mPrimitives);
    EXPECT_FALSE(parsed.mOk);
    ASSERT_EQ(parsed.mMessages.mCorrupt.size(), 1u);
    EXPECT_EQ(parsed.mMessages.mCorrupt[0].rfind("Geometry \"g\": ", 0), 0u) << parsed.mMessages.mCorrupt[0];
    for (int i = 0; i < parsed.mData.mCorners.GetCount(); ++i)
    {
        EXPECT_GE(parsed.mData.mCorners.GetAt(i), 0);
        EXPECT_LT(parsed.mData.mCorners.GetAt(i), parsed.mData.PointCount());
    }
    for (int l = 0; l < parsed.mData.mLayers.GetCount(); ++l)
    {
        const OzmColladaLayerData* layer = parsed.mData.mLayers.GetAt(l);
        for (int i = 0; i < layer->mIndices.GetCount(); ++i)
        {
            EXPECT_GE(layer->mIndices.GetAt(i), 0);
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
        ParseMesh(parsed,
                  R"(<tristrips count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 3</p></tristrips>
            <trifans count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 3</p></trifans>
            <polygons count="1"><input semantic="VERTEX" source="#v" offset="0"/>
            <ph><p>0 1 2 3</p><h>4</h></ph><p>0 1 2</p></polygons>)");
        ASSERT_TRUE(parsed.mOk);
        EXPECT_EQ(parsed.mData.PolygonCount(), 1);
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
