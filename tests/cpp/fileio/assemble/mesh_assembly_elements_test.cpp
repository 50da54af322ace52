// Whole lists handed to the mesh assembly: points and polygons in one call,
// layer elements of every kind in any layer, how they mix with corners
// given one by one, and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "fileio/assemble/mesh_assembly.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/mesh.h"
#include "objects/manager.h"
#include "objects/status.h"

namespace {
// A square and a triangle over five points: polygon 0 is 0 1 2 3, polygon
// 1 is 1 4 2.
const double kPoints[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 2, 0.5, 0};
// Polygon p runs from its start to the next one's start, and the last runs to the end of the
// corner list: corners 0..3 and 4..6.
const int kStarts[] = {0, 4};
// One point index a corner, seven in all, the polygons back to back.
const int kCorners[] = {0, 1, 2, 3, 1, 4, 2};

// Gives each test a manager and an empty mesh of its own, so a refused build can be checked by the
// mesh still being empty.
class MeshAssemblyElementsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mManager = OzmManager::Create();
        mMesh = OzmMesh::Create(mManager, "mesh");
    }
    // Only the manager is destroyed here; the mesh was created through it.
    void TearDown() override { mManager->Destroy(); }

    OzmManager* mManager = nullptr;
    OzmMesh* mMesh = nullptr;
};

