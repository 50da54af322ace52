/*
 * Checks that a mesh's subdivision settings read back as set, and that creases and holes go
 * through layer elements instead of fields on the mesh. The index-based setters write into the
 * direct array of an element the test has created, mapped and sized beforehand. They return false
 * when the element, its mapping or the index does not fit, so each test sets up the element first
 * and then probes its edges.
 */
#include "mesh_fixture.h"

namespace {

TEST_F(MeshTest, SubdivisionSettings)
{
    // Negative division levels are clamped to 0, not refused, so the getter never reports the -3
    // passed here.
    mMesh->SetMeshPreviewDivisionLevels(-3);
    EXPECT_EQ(mMesh->GetMeshPreviewDivisionLevels(), 0);
    mMesh->SetMeshPreviewDivisionLevels(5);
    EXPECT_EQ(mMesh->GetMeshPreviewDivisionLevels(), 5);
    mMesh->SetMeshRenderDivisionLevels(-1);
    EXPECT_EQ(mMesh->GetMeshRenderDivisionLevels(), 0);
    mMesh->SetBoundaryRule(OzmMesh::eCreaseEdge);
    EXPECT_EQ(mMesh->GetBoundaryRule(), OzmMesh::eCreaseEdge);
    mMesh->SetMeshSmoothness(OzmMesh::eMedium);
    mMesh->SetDisplaySubdivisions(true);
    mMesh->SetPreserveHardEdges(true);
    EXPECT_EQ(mMesh->GetMeshSmoothness(), OzmMesh::eMedium);
    EXPECT_TRUE(mMesh->GetDisplaySubdivisions());
    EXPECT_TRUE(mMesh->GetPreserveHardEdges());
}

TEST_F(MeshTest, EdgeCreasesNeedAByEdgeDirectElement)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    OzmArray<double> values;
    values.Add(0.5);
    values.Add(0.25);
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfo(0, 1.0));
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfoArray(&values));
    OzmLayerElementCrease* creases = mMesh->CreateElementEdgeCrease();
    creases->SetMappingMode(OzmLayerElement::eByEdge);
    // Usable, but holding no value.
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfo(0, 1.0));
    // The two triangles share one side, which leaves 3 + 3 - 1 = 5 edges, so valid indices run
    // from 0 to 4.
    creases->GetDirectArray().SetCount(5);
    EXPECT_TRUE(mMesh->SetEdgeCreaseInfo(4, 2.0));
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfo(5, 1.0));
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfo(-1, 1.0));
    // Two values against five entries is accepted: entries 0 and 1 are overwritten and entry 4
    // keeps the 2.0 written above.
    EXPECT_TRUE(mMesh->SetEdgeCreaseInfoArray(&values));
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfoArray(nullptr));
    EXPECT_EQ(mMesh->GetEdgeCreaseInfo(0), 0.5);
    EXPECT_EQ(mMesh->GetEdgeCreaseInfo(1), 0.25);
    EXPECT_EQ(mMesh->GetEdgeCreaseInfo(4), 2.0);
    // An index past the end reads as 0.0, the same answer as for an edge without a crease.
    EXPECT_EQ(mMesh->GetEdgeCreaseInfo(5), 0.0);
    OzmLayerElementArrayTemplate<double>* array = nullptr;
    ASSERT_TRUE(mMesh->GetEdgeCreaseInfoArray(&array));
    EXPECT_EQ(array, creases->GetDirectArrayPointer());

    // Mapped by polygon, the element is not used.
    creases->SetMappingMode(OzmLayerElement::eByPolygon);
    EXPECT_EQ(mMesh->GetEdgeCreaseInfo(0), 0.0);
    EXPECT_FALSE(mMesh->SetEdgeCreaseInfo(0, 1.0));
    EXPECT_FALSE(mMesh->GetEdgeCreaseInfoArray(&array));
}

// The first layer holding the element is used, here layer 1.
TEST_F(MeshTest, VertexCreasesAndHolesOfTheFirstLayerThatHasThem)
{
    Build(mMesh, 4, {{0, 1, 2}, {2, 1, 3}, {0, 2, 3}, {1, 2, 3}});
    // Layer 0 gets neither element from this test, so the lookup has to go on to layer 1 to find
    // them.
    mMesh->CreateLayer();
    mMesh->CreateLayer();
    OzmLayer* layer = mMesh->GetLayer(1);
    OzmLayerElementCrease* creases = OzmLayerElementCrease::Create(mMesh, "");
    layer->SetVertexCrease(creases);
    creases->SetMappingMode(OzmLayerElement::eByControlPoint);
    creases->GetDirectArray().SetCount(4);
    EXPECT_TRUE(mMesh->SetVertexCreaseInfo(3, 0.75));
    EXPECT_FALSE(mMesh->SetVertexCreaseInfo(4, 0.75));
    EXPECT_EQ(creases->GetDirectArray().GetAt(3), 0.75);
    EXPECT_EQ(mMesh->GetVertexCreaseInfo(3), 0.75);

    OzmLayerElementHole* holes = OzmLayerElementHole::Create(mMesh, "");
    layer->SetHole(holes);
    holes->SetMappingMode(OzmLayerElement::eByPolygon);
    holes->GetDirectArray().SetCount(4);
    EXPECT_FALSE(mMesh->GetPolyHoleInfo(2));
    EXPECT_TRUE(mMesh->SetPolyHoleInfo(2, true));
    EXPECT_TRUE(mMesh->GetPolyHoleInfo(2));
    EXPECT_EQ(Items(holes->GetDirectArray()), (std::vector<int>{0, 0, 1, 0}));
    OzmArray<bool> flags;
    flags.Add(true);
    // One flag for four polygons changes entry 0 only, so the hole set earlier on polygon 2
    // survives.
    EXPECT_TRUE(mMesh->SetPolyHoleInfoArray(&flags));
    EXPECT_EQ(Items(holes->GetDirectArray()), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_FALSE(mMesh->SetPolyHoleInfo(4, true));
}

}  // namespace
