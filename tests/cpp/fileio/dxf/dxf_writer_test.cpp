// Writing DXF files: the file's sections, polyface meshes with their
// colours, polygons of many corners, a scene left as it was, and a scene
// written and read back.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cpp/fileio/dxf/dxf_test_util.h"
#include "geometry/blend_shape.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"

namespace {
using dxf_test::Session;

// The value stays text with its padding, which is why the tests below expect strings such as "
// 1" rather than numbers.
struct Pair
{
    int code;
    std::string value;
};

// Binary mode keeps line ends as they are on disk, so a comparison of whole files sees the exact
// bytes.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines are taken two at a time, a code and then its value. std::stoi skips the padding before a
// code, so "  0" becomes 0, and it throws on a line that is not a number. A last code without a
// value is dropped.
std::vector<Pair> Pairs(const std::string& text)
{
    std::vector<Pair> pairs;
    std::istringstream in(text);
    std::string code, value;
    while (std::getline(in, code) && std::getline(in, value)) pairs.push_back({std::stoi(code), value});
    return pairs;
}

// The pairs of the first entity of that kind, from its code-0 pair on.
std::vector<std::vector<Pair>> Entities(const std::vector<Pair>& pairs, const std::string& kind)
{
    // Every entity of the kind is collected, in file order. Each one ends before the next code-0
    // pair, so a POLYLINE's list holds its own pairs only and its VERTEX records have to be asked
    // for separately.
    std::vector<std::vector<Pair>> found;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (pairs[i].code == 0 && pairs[i].value == kind)
        {
            std::vector<Pair> entity{pairs[i]};
            for (size_t j = i + 1; j < pairs.size() && pairs[j].code != 0; ++j) entity.push_back(pairs[j]);
            found.push_back(entity);
        }
    return found;
}

// The first pair with the code wins. A missing code gives "-", which lets a test check that a pair
// was not written at all.
std::string Value(const std::vector<Pair>& entity, int code)
{
    for (const Pair& pair : entity)
        if (pair.code == code) return pair.value;
    return "-";
}

// The material is connected to the node and not to the mesh, and a null diffuse leaves the node
// without one. Polygons are lists of indices into points, so the points keep the order in which
// they are given.
OzmNode* AddMesh(OzmScene* scene, OzmNode* parent, const char* name, const std::vector<OzmVector4>& points,
                 const std::vector<std::vector<int>>& polygons, const OzmDouble3* diffuse)
{
    OzmMesh* mesh = OzmMesh::Create(scene, name);
    mesh->InitControlPoints(int(points.size()));
    for (size_t i = 0; i < points.size(); ++i) mesh->SetControlPointAt(points[i], int(i));
    for (const std::vector<int>& polygon : polygons)
    {
        mesh->BeginPolygon();
        for (int corner : polygon) mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    OzmNode* node = OzmNode::Create(scene, name);
    node->SetNodeAttribute(mesh);
    if (diffuse)
    {
        OzmSurfaceLambert* material = OzmSurfaceLambert::Create(scene, name);
        OzmDouble3 color = *diffuse;
        material->Diffuse.Set(&color, eOzmDouble3);
        node->AddMaterial(material);
    }
    parent->AddChild(node);
    return node;
}

// The bits of an index give the corner: bit 0 is x, bit 1 is y and bit 2 is z. Point 5 (binary
// 101) is therefore (1, 0, 1), and point 7 is the corner farthest from the origin.
const std::vector<OzmVector4> kCube = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1},
                                       {0, 0, 1, 1}, {1, 0, 1, 1}, {0, 1, 1, 1}, {1, 1, 1, 1}};
// Each face runs counter-clockwise seen from outside. The first, 0, 2, 3, 1, goes up y and then
// along x, which gives it a normal of -z on the z = 0 side.
const std::vector<std::vector<int>> kCubeFaces = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
const OzmDouble3 kRed(1, 0, 0);
const OzmDouble3 kBlue(0, 0, 1);