// Hands over points, polygons and eight elements in one assembly, builds once, then reads each
// element back from its layer. The same table drives both halves, so a new row is added and
// checked without further code, unless it brings a kind the switch does not know.
TEST_F(MeshAssemblyElementsTest, WholeListsBuildEveryKindInItsLayer)
{
    // Four doubles an item; a UV reads the first two, a smoothing the first.
    const double values[] = {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1, 1.2};
    // One index for each of the seven corners, into items 0..2.
    const int byCorner[] = {2, 1, 0, 1, 2, 0, 1};
    // One index for each of the two polygons; item 2 is then used by no polygon but must still
    // arrive in the direct array.
    const int byPolygon[] = {1, 0};
    // One material a polygon, -1 for none. The 3 is accepted although no material was connected to
    // the mesh.
    const int materials[] = {3, -1};

    OzmMeshAssembly assembly;
    assembly.AddPoints(kPoints, 5);
    assembly.AddPolygons(kStarts, 2, kCorners, 7, materials);
    // What is given to the assembly, plus in mType the type under which the layer is asked for the
    // result.
    struct Given
    {
        OzmMeshAssembly::EElement mKind;
        int mLayer;
        OzmLayerElement::EMappingMode mMapping;
        OzmLayerElement::EReferenceMode mReference;
        const int* mIndices;
        int mIndexCount;
        OzmLayerElement::EType mType;
    };
    // Layer 2 holds a UV and nothing else, and UVs appear in two layers, so an element put into
    // the wrong layer is noticed. The material row goes to layer 1 because the materials given
    // with the polygons take layer 0.
    const Given given[] = {
        {OzmMeshAssembly::eElementNormal, 0, OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect,
         byCorner, 7, OzmLayerElement::eNormal},
        {OzmMeshAssembly::eElementUV, 0, OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect, byCorner,
         7, OzmLayerElement::eUV},
        {OzmMeshAssembly::eElementUV, 2, OzmLayerElement::eByPolygon, OzmLayerElement::eIndexToDirect, byPolygon, 2,
         OzmLayerElement::eUV},
        {OzmMeshAssembly::eElementColor, 1, OzmLayerElement::eByPolygonVertex, OzmLayerElement::eIndexToDirect,
         byCorner, 7, OzmLayerElement::eVertexColor},
        {OzmMeshAssembly::eElementTangent, 1, OzmLayerElement::eByPolygon, OzmLayerElement::eIndexToDirect, byPolygon,
         2, OzmLayerElement::eTangent},
        {OzmMeshAssembly::eElementBinormal, 1, OzmLayerElement::eByPolygon, OzmLayerElement::eDirect, nullptr, 0,
         OzmLayerElement::eBiNormal},
        {OzmMeshAssembly::eElementSmoothing, 0, OzmLayerElement::eByPolygon, OzmLayerElement::eDirect, nullptr, 0,
         OzmLayerElement::eSmoothing},
        {OzmMeshAssembly::eElementMaterial, 1, OzmLayerElement::eByPolygon, OzmLayerElement::eIndexToDirect, byPolygon,
         2, OzmLayerElement::eMaterial},
    };
    for (const Given& g : given)
    {
        OzmMeshAssembly::Element element;
        element.mKind = g.mKind;
        element.mLayer = g.mLayer;
        element.mMapping = g.mMapping;
        element.mReference = g.mReference;
        element.mValues = values;
        // The step from one item to the next, in doubles: item i begins at values[4 * i], whatever
        // number of them the kind reads.
        element.mWidth = 4;
        // A direct element by polygon needs one value for each of the two polygons; an indexed one
        // gets all three items the twelve doubles hold.
        element.mValueCount = g.mReference == OzmLayerElement::eDirect ? 2 : 3;
        element.mIndices = g.mIndices;
        element.mIndexCount = g.mIndexCount;
        assembly.AddElement(element);
    }
    OzmStatus status;
    ASSERT_TRUE(assembly.Build(*mMesh, status)) << status.GetErrorString();

    ASSERT_EQ(mMesh->GetControlPointsCount(), 5);
    // The points are given as three doubles each; the fourth component is filled with 1.
    EXPECT_EQ(mMesh->GetControlPointAt(4), OzmVector4(2, 0.5, 0, 1));
    ASSERT_EQ(mMesh->GetPolygonCount(), 2);
    EXPECT_EQ(mMesh->GetPolygonSize(0), 4);
    // Polygon 1 starts at corner 4, so its corner 1 is kCorners[5 - 0], the point 4.
    EXPECT_EQ(mMesh->GetPolygonVertex(1, 1), 4);
    OzmLayerElementMaterial* polygonMaterials = mMesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(polygonMaterials, nullptr);
    EXPECT_EQ(polygonMaterials->GetMappingMode(), OzmLayerElement::eByPolygon);
    EXPECT_EQ(polygonMaterials->GetIndexArray().GetAt(0), 3);
    EXPECT_EQ(polygonMaterials->GetIndexArray().GetAt(1), -1);
    // The highest layer named is 2, so layers 0, 1 and 2 exist.
    EXPECT_EQ(mMesh->GetLayerCount(), 3);

    for (const Given& g : given)
    {
        SCOPED_TRACE(std::to_string(int(g.mKind)) + " in layer " + std::to_string(g.mLayer));
        OzmLayer* layer = mMesh->GetLayer(g.mLayer);
        ASSERT_NE(layer, nullptr);
        OzmLayerElement* element = layer->GetLayerElementOfType(g.mType);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->GetMappingMode(), g.mMapping);
        if (g.mKind != OzmMeshAssembly::eElementSmoothing)
        {
            EXPECT_EQ(element->GetReferenceMode(), g.mReference);
        }
        const int items = g.mReference == OzmLayerElement::eDirect ? 2 : 3;
        // Each kind's index array, read through the element's own class.
        OzmLayerElementArrayTemplate<int>* indices = nullptr;
        // The cast must match the kind, since the layer returns the common base class. Each case
        // checks the direct array and leaves the index array in indices for the common check after
        // the switch.
        switch (g.mKind)
        {
        case OzmMeshAssembly::eElementNormal:
        case OzmMeshAssembly::eElementTangent:
        case OzmMeshAssembly::eElementBinormal:
        {
            auto& direct = static_cast<OzmLayerElementTemplate<OzmVector4>*>(element)->GetDirectArray();
            indices = static_cast<OzmLayerElementTemplate<OzmVector4>*>(element)->GetIndexArrayPointer();
            ASSERT_EQ(direct.GetCount(), items);
            // Item 1 covers doubles 4..7 of values.
            EXPECT_EQ(direct.GetAt(1), OzmVector4(0.5, 0.6, 0.7, 0.8));
            break;
        }
        case OzmMeshAssembly::eElementUV:
        {
            auto& direct = static_cast<OzmLayerElementUV*>(element)->GetDirectArray();
            indices = static_cast<OzmLayerElementUV*>(element)->GetIndexArrayPointer();
            ASSERT_EQ(direct.GetCount(), items);
            // Item 2 starts at double 8; the 1.1 and 1.2 after the pair are skipped.
            EXPECT_EQ(direct.GetAt(2), OzmVector2(0.9, 1.0));
            break;
        }
        case OzmMeshAssembly::eElementColor:
        {
            auto& direct = static_cast<OzmLayerElementVertexColor*>(element)->GetDirectArray();
            indices = static_cast<OzmLayerElementVertexColor*>(element)->GetIndexArrayPointer();
            ASSERT_EQ(direct.GetCount(), items);
            // The fourth double becomes the alpha.
            EXPECT_EQ(direct.GetAt(1), OzmColor(0.5, 0.6, 0.7, 0.8));
            break;
        }
        case OzmMeshAssembly::eElementSmoothing:
        {
            // 0.1 and 0.5 rounded.
            auto& direct = static_cast<OzmLayerElementSmoothing*>(element)->GetDirectArray();
            indices = static_cast<OzmLayerElementSmoothing*>(element)->GetIndexArrayPointer();
            ASSERT_EQ(direct.GetCount(), 2);
            EXPECT_EQ(direct.GetAt(0), 0);
            // The second smoothing value is values[4], as the step is four doubles here too, and
            // its half goes up to 1.
            EXPECT_EQ(direct.GetAt(1), 1);
            break;
        }
        case OzmMeshAssembly::eElementMaterial:
            // A material element is checked by its indices alone.
            indices = static_cast<OzmLayerElementMaterial*>(element)->GetIndexArrayPointer();
            break;
        default:
            break;
        }
        // A direct element has no indices to compare, so it must leave before the pointer is
        // required to be non-null.
        if (g.mReference == OzmLayerElement::eDirect) continue;
        ASSERT_NE(indices, nullptr);
        ASSERT_EQ(indices->GetCount(), g.mIndexCount);
        for (int i = 0; i < g.mIndexCount; ++i) EXPECT_EQ(indices->GetAt(i), g.mIndices[i]) << "index " << i;
    }
}

