/*
 * Tests triangulation by two routes, a fixed index pattern and a planar projection, for a single
 * mesh, for a node attribute and for a whole scene. Small meshes are built in the fixture's
 * manager, converted, and compared by triangle corners, facing, edges and layer values. Several
 * tests loop over a legacy flag to hold both routes to the same layer results. Those loops convert
 * one source twice, so they also depend on a conversion leaving its source unchanged.
 */
#include <cmath>
#include <functional>
#include <string>

#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/shape.h"
#include "scenegraph/camera.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {
using Triangles = std::vector<std::vector<int>>;

// One polygon size with the full list of triangles expected for it, in order and with their
// starting corners.
struct PatternCase
{
    int mCorners;
    Triangles mTriangles;
};

class FixedPatternTest : public ::testing::TestWithParam<PatternCase>
{};

TEST_P(FixedPatternTest, StripTakesCornersFromBothEnds)
{
    const PatternCase& c = GetParam();
    // A polygon of n corners gives n - 2 triangles, so 8 corners need 18 entries. Filling with -1
    // makes an entry that was left unwritten show up as a mismatch, since no expected triangle
    // contains it.
    std::vector<int> pattern(size_t(3 * (c.mCorners - 2)), -1);
    OzmGeometryConverter::BuildFixedTrianglePattern(pattern.data(), c.mCorners);
    Triangles triangles;
    for (size_t i = 0; i < pattern.size(); i += 3) triangles.push_back({pattern[i], pattern[i + 1], pattern[i + 2]});
    EXPECT_EQ(triangles, c.mTriangles);
}

// After the first two triangles the strip alternates between the low and the high end. With 8
// corners the cuts run 2-0, 3-0, 3-7, 4-7 and 4-6, ending in triangle 4, 5, 6. A triangle may
// start at a different corner, as 7, 4, 6 does, but its cyclic order still follows the polygon,
// which keeps the facing. The comparison is exact, so a rotated triangle fails too.
INSTANTIATE_TEST_SUITE_P(
    Corners, FixedPatternTest,
    ::testing::Values(PatternCase{3, {{0, 1, 2}}}, PatternCase{4, {{0, 1, 2}, {2, 3, 0}}},
                      PatternCase{5, {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}}},
                      PatternCase{6, {{0, 1, 2}, {2, 3, 0}, {0, 3, 5}, {3, 4, 5}}},
                      PatternCase{7, {{0, 1, 2}, {2, 3, 0}, {0, 3, 6}, {3, 4, 6}, {6, 4, 5}}},
                      PatternCase{8, {{0, 1, 2}, {2, 3, 0}, {0, 3, 7}, {3, 4, 7}, {7, 4, 6}, {4, 5, 6}}}),
    [](const ::testing::TestParamInfo<PatternCase>& param) { return "N" + std::to_string(param.param.mCorners); });

// Newell's normal of the given control points.
OzmVector4 NormalOf(const OzmMesh* mesh, const std::vector<int>& corners)
{
    // The sum runs over the sides, so it also works for concave polygons, where the cross product
    // at a single corner could point the wrong way.
    double n[3] = {0, 0, 0};
    for (size_t j = 0; j < corners.size(); ++j)
    {
        const OzmVector4 a = mesh->GetControlPointAt(corners[j]);
        // The modulo closes the outline by pairing the last corner with the first.
        const OzmVector4 b = mesh->GetControlPointAt(corners[(j + 1) % corners.size()]);
        n[0] += (a[2] + b[2]) * (a[1] - b[1]);
        n[1] += (a[0] + b[0]) * (a[2] - b[2]);
        n[2] += (a[0] - b[0]) * (a[1] + b[1]);
    }
    // The result is not normalized: its length is twice the polygon's area. For the corners (0,0),
    // (1,0), (1,1), (0,1) the z terms are 0, 0, 2 and 0, giving (0, 0, 2) for an area of 1. The
    // area check in the facing test relies on this.
    return OzmVector4(n[0], n[1], n[2]);
}

