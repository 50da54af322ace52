// Polygons with per-corner attribute indices built into a mesh: the mapping
// each element gets, what reads back through the mesh, and the refusals.

#include "fileio/assemble/mesh_assembly.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
// Each test starts with a fresh manager and an empty mesh created through it. The tests don't
// destroy mMesh themselves; TearDown destroys just the manager.
class MeshAssemblyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mMesh = OzmMesh::Create(mManager, "mesh");
    }
    void TearDown() override { mManager->Destroy(); }

    // A unit square split into two triangles: points 0..3.
    void Square(OzmMeshAssembly& assembly)
    {
        // Adds points only, so a test decides which corners and polygons to build on them. The
        // valid point indices are 0..3, the range quoted in the refusal messages below.
        assembly.AddPoint(OzmVector4(0, 0, 0, 1));
        assembly.AddPoint(OzmVector4(1, 0, 0, 1));
        assembly.AddPoint(OzmVector4(1, 1, 0, 1));
        assembly.AddPoint(OzmVector4(0, 1, 0, 1));
    }

    OzmManager* mManager = nullptr;
    OzmMesh* mMesh = nullptr;
};

TEST_F(MeshAssemblyTest, AttributesFollowingThePointsMapByControlPointOthersByPolygonVertex)
{
    OzmMeshAssembly assembly;
    Square(assembly);
    // One normal per point, and the corners below name the normal with their own point's index,
    // which is what lets the element map by control point.
    for (int i = 0; i < 4; ++i) assembly.AddNormal(OzmVector4(0, 0, 1, 0));
    assembly.AddUV(OzmVector2(0, 0));
    assembly.AddUV(OzmVector2(1, 1));
    // Normals by point; UVs shared between corners, the first corner
    // without one.
    assembly.BeginPolygon();
    // The arguments are point, normal, UV. Leaving the UV out makes this the one corner counted as
    // unmapped further down.
    assembly.AddCorner(0, 0);
    assembly.AddCorner(1, 1, 1);
    assembly.AddCorner(2, 2, 1);
    assembly.BeginPolygon();
    assembly.AddCorner(0, 0, 0);
    assembly.AddCorner(2, 2, 1);
    assembly.AddCorner(3, 3, 0);
    OzmStatus status;
    // The last argument names the UV set; the same name has to be used to look the element up in
    // the mesh.
    ASSERT_TRUE(assembly.Build(*mMesh, status, "map1")) << status.GetErrorString();

    ASSERT_EQ(mMesh->GetControlPointsCount(), 4);
    EXPECT_EQ(mMesh->GetControlPointAt(2)[1], 1.0);
    ASSERT_EQ(mMesh->GetPolygonCount(), 2);
    // Polygon 1, corner 2 is the sixth corner added, AddCorner(3, 3, 0), hence point 3.
    EXPECT_EQ(mMesh->GetPolygonVertex(1, 2), 3);

    OzmLayerElementNormal* normals = mMesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
    // Six corners share four normals: by control point the array holds one value per point, not
    // one per corner.
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 4);

    OzmLayerElementUV* uvs = mMesh->GetElementUV("map1");
    ASSERT_NE(uvs, nullptr);
    EXPECT_EQ(uvs->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    OzmArray<OzmVector2> read;
    OzmArray<int> unmapped;
    // Expands the indexed UVs to one value per corner, so two triangles give six entries although
    // the list holds two UVs. Corners without a UV are reported through the last argument.
    ASSERT_TRUE(mMesh->GetPolygonVertexUVs("map1", read, &unmapped));
    ASSERT_EQ(read.GetCount(), 6);
    // Corner 1 named UV 1, which is (1, 1); corner 5 named UV 0, which is (0, 0). Reading both
    // shows the indices were resolved and not the corner order.
    EXPECT_EQ(read.GetAt(1)[0], 1.0);
    EXPECT_EQ(read.GetAt(5)[0], 0.0);
    EXPECT_EQ(unmapped.GetCount(), 1);  // the first corner

    EXPECT_EQ(mMesh->GetElementVertexColor(), nullptr);  // no corner gave a colour
    EXPECT_EQ(mMesh->GetElementMaterial(), nullptr);     // nor a polygon a material
}

