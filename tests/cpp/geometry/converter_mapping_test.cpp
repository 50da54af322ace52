// The converter's control-point mapping: ray casting onto a source mesh's
// triangles with the neighbour fill, and a NURBS surface's basis at the
// destination's UVs.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "converter_fixture.h"
#include "geometry/layer_elements.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_surface.h"
#include "geometry/patch.h"
#include "geometry/skin.h"
#include "scenegraph/weighted_mapping.h"

namespace {
struct MappingTest : ConverterTest
{
    // Normals by control point, all the same.
    static void SetNormals(OzmMesh* mesh, std::vector<OzmVector4> normals)
    {
        if (!mesh->GetLayer(0)) mesh->CreateLayer();
        OzmLayerElementNormal* element = OzmLayerElementNormal::Create(mesh, "");
        element->SetMappingMode(OzmLayerElement::eByControlPoint);
        for (const OzmVector4& n : normals) element->GetDirectArray().Add(n);
        mesh->GetLayer(0)->SetNormals(element);
    }
    // Source control point -> weight of the destination point's relations.
    static std::map<int, double> Relations(const OzmWeightedMapping& mapping, int destination)
    {
        std::map<int, double> relations;
        for (int r = 0; r < mapping.GetRelationCount(OzmWeightedMapping::eDestination, destination); ++r)
        {
            const auto* relation = mapping.GetRelation(OzmWeightedMapping::eDestination, destination, r);
            relations[relation->mIndex] += relation->mWeight;
        }
        return relations;
    }
};

const OzmVector4 kDown(0, 0, -1);

TEST_F(MappingTest, PointsAboveATriangleTakeItsBarycentricWeights)
{
    OzmMesh* source = NewMesh({{0, 0, 0}, {3, 0, 0}, {0, 3, 0}}, {{0, 1, 2}}, "source");
    // Above the centre, above corner 1, above the middle of side 0-2.
    OzmMesh* destination = NewMesh({{1, 1, 2}, {3, 0, 1}, {0, 1.5, -1}}, {{0, 1, 2}}, "destination");
    SetNormals(destination, {kDown, kDown, kDown});
    OzmWeightedMapping mapping(3, 3);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(source, destination, &mapping));
    const auto centre = Relations(mapping, 0);
    ASSERT_EQ(centre.size(), 3u);
    for (const auto& [index, weight] : centre) EXPECT_NEAR(weight, 1.0 / 3, 1e-12) << index;
    EXPECT_EQ(Relations(mapping, 1), (std::map<int, double>{{1, 1.0}}));
    // Below the plane counts too (the whole line); the corner of weight 0 is left out.
    const auto side = Relations(mapping, 2);
    ASSERT_EQ(side.size(), 2u);
    EXPECT_NEAR(side.at(0), 0.5, 1e-12);
    EXPECT_NEAR(side.at(2), 0.5, 1e-12);
}

TEST_F(MappingTest, MissedPointsBorrowFromTheirNeighbours)
{
    OzmMesh* source = NewMesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, "source");
    // Point 0 lies beside the triangle; its neighbours at distances 1 and 3 hit it.
    OzmMesh* destination = NewMesh({{-0.5, 1, 1}, {0.5, 1, 1}, {2.5, 1, 1}}, {{0, 1, 2}}, "destination");
    SetNormals(destination, {kDown, kDown, kDown});
    OzmWeightedMapping mapping(3, 3);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(source, destination, &mapping));
    const auto near = Relations(mapping, 1);
    const auto far = Relations(mapping, 2);
    const auto borrowed = Relations(mapping, 0);
    ASSERT_EQ(borrowed.size(), 3u);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(borrowed.at(c), 0.25 * near.at(c) + 0.75 * far.at(c), 1e-12) << c;
}

