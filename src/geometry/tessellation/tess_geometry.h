#pragma once
// Planar primitives of the polygon triangulator: orientation, point in
// triangle and in-circle predicates, a box with Cohen-Sutherland outcodes,
// segment and line intersection with tolerances, and the ray/triangle test
// that the geometry converter uses to find the triangle under a point.

#include "base/geometric_tests.h"
#include "base/vector2.h"

// sin^2(1e-5 degrees): below it two unit directions count as parallel.
extern const double kOzmTessParallelTolerance;

class OzmTessBox
{
public:
    // The box of one point.
    OzmTessBox(double x, double y) : mMinX(x), mMinY(y), mMaxX(x), mMaxY(y) {}
    // The box of count points (at least one).
    static OzmTessBox OfPoints(const OzmVector2* points, int count);

    // Widens the box to hold the point; an inverted box stays as it is.
    void Extend(double x, double y);
    OzmVector2 GetCentre() const { return OzmVector2((mMinX + mMaxX) * 0.5, (mMinY + mMaxY) * 0.5); }
    // 1 left, 2 right, plus 4 below, 8 above; the border is inside.
    int Outcode(double x, double y) const;

    double mMinX, mMinY, mMaxX, mMaxY;
};

// Where segment pq lies against the box, from the outcodes a of p and b of
// q: 0 both beyond one side, 1 both inside, 2 one inside, 3 straddling the
// box along one axis only, 4 any other case.
int OzmClassifySegment(const OzmTessBox& box, const OzmVector2& p, const OzmVector2& q);

// 1 when p lies left of the directed line a->b, 2 right, 0 on it. The
// products are anchored at the larger of a and b, so (a, b) and (b, a)
// round alike.
inline int OzmOrientation(const OzmVector2& p, const OzmVector2& a, const OzmVector2& b)
{
    if (a[0] > b[0] || (a[0] == b[0] && a[1] > b[1]))
    {
        double d = (p[0] - a[0]) * (b[1] - a[1]) - (b[0] - a[0]) * (p[1] - a[1]);
        return d > 0.0 ? 2 : (d < 0.0 ? 1 : 0);
    }
    double d = (p[0] - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (p[1] - b[1]);
    return d > 0.0 ? 1 : (d < 0.0 ? 2 : 0);
}

// 1 inside or on the border; 2, 3 or 4 outside across t0t1, t1t2 or t2t0;
// -1 for a triangle that gives no answer (p collinear with every side).
inline int OzmPointInTriangle(const OzmVector2& p, const OzmVector2& t0, const OzmVector2& t1, const OzmVector2& t2,
                              bool counterClockwise)
{
    int outside = counterClockwise ? 2 : 1;
    int o1 = OzmOrientation(p, t0, t1);
    if (o1 == outside) return 2;
    int o2 = OzmOrientation(p, t1, t2);
    if (o2 == outside) return 3;
    int o3 = OzmOrientation(p, t2, t0);
    if (o3 == outside) return 4;
    if (o3 == 0 && o2 == 0) return o1 == 0 ? -1 : 1;
    return 1;
}

// Positive when d lies inside the circle through a, b, c (counter-clockwise).
inline double OzmInCircle(const OzmVector2& a, const OzmVector2& b, const OzmVector2& c, const OzmVector2& d)
{
    double ax = a[0] - d[0], ay = a[1] - d[1];
    double bx = b[0] - d[0], by = b[1] - d[1];
    double cx = c[0] - d[0], cy = c[1] - d[1];
    return (ax * ax + ay * ay) * (bx * cy - by * cx) + (bx * bx + by * by) * (cx * ay - cy * ax) +
           (cx * cx + cy * cy) * (ax * by - ay * bx);
}

// Intersects segment p1p2 with q1q2. True with t (along p) and the point;
// singlePoint tells a crossing at one point from a collinear overlap. Ends
// may miss by less than epsilon. A segment of no length meets nothing.
bool OzmIntersectSegments(const OzmVector2& p1, const OzmVector2& p2, const OzmVector2& q1, const OzmVector2& q2,
                          double epsilon, double& t, OzmVector2& point, bool& singlePoint);

// Moller-Trumbore against the whole line through origin (t of either sign).
// u and v weigh v1 and v2 in the hit point; no hit for a triangle seen
// edge-on.
bool OzmRayTriangleIntersect(const OzmTessPoint& origin, const OzmTessPoint& direction, const OzmTessPoint& v0,
                             const OzmTessPoint& v1, const OzmTessPoint& v2, double& t, double& u, double& v);
