// Reading DXF files: the three ways of grouping faces into nodes, welding,
// winding, layer colours and hidden layers, blocks inserted with their base
// point, scale and rotation, and input that is broken or hostile.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "cpp/fileio/dxf/dxf_test_util.h"
#include "geometry/surface_material.h"

namespace {
using dxf_test::Face;
using dxf_test::Layers;
using dxf_test::ParamId;
using dxf_test::Section;
using dxf_test::Session;
using obj_test::PolygonText;

constexpr double kPi = 3.14159265358979323846;

// A block "Box" whose header carries a description, a handle and a
// negative base point, holding one triangle of colour 5.
std::string BoxBlock()
{
    return "0\nBLOCK\n8\n0\n2\nBox\n70\n0\n10\n-1.0\n20\n-2e0\n30\n0.0\n3\nBox\n1\n\n5\n2A\n" +
           Face("0", 5, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + "0\nENDBLK\n8\n0\n";
}

// Layers Walls (colour 1) and Hidden (off, colour 3); on Walls a quad of
// the layer's colour, a triangle of colour 3 sharing an edge with it and a
// polyface with one triangle of colour 5; on Hidden one triangle; and an
// INSERT of Box at (10, 0, 0), scaled (2, 3, 4), turned 90 degrees.
std::string Fixture()
{
    const std::string polyline = "0\nPOLYLINE\n8\nWalls\n66\n1\n70\n64\n71\n3\n72\n1\n"
                                 "0\nVERTEX\n8\nWalls\n10\n0\n20\n0\n30\n9\n70\n192\n"
                                 "0\nVERTEX\n8\nWalls\n10\n1\n20\n0\n30\n9\n70\n192\n"
                                 "0\nVERTEX\n8\nWalls\n10\n0\n20\n-1\n30\n9\n70\n192\n"
                                 "0\nVERTEX\n8\nWalls\n62\n5\n10\n0\n20\n0\n30\n0\n70\n128\n71\n1\n72\n2\n73\n3\n"
                                 "0\nSEQEND\n8\nWalls\n";
    const std::string insert = "0\nINSERT\n8\n0\n2\nBox\n10\n10\n20\n0\n30\n0\n41\n2\n42\n3\n43\n4\n50\n90\n";
    return Layers({{"Walls", 1}, {"Hidden", -3}}) + Section("BLOCKS", BoxBlock()) +
           Section("ENTITIES", Face("Walls", 0, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) +
                                   Face("Walls", 3, {{1, 0, 0}, {2, 0, 0}, {1, 1, 0}}) +
                                   Face("Hidden", 0, {{0, 0, 5}, {1, 0, 5}, {0, 1, 5}}) + polyline + insert) +
           "0\nEOF\n";
}

OzmNode* ReferenceNode(const Session& session)
{
    OzmNode* root = session.scene->GetRootNode();
    return root->GetChildCount() == 1 ? root->GetChild(0) : nullptr;
}

std::string ChildrenText(const OzmNode& parent)
{
    std::string text;
    for (int i = 0; i < parent.GetChildCount(); ++i)
    {
        const OzmNode* child = parent.GetChild(i);
        text += std::string(i ? " " : "") + child->GetName() + ":" +
                std::to_string(child->GetMesh() ? child->GetMesh()->GetPolygonCount() : -1);
    }
    return text;
}

OzmNode* Child(const OzmNode& parent, const char* name)
{
    for (int i = 0; i < parent.GetChildCount(); ++i)
        if (std::string(parent.GetChild(i)->GetName()) == name) return parent.GetChild(i);
    return nullptr;
}

// ---- The three groupings ------------------------------------------------------

struct ModeCase
{
    const char* id;
    int derivation;
    const char* children;  // name:polygons under the reference node
    const char* first;     // the first polygon of the first face's node
};

const ModeCase kModes[] = {
    // By layer the corners keep the file's order; by entity they run from
    // the last corner back.
    {"ByLayer", 0, "Box:1 Hidden:1 Walls:3", "0 0 0|1 0 0|1 0 -1|0 0 -1"},
    {"ByEntity", 1, "3DFACE:1 3DFACE1:1 3DFACE2:1 POLYLINE:1 Box:1", "0 0 -1|1 0 -1|1 0 0|0 0 0"},
    {"ByBlock", 2, "Box:1 ENTITIES:4", "0 0 0|1 0 0|1 0 -1|0 0 -1"},
};

class DxfModes : public ::testing::TestWithParam<ModeCase>
{};

TEST_P(DxfModes, GroupFacesIntoTheseNodes)
{
    Session session(GetParam().derivation);
    ASSERT_TRUE(session.ImportText(Fixture())) << session.status;
    OzmNode* reference = ReferenceNode(session);
    ASSERT_NE(reference, nullptr);
    EXPECT_STREQ(reference->GetName(), "Ozm_Root");
    EXPECT_EQ(reference->LclRotation.Get()[0], 90.0);
    EXPECT_EQ(ChildrenText(*reference), GetParam().children);
    const char* faceNode[] = {"Walls", "3DFACE", "ENTITIES"};
    OzmNode* node = Child(*reference, faceNode[GetParam().derivation]);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(PolygonText(*node->GetMesh(), 0), GetParam().first);
}

TEST_P(DxfModes, PlaceBlockContentAtTheInsertionPoint)
{
    Session session(GetParam().derivation);
    ASSERT_TRUE(session.ImportText(Fixture())) << session.status;
    OzmNode* box = Child(*ReferenceNode(session), "Box");
    ASSERT_NE(box, nullptr);
    // insertion + rotation x scale x (p - base), in the file's axes: the
    // reference node turns the read axes back.
    const double corners[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    const double base[2] = {-1, -2};
    const double a = 90 * kPi / 180;
    for (int c = 0; c < 3; ++c)
    {
        const double x = 2 * (corners[c][0] - base[0]), y = 3 * (corners[c][1] - base[1]);
        const double expected[3] = {10 + std::cos(a) * x - std::sin(a) * y, std::sin(a) * x + std::cos(a) * y, 0};
        // The block's points run from the last corner back.
        const OzmVector4 got = dxf_test::World(*box, 2 - c);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(got[i], expected[i], 1e-9) << "corner " << c << " axis " << i;
    }
    const OzmDouble3 scaling = box->LclScaling.Get();
    EXPECT_EQ(scaling[0], 2.0);
    EXPECT_EQ(scaling[1], 4.0);
    EXPECT_EQ(scaling[2], 3.0);
}

INSTANTIATE_TEST_SUITE_P(Derivations, DxfModes, ::testing::ValuesIn(kModes), ParamId<ModeCase>);

TEST(DxfReader, LayersGiveColourMaterialsAndAnOffLayerAHiddenNode)
{
    Session session(0);
    ASSERT_TRUE(session.ImportText(Fixture())) << session.status;
    OzmNode* reference = ReferenceNode(session);
    OzmNode* walls = Child(*reference, "Walls");
    OzmNode* hidden = Child(*reference, "Hidden");
    ASSERT_TRUE(walls && hidden);
    EXPECT_TRUE(walls->GetVisibility());
    EXPECT_FALSE(hidden->GetVisibility());
    EXPECT_FALSE(hidden->Show.Get());
    // Per polygon: the quad takes the layer's red, the triangle green, the
    // polyface's triangle blue; the off layer's face its colour 3.
    const OzmMesh& mesh = *walls->GetMesh();
    const OzmLayerElementMaterial* element = mesh.GetElementMaterial(0);
    ASSERT_NE(element, nullptr);
    ASSERT_EQ(element->GetMappingMode(), OzmLayerElement::eByPolygon);
    const double colors[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int p = 0; p < 3; ++p)
    {
        const auto* material = OzmCast<OzmSurfaceLambert>(walls->GetMaterial(element->GetIndexArray().GetAt(p)));
        ASSERT_NE(material, nullptr) << "polygon " << p;
        for (int i = 0; i < 3; ++i) EXPECT_EQ(material->Diffuse.Get()[i], colors[p][i]) << "polygon " << p;
    }
    ASSERT_EQ(hidden->GetMaterialCount(), 1);
    // One material per colour for the whole import.
    EXPECT_EQ(hidden->GetMaterial(0), walls->GetMaterial(element->GetIndexArray().GetAt(1)));
}

TEST(DxfReader, WeldingSharesEqualCornersOfOneLayer)
{
    for (const bool weld : {true, false})
    {
        Session session(0);
        session.settings->SetBoolProp("Import|AdvOptGrp|Dxf|WeldVertices", weld);
        ASSERT_TRUE(session.ImportText(Fixture())) << session.status;
        const OzmMesh& walls = *Child(*ReferenceNode(session), "Walls")->GetMesh();
        // Quad and triangle share two corners; the polyface's own points
        // are never welded.
        EXPECT_EQ(walls.GetControlPointsCount(), weld ? 5 + 3 : 4 + 3 + 3) << "weld " << weld;
        EXPECT_EQ(walls.GetPolygonCount(), 3);
    }
}

TEST(DxfReader, WithoutTheReferenceNodeNodesHangFromTheRootUnturned)
{
    Session session(1);
    session.settings->SetBoolProp("Import|AdvOptGrp|Dxf|ReferenceNode", false);
    ASSERT_TRUE(session.ImportText(Section("ENTITIES", Face("L", 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 10}})) + "0\nEOF\n"))
        << session.status;
    OzmNode* root = session.scene->GetRootNode();
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(PolygonText(*root->GetChild(0)->GetMesh(), 0), "7 10 -8|4 6 -5|1 3 -2");
}

std::string Entities(const std::string& body)
{
    return Section("ENTITIES", body) + "0\nEOF\n";
}

// ---- Repeated corners -------------------------------------------------------

struct CornersCase
{
    const char* id;
    const char* corners;  // four of a, b, c, d in file order
    const char* polygon;  // by entity: from the last distinct corner back; "" for none
};

// a, b, c, d read as (x, z, -y): 0 0 0, 1 0 0, 1 0 -1, 0 0 -1.
const CornersCase kCornersCases[] = {
    {"Quad", "abcd", "0 0 -1|1 0 -1|1 0 0|0 0 0"},
    {"LastRepeated", "abcc", "1 0 -1|1 0 0|0 0 0"},
    {"MiddleRepeated", "abbc", "1 0 -1|1 0 0|0 0 0"},
    {"FirstRepeated", "aabc", "1 0 -1|1 0 0|0 0 0"},
    {"ClosedOnTheFirst", "abca", "1 0 -1|1 0 0|0 0 0"},
    {"FirstAgainInside", "abac", "1 0 -1|1 0 0|0 0 0"},
    {"TwoCornersTwice", "abab", ""},
    {"TwoCornersInPairs", "aabb", ""},
    {"OneCorner", "aaaa", ""},
};

class DxfFaceCorners : public ::testing::TestWithParam<CornersCase>
{};

TEST_P(DxfFaceCorners, KeepThreeOrMoreDistinctOnesInTheirOrder)
{
    const std::vector<double> points[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    std::vector<std::vector<double>> corners;
    for (const char* c = GetParam().corners; *c; ++c) corners.push_back(points[*c - 'a']);
    Session session(1);
    ASSERT_TRUE(session.ImportText(Entities(Face("L", 0, corners)))) << session.status;
    OzmNode* face = Child(*ReferenceNode(session), "3DFACE");
    if (!*GetParam().polygon)
    {
        EXPECT_EQ(face, nullptr);
        return;
    }
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->GetMesh()->GetPolygonCount(), 1);
    EXPECT_EQ(PolygonText(*face->GetMesh(), 0), GetParam().polygon);
}

INSTANTIATE_TEST_SUITE_P(Faces, DxfFaceCorners, ::testing::ValuesIn(kCornersCases), ParamId<CornersCase>);

// ---- Broken and hostile input -----------------------------------------------

struct BadCase
{
    const char* id;
    std::string text;
    bool ok;
    const char* note;  // a fragment of the notes, or of the status when the import fails
    int polygons;      // over every mesh node
    int materials;     // over every mesh node
};

std::string Polyface(const std::string& layer, const std::string& faceCodes)
{
    return "0\nPOLYLINE\n8\n" + layer + "\n66\n1\n70\n64\n" + "0\nVERTEX\n10\n0\n20\n0\n30\n0\n70\n192\n" +
           "0\nVERTEX\n10\n1\n20\n0\n30\n0\n70\n192\n" + "0\nVERTEX\n10\n0\n20\n1\n30\n0\n70\n192\n" +
           "0\nVERTEX\n10\n0\n20\n0\n30\n0\n70\n128\n" + faceCodes + "0\nSEQEND\n";
}

std::string Block(const std::string& name, const std::string& body)
{
    return "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n30\n0\n" + body + "0\nENDBLK\n";
}

std::string InsertOf(const std::string& name)
{
    return "0\nINSERT\n2\n" + name + "\n10\n1\n20\n0\n30\n0\n";
}

const std::string kTriangle = Face("L", 1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});

