/*
 * Checks vectors and matrices component by component against an absolute tolerance and builds
 * single-axis rotations to compare with. VecNear and MatNear both go through Near4, so a failure
 * prints the first component that differs together with both sets of four values.
 */
#pragma once
// Comparison helpers shared by the math tests.

#include <gtest/gtest.h>

#include <cmath>

#include "base/amatrix.h"
#include "base/vector4.h"

inline ::testing::AssertionResult Near4(const double* actual, const double* expected, double tolerance)
{
    for (int i = 0; i < 4; ++i)
    {
        // Written as a negated <= so that a NaN on either side counts as a mismatch; a plain >
        // would let it pass. Two equal infinities fail too, since their difference is NaN.
        if (!(std::fabs(actual[i] - expected[i]) <= tolerance))
        {
            return ::testing::AssertionFailure() << "component " << i << ": (" << actual[0] << ", " << actual[1] << ", "
                                                 << actual[2] << ", " << actual[3] << ") vs (" << expected[0] << ", "
                                                 << expected[1] << ", " << expected[2] << ", " << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult VecNear(const OzmVector4& actual, const OzmVector4& expected, double tolerance = 1e-9)
{
    return Near4(actual.mData, expected.mData, tolerance);
}

inline ::testing::AssertionResult MatNear(const OzmDouble4x4& actual, const OzmDouble4x4& expected,
                                          double tolerance = 1e-9)
{
    for (int r = 0; r < 4; ++r)
    {
        ::testing::AssertionResult row = Near4(actual[r].mData, expected[r].mData, tolerance);
        // The row's result already carries Near4's message, so only the row index is added.
        if (!row) return row << " in row " << r;
    }
    return ::testing::AssertionSuccess();
}

inline bool AllFinite(const double* values, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (!std::isfinite(values[i])) return false;
    }
    return true;
}

// Rotation of angle degrees about one axis, written out independently of the
// SDK's Euler code (row-vector convention: p' = p * M).
inline OzmAMatrix AxisRotation(int axis, double degrees)
{
    const double a = degrees * 3.141592653589793 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    // The other two axes in cyclic order, for axis 0 to 2. Axis 2 gives j = 0 and k = 1, so at 90
    // degrees m[0][1] is 1 and x turns towards y.
    const int j = (axis + 1) % 3, k = (axis + 2) % 3;
    OzmAMatrix m;
    m[j][j] = c;
    m[j][k] = s;
    m[k][j] = -s;
    m[k][k] = c;
    return m;
}
