// The counts a chunk is given room by: the scan a block of bytes at a time
// must count as a plain pass line by line does, wherever lines, blanks and
// line ends fall against its blocks.

#include <gtest/gtest.h>

#include <string>

#include "fileio/obj/obj_chunk_counts.h"

namespace {

// Line by line, each line without its line end and CR.
OzmObjChunkCounts CountByLines(std::string_view text, bool first, OzmUInt64 maxLine)
{
    OzmObjChunkCounts counts;
    if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty())
    {
        const size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
        if (lf != std::string_view::npos)
        {
            ++counts.mLineEnds;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        }
        // A CR but before a line feed.
        if (line.find('\r') != std::string_view::npos) return counts.mWhole = true, counts;
        if (line.size() > maxLine || (!line.empty() && line.back() == '\\')) return counts.mWhole = true, counts;
        OzmObjCountRecord(line, counts);
    }
    return counts;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

struct CountCase
{
    const char* id;
    std::string text;
    bool first = false;
};

const CountCase kCountCases[] = {
    {"FaceLinesAcrossBlocks", Repeat("f 1/1/1 22/22/22 333/333/333\n", 40)},
    {"PointsAndFacesMixed", Repeat("v 0.5 1 2\nvt 0 1\nvn 0 0 1\nf 1/1/1 2/2/2 3/3/3 4/4/4\n", 25)},
    {"BlanksOfEveryKind", Repeat("f 1\t2  3 \v4\f 5   \n", 30) + "f  1 2 3"},
    {"WindowsLineEnds", Repeat("f 1 2 3\r\nv 1 2 3\r\n\r\n", 30)},
    {"NoLineEndAtTheEnd", Repeat("v 1 2 3\n", 9) + "f 1 2 3"},
    {"AMarkDroppedAtTheStart", "\xEF\xBB\xBF" + Repeat("f 1 2 3 4\n", 20), true},
    {"AMarkKeptInsideTheText", "\xEF\xBB\xBF" + Repeat("f 1 2 3 4\n", 20)},
    {"OtherRecords", Repeat("g a b\ns 1\nusemtl red\n# f 1 2 3\n  f 1 2\nvp 1\n\tv 1 2 3\nfoo\n", 12)},
    {"ALineOfSixtyFourBytes", "f 1 2 3 " + std::string(55, '4') + "\nf 1 2\n"},
    {"ExactlyOneBlock", std::string(63, ' ') + "\n"},
    // A CR or backslash met after plain lines: the count starts again.
    {"WindowsLineEndsAfterPlainOnes", Repeat("f 1 2 3\nv 1 2 3\n", 20) + Repeat("f 1 2 3 4\r\nvt 1 2\r\n", 10)},
    {"BackslashInsideALine", Repeat("f 1 2 3\n", 20) + "usemtl a\\b\nf 1 2 3 4\n"},
    {"LineOverTheLimitBeforeACarriageReturn", "# " + std::string(200, 'c') + "\n" + Repeat("f 1 2 3\r\n", 20)},
    {"ContinuedLine", Repeat("f 1 2 3\n", 20) + "f 1 \\\n2 3\n"},
    {"LoneCarriageReturn", Repeat("f 1 2 3\n", 20) + "v 1\r2 3\n"},
    {"CarriageReturnAtTheEnd", Repeat("f 1 2 3\n", 20) + "v 1 2 3\r"},
    {"LineOverTheLimit", Repeat("f 1 2 3\n", 20) + "# " + std::string(200, 'c') + "\nv 1 2 3\n"},
    {"FreeForm", Repeat("v 1 2 3\n", 20) + "curv 0 1 1 2\nend\nf 1 2 3\n"},
    {"HighBytesAreNoBlanks", Repeat("f 1 \xC3\xA9 2 \x80\xFF 3\n", 12)},
    {"Empty", ""},
};

class ObjChunkCounts : public ::testing::TestWithParam<CountCase>
{};

TEST_P(ObjChunkCounts, AsLineByLine)
{
    const CountCase& row = GetParam();
    constexpr OzmUInt64 kMaxLine = 120;
    // Every start within a block, so that each byte meets each place.
    for (size_t skip = 0; skip < 64 && skip <= row.text.size(); ++skip)
    {
        const std::string_view text = std::string_view(row.text).substr(skip);
        const bool first = row.first && skip == 0;
        const OzmObjChunkCounts expected = CountByLines(text, first, kMaxLine);
        OzmObjChunkCounts counts;
        OzmObjCountChunk(text, first, kMaxLine, counts);
        SCOPED_TRACE("from byte " + std::to_string(skip));
        EXPECT_EQ(counts.mWhole, expected.mWhole);
        if (expected.mWhole) continue;
        EXPECT_EQ(counts.mLineEnds, expected.mLineEnds);
        EXPECT_EQ(counts.mVertices, expected.mVertices);
        EXPECT_EQ(counts.mUVs, expected.mUVs);
        EXPECT_EQ(counts.mNormals, expected.mNormals);
        EXPECT_EQ(counts.mFaces, expected.mFaces);
        EXPECT_EQ(counts.mCorners, expected.mCorners);
        EXPECT_EQ(counts.mEvents, expected.mEvents);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, ObjChunkCounts, ::testing::ValuesIn(kCountCases),
                         [](const ::testing::TestParamInfo<CountCase>& row) { return std::string(row.param.id); });

TEST(ObjChunkCountsFaces, BoundTheirCorners)
{
    // The bound is a corner per blank after "f " and one: room a face
    // line's corners can never outgrow, however its blanks fall.
    const struct
    {
        const char* text;
        size_t corners;
    } rows[] = {{"f 1 2 3\n", 3}, {"f 1  2 3 \n", 5}, {"f 1\t2\r\n", 2}, {"f\t1 2 3\n", 3}, {"f 1 2 3", 3}};
    for (const auto& row : rows)
    {
        OzmObjChunkCounts counts;
        OzmObjCountChunk(row.text, false, 100, counts);
        EXPECT_EQ(counts.mFaces, 1u) << row.text;
        EXPECT_EQ(counts.mCorners, row.corners) << row.text;
    }
}

}  // namespace
