// Reading OBJ files: face-line forms, records continued over lines, groups
// and smoothing groups in their order, index bases, materials from MTL
// libraries, surfaces, and input that is broken or hostile.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cpp/fileio/obj/obj_test_util.h"
#include "fileio/obj/mtl_library.h"
#include "fileio/obj/obj_reader.h"
#include "fileio/obj/obj_records.h"
#include "geometry/file_texture.h"
#include "geometry/nurbs.h"
#include "geometry/surface_material.h"

namespace {
using obj_test::ParamId;
using obj_test::PolygonText;
using obj_test::Session;

// The material of a polygon, or null.
const OzmSurfaceMaterial* PolygonMaterial(const OzmNode& node, int polygon)
{
    const OzmLayerElementMaterial* element = node.GetMesh()->GetElementMaterial(0);
    if (!element) return nullptr;
    // Under eAllSame one entry serves the whole mesh, so the index array is read at 0 whatever the
    // polygon. In the other modes the polygon's number is the position.
    const int at = element->GetMappingMode() == OzmLayerElement::eAllSame ? 0 : polygon;
    const int index = element->GetIndexArray().GetAt(at);
    // An index of -1, or one past the node's materials, counts as no material. The tests print
    // that as "-", so a face without a material is a result they can compare and not an error.
    return index >= 0 && index < node.GetMaterialCount() ? node.GetMaterial(index) : nullptr;
}

// ---- Face lines -------------------------------------------------------------

struct FaceCase
{
    const char* id;
    const char* faces;     // after four "v", five "vt" and five "vn" lines
    // Corners are given as positions joined by "|", not as point numbers, so the expected text
    // does not depend on how the reader numbers the points of the mesh.
    const char* polygons;  // each polygon's corners, polygons joined by " ; "
};

// The four positions differ, so a polygon's text tells which vertices it took. There are five "vt"
// and five "vn" lines but four "v" lines, so index 5 is valid in the second and third part of a
// corner and unknown in the first.
const char kFourVertices[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                             "vt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\nvt 0.5 0.5\n"
                             "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\nvn 0 -1 0\n";

// Two kinds of bad corner differ here. A malformed line (two corners, a vertex 0, a corner of four
// parts) loses the whole face. An index past the vertices drops just its corner, so "f 1 2 9"
// leaves a polygon of two and "f 8 2 9" one of one; with no corner left there is no polygon. The
// "f 2 3 4" after such lines shows that reading goes on. Negative indices count back from the last
// vertex read: -3 after four vertices is 4 - 3 + 1 = 2, at 1 0 0.
const FaceCase kFaceCases[] = {
    {"VertexOnly", "f 1 2 3\n", "0 0 0|1 0 0|0 1 0"},
    {"VertexUV", "f 1/2 2/3 3/4\n", "0 0 0|1 0 0|0 1 0"},
    {"VertexUVNormal", "f 1/2/3 2/3/4 3/4/5\n", "0 0 0|1 0 0|0 1 0"},
    {"VertexNormal", "f 1//3 2//3 3//3\n", "0 0 0|1 0 0|0 1 0"},
    {"NegativeCountsBack", "f -3 -2 -1\n", "1 0 0|0 1 0|0 0 1"},
    {"TabsSeparate", "f\t1\t2\t3\n", "0 0 0|1 0 0|0 1 0"},
    {"IndentedKeyword", "  \tf 1 2 3\n", "0 0 0|1 0 0|0 1 0"},
    {"Quad", "f 1 2 3 4\n", "0 0 0|1 0 0|0 1 0|0 0 1"},
    {"TwoCornersRejected", "f 1 2\nf 2 3 4\n", "1 0 0|0 1 0|0 0 1"},
    {"VertexZeroRejected", "f 0 1 2\nf 2 3 4\n", "1 0 0|0 1 0|0 0 1"},
    {"FourPartsRejected", "f 1/1/1/1 2 3\nf 2 3 4\n", "1 0 0|0 1 0|0 0 1"},
    {"UnknownVertexLeftOut", "f 1 2 9 3\n", "0 0 0|1 0 0|0 1 0"},
    {"UnknownCornerLeavesTwo", "f 1 2 9\nf 2 3 4\n", "0 0 0|1 0 0 ; 1 0 0|0 1 0|0 0 1"},
    {"UnknownCornersLeaveOne", "f 8 2 9\nf 2 3 4\n", "1 0 0 ; 1 0 0|0 1 0|0 0 1"},
    {"NoCornerLeftNoFace", "f 7 8 9\nf 2 3 4\n", "1 0 0|0 1 0|0 0 1"},
    {"WildIndicesLeftOut", "f 99999999999 -99999999999 1 2 3\n", "0 0 0|1 0 0|0 1 0"},
    {"Continued", "f 1 2 \\\n 3\n", "0 0 0|1 0 0|0 1 0"},
    {"ContinuedTwice", "f 1 \\\n2 \\\n3\n", "0 0 0|1 0 0|0 1 0"},
    {"TrailingComment", "f 1 2 3 # not a corner\n", "0 0 0|1 0 0|0 1 0"},
    {"FormsMixedInOneFace", "f 1//3 2/1 3/4/5 4\n", "0 0 0|1 0 0|0 1 0|0 0 1"},
    {"FormChangesFromFaceToFace", "f 1/1 2/2 3/3\nf 2//1 3//1 4//1\nf 4 3/2 1/1\n",
     "0 0 0|1 0 0|0 1 0 ; 1 0 0|0 1 0|0 0 1 ; 0 0 1|0 1 0|0 0 0"},
};

class ObjFaceLines : public ::testing::TestWithParam<FaceCase>
{};

TEST_P(ObjFaceLines, GiveThesePolygons)
{
    TempFolder folder;
    const std::string path = folder / "faces.obj";
    WriteBytes(path, std::string(kFourVertices) + GetParam().faces);
    Session session;
    // A rejected face does not fail the import, so this holds for the malformed rows as well. With
    // no "g" line in the text, the faces end up in a single mesh node.
    ASSERT_TRUE(session.Import(path)) << session.status;
    const std::vector<OzmNode*> nodes = session.MeshNodes();
    ASSERT_EQ(nodes.size(), 1u);
    const OzmMesh& mesh = *nodes[0]->GetMesh();
    std::string polygons;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p) polygons += (p ? " ; " : "") + PolygonText(mesh, p);
    EXPECT_EQ(polygons, GetParam().polygons);
}

INSTANTIATE_TEST_SUITE_P(Forms, ObjFaceLines, ::testing::ValuesIn(kFaceCases), ParamId<FaceCase>);

// A corner read in a face's layout is what the general scan reads, or is
// left to it: never another value or end.
template <OzmObjForm Form>
void ExpectLayoutReadAgrees(const std::string& token, const char* form)
{
    // The " 9" gives both readers something after the token to stop at. A reader that ran on into
    // it would show in its end position or in its values.
    const std::string line = token + " 9";
    const char* end = line.data() + line.size();
    const char* general = line.data();
    OzmObjCorner expected;
    const OzmObjScan scan = OzmObjScanCorner(general, end, expected);
    const char* at = line.data();
    OzmObjCorner corner;
    // False means the layout reader leaves the corner to the general scan. It must then not have
    // moved its position, because the general scan has to start at the first character of the same
    // corner.
    if (!OzmObjReadCornerOf<Form>(at, end, corner))
    {
        EXPECT_EQ(at, line.data()) << token << " as " << form;
        return;
    }
    // Once the layout reader takes a corner, the general scan must take it too. This is an ASSERT
    // because the values in expected mean nothing to compare with if the scan found no corner.
    ASSERT_EQ(scan, OzmObjScan::eCorner) << token << " as " << form;
    EXPECT_EQ(at, general) << token << " as " << form;
    EXPECT_EQ(corner.mVertex, expected.mVertex) << token << " as " << form;
    EXPECT_EQ(corner.mUV, expected.mUV) << token << " as " << form;
    EXPECT_EQ(corner.mNormal, expected.mNormal) << token << " as " << form;
}

TEST(ObjReader, CornersReadInTheFaceLayoutAgreeWithTheGeneralScan)
{
    // Each of the 25 tokens is tried in the four layouts, so most pairs do not match in form, such
    // as "1//3" read as v/vt. The digits step over the edge of 32 bits: 2147483648 is one more
    // than the largest signed int. Others end in a stray slash, letter, "#" or tab, where a quick
    // reader could stop early or go too far.
    const char* const tokens[] = {"1",     "12/3",         "1/2/3",  "1//3",      "-1/-2/-3",   "+4/5/+6",    "1/2/3/4",
                                  "1/x/3", "0/1/1",        "0//2",   "123456789", "1234567890", "2147483648", "1/2#",
                                  "1//",   "/1/2",         "1//3/",  "7.5/2",     "1/-/3",      "1/2/",       "-",
                                  "1///3", "99/9999999/1", "1/2/3x", "1\t"};
    for (const char* token : tokens)
    {
        ExpectLayoutReadAgrees<OzmObjForm::eV>(token, "v");
        ExpectLayoutReadAgrees<OzmObjForm::eVT>(token, "v/vt");
        ExpectLayoutReadAgrees<OzmObjForm::eVTN>(token, "v/vt/vn");
        ExpectLayoutReadAgrees<OzmObjForm::eVN>(token, "v//vn");
    }
    // Each layout reads its own corners itself.
    const char* at = "3/4/5";
    OzmObjCorner corner;
    // The loop above would also pass with readers that return false for everything. These calls
    // demand that a corner in the matching layout is really taken, here with the corner ending
    // exactly at the end of the input.
    EXPECT_TRUE(OzmObjReadCornerOf<OzmObjForm::eVTN>(at, at + 5, corner));
    at = "3//5";
    EXPECT_TRUE(OzmObjReadCornerOf<OzmObjForm::eVN>(at, at + 4, corner));
    EXPECT_EQ(corner.mNormal, 5);
}

TEST(ObjReader, CornersKeepTheirUVsAndNormals)
{
    TempFolder folder;
    const std::string path = folder / "attributes.obj";
    WriteBytes(path, std::string(kFourVertices) + "f 1/2/3 2/3/4 3/4/5\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    const OzmMesh& mesh = *session.MeshNodes().at(0)->GetMesh();
    // Each corner names three different indices, so a mix-up of the parts shows. Corner 0 is
    // 1/2/3: the second "vt" is 1 0 and the third "vn" is 1 0 0. Corner 2 is 3/4/5: the fourth
    // "vt" is 1 1 and the fifth "vn" is 0 -1 0.
    const double uvs[3][2] = {{1, 0}, {0, 1}, {1, 1}};
    const double normals[3][3] = {{1, 0, 0}, {0, 0, -1}, {0, -1, 0}};
    for (int k = 0; k < 3; ++k)
    {
        OzmVector2 uv;
        bool unmapped = false;
        // The UVs are looked up by the name of their set, so this also fixes the name "UVSet" that
        // the reader gives it.
        ASSERT_TRUE(mesh.GetPolygonVertexUV(0, k, "UVSet", uv, unmapped));
        EXPECT_EQ(uv[0], uvs[k][0]);
        EXPECT_EQ(uv[1], uvs[k][1]);
        OzmVector4 normal;
        ASSERT_TRUE(mesh.GetPolygonVertexNormal(0, k, normal));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(normal[i], normals[k][i]) << "corner " << k;
    }
}

// Normals and UVs keep one value per polygon vertex in one form, whatever
// the corners share with the points.
struct LayoutCase
{
    const char* id;
    const char* text;
    int normals;      // corners with a normal; 0 for no normal element
    const char* uvs;  // u v of each corner; "" for no UV element
};

const char kSquare[] = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n";
// The four UVs equal the x and y of the four points, so a corner with equal indices gets its own
// position as UV and one such as 1/4 stands out. The four normals are the same vector, so the
// layout cases count normals and do not compare their values.
const char kSquareAttributes[] = "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\nvn 0 0 1\n";

// A corner without a UV takes the last one read, also across faces: in "f 1/2 2 3/3" then "f 1 3
// 4/4", the second corner repeats 1 0 and the next face starts with 1 1 twice. "vt" lines that no
// corner names still give an element, filled with 0 0. For normals one corner without them drops
// the whole element. The rows with runs show that UVs move with their faces when smoothing groups
// are sorted: with "s 2" before "s 1", the second face's 0 1|1 1|0 1 comes first.
const LayoutCase kLayoutCases[] = {
    {"IndicesFollowThePoints", "f 1/1/1 2/2/2 3/3/3\nf 1/1/1 3/3/3 4/4/4\n", 6, "0 0|1 0|1 1|0 0|1 1|0 1"},
    {"IndicesSharedOtherwise", "f 1/4/2 2/4/2 3/1/2\n", 3, "0 1|0 1|0 0"},
    {"NoTextureCoordinatesNamed", "f 1//1 2//2 3//3\n", 3, "0 0|0 0|0 0"},
    {"CornerWithoutOneRepeatsTheOneBefore", "f 1/2 2 3/3\nf 1 3 4/4\n", 0, "1 0|1 0|1 1|1 1|1 1|0 1"},
    {"ACornerWithoutANormal", "f 1/1/1 2/2 3/3/3\n", 0, "0 0|1 0|1 1"},
    {"RunsInFileOrder", "s 1\nf 1/1/1 2/2/2 3/3/3\ns 2\nf 1/4/2 3/3/3 4/4/4\n", 6, "0 0|1 0|1 1|0 1|1 1|0 1"},
    {"RunsOutOfFileOrder", "s 2\nf 1/1/1 2/2/2 3/3/3\ns 1\nf 1/4/2 3/3/3 4/4/4\n", 6, "0 1|1 1|0 1|0 0|1 0|1 1"},
    {"RunsSplitByAnotherGroup", "g a\nf 1/1/1 2/2/2 3/3/3\ng b\nf 1/1/1 2/2/2 4/4/4\ng a\nf 1/4/2 3/3/3 4/4/4\n", 6,
     "0 0|1 0|1 1|0 1|1 1|0 1"},
};

class ObjLayouts : public ::testing::TestWithParam<LayoutCase>
{};

TEST_P(ObjLayouts, GiveOneValuePerPolygonVertex)
{
    TempFolder folder;
    const std::string path = folder / "layout.obj";
    WriteBytes(path, std::string(kSquare) + kSquareAttributes + GetParam().text);
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    // The first mesh node is the one checked. In the row with groups a and b that is a, whose two
    // runs join into six corners.
    const OzmMesh& mesh = *session.MeshNodes().at(0)->GetMesh();
    const int corners = mesh.GetPolygonVertexCount();
    const OzmLayerElementNormal* normals = mesh.GetElementNormal();
    if (GetParam().normals == 0)
        EXPECT_EQ(normals, nullptr);
    else
    {
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
        EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), GetParam().normals);
        EXPECT_EQ(corners, GetParam().normals);
    }
    const OzmLayerElementUV* uvs = mesh.GetElementUV();
    // Each row's file has "vt" lines, so a UV element is expected in every one of them, even where
    // no corner names a UV.
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), corners);
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), corners);
    std::string text;
    for (int c = 0; c < corners; ++c)
    {
        // The index array is the identity: entry c points to value c. Equal UVs are not merged, so
        // in "f 1/4/2 2/4/2 3/1/2" the first two corners each hold their own 0 1.
        EXPECT_EQ(uvs->GetIndexArray().GetAt(c), c);
        const OzmVector2 uv = uvs->GetDirectArray().GetAt(c);
        char corner[64];
        std::snprintf(corner, sizeof(corner), "%s%g %g", c ? "|" : "", uv[0], uv[1]);
        text += corner;
    }
    EXPECT_EQ(text, GetParam().uvs);
}

