/*
 * Generates normals first and tangents from a UV set second, then compares the resulting tangent
 * and binormal of single corners. Corners are numbered through all polygons in order, so the
 * second triangle of a pair starts at corner 3. The fourth component of a tangent carries its
 * handedness, 1 or -1, which decides with the normal and UV whether corners sharing a point are
 * averaged. Refused calls are checked for leaving existing data as it was.
 */
#include <cmath>

#include "mesh_algorithms_fixture.h"

namespace {

struct MeshTangentsTest : MeshAlgorithmTest
{
    // UVs by polygon vertex, direct, one per corner.
    OzmLayerElementUV* CornerUVs(std::initializer_list<OzmVector2> uvs, const char* name = "")
    {
        // The caller passes the UVs in corner order, since by-polygon-vertex direct mapping reads
        // entry h for corner h without an index array.
        OzmLayerElementUV* element = mMesh->CreateElementUV(name);
        element->SetMappingMode(OzmLayerElement::eByPolygonVertex);
        element->SetReferenceMode(OzmLayerElement::eDirect);
        for (const OzmVector2& uv : uvs) element->GetDirectArray().Add(uv);
        return element;
    }
    // Reads layer 0 without null checks, so a test must have generated tangents successfully
    // before calling this or Binormal.
    OzmVector4 Tangent(int h) const { return mMesh->GetLayer(0)->GetTangents()->GetDirectArray().GetAt(h); }
    OzmVector4 Binormal(int h) const { return mMesh->GetLayer(0)->GetBinormals()->GetDirectArray().GetAt(h); }

    // Triangles (0, 1, 2) and (2, 1, 3) folded along their shared side,
    // normals by control point, UVs by control point unless split.
    void FoldedPair(std::initializer_list<OzmVector2> pointUVs)
    {
        // The layer has to exist before the normals and UVs, which are stored in its elements.
        EnsureLayer();
        TwoTriangles();
        // Point 3 is raised to z = 0.5, so the two triangles lie in different planes and their
        // unaveraged tangent frames differ.
        SetPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0.5, 1}});
        ASSERT_TRUE(mMesh->GenerateNormals(true, true));
        OzmLayerElementUV* uvs = mMesh->CreateElementUV("");
        uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
        uvs->SetReferenceMode(OzmLayerElement::eDirect);
        for (const OzmVector2& uv : pointUVs) uvs->GetDirectArray().Add(uv);
    }
};

// Expected frame for all four corners of the quad. Mirroring V turns the binormal from +Y to -Y
// and is recorded as -1 in the tangent's last component, while its direction stays +X.
struct QuadCase
{
    const char* mName;
    bool mMirrored;
    OzmVector4 mTangent;
    OzmVector4 mBinormal;
};

class MeshTangentsQuadTest : public MeshTangentsTest, public ::testing::WithParamInterface<QuadCase>
{};

TEST_P(MeshTangentsQuadTest, UnitQuadFrame)
{
    UnitQuad();
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    const bool m = GetParam().mMirrored;
    // Mirroring replaces v with 1 - v: the first corner's UV changes from (0, 0) to (0, 1) and the
    // third's from (1, 1) to (1, 0).
    CornerUVs({{0, m ? 1.0 : 0.0}, {1, m ? 1.0 : 0.0}, {1, m ? 0.0 : 1.0}, {0, m ? 0.0 : 1.0}}, "map");
    ASSERT_TRUE(mMesh->GenerateTangentsData("map"));
    // The tangent element takes the name of the UV set it was made from, which ties the two
    // together.
    EXPECT_STREQ(mMesh->GetLayer(0)->GetTangents()->GetName(), "map");
    for (int h = 0; h < 4; ++h)
    {
        EXPECT_TRUE(Near(Tangent(h), GetParam().mTangent)) << h;
        EXPECT_TRUE(Near(Binormal(h), GetParam().mBinormal)) << h;
    }
}

