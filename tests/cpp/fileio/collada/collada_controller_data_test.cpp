// The controller grammar without a manager: skins with their influences
// checked in two steps around the geometry's point count, and morphs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/collada/collada_controller_data.h"

namespace {
// A skin of two joints (ids, or sids through a Name_array), four weights
// and two inverse bind matrices, with the given <vertex_weights>.
std::string Skin(const std::string& vertexWeights,
                 const char* jointArray = R"(<IDREF_array count="2">j0 j1</IDREF_array>)",
                 const char* inverses = "1 0 0 -1 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 -2 0 0 1 0 0 0 0 1")
{
    // The source ids sk-j, sk-w and sk-m are fixed, and the vertexWeights given must name them to
    // be valid. Everything passed in goes into the text unchecked, which lets a case pass broken
    // content. The bind shape moves by 5 along the first axis, the fourth number of its first row.
    return std::string(R"(<skin source="#tri">
      <bind_shape_matrix>1 0 0 5 0 1 0 0 0 0 1 0 0 0 0 1</bind_shape_matrix>
      <source id="sk-j">)") +
           jointArray + R"(</source>
      <source id="sk-w"><float_array count="4">0.1 0.2 0.3 0.4</float_array></source>
      <source id="sk-m"><float_array>)" +
           inverses + R"(</float_array></source>
      <joints><input semantic="JOINT" source="#sk-j"/><input semantic="INV_BIND_MATRIX" source="#sk-m"/></joints>
      )" + vertexWeights +
           "</skin>";
}

// Returns void because ASSERT_TRUE needs that. If the XML is refused, only this helper ends: the
// test is marked failed, but the caller goes on with a skin that was never parsed.
void ParseSkin(const std::string& xml, OzmXmlReader& reader, OzmColladaSkinData& skin)
{
    ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << reader.ErrorText();
    OzmColladaParseSkin(reader.Root(), skin);
}

// Copied into a vector so that one EXPECT_EQ compares length and elements together and prints both
// lists when they differ.
std::vector<int> Ints(const OzmArray<int>& array)
{
    return std::vector<int>(array.GetArray(), array.GetArray() + array.GetCount());
}

std::vector<std::string> Texts(const OzmColladaNames& array)
{
    std::vector<std::string> texts;
    // Each entry is copied into a std::string, so the comparison is by text and not by address.
    for (int i = 0; i < array.GetCount(); ++i) texts.emplace_back(array.GetAt(i));
    return texts;
}

// A macro because neighbouring string literals are joined by the compiler, which keeps the case
// tables plain const char*. Keep the spaces around it: written directly after a closing quote, JW
// would be read as a literal suffix. Its offsets 0 and 1 make two integers per influence.
#define JW R"(<input semantic="JOINT" source="#sk-j" offset="0"/><input semantic="WEIGHT" source="#sk-w" offset="1"/>)"
}  // namespace

// WEIGHT is written before JOINT and offset 1 is used by neither, so the offsets decide where an
// index is found, not the order of the inputs. The 9s sit in the unused place. Vertex 0 takes
// joint 0 with weight index 3, and vertex 1 joint 1 with weight index 0.
TEST(ColladaSkinData, InfluencesJointsAndBindMatrices)
{
    OzmXmlReader reader;
    OzmColladaSkinData skin;
    ParseSkin(Skin(R"(<vertex_weights count="2"><input semantic="WEIGHT" source="#sk-w" offset="2"/>)"
                   R"(<input semantic="JOINT" source="#sk-j" offset="0"/><vcount>1 1</vcount><v>0 9 3 1 9 0</v>)"
                   "</vertex_weights>"),
              reader, skin);
    // The two flags stand for two sets of checks with a text each, so a skin is sound only if both
    // are clear.
    ASSERT_FALSE(skin.mBroken) << skin.mWhy.Buffer();
    ASSERT_FALSE(skin.mLateBroken) << skin.mLateWhy.Buffer();
    EXPECT_STREQ(skin.mSource.Buffer(), "tri");
    EXPECT_EQ(skin.mVertexCount, 2);
    // The width is the highest offset plus one, 2 + 1 = 3, and not the number of inputs, which is
    // 2.
    EXPECT_EQ(skin.mWidth, 3);
    EXPECT_EQ(skin.mJointOffset, 0);
    EXPECT_EQ(skin.mWeightOffset, 2);
    EXPECT_EQ(Ints(skin.mVCount), (std::vector<int>{1, 1}));
    // The integers are kept as written, with the unused 9s, so whoever reads them must step by
    // mWidth and add the offset.
    EXPECT_EQ(Ints(skin.mV), (std::vector<int>{0, 9, 3, 1, 9, 0}));
    EXPECT_EQ(skin.mWeights.mCount, 4);
    EXPECT_EQ(Texts(skin.mJoints), (std::vector<std::string>{"j0", "j1"}));
    EXPECT_FALSE(skin.mJointsBySid);
    // Rows first with the translation last: stored transposed.
    EXPECT_EQ(skin.mBindShape[3][0], 5.0);
    // Flag and count are asserted first because GetAt is called below with the indices 0 and 1.
    ASSERT_TRUE(skin.mHasInverseBinds);
    ASSERT_EQ(skin.mInverseBinds.GetCount(), 2);
    EXPECT_EQ(skin.mInverseBinds.GetAt(0)[3][0], -1.0);
    // The second matrix has the row "0 1 0 -2". Its -2 is row 1, column 3 in the text and so lands
    // at [3][1].
    EXPECT_EQ(skin.mInverseBinds.GetAt(1)[3][1], -2.0);
}

