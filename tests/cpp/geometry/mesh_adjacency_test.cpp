/*
 * Checks the lookup tables derived from a mesh's polygons and edges, and the averaging of normals
 * that meet at a control point. The tables are pairs of arrays, one of offsets and one of items,
 * which Groups unpacks into nested vectors for comparison with lists worked out by hand or by a
 * slow search. The normal tests use two meshes: the reference decides which corners belong
 * together, and the mesh under test has its own normals averaged over them.
 */
#include <algorithm>
#include <cmath>
#include <random>

#include "geometry/array_pair.h"
#include "mesh_fixture.h"

namespace {

// Group g runs from offsets[g] to offsets[g + 1]. With a sentinel the last offset only closes the
// last group, so offsets {0, 1, 3} mean two groups. Without one they mean three, the last running
// to the end of the items. Empty offsets give no groups either way.
std::vector<std::vector<int>> Groups(const OzmArrayPair& pair, bool sentinel)
{
    std::vector<std::vector<int>> groups;
    const OzmArray<int>& offsets = pair.GetOffsets();
    const int count = sentinel ? offsets.GetCount() - 1 : offsets.GetCount();
    for (int g = 0; g < count; ++g)
    {
        const int end = g + 1 < offsets.GetCount() ? offsets.GetAt(g + 1) : pair.GetItems().GetCount();
        std::vector<int> items;
        for (int i = offsets.GetAt(g); i < end; ++i) items.push_back(pair.GetItems().GetAt(i));
        groups.push_back(items);
    }
    return groups;
}

using G = std::vector<std::vector<int>>;

TEST_F(MeshTest, EdgePolygonTablesOfTwoTriangles)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    // Opened here on purpose, to show below that computing the tables closes it.
    mMesh->BeginAddMeshEdgeIndex();
    OzmArrayPair edgePolygons;
    OzmArrayPair polygonEdges;
    mMesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges);
    // Edge 1 is the side between points 1 and 2, which both triangles share, so it lists both
    // polygons and appears in both polygon groups.
    EXPECT_EQ(Groups(edgePolygons, true), (G{{0}, {0, 1}, {0}, {1}, {1}}));
    EXPECT_EQ(Groups(polygonEdges, true), (G{{0, 1, 2}, {1, 3, 4}}));
    // The bracket ends with the tables, whoever opened it.
    EXPECT_FALSE(mMesh->IsAddMeshEdgeIndexBuilt());
}

// The triangle (0, 1, 1) with the edges 0-1, 1-0 and 1-1 meets their
// pairs on five corners; its group keeps only its three first edges.
TEST_F(MeshTest, PolygonGroupsNeverOverflow)
{
    Build(mMesh, 2, {{0, 1, 1}, {0, 1}});
    mMesh->SetMeshEdgeCount(3);
    // The second argument is the corner where the edge starts; the edge runs to the next corner of
    // that polygon. Corner 2 is the triangle's last, so edge 1 wraps round and runs from point 1
    // to point 0.
    mMesh->SetMeshEdge(0, 0);
    mMesh->SetMeshEdge(1, 2);
    mMesh->SetMeshEdge(2, 1);
    OzmArrayPair edgePolygons;
    OzmArrayPair polygonEdges;
    mMesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges);
    // Edge 1 matches both triangle corners at point 1, since each has point 0 on one side, and so
    // it lists polygon 0 twice. The triangle's matches come as 0, 1, 1, 2, 2 and are cut to 0, 1,
    // 1, one for each of its sides.
    EXPECT_EQ(Groups(edgePolygons, true), (G{{0, 1}, {0, 0, 1}, {0, 0}}));
    EXPECT_EQ(Groups(polygonEdges, true), (G{{0, 1, 1}, {0, 1}}));
}