TEST_F(MeshAssemblyTest, MaterialsArePerPolygon)
{
    OzmMeshAssembly assembly;
    Square(assembly);
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int p = 0; p < 2; ++p)
    {
        // The material index is given when the polygon begins: polygon 0 gets 2 and polygon 1 gets
        // -1, meaning none. The corners carry points alone.
        assembly.BeginPolygon(p == 0 ? 2 : -1);
        for (int point : corners[p]) assembly.AddCorner(point);
    }
    OzmStatus status;
    ASSERT_TRUE(assembly.Build(*mMesh, status));
    OzmLayerElementArrayTemplate<int>* indices = nullptr;
    ASSERT_TRUE(mMesh->GetMaterialIndices(&indices));
    // A polygon without a material still has its entry, -1, so the array stays in step with the
    // polygons as long as at least one names a material.
    ASSERT_EQ(indices->GetCount(), 2);
    EXPECT_EQ(indices->GetAt(0), 2);
    EXPECT_EQ(indices->GetAt(1), -1);
}

// One bad corner or corner count in the second of two polygons. The point and normal go to corner
// 1 of polygon 1; everything else in the mesh is valid.
struct Refusal
{
    const char* name;
    int point;
    int normal;
    int cornerCount;
    const char* message;
};

class MeshAssemblyRefusal : public MeshAssemblyTest, public ::testing::WithParamInterface<Refusal>
{};

// Polygon 0 is valid, so the check has to get past it and name polygon 1. A failed Build must then
// leave no trace in the mesh, not even the four good points or the good first polygon.
TEST_P(MeshAssemblyRefusal, NamesTheCornerAndLeavesTheMeshAlone)
{
    const Refusal& c = GetParam();
    OzmMeshAssembly assembly;
    Square(assembly);
    // A single normal makes 0 the one valid normal index, hence the range 0..0 in the message for
    // normal 1.
    assembly.AddNormal(OzmVector4(0, 0, 1, 0));
    assembly.BeginPolygon();
    assembly.AddCorner(0);
    assembly.AddCorner(1);
    assembly.AddCorner(2);
    assembly.BeginPolygon();
    // Corner 1 alone takes the case's values; the others use point i and no normal. For
    // PointPastTheEnd the corners are points 0, 4, 2, and for TwoCorners they are points 0, 1 with
    // the third never added.
    for (int i = 0; i < c.cornerCount; ++i) assembly.AddCorner(i == 1 ? c.point : i, i == 1 ? c.normal : -1);
    OzmStatus status;
    EXPECT_FALSE(assembly.Build(*mMesh, status));
    // The code is the same for all the cases: a polygon with too few corners is reported as
    // eIndexOutOfRange too, so just the message tells the two kinds apart.
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_EQ(std::string(status.GetErrorString()), c.message);
    EXPECT_EQ(mMesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
}

// The case name becomes part of the test's name, so it must be unique in this list and hold no
// blanks or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshAssemblyRefusal,
    ::testing::Values(Refusal{"PointPastTheEnd", 4, -1, 3, "polygon 1 corner 1: point index 4 outside 0..3"},
                      Refusal{"NegativePoint", -2, -1, 3, "polygon 1 corner 1: point index -2 outside 0..3"},
                      Refusal{"NormalPastTheEnd", 1, 1, 3, "polygon 1 corner 1: normal index 1 outside 0..0"},
                      Refusal{"TwoCorners", 1, -1, 2, "polygon 1 has 2 corners, fewer than 3"}),
    [](const ::testing::TestParamInfo<Refusal>& param) { return std::string(param.param.name); });
