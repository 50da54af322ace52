#pragma once
// Meshes with positions for the normal, tangent and split tests.

#include <cmath>
#include <string>

#include "mesh_fixture.h"

struct MeshAlgorithmTest : MeshTest
{
    void EnsureLayer()
    {
        if (!mMesh->GetLayer(0)) mMesh->CreateLayer();
    }

    void SetPoints(std::initializer_list<OzmVector4> points)
    {
        int i = 0;
        for (const OzmVector4& p : points) mMesh->SetControlPointAt(p, i++);
    }

    // The unit square (0, 0, 0) .. (0, 1, 0) as one counter-clockwise quad.
    void UnitQuad(int extraPoints = 0)
    {
        EnsureLayer();
        Build(mMesh, 4 + extraPoints, {{0, 1, 2, 3}});
        SetPoints({{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 1, 0, 1}, {0, 1, 0, 1}});
    }

    // A unit cube of six outward counter-clockwise quads; polygon 0's
    // corners do not name points 0 to 3 in order.
    void Cube()
    {
        EnsureLayer();
        Build(mMesh, 8, {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}});
        SetPoints({{0, 0, 0, 1},
                   {1, 0, 0, 1},
                   {1, 1, 0, 1},
                   {0, 1, 0, 1},
                   {0, 0, 1, 1},
                   {1, 0, 1, 1},
                   {1, 1, 1, 1},
                   {0, 1, 1, 1}});
    }

    OzmLayerElementNormal* Normals() const { return mMesh->GetLayer(0)->GetNormals(); }
    OzmVector4 NormalAt(int i) const { return Normals()->GetDirectArray().GetAt(i); }
};

// Parameterised cases named by their mName field.
struct MeshCaseName
{
    template <class T>
    std::string operator()(const ::testing::TestParamInfo<T>& test) const
    {
        return test.param.mName;
    }
};

inline ::testing::AssertionResult Near(const OzmVector4& actual, const OzmVector4& expected, double tolerance = 1e-9)
{
    for (int i = 0; i < 4; ++i)
        if (!(std::fabs(actual.mData[i] - expected.mData[i]) <= tolerance))
            return ::testing::AssertionFailure()
                   << "(" << actual.mData[0] << ", " << actual.mData[1] << ", " << actual.mData[2] << ", "
                   << actual.mData[3] << ") != (" << expected.mData[0] << ", " << expected.mData[1] << ", "
                   << expected.mData[2] << ", " << expected.mData[3] << ")";
    return ::testing::AssertionSuccess();
}