double Dot(const OzmVector4& a, const OzmVector4& b)
{
    // The fourth component is left out, so its value in a control point or normal has no
    // influence.
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

TEST_F(ConverterTest, TriangleMeshComesBackAsItself)
{
    for (bool replace : {false, true})
    {
        OzmMesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        OzmNode* node = OzmNode::Create(mManager, "node");
        node->SetNodeAttribute(mesh);
        // Pointer equality is the point here: with nothing to split, the same mesh is returned,
        // and even with replace set it must not be destroyed or added to its node a second time.
        EXPECT_EQ(mConverter.Triangulate(mesh, replace), mesh);
        EXPECT_EQ(node->GetNodeAttributeCount(), 1);
        EXPECT_TRUE(Alive(mesh));
    }
}

TEST_F(ConverterTest, UnitQuadByBothPaths)
{
    OzmMesh* quad = UnitQuad();
    OzmMesh* fixed = mConverter.TriangulateMeshFixedPattern(quad);
    EXPECT_EQ(Polygons(fixed), (Triangles{{0, 1, 2}, {2, 3, 0}}));
    OzmMesh* planar = mConverter.TriangulateMeshPlanar(quad);
    ASSERT_EQ(planar->GetPolygonCount(), 2);
    // Either diagonal is a valid split of a square, so the planar result is checked by facing
    // instead of by exact corners.
    for (const auto& triangle : Polygons(planar)) EXPECT_GT(Dot(NormalOf(planar, triangle), OzmVector4(0, 0, 1)), 0.0);
    // Both conversions work on a new mesh; the source must still be one four-cornered polygon.
    EXPECT_EQ(Polygons(quad), (Triangles{{0, 1, 2, 3}}));
}

// A notched pentagon whose corner 1 is reflex: the fixed pattern's first
// triangle would be flipped, so facing triangles show the projection kept
// the winding for every plane orientation.
struct FacingCase
{
    const char* mName;
    // Places the flat outline point (u, v) in space. The direction of u cross v decides which way
    // the polygon faces.
    std::function<std::array<double, 3>(double, double)> mEmbed;
};

// Combines the converter fixture with a parameter, so each plane orientation runs as its own test.
class PlanarFacingTest : public ConverterTest, public ::testing::WithParamInterface<FacingCase>
{};

TEST_P(PlanarFacingTest, ConcavePolygonKeepsItsFacing)
{
    const auto& embed = GetParam().mEmbed;
    // Corners 0, 1, 2 turn clockwise: the cross product of (1,1) and (2,0) is 1*0 - 1*2 = -2. The
    // outline as a whole is counterclockwise with an area of 3.
    const double uv[5][2] = {{0, 0}, {1, 1}, {2, 0}, {2, 2}, {0, 2}};
    OzmMesh* mesh = OzmMesh::Create(mManager, "notch");
    mesh->InitControlPoints(5);
    for (int i = 0; i < 5; ++i)
    {
        const auto p = embed(uv[i][0], uv[i][1]);
        mesh->SetControlPointAt(OzmVector4(p[0], p[1], p[2]), i);
    }
    mesh->BeginPolygon();
    for (int i = 0; i < 5; ++i) mesh->AddPolygon(i);
    // Taken from the source outline, this is the reference for facing and for total area. In the
    // PlusZ case it is (0, 0, 6).
    const OzmVector4 normal = NormalOf(mesh, {0, 1, 2, 3, 4});

    OzmMesh* result = mConverter.TriangulateMeshPlanar(mesh);
    // Five corners give 5 - 2 = 3 triangles. A fatal check is used because the sums below mean
    // little with another count.
    ASSERT_EQ(result->GetPolygonCount(), 3);
    double area = 0;
    for (const auto& triangle : Polygons(result))
    {
        // Projecting on the unit normal gives twice the signed area of the triangle. A flipped
        // triangle comes out negative, so it fails here and also lowers the sum.
        const double d = Dot(NormalOf(result, triangle), normal) / std::sqrt(Dot(normal, normal));
        EXPECT_GT(d, 0.0);
        // In the PlusZ case the halves must add up to 3. Overlapping triangles would give more, a
        // gap would give less.
        area += d / 2;
    }
    // The triangles cover the polygon exactly once.
    EXPECT_NEAR(area, std::sqrt(Dot(normal, normal)) / 2, 1e-9);
}

// The six axis cases put the outline in a coordinate plane, facing once along each direction of
// the axis. MinusZ, for example, negates v, which turns the normal from +z to -z. A projection
// that drops a coordinate without regard to the normal's sign would mirror the outline in some of
// these cases.
INSTANTIATE_TEST_SUITE_P(Planes, PlanarFacingTest,
                         ::testing::Values(FacingCase{"PlusZ",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{u, v, 0};
                                                      }},
                                           FacingCase{"MinusZ",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{u, -v, 0};
                                                      }},
                                           FacingCase{"PlusX",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{0, u, v};
                                                      }},
                                           FacingCase{"MinusX",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{0, -u, v};
                                                      }},
                                           FacingCase{"PlusY",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{v, 0, u};
                                                      }},
                                           FacingCase{"MinusY",
                                                      [](double u, double v) {
                                                          return std::array<double, 3>{-v, 0, u};
                                                      }},
                                           FacingCase{"Tilted",
                                                      [](double u, double v) {
                                                          // The normal here is along (-0.5, -0.25, 1), so it
                                                          // has no zero component and z is the largest.
                                                          // Lengths are distorted if one coordinate is
                                                          // dropped, which is why the area is measured on the
                                                          // 3D points.
                                                          return std::array<double, 3>{u, v, 0.5 * u + 0.25 * v};
                                                      }}),
                         [](const ::testing::TestParamInfo<FacingCase>& param) {
                             // GoogleTest appends this text to the test name, so it has to be
                             // unique and made of letters, digits or underscores.
                             return std::string(param.param.mName);
                         });