// A mesh large enough that the check runs in slices on the task pool: a
// fault in any slice is found and named as in a small one, and corners
// written in place face by face read back as given.
struct LargeRefusal
{
    const char* name;
    int polygon;  // the faulty one, -1 for none
    int point;    // of its corner 1
    int normal;   // of its corner 1; -1 gives no corner a normal
    // Applies to the faulty polygon; the others have three corners. With a count of 1 there is no
    // corner 1, so the point and normal above go unused.
    int cornerCount;
    const char* message;  // null: built
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case by name. It has
// to stay in the same namespace as the struct, or the output falls back to raw bytes.
void PrintTo(const LargeRefusal& c, std::ostream* os)
{
    *os << c.name;
}

class MeshAssemblyLargeRefusal : public MeshAssemblyTest, public ::testing::WithParamInterface<LargeRefusal>
{};

// Builds the same mesh for all the cases but for one polygon, and expects either the exact message
// with no polygon in the mesh, or a mesh whose corners read back. The case also selects how
// corners are added: in place when no normals are used, one by one when they are.
TEST_P(MeshAssemblyLargeRefusal, FindsTheFaultInAnySlice)
{
    // The cases below name polygons by number, such as 299999 for the last one, so changing this
    // count means changing them and their messages.
    constexpr int kPolygons = 300000;
    const LargeRefusal& c = GetParam();
    OzmMeshAssembly assembly;
    Square(assembly);
    assembly.AddNormal(OzmVector4(0, 0, 1, 0));
    // The second argument is the total number of corners, 900000 here. A case with a short polygon
    // uses slightly fewer than were reserved.
    assembly.ReservePolygons(kPolygons, 3 * kPolygons);
    for (int p = 0; p < kPolygons; ++p)
    {
        assembly.BeginPolygon();
        // For the case that builds, c.polygon is -1 and matches no p, so all the polygons are
        // good.
        const bool faulty = p == c.polygon;
        const int corners = faulty ? c.cornerCount : 3;
        if (c.normal < 0)
        {
            // Opens room for this polygon's corners and returns where to write their point
            // indices. All of them must be written, exactly as many as were asked for.
            int* out = assembly.AddPointCorners(corners);
            // Even polygons get points 0, 1, 2 and odd ones 1, 2, 3, all within 0..3. In a faulty
            // polygon corner 1 is replaced by the case's point, for example 4 in polygon 0.
            for (int i = 0; i < corners; ++i) out[i] = faulty && i == 1 ? c.point : p % 2 + i;
            continue;
        }
        // Good corners name normal 0, the one that exists. For NormalInTheLastSlice, corner 1 of
        // polygon 299998 has the valid point 1 but normal 1, so the message must be about the
        // normal.
        for (int i = 0; i < corners; ++i)
            assembly.AddCorner(faulty && i == 1 ? c.point : p % 2 + i, faulty && i == 1 ? c.normal : 0);
    }
    OzmStatus status;
    const bool built = assembly.Build(*mMesh, status);
    if (c.message)
    {
        EXPECT_FALSE(built);
        EXPECT_EQ(std::string(status.GetErrorString()), c.message);
        EXPECT_EQ(mMesh->GetPolygonCount(), 0);
        return;
    }
    ASSERT_TRUE(built) << status.GetErrorString();
    ASSERT_EQ(mMesh->GetPolygonCount(), kPolygons);
    // The first two polygons, one just past the middle and the last. The middle one is 150001,
    // which is odd and so must read 1, 2, 3; polygon 0 must read 0, 1, 2.
    for (int p : {0, 1, kPolygons / 2 + 1, kPolygons - 1})
        for (int i = 0; i < 3; ++i) EXPECT_EQ(mMesh->GetPolygonVertex(p, i), p % 2 + i) << p;
}

// The faults sit at both ends and in the middle, and in both ways of adding corners. A point index
// of -1 is refused, unlike a normal index of -1, which means no normal.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshAssemblyLargeRefusal,
    ::testing::Values(
        LargeRefusal{"PointsOnlyBuilt", -1, 0, -1, 3, nullptr},
        LargeRefusal{"PointInTheFirstSlice", 0, 4, -1, 3, "polygon 0 corner 1: point index 4 outside 0..3"},
        LargeRefusal{"PointInTheLastSlice", 299999, -1, -1, 3, "polygon 299999 corner 1: point index -1 outside 0..3"},
        LargeRefusal{"NormalInTheLastSlice", 299998, 1, 1, 3, "polygon 299998 corner 1: normal index 1 outside 0..0"},
        LargeRefusal{"ShortPolygonInTheLastSlice", 299999, 1, -1, 2, "polygon 299999 has 2 corners, fewer than 3"},
        LargeRefusal{"ShortPolygonInTheMiddle", 150001, 1, 0, 1, "polygon 150001 has 1 corners, fewer than 3"}),
    [](const ::testing::TestParamInfo<LargeRefusal>& param) { return std::string(param.param.name); });