INSTANTIATE_TEST_SUITE_P(Faces, ObjLayouts, ::testing::ValuesIn(kLayoutCases), ParamId<LayoutCase>);

// A file large enough to be read in chunks on the task pool takes its UVs
// from the parse's lists only when every corner names one: a corner
// without one, far into the file, still repeats the one before it.
TEST(ObjReader, LargeFilesGiveEachCornerItsUV)
{
    const struct
    {
        const char* id;
        const char* last;  // the file's last face
        const char* uvs;   // of its corners
    } rows[] = {
        {"EveryCornerNamesOne", "f 1/4/1 3/3/1 4/2/1\n", "0 1|1 1|1 0"},
        {"ACornerWithoutOne", "f 1/4/1 3//1 4/2/1\n", "0 1|0 1|1 0"},
    };
    // One face line is 20 bytes with its line end, and 150,000 of them make 3,000,000 bytes. A
    // smaller count could bring the file back to the path that does not read in chunks, and the
    // test would no longer cover it.
    constexpr int kFaces = 150000;  // 3 MB of faces
    std::string faces;
    for (int f = 0; f < kFaces; ++f) faces += "f 1/1/1 2/2/1 3/3/1\n";
    for (const auto& row : rows)
    {
        TempFolder folder;
        const std::string path = folder / "large.obj";
        WriteBytes(path, std::string(kSquare) + kSquareAttributes + faces + row.last);
        Session session;
        ASSERT_TRUE(session.Import(path)) << row.id << ": " << session.status;
        const OzmMesh& mesh = *session.MeshNodes().at(0)->GetMesh();
        ASSERT_EQ(mesh.GetPolygonCount(), kFaces + 1) << row.id;
        std::string text;
        // The last face is polygon kFaces, counted from zero. In the second row its middle corner
        // 3//1 has no UV and repeats the corner before it, "vt" 4 at 0 1, so the text is 0 1|0 1|1
        // 0 and not 0 1|1 1|1 0.
        for (int k = 0; k < 3; ++k)
        {
            OzmVector2 uv;
            bool unmapped = false;
            ASSERT_TRUE(mesh.GetPolygonVertexUV(kFaces, k, "UVSet", uv, unmapped)) << row.id;
            char corner[64];
            std::snprintf(corner, sizeof(corner), "%s%g %g", k ? "|" : "", uv[0], uv[1]);
            text += corner;
        }
        EXPECT_EQ(text, row.uvs) << row.id;
    }
}

