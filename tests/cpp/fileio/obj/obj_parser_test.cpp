// The OBJ grammar alone: text in memory into the plain model, with no
// manager, scene or file.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/obj/obj_parser.h"
#include "fileio/read/line_reader.h"
#include "fileio/read/read_report.h"

namespace {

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
    ASSERT_EQ(model.mVertices.size(), 3u);
    EXPECT_EQ(model.mVertices[2][3], 2.0);  // the weight as written
    EXPECT_EQ(model.mVertices[0][3], 1.0);
    ASSERT_EQ(model.mUVs.size(), 1u);
    EXPECT_EQ(model.mUVs[0][1], 0.0);
    EXPECT_EQ(model.mParamVertices, 1);
    ASSERT_EQ(model.mFaceStarts.size(), 3u);
    EXPECT_EQ(FaceText(model, 0), "0/0/0 1/0/0 2/0/0");
    EXPECT_EQ(FaceText(model, 1), "0/-1/-1 1/-1/-1 2/-1/-1");
    EXPECT_EQ(FaceText(model, 2), "0/-1/-1 1/-1/0 2/-1/0");
    ASSERT_EQ(model.mGroups.size(), 1u);
    EXPECT_EQ(model.mGroups[0].mName, "default");
    EXPECT_EQ(model.mGroups[0].mFaces, 3);
    EXPECT_FALSE(model.mGroups[0].mAllNormals);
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
    EXPECT_EQ(model.mGroups[0].mName, "Left_Side");
    EXPECT_EQ(model.mGroups[0].mFaces, 6);
    EXPECT_EQ(model.mGroups[1].mName, "other");
    EXPECT_EQ(model.mMaterials, (std::vector<std::string>{"red", "blue"}));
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
    EXPECT_EQ(surface.mMaterial, 0);
    EXPECT_EQ(surface.mDegreeU, 1);
    EXPECT_EQ(surface.mControlVertices, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(surface.mKnotsU, (std::vector<double>{0, 0, 1, 1}));
}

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
    options.mMaxLineLength = 64;
    OzmLineReader lines(options);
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

}  // namespace