TEST_F(ConverterTest, DegeneratePolygonsFallBackToThePattern)
{
    // All corners at one point: no normal, the triangulator fails.
    OzmMesh* point = NewMesh({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2, 3}});
    EXPECT_EQ(Polygons(mConverter.TriangulateMeshPlanar(point)), (Triangles{{0, 1, 2}, {2, 3, 0}}));

    // A corner on the side between its neighbours still gets three
    // triangles using every corner.
    OzmMesh* pentagon = NewMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3, 4}});
    // The exact split is left open here, unlike the case above, because more than one choice of
    // triangles is valid.
    const Triangles triangles = Polygons(mConverter.TriangulateMeshPlanar(pentagon));
    ASSERT_EQ(triangles.size(), 3u);
    // One flag per corner. Corner 1 lies on the line from 0 to 2 and could be dropped without
    // changing the area, so its use has to be checked directly.
    std::vector<int> used(5, 0);
    for (const auto& t : triangles)
        for (int c : t) used[size_t(c)] = 1;
    EXPECT_EQ(used, std::vector<int>(5, 1));
}

TEST_F(ConverterTest, ShortPolygonsMakeNoTriangle)
{
    // Called directly on polygons of one and two corners among others:
    // nothing read past the corners, no triangle for them.
    OzmMesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1}, {0, 1, 2, 3}, {3}});
    OzmLayerElementUV* uvs = OzmLayerElementUV::Create(mesh, "uv");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    // The U value is the running corner number over the whole mesh. The polygons have 2, 4 and 1
    // corners, so the quad owns corners 2 to 5.
    for (int i = 0; i < mesh->GetPolygonVertexCount(); ++i) uvs->GetDirectArray().Add(OzmVector2(i, 0));
    mesh->GetLayer(0)->SetUVs(uvs);
    // With an edge array present, both routes also have edges to deal with while the short
    // polygons are there.
    mesh->BuildMeshEdgeArray();
    for (bool legacy : {false, true})
    {
        OzmMesh* result =
            legacy ? mConverter.TriangulateMeshFixedPattern(mesh) : mConverter.TriangulateMeshPlanar(mesh);
        // Both triangles come from the quad; the polygons before and after it add nothing.
        EXPECT_EQ(result->GetPolygonCount(), 2) << legacy;
        const auto& direct = result->GetLayer(0)->GetUVs()->GetDirectArray();
        ASSERT_EQ(direct.GetCount(), 6);
        for (int i = 0; i < 6; ++i)
        {
            // Each corner takes the UV of its own source corner (2 + its
            // position in the quad).
            const int corner = result->GetPolygonVertex(i / 3, i % 3);
            // The quad uses control points 0 to 3 in order, so a control point index is also the
            // position in the quad. A corner at point 3 must carry U = 5; forgetting the short
            // polygon in front would give 3.
            EXPECT_EQ(direct.GetAt(i)[0], 2 + corner) << legacy;
        }
    }
}

