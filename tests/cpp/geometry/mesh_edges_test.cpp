/*
 * Checks how a mesh derives, looks up and edits its edges. An edge is stored as the flat index of
 * the corner where its side starts; the side runs to the next corner of the same polygon. Tests
 * build small polygons, fill the edge array with BuildMeshEdgeArray or by hand, and compare it
 * with worked values or a slow walk. Begin and End calls bracket modes that must not change the
 * answers, so several tests repeat their expectations with and without them.
 */
#include <algorithm>
#include <random>
#include <thread>

#include "mesh_fixture.h"

namespace {

struct MeshEdgeTest : MeshTest
{
    struct Lookup
    {
        int mIndex;
        bool mReversed;
        bool operator==(const Lookup& other) const { return mIndex == other.mIndex && mReversed == other.mReversed; }
    };
    Lookup Find(int a, int b, int limit = -1) const
    {
        Lookup found{};
        found.mIndex = mMesh->GetMeshEdgeIndex(a, b, found.mReversed, limit);
        return found;
    }
    std::pair<int, int> Ends(int edge) const
    {
        std::pair<int, int> ends;
        mMesh->GetMeshEdgeVertices(edge, ends.first, ends.second);
        return ends;
    }
};

TEST_F(MeshEdgeTest, TwoTrianglesGiveFiveEdgesAndTheirLookups)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    // The corners are 0, 1, 2, 2, 1, 3. Corner 3 starts side 2-1, which corner 1 already gave as
    // 1-2, so 3 is left out.
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(Find(2, 1), (Lookup{1, true}));
    EXPECT_EQ(Find(1, 2), (Lookup{1, false}));
    EXPECT_EQ(Find(3, 2), (Lookup{4, false}));
    EXPECT_EQ(Find(0, 3), (Lookup{-1, false}));
    EXPECT_EQ(Find(0, 4), (Lookup{-1, false}));
    // The limit is how many leading edges are searched. Side 2-0 is edge 2, so limit 2 misses it
    // and 3 finds it, while 6 exceeds the five edges and gives -1.
    EXPECT_EQ(Find(2, 0, 2), (Lookup{-1, false}));
    EXPECT_EQ(Find(2, 0, 3), (Lookup{2, false}));
    EXPECT_EQ(Find(2, 0, 6), (Lookup{-1, false}));
    // The argument is an edge index, not a corner: edge 3 starts at corner 4, in polygon 1, and
    // edge 5 is past the end.
    EXPECT_EQ(mMesh->GetEdgePolygon(3), 1);
    EXPECT_EQ(mMesh->GetEdgePolygon(5), -1);
}

// The edge at a polygon's last corner wraps to its first control point,
// with and without the table.
TEST_F(MeshEdgeTest, EdgeVerticesWithAndWithoutTheTable)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    const std::vector<std::pair<int, int>> expected = {{0, 1}, {1, 2}, {2, 0}, {1, 3}, {3, 2}};
    // The first round closes a table that was not opened, and the last one shows that reads work
    // again after closing.
    for (bool table : {false, true, false})
    {
        if (table)
            mMesh->BeginGetMeshEdgeVertices();
        else
            mMesh->EndGetMeshEdgeVertices();
        for (int i = 0; i < 5; ++i) EXPECT_EQ(Ends(i), expected[size_t(i)]) << i << (table ? " table" : "");
        EXPECT_EQ(Ends(-1), std::make_pair(-1, -1));
        EXPECT_EQ(Ends(5), std::make_pair(-1, -1));
    }
}

TEST_F(MeshEdgeTest, SmallPolygonsAndEdgeArrayEdits)
{
    // The flat corners are 0, 1, 2, 1, 0. The one-corner polygon gives a side from point 2 to
    // itself, the empty one gives nothing, and the last polygon repeats side 0-1.
    Build(mMesh, 3, {{0, 1}, {2}, {}, {1, 0}});
    mMesh->BuildMeshEdgeArray();
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 2}));
    EXPECT_EQ(Ends(1), std::make_pair(2, 2));

    // Growing pads with 0. Of the edits below, corner 5 is past the five corners and edge 4 is
    // past the four edges, so both are ignored, as is a negative count.
    mMesh->SetMeshEdgeCount(4);
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 2, 0, 0}));
    mMesh->SetMeshEdge(3, 3);
    mMesh->SetMeshEdge(2, 5);
    mMesh->SetMeshEdge(4, 1);
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 2, 0, 3}));
    mMesh->SetMeshEdgeCount(-1);
    EXPECT_EQ(mMesh->GetMeshEdgeCount(), 4);
    mMesh->SetMeshEdgeCount(1);
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0}));
}

