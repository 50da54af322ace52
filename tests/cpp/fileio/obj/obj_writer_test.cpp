// Writing OBJ files and their MTL libraries: numbering across meshes,
// normals numbered apart, the library's name, transparency as other
// readers take it, a scene left as it was, round trips through our reader,
// and the copy of texture files.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cpp/fileio/obj/obj_test_util.h"
#include "fileio/obj/obj_writer.h"
#include "geometry/blend_shape.h"
#include "geometry/file_texture.h"
#include "geometry/layer.h"
#include "geometry/shape.h"
#include "geometry/surface_material.h"
#include "objects/criteria.h"
#include "objects/document_info.h"

namespace {
using obj_test::ParamId;
using obj_test::Session;

// A unit cube's eight corners or a quad's four, as one mesh node under the
// root; normals by control point (pointing away from the centre) when
// asked, UVs by polygon vertex.
OzmNode* AddMesh(OzmScene* scene, const char* name, bool cube, bool normals, bool uvs)
{
    // Point i takes its coordinates from the bits of i: bit 0 is x, bit 1 is y and bit 2 is z.
    // Point 6 of the cube is (0, 1, 1) and point 3 of either shape is (1, 1, 0). The quad has
    // points 0 to 3 and stays at z = 0. The face tables and the expected "v" and "f" lines in the
    // tests all rest on this numbering.
    OzmMesh* mesh = OzmMesh::Create(scene, name);
    const int count = cube ? 8 : 4;
    mesh->InitControlPoints(count);
    for (int i = 0; i < count; ++i)
        mesh->SetControlPointAt(OzmVector4(i & 1, (i >> 1) & 1, cube ? (i >> 2) & 1 : 0), i);
    // Each face runs counterclockwise seen from outside. {0, 2, 3, 1} goes (0,0,0), (0,1,0),
    // (1,1,0), (1,0,0), which faces -z, away from the cube. The order of the rows and the first
    // corner of each matter to tests: the first face is expected as "f 1 3 4 2", and the last is
    // the one face that starts at an odd point.
    const int cubeFaces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    const int quadFaces[1][4] = {{0, 1, 3, 2}};
    const int faces = cube ? 6 : 1;
    for (int f = 0; f < faces; ++f)
    {
        mesh->BeginPolygon();
        for (int k = 0; k < 4; ++k) mesh->AddPolygon(cube ? cubeFaces[f][k] : quadFaces[f][k]);
        mesh->EndPolygon();
    }
    if (normals)
    {
        OzmLayerElementNormal* element = mesh->CreateElementNormal();
        element->SetMappingMode(OzmLayerElement::eByControlPoint);
        element->SetReferenceMode(OzmLayerElement::eDirect);
        for (int i = 0; i < count; ++i)
        {
            // The normal is the point less the centre of the unit cube, so corner 7 gets (0.5,
            // 0.5, 0.5). It is left at its length of about 0.866 on purpose of the checks below: a
            // comparison with normals read back has to divide by the length first. The quad uses
            // the same centre, so its normals lean to z = -0.5 instead of standing square on it.
            OzmVector4 n = mesh->GetControlPointAt(i);
            for (int k = 0; k < 3; ++k) n[k] -= 0.5;
            n[3] = 0;
            element->GetDirectArray().Add(n);
        }
    }
    if (uvs)
    {
        OzmLayerElementUV* element = mesh->CreateElementUV("UVSet");
        element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        element->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        // The four entries are (0,0), (1,0), (0,1) and (1,1). Corner k of each face takes entry k,
        // whatever point it stands on, so UV numbers and point numbers differ within a face. The
        // index loop counts polygon corners and therefore has to follow the loop that builds the
        // faces.
        for (int i = 0; i < 4; ++i) element->GetDirectArray().Add(OzmVector2(i & 1, i >> 1));
        for (int c = 0; c < mesh->GetPolygonVertexCount(); ++c) element->GetIndexArray().Add(c % 4);
    }
    OzmNode* node = OzmNode::Create(scene, name);
    node->SetNodeAttribute(mesh);
    scene->GetRootNode()->AddChild(node);
    return node;
}

// Adds a material to the node after those it already has, so the order of calls gives the material
// index: the first call makes index 0, the second index 1. The result is typed as the Lambert base
// for both kinds; phong decides the class of the object itself, which the round trip test checks
// after reading.
OzmSurfaceLambert* AddMaterial(OzmScene* scene, OzmNode* node, const char* name, const OzmDouble3& diffuse, bool phong)
{
    OzmSurfaceLambert* material = phong ? OzmSurfacePhong::Create(scene, name) : OzmSurfaceLambert::Create(scene, name);
    OzmDouble3 color = diffuse;
    // Set takes an address together with a tag for the type found there, so the variable and the
    // tag have to agree: an OzmDouble3 with eOzmDouble3, a double with eOzmDouble.
    material->Diffuse.Set(&color, eOzmDouble3);
    // With a factor of 1 the colour times the factor is the colour itself, so tests can expect the
    // diffuse they passed in.
    double one = 1.0;
    material->DiffuseFactor.Set(&one, eOzmDouble);
    node->AddMaterial(material);
    return material;
}

// Polygon p of the mesh uses material index p % 2.
void AlternateMaterials(OzmMesh* mesh)
{
    // The polygons have to exist by now, and the node needs two materials for the indices 0 and 1
    // to name. No Resize comes before SetAt here, unlike in the test by control point, so the loop
    // relies on one index per polygon being there after this call.
    mesh->InitMaterialIndices(OzmLayerElement::eByPolygon);
    OzmLayerElementArrayTemplate<int>& indices = mesh->GetElementMaterial(0)->GetIndexArray();
    for (int p = 0; p < mesh->GetPolygonCount(); ++p) indices.SetAt(p, p % 2);
}

// Picks the lines that start with the keyword and a space, in file order, each ended by a line
// break. The space keeps "v" from matching "vn" and "vt" lines. Tests compare the result as one
// string, which checks the number, the text and the order of the records at once.
std::string Lines(const std::string& text, const char* keyword)
{
    std::string result;
    size_t at = 0;
    const std::string prefix = std::string(keyword) + " ";
    while (at < text.size())
    {
        size_t end = text.find('\n', at);
        // A last line without a line break ends at the end of the text; the next start is then
        // past the end, which stops the loop.
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        // With a start position of 0, rfind can match at the beginning of the line and nowhere
        // else, so this is a test for the prefix and not a search.
        if (line.rfind(prefix, 0) == 0) result += line + "\n";
        at = end + 1;
    }
    return result;
}

// Lines ends each line it keeps with one line break, so counting line breaks counts records.
int CountLines(const std::string& text, const char* keyword)
{
    const std::string lines = Lines(text, keyword);
    return int(std::count(lines.begin(), lines.end(), '\n'));
}

// The two meshes differ in what they carry: the cube has points alone, the quad has normals and
// UVs too. That makes the three counters of the file run apart, with points going on from one mesh
// to the next while normals and UVs start at 1 in the second mesh.
TEST(ObjWriter, MeshesShareOneNumberingAndNormalsHaveTheirOwn)
{
    TempFolder folder;
    Session session;
    OzmDouble3 moved(10, 0, 0);
    AddMesh(session.scene, "plain", true, false, false);
    AddMesh(session.scene, "smooth", false, true, true)->LclTranslation.Set(&moved, eOzmDouble3);
    // Without this the faces would be written as triangles, and the four-corner lines expected
    // below would not appear.
    session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    ASSERT_TRUE(session.Export(folder / "two.obj")) << session.status;
    const std::string text = ReadBytes(folder / "two.obj");
    EXPECT_EQ(text.rfind("# \n# Wavefront OBJ file\n", 0), 0u);
    // Eight points of the cube and four of the quad. The normals and UVs are four each because the
    // cube has none.
    EXPECT_EQ(CountLines(text, "v"), 12);
    EXPECT_EQ(CountLines(text, "vn"), 4);
    EXPECT_EQ(CountLines(text, "vt"), 4);
    // The quad's corners follow the cube's eight points; its normals and
    // UVs are the first written.
    EXPECT_NE(text.find("g smooth\n"), std::string::npos);
    // The quad's corners are points 0, 1, 3, 2, written as 9, 10, 12, 11 after the cube's eight.
    // UVs go by corner and count 1, 2, 3, 4; normals go by point and count 1, 2, 4, 3. The third
    // corner is thus point 12, UV 3, normal 4.
    EXPECT_NE(text.find("f 9/1/1 10/2/2 12/3/4 11/4/3\n"), std::string::npos) << text;
    // The cube's first face, points 0, 2, 3, 1, each plus one. With no UVs and no normals the
    // corners have no slashes.
    EXPECT_NE(text.find("f 1 3 4 2\n"), std::string::npos) << text;
    // The node's translation of 10 is part of the written position: point 0 of the quad lies at
    // the origin of its mesh.
    EXPECT_NE(text.find("v 10.000000 0.000000 0.000000\n"), std::string::npos);
    // No node has a material, so there is neither a library nor a line that names one.
    EXPECT_EQ(text.find("mtllib"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(folder / "two.mtl"));
}

// The scene gets everything the export has to work out on the side: quads to split, and a blend
// shape that moves the points. The options for triangulation and deformation are left at their
// defaults for the first two exports, and the checks show both in effect.
TEST(ObjWriter, TriangulatesOnATemporaryMeshAndLeavesTheSceneAsItWas)
{
    TempFolder folder;
    Session session;
    OzmNode* node = AddMesh(session.scene, "cube", true, true, true);
    OzmMesh* mesh = node->GetMesh();
    OzmBlendShape* blend = OzmBlendShape::Create(session.scene, "blend");
    mesh->AddDeformer(blend);
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(session.scene, "channel");
    blend->AddBlendShapeChannel(channel);
    OzmShape* target = OzmShape::Create(session.scene, "target");
    target->InitControlPoints(8);
    for (int i = 0; i < 8; ++i)
    {
        // The target holds whole positions, not offsets: each is the cube's own point raised by 2
        // in z. At 50 percent a point travels half of that, so z = 0 ends at 1 and z = 1 ends at
        // 2.
        OzmVector4 p = mesh->GetControlPointAt(i);
        p[2] += 2;
        target->SetControlPointAt(p, i);
    }
    channel->AddTargetShape(target);
    double half = 50;
    channel->DeformPercent.Set(&half, eOzmDouble);

    ASSERT_TRUE(session.Export(folder / "first.obj")) << session.status;
    // The second export starts from whatever the first left behind. Had the first stored the
    // deformed points or the triangles in the scene, the two files would differ.
    ASSERT_TRUE(session.Export(folder / "second.obj")) << session.status;
    const std::string text = ReadBytes(folder / "first.obj");
    EXPECT_EQ(text, ReadBytes(folder / "second.obj"));
    // Six quads make two triangles each.
    EXPECT_EQ(CountLines(text, "f"), 12);
    // Deformed halfway: z of 0 and 1 became 1 and 2.
    EXPECT_NE(text.find("v 0.000000 0.000000 1.000000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("v 1.000000 1.000000 2.000000\n"), std::string::npos) << text;
    // The node still holds the same mesh object, with six quads, corner 7 at its rest height of 1
    // and its normal still the 0.5 that AddMesh stored, not brought to unit length.
    EXPECT_EQ(node->GetMesh(), mesh);
    EXPECT_EQ(mesh->GetPolygonCount(), 6);
    EXPECT_EQ(mesh->GetControlPointAt(7)[2], 1.0);
    EXPECT_EQ(mesh->GetElementNormal(0)->GetDirectArray().GetAt(7)[2], 0.5);

    // With deformation off the rest shape is written: corner 7 has z = 1, where the earlier files
    // have 2.
    session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Deformation", false);
    ASSERT_TRUE(session.Export(folder / "rest.obj")) << session.status;
    EXPECT_NE(ReadBytes(folder / "rest.obj").find("v 1.000000 1.000000 1.000000\n"), std::string::npos);
}

// One path to export to and what must come of it: where the library lies and how the OBJ file
// names it.
struct LibraryCase
{
    const char* id;
    const char* obj;      // relative to the test folder
    const char* library;  // the library's path there
    const char* line;     // the mtllib line
};

// The library takes the file's name in lower case with the last extension replaced by .mtl:
// "Mixed.Case.Obj" gives "mixed.case.mtl", and a name without extension gets .mtl added. The
// folder part keeps its case, and the mtllib line has the bare name without the folder.
const LibraryCase kLibraryCases[] = {
    {"UpperCaseNameAndExtension", "out/Scene.OBJ", "out/scene.mtl", "mtllib scene.mtl\n"},
    {"FolderKeepsItsCase", "Out Dir/Mixed.Case.Obj", "Out Dir/mixed.case.mtl", "mtllib mixed.case.mtl\n"},
    {"NoExtension", "Plain", "plain.mtl", "mtllib plain.mtl\n"},
};

class ObjLibraryNames : public ::testing::TestWithParam<LibraryCase>
{};

TEST_P(ObjLibraryNames, SitBesideTheFileLowerCased)
{
    TempFolder folder;
    Session session;
    // The material is what makes the export write a library; a scene without one gets none, as the
    // first test shows.
    AddMaterial(session.scene, AddMesh(session.scene, "quad", false, false, false), "red", OzmDouble3(1, 0, 0), false);
    ASSERT_TRUE(session.Export(folder / GetParam().obj)) << session.status;
    EXPECT_TRUE(std::filesystem::exists(folder / GetParam().library));
    // The OBJ file is read under the very name asked for, so its own case is unchanged while the
    // library's is lowered.
    const std::string text = ReadBytes(folder / GetParam().obj);
    EXPECT_NE(text.find(GetParam().line), std::string::npos) << text;
    EXPECT_NE(text.find("usemtl red\n"), std::string::npos) << text;
}

// The row's id becomes part of the test's name, so ids have to be unique and made of letters,
// digits or underscores, as googletest demands.
INSTANTIATE_TEST_SUITE_P(Paths, ObjLibraryNames, ::testing::ValuesIn(kLibraryCases), ParamId<LibraryCase>);

// One setting of the dissolve option and the lines that must directly follow the "illum" line of
// the same material.
struct TransparencyCase
{
    const char* id;
    bool dissolve;
    const char* lines;
};

// Both rows start from the colour (1, 0.5, 0) and the factor 0.25. The first writes the two apart,
// as Tf and Tr. The second writes one amount: the colour's mean is 0.5, times 0.25 gives 0.125,
// and d is what remains, 1 - 0.125 = 0.875. Tf is then white.
const TransparencyCase kTransparencyCases[] = {
    {"ColourAndFactor", false, "Tf 1.000000 0.500000 0.000000\nTr 0.250000\n"},
    {"Dissolve", true, "d 0.875000\nTf 1.000000 1.000000 1.000000\n"},
};

class ObjTransparency : public ::testing::TestWithParam<TransparencyCase>
{};

TEST_P(ObjTransparency, IsWrittenAndReadBack)
{
    TempFolder folder;
    Session session;
    OzmNode* node = AddMesh(session.scene, "quad", false, false, false);
    // The name has a space, which would split it in a newmtl record; an underscore takes its place
    // in the library, and that is the name read back.
    OzmSurfaceLambert* glass = AddMaterial(session.scene, node, "glass pane", OzmDouble3(0, 0, 1), false);
    OzmDouble3 color(1, 0.5, 0);
    double factor = 0.25;
    glass->TransparentColor.Set(&color, eOzmDouble3);
    glass->TransparencyFactor.Set(&factor, eOzmDouble);
    session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|UseDissolveFactor", GetParam().dissolve);
    ASSERT_TRUE(session.Export(folder / "glass.obj")) << session.status;
    const std::string library = ReadBytes(folder / "glass.mtl");
    // The whole block is searched for as one string, so the order of the records counts as well as
    // their values. The Ka values are not set by this test; they are what the new material holds.
    EXPECT_NE(library.find("newmtl glass_pane\nKa 0.200000 0.200000 0.200000\nKd 0.000000 0.000000 1.000000\n"
                           "illum 1\n" +
                           std::string(GetParam().lines)),
              std::string::npos)
        << library;
    // To a reader that takes Tr as the transparent amount, a Tr of 1 would make the surface
    // vanish.
    EXPECT_EQ(library.find("Tr 1.0"), std::string::npos);

    // A second session reads into a scene of its own, so nothing found there can be left over from
    // the one exported.
    Session back;
    ASSERT_TRUE(back.Import(folder / "glass.obj")) << back.status;
    const OzmNode& read = *back.MeshNodes().at(0);
    ASSERT_EQ(read.GetMaterialCount(), 1);
    const OzmSurfaceLambert* material = OzmCast<OzmSurfaceLambert>(read.GetMaterial(0));
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "glass_pane");
    if (GetParam().dissolve)
    {
        // The dissolve form keeps the amount, not the colour.
        EXPECT_NEAR(material->TransparencyFactor.Get(), 0.125, 1e-6);
    }
    else
    {
        // Here the colour and the factor come back apart, just as they were set: 0.25 for the
        // factor and 0.5 for the colour's green channel.
        EXPECT_NEAR(material->TransparencyFactor.Get(), 0.25, 1e-6);
        EXPECT_NEAR(material->TransparentColor.Get()[1], 0.5, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Options, ObjTransparency, ::testing::ValuesIn(kTransparencyCases), ParamId<TransparencyCase>);

// The comparison goes corner by corner through the polygons and not by point index, since the
// shared numbering of the file need not give a read mesh the point order of its source. Polygon
// order and corner order, by contrast, are expected to survive.
TEST(ObjWriter, TwoMeshesWithNormalsUVsAndTwoMaterialsComeBackTheSame)
{
    TempFolder folder;
    Session session;
    OzmDouble3 moved(0, 5, 0);
    OzmNode* cube = AddMesh(session.scene, "cube", true, true, true);
    OzmNode* quad = AddMesh(session.scene, "quad", false, true, true);
    quad->LclTranslation.Set(&moved, eOzmDouble3);
    for (OzmNode* node : {cube, quad})
    {
        // Red is index 0 and Phong, blue is index 1 and Lambert, on both nodes. Colour and class
        // thus tell the same story after the read, and either one going wrong shows.
        AddMaterial(session.scene, node, "red", OzmDouble3(1, 0, 0), true);
        AddMaterial(session.scene, node, "blue", OzmDouble3(0, 0, 1), false);
    }
    // Both nodes share their materials by name only; the writer keeps one
    // block per material object.
    AlternateMaterials(cube->GetMesh());
    // Triangles would change the polygon counts, and the loop below pairs polygon p of the source
    // with polygon p read back.
    session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    ASSERT_TRUE(session.Export(folder / "pair.obj")) << session.status;

    Session back;
    back.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false);
    ASSERT_TRUE(back.Import(folder / "pair.obj")) << back.status;
    const std::vector<OzmNode*> nodes = back.MeshNodes();
    ASSERT_EQ(nodes.size(), 2u);
    // The order has to match the order in which MeshNodes finds the nodes read. Here cube comes
    // before quad both by creation and by name.
    const OzmNode* sources[2] = {cube, quad};
    for (int n = 0; n < 2; ++n)
    {
        const OzmMesh& original = *sources[n]->GetMesh();
        const OzmMesh& read = *nodes[size_t(n)]->GetMesh();
        // The file holds positions with the node's transform applied, so the source's points are
        // moved the same way before they are compared. For the quad, y = 1 becomes 6. The normals
        // need no such step because the nodes are only shifted, not turned or scaled.
        const OzmAMatrix global = const_cast<OzmNode*>(sources[n])->EvaluateGlobalTransform();
        ASSERT_EQ(read.GetPolygonCount(), original.GetPolygonCount());
        for (int p = 0; p < read.GetPolygonCount(); ++p)
        {
            ASSERT_EQ(read.GetPolygonSize(p), original.GetPolygonSize(p));
            for (int k = 0; k < read.GetPolygonSize(p); ++k)
            {
                const OzmVector4 a = global.MultT(original.GetControlPointAt(original.GetPolygonVertex(p, k)));
                const OzmVector4 b = read.GetControlPointAt(read.GetPolygonVertex(p, k));
                OzmVector4 na, nb;
                ASSERT_TRUE(original.GetPolygonVertexNormal(p, k, na));
                ASSERT_TRUE(read.GetPolygonVertexNormal(p, k, nb));
                // AddMesh stores normals of length about 0.866, while those read back are expected
                // at unit length: a component of 0.5 compares as 0.5 / 0.866, about 0.577.
                const double length = std::sqrt(na[0] * na[0] + na[1] * na[1] + na[2] * na[2]);
                OzmVector2 ua, ub;
                // The lookups need this argument, but its result plays no part in the checks.
                bool unmapped = false;
                ASSERT_TRUE(original.GetPolygonVertexUV(p, k, "UVSet", ua, unmapped));
                ASSERT_TRUE(read.GetPolygonVertexUV(p, k, "UVSet", ub, unmapped));
                for (int i = 0; i < 3; ++i)
                {
                    EXPECT_NEAR(a[i], b[i], 1e-6) << "node " << n << " polygon " << p << " corner " << k;
                    EXPECT_NEAR(na[i] / length, nb[i], 1e-6);
                }
                EXPECT_NEAR(ua[0], ub[0], 1e-6);
                EXPECT_NEAR(ua[1], ub[1], 1e-6);
            }
            const OzmLayerElementMaterial* element = read.GetElementMaterial(0);
            ASSERT_NE(element, nullptr);
            const OzmSurfaceLambert* material =
                OzmCast<OzmSurfaceLambert>(nodes[size_t(n)]->GetMaterial(element->GetIndexArray().GetAt(p)));
            ASSERT_NE(material, nullptr);
            // The cube alternates red and blue; the quad has no material
            // element and takes the node's first.
            const bool red = n == 1 || p % 2 == 0;
            EXPECT_EQ(material->Diffuse.Get()[0], red ? 1.0 : 0.0) << "node " << n << " polygon " << p;
            EXPECT_EQ(material->Diffuse.Get()[2], red ? 0.0 : 1.0);
            // The cast yields null for a plain Lambert, so it tells the two classes apart: red has
            // to come back as Phong and blue as Lambert.
            EXPECT_EQ(OzmCast<OzmSurfacePhong>(material) != nullptr, red);
        }
    }
}

TEST(ObjWriter, MaterialEntryNamesStayApartFromNamesTheSceneAlreadyHas)
{
    // The entry of a mesh without material is named from "default"; a
    // numbered "default1" would be the name of another material here.
    TempFolder folder;
    Session session;
    // This mesh comes first and takes "default1", the name that plain numbering would later give
    // to the entry of the mesh without material.
    AddMaterial(session.scene, AddMesh(session.scene, "first", false, false, false), "default1", OzmDouble3(1, 0, 0),
                false);
    AddMaterial(session.scene, AddMesh(session.scene, "second", false, false, false), "default", OzmDouble3(0, 0, 1),
                false);
    AddMesh(session.scene, "third", false, false, false);
    ASSERT_TRUE(session.Export(folder / "entries.obj")) << session.status;
    // The third mesh has no material of its own. "default" and "default1" are both taken, so its
    // entry becomes "default2", and the usemtl lines have to follow the same choice.
    EXPECT_EQ(Lines(ReadBytes(folder / "entries.mtl"), "newmtl"), "newmtl default1\nnewmtl default\nnewmtl default2\n");
    EXPECT_EQ(Lines(ReadBytes(folder / "entries.obj"), "usemtl"), "usemtl default1\nusemtl default\nusemtl default2\n");

    Session back;
    ASSERT_TRUE(back.Import(folder / "entries.obj")) << back.status;
    const std::vector<OzmNode*> nodes = back.MeshNodes();
    ASSERT_EQ(nodes.size(), 3u);
    // The red channel expected of the first two nodes: 1 for "default1", 0 for the blue "default".
    const double red[3] = {1.0, 0.0, 0.0};
    for (int n = 0; n < 3; ++n)
    {
        const auto* material = OzmCast<OzmSurfaceLambert>(nodes[size_t(n)]->GetMaterial(0));
        ASSERT_NE(material, nullptr) << nodes[size_t(n)]->GetName();
        // The third node's colour was not set by the test, so for that one it is enough that it
        // has a material.
        if (n < 2)
        {
            EXPECT_EQ(material->Diffuse.Get()[0], red[n]) << nodes[size_t(n)]->GetName();
        }
    }
}

TEST(ObjWriter, FacesLeftWithTwoCornersGoOutAgain)
{
    // A face whose third corner named no vertex keeps two; triangulating
    // and writing such a mesh neither fails nor loses the whole faces.
    TempFolder folder;
    // The file has three vertices, so the 9 in the first face refers to nothing. The broken face
    // stands before the whole one, which shows that the faces after it survive too.
    WriteBytes(folder / "in.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "in.obj")) << session.status;
    for (const bool triangulate : {true, false})
    {
        session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", triangulate);
        // Both passes export the same scene to the same path, so the second also has to replace
        // the first one's file.
        ASSERT_TRUE(session.Export(folder / "out.obj")) << session.status;
        Session back;
        ASSERT_TRUE(back.Import(folder / "out.obj")) << back.status;
        const std::vector<OzmNode*> nodes = back.MeshNodes();
        ASSERT_EQ(nodes.size(), 1u);
        const OzmMesh& mesh = *nodes[0]->GetMesh();
        // Kept as it is, the two corners are written as such; a face line
        // of two is no face to a reader, so only the triangle comes back.
        const std::string text = ReadBytes(folder / "out.obj");
        // The line break is part of the search: without it "f 1 2" would also match the start of
        // the whole face "f 1 2 3". When triangulating, the two-corner face gives no line at all.
        EXPECT_EQ(text.find("f 1 2\n") != std::string::npos, !triangulate) << text;
        ASSERT_EQ(mesh.GetPolygonCount(), 1) << text;
        EXPECT_EQ(mesh.GetPolygonSize(0), 3);
    }
}

TEST(ObjWriter, AMaterialByControlPointTakesTheEntryOfThePolygonsFirstCorner)
{
    TempFolder folder;
    Session session;
    OzmNode* node = AddMesh(session.scene, "cube", true, false, false);
    AddMaterial(session.scene, node, "red", OzmDouble3(1, 0, 0), false);
    AddMaterial(session.scene, node, "blue", OzmDouble3(0, 0, 1), false);
    OzmMesh* mesh = node->GetMesh();
    mesh->InitMaterialIndices(OzmLayerElement::eByControlPoint);
    OzmLayerElementArrayTemplate<int>& indices = mesh->GetElementMaterial(0)->GetIndexArray();
    // The array is given one entry per point before SetAt fills it.
    indices.Resize(8);
    // Point i takes material i % 2: only the last face starts at an odd point.
    for (int i = 0; i < 8; ++i) indices.SetAt(i, i % 2);
    session.settings->SetBoolProp("Export|AdvOptGrp|FileFormat|Obj|Triangulate", false);
    ASSERT_TRUE(session.Export(folder / "cube.obj")) << session.status;
    const std::string text = ReadBytes(folder / "cube.obj");
    // The first corners of the six faces are points 0, 4, 0, 2, 0 and 1, so five faces take red
    // and the last takes blue. The five have other corners with odd points, which do not count.
    // One usemtl line covers a run of faces with the same material.
    EXPECT_EQ(Lines(text, "usemtl"), "usemtl red\nusemtl blue\n");
    // The last face is points 1, 3, 7, 5, each plus one, and follows directly on the change to
    // blue.
    EXPECT_NE(text.find("usemtl blue\nf 2 4 8 6\n"), std::string::npos) << text;
}

// Three textures stand for three outcomes: one is copied, one finds a file of its name already
// there, and one is a device and not a regular file. The export succeeds in spite of the last.
TEST(ObjWriter, DiffuseTexturesAreCopiedBesideTheFileAndNamedByTheLibrary)
{
    TempFolder folder;
    mkdir((folder / "src").c_str(), 0755);
    mkdir((folder / "out").c_str(), 0755);
    WriteBytes(folder / "src/wood.png", "wood bytes");
    WriteBytes(folder / "src/kept.png", "new bytes");
    WriteBytes(folder / "out/kept.png", "old bytes");
    Session session;
    const char* const files[] = {"src/wood.png", "src/kept.png", "/dev/zero"};
    const char* const names[] = {"wood", "kept", "zero"};
    for (int i = 0; i < 3; ++i)
    {
        OzmNode* node = AddMesh(session.scene, names[i], false, false, false);
        OzmSurfaceLambert* material = AddMaterial(session.scene, node, names[i], OzmDouble3(1, 1, 1), false);
        OzmFileTexture* texture = OzmFileTexture::Create(session.scene, names[i]);
        texture->SetFileName(files[i][0] == '/' ? files[i] : (folder / files[i]).c_str());
        material->Diffuse.ConnectSrcObject(texture);
    }
    ASSERT_TRUE(session.Export(folder / "out/scene.obj")) << session.status;
    const std::string library = ReadBytes(folder / "out/scene.mtl");
    // Each texture is named by its bare file name, the device too, although no copy of it was
    // made.
    EXPECT_EQ(Lines(library, "map_Kd"), "map_Kd wood.png\nmap_Kd kept.png\nmap_Kd zero\n");
    EXPECT_EQ(ReadBytes(folder / "out/wood.png"), "wood bytes");
    // The file that was there first keeps its bytes even though the source has others.
    EXPECT_EQ(ReadBytes(folder / "out/kept.png"), "old bytes");
    EXPECT_FALSE(std::filesystem::exists(folder / "out/zero"));
    // The refused copy is reported in the file entry of the notifications, not by a failed export.
    EXPECT_NE(session.Notes().find("Unable to locate texture file \"/dev/zero\""), std::string::npos)
        << session.Notes();

    // Read back (nodes in name order: kept, wood, zero), a texture is the
    // copy beside the file.
    Session back;
    ASSERT_TRUE(back.Import(folder / "out/scene.obj")) << back.status;
    const OzmSurfaceLambert* wood = OzmCast<OzmSurfaceLambert>(back.MeshNodes().at(1)->GetMaterial(0));
    ASSERT_NE(wood, nullptr);
    EXPECT_STREQ(wood->GetName(), "wood");
    const OzmFileTexture* texture = OzmCast<OzmFileTexture>(wood->Diffuse.GetSrcObject(0));
    ASSERT_NE(texture, nullptr);
    // The library has the bare name alone; the reader turns it into the full path beside the file
    // it read, not the path of the source under src.
    EXPECT_EQ(std::string(texture->GetFileName()), folder / "out/wood.png");
}

// The library and the texture copies go beside the OBJ file as it does: a
// link at the library's name is replaced, a link at a texture's name is an
// entry already there and kept; none is written through.
TEST(ObjWriter, LinksAtTheLibraryAndTextureNamesAreNeverWrittenThrough)
{
    TempFolder folder;
    mkdir((folder / "src").c_str(), 0755);
    mkdir((folder / "out").c_str(), 0755);
    WriteBytes(folder / "src/wood.png", "wood bytes");
    WriteBytes(folder / "src/bark.png", "bark bytes");
    // Both working links lead here, so a write through either of them would change these bytes.
    WriteBytes(folder / "victim", "victim's own");
    std::filesystem::create_symlink(folder / "victim", folder / "out/scene.mtl");
    std::filesystem::create_symlink(folder / "victim", folder / "out/wood.png");
    // This link leads to nothing. A check that follows links would call the name free, but the
    // link itself is an entry and has to stay.
    std::filesystem::create_symlink(folder / "nowhere", folder / "out/bark.png");
    Session session;
    for (const char* name : {"wood", "bark"})
    {
        OzmNode* node = AddMesh(session.scene, name, false, false, false);
        OzmSurfaceLambert* material = AddMaterial(session.scene, node, name, OzmDouble3(1, 1, 1), false);
        OzmFileTexture* texture = OzmFileTexture::Create(session.scene, name);
        texture->SetFileName((folder / "src/" + name + ".png").c_str());
        material->Diffuse.ConnectSrcObject(texture);
    }
    ASSERT_TRUE(session.Export(folder / "out/scene.obj")) << session.status;
    EXPECT_EQ(ReadBytes(folder / "victim"), "victim's own");
    // symlink_status looks at the entry itself and does not follow it, so a link left in place
    // would not pass as a regular file.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(folder / "out/scene.mtl")));
    // The library names both textures although nothing was copied for either: the entries already
    // at those names stand in for the copies.
    EXPECT_EQ(Lines(ReadBytes(folder / "out/scene.mtl"), "map_Kd"), "map_Kd wood.png\nmap_Kd bark.png\n");
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "out/wood.png"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "out/bark.png"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out"))
        names.push_back(entry.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before they are compared.
    // The exact list also shows that the export leaves no working file of its own behind.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bark.png", "scene.mtl", "scene.obj", "wood.png"}));
}

TEST(ObjWriter, ATextureFileNameTheLibraryCannotHoldIsCopiedUnderOneItCan)
{
    // A line break would end the record; a last '\\' would join the next.
    TempFolder folder;
    mkdir((folder / "out").c_str(), 0755);
    // The file on disk really has a line break in its name, so the copy has to be read from one
    // name and written to another.
    WriteBytes(folder / "two\nlines.png", "bytes");
    Session session;
    OzmNode* node = AddMesh(session.scene, "leaf", false, false, false);
    OzmSurfaceLambert* material = AddMaterial(session.scene, node, "leaf", OzmDouble3(1, 1, 1), false);
    OzmFileTexture* texture = OzmFileTexture::Create(session.scene, "leaf");
    texture->SetFileName((folder / "two\nlines.png").c_str());
    material->Diffuse.ConnectSrcObject(texture);
    ASSERT_TRUE(session.Export(folder / "out/leaf.obj")) << session.status;
    // The line break becomes an underscore, and the library and the copy agree on the new name,
    // which is what lets the read at the end find the file.
    EXPECT_EQ(Lines(ReadBytes(folder / "out/leaf.mtl"), "map_Kd"), "map_Kd two_lines.png\n");
    EXPECT_EQ(ReadBytes(folder / "out/two_lines.png"), "bytes");

    Session back;
    ASSERT_TRUE(back.Import(folder / "out/leaf.obj")) << back.status;
    const OzmSurfaceLambert* read = OzmCast<OzmSurfaceLambert>(back.MeshNodes().at(0)->GetMaterial(0));
    ASSERT_NE(read, nullptr);
    const OzmFileTexture* copy = OzmCast<OzmFileTexture>(read->Diffuse.GetSrcObject(0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::string(copy->GetFileName()), folder / "out/two_lines.png");
}

// ---- Texture copies -----------------------------------------------------------

TEST(ObjWriter, ADiffuseTextureHeldInLayerElementsIsWrittenAndLeftThere)
{
    TempFolder folder;
    WriteBytes(folder / "bark.png", "bark bytes");
    mkdir((folder / "out").c_str(), 0755);
    Session session;
    OzmNode* node = AddMesh(session.scene, "trunk", false, false, false);
    OzmSurfaceLambert* material = AddMaterial(session.scene, node, "bark", OzmDouble3(1, 1, 1), false);
    OzmFileTexture* texture = OzmFileTexture::Create(session.scene, "bark");
    texture->SetFileName((folder / "bark.png").c_str());
    OzmMesh* mesh = node->GetMesh();
    // This comes before GetLayer(0) is used below: AddMesh was asked for neither normals nor UVs,
    // so the material element is the first element this mesh gets.
    mesh->InitMaterialIndices(OzmLayerElement::eAllSame);
    OzmLayerElementArrayTemplate<int>& indices = mesh->GetElementMaterial(0)->GetIndexArray();
    indices.Resize(1);
    indices.SetAt(0, 0);
    OzmLayerElementTexture* textures = OzmLayerElementTexture::Create(mesh, "");
    textures->SetMappingMode(OzmLayerElement::eAllSame);
    textures->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // The texture hangs on the mesh alone: entry 0 of the direct array, picked by the single index
    // 0 for all polygons. Nothing connects it to the material's Diffuse, where the other texture
    // tests put theirs.
    textures->GetDirectArray().Add(texture);
    textures->GetIndexArray().Add(0);
    mesh->GetLayer(0)->SetTextures(OzmLayerElement::eTextureDiffuse, textures);

    ASSERT_TRUE(session.Export(folder / "out/tree.obj")) << session.status;
    EXPECT_EQ(Lines(ReadBytes(folder / "out/tree.mtl"), "map_Kd"), "map_Kd bark.png\n");
    EXPECT_EQ(ReadBytes(folder / "out/bark.png"), "bark bytes");
    // The element is still the same object in the same layer, and the material has gained no
    // connection. Whatever the export needed to find the texture, the scene shows no trace of it
    // afterwards.
    EXPECT_EQ(mesh->GetLayer(0)->GetTextures(OzmLayerElement::eTextureDiffuse), textures);
    EXPECT_EQ(material->Diffuse.GetSrcObjectCount(), 0);
}

// Calls the copy function directly with a folder, a source and the notification that takes its
// warnings, so each outcome shows in the return value without an export around it.
TEST(ObjTextureCopy, CopiesRegularFilesOnlyAndNeverOverwrites)
{
    TempFolder folder;
    mkdir((folder / "out").c_str(), 0755);
    WriteBytes(folder / "wood.png", "wood bytes");
    WriteBytes(folder / "kept.png", "new bytes");
    WriteBytes(folder / "out/kept.png", "old bytes");
    // Opening a pipe for reading normally waits until someone writes to it, and nobody does here.
    // A copy that opened it in the plain way would hang the test instead of failing it.
    mkfifo((folder / "pipe.png").c_str(), 0600);
    OzmManager* manager = OzmManager::Create();
    OzmUserNotification* notification = OzmUserNotification::Create(manager, nullptr, "");

    EXPECT_TRUE(OzmObjCopyTextureFile((folder / "out").c_str(), (folder / "wood.png").c_str(), notification));
    EXPECT_EQ(ReadBytes(folder / "out/wood.png"), "wood bytes");
    // A file already there under that name counts as success and is kept, so true means that the
    // name exists in the folder, not that bytes were copied.
    EXPECT_TRUE(OzmObjCopyTextureFile((folder / "out").c_str(), (folder / "kept.png").c_str(), notification));
    EXPECT_EQ(ReadBytes(folder / "out/kept.png"), "old bytes");
    EXPECT_FALSE(OzmObjCopyTextureFile((folder / "out").c_str(), "/dev/zero", notification));
    EXPECT_FALSE(OzmObjCopyTextureFile((folder / "out").c_str(), (folder / "pipe.png").c_str(), notification));
    EXPECT_FALSE(OzmObjCopyTextureFile((folder / "out").c_str(), (folder / "missing.png").c_str(), notification));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/zero"));
    EXPECT_FALSE(std::filesystem::exists(folder / "out/pipe.png"));
    // Nothing but the two textures is left behind.
    int entries = 0;
    // The test for a regular file gives true or false, which adds 1 or 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder / "out")) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 2);
    const OzmAccumulatorEntry* details = notification->GetEntry(OzmUserNotification::eFileIONotify);
    ASSERT_NE(details, nullptr);
    // One warning for each of the three refused sources, in the order of the calls. The copy and
    // the kept file add none.
    ASSERT_EQ(details->GetDetailCount(), 3);
    EXPECT_STREQ(details->GetDetail(0).Buffer(), "Unable to locate texture file \"/dev/zero\".\n");
    manager->Destroy();
}

// ---- Textures a read file named --------------------------------------------------

// A texture an MTL names is copied beside the export only when it is a
// regular file inside the folder of the file read (or the scene's media
// folder); any other is named where it is, copied nowhere, and a warning
// says why. A name the program gives itself is the program's choice.
struct SourceCase
{
    // Names the test and is also what the row prints as in a failure message.
    const char* id;
    const char* mapKd;  // in the library read; $ROOT the test's folder
    const char* copy;   // the copy made beside the export, or null
    const char* named;  // the "map_Kd" text written; $ROOT, $IN the read's folder
    const char* cause;  // the warning's cause, or null
    bool media;         // the scene's media folder is $ROOT/etc
    bool programNames;  // the program sets the same file name after the read
};

// Without this googletest would show a failing row as the raw bytes of the struct.
std::ostream& operator<<(std::ostream& out, const SourceCase& c)
{
    return out << c.id;
}

// Shared by the rows that are refused for their place. It is compared as part of the full status
// text, so it has to match the exporter's wording to the letter.
constexpr const char* kOutside = "lies outside the folder of the file that named it and the scene's media folder";

// The read's folder is three levels down, x/y/in, so "../../../etc/hostname" comes out at
// $ROOT/etc/hostname. For links the target decides: link.png lies inside but leads out and is
// refused, while inner.png leads to good.png beside it and is copied under its own name. The last
// two rows lift the limit for the same outside file, once through the media folder and once
// because the program set the name.
const SourceCase kSourceCases[] = {
    {"ClimbingOut", "../../../etc/hostname", nullptr, "$ROOT/etc/hostname", kOutside, false, false},
    {"Absolute", "$ROOT/etc/hostname", nullptr, "$ROOT/etc/hostname", kOutside, false, false},
    {"Pipe", "pipe.png", nullptr, "$IN/pipe.png", "is not a regular file", false, false},
    {"LinkLeadingOut", "link.png", nullptr, "$IN/link.png", kOutside, false, false},
    {"Beside", "good.png", "good.png", "good.png", nullptr, false, false},
    {"LinkLeadingInside", "inner.png", "inner.png", "inner.png", nullptr, false, false},
    {"InTheMediaFolder", "../../../etc/hostname", "hostname", "hostname", nullptr, true, false},
    {"NamedByTheProgram", "good.png", "hostname", "hostname", nullptr, false, true},
};

std::string Expand(std::string text, const std::string& root)
{
    // $ROOT is replaced first, then $IN by the folder of the read, so "$IN/pipe.png" becomes the
    // root followed by "/x/y/in/pipe.png". Each mark is replaced until none is left, which ends
    // because neither value contains a mark itself.
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"$ROOT", root},
                                      std::pair<std::string, std::string>{"$IN", root + "/x/y/in"}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), value);
    return text;
}

class ObjTextureSources : public ::testing::TestWithParam<SourceCase>
{};

TEST_P(ObjTextureSources, AreCopiedFromInsideTheFoldersTheyCameFromOnly)
{
    const SourceCase& c = GetParam();
    TempFolder root;
    std::filesystem::create_directories(root / "x/y/in");
    std::filesystem::create_directories(root / "etc");
    std::filesystem::create_directories(root / "out");
    // The two files have different bytes, so the content of a copy tells which of them it was made
    // from.
    WriteBytes(root / "etc/hostname", "secret");
    WriteBytes(root / "x/y/in/good.png", "good");
    ASSERT_EQ(mkfifo((root / "x/y/in/pipe.png").c_str(), 0600), 0);
    ASSERT_EQ(symlink((root / "etc/hostname").c_str(), (root / "x/y/in/link.png").c_str()), 0);
    // The target of a relative link is taken from the link's own folder, so this one stays inside
    // x/y/in.
    ASSERT_EQ(symlink("good.png", (root / "x/y/in/inner.png").c_str()), 0);
    WriteBytes(root / "x/y/in/scene.obj", "mtllib scene.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    WriteBytes(root / "x/y/in/scene.mtl", "newmtl m\nKd 1 1 1\nmap_Kd " + Expand(c.mapKd, root.Path()) + "\n");

    Session session;
    ASSERT_TRUE(session.Import(root / "x/y/in/scene.obj")) << session.status;
    // The file names one texture, so the first file texture in the scene is the one the library
    // brought in.
    OzmFileTexture* texture =
        OzmCast<OzmFileTexture>(session.scene->GetSrcObject(OzmCriteria::ObjectType(OzmFileTexture::ClassId), 0));
    ASSERT_NE(texture, nullptr);
    // Set again as it is, a name stays the read's.
    ASSERT_TRUE(texture->SetFileName(std::string(texture->GetFileName()).c_str()));
    if (c.programNames) texture->SetFileName((root / "etc/hostname").c_str());
    // Taken after the program's change and before the export: the warning is expected to quote the
    // name the texture holds at that time, which for a read texture is the importer's path and not
    // the text of the library.
    const std::string path = texture->GetFileName();
    if (c.media)
    {
        // Set after the read, so the folder bears on the export alone.
        OzmString media((root / "etc").c_str());
        session.scene->GetDocumentInfo()->DocumentEmbeddedUrl.Set(&media, eOzmString);
    }

    ASSERT_TRUE(session.Export(root / "out/scene.obj")) << session.status;
    // A copied texture is named by its bare file name, one that was not copied by its full path,
    // so the library still leads to the file where it is.
    EXPECT_EQ(Lines(ReadBytes(root / "out/scene.mtl"), "map_Kd"), "map_Kd " + Expand(c.named, root.Path()) + "\n");
    std::set<std::string> written;
    for (const auto& entry : std::filesystem::directory_iterator(root / "out"))
        written.insert(entry.path().filename().string());
    std::set<std::string> expected{"scene.obj", "scene.mtl"};
    if (c.copy) expected.insert(c.copy);
    // The sets have to be equal, so an unwanted copy or a file left over from the work fails the
    // test as surely as a missing one.
    EXPECT_EQ(written, expected);
    // Each row has either a copy or a cause, and a new row has to keep to that: the cause is
    // joined to a string below, which a null pointer would not survive. A refused copy does not
    // fail the export; it leaves its reason in the status, and a copy that was made leaves the
    // status empty.
    if (c.copy)
    {
        EXPECT_EQ(ReadBytes(root / "out/" + c.copy), c.media || c.programNames ? "secret" : "good");
        EXPECT_EQ(session.status, "");
    }
    else
        EXPECT_EQ(session.status, "Texture file not copied: \"" + path + "\" " + c.cause);
}

INSTANTIATE_TEST_SUITE_P(Sources, ObjTextureSources, ::testing::ValuesIn(kSourceCases), ParamId<SourceCase>);

}  // namespace
