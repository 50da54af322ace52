/*
 * Supplies the tessellator's tolerance comparisons, line evaluation, interval tests and identity
 * transform as plain arithmetic on doubles.
 */
#include "base/geometric_tests.h"

#include <cmath>

bool OzmTessPointsNear3(const OzmTessPoint& a, const OzmTessPoint& b, double tolerance)
{
    // The comparison is strict, so with tolerance 0 even identical points are not near.
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance && std::fabs(a.z - b.z) < tolerance;
}

bool OzmTessPointsNear2(const OzmTessPoint& a, const OzmTessPoint& b, double tolerance)
{
    return std::fabs(a.x - b.x) < tolerance && std::fabs(a.y - b.y) < tolerance;
}

OzmTessLine::OzmTessLine(const OzmTessPoint& a, const OzmTessPoint& b)
    : mOrigin(a), mDirection{b.x - a.x, b.y - a.y, b.z - a.z}
{}

OzmTessPoint OzmTessLine::PointAt(double t) const
{
    return {mOrigin.x + t * mDirection.x, mOrigin.y + t * mDirection.y, mOrigin.z + t * mDirection.z};
}

double OzmTessLine::PlaneOffset() const
{
    // Follows from putting the origin into n.X + d = 0. The direction is not normalized: a =
    // (0,0,2), b = (0,0,4) gives d = -4, not -2.
    return -(mDirection.x * mOrigin.x + mDirection.y * mOrigin.y + mDirection.z * mOrigin.z);
}

void OzmTessInterval::Extend(double value)
{
    // Without this test, extending the empty [1, -1] by 5 would turn it into [1, 5].
    if (IsEmpty()) return;
    if (value < mLower) mLower = value;
    if (value > mUpper) mUpper = value;
}

bool OzmTessInterval::Overlaps(const OzmTessInterval& other, double tolerance) const
{
    if (IsEmpty() || other.IsEmpty()) return true;
    // Intervals that only touch, such as [0,1] and [1,2], overlap only with a tolerance above 0.
    return other.mUpper > mLower - tolerance && other.mLower < mUpper + tolerance;
}

OzmTessTransform43::OzmTessTransform43(double scale) : mRows{}
{
    for (int i = 0; i < 3; ++i) mRows[i][i] = scale;
}

const OzmTessTransform43 gOzmTessIdentityTransform(1.0);
