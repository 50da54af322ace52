/*
 * Checks merging the meshes of several nodes into one: which user data survives, how a node
 * without a mesh is refused, and how often large memory blocks are regrown. Each test creates its
 * source nodes in the fixture's scene, collects them in an array, passes it to the converter and
 * reads the mesh of the returned node. The growth test also swaps the process-wide memory hooks
 * for counting ones while the merge runs.
 */
#include <vector>

#include "converter_fixture.h"
#include "geometry/layer_elements.h"
#include "objects/data_type.h"
#include "scenegraph/node.h"
#include "scenegraph/scene.h"

namespace {

using Element = OzmLayerElement;

struct MergeUserDataTest : ConverterTest
{
    // Initialized after the base fixture's constructor, so mManager is already set here.
    OzmScene* mScene = OzmScene::Create(mManager, "scene");

    // A node holding a one-triangle mesh with a by-polygon user-data element
    // whose int column is named name.
    OzmNode* Node(const char* name, std::vector<int> rows, std::vector<int> index)
    {
        OzmNode* node = OzmNode::Create(mScene, "");
        OzmMesh* mesh = NewMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
        node->SetNodeAttribute(mesh);
        OzmArray<OzmDataType> types;
        types.Add(OzmIntDT);
        OzmArray<const char*> names;
        names.Add(name);
        OzmLayerElementUserData* data = OzmLayerElementUserData::Create(mesh, "extra", 7, types, names);
        data->SetMappingMode(Element::eByPolygon);
        // With an index, each polygon's entry picks its row; without one, polygon i reads row i.
        data->SetReferenceMode(index.empty() ? Element::eDirect : Element::eIndexToDirect);
        for (int row : rows) data->GetDirectArrayVoid(0)->Add(&row, eOzmInt);
        for (int i : index) data->GetIndexArray().Add(i);
        mesh->CreateLayer();
        mesh->GetLayer(0)->SetUserData(data);
        return node;
    }

    // Reads the rows of column 0 as stored, without going through the index, so it gives
    // per-polygon values only for an element in direct mode.
    static std::vector<int> Column(const OzmLayerElementUserData* data)
    {
        std::vector<int> values;
        for (int i = 0; i < data->GetDirectArrayVoid(0)->GetCount(); ++i)
        {
            int value = 0;
            data->GetDirectArrayVoid(0)->GetAt(i, &value, eOzmInt);
            values.push_back(value);
        }
        return values;
    }
};

TEST_F(MergeUserDataTest, ColumnsAreReadThroughEachSourcesIndex)
{
    OzmArray<OzmNode*> nodes;
    // The single polygon has index 1, so it uses row 11; row 10 is unreferenced and must not reach
    // the merged column.
    nodes.Add(Node("id", {10, 11}, {1}));
    nodes.Add(Node("id", {20}, {}));
    OzmNode* merged = mConverter.MergeMeshes(nodes, "merged", mScene);
    ASSERT_NE(merged, nullptr);
    const OzmLayerElementUserData* data = merged->GetMesh()->GetElementUserData(0);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetId(), 7);
    EXPECT_STREQ(data->GetDataName(0), "id");
    EXPECT_EQ(data->GetMappingMode(), Element::eByPolygon);
    EXPECT_EQ(data->GetReferenceMode(), Element::eDirect);
    EXPECT_EQ(Column(data), (std::vector<int>{11, 20}));
}

TEST_F(MergeUserDataTest, ColumnsThatDifferAreNotMerged)
{
    OzmArray<OzmNode*> nodes;
    nodes.Add(Node("id", {10}, {}));
    nodes.Add(Node("other", {20}, {}));
    OzmNode* merged = mConverter.MergeMeshes(nodes, "merged", mScene);
    // Differing column names don't fail the merge: the user data is dropped, but the 3 + 3 control
    // points are still joined.
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->GetMesh()->GetElementUserData(0), nullptr);
    EXPECT_EQ(merged->GetMesh()->GetControlPointsCount(), 6);
}

TEST_F(MergeUserDataTest, NodeWithoutMeshIsRefusedWithAMessage)
{
    OzmArray<OzmNode*> nodes;
    nodes.Add(Node("id", {10}, {}));
    nodes.Add(OzmNode::Create(mScene, "bare"));
    // Counted after both sources exist, so a refused merge that left a new node in the scene would
    // show.
    const int members = mScene->GetSrcObjectCount();
    EXPECT_EQ(mConverter.MergeMeshes(nodes, "merged", mScene), nullptr);
    EXPECT_STREQ(mConverter.GetLastErrorString(), "MergeMeshes: node 1 has no mesh");
    EXPECT_EQ(mScene->GetSrcObjectCount(), members);
}

}  // namespace

// Counts the growth of blocks already held of 1 KiB and more, the copies a
// merged array pays (the sources' small scratch arrays stay below); new
// blocks and frees pass through.
class GrowthCountingHooks
{
public:
    GrowthCountingHooks() : mSaved(OzmGetMemoryHooks())
    {
        // The counter is shared by all instances, so it restarts before the counting hook is
        // installed.
        sGrowths = 0;
        OzmSetMemoryHooks({&std::free, &std::malloc, &std::calloc, &Realloc}, true);
    }
    ~GrowthCountingHooks() { OzmSetMemoryHooks(mSaved); }
    static int Growths() { return sGrowths; }

private:
    static void* Realloc(void* block, size_t size)
    {
        // A null block is a first allocation, not a growth; size is the new size, as realloc isn't
        // told the old one.
        if (block && size >= 1024) ++sGrowths;
        return std::realloc(block, size);
    }
    static inline int sGrowths = 0;
    OzmMemoryHooks mSaved;
};

// Merging source after source appends polygons, corners and edges to the
// same arrays: they must grow by doubling (or once to the total), not by
// each source's share, which made a merge of many meshes quadratic.
TEST_F(MergeUserDataTest, ManySourcesGrowTheMergedArraysAFewTimes)
{
    constexpr int kSources = 400;
    OzmArray<OzmNode*> nodes;
    for (int i = 0; i < kSources; ++i)
    {
        OzmNode* node = OzmNode::Create(mScene, "");
        OzmMesh* mesh = UnitQuad();
        mesh->BuildMeshEdgeArray();
        node->SetNodeAttribute(mesh);
        nodes.Add(node);
    }
    OzmNode* merged = nullptr;
    int growths = 0;
    {
        // The scope limits counting to the merge: the sources are built before it, and the saved
        // hooks are back before the checks run.
        GrowthCountingHooks hooks;
        merged = mConverter.MergeMeshes(nodes, "merged", mScene);
        growths = GrowthCountingHooks::Growths();
    }
    ASSERT_NE(merged, nullptr);
    const OzmMesh* mesh = merged->GetMesh();
    ASSERT_EQ(mesh->GetPolygonCount(), kSources);
    ASSERT_EQ(mesh->GetMeshEdgeCount(), 4 * kSources);
    for (int i = 0; i < kSources; ++i)
    {
        // Source i starts at corner, point and edge 4 * i; for i = 2 the last corner is point 11
        // and the third edge is 10.
        EXPECT_EQ(mesh->GetPolygonVertexIndex(i), 4 * i);
        EXPECT_EQ(mesh->GetPolygonVertex(i, 3), 4 * i + 3);
        EXPECT_EQ(mesh->GetMeshEdgeArray().GetAt(4 * i + 2), 4 * i + 2);
    }
    // At 16 bytes of four-byte corners per quad, an array reaches 1 KiB at source 64, so growing
    // per source would count over 300 times; doubling up to 6400 bytes takes a handful.
    EXPECT_LT(growths, 100);
}
