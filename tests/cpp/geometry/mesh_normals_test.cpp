/*
 * Checks the normals a mesh generates, by control point or by polygon corner, against directions
 * worked out from simple shapes. The tests build a quad, a cube or a triangle, add smoothing where
 * needed, call GenerateNormals and read the result back. On the cube, a flat corner should carry
 * its face's normal and a smoothed one the diagonal from the centre; FaceNormal and Outward
 * compute these from the point positions alone.
 */
#include <cmath>

#include "mesh_algorithms_fixture.h"

namespace {

struct MeshNormalsTest : MeshAlgorithmTest
{
    // The normalised direction from the cube's centre to a corner.
    static OzmVector4 Outward(const OzmVector4& p)
    {
        // The centre is taken as (0.5, 0.5, 0.5). Corner (0, 0, 0) gives (-0.5, -0.5, -0.5), of
        // length 0.866, so the result is about -0.577 on each axis, the direction of the average
        // of the three face normals meeting there.
        OzmVector4 d(p.mData[0] - 0.5, p.mData[1] - 0.5, p.mData[2] - 0.5, 1.0);
        const double length = std::sqrt(d.mData[0] * d.mData[0] + d.mData[1] * d.mData[1] + d.mData[2] * d.mData[2]);
        return OzmVector4(d.mData[0] / length, d.mData[1] / length, d.mData[2] / length, 1.0);
    }
    // The outward face normal of a cube polygon (its corners' mean, from the centre).
    OzmVector4 FaceNormal(int polygon) const
    {
        OzmVector4 sum(0, 0, 0, 0);
        for (int k = 0; k < 4; ++k) sum += mMesh->GetControlPointAt(mMesh->GetPolygonVertex(polygon, k));
        // For a face at z = 1 the mean is (0.5, 0.5, 1), which leaves (0, 0, 0.5) from the centre;
        // doubling makes it unit length.
        OzmVector4 n(sum.mData[0] / 4 - 0.5, sum.mData[1] / 4 - 0.5, sum.mData[2] / 4 - 0.5, 1.0);
        return OzmVector4(n.mData[0] * 2, n.mData[1] * 2, n.mData[2] * 2, 1.0);
    }
};

struct WindingCase
{
    const char* mName;
    bool mClockwise;
    double mZ;
};

class MeshNormalsWindingTest : public MeshNormalsTest, public ::testing::WithParamInterface<WindingCase>
{};

TEST_P(MeshNormalsWindingTest, QuadByControlPointAndUnusedPoint)
{
    // The extra point is index 4, used by no polygon; it still gets an entry, with a zero
    // direction.
    UnitQuad(1);
    ASSERT_TRUE(mMesh->GenerateNormals(false, true, GetParam().mClockwise));
    ASSERT_EQ(Normals()->GetMappingMode(), OzmLayerElement::eByControlPoint);
    ASSERT_EQ(Normals()->GetDirectArray().GetCount(), 5);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Near(NormalAt(i), OzmVector4(0, 0, GetParam().mZ, 1))) << i;
    EXPECT_TRUE(Near(NormalAt(4), OzmVector4(0, 0, 0, 1)));
    // The unused point's (0, 0, 0, 1) agrees with either winding.
    EXPECT_TRUE(mMesh->CheckIfVertexNormalsCCW());
}

INSTANTIATE_TEST_SUITE_P(Winding, MeshNormalsWindingTest,
                         ::testing::Values(WindingCase{"CounterClockwise", false, 1.0},
                                           WindingCase{"Clockwise", true, -1.0}),
                         MeshCaseName());

TEST_F(MeshNormalsTest, KeepsOrRefusesWithoutTouchingNormals)
{
    mMesh->InitControlPoints(4);
    // Points without polygons fail, and no layer is left behind.
    EXPECT_FALSE(mMesh->GenerateNormals());
    EXPECT_EQ(mMesh->GetLayerCount(), 0);

    mMesh->Reset();
    UnitQuad();
    mMesh->InitNormals(0);
    // (7, 7, 7, 7) is no unit normal, so finding it later proves that nothing was regenerated.
    // With the first argument false, existing normals are kept and the call succeeds.
    mMesh->GetLayer(0)->GetNormals()->GetDirectArray().SetAt(0, OzmVector4(7, 7, 7, 7));
    EXPECT_TRUE(mMesh->GenerateNormals(false, true));
    EXPECT_TRUE(Near(NormalAt(0), OzmVector4(7, 7, 7, 7)));

    // A corner naming no point: refused before the old normals are cleared.
    for (int bad : {-1, 4, 1000000})
    {
        mMesh->BeginPolygon();
        mMesh->AddPolygon(0);
        mMesh->AddPolygon(1);
        mMesh->AddPolygon(bad);
        EXPECT_FALSE(mMesh->GenerateNormals(true, false)) << bad;
        EXPECT_FALSE(mMesh->GenerateNormals(true, true)) << bad;
        EXPECT_EQ(Normals()->GetDirectArray().GetCount(), 4);
        EXPECT_TRUE(Near(NormalAt(0), OzmVector4(7, 7, 7, 7)));
        // The bad triangle is polygon 1, so removing it leaves the quad alone for the next value.
        mMesh->RemovePolygon(1);
    }
}