// Seeded random meshes whose edge arrays hold repeated and reversed pairs,
// against the tables built the slow way: for each edge whose directed pair
// is new, every corner of its start next to its end, in polygon order.
TEST_F(MeshTest, EdgePolygonTablesMatchAPlainSearch)
{
    // A fixed seed makes each run build the same meshes, so a failing round can be repeated.
    std::mt19937 random(5);
    for (int round = 0; round < 40; ++round)
    {
        mMesh->Reset();
        const int points = 2 + int(random() % 8);
        mMesh->InitControlPoints(points);
        const int polygons = 1 + int(random() % 12);
        for (int p = 0; p < polygons; ++p)
        {
            mMesh->BeginPolygon();
            const int size = int(random() % 6);
            // Corners range from -1 to points - 1, so some name no control point. Sizes from 0 to
            // 5 bring in empty polygons and those with one or two corners.
            for (int k = 0; k < size; ++k) mMesh->AddPolygon(int(random() % (points + 1)) - 1);
        }
        mMesh->BuildMeshEdgeArray();
        const int built = mMesh->GetMeshEdgeCount();
        const int corners = mMesh->GetPolygonVertexCount();
        mMesh->SetMeshEdgeCount(built + 4);
        // The four added edges start at random corners and so can repeat or reverse pairs already
        // present. Without corners the loop must not run, as the remainder by zero is undefined.
        for (int i = built; i < built + 4 && corners > 0; ++i) mMesh->SetMeshEdge(i, int(random() % unsigned(corners)));

        // Folds every corner without a valid control point into -1, so one test below skips them
        // all.
        auto cp = [&](int p, int k) {
            const int c = mMesh->GetPolygonVertex(p, k);
            return c >= 0 && c < points ? c : -1;
        };
        G edgeGroups;
        G polygonGroups;
        for (int p = 0; p < mMesh->GetPolygonCount(); ++p) polygonGroups.emplace_back();
        std::vector<std::pair<int, int>> seen;
        for (int m = 0; m < mMesh->GetMeshEdgeCount(); ++m)
        {
            // The group is added before any of the skips below, so that group m always belongs to
            // edge m even when it stays empty.
            edgeGroups.emplace_back();
            const int o = mMesh->GetMeshEdgeArray().GetAt(m);
            const int p = mMesh->GetEdgePolygon(m);
            if (p < 0) continue;
            const int k = o - mMesh->GetPolygonVertexIndex(p);
            const int size = mMesh->GetPolygonSize(p);
            const int a = cp(p, k);
            const int b = cp(p, (k + 1) % size);
            if (a < 0 || b < 0) continue;
            // Only the same direction counts as seen. After an edge 0-1, a second 0-1 keeps an
            // empty group, while 1-0 is new and gets its own.
            if (std::find(seen.begin(), seen.end(), std::make_pair(a, b)) != seen.end()) continue;
            seen.emplace_back(a, b);
            for (int q = 0; q < mMesh->GetPolygonCount(); ++q)
            {
                const int n = mMesh->GetPolygonSize(q);
                for (int j = 0; j < n; ++j)
                {
                    // The end point may come after or before the start, so a polygon that walks
                    // the side the other way matches too. The sums wrap round the polygon, and
                    // adding n before subtracting keeps the index from going negative.
                    if (cp(q, j) != a || (cp(q, (j + 1) % n) != b && cp(q, (j + n - 1) % n) != b)) continue;
                    edgeGroups.back().push_back(q);
                    // The edge's group takes every match, but the polygon's group stops at one
                    // entry per side.
                    if (int(polygonGroups[size_t(q)].size()) < n) polygonGroups[size_t(q)].push_back(m);
                }
            }
        }
        // The table reserves one slot per side, and slots that no edge filled hold 0.
        for (int q = 0; q < mMesh->GetPolygonCount(); ++q)
            polygonGroups[size_t(q)].resize(size_t(mMesh->GetPolygonSize(q)), 0);

        OzmArrayPair edgePolygons;
        OzmArrayPair polygonEdges;
        mMesh->ComputeEdgePolygonTables(edgePolygons, polygonEdges);
        ASSERT_EQ(Groups(edgePolygons, true), edgeGroups) << "round " << round;
        ASSERT_EQ(Groups(polygonEdges, true), polygonGroups) << "round " << round;
    }
}