TEST(DxfWriter, AnEmptySceneGivesEmptySections)
{
    Session session;
    const std::string path = session.folder / "empty.dxf";
    ASSERT_TRUE(session.ExportDxf(path)) << session.status;
    // The comparison covers the whole file, so the padding of codes and integers, the order of the
    // header variables and the four sections that stay present without content are all fixed here.
    EXPECT_EQ(ReadText(path), "999\nOZM Draftwell (*.DXF) exporter\n"
                              "  0\nSECTION\n  2\nHEADER\n  9\n$DRWLVER\n  1\nDW1008\n"
                              "  9\n$UCSORG\n 10\n0.0\n 20\n0.0\n 30\n0.0\n"
                              "  9\n$UCSXDIR\n 10\n1.0\n 20\n0.0\n 30\n0.0\n"
                              "  9\n$TILEMODE\n 70\n   1\n"
                              "  9\n$UCSYDIR\n 10\n0.0\n 20\n1.0\n 30\n0.0\n  0\nENDSEC\n"
                              "  0\nSECTION\n  2\nTABLES\n  0\nENDSEC\n"
                              "  0\nSECTION\n  2\nBLOCKS\n  0\nENDSEC\n"
                              "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
}

TEST(DxfWriter, ACubeIsAPolyfaceOfTwelveTrianglesInItsLayerColour)
{
    // Visibility must change the sign of the layer's colour and nothing else: a hidden node gives
    // -1 on the layer, while the polyline and its faces keep colour 1.
    for (const bool visible : {true, false})
    {
        Session session;
        OzmNode* node = AddMesh(session.scene, session.scene->GetRootNode(), "cube", kCube, kCubeFaces, &kRed);
        OzmDouble3 move(1, 0, 0);
        node->LclTranslation.Set(&move, eOzmDouble3);
        node->SetVisibility(visible);
        const std::string path = session.folder / "cube.dxf";
        ASSERT_TRUE(session.ExportDxf(path)) << session.status;
        const std::vector<Pair> pairs = Pairs(ReadText(path));
        const auto layers = Entities(pairs, "LAYER");
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(Value(layers[0], 2), "cube");
        EXPECT_EQ(Value(layers[0], 62), visible ? "   1" : "   -1");
        const auto polylines = Entities(pairs, "POLYLINE");
        ASSERT_EQ(polylines.size(), 1u);
        EXPECT_EQ(Value(polylines[0], 62), "   1");
        EXPECT_EQ(Value(polylines[0], 70), "   64");
        EXPECT_EQ(Value(polylines[0], 71), "   8");
        EXPECT_EQ(Value(polylines[0], 72), "   12");
        const auto vertices = Entities(pairs, "VERTEX");
        // A polyface keeps points and faces in the same kind of record: 8 points come first, then
        // 6 quads split into 12 triangles, 20 records in all.
        ASSERT_EQ(vertices.size(), 20u);
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_EQ(Value(vertices[i], 70), "   192");
            // World positions: the node is moved by (1, 0, 0).
            EXPECT_EQ(std::stod(Value(vertices[i], 10)), kCube[i][0] + 1);
            EXPECT_EQ(std::stod(Value(vertices[i], 30)), kCube[i][2]);
        }
        // Face records carry corner numbers under codes 71 to 74. Having 73 but no 74 is what
        // marks each one as a triangle.
        for (size_t i = 8; i < 20; ++i)
        {
            EXPECT_EQ(Value(vertices[i], 70), "   128");
            EXPECT_EQ(Value(vertices[i], 62), "   1");
            EXPECT_NE(Value(vertices[i], 73), "-");
            EXPECT_EQ(Value(vertices[i], 74), "-");
        }
    }
}