// Polygons of three to five corners, enough for the records to be written
// in slices: every record, including those at slice edges, starts where the
// one before it ends, into a fresh mesh and after a polygon already there.
TEST_F(MeshAssemblyTest, LargeMixedPolygonsKeepEveryRecord)
{
    constexpr int kPolygons = 300000;
    // Two passes over the same input: into an empty mesh, and into one holding a triangle, where
    // the new records must start after the existing polygon and its three corners.
    for (const bool fresh : {true, false})
    {
        SCOPED_TRACE(fresh ? "fresh" : "appended");
        OzmMesh* mesh = OzmMesh::Create(mManager, "mixed");
        // A raw polygon list: the last corner is stored as its complement, ~2 being -3, which
        // marks the end of the polygon. These three numbers are therefore one triangle on points
        // 0, 1, 2.
        const int before[] = {0, 1, ~2};
        if (!fresh) mesh->AppendPolygonList(before, 3);
        const int first = fresh ? 0 : 1;
        OzmMeshAssembly assembly;
        Square(assembly);
        for (int p = 0; p < kPolygons; ++p)
        {
            assembly.BeginPolygon();
            // Sizes cycle through 3, 4, 5, so three polygons in a row take 12 corners and a
            // record's start can't be found by multiplying its number by a fixed size.
            int* out = assembly.AddPointCorners(3 + p % 3);
            // Points wrap within 0..3, so a polygon of five corners repeats its first point: for p
            // = 2 they are 2, 3, 0, 1, 2.
            for (int i = 0; i < 3 + p % 3; ++i) out[i] = (p + i) % 4;
        }
        OzmStatus status;
        ASSERT_TRUE(assembly.Build(*mesh, status)) << status.GetErrorString();
        ASSERT_EQ(mesh->GetPolygonCount(), first + kPolygons);
        // The expected start of the next record, kept as a running sum. In the fresh mesh the
        // starts are 0, 3, 7, 12 and so on; after the existing triangle they are 3, 6, 10, 15.
        int start = fresh ? 0 : 3;
        // Stops after five bad polygons. One wrong start would usually shift all the records after
        // it and otherwise print a failure for hundreds of thousands of them.
        int faults = 0;
        for (int p = 0; p < kPolygons && faults < 5; ++p)
        {
            const int polygon = first + p;
            const bool ok = mesh->GetPolygonVertexIndex(polygon) == start &&
                            mesh->GetPolygonSize(polygon) == 3 + p % 3 &&
                            mesh->GetPolygonVertex(polygon, 1) == (p + 1) % 4;
            if (!ok) ADD_FAILURE() << "polygon " << polygon;
            faults += !ok;
            start += 3 + p % 3;
        }
        // After a full loop the sum is the total: 100000 groups of 12 corners, so 1200000, or
        // 1200003 with the triangle that was there before.
        EXPECT_EQ(mesh->GetPolygonVertexCount(), start);
        mesh->Destroy();
    }
}

// Indices equal to the corners' points keep no list of their own until a
// corner differs: whatever the point at which they stop following, the
// element must hold the indices as given, and a list too short for them
// must still be refused.
struct Following
{
    const char* name;
    int normals[6];  // per corner of the square's two triangles
    // How many normals are added. The square has four points, so a list of any other length can't
    // map by control point even when the indices follow the points.
    int normalCount;
    // Whether the element is expected by control point, with the normals stored directly, or by
    // polygon vertex with an index array.
    bool byPoint;
    const char* message;  // null: built
};

void PrintTo(const Following& c, std::ostream* os)
{
    *os << c.name;
}

class MeshAssemblyFollowing : public MeshAssemblyTest, public ::testing::WithParamInterface<Following>
{};

// Adds corners whose normal index equals their point index up to some corner, then checks the
// element's form and contents. Once the element is by polygon vertex, the corners before the
// difference must read back with the indices they were given too.
TEST_P(MeshAssemblyFollowing, IndicesReadBackAsGiven)
{
    const Following& c = GetParam();
    const int points[6] = {0, 1, 2, 0, 2, 3};
    OzmMeshAssembly assembly;
    Square(assembly);
    for (int i = 0; i < c.normalCount; ++i) assembly.AddNormal(OzmVector4(0, 0, 1, 0));
    for (int corner = 0; corner < 6; ++corner)
    {
        if (corner % 3 == 0) assembly.BeginPolygon();
        assembly.AddCorner(points[corner], c.normals[corner]);
    }
    OzmStatus status;
    const bool built = assembly.Build(*mMesh, status);
    if (c.message)
    {
        EXPECT_FALSE(built);
        EXPECT_EQ(std::string(status.GetErrorString()), c.message);
        return;
    }
    ASSERT_TRUE(built) << status.GetErrorString();
    OzmLayerElementNormal* normals = mMesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    // The list is kept whole, including a value no corner names: FollowIntoALongerList must still
    // hold five normals.
    EXPECT_EQ(normals->GetDirectArray().GetCount(), c.normalCount);
    if (c.byPoint)
    {
        EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByControlPoint);
        EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
        return;
    }
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    const OzmLayerElementArrayTemplate<int>& indices = normals->GetIndexArray();
    ASSERT_EQ(indices.GetCount(), 6);
    // A corner that named no normal must read back as -1, not as its point's index. In
    // DifferByNamingNone that is corner 4, while corner 3 before it still reads 0.
    for (int corner = 0; corner < 6; ++corner) EXPECT_EQ(indices.GetAt(corner), c.normals[corner]) << corner;
}