std::string Crlf(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

std::vector<BadCase> BadCases()
{
    const std::string longValue(size_t(1) << 20, 'x');
    return {
        {"SelfInsertingBlock", Section("BLOCKS", Block("A", kTriangle + InsertOf("A"))) + Entities(InsertOf("A")), true,
         "the block inserts itself: A", 1, 1},
        {"BlocksInsertingEachOther",
         Section("BLOCKS", Block("A", kTriangle + InsertOf("B")) + Block("B", kTriangle + InsertOf("A"))) +
             Entities(InsertOf("A")),
         true, "the block inserts itself: A", 2, 2},
        {"TruncatedInsideAnEntity", Section("ENTITIES", kTriangle).substr(0, 60), false,
         "File is corrupted (or invalid)", 0, 0},
        {"CutAfterACodeLine", "0\nSECTION\n2\nENTITIES\n" + kTriangle + "0\n", false, "File is corrupted (or invalid)",
         0, 0},
        {"NoEntitiesAndNoEof", Section("HEADER", "9\n$ACADVER\n1\nAC1009\n"), false, "File is corrupted (or invalid)",
         0, 0},
        {"EntitiesWithoutEndsec", "0\nSECTION\n2\nENTITIES\n" + kTriangle, false, "File is corrupted (or invalid)", 0,
         0},
        {"Colour9999", Entities(Face("L", 9999, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), true, "", 1, 0},
        {"PolylineFaceColourIntMin", Entities(Polyface("L", "62\n-2147483648\n71\n1\n72\n2\n73\n3\n")), true, "", 1, 0},
        {"LayerColourIntMin", Layers({{"L", INT_MIN}}) + Entities(Face("L", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})),
         true, "", 1, 0},
        {"ByLayerColour256", Layers({{"L", 3}}) + Entities(Face("L", 256, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})), true, "",
         1, 1},
        {"FaceIndex30000", Entities(Polyface("L", "71\n1\n72\n2\n73\n30000\n")), true, "name vertices", 0, 0},
        {"FaceIndexInTheMiddle", Entities(Polyface("L", "71\n1\n72\n30000\n73\n2\n")), true, "name vertices", 0, 0},
        {"NegativeFaceIndexesCountFromOne", Entities(Polyface("L", "71\n-1\n72\n-2\n73\n3\n")), true, "", 1, 0},
        {"OneMegabyteLine", Section("HEADER", "999\n" + longValue + "\n") + Entities(kTriangle), true, "", 1, 1},
        {"CrLfLineEnds", Crlf(Entities(kTriangle)), true, "", 1, 1},
        {"BlockMissing", Entities(InsertOf("Nowhere") + kTriangle), true, "", 1, 1},
        {"BlockBasePointNotANumber",
         Section("BLOCKS", "0\nBLOCK\n2\nA\n10\nabc\n20\n0\n30\n0\n" + kTriangle + "0\nENDBLK\n") +
             Entities(InsertOf("A")),
         true, "base point is not a number: A", 0, 0},
    };
}

