// The content stream one layer or one element at a time: the records the
// geometry's stream is made of, written and read on their own.

#include <gtest/gtest.h>

#include <string>

#include "bytes_stream.h"
#include "geometry/geometry_base.h"
#include "geometry/layer.h"
#include "geometry/layer_elements.h"
#include "geometry/surface_material.h"
#include "geometry/texture.h"
#include "objects/manager.h"

namespace {
// Provides a geometry with one empty layer. Tests write a record into a byte stream in memory and
// read it into another element or layer, so a record has to carry enough to rebuild its content
// without the geometry's stream around it.
struct LayerContentTest : ::testing::Test
{
    LayerContentTest() : mManager(OzmManager::Create()), mGeometry(OzmGeometryBase::Create(mManager, "g"))
    {
        // Layer() relies on this: without it there would be no layer 0 to return.
        mGeometry->CreateLayer();
    }
    ~LayerContentTest() override { mManager->Destroy(); }
    LayerContentTest(const LayerContentTest&) = delete;
    LayerContentTest& operator=(const LayerContentTest&) = delete;

    OzmLayer* Layer() const { return mGeometry->GetLayer(0); }

    // The element is created under the owner but not placed in a layer; a test that needs it there
    // passes it to SetNormals.
    OzmLayerElementNormal* TwoNormals(OzmLayerContainer* owner, const char* name)
    {
        OzmLayerElementNormal* normals = OzmLayerElementNormal::Create(owner, name);
        normals->SetMappingMode(OzmLayerElement::eByControlPoint);
        normals->GetDirectArray().Add(OzmVector4(0, 0, 1, 0));
        normals->GetDirectArray().Add(OzmVector4(0, 1, 0, 0));
        return normals;
    }