// The difference comes at the first corner, in the middle, at the last corner or not at all. In
// FollowPastAShorterList corner 5 follows point 3 into a list of three normals; as corner 5 is
// polygon 5 / 3 = 1, corner 5 % 3 = 2, the message names those.
INSTANTIATE_TEST_SUITE_P(Cases, MeshAssemblyFollowing,
                         ::testing::Values(Following{"AllFollow", {0, 1, 2, 0, 2, 3}, 4, true, nullptr},
                                           Following{"DifferAtTheLastCorner", {0, 1, 2, 0, 2, 1}, 4, false, nullptr},
                                           Following{"DifferByNamingNone", {0, 1, 2, 0, -1, 3}, 4, false, nullptr},
                                           Following{"FirstCornerNamesNone", {-1, 1, 2, 0, 2, 3}, 4, false, nullptr},
                                           Following{"FirstCornerNamesAnother", {1, 1, 2, 0, 2, 3}, 4, false, nullptr},
                                           Following{"FollowIntoALongerList", {0, 1, 2, 0, 2, 3}, 5, false, nullptr},
                                           Following{"FollowPastAShorterList",
                                                     {0, 1, 2, 0, 2, 3},
                                                     3,
                                                     false,
                                                     "polygon 1 corner 2: normal index 3 outside 0..2"}),
                         [](const ::testing::TestParamInfo<Following>& param) {
                             return std::string(param.param.name);
                         });

// A layout set for an attribute decides its element's form even where the
// values follow the points; the values read back per corner either way.
struct LayoutCase
{
    const char* name;
    OzmMeshAssembly::ELayout layout;
    OzmLayerElement::EMappingMode mapping;
    OzmLayerElement::EReferenceMode reference;
    // The expected number of stored normals: 4 when the list is kept as given, 6 when there is one
    // for each corner. The value 6 also makes the test leave the last corner without a normal.
    int values;
    const char* indices;  // the index array, blank-separated
};

void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeshAssemblyLayout : public MeshAssemblyTest, public ::testing::WithParamInterface<LayoutCase>
{};

// Gives the same square and normals under each layout and checks the modes, the index array and,
// where values are stored per corner, the values themselves.
TEST_P(MeshAssemblyLayout, GivesTheElementItsForm)
{
    const LayoutCase& c = GetParam();
    const int points[6] = {0, 1, 2, 0, 2, 3};
    OzmMeshAssembly assembly;
    // Set before any point, normal or corner is added, so the layout is known while the corners
    // come in.
    assembly.SetLayout(OzmMeshAssembly::eNormal, c.layout);
    Square(assembly);
    // Point p's normal is (p, 0, 1); the last corner names none.
    for (int p = 0; p < 4; ++p) assembly.AddNormal(OzmVector4(p, 0, 1, 0));
    for (int corner = 0; corner < 6; ++corner)
    {
        if (corner % 3 == 0) assembly.BeginPolygon();
        // The last corner names none just in the cases with a value per corner. In the other two
        // it names normal 3, its own point, so that the normals follow the points throughout and
        // the layout alone decides the form.
        assembly.AddCorner(points[corner], corner == 5 && c.values == 6 ? OzmMeshAssembly::kUnmapped : points[corner]);
    }
    OzmStatus status;
    ASSERT_TRUE(assembly.Build(*mMesh, status)) << status.GetErrorString();
    OzmLayerElementNormal* normals = mMesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), c.mapping);
    EXPECT_EQ(normals->GetReferenceMode(), c.reference);
    ASSERT_EQ(normals->GetDirectArray().GetCount(), c.values);
    std::string indices;
    for (int i = 0; i < normals->GetIndexArray().GetCount(); ++i)
        indices += (i ? " " : "") + std::to_string(normals->GetIndexArray().GetAt(i));
    EXPECT_EQ(indices, c.indices);
    if (c.values != 6) return;
    // One value per corner: its point's, zeros for the corner without one.
    for (int corner = 0; corner < 6; ++corner)
    {
        const OzmVector4 normal = normals->GetDirectArray().GetAt(corner);
        // The x value is the point's number, so corner 4, on point 2, must read 2. Corners 0 and 3
        // are on point 0 and read x = 0 like the unmapped corner; z tells them apart, being 1 for
        // a real normal and 0 for the filler.
        EXPECT_EQ(normal[0], corner == 5 ? 0.0 : double(points[corner])) << corner;
        EXPECT_EQ(normal[2], corner == 5 ? 0.0 : 1.0) << corner;
    }
}

