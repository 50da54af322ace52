/*
 * Stores a curve's order, form and knots over the control points of its base class. The knot count
 * is derived from points, order and form, so setting the points or the order here resizes the knot
 * storage. The span count, the Bezier test and the copy build on the same values, and the two free
 * helpers hold the weight test and the storage limit.
 */
#include "geometry/nurbs_curve.h"

#include <algorithm>
#include <cmath>

#include "objects/object_manager_link.h"

OzmClassId OzmNurbsCurve::ClassId;

// The negated comparison makes a weight that is not a number count as rational. A weight of
// 1.0000005 passes as 1, while 1.00001 does not.
bool OzmHasRationalWeight(const OzmGeometryBase& geometry)
{
    const OzmVector4* points = geometry.GetControlPoints();
    const int count = geometry.GetControlPointsCount();
    for (int i = 0; points && i < count; ++i)
        if (!(std::abs(points[i][3] - 1.0) <= 1e-6)) return true;
    return false;
}

void OzmSizeKnotStorage(OzmArray<double>& storage, int count, int points)
{
    // Summed in 64 bits so a huge point count cannot overflow. With 10 points the limit is 131082
    // values.
    const bool sane = (long long)count <= (long long)std::max(points, 0) + 2LL * kOzmMaxKnotOrder;
    storage.Resize(count > 0 && sane ? count : 0);
}

OzmNurbsCurve* OzmNurbsCurve::Create(OzmManager* manager, const char* name)
{
    if (!manager) return nullptr;
    return static_cast<OzmNurbsCurve*>(OzmManagerCreateObject(manager, ClassId, name, nullptr, nullptr));
}

OzmNurbsCurve* OzmNurbsCurve::Create(OzmObject* container, const char* name)
{
    if (!container || !container->GetManager()) return nullptr;
    return static_cast<OzmNurbsCurve*>(
        OzmManagerCreateObject(container->GetManager(), ClassId, name, container, nullptr));
}

OzmObject* OzmNurbsCurve::Allocate(OzmManager* manager, const char* name, const OzmObject* source)
{
    return FinishAllocate(new OzmNurbsCurve(manager, name), source);
}

void OzmNurbsCurve::InitializeFrom(const OzmObject* source)
{
    OzmGeometry::InitializeFrom(source);
    Reset();
}

void OzmNurbsCurve::TearDown(bool recursive)
{
    Reset();
    OzmGeometry::TearDown(recursive);
}

// Order -1 marks a curve whose order is not yet set.
void OzmNurbsCurve::Reset()
{
    mKnots.Clear();
    mStoredRational = true;
    mType = eOpen;
    mOrder = -1;
    mDimension = e3D;
}

OzmObject& OzmNurbsCurve::CopyFrom(const OzmObject& source)
{
    if (&source == this || source.GetClassId() != GetClassId()) return *this;
    const auto& other = static_cast<const OzmNurbsCurve&>(source);
    Reset();
    // The order must be in place before InitControlPoints, which sizes the knots from it.
    mOrder = other.mOrder;
    mDimension = other.mDimension;
    InitControlPoints(other.GetControlPointsCount(), other.mType);
    // Only what both hold: the source's storage may lag its points.
    const int count = std::min(mKnots.GetCount(), other.mKnots.GetCount());
    for (int i = 0; i < count; ++i) mKnots.SetAt(i, other.mKnots.GetAt(i));
    OzmGeometry::CopyFrom(source);
    return *this;
}

void OzmNurbsCurve::SizeKnots()
{
    OzmSizeKnotStorage(mKnots, GetKnotCount(), GetControlPointsCount());
}

void OzmNurbsCurve::InitControlPoints(int count, EType type)
{
    // The form and the point count both enter GetKnotCount, so they are set before the knots are
    // sized.
    mType = type;
    OzmGeometryBase::InitControlPoints(count);
    SizeKnots();
}

void OzmNurbsCurve::SetOrder(int order)
{
    mOrder = order;
    SizeKnots();
}

// For 8 points of order 4: 12 knots open, 13 closed, 15 periodic.
int OzmNurbsCurve::GetKnotCount() const
{
    const int n = GetControlPointsCount();
    switch (mType)
    {
    case ePeriodic:
        return n + 2 * mOrder - 1;
    case eClosed:
        return n + mOrder + 1;
    default:
        return n + mOrder;
    }
}

// For 8 points of order 4: 5 spans open, 6 closed, 8 periodic.
int OzmNurbsCurve::GetSpanCount() const
{
    const int n = GetControlPointsCount();
    if (n == 0) return -1;
    switch (mType)
    {
    case ePeriodic:
        return n;
    case eClosed:
        return n - mOrder + 2;
    default:
        return n - mOrder + 1;
    }
}

bool OzmNurbsCurve::IsBezier() const
{
    const int p = mOrder - 1;
    const int m = GetKnotCount();
    // Leaving out the first and last knot, the rest must divide into whole runs of p; an order
    // below 2 has no such runs.
    if (p < 1 || (m - 2) % p != 0) return false;
    // Only knots the storage holds are compared.
    const int held = mKnots.GetCount();
    // An open curve of order 4 with 7 points has 11 knots, so the runs are knots 1 to 3, 4 to 6
    // and 7 to 9, each compared with its first value exactly.
    for (int b = 1; b < m - 1; b += p)
        for (int k = b + 1; k < b + p; ++k)
        {
            if (k >= held) return false;
            if (mKnots.GetAt(k) != mKnots.GetAt(b)) return false;
        }
    return true;
}

bool OzmNurbsCurve::IsRational() const
{
    return OzmHasRationalWeight(*this);
}
