/*
 * Builds meshes by several routes and checks the polygons, corners, layer elements and settings
 * that result. A table of named cases runs against a fresh fixture mesh each, covering
 * corner-by-corner building, range checks, reset and copy. The polygon list tests then treat
 * BeginPolygon and AddPolygon as the reference and require the bulk routes to give the same
 * records, corners and by-polygon index arrays. In such a list a complemented value ends its
 * polygon.
 */
#include <climits>
#include <functional>
#include <ostream>
#include <string>

#include "mesh_fixture.h"
#include "support/param_names.h"

namespace {

// Answers null both when the mesh has no layer and when layer 0 has no material element, so
// callers assert on the result before using it.
OzmLayerElementMaterial* Materials(OzmMesh* mesh)
{
    return mesh->GetLayer(0) ? mesh->GetLayer(0)->GetMaterials() : nullptr;
}

struct BuildCase
{
    const char* mName;
    std::function<void(OzmMesh*)> mCheck;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in failures, where
// it would otherwise dump the bytes of the struct.
void PrintTo(const BuildCase& c, std::ostream* os)
{
    *os << c.mName;
}

// An ASSERT in one of these lambdas returns from that lambda only, which ends the case because the
// test body does nothing after the call.
const BuildCase kBuildCases[] = {
    {"begin twice keeps an empty first polygon",
     [](OzmMesh* mesh) {
         mesh->BeginPolygon();
         mesh->BeginPolygon();
         mesh->AddPolygon(0);
         EXPECT_EQ(mesh->GetPolygonCount(), 2);
         EXPECT_EQ(mesh->GetPolygonSize(0), 0);
         EXPECT_EQ(mesh->GetPolygonSize(1), 1);
         // The empty polygon 0 takes no corners, so polygon 1 also starts at corner 0.
         EXPECT_EQ(mesh->GetPolygonVertexIndex(1), 0);
         EXPECT_FALSE(mesh->IsTriangleMesh());
     }},
    {"material 3 makes an element that records nothing, then 5 is recorded",
     [](OzmMesh* mesh) {
         EXPECT_EQ(mesh->GetLayerCount(), 0);
         mesh->BeginPolygon(3);
         ASSERT_EQ(mesh->GetLayerCount(), 1);
         OzmLayerElementMaterial* materials = Materials(mesh);
         ASSERT_NE(materials, nullptr);
         // The element is created unmapped, and without a by-polygon mapping there is no slot to
         // put the 3 in. It is not stored for later either.
         EXPECT_EQ(materials->GetMappingMode(), OzmLayerElement::eNone);
         EXPECT_EQ(materials->GetIndexArray().GetCount(), 0);
         materials->SetMappingMode(OzmLayerElement::eByPolygon);
         materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
         mesh->BeginPolygon(-1);
         mesh->BeginPolygon(5);
         // Entry 0 is filler for the polygon begun before the mapping was set, and -1 is recorded
         // like any other index.
         EXPECT_EQ(MeshTest::Items(materials->GetIndexArray()), (std::vector<int>{0, -1, 5}));
     }},
    {"a UV index goes to a by-polygon-vertex index-to-direct UV element only",
     [](OzmMesh* mesh) {
         mesh->InitTextureUVIndices(OzmLayerElement::eByPolygonVertex);
         mesh->BeginPolygon();
         mesh->AddPolygon(4);
         mesh->AddPolygon(7, 2);
         OzmLayerElementUV* uvs = mesh->GetLayer(0)->GetUVs();
         // The corner added without a UV index still takes up entry 0, so the 2 lands at entry 1,
         // matching its corner.
         EXPECT_EQ(MeshTest::Items(uvs->GetIndexArray()), (std::vector<int>{0, 2}));
         uvs->SetReferenceMode(OzmLayerElement::eDirect);
         // A direct element has no use for indices, so this third corner leaves the index array at
         // two entries.
         mesh->AddPolygon(8, 3);
         EXPECT_EQ(uvs->GetIndexArray().GetCount(), 2);
     }},
    {"control point -1 is stored as given",
     [](OzmMesh* mesh) {
         mesh->BeginPolygon();
         // Corners are not checked against the control points, of which this mesh has none, so
         // code reading them back must do its own range check.
         mesh->AddPolygon(-1);
         mesh->AddPolygon(12);
         EXPECT_EQ(mesh->GetPolygonVertex(0, 0), -1);
         EXPECT_EQ(mesh->GetPolygonVertex(0, 1), 12);
         ASSERT_NE(mesh->GetPolygonVertices(), nullptr);
         EXPECT_EQ(mesh->GetPolygonVertices()[0], -1);
     }},
    {"out of range queries answer -1",
     [](OzmMesh* mesh) {
         MeshTest::Build(mesh, 3, {{0, 1, 2}});
         EXPECT_EQ(mesh->GetPolygonSize(-1), -1);
         EXPECT_EQ(mesh->GetPolygonSize(1), -1);
         EXPECT_EQ(mesh->GetPolygonVertex(0, 3), -1);
         EXPECT_EQ(mesh->GetPolygonVertex(0, -1), -1);
         EXPECT_EQ(mesh->GetPolygonVertexIndex(99), -1);
         EXPECT_EQ(mesh->GetPolygonGroup(1), -1);
         // An out-of-range polygon is ignored by the setter, and polygon 0 can still be given a
         // group afterwards.
         mesh->SetPolygonGroup(99, 1);
         mesh->SetPolygonGroup(0, 6);
         EXPECT_EQ(mesh->GetPolygonGroup(0), 6);
         EXPECT_TRUE(mesh->IsTriangleMesh());
     }},
    {"reset empties topology, points, layers and settings",
     [](OzmMesh* mesh) {
         MeshTest::Build(mesh, 3, {{0, 1, 2}});
         mesh->BuildMeshEdgeArray();
         // The calls from here to BeginAddMeshEdgeIndex move each setting off its default, so the
         // checks after Reset cannot pass on values that were never changed.
         mesh->InitMaterialIndices(OzmLayerElement::eByPolygon);
         mesh->SetMeshSmoothness(OzmMesh::eFine);
         mesh->SetBoundaryRule(OzmMesh::eCreaseEdge);
         mesh->SetMeshRenderDivisionLevels(4);
         mesh->SetPreserveBorders(true);
         mesh->BeginAddMeshEdgeIndex();
         mesh->Reset();
         EXPECT_EQ(mesh->GetPolygonCount(), 0);
         EXPECT_EQ(mesh->GetPolygonVertexCount(), 0);
         EXPECT_EQ(mesh->GetPolygonVertices(), nullptr);
         EXPECT_EQ(mesh->GetMeshEdgeCount(), 0);
         EXPECT_EQ(mesh->GetControlPointsCount(), 0);
         EXPECT_EQ(mesh->GetElementMaterialCount(), 0);
         EXPECT_FALSE(mesh->IsAddMeshEdgeIndexBuilt());
         EXPECT_EQ(mesh->GetMeshSmoothness(), OzmMesh::eHull);
         EXPECT_EQ(mesh->GetBoundaryRule(), OzmMesh::eLegacy);
         EXPECT_EQ(mesh->GetMeshRenderDivisionLevels(), 0);
         EXPECT_FALSE(mesh->GetPreserveBorders());
         // With no polygons there is none that is not a triangle, so an empty mesh counts as a
         // triangle mesh.
         EXPECT_TRUE(mesh->IsTriangleMesh());
     }},
    {"copy takes topology and settings but not the open edge index",
     [](OzmMesh* mesh) {
         MeshTest::Build(mesh, 4, {{0, 1, 2}, {2, 1, 3}});
         mesh->SetPolygonGroup(1, 9);
         mesh->BuildMeshEdgeArray();
         mesh->SetMeshPreviewDivisionLevels(2);
         mesh->SetPropagateEdgeHardness(true);
         mesh->BeginAddMeshEdgeIndex();
         OzmMesh* copy = OzmMesh::Create(mesh->GetManager(), "copy");
         // The copy gets a polygon of its own first, so a count of 2 afterwards proves that
         // CopyFrom replaces the topology; appending would give 3.
         copy->BeginPolygon();
         copy->AddPolygon(0);
         copy->CopyFrom(*mesh);
         EXPECT_EQ(copy->GetPolygonCount(), 2);
         EXPECT_EQ(copy->GetPolygonGroup(1), 9);
         EXPECT_EQ(copy->GetPolygonVertex(1, 2), 3);
         EXPECT_EQ(MeshTest::Edges(copy), MeshTest::Edges(mesh));
         EXPECT_EQ(copy->GetMeshPreviewDivisionLevels(), 2);
         EXPECT_TRUE(copy->GetPropagateEdgeHardness());
         EXPECT_FALSE(copy->IsAddMeshEdgeIndexBuilt());
         EXPECT_EQ(copy->GetControlPointsCount(), 4);
     }},
};

struct MeshBuildTest : MeshTest, ::testing::WithParamInterface<BuildCase>
{};

TEST_P(MeshBuildTest, BuildsAndAnswers)
{
    GetParam().mCheck(mMesh);
}

INSTANTIATE_TEST_SUITE_P(Cases, MeshBuildTest, ::testing::ValuesIn(kBuildCases),
                         [](const ::testing::TestParamInfo<BuildCase>& caseInfo) {
                             // GoogleTest names may hold only letters, digits and underscores,
                             // while the case names contain spaces and commas, so the helper makes
                             // a valid name from index and text.
                             return OzmParamName(caseInfo.index, caseInfo.param.mName);
                         });

TEST_F(MeshTest, CreatedThroughTheManagerAsAMeshAttribute)
{
    ASSERT_NE(mMesh, nullptr);
    EXPECT_TRUE(mMesh->Is(OzmGeometry::ClassId));
    EXPECT_EQ(mMesh->GetAttributeType(), OzmNodeAttribute::eMesh);
    // The cast gives the null pointer a type, so that the call for an OzmObject container is the
    // one tested.
    EXPECT_EQ(OzmMesh::Create(static_cast<OzmObject*>(nullptr), "none"), nullptr);
    OzmMesh* inside = OzmMesh::Create(static_cast<OzmObject*>(mMesh), "inside");
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetPolygonCount(), 0);
}

// A corner added before any polygon begins one with the defaults instead
// of growing a record that does not exist.
TEST_F(MeshTest, AddPolygonFirstBeginsAPolygon)
{
    mMesh->AddPolygon(0);
    mMesh->AddPolygon(1);
    EXPECT_EQ(mMesh->GetPolygonCount(), 1);
    EXPECT_EQ(mMesh->GetPolygonSize(0), 2);
    EXPECT_EQ(mMesh->GetPolygonGroup(0), -1);
}

TEST_F(MeshTest, BeginPolygonExtRecordsEveryChannelMappedByPolygon)
{
    int textures[17];
    // A channel left at -1 gets no element, as the bump check below shows. Only entries 0 and 16,
    // the diffuse and displacement vector channels, are set.
    for (int k = 0; k < 17; ++k) textures[k] = -1;
    textures[0] = 4;
    textures[16] = 6;
    mMesh->BeginPolygonExt(2, textures);
    OzmLayer* layer = mMesh->GetLayer(0);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->GetMaterials(), nullptr);
    OzmLayerElementTexture* diffuse = layer->GetTextures(OzmLayerElement::eTextureDiffuse);
    OzmLayerElementTexture* vector = layer->GetTextures(OzmLayerElement::eTextureDisplacementVector);
    ASSERT_NE(diffuse, nullptr);
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(layer->GetTextures(OzmLayerElement::eTextureBump), nullptr);
    diffuse->SetMappingMode(OzmLayerElement::eByPolygon);
    // Sized exactly to the polygon count, the last entry set.
    diffuse->GetIndexArray().SetCount(5);
    textures[0] = 8;
    mMesh->BeginPolygonExt(-1, textures);
    // The five entries are cut to the two polygons. Entry 0 stays 0 because the 4 came before the
    // element was mapped by polygon, and entry 1 takes the 8.
    EXPECT_EQ(Items(diffuse->GetIndexArray()), (std::vector<int>{0, 8}));
    // The vector channel was passed 6 both times but was never mapped, so it records nothing.
    EXPECT_EQ(vector->GetIndexArray().GetCount(), 0);
}