// CornerIndices keeps the four normals and points at them by 0 1 2 0 2 3. CornerValuesIndexed
// writes out six values, so its indices just count the corners, 0 to 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, MeshAssemblyLayout,
    ::testing::Values(LayoutCase{"FollowPointsWhenAble", OzmMeshAssembly::eFollowPointsWhenAble,
                                 OzmLayerElement::eByControlPoint, OzmLayerElement::eDirect, 4, ""},
                      LayoutCase{"CornerIndices", OzmMeshAssembly::eCornerIndices, OzmLayerElement::eByPolygonVertex,
                                 OzmLayerElement::eIndexToDirect, 4, "0 1 2 0 2 3"},
                      LayoutCase{"CornerValues", OzmMeshAssembly::eCornerValues, OzmLayerElement::eByPolygonVertex,
                                 OzmLayerElement::eDirect, 6, ""},
                      LayoutCase{"CornerValuesIndexed", OzmMeshAssembly::eCornerValuesIndexed,
                                 OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect, 6, "0 1 2 3 4 5"}),
    [](const ::testing::TestParamInfo<LayoutCase>& param) { return std::string(param.param.name); });
}  // namespace

namespace {
// ---- Welded points ------------------------------------------------------------

// A point added as welded (w) or as a target (t), and the index it gets.
struct WeldStep
{
    char how;
    double x, y, z;
    int index;
};

// A sequence of points added to one assembly in order; the index expected at a step depends on the
// steps before it.
struct WeldCase
{
    const char* id;
    double tolerance;  // 0: welding off
    std::vector<WeldStep> steps;
};

class MeshAssemblyWeld : public ::testing::TestWithParam<WeldCase>
{};

// Adds the steps and checks each index returned, then goes through them again to check that the
// stored points are the ones given first, unrounded and in order.
TEST_P(MeshAssemblyWeld, GivesEqualPositionsTheFirstPoint)
{
    OzmMeshAssembly assembly;
    assembly.SetWeldTolerance(GetParam().tolerance);
    int added = 0;
    for (const WeldStep& step : GetParam().steps)
    {
        const OzmVector4 point(step.x, step.y, step.z, 1.0);
        // Both calls return the point's index. The first may return an existing point; the second
        // adds a new one, which later welded points can then be given.
        const int index = step.how == 'w' ? assembly.AddWeldedPoint(point) : assembly.AddWeldTarget(point);
        EXPECT_EQ(index, step.index) << "step " << added;
        ++added;
    }
    // Welded points are not added again; each point is where it was first
    // given.
    int count = 0;
    // Picks the steps that created a point: the first with index 0, then the first after it with
    // index 1, and so on. The table must therefore introduce its indices in rising order. For
    // indices 0, 1, 0 the count ends at 2 and the third step is passed over.
    for (const WeldStep& step : GetParam().steps)
        if (step.index == count)
        {
            const OzmVector4& point = assembly.GetPoint(count);
            // NaN compares unequal to itself, so a NaN coordinate needs its own check.
            EXPECT_TRUE(std::isnan(step.x) ? std::isnan(point[0]) : point[0] == step.x);
            EXPECT_EQ(point[1], step.y);
            EXPECT_EQ(point[2], step.z);
            ++count;
        }
    EXPECT_EQ(assembly.GetPointCount(), count);
}

// Defined ahead of the table because the table reads it while being initialised, and objects in
// one file are initialised in the order they are defined.
const double kNaN = std::nan("");

// The expected indices are those of rounding a coordinate to the nearest multiple of the
// tolerance, not of measuring distance. At 1e-6, 4e-7 is 0.4 steps and joins the point at 0, while
// 6e-7 is 0.6 steps, rounds to 1 and stays apart although it is nearer than the tolerance.
const WeldCase kWeldCases[] = {
    {"WithinTheToleranceIsTheFirst", 1e-6, {{'w', 0, 0, 0, 0}, {'w', 1, 0, 0, 1}, {'w', 4e-7, -4e-7, 0, 0}}},
    {"NegativeZeroIsZero", 1e-6, {{'w', 0, 0, 0, 0}, {'w', -0.0, -1e-9, 0, 0}}},
    {"RoundedApartStaysApart", 1e-6, {{'w', 0, 0, 0, 0}, {'w', 6e-7, 0, 0, 1}}},
    {"NaNWeldsNothing", 1e-6, {{'w', kNaN, 0, 0, 0}, {'w', kNaN, 0, 0, 1}}},
    {"TargetsAreNotWeldedButTakenByLaterPoints", 1e-6, {{'t', 2, 2, 2, 0}, {'t', 2, 2, 2, 1}, {'w', 2, 2, 2, 0}}},
    {"OffAddsEveryPoint", 0, {{'w', 1, 1, 1, 0}, {'w', 1, 1, 1, 1}, {'t', 1, 1, 1, 2}}},
    // Enough positions to grow the table several times.
    {"ManyPositionsKeepTheirs", 1e-6,
     [] {
         std::vector<WeldStep> steps;
         // x alone makes the 300 positions distinct, so the expected index is simply i.
         for (int i = 0; i < 300; ++i) steps.push_back({'w', double(i), double(i % 7), 0, i});
         // Comes back to nine of them, 0, 37 and so on up to 296, moved by 1e-7 in z. They must
         // still find their first index after the table has grown.
         for (int i = 0; i < 300; i += 37) steps.push_back({'w', double(i), double(i % 7), 1e-7, i});
         return steps;
     }()},
};
INSTANTIATE_TEST_SUITE_P(Cases, MeshAssemblyWeld, ::testing::ValuesIn(kWeldCases),
                         [](const ::testing::TestParamInfo<WeldCase>& row) { return std::string(row.param.id); });
}  // namespace