TEST_F(ConverterTest, BadMeshesAreRefused)
{
    // Control point 1 occurs twice in the same polygon.
    OzmMesh* repeated = NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 1}});
    // Index 7 lies beyond the three control points that exist.
    OzmMesh* outside = NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 7}});
    OzmMesh* empty = OzmMesh::Create(mManager, "empty");
    // This mesh has a polygon but no control points, so each of its indices is out of range.
    empty->BeginPolygon();
    for (int c : {0, 1, 2, 3}) empty->AddPolygon(c);
    for (OzmMesh* mesh : {repeated, outside, empty})
    {
        // Replace is requested on purpose: a refused mesh must survive, because no result exists
        // to take its place.
        EXPECT_EQ(mConverter.Triangulate(mesh, true), nullptr);
        EXPECT_TRUE(Alive(mesh));
    }
    // A bare nullptr would fit both overloads, so the casts pick the one for a node attribute and
    // the one for a scene.
    EXPECT_EQ(mConverter.Triangulate(static_cast<OzmNodeAttribute*>(nullptr), true), nullptr);
    EXPECT_FALSE(mConverter.Triangulate(static_cast<OzmScene*>(nullptr), true));

    // Without a manager nothing can be created.
    OzmGeometryConverter none(nullptr);
    EXPECT_EQ(none.Triangulate(UnitQuad(), false), nullptr);
    EXPECT_EQ(none.TriangulateMeshPlanar(UnitQuad()), nullptr);
}

TEST_F(ConverterTest, NodesTakeTheNewMesh)
{
    OzmMesh* quad = UnitQuad();
    OzmNode* a = OzmNode::Create(mManager, "a");
    OzmNode* b = OzmNode::Create(mManager, "b");
    // One node gets the mesh by setting and the other by adding, so both ways of attaching must be
    // found.
    a->SetNodeAttribute(quad);
    b->AddNodeAttribute(quad);

    auto* result = static_cast<OzmMesh*>(mConverter.Triangulate(quad, false));
    ASSERT_NE(result, nullptr);
    for (OzmNode* node : {a, b})
    {
        // Without replace the source stays at index 0 and the result is added at index 1. The
        // default index has to move to 1 as well, otherwise GetNodeAttribute would still give the
        // quad.
        EXPECT_EQ(node->GetNodeAttributeCount(), 2);
        EXPECT_EQ(node->DefaultAttributeIndex.Get(), 1);
        EXPECT_EQ(node->GetNodeAttribute(), result);
    }
    // The source's layout is kept on the result.
    EXPECT_EQ(result->GetPreTriangulationPolygons().GetCount(), 1);
    // Four corners belong to the one source polygon; the triangles themselves have six.
    EXPECT_EQ(result->GetPreTriangulationVertices().GetCount(), 4);
    EXPECT_EQ(result->GetPreTriangulationControlPointCount(), 4);

    // This mesh hangs on no node, so replacing must also work when there is nothing to relink.
    OzmMesh* replaced = static_cast<OzmMesh*>(
        mConverter.Triangulate(NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}, "second"), true));
    EXPECT_EQ(replaced->GetPolygonCount(), 2);
}

