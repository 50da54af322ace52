/*
 * Checks small geometric helpers: nearness of points, lines with their plane offset, intervals and
 * a scaling transform. Most checks run over tables of cases, with a trace that prints the operands
 * when one fails. The cases concentrate on the edges: differences equal to the tolerance,
 * intervals that merely touch, and empty intervals, whose lower bound lies above the upper one.
 */
#include <gtest/gtest.h>

#include "base/geometric_tests.h"

TEST(OzmTessPointsNear, ToleranceIsStrictOnEveryAxis)
{
    struct Case
    {
        OzmTessPoint a, b;
        double tolerance;
        bool near3, near2;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0, 0}, {0.5, 0, 0}, 1.0, true, true},
        {{0, 0, 0}, {0.5, 0, 0}, 0.5, false, false},   // a difference equal to the tolerance is not near
        {{0, 0, 0}, {0, -0.5, 0}, 0.5, false, false},
        {{1, 2, 3}, {1, 2, 9}, 0.1, false, true},      // 2D ignores z
        {{1, 2, 3}, {1, 2, 3}, 0.0, false, false},     // nothing is within a zero tolerance
        {{-1, -2, -3}, {-1.05, -1.95, -3.01}, 0.1, true, true},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") vs (" << c.b.x << ","
                                        << c.b.y << "," << c.b.z << ") tol " << c.tolerance);
        EXPECT_EQ(OzmTessPointsNear3(c.a, c.b, c.tolerance), c.near3);
        // Swapping the points must not change the answer, which catches a comparison that forgets
        // the absolute value of a negative difference.
        EXPECT_EQ(OzmTessPointsNear3(c.b, c.a, c.tolerance), c.near3);
        EXPECT_EQ(OzmTessPointsNear2(c.a, c.b, c.tolerance), c.near2);
    }
}

TEST(OzmTessLine, PointsAndPlaneOffset)
{
    OzmTessLine line({1, 2, 3}, {3, 6, 11});
    // The points are computed from the copy, so this also shows that a copied line keeps origin
    // and direction.
    OzmTessLine copy = line;
    struct Case
    {
        double t;
        OzmTessPoint expected;
    };
    // The direction is not normalized: t = 0 gives the first point and t = 1 the second. At t = -1
    // the result is (1 - 2, 2 - 4, 3 - 8) = (-1, -2, -5).
    for (Case c : {Case{0, {1, 2, 3}}, Case{1, {3, 6, 11}}, Case{0.5, {2, 4, 7}}, Case{-1, {-1, -2, -5}}})
    {
        OzmTessPoint p = copy.PointAt(c.t);
        EXPECT_DOUBLE_EQ(p.x, c.expected.x) << c.t;
        EXPECT_DOUBLE_EQ(p.y, c.expected.y) << c.t;
        EXPECT_DOUBLE_EQ(p.z, c.expected.z) << c.t;
    }
    // Direction (2, 4, 8) through (1, 2, 3): d = -(2 + 8 + 24).
    EXPECT_DOUBLE_EQ(line.PlaneOffset(), -34.0);
    OzmTessPoint onPlane = line.GetOrigin();
    const OzmTessPoint& n = line.GetDirection();
    // The plane passes through the line's origin with the direction as its normal: 2 * 1 + 4 * 2 +
    // 8 * 3 = 34, and the offset of -34 brings it to zero.
    EXPECT_DOUBLE_EQ(n.x * onPlane.x + n.y * onPlane.y + n.z * onPlane.z + line.PlaneOffset(), 0.0);
}

TEST(OzmTessInterval, ExtendKeepsEmptyIntervalsEmpty)
{
    // Starts as the single value 2. Extending by 5 moves the upper bound, by -1 the lower one, and
    // 3 already lies inside, so it changes nothing.
    OzmTessInterval interval(2.0);
    interval.Extend(5.0);
    interval.Extend(-1.0);
    interval.Extend(3.0);
    EXPECT_EQ(interval.GetLower(), -1.0);
    EXPECT_EQ(interval.GetUpper(), 5.0);
    interval.Set(7.0);
    EXPECT_EQ(interval.GetLower(), 7.0);
    EXPECT_EQ(interval.GetUpper(), 7.0);

    OzmTessInterval empty(1.0, 0.0);
    EXPECT_TRUE(empty.IsEmpty());
    // Neither value may move a bound, whether it lies between the two or beyond them; an empty
    // interval is not revived by Extend.
    empty.Extend(0.5);
    empty.Extend(10.0);
    EXPECT_EQ(empty.GetLower(), 1.0);
    EXPECT_EQ(empty.GetUpper(), 0.0);
}

TEST(OzmTessInterval, Overlaps)
{
    struct Case
    {
        OzmTessInterval a, b;
        double tolerance;
        bool overlaps;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 1}, {1.05, 2}, 0.1, true},
        {{0, 1}, {1.05, 2}, 0.01, false},
        {{1.05, 2}, {0, 1}, 0.1, true},
        {{1.05, 2}, {0, 1}, 0.01, false},
        {{0, 1}, {1, 2}, 0.0, false},     // touching is not overlapping without tolerance
        {{0, 1}, {0.5, 0.6}, 0.0, true},  // inside
        {{0, 1}, {-5, 5}, 0.0, true},     // around
        {{1, 0}, {100, 200}, 0.0, true},  // an empty interval overlaps everything
        {{100, 200}, {1, 0}, 0.0, true},
        {{1, 0}, {3, 2}, 0.0, true},
    };
    // clang-format on
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "[" << c.a.GetLower() << "," << c.a.GetUpper() << "] vs [" << c.b.GetLower()
                                        << "," << c.b.GetUpper() << "] tol " << c.tolerance);
        EXPECT_EQ(c.a.Overlaps(c.b, c.tolerance), c.overlaps);
    }
}

TEST(OzmTessTransform43, ScaleOnTheDiagonal)
{
    OzmTessTransform43 scaled(2.5);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
        {
            // There are four rows but three columns, so row 3 never meets the diagonal and must be
            // all zeros.
            EXPECT_EQ(scaled.mRows[row][column], row == column ? 2.5 : 0.0) << row << "," << column;
            EXPECT_EQ(gOzmTessIdentityTransform.mRows[row][column], row == column ? 1.0 : 0.0) << row << "," << column;
        }
}
