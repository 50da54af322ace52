// The converter's surface steps: both NURBS flips with their clusters,
// targets and curves on surface, and per-point normals emulated by giving
// every polygon vertex its own control point.

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "converter_fixture.h"
#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/layer_elements.h"
#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "scenegraph/node.h"

namespace {
// A 3 x 2 grid (orders 3 and 2), point k at (k, 10 k, 0), weight 1, U knots
// 0..5 and V knots 10..13, with a skin whose cluster names point 4 and a
// blend-shape target whose point k is (100 + k, 0, 0).
template <class Grid>
Grid* NewGrid(OzmManager* manager, const char* name)
{
    Grid* grid = Grid::Create(manager, name);
    // U and V differ in order, step, count and knots, so a swap that misses one of these
    // properties is visible.
    grid->SetOrder(3, 2);
    grid->SetStep(5, 7);
    // The counts of 3 and 2 with the orders set above give 3 + 3 = 6 U knots and 2 + 2 = 4 V
    // knots. The knot loops below depend on these sizes, so they must come after this call.
    grid->InitControlPoints(3, Grid::eOpen, 2, Grid::eOpen);
    // Points are stored with U running fastest: point k is at u = k % 3, v = k / 3. Point 4, for
    // example, is u 1, v 1.
    for (int k = 0; k < 6; ++k) grid->SetControlPointAt(OzmVector4(k, 10 * k, 0, 1), k);
    for (int i = 0; i < grid->GetUKnotVectorSize(); ++i) grid->GetUKnotVector()[i] = i;
    for (int i = 0; i < grid->GetVKnotVectorSize(); ++i) grid->GetVKnotVector()[i] = 10 + i;

    OzmSkin* skin = OzmSkin::Create(manager, "skin");
    OzmCluster* cluster = OzmCluster::Create(manager, "cluster");
    // Point 4 moves when the grid is transposed, while point 0 is a corner that keeps its number.
    // The two weights differ to show whether they stay with their points.
    cluster->AddControlPointIndex(4, 0.5);
    cluster->AddControlPointIndex(0, 0.25);
    skin->AddCluster(cluster);
    grid->AddDeformer(skin);

    OzmBlendShape* blendShape = OzmBlendShape::Create(manager, "blend");
    OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(manager, "channel");
    OzmShape* shape = OzmShape::Create(manager, "target");
    // The target has as many points as the grid, which a UV swap needs in order to transpose it
    // the same way.
    shape->InitControlPoints(6);
    for (int k = 0; k < 6; ++k) shape->SetControlPointAt(OzmVector4(100 + k, 0, 0), k);
    channel->AddTargetShape(shape);
    blendShape->AddBlendShapeChannel(channel);
    grid->AddDeformer(blendShape);
    return grid;
}

// Recovers the point numbers from the x coordinates. With offset 100 a target point at x = 103
// gives 3. The result is cut to an integer, so the coordinates should come out as whole numbers.
std::vector<int> PointIds(const OzmGeometryBase* geometry, double scale = 1.0, double offset = 0.0)
{
    std::vector<int> ids;
    for (int k = 0; k < geometry->GetControlPointsCount(); ++k)
        ids.push_back(int(geometry->GetControlPointAt(k)[0] / scale - offset));
    return ids;
}

// Returns null for a geometry without a skin; it does not check whether a skin has a cluster.
const OzmCluster* FirstCluster(const OzmGeometry* geometry)
{
    auto* skin = static_cast<OzmSkin*>(geometry->GetDeformer(0, OzmDeformer::eSkin));
    return skin ? skin->GetCluster(0) : nullptr;
}

// Expects a blend shape with a channel and a target, and checks none of them. The target comes
// back writable, which lets a test shorten it in place.
OzmShape* FirstTarget(const OzmGeometry* geometry)
{
    auto* blendShape = static_cast<OzmBlendShape*>(geometry->GetDeformer(0, OzmDeformer::eBlendShape));
    return blendShape->GetBlendShapeChannel(0)->GetTargetShape(0);
}

template <class Grid>
class FlipTest : public ConverterTest
{
protected:
    // Picks the converter method that fits the grid type. The branch must be resolved at compile
    // time, because each method takes its own kind of grid and the other call would not compile.
    Grid* Flip(Grid* source, bool swapUV, bool swapClusters)
    {
        if constexpr (std::is_same_v<Grid, OzmNurbs>)
            return mConverter.FlipNurbs(source, swapUV, swapClusters);
        else
            return mConverter.FlipNurbsSurface(source, swapUV, swapClusters);
    }
};
using GridKinds = ::testing::Types<OzmNurbs, OzmNurbsSurface>;
// Supplies readable suffixes for the typed tests, which would otherwise be told apart by number
// only.
class GridKindNames
{
public:
    template <class T>
    static std::string GetName(int)
    {
        return std::is_same_v<T, OzmNurbs> ? "Nurbs" : "NurbsSurface";
    }
};
// Each TYPED_TEST below runs once for OzmNurbs and once for OzmNurbsSurface, so its expectations
// must hold for both kinds.
TYPED_TEST_SUITE(FlipTest, GridKinds, GridKindNames);

TYPED_TEST(FlipTest, SwapUVTransposesTheGridAndItsTargets)
{
    TypeParam* source = NewGrid<TypeParam>(this->mManager, "grid");
    // Members of the fixture are reached through this, because the base class depends on the type
    // parameter and plain names would not be looked up there.
    TypeParam* copy = this->Flip(source, true, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, source);
    EXPECT_EQ(copy->GetUCount(), 2);
    EXPECT_EQ(copy->GetVCount(), 3);
    EXPECT_EQ(copy->GetUOrder(), 2);
    EXPECT_EQ(copy->GetVOrder(), 3);
    // The steps were 5 in U and 7 in V, so U now has the old V step.
    EXPECT_EQ(copy->GetUStep(), 7);
    // New point u + 2v takes old point v + 3u. For v = 0 this gives old points 0 and 3, for v = 1
    // points 1 and 4, for v = 2 points 2 and 5.
    EXPECT_EQ(PointIds(copy), (std::vector<int>{0, 3, 1, 4, 2, 5}));
    // The knots travel with their direction: the new U knots are the old V knots, and the new V
    // vector has the old U size of 6.
    EXPECT_EQ(std::vector<double>(copy->GetUKnotVector(), copy->GetUKnotVector() + copy->GetUKnotVectorSize()),
              (std::vector<double>{10, 11, 12, 13}));
    EXPECT_EQ(copy->GetVKnotVectorSize(), 6);
    // The target is reordered exactly like the grid; otherwise each of its points would deform the
    // wrong grid point.
    EXPECT_EQ(PointIds(FirstTarget(copy), 1.0, 100), (std::vector<int>{0, 3, 1, 4, 2, 5}));
    // Without swapClusters the cluster keeps its indices; the source is untouched.
    EXPECT_EQ(this->Ints(FirstCluster(copy)->GetControlPointIndices()), (std::vector<int>{4, 0}));
    EXPECT_EQ(PointIds(source), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(PointIds(FirstTarget(source), 1.0, 100), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Transposing twice must restore the original, including the last U knot, 5.
    TypeParam* back = this->Flip(copy, true, false);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(PointIds(back), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(back->GetUCount(), 3);
    EXPECT_EQ(back->GetUKnotVector()[5], 5.0);
}

TYPED_TEST(FlipTest, SwapClustersRenumbersAndKeepsTheWeights)
{
    TypeParam* copy = this->Flip(NewGrid<TypeParam>(this->mManager, "grid"), true, true);
    ASSERT_NE(copy, nullptr);
    const OzmCluster* cluster = FirstCluster(copy);
    // Point 4 is (u 1, v 1): 4 / 3 + 2 x (4 mod 3) = 3.
    EXPECT_EQ(this->Ints(cluster->GetControlPointIndices()), (std::vector<int>{3, 0}));
    // Weights are matched to indices by position, so renumbering the list must leave the order of
    // both unchanged.
    EXPECT_EQ(cluster->GetControlPointWeights().GetAt(0), 0.5);
    EXPECT_EQ(cluster->GetControlPointWeights().GetAt(1), 0.25);
}

TYPED_TEST(FlipTest, NoFlagGivesAnUnchangedCopy)
{
    TypeParam* source = NewGrid<TypeParam>(this->mManager, "grid");
    TypeParam* copy = this->Flip(source, false, false);
    ASSERT_NE(copy, nullptr);
    // The two kinds treat the name differently: the OzmNurbs copy comes back unnamed, while the
    // OzmNurbsSurface copy keeps the source's name.
    EXPECT_STREQ(copy->GetName(), (std::is_same_v<TypeParam, OzmNurbs> ? "" : "grid"));
    EXPECT_EQ(copy->GetUCount(), 3);
    EXPECT_EQ(PointIds(copy), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(this->Ints(FirstCluster(copy)->GetControlPointIndices()), (std::vector<int>{4, 0}));
    // A null source gives a null result, whatever the flags.
    EXPECT_EQ(this->Flip(nullptr, true, true), nullptr);
}

TYPED_TEST(FlipTest, FewerPointsThanTheGridGiveNull)
{
    // The transposition would read past the storage.
    TypeParam* shortGrid = NewGrid<TypeParam>(this->mManager, "grid");
    // The grid still claims 3 x 2 = 6 points but stores five.
    shortGrid->SetControlPointCount(5);
    EXPECT_EQ(this->Flip(shortGrid, true, false), nullptr);
    TypeParam* shortTarget = NewGrid<TypeParam>(this->mManager, "grid");
    // Here the grid is complete and its target is short, with four points for six, which must stop
    // the flip as well.
    FirstTarget(shortTarget)->SetControlPointCount(4);
    // Counted after the grid has been built, so the comparison below shows that a refused flip
    // leaves no partial copy in the manager.
    const int objects = this->mManager->GetObjectCount();
    EXPECT_EQ(this->Flip(shortTarget, true, false), nullptr);
    EXPECT_EQ(this->mManager->GetObjectCount(), objects);
}

using FlipSurfaceTest = ConverterTest;

TEST_F(FlipSurfaceTest, KnotsOutOfOrderGiveNull)
{
    OzmNurbsSurface* surface = NewGrid<OzmNurbsSurface>(mManager, "surface");
    // The V knots become 10, 11, 9, 13, so the step from 11 to 9 goes down.
    surface->GetVKnotVector()[2] = 9;  // decreasing within the checked range
    EXPECT_EQ(mConverter.FlipNurbsSurface(surface, true, true), nullptr);
    // The older kind has no such check.
    EXPECT_NE(mConverter.FlipNurbs(NewGrid<OzmNurbs>(mManager, "n"), true, true), nullptr);
}

TEST_F(FlipSurfaceTest, CurvesOnSurfaceSwapTheir2DCoordinatesAndTheCopyJoinsTheNode)
{
    OzmNurbsSurface* surface = NewGrid<OzmNurbsSurface>(mManager, "surface");
    // Adds a curve to the surface through a node of its own. Both curves get the same points and
    // differ in dimension only, so any difference after the flip comes from that.
    auto addCurve = [&](OzmNurbsCurve::EDimension dimension) {
        OzmNurbsCurve* curve = OzmNurbsCurve::Create(mManager, "curve");
        curve->SetOrder(2);
        curve->SetDimension(dimension);
        curve->InitControlPoints(2, OzmNurbsCurve::eOpen);
        curve->SetControlPointAt(OzmVector4(0.2, 0.7, 0.3, 1), 0);
        curve->SetControlPointAt(OzmVector4(0.4, 0.9, 0.5, 1), 1);
        OzmNode* node = OzmNode::Create(mManager, "curveNode");
        node->SetNodeAttribute(curve);
        surface->AddCurveOnSurface(node);
    };
    addCurve(OzmNurbsCurve::e2D);
    addCurve(OzmNurbsCurve::e3D);
    // A node that holds the source shows what becomes of the source's connections when the copy is
    // made.
    OzmNode* holder = OzmNode::Create(mManager, "holder");
    holder->SetNodeAttribute(surface);

    OzmNurbsSurface* copy = mConverter.FlipNurbsSurface(surface, true, false);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->GetCurveOnSurfaceCount(), 2);
    const OzmNurbsCurve* flat = copy->GetCurveOnSurface(0)->GetNurbsCurve();
    // A 2D curve lives in the surface's UV space, so its first two coordinates trade places with U
    // and V, and the third coordinate and the weight stay: (0.2, 0.7, 0.3, 1) becomes (0.7, 0.2,
    // 0.3, 1).
    EXPECT_EQ(flat->GetControlPointAt(0), OzmVector4(0.7, 0.2, 0.3, 1));
    EXPECT_EQ(flat->GetControlPointAt(1), OzmVector4(0.9, 0.4, 0.5, 1));
    // The coordinates of the 3D curve are not swapped.
    EXPECT_EQ(copy->GetCurveOnSurface(1)->GetNurbsCurve()->GetControlPointAt(0), OzmVector4(0.2, 0.7, 0.3, 1));
    // The source's curve still has its old coordinates, so the copy works on curves of its own.
    EXPECT_EQ(surface->GetCurveOnSurface(0)->GetNurbsCurve()->GetControlPointAt(0), OzmVector4(0.2, 0.7, 0.3, 1));
    EXPECT_EQ(copy->GetDstObjectCount(), 1);
    // The copy is connected to the same node as the source, but the node's current attribute
    // remains the source. A caller who wants to see the copy has to select it.
    EXPECT_EQ(copy->GetDstObject(0), holder);
    EXPECT_EQ(holder->GetNodeAttribute(), surface);
}

// ---- Per-point normals ---------------------------------------------------------------------

class EmulateNormalsTest : public ConverterTest
{
protected:
    // The unit cube: 8 points, 6 quads, 24 normals by polygon vertex (the
    // face normal, its face number in w), UVs by control point (u = point).
    OzmMesh* Cube()
    {
        // Each of the eight points is shared by three quads, which gives 6 x 4 = 24 corners.
        // Emulation thus has to triple the number of points.
        OzmMesh* mesh =
            NewMesh({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                    {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}});
        // Elements are set on layer 0 below, so one is added if the new mesh has none.
        if (!mesh->GetLayer(0)) mesh->CreateLayer();
        OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(mesh, "");
        normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        // The direction is (0, 0, 1) throughout, and w tells the faces apart: by integer division
        // corners 4 to 7 get 1.
        for (int i = 0; i < 24; ++i) normals->GetDirectArray().Add(OzmVector4(0, 0, 1, i / 4));
        mesh->GetLayer(0)->SetNormals(normals);
        OzmLayerElementUV* uvs = OzmLayerElementUV::Create(mesh, "uv");
        uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
        // With u equal to the point number, a test can check which old point each UV came from.
        for (int i = 0; i < 8; ++i) uvs->GetDirectArray().Add(OzmVector2(i, 0.5));
        mesh->GetLayer(0)->SetUVs(uvs);
        return mesh;
    }
    // A target of the mesh's points, shifted by 10 in x, with its own
    // per-corner normals (count of them given).
    OzmShape* AddTarget(OzmMesh* mesh, int normalCount)
    {
        OzmShape* shape = OzmShape::Create(mManager, "target");
        shape->InitControlPoints(mesh->GetControlPointsCount());
        // The shift has 0 in w, so just x changes and the distance of 10 can be checked point by
        // point after the conversion.
        for (int k = 0; k < mesh->GetControlPointsCount(); ++k)
            shape->SetControlPointAt(mesh->GetControlPointAt(k) + OzmVector4(10, 0, 0, 0), k);
        // The target's normals are set on layer 0, which has to be created first.
        shape->CreateLayer();
        OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(shape, "");
        normals->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        for (int i = 0; i < normalCount; ++i) normals->GetDirectArray().Add(OzmVector4(1, 0, 0));
        shape->GetLayer(0)->SetNormals(normals);
        OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "blend");
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "channel");
        channel->AddTargetShape(shape);
        blendShape->AddBlendShapeChannel(channel);
        mesh->AddDeformer(blendShape);
        return shape;
    }
};

TEST_F(EmulateNormalsTest, CubeGetsAPointPerPolygonVertex)
{
    OzmMesh* mesh = Cube();
    // Corners and points are copied out beforehand because the conversion rewrites the mesh in
    // place, and both are needed to work out the expected result.
    std::vector<int> corners(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 24);
    std::vector<OzmVector4> points(mesh->GetControlPoints(), mesh->GetControlPoints() + 8);
    OzmShape* target = AddTarget(mesh, 24);
    ASSERT_TRUE(mConverter.EmulateNormalsByPolygonVertex(mesh));

    ASSERT_EQ(mesh->GetControlPointsCount(), 24);
    ASSERT_EQ(mesh->GetPolygonVertexCount(), 24);
    const OzmLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
    ASSERT_EQ(uvs->GetDirectArray().GetCount(), 24);
    ASSERT_EQ(target->GetControlPointsCount(), 24);
    for (int i = 0; i < 24; ++i)
    {
        SCOPED_TRACE(i);
        // Corner i now uses point i, so no two corners share a point any more.
        EXPECT_EQ(mesh->GetPolygonVertices()[i], i);
        // Point i is a copy of the point that corner i used before. The first face is 0 3 2 1, so
        // new point 1 sits where old point 3 was.
        EXPECT_EQ(mesh->GetControlPointAt(i), points[corners[i]]);
        // UVs by control point stay aligned with the points.
        EXPECT_EQ(uvs->GetDirectArray().GetAt(i)[0], corners[i]);
        // The target is expanded in the same order as the mesh, so the shift of 10 still holds for
        // each pair of points.
        EXPECT_EQ(target->GetControlPointAt(i)[0], mesh->GetControlPointAt(i)[0] + 10);
        // The normals keep their items and now map by point.
        EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetDirectArray().GetAt(i)[3], i / 4);
    }
    // Once point i and corner i are the same, normals listed by corner can be read by point
    // without moving an item. The target's normals are switched too, so that they agree with the
    // mesh.
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_EQ(target->GetLayer(0)->GetNormals()->GetMappingMode(), OzmLayerElement::eByControlPoint);
}

TEST_F(EmulateNormalsTest, SkinClustersFollowThePolygonVertices)
{
    OzmMesh* mesh = Cube();
    std::vector<int> corners(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 24);
    OzmSkin* skin = OzmSkin::Create(mManager, "skin");
    OzmCluster* old = OzmCluster::Create(mManager, "");
    old->SetLink(OzmNode::Create(mManager, "bone"));
    old->SetLinkMode(OzmCluster::eAdditive);
    // Points 0 and 3 are both corners of the first and last faces, so their new indices
    // interleave. The negative weight shows what happens to the sign.
    old->AddControlPointIndex(0, 0.5);
    old->AddControlPointIndex(3, -0.25);
    skin->AddCluster(old);
    mesh->AddDeformer(skin);
    ASSERT_TRUE(mConverter.EmulateNormalsByPolygonVertex(mesh));

    ASSERT_EQ(skin->GetClusterCount(), 1);
    const OzmCluster* cluster = skin->GetCluster(0);
    // The skin still has one cluster, but it is a new object, so a pointer to a cluster taken
    // before the conversion no longer names the one in use.
    EXPECT_NE(cluster, old);
    // The bone link has to be carried over to the new cluster.
    EXPECT_EQ(cluster->GetLink()->GetName(), std::string("bone"));
    // Every polygon vertex that used point 0 or 3 carries its weight (the
    // absolute value), in point order.
    std::vector<std::pair<int, double>> expected;
    // Point 0 is used by corners 0, 8 and 21 and point 3 by corners 1, 17 and 20. The list
    // therefore runs 0, 1, 8, 17, 20, 21 with both weights mixed, not grouped by old point.
    for (int i = 0; i < 24; ++i)
        if (corners[i] == 0 || corners[i] == 3) expected.emplace_back(i, corners[i] == 0 ? 0.5 : 0.25);
    std::vector<std::pair<int, double>> got;
    for (int k = 0; k < cluster->GetControlPointIndicesCount(); ++k)
        got.emplace_back(cluster->GetControlPointIndices().GetAt(k), cluster->GetControlPointWeights().GetAt(k));
    EXPECT_EQ(got, expected);
}

// One input that the emulation must refuse: a name for the test, an optional change to the cube
// and an optional blend-shape target.
struct RefusedCase
{
    const char* mName;
    // A plain function pointer, so the lambdas given below cannot capture anything. Null means
    // that the cube stays as built.
    void (*mSpoil)(OzmMesh* mesh, OzmManager* manager);
    // The number of normals for the target; a negative value means that no target is added.
    int mTargetNormals;
};

class EmulateNormalsRefused : public EmulateNormalsTest, public ::testing::WithParamInterface<RefusedCase>
{};

// Checks that a refusal comes before any change: points, corners, normal mapping and UV count must
// be as they were.
TEST_P(EmulateNormalsRefused, ChangesNothing)
{
    OzmMesh* mesh = Cube();
    if (GetParam().mTargetNormals >= 0) AddTarget(mesh, GetParam().mTargetNormals);
    if (GetParam().mSpoil) GetParam().mSpoil(mesh, mManager);
    // Read after the case has altered the mesh, because one case changes the mapping mode itself
    // and that changed mode is what must be preserved.
    const OzmLayerElement::EMappingMode mode = mesh->GetLayer(0)->GetNormals()->GetMappingMode();
    std::vector<int> corners(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 24);
    EXPECT_FALSE(mConverter.EmulateNormalsByPolygonVertex(mesh));
    EXPECT_EQ(mesh->GetControlPointsCount(), 8);
    EXPECT_EQ(std::vector<int>(mesh->GetPolygonVertices(), mesh->GetPolygonVertices() + 24), corners);
    EXPECT_EQ(mesh->GetLayer(0)->GetNormals()->GetMappingMode(), mode);
    // Eight UVs by point still match the eight points; a partial conversion would have grown one
    // of the two.
    EXPECT_EQ(mesh->GetLayer(0)->GetUVs()->GetDirectArray().GetCount(), 8);
}

// Three cases: normals that are already by point, a normal array that is one short, and a target
// with 20 normals for 24 corners.
INSTANTIATE_TEST_SUITE_P(Cases, EmulateNormalsRefused,
                         ::testing::Values(RefusedCase{"NormalsByPoint",
                                                       [](OzmMesh* mesh, OzmManager*) {
                                                           auto& direct =
                                                               mesh->GetLayer(0)->GetNormals()->GetDirectArray();
                                                           // Shrinking the array to eight keeps the element
                                                           // consistent with the by-point mapping set next, one
                                                           // normal per point, so the mapping mode is what sets
                                                           // this case apart.
                                                           direct.Resize(8);
                                                           mesh->GetLayer(0)->GetNormals()->SetMappingMode(
                                                               OzmLayerElement::eByControlPoint);
                                                       },
                                                       -1},
                                           RefusedCase{"NoNormals",
                                                       [](OzmMesh* mesh, OzmManager*) {
                                                           // The element stays in place with 23 normals for 24
                                                           // corners, so the last corner has none.
                                                           mesh->GetLayer(0)->GetNormals()->GetDirectArray().Resize(23);
                                                       },
                                                       -1},
                                           RefusedCase{"TargetWithFewerNormals", nullptr, 20}),
                         [](const ::testing::TestParamInfo<RefusedCase>& param) { return param.param.mName; });
}  // namespace