// Here the file has no "vt" line at all, and the element is absent. That differs from "vt" lines
// that no corner names, where the layout case NoTextureCoordinatesNamed expects an element of
// zeros.
TEST(ObjReader, AFileWithoutTextureCoordinatesGivesNoUVs)
{
    TempFolder folder;
    const std::string path = folder / "plain.obj";
    WriteBytes(path, std::string(kSquare) + "f 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    EXPECT_EQ(session.MeshNodes().at(0)->GetMesh()->GetElementUV(), nullptr);
}

// Face indices count the vertices of the whole file, while each mesh holds just the points its own
// faces use. Vertices 1 and 3 are in both groups and so in both meshes; vertex 4 at 5 5 5 is in no
// face. Group b's "f 1 3 5" therefore has three points although it names index 5.
TEST(ObjReader, AVertexUsedByTwoGroupsIsAPointOfEachAndAnUnusedOneOfNone)
{
    TempFolder folder;
    const std::string path = folder / "shared.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 5 5 5\nv 0 0 1\ng a\nf 1 2 3\ng b\nf 1 3 5\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    const std::vector<OzmNode*> nodes = session.MeshNodes();
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0]->GetMesh()->GetControlPointsCount(), 3);
    EXPECT_EQ(nodes[1]->GetMesh()->GetControlPointsCount(), 3);
    EXPECT_EQ(PolygonText(*nodes[1]->GetMesh(), 0), "0 0 0|0 1 0|0 0 1");
}

// ---- Groups and smoothing ---------------------------------------------------