// Whole polygons after corners given one by one: the bulk corners name no
// value of an attribute the earlier corners used, and the earlier polygons
// have no material where the later ones bring materials.
TEST_F(MeshAssemblyElementsTest, WholePolygonsAfterSingleCornersNameNothingOfTheirs)
{
    OzmMeshAssembly assembly;
    assembly.AddPoints(kPoints, 5);
    // The five normals are equal because the test looks at the indices, not at the values.
    for (int i = 0; i < 5; ++i) assembly.AddNormal(OzmVector4(0, 0, 1, 0));
    // Normals following the points so far.
    assembly.BeginPolygon();
    // The second argument is the normal's index, here the same as the point's. The triangle gets
    // no end call; the whole polygons that follow start new ones after its three corners.
    for (int point : {0, 1, 2}) assembly.AddCorner(point, point);
    // These belong to the two polygons of the next call, not to the triangle already there.
    const int materials[] = {2, 0};
    assembly.AddPolygons(kStarts, 2, kCorners, 7, materials);
    OzmStatus status;
    ASSERT_TRUE(assembly.Build(*mMesh, status)) << status.GetErrorString();

    ASSERT_EQ(mMesh->GetPolygonCount(), 3);
    // Polygon 2 is the second of the list, so the starts count from the list's own first corner,
    // not from the mesh's.
    EXPECT_EQ(mMesh->GetPolygonVertex(2, 1), 4);
    OzmLayerElementNormal* normals = mMesh->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    auto& indices = normals->GetIndexArray();
    // Three single corners and seven from the list. The array has an entry for each corner, also
    // for those without a normal.
    ASSERT_EQ(indices.GetCount(), 10);
    EXPECT_EQ(indices.GetAt(2), 2);
    for (int c = 3; c < 10; ++c) EXPECT_EQ(indices.GetAt(c), OzmMeshAssembly::kUnmapped) << "corner " << c;
    OzmLayerElementMaterial* polygonMaterials = mMesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(polygonMaterials, nullptr);
    ASSERT_EQ(polygonMaterials->GetIndexArray().GetCount(), 3);
    // The triangle came before any material was given, so its entry is filled with -1 and the
    // list's materials stay with polygons 1 and 2.
    EXPECT_EQ(polygonMaterials->GetIndexArray().GetAt(0), -1);
    EXPECT_EQ(polygonMaterials->GetIndexArray().GetAt(1), 2);
    EXPECT_EQ(polygonMaterials->GetIndexArray().GetAt(2), 0);
}