TEST_F(MeshTest, CompactMemoryKeepsTheContent)
{
    TwoTriangles();
    mMesh->BuildMeshEdgeArray();
    mMesh->CompactMemory();
    // Edges are listed by the corner they start at. Corner 3 runs from point 2 to 1, the side
    // already listed from corner 1, so 3 is absent.
    EXPECT_EQ(Edges(mMesh), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(mMesh->GetPolygonVertex(1, 2), 3);
}

}  // namespace

// The one-pass polygon list against BeginPolygon/AddPolygon per corner, on
// meshes that already hold polygons and by-polygon material and texture
// elements, with lists that end open, hold empty runs' neighbours, and
// values at the ends of the int range.
struct PolygonListTest : MeshTest
{
    // The same start for both meshes: a polygon, and by-polygon elements
    // whose index arrays are shorter or longer than the polygon count.
    static void Prepare(OzmMesh* mesh, int materialCount, int textureCount)
    {
        Build(mesh, 3, {{0, 1, 2}});
        OzmLayer* layer = mesh->GetLayer(0);
        auto* materials = OzmLayerElementMaterial::Create(mesh, "");
        materials->SetMappingMode(OzmLayerElement::eByPolygon);
        materials->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        materials->GetIndexArray().SetCount(materialCount);
        // Values from 7 upwards make kept entries distinguishable from zeros added as padding.
        for (int i = 0; i < materialCount; ++i) materials->GetIndexArray().SetAt(i, 7 + i);
        layer->SetMaterials(materials);
        auto* textures = OzmLayerElementTexture::Create(mesh, "");
        textures->SetMappingMode(OzmLayerElement::eByPolygon);
        textures->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        textures->GetIndexArray().SetCount(textureCount);
        layer->SetTextures(OzmLayerElement::eTextureDiffuse, textures);
    }