namespace {
// ---- Values straight from the reader's lists ------------------------------------

// An attribute laid out one value per corner, given as the reader's own
// records (an index every few bytes, some naming none), reads back as the
// same attribute given value by value through the corners' indices,
// whether filled at Build or while the corners are added. The mesh is
// large enough to be filled in slices on the task pool.
struct SourceCase
{
    const char* name;
    OzmMeshAssembly::EAttribute attribute;
    OzmMeshAssembly::ELayout layout;
};

void PrintTo(const SourceCase& c, std::ostream* os)
{
    *os << c.name;
}

class MeshAssemblySource : public MeshAssemblyTest, public ::testing::WithParamInterface<SourceCase>
{};

// A reader's corner: its point, its value and something after them.
struct SourceRecord
{
    int point;
    int value;
    // Keeps the records further apart than their two integers need, so the values can be found
    // only by stepping the full record size.
    double other;
};

// Gives the mesh's element for the attribute as its common base type, enough to read the modes.
// Anything but a normal or a UV is taken to be a colour.
const OzmLayerElement* Element(OzmMesh& mesh, OzmMeshAssembly::EAttribute attribute)
{
    if (attribute == OzmMeshAssembly::eNormal) return mesh.GetElementNormal();
    if (attribute == OzmMeshAssembly::eUV) return mesh.GetElementUV();
    return mesh.GetElementVertexColor();
}

// Compares both modes and both arrays of two elements. The null checks are assertions that return
// from this helper alone, so the calling test carries on after a failure here.
template <class T>
void ExpectSameArrays(const OzmLayerElementTemplate<T>* a, const OzmLayerElementTemplate<T>* b)
{
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetMappingMode(), b->GetMappingMode());
    EXPECT_EQ(a->GetReferenceMode(), b->GetReferenceMode());
    EXPECT_TRUE(a->GetDirectArray().IsEqual(b->GetDirectArray()));
    EXPECT_TRUE(a->GetIndexArray().IsEqual(b->GetIndexArray()));
}

