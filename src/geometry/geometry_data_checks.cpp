/*
 * Checks counts and ranges before the arrays behind them are read. The index test settles negative
 * counts and empty ranges itself, then leaves the values to one branch-free loop. The three NURBS
 * tests share the order limit, and the grid and surface tests also share one check per direction.
 * Knot sums and the grid product are taken as long long, so large stored counts cannot overflow
 * into a passing result.
 */
#include "geometry/geometry_data_checks.h"

#include "geometry/nurbs.h"
#include "geometry/nurbs_curve.h"
#include "geometry/nurbs_surface.h"

namespace {

constexpr int kMaxOrder = 24;

bool OrderInRange(int order)
{
    return order >= 1 && order <= kMaxOrder;
}

// What a form adds to count + order knots.
long long ExtraKnots(int order, int type)
{
    if (type == OzmNurbsGrid::kPeriodic) return (long long)order - 1;
    if (type == OzmNurbsGrid::kClosed) return 1;
    return 0;
}

// A direction's knots must fit the control points the object holds.
bool DirectionFits(int count, int order, int type, int pointCount, int stored)
{
    // Count 4 with order 4 asks for 8 knots, 9 when closed and 11 when periodic. The bound puts
    // the object's whole point count in place of count, so a direction cannot claim more control
    // points than the object holds.
    const long long knots = (long long)count + order + ExtraKnots(order, type);
    const long long bound = (long long)pointCount + order + ExtraKnots(order, type);
    return knots >= 0 && knots <= bound && stored >= knots;
}

bool GridConsistent(const OzmNurbsGrid& grid)
{
    const int uOrder = grid.GetUOrder();
    const int vOrder = grid.GetVOrder();
    if (!OrderInRange(uOrder) || !OrderInRange(vOrder)) return false;
    const int n = grid.GetControlPointsCount();
    if (!DirectionFits(grid.GetUCount(), uOrder, grid.GetUTypeValue(), n, grid.GetUKnotVectorSize())) return false;
    if (!DirectionFits(grid.GetVCount(), vOrder, grid.GetVTypeValue(), n, grid.GetVKnotVectorSize())) return false;
    return grid.GetUKnotVector() && grid.GetVKnotVector();
}

}  // namespace

bool OzmAnyOutside(const int* values, int count, int low, unsigned span)
{
    // One unsigned compare per value, ORed without a branch: the loop
    // vectorises with the base instruction set.
    if (!values || count <= 0) return false;
    // Subtracting low wraps smaller values to huge ones: with low 2 and span 3, the value 1
    // becomes 4294967295 and 5 becomes 3, both caught, while 4 becomes 2 and passes.
    const unsigned base = unsigned(low);
    unsigned bad = 0;
    for (int i = 0; i < count; ++i) bad |= unsigned(unsigned(values[i]) - base >= span);
    return bad != 0;
}

bool OzmIndicesInRange(const int* values, int count, int min, int max)
{
    if (count < 0) return false;
    if (!values || count == 0) return true;
    if (max < min) return false;
    // Unsigned, because the signed difference could overflow; -2 to 3 gives 6.
    const unsigned span = unsigned(max) - unsigned(min) + 1u;
    // A span of 0 wrapped around: every int is in range.
    return span == 0 || !OzmAnyOutside(values, count, min, span);
}

bool OzmNurbsDataConsistent(const OzmNurbs* nurbs)
{
    return nurbs && GridConsistent(*nurbs);
}

bool OzmNurbsSurfaceDataConsistent(const OzmNurbsSurface* surface)
{
    if (!surface || !GridConsistent(*surface)) return false;
    const long long grid = (long long)surface->GetUCount() * surface->GetVCount();
    if (grid > surface->GetControlPointsCount()) return false;
    // Left to the end, when both knot vectors are known to exist and to hold the knots their
    // counts call for.
    return surface->IsKnotVectorValid();
}

bool OzmNurbsCurveDataConsistent(const OzmNurbsCurve* curve)
{
    if (!curve) return false;
    const int order = curve->GetOrder();
    if (!OrderInRange(order)) return false;
    const int n = curve->GetControlPointsCount();
    long long extra = 0;
    if (curve->GetType() == OzmNurbsCurve::ePeriodic)
        extra = (long long)order - 1;
    else if (curve->GetType() == OzmNurbsCurve::eClosed)
        extra = 1;
    const long long knots = (long long)n + order + extra;
    if (knots < 0) return false;
    return knots == 0 || (curve->GetKnotVector() != nullptr && curve->GetKnotVectorSize() >= knots);
}
