/*
 * Tests the plane and space helpers of the tessellation code: boxes and outcodes, segment
 * classification and intersection, ray against triangle, orientation, point in triangle and the
 * circle test. Most tests run a table of small inputs whose answers can be worked out by hand.
 * Where a helper should not depend on the order of its points, or should swap its answer with
 * them, the same row is run both ways.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "geometry/tessellation/tess_geometry.h"
#include "support/param_names.h"

namespace {
OzmVector2 P(double x, double y)
{
    return OzmVector2(x, y);
}

TEST(OzmTessGeometry, ParallelToleranceIsSinSquaredOfATinyAngle)
{
    // The square root of this value is about 1.745e-7, which is 1e-5 degrees in radians.
    EXPECT_DOUBLE_EQ(kOzmTessParallelTolerance, 3.046174197867056e-14);
}

TEST(OzmTessGeometry, BoxOfPointsAndOutcodes)
{
    const OzmVector2 points[] = {P(1, 2), P(-1, 5), P(3, 0)};
    OzmTessBox box = OzmTessBox::OfPoints(points, 3);
    EXPECT_EQ(box.mMinX, -1);
    EXPECT_EQ(box.mMinY, 0);
    EXPECT_EQ(box.mMaxX, 3);
    EXPECT_EQ(box.mMaxY, 5);
    EXPECT_EQ(box.GetCentre(), P(1, 2.5));
    // The codes add up as 1 for left, 2 for right, 4 for below and 8 for above. The box runs from
    // (-1, 0) to (3, 5), so (-2, 6) is left and above, which makes 9.
    EXPECT_EQ(box.Outcode(-2, 6), 1 + 8);
    EXPECT_EQ(box.Outcode(4, -1), 2 + 4);
    EXPECT_EQ(box.Outcode(3, 5), 0);  // the border is inside
    // Raising the minimum above the maximum turns the box inside out, and Extend() must then leave
    // its maximum x at 0 instead of growing it to 7.
    OzmTessBox inverted(0.0, 0.0);
    inverted.mMinX = 1;
    inverted.Extend(7, 7);
    EXPECT_EQ(inverted.mMaxX, 0);
}

struct SegmentCase
{
    const char* name;
    OzmVector2 p, q;
    // 0 when both ends lie beyond the same side, 1 when both are inside, 2 when one is, 3 when
    // they straddle the box along one axis, and 4 when the outcodes alone leave it open. In the
    // row "both above" the ends have codes 9 and 10, which share the 8, so the answer is 0.
    int expected;
};

class OzmClassifySegmentCases : public testing::TestWithParam<SegmentCase>
{};

TEST_P(OzmClassifySegmentCases, AgainstUnitBox)
{
    OzmTessBox box(0.0, 0.0);
    box.Extend(1, 1);
    const SegmentCase& c = GetParam();
    EXPECT_EQ(OzmClassifySegment(box, c.p, c.q), c.expected);
    // Swapping the ends must not change the class.
    EXPECT_EQ(OzmClassifySegment(box, c.q, c.p), c.expected);
}

const SegmentCase kSegmentCases[] = {
    {"both left", P(-1, 0.5), P(-2, 0.5), 0},        {"both inside", P(0.2, 0.2), P(0.8, 0.8), 1},
    {"one inside", P(0.5, 0.5), P(2, 0.5), 2},       {"straddles along x", P(-1, 0.5), P(2, 0.5), 3},
    {"straddles along y", P(0.5, -1), P(0.5, 2), 3}, {"corner to side", P(-1, -1), P(2, 0.5), 4},
    {"on the border", P(0, 0), P(1, 1), 1},          {"both above", P(-1, 2), P(3, 3), 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, OzmClassifySegmentCases, testing::ValuesIn(kSegmentCases),
                         [](const testing::TestParamInfo<SegmentCase>& test) {
                             return OzmParamName(test.index, test.param.name);
                         });

struct IntersectCase
{
    const char* name;
    OzmVector2 p1, p2, q1, q2;
    bool hit;
    // Position along p1 to p2, where 0 is p1 and 1 is p2. When the segments overlap in a stretch,
    // it marks where the stretch begins: 1 out of 2 is 0.5.
    double t;
    // False when the segments share a stretch instead of one point; the expected point is then not
    // compared.
    bool single;
    OzmVector2 point;
};

class OzmIntersectSegmentsCases : public testing::TestWithParam<IntersectCase>
{};

TEST_P(OzmIntersectSegmentsCases, WithEpsilon1e6)
{
    const IntersectCase& c = GetParam();
    // Starting values that no row expects, so an output left unwritten on a hit would be seen.
    double t = 99;
    bool single = true;
    OzmVector2 point(99, 99);
    EXPECT_EQ(OzmIntersectSegments(c.p1, c.p2, c.q1, c.q2, 1e-6, t, point, single), c.hit);
    if (!c.hit) return;
    EXPECT_NEAR(t, c.t, 1e-12);
    EXPECT_EQ(single, c.single);
    if (c.single)
    {
        EXPECT_NEAR(point[0], c.point[0], 1e-12);
        EXPECT_NEAR(point[1], c.point[1], 1e-12);
    }
}

// The epsilon of 1e-6 decides the close rows. An end 5e-7 past the segment still counts as a hit,
// and t stays above 1 instead of being cut back. An overlap of 1e-7 is short enough to count as a
// single point. Collinear segments that merely touch end to end are a miss, though segments that
// meet at an angle there are a hit.
const IntersectCase kIntersectCases[] = {
    {"crossing diagonals", P(0, 0), P(2, 2), P(0, 2), P(2, 0), true, 0.5, true, P(1, 1)},
    {"collinear overlap", P(0, 0), P(2, 0), P(1, 0), P(3, 0), true, 0.5, false, P(0, 0)},
    {"collinear end to end", P(0, 0), P(1, 0), P(1, 0), P(2, 0), false, 0, false, P(0, 0)},
    {"meeting at an end", P(0, 0), P(1, 0), P(1, 0), P(1, 1), true, 1, true, P(1, 0)},
    {"parallel apart", P(0, 0), P(1, 0), P(0, 1), P(1, 1), false, 0, false, P(0, 0)},
    {"zero length", P(0, 0), P(0, 0), P(-1, -1), P(1, 1), false, 0, false, P(0, 0)},
    {"lines cross beyond the segment", P(0, 0), P(1, 0), P(2, -1), P(2, 1), false, 0, false, P(0, 0)},
    {"end within epsilon", P(0, 0), P(1, 0), P(1 + 5e-7, -1), P(1 + 5e-7, 1), true, 1 + 5e-7, true, P(1 + 5e-7, 0)},
    {"collinear touching one point", P(0, 0), P(1, 0), P(0.9999999, 0), P(3, 0), true, 0.9999999, true,
     P(0.9999999, 0)},
};

INSTANTIATE_TEST_SUITE_P(Cases, OzmIntersectSegmentsCases, testing::ValuesIn(kIntersectCases),
                         [](const testing::TestParamInfo<IntersectCase>& test) {
                             return OzmParamName(test.index, test.param.name);
                         });

TEST(OzmTessGeometry, IntersectSegmentsResetsOutputsOnAMiss)
{
    // Starts from values a miss must overwrite, with t becoming -1 and the flag false.
    double t = 5;
    bool single = true;
    OzmVector2 point;
    EXPECT_FALSE(OzmIntersectSegments(P(0, 0), P(1, 0), P(0, 1), P(1, 1), 1e-6, t, point, single));
    EXPECT_EQ(t, -1);
    EXPECT_FALSE(single);
}

// The line extends both ways: from z = -1 heading down, the plane z = 0 lies one step back, so the
// hit has t = -1. At (0.75, 0.75) the two weights add up to 1.5, more than 1, so the point is
// outside.
TEST(OzmTessGeometry, RayTriangleHitsAlongTheWholeLine)
{
    const OzmTessPoint v0{0, 0, 0}, v1{1, 0, 0}, v2{0, 1, 0};
    struct Case
    {
        const char* name;
        OzmTessPoint origin, direction;
        bool hit;
        double t;
    };
    const Case cases[] = {
        {"from above", {0.25, 0.25, 1}, {0, 0, -1}, true, 1},
        {"from below, behind the origin", {0.25, 0.25, -1}, {0, 0, -1}, true, -1},
        {"parallel to the plane", {0.25, 0.25, 1}, {1, 0, 0}, false, 0},
        {"beside the triangle", {0.75, 0.75, 1}, {0, 0, -1}, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        double t = 0, u = 0, v = 0;
        EXPECT_EQ(OzmRayTriangleIntersect(c.origin, c.direction, v0, v1, v2, t, u, v), c.hit);
        if (!c.hit) continue;
        EXPECT_DOUBLE_EQ(t, c.t);
        EXPECT_DOUBLE_EQ(u, 0.25);
        EXPECT_DOUBLE_EQ(v, 0.25);
    }
}

// 1 means left of the line from a to b, 2 right of it and 0 on it. The point (0.1, 0.3) would be
// on its line in exact arithmetic, but rounding puts it on one side; what counts is that the
// swapped line then gives the opposite side.
TEST(OzmTessGeometry, OrientationIsSymmetricInTheLine)
{
    struct Case
    {
        OzmVector2 p, a, b;
        int expected;
    };
    const Case cases[] = {
        {P(0, 1), P(0, 0), P(1, 0), 1},         {P(0, -1), P(0, 0), P(1, 0), 2},  {P(5, 0), P(0, 0), P(1, 0), 0},
        {P(0.1, 0.3), P(0, 0), P(0.3, 0.9), 2}, {P(-2, 1), P(3, 3), P(3, -3), 2},  // equal x: anchored at the larger y
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.p[0] << "," << c.p[1]);
        EXPECT_EQ(OzmOrientation(c.p, c.a, c.b), c.expected);
        // Swapping a and b turns 1 into 2 and 2 into 1, hence 3 minus the expected value, while 0
        // stays 0.
        EXPECT_EQ(OzmOrientation(c.p, c.b, c.a), c.expected == 0 ? 0 : 3 - c.expected);
    }
}

// 1 covers the inside and the border; 2, 3 and 4 name the side the point is beyond, in corner
// order. Read as clockwise, an inner point is beyond all three sides, and the 2 shows that the
// first one is reported.
TEST(OzmTessGeometry, PointInTriangle)
{
    const OzmVector2 t0 = P(0, 0), t1 = P(2, 0), t2 = P(0, 2);
    struct Case
    {
        const char* name;
        OzmVector2 p;
        bool counterClockwise;
        int expected;
    };
    const Case cases[] = {
        {"inside", P(0.5, 0.5), true, 1},
        {"a corner", P(2, 0), true, 1},
        {"on a side", P(1, 0), true, 1},
        {"beyond t0t1", P(1, -1), true, 2},
        {"beyond t1t2", P(2, 2), true, 3},
        {"beyond t2t0", P(-1, 1), true, 4},
        {"clockwise reading of a ccw triangle", P(0.5, 0.5), false, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OzmPointInTriangle(c.p, t0, t1, t2, c.counterClockwise), c.expected);
    }
    // A triangle with all its corners in one place gives -1, even for a point at that same place.
    EXPECT_EQ(OzmPointInTriangle(P(3, 4), P(1, 1), P(1, 1), P(1, 1), true), -1);
    EXPECT_EQ(OzmPointInTriangle(P(1, 1), P(1, 1), P(1, 1), P(1, 1), false), -1);
}

// For counter-clockwise a, b and c the sign is positive inside their circle and negative outside.
// The small whole coordinates are exact in a double, so the point on the circle can be compared
// with exactly 0.
TEST(OzmTessGeometry, InCircleSign)
{
    const OzmVector2 a = P(1, 0), b = P(0, 1), c = P(-1, 0);
    EXPECT_GT(OzmInCircle(a, b, c, P(0, 0)), 0);
    EXPECT_LT(OzmInCircle(a, b, c, P(0, 3)), 0);
    EXPECT_EQ(OzmInCircle(a, b, c, P(0, -1)), 0);  // cocircular
}
}  // namespace
