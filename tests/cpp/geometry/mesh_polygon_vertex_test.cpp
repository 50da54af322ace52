/*
 * Checks reads of per-corner UVs and normals, together with the layer 0 helpers for UV, material
 * and texture indices. A corner is given as polygon and position; the mapping mode decides whether
 * its flat corner number, control point or polygon selects the entry, and the reference mode
 * whether that entry holds the value or an index to it. Tests build small polygons, fill an
 * element by hand and read it back, then try positions, indices or modes that must fail.
 */
#include "mesh_fixture.h"

namespace {

struct MeshCornerTest : MeshTest
{
    // A quad (0, 1, 2, 3) then a triangle (2, 1, 4) with a UV set "uv" by
    // polygon vertex, index to direct, over three UVs.
    OzmLayerElementUV* QuadAndTriangleWithUVs()
    {
        Build(mMesh, 5, {{0, 1, 2, 3}, {2, 1, 4}});
        OzmLayerElementUV* uvs = mMesh->CreateElementUV("uv");
        uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
        for (int i = 0; i < 3; ++i) uvs->GetDirectArray().Add(OzmVector2(i, 10 * i));
        // The quad owns flat corners 0 to 3 and the triangle 4 to 6. Entry 3 marks an unmapped
        // corner and entry 4 names a UV past the three present; tests below depend on both.
        for (int index : {0, 1, 2, -1, 5, 0, 1}) uvs->GetIndexArray().Add(index);
        return uvs;
    }
};

TEST_F(MeshCornerTest, UVsThroughTheIndexArrayWithUnmappedAndBadEntries)
{
    QuadAndTriangleWithUVs();
    OzmVector2 uv(7, 7);
    bool unmapped = true;
    // Flat corner 2 holds index 2, and UV i is (i, 10 * i), giving (2, 20).
    EXPECT_TRUE(mMesh->GetPolygonVertexUV(0, 2, "uv", uv, unmapped));
    EXPECT_FALSE(unmapped);
    EXPECT_EQ(uv, OzmVector2(2, 20));
    // Index -1: unmapped, the UV left alone.
    uv = OzmVector2(7, 7);
    EXPECT_TRUE(mMesh->GetPolygonVertexUV(0, 3, "uv", uv, unmapped));
    EXPECT_TRUE(unmapped);
    EXPECT_EQ(uv, OzmVector2(7, 7));
    // Index 5 over three UVs fails.
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(1, 0, "uv", uv, unmapped));
    // The quad has no corner 4; the read must not run on into the triangle's entries.
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 4, "uv", uv, unmapped));
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 0, "other", uv, unmapped));

    OzmArray<OzmVector2> uvs;
    // The one bad index fails the whole read, and the output stays empty.
    EXPECT_FALSE(mMesh->GetPolygonVertexUVs("uv", uvs));
    EXPECT_EQ(uvs.GetCount(), 0);
}

TEST_F(MeshCornerTest, AllUVsListTheUnmappedCorners)
{
    OzmLayerElementUV* element = QuadAndTriangleWithUVs();
    element->GetIndexArray().SetAt(4, 2);
    OzmArray<OzmVector2> uvs;
    OzmArray<int> unmapped;
    // A leftover entry, to show that the list is cleared first.
    unmapped.Add(99);
    ASSERT_TRUE(mMesh->GetPolygonVertexUVs("uv", uvs, &unmapped));
    ASSERT_EQ(uvs.GetCount(), 7);
    // An unmapped corner still takes a slot, filled with zeros, so the output lines up with the
    // flat corners; the list holds flat corner 3.
    EXPECT_EQ(uvs.GetAt(3), OzmVector2(0, 0));
    EXPECT_EQ(uvs.GetAt(4), OzmVector2(2, 20));
    EXPECT_EQ(Items(unmapped), (std::vector<int>{3}));
}

TEST_F(MeshCornerTest, MappingModesThatGiveNoCornerValue)
{
    OzmLayerElementUV* uvs = QuadAndTriangleWithUVs();
    OzmVector2 uv;
    bool unmapped;
    for (auto mode : {OzmLayerElement::eAllSame, OzmLayerElement::eNone, OzmLayerElement::eByEdge})
    {
        // One value shared by the whole mesh is not treated as a corner value either, so eAllSame
        // fails like the others.
        uvs->SetMappingMode(mode);
        EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 0, "uv", uv, unmapped)) << mode;
    }
    // By polygon through the index array: polygon 1 reads entry 1.
    uvs->SetMappingMode(OzmLayerElement::eByPolygon);
    EXPECT_TRUE(mMesh->GetPolygonVertexUV(1, 2, "uv", uv, unmapped));
    EXPECT_EQ(uv, OzmVector2(1, 10));
}