TEST_F(MappingTest, NeighboursAtTheSamePlaceShareEqually)
{
    OzmMesh* source = NewMesh({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {{0, 1, 2}}, "source");
    // Point 0's normal runs parallel to the triangle: it misses, and both
    // neighbours sit where it is.
    OzmMesh* destination = NewMesh({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {{0, 1, 2}}, "destination");
    SetNormals(destination, {OzmVector4(1, 0, 0), kDown, kDown});
    OzmWeightedMapping mapping(3, 3);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(source, destination, &mapping));
    const auto borrowed = Relations(mapping, 0);
    const auto own = Relations(mapping, 1);
    ASSERT_EQ(borrowed.size(), own.size());
    for (const auto& [index, weight] : own) EXPECT_NEAR(borrowed.at(index), weight, 1e-12) << index;
}

TEST_F(MappingTest, RefusedSourcesAndDestinations)
{
    OzmMesh* triangle = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, "source");
    OzmMesh* destination = NewMesh({{0.2, 0.2, 1}}, {}, "destination");
    SetNormals(destination, {kDown});
    OzmWeightedMapping mapping(4, 1);
    // A quad must be triangulated first.
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(UnitQuad(), destination, &mapping));
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(nullptr, destination, &mapping));
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, destination, nullptr));
    // A destination that is not a mesh, and one without normals.
    OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "surface");
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, surface, &mapping));
    OzmMesh* bare = NewMesh({{0.2, 0.2, 1}}, {}, "bare");
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, bare, &mapping));
    // An older NURBS or a patch without control points converts to nothing.
    EXPECT_FALSE(
        mConverter.ComputeGeometryControlPointsWeightedMapping(OzmNurbs::Create(mManager, "n"), destination, &mapping));
    EXPECT_FALSE(
        mConverter.ComputeGeometryControlPointsWeightedMapping(OzmPatch::Create(mManager, "p"), destination, &mapping));
    // A mapping sized for more destination points: false, relations kept.
    OzmWeightedMapping larger(3, 2);
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, destination, &larger));
    EXPECT_EQ(Relations(larger, 0).size(), 3u);
    // A skinned source fills the mapping and carries its skin over.
    triangle->AddDeformer(OzmSkin::Create(mManager, "skin"));
    OzmWeightedMapping skinned(3, 1);
    EXPECT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, destination, &skinned));
    EXPECT_EQ(Relations(skinned, 0).size(), 3u);
    EXPECT_EQ(destination->GetDeformerCount(OzmDeformer::eSkin), 1);
    // One sized for another source: refused before the skin is rebuilt.
    OzmWeightedMapping wrongSource(4, 1);
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(triangle, destination, &wrongSource));
    EXPECT_EQ(destination->GetDeformerCount(OzmDeformer::eSkin), 1);
}

// ---- NURBS surface sources -------------------------------------------------------------------------

struct SurfaceMappingTest : MappingTest
{
    OzmNurbsSurface* Surface(int uOrder, int vOrder, int nu, int nv, std::vector<double> uKnots,
                             std::vector<double> vKnots)
    {
        OzmNurbsSurface* surface = OzmNurbsSurface::Create(mManager, "surface");
        surface->SetOrder(unsigned(uOrder), unsigned(vOrder));
        surface->InitControlPoints(nu, OzmNurbsSurface::eOpen, nv, OzmNurbsSurface::eOpen);
        for (int k = 0; k < nu * nv; ++k) surface->SetControlPointAt(OzmVector4(k % nu, k / nu, 0, 1), k);
        for (size_t i = 0; i < uKnots.size(); ++i) surface->GetUKnotVector()[i] = uKnots[i];
        for (size_t i = 0; i < vKnots.size(); ++i) surface->GetVKnotVector()[i] = vKnots[i];
        return surface;
    }
    // One triangle per UV (corners 3i, 3i+1, 3i+2), each corner with that
    // UV; a UV of -1 leaves the first corner without a UV index.
    OzmMesh* MeshWithUVs(const std::vector<OzmVector2>& uvs, bool missingFirst = false)
    {
        OzmMesh* mesh = OzmMesh::Create(mManager, "destination");
        mesh->InitControlPoints(int(uvs.size()) * 3);
        for (size_t i = 0; i < uvs.size(); ++i)
        {
            mesh->BeginPolygon();
            for (int k = 0; k < 3; ++k) mesh->AddPolygon(int(i) * 3 + k);
            mesh->EndPolygon();
        }
        mesh->InitTextureUVIndices(OzmLayerElement::eByPolygonVertex);
        for (size_t i = 0; i < uvs.size(); ++i)
        {
            mesh->AddTextureUV(uvs[i]);
            for (int k = 0; k < 3; ++k) mesh->SetTextureUVIndex(int(i), k, int(i));
        }
        if (missingFirst) mesh->SetTextureUVIndex(0, 0, -1);
        return mesh;
    }
};