class DxfBadInput : public ::testing::TestWithParam<BadCase>
{};

void CountMeshes(const OzmNode& node, int& polygons, int& materials)
{
    if (node.GetMesh())
    {
        polygons += node.GetMesh()->GetPolygonCount();
        materials += node.GetMaterialCount();
    }
    for (int i = 0; i < node.GetChildCount(); ++i) CountMeshes(*node.GetChild(i), polygons, materials);
}

TEST_P(DxfBadInput, IsRefusedOrSkippedWithAMessage)
{
    const BadCase& row = GetParam();
    Session session(0);
    const bool ok = session.ImportText(row.text);
    ASSERT_EQ(ok, row.ok) << session.status;
    if (!ok)
    {
        EXPECT_NE(session.status.find(row.note), std::string::npos) << session.status;
        return;
    }
    EXPECT_NE(session.Notes().find(row.note), std::string::npos) << session.Notes();
    int polygons = 0, materials = 0;
    CountMeshes(*session.scene->GetRootNode(), polygons, materials);
    EXPECT_EQ(polygons, row.polygons);
    EXPECT_EQ(materials, row.materials);
}

INSTANTIATE_TEST_SUITE_P(Files, DxfBadInput, ::testing::ValuesIn(BadCases()), ParamId<BadCase>);

