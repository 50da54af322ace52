/*
 * Checks quaternion and dual quaternion arithmetic against values worked out by hand and against
 * the equivalent matrices. Components are stored as x, y, z, w, and products apply the right-hand
 * operand first, a convention the matrix and dual quaternion tests both pin down. Comparisons go
 * through tolerance helpers: zero where the arithmetic is exact, a small bound where roots or
 * trigonometry round. The edge cases cover zero-length input, signed zero, and angles near a half
 * turn, where the decomposition must stay finite.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "base/amatrix.h"
#include "base/quaternion.h"
#include "support/math_test_util.h"
#include "support/param_names.h"

namespace {
::testing::AssertionResult QuatNear(const OzmQuaternion& actual, const OzmQuaternion& expected,
                                    double tolerance = 1e-12)
{
    return Near4(actual.mData, expected.mData, tolerance);
}

struct ProductCase
{
    OzmQuaternion a, b, expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// ProductCase.
void PrintTo(const ProductCase& c, std::ostream* os)
{
    // The address comparison picks out the second operand, which alone gets the separator, as in
    // "1 0 0 0 times 0 1 0 0".
    for (const OzmQuaternion* q : {&c.a, &c.b})
        *os << (q == &c.b ? " times " : "") << q->GetAt(0) << " " << q->GetAt(1) << " " << q->GetAt(2) << " "
            << q->GetAt(3);
}

class QuaternionProduct : public ::testing::TestWithParam<ProductCase>
{};

TEST_P(QuaternionProduct, FollowsHamiltonRule)
{
    const ProductCase& c = GetParam();
    // Small integer components multiply without rounding, so a tolerance of 0 holds. For (1, 2, 3,
    // 4) times (5, 6, 7, 8), w is 4*8 - (1*5 + 2*6 + 3*7) = -6.
    EXPECT_TRUE(QuatNear(c.a.Product(c.b), c.expected, 0));
    EXPECT_TRUE(QuatNear(c.a * c.b, c.expected, 0));
    // Works on a copy because the compound operator changes its left operand, and the case is
    // shared and const.
    OzmQuaternion inPlace(c.a);
    inPlace *= c.b;
    EXPECT_TRUE(QuatNear(inPlace, c.expected, 0));
}

// (x, y, z, w): i = (1, 0, 0, 0), j = (0, 1, 0, 0), k = (0, 0, 1, 0).
INSTANTIATE_TEST_SUITE_P(Cases, QuaternionProduct,
                         ::testing::Values(ProductCase{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}},   // ij = k
                                           ProductCase{{0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, -1, 0}},  // ji = -k
                                           ProductCase{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}},   // jk = i
                                           ProductCase{{0, 0, 1, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}},   // ki = j
                                           ProductCase{{1, 0, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, -1}},  // ii = -1
                                           ProductCase{{1, 2, 3, 4}, {5, 6, 7, 8}, {24, 48, 48, -6}},
                                           ProductCase{{5, 6, 7, 8}, {1, 2, 3, 4}, {32, 32, 56, -6}}),
                         OzmPrintedParamName());

TEST(Quaternion, ProductComposesRotationsLikeMatrices)
{
    // q1 * q2 turns by q2 first, as the matrix product M(q1) * M(q2) does.
    OzmQuaternion q1(0.1, -0.3, 0.2, 0.9), q2(-0.4, 0.5, 0.1, 0.7);
    // Only unit quaternions stand for pure rotations, so both are normalized before they are
    // turned into matrices.
    q1.Normalize();
    q2.Normalize();
    OzmAMatrix m1, m2, m12;
    m1.SetQOnly(q1);
    m2.SetQOnly(q2);
    m12.SetQOnly(q1 * q2);
    EXPECT_TRUE(MatNear(m12, m1 * m2, 1e-12));
    // These two rotations do not commute, so a product with its operands swapped cannot pass the
    // check above by accident.
    EXPECT_FALSE(MatNear(m12, m2 * m1, 1e-3));
}

TEST(Quaternion, ScalarOperatorsScaleAllOrMoveOnlyW)
{
    // Adding or subtracting a scalar touches w alone, while multiplying or dividing by one scales
    // all four components.
    EXPECT_TRUE(QuatNear(OzmQuaternion(0, 0, 0, 2) + 3.0, OzmQuaternion(0, 0, 0, 5), 0));
    EXPECT_TRUE(QuatNear(OzmQuaternion(1, 2, 3, 4) - 1.0, OzmQuaternion(1, 2, 3, 3), 0));
    EXPECT_TRUE(QuatNear(OzmQuaternion(1, 1, 1, 1) * 2.0, OzmQuaternion(2, 2, 2, 2), 0));
    EXPECT_TRUE(QuatNear(OzmQuaternion(2, 4, 6, 8) / 2.0, OzmQuaternion(1, 2, 3, 4), 0));
    EXPECT_TRUE(QuatNear(OzmQuaternion(1, 2, 3, 4) + OzmQuaternion(1, 1, 1, 1), OzmQuaternion(2, 3, 4, 5), 0));
    EXPECT_TRUE(QuatNear(-OzmQuaternion(1, 2, 3, 4), OzmQuaternion(-1, -2, -3, -4), 0));
    OzmQuaternion q(1, 2, 3, 4);
    // The steps run (1, 2, 3, 4), (1, 2, 3, 5), (0, 1, 2, 4), (0, 2, 4, 8) and end at (0, 0.5, 1,
    // 2), all exact in binary.
    q += 1.0;
    q -= OzmQuaternion(1, 1, 1, 1);
    q *= 2.0;
    q /= 4.0;
    EXPECT_TRUE(QuatNear(q, OzmQuaternion(0, 0.5, 1, 2), 0));
}

TEST(Quaternion, InverseNormalizeAndDivision)
{
    EXPECT_TRUE(QuatNear(OzmQuaternion(0, 0, 0, 1).Inverse(), OzmQuaternion(0, 0, 0, 1), 0));
    EXPECT_TRUE(QuatNear(OzmQuaternion(0, 0, 0, 2).Inverse(), OzmQuaternion(0, 0, 0, 0.5), 0));
    // A zero quaternion has no inverse; the result must be zero, not infinities or NaN.
    EXPECT_TRUE(QuatNear(OzmQuaternion(0, 0, 0, 0).Inverse(), OzmQuaternion(0, 0, 0, 0), 0));
    // The inverse is the conjugate over the squared length, here 1 + 4 + 9 + 16 = 30.
    EXPECT_TRUE(QuatNear(OzmQuaternion(1, 2, 3, 4).Inverse(), OzmQuaternion(-1, -2, -3, 4) / 30.0, 1e-15));

    const OzmQuaternion q(1, -2, 3, 0.5);
    // The default constructor must give the identity (0, 0, 0, 1) for this to hold.
    EXPECT_TRUE(QuatNear(q / q, OzmQuaternion(), 1e-12));
    OzmQuaternion r(q);
    // Division goes by the inverse rule above, so dividing by zero gives zero in all four
    // components.
    r /= OzmQuaternion(0, 0, 0, 0);
    EXPECT_TRUE(QuatNear(r, OzmQuaternion(0, 0, 0, 0), 0));

    // The length is not zero but too small to divide by, so Normalize gives zero instead of a unit
    // quaternion.
    OzmQuaternion tiny(1e-17, 0, 0, 0);
    tiny.Normalize();
    EXPECT_TRUE(QuatNear(tiny, OzmQuaternion(0, 0, 0, 0), 0));
    OzmQuaternion n(0, 3, 0, 4);
    n.Normalize();
    EXPECT_TRUE(QuatNear(n, OzmQuaternion(0, 0.6, 0, 0.8), 1e-15));
    EXPECT_DOUBLE_EQ(OzmQuaternion(1, 2, 3, 4).DotProduct(OzmQuaternion(1, 1, 1, 1)), 10.0);

    OzmQuaternion c(1, 2, 3, 4);
    c.Conjugate();
    EXPECT_TRUE(QuatNear(c, OzmQuaternion(-1, -2, -3, 4), 0));
    c.SetAt(3, 9);
    EXPECT_EQ(c.GetAt(3), 9.0);
}

TEST(Quaternion, EqualityWithinToleranceOnAllFour)
{
    // A difference of 5e-7 counts as equal and one of 2e-6 does not, so a change to the default
    // tolerance that crosses either value shows here.
    EXPECT_EQ(OzmQuaternion(1, 2, 3, 4), OzmQuaternion(1, 2, 3, 4.0000005));
    EXPECT_NE(OzmQuaternion(1, 2, 3, 4), OzmQuaternion(1, 2, 3, 4.000002));
    // With zero tolerance Compare tells -0.0 from 0.0, although the == operator on doubles treats
    // them as equal.
    EXPECT_NE(OzmQuaternion(0, 0, 0, 1).Compare(OzmQuaternion(-0.0, 0, 0, 1), 0.0), 0);
}

TEST(Quaternion, SphericalXYZRoundTrips)
{
    // Starts from non-identity values so that composing must overwrite all four components.
    OzmQuaternion q(5, 5, 5, 5);
    q.ComposeSphericalXYZ(OzmVector4(0, 0, 0));
    EXPECT_TRUE(QuatNear(q, OzmQuaternion(0, 0, 0, 1), 0));
    EXPECT_TRUE(VecNear(q.DecomposeSphericalXYZ(), OzmVector4(0, 0, 0, 0), 0));

    // Angles are in degrees. The set mixes signs, zeros and values beyond 90 so that the round
    // trip has to recover the right quadrant.
    const OzmVector4 angles[] = {{10, 20, 30}, {-45, 60, -15}, {170, -100, 80}, {0, 120, 120}, {-90, 0, 45}};
    for (const OzmVector4& a : angles)
    {
        q.ComposeSphericalXYZ(a);
        EXPECT_NEAR(q.Length(), 1.0, 1e-15);
        EXPECT_TRUE(VecNear(q.DecomposeSphericalXYZ(), OzmVector4(a[0], a[1], a[2], 0), 1e-9)) << a[0];
    }
}

TEST(Quaternion, SphericalDecompositionStaysFiniteAtItsLimits)
{
    // Swings close to a half turn push the inner terms to their edges.
    const double limits[] = {179.99999, 179.9999999, 180.0, -179.9999999};
    for (double y : limits)
        for (double z : limits)
        {
            OzmQuaternion q;
            q.ComposeSphericalXYZ(OzmVector4(30, y, z));
            OzmVector4 v = q.DecomposeSphericalXYZ();
            // Only finiteness is checked here: one NaN from an inverse trigonometric call would
            // fail, while the angles themselves are not compared.
            EXPECT_TRUE(AllFinite(v.mData, 4)) << y << " " << z;
        }
    // The X axis carried exactly onto -X.
    OzmVector4 flip = OzmQuaternion(0, 0, 1, 0).DecomposeSphericalXYZ();
    EXPECT_TRUE(AllFinite(flip.mData, 4));
    // A half turn about the diagonal of Y and Z, where rounding carries the
    // inner sines past 1.
    const OzmQuaternion diagonal(-2.6945893900863205e-10, 0.70710678118654757, 0.70710678107152747,
                                 -2.9976689461492283e-10);
    OzmVector4 v = diagonal.DecomposeSphericalXYZ();
    EXPECT_TRUE(AllFinite(v.mData, 4));
}

TEST(DualQuaternion, MovesPointsByRotationThenTranslation)
{
    OzmDualQuaternion moveOnly(OzmQuaternion(), OzmVector4(1, 2, 3));
    // The dual part is half the translation times the rotation, so with no rotation (1, 2, 3)
    // becomes (0.5, 1, 1.5, 0).
    EXPECT_TRUE(QuatNear(moveOnly.GetDual(), OzmQuaternion(0.5, 1, 1.5, 0), 0));
    EXPECT_TRUE(VecNear(moveOnly.Deform(OzmVector4(1, 1, 1)), OzmVector4(2, 3, 4, 1), 1e-12));

    // Sine and cosine of 45 degrees, the half angle of the 90 degree turn below.
    const double h = std::sqrt(0.5);
    OzmDualQuaternion turnAndMove(OzmQuaternion(0, 0, h, h), OzmVector4(10, 0, 0));  // 90 degrees about Z
    EXPECT_TRUE(VecNear(turnAndMove.Deform(OzmVector4(1, 0, 0)), OzmVector4(10, 1, 0, 1), 1e-12));

    // The product applies the right-hand transform first.
    OzmDualQuaternion both = moveOnly * turnAndMove;
    // The turn takes (1, 0, 0) to (10, 1, 0), then the move adds (1, 2, 3). In the other order the
    // result would be (8, 2, 3).
    EXPECT_TRUE(VecNear(both.Deform(OzmVector4(1, 0, 0)), OzmVector4(11, 3, 3, 1), 1e-12));

    // Scaling by 2 must not change the motion once Normalize has divided it out again.
    OzmDualQuaternion scaled = moveOnly * 2.0;
    scaled.Normalize();
    EXPECT_TRUE(VecNear(scaled.Deform(OzmVector4(1, 1, 1)), OzmVector4(2, 3, 4, 1), 1e-12));
    OzmDualQuaternion sum(moveOnly);
    sum += moveOnly;
    sum -= moveOnly;
    EXPECT_TRUE(QuatNear(sum.GetDual(), moveOnly.GetDual(), 0));
    // A quaternion as second argument is the dual part itself, unlike the translation vector used
    // above.
    OzmDualQuaternion zero(OzmQuaternion(0, 0, 0, 0), OzmQuaternion(1, 1, 1, 1));
    zero.Normalize();  // nothing to divide by: unchanged
    EXPECT_TRUE(QuatNear(zero.GetDual(), OzmQuaternion(1, 1, 1, 1), 0));
}
}  // namespace
