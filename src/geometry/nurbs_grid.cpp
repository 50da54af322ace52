/*
 * Keeps the orders, counts, forms and knot vectors of a two-direction control grid consistent, and
 * checks, copies and transposes them. InitGrid and SetOrder store what they are given and then go
 * through SizeKnots, so the knot storage follows count, order and form whichever was set last.
 * Counts are worked out in 64 bits and brought back into int range.
 */
#include "geometry/nurbs_grid.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "geometry/nurbs_curve.h"

namespace {
// Counts and orders arrive unchecked, so the callers add them up in long long, and a sum outside
// int stops at the nearest limit instead of overflowing.
int Clamped(long long value)
{
    return int(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// Whether the first count - order knots of one direction are each followed
// by no smaller knot and repeated at most order times.
bool DirectionValid(const OzmArray<double>& knots, int count, int order)
{
    const int m = std::min(count, knots.GetCount());
    // A negative order would push m - order past the end, hence the cap at m. With count 4, order
    // 4 and the open form there are 8 knots, and knots 0 to 3 are each checked against the 4 after
    // them.
    const int last = int(std::min<long long>((long long)m - order, m));
    for (int i = 0; i < last; ++i)
    {
        const double t = knots.GetAt(i);
        int multiplicity = 1;
        for (long long j = i + 1; j <= (long long)i + order && j < m; ++j)
        {
            const double next = knots.GetAt(int(j));
            if (next < t) return false;
            // Each follower is compared with t itself, not with its neighbour, so a run of tiny
            // steps cannot add up to one long repeat. For order 4, four equal knots pass and a
            // fifth makes multiplicity 5, which fails.
            if (next - t < 1e-6) ++multiplicity;
        }
        if (multiplicity > order) return false;
    }
    return true;
}
}  // namespace

int OzmGridPointCount(int uCount, int vCount)
{
    if (uCount < 0 || vCount < 0) return -1;
    const long long product = (long long)uCount * vCount;
    return product > INT_MAX ? -1 : int(product);
}

int OzmNurbsGrid::KnotCount(int count, int order, int type)
{
    switch (type)
    {
    case kPeriodic:
        // With 4 points of order 4 this gives 11 knots, against 9 for the closed form and 8 for
        // the open one.
        return Clamped((long long)count + 2LL * order - 1);
    case kClosed:
        return Clamped((long long)count + order + 1);
    default:
        return Clamped((long long)count + order);
    }
}

int OzmNurbsGrid::SpanCount(int count, int order, int type) const
{
    if (GetControlPointsCount() == 0) return -1;
    switch (type)
    {
    case kPeriodic:
        return count;
    case kClosed:
        return Clamped((long long)count - order + 2);
    default:
        return Clamped((long long)count - order + 1);
    }
}

void OzmNurbsGrid::TearDown(bool recursive)
{
    ResetGrid();
    OzmGeometry::TearDown(recursive);
}

void OzmNurbsGrid::SizeKnots()
{
    OzmSizeKnotStorage(mUKnots, GetUKnotCount(), mUCount);
    OzmSizeKnotStorage(mVKnots, GetVKnotCount(), mVCount);
}

void OzmNurbsGrid::SetOrder(unsigned uOrder, unsigned vOrder)
{
    mUOrder = int(uOrder);
    mVOrder = int(vOrder);
    SizeKnots();
}

void OzmNurbsGrid::InitGrid(int uCount, int uType, int vCount, int vType)
{
    const int points = OzmGridPointCount(uCount, vCount);
    OzmGeometryBase::InitControlPoints(points > 0 ? points : 0);
    // The counts are stored as given even when no points were made for them, so their product need
    // not match the storage. ExchangeDirections therefore works out the total again before it
    // touches a point.
    mUCount = uCount;
    mVCount = vCount;
    mUType = uType;
    mVType = vType;
    SizeKnots();
}

void OzmNurbsGrid::ResetGrid()
{
    mUKnots.Clear();
    mVKnots.Clear();
    mUOrder = mVOrder = 0;
    mUCount = mVCount = 0;
    mUStep = mVStep = 0;
    mUType = mVType = kOpen;
    mSurfaceMode = eHigh;
    mApplyFlipUV = mApplyFlipLinks = false;
}

void OzmNurbsGrid::CopyGrid(const OzmNurbsGrid& other)
{
    mApplyFlipUV = other.mApplyFlipUV;
    mApplyFlipLinks = other.mApplyFlipLinks;
    mSurfaceMode = other.mSurfaceMode;
    // The orders go in before InitGrid, whose SizeKnots reads them.
    mUOrder = other.mUOrder;
    mVOrder = other.mVOrder;
    mUStep = other.mUStep;
    mVStep = other.mVStep;
    InitGrid(other.mUCount, other.mUType, other.mVCount, other.mVType);
    // Both are sized for the same counts, orders and forms.
    mUKnots = other.mUKnots;
    mVKnots = other.mVKnots;
}

bool OzmNurbsGrid::IsKnotVectorValid() const
{
    if (!mUKnots.GetArray() || !mVKnots.GetArray()) return false;
    return DirectionValid(mUKnots, GetUKnotCount(), mUOrder) && DirectionValid(mVKnots, GetVKnotCount(), mVOrder);
}

bool OzmNurbsGrid::ExchangeDirections()
{
    const int total = OzmGridPointCount(mUCount, mVCount);
    if (total < 0 || GetControlPointsCount() < total) return false;
    OzmVector4* points = GetControlPoints();
    if (total > 0)
    {
        OzmArray<OzmVector4> snapshot;
        snapshot.Resize(total);
        OzmVector4* old = snapshot.GetArray();
        for (int i = 0; i < total; ++i) old[i] = points[i];
        // Writing in place would overwrite points still to be read, hence the snapshot. A grid of
        // 2 by 3 takes its new points from old 0, 2, 4, 1, 3, 5. The loops use the old counts, so
        // the swaps below must come after them.
        for (int i = 0; i < mUCount; ++i)
            for (int j = 0; j < mVCount; ++j) points[i * mVCount + j] = old[i + j * mUCount];
    }
    std::swap(mUOrder, mVOrder);
    std::swap(mUCount, mVCount);
    std::swap(mUStep, mVStep);
    std::swap(mUType, mVType);
    std::swap(mUKnots, mVKnots);
    return true;
}