TEST_F(MeshCornerTest, EmptyNameFindsTheFirstUnnamedSet)
{
    Build(mMesh, 3, {{0, 1, 2}});
    mMesh->CreateElementUV("named");
    mMesh->InitTextureUV(3, OzmLayerElement::eTextureBump);
    OzmLayerElementUV* unnamed = mMesh->GetLayer(0)->GetUVs(OzmLayerElement::eTextureBump);
    // Corner 1 of the polygon names point 1, so the read below uses direct entry 1.
    unnamed->SetMappingMode(OzmLayerElement::eByControlPoint);
    unnamed->GetDirectArray().SetAt(1, OzmVector2(4, 5));
    OzmVector2 uv;
    bool unmapped;
    EXPECT_TRUE(mMesh->GetPolygonVertexUV(0, 1, "", uv, unmapped));
    EXPECT_EQ(uv, OzmVector2(4, 5));
}

TEST_F(MeshCornerTest, NormalsByControlPointRepeatForSharedPoints)
{
    TwoTriangles();
    OzmArray<OzmVector4> normals;
    // Fails because the mesh has corners but no normals; the empty mesh at the end has no corners
    // and succeeds.
    EXPECT_FALSE(mMesh->GetPolygonVertexNormals(normals));
    mMesh->InitNormals(4);
    OzmLayerElementNormal* element = mMesh->GetElementNormal(0);
    // x carries the point's index, so the values read back spell out the corners' points 0, 1, 2,
    // 2, 1, 3.
    for (int c = 0; c < 4; ++c) element->GetDirectArray().SetAt(c, OzmVector4(c, 0, 0));
    ASSERT_TRUE(mMesh->GetPolygonVertexNormals(normals));
    std::vector<double> xs;
    for (int i = 0; i < normals.GetCount(); ++i) xs.push_back(normals.GetAt(i)[0]);
    EXPECT_EQ(xs, (std::vector<double>{0, 1, 2, 2, 1, 3}));
    OzmVector4 normal;
    EXPECT_FALSE(mMesh->GetPolygonVertexNormal(2, 0, normal));

    OzmMesh* empty = OzmMesh::Create(mManager, "empty");
    // normals still holds six values here, so the count of 0 shows that the output was cleared.
    EXPECT_TRUE(empty->GetPolygonVertexNormals(normals));
    EXPECT_EQ(normals.GetCount(), 0);
}

// A corner that names no control point has no by-control-point value; it
// must not read some other point's.
TEST_F(MeshCornerTest, CornerWithoutControlPointReadsNothing)
{
    Build(mMesh, 3, {{0, 1, -1}, {0, 1, 7}});
    mMesh->InitNormals(3);
    OzmVector4 normal(9, 9, 9);
    EXPECT_TRUE(mMesh->GetPolygonVertexNormal(0, 1, normal));
    EXPECT_FALSE(mMesh->GetPolygonVertexNormal(0, 2, normal));
    EXPECT_FALSE(mMesh->GetPolygonVertexNormal(1, 2, normal));
    OzmLayerElementUV* uvs = mMesh->CreateElementUV("uv");
    uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
    uvs->GetDirectArray().SetCount(3);
    OzmVector2 uv;
    bool unmapped = false;
    EXPECT_FALSE(mMesh->GetPolygonVertexUV(0, 2, "uv", uv, unmapped));
    // A failed read is not reported as an unmapped corner.
    EXPECT_FALSE(unmapped);
}

TEST_F(MeshCornerTest, LayerZeroUVHelpers)
{
    Build(mMesh, 3, {{0, 1, 2}, {2, 1, 0}});
    EXPECT_EQ(mMesh->GetTextureUVCount(), 0);
    OzmLayerElementArrayTemplate<OzmVector2>* direct = nullptr;
    EXPECT_FALSE(mMesh->GetTextureUV(&direct));
    mMesh->InitTextureUV(2);
    mMesh->AddTextureUV(OzmVector2(1, 2));
    EXPECT_EQ(mMesh->GetTextureUVCount(), 3);
    ASSERT_TRUE(mMesh->GetTextureUV(&direct));
    EXPECT_EQ(direct->GetAt(2), OzmVector2(1, 2));

    // Only by polygon vertex with index to direct takes indices.
    mMesh->InitTextureUVIndices(OzmLayerElement::eByPolygon);
    OzmLayerElementUV* uvs = mMesh->GetLayer(0)->GetUVs();
    // Refused as a mapping, yet the call still clears the three UVs and leaves the element in
    // direct mode, where setting an index does nothing.
    EXPECT_EQ(uvs->GetMappingMode(), OzmLayerElement::eNone);
    EXPECT_EQ(uvs->GetReferenceMode(), OzmLayerElement::eDirect);
    EXPECT_EQ(uvs->GetDirectArray().GetCount(), 0);
    mMesh->SetTextureUVIndex(0, 0, 4);
    EXPECT_EQ(uvs->GetIndexArray().GetCount(), 0);

    mMesh->InitTextureUVIndices(OzmLayerElement::eByPolygonVertex);
    EXPECT_EQ(uvs->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 1), -1);
    mMesh->SetTextureUVIndex(1, 1, 4);
    // Polygon 1 corner 1 is flat corner 3 + 1 = 4. Setting it leaves the array with one entry per
    // corner, zeros elsewhere.
    EXPECT_EQ(Items(uvs->GetIndexArray()), (std::vector<int>{0, 0, 0, 0, 4, 0}));
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 1), 4);
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 3), -1);
    EXPECT_EQ(mMesh->GetTextureUVIndex(2, 0), -1);
    uvs->SetReferenceMode(OzmLayerElement::eIndex);
    // The getter gives -1 in eIndex mode, even for the corner set above.
    EXPECT_EQ(mMesh->GetTextureUVIndex(1, 1), -1);

    mMesh->InitTextureUV(1, OzmLayerElement::eTextureBump);
    // The bump UVs join layer 0 beside the diffuse ones, so the layer count stays 1.
    EXPECT_EQ(mMesh->GetUVLayerCount(), 1);
    const OzmArray<OzmLayerElement::EType> channels = mMesh->GetAllChannelUV(0);
    ASSERT_EQ(channels.GetCount(), 2);
    EXPECT_EQ(channels.GetAt(0), OzmLayerElement::eTextureDiffuse);
    EXPECT_EQ(channels.GetAt(1), OzmLayerElement::eTextureBump);
    EXPECT_EQ(mMesh->GetAllChannelUV(5).GetCount(), 0);
}