    // Must stay ahead of mGeometry, as members are initialised in declaration order and the
    // geometry is created in this manager.
    OzmManager* mManager;
    OzmGeometryBase* mGeometry;
};

TEST_F(LayerContentTest, AnElementRecordIsLaidOutByteForByteAndReadsBack)
{
    OzmLayerElementNormal* normals = TwoNormals(mGeometry, "N");
    BytesStream stream;
    ASSERT_TRUE(normals->WriteContent(stream));
    // The record in order: item count 2, eight doubles, index count 0, the mapping and reference
    // modes, then the name's length and its characters.
    EXPECT_EQ(stream.data, Int32(2) + Doubles({0, 0, 1, 0, 0, 1, 0, 0}) + Int32(0) +
                               Int32(OzmLayerElement::eByControlPoint) + Int32(OzmLayerElement::eDirect) + Int32(1) +
                               "N");

    // Arrays, modes and name replace the reader's own.
    OzmLayerElementNormal* other = OzmLayerElementNormal::Create(mGeometry, "old");
    // Stale content in the reader: if reading appended instead of replacing, the comparison below
    // would see three normals and a leftover index.
    other->GetDirectArray().Add(OzmVector4(9, 9, 9, 9));
    other->GetIndexArray().Add(3);
    ASSERT_TRUE(other->ReadContent(stream));
    EXPECT_TRUE(other->IsEqual(*normals));

    // An empty name leaves the reader's.
    normals->SetName("");
    BytesStream unnamed;
    ASSERT_TRUE(normals->WriteContent(unnamed));
    ASSERT_TRUE(other->ReadContent(unnamed));
    EXPECT_STREQ(other->GetName(), "N");
}

TEST_F(LayerContentTest, ElementRecordsCutShortOrOutOfRangeFail)
{
    OzmLayerElementNormal* normals = TwoNormals(mGeometry, "N");
    BytesStream whole;
    ASSERT_TRUE(normals->WriteContent(whole));
    OzmLayerElementNormal* reader = OzmLayerElementNormal::Create(mGeometry, "r");
    // The cuts fall before the record, inside the first count, after two of the eight doubles (4 +
    // 16 bytes), and just before the name's only character.
    for (size_t cut : {size_t(0), size_t(3), size_t(20), whole.data.size() - 1})
    {
        BytesStream stream(whole.data.substr(0, cut));
        EXPECT_FALSE(reader->ReadContent(stream)) << "cut at " << cut;
    }
    // A mapping mode past the last one.
    std::string hostile = Int32(0) + Int32(0) + Int32(99) + Int32(0) + Int32(0);
    // The counts and name length are zero and the record is complete, so the mode 99 alone must
    // make the read fail.
    BytesStream stream(hostile);
    EXPECT_FALSE(reader->ReadContent(stream));
}

TEST_F(LayerContentTest, MaterialItemsResolveInTheOwnersManagerOnly)
{
    OzmSurfaceMaterial* red = OzmSurfaceMaterial::Create(mManager, "red");
    OzmTexture* wood = OzmTexture::Create(mManager, "wood");
    OzmLayerElementMaterial* materials = OzmLayerElementMaterial::Create(mGeometry, "m");
    materials->GetDirectArray().Add(red);
    BytesStream stream;
    ASSERT_TRUE(materials->WriteContent(stream));

    OzmLayerElementMaterial* owned = OzmLayerElementMaterial::Create(mGeometry, "owned");
    // The record holds ids, not pointers; the element finds the material through the manager of
    // the geometry that owns it.
    ASSERT_TRUE(owned->ReadContent(stream));
    ASSERT_EQ(owned->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(owned->GetDirectArray().GetAt(0), red);

    // An element of no container has no manager to find objects in.
    OzmLayerElementMaterial* loose = OzmLayerElementMaterial::Create(nullptr, "loose");
    // The earlier read consumed the stream, so it is rewound to read the same bytes again.
    stream.position = 0;
    // An item that cannot be found is not an error: the read succeeds and keeps its place as a
    // null entry, so the count stays 1.
    ASSERT_TRUE(loose->ReadContent(stream));
    ASSERT_EQ(loose->GetDirectArray().GetCount(), 1);
    EXPECT_EQ(loose->GetDirectArray().GetAt(0), nullptr);
    loose->Destroy();

    // A texture element's ids never name a material.
    OzmLayerElementTexture* textures = OzmLayerElementTexture::Create(mGeometry, "t");
    stream.position = 0;
    ASSERT_TRUE(textures->ReadContent(stream));
    EXPECT_EQ(textures->GetDirectArray().GetAt(0), nullptr);
    BytesStream woodStream;
    textures->GetDirectArray().SetAt(0, wood);
    ASSERT_TRUE(textures->WriteContent(woodStream));
    // Emptied so that the final check can only pass if the read itself brings the texture back.
    textures->GetDirectArray().SetAt(0, nullptr);
    ASSERT_TRUE(textures->ReadContent(woodStream));
    EXPECT_EQ(textures->GetDirectArray().GetAt(0), wood);
}

TEST_F(LayerContentTest, UserDataReadsOnlyIntoAnElementOfTheSameColumns)
{
    OzmArray<OzmDataType> types;
    types.Add(OzmIntDT);
    types.Add(OzmDoubleDT);
    OzmArray<const char*> names;
    names.Add("count");
    names.Add("weight");
    OzmLayerElementUserData* user = OzmLayerElementUserData::Create(mGeometry, "extra", 7, types, names);
    const int fortyTwo = 42;
    // Only the first column gets a value; the second stays empty, and the record must still read
    // back.
    user->GetDirectArrayVoid(0)->Add(&fortyTwo, eOzmInt);
    BytesStream stream;
    ASSERT_TRUE(user->WriteContent(stream));

    OzmLayerElementUserData* same = OzmLayerElementUserData::Create(mGeometry, "same", 7, types, names);
    ASSERT_TRUE(same->ReadContent(stream));
    EXPECT_STREQ(same->GetName(), "extra");
    int count = 0;
    ASSERT_TRUE(same->GetDirectArrayVoid(0)->GetAt(0, &count, eOzmInt));
    EXPECT_EQ(count, 42);

    struct Case
    {
        const char* mName;
        int mId;
        const char* mSecondName;
    } cases[] = {{"another id", 8, "weight"}, {"another column name", 7, "mass"}};
    // Each case differs from the written element in one respect, the id or the second column's
    // name, so either mismatch alone has to be enough to refuse the record.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mName);
        OzmArray<const char*> otherNames;
        otherNames.Add("count");
        otherNames.Add(c.mSecondName);
        OzmLayerElementUserData* other = OzmLayerElementUserData::Create(mGeometry, "other", c.mId, types, otherNames);
        stream.position = 0;
        EXPECT_FALSE(other->ReadContent(stream));
        // The refused read must not have left the 42 behind in the first column.
        EXPECT_EQ(other->GetDirectArrayVoid(0)->GetCount(), 0);
    }
}

TEST_F(LayerContentTest, ALayerRecordIsTheGeometrysLayerPartAndFillsAnotherLayer)
{
    Layer()->SetNormals(TwoNormals(mGeometry, "N"));
    // The UV element is placed in the layer by this call, while the normals above had to be set
    // explicitly.
    OzmLayerElementUV* uv = mGeometry->CreateElementUV("map");
    uv->GetDirectArray().Add(OzmVector2(0.5, 0.25));
    auto* bump = static_cast<OzmLayerElementTexture*>(Layer()->CreateLayerElementOfType(OzmLayerElement::eTextureBump));
    bump->GetDirectArray().Add(OzmTexture::Create(mManager, "wood"));

    BytesStream layerStream;
    ASSERT_TRUE(Layer()->WriteContent(layerStream));
    BytesStream geometryStream;
    ASSERT_TRUE(mGeometry->WriteContentTo(geometryStream));
    // The geometry's stream is two integers, 0 and 1, followed by the same bytes the layer writes
    // by itself.
    EXPECT_EQ(Int32(0) + Int32(1) + layerStream.data, geometryStream.data);

    OzmGeometryBase* other = OzmGeometryBase::Create(mManager, "other");
    // A layer record fills an existing layer and does not create one, so the target needs its
    // layer first.
    other->CreateLayer();
    ASSERT_TRUE(other->GetLayer(0)->ReadContent(layerStream));
    EXPECT_TRUE(other->GetElementNormal()->IsEqual(*mGeometry->GetElementNormal()));
    ASSERT_NE(other->GetElementUV("map"), nullptr);
    // The UV element fills both the eUV slot and the diffuse UV slot.
    EXPECT_EQ(other->GetLayer(0)->GetLayerElementOfType(OzmLayerElement::eTextureDiffuse, true),
              other->GetElementUV("map"));
    auto* readBump =
        static_cast<OzmLayerElementTexture*>(other->GetLayer(0)->GetLayerElementOfType(OzmLayerElement::eTextureBump));
    ASSERT_NE(readBump, nullptr);
    // Both geometries share one manager, so the id in the record leads to the same texture object,
    // not to a copy.
    EXPECT_EQ(readBump->GetDirectArray().GetAt(0), bump->GetDirectArray().GetAt(0));

    // Cut anywhere, the layer record fails.
    OzmGeometryBase* third = OzmGeometryBase::Create(mManager, "third");
    third->CreateLayer();
    BytesStream cut(layerStream.data.substr(0, layerStream.data.size() / 2));
    EXPECT_FALSE(third->GetLayer(0)->ReadContent(cut));
}
}  // namespace