// Seeded random polygons (sizes 0 to 5, repeated points, corners naming no
// point) against the walk done the slow way: every side whose pair of
// points no earlier side joined.
TEST_F(MeshEdgeTest, EdgeArrayMatchesAPlainWalk)
{
    std::mt19937 random(11);
    for (int round = 0; round < 50; ++round)
    {
        mMesh->Reset();
        const int points = 1 + int(random() % 12);
        mMesh->InitControlPoints(points);
        const int polygons = int(random() % 30);
        for (int p = 0; p < polygons; ++p)
        {
            mMesh->BeginPolygon();
            const int size = int(random() % 6);
            for (int k = 0; k < size; ++k) mMesh->AddPolygon(int(random() % (points + 2)) - 1);
        }
        std::vector<int> expected;
        std::vector<std::pair<int, int>> seen;
        for (int p = 0; p < mMesh->GetPolygonCount(); ++p)
        {
            const int size = mMesh->GetPolygonSize(p);
            for (int k = 0; k < size; ++k)
            {
                const int s = mMesh->GetPolygonVertex(p, k);
                const int e = mMesh->GetPolygonVertex(p, (k + 1) % size);
                if (s < 0 || e < 0 || s >= points || e >= points) continue;
                // Ordered, so that 2-1 and 1-2 count as the same side. A one-corner polygon gives
                // a pair of equal points, which is kept.
                const std::pair<int, int> pair(std::min(s, e), std::max(s, e));
                if (std::find(seen.begin(), seen.end(), pair) != seen.end()) continue;
                seen.push_back(pair);
                expected.push_back(mMesh->GetPolygonVertexIndex(p) + k);
            }
        }
        mMesh->BuildMeshEdgeArray();
        ASSERT_EQ(Edges(mMesh), expected) << "round " << round;
    }
}

// Corners naming no control point give no edge and no end point.
TEST_F(MeshEdgeTest, SidesWithoutControlPointsAreSkipped)
{
    Build(mMesh, 3, {{0, -1, 1, 2}, {2, 1, 9}});
    mMesh->BuildMeshEdgeArray();
    // Corners 0 and 1 touch the -1, corner 4 repeats side 1-2, and corners 5 and 6 touch point 9,
    // leaving corner 2 (1-2) and corner 3 (2-0).
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{2, 3}));
    mMesh->SetMeshEdgeCount(3);
    mMesh->SetMeshEdge(2, 1);
    EXPECT_EQ(Ends(2), std::make_pair(-1, -1));
    EXPECT_EQ(Find(0, 1), (Lookup{-1, false}));
}

TEST_F(MeshEdgeTest, AddingEdgesOneAtATime)
{
    TwoTriangles();
    for (bool bracket : {false, true})
    {
        mMesh->SetMeshEdgeCount(0);
        if (bracket) mMesh->BeginAddMeshEdgeIndex();
        EXPECT_EQ(mMesh->AddMeshEdgeIndex(1, 2, true), 0) << bracket;
        EXPECT_EQ(Edges(mMesh), (std::vector<int>{1}));
        // With the last argument true, a side that is already an edge is refused in either
        // direction. Side 0-3 belongs to no polygon and fails whatever the flag.
        EXPECT_EQ(mMesh->AddMeshEdgeIndex(2, 1, true), -1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndex(0, 3, true), -1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndex(0, 3, false), -1);
        EXPECT_EQ(mMesh->GetMeshEdgeCount(), 1);
        // A duplicate gives -2 here, even when it is the entry's own side, while a bad edge index
        // or a missing side gives -1. With the check off, 2-1 resolves to corner 1, the first
        // corner starting that side in either direction, rather than corner 3.
        EXPECT_EQ(mMesh->SetMeshEdgeIndex(0, 1, 2, true), -2);
        EXPECT_EQ(mMesh->SetMeshEdgeIndex(0, 2, 1, false), 0);
        EXPECT_EQ(Edges(mMesh), (std::vector<int>{1}));
        EXPECT_EQ(mMesh->SetMeshEdgeIndex(1, 2, 1, false), -1);
        EXPECT_EQ(mMesh->SetMeshEdgeIndex(0, 2, 7, false), -1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndexForPolygon(2, 0), -1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndexForPolygon(0, 3), -1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndexForPolygon(0, 0), 1);
        EXPECT_EQ(mMesh->AddMeshEdgeIndexForPolygon(1, 1), 2);
        EXPECT_EQ(mMesh->AddMeshEdgeIndexForPolygon(1, 0), -1);
        EXPECT_EQ(Edges(mMesh), (std::vector<int>{1, 0, 4}));
        // A side that already is an edge, even the one being set.
        EXPECT_FALSE(mMesh->SetMeshEdgeIndex(0, 0, 1));
        EXPECT_FALSE(mMesh->SetMeshEdgeIndex(0, 1, 0));
        // Edge 3 is past the three edges. Next, polygon 1 corner 2 is flat corner 5, a new side
        // 3-2, so edge 1 changes from 0 to 5.
        EXPECT_FALSE(mMesh->SetMeshEdgeIndex(3, 0, 0));
        EXPECT_TRUE(mMesh->SetMeshEdgeIndex(1, 1, 2));
        EXPECT_EQ(Edges(mMesh), (std::vector<int>{1, 5, 4}));
        mMesh->EndAddMeshEdgeIndex();
    }
}

