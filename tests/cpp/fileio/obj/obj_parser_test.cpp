// The OBJ grammar alone: text in memory into the plain model, with no
// manager, scene or file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/obj/obj_parser.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"
#include "obj_model_text.h"

namespace {

// What one parse leaves. Tests make a fresh one for each parse, so nothing from an earlier text
// can reach the model being checked.
struct Parsed
{
    OzmObjModel model;
    OzmReadStop stop;
    bool ok = false;
};

void Parse(const std::string& text, Parsed& parsed)
{
    parsed.ok = OzmObjParser::Parse(text, parsed.model, parsed.stop);
}

// The corners of face f as "vertex/uv/normal" (0-based, -1 for none).
std::string FaceText(const OzmObjModel& model, int f)
{
    std::string text;
    // Face f owns the corners from its start up to FaceEnd, so a corner the parser left out simply
    // makes this range shorter.
    for (int c = model.mFaceStarts[size_t(f)]; c < model.FaceEnd(f); ++c)
    {
        const OzmObjFaceCorner& corner = model.mCorners[size_t(c)];
        if (!text.empty()) text += ' ';
        text +=
            std::to_string(corner.mVertex) + '/' + std::to_string(corner.mUV) + '/' + std::to_string(corner.mNormal);
    }
    return text;
}

// Each run as "first face:group:smoothing:material".
std::vector<std::string> RunTexts(const OzmObjModel& model)
{
    std::vector<std::string> texts;
    for (const OzmObjFaceRun& run : model.mFaceRuns)
        texts.push_back(std::to_string(run.mFirstFace) + ':' + std::to_string(run.mGroup) + ':' +
                        std::to_string(run.mSmoothing) + ':' + std::to_string(run.mMaterial));
    return texts;
}

TEST(ObjParser, CornersResolveAgainstWhatWasReadBeforeThem)
{
    Parsed parsed;
    Parse("v 0 0 0\nv 1 0 0\nvt 0.5\nvn 0 0 1\nv 0 1 0 2\n"
          "f 1/1/1 2/1/1 -1/-1/-1\n"
          // a corner naming a vertex not read yet is left out; a normal
          // not read yet leaves the corner without one
          "f 1 2 3 9\nf 1//2 2//1 3//1\n"
          "vp 0.5\n",
          parsed);
    ASSERT_TRUE(parsed.ok) << parsed.stop.mWhy.Buffer();
    const OzmObjModel& model = parsed.model;
    // The sizes are asserted, not merely expected, because the lines after them index into the
    // lists and must not run when an element is absent.
    ASSERT_EQ(model.mVertices.size(), 3u);
    EXPECT_EQ(model.mVertices[2][3], 2.0);  // the weight as written
    // A vertex written with three numbers gets the weight 1, and a "vt" with one number gets 0 as
    // its second.
    EXPECT_EQ(model.mVertices[0][3], 1.0);
    ASSERT_EQ(model.mUVs.size(), 1u);
    EXPECT_EQ(model.mUVs[0][1], 0.0);
    EXPECT_EQ(model.mParamVertices, 1);
    ASSERT_EQ(model.mFaceStarts.size(), 3u);
    // Negative indices count back from the latest element read: with three vertices, one uv and
    // one normal, -1/-1/-1 becomes 2/0/0.
    EXPECT_EQ(FaceText(model, 0), "0/0/0 1/0/0 2/0/0");
    // Vertex 9 does not exist, so only that corner goes and the other three still make the face.
    EXPECT_EQ(FaceText(model, 1), "0/-1/-1 1/-1/-1 2/-1/-1");
    // Only one normal has been read, so 1//2 keeps its vertex and gets -1 for the normal, while
    // 2//1 and 3//1 resolve to normal 0.
    EXPECT_EQ(FaceText(model, 2), "0/-1/-1 1/-1/0 2/-1/0");
    ASSERT_EQ(model.mGroups.size(), 1u);
    // No "g" line comes before the faces, so they fall into a group made under this name.
    EXPECT_EQ(model.mGroups[0].mName, "default");
    EXPECT_EQ(model.mGroups[0].mFaces, 3);
    EXPECT_FALSE(model.mGroups[0].mAllNormals);
    // Five point lines (three "v", one "vt", one "vn"), three "f" lines and one "vp" line make
    // nine.
    EXPECT_EQ(model.mRecognised, 9);
}

TEST(ObjParser, RunsBreakWhereGroupSmoothingOrMaterialChange)
{
    Parsed parsed;
    Parse("v 0 0 0\nv 1 0 0\nv 0 1 0\n"
          "g Left Side\nf 1 2 3\nf 1 2 3\n"
          "s 2\nf 1 2 3\n"
          "usemtl red\nf 1 2 3\n"
          "g other\nf 1 2 3\n"
          // the same group by case alone, and a material met again
          "g LEFT\tSIDE\nusemtl blue\nusemtl red\nf 1 2 3\n"
          "s off\nf 1 2 3\n",
          parsed);
    ASSERT_TRUE(parsed.ok);
    const OzmObjModel& model = parsed.model;
    ASSERT_EQ(model.mGroups.size(), 2u);
    // Blanks in a group's name become underscores, and the first spelling is kept when "LEFT SIDE"
    // later finds the same group. Its six faces are 0 to 3, then 5 and 6, on both sides of the one
    // face of "other".
    EXPECT_EQ(model.mGroups[0].mName, "Left_Side");
    EXPECT_EQ(model.mGroups[0].mFaces, 6);
    EXPECT_EQ(model.mGroups[1].mName, "other");
    // Materials are listed in the order first named. "blue" is listed although no face uses it,
    // and naming "red" again adds no second entry.
    EXPECT_EQ(model.mMaterials, (std::vector<std::string>{"red", "blue"}));
    // Face 1 changes nothing and so starts no run. Before face 5 the material goes to blue and
    // back to red, which leaves no run for blue: only the state at a face counts. "s off" gives
    // smoothing 0, and -1 stands for no material yet.
    EXPECT_EQ(RunTexts(model),
              (std::vector<std::string>{"0:0:0:-1", "2:0:2:-1", "3:0:2:0", "4:1:2:0", "5:0:2:0", "6:0:0:0"}));
}

TEST(ObjParser, StepsKeepTheFilesOrder)
{
    Parsed parsed;
    Parse("mtllib a.mtl  b.mtl\n"
          "usemtl red\n"
          "frobnicate_the_whole_thing now\n"
          "cstype rat bspline\ndeg 1 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\n"
          "g patch\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n"
          "usemtl blue\nusemtl red\n"
          // a non-rational B-spline makes no surface
          "cstype bezier\nsurf 0 1 0 1 1 2 3 4\nend\n",
          parsed);
    ASSERT_TRUE(parsed.ok);
    const OzmObjModel& model = parsed.model;
    std::vector<std::string> steps;
    for (const OzmObjStep& step : model.mSteps)
        steps.push_back(std::to_string(step.mLine) + ' ' + std::to_string(int(step.mKind)) + ' ' +
                        std::to_string(step.mIndex) + ' ' + step.mText);
    EXPECT_EQ(steps,
              (std::vector<std::string>{"1 1 0 a.mtl  b.mtl", "2 2 0 ",
                                        // only the keyword's start is told
                                        "3 0 0 Object not supported : frobnicate_the_whol\n", "14 3 0 ", "15 2 1 "}));
    ASSERT_EQ(model.mSurfaces.size(), 1u);
    const OzmObjSurface& surface = model.mSurfaces[0];
    EXPECT_EQ(surface.mGroup, "patch");
    // The surface takes the material in force when it was read, red, and not the blue named after
    // its "end".
    EXPECT_EQ(surface.mMaterial, 0);
    EXPECT_EQ(surface.mDegreeU, 1);
    // The first four numbers after "surf" are the parameter ranges. The control vertices follow
    // them, and 1 2 3 4 are stored 0-based.
    EXPECT_EQ(surface.mControlVertices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(surface.mKnotsU, (std::vector<double>{0, 0, 1, 1}));
}

// One faulty text and the stop it must give. The line is 1-based and counts blank and comment
// lines.
struct FaultCase
{
    const char* id;
    const char* text;
    OzmInt64 line;
    const char* why;
    size_t vertices;  // read before the fault, and kept
};

class ObjParserFaults : public ::testing::TestWithParam<FaultCase>
{};

TEST_P(ObjParserFaults, StopAtTheirLineKeepingWhatCameBefore)
{
    // Lines are cut short so that one too long is cheap to write.
    OzmLineOptions options = OzmObjParser::LineOptions();
    // The comment in the LineTooLong case has 65 bytes, one more than this limit allows. Lengthen
    // that line if the limit is raised.
    options.mMaxLineLength = 64;
    OzmLineReader lines(options);
    // The reader is opened on a pointer and a length, so the text is held in a local that lasts
    // through the parse.
    const std::string text = GetParam().text;
    lines.Open(text.data(), text.size());
    Parsed parsed;
    parsed.ok = OzmObjParser::Parse(lines, parsed.model, parsed.stop);
    EXPECT_FALSE(parsed.ok);
    EXPECT_EQ(parsed.stop.mPlace, OzmReadStop::eLine);
    EXPECT_EQ(OzmInt64(parsed.stop.mAt), GetParam().line);
    EXPECT_STREQ(parsed.stop.mWhy.Buffer(), GetParam().why);
    EXPECT_EQ(parsed.model.mVertices.size(), GetParam().vertices);
}

const FaultCase kFaultCases[] = {
    {"VertexOfTwoNumbers", "v 0 0 0\n\nv 1 2\nv 0 0 0\n", 3, "a vertex needs three coordinates", 1},
    {"ContinuedLineCountsFromItsStart", "v 0 0 0\nv 1 \\\n 2\n", 2, "a vertex needs three coordinates", 1},
    {"SurfaceWithoutType", "v 0 0 0\nsurf 0 1 0 1 1\n", 2, "a surface before any \"cstype\"", 1},
    {"LineTooLong", "v 0 0 0\n# a comment longer than the limit, which is sixty-four bytes long\nv 1 1 1\n", 2,
     "a line is longer than the limit", 1},
};
INSTANTIATE_TEST_SUITE_P(Records, ObjParserFaults, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.id); });