TEST(DxfWriter, UntriangulatedPolygonsOfManyCornersGoAsFansWithTheirColour)
{
    Session session;
    // With triangulation off, the writer itself has to deal with polygons of more than four
    // corners, since a face record has room for only four.
    session.settings->SetBoolProp("Export|AdvOptGrp|Dxf|Triangulate", false);
    const std::vector<OzmVector4> points = {{0, 0, 0, 1}, {2, 0, 0, 1},  {3, 1, 0, 1},
                                            {1, 2, 0, 1}, {-1, 1, 0, 1}, {4, 4, 0, 1}};
    OzmNode* node =
        AddMesh(session.scene, session.scene->GetRootNode(), "fan", points, {{0, 1, 2, 3, 4}, {1, 5, 2, 0}}, &kRed);
    OzmSurfaceLambert* blue = OzmSurfaceLambert::Create(session.scene, "blue");
    OzmDouble3 color = kBlue;
    blue->Diffuse.Set(&color, eOzmDouble3);
    node->AddMaterial(blue);
    OzmMesh* mesh = node->GetMesh();
    // The indices refer to the node's materials in the order they were added: 0 is the red one
    // from AddMesh and 1 is blue. Polygon 0 gets blue and polygon 1 red, so a writer that ignored
    // the mapping would swap or merge the colours.
    mesh->InitMaterialIndices(OzmLayerElement::eByPolygon);
    mesh->GetElementMaterial(0)->GetIndexArray().SetAt(0, 1);
    mesh->GetElementMaterial(0)->GetIndexArray().SetAt(1, 0);
    const std::string path = session.folder / "fan.dxf";
    ASSERT_TRUE(session.ExportDxf(path)) << session.status;
    const auto vertices = Entities(Pairs(ReadText(path)), "VERTEX");
    // Six points, then 5 - 2 = 3 triangles for the pentagon and one record for the quad.
    ASSERT_EQ(vertices.size(), 6u + 3 + 1);
    std::string faces;
    // Corner numbers in the file count from 1. The quad 1, 5, 2, 0 becomes 2, 6, 3, 1 and is
    // written backwards as 1, 3, 6, 2; the first fan triangle 0, 1, 2 becomes 3, 2, 1, with "-"
    // for its absent fourth corner.
    for (size_t i = 6; i < vertices.size(); ++i)
        faces += Value(vertices[i], 62) + ":" + Value(vertices[i], 71) + Value(vertices[i], 72) +
                 Value(vertices[i], 73) + Value(vertices[i], 74) + " ";
    // The pentagon (blue, 5) as triangles (0, j, j + 1) last corner first;
    // the quad (red, 1) whole, last corner first.
    EXPECT_EQ(faces, "   5:   3   2   1- "
                     "   5:   4   3   1- "
                     "   5:   5   4   1- "
                     "   1:   1   3   6   2 ");
}

TEST(DxfWriter, DeformsAndTriangulatesCopiesAndTheSceneStaysAsItWas)
{
    Session session;
    OzmNode* node = AddMesh(session.scene, session.scene->GetRootNode(), "cube", kCube, kCubeFaces, &kRed);
    OzmMesh* mesh = node->GetMesh();
    // A target shape 2 higher, at half weight.
    OzmBlendShape* blend = OzmBlendShape::Create(session.scene, "blend");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(session.scene, "channel");
    blend->AddBlendShapeChannel(channel);
    OzmShape* target = OzmShape::Create(session.scene, "target");
    target->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
        target->SetControlPointAt(OzmVector4(kCube[size_t(i)][0], kCube[size_t(i)][1], kCube[size_t(i)][2] + 2, 1), i);
    channel->AddTargetShape(target);
    double half = 50;
    // The weight is a percentage, so 50 applies half of the target's offset of 2 and raises each
    // point by 1.
    channel->DeformPercent.Set(&half, eOzmDouble);

    const std::string first = session.folder / "a.dxf", second = session.folder / "b.dxf";
    ASSERT_TRUE(session.ExportDxf(first)) << session.status;
    ASSERT_TRUE(session.ExportDxf(second)) << session.status;
    // A second export would differ if the first had left its deformed or triangulated mesh in the
    // scene, for the blend would then be applied twice.
    EXPECT_EQ(ReadText(first), ReadText(second));
    const auto vertices = Entities(Pairs(ReadText(first)), "VERTEX");
    ASSERT_EQ(vertices.size(), 20u);
    // Point 7 starts at z = 1 and half of 2 is added, which gives 2.
    EXPECT_EQ(Value(vertices[7], 30), "2.000000");
    // The node must still hold the very same mesh object, with its six quads and undeformed
    // points, so the work has to happen on a copy.
    EXPECT_EQ(node->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetPolygonCount(), 6);
    EXPECT_EQ(mesh->GetPolygonSize(0), 4);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(mesh->GetControlPointAt(i), kCube[size_t(i)]);

    // The same point without deformation falls back to its own z of 1, which shows that the 2
    // above came from the blend shape. The first file is overwritten here.
    session.settings->SetBoolProp("Export|AdvOptGrp|Dxf|Deformation", false);
    ASSERT_TRUE(session.ExportDxf(first)) << session.status;
    EXPECT_EQ(Value(Entities(Pairs(ReadText(first)), "VERTEX")[7], 30), "1.000000");
}

