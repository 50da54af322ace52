/*
 * Checks that removing polygons or edges from a mesh keeps its corners, edges and layer elements
 * in step. AddElements fills the elements with values that name their owner, and Take copies the
 * mesh's state into a Snapshot, so a test can see which entries survived or compare two meshes at
 * once. Polygons and edges must exist before AddElements runs, since it adds one value for each of
 * them. The bad polygon cases check that finding and removing agree on what counts as bad.
 */
#include <string>
#include <vector>

#include "geometry/layer_elements.h"
#include "mesh_algorithms_fixture.h"

namespace {

struct MeshCleanupTest : MeshTest
{
    // Polygon-, corner- and edge-mapped elements on layer 0, each value
    // naming what it belongs to (polygon p: 100 + p, corner h: h, edge e:
    // 1000 + e), so a removal shows which entries survived.
    void AddElements()
    {
        if (!mMesh->GetLayer(0)) mMesh->CreateLayer();
        OzmLayer* layer = mMesh->GetLayer(0);
        mUVs = mMesh->CreateElementUV("");
        mUVs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        mUVs->SetReferenceMode(OzmLayerElement::eDirect);
        for (int h = 0; h < mMesh->GetPolygonVertexCount(); ++h) mUVs->GetDirectArray().Add(OzmVector2(h, 0));
        mHoles = static_cast<OzmLayerElementHole*>(layer->CreateLayerElementOfType(OzmLayerElement::eHole));
        mHoles->SetMappingMode(OzmLayerElement::eByPolygon);
        mHoles->SetReferenceMode(OzmLayerElement::eDirect);
        mGroups = mMesh->CreateElementPolygonGroup();
        mGroups->SetMappingMode(OzmLayerElement::eByPolygon);
        mGroups->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        for (int p = 0; p < mMesh->GetPolygonCount(); ++p)
        {
            // A hole flag cannot carry a number, so odd polygons are marked instead. Removing one
            // polygon then shifts the pattern visibly.
            mHoles->GetDirectArray().Add(p % 2 == 1);
            // The groups are read through their index array, so the index entries are what must
            // shrink with the polygons.
            mGroups->GetIndexArray().Add(100 + p);
        }
        mSmoothing = mMesh->CreateElementSmoothing();
        mSmoothing->SetMappingMode(OzmLayerElement::eByEdge);
        mCreases = mMesh->CreateElementEdgeCrease();
        mCreases->SetMappingMode(OzmLayerElement::eByEdge);
        for (int e = 0; e < mMesh->GetMeshEdgeCount(); ++e)
        {
            mSmoothing->GetDirectArray().Add(1000 + e);
            mCreases->GetDirectArray().Add(1000.0 + e);
        }
    }

    // Holds plain copies, so a snapshot stays as it was while the mesh changes.
    struct Snapshot
    {
        std::vector<int> mCorners, mFirsts, mEdges, mUVs, mGroups, mSmoothing, mCreases;
        std::vector<bool> mHoles;
        bool operator==(const Snapshot& o) const
        {
            return mCorners == o.mCorners && mFirsts == o.mFirsts && mEdges == o.mEdges && mUVs == o.mUVs &&
                   mGroups == o.mGroups && mSmoothing == o.mSmoothing && mCreases == o.mCreases && mHoles == o.mHoles;
        }
    };
    // Reads each element of layer 0 without a null check, so the mesh must have been through
    // AddElements or be a copy of one that was.
    static Snapshot Take(const OzmMesh* mesh)
    {
        Snapshot s;
        s.mCorners = Items(mesh->GetPolygonVertexArray());
        // The start of each polygon is recorded as well as the corners, since the right corners
        // with wrong starts would still be a broken mesh.
        for (int p = 0; p < mesh->GetPolygonCount(); ++p) s.mFirsts.push_back(mesh->GetPolygonVertexIndex(p));
        s.mEdges = Edges(mesh);
        const OzmLayer* layer = mesh->GetLayer(0);
        const auto& uvs = layer->GetUVs()->GetDirectArray();
        for (int i = 0; i < uvs.GetCount(); ++i) s.mUVs.push_back(int(uvs.GetAt(i).mData[0]));
        s.mGroups = Items(layer->GetPolygonGroups()->GetIndexArray());
        s.mSmoothing = Items(layer->GetSmoothing()->GetDirectArray());
        const auto& creases = layer->GetEdgeCrease()->GetDirectArray();
        for (int i = 0; i < creases.GetCount(); ++i) s.mCreases.push_back(int(creases.GetAt(i)));
        const auto& holes = layer->GetHole()->GetDirectArray();
        for (int i = 0; i < holes.GetCount(); ++i) s.mHoles.push_back(holes.GetAt(i));
        return s;
    }