// The number of matrices kept is the smaller of the joint count and the count of full groups of 16
// numbers. Three joints with two matrices keep 2, one joint with two keeps 1, and 19 numbers for
// two joints keep 1. None of these is a fault.
TEST(ColladaSkinData, NamesBySidAndShortOrMissingMatrices)
{
    struct Case
    {
        const char* mId;
        const char* mJoints;
        const char* mInverses;  // null: no inverse bind array at all
        bool mBySid;
        int mInverseBinds;
    };
    const Case cases[] = {
        {"sids_from_a_name_array", R"(<Name_array count="3">J0 J1 J2</Name_array>)",
         "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", true, 2},
        {"no_more_than_one_per_joint", R"(<IDREF_array count="1">j0</IDREF_array>)",
         "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1", false, 1},
        {"a_short_matrix_ends_the_list", R"(<IDREF_array count="2">j0 j1</IDREF_array>)",
         "1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1  1 0 0", false, 1},
        {"no_array", R"(<IDREF_array count="2">j0 j1</IDREF_array>)", nullptr, false, 0},
    };
    for (const Case& c : cases)
    {
        std::string xml = Skin(R"(<vertex_weights count="1">)" JW "<vcount>1</vcount><v>0 0</v></vertex_weights>",
                               c.mJoints, c.mInverses ? c.mInverses : "");
        // 27 is the length of the empty element searched for, 13 + 14 characters. Cutting it
        // leaves the source sk-m in place but with no array in it. The weights array is not
        // matched, as its tag carries a count.
        if (!c.mInverses) xml.replace(xml.find("<float_array></float_array>"), 27, "");
        OzmXmlReader reader;
        OzmColladaSkinData skin;
        ParseSkin(xml, reader, skin);
        ASSERT_FALSE(skin.mBroken || skin.mLateBroken) << c.mId;
        EXPECT_EQ(skin.mJointsBySid, c.mBySid) << c.mId;
        // The flag tells whether there was an array at all, so it stays set when the list came out
        // shorter than the joints.
        EXPECT_EQ(skin.mHasInverseBinds, c.mInverses != nullptr) << c.mId;
        EXPECT_EQ(skin.mInverseBinds.GetCount(), c.mInverseBinds) << c.mId;
    }
}