TEST(DxfWriter, LayersCountEveryNodeAndListMeshNodesOnly)
{
    Session session;
    OzmNode* parent = OzmNode::Create(session.scene, "group");
    session.scene->GetRootNode()->AddChild(parent);
    AddMesh(session.scene, parent, "left", kCube, kCubeFaces, nullptr);
    AddMesh(session.scene, parent, "left", kCube, kCubeFaces, nullptr);
    const std::string path = session.folder / "group.dxf";
    ASSERT_TRUE(session.ExportDxf(path)) << session.status;
    const std::vector<Pair> pairs = Pairs(ReadText(path));
    const auto tables = Entities(pairs, "TABLE");
    ASSERT_EQ(tables.size(), 2u);
    // The count covers group and both meshes, the root left out, so it is one higher than the
    // number of LAYER records that follow.
    EXPECT_EQ(Value(tables[1], 70), "   3");
    const auto layers = Entities(pairs, "LAYER");
    ASSERT_EQ(layers.size(), 2u);
    // Without a material the layer is grey 250; equal names are told apart.
    EXPECT_EQ(Value(layers[0], 2) + " " + Value(layers[0], 62), "left    250");
    EXPECT_EQ(Value(layers[1], 2), "left1");
}

// NURBS beside a mesh: a NURBS the converter turns into triangles is
// written as any mesh is; one it cannot (either kind) is left out and named
// under its own notification entry, and the mesh beside it is written.
struct NurbsCase
{
    std::string id;
    // Makes the node's attribute.
    OzmNodeAttribute* (*make)(OzmScene* scene);
    // Chooses which half of the test applies: triangles in the file, or a notification with the
    // node left out.
    bool written;
};

// A flat unit sheet of order 2 in both directions, two steps a span.
OzmNodeAttribute* Sheet(OzmScene* scene)
{
    OzmNurbs* nurbs = OzmNurbs::Create(scene, "hull");
    nurbs->SetOrder(2, 2);
    nurbs->InitControlPoints(2, OzmNurbs::eOpen, 2, OzmNurbs::eOpen);
    // Two control points of order 2 need 2 + 2 = 4 knots in each direction. Doubling the end knots
    // pins the sheet to its corner points, so it covers exactly the unit square.
    for (double* knots : {nurbs->GetUKnotVector(), nurbs->GetVKnotVector()})
    {
        knots[0] = knots[1] = 0;
        knots[2] = knots[3] = 1;
    }
    // Two steps over the single span give three samples in each direction, at 0, 0.5 and 1. The
    // nine points and eight triangles checked in the test follow from this.
    nurbs->SetStep(2, 2);
    const OzmVector4 corners[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) nurbs->SetControlPointAt(corners[i], i);
    return nurbs;
}

// The lambdas spell out their return type because a pointer to a function returning
// OzmNodeAttribute* does not accept one that returns a derived pointer.
const NurbsCase kNurbsCases[] = {
    {"NurbsIsWrittenAsTriangles", Sheet, true},
    {"NurbsWithoutControlPointsIsTold",
     [](OzmScene* scene) -> OzmNodeAttribute* { return OzmNurbs::Create(scene, "hull"); }, false},
    {"NurbsSurfaceWithoutControlPointsIsTold",
     [](OzmScene* scene) -> OzmNodeAttribute* { return OzmNurbsSurface::Create(scene, "hull"); }, false},
};

class DxfWriterNurbs : public ::testing::TestWithParam<NurbsCase>
{};

