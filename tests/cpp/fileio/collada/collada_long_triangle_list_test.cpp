// A <p> of triangles far longer than the pieces it is read in: the mesh it
// makes is the one the same corners make as a polylist, and its faults are
// told as for a short list, the first in the order the list is checked
// (integers, whole tuples, whole triangles, then each corner's indices).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/xml_reader.h"
#include "fileio/collada/collada_parser.h"

namespace {
// Keeps only what is reported as corrupt. Errors and warnings are dropped and so do not enter the
// count of faults checked below.
struct Collected : OzmColladaMessages
{
    std::vector<std::string> mCorrupt;
    void Error(const char*) override {}
    void Warning(const char*) override {}
    void Corrupt(const char* text) override { mCorrupt.push_back(text); }
};

// The three item counts differ, so an index held against the wrong source's count would show. 2500
// triangles make 7500 corners, and at three integers a corner the <p> holds 22500.
constexpr int kPoints = 1000, kNormals = 700, kUvs = 500, kTriangles = 2500;

// A <source> of items * stride floats. For the UVs, 500 items of stride 2 give 1000 floats and an
// accessor with count 500. The values just repeat 0 to 96.
std::string Floats(const char* id, int items, int stride)
{
    std::string text =
        std::string("<source id=\"") + id + "\"><float_array count=\"" + std::to_string(items * stride) + "\">";
    for (int i = 0; i < items * stride; ++i) text += std::to_string(i % 97) + " ";
    return text + "</float_array><technique_common><accessor count=\"" + std::to_string(items) + "\" stride=\"" +
           std::to_string(stride) + "\"/></technique_common></source>";
}

// Corner k's point, normal and UV.
std::vector<int> Tuples()
{
    // Corner k fills integers 3k, 3k + 1 and 3k + 2, which is what the fault cases rely on to aim
    // at one index. The remainders keep each within its source: the last corner, 7499, gives 493,
    // 97 and 499.
    std::vector<int> values;
    for (int k = 0; k < 3 * kTriangles; ++k)
        values.insert(values.end(), {(k * 7) % kPoints, (k * 3) % kNormals, k % kUvs});
    return values;
}

// Filled by reference, because gtest's ASSERT macros need a function that returns void.
struct Parsed
{
    OzmXmlReader mReader;
    OzmColladaMeshData mData;
    Collected mMessages;
    // Stays false if the XML itself does not parse, since Parse then returns before setting it.
    bool mOk = false;
};

// values as the <p> of one primitive, with tail after them.
void Parse(Parsed& parsed, const char* kind, const std::vector<int>& values, const std::string& tail = "")
{
    std::string p;
    // The space after each integer also makes the tail a token of its own rather than more digits
    // of the last one.
    for (int value : values) p += std::to_string(value) + " ";
    p += tail;
    std::string primitive = std::string("<") + kind + " count=\"" + std::to_string(kTriangles) + "\">" +
                            "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>"
                            "<input semantic=\"NORMAL\" source=\"#n\" offset=\"1\"/>"
                            "<input semantic=\"TEXCOORD\" source=\"#t\" offset=\"2\" set=\"0\"/>";
    // A polylist must state the size of each polygon. With 3 for every one, the same <p> describes
    // the same triangles.
    if (std::string(kind) == "polylist")
    {
        primitive += "<vcount>";
        for (int i = 0; i < kTriangles; ++i) primitive += "3 ";
        primitive += "</vcount>";
    }
    primitive += "<p>" + p + "</p></" + kind + ">";
    // The <mesh> is the root of the document and goes to the parser directly, without a library or
    // an index around it.
    const std::string xml = "<mesh>" + Floats("p", kPoints, 3) + Floats("n", kNormals, 3) + Floats("t", kUvs, 2) +
                            "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>" + primitive +
                            "</mesh>";
    ASSERT_TRUE(parsed.mReader.ParseMemory(xml.data(), xml.size())) << parsed.mReader.ErrorText();
    // "g" is the name that opens the fault messages. The list of material symbols is empty, as the
    // primitive names no material.
    parsed.mOk =
        OzmColladaParseMesh(parsed.mReader.Root(), "g", OzmArray<const char*>(), parsed.mData, parsed.mMessages);
}

// Copies into a vector so that EXPECT_EQ compares the elements and can print them.
std::vector<int> Ints(const OzmArray<int>& array)
{
    return std::vector<int>(array.GetArray(), array.GetArray() + array.GetCount());
}

TEST(ColladaLongTriangleList, MakesTheMeshThePolylistMakes)
{
    Parsed triangles, polylist;
    Parse(triangles, "triangles", Tuples());
    Parse(polylist, "polylist", Tuples());
    // Without these two checks, a pair of failed reads could pass by being equally empty.
    ASSERT_TRUE(triangles.mOk);
    ASSERT_TRUE(polylist.mOk);
    // Compares with a known figure. The checks after it only hold the two meshes against each
    // other.
    EXPECT_EQ(triangles.mData.PolygonCount(), kTriangles);
    EXPECT_EQ(Ints(triangles.mData.mCorners), Ints(polylist.mData.mCorners));
    EXPECT_EQ(Ints(triangles.mData.mPolygonStarts), Ints(polylist.mData.mPolygonStarts));
    EXPECT_EQ(Ints(triangles.mData.mPolygonMaterials), Ints(polylist.mData.mPolygonMaterials));
    // Fatal, because l then indexes the layers of both meshes.
    ASSERT_EQ(triangles.mData.mLayers.GetCount(), polylist.mData.mLayers.GetCount());
    for (int l = 0; l < triangles.mData.mLayers.GetCount(); ++l)
    {
        const OzmColladaLayerData* a = triangles.mData.mLayers.GetAt(l);
        const OzmColladaLayerData* b = polylist.mData.mLayers.GetAt(l);
        EXPECT_EQ(a->mKind, b->mKind);
        EXPECT_EQ(Ints(a->mIndices), Ints(b->mIndices)) << "layer " << l;
    }
}

TEST(ColladaLongTriangleList, TellsTheFirstFaultInCheckingOrder)
{
    struct Case
    {
        const char* mId;
        // Overwrites integers of the valid list before it is written out, so the rest of the list
        // stays in range.
        std::vector<std::pair<int, int>> mSet;  // (integer, value)
        std::string mTail;
        std::string mFault;
    };
    // The number of integers, 22500, so last - 3 is the point index of the last corner.
    const int last = 9 * kTriangles;
    // Integer 12002 is the UV of corner 4000 and 15000 the point of corner 5000, so the UV is
    // told. In the later cases a bad index stands near the start, yet the tail is told, as its
    // check comes first: "1" makes 22501 integers, which do not divide by 3, and "1 2 3" makes
    // 7501 whole tuples, one corner too many for triangles.
    const Case cases[] = {
        {"point_of_the_last_corner",
         {{last - 3, kPoints}},
         "",
         "index 1000 in <p> of <triangles> is outside the 1000 control points"},
        {"uv_before_a_point",
         {{3 * 4000 + 2, kUvs}, {3 * 5000, -1}},
         "",
         "index 500 in <p> of <triangles> is outside the 500 items of its source"},
        {"junk_after_a_bad_index", {{30, kPoints}}, "x", "<p> of <triangles>: not an integer: x"},
        {"wide_integer_after_a_bad_index",
         {{31, kNormals}},
         "4294967296",
         "<p> of <triangles>: an integer outside 32 bits: 4294967296"},
        {"part_of_a_tuple_after_a_bad_index",
         {{5, kUvs}},
         "1",
         "<p> of <triangles>: its integers do not fill whole tuples of its inputs"},
        {"a_corner_short_after_a_bad_index",
         {{4, -5}},
         "1 2 3",
         "<p> of <triangles>: corners that do not make whole triangles"},
    };
    for (const Case& c : cases)
    {
        std::vector<int> values = Tuples();
        for (const auto& [at, value] : c.mSet) values[size_t(at)] = value;
        Parsed parsed;
        Parse(parsed, "triangles", values, c.mTail);
        EXPECT_FALSE(parsed.mOk) << c.mId;
        // Exactly one message: the second fault planted in most cases must not be told as well.
        ASSERT_EQ(parsed.mMessages.mCorrupt.size(), 1u) << c.mId;
        EXPECT_EQ(parsed.mMessages.mCorrupt[0], "Geometry \"g\": " + c.mFault) << c.mId;
        // Nothing past the fault is kept, and no index outside its items.
        for (int i = 0; i < parsed.mData.mCorners.GetCount(); ++i)
            ASSERT_LT(unsigned(parsed.mData.mCorners.GetAt(i)), unsigned(kPoints)) << c.mId;
        // In these range checks the cast to unsigned covers both ends at once, as -1 becomes
        // 4294967295 and fails the comparison.
        for (int l = 0; l < parsed.mData.mLayers.GetCount(); ++l)
        {
            const OzmColladaLayerData* layer = parsed.mData.mLayers.GetAt(l);
            for (int i = 0; i < layer->mIndices.GetCount(); ++i)
                ASSERT_LT(unsigned(layer->mIndices.GetAt(i)), unsigned(layer->ItemCount())) << c.mId;
        }
    }
}
}  // namespace