// One index that must be refused, with the exact message expected for it.
struct ElementRefusal
{
    const char* mName;
    OzmMeshAssembly::EElement mKind;
    // Put at position 5 of an otherwise valid index list.
    int mBadIndex;
    const char* mText;
};

// Takes the manager and mesh from the fixture and adds the parameter, so SetUp and TearDown run
// for each refusal as well.
class MeshAssemblyElementRefusal : public MeshAssemblyElementsTest, public ::testing::WithParamInterface<ElementRefusal>
{};

// Builds a valid mesh with one element that has a single bad index, and expects the whole build to
// be refused.
TEST_P(MeshAssemblyElementRefusal, NamesTheElementAndLeavesTheMeshAlone)
{
    const ElementRefusal& c = GetParam();
    // Two items of four doubles, so 0 and 1 are the valid indices, the 0..1 of the messages.
    const double values[] = {0, 0, 1, 0, 0, 1, 0, 0};
    int indices[] = {0, 1, 1, 0, 0, 1, 0};
    // Position 5 is corner 1 of the second polygon and gives the "at 5" in the messages. A bad
    // index in the middle shows that the list is checked beyond its first entry.
    indices[5] = c.mBadIndex;
    OzmMeshAssembly assembly;
    assembly.AddPoints(kPoints, 5);
    assembly.AddPolygons(kStarts, 2, kCorners, 7);
    OzmMeshAssembly::Element element;
    element.mKind = c.mKind;
    element.mLayer = 1;
    element.mValues = values;
    element.mWidth = 4;
    element.mValueCount = 2;
    element.mIndices = indices;
    element.mIndexCount = 7;
    assembly.AddElement(element);
    OzmStatus status;
    EXPECT_FALSE(assembly.Build(*mMesh, status));
    EXPECT_EQ(status.GetCode(), OzmStatus::eIndexOutOfRange);
    EXPECT_STREQ(status.GetErrorString(), c.mText);
    // The points and polygons were valid by themselves, yet none may reach the mesh: a refused
    // build must not leave it half filled.
    EXPECT_EQ(mMesh->GetControlPointsCount(), 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
}

// The indices lie just past a limit: 2 with two values, and -2 where a material may be -1 for
// none. For a UV -1 is already refused.
INSTANTIATE_TEST_SUITE_P(Cases, MeshAssemblyElementRefusal,
                         ::testing::Values(ElementRefusal{"NormalPastItsValues", OzmMeshAssembly::eElementNormal, 2,
                                                          "layer 1 normal index 2 at 5 outside 0..1"},
                                           ElementRefusal{"UVUnmapped", OzmMeshAssembly::eElementUV, -1,
                                                          "layer 1 UV index -1 at 5 outside 0..1"},
                                           ElementRefusal{"MaterialBelowNone", OzmMeshAssembly::eElementMaterial, -2,
                                                          "layer 1 material index -2 at 5 below -1"}),
                         [](const ::testing::TestParamInfo<ElementRefusal>& param) {
                             return std::string(param.param.mName);
                         });
}  // namespace