TEST_F(MeshCornerTest, MaterialAndTextureIndexHelpers)
{
    OzmLayerElementArrayTemplate<int>* indices = nullptr;
    EXPECT_FALSE(mMesh->GetMaterialIndices(&indices));
    // By control point without points stops after the reference mode.
    mMesh->InitMaterialIndices(OzmLayerElement::eByControlPoint);
    OzmLayerElementMaterial* materials = mMesh->GetLayer(0)->GetMaterials();
    ASSERT_NE(materials, nullptr);
    EXPECT_EQ(materials->GetMappingMode(), OzmLayerElement::eNone);
    ASSERT_TRUE(mMesh->GetMaterialIndices(&indices));
    EXPECT_EQ(indices->GetCount(), 0);

    Build(mMesh, 4, {{0, 1, 2}, {2, 1, 3}});
    const struct
    {
        // The mode passed in, the mode that should result and the number of zero indices expected.
        OzmLayerElement::EMappingMode mAsked;
        OzmLayerElement::EMappingMode mMapping;
        int mCount;
    } cases[] = {
        {OzmLayerElement::eByControlPoint, OzmLayerElement::eByControlPoint, 4},
        {OzmLayerElement::eByPolygon, OzmLayerElement::eByPolygon, 2},
        {OzmLayerElement::eByPolygonVertex, OzmLayerElement::eAllSame, 1},
    };
    // materials was fetched before these calls, so each one has to reuse that element, and its
    // index array shrinks from 4 to 2 to 1. A by-polygon-vertex request falls back to one shared
    // index.
    for (const auto& c : cases)
    {
        mMesh->InitMaterialIndices(c.mAsked);
        EXPECT_EQ(materials->GetMappingMode(), c.mMapping);
        EXPECT_EQ(materials->GetReferenceMode(), OzmLayerElement::eIndexToDirect);
        ASSERT_TRUE(mMesh->GetMaterialIndices(&indices));
        EXPECT_EQ(Items(*indices), std::vector<int>(size_t(c.mCount), 0));
    }

    EXPECT_FALSE(mMesh->GetTextureIndices(&indices, OzmLayerElement::eTextureBump));
    mMesh->InitTextureIndices(OzmLayerElement::eByPolygon, OzmLayerElement::eTextureBump);
    ASSERT_TRUE(mMesh->GetTextureIndices(&indices, OzmLayerElement::eTextureBump));
    EXPECT_EQ(indices->GetCount(), 2);
    mMesh->InitTextureIndices(OzmLayerElement::eByControlPoint, OzmLayerElement::eTextureBump);
    EXPECT_EQ(mMesh->GetLayer(0)->GetTextures(OzmLayerElement::eTextureBump)->GetMappingMode(),
              OzmLayerElement::eAllSame);
    // Read through the pointer fetched before the second call, so the texture element's array is
    // resized in place.
    EXPECT_EQ(indices->GetCount(), 1);
}

TEST_F(MeshCornerTest, RemapByPolygonToPolygonVertexSpreadsEachIndex)
{
    Build(mMesh, 4, {{0, 1, 2}, {0, 1, 2, 3}});
    OzmLayerElementPolygonGroup* groups = mMesh->CreateElementPolygonGroup();
    groups->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    groups->SetMappingMode(OzmLayerElement::eByPolygon);
    groups->GetIndexArray().Add(7);
    groups->GetIndexArray().Add(9);
    // This refusal must leave the element as it was, since the next call starts from it.
    EXPECT_EQ(groups->RemapIndexTo(OzmLayerElement::eByControlPoint), -1);
    EXPECT_EQ(groups->RemapIndexTo(OzmLayerElement::eByPolygonVertex), 1);
    EXPECT_EQ(groups->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    // Polygon 0 has three corners and polygon 1 four, so 7 repeats three times and 9 four times.
    EXPECT_EQ(Items(groups->GetIndexArray()), (std::vector<int>{7, 7, 7, 9, 9, 9, 9}));
    // Asking for the mapping already in place counts as success.
    EXPECT_EQ(groups->RemapIndexTo(OzmLayerElement::eByPolygonVertex), 1);
}

}  // namespace
