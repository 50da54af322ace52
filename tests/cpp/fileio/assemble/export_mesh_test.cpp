// Temporary meshes writers make for export: triangles of a polygon mesh,
// samples of a surface; the scene's own geometry stays as it was.

#include "fileio/assemble/export_mesh.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "geometry/mesh.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "objects/manager.h"
#include "scenegraph/scene.h"

namespace {
// One row of the parameterised test below. The corner numbers in polygons index the five points
// the test creates, so they must stay within 0..4.
struct PolygonCase
{
    // Becomes the last part of the test's name, so gtest needs it unique and made of letters,
    // digits and underscores.
    const char* id;
    std::vector<std::vector<int>> polygons;
    int triangles;  // of the temporary mesh; 0: none is made
};

class ExportTriangles : public ::testing::TestWithParam<PolygonCase>
{};

TEST_P(ExportTriangles, AreMadeOnlyWhenSomePolygonIsNoTriangle)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    OzmMesh* mesh = OzmMesh::Create(scene, "mesh");
    const OzmVector4 points[5] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}, {2, 0, 0, 1}};
    mesh->InitControlPoints(5);
    for (int i = 0; i < 5; ++i) mesh->SetControlPointAt(points[i], i);
    for (const std::vector<int>& polygon : GetParam().polygons)
    {
        mesh->BeginPolygon();
        for (int corner : polygon) mesh->AddPolygon(corner);
        mesh->EndPolygon();
    }
    // Starts as true so that the check after the call proves the function wrote it, also when no
    // mesh is made.
    bool failed = true;
    OzmMesh* triangles = OzmTriangulateForExport(*manager, *mesh, &failed);
    EXPECT_FALSE(failed);
    // A null result with failed false means there was nothing to split, which is a different
    // answer from a failure.
    if (GetParam().triangles == 0)
        EXPECT_EQ(triangles, nullptr);
    else
    {
        ASSERT_NE(triangles, nullptr);
        EXPECT_NE(triangles, mesh);
        EXPECT_TRUE(triangles->IsTriangleMesh());
        EXPECT_EQ(triangles->GetPolygonCount(), GetParam().triangles);
        // The temporary mesh is the caller's to destroy.
        triangles->Destroy();
    }
    // The source mesh must keep its own polygons; for the pentagon that is still 1, not 3.
    EXPECT_EQ(mesh->GetPolygonCount(), int(GetParam().polygons.size()));
    manager->Destroy();
}

// A polygon of n corners gives n - 2 triangles: the quad and the triangle make 2 + 1 = 3, the
// pentagon 5 - 2 = 3.
const PolygonCase kPolygonCases[] = {
    {"NoPolygons", {}, 0},
    {"TrianglesOnly", {{0, 1, 2}, {0, 2, 3}}, 0},
    {"AQuadAndATriangle", {{0, 1, 2, 3}, {1, 4, 2}}, 3},
    {"APentagon", {{0, 1, 4, 2, 3}}, 3},
};
INSTANTIATE_TEST_SUITE_P(Meshes, ExportTriangles, ::testing::ValuesIn(kPolygonCases),
                         [](const ::testing::TestParamInfo<PolygonCase>& row) { return std::string(row.param.id); });

TEST(ExportSurfaceMesh, SamplesSurfacesAndNothingElse)
{
    OzmManager* manager = OzmManager::Create();
    OzmScene* scene = OzmScene::Create(manager, "scene");
    // A flat unit sheet of order 2 in both directions.
    OzmNurbs* sheet = OzmNurbs::Create(scene, "sheet");
    sheet->SetOrder(2, 2);
    sheet->InitControlPoints(2, OzmNurbs::eOpen, 2, OzmNurbs::eOpen);
    // Two points plus order 2 make four knots in each direction. With 0 0 1 1 the sheet runs over
    // 0..1 and reaches its corner points.
    for (double* knots : {sheet->GetUKnotVector(), sheet->GetVKnotVector()})
    {
        knots[0] = knots[1] = 0;
        knots[2] = knots[3] = 1;
    }
    sheet->SetStep(2, 2);
    const OzmVector4 corners[4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}};
    for (int i = 0; i < 4; ++i) sheet->SetControlPointAt(corners[i], i);
    OzmMesh* sampled = OzmSurfaceMeshForExport(*manager, *sheet);
    ASSERT_NE(sampled, nullptr);
    EXPECT_GT(sampled->GetPolygonCount(), 0);
    EXPECT_TRUE(sampled->IsTriangleMesh());
    // Sampling reads the surface and leaves its four control points in place.
    EXPECT_EQ(sheet->GetControlPointsCount(), 4);
    sampled->Destroy();

    // Surfaces without points sample to nothing; a mesh is no surface.
    EXPECT_EQ(OzmSurfaceMeshForExport(*manager, *OzmNurbs::Create(scene, "empty")), nullptr);
    EXPECT_EQ(OzmSurfaceMeshForExport(*manager, *OzmNurbsSurface::Create(scene, "empty")), nullptr);
    EXPECT_EQ(OzmSurfaceMeshForExport(*manager, *OzmMesh::Create(scene, "mesh")), nullptr);
    manager->Destroy();
}
}  // namespace