INSTANTIATE_TEST_SUITE_P(Uv, MeshTangentsQuadTest,
                         ::testing::Values(QuadCase{"Plain", false, OzmVector4(1, 0, 0, 1), OzmVector4(0, 1, 0, 1)},
                                           QuadCase{"MirroredV", true, OzmVector4(1, 0, 0, -1),
                                                    OzmVector4(0, -1, 0, 1)}),
                         MeshCaseName());

TEST_F(MeshTangentsTest, SharedCornersAverageOnlyWhenNormalUvAndHandednessAgree)
{
    // Shared UVs: the two corners of points 1 and 2 get one averaged frame.
    FoldedPair({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    ASSERT_TRUE(mMesh->GenerateTangentsData(0));
    // Corners 0 to 5 name points 0, 1, 2, 2, 1, 3, so point 1 is at corners 1 and 4, and point 2
    // at corners 2 and 3.
    EXPECT_TRUE(Near(Tangent(1), Tangent(4)));
    EXPECT_TRUE(Near(Tangent(2), Tangent(3)));
    EXPECT_FALSE(Near(Tangent(0), Tangent(5), 1e-3));
    const OzmVector4 shared = Tangent(1);
    // A plain average of two different unit vectors would be shorter than 1, so this shows that
    // the merged tangent is normalized again.
    EXPECT_NEAR(shared.mData[0] * shared.mData[0] + shared.mData[1] * shared.mData[1] +
                    shared.mData[2] * shared.mData[2],
                1.0, 1e-9);

    // Corners of the second triangle with UVs of their own stay apart.
    mMesh->Reset();
    FoldedPair({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    OzmLayerElementUV* uvs = mMesh->GetLayer(0)->GetUVs();
    uvs->SetMappingMode(OzmLayerElement::eByPolygonVertex);
    uvs->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    for (int i : {0, 1, 2}) uvs->GetIndexArray().Add(i);
    // Entries 4 and 5 repeat the values of entries 2 and 1. Corners 3 and 4 therefore have the
    // same UV coordinates as before and differ from their partners only by index, which is enough
    // to keep them apart.
    uvs->GetDirectArray().Add(OzmVector2(0, 1));
    uvs->GetDirectArray().Add(OzmVector2(1, 0));
    for (int i : {4, 5, 3}) uvs->GetIndexArray().Add(i);
    ASSERT_TRUE(mMesh->GenerateTangentsData(0, true));
    EXPECT_FALSE(Near(Tangent(1), Tangent(4), 1e-3));
}

TEST_F(MeshTangentsTest, OppositeHandednessMergesOnlyWhenFlipIgnored)
{
    // Point 3's UV folds the second triangle over in UV space.
    EnsureLayer();
    TwoTriangles();
    SetPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}, {1, 1, 0, 1}});
    ASSERT_TRUE(mMesh->GenerateNormals(true, true));
    OzmLayerElementUV* uvs = mMesh->CreateElementUV("");
    uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
    uvs->SetReferenceMode(OzmLayerElement::eDirect);
    // In UV space the first triangle has a cross product of 1, the second, (0, 1), (1, 0), (0, 0),
    // one of -1. The points are flat, so the normals agree and handedness alone separates the
    // corners.
    for (const OzmVector2& uv : {OzmVector2(0, 0), OzmVector2(1, 0), OzmVector2(0, 1), OzmVector2(0, 0)})
        uvs->GetDirectArray().Add(uv);

    ASSERT_TRUE(mMesh->GenerateTangentsDataForAllUVSets());
    EXPECT_EQ(Tangent(1).mData[3], 1.0);
    EXPECT_EQ(Tangent(4).mData[3], -1.0);

    // The first flag replaces the tangents made just above, the second ignores the flip. The
    // merged corners then share one sign, here 1.0.
    ASSERT_TRUE(mMesh->GenerateTangentsDataForAllUVSets(true, true));
    EXPECT_TRUE(Near(Tangent(1), Tangent(4)));
    EXPECT_EQ(Tangent(1).mData[3], 1.0);
}

TEST_F(MeshTangentsTest, SmallPolygonKeepsZerosAndDegenerateUVsStayFinite)
{
    EnsureLayer();
    // The sizes 4, 2 and 4 put the two-corner polygon at corners 4 and 5 and the last quad at 6 to
    // 9. Its zero entries hold its place, so the later corners stay aligned.
    Build(mMesh, 4, {{0, 1, 2, 3}, {0, 1}, {0, 1, 2, 3}});
    SetPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}});
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    OzmLayerElementUV* uvs = mMesh->CreateElementUV("");
    uvs->SetMappingMode(OzmLayerElement::eByControlPoint);
    uvs->SetReferenceMode(OzmLayerElement::eDirect);
    for (const OzmVector2& uv : {OzmVector2(0, 0), OzmVector2(1, 0), OzmVector2(1, 1), OzmVector2(0, 1)})
        uvs->GetDirectArray().Add(uv);
    ASSERT_TRUE(mMesh->GenerateTangentsData(0));
    EXPECT_EQ(mMesh->GetLayer(0)->GetTangents()->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    EXPECT_TRUE(Near(Tangent(4), OzmVector4(0, 0, 0, 0)));
    EXPECT_TRUE(Near(Tangent(5), OzmVector4(0, 0, 0, 0)));
    for (int h : {0, 3, 6, 9}) EXPECT_TRUE(Near(Tangent(h), OzmVector4(1, 0, 0, 1))) << h;

    // Every UV the same: nothing to divide by, yet every value is finite.
    for (int i = 0; i < 4; ++i) uvs->GetDirectArray().SetAt(i, OzmVector2(0.5, 0.5));
    ASSERT_TRUE(mMesh->GenerateTangentsData(0, true));
    for (int h = 0; h < 10; ++h)
        for (int a = 0; a < 4; ++a)
        {
            EXPECT_TRUE(std::isfinite(Tangent(h).mData[a]));
            EXPECT_TRUE(std::isfinite(Binormal(h).mData[a]));
        }
}