    OzmLayerElementUV* mUVs = nullptr;
    OzmLayerElementHole* mHoles = nullptr;
    OzmLayerElementPolygonGroup* mGroups = nullptr;
    OzmLayerElementSmoothing* mSmoothing = nullptr;
    OzmLayerElementCrease* mCreases = nullptr;
};

TEST_F(MeshCleanupTest, RemovingTheOnlyTriangleEmptiesEverything)
{
    Build(mMesh, 3, {{0, 1, 2}});
    mMesh->BuildMeshEdgeArray();
    mMesh->InitNormals(3);
    // Three normals could belong to the three points or the three corners. Setting the mode ties
    // them to the corners, so they must go with the polygon.
    mMesh->GetLayer(0)->GetNormals()->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(mMesh->RemovePolygon(0), 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonVertexCount(), 0);
    EXPECT_EQ(mMesh->GetMeshEdgeCount(), 0);
    EXPECT_EQ(mMesh->GetLayer(0)->GetNormals()->GetDirectArray().GetCount(), 0);
    // Success answers the index that was removed, and -1 means there was no such polygon.
    EXPECT_EQ(mMesh->RemovePolygon(0), -1);
    EXPECT_EQ(mMesh->RemovePolygon(-1), -1);
}

TEST_F(MeshCleanupTest, RemovingOneOfTwoTrianglesKeepsTheSharedEdgeAndEveryElementInStep)
{
    Build(mMesh, 5, {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}});
    mMesh->BuildMeshEdgeArray();
    // Edges are stored as the corner they start at. Corner 3 is missing because side 2-1 repeats
    // edge 1, and corner 6 because side 2-3 repeats the edge at corner 5.
    ASSERT_EQ(Edges(mMesh), (std::vector<int>{0, 1, 2, 4, 5, 7, 8}));
    AddElements();
    // Materials are not part of the snapshot and are checked on their own at the end.
    mMesh->InitMaterialIndices(OzmLayerElement::eByPolygon);

