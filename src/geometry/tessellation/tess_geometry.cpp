/*
 * Classifies segments against a box, intersects segments and tests a line against a triangle, all
 * in double precision. Planar points are lifted to z = 0 so that one set of small 3D vector
 * helpers serves both the segment and the triangle tests. The segment test settles collinear
 * overlap first and only then looks for a crossing of the two carrier lines. Functions report
 * failure by returning false, and some have written part of their outputs by then.
 */
#include "geometry/tessellation/tess_geometry.h"

#include <cmath>

// Squared because it is compared with the squared length of the cross product of two unit vectors,
// which is the squared sine of their angle.
const double kOzmTessParallelTolerance = [] {
    double s = std::sin(1e-5 * 0.017453292519943295);
    return s * s;
}();

namespace {
struct Line
{
    OzmTessPoint mOrigin;
    OzmTessPoint mVector;
};

OzmTessPoint Sub(const OzmTessPoint& a, const OzmTessPoint& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

double Dot(const OzmTessPoint& a, const OzmTessPoint& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

OzmTessPoint Cross(const OzmTessPoint& a, const OzmTessPoint& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

OzmTessPoint At(const Line& line, double t)
{
    return {line.mOrigin.x + t * line.mVector.x, line.mOrigin.y + t * line.mVector.y,
            line.mOrigin.z + t * line.mVector.z};
}

OzmTessPoint Point3(const OzmVector2& p)
{
    return {p[0], p[1], 0.0};
}

// The vector keeps its full length, so parameter 0 is p and 1 is q.
Line Through(const OzmVector2& p, const OzmVector2& q)
{
    return {Point3(p), {q[0] - p[0], q[1] - p[1], 0.0}};
}

// A unit-vector copy; false for a vector of squared length 1e-24 or less.
bool Normalized(const Line& line, Line& out)
{
    out.mOrigin = line.mOrigin;
    double squared = Dot(line.mVector, line.mVector);
    if (squared <= 1e-24)
    {
        out.mVector = {0.0, 0.0, 0.0};
        return false;
    }
    double scale = 1.0 / std::sqrt(squared);
    out.mVector = {line.mVector.x * scale, line.mVector.y * scale, line.mVector.z * scale};
    return true;
}

// Projects x onto the line, in units of the line's vector: from (0,0) to (4,0), the point (1,3)
// gives 4/16 = 0.25. A vector too short to divide by gives 0.
double Parameter(const Line& line, const OzmTessPoint& x)
{
    double squared = Dot(line.mVector, line.mVector);
    if (std::sqrt(squared) < 1e-12) return 0.0;
    return Dot(Sub(x, line.mOrigin), line.mVector) / squared;
}

bool IntersectPlane(const Line& line, const OzmTessPoint& planePoint, const OzmTessPoint& normal, double threshold,
                    OzmTessPoint& out)
{
    double d = Dot(line.mVector, normal);
    if (threshold > std::fabs(d))
    {
        out = line.mOrigin;
        return false;
    }
    double s = -(Dot(normal, line.mOrigin) - Dot(normal, planePoint)) / d;
    out = At(line, s);
    return true;
}

// Both lines normalised: the point of line2 nearest to line1.
bool IntersectLines(const Line& line1, const Line& line2, double threshold, OzmTessPoint& out)
{
    OzmTessPoint c = Cross(line1.mVector, line2.mVector);
    if (threshold > Dot(c, c))
    {
        out = line1.mOrigin;
        return false;
    }
    // This vector lies in the plane of both directions, perpendicular to line1. The plane through
    // line1 with this normal is met by line2 at the wanted point.
    Line normalLine{line1.mOrigin, Cross(c, line1.mVector)};
    Line normal;
    // The result can be ignored: the squared length equals Dot(c, c), which the parallel test has
    // kept far above the 1e-24 limit.
    Normalized(normalLine, normal);
    return IntersectPlane(line2, line1.mOrigin, normal.mVector, threshold, out);
}

// Whether a segment accepts x at parameter t: within it, or within epsilon of
// the end it lies beyond.
bool Accepts(double t, const OzmTessPoint& x, const OzmVector2& start, const OzmVector2& end, double epsilon)
{
    if (t >= 0.0 && t <= 1.0) return true;
    const OzmVector2& near = t < 0.0 ? start : end;
    return std::fabs(x.x - near[0]) < epsilon && std::fabs(x.y - near[1]) < epsilon;
}
}  // namespace

OzmTessBox OzmTessBox::OfPoints(const OzmVector2* points, int count)
{
    OzmTessBox box(points[0][0], points[0][1]);
    for (int i = 1; i < count; ++i) box.Extend(points[i][0], points[i][1]);
    return box;
}

void OzmTessBox::Extend(double x, double y)
{
    if (mMinX > mMaxX) return;
    if (x < mMinX) mMinX = x;
    if (y < mMinY) mMinY = y;
    if (x > mMaxX) mMaxX = x;
    if (y > mMaxY) mMaxY = y;
}

int OzmTessBox::Outcode(double x, double y) const
{
    // The x sides use the two low bits and the y sides the next two, so left and above gives 9.
    int code = x < mMinX ? 1 : (x > mMaxX ? 2 : 0);
    if (y < mMinY)
        code += 4;
    else if (y > mMaxY)
        code += 8;
    return code;
}

int OzmClassifySegment(const OzmTessBox& box, const OzmVector2& p, const OzmVector2& q)
{
    int a = box.Outcode(p[0], p[1]);
    int b = box.Outcode(q[0], q[1]);
    // A shared bit means both ends lie beyond the same side, as with 5 and 9, both left.
    if (a & b) return 0;
    if (a == 0 && b == 0) return 1;
    if (a == 0 || b == 0) return 2;
    // Codes 1 and 2: one end left, one right, both within the y range, so the segment must cross
    // the box. Codes 1 and 8 fall through to 4, since such a segment may cut a corner or miss.
    if ((a | b) == 3 && a != b) return 3;
    if ((a | b) == 12 && a != b) return 3;
    return 4;
}

bool OzmIntersectSegments(const OzmVector2& p1, const OzmVector2& p2, const OzmVector2& q1, const OzmVector2& q2,
                          double epsilon, double& t, OzmVector2& point, bool& singlePoint)
{
    // Stays -1 on every false return, though point and singlePoint may already be written by then.
    t = -1.0;
    singlePoint = false;
    Line lp = Through(p1, p2);
    Line lq = Through(q1, q2);
    Line np, nq;
    if (!Normalized(lp, np) || !Normalized(lq, nq)) return false;

    OzmTessPoint a = Point3(q1), b = Point3(q2);
    double tq1 = Parameter(lp, a);
    double tq2 = Parameter(lp, b);
    OzmTessPoint foot1 = Sub(a, At(lp, tq1));
    OzmTessPoint foot2 = Sub(b, At(lp, tq2));
    double d1 = Dot(foot1, foot1);
    double d2 = Dot(foot2, foot2);
    double epsilon2 = epsilon * epsilon;
    // Both ends of q lie within epsilon of p's line, so this is an overlap of ranges along p. For
    // p (0,0)-(4,0) and q (6,0)-(2,0) the range 0.5 to 1.5 is clipped to 0.5 to 1, and t is 0.5.
    if (epsilon2 > d1 && epsilon2 > d2)
    {
        double low = tq1 < tq2 ? tq1 : tq2;
        double high = tq1 < tq2 ? tq2 : tq1;
        // Collinear segments that merely touch end to end count as not meeting.
        if (high <= 0.0 || low >= 1.0) return false;
        double lo = low > 0.0 ? low : 0.0;
        double hi = high < 1.0 ? high : 1.0;
        t = lo;
        OzmTessPoint from = At(lp, lo);
        OzmTessPoint to = At(lp, hi);
        // A tiny overlap is reported as one point; for a longer one, point is left unwritten.
        if (hi - lo < 0.001 && OzmTessPointsNear3(from, to, epsilon))
        {
            singlePoint = true;
            point.Set(from.x, from.y);
        }
        return true;
    }

    OzmTessPoint x;
    // The unit-length copies are needed here for the tolerance to measure an angle; separate
    // parallel segments end here.
    if (!IntersectLines(np, nq, kOzmTessParallelTolerance, x)) return false;
    singlePoint = true;
    point.Set(x.x, x.y);
    double tp = Parameter(lp, x);
    double uq = Parameter(lq, x);
    if (Accepts(tp, x, p1, p2, epsilon) && Accepts(uq, x, q1, q2, epsilon))
    {
        // May fall slightly outside 0 to 1 when the crossing was accepted through epsilon.
        t = tp;
        return true;
    }
    return false;
}

bool OzmRayTriangleIntersect(const OzmTessPoint& origin, const OzmTessPoint& direction, const OzmTessPoint& v0,
                             const OzmTessPoint& v1, const OzmTessPoint& v2, double& t, double& u, double& v)
{
    OzmTessPoint e1 = Sub(v1, v0);
    OzmTessPoint e2 = Sub(v2, v0);
    OzmTessPoint p = Cross(direction, e2);
    double det = Dot(e1, p);
    // Both signs of det pass, so the triangle is hit from either side.
    if (det > -1e-6 && det < 1e-6) return false;
    OzmTessPoint s = Sub(origin, v0);
    u = Dot(s, p) / det;
    if (u < 0.0 || u > 1.0) return false;
    OzmTessPoint q = Cross(s, e1);
    v = Dot(direction, q) / det;
    if (v < 0.0 || u + v > 1.0) return false;
    // Counted in lengths of direction. For corners (0,0,0), (1,0,0), (0,1,0), origin (0.25,0.5,3)
    // and direction (0,0,-1), det is 1, u 0.25, v 0.5 and t 3.
    t = Dot(e2, q) / det;
    return true;
}