TEST(ObjReader, GroupsAreNodesInCaseInsensitiveNameOrder)
{
    TempFolder folder;
    const std::string path = folder / "groups.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                     "g zeta\nf 1 2 3\n"
                     "g Body\nf 1 2 3\n"
                     "g left arm\nf 1 2 3\n"
                     "g body\nf 3 2 1\n"
                     "g\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    std::string names;
    for (OzmNode* node : session.MeshNodes())
        names += std::string(node->GetName()) + ":" + std::to_string(node->GetMesh()->GetPolygonCount()) + " ";
    // "Body" and "body" are one group: it keeps the first spelling and holds both faces. The space
    // in "left arm" becomes an underscore, and a bare "g" gives the group "default". The order is
    // that of the names without regard to case, not that of the file, where zeta comes first.
    EXPECT_EQ(names, "Body:2 default:1 left_arm:1 zeta:1 ");
    // The group nodes hang under the file's reference node.
    EXPECT_STREQ(session.MeshNodes()[0]->GetParent()->GetName(), "groups_root");
}

TEST(ObjReader, WithoutTheReferenceNodeGroupsHangFromTheRoot)
{
    TempFolder folder;
    const std::string path = folder / "flat.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Session session;
    // Groups hang under a reference node unless this property is false, so it is set before the
    // import builds the nodes.
    session.settings->SetBoolProp("Import|AdvOptGrp|FileFormat|Obj|ReferenceNode", false);
    ASSERT_TRUE(session.Import(path)) << session.status;
    EXPECT_EQ(session.MeshNodes().at(0)->GetParent(), session.scene->GetRootNode());
}

// "off" and 0 are the same group, and an unreadable value keeps the one in force. The six faces
// come as 2, -1, 1, 0, 0, 0 and are sorted to 0 0 0 1 2 -1: ascending, but with negative groups
// after the others and not before 0.
TEST(ObjReader, SmoothingGroupsOrderPolygonsNegativeLast)
{
    TempFolder folder;
    const std::string path = folder / "smooth.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                     "s 2\nf 1 2 3\ns -1\nf 1 2 4\ns 1\nf 1 3 4\ns off\nf 2 3 4\ns 0\nf 3 2 1\ns bogus\nf 4 3 2\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    const OzmMesh& mesh = *session.MeshNodes().at(0)->GetMesh();
    const OzmLayerElementSmoothing* smoothing = mesh.GetElementSmoothing(0);
    ASSERT_NE(smoothing, nullptr);
    std::string groups;
    for (int p = 0; p < mesh.GetPolygonCount(); ++p)
        groups += std::to_string(smoothing->GetDirectArray().GetAt(p)) + " ";
    // "s bogus" leaves 0 as it was.
    EXPECT_EQ(groups, "0 0 0 1 2 -1 ");
    // Polygon 3 is the single face of "s 1", written third in the file as "f 1 3 4". Its corners
    // show that the faces themselves moved and not just their smoothing values.
    EXPECT_EQ(PolygonText(mesh, 3), "0 0 0|0 1 0|0 0 1");
}

// Faces in a row sharing group, smoothing and material: a group that comes
// back, smoothing groups out of order and a material change split them.
TEST(ObjReader, RowsOfFacesInterleavedAcrossGroupsKeepFileOrderWithinTheirSmoothingGroup)
{
    TempFolder folder;
    WriteBytes(folder / "lib.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
    // Vertex n lies at x = n, so the x of a polygon's first corner tells which "f" line it came
    // from.
    WriteBytes(folder / "rows.obj", "mtllib lib.mtl\n"
                                    "v 1 0 0\nv 2 0 0\nv 3 0 0\nv 4 0 0\nv 5 0 0\nv 6 0 0\nv 7 0 0\nv 8 0 0\n"
                                    "g a\ns 2\nusemtl red\nf 1 2 3\nf 2 3 4\n"
                                    "g b\nf 5 6 7\n"
                                    "g a\ns 1\nf 3 4 5\nusemtl blue\nf 4 5 6\nf 5 6 7\n"
                                    "s 2\nf 6 7 8\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "rows.obj")) << session.status;
    const std::vector<OzmNode*> nodes = session.MeshNodes();
    ASSERT_EQ(nodes.size(), 2u);
    const OzmMesh& a = *nodes[0]->GetMesh();
    const OzmLayerElementSmoothing* smoothing = a.GetElementSmoothing(0);
    ASSERT_NE(smoothing, nullptr);
    std::string rows;
    for (int p = 0; p < a.GetPolygonCount(); ++p)
    {
        const OzmSurfaceMaterial* material = PolygonMaterial(*nodes[0], p);
        rows += std::to_string(int(a.GetControlPointAt(a.GetPolygonVertex(p, 0))[0])) + ":" +
                std::to_string(smoothing->GetDirectArray().GetAt(p)) + ":" + (material ? material->GetName() : "-") +
                " ";
    }
    // Each entry is first x, smoothing group and material. Group a has, in file order, 1 and 2 (s
    // 2, red), 3 (s 1, red), 4 and 5 (s 1, blue) and 6 (s 2, blue). Sorting puts the three of
    // group 1 first and must keep file order inside each group, so 6 follows 1 and 2, although it
    // comes after 3, 4 and 5 in the file. The material has to travel with its face.
    EXPECT_EQ(rows, "3:1:red 4:1:blue 5:1:blue 1:2:red 2:2:red 6:2:blue ");
    // Points in the order the sorted faces first use them.
    EXPECT_EQ(a.GetControlPointAt(0)[0], 3.0);
    EXPECT_EQ(a.GetControlPointsCount(), 8);
    const OzmMesh& b = *nodes[1]->GetMesh();
    EXPECT_EQ(b.GetPolygonCount(), 1);
    EXPECT_EQ(PolygonText(b, 0), "5 0 0|6 0 0|7 0 0");
    // "g b" does not reset the material: the "usemtl red" given under group a still applies to b's
    // face.
    EXPECT_EQ(PolygonMaterial(*nodes[1], 0)->GetName(), std::string("red"));
}

// Group aaa loses its faces in two ways: "f 1 2" is malformed, and "f 7 8 9" has no known vertex
// left. Neither leaves a polygon, so no node is made for the group, and a notice tells of it
// instead.
TEST(ObjReader, AGroupWhoseFacesWereAllRejectedIsSkippedAndLaterGroupsBuilt)
{
    TempFolder folder;
    const std::string path = folder / "rejected.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng aaa\nf 1 2\nf 7 8 9\ng bbb\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    const std::vector<OzmNode*> nodes = session.MeshNodes();
    ASSERT_EQ(nodes.size(), 1u);
    EXPECT_STREQ(nodes[0]->GetName(), "bbb");
    EXPECT_NE(session.Notes().find("Group skipped, none of its faces could be read: aaa"), std::string::npos)
        << session.Notes();
}

// ---- Records that end the import --------------------------------------------

struct FailureCase
{
    const char* id;
    const char* text;
    const char* stop;  // after the file's path: the line, and why
};

// The records follow four lines of a valid triangle.
class ObjParseFailures : public ::testing::TestWithParam<FailureCase>
{};

TEST_P(ObjParseFailures, SetFailureWithTheLine)
{
    TempFolder folder;
    const std::string path = folder / "bad.obj";
    WriteBytes(path, std::string("v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n") + GetParam().text);
    Session session;
    EXPECT_FALSE(session.Import(path));
    EXPECT_EQ(session.status, "File is corrupted (or invalid): " + path + GetParam().stop);
    // The triangle in front is valid, but a record that ends the import leaves no mesh behind, not
    // even the part read before it.
    EXPECT_TRUE(session.MeshNodes().empty());
}

const FailureCase kFailureCases[] = {
    {"VertexWithTwoNumbers", "v 0 0 0\n# fine\nv 1 2\n", ":7: a vertex needs three coordinates"},
    {"NormalWithTwoNumbers", "vn 0 1\n", ":5: a normal needs three coordinates"},
    {"UVWithoutNumber", "v 0 0 0\nvt x\n", ":6: a texture coordinate needs a number"},
    {"SurfaceBeforeCstype", "v 0 0 0\n\n\nsurf 0 1 0 1 1\n", ":8: a surface before any \"cstype\""},
    {"LineNumberCountsContinuedLines", "v 0 \\\n 0 0\nv 1\n", ":7: a vertex needs three coordinates"},
};
INSTANTIATE_TEST_SUITE_P(Records, ObjParseFailures, ::testing::ValuesIn(kFailureCases), ParamId<FailureCase>);

// One reader, opened once, reads the same file into two scenes. Vertices left from the first read
// would show in the point count: "f 1 2 3" would name the first three and "f -1 -2 -3" the last
// three, giving six points instead of three. The second face reads -1 as vertex 3, so its text
// runs 0 1 0|1 0 0|0 0 0.
TEST(ObjReader, EveryReadStartsEmpty)
{
    TempFolder folder;
    const std::string path = folder / "twice.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\ng g1\nf 1 2 3\nf -1 -2 -3\n");
    OzmManager* manager = OzmManager::Create();
    OzmStatus status;
    OzmReaderObj reader(*manager, 0, status);
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    std::string shapes[2];
    for (std::string& shape : shapes)
    {
        OzmScene* scene = OzmScene::Create(manager, "");
        ASSERT_TRUE(reader.Read(scene)) << status.GetErrorString();
        // The first step down is the file's reference node, the second the group g1.
        OzmNode* node = scene->GetRootNode()->GetChild(0)->GetChild(0);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->GetMesh(), nullptr);
        shape = std::string(node->GetName()) + " " + std::to_string(node->GetMesh()->GetControlPointsCount()) + " " +
                PolygonText(*node->GetMesh(), 1);
    }
    EXPECT_EQ(shapes[0], "g1 3 0 1 0|1 0 0|0 0 0");
    EXPECT_EQ(shapes[1], shapes[0]);
    reader.FileClose();
    manager->Destroy();
}