TEST_F(MeshTangentsTest, RefusalsAndKeptTangents)
{
    UnitQuad();
    CornerUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, "first");
    EXPECT_FALSE(mMesh->GenerateTangentsData("first"));  // no normals
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    EXPECT_FALSE(mMesh->GenerateTangentsData("missing"));
    EXPECT_FALSE(mMesh->GenerateTangentsData(3));
    EXPECT_FALSE(mMesh->GenerateTangentsData(-1));
    // None of the refused calls above may leave an empty tangent element behind.
    EXPECT_EQ(mMesh->GetLayer(0)->GetTangents(), nullptr);

    // A second set in layer 0: the first set's tangents are kept.
    OzmLayerElementUV* second = mMesh->CreateElementUV("second", OzmLayerElement::eTextureNormalMap);
    second->SetMappingMode(OzmLayerElement::eByControlPoint);
    second->SetReferenceMode(OzmLayerElement::eDirect);
    for (int i = 0; i < 4; ++i) second->GetDirectArray().Add(OzmVector2(0, 0));
    // Success is reported although the second set yields no tangents of its own in this layer. Its
    // UVs are all (0, 0), so a frame taken from it would not match the first set's.
    EXPECT_TRUE(mMesh->GenerateTangentsDataForAllUVSets());
    EXPECT_STREQ(mMesh->GetLayer(0)->GetTangents()->GetName(), "first");
    EXPECT_TRUE(Near(Tangent(0), OzmVector4(1, 0, 0, 1)));

    // A corner naming a negative point: false and nothing written.
    mMesh->BeginPolygon();
    for (int c : {0, -5, 2}) mMesh->AddPolygon(c);
    EXPECT_FALSE(mMesh->GenerateTangentsData("first", true));
    // The mesh now has 4 + 3 = 7 corners, so a count of 4 shows that the array was not even
    // resized.
    EXPECT_EQ(mMesh->GetLayer(0)->GetTangents()->GetDirectArray().GetCount(), 4);
}

}  // namespace
