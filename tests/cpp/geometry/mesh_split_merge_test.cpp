/*
 * Checks SplitPoints, which gives each polygon corner a control point of its own, and the way
 * back, where BuildMergeList finds nearly coincident points and MergePointsForPolygonVerteNormals
 * joins them. The helpers hang colours, a blend shape target and a skin cluster on the mesh, so a
 * test can follow data bound to points as the points are renumbered. A merge list has one entry
 * per point, naming the point it merges into. Other tests cover rejected input and compare the
 * list with small cases and a slow pairwise search.
 */
#include <random>
#include <string>
#include <vector>

#include "geometry/blend_shape.h"
#include "geometry/cluster.h"
#include "geometry/shape.h"
#include "geometry/skin.h"
#include "mesh_algorithms_fixture.h"

namespace {

struct MeshSplitMergeTest : MeshAlgorithmTest
{
    // A colour per point whose red is its index / 100.
    OzmLayerElementVertexColor* PointColours()
    {
        OzmLayerElementVertexColor* colours = mMesh->CreateElementVertexColor();
        colours->SetMappingMode(OzmLayerElement::eByControlPoint);
        colours->SetReferenceMode(OzmLayerElement::eDirect);
        for (int i = 0; i < mMesh->GetControlPointsCount(); ++i)
            colours->GetDirectArray().Add(OzmColor(i * 0.01, 0, 0));
        return colours;
    }
    // One target whose points are the mesh's moved up by 10.
    OzmShape* Target()
    {
        OzmBlendShape* blendShape = OzmBlendShape::Create(mManager, "bs");
        OzmBlendShapeChannel* channel = OzmBlendShapeChannel::Create(mManager, "ch");
        OzmShape* shape = OzmShape::Create(mManager, "target");
        mMesh->AddDeformer(blendShape);
        blendShape->AddBlendShapeChannel(channel);
        // Sized to the mesh so that target point i pairs with mesh point i.
        shape->InitControlPoints(mMesh->GetControlPointsCount());
        for (int i = 0; i < mMesh->GetControlPointsCount(); ++i)
            shape->SetControlPointAt(mMesh->GetControlPointAt(i) + OzmVector4(0, 0, 10, 0), i);
        channel->AddTargetShape(shape);
        return shape;
    }
    OzmCluster* Cluster()
    {
        OzmSkin* skin = OzmSkin::Create(mManager, "skin");
        OzmCluster* cluster = OzmCluster::Create(mManager, "cluster");
        mMesh->AddDeformer(skin);
        skin->AddCluster(cluster);
        return cluster;
    }
    std::vector<int> MergeList(bool* merged = nullptr)
    {
        OzmArray<int> list;
        const bool answer = mMesh->BuildMergeList(list);
        if (merged) *merged = answer;
        return Items(list);
    }
};

TEST_F(MeshSplitMergeTest, CubeSplitsAndMergesBackWithEverythingBoundToPoints)
{
    Cube();
    mMesh->BuildMeshEdgeArray();
    const std::vector<int> edges = Edges(mMesh);
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    std::vector<OzmVector4> cornerNormals;
    // Kept per corner, because the points are about to be renumbered while corner order stays.
    for (int h = 0; h < 24; ++h) cornerNormals.push_back(NormalAt(h));
    const std::vector<int> corners = Items(mMesh->GetPolygonVertexArray());
    OzmLayerElementVertexColor* colours = PointColours();
    OzmShape* target = Target();
    OzmCluster* cluster = Cluster();
    cluster->AddControlPointIndex(0, 0.5);  // point 0 has three corners
    cluster->AddControlPointIndex(6, 0.25);

    ASSERT_TRUE(mMesh->SplitPoints());
    ASSERT_EQ(mMesh->GetControlPointsCount(), 24);
    std::vector<int> seen(24, 0);
    for (int h = 0; h < 24; ++h)
    {
        const int c = mMesh->GetPolygonVertexArray().GetAt(h);
        ++seen[size_t(c)];
        EXPECT_TRUE(Near(mMesh->GetControlPointAt(c), mMesh->GetControlPointAt(corners[size_t(h)]))) << h;
        EXPECT_NEAR(colours->GetDirectArray().GetAt(c).mRed, corners[size_t(h)] * 0.01, 1e-12) << h;
        EXPECT_TRUE(Near(target->GetControlPointAt(c), mMesh->GetControlPointAt(c) + OzmVector4(0, 0, 10, 0))) << h;
        EXPECT_TRUE(Near(NormalAt(c), cornerNormals[size_t(h)])) << h;
    }
    EXPECT_EQ(seen, std::vector<int>(24, 1));
    // The first corner to use a point keeps its number; later ones get new points, so polygon 0 is
    // unchanged.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(mMesh->GetPolygonVertex(0, k), corners[size_t(k)]);
    // With one point per corner, a normal per point is enough.
    EXPECT_EQ(Normals()->GetMappingMode(), OzmLayerElement::eByControlPoint);
    EXPECT_EQ(target->GetControlPointsCount(), 24);
    // Points 0 and 6 have three corners each, so each brings two new points: 2 + 2 + 2 = 6
    // entries. Entries 2 and 3 copy point 0 with weight 0.5, and 4 and 5 copy point 6 with 0.25.
    ASSERT_EQ(cluster->GetControlPointIndicesCount(), 6);
    for (int i = 2; i < 6; ++i)
    {
        const int c = cluster->GetControlPointIndices().GetAt(i);
        EXPECT_TRUE(Near(mMesh->GetControlPointAt(c), mMesh->GetControlPointAt(i < 4 ? 0 : 6))) << i;
        EXPECT_EQ(cluster->GetControlPointWeights().GetAt(i), i < 4 ? 0.5 : 0.25);
    }

    // One edge per side now; a crease per edge, its value the edge's index.
    ASSERT_EQ(mMesh->GetMeshEdgeCount(), 24);
    OzmLayerElementCrease* creases = mMesh->CreateElementEdgeCrease();
    creases->SetMappingMode(OzmLayerElement::eByEdge);
    for (int e = 0; e < 24; ++e) creases->GetDirectArray().Add(e);

    bool merged = false;
    const std::vector<int> list = MergeList(&merged);
    EXPECT_TRUE(merged);
    OzmArray<int> mergeList;
    for (int v : list) mergeList.Add(v);
    mMesh->MergePointsForPolygonVerteNormals(mergeList);
    ASSERT_EQ(mMesh->GetControlPointsCount(), 8);
    EXPECT_EQ(Items(mMesh->GetPolygonVertexArray()), corners);
    // Three faces with different normals meet at a merged point, so one normal per point no longer
    // fits and they go back to one per corner.
    EXPECT_EQ(Normals()->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    ASSERT_EQ(Normals()->GetDirectArray().GetCount(), 24);
    for (int h = 0; h < 24; ++h) EXPECT_TRUE(Near(NormalAt(h), cornerNormals[size_t(h)])) << h;
    ASSERT_EQ(colours->GetDirectArray().GetCount(), 8);
    ASSERT_EQ(target->GetControlPointsCount(), 8);
    for (int i = 0; i < 8; ++i)
    {
        EXPECT_NEAR(colours->GetDirectArray().GetAt(i).mRed, i * 0.01, 1e-12);
        EXPECT_TRUE(Near(target->GetControlPointAt(i), mMesh->GetControlPointAt(i) + OzmVector4(0, 0, 10, 0)));
    }
    // The copies map back to points 0 and 6, and repeated entries are dropped.
    EXPECT_EQ(Items(cluster->GetControlPointIndices()), (std::vector<int>{0, 6}));
    // The old edges stay, and their creases with them.
    EXPECT_EQ(Edges(mMesh), edges);
    std::vector<int> kept;
    for (int e = 0; e < creases->GetDirectArray().GetCount(); ++e)
        kept.push_back(int(creases->GetDirectArray().GetAt(e)));
    // The split added its twelve new edges after the original twelve, so the survivors are creases
    // 0 to 11.
    EXPECT_EQ(kept, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
}

TEST_F(MeshSplitMergeTest, SplitFollowsEdgesUvSetAndDropsOnlyEdgeSmoothing)
{
    EnsureLayer();
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    OzmLayerElementUV* uvs = mMesh->CreateElementUV("");
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eDirect);
    for (int h = 0; h < 6; ++h) uvs->GetDirectArray().Add(OzmVector2(h, 0));
    OzmLayerElementSmoothing* bySide = mMesh->CreateElementSmoothing();
    bySide->SetMappingMode(OzmLayerElement::eByEdge);
    const int layer1 = mMesh->CreateLayer();
    auto* byPolygon = static_cast<OzmLayerElementSmoothing*>(
        mMesh->GetLayer(layer1)->CreateLayerElementOfType(OzmLayerElement::eSmoothing));
    byPolygon->SetMappingMode(OzmLayerElement::eByPolygon);

    ASSERT_TRUE(mMesh->SplitPoints());
    EXPECT_EQ(mMesh->GetControlPointsCount(), 6);
    // The corners were 0, 1, 2, 2, 1, 3. The second uses of points 2 and 1 become new points 4 and
    // 5, and point 3 keeps its number on first use.
    EXPECT_EQ(Items(mMesh->GetPolygonVertexArray()), (std::vector<int>{0, 1, 2, 4, 5, 3}));
    // The shared side 1-2 is now two sides, and the new one, starting at corner 3, is appended
    // last.
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 1, 2, 4, 5, 3}));
    EXPECT_EQ(uvs->GetMappingMode(), OzmLayerElement::eByControlPoint);
    // Indexed by point: point 3 is named by corner 5, and points 4 and 5 by corners 3 and 4.
    const std::vector<double> expectedU{0, 1, 2, 5, 3, 4};
    for (int c = 0; c < 6; ++c) EXPECT_EQ(uvs->GetDirectArray().GetAt(c).mData[0], expectedU[size_t(c)]) << c;
    EXPECT_EQ(mMesh->GetLayer(0)->GetSmoothing(), nullptr);
    EXPECT_EQ(mMesh->GetLayer(layer1)->GetSmoothing(), byPolygon);
}