TEST(ObjReader, DocumentsOtherThanScenesAreRefused)
{
    TempFolder folder;
    const std::string path = folder / "x.obj";
    WriteBytes(path, "v 0 0 0\n");
    OzmManager* manager = OzmManager::Create();
    OzmStatus status;
    OzmReaderObj reader(*manager, 0, status);
    // Each refusal replaces the text in status, so the text is checked right after the call that
    // set it. The missing file comes first, and the same reader must still be able to open a file
    // that exists.
    EXPECT_FALSE(reader.FileOpen((folder / "missing.obj").c_str()));
    EXPECT_STREQ(status.GetErrorString(), "File not opened");
    ASSERT_TRUE(reader.FileOpen(path.c_str()));
    EXPECT_FALSE(reader.Read(nullptr));
    EXPECT_STREQ(status.GetErrorString(), "Invalid document handle");
    EXPECT_FALSE(reader.Read(OzmDocument::Create(manager, "doc")));
    EXPECT_STREQ(status.GetErrorString(), "Document not supported");
    manager->Destroy();
}

// ---- Materials --------------------------------------------------------------

struct MaterialCase
{
    const char* id;
    const char* block;  // records after "newmtl m"
    bool phong;
    double diffuse[3];
    double transparentColor[3];
    double transparencyFactor;
};

// "d" is opacity and wins over "Tr" and "Tf": d 0.25 gives a factor of 1 - 0.25 = 0.75 with white.
// "Tr" is used as it stands and takes the colour of "Tf", or white without one. "Tf" alone has the
// factor 1. A "Kd" with two numbers also cancels the complete one before it, so the default 0.8 is
// back and not 1 0 0.
const MaterialCase kMaterialCases[] = {
    {"Illum1IsLambert", "illum 1\nKd 1 0 0\n", false, {1, 0, 0}, {0, 0, 0}, 0},
    {"NoIllumIsPhong", "Kd 1 0 0\n", true, {1, 0, 0}, {0, 0, 0}, 0},
    {"Illum2IsPhong", "illum 2\nKd 0 1 0\n", true, {0, 1, 0}, {0, 0, 0}, 0},
    {"KdWithTwoNumbersIsNotGiven", "Kd 1 0 0\nKd 0.5 0.5\n", true, {0.8, 0.8, 0.8}, {0, 0, 0}, 0},
    {"DissolveRules", "d 0.25\nTr 0.5\nTf 1 0 0\n", true, {0.8, 0.8, 0.8}, {1, 1, 1}, 0.75},
    {"TrTakesTheFilterColour", "Tr 0.25\nTf 1 0 0\n", true, {0.8, 0.8, 0.8}, {1, 0, 0}, 0.25},
    {"TrAloneIsWhite", "Tr 0.25\n", true, {0.8, 0.8, 0.8}, {1, 1, 1}, 0.25},
    {"FilterAloneIsWhole", "Tf 0 0 1\n", true, {0.8, 0.8, 0.8}, {0, 0, 1}, 1},
    {"ContinuedLine", "Kd 0 \\\n 0 1\n", true, {0, 0, 1}, {0, 0, 0}, 0},
};

class ObjMaterials : public ::testing::TestWithParam<MaterialCase>
{};

