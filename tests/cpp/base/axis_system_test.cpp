/*
 * Tests axis systems against frames worked out here independently from up, front and handedness.
 * Expected builds such a frame, AllSystems lists the 48 combinations and Make turns one into an
 * OzmAxisSystem; the tests then compare matrices and getters for each system and the conversion
 * for each ordered pair. In a system's matrix row 0 is the coord axis, row 1 up, row 2 front and
 * row 3 is (0, 0, 0, 1). Comparisons can use a tolerance of 0 because the axes consist of 0, 1 and
 * -1.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include <vector>

#include "base/amatrix.h"
#include "base/axis_system.h"
#include "support/math_test_util.h"

namespace {
using AS = OzmAxisSystem;

// A frame as three signed unit vectors; coord is the axis that is neither up nor front.
struct Signed
{
    OzmVector4 up, front, coord;
};

// Unit vector of axis index with a sign.
OzmVector4 Axis(int index, int sign)
{
    OzmVector4 v;
    v[index] = sign;
    return v;
}

// The frame a (up, front, handedness) triple names, built from first
// principles: up and front straight from the values, the third axis as
// up x front for a right-handed frame and its negation for a left-handed one.
Signed Expected(int up, int front, int coord)
{
    // Values count from 1 and their sign gives the direction: up -3 means axis index 2, pointing
    // the negative way.
    const int upAxis = (up < 0 ? -up : up) - 1;
    std::vector<int> rest;
    for (int a = 0; a < 3; ++a)
        if (a != upAxis) rest.push_back(a);
    // front counts among the two axes that up leaves, in rising order. With up 2 these are x and
    // z, so front 2 is z; with up 3 they are x and y, so front 2 is y.
    const int frontAxis = rest[(front < 0 ? -front : front) - 1];
    Signed s{Axis(upAxis, up < 0 ? -1 : 1), Axis(frontAxis, front < 0 ? -1 : 1), {}};
    // With up y and front z the product is x: a right-handed frame gets (1, 0, 0) and a
    // left-handed one (-1, 0, 0), as the OpenGL and DirectX rows in PresetFrames show.
    s.coord = s.up.CrossProduct(s.front) * (coord == AS::eRightHanded ? 1.0 : -1.0);
    // Clears w so that the vector compares as a direction with a matrix row, whatever the product
    // left there.
    s.coord[3] = 0;
    return s;
}

struct Triple
{
    int up, front, coord;
};

std::vector<Triple> AllSystems()
{
    // Six up values, four front values and two hands make 6 * 4 * 2 = 48.
    std::vector<Triple> all;
    for (int up : {1, 2, 3, -1, -2, -3})
        for (int front : {1, 2, -1, -2})
            for (int coord : {0, 1}) all.push_back({up, front, coord});
    return all;
}

AS Make(const Triple& t)
{
    return AS(AS::EUpVector(t.up), AS::EFrontVector(t.front), AS::ECoordSystem(t.coord));
}

// Sets w to 1 so that an unwanted translation in a conversion matrix would show in the result.
OzmVector4 Point(const OzmVector4& v)
{
    return OzmVector4(v[0], v[1], v[2], 1);
}

TEST(AxisSystem, PresetsCompareEqualInTheirGroups)
{
    // The third index only pads the shorter groups with null. Each preset is compared with all of
    // them, itself included, and must be equal exactly within its own group.
    const AS* groups[3][3] = {{&AS::DirectX, &AS::Lightwave, nullptr},
                              {&AS::Dexmo, &AS::VaskoZUp, nullptr},
                              {&AS::VaskoYUp, &AS::posewright, &AS::OpenGL}};
    for (int g = 0; g < 3; ++g)
        for (int h = 0; h < 3; ++h)
            for (const AS* a : groups[g])
                for (const AS* b : groups[h])
                {
                    if (!a || !b) continue;
                    EXPECT_EQ(*a == *b, g == h);
                    EXPECT_EQ(*a != *b, g != h);
                }

    EXPECT_EQ(AS(AS::eDirectX), AS::DirectX);
    EXPECT_EQ(AS(AS::eLightwave), AS::Lightwave);
    EXPECT_EQ(AS(AS::eDexmo), AS::Dexmo);
    EXPECT_EQ(AS(AS::eVaskoZUp), AS::VaskoZUp);
    EXPECT_EQ(AS(AS::eVaskoYUp), AS::VaskoYUp);
    EXPECT_EQ(AS(AS::eOpenGL), AS::OpenGL);
    EXPECT_EQ(AS(AS::ePosewright), AS::posewright);
    EXPECT_EQ(AS(), AS::posewright);
    // A preset number without a member gives the same system as the default constructor.
    EXPECT_EQ(AS(AS::EPreDefinedAxisSystem(9)), AS::posewright);
    EXPECT_EQ(AS::DirectX.GetCoorSystem(), AS::eLeftHanded);
    EXPECT_EQ(AS::OpenGL.GetCoorSystem(), AS::eRightHanded);
}

TEST(AxisSystem, PresetFrames)
{
    struct Case
    {
        const AS* system;
        OzmVector4 coord, up, front;
    };
    const Case cases[] = {
        {&AS::OpenGL, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {&AS::DirectX, {-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {&AS::VaskoZUp, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    };
    for (const Case& c : cases)
    {
        OzmAMatrix m;
        c.system->GetMatrix(m);
        EXPECT_TRUE(VecNear(m.GetRow(0), c.coord, 0));
        EXPECT_TRUE(VecNear(m.GetRow(1), c.up, 0));
        EXPECT_TRUE(VecNear(m.GetRow(2), c.front, 0));
        EXPECT_TRUE(VecNear(m.GetRow(3), OzmVector4(0, 0, 0, 1), 0));
    }
    int sign = 0;
    // The getters split a signed value into magnitude and sign. Here front is -y, the second of
    // the axes x and y left by a z up, so it comes back as eParityOdd with -1.
    EXPECT_EQ(AS::VaskoZUp.GetFrontVector(sign), AS::eParityOdd);
    EXPECT_EQ(sign, -1);
    EXPECT_EQ(AS::VaskoZUp.GetUpVector(sign), AS::eZAxis);
    EXPECT_EQ(sign, 1);
}

TEST(AxisSystem, AllFortyEightSystemsBuildTheirFrame)
{
    const std::vector<Triple> all = AllSystems();
    ASSERT_EQ(all.size(), 48u);
    for (const Triple& t : all)
    {
        const AS system = Make(t);
        const Signed e = Expected(t.up, t.front, t.coord);
        OzmAMatrix m;
        system.GetMatrix(m);
        EXPECT_TRUE(VecNear(m.GetRow(0), e.coord, 0)) << t.up << " " << t.front << " " << t.coord;
        EXPECT_TRUE(VecNear(m.GetRow(1), e.up, 0));
        EXPECT_TRUE(VecNear(m.GetRow(2), e.front, 0));

        int sign = 0;
        EXPECT_EQ(system.GetUpVector(sign), (t.up < 0 ? -t.up : t.up));
        EXPECT_EQ(sign, t.up < 0 ? -1 : 1);
        EXPECT_EQ(system.GetFrontVector(sign), (t.front < 0 ? -t.front : t.front));
        EXPECT_EQ(sign, t.front < 0 ? -1 : 1);
        EXPECT_EQ(system.GetCoorSystem(), t.coord);
    }
    // The 48 are all different.
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) EXPECT_NE(Make(all[a]), Make(all[b]));
}

TEST(AxisSystem, ConversionBetweenAnyTwoSystemsMapsRoleOntoRole)
{
    const std::vector<Triple> all = AllSystems();
    for (const Triple& from : all)
        for (const Triple& to : all)
        {
            OzmAMatrix m;
            // Called on the target system with the source as the argument. The ASSERT checks stop
            // at the first bad pair rather than reporting on up to 48 * 48 = 2304.
            Make(to).ComputeConversionMatrix(Make(from), m);
            const Signed src = Expected(from.up, from.front, from.coord);
            const Signed dst = Expected(to.up, to.front, to.coord);
            ASSERT_TRUE(VecNear(m.MultT(Point(src.up)), Point(dst.up), 0))
                << from.up << from.front << from.coord << " -> " << to.up << to.front << to.coord;
            ASSERT_TRUE(VecNear(m.MultT(Point(src.front)), Point(dst.front), 0));
            ASSERT_TRUE(VecNear(m.MultT(Point(src.coord)), Point(dst.coord), 0));
            // The last row and column must stay those of the identity: no translation and no
            // projection.
            ASSERT_TRUE(VecNear(m.GetRow(3), OzmVector4(0, 0, 0, 1), 0));
            ASSERT_TRUE(VecNear(m.GetColumn(3), OzmVector4(0, 0, 0, 1), 0));
        }
}

TEST(AxisSystem, ConversionFromYUpToZUp)
{
    OzmAMatrix m;
    AS::Dexmo.ComputeConversionMatrix(AS::VaskoYUp, m);
    // x is the coord axis in both systems and keeps its 1. The up part 2 moves from y to z, and
    // the front part 3 moves from z to -y, giving (1, -3, 2).
    EXPECT_TRUE(VecNear(m.MultT(OzmVector4(1, 2, 3, 1)), OzmVector4(1, -3, 2, 1), 0));
    AS::VaskoYUp.ComputeConversionMatrix(AS::VaskoYUp, m);
    EXPECT_TRUE(m.IsIdentity(0));
    AS::OpenGL.ComputeConversionMatrix(AS::DirectX, m);
    // The two systems share up and front and differ only in hand, so just x changes sign.
    EXPECT_TRUE(VecNear(m.MultT(OzmVector4(1, 2, 3, 1)), OzmVector4(-1, 2, 3, 1), 0));
}
}  // namespace

TEST(AxisSystem, ValuesWithoutAMemberStayInsideTheMatrix)
{
    // Files and scripts can hand any integer; the matrix is never written
    // outside its rows, and nothing overflows.
    for (int up : {0, 4, -4, 1000, INT_MIN, INT_MAX})
    {
        OzmAxisSystem system(OzmAxisSystem::EUpVector(up), OzmAxisSystem::eParityOdd, OzmAxisSystem::eRightHanded);
        OzmAMatrix matrix;
        system.GetMatrix(matrix);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(matrix[r][c])) << up;
        int sign = 0;
        // The results are not checked, as no meaning is promised for such values; the calls only
        // have to return.
        system.GetUpVector(sign);
        system.GetCoorSystem();
    }
}