    // Reference decoder for the list format. A value v >= 0 is a corner, and a negative one is the
    // last corner, stored as ~v so that point 0 can end a polygon too: {2, 1, ~0} gives the
    // triangle 2, 1, 0. A list without a final negative value leaves its last polygon with the
    // corners read so far.
    static void PerCorner(OzmMesh* mesh, const std::vector<int>& values)
    {
        bool open = false;
        for (int v : values)
        {
            if (!open) mesh->BeginPolygon(-1, -1, -1, true);
            open = true;
            mesh->AddPolygon(v >= 0 ? v : ~v, -1);
            if (v < 0) open = false;
        }
    }

    // The count is asserted before the loop because p indexes both meshes. Elements are compared
    // in layer 0 only, and their presence is asserted first so that neither side is dereferenced
    // when null.
    static void ExpectSame(const OzmMesh* a, const OzmMesh* b)
    {
        ASSERT_EQ(a->GetPolygonCount(), b->GetPolygonCount());
        for (int p = 0; p < a->GetPolygonCount(); ++p)
        {
            const OzmPolygonRecord x = a->GetPolygonRecords().GetAt(p);
            const OzmPolygonRecord y = b->GetPolygonRecords().GetAt(p);
            EXPECT_EQ(x.mFirst, y.mFirst) << p;
            EXPECT_EQ(x.mSize, y.mSize) << p;
            EXPECT_EQ(x.mGroup, y.mGroup) << p;
        }
        EXPECT_EQ(Items(a->GetPolygonVertexArray()), Items(b->GetPolygonVertexArray()));
        ASSERT_EQ(a->GetLayerCount(), b->GetLayerCount());
        if (a->GetLayerCount() == 0) return;
        const OzmLayer* la = a->GetLayer(0);
        const OzmLayer* lb = b->GetLayer(0);
        ASSERT_EQ(la->GetMaterials() != nullptr, lb->GetMaterials() != nullptr);
        if (la->GetMaterials())
        {
            EXPECT_EQ(Items(la->GetMaterials()->GetIndexArray()), Items(lb->GetMaterials()->GetIndexArray()));
        }
        const auto* ta = la->GetTextures(OzmLayerElement::eTextureDiffuse);
        const auto* tb = lb->GetTextures(OzmLayerElement::eTextureDiffuse);
        ASSERT_EQ(ta != nullptr, tb != nullptr);
        if (ta)
        {
            EXPECT_EQ(Items(ta->GetIndexArray()), Items(tb->GetIndexArray()));
        }
    }
};