TEST_F(ConverterTest, ReplaceDestroysTheSource)
{
    OzmMesh* quad = UnitQuad();
    OzmNode* node = OzmNode::Create(mManager, "node");
    node->SetNodeAttribute(quad);
    OzmNodeAttribute* result = mConverter.Triangulate(quad, true);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(Alive(quad));
    // The count stays at 1 because the result takes the destroyed quad's place, in contrast to the
    // two attributes kept without replace.
    EXPECT_EQ(node->GetNodeAttributeCount(), 1);
    EXPECT_EQ(node->GetNodeAttribute(), result);
}

TEST_F(ConverterTest, SceneKeepsItsCameraAndReplacesTheMesh)
{
    OzmScene* scene = OzmScene::Create(mManager, "scene");
    OzmNode* meshNode = OzmNode::Create(scene, "meshNode");
    OzmNode* cameraNode = OzmNode::Create(scene, "cameraNode");
    scene->GetRootNode()->AddChild(meshNode);
    scene->GetRootNode()->AddChild(cameraNode);
    OzmMesh* quad = OzmMesh::Create(scene, "quad");
    quad->InitControlPoints(4);
    // The low bit of i gives x and the next bit gives y, so the points are (0,0), (1,0), (0,1) and
    // (1,1). Walking around the square therefore needs the order 0, 1, 3, 2 used below; plain
    // counting order would cross itself.
    for (int i = 0; i < 4; ++i) quad->SetControlPointAt(OzmVector4(i & 1, i >> 1, 0), i);
    quad->BeginPolygon();
    for (int c : {0, 1, 3, 2}) quad->AddPolygon(c);
    OzmCamera* camera = OzmCamera::Create(scene, "camera");
    meshNode->SetNodeAttribute(quad);
    cameraNode->SetNodeAttribute(camera);

    // The scene overload returns a success flag, so the new mesh has to be looked up through its
    // node. An attribute that is no mesh, such as the camera, is passed over without counting as a
    // failure.
    EXPECT_TRUE(mConverter.Triangulate(scene, true));
    EXPECT_EQ(cameraNode->GetNodeAttribute(), camera);
    EXPECT_TRUE(Alive(camera));
    EXPECT_FALSE(Alive(quad));
    // The fatal check comes before the cast below, which relies on the attribute being the new
    // mesh.
    ASSERT_EQ(meshNode->GetNodeAttributeCount(), 1);
    EXPECT_EQ(static_cast<OzmMesh*>(meshNode->GetNodeAttribute())->GetPolygonCount(), 2);

    // A scene without attributes has nothing to fail.
    EXPECT_TRUE(mConverter.Triangulate(OzmScene::Create(mManager, "empty"), true));
}

TEST_F(ConverterTest, FixedPatternKeepsOuterEdgesAndAddsTheDiagonal)
{
    OzmMesh* quad = UnitQuad();
    // The edges must exist before the conversion, since this test compares the result's outer
    // edges with those of the source.
    quad->BuildMeshEdgeArray();
    auto ends = [](OzmMesh* mesh, int edge) {
        // Starting from -1 keeps an edge that was not filled in from looking like a real pair of
        // control points.
        int s = -1, e = -1;
        mesh->GetMeshEdgeVertices(edge, s, e);
        return std::vector<int>{s, e};
    };
    OzmMesh* result = mConverter.TriangulateMeshFixedPattern(quad);
    // Four sides of the quad plus one diagonal shared by both triangles.
    ASSERT_EQ(result->GetMeshEdgeCount(), 5);
    // The outer edges must keep their numbers as well as their ends, so that a value stored per
    // edge would still refer to the same side.
    for (int e = 0; e < 4; ++e) EXPECT_EQ(ends(result, e), ends(quad, e)) << e;
    // The diagonal starts at the third corner of the first triangle.
    EXPECT_EQ(result->GetMeshEdgeArray().GetAt(4), 2);
    // The entry 2 is a position in the corner list 0, 1, 2, 2, 3, 0. The edge runs from there to
    // the next corner of that triangle, which wraps around to point 0.
    EXPECT_EQ(ends(result, 4), (std::vector<int>{2, 0}));

    // The planar path rebuilds the edges from the triangles.
    EXPECT_EQ(mConverter.TriangulateMeshPlanar(quad)->GetMeshEdgeCount(), 5);
}