TEST_F(MeshNormalsTest, CubeFaceNormalsAndPolygonSmoothing)
{
    Cube();
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    ASSERT_EQ(Normals()->GetMappingMode(), OzmLayerElement::eByPolygonVertex);
    ASSERT_EQ(Normals()->GetDirectArray().GetCount(), 24);
    for (int p = 0; p < 6; ++p)
        for (int k = 0; k < 4; ++k) EXPECT_TRUE(Near(NormalAt(4 * p + k), FaceNormal(p))) << p << "," << k;

    OzmLayerElementSmoothing* smoothing = mMesh->CreateElementSmoothing();
    smoothing->SetMappingMode(OzmLayerElement::eByPolygon);
    // The same value on the six faces smooths across the cube's edges, so corners turn from face
    // normals to diagonals.
    for (int p = 0; p < 6; ++p) smoothing->GetDirectArray().Add(1);
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    for (int h = 0; h < 24; ++h)
        EXPECT_TRUE(Near(NormalAt(h), Outward(mMesh->GetControlPointAt(mMesh->GetPolygonVertexArray().GetAt(h))))) << h;
}

TEST_F(MeshNormalsTest, OneSmoothEdgeAveragesOnlyItsCorners)
{
    Cube();
    mMesh->BuildMeshEdgeArray();
    bool reversed = false;
    // Needs the edge array built above; the index found here is also the position in the by-edge
    // smoothing array.
    const int edge = mMesh->GetMeshEdgeIndex(0, 1, reversed);
    ASSERT_GE(edge, 0);
    OzmLayerElementSmoothing* smoothing = mMesh->CreateElementSmoothing();
    smoothing->SetMappingMode(OzmLayerElement::eByEdge);
    for (int e = 0; e < mMesh->GetMeshEdgeCount(); ++e) smoothing->GetDirectArray().Add(e == edge ? 1 : 0);
    ASSERT_TRUE(mMesh->GenerateNormals(true));
    for (int p = 0; p < 6; ++p)
    {
        bool hasEdge = false;
        for (int k = 0; k < 4; ++k)
        {
            const int a = mMesh->GetPolygonVertex(p, k);
            const int b = mMesh->GetPolygonVertex(p, (k + 1) % 4);
            hasEdge = hasEdge || (a == 0 && b == 1) || (a == 1 && b == 0);
        }
        for (int k = 0; k < 4; ++k)
        {
            const int c = mMesh->GetPolygonVertex(p, k);
            // The two faces holding side 0-1 get the full three-face average at points 0 and 1,
            // while the third face at each of those points stays flat.
            const OzmVector4 expected =
                hasEdge && (c == 0 || c == 1) ? Outward(mMesh->GetControlPointAt(c)) : FaceNormal(p);
            EXPECT_TRUE(Near(NormalAt(4 * p + k), expected)) << p << "," << k;
        }
    }
}

TEST_F(MeshNormalsTest, ByControlPointLabelOnlyWhenCornersNameTheirOwnPoints)
{
    struct Case
    {
        std::initializer_list<int> mTriangle;
        OzmLayerElement::EMappingMode mMapping;
    };
    // Both triangles have three corners and three points. In (0, 1, 2) corner i names point i, so
    // a per-corner array also reads correctly per point; in (1, 2, 0) it would not. Rotating the
    // corners keeps the winding, hence the same normal.
    for (const Case& c :
         {Case{{0, 1, 2}, OzmLayerElement::eByControlPoint}, Case{{1, 2, 0}, OzmLayerElement::eByPolygonVertex}})
    {
        mMesh->Reset();
        EnsureLayer();
        Build(mMesh, 3, {c.mTriangle});
        SetPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 1, 0, 1}});
        ASSERT_TRUE(mMesh->GenerateNormals(true));
        EXPECT_EQ(Normals()->GetMappingMode(), c.mMapping);
        OzmVector4 normal;
        ASSERT_TRUE(mMesh->GetPolygonVertexNormal(0, 1, normal));
        EXPECT_TRUE(Near(normal, OzmVector4(0, 0, 1, 1)));
    }
}

TEST_F(MeshNormalsTest, WindingCheckOnCube)
{
    Cube();
    ASSERT_TRUE(mMesh->GenerateNormals(true, true));
    EXPECT_TRUE(mMesh->CheckIfVertexNormalsCCW());
    // The third argument reverses the winding, so the normals point inwards.
    ASSERT_TRUE(mMesh->GenerateNormals(true, true, true));
    EXPECT_FALSE(mMesh->CheckIfVertexNormalsCCW());
    // An index array of the wrong length is refused.
    Normals()->SetReferenceMode(OzmLayerElement::eIndexToDirect);
    // One entry cannot cover the cube's eight points.
    Normals()->GetIndexArray().Add(0);
    EXPECT_FALSE(mMesh->CheckIfVertexNormalsCCW());
}

}  // namespace