TEST_F(MeshSplitMergeTest, HostileInputChangesNothing)
{
    Cube();
    mMesh->BeginPolygon();
    for (int c : {0, -5, 1000000}) mMesh->AddPolygon(c);
    EXPECT_FALSE(mMesh->SplitPoints());
    EXPECT_EQ(mMesh->GetControlPointsCount(), 8);

    // With the bad polygon gone, a refusal below has to come from the list itself.
    mMesh->RemoveBadPolygons();
    const std::vector<int> corners = Items(mMesh->GetPolygonVertexArray());
    // The lists are, in turn, too short for eight points, naming point 9, naming -1, and sending
    // point 0 to point 1, which itself merges into 2.
    for (const std::vector<int>& bad :
         {std::vector<int>{0, 0, 2}, std::vector<int>{0, 1, 2, 3, 4, 5, 6, 9},
          std::vector<int>{0, 1, 2, 3, 4, 5, 6, -1}, std::vector<int>{1, 2, 2, 3, 4, 5, 6, 7}})
    {
        OzmArray<int> list;
        for (int v : bad) list.Add(v);
        mMesh->MergePointsForPolygonVerteNormals(list);
        EXPECT_EQ(mMesh->GetControlPointsCount(), 8);
        EXPECT_EQ(Items(mMesh->GetPolygonVertexArray()), corners);
    }
}