TEST_F(MeshTest, ControlPointTables)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    OzmArrayPair corners;
    corners.BuildControlPointPolygonVertices(*mMesh);
    // This table has no sentinel, so the last group ends with the items. Points 1 and 2 lie on the
    // shared side and have a corner in each triangle.
    EXPECT_EQ(Groups(corners, false), (G{{0}, {1, 4}, {2, 3}, {5}}));
    EXPECT_EQ(corners.GetGroupCount(3), 1);
    EXPECT_EQ(corners.GetGroupItem(1, 1), 4);
    // Reads outside the table answer -1 for an item and 0 for a count.
    EXPECT_EQ(corners.GetGroupItem(-1, 0), -1);
    EXPECT_EQ(corners.GetGroupItem(1, 2), -1);
    EXPECT_EQ(corners.GetGroupCount(4), 0);

    OzmArrayPair neighbours;
    EXPECT_FALSE(neighbours.BuildControlPointNeighbours(nullptr, 4));
    EXPECT_FALSE(neighbours.BuildControlPointNeighbours(mMesh, 0));
    EXPECT_FALSE(neighbours.HasGroups());
    ASSERT_TRUE(neighbours.BuildControlPointNeighbours(mMesh, 4));
    // Neighbours stand in edge order, not sorted: point 2 meets 1 through edge 1, 0 through edge 2
    // and 3 through the last edge.
    EXPECT_EQ(Groups(neighbours, false), (G{{1, 2}, {0, 2, 3}, {1, 0, 3}, {1, 2}}));
    // Edges past the count are left out.
    ASSERT_TRUE(neighbours.BuildControlPointNeighbours(mMesh, 3));
    // With three points the edges 1-3 and 3-2 drop out, and point 3 disappears from the other
    // groups as well.
    EXPECT_EQ(Groups(neighbours, false), (G{{1, 2}, {0, 2}, {1, 0}}));

    // No edges: every group empty.
    mMesh->Reset();
    mMesh->InitControlPoints(4);
    EXPECT_TRUE(neighbours.BuildControlPointNeighbours(mMesh, 4));
    EXPECT_EQ(Groups(neighbours, false), (G{{}, {}, {}, {}}));
    // An edge starting outside the polygon vertices spoils the table.
    mMesh->SetMeshEdgeCount(1);
    // The mesh has no polygon vertices after the reset, so any start is outside. The failed build
    // also drops the groups left by the successful one before it.
    EXPECT_FALSE(neighbours.BuildControlPointNeighbours(mMesh, 4));
    EXPECT_FALSE(neighbours.HasGroups());
    mMesh->Reset();
    corners.BuildControlPointPolygonVertices(*mMesh);
    EXPECT_FALSE(corners.HasGroups());
}

// Corners naming no control point are left out, not filed under the last
// point.
TEST_F(MeshTest, ControlPointTablesSkipCornersWithoutAPoint)
{
    Build(mMesh, 3, {{0, 1, 2}, {2, -1, 7}});
    OzmArrayPair corners;
    corners.BuildControlPointPolygonVertices(*mMesh);
    // Corner 3 names point 2 and is kept. Corners 4 and 5 name -1 and 7, neither of which is among
    // the three points.
    EXPECT_EQ(Groups(corners, false), (G{{0}, {1}, {2, 3}}));
}