TEST_P(DxfWriterNurbs, AreWrittenAsTrianglesOrToldAndLeftOut)
{
    const NurbsCase& row = GetParam();
    Session session;
    AddMesh(session.scene, session.scene->GetRootNode(), "cube", kCube, kCubeFaces, nullptr);
    OzmNode* hull = OzmNode::Create(session.scene, "hull");
    hull->SetNodeAttribute(row.make(session.scene));
    session.scene->GetRootNode()->AddChild(hull);
    const std::string path = session.folder / "nurbs.dxf";
    // The export has to succeed in every case: a NURBS that cannot be converted is reported
    // through a notification and does not fail the file.
    ASSERT_TRUE(session.ExportDxf(path)) << session.status;

    const OzmAccumulatorEntry* entry =
        session.manager->GetUserNotification()->GetEntry(OzmUserNotification::eFileIONotifyDXFNotSupportNurbs);
    const std::vector<Pair> pairs = Pairs(ReadText(path));
    const auto layers = Entities(pairs, "LAYER");
    const auto polylines = Entities(pairs, "POLYLINE");
    if (!row.written)
    {
        ASSERT_NE(entry, nullptr);
        EXPECT_STREQ(entry->GetName().Buffer(), "Unsupported NURBS");
        EXPECT_STREQ(entry->GetDescription().Buffer(), "The OZM plug-in does not support NURBS in DXF format. The "
                                                       "following NURBS object(s) will not be exported: ");
        EXPECT_EQ(entry->GetDetailLevel(), 2);
        ASSERT_EQ(entry->GetDetailCount(), 1);
        // Only the node's name is looked for, so the rest of the detail's wording may change
        // freely.
        EXPECT_NE(std::string(entry->GetDetail(0).Buffer()).find("hull"), std::string::npos)
            << entry->GetDetail(0).Buffer();
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(Value(layers[0], 2), "cube");
        ASSERT_EQ(polylines.size(), 1u);
        EXPECT_EQ(Value(polylines[0], 8), "cube");
        return;
    }
    // An entry that exists but has no details is accepted too, since it names no object as left
    // out.
    EXPECT_TRUE(entry == nullptr || entry->GetDetailCount() == 0);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(Value(layers[1], 2) + " " + Value(layers[1], 62), "hull    250");
    ASSERT_EQ(polylines.size(), 2u);
    // Three by three points sampled over the sheet, eight triangles.
    EXPECT_EQ(Value(polylines[1], 71), "   9");
    // Three by three points enclose 2 x 2 cells, and two triangles for each cell make 8.
    EXPECT_EQ(Value(polylines[1], 72), "   8");
    std::vector<std::string> points, triangles;
    for (const auto& vertex : Entities(pairs, "VERTEX"))
    {
        // The cube's records are in the same file, so the layer name is what separates the two
        // meshes.
        if (Value(vertex, 8) != "hull") continue;
        if (Value(vertex, 70) == "   192")
            points.push_back(Value(vertex, 10) + " " + Value(vertex, 20) + " " + Value(vertex, 30));
        else if (Value(vertex, 74) == "-" && Value(vertex, 73) != "-")
            triangles.push_back(Value(vertex, 71));
    }
    ASSERT_EQ(points.size(), 9u);
    EXPECT_EQ(triangles.size(), 8u);
    // Sorting makes the check independent of the sampling order. All coordinates are between 0 and
    // 1 with six decimals, so text order equals numeric order and the two ends are opposite
    // corners of the sheet.
    std::sort(points.begin(), points.end());
    EXPECT_EQ(points.front(), "0.000000 0.000000 0.000000");
    EXPECT_NE(std::find(points.begin(), points.end(), "0.500000 0.500000 0.000000"), points.end());
    EXPECT_EQ(points.back(), "1.000000 1.000000 0.000000");
}

INSTANTIATE_TEST_SUITE_P(Kinds, DxfWriterNurbs, ::testing::ValuesIn(kNurbsCases), dxf_test::ParamId<NurbsCase>);

// Four decimals, without a sign on zero.
double Round(double value)
{
    // Adding 0.0 turns a negative zero into a positive one. Without it, -0.00001 would round to
    // -0.0 and print as "-0.0000", which does not match "0.0000" as text.
    return std::round(value * 1e4) / 1e4 + 0.0;
}