// Builds one mesh from values and indices given one by one, then two more from the records, and
// expects the same element from all three.
TEST_P(MeshAssemblySource, ReadsBackAsTheValuesGivenOneByOne)
{
    const SourceCase& c = GetParam();
    // 450003 corners make 150001 triangles. There are far more corners than values, so values are
    // shared between corners.
    constexpr int kPoints = 1000, kValues = 5000, kCorners = 3 * 150001;
    std::vector<SourceRecord> records(kCorners);
    // Spreads points and values so that neighbouring corners differ: corner 6 gets point 186 and
    // value 47514 % 5000 = 2514. Corners 5, 1002 and so on every 997 name no value. The product
    // with 7919 passes the range of int for the later corners, hence the 64-bit step.
    for (int i = 0; i < kCorners; ++i)
        records[size_t(i)] =
            SourceRecord{(i * 31) % kPoints, i % 997 == 5 ? -1 : int(int64_t(i) * 7919 % kValues), 0.5};
    std::vector<OzmVector4> vectors(kValues);
    std::vector<OzmVector2> pairs(kValues);
    std::vector<OzmDouble4> colours(kValues);
    for (int v = 0; v < kValues; ++v)
    {
        // Value v can be recognised by its components, y being -v, which the spot checks at the
        // end rely on.
        vectors[size_t(v)] = OzmVector4(v, -v, 0.25 * v, 0);
        pairs[size_t(v)] = OzmVector2(v, 0.5 * v);
        colours[size_t(v)] = OzmDouble4(v / double(kValues), 0.5, 0.25, 1);
    }

    // Value by value, from the records at Build, or from the records while
    // the corners are added.
    enum Mode
    {
        eGiven,
        eSourced,
        eStarted
    };
    // Builds a mesh in the given mode. The records and the value arrays are declared outside, so
    // they outlive the assembly that reads from them.
    auto build = [&](OzmMesh& mesh, Mode mode) {
        const bool sourced = mode != eGiven;
        OzmMeshAssembly assembly;
        assembly.SetLayout(c.attribute, c.layout);
        for (int p = 0; p < kPoints; ++p) assembly.AddPoint(OzmVector4(p, 0, 0, 1));
        // The source takes an untyped pointer, so the array has to match the attribute: OzmVector4
        // for normals, OzmVector2 for UVs, OzmDouble4 for colours. Nothing checks this at compile
        // time.
        const void* values = c.attribute == OzmMeshAssembly::eNormal ? static_cast<const void*>(vectors.data())
                             : c.attribute == OzmMeshAssembly::eUV   ? static_cast<const void*>(pairs.data())
                                                                     : static_cast<const void*>(colours.data());
        // The indices start at the first record's value field and lie one record apart, so corner
        // i's index is read at i times sizeof(SourceRecord) from there.
        if (sourced)
            assembly.SetCornerSource(c.attribute, values,
                                     reinterpret_cast<const unsigned char*>(records.data()) +
                                         offsetof(SourceRecord, value),
                                     sizeof(SourceRecord));
        // Comes after the source is set and before the first corner. It needs the total number of
        // corners up front, and the same mesh is later passed to Build.
        if (mode == eStarted) assembly.StartCornerSources(mesh, kCorners);
        for (int v = 0; v < kValues && !sourced; ++v)
        {
            if (c.attribute == OzmMeshAssembly::eNormal)
                assembly.AddNormal(vectors[size_t(v)]);
            else if (c.attribute == OzmMeshAssembly::eUV)
                assembly.AddUV(pairs[size_t(v)]);
            else
                assembly.AddColor(OzmColor(colours[size_t(v)]));
        }
        for (int i = 0; i < kCorners; ++i)
        {
            if (i % 3 == 0) assembly.BeginPolygon();
            // With a source the corners themselves name no value, so whatever ends up in the
            // element must have come from the records.
            const int value = sourced ? OzmMeshAssembly::kUnmapped : records[size_t(i)].value;
            const int point = records[size_t(i)].point;
            if (c.attribute == OzmMeshAssembly::eNormal)
                assembly.AddCorner(point, value);
            else if (c.attribute == OzmMeshAssembly::eUV)
                assembly.AddCorner(point, OzmMeshAssembly::kUnmapped, value);
            else
                assembly.AddCorner(point, OzmMeshAssembly::kUnmapped, OzmMeshAssembly::kUnmapped, value);
        }
        OzmStatus status;
        ASSERT_TRUE(assembly.Build(mesh, status)) << status.GetErrorString();
    };
    // The mesh given value by value is the reference for both ways of using a source.
    OzmMesh* given = OzmMesh::Create(mManager, "given");
    build(*given, eGiven);
    for (Mode mode : {eSourced, eStarted})
    {
        SCOPED_TRACE(mode == eSourced ? "sourced" : "started");
        OzmMesh* mesh = OzmMesh::Create(mManager, "");
        build(*mesh, mode);
        ASSERT_EQ(mesh->GetPolygonCount(), kCorners / 3);
        const OzmLayerElement* element = Element(*mesh, c.attribute);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
        // The typed getters are needed here because ExpectSameArrays deduces the value type from
        // the element.
        if (c.attribute == OzmMeshAssembly::eNormal)
            ExpectSameArrays(mesh->GetElementNormal(), given->GetElementNormal());
        else if (c.attribute == OzmMeshAssembly::eUV)
            ExpectSameArrays(mesh->GetElementUV(), given->GetElementUV());
        else
            ExpectSameArrays(mesh->GetElementVertexColor(), given->GetElementVertexColor());
        if (c.attribute != OzmMeshAssembly::eNormal) continue;
        // Spot checks against the records themselves.
        const auto& values = mesh->GetElementNormal()->GetDirectArray();
        ASSERT_EQ(values.GetCount(), kCorners);
        // Corner 5 is the one here that names no value and must read 0. Corner 225001, the middle
        // one, has value 2919, so its y must be -2919. This catches a fault that the reference
        // mesh would share.
        for (int i : {0, 5, kCorners / 2, kCorners / 2 + 1, kCorners - 1})
        {
            const int v = records[size_t(i)].value;
            EXPECT_EQ(values.GetAt(i)[1], v < 0 ? 0.0 : -double(v)) << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshAssemblySource,
    ::testing::Values(SourceCase{"NormalsDirect", OzmMeshAssembly::eNormal, OzmMeshAssembly::eCornerValues},
                      SourceCase{"UVsIndexed", OzmMeshAssembly::eUV, OzmMeshAssembly::eCornerValuesIndexed},
                      SourceCase{"ColoursDirect", OzmMeshAssembly::eColor, OzmMeshAssembly::eCornerValues}),
    [](const ::testing::TestParamInfo<SourceCase>& param) { return std::string(param.param.name); });
}  // namespace