TEST_P(ObjMaterials, BecomeThisSurfaceMaterial)
{
    TempFolder folder;
    // Material m stands between two others with black "Kd", and the last has "illum 0". Records
    // that leaked into m from either neighbour would change its colour or its class.
    WriteBytes(folder / "lib.mtl", std::string("newmtl other\nKd 0 0 0\nnewmtl m\n") + GetParam().block +
                                       "newmtl after\nKd 0 0 0\nillum 0\n");
    WriteBytes(folder / "m.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "m.obj")) << session.status;
    const OzmNode& node = *session.MeshNodes().at(0);
    const OzmSurfaceMaterial* material = PolygonMaterial(node, 0);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material->GetName(), "m");
    EXPECT_EQ(OzmCast<OzmSurfacePhong>(material) != nullptr, GetParam().phong);
    // This cast has to succeed in the Phong rows as well, so the class is decided by the cast to
    // OzmSurfacePhong above and the shared properties are read through OzmSurfaceLambert.
    const OzmSurfaceLambert* lambert = OzmCast<OzmSurfaceLambert>(material);
    ASSERT_NE(lambert, nullptr);
    const OzmDouble3 diffuse = lambert->Diffuse.Get();
    const OzmDouble3 transparent = lambert->TransparentColor.Get();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(diffuse[i], GetParam().diffuse[i], 1e-9);
        EXPECT_NEAR(transparent[i], GetParam().transparentColor[i], 1e-9);
    }
    EXPECT_NEAR(lambert->TransparencyFactor.Get(), GetParam().transparencyFactor, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Blocks, ObjMaterials, ::testing::ValuesIn(kMaterialCases), ParamId<MaterialCase>);

TEST(ObjReader, MaterialsApplyFaceByFaceAndMissingOnesLeaveOnlyTheirFaces)
{
    TempFolder folder;
    WriteBytes(folder / "first.mtl", "newmtl red\nKd 1 0 0\n");
    WriteBytes(folder / "second.mtl", "newmtl red\nKd 0 0 1\nnewmtl green\nKd 0 1 0\n");
    WriteBytes(folder / "m.obj", "mtllib first.mtl missing.mtl second.mtl\n"
                                 "v 0 0 0\nv 1 0 0\nv 0 1 0\n"
                                 "f 1 2 3\n"
                                 "usemtl red\nf 1 2 3\n"
                                 "usemtl Red\nf 1 2 3\n"
                                 "usemtl green\nf 1 2 3\n"
                                 "usemtl nowhere\nf 1 2 3\n"
                                 "usemtl red\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "m.obj")) << session.status;
    const OzmNode& node = *session.MeshNodes().at(0);
    std::string names;
    for (int p = 0; p < node.GetMesh()->GetPolygonCount(); ++p)
    {
        const OzmSurfaceMaterial* material = PolygonMaterial(node, p);
        names += material ? material->GetName() : "-";
        names += " ";
    }
    // Polygon 0 comes before any "usemtl" and has no material. Names are matched with case, so
    // "Red" finds nothing, and its face gets no material instead of keeping the red before it. A
    // missing name costs just the faces under it: the last "usemtl red" works again.
    EXPECT_EQ(names, "- red - green - red ");
    // The first library in "mtllib" order wins.
    const OzmSurfaceLambert* red = OzmCast<OzmSurfaceLambert>(PolygonMaterial(node, 1));
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Diffuse.Get()[0], 1.0);
    const std::string notes = session.Notes();
    EXPECT_NE(notes.find("Unable to load material library missing.mtl"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Unable to read material \"Red\" in .mtl file"), std::string::npos) << notes;
    EXPECT_NE(notes.find("Unable to read material \"nowhere\" in .mtl file"), std::string::npos) << notes;
}

// Runs body with the working folder at folder, then goes back.
template <class Body>
void InFolder(const std::string& folder, Body body)
{
    char previous[4096];
    // Without a known way back the folder is not changed at all. The working folder belongs to the
    // whole process, so leaving it changed would alter relative paths in later tests.
    ASSERT_NE(getcwd(previous, sizeof(previous)), nullptr);
    ASSERT_EQ(chdir(folder.c_str()), 0);
    // An ASSERT that fails inside body returns from the lambda and not from this function, so the
    // change back below still takes place.
    body();
    ASSERT_EQ(chdir(previous), 0);
}

TEST(ObjReader, RelativeLibrariesResolveBesideTheFileFirstThenInTheWorkingFolder)
{
    TempFolder folder;
    mkdir((folder / "objs").c_str(), 0755);
    mkdir((folder / "work").c_str(), 0755);
    WriteBytes(folder / "objs/beside.mtl", "newmtl m\nKd 1 0 0\n");
    WriteBytes(folder / "work/beside.mtl", "newmtl m\nKd 0 0 1\n");
    WriteBytes(folder / "work/only.mtl", "newmtl n\nKd 0 1 0\n");
    WriteBytes(folder / "objs/m.obj",
               "mtllib beside.mtl only.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\nusemtl n\nf 1 2 3\n");
    // beside.mtl is in both folders with different colours: red beside the .obj file, blue in the
    // working folder. Red for m shows that the file's own folder is tried first. only.mtl is just
    // in the working folder, so green for n shows the second place.
    InFolder(folder / "work", [&] {
        Session session;
        ASSERT_TRUE(session.Import(folder / "objs/m.obj")) << session.status;
        const OzmNode& node = *session.MeshNodes().at(0);
        const OzmSurfaceLambert* m = OzmCast<OzmSurfaceLambert>(PolygonMaterial(node, 0));
        const OzmSurfaceLambert* n = OzmCast<OzmSurfaceLambert>(PolygonMaterial(node, 1));
        ASSERT_TRUE(m && n) << session.Notes();
        EXPECT_EQ(m->Diffuse.Get()[0], 1.0);
        EXPECT_EQ(n->Diffuse.Get()[1], 1.0);
    });
    InFolder(folder / "work", [&] {
        // At this point tex.png is in neither folder, and the name comes back as it was given.
        // After the file is written beside the .obj file, the same call gives the full path, so
        // the result depends on what is on disk at the time of the call.
        EXPECT_EQ(std::string(OzmObjResolvePath((folder / "objs").c_str(), "tex.png").Buffer()), "tex.png");
        WriteBytes(folder / "objs/tex.png", "png");
        EXPECT_EQ(std::string(OzmObjResolvePath((folder / "objs").c_str(), "tex.png").Buffer()),
                  folder / "objs/tex.png");
    });
}

struct TextureCase
{
    const char* id;
    const char* map;       // the "map_Kd" remainder
    const char* fileName;  // the texture's file name; "@" stands for the .obj file's folder
};

// wood.png is written by the test and resolves to a full path. Options are not parsed: the
// remainder of the line is the name, and as no such file is there it stays as written. A device's
// path is kept as a name too, and the import still succeeds.
const TextureCase kTextureCases[] = {
    {"BesideTheFile", "wood.png", "@/wood.png"},
    {"OptionsStayInTheName", "-s 1 1 1 grain.png", "-s 1 1 1 grain.png"},
    {"ADeviceIsOnlyNamed", "/dev/zero", "/dev/zero"},
};