// Each triangle as its sorted world corners with its material's colour.
std::vector<std::string> Triangles(OzmNode& node)
{
    std::vector<std::string> found;
    const OzmMesh& mesh = *node.GetMesh();
    const OzmLayerElementMaterial* element = mesh.GetElementMaterial(0);
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
    {
        std::vector<std::string> corners;
        for (int k = 0; k < mesh.GetPolygonSize(p); ++k)
        {
            const OzmVector4 w = dxf_test::World(node, mesh.GetPolygonVertex(p, k));
            char text[96];
            std::snprintf(text, sizeof(text), "%.4f %.4f %.4f", Round(w[0]), Round(w[1]), Round(w[2]));
            corners.push_back(text);
        }
        // Sorted corners make two triangles compare equal whatever their winding or first corner,
        // so this text cannot reveal a flipped face.
        std::sort(corners.begin(), corners.end());
        // Any mapping other than by polygon, or no material element at all, falls back to the
        // node's first material.
        int index = 0;
        if (element && element->GetMappingMode() == OzmLayerElement::eByPolygon)
            index = element->GetIndexArray().GetAt(p);
        const auto* material = OzmCast<OzmSurfaceLambert>(node.GetMaterial(index));
        std::string text = material ? "" : "none";
        if (material)
        {
            // Each component takes six decimals and a space, so red becomes "1.000000 0.000000
            // 0.000000 " with a trailing space before the first "|".
            for (int i = 0; i < 3; ++i) text += std::to_string(material->Diffuse.Get()[i]) + " ";
        }
        for (const std::string& corner : corners) text += "|" + corner;
        found.push_back(text);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(DxfWriter, ASceneWrittenAndReadBackByLayerHasTheSameTrianglesAndColours)
{
    Session out;
    OzmNode* cube = AddMesh(out.scene, out.scene->GetRootNode(), "cube", kCube, kCubeFaces, &kRed);
    // The move and the 30 degree turn about y take the cube off whole coordinates, so a lost or
    // misordered transform shows up in the corners.
    OzmDouble3 move(3, 1, -2), turn(0, 30, 0);
    cube->LclTranslation.Set(&move, eOzmDouble3);
    cube->LclRotation.Set(&turn, eOzmDouble3);
    AddMesh(out.scene, out.scene->GetRootNode(), "roof", {{0, 2, 0, 1}, {1, 3, 0, 1}, {2, 2, 0, 1}}, {{0, 1, 2}},
            &kBlue);
    const std::string path = out.folder / "trip.dxf";
    ASSERT_TRUE(out.ExportDxf(path)) << out.status;
    // What the scene holds, triangulated as the writer does.
    std::map<std::string, std::vector<std::string>> expected;
    {
        Session again(0);
        ASSERT_TRUE(again.Import(path)) << again.status;
        // The map is keyed by node name, which works because the two meshes have different names;
        // a repeated name would overwrite the earlier entry.
        for (OzmNode* node : again.MeshNodes()) expected[node->GetName()] = Triangles(*node);
    }
    ASSERT_EQ(expected.size(), 2u);
    ASSERT_EQ(expected["cube"].size(), 12u);
    ASSERT_EQ(expected["roof"].size(), 1u);
    EXPECT_EQ(expected["roof"][0], "0.000000 0.000000 1.000000 |0.0000 2.0000 0.0000|1.0000 3.0000 0.0000|"
                                   "2.0000 2.0000 0.0000");
    // Every cube triangle lies on the moved cube's faces, in red.
    const OzmAMatrix global = cube->EvaluateGlobalTransform();
    // The allowed corners come from the source scene, not from the file, and are formatted exactly
    // as in Triangles so that they can be compared as text.
    std::vector<std::string> corners;
    for (const OzmVector4& p : kCube)
    {
        const OzmVector4 w = global.MultT(p);
        char text[96];
        std::snprintf(text, sizeof(text), "%.4f %.4f %.4f", Round(w[0]), Round(w[1]), Round(w[2]));
        corners.push_back(text);
    }
    for (const std::string& triangle : expected["cube"])
    {
        // The colour prefix is 27 characters long: three components of eight characters, each
        // followed by a space.
        EXPECT_EQ(triangle.substr(0, 27), "1.000000 0.000000 0.000000 ");
        std::istringstream parts(triangle.substr(27));
        std::string corner;
        while (std::getline(parts, corner, '|'))
        {
            // The rest starts with "|", so the first piece is empty and is skipped.
            if (corner.empty()) continue;
            // This proves that each corner is one of the moved cube's eight points. It does not
            // check which corners form a triangle together.
            EXPECT_NE(std::find(corners.begin(), corners.end(), corner), corners.end()) << corner;
        }
    }
}
}  // namespace