TEST(DxfReader, ValuesKeepTheirInnerBlanksAndLoseTrailingOnes)
{
    Session session(0);
    ASSERT_TRUE(session.ImportText(Layers({{"Outer Wall", 2}}) +
                                   Entities(Face("Outer Wall  ", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                            Face("Outer", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}))))
        << session.status;
    OzmNode* reference = ReferenceNode(session);
    EXPECT_EQ(ChildrenText(*reference), "Outer:1 Outer Wall:1");
    OzmNode* wall = Child(*reference, "Outer Wall");
    ASSERT_EQ(wall->GetMaterialCount(), 1);
    EXPECT_EQ(OzmCast<OzmSurfaceLambert>(wall->GetMaterial(0))->Diffuse.Get()[1], 1.0);  // yellow
    EXPECT_EQ(Child(*reference, "Outer")->GetMaterialCount(), 0);
}

TEST(DxfReader, NestingDeeperThanTheBoundIsCut)
{
    // L0 inserts L1 ... inserts L69, which holds the only face.
    std::string blocks;
    const int depth = 70;
    for (int i = 0; i < depth; ++i)
        blocks += Block("L" + std::to_string(i), i + 1 < depth ? InsertOf("L" + std::to_string(i + 1)) : kTriangle);
    Session session(0);
    ASSERT_TRUE(session.ImportText(Section("BLOCKS", blocks) + Entities(InsertOf("L0")))) << session.status;
    EXPECT_NE(session.Notes().find("blocks nest too deep: L64"), std::string::npos) << session.Notes();
    int polygons = 0, materials = 0;
    CountMeshes(*session.scene->GetRootNode(), polygons, materials);
    EXPECT_EQ(polygons, 0);
}

