#include <string>

#include "converter_fixture.h"

namespace {
// Meshes of the smoothing cases, each with its edges built.
enum class Shape
{
    eTwoTriangles,  // (0 1 2) (2 1 3) sharing 1-2
    eTwoQuads,      // (0 1 4 3) (1 2 5 4) sharing 1-4
    eCube,
    eFan  // three triangles on the edge 0-1
};

OzmMesh* Make(ConverterTest& t, Shape shape)
{
    OzmMesh* mesh = nullptr;
    switch (shape)
    {
    case Shape::eTwoTriangles:
        mesh = t.NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {{0, 1, 2}, {2, 1, 3}});
        break;
    case Shape::eTwoQuads:
        mesh =
            t.NewMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}, {{0, 1, 4, 3}, {1, 2, 5, 4}});
        break;
    case Shape::eCube:
        mesh = t.NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                         {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
        break;
    case Shape::eFan:
        mesh = t.NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}}, {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}});
        break;
    }
    mesh->BuildMeshEdgeArray();
    return mesh;
}

// The edge joining control points a and b, or -1.
int EdgeOf(OzmMesh* mesh, int a, int b)
{
    bool reversed = false;
    return mesh->GetMeshEdgeIndex(a, b, reversed);
}

std::vector<int> Values(const OzmLayerElementSmoothing* smoothing)
{
    return ConverterTest::Ints(smoothing->GetDirectArray());
}

TEST_F(ConverterTest, EdgeSmoothingFromNormals)
{
    // By-corner normals of the two triangles: equal at both shared corners
    // makes the shared edge smooth, one differing normal makes it hard.
    for (bool differ : {false, true})
    {
        OzmMesh* mesh = Make(*this, Shape::eTwoTriangles);
        OzmLayerElementNormal* normals = mesh->CreateElementNormal();
        normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        for (int k = 0; k < 6; ++k) normals->GetDirectArray().Add(OzmVector4(0, 0, 1));
        if (differ) normals->GetDirectArray().SetAt(4, OzmVector4(0, 1, 0));  // corner 1 of polygon 1
        ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromNormals(mesh));
        OzmLayerElementSmoothing* smoothing = mesh->GetLayer(0)->GetSmoothing();
        EXPECT_EQ(smoothing->GetMappingMode(), OzmLayerElement::eByEdge);
        std::vector<int> expected(5, 0);
        expected[size_t(EdgeOf(mesh, 1, 2))] = differ ? 0 : 1;
        EXPECT_EQ(Values(smoothing), expected) << differ;
    }

    // By control point every edge is smooth.
    OzmMesh* byPoint = Make(*this, Shape::eTwoTriangles);
    OzmLayerElementNormal* normals = byPoint->CreateElementNormal();
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromNormals(byPoint));
    EXPECT_EQ(Values(byPoint->GetLayer(0)->GetSmoothing()), std::vector<int>(5, 1));

    // An edge of three polygons is hard.
    OzmMesh* fan = Make(*this, Shape::eFan);
    OzmLayerElementNormal* fanNormals = fan->CreateElementNormal();
    fanNormals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    for (int k = 0; k < 9; ++k) fanNormals->GetDirectArray().Add(OzmVector4(0, 0, 1));
    ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromNormals(fan));
    EXPECT_EQ(fan->GetLayer(0)->GetSmoothing()->GetDirectArray().GetAt(EdgeOf(fan, 0, 1)), 0);
}

TEST_F(ConverterTest, EdgeSmoothingFromNormalsRefusesAndStaysInside)
{
    OzmMesh* mesh = Make(*this, Shape::eTwoTriangles);
    EXPECT_FALSE(mConverter.ComputeEdgeSmoothingFromNormals(mesh));  // no normals
    OzmLayerElementNormal* normals = mesh->CreateElementNormal();
    normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    normals->SetReferenceMode(OzmLayerElement::eIndex);
    EXPECT_FALSE(mConverter.ComputeEdgeSmoothingFromNormals(mesh));
    EXPECT_EQ(mesh->GetLayer(0)->GetSmoothing(), nullptr);
    EXPECT_FALSE(mConverter.ComputeEdgeSmoothingFromNormals(nullptr));

    // Indices past the normals make their edges hard, never a read past.
    normals->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    normals->GetDirectArray().Add(OzmVector4(0, 0, 1));
    for (int index : {0, 0, 0, 0, 99, 0}) normals->GetIndexArray().Add(index);
    ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromNormals(mesh));
    EXPECT_EQ(Values(mesh->GetLayer(0)->GetSmoothing()), std::vector<int>(5, 0));
}

struct GroupCase
{
    const char* mName;
    Shape mShape;
    // Hard edges by their control points; every other edge is smooth.
    std::vector<std::pair<int, int>> mHard;
    bool mAllHard;
    std::vector<int> mMasks;
};

