/*
 * Keeps a loop of curves as source objects and answers two questions about it: whether a point
 * lies within the hull of the control points, and which point close to the loop's start lies
 * inside. Counting and fetching curves filter the source list by curve class, so an index counts
 * curves and not sources. The inside point is first a guess beside the first control point, which
 * the hull test then accepts or sends to the other side.
 */
#include "geometry/boundary.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/nurbs_curve.h"
#include "objects/criteria.h"
#include "objects/object_manager_link.h"
#include "scenegraph/property_define.h"

OzmClassId OzmBoundary::ClassId;
const char* OzmBoundary::sOuterFlag = "OuterBoundary";

namespace {
constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

bool Within(double value, double a, double b)
{
    return value >= std::min(a, b) && value <= std::max(a, b);
}

// Whether segment AB crosses segment PQ (x and y; parallel ones never do).
bool SegmentsCross(const OzmVector4& a, const OzmVector4& b, const OzmVector4& p, const OzmVector4& q)
{
    OzmVector4 d1 = b - a;
    OzmVector4 d2 = q - p;
    d1.Normalize();
    d2.Normalize();
    // Turning d2 round when the directions differ makes opposite ones compare equal too: (1, 0)
    // against (-1, 0) becomes (1, 0) and counts as parallel.
    if (d2 != d1) d2 = -d2;
    if (d2 == d1) return false;
    double x = 0.0;
    double y = 0.0;
    // A vertical AB has no slope, so x is its own and y comes from PQ's line. With A (1, 0), B (1,
    // 5), P (0, 2) and Q (2, 4), m is 1 and y is 3, so they cross. The hull test's upward segment
    // takes this branch.
    if (std::abs(b[0] - a[0]) <= kEpsilon)
    {
        const double m = (q[1] - p[1]) / (q[0] - p[0]);
        x = b[0];
        y = p[1] - p[0] * m + m * b[0];
    }
    else if (std::abs(q[0] - p[0]) <= kEpsilon)
    {
        const double m = (b[1] - a[1]) / (b[0] - a[0]);
        x = q[0];
        y = a[1] - a[0] * m + m * q[0];
    }
    else
    {
        const double m1 = (b[1] - a[1]) / (b[0] - a[0]);
        const double c1 = a[1] - m1 * a[0];
        const double m2 = (q[1] - p[1]) / (q[0] - p[0]);
        const double c2 = p[1] - m2 * p[0];
        x = (c2 - c1) / (m1 - m2);
        y = m2 * x + c2;
    }
    // The point found lies on both infinite lines; it must also lie within both segments, ends
    // included.
    return Within(x, a[0], b[0]) && Within(x, p[0], q[0]) && Within(y, a[1], b[1]) && Within(y, p[1], q[1]);
}
}  // namespace

void OzmSetOuterFlag(OzmBoundary& boundary, bool outer)
{
    boundary.OuterFlag.Set(&outer, eOzmBool);
}

OzmBoundary* OzmBoundary::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmBoundary*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmBoundary* OzmBoundary::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmBoundary*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmBoundary::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmBoundary(manager, name), source);
}

void OzmBoundary::DefineProperties(bool force)
{
    OzmGeometry::DefineProperties(force);
    OzmDefineProperty(OuterFlag, RootProperty, OzmBoolDT, sOuterFlag, false, eOzmBool, force);
}

void OzmBoundary::Reset()
{
    OzmSetOuterFlag(*this, false);
}

OzmObject& OzmBoundary::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    // Backward, so that a curve leaving the source list does not shift the indexes still to come.
    for (int i = GetCurveCount() - 1; i >= 0; --i)
        if (OzmNurbsCurve* curve = GetCurve(i)) curve->Destroy();
    OzmGeometry::CopyFrom(source);
    return *this;
}

void OzmBoundary::AddCurve(OzmNurbsCurve* curve)
{
    if (curve) ConnectSrcObject(curve);
}

int OzmBoundary::GetCurveCount() const
{
    return GetSrcObjectCount(OzmCriteria::ObjectType(OzmNurbsCurve::ClassId));
}

OzmNurbsCurve* OzmBoundary::GetCurve(int index) const
{
    if (index < 0) return nullptr;
    return static_cast<OzmNurbsCurve*>(GetSrcObject(OzmCriteria::ObjectType(OzmNurbsCurve::ClassId), index));
}

bool OzmBoundary::IsPointInControlHull(const OzmVector4& point) const
{
    int crossings = 0;
    // One pass over the sources: the curves are those that are curves.
    for (int c = 0, sources = GetSrcObjectCount(); c < sources; ++c)
    {
        const OzmNurbsCurve* curve = OzmCast<OzmNurbsCurve>(GetSrcObject(c));
        const int n = curve ? curve->GetControlPointsCount() : 0;
        const OzmVector4* points = n > 1 ? curve->GetControlPoints() : nullptr;
        for (int k = 1; points && k < n; ++k)
        {
            const OzmVector4& p = points[k];
            const OzmVector4& q = points[k - 1];
            OzmVector4 up = point;
            // Ends 1 above the highest of the point and the edge's two ends, so the segment is
            // long enough to pass the whole edge.
            up[1] = std::max({point[1], p[1], q[1]}) + 1.0;
            // SegmentsCross refuses an edge parallel to the upward segment, so a point lying on a
            // vertical edge is counted here as one crossing.
            const bool onVerticalEdge = std::abs(p[0] - q[0]) <= kEpsilon && std::abs(p[0] - point[0]) <= kEpsilon &&
                                        Within(point[1], p[1], q[1]);
            if (SegmentsCross(point, up, p, q) || onVerticalEdge) ++crossings;
        }
    }
    return crossings % 2 == 1;
}

OzmVector4 OzmBoundary::ComputePointInBoundary() const
{
    const int curves = GetCurveCount();
    const OzmNurbsCurve* first = curves > 0 ? GetCurve(0) : nullptr;
    const OzmNurbsCurve* last = curves > 0 ? GetCurve(curves - 1) : nullptr;
    if (!first || !last || first->GetControlPointsCount() < 2 || last->GetControlPointsCount() < 2)
        return OzmVector4(0.0, 0.0, 0.0, 0.0);
    const OzmVector4* head = first->GetControlPoints();
    const OzmVector4* tail = last->GetControlPoints();
    const int n = last->GetControlPointsCount();
    // Both directions lead away from the start: r along the first edge, s back along the last, as
    // the loop ends where it begins.
    OzmVector4 r = head[1] - head[0];
    OzmVector4 s = tail[n - 2] - tail[n - 1];
    r.Normalize();
    s.Normalize();
    // For a corner at (0, 0) with r (1, 0) and s (0, 1), h becomes about (0.707, 0.707) and the
    // candidate about (0.00707, 0.00707).
    OzmVector4 h = (r + s) / 2.0;
    h[3] = 0.0;
    h.Normalize();
    // Edges in one line give no usable bisector: opposite ones sum to zero, equal ones point along
    // the edge. A perpendicular to r replaces it.
    if (s == r || -s == r)
    {
        if (std::abs(r[0]) <= kEpsilon)
            h = OzmVector4(1.0, 0.0, 0.0, 0.0);
        else
        {
            h[0] = -r[1];
            h[1] = r[0];
        }
    }
    const OzmVector4 offset = h * 0.01;
    const OzmVector4 candidate = head[0] + offset;
    if (IsPointInControlHull(candidate)) return candidate;
    return head[0] - offset;
}