// Each case has one fault, and the table tells which of the two steps must report it. Those with a
// bad count, offset or source often leave out <vcount> and <v>, and must still get the text about
// their own fault.
TEST(ColladaSkinData, FaultsBeforeAndAfterThePointCount)
{
    struct Case
    {
        const char* mId;
        const char* mVertexWeights;
        bool mEarly;  // found before the vertex count is compared with the geometry
        // Null where the wording is left open; then it is enough that there is some text.
        const char* mWhy;
    };
    // The last case asks for 1 + 2 = 3 influences of two integers, so 6, where <v> holds 3. A
    // negative <vcount> entry is a late fault too, while a count of 3 above 2 entries is an early
    // one. Offset 256 is the first one refused.
    const Case cases[] = {
        {"count_not_a_count", R"(<vertex_weights count="x">)" JW "</vertex_weights>", true,
         "its <vertex_weights> count is not a count"},
        {"negative_count", R"(<vertex_weights count="-2">)" JW "</vertex_weights>", true,
         "its <vertex_weights> count is not a count"},
        {"no_weight_input",
         R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/><vcount>1</vcount><v>0</v></vertex_weights>)",
         true, "its <vertex_weights> lack a JOINT or WEIGHT input"},
        {"offset_above_255",
         R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="256"/><input semantic="WEIGHT" source="#sk-w" offset="0"/></vertex_weights>)",
         true, "an input of its <vertex_weights> has no valid offset"},
        {"weight_source_missing",
         R"(<vertex_weights count="1"><input semantic="JOINT" source="#sk-j" offset="0"/><input semantic="WEIGHT" source="#gone" offset="1"/></vertex_weights>)",
         true, "its WEIGHT source is missing"},
        {"v_not_integers", R"(<vertex_weights count="1">)" JW "<vcount>1</vcount><v>0 x</v></vertex_weights>", true,
         nullptr},
        {"count_above_vcount", R"(<vertex_weights count="3">)" JW "<vcount>1 1</vcount><v>0 0 0 0</v></vertex_weights>",
         true, "its <vertex_weights> count 3 is above the 2 <vcount> entries"},
        {"negative_vcount", R"(<vertex_weights count="2">)" JW "<vcount>1 -1</vcount><v>0 0</v></vertex_weights>",
         false, "a <vcount> entry is negative"},
        {"v_shorter_than_vcount",
         R"(<vertex_weights count="2">)" JW "<vcount>1 2</vcount><v>0 1 1</v></vertex_weights>", false,
         "its <v> holds 3 integers where <vcount> asks for 6"},
    };
    for (const Case& c : cases)
    {
        OzmXmlReader reader;
        OzmColladaSkinData skin;
        ParseSkin(Skin(c.mVertexWeights), reader, skin);
        EXPECT_EQ(skin.mBroken, c.mEarly) << c.mId;
        // Together with the line above this asks for exactly one flag: an early fault must not
        // raise the late one, nor the other way round.
        EXPECT_EQ(skin.mLateBroken, !c.mEarly) << c.mId;
        const OzmString& why = c.mEarly ? skin.mWhy : skin.mLateWhy;
        if (c.mWhy)
        {
            EXPECT_STREQ(why.Buffer(), c.mWhy) << c.mId;
        }
        else
        {
            EXPECT_GT(why.GetLen(), 0u) << c.mId;
        }
    }
}

TEST(ColladaMorphData, TargetsWeightsAndBrokenWeights)
{
    // The text stops inside the open quote of the count attribute. A case goes on from there with
    // the number, the closing quote and the weights: 2">0.25 0.5 gives count="2" and two numbers.
    const char* const head = R"(<morph source="#base">
        <source id="m-t"><IDREF_array count="3">t1 t2 t3</IDREF_array></source>
        <source id="m-w"><float_array count=")";
    const char* const tail = R"(</float_array></source>
        <targets><input semantic="MORPH_TARGET" source="#m-t"/><input semantic="MORPH_WEIGHT" source="#m-w"/></targets></morph>)";
    struct Case
    {
        const char* mId;
        const char* mWeights;
        bool mBroken;
        int mPairs;
    };
    // Three targets with two weights make 2 pairs, the targets beyond the weights being left out.
    // A count of 9 over a single number breaks the weights, but only them.
    const Case cases[] = {
        {"fewer_weights_than_targets", R"(2">0.25 0.5)", false, 2},
        {"weights_past_their_count", R"(9">0.25)", true, 0},
    };
    for (const Case& c : cases)
    {
        const std::string xml = std::string(head) + c.mWeights + tail;
        OzmXmlReader reader;
        ASSERT_TRUE(reader.ParseMemory(xml.data(), xml.size())) << c.mId;
        OzmColladaMorphData morph;
        OzmColladaParseMorph(reader.Root(), morph);
        EXPECT_STREQ(morph.mSource.Buffer(), "base") << c.mId;
        // Source, targets and the weights' id are checked in both cases, since broken weights must
        // not keep the rest of the morph from being read.
        EXPECT_EQ(Texts(morph.mTargets), (std::vector<std::string>{"t1", "t2", "t3"})) << c.mId;
        EXPECT_TRUE(morph.mHasWeights) << c.mId;
        EXPECT_STREQ(morph.mWeightsId.Buffer(), "m-w") << c.mId;
        EXPECT_EQ(morph.mWeightsBroken, c.mBroken) << c.mId;
        EXPECT_EQ(morph.mWhy.GetLen() > 0, c.mBroken) << c.mId;
        // PairCount is not asked when the weights are broken, so the 0 in that row is never
        // compared.
        if (!c.mBroken)
        {
            EXPECT_EQ(morph.PairCount(), c.mPairs) << c.mId;
        }
    }
    OzmXmlReader reader;
    const char xml[] = R"(<morph source="#base"><targets/></morph>)";
    // xml is an array and not a pointer, so sizeof gives its length in bytes; the 1 taken off is
    // the closing zero, which is not part of the document.
    ASSERT_TRUE(reader.ParseMemory(xml, sizeof(xml) - 1));
    OzmColladaMorphData bare;
    OzmColladaParseMorph(reader.Root(), bare);
    // An empty <targets> leaves the morph without weights and with no pairs, which is not the same
    // as weights that are present but broken.
    EXPECT_FALSE(bare.mHasWeights);
    EXPECT_EQ(bare.PairCount(), 0);
}