class PolygonGroupTest : public ConverterTest, public ::testing::WithParamInterface<GroupCase>
{};

TEST_P(PolygonGroupTest, GroupsFromEdgesAndBack)
{
    const GroupCase& c = GetParam();
    OzmMesh* mesh = Make(*this, c.mShape);
    OzmLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, {});
    std::vector<int> edges;
    for (int e = 0; e < mesh->GetMeshEdgeCount(); ++e)
    {
        int s = -1, t = -1;
        mesh->GetMeshEdgeVertices(e, s, t);
        bool hard = c.mAllHard;
        for (const auto& h : c.mHard) hard = hard || (h.first == s && h.second == t) || (h.first == t && h.second == s);
        edges.push_back(hard ? 0 : 1);
        smoothing->GetDirectArray().Add(hard ? 0 : 1);
    }
    ASSERT_TRUE(mConverter.ComputePolygonSmoothingFromEdgeSmoothing(mesh));
    EXPECT_EQ(smoothing->GetMappingMode(), OzmLayerElement::eByPolygon);
    EXPECT_EQ(Values(smoothing), c.mMasks);

    // Back to edges: the hard edges between polygons come back. Border
    // edges of a region with a group come back smooth.
    ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh));
    EXPECT_EQ(smoothing->GetMappingMode(), OzmLayerElement::eByEdge);
    const std::vector<int> back = Values(smoothing);
    ASSERT_EQ(back.size(), edges.size());
    for (size_t e = 0; e < edges.size(); ++e)
    {
        int s = -1, t = -1;
        mesh->GetMeshEdgeVertices(int(e), s, t);
        if (c.mAllHard || edges[e] == 0)
        {
            EXPECT_EQ(back[e], 0) << s << "-" << t;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PolygonGroupTest,
    ::testing::Values(GroupCase{"CubeAllHard", Shape::eCube, {}, true, {0, 0, 0, 0, 0, 0}},
                      GroupCase{"CubeAllSmooth", Shape::eCube, {}, false, {1, 1, 1, 1, 1, 1}},
                      GroupCase{"QuadsHardBetween", Shape::eTwoQuads, {{1, 4}}, false, {1, 2}},
                      GroupCase{"QuadsSmooth", Shape::eTwoQuads, {}, false, {1, 1}},
                      // The front face leaves the first region across its hard
                      // side and takes group 2, which its smooth neighbours share.
                      GroupCase{"CubeOneHardSide", Shape::eCube, {{0, 1}}, false, {1, 3, 2, 3, 1, 3}}),
    [](const ::testing::TestParamInfo<GroupCase>& param) { return std::string(param.param.mName); });

TEST_F(ConverterTest, EdgeValuesFromCommonGroupBits)
{
    // Masks across the shared edge: a common bit makes it smooth.
    const int cases[][3] = {{1, 3, 1}, {1, 2, 0}, {0, 0, 0}};
    for (const auto& c : cases)
    {
        OzmMesh* mesh = Make(*this, Shape::eTwoTriangles);
        mesh->CreateLayer();
        OzmLayerElementSmoothing* smoothing = OzmLayerElementSmoothing::Create(mesh, "");
        smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
        smoothing->GetDirectArray().Add(c[0]);
        smoothing->GetDirectArray().Add(c[1]);
        mesh->GetLayer(0)->SetSmoothing(smoothing);
        ASSERT_TRUE(mConverter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh));
        EXPECT_EQ(smoothing->GetDirectArray().GetAt(EdgeOf(mesh, 1, 2)), c[2]) << c[0] << " " << c[1];
    }
}

TEST_F(ConverterTest, SmoothingConversionsRefuseTheWrongElement)
{
    OzmMesh* mesh = Make(*this, Shape::eTwoTriangles);
    EXPECT_FALSE(mConverter.ComputePolygonSmoothingFromEdgeSmoothing(mesh));
    EXPECT_FALSE(mConverter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh));
    OzmLayerElementSmoothing* smoothing = EdgeSmoothing(mesh, {1, 1, 1, 1, 1});
    // By edge is not by polygon, and the layer index counts smoothing layers.
    EXPECT_FALSE(mConverter.ComputeEdgeSmoothingFromPolygonSmoothing(mesh));
    EXPECT_FALSE(mConverter.ComputePolygonSmoothingFromEdgeSmoothing(mesh, 1));
    EXPECT_FALSE(mConverter.ComputePolygonSmoothingFromEdgeSmoothing(nullptr));
    EXPECT_EQ(smoothing->GetMappingMode(), OzmLayerElement::eByEdge);

    // A mesh without polygons has no edges to work on.
    OzmMesh* empty = OzmMesh::Create(mManager, "empty");
    EdgeSmoothing(empty, {});
    EXPECT_FALSE(mConverter.ComputePolygonSmoothingFromEdgeSmoothing(empty));
}
}  // namespace