    EXPECT_EQ(mMesh->RemovePolygon(0), 0);
    const Snapshot s = Take(mMesh);
    EXPECT_EQ(s.mCorners, (std::vector<int>{2, 1, 3, 2, 3, 4}));
    EXPECT_EQ(s.mFirsts, (std::vector<int>{0, 3}));
    // Side 1-2 moved to the second triangle's first side; 0-1 and 2-0 went.
    EXPECT_EQ(s.mEdges, (std::vector<int>{0, 1, 2, 4, 5}));
    // Edges 0 and 2 belonged only to the removed triangle. Edge 1 survives through its neighbour,
    // so 1001 stays in front although its start moved from corner 1 to corner 3, and then to 0
    // once three corners were gone.
    EXPECT_EQ(s.mSmoothing, (std::vector<int>{1001, 1003, 1004, 1005, 1006}));
    EXPECT_EQ(s.mCreases, s.mSmoothing);
    EXPECT_EQ(s.mUVs, (std::vector<int>{3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(s.mGroups, (std::vector<int>{101, 102}));
    EXPECT_EQ(s.mHoles, (std::vector<bool>{true, false}));
    const OzmLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    EXPECT_EQ(materials->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    EXPECT_EQ(materials->GetIndexArray().GetCount(), 2);
}

struct BadCase
{
    const char* mName;
    std::vector<int> mPolygon;
    bool mBad;
};

// MeshCleanupTest already brings in the test base class. WithParamInterface adds only the
// parameter, where TestWithParam would add that base a second time.
class MeshBadPolygonTest : public MeshCleanupTest, public ::testing::WithParamInterface<BadCase>
{};

TEST_P(MeshBadPolygonTest, FoundChecksAndRemoved)
{
    mMesh->InitControlPoints(6);
    // The first triangle is good in every case, so the second polygon alone decides the answers.
    for (const std::vector<int>& polygon : {std::vector<int>{0, 1, 2}, GetParam().mPolygon})
    {
        mMesh->BeginPolygon();
        for (int c : polygon) mMesh->AddPolygon(c);
    }
    // Answers true for each kind of bad polygon in the list, also for too few corners or a corner
    // out of range, not just for a repeated point.
    EXPECT_EQ(mMesh->CheckSamePointTwice(), GetParam().mBad);
    OzmArray<int> bad;
    EXPECT_EQ(mMesh->FindBadPolygons(bad, false), GetParam().mBad);
    EXPECT_EQ(mMesh->RemoveBadPolygons(), GetParam().mBad ? 1 : 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), GetParam().mBad ? 1 : 2);
    EXPECT_FALSE(mMesh->CheckSamePointTwice());
}

// Six control points allow corners 0 to 5, so 6 is the first one past them and the good polygon
// uses the last valid one. PointTwice repeats a point that is not next to itself, which comparing
// neighbouring corners would miss.
INSTANTIATE_TEST_SUITE_P(Polygons, MeshBadPolygonTest,
                         ::testing::Values(BadCase{"PointTwice", {0, 1, 0, 2}, true},
                                           BadCase{"TwoCorners", {0, 1}, true}, BadCase{"Empty", {}, true},
                                           BadCase{"MinusOne", {3, -1, 4}, true},
                                           BadCase{"MinusFive", {3, -5, 4}, true},
                                           BadCase{"PastThePoints", {3, 4, 6}, true},
                                           BadCase{"Huge", {3, 1000000, 4}, true}, BadCase{"Clean", {3, 4, 5}, false}),
                         MeshCaseName());

TEST_F(MeshCleanupTest, RemoveBadPolygonsMatchesRemovingOneByOne)
{
    // Polygons 1, 4 and 6 are bad; 1 and 4 share sides with good ones.
    Build(mMesh, 8, {{0, 1, 2}, {1, 2, 1}, {2, 1, 3}, {3, 4, 5}, {4, 3}, {5, 4, 6, 7}, {6, 9, 7}});
    mMesh->BuildMeshEdgeArray();
    AddElements();
    OzmMesh* oneByOne = OzmMesh::Create(mManager, "copy");
    oneByOne->CopyFrom(*mMesh);
    // Goes from the highest index down, because a removal shifts the polygons after it. Taking 1
    // first would turn polygon 4 into 3.
    for (int p : {6, 4, 1}) ASSERT_EQ(oneByOne->RemovePolygon(p), p);

    EXPECT_EQ(mMesh->RemoveBadPolygons(), 3);
    // Removing in one pass must leave the same corners, edges and element values as the single
    // removals, including shared sides that move to a good neighbour.
    EXPECT_TRUE(Take(mMesh) == Take(oneByOne));
    EXPECT_EQ(mMesh->GetPolygonCount(), 4);
}

TEST_F(MeshCleanupTest, RemoveDuplicatedEdgesChecksTheWholeListFirst)
{
    Build(mMesh, 4, {{0, 1, 2, 3}, {0, 2, 1, 3}});
    mMesh->SetMeshEdgeCount(6);
    // Edge h starts at corner h, so edges 0 to 3 are the sides of the first quad, and 4 and 5 are
    // the first two of the second.
    for (int h = 0; h < 6; ++h) mMesh->SetMeshEdge(h, h);
    AddElements();
    const Snapshot before = Take(mMesh);
    struct Case
    {
        std::vector<int> mList;
        int mAnswer;
    };
    // The list must rise strictly and stay within edges 0 to 5. Each refused list also holds the
    // valid edge 2, so an unchanged mesh shows that nothing was removed before the fault was
    // found. An empty list is accepted and removes nothing.
    for (const Case& c : {Case{{2, 6}, -1}, Case{{5, 2}, -1}, Case{{2, 2}, -1}, Case{{-1, 2}, -1}, Case{{}, 0}})
    {
        OzmArray<int> list;
        for (int e : c.mList) list.Add(e);
        EXPECT_EQ(mMesh->RemoveDuplicatedEdges(list), c.mAnswer);
        EXPECT_TRUE(Take(mMesh) == before);
    }
    OzmArray<int> list;
    list.Add(2);
    list.Add(5);
    // Edge 5 is side 2-1, edge 1 reversed, but edge 2 is the only 2-3 in the array. Both go, so
    // the call removes what is listed without asking whether it is a duplicate.
    EXPECT_EQ(mMesh->RemoveDuplicatedEdges(list), 2);
    const Snapshot after = Take(mMesh);
    EXPECT_EQ(after.mEdges, (std::vector<int>{0, 1, 3, 4}));
    // The values 1002 and 1005 leave together with their edges.
    EXPECT_EQ(after.mSmoothing, (std::vector<int>{1000, 1001, 1003, 1004}));
    EXPECT_EQ(after.mCreases, after.mSmoothing);
}

}  // namespace