// Two meshes of the same shape. The mesh under test has four different normals at point 0, so an
// average there is easy to tell from an untouched value, while each test sets the reference
// normals that pick the corners to join.
struct UnifyTest : MeshTest
{
    // Four triangles around point 0, each corner its own normal.
    static void Fan(OzmMesh* mesh)
    {
        Build(mesh, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
        mesh->InitNormals(12);
    }
    static void SetNormal(OzmMesh* mesh, int corner, const OzmVector4& normal)
    {
        mesh->GetElementNormal(0)->GetDirectArray().SetAt(corner, normal);
    }
    static OzmVector4 Normal(OzmMesh* mesh, int corner)
    {
        return mesh->GetElementNormal(0)->GetDirectArray().GetAt(corner);
    }
    UnifyTest() : mReference(OzmMesh::Create(mManager, "reference"))
    {
        Fan(mMesh);
        Fan(mReference);
        for (int corner = 0; corner < 12; ++corner) SetNormal(mMesh, corner, OzmVector4(0, 0, 1));
        // Point 0's corners are 0, 3, 6 and 9.
        SetNormal(mMesh, 0, OzmVector4(1, 0, 0));
        SetNormal(mMesh, 3, OzmVector4(0, 1, 0));
        SetNormal(mMesh, 6, OzmVector4(0, 0, 1));
        SetNormal(mMesh, 9, OzmVector4(0, 0, -1));
    }
    OzmMesh* mReference;
};

TEST_F(UnifyTest, ThreeEqualReferenceNormalsAreAveraged)
{
    // The corners are chosen by the reference, but the values averaged are the mesh's own: (1, 0,
    // 0), (0, 1, 0) and (0, 0, 1) add up to (1, 1, 1), which normalises to 1 / sqrt(3) on each
    // axis. Corner 9 differs in the reference and keeps its value exactly.
    for (int corner : {0, 3, 6}) SetNormal(mReference, corner, OzmVector4(0, 0, 1));
    SetNormal(mReference, 9, OzmVector4(1, 0, 0));
    ASSERT_TRUE(mMesh->UnifySharedNormals(mReference));
    const double s = 1.0 / std::sqrt(3.0);
    for (int corner : {0, 3, 6}) EXPECT_EQ(Normal(mMesh, corner).Compare(OzmVector4(s, s, s), 1e-9), 0) << corner;
    EXPECT_EQ(Normal(mMesh, 9).Compare(OzmVector4(0, 0, -1), 0.0), 0);
}

// Two pairs of equal normals at one point: a hard edge through it. Each
// pair is averaged alone.
TEST_F(UnifyTest, AHardEdgeThroughThePointStaysHard)
{
    SetNormal(mReference, 0, OzmVector4(0, 1, 0));
    SetNormal(mReference, 3, OzmVector4(0, 1, 0));
    SetNormal(mReference, 6, OzmVector4(1, 0, 0));
    SetNormal(mReference, 9, OzmVector4(1, 0, 0));
    ASSERT_TRUE(mMesh->UnifySharedNormals(mReference));
    // Averaging all four corners together would also give (s, s, 0), so corners 0 and 3 alone
    // prove little. The zeros at corners 6 and 9 show that the pairs stayed apart.
    const double s = 1.0 / std::sqrt(2.0);
    EXPECT_EQ(Normal(mMesh, 0).Compare(OzmVector4(s, s, 0), 1e-9), 0);
    EXPECT_EQ(Normal(mMesh, 3).Compare(OzmVector4(s, s, 0), 1e-9), 0);
    // (0, 0, 1) and (0, 0, -1) average to nothing: zeroed by the normalise.
    EXPECT_EQ(Normal(mMesh, 6).Compare(OzmVector4(0, 0, 0), 1e-9), 0);
    EXPECT_EQ(Normal(mMesh, 9).Compare(OzmVector4(0, 0, 0), 1e-9), 0);
}

// Normals by control point already hold one value per point; corner
// indices must not be read as point indices there.
TEST_F(MeshTest, UnifyLeavesNormalsByControlPoint)
{
    OzmMesh* reference = OzmMesh::Create(mManager, "reference");
    for (OzmMesh* mesh : {mMesh, reference})
    {
        Build(mesh, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}});
        mesh->InitNormals(5);
    }
    // Lengths from 0 to 4 make any averaging or normalising visible.
    for (int c = 0; c < 5; ++c) mMesh->GetElementNormal(0)->GetDirectArray().SetAt(c, OzmVector4(c, 0, 0));
    ASSERT_EQ(mMesh->GetElementNormal(0)->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_TRUE(mMesh->UnifySharedNormals(reference));
    for (int c = 0; c < 5; ++c) EXPECT_EQ(mMesh->GetElementNormal(0)->GetDirectArray().GetAt(c)[0], double(c));
}

TEST_F(UnifyTest, TwoCornersOrOtherTopologyChangeNothing)
{
    // Point 1 has two corners (1 and 11) with equal reference normals.
    SetNormal(mMesh, 1, OzmVector4(1, 0, 0));
    // Two corners are too few to be joined, even with equal reference normals. Otherwise both
    // would become the average of (1, 0, 0) and (0, 0, 1).
    ASSERT_TRUE(mMesh->UnifySharedNormals(mReference));
    EXPECT_EQ(Normal(mMesh, 1).Compare(OzmVector4(1, 0, 0), 0.0), 0);
    EXPECT_EQ(Normal(mMesh, 11).Compare(OzmVector4(0, 0, 1), 0.0), 0);
    // Read after the successful call, which may have changed point 0, so the last check covers
    // just the refused calls.
    const OzmVector4 before = Normal(mMesh, 0);

    OzmMesh* other = OzmMesh::Create(mManager, "other");
    // Has the same counts as the fan and differs only in the last corner, so comparing sizes would
    // not be enough to refuse it.
    Build(other, 5, {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 2}});
    other->InitNormals(12);
    EXPECT_FALSE(mMesh->UnifySharedNormals(other));
    EXPECT_FALSE(mMesh->UnifySharedNormals(nullptr));
    // The shape matches again here; the reference mode of the normals alone makes the call fail.
    mReference->GetElementNormal(0)->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    EXPECT_FALSE(mMesh->UnifySharedNormals(mReference));
    EXPECT_EQ(Normal(mMesh, 0).Compare(before, 0.0), 0);
}

}  // namespace
