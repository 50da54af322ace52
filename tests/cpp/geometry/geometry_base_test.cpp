/*
 * Checks how OzmGeometryBase keeps its control points and layer elements, and how both travel
 * through a byte stream. The fixture gives each test its own manager and one geometry. The first
 * tests drive setters, creation, removal, bounding box and copying directly and look at counts as
 * well as values. The stream tests write with WriteContentTo into a BytesStream, then read the
 * bytes into a second geometry or back into the same one after ClearContent. Byte strings built by
 * hand from Int32, Doubles and UserDataEntry pin the layout and supply input that ReadContentFrom
 * must refuse.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "bytes_stream.h"
#include "geometry/geometry_base.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/manager.h"

namespace {
// One layer whose entries up to the user-data slot are empty, then that
// slot marked present.
std::string UserDataEntry()
{
    // Zero control points, then a layer count of one, so the reader goes straight on to the
    // layer's entries.
    std::string bytes = Int32(0) + Int32(1);
    // Entries come in ascending type order starting at 1, and an absent one is its type number
    // plus a zero byte. Leaving one out would make the reader fail on the order instead of
    // reaching the user data.
    for (int t = 1; t < OzmLayerElement::eUserData; ++t) bytes += Int32(t) + std::string(1, '\0');
    // The string stops right after the presence byte; callers append the element's body, which
    // starts with the id and the column count.
    return bytes + Int32(OzmLayerElement::eUserData) + std::string(1, '\1');
}

struct GeometryBaseTest : ::testing::Test
{
    // Members are initialised in the order they are declared, so mManager has to stay declared
    // before mGeometry, which is created from it.
    GeometryBaseTest() : mManager(OzmManager::Create()), mGeometry(OzmGeometryBase::Create(mManager, "g")) {}
    // The manager's Destroy is the only cleanup here; the tests don't release the geometries and
    // elements they create one by one.
    ~GeometryBaseTest() override { mManager->Destroy(); }
    // A copied fixture would hold the same manager pointer and destroy it a second time.
    GeometryBaseTest(const GeometryBaseTest&) = delete;
    GeometryBaseTest& operator=(const GeometryBaseTest&) = delete;

    // Tests dereference the result without a check, so the layer at this index must already exist.
    OzmLayer* Layer(int index) { return mGeometry->GetLayer(index); }

    OzmManager* mManager;
    OzmGeometryBase* mGeometry;
};

TEST_F(GeometryBaseTest, ControlPointsGrowAndRefuseNegativeIndices)
{
    mGeometry->InitControlPoints(2);
    // Index 5 lies past the two existing points, so the array grows to 5 + 1 = 6. Points 0 to 4,
    // both the initial ones and those in the gap, must read as zero in all four components.
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3, 4), 5);
    ASSERT_EQ(mGeometry->GetControlPointsCount(), 6);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(mGeometry->GetControlPointAt(i), OzmVector4(0, 0, 0, 0)) << i;
    EXPECT_EQ(mGeometry->GetControlPointAt(5), OzmVector4(1, 2, 3, 4));

    // A negative index is ignored by the setter. The getter answers a zero vector on either side
    // of the range, which looks just like a real zero point, so the count is checked too.
    mGeometry->SetControlPointAt(OzmVector4(9, 9, 9, 9), -1);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 6);
    EXPECT_EQ(mGeometry->GetControlPointAt(-1), OzmVector4(0, 0, 0, 0));
    EXPECT_EQ(mGeometry->GetControlPointAt(6), OzmVector4(0, 0, 0, 0));

    mGeometry->SetControlPointCount(3);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 3);
    // A negative count ends with no storage at all, not with the three points left from before.
    mGeometry->InitControlPoints(-4);
    EXPECT_EQ(mGeometry->GetControlPoints(), nullptr);

    // Without layers the point-and-normal form changes nothing.
    mGeometry->SetControlPointAt(OzmVector4(1, 1, 1), OzmVector4(0, 1, 0), 0);
    // The count was already 0, so storing a point at index 0 would have shown up here as 1.
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 0);
}

TEST_F(GeometryBaseTest, AdoptedPointsReplaceTheOldOnesAndKeepGrowing)
{
    mGeometry->InitControlPoints(4);
    OzmPodBuffer<OzmVector4> points;
    // Capacity 16 and count 2 differ on purpose: the geometry must report the points added, not
    // the room reserved.
    points.Reserve(16);
    points.Add(OzmVector4(1, 2, 3, 1));
    points.Add(OzmVector4(4, 5, 6, 1));
    mGeometry->AdoptControlPoints(points);
    // Adoption moves the storage. The source buffer is left empty with a null array, so it no
    // longer shares points with the geometry and can be passed in again below.
    EXPECT_EQ(points.GetCount(), 0);
    EXPECT_EQ(points.GetArray(), nullptr);
    ASSERT_EQ(mGeometry->GetControlPointsCount(), 2);
    EXPECT_EQ(mGeometry->GetControlPointAt(1), OzmVector4(4, 5, 6, 1));
    // The storage is the geometry's own: it grows and zeroes as any.
    mGeometry->SetControlPointAt(OzmVector4(7, 8, 9, 1), 40);
    // Index 40 is beyond the reserved 16, so the adopted storage itself has to be enlarged. The
    // two old points survive and the gap from 2 to 39 is zeroed.
    ASSERT_EQ(mGeometry->GetControlPointsCount(), 41);
    EXPECT_EQ(mGeometry->GetControlPointAt(0), OzmVector4(1, 2, 3, 1));
    EXPECT_EQ(mGeometry->GetControlPointAt(39), OzmVector4(0, 0, 0, 0));
    // An empty buffer leaves no points.
    mGeometry->AdoptControlPoints(points);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 0);
    EXPECT_EQ(mGeometry->GetControlPoints(), nullptr);
}

TEST_F(GeometryBaseTest, ElementsAreCreatedFoundAndRemovedAcrossLayers)
{
    for (int i = 0; i < 3; ++i) mGeometry->CreateLayer();
    // One call gives normals to all three layers, since none has them yet, and returns the element
    // of the last layer.
    OzmLayerElementNormal* last = mGeometry->CreateElementNormal();
    EXPECT_EQ(last, Layer(2)->GetNormals());
    EXPECT_NE(Layer(0)->GetNormals(), nullptr);
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 3);
    // Now each layer already has normals, so the same call appends a fourth layer and puts the new
    // element there.
    OzmLayerElementNormal* appended = mGeometry->CreateElementNormal();
    ASSERT_EQ(mGeometry->GetLayerCount(), 4);
    EXPECT_EQ(appended, Layer(3)->GetNormals());

    OzmLayerElementNormal* second = mGeometry->GetElementNormal(1);
    EXPECT_EQ(second, Layer(1)->GetNormals());
    EXPECT_TRUE(mGeometry->RemoveElementNormal(second));
    // The first removal took the element out of its layer, so a second one finds nothing to remove
    // and answers false.
    EXPECT_FALSE(mGeometry->RemoveElementNormal(second));
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 3);
    // The index counts elements, not layers. With layer 1 empty the normals sit in layers 0, 2 and
    // 3, so index 1 now means layer 2.
    EXPECT_EQ(mGeometry->GetElementNormal(1), Layer(2)->GetNormals());
    // Still alive: it can go back into a layer.
    Layer(1)->SetNormals(second);
    EXPECT_EQ(mGeometry->GetElementNormalCount(), 4);
    EXPECT_EQ(mGeometry->GetElementNormal(4), nullptr);
}

TEST_F(GeometryBaseTest, UVSetsAreNamedUniquelyAndListedByLayerThenChannel)
{
    OzmLayerElementUV* diffuse = mGeometry->CreateElementUV("map1");
    ASSERT_NE(diffuse, nullptr);
    // Names are unique over all texture channels: "map1" is taken by the diffuse set, so asking
    // for it on the bump channel gives null and creates nothing.
    EXPECT_EQ(mGeometry->CreateElementUV("map1", OzmLayerElement::eTextureBump), nullptr);
    OzmLayerElementUV* bump = mGeometry->CreateElementUV("bump", OzmLayerElement::eTextureBump);
    // A layer holds one UV set per channel. The bump set fits beside the diffuse one in layer 0,
    // but "map2" is a second diffuse set and needs layer 1, which makes two layers for three sets.
    OzmLayerElementUV* second = mGeometry->CreateElementUV("map2");
    EXPECT_EQ(mGeometry->GetLayerCount(), 2);
    EXPECT_EQ(Layer(0)->GetLayerElementOfType(OzmLayerElement::eUV), diffuse);

    EXPECT_EQ(mGeometry->GetElementUVCount(), 3);
    EXPECT_EQ(mGeometry->GetElementUVCount(OzmLayerElement::eTextureBump), 1);
    // Without a channel the index runs through layer 0 first, diffuse then bump, and then layer 1.
    // So 1 is the bump set and 2 is "map2".
    EXPECT_EQ(mGeometry->GetElementUV(1), bump);
    EXPECT_EQ(mGeometry->GetElementUV(2), second);
    // With a channel given, only sets of that channel are counted: the bump set is skipped and
    // index 1 is the second diffuse set.
    EXPECT_EQ(mGeometry->GetElementUV(1, OzmLayerElement::eTextureDiffuse), second);
    EXPECT_EQ(mGeometry->GetElementUV("bump"), bump);
    OzmStringList names;
    mGeometry->GetUVSetNames(names);
    ASSERT_EQ(names.GetCount(), 3);
    EXPECT_STREQ(names.GetStringAt(1), "bump");

    EXPECT_TRUE(mGeometry->RemoveElementUV(diffuse));
    // Removing the set empties its slot but leaves layer 0 in place, still holding the bump set.
    EXPECT_EQ(Layer(0)->GetLayerElementOfType(OzmLayerElement::eUV), nullptr);
    EXPECT_EQ(mGeometry->GetElementUVCount(), 2);
}

TEST_F(GeometryBaseTest, InitNormalsFollowsTheCount)
{
    mGeometry->InitControlPoints(8);
    struct Case
    {
        // A count of 0, a negative count and the exact number of control points all give one
        // normal per control point, here 8. Another count, such as 24, is taken as the number of
        // polygon vertices.
        int count;
        OzmLayerElement::EMappingMode mapping;
        int items;
    } cases[] = {{0, OzmLayerElement::eByControlPoint, 8},
                 {-1, OzmLayerElement::eByControlPoint, 8},
                 {8, OzmLayerElement::eByControlPoint, 8},
                 {24, OzmLayerElement::eByPolygonVertex, 24}};
    // The cases share one geometry, so each pass also checks that InitNormals replaces the mapping
    // mode and item count left by the pass before.
    for (const Case& c : cases)
    {
        mGeometry->InitNormals(c.count);
        OzmLayerElementNormal* normals = mGeometry->GetElementNormal();
        ASSERT_NE(normals, nullptr);
        EXPECT_EQ(normals->GetMappingMode(), c.mapping) << c.count;
        EXPECT_EQ(normals->GetReferenceMode(), OzmLayerElement::eDirect);
        ASSERT_EQ(normals->GetDirectArray().GetCount(), c.items) << c.count;
        // The last item is read because it shows that the array really reaches the expected size
        // and is zeroed to its end.
        EXPECT_EQ(normals->GetDirectArray().GetAt(c.items - 1), OzmVector4(0, 0, 0, 0));
    }
    // Four calls still leave one layer: InitNormals reuses the existing normals instead of adding
    // layers.
    EXPECT_EQ(mGeometry->GetLayerCount(), 1);
    OzmLayerElementArrayTemplate<int>* indices = nullptr;
    // The normals are stored direct, so there is no index array to hand out; the call answers
    // false and the pointer stays null.
    EXPECT_FALSE(mGeometry->GetNormalsIndices(&indices));
    EXPECT_EQ(indices, nullptr);
}

TEST_F(GeometryBaseTest, NormalsAreStoredDirectOrReusedThroughTheIndex)
{
    mGeometry->InitControlPoints(2);
    mGeometry->InitNormals();
    OzmLayerElementNormal* normals = mGeometry->GetElementNormal();
    // Storing a point with its normal at index 3 grows both arrays together from 2 to 4, which
    // keeps one normal per control point.
    mGeometry->SetControlPointAt(OzmVector4(1, 1, 1), OzmVector4(0, 0, 1), 3);
    EXPECT_EQ(mGeometry->GetControlPointsCount(), 4);
    EXPECT_EQ(normals->GetDirectArray().GetCount(), 4);
    EXPECT_EQ(normals->GetDirectArray().GetAt(3), OzmVector4(0, 0, 1));

    normals->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    normals->GetDirectArray().Clear();
    // The same normal is stored for points 0 and 1. With search the second call finds the first
    // item and reuses it, giving one direct item and indices 0, 0. Without search it appends
    // again, giving two items and indices 0, 1.
    for (bool search : {true, false})
    {
        // Both arrays must be empty at the start of each pass; an item left from the searching
        // pass would change the counts and indices expected from the other.
        normals->GetDirectArray().Clear();
        normals->GetIndexArray().Clear();
        mGeometry->SetControlPointNormalAt(OzmVector4(0, 1, 0), 0, search);
        mGeometry->SetControlPointNormalAt(OzmVector4(0, 1, 0), 1, search);
        EXPECT_EQ(normals->GetDirectArray().GetCount(), search ? 1 : 2);
        ASSERT_EQ(normals->GetIndexArray().GetCount(), 2);
        EXPECT_EQ(normals->GetIndexArray().GetAt(1), search ? 0 : 1);
    }
}

TEST_F(GeometryBaseTest, SettersRefuseIndicesTheirArraysCannotGrowTo)
{
    // index + 1 must still be an int: INT_MAX used to wrap to a negative
    // count, which freed the points (or emptied the normals) before the
    // store went through a null pointer.
    mGeometry->InitControlPoints(2);
    // Point 1 and normal 1 get values other than zero, so a setter that cleared or reallocated the
    // arrays would be noticed by more than the count.
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3, 4), 1);
    mGeometry->InitNormals();
    OzmLayerElementNormal* normals = mGeometry->GetElementNormal();
    ASSERT_NE(normals, nullptr);
    normals->GetDirectArray().SetAt(1, OzmVector4(0, 0, 1));
    const OzmVector4 point(7, 7, 7, 7), normal(0, 1, 0);
    for (OzmLayerElement::EReferenceMode mode : {OzmLayerElement::eDirect, OzmLayerElement::eIndexToDirect})
    {
        normals->SetReferenceMode(mode);
        normals->GetIndexArray().Clear();
        // In index mode one entry is put in first, pointing at normal 1, so that an emptied index
        // array can be told from an untouched one.
        if (mode == OzmLayerElement::eIndexToDirect) normals->GetIndexArray().Add(1);
        for (int index : {-1, INT_MIN, INT_MAX})
        {
            // All the setters that take an index get the bad value, with and without the search
            // for an equal normal, because they reach the arrays by different routes.
            mGeometry->SetControlPointAt(point, index);
            mGeometry->SetControlPointAt(point, normal, index, true);
            mGeometry->SetControlPointNormalAt(normal, index, false);
            mGeometry->SetControlPointNormalAt(normal, index, true);
            ASSERT_EQ(mGeometry->GetControlPointsCount(), 2) << index;
            EXPECT_EQ(mGeometry->GetControlPointAt(1), OzmVector4(1, 2, 3, 4)) << index;
            ASSERT_EQ(normals->GetDirectArray().GetCount(), 2) << index;
            EXPECT_EQ(normals->GetDirectArray().GetAt(1), OzmVector4(0, 0, 1)) << index;
            // Direct mode starts with the index array cleared and must leave it so; index mode
            // must keep just its one entry.
            EXPECT_EQ(normals->GetIndexArray().GetCount(), mode == OzmLayerElement::eDirect ? 0 : 1) << index;
        }
    }
}

TEST_F(GeometryBaseTest, ComputeBBoxTakesTheCornersOfThePoints)
{
    // The fourth components 50 and -50 must not count. Taken axis by axis, x spans -1 to 1, y
    // spans 2 to 5 and z spans 0 to 3, so neither corner is one of the points.
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3, 50), 0);
    mGeometry->SetControlPointAt(OzmVector4(-1, 5, 0, -50), 1);
    mGeometry->ComputeBBox();
    EXPECT_EQ(mGeometry->BBoxMin.Get(), OzmDouble3(-1, 2, 0));
    EXPECT_EQ(mGeometry->BBoxMax.Get(), OzmDouble3(1, 5, 3));
    // With no points left both corners go back to zero; the box computed before must not linger.
    mGeometry->InitControlPoints(0);
    mGeometry->ComputeBBox();
    EXPECT_EQ(mGeometry->BBoxMin.Get(), OzmDouble3(0, 0, 0));
    EXPECT_EQ(mGeometry->BBoxMax.Get(), OzmDouble3(0, 0, 0));
}

TEST_F(GeometryBaseTest, CopyCarriesPointsAndLayers)
{
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3), 1);
    mGeometry->CreateElementUV("uv");
    OzmGeometryBase* copy = OzmGeometryBase::Create(mManager, "copy");
    copy->CopyFrom(*mGeometry);
    EXPECT_EQ(copy->GetControlPointsCount(), 2);
    EXPECT_EQ(copy->GetControlPointAt(1), OzmVector4(1, 2, 3));
    ASSERT_NE(copy->GetElementUV("uv"), nullptr);
    // The copy has its own UV element, so editing one geometry's set doesn't reach the other's.
    EXPECT_NE(copy->GetElementUV("uv"), mGeometry->GetElementUV("uv"));
}

// ---- Content stream ------------------------------------------------------------------

TEST_F(GeometryBaseTest, PointsAloneWrite104Bytes)
{
    for (int i = 0; i < 3; ++i) mGeometry->SetControlPointAt(OzmVector4(i, i + 1, i + 2, 1), i);
    BytesStream stream;
    ASSERT_TRUE(mGeometry->WriteContentTo(stream));
    // Four bytes of point count, 3 points of 4 doubles at 8 bytes each, and four bytes of layer
    // count: 4 + 96 + 4 = 104.
    EXPECT_EQ(stream.data.size(), 104u);
    EXPECT_EQ(stream.data.substr(0, 4), Int32(3));

    OzmGeometryBase* other = OzmGeometryBase::Create(mManager, "other");
    // The target starts with ten points, so the read has to replace its content, not add to it or
    // overwrite the first three.
    other->SetControlPointAt(OzmVector4(7, 7, 7), 9);
    ASSERT_TRUE(other->ReadContentFrom(stream));
    ASSERT_EQ(other->GetControlPointsCount(), 3);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(other->GetControlPointAt(i), mGeometry->GetControlPointAt(i));
}

TEST_F(GeometryBaseTest, NormalEntryIsLaidOutByteForByte)
{
    mGeometry->CreateLayer();
    OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(mGeometry, "N");
    Layer(0)->SetNormals(normals);
    normals->SetMappingMode(OzmLayerElement::eByControlPoint);
    normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
    normals->GetDirectArray().Add(OzmVector4(0, 1, 0, 0));

    BytesStream stream;
    ASSERT_TRUE(mGeometry->WriteContentTo(stream));
    // The fields in order are the type number, the presence byte, the direct count, the items as
    // doubles, the index count, the mapping mode, the reference mode, the name's length and the
    // name without a terminator. They follow each other without padding, so reordering one breaks
    // both this test and streams already written.
    const std::string entry = Int32(1) + std::string(1, '\1') + Int32(2) + Doubles({0, 0, 1, 0, 0, 1, 0, 0}) +
                              Int32(0) + Int32(OzmLayerElement::eByControlPoint) + Int32(OzmLayerElement::eDirect) +
                              Int32(1) + "N";
    const std::string head = Int32(0) + Int32(1);
    // After the normals come 46 more entries, all absent, at 5 bytes each for type number and
    // presence byte. The size depends on the number of element types, so adding a type changes it.
    ASSERT_EQ(stream.data.size(), head.size() + entry.size() + 46u * 5u);
    EXPECT_EQ(stream.data.substr(0, head.size() + entry.size()), head + entry);
    // The next entry is type 2 with a zero presence byte: absent types are written too, which lets
    // the reader check the order.
    EXPECT_EQ(stream.data.substr(head.size() + entry.size(), 5), Int32(2) + std::string(1, '\0'));

    // Into a geometry without layers: the layer and element are made.
    OzmGeometryBase* other = OzmGeometryBase::Create(mManager, "other");
    ASSERT_TRUE(other->ReadContentFrom(stream));
    ASSERT_EQ(other->GetLayerCount(), 1);
    OzmLayerElementNormal* read = other->GetElementNormal();
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->IsEqual(*normals));
}

TEST_F(GeometryBaseTest, UnloadAndReloadKeepsValueElements)
{
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3), 2);
    // Five differs from the three control points, so these normals are mapped by polygon vertex
    // and the mapping mode has to survive the stream as well.
    mGeometry->InitNormals(5);
    OzmLayerElementUV* uv = mGeometry->CreateElementUV("map");
    uv->GetDirectArray().Add(OzmVector2(0.5, 0.25));
    uv->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    uv->GetIndexArray().Add(0);
    OzmLayerElementCrease* crease = mGeometry->CreateElementEdgeCrease();
    crease->GetDirectArray().Add(0.75);
    OzmArray<OzmDataType> types;
    types.Add(OzmIntDT);
    types.Add(OzmDoubleDT);
    OzmArray<const char*> names;
    names.Add("count");
    names.Add("weight");
    // Types and names run in parallel: column 0 is the int "count", column 1 the double "weight".
    OzmLayerElementUserData* user = OzmLayerElementUserData::Create(mGeometry, "extra", 7, types, names);
    Layer(0)->SetUserData(user);
    const int fortyTwo = 42;
    // Untyped columns take a pointer to the value together with its type, so the value needs a
    // variable and the type must match what the pointer refers to.
    user->GetDirectArrayVoid(0)->Add(&fortyTwo, eOzmInt);
    const double weight = 0.5;
    user->GetDirectArrayVoid(1)->Add(&weight, eOzmDouble);
    user->SetMappingMode(OzmLayerElement::eByControlPoint);

    BytesStream stream;
    ASSERT_TRUE(mGeometry->WriteContentTo(stream));
    // ClearContent is about to drop the layers, so the copy is made first and serves as the
    // reference for the comparisons after the reload.
    OzmGeometryBase* copy = OzmGeometryBase::Create(mManager, "copy");
    copy->CopyFrom(*mGeometry);
    mGeometry->ClearContent();
    EXPECT_EQ(mGeometry->GetLayerCount(), 0);
    ASSERT_TRUE(mGeometry->ReadContentFrom(stream));

    EXPECT_EQ(mGeometry->GetControlPointAt(2), OzmVector4(1, 2, 3));
    EXPECT_TRUE(mGeometry->GetElementNormal()->IsEqual(*copy->GetElementNormal()));
    EXPECT_TRUE(mGeometry->GetElementUV("map")->IsEqual(*copy->GetElementUV("map")));
    EXPECT_EQ(mGeometry->GetElementUV(0), Layer(0)->GetLayerElementOfType(OzmLayerElement::eUV));
    EXPECT_TRUE(mGeometry->GetElementEdgeCrease()->IsEqual(*copy->GetElementEdgeCrease()));
    // The elements are fetched anew because the geometry had no layers before the read; the
    // pointers taken above belong to the earlier content.
    OzmLayerElementUserData* read = mGeometry->GetElementUserData();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetId(), 7);
    EXPECT_STREQ(read->GetName(), "extra");
    EXPECT_EQ(read->GetMappingMode(), OzmLayerElement::eByControlPoint);
    ASSERT_EQ(read->GetDirectArrayCount(), 2);
    EXPECT_STREQ(read->GetDataName(1), "weight");
    int count = 0;
    double readWeight = 0.0;
    ASSERT_TRUE(read->GetDirectArrayVoid(0)->GetAt(0, &count, eOzmInt));
    ASSERT_TRUE(read->GetDirectArrayVoid(1)->GetAt(0, &readWeight, eOzmDouble));
    EXPECT_EQ(count, 42);
    EXPECT_EQ(readWeight, 0.5);
}

TEST_F(GeometryBaseTest, MaterialsAndTexturesTravelAsObjectIds)
{
    OzmSurfaceMaterial* red = OzmSurfaceMaterial::Create(mManager, "red");
    // This material is alive when the stream is written and gone when it is read, so its stored id
    // no longer leads to an object.
    OzmSurfaceMaterial* doomed = OzmSurfaceMaterial::Create(mManager, "doomed");
    OzmTexture* wood = OzmTexture::Create(mManager, "wood");
    OzmLayerElementMaterial* materials = mGeometry->CreateElementMaterial();
    materials->GetDirectArray().Add(red);
    materials->GetDirectArray().Add(doomed);
    materials->SetMappingMode(OzmLayerElement::eAllSame);
    // The call returns the base type; the cast is right only because the element type asked for is
    // a texture channel.
    auto* textures =
        static_cast<OzmLayerElementTexture*>(Layer(0)->CreateLayerElementOfType(OzmLayerElement::eTextureBump));
    textures->GetDirectArray().Add(wood);
    textures->GetIndexArray().Add(0);

    BytesStream stream;
    ASSERT_TRUE(mGeometry->WriteContentTo(stream));
    // Ids, not addresses: the material item is 8 bytes of red's unique id.
    const std::string head = Int32(0) + Int32(1);
    // Three absent entries of 5 bytes come before the material's, so it starts at 8 + 15 = 23.
    const size_t materialEntry = head.size() + 3 * 5;
    ASSERT_EQ(stream.data.substr(materialEntry, 5), Int32(OzmLayerElement::eMaterial) + std::string(1, '\1'));
    int64_t id = 0;
    // The first id follows the 5-byte entry header and the 4-byte direct count, at offset 23 + 5 +
    // 4 = 32.
    std::memcpy(&id, stream.data.data() + materialEntry + 5 + 4, 8);
    EXPECT_EQ(id, red->GetUniqueID());

    mGeometry->ClearContent();
    // Destroying it must come after the write and before the read; otherwise the stream would lack
    // the id or the read would still find the object.
    doomed->Destroy();
    ASSERT_TRUE(mGeometry->ReadContentFrom(stream));
    OzmLayerElementMaterial* read = mGeometry->GetElementMaterial();
    ASSERT_NE(read, nullptr);
    // The dead material keeps its slot as a null item. Dropping it would shift later items and
    // make stored indices point at the wrong material.
    ASSERT_EQ(read->GetDirectArray().GetCount(), 2);
    EXPECT_EQ(read->GetDirectArray().GetAt(0), red);
    EXPECT_EQ(read->GetDirectArray().GetAt(1), nullptr);  // no longer alive
    EXPECT_EQ(read->GetMappingMode(), OzmLayerElement::eAllSame);
    auto* readTextures =
        static_cast<OzmLayerElementTexture*>(Layer(0)->GetLayerElementOfType(OzmLayerElement::eTextureBump));
    ASSERT_NE(readTextures, nullptr);
    EXPECT_EQ(readTextures->GetDirectArray().GetAt(0), wood);
    EXPECT_EQ(readTextures->GetIndexArray().GetAt(0), 0);
}

TEST_F(GeometryBaseTest, ShortAndHostileStreamsFailWithoutHugeAllocations)
{
    mGeometry->SetControlPointAt(OzmVector4(1, 2, 3), 2);
    mGeometry->InitNormals();
    BytesStream full;
    ASSERT_TRUE(mGeometry->WriteContentTo(full));

    // Every truncation fails.
    for (size_t cut : {size_t(0), size_t(3), size_t(50), size_t(104), full.data.size() - 1})
    {
        BytesStream stream(full.data.substr(0, cut));
        OzmGeometryBase* other = OzmGeometryBase::Create(mManager, "other");
        EXPECT_FALSE(other->ReadContentFrom(stream)) << cut;
    }
    // Each byte string is valid up to the one field its name mentions, so the read gets as far as
    // that field. For instance, the misplaced entry announces type 2 where type 1 must come first.
    struct Case
    {
        const char* name;
        std::string bytes;
    } hostile[] = {
        {"huge point count", Int32(0x7fffffff) + Doubles({1, 2, 3, 4})},
        {"negative point count", Int32(-5)},
        {"negative layer count", Int32(0) + Int32(-1)},
        {"huge direct count", Int32(0) + Int32(1) + Int32(1) + std::string(1, '\1') + Int32(0x7ffffff0)},
        {"misplaced entry", Int32(0) + Int32(1) + Int32(2) + std::string(1, '\1')},
        {"bad mapping mode", Int32(0) + Int32(1) + Int32(1) + std::string(1, '\1') + Int32(0) + Int32(0) + Int32(99)},
        {"huge user-data column count", UserDataEntry() + Int32(7) + Int32(0x7fffffff) + Int32(eOzmInt) + Int32(0)},
        {"user-data column of another type", UserDataEntry() + Int32(7) + Int32(1) + Int32(eOzmString) + Int32(0)},
        {"huge user-data name", UserDataEntry() + Int32(7) + Int32(1) + Int32(eOzmInt) + Int32(0x7fffffff) + "ab"},
    };
    // A fresh geometry is used for each case, so what one failed read leaves behind can't
    // influence the next.
    for (const Case& c : hostile)
    {
        BytesStream stream(c.bytes);
        OzmGeometryBase* other = OzmGeometryBase::Create(mManager, "other");
        EXPECT_FALSE(other->ReadContentFrom(stream)) << c.name;
    }
}
}  // namespace