TEST_F(ConverterTest, DirectMaterialsBecomeOneIndexPerTriangle)
{
    OzmMesh* mesh = QuadAndPentagon();
    OzmLayerElementMaterial* direct = OzmLayerElementMaterial::Create(mesh, "");
    direct->SetMappingMode(OzmLayerElement::eByPolygon);
    // In direct mode there are no indices to copy, so the result has to make them from the source
    // polygon numbers: 0 for the quad's triangles and 1 for the pentagon's.
    direct->SetReferenceMode(OzmLayerElement::eDirect);
    mesh->GetLayer(0)->SetMaterials(direct);
    // A second material layer already indexed keeps its indices.
    mesh->CreateLayer();
    OzmLayerElementMaterial* indexed = OzmLayerElementMaterial::Create(mesh, "");
    indexed->SetMappingMode(OzmLayerElement::eByPolygon);
    indexed->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // The order 1, 0 is the reverse of the polygon numbers. Indices made afresh, as for the first
    // layer, would thus be told apart from copied ones.
    indexed->GetIndexArray().Add(1);
    indexed->GetIndexArray().Add(0);
    mesh->GetLayer(1)->SetMaterials(indexed);

    for (bool legacy : {false, true})
    {
        OzmMesh* result =
            legacy ? mConverter.TriangulateMeshFixedPattern(mesh) : mConverter.TriangulateMeshPlanar(mesh);
        OzmLayerElementMaterial* materials = result->GetLayer(0)->GetMaterials();
        EXPECT_EQ(materials->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
        // The quad yields two triangles and the pentagon three, which gives two entries of 0
        // followed by three of 1.
        EXPECT_EQ(Ints(materials->GetIndexArray()), (std::vector<int>{0, 0, 1, 1, 1}));
        EXPECT_EQ(Ints(result->GetLayer(1)->GetMaterials()->GetIndexArray()), (std::vector<int>{1, 1, 0, 0, 0}));
        // The switch to indexed mode must happen on the result alone. A changed source would also
        // send the second round of the loop down a different path.
        EXPECT_EQ(direct->GetReferenceMode(), OzmLayerElement::eDirect);
        EXPECT_EQ(direct->GetIndexArray().GetCount(), 0);
        EXPECT_EQ(indexed->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
        EXPECT_EQ(Ints(indexed->GetIndexArray()), (std::vector<int>{1, 0}));
    }
}

TEST_F(ConverterTest, PerPolygonValuesRepeatOnTheirTriangles)
{
    OzmMesh* mesh = QuadAndPentagon();
    mesh->InitMaterialIndices(OzmLayerElement::eByPolygon);
    OzmLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mesh->GetMaterialIndices(&indices));
    indices->SetCount(2);
    // The values 2 and 5 differ from the polygon numbers 0 and 1, so indices generated from the
    // polygon number would be noticed.
    indices->SetAt(0, 2);
    indices->SetAt(1, 5);
    // Holes stay as copied, per source polygon.
    OzmLayerElementHole* holes = OzmLayerElementHole::Create(mesh, "");
    holes->SetMappingMode(OzmLayerElement::eByPolygon);
    holes->GetDirectArray().Add(true);
    holes->GetDirectArray().Add(false);
    mesh->GetLayer(0)->SetHole(holes);

    for (bool legacy : {false, true})
    {
        OzmMesh* result =
            legacy ? mConverter.TriangulateMeshFixedPattern(mesh) : mConverter.TriangulateMeshPlanar(mesh);
        OzmLayerElementArrayTemplate<int>* out = nullptr;
        ASSERT_TRUE(result->GetMaterialIndices(&out));
        EXPECT_EQ(Ints(*out), (std::vector<int>{2, 2, 5, 5, 5})) << legacy;
        const auto& kept = result->GetLayer(0)->GetHole()->GetDirectArray();
        // Two entries for five triangles: the hole flags are not repeated the way the material
        // indices are.
        ASSERT_EQ(kept.GetCount(), 2);
        EXPECT_TRUE(kept.GetAt(0));
        EXPECT_FALSE(kept.GetAt(1));
    }
    // The source keeps its own values.
    EXPECT_EQ(Ints(*indices), (std::vector<int>{2, 5}));
}

TEST_F(ConverterTest, IndexedUVsFollowTheirCorners)
{
    OzmMesh* mesh = QuadAndPentagon();
    OzmLayerElementUV* uvs = OzmLayerElementUV::Create(mesh, "uv");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // Seven direct values stay seven in the result, because splitting an indexed layer changes the
    // indices and leaves the values alone.
    for (int i = 0; i < 7; ++i) uvs->GetDirectArray().Add(OzmVector2(i, -i));
    // Source corner k gets UV index 10 + its control point.
    for (int k = 0; k < mesh->GetPolygonVertexCount(); ++k)
        uvs->GetIndexArray().Add(10 + mesh->GetPolygonVertices()[k]);
    mesh->GetLayer(0)->SetUVs(uvs);

    for (bool legacy : {false, true})
    {
        OzmMesh* result =
            legacy ? mConverter.TriangulateMeshFixedPattern(mesh) : mConverter.TriangulateMeshPlanar(mesh);
        OzmLayerElementUV* out = result->GetLayer(0)->GetUVs();
        EXPECT_EQ(out->GetDirectArray().GetCount(), 7);
        // Five triangles of three corners make 15 indices. Since each index is 10 plus its control
        // point, a triangle corner at point 3 must carry 13 on either route.
        ASSERT_EQ(out->GetIndexArray().GetCount(), 15);
        for (int k = 0; k < 15; ++k)
            EXPECT_EQ(out->GetIndexArray().GetAt(k), 10 + result->GetPolygonVertices()[k]) << legacy << k;
    }
    // A reader holding the source's indices does not change the result.
    void* held = uvs->GetIndexArray().GetLocked(OzmLayerElementArray::eReadLock);
    ASSERT_NE(held, nullptr);
    // The conversion runs while the read lock is still held; the lock is given back only
    // afterwards.
    OzmMesh* result = mConverter.TriangulateMeshFixedPattern(mesh);
    uvs->GetIndexArray().Release(&held);
    // The full count and the values are checked again, as a failed read under the lock could leave
    // the indices missing or stale.
    ASSERT_EQ(result->GetLayer(0)->GetUVs()->GetIndexArray().GetCount(), 15);
    for (int k = 0; k < 15; ++k)
        EXPECT_EQ(result->GetLayer(0)->GetUVs()->GetIndexArray().GetAt(k), 10 + result->GetPolygonVertices()[k]) << k;
    // The source keeps its own corners' indices.
    ASSERT_EQ(uvs->GetIndexArray().GetCount(), mesh->GetPolygonVertexCount());
    for (int k = 0; k < mesh->GetPolygonVertexCount(); ++k)
        EXPECT_EQ(uvs->GetIndexArray().GetAt(k), 10 + mesh->GetPolygonVertices()[k]) << k;
}

TEST_F(ConverterTest, TargetNormalsByCornerAreRemapped)
{
    OzmMesh* mesh = UnitQuad();
    OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "ch");
    blendShape->AddBlendShapeChannel(channel);
    mesh->AddDeformer(blendShape);
    // Corner k of the quad has the normal (k, 0, 0) in every by-corner
    // target, the indexed one reaching it through reversed indices.
    OzmShape* byCorner = OzmShape::Create(mManager, "byCorner");
    OzmShape* byPoint = OzmShape::Create(mManager, "byPoint");
    OzmShape* indexed = OzmShape::Create(mManager, "indexed");
    for (OzmShape* shape : {byCorner, byPoint, indexed})
    {
        shape->InitControlPoints(4);
        OzmLayerElementNormal* normals = shape->CreateElementNormal();
        // The target mapped by control point serves as the contrast: its normals do not depend on
        // corners and must pass through unchanged.
        normals->SetMappingMode(shape == byPoint ? OzmLayerElement::eByControlPoint
                                                 : OzmLayerElement::eByPolygonVertex);
        // For the indexed target the values are stored in reverse, 3, 2, 1, 0.
        for (int k = 0; k < 4; ++k) normals->GetDirectArray().Add(OzmVector4(shape == indexed ? 3 - k : k, 0, 0));
        if (shape == indexed)
        {
            normals->SetReferenceMode(OzmLayerElement::eIndexToDirect);
            // Corner k reads entry 3 - k, which holds 3 - (3 - k) = k. Corner 0, for instance,
            // reads entry 3 and finds 0, so both by-corner targets describe the same normals.
            for (int k = 0; k < 4; ++k) normals->GetIndexArray().Add(3 - k);
        }
        // The adding order sets the target numbers used below: 0 is by corner, 1 by control point,
        // 2 indexed.
        channel->AddTargetShape(shape);
    }

    for (bool legacy : {false, true})
    {
        OzmMesh* result =
            legacy ? mConverter.TriangulateMeshFixedPattern(mesh) : mConverter.TriangulateMeshPlanar(mesh);
        OzmBlendShapeChannel* copied = result->GetChannel(0, 0);
        ASSERT_NE(copied, nullptr);
        for (int s : {0, 2})
        {
            OzmLayerElementNormal* normals = copied->GetTargetShape(s)->GetElementNormal();
            // Both by-corner targets end up in direct mode, with the six triangle corners written
            // out; the indices of target 2 are resolved on the way.
            EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
            const auto& corners = normals->GetDirectArray();
            ASSERT_EQ(corners.GetCount(), 6);
            for (int k = 0; k < 6; ++k)
                EXPECT_EQ(corners.GetAt(k)[0], result->GetPolygonVertices()[k]) << legacy << " " << s;
        }
        // Still one normal per control point, so four and not six.
        EXPECT_EQ(copied->GetTargetShape(1)->GetElementNormal()->GetDirectArray().GetCount(), 4);
        // The source's own targets keep their normals.
        EXPECT_EQ(byCorner->GetElementNormal()->GetDirectArray().GetCount(), 4);
        EXPECT_EQ(indexed->GetElementNormal()->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    }
}

TEST_F(ConverterTest, EdgeSmoothingSurvivesAsGroups)
{
    // Two quads whose common side is hard and the rest smooth.
    OzmMesh* mesh =
        NewMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
    // Smoothing by edge needs one value per edge, so the edge array has to be built first. The two
    // quads share a side, which leaves 4 + 4 - 1 = 7 edges.
    mesh->BuildMeshEdgeArray();
    std::vector<int> values;
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
    {
        int s = -1, t = -1;
        mesh->GetMeshEdgeVertices(e, s, t);
        // The common side joins points 1 and 4 and may be stored in either direction, so both are
        // tested. It gets 0 for hard, the others 1 for smooth.
        values.push_back((s == 1 && t == 4) || (s == 4 && t == 1) ? 0 : 1);
    }
    OzmLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, {});
    // The values are added in edge order, matching the loop that produced them.
    for (int v : values) smoothing->GetDirectArray().Add(v);

    OzmMesh* result = mConverter.TriangulateMeshPlanar(mesh);
    OzmLayerElementSmoothing* out = result->GetLayer(0)->GetSmoothing();
    // The planar route rebuilds the edges, so values tied to the old edge numbers would no longer
    // fit. The smoothing is therefore expected as one group per triangle.
    EXPECT_EQ(out->GetMappingMode(), OzmLayerElement::eByPolygon);
    // The two triangles of a quad share a group across their new diagonal, while the hard side
    // keeps the quads in different groups, 1 and 2.
    EXPECT_EQ(Ints(out->GetDirectArray()), (std::vector<int>{1, 1, 2, 2}));
    // The source keeps its edge values.
    EXPECT_EQ(smoothing->GetMappingMode(), OzmLayerElement::eByEdge);
}
}  // namespace