TEST_F(PolygonListTest, MatchesPerCornerBuildingOnRandomLists)
{
    unsigned seed = 12345;
    // The fixed seed makes every run draw the same lists. Unsigned arithmetic wraps without
    // undefined behaviour, and the low eight bits are dropped because they repeat quickly in a
    // generator of this kind.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return int((seed >> 8) & 0xffff);
    };
    const int extremes[] = {0, -1, INT_MAX, INT_MIN, ~0x7ffffffe, 1 << 30};
    for (int round = 0; round < 60; ++round)
    {
        // The length is 0 to 39, so an empty list can be drawn as well.
        std::vector<int> values(size_t(next() % 40));
        for (int& v : values)
        {
            // For example, 16 gives point 4 and the polygon goes on, while 15 gives ~3 = -4, which
            // ends the polygon at point 3.
            const int r = next();
            if (r % 9 == 0)
                v = extremes[r % 6];
            else
                v = (r % 3 == 0) ? ~(r % 12) : r % 12;  // some indices past the 3 points
        }
        OzmManager* manager = OzmManager::Create();
        OzmMesh* bulk = OzmMesh::Create(manager, "bulk");
        OzmMesh* each = OzmMesh::Create(manager, "each");
        OzmMesh* adopted = OzmMesh::Create(manager, "adopted");
        OzmMesh* extended = OzmMesh::Create(manager, "extended");
        if (round % 3 != 0)
        {
            // Element arrays shorter than, equal to and longer than the polygons to come.
            const int materials = round % 3 == 1 ? 0 : 50;
            // Round 4 uses 0 materials and 60 textures, round 5 uses 50 and 1. All four meshes
            // must be prepared alike, or the comparison would find differences that the routes did
            // not cause.
            Prepare(bulk, materials, round % 2 ? 1 : 60);
            Prepare(each, materials, round % 2 ? 1 : 60);
            Prepare(adopted, materials, round % 2 ? 1 : 60);
            Prepare(extended, materials, round % 2 ? 1 : 60);
        }
        if (round % 4 == 0)
        {
            // Onto polygons already there: appended, not taken over.
            const std::vector<int> lead = {2, 1, ~0};
            bulk->AppendPolygonList(lead.data(), 3);
            PerCorner(each, lead);
            adopted->AppendPolygonList(lead.data(), 3);
            extended->AppendPolygonList(lead.data(), 3);
        }
        bulk->AppendPolygonList(values.data(), int(values.size()));
        PerCorner(each, values);
        // The same polygons as plain corners and starts.
        OzmIntBuffer corners;
        std::vector<int> starts;
        for (size_t i = 0; i < values.size(); ++i)
        {
            // A polygon starts at the first value and after each negative one: {2, 1, ~0, 4} gives
            // starts {0, 3} and corners {2, 1, 0, 4}.
            if (i == 0 || values[i - 1] < 0) starts.push_back(int(i));
            corners.Add(values[i] >= 0 ? values[i] : ~values[i]);
        }
        // The same again written in place, which only a mesh without
        // polygons offers.
        const int extendedCount = extended->GetPolygonCount();
        OzmPolygonRecord* records = nullptr;
        int* vertices = extended->ExtendPolygonsUnset(int(starts.size()), corners.GetCount(), records);
        const bool offered = vertices != nullptr;
        if (offered)
        {
            // The space handed out has to be filled completely, records and corners, before the
            // mesh is compared. The last polygon has no following start, so it ends at the corner
            // count, and group -1 matches what the other routes store.
            for (size_t p = 0; p < starts.size(); ++p)
            {
                const int end = p + 1 < starts.size() ? starts[p + 1] : corners.GetCount();
                records[p] = OzmPolygonRecord{starts[p], end - starts[p], -1};
            }
            for (int i = 0; i < corners.GetCount(); ++i) vertices[i] = corners.GetAt(i);
        }
        // This has to come after the corners were copied into the extended mesh, because adopting
        // leaves the buffer empty, even when the polygons are appended.
        adopted->AdoptPolygons(corners, starts.data(), int(starts.size()));
        SCOPED_TRACE(round);
        ExpectSame(bulk, each);
        ExpectSame(adopted, each);
        EXPECT_EQ(corners.GetCount(), 0);
        EXPECT_EQ(offered, extendedCount == 0 && !starts.empty());
        EXPECT_EQ(records != nullptr, offered);
        if (offered)
        {
            ExpectSame(extended, each);
        }
        else
        {
            // A refused call must leave the mesh as it was, so there is nothing to compare with
            // the reference here.
            EXPECT_EQ(extended->GetPolygonCount(), extendedCount);
        }
        manager->Destroy();
    }
}