// The line of the first occurrence of what at or after from, counted in
// text: where a notice names its entity.
std::string LineOf(const std::string& text, const std::string& what, size_t from = 0)
{
    const size_t at = text.find(what, from);
    EXPECT_NE(at, std::string::npos) << what;
    return std::to_string(1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
}

// A notice names the file and the line its entity starts on, also far
// into a large file and when the entity lies in a block read for an
// INSERT further on.
TEST(DxfReader, NoticesNameTheLineOfTheirEntity)
{
    std::string comments;
    for (int i = 0; i < 3000; ++i) comments += "999\ncomment " + std::to_string(i) + "\n";
    const std::string header = Section("HEADER", comments);
    const std::string selfInsert = Section("BLOCKS", Block("A", kTriangle + InsertOf("A"))) + Entities(InsertOf("A"));
    const std::string dropped = Entities(kTriangle + Polyface("P", "71\n1\n72\n2\n73\n30000\n"));
    const struct
    {
        const char* id;
        std::string text;
        std::string note;  // before ": <path>"
        std::string line;
    } cases[] = {
        {"self insert", selfInsert, "Insert skipped, the block inserts itself: A",
         LineOf(selfInsert, "0\nINSERT\n2\nA\n")},
        {"self insert far on", header + selfInsert, "Insert skipped, the block inserts itself: A",
         LineOf(header + selfInsert, "0\nINSERT\n2\nA\n")},
        {"dropped faces", header + dropped,
         "Polyline faces skipped, they name vertices the polyline does not have (layer P)",
         LineOf(header + dropped, "0\nPOLYLINE\n")},
    };
    for (const auto& c : cases)
    {
        Session session(0);
        ASSERT_TRUE(session.ImportText(c.text)) << c.id << ": " << session.status;
        EXPECT_EQ(session.Notes(), c.note + ": " + (session.folder / "in.dxf") + ":" + c.line + "\n") << c.id;
    }
}
}  // namespace