TEST_F(MeshSplitMergeTest, MergeListCases)
{
    struct Case
    {
        std::vector<OzmVector4> mPoints;
        std::vector<int> mList;
        bool mMerged;
    };
    // Distances below 0.0001 merge. In the chain, points 0 and 2 are 0.00016 apart, but point 2 is
    // 0.00008 from point 1, whose entry is already 0, so it also gets 0. The fourth case has two
    // points 0.00006 apart on opposite sides of zero.
    for (const Case& c : {Case{{{0, 0, 0, 1}, {0.00005, 0, 0, 1}, {1, 0, 0, 1}}, {0, 0, 2}, true},
                          Case{{{0, 0, 0, 1}, {0.5, 0, 0, 1}, {1, 0, 0, 1}}, {0, 1, 2}, false},
                          // A chain: the latest earlier neighbour decides.
                          Case{{{0, 0, 0, 1}, {0.00008, 0, 0, 1}, {0.00016, 0, 0, 1}}, {0, 0, 0}, true},
                          Case{{{-0.00003, 0, 0, 1}, {0.00003, 0, 0, 1}}, {0, 0}, true}, Case{{}, {}, false}})
    {
        mMesh->InitControlPoints(int(c.mPoints.size()));
        for (size_t i = 0; i < c.mPoints.size(); ++i) mMesh->SetControlPointAt(c.mPoints[i], int(i));
        bool merged = !c.mMerged;
        EXPECT_EQ(MergeList(&merged), c.mList);
        EXPECT_EQ(merged, c.mMerged);
    }
}

TEST_F(MeshSplitMergeTest, MergeListAgreesWithThePairwiseRule)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> cell(0, 20);
    std::uniform_real_distribution<double> jitter(-0.00006, 0.00006);
    const int count = 3000;
    mMesh->InitControlPoints(count);
    // y and z sit on a grid of pitch 0.0001 and x is shifted by up to 0.00006, so neighbours can
    // fall on either side of the merge distance.
    for (int i = 0; i < count; ++i)
        mMesh->SetControlPointAt(
            OzmVector4(cell(random) * 0.0001 + jitter(random), cell(random) * 0.0001, cell(random) * 0.0001, 1), i);
    std::vector<int> expected(size_t(count), -1);
    for (int i = 0; i < count; ++i)
    {
        // Smaller indexes alone write to entry i, so it is final once the outer loop gets here;
        // still -1 means no earlier point was near.
        if (expected[size_t(i)] == -1) expected[size_t(i)] = i;
        // A later i overwrites what an earlier one wrote, so the highest earlier index within
        // range decides, not the nearest point.
        for (int j = i + 1; j < count; ++j)
            if (mMesh->GetControlPointAt(i).Distance(mMesh->GetControlPointAt(j)) < 1e-4)
                expected[size_t(j)] = expected[size_t(i)];
    }
    EXPECT_EQ(MergeList(), expected);
}

}  // namespace
