/*
 * Clamps, checks and compares color components. Set forces each into the unit range but lets NaN
 * through, which IsValid then reports.
 */
#include "base/color.h"

#include <cmath>

#include "base/math_constants.h"

namespace {
// NaN is kept as it is: it is neither below 0 nor above 1.
double Clamp01(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

bool InUnitRange(double value)
{
    // Comparisons with NaN are false, so it fails without a test of its own.
    return value >= 0.0 && value <= 1.0;
}
}  // namespace

void OzmColor::Set(double red, double green, double blue, double alpha)
{
    mRed = Clamp01(red);
    mGreen = Clamp01(green);
    mBlue = Clamp01(blue);
    mAlpha = Clamp01(alpha);
}

bool OzmColor::IsValid() const
{
    return InUnitRange(mRed) && InUnitRange(mGreen) && InUnitRange(mBlue) && InUnitRange(mAlpha);
}

bool OzmColor::operator==(const OzmColor& other) const
{
    // The tolerance holds per component; two colors equal to a third may still differ.
    return std::fabs(mRed - other.mRed) <= OZMSDK_TOLERANCE && std::fabs(mGreen - other.mGreen) <= OZMSDK_TOLERANCE &&
           std::fabs(mBlue - other.mBlue) <= OZMSDK_TOLERANCE && std::fabs(mAlpha - other.mAlpha) <= OZMSDK_TOLERANCE;
}
