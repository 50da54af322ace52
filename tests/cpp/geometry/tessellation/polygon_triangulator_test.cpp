/*
 * Tests the polygon triangulator on hand-made shapes, bad input, sampled polygon families, random
 * contours and one very large star. Most tests go through Triangulate(), which passes the points
 * as one contour and copies the resulting corner indices into a vector. TriangulationFaults() then
 * judges the triangles by count, winding, area and edges, while OzmTessMeshFaults() judges the
 * mesh left in the triangulator. Several tests run many polygons through one triangulator on
 * purpose, so that state left over from an earlier call would show.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "geometry/tessellation/polygon_triangulator.h"
#include "mesh_invariants.h"
#include "support/param_names.h"
#include "support/polygon_samples.h"

namespace {
using Points = std::vector<OzmVector2>;

// Copies into a standard vector so that results can be compared with, and printed by, the
// GoogleTest macros.
std::vector<int> ToVector(const OzmArray<int>& array)
{
    std::vector<int> out;
    for (int i = 0; i < array.GetCount(); ++i) out.push_back(array.GetAt(i));
    return out;
}

// Triangulates one closed counter-clockwise contour over all the points.
bool Triangulate(OzmPolygonTriangulator& triangulator, const Points& points, std::vector<int>& triangles,
                 bool counterClockwise = true)
{
    std::vector<int> contour = OzmSampleContour(int(points.size()));
    // The call takes an array of contour lengths; with a single contour the address of this one
    // number serves as that array.
    int length = int(contour.size());
    OzmArray<int> out;
    bool ok = triangulator.TriangulatePolygon(points.data(), int(points.size()), int(points.size()), contour.data(),
                                              length, &length, 1, counterClockwise, out);
    // Copied on failure too, which lets a caller check that a refused polygon left no triangles.
    triangles = ToVector(out);
    return ok;
}

// Half the cross product of the two sides leaving a: positive for counter-clockwise corners,
// negative for clockwise, zero when they are in line. For (0,0), (1,0), (0,1) it is 0.5.
double SignedArea(const OzmVector2& a, const OzmVector2& b, const OzmVector2& c)
{
    return 0.5 * ((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
}

// Shoelace sum, with the modulo joining the last corner to the first. The unit square adds 0 + 1 +
// 1 + 0 = 2 and halves it to 1; a clockwise polygon comes out negative.
double PolygonArea(const Points& points)
{
    double area = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OzmVector2& a = points[i];
        const OzmVector2& b = points[(i + 1) % points.size()];
        area += a[0] * b[1] - b[0] * a[1];
    }
    return 0.5 * area;
}

// Empty when triangles is a triangulation of the polygon 0 .. n-1: n - 2
// counter-clockwise triangles of its own corners whose areas sum to the
// polygon's, each side used once in its direction and every other edge
// once each way (the edges only when checkEdges is set).
std::string TriangulationFaults(const Points& points, const std::vector<int>& triangles, bool checkEdges = true)
{
    int n = int(points.size());
    // Checked first, since a match also means the list divides into whole triples, as the loop
    // below assumes.
    if (triangles.size() != size_t(3 * (n - 2)))
        return std::to_string(triangles.size() / 3) + " triangles for " + std::to_string(n) + " corners";
    double area = 0;
    std::map<std::pair<int, int>, int> edges;
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        for (int k = 0; k < 3; ++k)
        {
            int i = triangles[t + k];
            // Has to come before the area is computed, which uses these indices to read the
            // points.
            if (i < 0 || i >= n) return "index " + std::to_string(i) + " is not a corner";
            // The key keeps the direction, so 0-2 and 2-0 count as two different edges.
            if (checkEdges) ++edges[{i, triangles[t + (k + 1) % 3]}];
        }
        double a = SignedArea(points[triangles[t]], points[triangles[t + 1]], points[triangles[t + 2]]);
        // Written as a negated comparison so that a NaN area fails along with zero and negative
        // ones.
        if (!(a > 0)) return "triangle " + std::to_string(t / 3) + " is not counter-clockwise";
        area += a;
    }
    double expected = PolygonArea(points);
    // The tolerance is relative to the polygon's area, which must therefore be positive: the
    // polygon has to be counter-clockwise. With no negative triangle to cancel against, an overlap
    // or a spill outside makes the sum too large unless something else is left uncovered.
    if (std::fabs(area - expected) > 1e-9 * expected) return "areas sum to " + std::to_string(area);
    if (!checkEdges) return "";
    for (const auto& [edge, count] : edges)
    {
        if (count != 1) return "an edge is used twice in one direction";
        // The modulo makes the closing side count as well: with four corners, 3-0 is a side
        // because (3 + 1) % 4 is 0.
        bool side = edge.second == (edge.first + 1) % n;
        bool reverse = edges.count({edge.second, edge.first}) > 0;
        // A side must have no reverse and an inner edge must have one, so equal answers mean a
        // fault. For a square cut into 0,1,2 and 0,2,3, edge 0-1 is a side without a reverse, and
        // 2-0 is no side but is matched by 0-2.
        if (side == reverse)
            return "edge " + std::to_string(edge.first) + "-" + std::to_string(edge.second) + " is wrong";
    }
    return "";
}

// In these rows the indices from the second number up to the first come first, then each fifth
// index below it, then the rest in order. For 12 and 8 that gives 8 to 11, then 0 and 5, then 1,
// 2, 3, 4, 6, 7. A second number that is negative or above the first gives an empty order.
TEST(OzmPolygonTriangulator, InsertionOrders)
{
    struct Case
    {
        int n, s;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {12, 12, {0, 5, 10, 1, 2, 3, 4, 6, 7, 8, 9, 11}},
        {12, 8, {8, 9, 10, 11, 0, 5, 1, 2, 3, 4, 6, 7}},
        {4, 0, {0, 1, 2, 3}},
        {4, 5, {}},
        {4, -1, {}},
    };
    for (const Case& c : cases)
    {
        OzmArray<int> order;
        OzmPolygonTriangulator::GetInsertionOrder(c.n, c.s, order);
        EXPECT_EQ(ToVector(order), c.expected) << c.n << " " << c.s;
    }
}

// Looks at the three extra vertices that enclose the input as well as at the triangles. They are
// numbered after the given points, so for four points they are 4, 5 and 6, and 7 must not exist.
TEST(OzmPolygonTriangulator, UnitSquareEnclosingCornersAndTriangles)
{
    const Points square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    OzmPolygonTriangulator triangulator;
    std::vector<int> triangles;
    ASSERT_TRUE(Triangulate(triangulator, square, triangles));
    EXPECT_EQ(TriangulationFaults(square, triangles), "");
    EXPECT_EQ(OzmTessMeshFaults(*triangulator.GetMesh()), "");

    // The three points lie 2 * sqrt(2), about 2.828, from the square's centre (0.5, 0.5): the top
    // one at y = 0.5 + 2.828, the lower two at y = 0.5 - 1.414 and x = 0.5 -/+ 2.449.
    const double expected[3][2] = {{0.5, 3.3284271247461903},
                                   {-1.9494897427819375, -0.9142135623730951},
                                   {2.9494897427819375, -0.9142135623730951}};
    for (int i = 0; i < 3; ++i)
    {
        const OzmTessVertex* corner = triangulator.GetVertex(4 + i);
        ASSERT_NE(corner, nullptr);
        EXPECT_DOUBLE_EQ(corner->mX, expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(corner->mY, expected[i][1]) << i;
    }
    EXPECT_EQ(triangulator.GetVertex(7), nullptr);

    // Clockwise: the lower corners change places, and a clockwise square
    // triangulates into clockwise triangles.
    const Points clockwise = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    ASSERT_TRUE(Triangulate(triangulator, clockwise, triangles, false));
    EXPECT_DOUBLE_EQ(triangulator.GetVertex(5)->mX, expected[2][0]);
    EXPECT_DOUBLE_EQ(triangulator.GetVertex(6)->mX, expected[1][0]);
    ASSERT_EQ(triangles.size(), 6u);
    // TriangulationFaults() demands positive areas, so the clockwise result is checked here by
    // sign alone.
    for (size_t t = 0; t < 6; t += 3)
        EXPECT_LT(SignedArea(clockwise[triangles[t]], clockwise[triangles[t + 1]], clockwise[triangles[t + 2]]), 0);
}

// Clockwise points are passed with the counter-clockwise flag left at its default. The call must
// refuse them and leave no triangles, for a square as well as for a rounder shape.
TEST(OzmPolygonTriangulator, WrongWindingGivesNothing)
{
    OzmPolygonTriangulator triangulator;
    std::vector<int> triangles;
    const Points clockwiseSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    EXPECT_FALSE(Triangulate(triangulator, clockwiseSquare, triangles));
    EXPECT_TRUE(triangles.empty());
    Points clockwiseRegular = OzmSampleRegular(9, 3);
    std::reverse(clockwiseRegular.begin(), clockwiseRegular.end());
    EXPECT_FALSE(Triangulate(triangulator, clockwiseRegular, triangles));
    EXPECT_TRUE(triangles.empty());
}

// The polygon has one inward corner, (1,1), so a triangulation of its outline alone would also
// fill the notch at the upper right.
TEST(OzmPolygonTriangulator, LShapeStaysInsideTheL)
{
    const Points l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
    OzmPolygonTriangulator triangulator;
    std::vector<int> triangles;
    ASSERT_TRUE(Triangulate(triangulator, l, triangles));
    EXPECT_EQ(TriangulationFaults(l, triangles), "");
    ASSERT_EQ(triangles.size(), 12u);
    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        // The centroid tells where a triangle lies. Corners 2, 4 and 3 would fill the notch, and
        // their centroid (4/3, 4/3) is above 1 in both directions.
        double cx = (l[triangles[t]][0] + l[triangles[t + 1]][0] + l[triangles[t + 2]][0]) / 3;
        double cy = (l[triangles[t]][1] + l[triangles[t + 1]][1] + l[triangles[t + 2]][1]) / 3;
        EXPECT_FALSE(cx > 1 && cy > 1) << "triangle " << t / 3 << " covers the missing square";
    }
}

// Three finite points are answered with 0, 1, 2 without regard to shape or winding: even the
// clockwise row is passed as counter-clockwise and still succeeds.
TEST(OzmPolygonTriangulator, ThreePointsGiveOneTriangleWhateverTheirPlace)
{
    const Points cases[] = {
        {{0, 0}, {1, 0}, {0, 1}},
        {{0, 0}, {1, 1}, {2, 2}},  // collinear
        {{3, 3}, {3, 3}, {3, 3}},  // coincident
        {{0, 0}, {0, 1}, {1, 0}},  // clockwise
    };
    OzmPolygonTriangulator triangulator;
    for (const Points& points : cases)
    {
        std::vector<int> triangles;
        EXPECT_TRUE(Triangulate(triangulator, points, triangles));
        EXPECT_EQ(triangles, (std::vector<int>{0, 1, 2}));
    }
}

TEST(OzmPolygonTriangulator, RepeatedEntriesAndSidesAlongASpokeAreSkipped)
{
    OzmPolygonTriangulator triangulator;
    OzmArray<int> out;
    const Points square = {{0, 0}, {2, 0}, {2, 2}, {0, 2}, {1, 0}};

    // Corner 1 repeated: the pair (1, 1) is passed over.
    const int repeated[] = {0, 1, 1, 2, 3, 0};
    // Counts the contour's entries, with the repeated corner and the closing 0 included. It is set
    // to 5 for the second contour below.
    int length = 6;
    ASSERT_TRUE(triangulator.TriangulatePolygon(square.data(), 4, 4, repeated, 6, &length, 1, true, out));
    // The fifth point was not handed to this call, so it is cut off before the polygon's area and
    // corner count are taken.
    EXPECT_EQ(TriangulationFaults(Points(square.begin(), square.begin() + 4), ToVector(out)), "");

    // Point 4 lies on the side 0 -> 1 and is joined to 0: the side is not
    // forced, and the call goes on.
    const int contour[] = {0, 1, 2, 3, 0};
    length = 5;
    ASSERT_TRUE(triangulator.TriangulatePolygon(square.data(), 5, 5, contour, 5, &length, 1, true, out));
    // The bottom of the square runs 0 to 4 to 1, so no edge may join 0 and 1 directly.
    EXPECT_EQ(OzmTessMesh::FindHalfEdge(triangulator.GetVertex(0), triangulator.GetVertex(1)), nullptr);
    std::vector<int> triangles = ToVector(out);
    // The point on the side adds a triangle to the two a plain square needs, and three triangles
    // make nine indices. Their areas must still add up to the 2 by 2 square.
    EXPECT_EQ(triangles.size(), 9u);
    double area = 0;
    for (size_t t = 0; t < triangles.size(); t += 3)
        area += SignedArea(square[triangles[t]], square[triangles[t + 1]], square[triangles[t + 2]]);
    EXPECT_DOUBLE_EQ(area, 4);
}

TEST(OzmPolygonTriangulator, BowTieGetsThroughTheConstraints)
{
    // The side 2 -> 3 crosses 0 -> 1 and removes it.
    const Points bowTie = {{0, 0}, {2, 2}, {2, 0}, {0, 2}};
    OzmPolygonTriangulator triangulator;
    std::vector<int> triangles;
    // A failed constraint would end the call with nothing; the one triangle
    // left inside the contour comes out.
    EXPECT_TRUE(Triangulate(triangulator, bowTie, triangles));
    EXPECT_EQ(triangles, (std::vector<int>{2, 3, 0}));
    EXPECT_EQ(OzmTessMeshFaults(*triangulator.GetMesh()), "");
    // The later of the two crossing sides survives: they meet at (1,1), and an edge mesh cannot
    // hold both.
    EXPECT_NE(OzmTessMesh::FindHalfEdge(triangulator.GetVertex(2), triangulator.GetVertex(3)), nullptr);
    EXPECT_EQ(OzmTessMesh::FindHalfEdge(triangulator.GetVertex(0), triangulator.GetVertex(1)), nullptr);
    // Corner 1 is in no triangle, so a successful call alone doesn't mean that the whole polygon
    // was covered; OzmPolygonCoversCorners() is what tells the difference.
    const int ids[] = {0, 1, 2, 3};
    EXPECT_FALSE(OzmPolygonCoversCorners(ids, 4, triangles.data(), int(triangles.size())));
}

// Each row must be refused with an empty result. The contour rows include {-1, 5}, whose sum of 4
// fits the five entries, so a check of the total alone would let it through. The NaN row with
// three points shows that the short answer for three points still requires finite coordinates. In
// the last row the width, 2e308, is beyond the range of a double.
TEST(OzmPolygonTriangulator, BadInputAnswersFalse)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* name;
        Points points;
        int split;
        std::vector<int> corners;
        std::vector<int> lengths;
    };
    const Points square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const std::vector<int> closed = {0, 1, 2, 3, 0};
    const Case cases[] = {
        {"two points", {{0, 0}, {1, 0}}, 2, {0, 1, 0}, {3}},
        {"no points", {}, 0, {}, {}},
        {"corner past the points", square, 4, {0, 1, 2, 4, 0}, {5}},
        {"negative corner", square, 4, {0, 1, -1, 3, 0}, {5}},
        {"contour longer than the list", square, 4, closed, {6}},
        {"contours longer than the list together", square, 4, closed, {3, 3}},
        {"negative contour length", square, 4, closed, {-1, 5}},
        {"split index past the points", square, 5, closed, {5}},
        {"negative split index", square, -1, closed, {5}},
        {"NaN corner", {{0, 0}, {1, 0}, {1, nan}, {0, 1}}, 4, closed, {5}},
        {"infinite corner", {{0, 0}, {inf, 0}, {1, 1}, {0, 1}}, 4, closed, {5}},
        {"NaN among three points", {{0, 0}, {nan, 0}, {1, 1}}, 3, {0, 1, 2, 0}, {4}},
        {"corners too far apart to enclose", {{-1e308, 0}, {1e308, 0}, {1e308, 1e308}, {0, 1e308}}, 4, closed, {5}},
    };
    OzmPolygonTriangulator triangulator;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        OzmArray<int> out;
        // A leftover entry shows that a refused call clears the output and doesn't just leave it
        // alone.
        out.Add(7);
        // With no points, a null pointer is passed together with a count of zero.
        EXPECT_FALSE(triangulator.TriangulatePolygon(c.points.empty() ? nullptr : c.points.data(), int(c.points.size()),
                                                     c.split, c.corners.data(), int(c.corners.size()), c.lengths.data(),
                                                     int(c.lengths.size()), true, out));
        EXPECT_EQ(out.GetCount(), 0);
    }
    // The triangulator is still good afterwards.
    std::vector<int> triangles;
    EXPECT_TRUE(Triangulate(triangulator, square, triangles));
}

// The triangles name positions in the id list, not the ids themselves. In 7, 8, 9, 7 the last
// position is in no triangle, yet its id is covered through position 0, so the answer is true. A
// -1 marks a missing corner, and triangles may still use its position.
TEST(OzmPolygonTriangulator, CoversCorners)
{
    struct Case
    {
        const char* name;
        std::vector<int> ids, triangles;
        bool expected;
    };
    const Case cases[] = {
        {"repeated id covered once", {7, 8, 9, 7}, {0, 1, 2}, true},
        {"corner left out", {7, 8, 9, 10}, {0, 1, 2}, false},
        {"empty polygon", {}, {}, true},
        {"index past the ids", {7, 8, 9}, {0, 1, 3}, false},
        {"negative index", {7, 8, 9}, {0, -1, 2}, false},
        {"missing corner marked -1", {7, -1, 9}, {0, 1, 2}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OzmPolygonCoversCorners(c.ids.data(), int(c.ids.size()), c.triangles.data(), int(c.triangles.size())),
                  c.expected);
    }
}

struct Family
{
    const char* name;
    // Takes the size and then the seed, so the different generators can share one table.
    Points (*make)(int, uint64_t);
    int size;
};

struct PolygonCase
{
    Family family;
    uint64_t seed;
};

// Pairs the 14 rows with seeds 1 to 5, which gives 70 cases. Several rows share a name and differ
// in size.
std::vector<PolygonCase> PolygonCases()
{
    const Family families[] = {
        {"star", OzmSampleStar, 8},
        {"star", OzmSampleStar, 32},
        {"star", OzmSampleStar, 256},
        {"comb", OzmSampleCombOfSize, 8},
        {"comb", OzmSampleCombOfSize, 30},
        {"comb", OzmSampleCombOfSize, 243},
        {"collinear", OzmSampleCollinearSquare, 1},
        {"collinear", OzmSampleCollinearSquare, 4},
        {"collinear", OzmSampleCollinearSquare, 30},
        {"regular", OzmSampleRegular, 4},
        {"regular", OzmSampleRegular, 5},
        {"regular", OzmSampleRegular, 12},
        {"regular", OzmSampleRegular, 64},
        {"regular", OzmSampleRegular, 256},
    };
    std::vector<PolygonCase> cases;
    for (const Family& family : families)
        for (uint64_t seed = 1; seed <= 5; ++seed) cases.push_back({family, seed});
    return cases;
}

class OzmPolygonTriangulatorSamples : public testing::TestWithParam<PolygonCase>
{};

// The same points must give the same triangles in the same order, on first use, on reuse and in a
// new triangulator. Anything kept from an earlier call that affected the order would break one of
// the two comparisons.
TEST_P(OzmPolygonTriangulatorSamples, TriangulatesTheSameWayEveryTime)
{
    const PolygonCase& c = GetParam();
    Points points = c.family.make(c.family.size, c.seed);
    OzmPolygonTriangulator triangulator;
    std::vector<int> first, second, fresh;
    ASSERT_TRUE(Triangulate(triangulator, points, first));
    EXPECT_EQ(TriangulationFaults(points, first), "");
    EXPECT_EQ(OzmTessMeshFaults(*triangulator.GetMesh()), "");

    // A used triangulator, after another polygon, and a fresh one agree.
    std::vector<int> other;
    // The result is ignored: this call is here to fill the triangulator with a different polygon
    // before the first one is repeated.
    Triangulate(triangulator, OzmSampleStar(16, c.seed + 100), other);
    ASSERT_TRUE(Triangulate(triangulator, points, second));
    OzmPolygonTriangulator another;
    ASSERT_TRUE(Triangulate(another, points, fresh));
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, fresh);
}

INSTANTIATE_TEST_SUITE_P(Cases, OzmPolygonTriangulatorSamples, testing::ValuesIn(PolygonCases()),
                         [](const testing::TestParamInfo<PolygonCase>& test) {
                             // Size and seed go into the name because the family name alone is
                             // shared by many cases.
                             return OzmParamName(test.index, std::string(test.param.family.name) + " " +
                                                                 std::to_string(test.param.family.size) + " seed " +
                                                                 std::to_string(test.param.seed));
                         });

// Points on a coarse grid, so that duplicates, collinear runs and
// cocircular quadruples are common, joined by contours in random order
// (crossing, repeating, open): whatever the answer, the call returns, the
// mesh stays sound and the triangles name the points given.
TEST(OzmPolygonTriangulator, ArbitraryInputStaysSafe)
{
    // A fixed seed, so a failing round can be found again by the number in its trace.
    OzmSampleRandom random(2024);
    OzmPolygonTriangulator triangulator;
    int succeeded = 0;
    for (int round = 0; round < 400; ++round)
    {
        SCOPED_TRACE(round);
        // For draws from 0 up to but not including 1 this gives 3 to 16 points. They are placed on
        // a 4 by 4 grid, so repeated positions are frequent.
        int n = 3 + int(random.Next() * 14);
        Points points;
        for (int i = 0; i < n; ++i) points.emplace_back(std::floor(random.Next() * 4), std::floor(random.Next() * 4));
        std::vector<int> corners, lengths;
        int contours = 1 + int(random.Next() * 3);
        for (int k = 0; k < contours; ++k)
        {
            int length = int(random.Next() * (n + 2));
            // An empty contour can't be closed, as it has no first entry to repeat.
            bool closed = random.Next() < 0.7 && length > 0;
            for (int j = 0; j < length; ++j) corners.push_back(int(random.Next() * n));
            // Counting back by the contour's length finds its own first corner, not that of the
            // whole list. With 5 entries from earlier contours and a length of 3, the size is 8
            // and index 5 is repeated.
            if (closed) corners.push_back(corners[corners.size() - size_t(length)]);
            lengths.push_back(length + (closed ? 1 : 0));
        }
        OzmArray<int> out;
        bool ok = triangulator.TriangulatePolygon(points.data(), n, int(random.Next() * (n + 1)), corners.data(),
                                                  int(corners.size()), lengths.data(), int(lengths.size()),
                                                  random.Next() < 0.8, out);
        succeeded += ok;
        // Success and a non-empty result must go together: no call may succeed without triangles
        // or fail and leave some behind.
        EXPECT_EQ(ok, out.GetCount() > 0);
        EXPECT_EQ(out.GetCount() % 3, 0);
        for (int i = 0; i < out.GetCount(); ++i)
        {
            EXPECT_GE(out.GetAt(i), 0);
            EXPECT_LT(out.GetAt(i), n);
        }
        // Checked after refused calls too, so giving up midway must not leave broken links.
        EXPECT_EQ(OzmTessMeshFaults(*triangulator.GetMesh()), "");
    }
    // If all rounds were refused, the checks on the triangles above would have had nothing to look
    // at.
    EXPECT_GT(succeeded, 0);
}

// The benchmark's polygons (1000 per size: stars, combs and regular
// polygons in turn, seeded as there) through one reused triangulator. The
// digest pins every triangle and its order, so that speed work on the
// point location, the flips or the mesh records cannot change the output.
TEST(OzmPolygonTriangulator, BenchmarkPolygonsKeepTheirTriangles)
{
    struct Size
    {
        int corners;
        uint64_t digest;
    };
    const Size sizes[] = {{8, 0x8196d678ba4b0bc1ull}, {32, 0x80bbe44a24a37e5cull}, {256, 0xaaa57165552e0a31ull}};
    OzmPolygonTriangulator triangulator;
    for (const Size& size : sizes)
    {
        SCOPED_TRACE(size.corners);
        // Depends on the corner count alone, so one contour serves all 1000 polygons of a size.
        std::vector<int> contour = OzmSampleContour(size.corners);
        int length = int(contour.size());
        OzmArray<int> out;
        uint64_t digest = 0xcbf29ce484222325ull;
        // Folds a number in byte by byte, lowest byte first, so the digest doesn't depend on the
        // machine's byte order: 258 goes in as 2, 1, 0, 0. Multiplying after each byte makes the
        // order matter, and the unsigned product simply wraps.
        auto mix = [&digest](int value) {
            for (int k = 0; k < 4; ++k)
            {
                digest ^= uint64_t((unsigned(value) >> (8 * k)) & 0xff);
                digest *= 0x100000001b3ull;
            }
        };
        for (int i = 0; i < 1000; ++i)
        {
            // The factor is far larger than the 1000 values of i, so two sizes never share a seed:
            // 8 corners use 8000024 to 8001023.
            uint64_t seed = uint64_t(size.corners) * 1000003u + uint64_t(i);
            Points points = i % 3 == 0   ? OzmSampleStar(size.corners, seed)
                            : i % 3 == 1 ? OzmSampleCombOfSize(size.corners, seed)
                                         : OzmSampleRegular(size.corners, seed);
            ASSERT_TRUE(triangulator.TriangulatePolygon(points.data(), size.corners, size.corners, contour.data(),
                                                        length, &length, 1, true, out));
            // The count goes in ahead of the indices, so the digest also fixes where one polygon's
            // triangles end and the next one's begin.
            mix(out.GetCount());
            for (int k = 0; k < out.GetCount(); ++k) mix(out.GetAt(k));
        }
        EXPECT_EQ(digest, size.digest);
    }
}

TEST(OzmPolygonTriangulator, LargeStarCompletes)
{
    Points star = OzmSampleStar(200000, 42);
    OzmPolygonTriangulator triangulator;
    std::vector<int> triangles;
    // Passing false skips a map that would hold 3 * 199998 = 599994 directed edges.
    ASSERT_TRUE(Triangulate(triangulator, star, triangles));
    // Count, winding and area; the edge pairing is left to the smaller cases.
    EXPECT_EQ(TriangulationFaults(star, triangles, false), "");
}
}  // namespace