class ObjTextures : public ::testing::TestWithParam<TextureCase>
{};

TEST_P(ObjTextures, JoinTheMaterialsDiffuseColour)
{
    TempFolder folder;
    WriteBytes(folder / "wood.png", "png");
    // The spaces on both sides of the name are not part of it; the expected names have none.
    WriteBytes(folder / "lib.mtl", std::string("newmtl m\nKd 0 0 0\nmap_Kd   ") + GetParam().map + "  \n");
    WriteBytes(folder / "m.obj", "mtllib lib.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "m.obj")) << session.status;
    const OzmSurfaceLambert* material = OzmCast<OzmSurfaceLambert>(PolygonMaterial(*session.MeshNodes().at(0), 0));
    ASSERT_NE(material, nullptr);
    const OzmFileTexture* texture = OzmCast<OzmFileTexture>(material->Diffuse.GetSrcObject(0));
    ASSERT_NE(texture, nullptr);
    std::string expected = GetParam().fileName;
    if (expected[0] == '@') expected = folder.Path() + expected.substr(1);
    EXPECT_EQ(std::string(texture->GetFileName()), expected);
    EXPECT_STREQ(texture->GetName(), "m");
    // A black diffuse colour turns white under a texture.
    EXPECT_EQ(material->Diffuse.Get()[1], 1.0);
}

INSTANTIATE_TEST_SUITE_P(Maps, ObjTextures, ::testing::ValuesIn(kTextureCases), ParamId<TextureCase>);

// ---- Surfaces and blocks ----------------------------------------------------

struct SurfaceCase
{
    const char* id;
    const char* text;
    bool surface;      // a node with a NURBS surface is made
    const char* note;  // expected among the notifications; "" for none
};

// Six vertices in two columns and three rows, x changing fastest. They serve as control points for
// the surfaces below.
const char kGrid[] = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\nv 0 2 0\nv 1 2 0\n";

// A direction has knots - degree - 1 points. In the first row, 4 u knots and 5 v knots of degree 1
// make 2 by 3, which matches the six references. Degree 3 with 2 knots gives -2, and 4 by 4 knots
// of degree 1 need four references where two are given; both are skipped with a notice. 2147483647
// is the largest 32-bit int, so one more than it does not fit. A non-rational surface and a curve
// make no node and no notice. A surface without "end" is still made when the file ends.
const SurfaceCase kSurfaceCases[] = {
    {"RationalBSpline",
     "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4 5 6\nparm u 0 0 1 1\nparm v 0 0 0.5 1 1\nend\n", true, ""},
    {"KnotsGivingNoPointsAreSkipped", "cstype rat bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\nend\n", false,
     "Surface skipped"},
    {"TooFewControlVerticesAreSkipped",
     "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n", false, "Surface skipped"},
    {"HugeDegreesAreSkipped", "cstype rat bspline\ndeg 2147483647 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nend\n",
     false, "Surface skipped"},
    {"NonRationalMakesNothing", "cstype bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4\nparm u 0 0 1 1\nparm v 0 0 1 1\nend\n",
     false, ""},
    {"UnterminatedSurfaceEndsWithTheFile",
     "cstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4 5 6\nparm u 0 0 1 1\nparm v 0 0 0.5 1 1\nf 1 2 3\n", true, ""},
    {"UnterminatedCurveEndsWithTheFile", "curv 0 1 1 2\nf 1 2 3\n", false, ""},
};

class ObjSurfaces : public ::testing::TestWithParam<SurfaceCase>
{};

TEST_P(ObjSurfaces, MakeANodeOrAreTold)
{
    TempFolder folder;
    const std::string path = folder / "surface.obj";
    WriteBytes(path, std::string(kGrid) + GetParam().text);
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    // What follows a block the file's end cuts is part of the block.
    EXPECT_TRUE(session.MeshNodes().empty());
    int surfaces = 0;
    OzmNode* root = session.scene->GetRootNode();
    // Surface nodes are counted directly under the root, not under a reference node as groups are.
    // The comparison adds 1 for each child whose attribute is a NURBS surface.
    for (int i = 0; i < root->GetChildCount(); ++i)
        surfaces += OzmCast<OzmNurbs>(root->GetChild(i)->GetNodeAttribute()) != nullptr;
    EXPECT_EQ(surfaces, GetParam().surface ? 1 : 0);
    const std::string notes = session.Notes();
    if (*GetParam().note)
        EXPECT_NE(notes.find(GetParam().note), std::string::npos) << notes;
    else
        EXPECT_EQ(notes.find("surf"), std::string::npos) << notes;
}

INSTANTIATE_TEST_SUITE_P(Blocks, ObjSurfaces, ::testing::ValuesIn(kSurfaceCases), ParamId<SurfaceCase>);

TEST(ObjReader, ASurfacesUDirectionIsTheFilesV)
{
    TempFolder folder;
    const std::string path = folder / "surface.obj";
    WriteBytes(folder / "lib.mtl", "newmtl skin\nKd 1 0 0\n");
    WriteBytes(path, std::string("mtllib lib.mtl\n") + kGrid +
                         "g patch\nusemtl skin\ncstype rat bspline\ndeg 1 1\nsurf 0 1 0 1 1 2 3 4 5 6 7\n"
                         "parm u 0 0 1 1\nparm v 0 0 0.5 1 1\nend\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    OzmNode* node = session.scene->GetRootNode()->FindChild("patch", false);
    ASSERT_NE(node, nullptr);
    const OzmNurbs* nurbs = OzmCast<OzmNurbs>(node->GetNodeAttribute());
    ASSERT_NE(nurbs, nullptr);
    // The two directions change places. The file's v has 5 knots of degree 1 and so 5 - 1 - 1 = 3
    // points, which become the U count; its u has 4 knots and 2 points, which become the V count.
    // The knots move along with them, so the 0.5 from "parm v" is in the U vector. An order is the
    // degree plus one.
    EXPECT_EQ(nurbs->GetUCount(), 3);
    EXPECT_EQ(nurbs->GetVCount(), 2);
    EXPECT_EQ(nurbs->GetUOrder(), 2);
    EXPECT_EQ(nurbs->GetVOrder(), 2);
    ASSERT_EQ(nurbs->GetUKnotVectorSize(), 5);
    EXPECT_EQ(nurbs->GetUKnotVector()[2], 0.5);
    // File vertex k goes to k / 2 + 3 * (k % 2): vertex 2 (1 0 0) to 3,
    // vertex 5 (0 2 0) to 2; the seventh reference is unused.
    EXPECT_EQ(nurbs->GetControlPointAt(3)[0], 1.0);
    EXPECT_EQ(nurbs->GetControlPointAt(2)[1], 2.0);
    // k counts from zero. The sixth reference, k = 5, goes to 5 / 2 + 3 * 1 = 5, the last of the
    // six points, and names the vertex at 1 2 0.
    EXPECT_EQ(nurbs->GetControlPointAt(5)[0], 1.0);
    EXPECT_EQ(nurbs->GetControlPointAt(5)[1], 2.0);
    ASSERT_EQ(node->GetMaterialCount(), 1);
    EXPECT_STREQ(node->GetMaterial(0)->GetName(), "skin");
}

// ---- Hostile input ----------------------------------------------------------

TEST(ObjReader, UnknownRecordsAreToldOnceAndSkipped)
{
    TempFolder folder;
    const std::string path = folder / "unknown.obj";
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nl 1 2\nl 2 3\no name\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    // At the line first met; the second is a detail without a text.
    EXPECT_EQ(session.Notes(), "Object not supported : l: " + path + ":4\n");
    EXPECT_EQ(session.manager->GetUserNotification()->GetNbDetails(), 2);
    EXPECT_EQ(session.MeshNodes().size(), 1u);
}

// Every notice keeps its text first and names the file, and the line where
// the model met what it tells.
TEST(ObjReader, NoticesNameTheFileAndTheirLine)
{
    const struct
    {
        const char* id;
        const char* text;
        const char* note;  // before ": <path>"
        const char* place;
    } cases[] = {
        {"unknown record", "v 0 0 0\nv 1 0 0\nv 0 1 0\n\nfoo 1 2\nf 1 2 3\n", "Object not supported : foo", ":5"},
        {"library missing", "# c\nmtllib missing.mtl\nv 0 0 0\n", "Unable to load material library missing.mtl", ":2"},
        {"material missing", "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl red\nf 1 2 3\n",
         "Unable to read material \"red\" in .mtl file", ":4"},
        {"continued line counts", "v 0 0 0 \\\n\nv 1 0 0\nbar\n", "Object not supported : bar", ":4"},
        {"surface skipped",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 1 1 0\ncstype rat bspline\ndeg 3 3\nsurf 0 1 0 1 1 2 3 4\nparm u 0 1\nend\n",
         "Surface skipped: its knots and control vertices do not make a grid of points", ":9"},
        // A group is no record of one line.
        {"group skipped", "v 0 0 0\nv 1 0 0\nv 0 1 0\ng aaa\nf 1 2\n",
         "Group skipped, none of its faces could be read: aaa", ""},
    };
    for (const auto& c : cases)
    {
        TempFolder folder;
        const std::string path = folder / "notes.obj";
        WriteBytes(path, c.text);
        Session session;
        ASSERT_TRUE(session.Import(path)) << c.id << ": " << session.status;
        // The whole text is compared, so a second notice or a repeated one would fail the test
        // too.
        EXPECT_EQ(session.Notes(), std::string(c.note) + ": " + path + c.place + "\n") << c.id;
        // What is told as a notice is not a failure: the import succeeds and the status text stays
        // empty.
        EXPECT_EQ(session.status, "") << c.id;
    }
}

TEST(ObjReader, TruncatedFileKeepsWhatWasWhole)
{
    TempFolder folder;
    const std::string path = folder / "cut.obj";
    // The cut "f 1 2" has two corners and is rejected like any short face, which leaves the two
    // whole ones.
    WriteBytes(path, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 2 3 4\nf 1 2");
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    EXPECT_EQ(session.MeshNodes().at(0)->GetMesh()->GetPolygonCount(), 2);
    const std::string cutNumber = folder / "cut2.obj";
    // A vertex cut short is different: with two coordinates it ends the import, since dropping it
    // would shift the numbers of the vertices after it.
    WriteBytes(cutNumber, "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0");
    Session second;
    EXPECT_FALSE(second.Import(cutNumber));
    // rfind with position 0 tests that the status starts with this text. The reason after the line
    // number is not compared here.
    EXPECT_EQ(second.status.rfind("File is corrupted (or invalid): " + cutNumber + ":4", 0), 0u) << second.status;
}

TEST(ObjReader, ATenMegabyteLineIsSkippedWithAMessage)
{
    TempFolder folder;
    const std::string path = folder / "long.obj";
    std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nxyz ";
    // 10u << 20 is 10,485,760 characters, all part of one unknown record's line. The face after it
    // must still be found.
    text.append(10u << 20, 'a');
    text += "\nf 1 2 3 ";
    // With the 1 2 3 in front the face has 400,003 corners. The file has no "vt" or "vn" line, but
    // the vertex of each corner is known, so the face is kept.
    for (int i = 0; i < 400000; ++i) text += "1/1/1 ";
    text += "\nf 1 2 3\n";
    WriteBytes(path, text);
    Session session;
    ASSERT_TRUE(session.Import(path)) << session.status;
    EXPECT_NE(session.Notes().find("Object not supported : xyz"), std::string::npos);
    // The face naming one vertex 400,000 times is as many corners; it is
    // still one polygon.
    EXPECT_EQ(session.MeshNodes().at(0)->GetMesh()->GetPolygonCount(), 2);
}

TEST(ObjReader, DevicesAsLibrariesOrTexturesAreRefused)
{
    TempFolder folder;
    WriteBytes(folder / "dev.mtl", "newmtl m\nKd 1 0 0\nmap_Kd /dev/zero\n");
    WriteBytes(folder / "m.obj", "mtllib /dev/zero dev.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl m\nf 1 2 3\n");
    // Opening a FIFO for reading normally waits until someone opens it for writing, and no one
    // does here. A reader that tried to open it like a plain file would hang the test instead of
    // failing it.
    mkfifo((folder / "fifo.mtl").c_str(), 0600);
    WriteBytes(folder / "fifo.obj", "mtllib fifo.mtl\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
    Session session;
    ASSERT_TRUE(session.Import(folder / "m.obj")) << session.status;
    EXPECT_NE(session.Notes().find("Unable to load material library /dev/zero"), std::string::npos);
    // The refused device stands first in "mtllib", and dev.mtl after it must still be loaded. Its
    // material is there although its own "map_Kd" names a device as well.
    EXPECT_NE(PolygonMaterial(*session.MeshNodes().at(0), 0), nullptr);
    Session fifo;
    ASSERT_TRUE(fifo.Import(folder / "fifo.obj")) << fifo.status;
    EXPECT_NE(fifo.Notes().find("Unable to load material library fifo.mtl"), std::string::npos);
}

}  // namespace
