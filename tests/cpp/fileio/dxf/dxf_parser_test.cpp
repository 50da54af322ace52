// The DXF entity parser alone: text in memory into layers, faces,
// polylines, inserts and blocks, with no manager, scene or file.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "fileio/dxf/dxf_parser.h"

namespace {

// Group pairs as lines: code, value, code, value...
std::string Pairs(std::initializer_list<const char*> lines)
{
    // Every line gets its newline, the last one too, so a cut in these tests falls between whole
    // lines and never inside a value.
    std::string text;
    for (const char* line : lines)
    {
        text += line;
        text += '\n';
    }
    return text;
}

const std::string kTables = Pairs({"0", "SECTION", "2", "TABLES", "0", "TABLE", "2", "LAYER",
                                   // an entry without a colour takes the one before; a negative
                                   // colour is a layer that is off
                                   "0", "LAYER", "2", "Walls", "62", "3", "0", "LAYER", "2", "Same", "0", "LAYER", "2",
                                   "Hidden", "62", "-5", "0", "ENDTAB", "0", "ENDSEC"});

// The two Chairs differ so that a lookup shows which one it found: the first has base point (1, 2,
// 3) and a face on layer 0, the second has neither. Broken has a letter where its base x belongs.
const std::string kBlocks = Pairs({"0", "SECTION", "2", "BLOCKS",
                                   // the first of two blocks of one name is the one found
                                   "0", "BLOCK", "2", "Chair", "10", "1", "20", "2", "30", "3", "0", "3DFACE", "8", "0",
                                   "10", "1", "20", "2", "30", "3", "0", "ENDBLK", "0", "BLOCK", "2", "Chair", "0",
                                   "ENDBLK", "0", "BLOCK", "2", "Broken", "10", "x", "0", "ENDBLK", "0", "ENDSEC"});

TEST(DxfParser, TheHeadGivesTheLayersAndStopsAtTheEntities)
{
    const std::string text = kTables + Pairs({"0", "SECTION", "2", "ENTITIES", "0", "ENDSEC", "0", "EOF"});
    // The text stays in a named local because the parser is handed only a pointer and a length.
    OzmDxfParser parser(text.data(), text.size());
    ASSERT_EQ(parser.ReadHead(), OzmDxfParser::eEntities);
    // Layer names match in any case, unlike block names further down.
    EXPECT_EQ(parser.LayerColor("WALLS"), 3);
    EXPECT_EQ(parser.LayerColor("same"), 3);
    EXPECT_EQ(parser.LayerColor("Hidden"), -5);
    // A layer the table does not list gives 0, which is no layer's colour here.
    EXPECT_EQ(parser.LayerColor("Nowhere"), 0);
    // By block (0) and by layer (256) take the layer's colour, on or off.
    EXPECT_EQ(parser.ResolveColor(0, "walls"), 3);
    // The minus sign only marks the layer as off: -5 resolves to colour 5.
    EXPECT_EQ(parser.ResolveColor(256, "Hidden"), 5);
    // An entity's own index wins over its layer's.
    EXPECT_EQ(parser.ResolveColor(7, "Hidden"), 7);
    // 300 is neither an index nor a by-layer mark, so it gives 0 and does not fall back to the 3
    // of Walls.
    EXPECT_EQ(parser.ResolveColor(300, "Walls"), 0);
    EXPECT_EQ(parser.ResolveColor(256, "Nowhere"), 0);
    EXPECT_EQ(parser.Next(), OzmDxfParser::eEnd);
}

struct HeadCase
{
    // Becomes the end of the test's name, where GoogleTest takes only letters, digits and
    // underscores, and no id twice.
    const char* id;
    std::string text;
    OzmDxfParser::EHead head;
};

class DxfParserHeads : public ::testing::TestWithParam<HeadCase>
{};

TEST_P(DxfParserHeads, EndAsTheTextDoes)
{
    OzmDxfParser parser(GetParam().text.data(), GetParam().text.size());
    EXPECT_EQ(parser.ReadHead(), GetParam().head);
}

// An EOF under code 0 ahead of the entities is a proper end, while text that just runs out is a
// cut. The ENTITIES row needs no ENDSEC, since the head stops at the section's name.
const HeadCase kHeadCases[] = {
    {"EofBeforeEntities", Pairs({"0", "SECTION", "2", "HEADER", "0", "ENDSEC", "0", "EOF"}), OzmDxfParser::eEndOfFile},
    // a layer or a comment may be called that
    {"EofOfAnotherCodeIsNoEnd", Pairs({"999", "EOF", "0", "SECTION", "2", "ENTITIES"}), OzmDxfParser::eEntities},
    {"NoEntitiesAndNoEof", Pairs({"0", "SECTION", "2", "HEADER", "0", "ENDSEC"}), OzmDxfParser::eCut},
    {"CutAfterSection", Pairs({"0", "SECTION"}), OzmDxfParser::eCut},
    {"TablesWithoutEndsec", Pairs({"0", "SECTION", "2", "TABLES", "0", "LAYER", "2", "A"}), OzmDxfParser::eCut},
};
INSTANTIATE_TEST_SUITE_P(Texts, DxfParserHeads, ::testing::ValuesIn(kHeadCases),
                         [](const ::testing::TestParamInfo<HeadCase>& row) { return std::string(row.param.id); });

TEST(DxfParser, EntitiesComeOneAtATimeAndOthersArePassedOver)
{
    const std::string text =
        kTables +
        Pairs({"0", "SECTION", "2", "ENTITIES", "0", "3DFACE", "8", "Walls", "62", "256", "10", "1", "20", "2", "30",
               "3", "11", "4", "21", "5", "31", "6", "12", "7", "22", "8", "32", "9", "13", "7", "23", "8", "33", "9",
               "0", "LINE", "8", "Walls", "10", "0",
               // a polyface: four points, a quad, a triangle naming a point it lacks, a
               // triangle of two corners and one with invisible edges and its own colour
               "0", "POLYLINE", "8", "Same", "66", "1", "70", "64", "0", "VERTEX", "10", "1", "20", "2", "30", "3",
               "70", "192", "0", "VERTEX", "10", "4", "70", "192", "0", "VERTEX", "70", "192", "0", "VERTEX", "70",
               "192", "0", "VERTEX", "70", "128", "71", "1", "72", "2", "73", "3", "74", "4", "0", "VERTEX", "70",
               "128", "71", "1", "72", "2", "73", "9", "0", "VERTEX", "70", "128", "71", "1", "72", "1", "73", "2", "0",
               "VERTEX", "70", "128", "62", "9", "71", "-4", "72", "2", "73", "-3", "0", "SEQEND", "0", "INSERT", "2",
               "Chair", "10", "5", "20", "6", "41", "2", "50", "90", "0", "ENDSEC", "0", "EOF"});
    OzmDxfParser parser(text.data(), text.size());
    ASSERT_EQ(parser.ReadHead(), OzmDxfParser::eEntities);

    ASSERT_EQ(parser.Next(), OzmDxfParser::eFace);
    // What the reference shows is checked before the next call of Next(), so nothing here depends
    // on the face outliving that call.
    const OzmDxfFace& face = parser.Face();
    EXPECT_EQ(face.mLayer, "Walls");
    // The face keeps the file's 256 as it stands; turning it into the 3 of Walls is left to
    // ResolveColor.
    EXPECT_EQ(face.mColor, 256);
    // The last digit of a code picks the corner and the first digit the axis: code 31 is z of
    // corner 1, code 13 is x of corner 3.
    EXPECT_EQ(face.mCorners[1][2], 6.0);
    EXPECT_EQ(face.mCorners[3][0], 7.0);

    // The LINE between the face and this polyline gives no result of its own.
    ASSERT_EQ(parser.Next(), OzmDxfParser::ePolyline);
    const OzmDxfPolyline& polyline = parser.Polyline();
    EXPECT_EQ(polyline.mLayer, "Same");
    // Of the eight VERTEX records, the four flagged 192 are points and the four flagged 128 are
    // faces.
    ASSERT_EQ(polyline.mPoints.size(), 4u);
    EXPECT_EQ(polyline.mPoints[0][1], 2.0);
    EXPECT_EQ(polyline.mPoints[1][0], 4.0);
    // Each face is its corner count, its colour, then corners counted from zero. The quad has no
    // colour, nor has the polyline, so it takes 3 from layer Same: 4, 3, 0 1 2 3. The last
    // triangle has its own 9, and -4, 2, -3 lose their signs and one each: 3, 9, 3 1 2. The two
    // faces between them leave no entry.
    EXPECT_EQ(polyline.mFaces, (std::vector<int>{4, 3, 0, 1, 2, 3, 3, 9, 3, 1, 2}));
    EXPECT_TRUE(polyline.mAnyColor);
    EXPECT_TRUE(polyline.mDropped);

    ASSERT_EQ(parser.Next(), OzmDxfParser::eInsert);
    const OzmDxfInsert& insert = parser.Insert();
    EXPECT_EQ(insert.mBlock, "Chair");
    EXPECT_EQ(insert.mPosition[1], 6.0);
    EXPECT_EQ(insert.mScale[0], 2.0);
    // Code 42 is not in the text, so the y scale stays at 1.
    EXPECT_EQ(insert.mScale[1], 1.0);
    // The angle is kept in degrees, as code 50 gives it.
    EXPECT_EQ(insert.mRotation, 90.0);

    EXPECT_EQ(parser.Next(), OzmDxfParser::eEnd);
}

TEST(DxfParser, BlocksAreFoundByNameAndReadWhereTheyAre)
{
    const std::string text = kBlocks + Pairs({"0", "SECTION", "2", "ENTITIES", "0", "INSERT", "2", "Chair", "0",
                                              "3DFACE", "8", "after", "0", "ENDSEC", "0", "EOF"});
    OzmDxfParser parser(text.data(), text.size());
    ASSERT_EQ(parser.ReadHead(), OzmDxfParser::eEntities);
    ASSERT_EQ(parser.Next(), OzmDxfParser::eInsert);
    // Taken right after the INSERT, so it marks the entity that follows. Reading a block moves the
    // same parser, and without this position the place in ENTITIES would be lost.
    const size_t resume = parser.Position();

    const OzmDxfBlock* chair = parser.FindBlock("Chair");
    ASSERT_NE(chair, nullptr);
    EXPECT_TRUE(chair->mValid);
    // Only the first Chair has a z of 3.
    EXPECT_EQ(chair->mBase[2], 3.0);
    const OzmDxfBlock* broken = parser.FindBlock("Broken");
    ASSERT_NE(broken, nullptr);
    // A block with a bad base point is still found, so a caller has to check mValid as well as the
    // pointer.
    EXPECT_FALSE(broken->mValid);
    EXPECT_EQ(parser.FindBlock("chair"), nullptr);  // names keep their case

    // The content starts past the block's header, so the first entity read is the block's face.
    parser.Seek(chair->mContent);
    ASSERT_EQ(parser.Next(), OzmDxfParser::eFace);
    EXPECT_EQ(parser.Face().mLayer, "0");
    // ENDBLK ends a block's entities with the same result that ENDSEC gives for the section.
    EXPECT_EQ(parser.Next(), OzmDxfParser::eEnd);

    parser.Seek(resume);
    ASSERT_EQ(parser.Next(), OzmDxfParser::eFace);
    EXPECT_EQ(parser.Face().mLayer, "after");
}

struct CutCase
{
    const char* id;
    std::string entities;  // after the ENTITIES section's name
    int entitiesBefore;    // read whole before the cut
    bool atEnd;
};

class DxfParserCuts : public ::testing::TestWithParam<CutCase>
{};

TEST_P(DxfParserCuts, AreToldWhereReadingStopped)
{
    const std::string text = Pairs({"0", "SECTION", "2", "ENTITIES"}) + GetParam().entities;
    OzmDxfParser parser(text.data(), text.size());
    ASSERT_EQ(parser.ReadHead(), OzmDxfParser::eEntities);
    // These entities must come out whole; which kind they are does not matter here.
    for (int i = 0; i < GetParam().entitiesBefore; ++i) EXPECT_NE(parser.Next(), OzmDxfParser::eTruncated);
    EXPECT_EQ(parser.Next(), OzmDxfParser::eTruncated);
    EXPECT_EQ(parser.AtEnd(), GetParam().atEnd);
    EXPECT_GT(parser.ReachedLine(), 4);
}

// An entity is whole only once the next code 0 follows it, or SEQEND for a polyline. In the last
// row the INSERT ends the first face and the LINE ends the INSERT, which makes two; the third call
// passes over the LINE and runs out in the last 3DFACE.
const CutCase kCutCases[] = {
    {"InsideAFace", Pairs({"0", "3DFACE", "8", "A", "10"}), 0, true},
    {"InsideAPolylineVertex", Pairs({"0", "POLYLINE", "0", "VERTEX", "70", "192"}), 0, true},
    {"InsideAnInsert", Pairs({"0", "INSERT", "2", "B"}), 0, true},
    {"InsideAnotherEntity", Pairs({"0", "LINE", "8", "A"}), 0, true},
    {"SectionWithoutEndsec", Pairs({"0", "3DFACE", "8", "A", "0", "INSERT", "2", "B", "0", "LINE", "0", "3DFACE"}), 2,
     true},
};
INSTANTIATE_TEST_SUITE_P(Texts, DxfParserCuts, ::testing::ValuesIn(kCutCases),
                         [](const ::testing::TestParamInfo<CutCase>& row) { return std::string(row.param.id); });

}  // namespace