// Polygons of one size written in place equal the same polygons appended as
// a list, after a polygon already there and with short or long by-polygon
// elements; more than one run of records.
TEST_F(PolygonListTest, PolygonsOfSizeEqualAppendingTheList)
{
    const struct
    {
        int count, size, materials, textures;
    } cases[] = {{1, 1, 0, 0}, {2, 3, 50, 1}, {700, 4, 0, 60}, {5, 3, 50, 60}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.count << " x " << c.size);
        OzmManager* manager = OzmManager::Create();
        OzmMesh* inPlace = OzmMesh::Create(manager, "in place");
        OzmMesh* listed = OzmMesh::Create(manager, "listed");
        Prepare(inPlace, c.materials, c.textures);
        Prepare(listed, c.materials, c.textures);
        std::vector<int> values;
        // The pointer addresses the first new corner, not the mesh's first: Prepare has already
        // put three corners in front of it.
        int* corner = inPlace->AppendPolygonsOfSize(c.count, c.size);
        ASSERT_NE(corner, nullptr);
        for (int i = 0; i < c.count * c.size; ++i)
        {
            // The points cycle through 0, 2, 4, 1, 3. With size 3, i = 2 is the end of a polygon,
            // so the list gets ~4 = -5 where the mesh gets 4.
            corner[i] = (i * 7) % 5;
            values.push_back(i % c.size == c.size - 1 ? ~corner[i] : corner[i]);
        }
        listed->AppendPolygonList(values.data(), int(values.size()));
        ExpectSame(inPlace, listed);
        manager->Destroy();
    }
    // A zero count or a zero size gives null and adds nothing, not even polygons without corners.
    EXPECT_EQ(mMesh->AppendPolygonsOfSize(0, 3), nullptr);
    EXPECT_EQ(mMesh->AppendPolygonsOfSize(2, 0), nullptr);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
}

TEST_F(PolygonListTest, EmptyListChangesNothing)
{
    mMesh->AppendPolygonList(nullptr, 0);
    // The entry would form a one-corner polygon if it were read, so this shows that the count
    // decides and not the pointer.
    const int one[] = {~0};
    mMesh->AppendPolygonList(one, 0);
    EXPECT_EQ(mMesh->GetPolygonCount(), 0);
    EXPECT_EQ(mMesh->GetLayerCount(), 0);
}