// Whether every kept corner names a texture coordinate, which lets the
// scene take them without a look at each corner.
TEST(ObjParser, TellWhetherEveryCornerNamesAUV)
{
    const std::string points = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 1\n";
    // What counts is the corners kept. "1/1/" names a uv although its normal is empty, while 2/3
    // does not, with only two uvs read. Corner 9 and the two-corner face "f 1 2" are dropped and
    // so cannot turn the flag off, nor can the face after the faulty "vt", which is never reached.
    // With no faces the flag holds trivially.
    const struct
    {
        const char* id;
        std::string text;
        bool allUVs;
    } rows[] = {
        {"AllName", points + "f 1/1 2/2 3/1\nf 1/1/ 2/2 3/2\n", true},
        {"OneCornerWithout", points + "f 1/1 2/2 3/1\nf 1/1 2 3/1\n", false},
        {"OneOutsideTheList", points + "f 1/1 2/3 3/1\n", false},
        {"NamedLater", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1/1 2/1 3/1\nvt 0 0\n", false},
        {"ACornerLeftOut", points + "f 1/1 9 2/2 3/1\n", true},
        {"AFaceRefused", points + "f 1/1 2/2 3/1\nf 1 2\n", true},
        {"NoFaces", points, true},
        {"AfterAFault", points + "f 1/1 2/2 3/1\nvt\nf 1 2 3\n", true},
    };
    for (const auto& row : rows)
    {
        Parsed parsed;
        Parse(row.text, parsed);
        // The parse result is not asserted, because the AfterAFault row is meant to fail and its
        // flag must still be right.
        EXPECT_EQ(parsed.model.mAllUVs, row.allUVs) << row.id;
    }
}

// Texts read whole and in chunks down to a line each: every record, group,
// material, step and fault lies on a chunk's edge in one of the sizes.
struct ChunkCase
{
    const char* id;
    std::string text;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ChunkCase. It makes a failing case print its id in place of the struct's contents.
void PrintTo(const ChunkCase& row, std::ostream* out)
{
    *out << row.id;
}

class ObjParserChunks : public ::testing::TestWithParam<ChunkCase>
{};

// The whole parse is the reference here and may itself fail. What is compared is the model
// together with the success flag and the stop, so a chunked parse must also fail at the same line
// for the same reason, with the same records kept.
TEST_P(ObjParserChunks, ReadAsTheWholeText)
{
    OzmLineOptions options = OzmObjParser::LineOptions();
    options.mMaxLineLength = 64;
    const std::string& text = GetParam().text;
    Parsed whole;
    // A chunk size one byte over the text's length takes it in a single chunk, and stays above
    // zero for the empty text.
    whole.ok = OzmObjParser::Parse(text, options, text.size() + 1, whole.model, whole.stop);
    const std::string expected = OzmObjModelText(whole.model, whole.ok, whole.stop);
    // The small sizes put nearly every line in a chunk of its own, while the larger ones let
    // several short lines share a chunk, so that edges fall in different places.
    for (size_t chunkBytes : std::initializer_list<size_t>{1, 2, 3, 5, 8, 13, 21, 64})
    {
        Parsed chunked;
        chunked.ok = OzmObjParser::Parse(text, options, chunkBytes, chunked.model, chunked.stop);
        EXPECT_EQ(OzmObjModelText(chunked.model, chunked.ok, chunked.stop), expected) << "chunks of " << chunkBytes;
    }
}

TEST(ObjParserChunkOptions, HoldInEveryChunk)
{
    // A comment byte the format does not have cuts names short: chunks
    // must read lines as the reader given those options does.
    OzmLineOptions options = OzmObjParser::LineOptions();
    // With this byte "g left%right" names the group "left", "usemtl red%blue" the material "red",
    // and "f 1 2 3 % 1" is a face of three corners. A chunk read with the format's default options
    // would give other names.
    options.mComment = '%';
    const std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\ng left%right\nusemtl red%blue\nf 1 2 3 % 1\ng b\nf 1 2 3\n";
    Parsed whole;
    whole.ok = OzmObjParser::Parse(text, options, text.size() + 1, whole.model, whole.stop);
    ASSERT_TRUE(whole.ok);
    // The whole parse is checked against known values first. Otherwise the comparison below would
    // also pass if both ways ignored the options alike.
    ASSERT_EQ(whole.model.mGroups.size(), 2u);
    EXPECT_EQ(whole.model.mGroups[0].mName, "left");
    EXPECT_EQ(whole.model.mMaterials, std::vector<std::string>{"red"});
    const std::string expected = OzmObjModelText(whole.model, whole.ok, whole.stop);
    for (size_t chunkBytes : std::initializer_list<size_t>{1, 8, 21})
    {
        Parsed chunked;
        chunked.ok = OzmObjParser::Parse(text, options, chunkBytes, chunked.model, chunked.stop);
        EXPECT_EQ(OzmObjModelText(chunked.model, chunked.ok, chunked.stop), expected) << "chunks of " << chunkBytes;
    }
}

// Makes a text of exactly count faces that mixes absolute and relative indices while the lists
// they refer to keep growing.
std::string ManyFaces(int count)
{
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\n";
    for (int i = 0; i < count; ++i)
    {
        // Every third face, starting with the first, comes right after a new normal and counts
        // back to its vertices, and its last corner takes that new normal by -1.
        text += i % 3 ? "f 1/1 2/1 3/1\n" : "vn 0 0 1\nf -3//-1 -2//1 -1//-1\n";
        // The extra vertex shifts what later relative indices mean. After i = 6 there are four
        // vertices, so -3 in the face of i = 9 is index 1, where it was index 0 before.
        if (i % 7 == 6) text += "v " + std::to_string(i) + " 0 0\n";
    }
    return text;
}

const ChunkCase kChunkCases[] = {
    {"IndicesResolvedBackAndForth",
     "v 0 0 0\nv 1 0 0\nvt 0 0\nvn 0 0 1\nv 0 1 0\nf 1/1/1 2/1/1 3/1/1\nf -1 -2 -3\nv 1 1 1\n"
     "f -1/-1/-1 -2/1/1 4/1/1 9\nf 4 5 6\nf 1//1 2//1 5//1 -9//-1\nvt 1 1\nf 1/2 2/-1 4/1\nf 1/1/1 x 3\n"},
    {"GroupsMaterialsAndSmoothingSpanChunks",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\ng a\nf 1 2 3\nf 1 2 3\ns 1\nf 1 2 3\nusemtl red\nf 1 2 3\n"
     "g b\nusemtl blue\nf 1 2 3\ng A\nf 1 2 3\nusemtl red\nf 1 2 3\ns off\nf 1 2 3\ns what\nf 1 2 3\n"
     "g\nf 1 2 3\ng b  c\nusemtl\nf 1 2 3\ns -4\nf 1 2 3\n"},
    // A face line makes its group even when it makes no face.
    {"GroupOfRejectedFacesOnly", "v 0 0 0\ng empty\nf 1 2\nf 7 8 9\ng full\nf 1 1 1\ng empty\nf 1 1 1\n"},
    {"NormalsTellPerGroup",
     "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\ng a\nf 1//1 2//1 3//1\nf 1 2 3\ng b\nf 1//1 2//1 3//1\n"
     "g a\nf 1//1 2//1 3//1\n"},
    {"StepsKeepTheirLines",
     "mtllib a.mtl\n# a comment\nfrobnicate_the_whole_thing now\nv 0 0 0\n\n  \nusemtl red\nmtllib b.mtl\n"
     "bogus\nusemtl red\nusemtl other\nvp 0.5\no thing\nmg 1\nbmat u 1\nstep 1 1\ndeg 3\ncstype bezier\nend\n"},
    {"FaultInALaterChunk", "v 0 0 0\nv 1 1 1\ng a\nf 1 2 1\nusemtl m\nvt 0\nvn 0 0 1\nv 1 2\nv 3 3 3\nf 1 2 3\n"},
    {"FaultAtTheStart", "vn 1\nv 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n"},
    {"FaultAfterManyFaces", ManyFaces(300) + "g late\nvt\nf 1 2 3\n"},
    {"ManyFaces", ManyFaces(500)},
    {"WindowsLineEndsAndAMark", "\xEF\xBB\xBFv 0 0 0\r\nv 1 0 0\r\n\r\nv 0 1 0\r\nf 1 2 3\r\ng x\r\nf 1 2 3\r\n"},
    // Only the text's start drops a byte order mark.
    {"MarkInsideTheText", "v 0 0 0\nv 1 0 0\n\xEF\xBB\xBFv 0 1 0\nv 0 1 0\nf 1 2 3\n"},
    {"NoEndOfLastLine", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3"},
    // Lines of blanks the line reader keeps (form feed, vertical tab, a
    // CR before its line feed) or skips: none is a record.
    {"LinesOfBlanksOnly", "v 0 0 0\n\f\nv 1 0 0\n \t\v \n\nv 0 1 0\r\n\t\r\nf 1 2 3\n \nbogus\n\f\nv 1\n"},
    // What only a pass over the whole text reads as it should.
    {"ContinuedLines", "v 0 0 0\nv 1 \\\n0 0\nv 0 1 0\nf 1 \\\n2 3\nv 1 2\n"},
    {"LoneCarriageReturns", "v 0 0 0\rv 1 0 0\nv 0 1 0\r\nf 1 2 3\rf 1 2\n"},
    {"FreeFormBlocks",
     "cstype rat bspline\ndeg 1 1\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncurv 0 1 1 2\nv 9 9 9\nend\nf 1 2 3\n"
     "g patch\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\nf 1 2 -1\n"},
    {"LineTooLong", "v 0 0 0\nv 1 1 1\nv 2 2 2\nf 1 2 3\n# a comment longer than the limit, which is sixty-four bytes "
                    "long\nv 1 1 1\n"},
    {"Empty", ""},
};
// The ids become test names, so a new row needs a unique one made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Texts, ObjParserChunks, ::testing::ValuesIn(kChunkCases),
                         [](const ::testing::TestParamInfo<ChunkCase>& row) { return std::string(row.param.id); });

}  // namespace