// Edges present when the bracket opens count as duplicates inside it.
TEST_F(MeshEdgeTest, BracketKnowsTheEdgesItFound)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    mMesh->BeginGetMeshEdgeVertices();
    mMesh->BeginAddMeshEdgeIndex();
    EXPECT_EQ(mMesh->AddMeshEdgeIndex(2, 1, true), -1);
    EXPECT_EQ(mMesh->SetMeshEdgeIndex(0, 3, 2, true), -2);
    EXPECT_EQ(mMesh->AddMeshEdgeIndex(2, 1, false), 5);
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 1, 2, 4, 5, 1}));
    // The edge-vertices table went with the opening; reads still work.
    EXPECT_EQ(Ends(2), std::make_pair(2, 0));
}

TEST_F(MeshEdgeTest, EdgeForAPolygonSideWithAndWithoutTheBracket)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    EXPECT_EQ(mMesh->GetMeshEdgeIndexForPolygon(1, 0), 1);
    mMesh->BeginAddMeshEdgeIndex();
    EXPECT_EQ(mMesh->GetMeshEdgeIndexForPolygon(1, 0), 1);
    mMesh->BuildEdgesForNormals();
    ASSERT_TRUE(mMesh->IsAddMeshEdgeIndexBuilt());
    // Indexed by corner, with the edge as the value. Corner 3 starts no stored edge and stays -1,
    // although the lookups below still resolve its side 2-1 to edge 1.
    EXPECT_EQ(Items(mMesh->GetEdgesForNormals()), (std::vector<int>{0, 1, 2, -1, 3, 4}));
    const int expected[2][3] = {{0, 1, 2}, {1, 3, 4}};
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(mMesh->GetMeshEdgeIndexForPolygon(p, k), expected[p][k]) << p << k;
    EXPECT_EQ(mMesh->GetMeshEdgeIndexForPolygon(2, 0), -1);
    mMesh->EndAddMeshEdgeIndex();
    EXPECT_EQ(mMesh->GetEdgesForNormals().GetCount(), 0);
}

// Edges made by another walk: sides whose start no edge holds map to -1.
TEST_F(MeshEdgeTest, EdgesForNormalsOfAForeignEdgeArray)
{
    TwoTriangles();
    mMesh->SetMeshEdgeCount(2);
    mMesh->SetMeshEdge(0, 4);
    mMesh->SetMeshEdge(1, 0);
    mMesh->BuildEdgesForNormals();
    // Corner 4 starts edge 0 and corner 0 starts edge 1, so the table is the inverse of the edge
    // array.
    EXPECT_EQ(Items(mMesh->GetEdgesForNormals()), (std::vector<int>{1, -1, -1, -1, 0, -1}));
}

// Each mesh's pass keeps its own state: meshes of different managers on
// two threads map against their own edges.
TEST_F(MeshEdgeTest, EdgesForNormalsOnTwoThreadsAtOnce)
{
    OzmManager* other = OzmManager::Create();
    OzmMesh* meshes[2] = {mMesh, OzmMesh::Create(other, "other")};
    const int side = 60;
    for (OzmMesh* mesh : meshes)
    {
        mesh->InitControlPoints((side + 1) * (side + 1));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                const int c = y * (side + 1) + x;
                mesh->BeginPolygon();
                for (int corner : {c, c + 1, c + side + 2, c + side + 1}) mesh->AddPolygon(corner);
            }
    }
    meshes[0]->BuildMeshEdgeArray();
    // The second mesh's edges in reverse order.
    meshes[1]->BuildMeshEdgeArray();
    const int count = meshes[1]->GetMeshEdgeCount();
    // A separate copy, since the loop overwrites the mesh's array while reading; in place, the
    // second half would read entries already replaced.
    OzmArray<int> edges = meshes[1]->GetMeshEdgeArray();
    for (int i = 0; i < count; ++i) meshes[1]->SetMeshEdge(i, edges.GetAt(count - 1 - i));

    for (int round = 0; round < 20; ++round)
    {
        std::thread worker([&] { meshes[1]->BuildEdgesForNormals(); });
        meshes[0]->BuildEdgesForNormals();
        // Both tables are read on this thread, so the worker has to finish first.
        worker.join();
        for (int m = 0; m < 2; ++m)
        {
            const OzmIntBuffer& table = meshes[m]->GetEdgesForNormals();
            const OzmArray<int>& array = meshes[m]->GetMeshEdgeArray();
            for (int i = 0; i < array.GetCount(); ++i)
                ASSERT_EQ(table.GetAt(array.GetAt(i)), i) << "mesh " << m << " edge " << i;
        }
        for (OzmMesh* mesh : meshes) mesh->EndAddMeshEdgeIndex();
    }
    other->Destroy();
}

}  // namespace