TEST_F(SurfaceMappingTest, BezierKnotsGiveBernsteinProducts)
{
    OzmNurbsSurface* surface = Surface(4, 4, 4, 4, {0, 0, 0, 0, 1, 1, 1, 1}, {0, 0, 0, 0, 1, 1, 1, 1});
    OzmMesh* mesh = MeshWithUVs({OzmVector2(0, 0), OzmVector2(0.5, 0.5)}, true);
    OzmWeightedMapping mapping(16, 6);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(surface, mesh, &mapping));
    // Corner 0 has no UV index: its point is not related; corner 1 takes UV 0.
    EXPECT_TRUE(Relations(mapping, 0).empty());
    EXPECT_EQ(Relations(mapping, 1), (std::map<int, double>{{0, 1.0}}));
    // Every other point of the first triangle shares UV 0, already used.
    EXPECT_TRUE(Relations(mapping, 2).empty());
    const auto middle = Relations(mapping, 3);
    ASSERT_EQ(middle.size(), 16u);
    const double bernstein[4] = {0.125, 0.375, 0.375, 0.125};
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 4; ++s) EXPECT_EQ(middle.at(s + 4 * r), bernstein[s] * bernstein[r]) << r << "," << s;
}

TEST_F(SurfaceMappingTest, BezierPatchRelatesAsItsSurfaceAndCarriesItsSkin)
{
    OzmPatch* patch = OzmPatch::Create(mManager, "patch");
    patch->InitControlPoints(4, OzmPatch::eBezier, 4, OzmPatch::eBezier);
    for (int k = 0; k < 16; ++k) patch->SetControlPointAt(OzmVector4(k % 4, k / 4, 0, 1), k);
    patch->AddDeformer(OzmSkin::Create(mManager, "skin"));
    OzmMesh* mesh = MeshWithUVs({OzmVector2(0.5, 0.5)});
    OzmWeightedMapping mapping(16, 3);
    const int objects = mManager->GetObjectCount() + 1;  // the skin it carries over
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(patch, mesh, &mapping));
    const auto middle = Relations(mapping, 0);
    ASSERT_EQ(middle.size(), 16u);
    const double bernstein[4] = {0.125, 0.375, 0.375, 0.125};
    for (int r = 0; r < 4; ++r)
        for (int s = 0; s < 4; ++s) EXPECT_EQ(middle.at(s + 4 * r), bernstein[s] * bernstein[r]) << r << "," << s;
    EXPECT_EQ(mesh->GetDeformerCount(OzmDeformer::eSkin), 1);
    EXPECT_EQ(mManager->GetObjectCount(), objects) << "the passing surface is destroyed";
}

TEST_F(SurfaceMappingTest, NonUniformKnotsMatchAnIndependentBasis)
{
    // Orders 4 and 3; the expected values come from an independent B-spline
    // library's basis functions at (0.45, 0.7).
    OzmNurbsSurface* surface = Surface(4, 3, 5, 4, {0, 0, 0, 0, 0.3, 1, 1, 1, 1}, {0, 0, 0, 0.6, 1, 1, 1});
    OzmMesh* mesh = MeshWithUVs({OzmVector2(0.45, 0.7)});
    OzmWeightedMapping mapping(20, 3);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(surface, mesh, &mapping));
    const double u[4] = {0.23767857142857146, 0.48153061224489802, 0.27095116618075804, 0.0098396501457725973};
    const double v[3] = {0.22500000000000006, 0.71250000000000002, 0.062499999999999965};
    // Knot spans 4 (U) and 3 (V): columns 1..4, rows 1..3.
    const auto relations = Relations(mapping, 0);
    ASSERT_EQ(relations.size(), 12u);
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 4; ++s) EXPECT_NEAR(relations.at(1 + s + 5 * (1 + r)), u[s] * v[r], 1e-15) << r << "," << s;
}

TEST_F(SurfaceMappingTest, RescaleStretchesUVsOverTheKnotRange)
{
    OzmNurbsSurface* surface = Surface(2, 2, 2, 2, {0, 0, 4, 4}, {0, 0, 2, 2});
    OzmMesh* mesh = MeshWithUVs({OzmVector2(0.25, 0.5), OzmVector2(9, 9)});
    OzmWeightedMapping mapping(4, 6);
    ASSERT_TRUE(mConverter.ComputeGeometryControlPointsWeightedMapping(surface, mesh, &mapping, true));
    // (0.25, 0.5) becomes (1, 1): weights (0.75, 0.25) x (0.5, 0.5).
    const auto relations = Relations(mapping, 0);
    EXPECT_NEAR(relations.at(0), 0.375, 1e-15);
    EXPECT_NEAR(relations.at(3), 0.125, 1e-15);
    // Far outside the range nothing is related.
    EXPECT_TRUE(Relations(mapping, 3).empty());
    // Without UVs there is nothing to evaluate.
    OzmMesh* bare = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    EXPECT_FALSE(mConverter.ComputeGeometryControlPointsWeightedMapping(surface, bare, &mapping));
}
}  // namespace
